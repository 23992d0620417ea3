// Fontconfig keeps its configuration until the process ends and frees it
// only in FcFini, which Qt never calls; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
