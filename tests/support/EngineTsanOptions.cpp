// The thread sanitizer's defaults for a test executable that opens the embedded Firebird engine (added to it
// by its CMakeLists; TSAN_OPTIONS adds to them). The engine, a system library built without the sanitizer,
// holds more locks at once than the sanitizer's deadlock detector can count, which stops the process, and
// takes its own locks in orders the detector reports as inversions inside the engine alone. Races are still
// looked for; lock orders are checked in the executables whose threads are ours alone.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "detect_deadlocks=0"; }
#endif
