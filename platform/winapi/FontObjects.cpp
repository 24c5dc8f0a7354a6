// Logical font objects, stock fonts, text metrics and the text state of device contexts.

#include <algorithm>
#include <cstring>
#include <mutex>

#include "winapi/detail/Font.h"

namespace winapi::detail {
namespace {

// Keeps fonts as registered GDI objects and reads and writes the text state of device contexts. A
// font starts as only its LOGFONT, tidied by NewFont; Font::Realised fetches the measured face
// when it is first needed. Text code reaches the font through DCFont, which falls back to the
// system stock font. The setters hand back the previous value, so a caller can restore it, and
// report a bad device context by a value of their own.
HFONT ToHandle(Font* f) { return reinterpret_cast<HFONT>(static_cast<GdiObject*>(f)); }

Font* NewFont(const LOGFONT& lf) {
  auto* f = new Font();
  f->lf = lf;
  // A caller's name may fill the whole array; GetTextFace runs strlen on it and needs the
  // terminator.
  f->lf.lfFaceName[sizeof f->lf.lfFaceName - 1] = 0;
  // The sign survives the clamp, and with it the difference between a character height (negative)
  // and a cell height (positive).
  f->lf.lfHeight = std::clamp<LONG>(f->lf.lfHeight, -MaxFontPixels, MaxFontPixels);
  f->lf.lfWidth = std::clamp<LONG>(f->lf.lfWidth, -MaxFontPixels, MaxFontPixels);
  return f;
}

LOGFONT MakeLogFont(int height, int weight, BYTE pitchAndFamily, const char* face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = pitchAndFamily;
  // Copies at most one byte less than the array, which was zeroed, so the name is always
  // terminated.
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

}  // namespace

Face* Font::Realised() {
  Face* f = face.load(std::memory_order_acquire);
  if (!f) {
    // Two threads may find it at once: the face cache gives both the same face.
    f = RealiseFace(lf);
    // Release here pairs with the acquire above: a thread that sees the pointer also sees the face
    // it points to filled in.
    face.store(f, std::memory_order_release);
  }
  return f;
}

Font* AsFont(HFONT h) { return static_cast<Font*>(FindObject(h, OBJ_FONT)); }

// The first call builds and registers all the stock fonts, whichever is asked for; later calls
// return the same handles.
HFONT StockFont(int index) {
  static Font* fonts[DEFAULT_GUI_FONT + 1] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    auto stock = [](int i, const LOGFONT& lf) {
      fonts[i] = NewFont(lf);
      fonts[i]->stock = true;
      RegisterObject(fonts[i]);
    };
    stock(OEM_FIXED_FONT, MakeLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal"));
    stock(ANSI_FIXED_FONT, MakeLogFont(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier"));
    stock(ANSI_VAR_FONT, MakeLogFont(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
    stock(SYSTEM_FONT, MakeLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    stock(DEVICE_DEFAULT_FONT, MakeLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    stock(SYSTEM_FIXED_FONT, MakeLogFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys"));
    // The only stock font asked for by character height: an em of 11 pixels, where the others give
    // the height of the cell.
    stock(DEFAULT_GUI_FONT, MakeLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg"));
  });
  // Numbers inside the range that belong to no font have an empty slot and give null, as those
  // outside it do.
  if (index < OEM_FIXED_FONT || index > DEFAULT_GUI_FONT || !fonts[index]) return nullptr;
  return ToHandle(fonts[index]);
}

// With no device context, or one whose handle is not a font, the system font stands in, so DCFace
// and GetTextMetrics can use the result without a check.
Font* DCFont(DC* dc) {
  Font* f = dc ? AsFont(dc->font) : nullptr;
  return f ? f : AsFont(StockFont(SYSTEM_FONT));
}

Face* DCFace(DC* dc) { return DCFont(dc)->Realised(); }

}  // namespace winapi::detail

using namespace winapi::detail;

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  // The structure is copied, so the caller's may go at once.
  Font* f = NewFont(*lf);
  RegisterObject(f);
  // The handle is the address of the GdiObject part, so the cast to the base has to come first; it
  // may change the address.
  return reinterpret_cast<HFONT>(static_cast<GdiObject*>(f));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Compared with 0 rather than just cast: a flag of 256 would become 0 in a BYTE.
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // Without a name the field stays empty, and the font is then chosen by pitch and family.
  if (faceName) std::strncpy(lf.lfFaceName, faceName, sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}

int GetTextFace(HDC hdc, int size, LPSTR name) {
  DC* dc = AsDC(hdc);
  if (!dc) return 0;
  // This is the name the font was created with, not the family of the installed font that stands
  // in for it.
  const char* face = DCFont(dc)->lf.lfFaceName;
  int len = static_cast<int>(std::strlen(face));
  // Without a buffer the result counts the terminator, with one it does not: "Arial" gives 6 here,
  // but 5 once copied. A buffer of 4 receives "Ari" and gives 3.
  if (!name) return len + 1;
  if (size <= 0) return 0;
  int n = std::min(len, size - 1);
  std::memcpy(name, face, static_cast<size_t>(n));
  name[n] = 0;
  return n;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  DC* dc = AsDC(hdc);
  if (!dc || !tm) return FALSE;
  Font* f = DCFont(dc);
  // May load the font, if nothing has used it before.
  const FaceMetrics& m = f->Realised()->m;
  *tm = TEXTMETRIC{};
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmHeight = m.ascent + m.descent;
  tm->tmInternalLeading = m.internalLeading;
  tm->tmExternalLeading = m.externalLeading;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = f->lf.lfWeight == 0 ? FW_NORMAL : f->lf.lfWeight;
  tm->tmOverhang = m.overhang;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = static_cast<char>(0xFF);
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f->lf.lfItalic ? 1 : 0;
  tm->tmUnderlined = f->lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = f->lf.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH means the reverse of its name: the bit is set for a font of variable pitch.
  tm->tmPitchAndFamily = static_cast<BYTE>((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                           (f->lf.lfPitchAndFamily & 0xF0));
  tm->tmCharSet = f->lf.lfCharSet;
  return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DC* dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->textColor;
  // The high byte is dropped, so a colour set here can never equal CLR_INVALID, the failure value.
  dc->textColor = color & 0x00FFFFFF;
  return old;
}
COLORREF GetTextColor(HDC hdc) {
  DC* dc = AsDC(hdc);
  return dc ? dc->textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  DC* dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->bkColor;
  dc->bkColor = color & 0x00FFFFFF;
  return old;
}
COLORREF GetBkColor(HDC hdc) {
  DC* dc = AsDC(hdc);
  return dc ? dc->bkColor : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode) {
  DC* dc = AsDC(hdc);
  // An unknown mode is refused and the old one stays; 0 is neither of the two modes, so it can
  // only mean failure.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  DC* dc = AsDC(hdc);
  return dc ? dc->bkMode : 0;
}
UINT SetTextAlign(HDC hdc, UINT align) {
  DC* dc = AsDC(hdc);
  if (!dc) return GDI_ERROR;
  UINT old = dc->textAlign;
  dc->textAlign = align;
  return old;
}
UINT GetTextAlign(HDC hdc) {
  DC* dc = AsDC(hdc);
  return dc ? dc->textAlign : GDI_ERROR;
}
int SetTextCharacterExtra(HDC hdc, int extra) {
  DC* dc = AsDC(hdc);
  // An extra of 0 or below is a legal setting, so failure is reported as the lowest int instead.
  if (!dc) return static_cast<int>(0x80000000);
  int old = dc->charExtra;
  dc->charExtra = extra;
  return old;
}
int GetTextCharacterExtra(HDC hdc) {
  DC* dc = AsDC(hdc);
  return dc ? dc->charExtra : static_cast<int>(0x80000000);
}
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  DC* dc = AsDC(hdc);
  if (!dc) return FALSE;
  // The old position has to be handed out before it is overwritten.
  if (old) *old = dc->curPos;
  dc->curPos = POINT{x, y};
  return TRUE;
}
BOOL GetCurrentPositionEx(HDC hdc, POINT* pos) {
  DC* dc = AsDC(hdc);
  if (!dc || !pos) return FALSE;
  *pos = dc->curPos;
  return TRUE;
}
BOOL SetTextJustification(HDC hdc, int extra, int breakCount) {
  DC* dc = AsDC(hdc);
  if (!dc) return FALSE;
  // A break count of 0 or less turns justification off and drops the extra with it: (10, 0) stores
  // 0 and 0.
  dc->justExtra = breakCount > 0 ? extra : 0;
  dc->justBreaks = breakCount > 0 ? breakCount : 0;
  return TRUE;
}
