#pragma once
// Other programs started by ours.
#include <vector>

#include "rtl/System.h"

// Starts the program (looked up on PATH when the name has no "/") with the arguments, each one argument
// (no shell sees them), its standard streams on /dev/null. It is reaped off the calling thread, so that
// nobody waits for it. False with the system's reason when it could not be started (a missing program
// gives the text of ENOENT).
bool StartDetachedProgram(const String& program, const std::vector<String>& arguments, String& error);
