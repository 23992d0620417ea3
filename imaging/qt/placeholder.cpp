// Keeps the library non-empty until its first real source lands.
namespace { [[maybe_unused]] constexpr int kimaging_qt = 0; }
