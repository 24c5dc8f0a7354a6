// The visual-style calls over a built-in theme: flat light faces with one-pixel borders, a blue accent for
// hot and pressed states, glyphs from plain lines. Every class the libraries open answers every part and
// state; unknown parts draw as a plain bordered face.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "winapi/Messages.h"
#include "winapi/Windows.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/GdiDraw.h"

namespace winapi::detail {
namespace {

// Answers the theme calls from tables and switches in code, with no theme file read. OpenThemeData
// turns a class list into a registered Theme that holds just a class index, and the calls that
// need the class resolve the handle through AsTheme. Drawing runs from DrawThemeBackground through
// DrawPart to one class painter, with LookOf reducing the state to a Look that picks the colours.
// Sizes, margins and transparency come from separate switches, so a change to a painter may need a
// matching change there. The on/off flag and application flags are atomics; the theme names sit
// behind a mutex.
enum Cls {
  kButton, kClock, kComboBox, kEdit, kExplorerBar, kHeader, kListView, kMenu, kPage, kProgress, kRebar, kScrollBar,
  kSpin, kStartPanel, kStatus, kTab, kTaskBand, kTaskBar, kToolBar, kToolTip, kTrackBar, kTrayNotify, kTreeView,
  kWindow, kClassCount
};
// Indexed by Cls, so both lists must keep the same order. The spellings are upper case because
// OpenThemeData raises the requested name before comparing.
const char* const kClassNames[kClassCount] = {
    "BUTTON",   "CLOCK",   "COMBOBOX", "EDIT",      "EXPLORERBAR", "HEADER",     "LISTVIEW", "MENU",
    "PAGE",     "PROGRESS", "REBAR",   "SCROLLBAR", "SPIN",        "STARTPANEL", "STATUS",   "TAB",
    "TASKBAND", "TASKBAR", "TOOLBAR",  "TOOLTIP",   "TRACKBAR",    "TRAYNOTIFY", "TREEVIEW", "WINDOW"};

// The base gets type code 0, the same value AsTheme passes to FindObject, so it is the
// dynamic_cast there that tells a theme from other objects.
struct Theme : GdiObject {
  Theme() : GdiObject(0) {}
  // A Cls value kept as int; OpenThemeData overwrites the default with the index of the matched
  // name.
  int cls = kButton;
};

// While this is false OpenThemeData returns null and GetCurrentThemeName fails. Handles that are
// already open keep working, because the calls that take a handle do not test it.
std::atomic<bool> gActive{false};
// IsAppThemed tests only the STAP_ALLOW_CONTROLS bit; the other bits are just stored and handed
// back.
std::atomic<DWORD> gAppProps{STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT};

// The names GetCurrentThemeName reports: the theme file, its colour scheme and its size.
struct ThemeName {
  // These defaults last until SetThemeName replaces all three at once; a null argument there gives
  // an empty string, not the default.
  std::string file = "Plain.theme", color = "Light", size = "Normal";
};
// Guards gName, whose strings could otherwise be replaced while GetCurrentThemeName is copying
// from them.
std::mutex gNameLock;
ThemeName gName;

// Gives null when the lookup finds nothing or finds an object of another kind, which most callers
// turn into E_INVALIDARG.
Theme* AsTheme(HTHEME h) { return dynamic_cast<Theme*>(FindObject(h, 0)); }

// The built-in palette.
constexpr COLORREF kBorder = RGB(112, 112, 112);
constexpr COLORREF kBorderHot = RGB(60, 127, 177);
constexpr COLORREF kBorderPressed = RGB(44, 98, 139);
constexpr COLORREF kBorderDisabled = RGB(173, 178, 181);
constexpr COLORREF kFace = RGB(236, 236, 236);
constexpr COLORREF kFaceHot = RGB(229, 241, 251);
constexpr COLORREF kFacePressed = RGB(204, 228, 247);
constexpr COLORREF kFaceDisabled = RGB(244, 244, 244);
// Also serves as white ink, for caption text and for the cross on a hot close button.
constexpr COLORREF kWindowFill = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kTextDisabled = RGB(131, 131, 131);
constexpr COLORREF kAccent = RGB(6, 176, 37);       // progress chunks
constexpr COLORREF kSelection = RGB(204, 232, 255);  // selected tree items
constexpr COLORREF kCaption = RGB(0, 84, 227);
constexpr COLORREF kCaptionInactive = RGB(122, 150, 223);
constexpr COLORREF kClose = RGB(232, 17, 35);

// Checked arises only for toolbar buttons and shares the pressed colours in FaceOf and BorderOf.
enum class Look { Normal, Hot, Pressed, Disabled, Checked };

// The look of a (class, part, state) triple: most classes number their states normal, hot, pressed,
// disabled; a few interleave checked or mixed variants.
Look LookOf(int cls, int part, int state) {
  // Folds states into groups of four, so RBS_CHECKEDHOT, 6, gives (6 - 1) % 4 = 1, Hot, just like
  // the unchecked hot state 2. State 0 gives -1 and falls to Normal.
  auto cycle = [](int s) {
    switch ((s - 1) % 4) {
      case 1: return Look::Hot;
      case 2: return Look::Pressed;
      case 3: return Look::Disabled;
      default: return Look::Normal;
    }
  };
  switch (cls) {
    case kButton:
      // The default button keeps normal colours; PaintButton adds its extra inner frame from the
      // raw state.
      if (part == BP_PUSHBUTTON && state == PBS_DEFAULTED) return Look::Normal;
      // Group boxes have just two states. GBS_DISABLED is 2, which cycle would read as Hot.
      if (part == BP_GROUPBOX) return state == GBS_DISABLED ? Look::Disabled : Look::Normal;
      return cycle(state);
    case kEdit:
      // Edit states do not follow the cycle: ETS_FOCUSED is 5 and would fold to Normal. Read-only
      // ends up as Normal here, and PaintEdit tells it apart by the raw state.
      if (state == ETS_DISABLED) return Look::Disabled;
      if (state == ETS_HOT) return Look::Hot;
      if (state == ETS_FOCUSED || state == ETS_SELECTED) return Look::Pressed;
      return Look::Normal;
    case kTab:
      // Pressed stands for the selected tab, which PaintTab fills white to match the white page
      // under it.
      return state == TIS_HOT ? Look::Hot : state == TIS_SELECTED ? Look::Pressed : state == TIS_DISABLED ? Look::Disabled : Look::Normal;
    case kToolBar:
      // The checked states 5 and 6 must be caught before cycle, which would fold them to Normal
      // and Hot and lose the pushed-in look.
      if (state == TS_CHECKED) return Look::Checked;
      if (state == TS_HOTCHECKED) return Look::Pressed;
      return cycle(state);
    case kTreeView:
      if (part == TVP_TREEITEM) {
        // A selected item looks the same with or without focus, since PaintTreeView sees only
        // Pressed.
        if (state == TREIS_SELECTED || state == TREIS_SELECTEDNOTFOCUS) return Look::Pressed;
        if (state == TREIS_HOT) return Look::Hot;
        if (state == TREIS_DISABLED) return Look::Disabled;
      }
      return Look::Normal;
    case kProgress:
    case kStatus:
    case kRebar:
      // The state is ignored for these classes. PaintRebar works out a look of its own for
      // chevrons.
      return Look::Normal;
    default:
      // Scroll arrows number four states per direction, so ABS_DOWNHOT, 6, folds to Hot;
      // PaintScrollBar recovers the direction separately.
      return state <= 0 ? Look::Normal : cycle(state);
  }
}

COLORREF FaceOf(Look l) {
  switch (l) {
    case Look::Hot: return kFaceHot;
    case Look::Pressed:
    case Look::Checked: return kFacePressed;
    case Look::Disabled: return kFaceDisabled;
    default: return kFace;
  }
}
COLORREF BorderOf(Look l) {
  switch (l) {
    case Look::Hot: return kBorderHot;
    case Look::Pressed:
    case Look::Checked: return kBorderPressed;
    case Look::Disabled: return kBorderDisabled;
    default: return kBorder;
  }
}
// Only the disabled look changes the ink; hot and pressed faces are light enough to keep black
// text.
COLORREF TextOf(Look l) { return l == Look::Disabled ? kTextDisabled : kText; }

// The result is not clamped: a rect from 0 to 5 inset by 3 runs from 3 to 2, so callers must keep
// d under half the size.
RECT Inset(const RECT& r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Painters work in the caller's coordinates throughout; this function and Frame convert to device
// coordinates just before filling.
void Solid(Canvas& cv, const RECT& r, COLORREF c) { FillSolidRect(cv, ToDeviceRect(cv, r), c); }
void Frame(Canvas& cv, const RECT& r, COLORREF c) { FrameSolidRect(cv, ToDeviceRect(cv, r), c); }

// The face goes first, because filling after the frame would cover the border pixels.
void BorderedFace(Canvas& cv, const RECT& r, Look l) {
  Solid(cv, r, FaceOf(l));
  Frame(cv, r, BorderOf(l));
}

// A small filled triangle pointing `dir` (0 up, 1 down, 2 left, 3 right), centred in r.
void Arrow(Canvas& cv, const RECT& r, int dir, COLORREF c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The arrow has s rows, a quarter of the shorter side but at least 2. A 17 by 17 button gives s
  // = 4, and the 9 by 5 sort arrow would give 1 and is raised to 2.
  int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int i = 0; i < s; ++i) {
    switch (dir) {
      // Row i is 2 * i + 1 wide. In a 17 by 17 rect at the origin the centre is (8, 8), so the tip
      // is at y 6 and the rows widen 1, 3, 5, 7 down to y 9.
      case 0: Solid(cv, RECT{cx - i, cy - s / 2 + i, cx + i + 1, cy - s / 2 + i + 1}, c); break;
      // Built from the tip upwards: in the same rect the single-pixel tip is at y 10 and the
      // widest row at y 7.
      case 1: Solid(cv, RECT{cx - i, cy + s / 2 - i, cx + i + 1, cy + s / 2 - i + 1}, c); break;
      case 2: Solid(cv, RECT{cx - s / 2 + i, cy - i, cx - s / 2 + i + 1, cy + i + 1}, c); break;
      default: Solid(cv, RECT{cx + s / 2 - i, cy - i, cx + s / 2 - i + 1, cy + i + 1}, c); break;
    }
  }
}

void Cross(Canvas& cv, const RECT& r, COLORREF c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The arms reach s pixels each way from the centre, so a 12 by 12 rect gives s = 3 and a cross 7
  // pixels wide.
  int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int i = -s; i <= s; ++i) {
    Solid(cv, RECT{cx + i, cy + i, cx + i + 1, cy + i + 1}, c);
    Solid(cv, RECT{cx + i, cy - i, cx + i + 1, cy - i + 1}, c);
  }
}

void Check(Canvas& cv, const RECT& r, COLORREF c) {
  // The mark has a fixed size, 7 columns centred on the box, and does not scale with r.
  int x = (r.left + r.right) / 2 - 3, y = (r.top + r.bottom) / 2 - 1;
  for (int i = 0; i < 7; ++i) {
    // The offsets run 0, 1, 2, 1, 0, -1, -2: a short stroke down to the third column and a longer
    // one up to the right. Each column is 3 pixels tall, which gives the stroke its weight.
    int dy = i < 3 ? i : 4 - i;
    Solid(cv, RECT{x + i, y + dy, x + i + 1, y + dy + 3}, c);
  }
}

void Disc(Canvas& cv, const RECT& r, COLORREF c) {
  // Takes r as it is, without ToDeviceRect, because FillRgn expects a region in logical units.
  HRGN rgn = CreateEllipticRgn(r.left, r.top, r.right, r.bottom);
  HBRUSH b = CreateSolidBrush(c);
  // The static_cast to the base must come first: a handle is the GdiObject address, and
  // reinterpret_cast alone would not adjust the pointer.
  FillRgn(reinterpret_cast<HDC>(static_cast<GdiObject*>(cv.dc)), rgn, b);
  // The brush and region were created for this one fill, so both are released here.
  DeleteObject(b);
  DeleteObject(rgn);
}

// A push pin seen from the side, lying with its point to the left (the pinned picture; an unpinned pin
// is this one turned upright): a hollow head with a shaded lower edge, a cross bar before it and a needle.
void Pin(Canvas& cv, const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top, s = std::min(w, h);
  // Below 7 pixels m would be 0 and the side margins would vanish, so nothing is drawn.
  if (s < 7) return;
  const int cy = r.top + h / 2, m = s / 7;
  const int half = std::max(2, s / 6);
  // For a 16 by 16 rect at the origin: cy is 8, m is 2 and half is 2, so the head spans x 8 to 14
  // and y 5 to 11.
  const RECT head{r.left + w / 2, cy - half - 1, r.right - m, cy + half + 1};
  Frame(cv, head, kText);
  Solid(cv, RECT{head.left + 1, head.bottom - 2, head.right - 1, head.bottom - 1}, RGB(112, 112, 112));
  // The bar stands two pixels past the head above and below, and the needle ends where it begins.
  Solid(cv, RECT{head.left, head.top - 2, head.left + 1, head.bottom + 2}, kText);
  Solid(cv, RECT{r.left + m, cy - 1, head.left, cy}, kText);
}

// When vertical is true the dots advance along x at mid-height; otherwise they go down y at
// mid-width.
void Gripper(Canvas& cv, const RECT& r, bool vertical) {
  // Rows (or columns) of raised dots.
  for (int p = (vertical ? r.left : r.top) + 2; p + 2 <= (vertical ? r.right : r.bottom) - 1; p += 4) {
    // The loop bound keeps room for the highlight, which ends at p + 3. With a length of 8, p = 2
    // fits, while p = 6 would reach 9 and is dropped.
    int m = vertical ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2;
    RECT dot = vertical ? RECT{p, m - 1, p + 2, m + 1} : RECT{m - 1, p, m + 1, p + 2};
    // The white copy lies one pixel down and right and is drawn first, so the grey dot covers all
    // but its lower right edge and seems raised.
    Solid(cv, RECT{dot.left + 1, dot.top + 1, dot.right + 1, dot.bottom + 1}, RGB(255, 255, 255));
    Solid(cv, dot, RGB(160, 160, 160));
  }
}

// ---- part painters -----------------------------------------------------------------------------------
// One painter per theme class, found through the table below: a new class is a new painter and a new row.
// A class without a row draws every part as a plain bordered face.
using PartPainter = void (*)(Canvas& cv, int part, int state, Look l, const RECT& r);

// Needs both arguments: l carries the colours, while only the raw state still tells checked and
// mixed from unchecked, since LookOf folds them together.
void PaintButton(Canvas& cv, int part, int state, Look l, const RECT& r) {
  switch (part) {
    case BP_RADIOBUTTON: {
      int d = std::min(r.right - r.left, r.bottom - r.top);
      // The glyph is a square at the left edge, centred vertically. A 13 by 21 rect gives d = 13
      // and a square from y 4 to 17.
      RECT c{r.left, r.top + (r.bottom - r.top - d) / 2, r.left + d, r.top + (r.bottom - r.top - d) / 2 + d};
      Disc(cv, c, BorderOf(l));
      // The second, smaller disc leaves a one-pixel ring of the first as the border. The normal
      // face is white here, not the grey kFace.
      Disc(cv, Inset(c, 1), l == Look::Disabled ? kFaceDisabled : l == Look::Normal ? kWindowFill : FaceOf(l));
      // States from RBS_CHECKEDNORMAL up are the checked ones. With d = 13 the inset is 4, which
      // leaves a dot 5 pixels wide.
      if (state >= RBS_CHECKEDNORMAL) Disc(cv, Inset(c, d / 3), TextOf(l));
      return;
    }
    case BP_CHECKBOX: {
      int d = std::min(r.right - r.left, r.bottom - r.top);
      RECT c{r.left, r.top + (r.bottom - r.top - d) / 2, r.left + d, r.top + (r.bottom - r.top - d) / 2 + d};
      Solid(cv, c, l == Look::Disabled ? kFaceDisabled : l == Look::Normal ? kWindowFill : FaceOf(l));
      Frame(cv, c, BorderOf(l));
      // Mixed must be tested first, because its states are numbered above the checked ones and
      // would pass that test too.
      if (state >= CBS_MIXEDNORMAL) Solid(cv, Inset(c, 3), TextOf(l));
      else if (state >= CBS_CHECKEDNORMAL) Check(cv, c, TextOf(l));
      return;
    }
    // Frame only, with no fill, so whatever lies inside the box stays visible.
    case BP_GROUPBOX: Frame(cv, r, l == Look::Disabled ? kBorderDisabled : RGB(213, 223, 229)); return;
    // The default button gets a second frame just inside its border, in the hot border colour.
    default: BorderedFace(cv, r, l); if (state == PBS_DEFAULTED) Frame(cv, Inset(r, 1), kBorderHot); return;
  }
}

void PaintHeader(Canvas& cv, int part, int state, Look l, const RECT& r) {
  if (part == HP_HEADERSORTARROW) {
    // Any state other than HSAS_SORTEDDOWN points up.
    Arrow(cv, r, state == HSAS_SORTEDDOWN ? 1 : 0, RGB(86, 86, 86));
    return;
  }
  Solid(cv, r, l == Look::Normal ? kWindowFill : FaceOf(l));
  // Each header cell draws only its right and bottom lines, so neighbouring cells are parted by
  // one line and not two.
  Solid(cv, RECT{r.right - 1, r.top, r.right, r.bottom}, RGB(229, 229, 229));
  Solid(cv, RECT{r.left, r.bottom - 1, r.right, r.bottom}, RGB(229, 229, 229));
}

void PaintScrollBar(Canvas& cv, int part, int state, Look l, const RECT& r) {
  switch (part) {
    case SBP_ARROWBTN:
      // Reduces the state to its place within the group of four. State 10 gives (10 - 1) % 4 + 1 =
      // 2, the hot arrow.
      Solid(cv, r, FaceOf(LookOf(kScrollBar, part, (state - 1) % 4 + 1)));
      // The groups run up, down, left, right, the same order as Arrow's dir codes: state 10 gives
      // (10 - 1) / 4 = 2, left.
      Arrow(cv, r, (state - 1) / 4, (state - 1) % 4 == 3 ? kTextDisabled : RGB(96, 96, 96));
      return;
    case SBP_THUMBBTNHORZ:
    case SBP_THUMBBTNVERT: {
      // A disabled thumb fades towards the track; only a pressed one darkens.
      const COLORREF face = l == Look::Normal     ? RGB(205, 205, 205)
                            : l == Look::Hot      ? RGB(166, 166, 166)
                            : l == Look::Disabled ? RGB(226, 226, 226)
                                                  : RGB(96, 96, 96);
      // The one-pixel inset leaves a strip of what is behind the thumb showing around it.
      Solid(cv, Inset(r, 1), face);
      return;
    }
    case SBP_GRIPPERHORZ:
    // The dots run along the thumb, so the horizontal grip passes true to step along x.
    case SBP_GRIPPERVERT: Gripper(cv, r, part == SBP_GRIPPERHORZ); return;
    case SBP_SIZEBOX: Solid(cv, r, RGB(240, 240, 240)); return;
    default: Solid(cv, r, l == Look::Pressed ? RGB(96, 96, 96) : RGB(240, 240, 240)); return;
  }
}

void PaintTab(Canvas& cv, int part, int /*state*/, Look l, const RECT& r) {
  if (part == TABP_PANE) {
    // The pane differs from the body only in having a frame.
    Solid(cv, r, kWindowFill);
    Frame(cv, r, RGB(137, 140, 149));
    return;
  }
  if (part == TABP_BODY) {
    Solid(cv, r, kWindowFill);
    return;
  }
  // No line is drawn along the bottom, so a selected tab runs into the page without an edge
  // between them.
  Solid(cv, r, l == Look::Pressed ? kWindowFill : FaceOf(l));
  Solid(cv, RECT{r.left, r.top, r.right, r.top + 1}, RGB(137, 140, 149));
  Solid(cv, RECT{r.left, r.top, r.left + 1, r.bottom}, RGB(137, 140, 149));
  Solid(cv, RECT{r.right - 1, r.top, r.right, r.bottom}, RGB(137, 140, 149));
}

void PaintEdit(Canvas& cv, int part, int state, Look l, const RECT& r) {
  if (part == EP_CARET) {
    Solid(cv, r, kText);
    return;
  }
  // Read-only has to be read from state, since its look is Normal. It takes the disabled face but
  // keeps the normal border.
  Solid(cv, r, l == Look::Disabled || state == ETS_READONLY ? kFaceDisabled : kWindowFill);
  Frame(cv, r, l == Look::Normal ? RGB(171, 173, 179) : BorderOf(l));
}

void PaintComboBox(Canvas& cv, int /*part*/, int /*state*/, Look l, const RECT& r) {
  Solid(cv, r, FaceOf(l));
  // The border appears only once the button is hot, pressed or disabled; at rest it is a bare face
  // with an arrow.
  if (l != Look::Normal) Frame(cv, r, BorderOf(l));
  Arrow(cv, r, 1, TextOf(l));
}

void PaintSpin(Canvas& cv, int part, int /*state*/, Look l, const RECT& r) {
  BorderedFace(cv, r, l);
  // The horizontal up button points right; any part not named here, such as the horizontal down
  // button, points left.
  Arrow(cv, r, part == SPNP_UP ? 0 : part == SPNP_DOWN ? 1 : part == SPNP_UPHORZ ? 3 : 2, TextOf(l));
}

void PaintToolBar(Canvas& cv, int part, int /*state*/, Look l, const RECT& r) {
  switch (part) {
    // A one-pixel line in the middle, two pixels short at both ends. The 6-wide size from PartSize
    // puts it at x 3.
    case TP_SEPARATOR: Solid(cv, RECT{(r.left + r.right) / 2, r.top + 2, (r.left + r.right) / 2 + 1, r.bottom - 2}, RGB(192, 192, 192)); return;
    case TP_SEPARATORVERT: Solid(cv, RECT{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1}, RGB(192, 192, 192)); return;
    default:
      // Normal toolbar buttons show the bar through them.
      if (l != Look::Normal && l != Look::Disabled) BorderedFace(cv, r, l);
      // A drop-down button keeps its arrow in the rightmost 10 units, leaving the rest for its
      // content, whereas a split button's drop-down is a part of its own and uses its whole rect.
      if (part == TP_SPLITBUTTONDROPDOWN || part == TP_DROPDOWNBUTTON) Arrow(cv, part == TP_DROPDOWNBUTTON ? RECT{r.right - 10, r.top, r.right, r.bottom} : r, 1, TextOf(l));
      return;
  }
}

void PaintRebar(Canvas& cv, int part, int state, Look /*l*/, const RECT& r) {
  // RP_GRIPPERVERT passes true, so its dots go across; the plain gripper's dots go down.
  if (part == RP_GRIPPER || part == RP_GRIPPERVERT) Gripper(cv, r, part == RP_GRIPPERVERT);
  else if (part == RP_CHEVRON || part == RP_CHEVRONVERT) {
    // The look passed in is always Normal for a rebar, so the chevron borrows the push button's
    // mapping: state 2 is hot and 3 pressed.
    if (state != CHEVS_NORMAL) BorderedFace(cv, r, LookOf(kButton, 1, state));
    Arrow(cv, r, part == RP_CHEVRON ? 3 : 1, kText);
  } else {
    Solid(cv, r, kFace);
  }
}

void PaintStatus(Canvas& cv, int part, int /*state*/, Look /*l*/, const RECT& r) {
  if (part == SP_GRIPPER) {
    // Six 2 by 2 dots on three diagonals, filling the lower right corner: i picks the diagonal and
    // j the dot on it. The farthest dot starts 12 pixels from the edge, which matches the 12 by 12
    // size in PartSize.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) {
        int x = r.right - 3 - 4 * j, y = r.bottom - 3 - 4 * (i - j);
        Solid(cv, RECT{x - 1, y - 1, x + 1, y + 1}, RGB(160, 160, 160));
      }
    return;
  }
  Solid(cv, r, kFace);
  // Draws a divider at the right edge, two pixels short above and below, to part this pane from
  // the next.
  if (part == SP_PANE || part == SP_GRIPPERPANE) Solid(cv, RECT{r.right - 1, r.top + 2, r.right, r.bottom - 2}, RGB(192, 192, 192));
}

void PaintProgress(Canvas& cv, int part, int /*state*/, Look /*l*/, const RECT& r) {
  // A chunk fills its whole rect without a border; how far progress has come is up to the rect the
  // caller passes.
  if (part == PP_CHUNK || part == PP_CHUNKVERT) {
    Solid(cv, r, kAccent);
    return;
  }
  Solid(cv, r, RGB(230, 230, 230));
  Frame(cv, r, RGB(188, 188, 188));
}

void PaintTreeView(Canvas& cv, int part, int state, Look l, const RECT& r) {
  if (part == TVP_GLYPH) {
    // The box is at most 9 pixels, an odd size that gives the strokes a true middle. In a 16 by 16
    // rect it spans 3 to 12, with the strokes crossing at 7.
    int d = std::min({r.right - r.left, r.bottom - r.top, 9});
    RECT g{(r.left + r.right - d) / 2, (r.top + r.bottom - d) / 2, 0, 0};
    g.right = g.left + d;
    g.bottom = g.top + d;
    Solid(cv, g, kWindowFill);
    Frame(cv, g, RGB(145, 145, 145));
    int cy = (g.top + g.bottom) / 2, cx = (g.left + g.right) / 2;
    Solid(cv, RECT{g.left + 2, cy, g.right - 2, cy + 1}, kText);
    // The upright stroke turns the minus into a plus, so only a closed node gets it.
    if (state == GLPS_CLOSED) Solid(cv, RECT{cx, g.top + 2, cx + 1, g.bottom - 2}, kText);
    return;
  }
  if (part == TVP_TREEITEM) {
    // Normal and disabled items draw nothing and let the background through, in line with
    // PartiallyTransparent.
    if (l == Look::Pressed) {
      Solid(cv, r, kSelection);
      Frame(cv, r, RGB(153, 209, 255));
    } else if (l == Look::Hot) {
      Solid(cv, r, kFaceHot);
    }
    return;
  }
  Solid(cv, r, kWindowFill);
}

void PaintExplorerBar(Canvas& cv, int part, int state, Look /*l*/, const RECT& r) {
  switch (part) {
    case EBP_HEADERBACKGROUND: Solid(cv, r, RGB(214, 223, 247)); return;
    case EBP_NORMALGROUPBACKGROUND:
    case EBP_SPECIALGROUPBACKGROUND:
      Solid(cv, r, part == EBP_SPECIALGROUPBACKGROUND ? RGB(239, 243, 255) : RGB(214, 223, 247));
      Frame(cv, r, kWindowFill);
      return;
    case EBP_NORMALGROUPHEAD:
    case EBP_SPECIALGROUPHEAD: Solid(cv, r, part == EBP_SPECIALGROUPHEAD ? RGB(33, 93, 198) : kWindowFill); return;
    // The face appears only outside the normal state, so at rest the cross sits directly on the
    // header.
    case EBP_HEADERCLOSE: if (state != EBHC_NORMAL) BorderedFace(cv, r, LookOf(kButton, 1, state)); Cross(cv, r, kText); return;
    // Pin states come in threes, unselected then selected: state 5 gives (5 - 1) % 3 + 1 = 2, hot.
    // State 4 folds to normal but still gets a face, which marks the pin as selected.
    case EBP_HEADERPIN: if (state != 1) BorderedFace(cv, r, LookOf(kButton, 1, (state - 1) % 3 + 1)); Pin(cv, r); return;
    default: {
      // Expand and collapse buttons: a disc with a chevron.
      Disc(cv, r, state == EBNGC_NORMAL ? kWindowFill : kFaceHot);
      // Collapse points up; all other parts that land here point down.
      bool collapse = part == EBP_NORMALGROUPCOLLAPSE || part == EBP_SPECIALGROUPCOLLAPSE;
      Arrow(cv, r, collapse ? 0 : 1, RGB(33, 93, 198));
      return;
    }
  }
}

void PaintWindow(Canvas& cv, int part, int state, Look l, const RECT& r) {
  switch (part) {
    case WP_CAPTION:
    case WP_SMALLCAPTION:
    case WP_MINCAPTION:
    case WP_SMALLMINCAPTION:
    case WP_MAXCAPTION:
    // Inactive and disabled captions share one colour, as only CS_ACTIVE is singled out.
    case WP_SMALLMAXCAPTION: Solid(cv, r, state == CS_ACTIVE ? kCaption : kCaptionInactive); return;
    case WP_FRAMELEFT:
    case WP_FRAMERIGHT:
    case WP_FRAMEBOTTOM:
    case WP_SMALLFRAMELEFT:
    case WP_SMALLFRAMERIGHT:
    case WP_SMALLFRAMEBOTTOM: Solid(cv, r, state == FS_ACTIVE ? kCaption : kCaptionInactive); return;
    case WP_DIALOG: Solid(cv, r, kFace); return;
    case WP_HORZSCROLL:
    case WP_VERTSCROLL: Solid(cv, r, RGB(240, 240, 240)); return;
    case WP_HORZTHUMB:
    case WP_VERTTHUMB: Solid(cv, Inset(r, 1), RGB(205, 205, 205)); return;
    default: {
      bool close = part == WP_CLOSEBUTTON || part == WP_SMALLCLOSEBUTTON || part == WP_MDICLOSEBUTTON;
      // Red is kept for a close button that is hot or pressed; at rest it has the same face as the
      // other buttons.
      Solid(cv, r, close && (l == Look::Hot || l == Look::Pressed) ? kClose : FaceOf(l));
      Frame(cv, r, BorderOf(l));
      // White ink is for the cross on a hot close button; every other case follows TextOf.
      COLORREF ink = close && l == Look::Hot ? kWindowFill : TextOf(l);
      // The 2 matches the margin ContentMargins reports for caption buttons.
      RECT g = Inset(r, 2);
      if (close) Cross(cv, g, ink);
      else if (part == WP_MINBUTTON || part == WP_MDIMINBUTTON) Solid(cv, RECT{g.left + 2, g.bottom - 4, g.right - 2, g.bottom - 2}, ink);
      else if (part == WP_MAXBUTTON) { Frame(cv, Inset(g, 2), ink); Solid(cv, RECT{g.left + 2, g.top + 3, g.right - 2, g.top + 4}, ink); }
      else if (part == WP_RESTOREBUTTON || part == WP_MDIRESTOREBUTTON) {
        // Two overlapping window outlines, the second lower and to the left. On a 21 by 21 button
        // g runs from 2 to 19, so the first spans x 6 to 17, y 4 to 15, and the second x 4 to 15,
        // y 6 to 17.
        Frame(cv, RECT{g.left + 4, g.top + 2, g.right - 2, g.bottom - 4}, ink);
        Frame(cv, RECT{g.left + 2, g.top + 4, g.right - 4, g.bottom - 2}, ink);
      } else if (part == WP_SYSBUTTON || part == WP_MDISYSBUTTON) Solid(cv, Inset(g, 3), ink);
      else Arrow(cv, g, 0, ink);
      return;
    }
  }
}

// A disabled item gets the same flat face as a normal one; its difference shows only in the text
// colour.
void PaintMenu(Canvas& cv, int part, int /*state*/, Look l, const RECT& r) {
  if (part == MP_SEPARATOR) Solid(cv, RECT{r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1}, RGB(192, 192, 192));
  else if (l == Look::Hot || l == Look::Pressed) BorderedFace(cv, r, l);
  else Solid(cv, r, kFace);
}

void PaintTrackBar(Canvas& cv, int part, int /*state*/, Look l, const RECT& r) {
  if (part == TKP_TRACK || part == TKP_TRACKVERT) {
    Solid(cv, r, RGB(231, 234, 234));
    Frame(cv, r, RGB(214, 214, 214));
  } else if (part == TKP_TICS || part == TKP_TICSVERT) {
    Solid(cv, r, RGB(196, 196, 196));
  } else {
    // The thumbs come here and are the only track bar parts whose colours follow the look.
    BorderedFace(cv, r, l);
  }
}

void PaintWindowFill(Canvas& cv, int /*part*/, int /*state*/, Look /*l*/, const RECT& r) {
  Solid(cv, r, kWindowFill);
}

void PaintToolTip(Canvas& cv, int /*part*/, int /*state*/, Look /*l*/, const RECT& r) {
  Solid(cv, r, RGB(255, 255, 225));
  Frame(cv, r, RGB(118, 118, 118));
}

// Has the PartPainter signature so that DrawPart can start from it and keep it when no row
// matches.
void PaintPlainFace(Canvas& cv, int /*part*/, int /*state*/, Look l, const RECT& r) { BorderedFace(cv, r, l); }

struct ClassPainter {
  Cls cls;
  PartPainter paint;
};
// Rows are found by their cls value, so their order is free and need not follow Cls.
constexpr ClassPainter kPartPainters[] = {
    {kButton, PaintButton},
    {kHeader, PaintHeader},
    {kScrollBar, PaintScrollBar},
    {kTab, PaintTab},
    {kEdit, PaintEdit},
    {kComboBox, PaintComboBox},
    {kSpin, PaintSpin},
    {kToolBar, PaintToolBar},
    {kRebar, PaintRebar},
    {kStatus, PaintStatus},
    {kProgress, PaintProgress},
    {kTreeView, PaintTreeView},
    {kExplorerBar, PaintExplorerBar},
    {kWindow, PaintWindow},
    {kMenu, PaintMenu},
    {kTrackBar, PaintTrackBar},
    {kListView, PaintWindowFill},
    {kPage, PaintWindowFill},
    {kToolTip, PaintToolTip},
};

void DrawPart(Canvas& cv, int cls, int part, int state, const RECT& r) {
  PartPainter paint = PaintPlainFace;
  // The loop does not stop at a match, so if a class had two rows the later one would win.
  for (const ClassPainter& p : kPartPainters)
    if (p.cls == cls) paint = p.paint;
  // The look is worked out once here, and the raw state goes along for painters that need more
  // than the look tells.
  paint(cv, part, state, LookOf(cls, part, state), r);
}

// Glyph-like parts return fixed sizes and mostly ignore r and ts; parts that leave the switch are
// stretchable and follow the rectangle.
SIZE PartSize(int cls, int part, int state, const RECT* r, THEMESIZE ts) {
  // A missing rectangle counts as 0 by 0, so a caption asked for without one comes back 0 wide and
  // 30 high.
  SIZE rs{r ? r->right - r->left : 0, r ? r->bottom - r->top : 0};
  switch (cls) {
    case kButton:
      // Keep this at 13: the fixed 7-column mark in Check and the radio dot are centred in a box
      // of this size.
      if (part == BP_RADIOBUTTON || part == BP_CHECKBOX) return SIZE{13, 13};
      break;
    case kHeader:
      if (part == HP_HEADERSORTARROW) return SIZE{9, 5};
      break;
    case kScrollBar:
      if (part == SBP_ARROWBTN) return SIZE{17, 17};
      if (part == SBP_GRIPPERHORZ || part == SBP_GRIPPERVERT) return SIZE{8, 8};
      if (part == SBP_SIZEBOX) return SIZE{17, 17};
      // The thumb is the one fixed part with a smaller minimum.
      if (part == SBP_THUMBBTNHORZ || part == SBP_THUMBBTNVERT) return ts == TS_MIN ? SIZE{8, 8} : SIZE{17, 17};
      break;
    case kComboBox: return SIZE{17, 20};
    case kSpin: return SIZE{15, 10};
    case kToolBar:
      if (part == TP_SPLITBUTTONDROPDOWN) return SIZE{12, 22};
      if (part == TP_SEPARATOR || part == TP_SEPARATORVERT) return SIZE{6, 6};
      break;
    case kRebar:
      if (part == RP_GRIPPER) return SIZE{5, 4};
      if (part == RP_GRIPPERVERT) return SIZE{4, 5};
      if (part == RP_CHEVRON || part == RP_CHEVRONVERT) return SIZE{13, 13};
      break;
    case kStatus:
      if (part == SP_GRIPPER) return SIZE{12, 12};
      break;
    case kProgress:
      if (part == PP_CHUNK) return SIZE{8, 10};
      if (part == PP_CHUNKVERT) return SIZE{10, 8};
      break;
    case kTreeView:
      if (part == TVP_GLYPH) return SIZE{9, 9};
      break;
    case kExplorerBar:
      if (part == EBP_HEADERCLOSE || part == EBP_HEADERPIN) return SIZE{16, 16};
      if (part == EBP_NORMALGROUPCOLLAPSE || part == EBP_NORMALGROUPEXPAND || part == EBP_SPECIALGROUPCOLLAPSE ||
          part == EBP_SPECIALGROUPEXPAND)
        return SIZE{22, 22};
      break;
    case kWindow:
      // Must precede the range test below, which includes this part and would answer 21 by 21.
      if (part == WP_SMALLCLOSEBUTTON) return SIZE{15, 15};
      // Relies on the caption button ids being consecutive, from WP_SYSBUTTON, 13, to
      // WP_MDIHELPBUTTON, 24.
      if (part >= WP_SYSBUTTON && part <= WP_MDIHELPBUTTON) {
        bool mdi = part == WP_MDISYSBUTTON || part == WP_MDIMINBUTTON || part == WP_MDICLOSEBUTTON ||
                   part == WP_MDIRESTOREBUTTON || part == WP_MDIHELPBUTTON;
        return mdi ? SIZE{16, 16} : SIZE{21, 21};
      }
      if (part == WP_CAPTION) return SIZE{rs.cx, 30};
      if (part == WP_SMALLCAPTION) return SIZE{rs.cx, 22};
      // Side frames fix their width and take the height from the rectangle; the bottom frame does
      // the reverse.
      if (part == WP_FRAMELEFT || part == WP_FRAMERIGHT) return SIZE{4, rs.cy};
      if (part == WP_FRAMEBOTTOM) return SIZE{rs.cx, 4};
      break;
    case kTrackBar:
      if (part == TKP_THUMB || part == TKP_THUMBBOTTOM || part == TKP_THUMBTOP) return SIZE{11, 21};
      if (part == TKP_THUMBVERT || part == TKP_THUMBLEFT || part == TKP_THUMBRIGHT) return SIZE{21, 11};
      break;
    default: break;
  }
  (void)state;
  // Stretchable parts: the rectangle drawn into, or a minimal border-sized box.
  if (ts == TS_DRAW && r) return rs;
  // Two is the room a one-pixel border needs on both sides. TS_MIN ignores the rectangle, while
  // any other request gets its size, raised to 2 where smaller.
  return SIZE{ts == TS_MIN ? 2 : std::max<LONG>(rs.cx, 2), ts == TS_MIN ? 2 : std::max<LONG>(rs.cy, 2)};
}

// The single source for the content rectangle, the extent and the reported margins, which keeps
// those three consistent.
MARGINS ContentMargins(int cls, int part) {
  switch (cls) {
    case kButton:
      if (part == BP_PUSHBUTTON) return MARGINS{3, 3, 3, 3};
      if (part == BP_GROUPBOX) return MARGINS{4, 4, 4, 4};
      return MARGINS{0, 0, 0, 0};
    case kEdit: return part == EP_EDITTEXT ? MARGINS{2, 2, 2, 2} : MARGINS{0, 0, 0, 0};
    case kHeader: return part == HP_HEADERSORTARROW ? MARGINS{0, 0, 0, 0} : MARGINS{3, 3, 0, 0};
    case kTab: return part == TABP_PANE ? MARGINS{2, 2, 2, 2} : part == TABP_BODY ? MARGINS{0, 0, 0, 0} : MARGINS{4, 4, 2, 2};
    case kToolBar: return MARGINS{3, 3, 3, 3};
    case kComboBox:
    case kSpin:
    case kTrackBar: return MARGINS{1, 1, 1, 1};
    case kProgress: return part == PP_BAR || part == PP_BARVERT ? MARGINS{3, 3, 3, 3} : MARGINS{0, 0, 0, 0};
    // MARGINS lists left, right, top, bottom, so a group head indents its text by 10 on the left
    // and 5 at the top.
    case kExplorerBar: return part == EBP_NORMALGROUPHEAD || part == EBP_SPECIALGROUPHEAD ? MARGINS{10, 2, 5, 2} : MARGINS{0, 0, 0, 0};
    case kToolTip: return MARGINS{4, 4, 2, 2};
    case kWindow: return part >= WP_SYSBUTTON && part <= WP_MDIHELPBUTTON ? MARGINS{2, 2, 2, 2} : MARGINS{0, 0, 0, 0};
    case kMenu: return MARGINS{2, 2, 2, 2};
    default: return MARGINS{0, 0, 0, 0};
  }
}

bool PartiallyTransparent(int cls, int part) {
  switch (cls) {
    case kButton: return part == BP_PUSHBUTTON || part == BP_RADIOBUTTON || part == BP_GROUPBOX;
    case kTab: return part != TABP_PANE && part != TABP_BODY;
    case kToolBar:
    // The toolbar case falls through to here. The second test makes every toolbar part
    // transparent, even one whose number equals RP_BAND.
    case kRebar: return part != RP_BAND || cls == kToolBar;
    case kExplorerBar:
      return part == EBP_NORMALGROUPCOLLAPSE || part == EBP_NORMALGROUPEXPAND || part == EBP_SPECIALGROUPCOLLAPSE ||
             part == EBP_SPECIALGROUPEXPAND;
    case kHeader: return part == HP_HEADERSORTARROW;
    case kTreeView: return part == TVP_TREEITEM;
    case kStatus: return part == SP_GRIPPER;
    case kComboBox: return false;
    default: return false;
  }
}

void Broadcast(HWND h) {
  SendMessage(h, WM_THEMECHANGED, 0, 0);
  // EnumChildWindows already visits children of children, so the callback needs no recursion.
  EnumChildWindows(
      h,
      [](HWND c, LPARAM) -> BOOL {
        SendMessage(c, WM_THEMECHANGED, 0, 0);
        return TRUE;
      },
      0);
}

void BroadcastToAll() {
  EnumWindows(
      [](HWND h, LPARAM) -> BOOL {
        Broadcast(h);
        return TRUE;
      },
      0);
}

}  // namespace
}  // namespace winapi::detail

using namespace winapi::detail;

namespace winapi {
void SetThemeName(const char* fileName, const char* colorName, const char* sizeName) {
  {
    // The inner scope frees the lock before broadcasting. A window that answers WM_THEMECHANGED by
    // calling GetCurrentThemeName on this thread would otherwise wait on a mutex the thread itself
    // holds.
    std::lock_guard<std::mutex> lock(gNameLock);
    gName = ThemeName{fileName ? fileName : "", colorName ? colorName : "", sizeName ? sizeName : ""};
  }
  // With theming off the names are just stored; windows are told when SetThemeActive turns it on.
  if (gActive) BroadcastToAll();
}

void SetThemeActive(bool active) {
  // The swap and the comparison are one atomic step, so setting the current value again sends no
  // messages.
  if (gActive.exchange(active) == active) return;
  BroadcastToAll();
}
}  // namespace winapi

// The window plays no part in the choice. The first known class in the semicolon-separated list
// wins, and each success allocates a new Theme that the caller must give back through
// CloseThemeData.
HTHEME OpenThemeData(HWND, LPCSTR classList) {
  if (!gActive || !classList) return nullptr;
  std::string list(classList);
  size_t start = 0;
  // The bound includes size() so that an empty last entry is still visited; it matches no class,
  // and start then passes the end.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    // For a name of only spaces the search gives npos, and erasing from 0 to npos empties it. On
    // the empty string the next line's npos + 1 wraps to 0, which is also harmless.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    // Raises ASCII letters only, so the match does not depend on the locale.
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // "Explorer::TreeView" style prefixes name a sub-application; the class follows "::".
    size_t colons = name.rfind("::");
    // The prefix is dropped and has no effect on drawing: "Explorer::TreeView" opens the same
    // class as "TreeView".
    if (colons != std::string::npos) name = name.substr(colons + 2);
    for (int i = 0; i < kClassCount; ++i)
      if (name == kClassNames[i]) {
        auto* t = new Theme();
        t->cls = i;
        // Must happen before the handle goes out, because AsTheme finds themes through FindObject.
        RegisterObject(t);
        return reinterpret_cast<HTHEME>(static_cast<GdiObject*>(t));
      }
    start = end + 1;
  }
  return nullptr;
}

HRESULT CloseThemeData(HTHEME theme) {
  Theme* t = AsTheme(theme);
  if (!t) return E_INVALIDARG;
  // Unregistering comes before the delete, so a lookup cannot return an object that is already
  // freed.
  UnregisterObject(t);
  delete t;
  return S_OK;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, const RECT* clip) {
  Theme* t = AsTheme(theme);
  if (!t || !rect || !AsDC(hdc)) return E_INVALIDARG;
  int saved = 0;
  if (clip) {
    // The clip is narrowed on top of whatever the caller had set, so the state is saved to be put
    // back afterwards.
    saved = SaveDC(hdc);
    IntersectClipRect(hdc, clip->left, clip->top, clip->right, clip->bottom);
  }
  {
    // The block makes the Canvas after the clip is set and destroys it before RestoreDC runs.
    Canvas cv(hdc);
    // An empty or inverted rectangle draws nothing, yet the call still returns S_OK.
    if (cv.ok && rect->right > rect->left && rect->bottom > rect->top) DrawPart(cv, t->cls, part, state, *rect);
  }
  if (clip) RestoreDC(hdc, saved);
  return S_OK;
}

HRESULT DrawThemeText(HTHEME theme, HDC hdc, int part, int state, LPCSTR text, int count, DWORD flags, DWORD,
                      const RECT* rect) {
  if (!AsTheme(theme) || !AsDC(hdc) || !rect || !text) return E_INVALIDARG;
  COLORREF color = 0;
  // The result needs no check: the handle and pointer are valid by now and TMT_TEXTCOLOR is a
  // supported property.
  GetThemeColor(theme, part, state, TMT_TEXTCOLOR, &color);
  COLORREF oldColor = SetTextColor(hdc, color);
  int oldMode = SetBkMode(hdc, TRANSPARENT);
  RECT r = *rect;
  // DT_CALCRECT is removed because with it DrawText would only measure. The copy in r is needed as
  // DrawText takes a writable rectangle.
  DrawText(hdc, text, count, &r, flags & ~DT_CALCRECT);
  SetBkMode(hdc, oldMode);
  SetTextColor(hdc, oldColor);
  return S_OK;
}

// Part and state do not matter, since the text is measured with the font selected in hdc. Without
// bounds, measuring starts from an empty rectangle at the origin.
HRESULT GetThemeTextExtent(HTHEME theme, HDC hdc, int, int, LPCSTR text, int count, DWORD flags, const RECT* bounds,
                           RECT* extent) {
  if (!AsTheme(theme) || !AsDC(hdc) || !text || !extent) return E_INVALIDARG;
  RECT r = bounds ? *bounds : RECT{0, 0, 0, 0};
  DrawText(hdc, text, count, &r, flags | DT_CALCRECT);
  *extent = r;
  return S_OK;
}

HRESULT DrawThemeEdge(HTHEME theme, HDC hdc, int, int, const RECT* dest, UINT edge, UINT flags, RECT* content) {
  if (!AsTheme(theme) || !dest) return E_INVALIDARG;
  RECT r = *dest;
  // BF_ADJUST is forced on so that DrawEdge shrinks r to the area inside the edge, which is what
  // content returns.
  DrawEdge(hdc, &r, edge, flags | BF_ADJUST);
  if (content) *content = r;
  return S_OK;
}

HRESULT DrawThemeIcon(HTHEME theme, HDC hdc, int, int, const RECT* rect, HIMAGELIST images, int index) {
  if (!AsTheme(theme) || !rect) return E_INVALIDARG;
  // Only the top left corner of rect is used; the image is neither scaled nor centred in it.
  return ImageList_Draw(images, index, hdc, rect->left, rect->top, ILD_TRANSPARENT) ? S_OK : E_FAIL;
}

HRESULT GetThemePartSize(HTHEME theme, HDC, int part, int state, const RECT* rect, THEMESIZE size, SIZE* out) {
  Theme* t = AsTheme(theme);
  if (!t || !out) return E_INVALIDARG;
  *out = PartSize(t->cls, part, state, rect, size);
  return S_OK;
}

// A push button of 0, 0, 75, 23 with margins of 3 gives 3, 3, 72, 20. Nothing is clamped, so a
// rectangle smaller than its margins comes out inverted.
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC, int part, int, const RECT* bounds, RECT* content) {
  Theme* t = AsTheme(theme);
  if (!t || !bounds || !content) return E_INVALIDARG;
  MARGINS m = ContentMargins(t->cls, part);
  *content = RECT{bounds->left + m.cxLeftWidth, bounds->top + m.cyTopHeight, bounds->right - m.cxRightWidth,
                  bounds->bottom - m.cyBottomHeight};
  return S_OK;
}

// The exact inverse of GetThemeBackgroundContentRect: 3, 3, 72, 20 grows back to 0, 0, 75, 23.
HRESULT GetThemeBackgroundExtent(HTHEME theme, HDC, int part, int, const RECT* content, RECT* extent) {
  Theme* t = AsTheme(theme);
  if (!t || !content || !extent) return E_INVALIDARG;
  MARGINS m = ContentMargins(t->cls, part);
  *extent = RECT{content->left - m.cxLeftWidth, content->top - m.cyTopHeight, content->right + m.cxRightWidth,
                 content->bottom + m.cyBottomHeight};
  return S_OK;
}

HRESULT GetThemeMargins(HTHEME theme, HDC, int part, int, int, const RECT*, MARGINS* out) {
  Theme* t = AsTheme(theme);
  if (!t || !out) return E_INVALIDARG;
  *out = ContentMargins(t->cls, part);
  return S_OK;
}

// The caller owns the new region and must delete it. The round parts listed here have to match
// those painted with Disc.
HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC, int part, int, const RECT* rect, HRGN* region) {
  Theme* t = AsTheme(theme);
  if (!t || !rect || !region) return E_INVALIDARG;
  bool round = (t->cls == kButton && part == BP_RADIOBUTTON) ||
               (t->cls == kExplorerBar && (part == EBP_NORMALGROUPCOLLAPSE || part == EBP_NORMALGROUPEXPAND ||
                                           part == EBP_SPECIALGROUPCOLLAPSE || part == EBP_SPECIALGROUPEXPAND));
  *region = round ? CreateEllipticRgnIndirect(rect) : CreateRectRgnIndirect(rect);
  return S_OK;
}

// A handle that is not a theme gives FALSE, the same answer as an opaque part.
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int) {
  Theme* t = AsTheme(theme);
  return t && PartiallyTransparent(t->cls, part) ? TRUE : FALSE;
}

// Any part number from 0 up counts as defined, because each painter has a fallback for parts it
// does not name.
BOOL IsThemePartDefined(HTHEME theme, int part, int) { return AsTheme(theme) && part >= 0 ? TRUE : FALSE; }

HRESULT GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* color) {
  Theme* t = AsTheme(theme);
  if (!t || !color) return E_INVALIDARG;
  Look l = LookOf(t->cls, part, state);
  switch (prop) {
    // The two caption parts listed get white text in every state, to show on the blue bar.
    case TMT_TEXTCOLOR:
    case TMT_GLYPHTEXTCOLOR:
      *color = t->cls == kWindow && (part == WP_CAPTION || part == WP_SMALLCAPTION) ? kWindowFill : TextOf(l);
      return S_OK;
    // The edit border repeats the literal in PaintEdit, so the two must change together.
    case TMT_BORDERCOLOR:
    case TMT_BORDERCOLORHINT:
      *color = t->cls == kEdit && l == Look::Normal ? RGB(171, 173, 179) : BorderOf(l);
      return S_OK;
    // Edit, list and tree fills are white whatever the state, and a progress chunk reports its
    // accent colour.
    case TMT_FILLCOLOR:
    case TMT_FILLCOLORHINT:
    case TMT_EDGEFILLCOLOR:
      *color = t->cls == kEdit || t->cls == kListView || t->cls == kTreeView ? kWindowFill
               : t->cls == kProgress && (part == PP_CHUNK || part == PP_CHUNKVERT) ? kAccent
                                                                                  : FaceOf(l);
      return S_OK;
    // The edge colours come from the system colours and not from the palette above.
    case TMT_EDGELIGHTCOLOR: *color = GetSysColor(COLOR_3DLIGHT); return S_OK;
    case TMT_EDGEHIGHLIGHTCOLOR: *color = GetSysColor(COLOR_BTNHIGHLIGHT); return S_OK;
    case TMT_EDGESHADOWCOLOR: *color = GetSysColor(COLOR_BTNSHADOW); return S_OK;
    case TMT_EDGEDKSHADOWCOLOR: *color = GetSysColor(COLOR_3DDKSHADOW); return S_OK;
    case TMT_ACCENTCOLORHINT: *color = kBorderHot; return S_OK;
    // All five stops are one colour, so a gradient built from them comes out flat.
    case TMT_GRADIENTCOLOR1:
    case TMT_GRADIENTCOLOR2:
    case TMT_GRADIENTCOLOR3:
    case TMT_GRADIENTCOLOR4:
    case TMT_GRADIENTCOLOR5: *color = FaceOf(l); return S_OK;
    // The output is left unwritten for a property that is not handled.
    default: return E_PROP_ID_UNSUPPORTED;
  }
}

// The handle is ignored, so this works even with a null theme.
COLORREF GetThemeSysColor(HTHEME, int colorId) { return GetSysColor(colorId); }

BOOL IsThemeActive() { return gActive ? TRUE : FALSE; }
BOOL IsAppThemed() { return gActive && (gAppProps & STAP_ALLOW_CONTROLS) ? TRUE : FALSE; }
DWORD GetThemeAppProperties() { return gAppProps; }
// Only stores the flags; windows are not notified of the change.
void SetThemeAppProperties(DWORD flags) { gAppProps = flags; }

HRESULT GetCurrentThemeName(LPSTR name, int nameChars, LPSTR color, int colorChars, LPSTR size, int sizeChars) {
  if (!gActive) return E_FAIL;
  auto put = [](LPSTR out, int n, const char* v) {
    if (!out || n <= 0) return;
    // strncpy adds no terminator when the source is too long, so the next line writes one. With n
    // = 4, "Light" becomes "Lig". A null buffer or a size of 0 or less is skipped, which lets a
    // caller ask for only some names.
    std::strncpy(out, v, static_cast<size_t>(n - 1));
    out[n - 1] = 0;
  };
  // Held until all three copies are done, so the names come from one and the same SetThemeName
  // call.
  std::lock_guard<std::mutex> lock(gNameLock);
  put(name, nameChars, gName.file.c_str());
  put(color, colorChars, gName.color.c_str());
  put(size, sizeChars, gName.size.c_str());
  return S_OK;
}

HRESULT DrawThemeParentBackground(HWND hwnd, HDC hdc, const RECT* rect) {
  HWND parent = GetParent(hwnd);
  if (!parent || !AsDC(hdc)) return E_FAIL;
  POINT pt{0, 0};
  // Turns the child's origin into the parent's coordinates: a child at (10, 20) gives pt = (10,
  // 20).
  MapWindowPoints(hwnd, parent, &pt, 1);
  int saved = SaveDC(hdc);
  // Must come before the origin moves, as rect is in the child's coordinates.
  if (rect) IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
  // Shifts the origin back by pt, so what the parent paints at (10, 20) lands on the child's (0,
  // 0).
  OffsetViewportOrgEx(hdc, -pt.x, -pt.y, nullptr);
  // The background is erased first and the client content painted over it. SendMessage returns
  // only when the parent is done, so the context can be restored afterwards.
  SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
  SendMessage(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), PRF_CLIENT);
  // Undoes the clip and the origin shift together.
  RestoreDC(hdc, saved);
  return S_OK;
}

HRESULT EnableThemeDialogTexture(HWND, DWORD) { return S_OK; }
BOOL IsThemeDialogTextureEnabled(HWND) { return FALSE; }
// Reports success but records nothing, which is why GetWindowTheme has no handle to give and
// returns null.
HRESULT SetWindowTheme(HWND, LPCSTR, LPCSTR) { return S_OK; }
HTHEME GetWindowTheme(HWND) { return nullptr; }
