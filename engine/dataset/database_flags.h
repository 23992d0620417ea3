// The flags by which a dataset holds its database attached. The first flag
// taken attaches the database (opened through the session, the dataset
// listed in it); letting go of the last detaches it. A flag taken twice is
// held once.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// Why a dataset holds its database attached.
enum class TDatabaseFlag : uint8_t {
  dfCursor = 0,          // the open cursor
  dfTableOperation = 3,  // create, rename, save, listing, existence, encryption probe
  dfRepair = 5,          // the whole of a table repair
  dfTableDelete = 12,    // a delete, also inside a create or a repair
};

class TDatabaseFlags {
 public:
  TDatabaseFlags(std::function<void()> attach, std::function<void()> detach)
      : attach_(std::move(attach)), detach_(std::move(detach)) {}

  // A failed attach leaves the flag not held.
  void Set(TDatabaseFlag flag, bool value) {
    const uint16_t bit = Bit(flag);
    if (value) {
      if (bits_ & bit) return;
      if (bits_ == 0) attach_();
      bits_ |= bit;
      return;
    }
    if (!(bits_ & bit)) return;
    bits_ &= static_cast<uint16_t>(~bit);
    if (bits_ == 0) detach_();
  }
  bool Held(TDatabaseFlag flag) const { return (bits_ & Bit(flag)) != 0; }
  // Lets every flag go at once, detaching when any was held.
  void ReleaseAll() {
    if (bits_ == 0) return;
    bits_ = 0;
    detach_();
  }

 private:
  static uint16_t Bit(TDatabaseFlag flag) {
    return static_cast<uint16_t>(1u << static_cast<int>(flag));
  }

  std::function<void()> attach_;
  std::function<void()> detach_;
  uint16_t bits_ = 0;
};

}  // namespace engine
