/*
 * Keeps a numbered table of colours for the Office11 look and paints gradients, grips and arrows
 * with them. The table is filled from fixed colours when a known Luna theme is active and from
 * system colours otherwise, and a last step derives the remaining entries from those. Colours can
 * be read as soon as the unit has started, but the brushes and bitmaps exist only while the use
 * count is above zero, so callers bracket their use with Office11ColorsAcquire and
 * Office11ColorsRelease. Office11ColorsRecalc refills the table and rebuilds whatever is held at
 * that moment. All of this lives in one state object that the unit creates and frees.
 */
#include "ui/base/dxOffice11.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/detail/dxOffice11Images.h"
#include "ui/base/dxThemeManager.h"

namespace {

// The numbers of the colours that have a brush.
constexpr int kBrushColours[] = {19, 20, 21, 22, 32, 39, 41, 42, 47, 48, 49, 50, 56};

// Colors is filled at the unit's start and stays readable afterwards; Brushes and the three
// bitmaps are non-null only between CreateResources and FreeResources.
struct TOffice11State {
  TColor Colors[66] = {};  // by number; entry 0 unused
  // Only the numbers listed in kBrushColours get a handle; the other entries stay null.
  HBRUSH Brushes[66] = {};  // by the number of the colour each is made of
  TBitmap* SubmenuArrow = nullptr;
  TBitmap* Collapse = nullptr;
  TBitmap* Expand = nullptr;
  // 0 for no known scheme, 1 blue, 2 olive, 3 silver; the value minus one selects the scheme's
  // colours and mid-tone.
  uint8_t Scheme = 0;
  bool LunaActive = false;
  int32_t MidTonePercent = 75;
  // Number of Office11ColorsAcquire calls not yet released; the brushes and bitmaps are shared by
  // all of them.
  int32_t UseCount = 0;
};

// Created by StartOffice11 and freed by FinishOffice11; the accessors and painters that read it
// need to run between the two.
TUnitState<TOffice11State> Office11State;

constexpr TColor kBlack = 0x000000, kWhite = 0xFFFFFF;

// A fixed colour given as red, green, blue.
constexpr TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
}

// Returns a reference, so the same call both reads and assigns an entry. The number is not checked
// here; Office11Color does that for outside callers.
TColor& C(int n) { return Office11State->Colors[n]; }

// Per channel of two RGB values, clamped to 0..255.
template <class F>
COLORREF PerChannel(COLORREF a, COLORREF b, F f) {
  COLORREF r = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // The channels go in as signed values so that f may subtract them and return something out of
    // range; the clamp below brings it back. Only the low 24 bits are visited, so a top byte in
    // either input is dropped.
    int32_t v = f(static_cast<int32_t>((a >> shift) & 0xFF), static_cast<int32_t>((b >> shift) & 0xFF));
    r |= static_cast<COLORREF>(std::clamp(v, 0, 255)) << shift;
  }
  return r;
}

// The three weights are signed percentages and may be negative, as in Light(-15, 29, 86), where
// they add up to 100.
TColor Light(int8_t b, int8_t h, int8_t w) { return NearestScreenColor(CalcLightColor(b, h, w)); }

// The colours of the three Luna schemes, by scheme (blue, olive, silver).
void ComputeSchemeColors(int s) {
  // s is the scheme number less one; anything other than 0 or 1 picks silver.
  auto pick = [s](TColor blue, TColor olive, TColor silver) { return s == 0 ? blue : s == 1 ? olive : silver; };
  C(1) = pick(Rgb(158, 190, 245), Rgb(217, 217, 167), Rgb(215, 215, 229));
  C(2) = pick(Rgb(195, 218, 249), Rgb(242, 240, 228), Rgb(243, 243, 247));
  C(3) = pick(Rgb(221, 236, 254), Rgb(244, 247, 222), Rgb(243, 244, 250));
  C(4) = pick(Rgb(129, 169, 226), Rgb(183, 198, 145), Rgb(153, 151, 181));
  C(5) = pick(Rgb(117, 166, 241), Rgb(176, 194, 140), Rgb(179, 178, 200));
  C(6) = Rgb(255, 248, 211);
  C(7) = Rgb(254, 149, 82);
  C(8) = pick(Rgb(0, 53, 145), Rgb(96, 119, 107), Rgb(118, 116, 146));
  C(9) = Rgb(255, 193, 118);
  C(10) = Rgb(255, 221, 152);
  C(11) = pick(Rgb(59, 97, 156), Rgb(96, 128, 88), Rgb(124, 124, 148));
  C(12) = pick(Rgb(123, 164, 224), Rgb(181, 196, 143), Rgb(147, 145, 176));
  // This row and the next two read entries 3, 5, 6 and 7, so they must come after them. The first
  // colour weighs 90 percent: in the blue scheme the red channel is 105 + 22 = 127, from 117 and
  // 221, before NearestScreenColor is applied.
  C(13) = MixColorsPercent(C(5), C(3), 90);
  C(14) = MixColorsPercent(C(6), C(3), 90);
  C(15) = MixColorsPercent(C(7), C(3), 90);
  C(19) = pick(Rgb(39, 65, 118), Rgb(81, 94, 51), Rgb(84, 84, 117));
  C(20) = Rgb(255, 255, 255);
  C(21) = pick(Rgb(106, 140, 203), Rgb(96, 128, 88), Rgb(110, 109, 143));
  C(22) = pick(Rgb(241, 249, 255), Rgb(244, 247, 222), Rgb(255, 255, 255));
  C(23) = kBlack;
  C(24) = kWhite;
  C(25) = pick(Rgb(42, 102, 201), Rgb(116, 134, 94), Rgb(122, 121, 153));
  C(26) = pick(Rgb(196, 219, 249), Rgb(225, 222, 173), Rgb(219, 218, 228));
  C(29) = kWhite;
  C(30) = kBlack;
  C(31) = kBlack;
  C(32) = pick(Rgb(246, 246, 246), Rgb(244, 244, 238), Rgb(253, 250, 255));
  C(39) = pick(Rgb(0, 45, 150), Rgb(117, 141, 94), Rgb(124, 124, 148));
  C(41) = Rgb(255, 238, 194);
  C(42) = pick(Rgb(0, 0, 128), Rgb(63, 93, 56), Rgb(75, 75, 111));
  C(43) = Rgb(255, 244, 204);
  C(44) = Rgb(255, 208, 145);
  C(45) = Rgb(255, 211, 142);
  C(46) = Rgb(254, 145, 78);
  C(47) = pick(Rgb(203, 225, 252), Rgb(216, 227, 182), Rgb(214, 211, 231));
  C(48) = Rgb(255, 192, 111);
  C(49) = Rgb(254, 128, 62);
  C(50) = pick(Rgb(169, 199, 240), Rgb(197, 212, 159), Rgb(192, 192, 211));
  C(52) = Rgb(0, 0, 0);
  C(53) = Rgb(141, 141, 141);
  C(59) = pick(Rgb(190, 218, 251), Rgb(175, 186, 145), Rgb(229, 229, 235));
  C(60) = Rgb(251, 230, 148);
  C(61) = pick(Rgb(0, 45, 150), Rgb(96, 128, 88), Rgb(124, 124, 148));
  C(62) = pick(Rgb(196, 218, 250), Rgb(242, 241, 228), Rgb(243, 243, 247));
  C(63) = Rgb(253, 238, 201);
  C(64) = pick(Rgb(55, 104, 185), Rgb(115, 137, 84), Rgb(112, 111, 145));
  C(65) = C(12);
}

// The colours without a known scheme: system colours and blends of them.
void ComputeSystemColors() {
  // Entries like this one hold a symbolic system colour, not an RGB value, so they have to pass
  // through ColorToRGB before they reach GDI, as CreateResources and the fill routines do.
  C(1) = clBtnFace;
  C(2) = MixColorsPercent(clBtnFace, clWindow, 20);
  C(3) = MixColorsPercent(clBtnFace, clWindow, 22);
  C(4) = MixColorsPercent(clBtnFace, clWindow, 96);
  C(5) = MixColorsPercent(clBtnShadow, clWindow, 74);
  C(6) = Light(-15, 29, 86);
  C(7) = Light(42, 11, 47);
  C(8) = clBtnShadow;
  C(9) = Light(-15, 29, 86);
  C(10) = Light(42, 11, 47);
  C(11) = MixColorsPercent(clBtnFace, clWindow, 85);
  C(12) = clBtnFace;
  // Here the blends start from entries 8 to 10, unlike the scheme colours, which blend entries 5
  // to 7.
  C(13) = MixColorsPercent(C(8), clWindow, 50);
  C(14) = MixColorsPercent(C(9), clWindow, 50);
  C(15) = MixColorsPercent(C(10), clWindow, 50);
  C(19) = MixColorsPercent(clBtnShadow, clWindow, 76);
  C(20) = clWindow;
  C(21) = MixColorsPercent(clBtnShadow, clWindow, 70);
  C(22) = kWhite;
  C(23) = clBtnText;
  C(24) = clWindow;
  C(25) = clBtnShadow;
  C(26) = C(4);
  C(29) = clBtnHighlight;
  C(30) = clBtnText;
  C(31) = clBtnText;
  C(32) = clWindow;
  C(39) = clBtnShadow;
  C(41) = Light(-2, 30, 72);
  C(42) = clHighlight;
  C(43) = C(41);
  C(44) = C(41);
  C(47) = C(4);
  C(48) = CalcLightColor(41, 11, 48);
  C(49) = Light(14, 44, 40);
  // Set out of numerical order because entries 45 and 46 copy entry 49, which has to be computed
  // first.
  C(45) = C(49);
  C(46) = C(49);
  C(50) = C(47);
  C(52) = clBtnText;
  C(53) = clGrayText;
  C(59) = clBtnFace;
  C(60) = C(48);
  C(61) = C(39);
  C(62) = C(1);
  C(63) = clBtnFace;
  C(64) = clBtnShadow;
  C(65) = clBtnShadow;
}

// The rows that copy or mix other colours the same way whatever the scheme; computed after the colours
// they name.
void ComputeCommonColors() {
  // Relies on entries 8, 9, 10 and 12 from whichever of the two routines above ran before.
  C(16) = MixColorsPercent(C(8), C(12), 50);
  C(17) = MixColorsPercent(C(9), C(12), 50);
  C(18) = MixColorsPercent(C(10), C(12), 50);
  C(27) = C(3);
  C(28) = C(25);
  C(33) = C(3);
  C(34) = C(4);
  C(35) = C(3);
  C(36) = C(4);
  // Darkens entry 35 by mixing in 8 percent black: a channel of 250 becomes 230. Entries 35 and 36
  // must already be set.
  C(37) = MixColorsPercent(C(35), kBlack, 92);
  C(38) = MixColorsPercent(C(36), kBlack, 92);
  C(40) = C(32);
  C(51) = C(41);
  C(54) = C(39);
  C(55) = C(1);
  // This entry has a brush, so CreateResources can only run after this routine has finished.
  C(56) = C(16);
  C(57) = C(29);
  C(58) = C(39);
}

// Recolours the submenu picture to the scheme: the lightest shades take the first colour, the darkest the
// second; the background (pixel 0, 0) and black stay.
void RecolorSubmenuArrow(TBitmap* bitmap) {
  const int32_t W = bitmap->Width(), H = bitmap->Height();
  if (W == 0 || H == 0) return;
  // The mask drops the unused top byte so that comparisons look at the colour alone.
  const uint32_t background = bitmap->ScanLine(0)[0] & 0xFFFFFF;
  COLORREF first = ColorToRGB(C(3)) & 0xFFFFFF, second = ColorToRGB(C(4)) & 0xFFFFFF;
  // Equal end colours would flatten the button to a single tone, so the second is replaced by
  // white when the first is black and by black otherwise.
  if (first == second) second = first == 0 ? kWhite : kBlack;
  auto shaded = [background](uint32_t p) { return (p & 0xFFFFFF) != background && (p & 0xFFFFFF) != 0; };
  // The first pass finds the range of shades before the second changes any pixel; merging the two
  // would measure pixels already recoloured.
  int32_t smallest = 255, largest = 1;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      uint32_t p = bitmap->ScanLine(y)[x];
      if (!shaded(p)) continue;
      // The shades in the picture are greys, so one channel is enough to measure brightness.
      int32_t red = static_cast<int32_t>((p >> 16) & 0xFF);
      smallest = std::min(smallest, red);
      largest = std::max(largest, red);
    }
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* row = bitmap->ScanLine(y);
    for (int32_t x = 0; x < W; ++x) {
      if (!shaded(row[x])) continue;
      int32_t red = static_cast<int32_t>((row[x] >> 16) & 0xFF);
      // A picture of one shade only has no darker pixels: all of it takes the first colour.
      int32_t percent = largest > smallest ? MulDiv(red - smallest, 100, largest - smallest) : 100;
      // The lightest shade gets 100 percent of the first colour and the darkest 0. With shades
      // from 128 to 247, a pixel of 192 gives MulDiv(64, 100, 119) = 54, so 54 percent first and
      // 46 percent second.
      COLORREF c = ColorToRGB(MixColorsPercent(static_cast<TColor>(first), static_cast<TColor>(second), percent));
      // A COLORREF keeps red in its low byte while a bitmap pixel keeps it in bits 16 to 23, so
      // the channels are put back in the pixel's order.
      row[x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  }
}

// The caller takes ownership of the new bitmap; here that is the state object, and FreeResources
// frees it.
TBitmap* MakeBitmap(const char* name) {
  TBitmap* b = New<TBitmap>();
  cx_detail::LoadOffice11Image(b, name);
  return b;
}

// Needs a computed colour table, since the brushes and the recoloured arrow are made from it. It
// overwrites the handles and pointers without freeing them, so a set that exists must go through
// FreeResources first.
void CreateResources() {
  TOffice11State& st = *Office11State;
  // A system colour is resolved to RGB at this moment, so a later change of system colours does
  // not reach an existing brush; Office11ColorsRecalc makes new ones.
  for (int n : kBrushColours) st.Brushes[n] = CreateSolidBrush(ColorToRGB(st.Colors[n]));
  st.SubmenuArrow = MakeBitmap("DXSUBMENUEXPAND");
  RecolorSubmenuArrow(st.SubmenuArrow);
  st.Collapse = MakeBitmap("DXEXPANDBUTTON_MINUS");
  st.Expand = MakeBitmap("DXEXPANDBUTTON_PLUS");
}

// Clears each handle after deleting it, so calling this with nothing held or twice in a row does
// no harm, and FrameOffice11Rect can tell from a null brush that the set is gone. The use count is
// left alone, which lets Office11ColorsRecalc rebuild for the same users.
void FreeResources() {
  TOffice11State& st = *Office11State;
  for (int n : kBrushColours)
    if (st.Brushes[n]) {
      DeleteObject(st.Brushes[n]);
      st.Brushes[n] = nullptr;
    }
  FreeAndNil(st.SubmenuArrow);
  FreeAndNil(st.Collapse);
  FreeAndNil(st.Expand);
}

// Only the colours are prepared here; brushes and bitmaps wait for the first
// Office11ColorsAcquire.
void StartOffice11() {
  Office11State.Create();
  Office11ColorsCompute();
}

// Users still holding the set lose its brushes and bitmaps with the unit.
void FinishOffice11() {
  // Must come before the state is freed, because the handles are stored in it.
  FreeResources();
  Office11State.Free();
}

// Zero or negative for an empty or inverted rectangle; the gradient routines test for less than 1.
int32_t Extent(const RECT& R, bool AHorizontal) { return AHorizontal ? R.right - R.left : R.bottom - R.top; }

// The band of a gradient: from..to along the axis, across the whole of R.
RECT Band(const RECT& R, int32_t from, int32_t to, bool AHorizontal) {
  return AHorizontal ? RECT{from, R.top, to, R.bottom} : RECT{R.left, from, R.right, to};
}

// Band 0 gets exactly c1 and band n - 1 exactly c2, hence the divisor n - 1 and the early return
// for a single band. A channel going from 100 to 200 over 5 bands is 125 in band 1.
COLORREF BandColor(COLORREF c1, COLORREF c2, int32_t i, int32_t n) {
  if (n <= 1) return c1;
  return PerChannel(c1, c2, [i, n](int32_t a, int32_t b) { return a + MulDiv(i, b - a, n - 1); });
}

}  // namespace

// constinit guarantees constant initialisation, so the unit record is ready before any dynamic
// initialiser runs.
constinit const TUnit dxOffice11Unit{"dxOffice11", {&dxThemeManagerUnit}, &StartOffice11, &FinishOffice11};

uint8_t LunaScheme() { return Office11State->Scheme; }
bool IsLunaSchemeActive() { return Office11State->LunaActive; }
int32_t Office11MidTonePercent() { return Office11State->MidTonePercent; }
int32_t Office11ColorsUseCount() { return Office11State->UseCount; }

// Entry 0 is unused, so it gets clNone like any number past 65; the numbered accessors below index
// the table directly.
TColor Office11Color(int32_t n) { return n >= 1 && n <= 65 ? C(n) : clNone; }
TColor Office11Color01() { return C(1); }
TColor Office11Color02() { return C(2); }
TColor Office11Color03() { return C(3); }
TColor Office11Color04() { return C(4); }
TColor Office11Color05() { return C(5); }
TColor Office11Color06() { return C(6); }
TColor Office11Color07() { return C(7); }
TColor Office11Color08() { return C(8); }
TColor Office11Color09() { return C(9); }
TColor Office11Color10() { return C(10); }
TColor Office11Color11() { return C(11); }
TColor Office11Color12() { return C(12); }
TColor Office11Color13() { return C(13); }
TColor Office11Color14() { return C(14); }
TColor Office11Color15() { return C(15); }
TColor Office11Color16() { return C(16); }
TColor Office11Color17() { return C(17); }
TColor Office11Color18() { return C(18); }
TColor Office11Color19() { return C(19); }
TColor Office11Color20() { return C(20); }
TColor Office11Color21() { return C(21); }
TColor Office11Color22() { return C(22); }
TColor Office11Color23() { return C(23); }
TColor Office11Color24() { return C(24); }
TColor Office11Color25() { return C(25); }
TColor Office11Color26() { return C(26); }
TColor Office11Color27() { return C(27); }
TColor Office11Color28() { return C(28); }
TColor Office11Color29() { return C(29); }
TColor Office11Color30() { return C(30); }
TColor Office11Color31() { return C(31); }
TColor Office11Color32() { return C(32); }
TColor Office11Color33() { return C(33); }
TColor Office11Color34() { return C(34); }
TColor Office11Color35() { return C(35); }
TColor Office11Color36() { return C(36); }
TColor Office11Color37() { return C(37); }
TColor Office11Color38() { return C(38); }
TColor Office11Color39() { return C(39); }
TColor Office11Color40() { return C(40); }
TColor Office11Color41() { return C(41); }
TColor Office11Color42() { return C(42); }
TColor Office11Color43() { return C(43); }
TColor Office11Color44() { return C(44); }
TColor Office11Color45() { return C(45); }
TColor Office11Color46() { return C(46); }
TColor Office11Color47() { return C(47); }
TColor Office11Color48() { return C(48); }
TColor Office11Color49() { return C(49); }
TColor Office11Color50() { return C(50); }
TColor Office11Color51() { return C(51); }
TColor Office11Color52() { return C(52); }
TColor Office11Color53() { return C(53); }
TColor Office11Color54() { return C(54); }
TColor Office11Color55() { return C(55); }
TColor Office11Color56() { return C(56); }
TColor Office11Color57() { return C(57); }
TColor Office11Color58() { return C(58); }
TColor Office11Color59() { return C(59); }
TColor Office11Color60() { return C(60); }
TColor Office11Color61() { return C(61); }
TColor Office11Color62() { return C(62); }
TColor Office11Color63() { return C(63); }
TColor Office11Color64() { return C(64); }
TColor Office11Color65() { return C(65); }
TColor Office11GroupBackgroundColor() { return C(59); }
TColor Office11GroupTextColor() { return C(64); }
TColor Office11GroupLineColor() { return C(65); }

// This and the following accessors return null while nobody holds the set. The handles belong to
// the state, so callers must not delete them, nor keep them across a recalculation or the last
// release, which destroy them.
HBRUSH Office11Brush19() { return Office11State->Brushes[19]; }
HBRUSH Office11Brush20() { return Office11State->Brushes[20]; }
HBRUSH Office11Brush21() { return Office11State->Brushes[21]; }
HBRUSH Office11Brush22() { return Office11State->Brushes[22]; }
HBRUSH Office11Brush32() { return Office11State->Brushes[32]; }
HBRUSH Office11Brush39() { return Office11State->Brushes[39]; }
HBRUSH Office11Brush41() { return Office11State->Brushes[41]; }
HBRUSH Office11Brush42() { return Office11State->Brushes[42]; }
HBRUSH Office11Brush47() { return Office11State->Brushes[47]; }
HBRUSH Office11Brush48() { return Office11State->Brushes[48]; }
HBRUSH Office11Brush49() { return Office11State->Brushes[49]; }
HBRUSH Office11Brush50() { return Office11State->Brushes[50]; }
HBRUSH Office11Brush56() { return Office11State->Brushes[56]; }

// The bitmaps follow the same rule as the brushes: owned by the state, null when the set is not
// held, and replaced by a recalculation.
TBitmap* Office11SubmenuArrowBitmap() { return Office11State->SubmenuArrow; }
TBitmap* Office11CollapseBitmap() { return Office11State->Collapse; }
TBitmap* Office11ExpandBitmap() { return Office11State->Expand; }

// Identifies the theme by the name of its file and then by the name of its colour scheme, both
// without regard to case. Unavailable theme types, a failed query, another theme file or an
// unknown scheme name all end in 0, which leads to the system colours.
uint8_t DetectLunaScheme() {
  if (!AreThemeTypesAvailable({})) return 0;
  constexpr int kChars = 1024;
  std::string file(kChars, '\0'), color(kChars, '\0'), size(kChars, '\0');
  if (FAILED(GetCurrentThemeName(file.data(), kChars, color.data(), kChars, size.data(), kChars))) return 0;
  // The buffers were filled to their full 1024 characters; cutting them at the terminating zero is
  // needed for the comparisons below to match.
  file.resize(std::strlen(file.c_str()));
  color.resize(std::strlen(color.c_str()));
  // The file part of the theme's path, whichever separator it uses.
  const size_t slash = file.find_last_of("/\\");
  if (UpperCase(slash == std::string::npos ? file : file.substr(slash + 1)) != "LUNA.MSSTYLES") return 0;
  const String scheme = UpperCase(color);
  if (scheme == "NORMALCOLOR") return 1;
  if (scheme == "HOMESTEAD") return 2;
  if (scheme == "METALLIC") return 3;
  return 0;
}

// Refills the table only. Brushes and bitmaps that already exist keep their old colours, so use
// Office11ColorsRecalc when the set may be held.
void Office11ColorsCompute() {
  TOffice11State& st = *Office11State;
  st.Scheme = DetectLunaScheme();
  st.LunaActive = AreThemeTypesAvailable({}) && st.Scheme != 0;
  if (st.LunaActive)
    ComputeSchemeColors(st.Scheme - 1);
  else
    ComputeSystemColors();
  // Has to follow either branch, as it derives its entries from theirs.
  ComputeCommonColors();
  // In scheme order: blue, olive, silver.
  static const int32_t midTones[] = {41, 125, 40};
  st.MidTonePercent = st.LunaActive ? midTones[st.Scheme - 1] : 75;
}

// The first user recomputes the colours before the resources are made, so a theme change while
// nobody held the set is picked up here. Later users only raise the count. Each call needs one
// matching release.
void Office11ColorsAcquire() {
  TOffice11State& st = *Office11State;
  if (st.UseCount == 0) {
    Office11ColorsCompute();
    CreateResources();
  }
  ++st.UseCount;
}

void Office11ColorsRelease() {
  TOffice11State& st = *Office11State;
  // A surplus release is ignored, so the count cannot go below zero.
  if (st.UseCount <= 0) return;
  if (--st.UseCount == 0) FreeResources();
}

// Recomputes first, so that the new brushes and the arrow take the new colours; with no users
// there is nothing to rebuild, and the count stays as it was.
void Office11ColorsRecalc() {
  Office11ColorsCompute();
  if (Office11State->UseCount > 0) {
    FreeResources();
    CreateResources();
  }
}

// APercent is the share of the first colour. The two parts are rounded separately, so their sum
// can be one too high: 255 and 255 at 50 percent give 128 + 128 = 256, which PerChannel clamps to
// 255.
TColor MixColorsPercent(TColor AColor1, TColor AColor2, int32_t APercent) {
  COLORREF mixed = PerChannel(ColorToRGB(AColor1), ColorToRGB(AColor2), [APercent](int32_t a, int32_t b) {
    return MulDiv(a, APercent, 100) + MulDiv(b, 100 - APercent, 100);
  });
  return NearestScreenColor(static_cast<TColor>(mixed));
}

TColor CalcLightColor(int8_t ABtnFacePercent, int8_t AHighlightPercent, int8_t AWindowPercent) {
  return CalcSystemLightColor(ABtnFacePercent, AHighlightPercent, AWindowPercent);
}

// These tests ask the system directly instead of the colour table, so they follow a system colour
// change at once.
bool IsBlackBtnFace() { return (GetSysColor(COLOR_BTNFACE) & 0xFFFFFF) == 0; }
bool IsWhiteBtnFace() { return (GetSysColor(COLOR_BTNFACE) & 0xFFFFFF) == 0xFFFFFF; }
bool IsBlackFaceWithoutWhiteText() {
  return IsBlackBtnFace() && (GetSysColor(COLOR_BTNTEXT) & 0xFFFFFF) != 0xFFFFFF;
}

void FillRectWithColor(HDC DC, const RECT& R, TColor AColor) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
  ::FillRect(DC, &R, brush);
  DeleteObject(brush);
}

void FrameRectWithColor(HDC DC, const RECT& R, TColor AColor) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
  ::FrameRect(DC, &R, brush);
  DeleteObject(brush);
}

// On a black button face the frame takes the highlight text colour. Otherwise the shared brush is
// used if the set is held, which saves making one for each call.
void FrameOffice11Rect(HDC DC, const RECT& R) {
  if (IsBlackBtnFace())
    FrameRectWithColor(DC, R, clHighlightText);
  else if (HBRUSH frame = Office11Brush42())
    ::FrameRect(DC, &R, frame);
  else
    FrameRectWithColor(DC, R, Office11Color42());  // the set is not held: the same colour, brush made here
}

void FillGradientRect(HDC DC, const RECT& R, TColor AColor1, TColor AColor2, bool AHorizontal) {
  const COLORREF c1 = ColorToRGB(AColor1) & 0xFFFFFF, c2 = ColorToRGB(AColor2) & 0xFFFFFF;
  if (c1 == c2) {
    FillRectWithColor(DC, R, static_cast<TColor>(c1));
    return;
  }
  // At most 256 bands are painted, and no more than there are pixels. For an extent of 1000 the
  // first band ends at MulDiv(1, 1000, 256) = 4 and the second at 8.
  const int32_t E = Extent(R, AHorizontal), N = std::min(E, 256);
  if (N < 1) return;
  const int32_t start = AHorizontal ? R.left : R.top, stop = AHorizontal ? R.right : R.bottom;
  int32_t from = start;
  for (int32_t i = 0; i < N; ++i) {
    const int32_t to = start + MulDiv(i + 1, E, N);
    if (to > from) FillRectWithColor(DC, Band(R, from, to, AHorizontal), static_cast<TColor>(BandColor(c1, c2, i, N)));
    // Each band starts where the previous one ended, so rounding leaves neither gaps nor overlaps;
    // the last one ends exactly at the far edge, since MulDiv(N, E, N) is E.
    from = to;
    if (to >= stop) break;
  }
}

// Answers which colour FillGradientRect paints at a position, so the band count, band ends and
// BandColor must stay the same in both. Positions before the rectangle give the first band's
// colour and positions beyond it the last band's.
TColor GradientColorAt(const RECT& R, int32_t X, TColor AColor1, TColor AColor2, bool AHorizontal) {
  const COLORREF c1 = ColorToRGB(AColor1) & 0xFFFFFF, c2 = ColorToRGB(AColor2) & 0xFFFFFF;
  const int32_t E = Extent(R, AHorizontal), N = std::min(E, 256);
  if (c1 == c2 || N < 1) return static_cast<TColor>(c1);
  // X is measured along the gradient's axis, so it is a vertical coordinate when AHorizontal is
  // false. With an extent of 1000 and offset 4 the estimate below gives band 0, and the first loop
  // moves it to band 1, which starts at 4.
  const int32_t offset = X - (AHorizontal ? R.left : R.top);
  // The band whose pixels FillGradientRect paints at offset: band i covers MulDiv(i, E, N) up to
  // MulDiv(i + 1, E, N). The quick estimate can be one band off where the rounding of the band ends falls.
  int32_t band = std::clamp(MulDiv(offset + 1, N, E) - 1, 0, N - 1);
  while (band + 1 < N && MulDiv(band + 1, E, N) <= offset) ++band;
  while (band > 0 && MulDiv(band, E, N) > offset) --band;
  return static_cast<TColor>(BandColor(c1, c2, band, N));
}

// Runs from the first colour to a mid-tone at half the extent and from there to the second colour,
// one pixel line at a time.
void FillMidToneGradientRect(HDC DC, const RECT& R, TColor AColor1, TColor AColor2, bool AHorizontal) {
  const COLORREF c1 = ColorToRGB(AColor1) & 0xFFFFFF, c2 = ColorToRGB(AColor2) & 0xFFFFFF;
  if (c1 == c2) {
    FillRectWithColor(DC, R, static_cast<TColor>(c1));
    return;
  }
  const int32_t E = Extent(R, AHorizontal);
  if (E < 1) return;
  const int32_t H = E / 2;
  // The divisor is 200, so 100 percent would be the exact middle and smaller values keep the
  // mid-tone nearer the first colour. At 75 percent, channels 200 and 100 give 200 - MulDiv(100,
  // 75, 200) = 162.
  const COLORREF mid = PerChannel(c1, c2, [](int32_t a, int32_t b) {
    return a - MulDiv(a - b, Office11MidTonePercent(), 200);
  });
  const int32_t start = AHorizontal ? R.left : R.top, stop = AHorizontal ? R.right : R.bottom;
  for (int32_t i = 0; i < E; ++i) {
    COLORREF c;
    if (i < H)
      c = PerChannel(c1, mid, [i, H](int32_t a, int32_t m) { return a + MulDiv(i, m - a, H); });
    else if (i == H || E - 1 == H)
      c = mid;
    else
      c = PerChannel(mid, c2, [i, H, E](int32_t m, int32_t b) { return m + MulDiv(i - H, b - m, E - 1 - H); });
    FillRectWithColor(DC, Band(R, start + i, start + i + 1, AHorizontal), static_cast<TColor>(c));
    if (start + i + 1 >= stop) break;
  }
}

// Lays a row of 4-pixel cells along the rectangle, each with a dark dot over a light one. The
// brushes come from the shared set, so it has to be held.
void DrawOffice11GripDots(HDC DC, const RECT& R, bool AVertical) {
  const int32_t extent = AVertical ? R.bottom - R.top : R.right - R.left;
  // Adding 4 before the second modulo keeps the remainder in 0..3 even for a negative extent.
  const int32_t remainder = ((extent % 4) + 4) % 4;
  // Centres the whole cells: an extent of 22 leaves 2 pixels over, so the row starts at 1 and its
  // five cells end at 21.
  const int32_t shift = remainder <= 1 ? remainder : remainder / 2;
  RECT cell{R.left, R.top, R.left + 4, R.top + 4};
  if (AVertical)
    OffsetRect(&cell, 0, shift);
  else
    OffsetRect(&cell, shift, 0);
  HBRUSH dotLight = Office11Brush20(), dotDark = Office11Brush19();
  // The test comes after the drawing, so one cell is painted even when the rectangle is shorter
  // than a cell.
  do {
    RECT dot{cell.left + 1, cell.top + 1, cell.left + 3, cell.top + 3};
    ::FillRect(DC, &dot, dotLight);
    // The dark 2 by 2 dot goes one pixel up and left and must be painted second: it covers one
    // pixel of the light dot and leaves the other three as its lit edge.
    OffsetRect(&dot, -1, -1);
    ::FillRect(DC, &dot, dotDark);
    if (AVertical)
      OffsetRect(&cell, 0, 4);
    else
      OffsetRect(&cell, 4, 0);
  } while (AVertical ? cell.bottom <= R.bottom : cell.right <= R.right);
}

void DrawOffice11ArrowInRect(HDC DC, const RECT& R, bool ADown, bool AEnabled, bool ASelected) {
  // The space for the arrow's base, after margins of 8 pixels in width or 6 in height.
  const int32_t S = ADown ? (R.right - R.left) - 8 : (R.bottom - R.top) - 6;
  int32_t size = (S - 1) / 2 + ((S & 1) ? 1 : 0);
  // An odd space is filled completely: a width of 17 leaves 9, which gives size 5 and a base of 2
  // * 5 - 1 = 9. Small or negative spaces end at size 3, a base of 5.
  size = std::max(size, 3);
  DrawOffice11Arrow(DC, R, ADown, size, AEnabled, ASelected);
}

void DrawOffice11Arrow(HDC DC, const RECT& R, bool ADown, int32_t ASize, bool AEnabled, bool ASelected) {
  // The disabled colour wins over selection, and selection turns the arrow white only when the
  // button face is white.
  TColor color = !AEnabled ? Office11Color53() : ASelected && IsWhiteBtnFace() ? kWhite : Office11Color52();
  // The solid triangle with corners (x0, y0), its mirror across the arrow's axis and the tip, painted one
  // line at a time: a polygon fill leaves pixels on its right and bottom edges out, and a triangle this
  // small would show holes between its outline and its inside.
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  if (ADown) {
    // The arrow is 2 * ASize - 1 wide and ASize deep, centred in R. For size 5 in a width of 17 it
    // starts at (17 - 9) / 2 = 4, leaving 4 pixels on both sides.
    const int32_t x0 = (R.left + R.right - (2 * ASize - 1)) / 2, y0 = (R.top + R.bottom - ASize) / 2;
    for (int32_t k = 0; k < ASize; ++k) {
      // Each line loses one pixel at both ends: size 3 gives widths 5, 3 and 1, the last being the
      // tip.
      RECT line{x0 + k, y0 + k, x0 + 2 * ASize - 1 - k, y0 + k + 1};
      ::FillRect(DC, &line, brush);
    }
  } else {
    // The same triangle turned to point right: the lines are columns, the tallest at the left.
    const int32_t x0 = (R.left + R.right - ASize) / 2, y0 = (R.top + R.bottom - (2 * ASize - 1)) / 2;
    for (int32_t k = 0; k < ASize; ++k) {
      RECT line{x0 + k, y0 + k, x0 + k + 1, y0 + 2 * ASize - 1 - k};
      ::FillRect(DC, &line, brush);
    }
  }
  DeleteObject(brush);
}
