// The executable: the process set-up, the display, the program block, and the engine's shutdown before
// the process ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "app/VORN.h"
#include "rtl/ScopeExit.h"
#include "winapi/Fonts.h"
#include "winapi/X11Backend.h"

// Every abstract class's table of virtual functions names this function in its empty places. Defined here,
// in the executable, those 2,800 places are addresses within the program, adjusted at start with its other
// packed relative ones: from the C++ runtime's library, each would be a symbol looked up by name at every
// start. It does what the runtime's own does.
extern "C" [[noreturn]] void __cxa_pure_virtual() {
  static const char message[] = "pure virtual method called\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  std::terminate();
}

int main() {
  PrepareProcessEnvironment();
  CatchSessionEndSignals();
  // The font configuration takes a good part of the start to read: it is read beside the display's opening
  // and the units' start, and the login's first text waits only for what is left of it.
  std::thread fonts(&winapi::PrepareFonts);
  ScopeExit joinFonts([&fonts] { fonts.join(); });
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || !winapi::InstallX11Backend(display)) {
    std::fprintf(stderr, "%s\n", NoDisplayMessage);
    return ExitNoDisplay;
  }
  winapi::SetX11DisplayLostHandler(&EndProgramForLostDisplay);
  const int code = RunProgramGuarded([] { return RunProgram(ProgramFolder()); });
  winapi::UninstallX11Backend();
  ShutdownDatabaseEngine();
  return code;
}
