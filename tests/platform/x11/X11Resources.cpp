// What the X server holds for a client (see X11Resources.h).

#include "X11Resources.h"

#include <sys/uio.h>

#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace x11res {

long ClientPixmapBytes(const char* display, unsigned long resource) {
  // XResQueryClientPixmapBytes (the extension's request 3), made by hand: the extension's client library is
  // not at hand, and the request is one word long.
  xcb_connection_t* c = xcb_connect(display, nullptr);
  long bytes = -1;
  if (!xcb_connection_has_error(c)) {
    static xcb_extension_t extension = {"X-Resource", 0};
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(c, &extension);
    if (present && present->present) {
      struct {
        uint8_t major, minor;
        uint16_t length;
        uint32_t xid;
      } request{0, 0, 0, static_cast<uint32_t>(resource)};
      iovec parts[4];
      parts[2].iov_base = &request;
      parts[2].iov_len = sizeof request;
      parts[3].iov_base = nullptr;
      parts[3].iov_len = 0;
      const xcb_protocol_request_t protocol = {2, &extension, 3, 0};
      const unsigned int sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
      struct Reply {
        uint8_t type, pad;
        uint16_t sequence;
        uint32_t length, bytes, overflow;
      };
      xcb_generic_error_t* error = nullptr;
      if (auto* reply = static_cast<Reply*>(xcb_wait_for_reply(c, sequence, &error))) {
        bytes = static_cast<long>(reply->bytes) + (static_cast<long>(reply->overflow) << 32);
        std::free(reply);
      }
      std::free(error);
    }
  }
  xcb_disconnect(c);
  return bytes;
}

}  // namespace x11res
