#pragma once
// The font layer's start, for a program that wants its first window soon.

namespace winapi {

// Reads the font configuration (the installed fonts and their settings: some tens of milliseconds) unless
// it has been read already; while another thread reads it, waits for that. The first font that measures or
// draws does the same, so a program may call it on a thread of its own at start, and its first text waits
// only for what is left of the reading.
void PrepareFonts();

}  // namespace winapi
