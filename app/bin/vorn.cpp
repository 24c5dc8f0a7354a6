// The executable: the process set-up, the display, the program block, and the engine's shutdown before
// the process ends.

#include <cstdio>
#include <cstdlib>

#include "app/VORN.h"
#include "winapi/X11Backend.h"

int main() {
  PrepareProcessEnvironment();
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || !winapi::InstallX11Backend(display)) {
    std::fprintf(stderr, "%s\n", NoDisplayMessage);
    return ExitNoDisplay;
  }
  int code = 0;
  try {
    StartProgramUnits();
    code = RunProgram(ProgramFolder());
    FinishProgramUnits();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Vorn: %s\n", e.what());
    code = 3;
  }
  winapi::UninstallX11Backend();
  ShutdownDatabaseEngine();
  return code;
}
