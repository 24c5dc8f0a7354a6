// The executable: the process set-up, the display, the program block, and the engine's shutdown before
// the process ends.

#include <cstdio>
#include <cstdlib>

#include "app/VORN.h"
#include "winapi/X11Backend.h"

int main() {
  PrepareProcessEnvironment();
  CatchSessionEndSignals();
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
