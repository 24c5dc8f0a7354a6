#pragma once
// The Office11 look's shared colours: the active colour scheme of the visual style (blue, olive or
// silver), the 65 colours computed from it (or from the system colours when no known scheme is on), the
// brushes and bitmaps made from them, and the gradient, frame, grip and arrow drawing the Office11 painters
// use. The set is a unit (dxOffice11Unit): its start computes the colours, its finish frees what the set
// still holds. Brushes and bitmaps exist while at least one user holds the set (Office11ColorsAcquire);
// every user that acquires releases once.

#include <cstdint>

#include "forms/Graphics.h"
#include "rtl/Units.h"

extern const TUnit dxOffice11Unit;

// The Luna colour scheme found by the last computation: 0 none, 1 blue, 2 olive, 3 silver.
uint8_t LunaScheme();
// Visual styles on and a known scheme in use.
bool IsLunaSchemeActive();
// Where FillMidToneGradientRect puts its middle tone: blue 41, olive 125, silver 40, other styles 75.
int32_t Office11MidTonePercent();
// The scheme of the current visual style (what the next computation will find).
uint8_t DetectLunaScheme();

// The colours by number, read through functions: the set is the unit's state, computed at its start and
// again on every system colour or theme change.
TColor Office11Color01();
TColor Office11Color02();
TColor Office11Color03();
TColor Office11Color04();
TColor Office11Color05();
TColor Office11Color06();
TColor Office11Color07();
TColor Office11Color08();
TColor Office11Color09();
TColor Office11Color10();
TColor Office11Color11();
TColor Office11Color12();
TColor Office11Color13();
TColor Office11Color14();
TColor Office11Color15();
TColor Office11Color16();
TColor Office11Color17();
TColor Office11Color18();
TColor Office11Color19();
TColor Office11Color20();
TColor Office11Color21();
TColor Office11Color22();
TColor Office11Color23();
TColor Office11Color24();
TColor Office11Color25();
TColor Office11Color26();
TColor Office11Color27();
TColor Office11Color28();
TColor Office11Color29();
TColor Office11Color30();
TColor Office11Color31();
TColor Office11Color32();
TColor Office11Color33();
TColor Office11Color34();
TColor Office11Color35();
TColor Office11Color36();
TColor Office11Color37();
TColor Office11Color38();
TColor Office11Color39();
TColor Office11Color40();
TColor Office11Color41();
TColor Office11Color42();
TColor Office11Color43();
TColor Office11Color44();
TColor Office11Color45();
TColor Office11Color46();
TColor Office11Color47();
TColor Office11Color48();
TColor Office11Color49();
TColor Office11Color50();
TColor Office11Color51();
TColor Office11Color52();
TColor Office11Color53();
TColor Office11Color54();
TColor Office11Color55();
TColor Office11Color56();
TColor Office11Color57();
TColor Office11Color58();
TColor Office11Color59();
TColor Office11Color60();
TColor Office11Color61();
TColor Office11Color62();
TColor Office11Color63();
TColor Office11Color64();
TColor Office11Color65();
// Colour number n (1 to 65) of the set; clNone outside that range.
TColor Office11Color(int32_t n);

// The grid's Office11 group rows read three colours of the set under their own names: the background where a
// group style has no record (the group row colour), the group row text, and the 2-pixel line under a group row.
TColor Office11GroupBackgroundColor();
TColor Office11GroupTextColor();
TColor Office11GroupLineColor();

// Solid brushes of the colours of the same number, while the set is held (null otherwise);
// Office11Brush42 frames, Office11Brush56 is the shadow. They belong to the set: users never delete them.
HBRUSH Office11Brush19();
HBRUSH Office11Brush20();
HBRUSH Office11Brush21();
HBRUSH Office11Brush22();
HBRUSH Office11Brush32();
HBRUSH Office11Brush39();
HBRUSH Office11Brush41();
HBRUSH Office11Brush42();
HBRUSH Office11Brush47();
HBRUSH Office11Brush48();
HBRUSH Office11Brush49();
HBRUSH Office11Brush50();
HBRUSH Office11Brush56();

// The submenu expand picture recoloured to the scheme, and the collapse and expand buttons, while the set
// is held (null otherwise).
TBitmap* Office11SubmenuArrowBitmap();
TBitmap* Office11CollapseBitmap();
TBitmap* Office11ExpandBitmap();
constexpr TColor Office11ExpandButtonColor1 = static_cast<TColor>(RGB(158, 174, 191));
constexpr TColor Office11ExpandButtonColor2 = static_cast<TColor>(RGB(46, 70, 95));

void Office11ColorsAcquire();
void Office11ColorsRelease();
// Computes the colours again and, while the set is held, makes its brushes and bitmaps again (after a
// system colour or theme change).
void Office11ColorsRecalc();
void Office11ColorsCompute();
// How many users hold the set.
int32_t Office11ColorsUseCount();

// Per channel MulDiv(C1, P, 100) + MulDiv(C2, 100 - P, 100), kept within 0..255, as the screen shows it.
TColor MixColorsPercent(TColor AColor1, TColor AColor2, int32_t APercent);
// CalcSystemLightColor (cxGraphics) under the name the Office11 table uses.
TColor CalcLightColor(int8_t ABtnFacePercent, int8_t AHighlightPercent, int8_t AWindowPercent);

bool IsBlackBtnFace();
bool IsWhiteBtnFace();
bool IsBlackFaceWithoutWhiteText();

void FillRectWithColor(HDC DC, const RECT& R, TColor AColor);
void FrameRectWithColor(HDC DC, const RECT& R, TColor AColor);
void FrameOffice11Rect(HDC DC, const RECT& R);
// At most 256 bands from AColor1 to AColor2 across the width (AHorizontal) or the height of R.
void FillGradientRect(HDC DC, const RECT& R, TColor AColor1, TColor AColor2, bool AHorizontal);
// One-pixel bands through a middle tone (Office11MidTonePercent) halfway across R.
void FillMidToneGradientRect(HDC DC, const RECT& R, TColor AColor1, TColor AColor2, bool AHorizontal);
// The colour FillGradientRect paints at X (or Y when not AHorizontal).
TColor GradientColorAt(const RECT& R, int32_t X, TColor AColor1, TColor AColor2, bool AHorizontal);
void DrawOffice11GripDots(HDC DC, const RECT& R, bool AVertical);
void DrawOffice11ArrowInRect(HDC DC, const RECT& R, bool ADown, bool AEnabled, bool ASelected);
void DrawOffice11Arrow(HDC DC, const RECT& R, bool ADown, int32_t ASize, bool AEnabled, bool ASelected);
