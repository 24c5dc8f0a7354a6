// Plumbing shared by the built-in window classes, and their registration.

#include <cstring>
#include <vector>

#include "rtl/Utf8.h"
#include "winapi/detail/Ctl.h"

namespace winapi {

namespace {

// Gives the controls their common ground: measuring and drawing text, converting between UTF-8 and
// code points, talking to the parent window, and registering the window classes. Text sizes go
// through one replaceable function, so layout in the controls follows whatever measure is
// installed. The drawing helpers put back the DC state they change, so callers can use them in any
// order while painting.
ControlTextExtent FontMeasure(HFONT font, const char* utf8, int bytes) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE sz{0, 0};
  // Empty text skips the measuring but still gets the font's height below, which is what
  // LineHeight relies on.
  if (bytes > 0) GetTextExtentPoint32(dc, utf8, bytes, &sz);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return ControlTextExtent{static_cast<int>(sz.cx), static_cast<int>(tm.tmHeight)};
}

ControlTextMeasure gMeasure = FontMeasure;
// Goes up with each SetControlTextMeasure call, so that widths kept from an earlier measure can be
// recognised as stale.
unsigned gMeasureGeneration = 0;

}  // namespace

void SetControlTextMeasure(ControlTextMeasure measure) {
  // Null brings the built-in font measure back, so gMeasure can be called without a check.
  gMeasure = measure ? measure : FontMeasure;
  ++gMeasureGeneration;
}

ControlTextExtent MeasureControlText(HFONT font, const char* utf8, int bytes) { return gMeasure(font, utf8, bytes); }

}  // namespace winapi

namespace winapi::ctl {

// Sends and does not post, so the parent has handled the notification before this returns and may
// have changed the control by then.
void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
              reinterpret_cast<LPARAM>(hwnd));
}

// The parent may set colours in dc as well as return a brush. A zero answer falls back to the
// default brush, so a parent that ignores the message still gets a usable background.
HBRUSH ControlColor(HWND hwnd, UINT msg, HDC dc) {
  HWND parent = GetParent(hwnd);
  LRESULT r = parent ? SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd))
                     : DefWindowProc(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
  if (!r) r = DefWindowProc(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
  return reinterpret_cast<HBRUSH>(r);
}

std::u32string ToU32(const char* utf8, size_t bytes) {
  std::u32string out;
  out.reserve(bytes);
  String s(utf8, bytes);
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    out.push_back(Utf8CodePointAt(s, i, &len));
    // Moves on by at least one byte, so that the loop ends even if no length was reported.
    i += len ? len : 1;
  }
  return out;
}

std::string ToUtf8(const char32_t* text, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) Utf8Append(out, text[i]);
  return out;
}

LRESULT CopyOut(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  // Keeps room for the terminator, then backs up to a whole character. For "aé", 3 bytes, and a
  // buffer of 3, n starts at 2, inside the é, and drops to 1: "a" is copied and 1 returned.
  size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && !Utf8IsBoundary(text, n)) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

int TextWidth(HFONT font, const std::string& utf8) {
  if (utf8.empty()) return 0;
  return MeasureControlText(font, utf8.data(), static_cast<int>(utf8.size())).width;
}

int LineHeight(HFONT font) { return MeasureControlText(font, "", 0).height; }

unsigned ControlTextMeasureGeneration() { return gMeasureGeneration; }

std::string FitText(HFONT font, const std::string& utf8, int width) {
  if (TextWidth(font, utf8) <= width) return utf8;
  static const std::string kEllipsis = "...";
  const int room = width - TextWidth(font, kEllipsis);
  // With no room beside the dots, the dots alone are returned, even if they are wider than the
  // width asked for.
  if (room <= 0) return kEllipsis;
  // The longest prefix, ended at a character, that leaves room for the ellipsis.
  std::vector<size_t> ends;
  for (size_t at = 0; at < utf8.size();) ends.push_back(at = Utf8NextBoundary(utf8, at));
  size_t lo = 0, hi = ends.size();  // prefixes of ends[0 .. lo) fit
  // Halving needs only about 10 measurements for 1000 characters. It relies on longer prefixes not
  // being narrower than shorter ones.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (TextWidth(font, utf8.substr(0, ends[mid])) <= room)
      lo = mid + 1;
    else
      hi = mid;
  }
  const size_t good = lo == 0 ? 0 : ends[lo - 1];
  return utf8.substr(0, good) + kEllipsis;
}

// Draws with a transparent background so that a highlight or brush fill already under the text
// stays visible.
void DrawRun(HDC dc, HFONT font, int x, int y, const std::string& utf8) {
  if (utf8.empty()) return;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int mode = SetBkMode(dc, TRANSPARENT);
  TextOut(dc, x, y, utf8.data(), static_cast<int>(utf8.size()));
  SetBkMode(dc, mode);
  if (old) SelectObject(dc, old);
}

}  // namespace winapi::ctl

namespace winapi::detail {

void RegisterControlClasses() {
  struct Def {
    const char* name;
    WNDPROC proc;
    UINT style;
    int cursor;
  };
  static const Def defs[] = {
      {"EDIT", ctl::EditProc, CS_DBLCLKS | CS_PARENTDC, 1},
      {"BUTTON", ctl::ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0},
      {"STATIC", ctl::StaticProc, CS_DBLCLKS | CS_PARENTDC, 0},
      {"LISTBOX", ctl::ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0},
      {"COMBOBOX", ctl::ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0},
      {"SCROLLBAR", ctl::ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0},
      {WC_TREEVIEW, ctl::TreeViewProc, CS_DBLCLKS, 0},
      {WC_LISTVIEW, ctl::ListViewProc, CS_DBLCLKS, 0},
      {WC_HEADER, ctl::ListHeaderProc, CS_DBLCLKS, 0},
  };
  for (const Def& d : defs) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.style = d.style;
    wc.lpfnWndProc = d.proc;
    wc.cbWndExtra = ctl::kWndExtra;
    // The cursor field is a flag: nonzero, as for the EDIT class, selects the I-beam, and 0 the
    // arrow.
    wc.hCursor = LoadCursor(nullptr, d.cursor ? IDC_IBEAM : IDC_ARROW);
    wc.lpszClassName = d.name;
    RegisterClassEx(&wc);
  }
}

}  // namespace winapi::detail

namespace winapi::ctl {

// The top and left lines stop one pixel short and the bottom and right lines run full length, so
// the top-right and bottom-left corners take the bottomRightColor.
void FrameRect3D(HDC dc, RECT r, int topLeftColor, int bottomRightColor) {
  HBRUSH tl = GetSysColorBrush(topLeftColor), br = GetSysColorBrush(bottomRightColor);
  RECT t{r.left, r.top, r.right - 1, r.top + 1}, l{r.left, r.top, r.left + 1, r.bottom - 1};
  RECT b{r.left, r.bottom - 1, r.right, r.bottom}, rt{r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &t, tl);
  FillRect(dc, &l, tl);
  FillRect(dc, &b, br);
  FillRect(dc, &rt, br);
}

void DottedFocusRect(HDC dc, RECT r) {
  HBRUSH b = GetSysColorBrush(COLOR_WINDOWTEXT);
  // Every second pixel is set, counted from the left edge: a width of 5 gets dots at 0, 2 and 4.
  for (int x = r.left; x < r.right; x += 2) {
    RECT a{x, r.top, x + 1, r.top + 1}, c{x, r.bottom - 1, x + 1, r.bottom};
    FillRect(dc, &a, b);
    FillRect(dc, &c, b);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    RECT a{r.left, y, r.left + 1, y + 1}, c{r.right - 1, y, r.right, y + 1};
    FillRect(dc, &a, b);
    FillRect(dc, &c, b);
  }
}

// Asks DefWindowProc directly and not through SendMessage, so a control can call it from its own
// WM_GETTEXT handling without coming back to itself.
std::string WindowText(HWND hwnd) {
  std::string s(static_cast<size_t>(DefWindowProc(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
  s.resize(static_cast<size_t>(DefWindowProc(hwnd, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()))));
  return s;
}

}  // namespace winapi::ctl
