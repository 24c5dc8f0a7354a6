#pragma once
// What the X server holds for a client, as its X-Resource extension counts it (kept apart from the forms
// headers, as the other X clients of the tests are).

namespace x11res {

// The bytes of the pictures the server holds for the client that made `resource` (its pixmaps, and the
// backgrounds of its windows), asked on a connection of its own to `display`; -1 without the extension.
long ClientPixmapBytes(const char* display, unsigned long resource);

}  // namespace x11res
