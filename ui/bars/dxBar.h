#pragma once
// The bar model of a form: the bar manager with its categories, items, item links, bars, dock areas,
// groups, popup-menu links and background bitmaps.
//
// A form has at most one TdxBarManager. Its commands are TdxBarItem components (owned by the form, listed
// by the manager, sorted into categories); a TdxBarItemLink is one appearance of an item in a bar, a
// sub-menu or a popup menu, and a TdxBarItemLinks collection holds the links of one of them. A TdxBar is a
// toolbar or the main-menu bar; it docks in a TdxDockControl (one of the four implicit docks along the
// form's edges, or a TdxBarDockControl placed on the form) or floats. Docks lay their bars out in rows.
//
// This library is the model, with the bases of what shows it: the windows that show links
// (TCustomdxBarControl: the selection, the active chain, the input rules tool bars and menus share), the
// item controls that draw one link in one window (TdxBarItemControl) and the painter of the bar styles
// (TdxBarItemControlPainter: what every style draws alike). The bar controls library derives the real
// windows, controls and styles and installs them at its start-up: the window classes through
// RegisterBarControlClasses, the item-control classes through RegisterItemClass (dxBarCommon.h), the
// painters through RegisterBarPainter. Without them bars keep their state but show no window.
//
// What lives where: enumerations, events, messages, the bar unit's texts, the style painters, the windows
// that show links, items, item links, bars, docks, categories (with groups, popup menus and their links,
// backgrounds), the manager, the hint window.

#include <cstdint>
#include <vector>

#include "forms/ActnList.h"
#include "forms/Controls.h"
#include "forms/Menus.h"
#include "rtl/Classes.h"
#include "rtl/Collections.h"
#include "rtl/ObjLinks.h"
#include "rtl/StringLists.h"
#include "rtl/Units.h"
#include "ui/base/cxPopupMenuSupport.h"

class TBitmap;
class TCanvas;
class TFont;
class TCustomImageList;
class TChangeLink;
class TCustomForm;
class TBasicAction;
class TBasicActionLink;
class TcxLookAndFeel;
class TdxThemeChangedNotificator;
class TReader;
class TWriter;

class TdxBarManager;
class TdxBarItem;
class TdxBarItemLink;
class TdxBarItemLinks;
class TdxBar;
class TdxBars;
class TdxDockControl;
class TdxBarDockControl;
class TdxBarGroup;
class TdxBarPopupMenu;
class TdxBarPopupMenuLink;
class TdxBarPopupMenuLinks;
class TdxBarBackgrounds;
class TdxBarManagerCategories;
class TCustomdxBarControl;
class TdxBarItemControl;
class TdxBarItemControlPainter;

// The bar unit: the manager list, the temporary items, the item-class registry, the live bar windows and
// the shared brush. Start it (StartUnits) before the first manager is made.
extern const TUnit dxBarUnit;

// ---- enumerations ---------------------------------------------------------------------------------------------

enum TdxBarManagerStyle : uint8_t { bmsStandard, bmsEnhanced, bmsFlat, bmsXP, bmsOffice11, bmsUseLookAndFeel };
RTL_ENUM(TdxBarManagerStyle, bmsStandard, bmsEnhanced, bmsFlat, bmsXP, bmsOffice11, bmsUseLookAndFeel)

enum TdxBarMenuAnimations : uint8_t { maNone, maRandom, maUnfold, maSlide, maFade };
RTL_ENUM(TdxBarMenuAnimations, maNone, maRandom, maUnfold, maSlide, maFade)

enum TdxBarDockingStyle : uint8_t { dsNone, dsLeft, dsTop, dsRight, dsBottom };
RTL_ENUM(TdxBarDockingStyle, dsNone, dsLeft, dsTop, dsRight, dsBottom)
using TdxBarDockingStyles = Set<TdxBarDockingStyle, 8>;
inline constexpr TdxBarDockingStyles dxBarAllDockingStyles{dsNone, dsLeft, dsTop, dsRight, dsBottom};

enum TdxBarItemVisible : uint8_t { ivNever, ivInCustomizing, ivAlways };
RTL_ENUM(TdxBarItemVisible, ivNever, ivInCustomizing, ivAlways)

enum TdxBarBorderStyle : uint8_t { bbsNone, bbsSingle };
RTL_ENUM(TdxBarBorderStyle, bbsNone, bbsSingle)

enum TdxBarItemAlign : uint8_t { iaLeft, iaCenter, iaRight, iaClient };
RTL_ENUM(TdxBarItemAlign, iaLeft, iaCenter, iaRight, iaClient)

enum TdxBarUserDefine : uint8_t { udCaption, udGlyph, udPaintStyle, udWidth };
RTL_ENUM(TdxBarUserDefine, udCaption, udGlyph, udPaintStyle, udWidth)
using TdxBarUserDefines = Set<TdxBarUserDefine, 8>;

// Scoped: the look-and-feel painters' TcxPainterStyle already has a psStandard. The other three
// values are also reachable unqualified.
enum class TdxBarPaintStyle : uint8_t { psStandard, psCaption, psCaptionInMenu, psCaptionGlyph };
RTL_ENUM(TdxBarPaintStyle, psStandard, psCaption, psCaptionInMenu, psCaptionGlyph)
inline constexpr TdxBarPaintStyle psCaption = TdxBarPaintStyle::psCaption;
inline constexpr TdxBarPaintStyle psCaptionInMenu = TdxBarPaintStyle::psCaptionInMenu;
inline constexpr TdxBarPaintStyle psCaptionGlyph = TdxBarPaintStyle::psCaptionGlyph;

enum TdxBarDockAlign : uint8_t { dalNone, dalTop, dalBottom, dalLeft, dalRight };
RTL_ENUM(TdxBarDockAlign, dalNone, dalTop, dalBottom, dalLeft, dalRight)

// ---- events -----------------------------------------------------------------------------------------------------

using TdxBarEvent = Event<TdxBarManager*, TdxBar*>;
using TdxBarVisibleChangeEvent = Event<TdxBarManager*, TdxBar*>;
using TdxBarItemLinkEvent = Event<TdxBarManager*, TdxBarItemLink*>;
using TdxBarCanDockingEvent = Event<TdxBar*, TdxBarDockingStyle, TdxDockControl*, bool&>;
using TdxBarMenuMergeEvent = Event<TdxBarManager*, TdxBarManager*, bool>;
using TdxBarShowPopupEvent = Event<TdxBarManager*, TdxBarItemLinks*>;
using TdxBarClickItemEvent = Event<TdxBarManager*, TdxBarItem*>;
using TdxBarPopupMenuLinkActionEvent = Event<TdxBarPopupMenuLink*, int32_t&, int32_t&, bool, bool&>;

// ---- messages -----------------------------------------------------------------------------------------------------

// Posted to a bar window: rebuild when the queue is idle.
constexpr UINT WM_DXBAR_DEFERREDREBUILD = WM_USER + 1;

// ---- the texts of the bar unit -------------------------------------------------------------------------------------

extern const char* const sdxBarManagerBadOwner;
extern const char* const sdxBarNoManagers;
extern const char* const sdxBarManagerMoreThenOne;
extern const char* const sdxBarDefaultCategory;
extern const char* const sdxBarRecursiveGroups;
extern const char* const sdxBarRecursiveSubItems;
extern const char* const sdxBarConfirmResetToolbar;
extern const char* const sdxBarConfirmResetUsageData;

// ---- the style painters --------------------------------------------------------------------------------------------

// What an element is, for the painter: the kind of cell (a button on a horizontal tool bar, a menu line,
// a button on a tool bar docked left or right that turns its captions), and its state.
constexpr int32_t dxBarPaintToolbar = 0;
constexpr int32_t dxBarPaintMenu = 1;
constexpr int32_t dxBarPaintVertical = 2;

struct TdxBarPaintFlags {
  int32_t Kind = dxBarPaintToolbar;
  bool NoGlyph = false;    // the cell shows no glyph (it may show the check mark instead)
  bool Hot = false;        // highlighted: the selected line of a menu, the hot button of a tool bar
  bool Down = false;       // checked, or (the flat family) its drop-down menu is open
  bool Pressed = false;    // held down under the mouse
  bool OpensMenu = false;  // a sub-item, or a drop-down button
  bool Split = false;      // a drop-down button, whose arrow part is separate
};

// A painter is one constant object per bar style, never made per use: its operations read everything they
// need from their arguments (the item control, the bar window, the manager). The manager keeps the one of
// its style; operations call one another through the object, so a style that overrides one operation
// changes every drawing that uses it. This base draws what every style shares; the bar controls library
// derives the styles. Brushes the operations return are shared: callers never delete them.
class TdxBarItemControlPainter {
public:
  static const TdxBarItemControlPainter* Instance();
  virtual ~TdxBarItemControlPainter() = default;
  virtual const char* ClassName() const { return "TdxBarItemControlPainter"; }

  // ---- glyphs and check marks
  virtual void DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                              const TdxBarPaintFlags& AFlags) const;
  virtual void DrawCheckTick(TdxBarItemControl* AItem, HDC DC, int32_t AScale, int32_t ATop, int32_t ALeft) const;
  virtual void DrawCheckGlyph(TdxBarItemControl* AItem, HDC DC, const RECT& ACell, HBRUSH ABrush, bool AGlyphFits,
                              int32_t AKind, bool AHot, bool ADown, bool APressed) const;
  virtual void DrawGlyph(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                         const RECT& AGlyphRect, TBitmap* AGlyph, TCustomImageList* AImages, int32_t AImageIndex,
                         const TdxBarPaintFlags& AFlags) const;
  // Arrows pointing right (AHorizontal) or down: sized from R, or of the given size.
  virtual void DrawArrowInRect(HDC DC, const RECT& R, bool AHorizontal, bool AFlat, bool ASelected, bool AEnabled) const;
  virtual void DrawArrowOfSize(HDC DC, const RECT& R, bool AHorizontal, bool AFlat, bool ASelected, bool AEnabled,
                               int32_t ASize) const;
  // The same arrow pointing left, for a line whose menu opens on its left.
  virtual void DrawLeftArrowOfSize(HDC DC, const RECT& R, bool AFlat, bool ASelected, bool AEnabled,
                                   int32_t ASize) const;
  virtual TColor GetFadedGlyphColor(TCustomdxBarControl* ABar) const;
  // The emboss and text colours (system colour indexes) of an item's text.
  virtual void GetTextColors(TdxBarItemControl* AItem, bool AEnabled, int32_t& AEmbossColor, int32_t& ATextColor,
                             bool ANoEmboss, bool ASelected) const;
  virtual bool KeepsPlainGlyphBackground() const { return false; }
  virtual bool SuppressesPressedOffset(TdxBarItemControl* AItem) const;
  virtual bool IsLowHeight(TCustomdxBarControl* ABar, const RECT& R) const;

  // ---- floating captions and the mark
  virtual TColor GetCaptionColor(TCustomdxBarControl* ABar, bool AActive) const;
  virtual TColor GetCaptionTextColor(TCustomdxBarControl* ABar) const;
  virtual TColor GetCaptionButtonColor(TCustomdxBarControl* ABar, int32_t AState) const;
  virtual void DrawSizeGripGlyph(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const;
  virtual void DrawTriangle(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const;
  virtual void DrawMarkChevron(TCustomdxBarControl* ABar, HDC DC, int32_t APosition, const RECT& R) const;
  virtual void DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const;
  virtual void DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const;
  // Where a floating caption's text starts (X) and ends (R's right) beside the caption buttons.
  virtual void GetCaptionButtonsLeft(TCustomdxBarControl* ABar, int32_t& X, RECT& R) const;
  virtual int32_t GetMarkArrowColor(TCustomdxBarControl* ABar) const;
  virtual void DrawArrowPolygon(HDC DC, int32_t AColorIndex, int32_t ASize, int32_t ATop, int32_t ALeft) const;

  // ---- item backgrounds, glyph cells and text
  virtual void DrawCaptionText(HDC DC, const RECT& R, bool AOpaque, const String& AText, int32_t AOffset) const;
  virtual void DrawItemBackground(TdxBarItemControl* AItem, HDC DC, bool AUseBrush, HBRUSH ABrush, const RECT& R) const;
  virtual void FrameItemRect(TdxBarItemControl* AItem, HDC DC, bool AUseBrush, HBRUSH ABrush, const RECT& R) const;
  virtual void DrawDisabledDot(TdxBarItemControl* AItem, HDC DC, const RECT& R) const;
  // The glyph cell of an element; ASubstitute, when given, is the cell drawn instead of R.
  virtual void DrawItemGlyph(TdxBarItemControl* AItem, const RECT& R, const RECT* ASubstitute,
                             const TdxBarPaintFlags& AFlags, bool AUseRAsItIs) const;
  virtual void DrawGlyphCell(TdxBarItemControl* AItem, const RECT& ACell, const RECT& AGlyphRect, TBitmap* AGlyph,
                             TCustomImageList* AImages, int32_t AImageIndex, const TdxBarPaintFlags& AFlags) const;
  virtual void DrawItemCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot, bool AGlyphColumn,
                               bool ADown) const;
  // AAlignment: 0 left, 1 centre, 2 right.
  virtual void DrawItemText(TdxBarItemControl* AItem, HDC DC, const String& AText, const RECT& R, int32_t AAlignment,
                            bool AEnabled, bool ASelected, bool AVertical, bool AClip, bool AFlatText) const;
  virtual void DrawButtonEdge(TdxBarItemControl* AItem, HDC DC, RECT& R) const;
  // ---- edit and combo items
  // The colours of an edit's text area.
  virtual void GetEditColors(bool AEnabled, TCustomdxBarControl* ABar, COLORREF& AText, COLORREF& ABack) const;
  // The width of the caption part beside an edit whose caption text is AWidth wide.
  virtual int32_t GetEditCaptionWidth(TdxBarItemControl* AItem, int32_t AWidth) const;
  // The frame round an edit's text area; R ends inside it.
  virtual void DrawEditFrame(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot) const;
  // The caption left of an edit (right-aligned); R ends right of it.
  virtual void DrawEditCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, const String& ACaption, bool AHot) const;
  // The text part of an edit that is not being edited: a canvas over DC in the edit colours and the bar's
  // font, clipped to R; the control draws its text on it (DrawInterior), through DrawEditInterior or, for a
  // combo, DrawComboLine.
  virtual void DrawEditText(TdxBarItemControl* AItem, HDC DC, const RECT& R) const;
  // R filled with the canvas brush, the text 2 pixels in from both sides, in the canvas font's colour.
  virtual void DrawEditInterior(TdxBarItemControl* AItem, TCanvas* ACanvas, const RECT& R, const String& AText) const;
  // Where the painted text starts inside an edit's text part, so that it lies where the inner edit shows it.
  virtual void AdjustEditTextRect(RECT& R) const { (void)R; }
  // One line of a combo: R filled with the canvas brush and AText written 2 pixels in (AInEditPart: the line
  // shows in the combo's own text part, not in its list).
  virtual void DrawComboLine(TCanvas* ACanvas, const RECT& R, const String& AText, bool AInEditPart) const;
  // Window style bits of the inner edit window.
  virtual uint32_t GetEditStyle() const { return 0x80; /* ES_AUTOHSCROLL */ }
  virtual void SetEditMargins(HWND AEdit) const { (void)AEdit; }
  // Selects the inner edit's whole text; ANotify: its text was just set, and styles that draw the edit
  // themselves are told of the change first.
  virtual void SelectEditText(HWND AEdit, bool ANotify) const;
  virtual int32_t GetComboButtonGap() const { return 1; }
  // A combo's drop-down button in R (the caller keeps R as the button's rectangle).
  virtual void DrawDropDownButton(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADroppedDown,
                                  bool AEnabled) const;
  // The brush and the arrow's colour (a system colour index) of a drop-down button.
  virtual void GetDropDownButtonColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled, bool AHot,
                                       bool ADroppedDown, HBRUSH& ABrush, int32_t& AColorIndex) const;
  // The frame of a combo's drop-down list, and how wide it is on each side.
  virtual int32_t GetDropDownListFrameSize() const { return 0; }
  virtual void DrawDropDownListFrame(HDC DC, const RECT& R) const { (void)DC, (void)R; }
  // Drop-down windows with a size grip: whether their frame is flat, the strip that holds the grip and the
  // close button, where it lies (ACorner: the corner the window touches its item at, from GetSizeGripCorner)
  // and its drawing in the window's own device context.
  virtual bool IsDropDownFlat() const { return false; }
  virtual int32_t GetDropDownGripStripHeight() const;
  virtual void CalcDropDownRect(HWND AWindow, RECT& R, bool ASizeable, TdxBarItemControl* AItem,
                                int32_t& ACorner) const;
  virtual void DrawDropDownNonClient(HWND AWindow, bool ASizeable, int32_t ACorner, RECT& AGripRect, RECT& ACloseRect,
                                     bool AHot, bool APressed) const;
  // ---- buttons inside items: the ellipsis, a push button with a caption, spin halves, progress, list lines
  // The ellipsis button in R; AInner: R less its frame.
  virtual void DrawEllipsisButton(TdxBarItemControl* AItem, HDC DC, bool APressed, bool AHot, RECT& AInner,
                                  const RECT& R) const;
  virtual void DrawTextButton(TdxBarItemControl* AItem, HDC DC, bool APressed, const String& ACaption,
                              const RECT& R) const;
  virtual TColor GetSpinArrowColor() const { return clBtnFace; }
  // One half of a spin control: AHalf 1 the upper, 2 the lower; APressedHalf the half held down (0 none).
  virtual void DrawSpinButton(TdxBarItemControl* AItem, HDC DC, bool APressed, int32_t APressedHalf, int32_t AHalf,
                              bool AHot, int32_t ASplitOffset, int32_t AArrowSize, const RECT& R) const;
  virtual void DrawSpinSeparator(TdxBarItemControl* AItem, HDC DC, RECT& R) const;
  virtual TColor GetHotColor() const { return clHighlight; }
  virtual int32_t GetSpinButtonWidth() const { return 12; }
  // A progress bar: AOrientation 2 vertical, else horizontal; ASolid one fill, else blocks.
  virtual void DrawProgress(TdxBarItemControl* AItem, HDC DC, int32_t AMin, int32_t AMax, int32_t APosition,
                            bool ASolid, int32_t AOrientation, TColor AColor, const RECT& R) const;
  virtual int32_t GetItemGlyphColumnWidth(TdxBarItemControl* AItem) const { (void)AItem; return 0; }
  virtual int32_t GetListItemIndent() const { return 0; }
  virtual HBRUSH GetShadowBrush() const;
  // A line of a list item's menu with an arrow at its right end pointing right (AArrowRight) or down.
  virtual void DrawListLine(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AArrowRight, bool ASelected) const;
  virtual void DrawDownButtonEdge(TdxBarItemControl* AItem, HDC DC, int32_t AEdgeState, int32_t ADeflation,
                                  RECT& R) const;
  virtual void DrawCheckedButton(TdxBarItemControl* AItem, HDC DC, bool AState, bool AEdge, const RECT& R) const;
  // The brush and the text colour (a system colour index) of an element.
  virtual void GetItemColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled, bool AHot, bool APressed,
                             HBRUSH& ABrush, int32_t& ATextColor) const;
  virtual HBRUSH GetButtonFaceBrush(TdxBarItemControl* AItem, const TdxBarPaintFlags& AFlags) const;
  virtual int32_t GetGlyphDownOffset() const { return 0; }
  virtual int32_t GetGlyphPushedOffset(bool ADown) const;
  // The flat family: disabled captions without emboss, a drop-down button drawn as one element with its
  // open menu, buttons that repaint when their pressed state changes.
  virtual bool IsFlatStyle() const { return false; }
  virtual bool RepaintsPressedButtons() const { return true; }
  virtual int32_t GetLoweredButtonMargin(TdxBarItemControl* AItem) const;
  virtual int32_t GetMenuItemIndent(TdxBarItemControl* AItem) const;

  // ---- metrics the manager caches
  virtual int32_t GetDragGripIndent() const { return 0; }
  virtual int32_t GetFloatingBorderWidth() const;
  virtual int32_t GetFloatingBorderHeight() const;
  virtual int32_t GetNoGripSize() const { return 0; }
  virtual int32_t GetGripAreaSize() const { return 0; }
  virtual int32_t GetGripFingerWidth() const { return 3; }
  // The width of a button's drop-down arrow part: (1, or 2 with LargeIcons) x ButtonArrowWidth, made odd.
  virtual int32_t GetButtonArrowWidth(TdxBarManager* ABarManager) const;
  virtual int32_t GetLargeButtonArrowWidth(TdxBarManager* ABarManager) const;
  virtual int32_t GetMenuSeparatorIndent() const { return 0; }

  // ---- backgrounds and brushes
  // The dock's background over R: the bitmap tiled from the origin of AOrigin, else the colour.
  virtual void DrawDockBackground(TdxDockControl* ADock, HDC DC, TColor AColor, TBitmap* ABitmap, const RECT& R,
                                  const RECT& AOrigin) const;
  virtual bool PaintsOwnBackground() const { return false; }
  virtual bool HasBarContentBrush(TCustomdxBarControl* ABar) const;
  virtual HBRUSH GetBarContentBrush(TdxBarManager* ABarManager) const;
  // A docked bar's background is its dock's; any other window's the manager's bar bitmap or the colour.
  virtual void DrawBarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R,
                                 const RECT& AOrigin) const;
  virtual void FillBarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R,
                                 const RECT& AOrigin) const;
  virtual bool IsFloatingToolbarFramed(TCustomdxBarControl* ABar) const;
  virtual HBRUSH GetBkBrush(TCustomdxBarControl* ABar) const;
  virtual HBRUSH GetToolbarBkBrush(TCustomdxBarControl* ABar) const;
  virtual HBRUSH GetCheckedBrush(TCustomdxBarControl* ABar) const;
  virtual HBRUSH GetFaceBrush(TCustomdxBarControl* ABar) const;
  virtual HBRUSH GetHighlightBrush(TCustomdxBarControl* ABar) const;

  // ---- edit item measures (the bar windows keep them)
  virtual int32_t GetDropDownButtonWidth(TCustomdxBarControl* ABar, HDC DC, int32_t AZeroWidth) const;
  virtual int32_t GetEditHeightExtra() const { return 6; }
  int32_t CalcEditHeight(TCustomdxBarControl* ABar, HDC DC, int32_t AZeroHeight) const;

  // ---- tool bars: separators, borders, frames, captions
  virtual bool AllowsFloatingDragByCaption() const { return false; }
  virtual bool IsQuickCustomizingSupported() const { return false; }
  virtual int32_t GetSeparatorMargin(TCustomdxBarControl* ABar) const;
  virtual int32_t GetToolbarSeparatorSize(TCustomdxBarControl* ABar, bool AHorizontal) const;
  virtual RECT GetBorderSizes(TCustomdxBarControl* ABar, TdxBarDockingStyle AStyle) const;
  virtual int32_t GetBorderThickness() const { return 1; }
  // The border a docked bar draws around its items (left, top, right, bottom).
  virtual RECT GetDockedBorderSizes(TdxBar* ABar, TdxBarDockingStyle AStyle) const;
  virtual int32_t GetCaptionHeight() const { return GetSmallCaptionHeight() + 1; }
  virtual void FillFrameRect(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const;
  virtual int32_t GetSmallCaptionHeight() const;
  virtual bool FillsCaptionBackground() const { return false; }
  virtual SIZE GetCaptionButtonSize() const;
  virtual void DrawSeparator(TCustomdxBarControl* ABar, HDC DC, bool AHorizontal, HBRUSH ABrush, const RECT& R) const;
  virtual void DrawCaptionButtonBackground(TCustomdxBarControl* ABar, HDC DC, int32_t AState, const RECT& R) const;
  virtual void DrawCloseButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const;
  virtual void DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const;
  virtual void DrawFloatingFrame(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, int32_t ABorderWidth,
                                 const RECT& R) const;
  virtual void DrawFloatingCaption(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, bool AActive, const RECT& R) const;
  virtual void DrawCaptionMenuButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const;
  void DrawMark(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const;
  // AKind: 0 minimise, 1 restore, 2 close.
  virtual void DrawMDIButton(TCustomdxBarControl* ABar, int32_t AKind, const RECT& R, HDC DC, bool ADown,
                             bool AHot) const;
  virtual void DrawBarSizeGrip(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const;
  virtual void DrawBarSizeGripArea(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const;
  virtual int32_t GetFloatingInnerBorder() const { return 0; }
  virtual RECT GetMarkRect(TCustomdxBarControl* ABar) const;
  virtual RECT GetMarkArea(TCustomdxBarControl* ABar) const;
  virtual void InvalidateMark(TCustomdxBarControl* ABar) const;
  virtual int32_t GetFloatingInnerTop() const { return 0; }
  virtual int32_t GetFloatingInnerBottom() const { return 0; }
  virtual bool ReportsCloseButtonHit() const { return false; }
  virtual bool UsesDefaultNonClientSize() const { return false; }
  virtual void DrawToolbarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R,
                                     const RECT& AOrigin) const;
  virtual SIZE GetSizeGripSize(TdxBarManager* ABarManager) const;
  virtual int32_t GetBottomBarExtraHeight(TdxBarManager* ABarManager) const;
  virtual int32_t GetButtonExtraHeight() const { return 6; }
  virtual int32_t GetButtonExtraWidth() const { return 7; }

  // ---- the quick-customize bar and the check lines of its menu
  // The body of the quick bar that drops from a tool bar's mark.
  virtual HBRUSH GetQuickControlBrush(TCustomdxBarControl* ABar) const { return GetToolbarBkBrush(ABar); }
  // The check box cell at the left of a check line: R (the line) becomes the cell (its inside, in styles that
  // frame it), ARight where the rest of the line starts.
  virtual void DrawQuickItemGlyphCell(TdxBarItemControl* AItem, HDC DC, bool AHighlighted, int32_t& ARight,
                                      RECT& R) const;
  // Marks a checked line once it is drawn: ACell is the whole cell, R what DrawQuickItemGlyphCell left of it.
  virtual void DrawQuickItemCheck(TdxBarItemControl* AItem, HDC DC, bool AChecked, const RECT& ACell,
                                  const RECT& R) const;
  // Where the quick bar of a floating tool bar opens: false under the mark's right edge, true under its left.
  virtual bool IsQuickPopupAligned() const { return false; }
  // The part of a window's frame that meets the element it dropped from (a menu under its button, the quick
  // bar under the mark), painted so that the two read as one shape; window coordinates.
  virtual void FillBarJoint(TCustomdxBarControl* ABar, HDC DC) const;

  // ---- buttons and sub-items
  virtual void AdjustMenuItemHeight(int32_t& AHeight) const { (void)AHeight; }
  virtual void AdjustMenuItemWidth(TdxBarItemControl* AItem, int32_t& AWidth) const;
  // The drop-down arrow part of a split button (ATextColor a system colour index).
  virtual void DrawButtonArrowPart(TdxBarItemControl* AItem, HDC DC, const RECT& R, HBRUSH ABrush, int32_t ATextColor,
                                   bool AHot, bool APressed, bool ADroppedDown, bool ADropDownEnabled, bool AHasMenu,
                                   int32_t AKind) const;
  virtual bool RepaintsAfterClick() const { return false; }
  virtual void OffsetPressedContent(TdxBarItemControl* AItem, bool APressed, RECT& R) const;
  virtual void OffsetPressedText(TdxBarItemControl* AItem, bool APressed, RECT& R) const;
  virtual int32_t GetSubItemTextIndent(TdxBarItemControl* AItem) const;
  virtual int32_t GetSubItemHeight(TdxBarItemControl* AItem) const;
  virtual int32_t GetSubItemWidth(TdxBarItemControl* AItem) const;
  virtual void DrawSubItem(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADown,
                           int32_t AKind) const;
  virtual int32_t GetSubMenuOffset() const { return 3; }
  // ---- menu windows
  // The menu window's one-pixel frame (window coordinates, with the detach strip of a detachable menu),
  // the border inside its client area over the brush of its body, the background of its lines (AIo: the
  // brush the line would get, changed by styles that paint lines in a brush of their own), and the
  // detach strip: the height it adds above the client area, the part of it that is drawn, its filling.
  virtual void DrawMenuFrame(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const;
  virtual void DrawMenuBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const;
  virtual HBRUSH GetMenuBkBrush(TCustomdxBarControl* ABar) const;
  virtual void GetMenuItemBrush(TCustomdxBarControl* ABar, HBRUSH& AIo) const { (void)ABar, (void)AIo; }
  virtual int32_t GetDetachCaptionHeight(TCustomdxBarControl* ABar) const { return DetachStripHeight(ABar) + 3; }
  virtual void AdjustDetachCaptionRect(TCustomdxBarControl* ABar, RECT& R) const { (void)ABar, InflateRect(&R, -3, -3); }
  virtual void FillDetachCaption(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const;
  // TextHeight("Qq") div 2 of the window's font, odd.
  static int32_t DetachStripHeight(TCustomdxBarControl* ABar);
  // The measures of a menu's lines, from its line height ALineHeight (which a style may change): the glyph
  // size glyphs stretch against, the height of the expand button and the width of a button's arrow part.
  virtual void CalcMenuItemHeight(TCustomdxBarControl* AMenu, int32_t& ALineHeight, int32_t& AGlyphScaleBase,
                                  int32_t& AExpandButtonHeight, int32_t& AMenuArrowWidth) const;
  // The size of the chevrons of an expand button AButtonHeight high.
  virtual int32_t GetMenuExpandChevronSize(TCustomdxBarControl* AMenu, int32_t AButtonHeight) const;
  // Where a menu's lines go (client coordinates: the first line's top at R's top) and how low they may
  // reach; with ATopLimit (the menu measures itself) the lines have no limits: *ATopLimit 0 and ABottomLimit
  // the largest integer.
  virtual RECT GetMenuContentRect(TCustomdxBarControl* AMenu, int32_t* ATopLimit, int32_t& ABottomLimit) const;
  // The window size a menu needs: ASize enters as the widest line and the last line's bottom.
  virtual void AdjustMenuSize(TCustomdxBarControl* AMenu, SIZE& ASize) const;
  virtual int32_t GetMenuBottomMargin() const { return 2; }
  // What the lines of a menu leave: the scroll arrows, the space below the lines and the expand button.
  virtual void DrawMenuItems(TCustomdxBarControl* AMenu, HDC DC, int32_t AVisibleCount) const;
  // A menu's background over R: its background picture, else the colour (clNone: the brush).
  virtual void DrawMenuBackground(TCustomdxBarControl* AMenu, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R) const;
  // The separator above a line that begins a group: its thickness, and its drawing above the line's
  // rectangle R, which it stores in the line (AEdgeExtension: 1 when the menu has no bar strip, else 0).
  virtual int32_t GetMenuSeparatorSize() const { return 10; }
  virtual void DrawMenuSeparator(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine, HDC DC, const RECT& R,
                                 int32_t AEdgeExtension) const;
  // The background around a line of an expanded recent-items menu (AIndex: the line's place among the
  // shown lines): the classic styles frame the block of rarely used lines.
  virtual void DrawMenuItemBackground(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine, HDC DC, const RECT& R,
                                      int32_t AIndex, int32_t AEdgeExtension) const;
  // Whether the first line of a block of rarely used lines (and the first line after one) starts a pixel
  // lower, and how far beyond a line's right edge the block's frame reaches.
  virtual bool HasRecentItemsGap() const { return false; }
  virtual int32_t GetMenuGlyphColumnExtra(TCustomdxBarControl* AMenu) const { (void)AMenu; return 1; }
  // Whether the style shades rarely used lines itself (else the menu gives them its recent-items brush).
  virtual bool PaintsRecentItemShading() const { return false; }
  // The arrow of a scroll line (removed from the clip region afterwards) and the double chevron of the
  // expand button of a menu that shows only its recently used lines.
  virtual void DrawMenuScrollArrow(TCustomdxBarControl* AMenu, HDC DC, bool AUp, const RECT& R) const;
  virtual void DrawMenuExpandButton(TCustomdxBarControl* AMenu, HDC DC, bool AHot, const RECT& R) const;
  // The glyph in APaintRect through DrawBarGlyph, in the item's state, with the background, shadow and
  // fading choices of the caller's style.
  void PaintGlyph(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, const RECT& APaintRect, const RECT& AGlyphRect,
                  TBitmap* AGlyph, TCustomImageList* AImages, int32_t AImageIndex, const TdxBarPaintFlags& AFlags,
                  bool AKeepBackground, bool AShadowStyle, bool AFaded) const;

protected:
  // The menu measures the styles vary: the expand button's height for a first guess AHeight (raised so that
  // its chevrons centre), the lines' rectangle with AMargin round it (ADetachStripTakesTop: no top margin
  // under a detach strip), and the window size round the lines.
  int32_t ExpandButtonHeightFor(TCustomdxBarControl* AMenu, int32_t AHeight) const;
  RECT MenuContentRect(TCustomdxBarControl* AMenu, int32_t* ATopLimit, int32_t& ABottomLimit, int32_t AMargin,
                       bool ADetachStripTakesTop) const;
  void AdjustMenuSizeBy(TCustomdxBarControl* AMenu, SIZE& ASize, int32_t AWidthExtra, int32_t AHeightExtra) const;
  // What the base DrawMenuItems and the flat one share: the scroll lines, the space below the lines (down to
  // ABottomMargin above the client bottom) and the band above the expand button; the expand button's
  // rectangle (empty without one) is left to the caller.
  RECT DrawMenuLinesRest(TCustomdxBarControl* AMenu, HDC DC, int32_t AVisibleCount, bool AShadeScrollLine,
                         int32_t ABottomMargin) const;
  // The three dots of an ellipsis button inside AInner (AThemed: the theme's button under them).
  void DrawEllipsisDots(TdxBarItemControl* AItem, HDC DC, bool APressed, bool AHot, const RECT& AInner,
                        bool AThemed) const;
  // One spin half and its arrow; the flat look draws the arrow once, without emboss.
  void DrawSpinHalf(TdxBarItemControl* AItem, HDC DC, int32_t APressedHalf, int32_t AHalf, bool AHot,
                    int32_t ASplitOffset, int32_t AArrowSize, const RECT& R, bool AFlatLook) const;
  // A combo line's text in the canvas font's colour, 2 pixels in, centred across R or (AAtEditTextTop) 2 pixels
  // below R's top, where an inner edit whose text rectangle keeps 2 pixels from its border shows it.
  void DrawComboText(TCanvas* ACanvas, const RECT& R, const String& AText, bool AAtEditTextTop) const;
  // The text part of an edit in the given colours (DrawEditText without the style's choice of colours).
  void DrawEditTextIn(TdxBarItemControl* AItem, HDC DC, const RECT& R, COLORREF AText, COLORREF ABack) const;
  // A list line's text and, for an enabled item, its arrow.
  void DrawListLineText(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AArrowRight, bool ASelected,
                        bool AFlatLook) const;
  // Whether DrawGlyph draws with the flat look (the flat style).
  virtual bool DrawsFlatGlyphs() const { return false; }
  // The glyph through DrawBarGlyph; the flat look fades idle glyphs and lifts a hot one over its shadow.
  void DrawGlyphImage(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                      const RECT& AGlyphRect, TBitmap* AGlyph, TCustomImageList* AImages, int32_t AImageIndex,
                      const TdxBarPaintFlags& AFlags, bool AFlatLook) const;
  // A sub-item's glyph cell, caption and arrow; the flat look draws text and arrow without emboss and
  // keeps a down element's text in place.
  void DrawSubItemParts(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADown, int32_t AKind,
                        bool AFlatLook) const;
};
using TdxBarItemControlPainterClass = const TdxBarItemControlPainter*;

// Installs the painter of a style (bmsStandard .. bmsOffice11; bmsXP falls back to bmsEnhanced's painter
// while the themes are not available); nullptr takes it out again.
void RegisterBarPainter(TdxBarManagerStyle AStyle, TdxBarItemControlPainterClass APainter);
TdxBarItemControlPainterClass GetRegisteredBarPainter(TdxBarManagerStyle AStyle);

// ---- the windows that show links ------------------------------------------------------------------------------------

// The window classes the links make: a tool bar window for a bar's links, a menu window for the others.
// Both must descend from TCustomdxBarControl; nullptr takes them out. APlainButtonControlClass is the
// item control that shows a window item (an edit) on a tool bar docked left or right that turns its
// captions.
void RegisterBarControlClasses(TClass AToolbarClass, TClass ASubMenuClass, TClass APlainButtonControlClass = nullptr);

// The base of the windows that show one collection of links (tool bars and menus), owned by the bar
// manager. It keeps one item control per available link, the selected control and the rules by which
// mouse and keyboard move the selection, press buttons and open sub-menus, the window's place in the chain
// of active bar windows (the innermost open menu and the windows it was opened from), and the background
// brushes and metrics its painter gives. Tool bar windows add their frame, layout and docking; menu
// windows their lines.
class TCustomdxBarControl : public TCustomControl {
  RTL_CLASS(TCustomdxBarControl, TCustomControl)
public:
  explicit TCustomdxBarControl(TComponent* AOwner);
  ~TCustomdxBarControl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TdxBarManager* BarManager() const;
  TdxBarItemControlPainterClass GetPainter() const;
  TdxBarItemLinks* ItemLinks() const { return FItemLinks; }
  virtual void SetItemLinks(TdxBarItemLinks* AValue) { FItemLinks = AValue; }
  // The bar this window shows (tool bar windows), or nullptr.
  TdxBar* Bar() const { return FBar; }
  virtual void SetBar(TdxBar* ABar) { FBar = ABar; }
  TdxDockControl* DockControl() const { return FDockControl; }
  TdxBarDockingStyle DockingStyle() const { return FDockingStyle; }
  TCustomdxBarControl* ParentBarControl() const { return FParentBarControl; }
  void SetParentBarControl(TCustomdxBarControl* AValue) { FParentBarControl = AValue; }
  TCustomdxBarControl* ChildMenu() const { return FChildMenu; }
  void SetChildMenu(TCustomdxBarControl* AValue) { FChildMenu = AValue; }
  TCustomdxBarControl* NextActive() const { return FNextActive; }
  TdxBarItemControl* SelectedControl() const { return FSelectedControl; }
  // Forgets the selection without any notification (the control went away or was disabled).
  void ClearSelection() { FSelectedControl = nullptr; }
  TdxBarItemControl* CapturedControl() const { return FCapturedControl; }
  void ClearCapturedControl() { FCapturedControl = nullptr; }
  bool CapturedControlHot() const { return FCapturedControlHot; }
  bool Active() const { return FActive; }
  bool IsDestroying() const { return FDestroying; }
  bool RepaintingSelection() const { return FRepaintingSelection; }
  bool IgnoreNextClick() const { return FIgnoreNextClick; }
  void SetIgnoreNextClick(bool AValue) { FIgnoreNextClick = AValue; }
  uint8_t MarkState() const { return FMarkState; }
  HBRUSH CachedBkBrush() const { return FCachedBkBrush; }
  void SetCachedBkBrush(HBRUSH AValue) { FCachedBkBrush = AValue; }
  // Measures taken with the window's font: the text line height ("0" + 6), the arrow size (a fifth of
  // it, at least 4), the height of edit items and the width of their drop-down buttons.
  int32_t LineHeight() const { return FLineHeight; }
  int32_t Indent() const { return FIndent; }
  int32_t EditHeight() const { return FEditHeight; }
  int32_t DropDownButtonWidth() const { return FDropDownButtonWidth; }
  int32_t MenuArrowWidth() const { return FMenuArrowWidth; }
  POINT LastMousePos() const { return FLastMousePos; }
  // A press on an item while customizing that becomes an item drag once the pointer leaves the drag
  // rectangle (while the press holds the mouse).
  bool ItemDragPending() const { return FItemDragPending; }
  // The client point of the press that began the last customizing drag from this window.
  bool HasItemDragStart() const { return FItemDragStartSet; }
  POINT ItemDragStart() const { return FItemDragStart; }
  void SetLastMousePos(POINT AValue) { FLastMousePos = AValue; }
  // The screen rectangle of the item this window hangs from, and the window that contains it.
  RECT OwnerRect() const { return FOwnerRect; }
  void SetOwnerRect(const RECT& AValue) { FOwnerRect = AValue; }
  void SetAnchorControl(TCustomdxBarControl* AValue) { FAnchorControl = AValue; }

  // ---- item controls
  virtual void CreateItemControls();
  virtual void DestroyItemControls();
  virtual void UpdateMetrics();
  virtual bool IsLastItemControl(TdxBarItemControl* AControl);
  virtual bool AllowsItemCustomizing();
  virtual bool AttachesMenusToItems();
  virtual int32_t GetSeparatorSize() { return 0; }
  virtual HFONT GetFontHandle();
  virtual RECT GetItemRect(TdxBarItemControl* AControl);
  virtual bool IsCustomizing();
  virtual bool NeedsShadow();
  virtual RECT GetItemFullRect(TdxBarItemControl* AControl, bool AWithSeparator);
  // A new region of the item's full rectangle; the caller deletes it.
  virtual HRGN CreateItemRegion(TdxBarItemControl* AControl);
  virtual TCustomdxBarControl* GetAnchorControl();
  virtual HBRUSH GetBkBrush();
  virtual HBRUSH GetCheckedBrush();
  virtual HBRUSH GetFaceBrush();
  virtual HBRUSH GetHighlightBrush();
  HBRUSH GetManagerBkBrush();
  virtual bool IsMenuLike() const { return false; }
  virtual bool IsQuickCustomizeBar() const { return false; }
  virtual bool IsAncestorOf(TCustomdxBarControl* AOther);
  virtual bool IsAttachedToOwnerRect();
  // The control under a client point with the hints a drop needs: whether the point lies beyond the item
  // proper (on its separator), whether the bar runs vertically, and whether the point is nearer the item's
  // start than its end.
  virtual TdxBarItemControl* GetItemControlAtPos(POINT P, bool& ABeyondItem, bool& AVertical, bool& ANearerStart);
  TdxBarItemControl* GetItemControlAt(POINT P);
  virtual bool HasMark() { return false; }
  virtual bool IsSameMousePos(POINT AClientPoint);
  virtual void RepaintItem(TdxBarItemControl* AControl);
  virtual void RepaintItemAndSelected(TdxBarItemControl* AControl);
  bool OwnsControl(TdxBarItemControl* AControl) const;

  // ---- selection and the active chain
  virtual void SetActive(bool AValue);
  virtual void SelectControl(TdxBarItemControl* AControl);
  virtual void SelectControlAndOpen(TdxBarItemControl* AControl);
  virtual void ChangeSelectedControl(TdxBarItemControl* AControl);
  virtual void SetMarkState(uint8_t AState) { FMarkState = AState; }
  // Deactivates this window, then the window it was opened from, up to the tool bar.
  virtual void CloseAll();
  virtual void CloseSubMenus() {}
  // Keyboard access to a tool bar (Alt, F10, a click, switching tool bars): the window joins the chain
  // with AControl (or its first selectable control) selected, and leaves it again.
  virtual void EnterMenuMode(TdxBarItemControl* AControl) { (void)AControl; }
  virtual void ExitMenuMode() {}
  virtual void SelectAdjacentToolbar(bool AForward);
  bool ForwardKey(uint16_t AKey);
  virtual void ItemDblClick(TdxBarItemControl* AControl);
  virtual bool IsNonClientHit(LRESULT AHitTest) { return AHitTest != HTCLIENT; }
  bool IsUnderCursor();

  // ---- background and look
  virtual void DrawBackground(HDC DC, const RECT& R, bool AClientCoords, TColor AColor, HBRUSH ABrush);
  void FillNonClientArea(HDC DC, HRGN ARegion, bool AClientCoords, HBRUSH ABrush);
  virtual bool IsQuickCustomizing();
  virtual bool HasBackgroundBitmap();
  virtual bool IsDoubleBufferNeeded();
  virtual POINT GetClientOffset() { return POINT{0, 0}; }
  virtual void ClearBackgroundCache();
  // The picture of the window's background a painter keeps between paintings (empty until it fills it).
  TBitmap* BackgroundCache() const { return FBackgroundCache; }
  virtual void UpdateDoubleBuffered();
  void UpdateOpaque();
  void SetSizingCursor(bool AOn);
  // The window's cursor, shown at once (the pointer lies over the window).
  void ShowPointer(TCursor ACursor);
  // The one-pixel line of the window edge it shares with the item it hangs from (empty when detached).
  RECT GetOwnerEdgeRect(bool AInParentCoords);
  virtual void PainterChanged() {}
  virtual void UpdateFrame() {}
  virtual void UpdateCaption() {}
  virtual void UpdateAlphaBlend() {}
  virtual void UpdateFont() {}
  // The drop shadow follows the window (menus and floating bars give it one).
  virtual void RefreshShadow() {}
  // A menu window's show and close notifications, and the window it is shown for (its owner window).
  TNotifyEvent OnPopup;
  TNotifyEvent OnCloseUp;
  virtual void SetPopupParentWindow(HWND AWindow) { (void)AWindow; }
  virtual HWND PopupParentWindow() const { return nullptr; }
  // Whether the menu of a line of this window opens (or would open) on the line's left; lines of tool bars
  // open theirs below, and menu lines on their right as far as their arrow tells.
  virtual bool OpensSubMenuLeftOf(TdxBarItemControl* AControl) {
    (void)AControl;
    return false;
  }
  // How a popup menu window is shown: the size of what it drops from (it opens on the other side of it
  // when it does not fit the screen) and whether the manager's menu animation may run.
  virtual void SetPopupPlacement(int32_t AOwnerWidth, int32_t AOwnerHeight, bool AAnimate) {
    (void)AOwnerWidth, (void)AOwnerHeight, (void)AAnimate;
  }
  // The detach strip of a menu whose sub-item can be dragged off as a tool bar (window coordinates; empty
  // for other windows) and whether the pointer is on it.
  virtual RECT GetDetachStripWindowRect() { return RECT{}; }
  virtual bool DetachHot() const { return false; }
  // ---- what painters ask a menu window (other windows have no menu parts)
  // The bar strip on the left of a menu (its owner's BarSize), the detach strip, the scroll position and
  // whether the menu can scroll, the picture behind the menu's lines, the glyph column's width (from the
  // client's left) and the brush of the lines only the expanded menu shows.
  virtual int32_t GetBarSize() { return 0; }
  virtual bool HasDetachStrip() { return false; }
  virtual int32_t TopIndex() const { return 0; }
  virtual bool CanScrollUp() const { return false; }
  virtual bool CanScrollDown() { return false; }
  virtual TBitmap* GetMenuBackgroundBitmap() { return nullptr; }
  virtual int32_t GetGlyphColumnWidth() { return 0; }
  virtual HBRUSH RecentItemsBrush() const { return nullptr; }
  // The measures the menu's painter gives it (CalcMenuItemHeight): the expand button's height and the
  // glyph size glyphs are stretched against.
  int32_t ExpandButtonHeight() const { return FExpandButtonHeight; }
  int32_t GlyphScaleBase() const { return FGlyphScaleBase; }
  // The rarely used mark of the line whose background is being painted: styles that shade such lines
  // themselves paint the menu's background darker there.
  bool PaintingRarelyUsedLine = false;
  // While customizing: two frames round the manager's customizing selection (or the link being dragged),
  // drawn after the control.
  void DrawCustomizingFrame(TdxBarItemControl* AControl);
  // Shows a popup window (a menu with the manager's menu animation); the base shows it at once.
  virtual void ShowAnimated();
  // Whether the window is still growing in the menu animation (the base never animates).
  virtual bool IsAnimating() const { return false; }

  // Rebuilding: the links' controls are made again and the window is laid out and repainted.
  virtual void Rebuild() {}
  virtual void RebuildAndRepaint() { Rebuild(); }

  // ---- what painters ask a floating tool bar window (its caption and close button)
  virtual RECT GetCaptionRect() { return RECT{}; }
  virtual RECT GetCloseButtonRect() { return RECT{}; }
  virtual uint8_t CloseButtonState() const { return 0; }
  virtual bool HasCloseButton() { return false; }
  virtual bool HasCaptionMark() { return false; }
  virtual void DrawCloseButton(HDC DC) { (void)DC; }
  virtual void DrawCaptionMark(HDC DC) { (void)DC; }

  // ---- docking (tool bar windows)
  virtual void SetDockingStyle(TdxBarDockingStyle AStyle);
  virtual void SetDockControl(TdxDockControl* ADock);
  // Makes the window a child of ADock (docked) or a floating window (dsNone).
  virtual void RecreateForDocking(TdxBarDockingStyle AStyle, TdxDockControl* ADock);
  // Writes the window's placement back into its bar: a floating window its position and client size, a
  // docked one its docking style, its dock (nullptr for an implicit one), row, whether it is alone in its
  // row, and its position in the dock.
  virtual void StorePosition();
  virtual SIZE CalcSize(TdxBarDockingStyle AStyle);
  void BeginInternalChange() { ++FInternalChange; }
  void EndInternalChange() {
    if (FInternalChange > 0) --FInternalChange;
  }
  bool IsInternalChange() const { return FInternalChange > 0; }
  // The window is being dragged, and the point of it the pointer holds, for a docking style.
  bool IsDragging() const { return FDragging; }
  virtual void SetDragging(bool AValue) { FDragging = AValue; }
  virtual POINT GetDragGrabPoint(TdxBarDockingStyle AStyle);

  // The row layout's measures of a docked tool bar, without the bar's extra size.
  virtual int32_t CalcMinWidth(TdxBarDockingStyle AStyle);
  virtual int32_t CalcMinHeight(TdxBarDockingStyle AStyle);
  virtual int32_t CalcContentWidth(TdxBarDockingStyle AStyle);
  virtual int32_t CalcContentHeight(TdxBarDockingStyle AStyle);
  // The content size when the items wrap into a width (or a height).
  virtual SIZE CalcSizeForWidth(TdxBarDockingStyle AStyle, int32_t AWidth);
  virtual SIZE CalcSizeForHeight(TdxBarDockingStyle AStyle, int32_t AHeight);
  // Places the items again after the window was moved or sized.
  virtual void CalcItemRects() {}

  // Written by the dock's row layout.
  bool Truncated = false;
  int32_t MinLength = 0;
  int32_t FullLength = 0;

  // The window (or a parent, up to a window without parent or an MDI child) has its bottom at the bottom
  // of its parent's client area.
  bool IsAtParentBottom();

  void WndProc(TMessage& Message) override;

protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  // The mouse and keyboard rules every bar window shares; tool bars and menus add theirs around them.
  virtual void BarLButtonDown(TMessage& Message);
  virtual void BarLButtonUp(TMessage& Message);
  virtual void BarMouseMove(TMessage& Message);
  virtual void BarMouseLeave(TMessage& Message);
  virtual void BarLButtonDblClk(TMessage& Message);
  virtual void BarRButtonDown(TMessage& Message);
  virtual void BarKeyDown(TMessage& Message);
  // Whether the window (a tool bar) keeps the mouse captured for a pressed button.
  virtual bool CapturesPressedButtons() { return false; }
  void SetCapturedControl(TdxBarItemControl* AControl, bool AHot);
  // The active chain without this window's own bookkeeping (the menu and the tool bar add theirs).
  void ChangeActive(bool AValue);

  TdxBarItemLinks* FItemLinks = nullptr;
  TdxBar* FBar = nullptr;
  TdxDockControl* FDockControl = nullptr;
  TdxBarDockingStyle FDockingStyle = dsNone;
  TBitmap* FBackgroundCache = nullptr;
  HBRUSH FCachedBkBrush = nullptr;
  TCustomdxBarControl* FChildMenu = nullptr;
  TdxBarItemControl* FCapturedControl = nullptr;
  bool FDestroying = false;
  bool FIgnoreNextClick = false;
  bool FRepaintingSelection = false;
  bool FActive = false;
  uint8_t FMarkState = 0;
  bool FCapturedControlHot = false;
  RECT FOwnerRect{};
  TCustomdxBarControl* FAnchorControl = nullptr;
  TCustomdxBarControl* FParentBarControl = nullptr;
  TCustomdxBarControl* FNextActive = nullptr;
  TdxBarItemControl* FSelectedControl = nullptr;
  int32_t FLineHeight = 0;
  int32_t FEditHeight = 0;
  int32_t FIndent = 4;
  int32_t FMenuArrowWidth = 0;
  int32_t FDropDownButtonWidth = 0;
  int32_t FExpandButtonHeight = 0;
  int32_t FGlyphScaleBase = 19;
  POINT FLastMousePos{-1, -1};
  // A press on a control while customizing: the item drag starts once the pointer leaves the drag
  // rectangle around the press.
  bool FItemDragPending = false;
  POINT FItemDragStart{};
  bool FItemDragStartSet = false;
  bool FDragging = false;
  int32_t FInternalChange = 0;
};

// The on-screen part of one link in one bar window: a plain object, not a window, made through the
// item-class registry's control class (its virtual constructor takes the link). The bar window owns the
// rectangles, the mouse and the keyboard; it asks its controls for their sizes, for drawing and for their
// answer to selection, clicks and keys. All drawing goes through the manager's painter.
class TdxBarItemControl : public TObject {
  RTL_CLASS(TdxBarItemControl, TObject)
public:
  using VirtualCtorArg = TdxBarItemLink*;
  explicit TdxBarItemControl(TdxBarItemLink* ALink);
  ~TdxBarItemControl() override;
  void BeforeDestruction() override;

  TdxBarItemLink* Link() const { return FLink; }
  TCustomdxBarControl* Parent() const { return FParent; }
  TdxBarItem* Item() const;
  TdxBarItemControlPainterClass GetPainter() const;
  bool IsActive() const { return FActive; }
  bool IsWindowControl() const { return FWindowControl; }
  void SetWindowControl(bool AValue) { FWindowControl = AValue; }
  bool ClickState() const { return FClickState; }
  void SetClickState(bool AValue);
  bool SelectedByMouse() const { return FSelectedByMouse; }
  void SetSelectedByMouse(bool AValue) { FSelectedByMouse = AValue; }

  // Layout marks the bar windows set and read.
  bool StartsRow = false;
  bool EndsRow = false;
  RECT SeparatorRect{};
  bool RarelyUsed = false;       // a menu line shown only in the expanded menu
  bool ShadeBoundary = false;    // its rarely-used mark differs from the previous line's
  // Set by the bar window while it handles a press on the control: a button was pressed by the mouse, a
  // sub-item was opened by it.
  bool PressedByMouse = false;
  bool OpenedByMouse = false;

  // ---- notifications from the item and the link
  virtual void BeginGroupChanged();
  virtual void CaptionChanged();
  virtual void EnabledChanged();
  virtual void GlyphChanged();
  virtual void ClickStateChanged();
  virtual void ShortCutChanged();
  virtual void VisibleChanged();
  virtual void AlignChanged();
  // Notifications of the button and edit controls; other controls ignore them.
  virtual void PaintStyleChanged() {}
  virtual void WidthChanged() {}
  virtual void ButtonStyleChanged() {}
  virtual void DownChanged() {}
  virtual void DropDownEnabledChanged() {}

  // ---- what the control is and answers
  virtual bool IsClickable();
  virtual bool IsCustomizable();
  virtual bool CanHotTrack();
  virtual bool CanSelect();
  virtual void PerformClick(bool AByMouse);
  virtual void Activate(bool AByMouse);
  virtual void Deactivate(bool AByMouse);
  virtual void PrepareClick(bool AByMouse) { (void)AByMouse; }
  virtual void Click(bool AByMouse);
  virtual bool IsHighlighted();
  virtual void KeyDown(uint16_t AKey) { (void)AKey; }
  virtual bool HandleChar(uint16_t AKey) {
    (void)AKey;
    return false;
  }
  // The brush and text colour (a system colour index) of a state.
  virtual void GetColors(const TdxBarPaintFlags& AFlags, int32_t& ATextColor, HBRUSH& ABrush);
  virtual String GetCaption();
  virtual bool GetEnabled();
  virtual TBitmap* GetGlyph();
  virtual int32_t GetImageIndex();
  virtual TCustomImageList* GetImages(bool ALarge);
  virtual String GetHint();
  virtual TCustomImageList* GetHotImages();
  virtual bool UseImagesWhenDisabled();
  virtual TCustomImageList* GetLargeImages();
  virtual TShortCut GetShortCut();
  virtual int32_t GetMenuItemIndent();
  virtual int32_t GetHeight() { return 0; }
  virtual int32_t GetMinHeight() { return 1; }
  virtual int32_t GetMinWidth() { return 1; }
  virtual TCustomdxBarControl* GetSubMenuControl() { return nullptr; }
  virtual int32_t GetWidth() { return 0; }
  virtual bool HasHint();
  // Whether the control shows its caption (sub-items may show their glyph alone).
  virtual bool ShowsCaption() { return true; }
  virtual bool UsesOwnerRect();
  virtual bool ClosesMenusOnClick() { return true; }
  virtual bool HasSubMenu() { return false; }
  virtual bool NeedsMouseCapture() { return false; }
  // A button whose drop-down menu is open.
  virtual bool DroppedDown() const { return false; }
  // A window control whose inner edit has the keyboard: keys go to the edit, not to the bar.
  virtual bool IsEditing() const { return false; }
  // Where a window control's inner edit stands (client coordinates of the bar window): the pointer shows
  // the text cursor there. Empty for other controls, and for a disabled one.
  virtual RECT GetEditArea() { return RECT{}; }
  // The open drop-down window of a combo control (clicks in it stay within the menu chain), or nullptr.
  virtual HWND DropDownWindow() const { return nullptr; }
  // APaintType: dxBarPaintToolbar, dxBarPaintMenu or dxBarPaintVertical (captions turned).
  virtual void Draw(const RECT& R, int32_t APaintType) {
    (void)R;
    (void)APaintType;
  }
  virtual void Repaint();
  // The text part of an edit control, on a canvas the painter prepared (DrawEditText).
  virtual void DrawInterior(TCanvas* ACanvas, const RECT& R) { (void)ACanvas, (void)R; }
  virtual void DoDblClick() {}
  virtual bool WantsDblClick();

  // ---- shared answers
  bool IsSelectedControl();
  TdxBarItemAlign GetAlign();
  int32_t GetLayoutWidth();
  int32_t GetLayoutHeight();
  bool HasGlyph();
  bool HasImageInList();
  bool IsMouseDownOnIt();
  bool IsSelectable() { return CanSelect() || IsClickable(); }
  RECT ItemRect() const;
  // The paint type of the control's window: a menu, a tool bar that turns its captions, or a plain tool bar.
  int32_t PaintType() const;

protected:
  // Whether a click shows the control pressed while it runs (buttons say so through their item).
  virtual bool UnclicksAfterDoing() { return true; }
  void DrawLowered(RECT& R);
  void DrawGlyphOf(const RECT& R, const RECT* ASubstitute, const TdxBarPaintFlags& AFlags, bool AUseRAsItIs = false);
  void DrawCaptionOf(HDC DC, RECT& R, bool AHot, bool AGlyphColumn, bool ADown);
  void DrawTextOf(HDC DC, const String& AText, const RECT& R, int32_t AAlignment, bool AEnabled, bool ASelected,
                  bool AVertical, bool AClip, bool AFlatText);
  bool FWindowControl = false;

private:
  friend class TdxBarItemLink;
  TdxBarItemLink* FLink;
  TCustomdxBarControl* FParent;
  bool FActive = false;
  bool FClickState = false;
  bool FSelectedByMouse = false;
};

// ---- items ------------------------------------------------------------------------------------------------------------

// The link between an item and its action: a property follows the action only while the item still holds
// the action's value.
class TdxBarItemActionLink : public TBasicActionLink {
  RTL_CLASS(TdxBarItemActionLink, TBasicActionLink)
public:
  using VirtualCtorArg = TObject*;
  explicit TdxBarItemActionLink(TObject* AClient);
  TdxBarItem* Client() const { return FItem; }

  bool IsCaptionLinked();
  bool IsCheckedLinked();
  bool IsEnabledLinked();
  bool IsHelpContextLinked();
  bool IsHintLinked();
  bool IsImageIndexLinked();
  bool IsShortCutLinked();
  bool IsVisibleLinked();
  bool IsOnExecuteLinked();

  void SetCaption(const String& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetHelpContext(int32_t Value);
  void SetHint(const String& Value) override;
  void SetImageIndex(int32_t Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetVisible(bool Value) override;
  void SetOnExecute(const TNotifyEvent& Value) override;

private:
  bool IsCustomAction() const;
  TdxBarItem* FItem;
};

// A command of a bar manager: caption, hint, glyph, shortcut, enabled and visible state, click handler and
// an optional action. An item never draws itself; its links' controls do, and an item pushes every change
// of its state to them.
class TdxBarItem : public TComponent {
  RTL_CLASS(TdxBarItem, TComponent)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarItem(TComponent* AOwner);
  ~TdxBarItem() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  TdxBarItemActionLink* ActionLink() const { return FActionLink; }
  TdxBarItemAlign Align() const { return FAlign; }
  void SetAlign(TdxBarItemAlign Value);
  TdxBarManager* BarManager() const { return FBarManager; }
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  int32_t Category() const { return FCategory; }
  void SetCategory(int32_t Value);
  TdxBarItemLink* ClickItemLink() const { return FClickItemLink; }
  void SetClickItemLink(TdxBarItemLink* Value) { FClickItemLink = Value; }
  const String& Description() const { return FDescription; }
  void SetDescription(const String& Value);
  // The stored value; GetEnabled is what everybody sees.
  bool Enabled() const { return FEnabled; }
  bool GetEnabled() const;
  void SetEnabled(bool Value);
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap* Value);
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  int32_t ImageIndex() const { return FImageIndex; }
  virtual void SetImageIndex(int32_t Value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  bool UnclickAfterDoing() const { return FUnclickAfterDoing; }
  void SetUnclickAfterDoing(bool Value) { FUnclickAfterDoing = Value; }
  TdxBarItemVisible Visible() const { return FVisible; }
  void SetVisible(TdxBarItemVisible Value);
  TdxBarItemVisible LoadedVisible() const { return FLoadedVisible; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDestroy;

  // The item's place in the model.
  bool IsActuallyVisible() const;
  TdxBarItemLink* FindActiveLink() const;
  int32_t GetManagerIndex() const;
  bool HasImage();
  bool HasControls() const;
  int32_t LinkCount() const { return static_cast<int32_t>(FLinks.size()); }
  TdxBarItemLink* Links(int32_t Index) const;

  // The click family.
  virtual void DirectClick();
  virtual void Click();
  virtual void DoClick();
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  virtual TClass GetActionLinkClass() const;

  // Overridable operations.
  virtual void BarManagerChanged() {}
  virtual bool IsClickable() const { return true; }
  virtual void CaptionChanged();
  virtual void EnabledChanged();
  virtual int32_t ReadImageIndex() const { return FImageIndex; }
  virtual void WriteImageIndex(int32_t Value) { SetImageIndex(Value); }
  virtual void GlyphChanged();
  virtual bool HasAccelerator(TdxBarItemLink* ALink);
  virtual bool HasContents() const { return true; }
  virtual void BarNotification(TdxBar* ABar) { (void)ABar; }
  virtual void ShortCutChanged();
  virtual void RepaintControls();
  virtual void RebuildBars();
  virtual void VisibleChanged();
  virtual TCustomImageList* GetImages() const;

  // What the links ask of the kinds of items (sub-items, buttons, edit items answer other than these).
  // The links of a sub-item's menu; nullptr for other items.
  virtual TdxBarItemLinks* SubItemLinks() const { return nullptr; }
  // Whether a sub-item's links may be customized.
  virtual bool AreLinksCustomizable() const { return true; }
  // The item's own links changed (container items show other links as their contents).
  virtual void ContentsChanged() {}
  // The window-menu entry of a maximised child of a multiple-document frame.
  virtual bool IsSystemMenuItem() const { return false; }
  // The links of the popup menu a drop-down button opens (shortcuts reach into it); nullptr otherwise.
  virtual TdxBarItemLinks* DropDownLinks() const { return nullptr; }
  // The paint style a link shows the item with when the link does not override it.
  virtual TdxBarPaintStyle GetPaintStyle() const { return TdxBarPaintStyle::psStandard; }
  // The width a link gives the item when the link does not override it (edit items).
  virtual int32_t GetLinkWidth() const { return 0; }
  // Items that own an inner window (edit and combo items).
  virtual bool IsWindowItem() const { return false; }
  // The checked state an action follows (buttons); false when the item has none.
  virtual bool GetActionChecked(bool& AChecked) const {
    (void)AChecked;
    return false;
  }
  virtual void SetActionChecked(bool AChecked) { (void)AChecked; }

  TComponent* GetParentComponent() const override;
  bool HasParent() const override;
  void SetParentComponent(TComponent* Value) override;
  void ReadState(TReader* Reader) override;
  void SetName(const String& NewName) override;
  void Loaded() override;

  bool IsLoading() const;
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
  // Joins a manager (the reader and SetParentComponent do this; code may too).
  void SetBarManager(TdxBarManager* Value);

protected:
  void AssignTo(TPersistent* Dest) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoActionChange(TObject* Sender);
  void NotifyLinkControls(void (TdxBarItemControl::*ANotify)(), bool ASkipUserCaption = false,
                          bool ASkipUserGlyph = false);

private:
  friend class TdxBarItemLink;
  friend class TdxBarManager;
  friend class TdxBarManagerCategories;
  bool IsActionLinkedCaption() const;
  bool IsCaptionStored() const;
  bool IsEnabledStored() const;
  bool IsHelpContextStored() const;
  bool IsHintStored() const;
  bool IsVisibleStored() const;
  void GlyphChangedHandler(TObject* Sender) { (void)Sender, GlyphChanged(); }
  void AlignNotification();
  // The customizing form's command list shows the item: it is drawn again (caption, glyph, name).
  void RefreshInCustomizingForm();

  TdxBarItemActionLink* FActionLink = nullptr;
  TdxBarItemAlign FAlign = iaLeft;
  TdxBarManager* FBarManager = nullptr;
  String FCaption;
  int32_t FCategory = -1;
  bool FChangingByAction = false;
  TdxBarItemLink* FClickItemLink = nullptr;
  String FDescription;
  bool FEnabled = true;
  TBitmap* FGlyph = nullptr;
  int32_t FHelpContext = 0;
  String FHint;
  int32_t FImageIndex = -1;
  std::vector<TdxBarItemLink*> FLinks;
  TdxBarItemVisible FLoadedVisible = ivAlways;
  TShortCut FShortCut = 0;
  bool FUnclickAfterDoing = false;
  TdxBarItemVisible FVisible = ivAlways;
};

// Whether AItem may be linked into the links of AOwner (a sub-item, a bar, a popup menu) without a
// recursion: a sub-item may not contain itself, nor a button the links of its own drop-down menu.
bool CanLinkItem(TPersistent* AOwner, TdxBarItem* AItem);

// ---- item links -------------------------------------------------------------------------------------------------------

class TdxBarItemLink : public TCollectionItem {
  RTL_CLASS(TdxBarItemLink, TCollectionItem)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TCollection*;
  explicit TdxBarItemLink(TCollection* ACollection);
  ~TdxBarItemLink() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  // Published.
  bool BeginGroup() const { return FBeginGroup; }  // the stored flag; GetBeginGroup is the effective one
  void SetBeginGroup(bool Value);
  TdxBarItem* Item() const { return FItem; }
  void SetItem(TdxBarItem* Value);
  bool MostRecentlyUsed() const { return FMostRecentlyUsed; }
  void SetMostRecentlyUsed(bool Value);
  const String& UserCaption() const { return FUserCaption; }
  void SetUserCaption(const String& Value);
  TdxBarUserDefines UserDefine() const { return FUserDefine; }
  void SetUserDefine(TdxBarUserDefines Value);
  TBitmap* UserGlyph() const { return FUserGlyph; }
  void SetUserGlyph(TBitmap* Value);
  TdxBarPaintStyle UserPaintStyle() const { return FUserPaintStyle; }
  void SetUserPaintStyle(TdxBarPaintStyle Value);
  int32_t UserWidth() const { return FUserWidth; }
  void SetUserWidth(int32_t Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  TdxBarItemControl* Control() const { return FControl; }
  TObject* Data() const { return FData; }
  void SetData(TObject* Value) { FData = Value; }
  RECT ItemRect() const { return FItemRect; }
  void SetItemRect(const RECT& Value) { FItemRect = Value; }
  int32_t RowHeight() const { return FRowHeight; }
  void SetRowHeight(int32_t Value) { FRowHeight = Value; }
  int32_t UseCount() const { return FUseCount; }
  void SetUseCount(int32_t Value) { FUseCount = Value; }
  int32_t LoadedRecentIndex() const { return FLoadedRecentIndex; }
  void SetLoadedRecentIndex(int32_t Value) { FLoadedRecentIndex = Value; }
  int32_t LoadedUseCount() const { return FLoadedUseCount; }
  void SetLoadedUseCount(int32_t Value) { FLoadedUseCount = Value; }
  bool LoadedVisible() const { return FLoadedVisible; }
  void SetLoadedVisible(bool Value) { FLoadedVisible = Value; }
  TdxBarItemLink* OriginalItemLink() const { return FOriginalItemLink.Get(); }
  void SetOriginalItemLink(TdxBarItemLink* Value) { FOriginalItemLink = Value; }

  TdxBarItemLinks* GetLinks() const;
  TCustomdxBarControl* GetBarControl() const;
  TdxBarManager* GetBarManager() const;
  int32_t GetActiveIndex() const;
  int32_t GetAvailableIndex() const;
  int32_t GetVisibleIndex() const;
  bool GetBeginGroup() const;
  String GetCaption() const;
  TBitmap* GetGlyph() const;
  TdxBarPaintStyle GetPaintStyle() const;
  int32_t GetWidth() const;
  TdxBarItemLink* GetSourceLink() {
    TdxBarItemLink* original = FOriginalItemLink.Get();
    return original ? original : this;
  }

  bool IsAvailable() const;
  bool ContainsItem(TdxBarItem* AItem) const;
  void UpdateAction();
  void CreateControl();
  void DestroyControl();
  void Changed();

  void MarkUsed(bool ACountUse);
  void MarkUnused();
  void ApplyMostRecentlyUsed();
  void CopyUsageFrom(TdxBarItemLink* ALink);
  int32_t GetRecentIndex() const;
  void SetRecentIndex(int32_t APosition);
  void BringToFront(bool ACountUse);
  void SaveRecentPosition();
  void RestoreRecentPosition();
  bool IsAcceleratorKey(uint16_t AKey, TShiftState AShift) const;

private:
  friend class TdxBarItemLinks;
  friend class TdxBarItem;
  void RemoveFromItem();
  bool ChangesAllowed() const;

  bool FBeginGroup = false;
  TdxBarItemControl* FControl = nullptr;
  TObject* FData = nullptr;
  TdxBarItem* FItem = nullptr;
  RECT FItemRect{};
  int32_t FLoadedRecentIndex = -1;
  int32_t FLoadedUseCount = 0;
  bool FLoadedVisible = true;
  bool FMostRecentlyUsed = true;
  // The container's link a poured-in line stands for; the container may go while the line shows.
  TObjectLink<TdxBarItemLink> FOriginalItemLink;
  int32_t FSavedRecentPosition = -1;
  int32_t FRowHeight = 0;
  int32_t FUseCount = 0;
  String FUserCaption;
  TdxBarUserDefines FUserDefine;
  TBitmap* FUserGlyph = nullptr;
  TdxBarPaintStyle FUserPaintStyle = TdxBarPaintStyle::psStandard;
  int32_t FUserWidth = 0;
  bool FVisible = true;
  bool FInCollection = false;
};

class TdxBarItemLinks : public TCollection {
  RTL_CLASS(TdxBarItemLinks, TCollection)
public:
  explicit TdxBarItemLinks(TdxBarManager* ABarManager);
  ~TdxBarItemLinks() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  TdxBarItemLink* Items(int32_t Index) const { return static_cast<TdxBarItemLink*>(TCollection::Items(Index)); }
  TdxBarItemLink* Add() { return static_cast<TdxBarItemLink*>(TCollection::Add()); }
  // A new link of AItem appended (convenience for code that builds bars).
  TdxBarItemLink* AddItem(TdxBarItem* AItem, bool ABeginGroup = false);

  TdxBarManager* BarManager() const { return FBarManager; }
  void SetBarManager(TdxBarManager* Value) { FBarManager = Value; }
  TPersistent* Owner() const { return FOwner; }
  void SetOwner(TPersistent* Value) { FOwner = Value; }
  TCustomdxBarControl* BarControl() const { return FBarControl; }
  void SetBarControl(TCustomdxBarControl* Value) { FBarControl = Value; }
  bool UseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value) { FUseRecentItems = Value; }
  bool IsAssigning() const { return FAssigning; }
  // Whether changes of these links mark the manager modified (the quick-customize popups' links do not).
  void SetModifiesManager(bool Value) { FModifiesManager = Value; }
  TNotifyEvent OnChange;

  int32_t ActiveItemCount() const { return static_cast<int32_t>(FActiveList.size()); }
  TdxBarItemLink* ActiveItems(int32_t Index) const;
  int32_t AvailableItemCount() const { return static_cast<int32_t>(FAvailableList.size()); }
  TdxBarItemLink* AvailableItems(int32_t Index) const;
  int32_t VisibleItemCount() const { return static_cast<int32_t>(FShownList.size()); }
  TdxBarItemLink* VisibleItems(int32_t Index) const;
  int32_t RecentItemListCount() const { return static_cast<int32_t>(FRecentList.size()); }
  TdxBarItemLink* RecentItemList(int32_t Index) const;
  int32_t IndexOfActive(const TdxBarItemLink* ALink) const;
  int32_t IndexOfAvailable(const TdxBarItemLink* ALink) const;
  int32_t IndexOfVisible(const TdxBarItemLink* ALink) const;
  int32_t IndexOfRecent(const TdxBarItemLink* ALink) const;
  int32_t RecentItemCount() const { return FRecentItemCount; }

  bool ChangesModifyManager() const;
  TCustomdxBarControl* CreateBarControl();
  bool ContainsItem(TdxBarItem* AItem) const;
  void UpdateActions();
  void ClearItemRects();
  bool IsRecentItemsMode() const;
  int32_t CalcRecentItemCount() const;
  void SetRecentItemCount(int32_t Value);
  void RestoreRecentItemCount();
  void RebuildLists();
  void ApplyLoadedState(bool AApplyVisible);
  void CopyUsageFlags(TdxBarItemLinks* AOther);
  void CompactRecentList();

  int32_t GetSelectableCount();
  // With AEnabledOnly, the lines a menu's keys move through: disabled lines are passed over, as desktop
  // menus pass over them.
  TdxBarItemLink* GetFirstSelectableLink(bool AEnabledOnly = false);
  TdxBarItemLink* GetLastSelectableLink(bool AEnabledOnly = false);
  TdxBarItemLink* GetNextSelectableLink(TdxBarItemLink* ALink, bool AEnabledOnly = false);
  TdxBarItemLink* GetPrevSelectableLink(TdxBarItemLink* ALink, bool AEnabledOnly = false);

  bool HandleShortCut(TShortCut AShortCut);
  TdxBarItemLink* FindAcceleratedLink(uint16_t AKey, TShiftState AShift, TdxBarItemLink* AStart);

protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* AItem) override;

private:
  friend class TdxBarItemLink;
  bool IsDesigning() const;
  bool LinkIsSelectable(TdxBarItemLink* ALink, bool AEnabledOnly = false);

  bool FAssigning = false;
  bool FModifiesManager = true;
  bool FDestroyingLists = false;
  std::vector<TdxBarItemLink*> FActiveList;
  std::vector<TdxBarItemLink*> FAvailableList;
  std::vector<TdxBarItemLink*> FShownList;
  std::vector<TdxBarItemLink*> FRecentList;
  TCustomdxBarControl* FBarControl = nullptr;
  TdxBarManager* FBarManager;
  TPersistent* FOwner = nullptr;
  int32_t FPrevRecentItemCount = -1;
  int32_t FRecentItemCount = -1;
  bool FUseRecentItems = true;
};

// The accelerator of a caption in lower case (0 when it has none); Shift is taken out of AShift when the
// lower-case form differs from the character.
char32_t GetAcceleratorChar(const String& ACaption, TShiftState& AShift);

// ---- bars -----------------------------------------------------------------------------------------------------------

class TdxBar : public TCollectionItem {
  RTL_CLASS(TdxBar, TCollectionItem)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TCollection*;
  explicit TdxBar(TCollection* ACollection);
  ~TdxBar() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  bool AllowClose() const { return FAllowClose; }
  void SetAllowClose(bool Value);
  bool AllowCustomizing() const { return FAllowCustomizing; }
  void SetAllowCustomizing(bool Value) { FAllowCustomizing = Value; }
  bool AllowQuickCustomizing() const { return FAllowQuickCustomizing; }
  void SetAllowQuickCustomizing(bool Value);
  bool AllowReset() const { return FAllowReset; }
  void SetAllowReset(bool Value) { FAllowReset = Value; }
  uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(uint8_t Value);
  TBitmap* BackgroundBitmap() const { return FBackgroundBitmap; }
  void SetBackgroundBitmap(TBitmap* Value);
  TdxBarBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TdxBarBorderStyle Value);
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TdxBarDockControl* DockControl() const { return FDockControl; }
  void SetDockControl(TdxBarDockControl* Value);
  TdxBarDockControl* DockedDockControl() const { return FDockedDockControl; }
  void SetDockedDockControl(TdxBarDockControl* Value);
  TdxBarDockingStyle DockedDockingStyle() const { return FDockedDockingStyle; }
  TdxBarDockingStyle GetDockedDockingStyle() const;
  void SetDockedDockingStyle(TdxBarDockingStyle Value) { FDockedDockingStyle = Value; }
  int32_t DockedLeft() const { return FDockedLeft; }
  void SetDockedLeft(int32_t Value);
  int32_t DockedTop() const { return FDockedTop; }
  void SetDockedTop(int32_t Value);
  // The stored style; GetDockingStyle follows the dock control.
  TdxBarDockingStyle DockingStyle() const { return FDockingStyle; }
  TdxBarDockingStyle GetDockingStyle() const;
  void SetDockingStyle(TdxBarDockingStyle Value);
  int32_t FloatLeft() const { return FFloatLeft; }
  void SetFloatLeft(int32_t Value);
  int32_t FloatTop() const { return FFloatTop; }
  void SetFloatTop(int32_t Value);
  int32_t FloatClientWidth() const { return FFloatClientWidth; }
  void SetFloatClientWidth(int32_t Value);
  int32_t FloatClientHeight() const { return FFloatClientHeight; }
  void SetFloatClientHeight(int32_t Value);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value);
  bool Hidden() const { return FHidden; }
  void SetHidden(bool Value);
  bool IsMainMenu() const { return FIsMainMenu; }
  void SetIsMainMenu(bool Value);
  TdxBarItemLinks* ItemLinks() const { return FItemLinks; }
  void SetItemLinks(TdxBarItemLinks* Value);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  TdxBarDockingStyles NotDocking() const { return FNotDocking; }
  void SetNotDocking(TdxBarDockingStyles Value);
  bool OneOnRow() const { return FOneOnRow; }
  void SetOneOnRow(bool Value) { FOneOnRow = Value; }
  bool RotateWhenVertical() const { return FRotateWhenVertical; }
  void SetRotateWhenVertical(bool Value);
  int32_t Row() const { return FRow; }
  void SetRow(int32_t Value) { FRow = Value < 0 ? 0 : Value; }
  bool ShowMark() const { return FShowMark; }
  void SetShowMark(bool Value);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  bool UseOwnFont() const { return FUseOwnFont; }
  void SetUseOwnFont(bool Value);
  bool UseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value);
  bool UseRestSpace() const { return FUseRestSpace; }
  void SetUseRestSpace(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool WholeRow() const { return FWholeRow; }
  void SetWholeRow(bool Value);

  TdxBars* Bars() const;
  TdxBarManager* GetBarManager() const;
  TCustomdxBarControl* GetControl() const;
  TdxDockControl* GetEffectiveDock() const;
  void ChangeDocking(TdxBarDockingStyle AStyle, TdxDockControl* ADock);
  int32_t GetExtraWidth(TdxBarDockingStyle AStyle);
  int32_t GetExtraHeight(TdxBarDockingStyle AStyle);
  bool CanClose() const;
  bool IsDockable() const;
  bool IsBottomWholeRow() const;
  bool HasSizeGrip() const;
  bool CanReset() const;
  bool HandleShortCut(TShortCut AShortCut);
  void Reset();
  void ConfirmAndReset();
  void SetNameFromCaption();
  void AddDetachingSubItem(TdxBarItem* AItem);
  void RemoveDetachingSubItem(TdxBarItem* AItem);
  void SetRebuildLocked(bool Value);
  bool IsLoadedFromForm() const { return FLoaded; }
  void SetLoadedFromForm(bool Value) { FLoaded = Value; }
  // Whether the bar's window has stood in a dock (a floating bar docks again where it was then).
  bool HasDockedPosition() const { return FHasDockedPosition; }
  void SetHasDockedPosition(bool Value) { FHasDockedPosition = Value; }
  bool AutoHidden() const { return FAutoHidden; }
  void SetAutoHidden(bool Value) { FAutoHidden = Value; }
  HFONT FontHandle() const { return FFontHandle; }
  // Applies what was read while the manager loaded: the dock control, else the docking style, then Visible.
  void ApplyPendingDocking();
  void ApplyPendingVisible();

protected:
  String GetDisplayName() override;

private:
  friend class TdxBarManager;
  friend class TdxBars;
  bool IsLoading() const;
  bool IsManagerDestroying() const;
  void BackgroundChanged(TObject* Sender);
  void FontChanged(TObject* Sender);
  void ItemLinksChanged(TObject* Sender);
  void NotifyDetachingSubItems();
  void Modified();
  void RebuildWindow();
  void RelayoutWindow();
  void DockingStyleChanged();
  bool IsDockedDockingStyleStored() const { return FDockedDockControl == nullptr; }
  bool IsDockingStyleStored() const { return FDockControl == nullptr; }
  bool IsFontStored() const { return FUseOwnFont; }

  bool FAllowClose = true;
  bool FAllowCustomizing = true;
  bool FAllowQuickCustomizing = true;
  bool FAllowReset = true;
  uint8_t FAlphaBlendValue = 255;
  TBitmap* FBackgroundBitmap = nullptr;
  TdxBarBorderStyle FBorderStyle = bbsSingle;
  String FCaption;
  TColor FColor = 0x20000000;
  TdxBarDockControl* FDockControl = nullptr;
  TdxBarDockControl* FDockedDockControl = nullptr;
  TdxBarDockingStyle FDockedDockingStyle = dsTop;
  int32_t FDockedLeft = 0;
  int32_t FDockedTop = 0;
  TdxBarDockingStyle FDockingStyle = dsNone;
  int32_t FFloatLeft = 0;
  int32_t FFloatTop = 0;
  int32_t FFloatClientWidth = 0;
  int32_t FFloatClientHeight = 0;
  TFont* FFont = nullptr;
  bool FHidden = false;
  bool FIsMainMenu = false;
  TdxBarItemLinks* FItemLinks = nullptr;
  bool FMultiLine = false;
  String FName;
  TdxBarDockingStyles FNotDocking;
  bool FOneOnRow = false;
  bool FRotateWhenVertical = true;
  int32_t FRow = 0;
  bool FShowMark = true;
  bool FSizeGrip = true;
  bool FUseOwnFont = false;
  bool FUseRecentItems = true;
  bool FUseRestSpace = false;
  bool FVisible = false;
  bool FWholeRow = false;

  bool FChangingDocking = false;
  HFONT FFontHandle = nullptr;
  std::vector<TdxBarItem*> FDetachingSubItems;
  bool FFontLock = false;
  bool FAutoHidden = false;
  bool FHasDockedPosition = false;
  bool FFreeingWindow = false;
  bool FLoaded = false;
  TdxBarDockControl* FPendingDockControl = nullptr;
  bool FPendingDockControlSet = false;
  TdxBarDockingStyle FPendingDockingStyle = dsNone;
  bool FPendingDockingStyleSet = false;
  bool FPendingVisible = false;
  bool FPendingVisibleSet = false;
  int32_t FRebuildLock = 0;
  bool FRebuildPending = false;
};

class TdxBars : public TCollection {
  RTL_CLASS(TdxBars, TCollection)
public:
  explicit TdxBars(TdxBarManager* ABarManager);
  ~TdxBars() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TdxBar* Items(int32_t Index) const { return static_cast<TdxBar*>(TCollection::Items(Index)); }
  TdxBar* Add() { return static_cast<TdxBar*>(TCollection::Add()); }
  TdxBarManager* BarManager() const { return FBarManager; }
  // The implicit dock of a style (dsLeft .. dsBottom), or nullptr.
  TdxDockControl* DockControls(TdxBarDockingStyle AStyle) const;
  void ClearDockControl(TdxDockControl* ADock);
  int32_t DockZoneMargin() const { return FDockZoneMargin; }
  bool RestoringLayout() const { return FRestoringLayout; }
  void SetRestoringLayout(bool Value) { FRestoringLayout = Value; }
  // The bar being dragged between docks, with the point of it the pointer holds.
  TCustomdxBarControl* DraggedControl() const { return FDraggedControl; }
  void SetDraggedControl(TCustomdxBarControl* Value) { FDraggedControl = Value; }
  bool Dragging() const { return FDragging; }
  void SetDragging(bool Value) { FDragging = Value; }
  POINT DragOffset() const { return FDragOffset; }
  void SetDragOffset(POINT Value) { FDragOffset = Value; }
  // The docking style the dragged bar had when the drag began, and where the pointer held a docked bar
  // then (relative to its window's top-left corner).
  TdxBarDockingStyle DragStartStyle() const { return FDragStartStyle; }
  POINT DragGrabPoint() const { return FDragGrabPoint; }

  String MakeUniqueName(const String& ABase) const;
  void InsertIntoDock(TdxBarDockingStyle AStyle, TdxDockControl* ADock, POINT AScreenPoint,
                      TCustomdxBarControl* ABarControl);
  void RemoveFromDock(TdxBarDockingStyle AStyle, TdxDockControl* ADock, TCustomdxBarControl* ABarControl);

  // The loop in which the user drags a bar by its grip or floating caption: it returns when the button is
  // released or Escape is pressed, the bar staying where the last step put it.
  void DragBar(TCustomdxBarControl* ABarControl);
  // The dock under a screen point that takes the bar (left, right, top, bottom docks in that order); Ctrl
  // held while dragging means floating.
  void FindDockAt(TdxBar* ABar, POINT AScreenPoint, TdxBarDockingStyle& AStyle, TdxDockControl*& ADock);
  // One step of the drag: dock, move within the dock, or float at the point.
  void MoveDraggedBar(TCustomdxBarControl* ABarControl, POINT AScreenPoint);
  bool DockingByTimer() const { return FDockingByTimer; }
  void SetDockingByTimerFlag(bool Value) { FDockingByTimer = Value; }

protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* AItem) override { (void)AItem; }

private:
  TdxDockControl* FDockControls[5] = {};
  int32_t FDockZoneMargin = 23;
  TdxBarManager* FBarManager;
  bool FRestoringLayout = false;
  TCustomdxBarControl* FDraggedControl = nullptr;
  bool FDragging = false;
  bool FDockingByTimer = false;
  TdxBarDockingStyle FDragStartStyle = dsNone;
  POINT FDragOffset{0, 0};
  POINT FDragGrabPoint{0, 0};
};

// ---- docks -----------------------------------------------------------------------------------------------------------

class TdxDockRow;

// One bar window in a row: its position in the dock's client coordinates.
class TdxDockCol : public TObject {
  RTL_CLASS(TdxDockCol, TObject)
public:
  TdxDockCol(TdxDockRow* ARow, TCustomdxBarControl* ABarControl) : FRow(ARow), FBarControl(ABarControl) {}
  TdxDockRow* Row() const { return FRow; }
  TCustomdxBarControl* BarControl() const { return FBarControl; }
  POINT Pos{0, 0};
  void StorePosition();

private:
  TdxDockRow* FRow;
  TCustomdxBarControl* FBarControl;
};

class TdxDockRow : public TObject {
  RTL_CLASS(TdxDockRow, TObject)
public:
  explicit TdxDockRow(TdxDockControl* ADock) : FDockControl(ADock) {}
  ~TdxDockRow() override;
  TdxDockControl* DockControl() const { return FDockControl; }
  int32_t GetColumnCount() const { return static_cast<int32_t>(FCols.size()); }
  TdxDockCol* GetColumn(int32_t Index) const { return FCols[static_cast<size_t>(Index)]; }
  int32_t IndexOfBarControl(TCustomdxBarControl* ABarControl) const;

private:
  friend class TdxDockControl;
  TdxDockControl* FDockControl;
  std::vector<TdxDockCol*> FCols;
};

class TdxDockControl : public TCustomControl {
  RTL_CLASS(TdxDockControl, TCustomControl)
public:
  explicit TdxDockControl(TComponent* AOwner);
  // An implicit dock along one edge of the manager's form.
  TdxDockControl(TComponent* AOwner, TdxBarDockingStyle AStyle, TdxBarManager* ABarManager);
  ~TdxDockControl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  bool AllowDocking() const { return FAllowDocking; }
  void SetAllowDocking(bool Value) { FAllowDocking = Value; }
  TBitmap* BackgroundBitmap() const { return FBackgroundBitmap; }
  void SetBackgroundBitmap(TBitmap* Value);
  TdxBarManager* BarManager() const { return FBarManager; }
  virtual void SetBarManager(TdxBarManager* Value);

  TdxBars* GetBars() const;
  TdxBarDockingStyle GetDockingStyle() const;
  bool IsVertical() const;
  bool IsHorizontal() const;
  bool IsNearEdge() const;
  bool IsImplicit() const { return FImplicitStyle != dsNone; }
  TdxBarDockingStyle ImplicitStyle() const { return FImplicitStyle; }
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }
  TdxDockRow* GetRow(int32_t Index) const { return FRows[static_cast<size_t>(Index)]; }
  int32_t GetRowCount() const { return static_cast<int32_t>(FRows.size()); }
  // The row and column of a bar window, or false.
  bool FindBarControl(TCustomdxBarControl* ABarControl, int32_t& ARow, int32_t& ACol) const;

  virtual void BackgroundChanged();
  virtual bool CanDockBar(TdxBar* ABar);
  virtual void UpdateColor();
  virtual int32_t CalcRowsSize();
  virtual bool GetSunkenBorder();
  virtual TCustomForm* GetOwnerForm();
  virtual void DrawBackground(HDC DC, const RECT& R, TColor AColor, HBRUSH ABrush, const RECT& ASourceRect);
  virtual bool HasBackgroundBitmap() const;
  virtual bool IsDoubleBufferNeeded() const;
  virtual void RefreshBars();
  virtual void ClearBackgroundCache();
  // The picture of the dock's background a painter keeps between paintings (empty until it fills it).
  TBitmap* BackgroundCache() const { return FBackgroundCache; }
  virtual void UpdateDoubleBuffered();

  void InsertBar(TCustomdxBarControl* ABarControl, POINT AScreenPoint, bool ARealign);
  void RemoveBar(TCustomdxBarControl* ABarControl, TdxDockCol* ACol, bool ARealign);
  void MoveBar(TCustomdxBarControl* ABarControl, POINT AScreenPoint);
  void StoreBarPositions();
  RECT GetDockZone();
  // The across extent [lo, hi) of a row (in client coordinates).
  void GetRowRange(int32_t ARow, int32_t& ALo, int32_t& AHi);
  // The insert zone of a row index (-1 .. row count), split into part 0, the new-row band and part 2.
  void GetInsertZone(int32_t ARow, int32_t& ALo, int32_t& AHi, int32_t& ABand);
  // The row a client across coordinate drops into, and whether a new row is made there.
  int32_t RowFromPoint(int32_t AAcross, bool& ANewRow);
  int32_t ColumnFromPoint(int32_t ARow, POINT AScreenPoint);
  POINT SnapToRow(int32_t ARow, bool AOneOnRow, POINT AScreenPoint);
  void UpdateLayout();
  void LayoutRows();
  void AdjustSize();
  void RecreateFrames();

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void AlignControls(TControl* AControl, RECT& Rect) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  // The client size across for a dock without rows: 0 at run time.
  virtual int32_t EmptySize() { return 0; }
  bool IsLayoutSuppressed() const;

private:
  void BackgroundBitmapChanged(TObject* Sender);
  void FreeRows();
  int32_t ClientExtentAcross();
  int32_t ClientExtentAlong();

  bool FAllowDocking = true;
  TBitmap* FBackgroundBitmap = nullptr;
  TBitmap* FBackgroundCache = nullptr;
  TdxBarManager* FBarManager = nullptr;
  TdxBarDockingStyle FImplicitStyle = dsNone;
  std::vector<TdxDockRow*> FRows;
};

class TdxBarDockControl : public TdxDockControl {
  RTL_CLASS(TdxBarDockControl, TdxDockControl)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarDockControl(TComponent* AOwner);
  void AfterConstruction() override;

  TdxBarDockAlign Align() const;
  void SetAlign(TdxBarDockAlign Value);
  bool AllowZeroSizeInDesignTime() const { return FAllowZeroSizeInDesignTime; }
  void SetAllowZeroSizeInDesignTime(bool Value);
  TColor Color() const { return TControl::Color(); }
  void SetColor(TColor Value);
  bool ParentColor() const { return TControl::ParentColor(); }
  void SetParentColor(bool Value);
  bool SunkenBorder() { return GetSunkenBorder(); }
  void SetSunkenBorder(bool Value);
  bool UseOwnColor() const { return FUseOwnColor; }
  void SetUseOwnColor(bool Value);
  bool UseOwnSunkenBorder() const { return FUseOwnSunkenBorder; }
  void SetUseOwnSunkenBorder(bool Value);

  void BackgroundChanged() override;
  bool CanDockBar(TdxBar* ABar) override;
  void UpdateColor() override;
  int32_t CalcRowsSize() override;
  bool GetSunkenBorder() override;
  TCustomForm* GetOwnerForm() override;

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  int32_t EmptySize() override;

private:
  bool IsColorStored() const { return FUseOwnColor && !ParentColor(); }
  bool FAllowZeroSizeInDesignTime = false;
  bool FSizing = false;
  bool FOwnSunkenBorder = false;
  bool FUseOwnColor = false;
  bool FUseOwnSunkenBorder = false;
};

// ---- categories, groups, popup menus and their links, backgrounds -------------------------------------------------

class TdxBarCategoryData : public TObject {
  RTL_CLASS(TdxBarCategoryData, TObject)
public:
  TdxBarItemVisible ItemsVisible = ivAlways;
  TdxBarItemVisible PendingItemsVisible = ivAlways;
  bool PendingSet = false;
  bool Visible = true;
};

// The category names of a manager; an item's Category indexes them. Inserting, deleting, exchanging and
// moving categories keep the items' categories in step; deleting a category frees its items.
class TdxBarManagerCategories : public TStringList {
  RTL_CLASS(TdxBarManagerCategories, TStringList)
public:
  explicit TdxBarManagerCategories(TdxBarManager* ABarManager);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TdxBarManager* BarManager() const { return FBarManager; }
  void Clear() override;
  void Delete(int32_t Index) override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  void InsertObject(int32_t Index, const String& S, TObject* AObject) override;
  void Move(int32_t CurIndex, int32_t NewIndex) override;
  TdxBarCategoryData* Data(int32_t Index);
  TdxBarCategoryData* NeedData(int32_t Index);

protected:
  void DefineProperties(TFiler* Filer) override;
  void Changed() override;

private:
  void ReadStrings(TReader* Reader);
  void WriteStrings(TWriter* Writer);
  void ReadItemsVisibles(TReader* Reader);
  void WriteItemsVisibles(TWriter* Writer);
  void ReadVisibles(TReader* Reader);
  void WriteVisibles(TWriter* Writer);
  void SetItemsCategory(int32_t AFrom, int32_t ATo);

  TdxBarManager* FBarManager;
  bool FMoving = false;
};

// Switches Enabled and Visible of many items (and nested groups) at once.
class TdxBarGroup : public TComponent {
  RTL_CLASS(TdxBarGroup, TComponent)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarGroup(TComponent* AOwner);
  ~TdxBarGroup() override;
  void BeforeDestruction() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TdxBarItemVisible Visible() const { return FVisible; }
  void SetVisible(TdxBarItemVisible Value);
  TdxBarManager* BarManager() const { return FBarManager; }
  void SetBarManager(TdxBarManager* Value);

  void AddMember(TComponent* AComponent);
  void RemoveMember(TComponent* AComponent);
  int32_t IndexOfMember(TComponent* AComponent) const;
  void MoveMember(int32_t CurIndex, int32_t NewIndex);
  int32_t MemberCount() const { return static_cast<int32_t>(FMembers.size()); }
  TComponent* Members(int32_t Index) const;
  // Whether AGroup is this group or one of its members at any depth.
  bool Contains(TdxBarGroup* AGroup) const;
  int32_t Index() const;
  void SetIndex(int32_t Value);

  TComponent* GetParentComponent() const override;
  bool HasParent() const override;
  void SetParentComponent(TComponent* Value) override;
  void SetName(const String& NewName) override;
  void Loaded() override;

protected:
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void ReadItems(TReader* Reader);
  void WriteItems(TWriter* Writer);
  bool LocksUpdates() const;
  // Applies AApply to every member item and group, under the manager's update lock.
  template <class F>
  void ForMembers(F AApply);

  bool FEnabled = true;
  TdxBarItemVisible FVisible = ivAlways;
  std::vector<TComponent*> FMembers;
  TdxBarManager* FBarManager = nullptr;
  std::vector<String> FLoadedNames;
};

// What a menu's bar strip is painted with: the menu, the window's canvas and the strip's rectangle.
using TdxBarPaintSubMenuBarEvent = Event<TObject*, TCanvas*, RECT>;

// A popup menu of a bar manager: its links, shown at a point. The menu window belongs to the bar controls
// library; without it Popup only runs OnPopup. It is a popup menu of the suite (IcxPopupMenuSupport): the
// suite's controls take it as their PopupMenu, show it on a right click or Shift+F10 and offer it their
// key messages for its shortcuts.
class TdxBarPopupMenu : public TComponent, public IcxPopupMenuSupport {
  RTL_CLASS(TdxBarPopupMenu, TComponent)
  RTL_INTERFACES(IcxPopupMenuSupport)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarPopupMenu(TComponent* AOwner);
  ~TdxBarPopupMenu() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Loaded() override;

  // The component is not reference-counted: the interface lives as long as the component.
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  // The manager whose items, painter and font the menu uses. Another manager is taken; nil only while
  // the menu is being destroyed (at run time it is ignored).
  TdxBarManager* BarManager() const { return FBarManager; }
  void SetBarManager(TdxBarManager* Value);
  TdxBarItemLinks* ItemLinks() const { return FItemLinks; }
  void SetItemLinks(TdxBarItemLinks* Value);
  TCustomdxBarControl* SubMenuControl() const;
  virtual bool IsShowing() const;
  // Shows the menu at a screen point and, unless a button drops it down, returns only after it closed.
  void Popup(int32_t X, int32_t Y) override;
  // Popup for this showing only: AExcludeRect (screen coordinates; may be nullptr) is what the menu hangs
  // from, AAnimate whether it may animate, and the owner's size the amount by which it opens on the other
  // side of the owner when it does not fit the screen.
  void PopupEx(int32_t X, int32_t Y, const RECT* AExcludeRect, bool AAnimate, int32_t AOwnerHeight,
               int32_t AOwnerWidth);
  // The menu window is open (between its show and close notifications).
  bool Active() const { return FActive; }
  // Set by a button around showing the menu as its drop-down: the button's menu drives it, Popup returns.
  void SetDropDown(bool AValue);
  // The bar window of the button that drops the menu down, for the time of the call: the window the
  // menu's owner rectangle lies in (the button and the menu are drawn joined there).
  void SetDroppingControl(TCustomdxBarControl* AValue) { FDroppingControl = AValue; }
  // Runs the item of the links whose shortcut matches; true when one took it.
  virtual bool HandleShortCut(TShortCut AShortCut);
  // A key message (WM_KEYDOWN, WM_SYSKEYDOWN) as a shortcut: its key with Shift and Ctrl as they are down
  // now and Alt from the message's key data.
  bool IsShortCut(TMessage& Message) override;
  // At design time the manager and the form designer learn of a change of the menu's links.
  virtual void DesignerModified();
  TNotifyEvent OnPopup;
  TNotifyEvent OnCloseUp;
  // What the menu window shows besides the links: the strip along its left edge that OnPaintBar paints (its
  // width; negative values become 0), the picture behind the lines, and a font of the menu's own.
  int32_t BarSize() const { return FBarSize; }
  void SetBarSize(int32_t Value);
  TBitmap* BackgroundBitmap() const { return FBackgroundBitmap; }
  void SetBackgroundBitmap(TBitmap* Value);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value);
  bool UseOwnFont() const { return FUseOwnFont; }
  void SetUseOwnFont(bool Value);
  // The links run in recent-items mode (off for a new popup menu).
  bool UseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value);
  // The font handle the menu window draws with while UseOwnFont is on (nullptr otherwise).
  HFONT FontHandle() const { return FFontHandle; }
  // The manager's font changed: a menu without a font of its own takes it.
  void ManagerFontChanged();
  TdxBarPaintSubMenuBarEvent OnPaintBar;
  // The menu window calls it to paint its bar strip: fires OnPaintBar.
  virtual void DoPaintBar(TCanvas* ACanvas, const RECT& R);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void FontChanged(TObject* Sender);
  bool IsFontStored() const { return FUseOwnFont; }
  TdxBarManager* FBarManager = nullptr;
  TdxBarItemLinks* FItemLinks = nullptr;
  TBitmap* FBackgroundBitmap = nullptr;
  int32_t FBarSize = 0;
  TFont* FFont = nullptr;
  HFONT FFontHandle = nullptr;
  bool FFontLock = false;
  bool FUseOwnFont = false;
  bool FUseRecentItems = false;
  bool FActive = false;
  bool FDropDown = false;
  TCustomdxBarControl* FDroppingControl = nullptr;
  // What PopupEx gives the showing it starts (reset afterwards).
  const RECT* FExcludeRect = nullptr;
  int32_t FOwnerWidth = 0;
  int32_t FOwnerHeight = 0;
  bool FAnimate = true;
  bool* FLoopAlive = nullptr;
};

class TdxBarPopupMenuLink : public TCollectionItem {
  RTL_CLASS(TdxBarPopupMenuLink, TCollectionItem)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TCollection*;
  explicit TdxBarPopupMenuLink(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  TWinControl* Control() const { return FControl; }
  void SetControl(TWinControl* Value);
  TdxBarPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TdxBarPopupMenu* Value);
  bool ProcessChildren() const { return FProcessChildren; }
  void SetProcessChildren(bool Value) { FProcessChildren = Value; }
  TdxBarPopupMenuLinkActionEvent OnAction;

  TdxBarManager* BarManager() const;
  // Offers a context popup to this link; true when handled.
  bool ShowPopup(TWinControl* AControl, HWND AWindow, POINT APoint);
  bool ProcessShortCut(TShortCut AShortCut);

private:
  friend class TdxBarManager;
  TWinControl* FControl = nullptr;
  TdxBarPopupMenu* FPopupMenu = nullptr;
  bool FProcessChildren = true;
};

class TdxBarPopupMenuLinks : public TCollection {
  RTL_CLASS(TdxBarPopupMenuLinks, TCollection)
public:
  explicit TdxBarPopupMenuLinks(TdxBarManager* ABarManager);
  TdxBarPopupMenuLink* Items(int32_t Index) const {
    return static_cast<TdxBarPopupMenuLink*>(TCollection::Items(Index));
  }
  TdxBarPopupMenuLink* Add() { return static_cast<TdxBarPopupMenuLink*>(TCollection::Add()); }
  TdxBarManager* BarManager() const { return FBarManager; }
  // The context popup of AControl (the point in screen coordinates, or (-1, -1) from the keyboard).
  bool ShowPopup(TWinControl* AControl, HWND AWindow, POINT APoint);
  bool ProcessShortCut(TWinControl* AControl, TShortCut AShortCut);

protected:
  TPersistent* GetOwner() override;

private:
  template <class F>
  bool ForControl(TWinControl* AControl, F ATry);
  TdxBarManager* FBarManager;
};

class TdxBarBackgrounds : public TPersistent {
  RTL_CLASS(TdxBarBackgrounds, TPersistent)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarBackgrounds(TdxBarManager* ABarManager);
  ~TdxBarBackgrounds() override;
  void Assign(TPersistent* Source) override;
  TBitmap* Bar() const { return FBar; }
  void SetBar(TBitmap* Value);
  TBitmap* SubMenu() const { return FSubMenu; }
  void SetSubMenu(TBitmap* Value);

protected:
  TPersistent* GetOwner() override;

private:
  void BarChanged(TObject* Sender);
  TdxBarManager* FBarManager;
  TBitmap* FBar;
  TBitmap* FSubMenu;
};

// ---- the manager -----------------------------------------------------------------------------------------------------

class TdxBarManager : public TComponent {
  RTL_CLASS(TdxBarManager, TComponent)
  RTL_PUBLISHED_DECL
public:
  explicit TdxBarManager(TComponent* AOwner);
  ~TdxBarManager() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // ---- published properties
  bool AllowCallFromAnotherForm() const { return FAllowCallFromAnotherForm; }
  void SetAllowCallFromAnotherForm(bool Value) { FAllowCallFromAnotherForm = Value; }
  bool AllowReset() const { return FAllowReset; }
  void SetAllowReset(bool Value) { FAllowReset = Value; }
  bool AlwaysMerge() const { return FAlwaysMerge; }
  void SetAlwaysMerge(bool Value) { FAlwaysMerge = Value; }
  bool AlwaysSaveText() const { return FAlwaysSaveText; }
  void SetAlwaysSaveText(bool Value) { FAlwaysSaveText = Value; }
  bool AutoDockColor() const { return FAutoDockColor; }
  void SetAutoDockColor(bool Value);
  bool AutoHideEmptyBars() const { return FAutoHideEmptyBars; }
  void SetAutoHideEmptyBars(bool Value);
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value);
  TdxBarBackgrounds* Backgrounds() const { return FBackgrounds; }
  void SetBackgrounds(TdxBarBackgrounds* Value);
  TdxBars* Bars() const { return FBars; }
  void SetBars(TdxBars* Value);
  int32_t ButtonArrowWidth() const { return FButtonArrowWidth; }
  void SetButtonArrowWidth(int32_t Value);
  bool CanCustomize() const { return FCanCustomize; }
  void SetCanCustomize(bool Value) { FCanCustomize = Value; }
  TdxBarManagerCategories* Categories() const { return FCategories; }
  void SetCategories(TStrings* Value);
  TColor DockColor() const;
  void SetDockColor(TColor Value);
  bool FlatCloseButton() const { return FFlatCloseButton; }
  void SetFlatCloseButton(bool Value);
  TBitmap* HelpButtonGlyph() const { return FHelpButtonGlyph; }
  void SetHelpButtonGlyph(TBitmap* Value);
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }
  bool HideFloatingBarsWhenInactive() const { return FHideFloatingBarsWhenInactive; }
  void SetHideFloatingBarsWhenInactive(bool Value);
  TCustomImageList* Images() const { return FImages[0]; }
  void SetImages(TCustomImageList* Value) { SetImageList(0, Value); }
  TCustomImageList* LargeImages() const { return FImages[1]; }
  void SetLargeImages(TCustomImageList* Value) { SetImageList(1, Value); }
  TCustomImageList* HotImages() const { return FImages[2]; }
  void SetHotImages(TCustomImageList* Value) { SetImageList(2, Value); }
  TCustomImageList* DisabledImages() const { return FImages[3]; }
  void SetDisabledImages(TCustomImageList* Value) { SetImageList(3, Value); }
  TCustomImageList* DisabledLargeImages() const { return FImages[4]; }
  void SetDisabledLargeImages(TCustomImageList* Value) { SetImageList(4, Value); }
  TColor ImageListBkColor() const { return FImageListBkColor; }
  void SetImageListBkColor(TColor Value);
  const String& IniFileName() const { return FIniFileName; }
  void SetIniFileName(const String& Value) { FIniFileName = Value; }
  int32_t LargeButtonArrowWidth() const { return FLargeButtonArrowWidth; }
  void SetLargeButtonArrowWidth(int32_t Value);
  bool LargeIcons() const { return FLargeIcons; }
  void SetLargeIcons(bool Value);
  TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel; }
  void SetLookAndFeel(TcxLookAndFeel* Value);
  bool MakeDisabledImagesFaded() const { return FMakeDisabledImagesFaded; }
  void SetMakeDisabledImagesFaded(bool Value);
  TdxBarMenuAnimations MenuAnimations() const { return FMenuAnimations; }
  void SetMenuAnimations(TdxBarMenuAnimations Value);
  bool MenusShowRecentItemsFirst() const { return FMenusShowRecentItemsFirst; }
  void SetMenusShowRecentItemsFirst(bool Value);
  uint8_t MostRecentItemsPercents() const { return FMostRecentItemsPercents; }
  // Values above 100 become 100 (an int so that out-of-range values can be given at all).
  void SetMostRecentItemsPercents(int32_t Value);
  TdxBarDockingStyles NotDocking() const { return FNotDocking; }
  void SetNotDocking(TdxBarDockingStyles Value);
  TdxBarPopupMenuLinks* PopupMenuLinks() const { return FPopupMenuLinks; }
  void SetPopupMenuLinks(TdxBarPopupMenuLinks* Value);
  const String& RegistryPath() const { return FRegistryPath; }
  void SetRegistryPath(const String& Value) { FRegistryPath = Value; }
  bool ShowCloseButton() const { return FShowCloseButton; }
  void SetShowCloseButton(bool Value);
  bool ShowFullMenusAfterDelay() const { return FShowFullMenusAfterDelay; }
  void SetShowFullMenusAfterDelay(bool Value);
  bool ShowHelpButton() const { return FShowHelpButton; }
  void SetShowHelpButton(bool Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ShowHintForDisabledItems() const { return FShowHintForDisabledItems; }
  void SetShowHintForDisabledItems(bool Value) { FShowHintForDisabledItems = Value; }
  bool ShowShortCutInHint() const { return FShowShortCutInHint; }
  void SetShowShortCutInHint(bool Value);
  bool StoreInIniFile() const { return FStoreInIniFile; }
  void SetStoreInIniFile(bool Value) { FStoreInIniFile = Value; }
  bool StoreInRegistry() const { return FStoreInRegistry; }
  void SetStoreInRegistry(bool Value) { FStoreInRegistry = Value; }
  bool StretchGlyphs() const { return FStretchGlyphs; }
  void SetStretchGlyphs(bool Value) { FStretchGlyphs = Value; }
  TdxBarManagerStyle Style() const { return FStyle; }
  void SetStyle(TdxBarManagerStyle Value);
  bool SunkenBorder() const { return FSunkenBorder; }
  void SetSunkenBorder(bool Value);
  bool UseF10ForMenu() const { return FUseF10ForMenu; }
  void SetUseF10ForMenu(bool Value) { FUseF10ForMenu = Value; }
  bool UseFullReset() const { return FUseFullReset; }
  void SetUseFullReset(bool Value) { FUseFullReset = Value; }
  bool UseLargeImagesForLargeIcons() const { return FUseLargeImagesForLargeIcons; }
  void SetUseLargeImagesForLargeIcons(bool Value);
  bool UseSystemFont() const { return FUseSystemFont; }
  void SetUseSystemFont(bool Value);
  int32_t WaitForDockingTime() const { return FWaitForDockingTime; }
  void SetWaitForDockingTime(int32_t Value);

  TdxBarEvent OnBarAdd;
  TdxBarEvent OnBarAfterReset;
  TdxBarEvent OnBarBeforeReset;
  TdxBarEvent OnBarClose;
  TdxBarEvent OnBarDelete;
  TdxBarEvent OnBarDockingStyleChange;
  TdxBarVisibleChangeEvent OnBarVisibleChange;
  TdxBarItemLinkEvent OnItemLinkAdd;
  TdxBarItemLinkEvent OnItemLinkChange;
  TdxBarItemLinkEvent OnItemLinkDelete;
  TNotifyEvent OnCloseButtonClick;
  TNotifyEvent OnHelpButtonClick;
  TNotifyEvent OnHideCustomizingForm;
  TNotifyEvent OnShowCustomizingForm;
  TdxBarCanDockingEvent OnDocking;
  TdxBarMenuMergeEvent OnMenuMerge;
  TdxBarShowPopupEvent OnShowCustomizingPopup;
  TdxBarShowPopupEvent OnShowToolbarsPopup;
  TdxBarClickItemEvent OnClickItem;

  // ---- overridable operations
  virtual void DoClickItem(TdxBarItem* ClickedItem);
  virtual bool CanDock(TdxBar* ABar, TdxBarDockingStyle AStyle, TdxDockControl* ADockControl);
  virtual TdxBarItemControlPainterClass GetPainterClass();

  void DoBarAfterReset(TdxBar* ABar);
  void DoBarBeforeReset(TdxBar* ABar);
  void DoBarClose(TdxBar* ABar);
  void DoBarDockingStyleChange(TdxBar* ABar);
  void DoCloseButtonClick();
  void DoHelpButtonClick();
  void DoShowCustomizingPopup(TdxBarItemLinks* PopupItemLinks);
  void DoShowToolbarsPopup(TdxBarItemLinks* PopupItemLinks);

  // ---- categories and items
  TdxBarItemVisible GetCategoryItemsVisible(int32_t Index);
  void SetCategoryItemsVisible(int32_t Index, TdxBarItemVisible Value);
  bool GetCategoryVisible(int32_t Index);
  void SetCategoryVisible(int32_t Index, bool Value);
  int32_t GetVisibleCategoryIndex(int32_t N);
  int32_t GetItemsOfCategory(int32_t Category, TList* List);
  int32_t GetVisibleItemsOfCategory(int32_t Category, TList* List);
  int32_t GetItemCount() const { return static_cast<int32_t>(FItems.size()); }
  TdxBarItem* GetItem(int32_t Index) const;
  void MoveItem(int32_t CurIndex, int32_t NewIndex);
  void ExchangeItems(int32_t Index1, int32_t Index2);
  TdxBarItem* FindItemByName(const String& AName) const;
  TdxBar* FindBarByCaption(const String& ACaption) const;
  TdxBar* FindBarByName(const String& AName) const;
  String MakeUniqueItemName(TClass AItemClass) const;
  int32_t IndexOfItem(const TdxBarItem* AItem) const;

  // ---- docks and groups
  int32_t GetDockControlCount() const { return static_cast<int32_t>(FDockControls.size()); }
  TdxDockControl* GetDockControl(int32_t Index) const { return FDockControls[static_cast<size_t>(Index)]; }
  void AddDockControl(TdxDockControl* ADock);
  void RemoveDockControl(TdxDockControl* ADock);
  TdxBarGroup* AddGroup();
  int32_t GroupCount() const { return static_cast<int32_t>(FGroups.size()); }
  TdxBarGroup* Groups(int32_t Index) const { return FGroups[static_cast<size_t>(Index)]; }
  TdxBarDockControl* FindDockControlByPath(const String& APath);
  // The layout the form's resource declares: a new form without owner holding a copy of this manager, or
  // nullptr when the form has no resource; the caller frees it.
  TCustomForm* LoadDesignCopy();
  // The user's layout of bars, links and menu settings in the registry store (below HKEY_CURRENT_USER) or in
  // an ini file. Loading checks every value and count: what is damaged or out of range is left as it is.
  void SaveToRegistry(const String& APath);
  void LoadFromRegistry(const String& APath);
  void SaveToIniFile(const String& AFileName);
  void LoadFromIniFile(const String& AFileName);
  // After the user's confirmation every menu and bar takes the recent-use state of the form's own layout.
  void ResetUsageData();

  // ---- states
  bool IsCustomizing() const { return FIsCustomizing || FDesigning; }
  void SetCustomizingFlag(bool Value) { FIsCustomizing = Value; }
  // ---- customizing (dxBarCustomize.cpp)
  // Enters or leaves customizing mode: bar windows show every link and take drags instead of clicks, and
  // the customizing form opens or closes with it. Entering is refused while a customizing form exists.
  void SetCustomizing(bool Value);
  // The modal loop that drags AItem (from ALink of a bar window, or from the customizing form's command list
  // when ALink is nullptr) onto a bar, to another place of its bar, or off its bar.
  void DragItem(TdxBarItem* AItem, TdxBarItemLink* ALink);
  bool IsDraggingItem() const { return FItemDragging; }
  TdxBarItem* DraggingItem() const { return FDraggingItem; }
  TdxBarItemLink* DraggingItemLink() const { return FDraggingItemLink; }
  bool IsDesigning() const { return FDesigning; }
  bool IsBeingDestroyed() const { return ComponentState().Contains(csDestroying); }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  bool IsRecentItemsStyle();
  bool IsShowRecentItemsFirst();
  bool IsLargeImagesUsed() const;
  bool CanReset() const;
  TdxBarManagerStyle GetEffectiveStyle();
  bool ThemeClassesAvailable() const { return FThemeClassesAvailable; }
  TdxBarItemControlPainterClass PainterClass() const { return FPainterClass; }
  void UpdateButtonMetrics();
  void StyleChanged();
  void RefreshBackgrounds();
  int32_t GetFloatingFrameWidth();
  int32_t GetFloatingFrameHeight();
  int32_t GetGripSize(TdxBar* ABar);
  int32_t InitialUseCount() const { return FInitialUseCount; }
  int32_t GlyphSize() const { return FGlyphSize; }
  int32_t ButtonWidth() const { return FButtonWidth; }
  int32_t ButtonHeight() const { return FButtonHeight; }
  int32_t ButtonArrowWidthMetric() const { return FButtonArrowWidthMetric; }
  int32_t DragGripIndent() const { return FPainterMetrics[0]; }
  int32_t GripAreaSize() const { return FPainterMetrics[1]; }
  int32_t MenuSeparatorIndent() const { return FPainterMetrics[2]; }
  HBRUSH FlatBrush(int32_t Index) const { return FFlatBrushes[Index]; }
  HBRUSH ThemedToolbarBrush() const { return FFlatBrushes[5]; }
  HFONT FontHandle() const { return FFontHandle; }
  // The active child of the multiple-document frame this manager's form is (nullptr when there is none,
  // or the form is no frame), as the frame's merger knows it.
  HWND GetActiveMDIChild();
  // The frame's merger looks at its active child again (activated, destroyed, maximised or restored).
  void CheckActiveMDIChild();
  void SetUpdateLock(bool Value);
  bool UpdateLock() const { return FLockUpdate; }
  TdxBarItemControl* SelectedControl() const { return FSelectedControl; }
  void SetSelectedControl(TdxBarItemControl* Control);
  // The tool bar window in keyboard menu mode, or nullptr.
  TCustomdxBarControl* MenuModeBar() const { return FMenuModeBar; }
  void SetMenuModeBar(TCustomdxBarControl* Value) { FMenuModeBar = Value; }
  void ClearSelectedControl() { FSelectedControl = nullptr; }
  void Modified();
  void CloseActiveMenus();
  TWinControl* GetDragOwnerWindow();
  void ItemCategoryChanged(TdxBarItem* Item);
  TCustomForm* OwnerForm() const { return FOwnerForm; }
  TdxBar* MainMenuBar() const { return FMainMenuBar; }
  int32_t ReadStateCount() const { return FReadStateCount; }
  bool InLoaded() const { return FLoadedInProgress; }
  // How many times the form designer heard of a change (design time only).
  int32_t DesignerModifiedCount() const { return FDesignerModifiedCount; }
  // ---- the form designer's stand-in (design time only)
  // This system has no design environment: what the bars tell a form designer is kept here. The designer
  // selects the component (or bar) the user works on, opens an item's default event handler and names
  // new components (the base name followed by the first number that no component of the form bears).
  TPersistent* DesignerSelection() const { return FDesignerSelection.Get(); }
  void DesignerSelect(TPersistent* AObject);
  TComponent* DesignerEventComponent() const { return FDesignerEvent.Get(); }
  void DesignerEditEvent(TComponent* AComponent);
  String DesignerUniqueName(const String& ABaseName) const;
  int32_t PopupMenuCount() const { return static_cast<int32_t>(FPopupMenus.size()); }
  TdxBarPopupMenu* PopupMenus(int32_t Index) const { return FPopupMenus[static_cast<size_t>(Index)]; }
  // The bars to show again when a dock's window is made again.
  std::vector<TdxBar*>& PendingVisibleBars() { return FPendingVisibleBars; }
  bool PendingVisibleStarted() const { return FPendingVisibleStarted; }
  void SetPendingVisibleStarted(bool Value) { FPendingVisibleStarted = Value; }
  // Takes the system menu font (after a change of the system's settings).
  void TakeSystemFont();
  void RecalcColors();
  // A message of the owner form, seen by the call-window-procedure hook before the form handles it.
  void HandleFormMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
  // Floating bars follow the form's activation: shown when it is active, hidden (when the manager hides
  // them) when another window of another form or program becomes active; an open menu chain closes.
  void ShowFloatingBars(bool Active, bool HideOnly, HWND OtherWindow);
  // Moves floating bars that lie partly off the work area of the form's monitor back onto it.
  void KeepFloatingBarsOnScreen();
  // Context help (the form's WM_HELP): the help context of the item under the keyboard (the selected one
  // of an open menu, else the one each menu was opened from) or under the help point, shown through the
  // application's help, as a popup when the form has a help button.
  void ShowItemHelp(const HELPINFO& AInfo);
  bool FormActive() const { return FFormActive; }
  // The control the pointer rests on in a bar window of this manager (its hint is the one shown).
  void SetHotControl(TdxBarItemControl* Control) { FSelectedControl = Control; }
  // Set while a menu is dragged off as a floating tool bar: the hooks leave the input to that drag.
  bool Detaching() const { return FDetaching; }
  void SetDetaching(bool Value) { FDetaching = Value; }

  // ---- the hint
  // Asks for (AShow) or cancels a hint; AText is a bar window's own text for an area that is no item, and
  // AKeepClear (screen coordinates) a window the hint must not cover (it shows beside it at the pointer's
  // height).
  void UpdateHint(bool AShow, const String& AText, const RECT* AKeepClear = nullptr);
  // Builds the text and shows the hint window now.
  void ShowHintNow();
  void KillHintTimer();
  void StopQuickHintTimer();

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetName(const String& NewName) override;
  void ReadState(TReader* Reader) override;
  void Loaded() override;

protected:
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TdxBarItem;
  friend class TdxBarGroup;
  friend class TdxBarManagerCategories;
  friend class TdxBarPopupMenu;
  friend class TdxBar;
  friend class TdxDockControl;
  void CheckOwner(TComponent* AOwner);
  void SetImageList(int32_t AIndex, TCustomImageList* Value);
  void ImageListChanged(TObject* Sender);
  void RefreshItemGlyphs(int32_t AListIndex);
  void FontChanged(TObject* Sender);
  void HelpButtonGlyphChanged(TObject* Sender);
  void ThemeChanged();
  void CreateColors();
  void FreeColors();
  void ApplyFontToBars();
  void RebuildAllBarWindows();
  // The customizing form (when open) shows the commands, options and style again.
  void RefreshCustomizingForm();
  void ReadDockControlHeights(TReader* Reader);
  void WriteDockControlHeights(TWriter* Writer);
  void UpdateInitialUseCount();
  void AddItem(TdxBarItem* AItem);
  void RemoveItem(TdxBarItem* AItem);
  void AddGroup(TdxBarGroup* AGroup);
  void RemoveGroup(TdxBarGroup* AGroup);
  void AddPopupMenu(TdxBarPopupMenu* AMenu);
  void RemovePopupMenu(TdxBarPopupMenu* AMenu);
  bool IsDockColorStored() const { return !FAutoDockColor; }

  bool FAllowCallFromAnotherForm = false;
  bool FAllowReset = true;
  bool FAlwaysMerge = false;
  bool FAlwaysSaveText = false;
  bool FAutoDockColor = true;
  bool FAutoHideEmptyBars = false;
  bool FScaled = true;
  TFont* FFont = nullptr;
  TdxBarBackgrounds* FBackgrounds = nullptr;
  TdxBars* FBars = nullptr;
  int32_t FButtonArrowWidth = 11;
  bool FCanCustomize = true;
  TdxBarManagerCategories* FCategories = nullptr;
  TColor FDockColor;
  bool FFlatCloseButton = false;
  TBitmap* FHelpButtonGlyph = nullptr;
  int32_t FHelpContext = 0;
  bool FHideFloatingBarsWhenInactive = true;
  TCustomImageList* FImages[5] = {};
  TChangeLink* FImageChangeLinks[5] = {};
  TColor FImageListBkColor;
  String FIniFileName;
  int32_t FLargeButtonArrowWidth = 13;
  bool FLargeIcons = false;
  TcxLookAndFeel* FLookAndFeel = nullptr;
  bool FMakeDisabledImagesFaded = false;
  TdxBarMenuAnimations FMenuAnimations = maNone;
  bool FMenusShowRecentItemsFirst = true;
  uint8_t FMostRecentItemsPercents = 95;
  TdxBarDockingStyles FNotDocking;
  TdxBarPopupMenuLinks* FPopupMenuLinks = nullptr;
  String FRegistryPath;
  bool FShowCloseButton = false;
  bool FShowFullMenusAfterDelay = true;
  bool FShowHelpButton = false;
  bool FShowHint = true;
  bool FShowHintForDisabledItems = true;
  bool FShowShortCutInHint = false;
  bool FStoreInIniFile = false;
  bool FStoreInRegistry = false;
  bool FStretchGlyphs = true;
  TdxBarManagerStyle FStyle = bmsEnhanced;
  bool FSunkenBorder = false;
  bool FUseF10ForMenu = true;
  bool FUseFullReset = false;
  bool FUseLargeImagesForLargeIcons = false;
  bool FUseSystemFont = false;
  int32_t FWaitForDockingTime = 21;

  // Private state.
  bool FCreatingFailed = true;
  bool FReady = false;
  bool FStyleChanging = false;
  bool FDesigning = false;
  std::vector<TdxDockControl*> FDockControls;
  HFONT FFontHandle = nullptr;
  bool FLoadedInProgress = false;
  HBRUSH FFlatBrushes[6] = {};
  bool FThemeClassesAvailable = false;
  TCustomdxBarControl* FMenuModeBar = nullptr;
  std::vector<TdxBarGroup*> FGroups;
  std::vector<TdxBarItem*> FItems;
  bool FSettingSystemFont = false;
  bool FIsCustomizing = false;
  bool FItemDragging = false;
  TdxBarItem* FDraggingItem = nullptr;
  TdxBarItemLink* FDraggingItemLink = nullptr;
  POINT FDragGrabOffset{};
  std::vector<TdxBar*> FPendingVisibleBars;
  bool FPendingVisibleStarted = false;
  bool FLockUpdate = false;
  TCustomForm* FOwnerForm = nullptr;
  bool FFormActive = false;
  bool FDetaching = false;
  bool FInShowFloatingBars = false;
  TdxBar* FMainMenuBar = nullptr;
  int32_t FInitialUseCount = 20;
  TdxBarItemControlPainterClass FPainterClass = nullptr;
  std::vector<TdxBarPopupMenu*> FPopupMenus;
  int32_t FReadStateCount = 0;
  TdxBarItemControl* FSelectedControl = nullptr;
  TdxThemeChangedNotificator* FThemeNotificator = nullptr;
  int32_t FPainterMetrics[3] = {};
  int32_t FGlyphSize = 16;
  int32_t FButtonWidth = 23;
  int32_t FButtonHeight = 22;
  int32_t FButtonArrowWidthMetric = 11;
  bool FColorsCreated = false;
  bool FOffice11Acquired = false;
  int32_t FDesignerModifiedCount = 0;
  TObjectLink<TPersistent> FDesignerSelection;
  TObjectLink<TComponent> FDesignerEvent;
  int32_t FStoredDockSizes[4] = {};
  bool FStoredDockSizesRead = false;
};

// ---- the hint window --------------------------------------------------------------------------------------------

// The one tooltip window of the bars of the process: made by the first manager, freed with the last. The
// mouse passes through it.
class TdxBarHintWindow : public TCustomControl {
  RTL_CLASS(TdxBarHintWindow, TCustomControl)
public:
  explicit TdxBarHintWindow(TComponent* AOwner);
  // Sizes the window for AText, places it at P (above the cursor when it would leave the work area) and
  // shows it without activating it.
  // At P (below the pointer); beside AKeepClear (screen coordinates) when that is not empty.
  virtual void ShowHintAt(POINT P, const String& AText, TdxBarManager* AManager, const RECT& AKeepClear = RECT{});

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;

private:
  HFONT FFontHandle = nullptr;
  void FreeFontHandle();
};

// The shared hint window (nullptr when no manager exists) and whether it shows now.
TdxBarHintWindow* BarHintWindow();
bool IsBarHintVisible();

// Every manager of the process.
int32_t BarManagerCount();
TdxBarManager* BarManagers(int32_t Index);
// The manager whose owner form is AForm, or nullptr.
TdxBarManager* GetBarManagerByForm(TCustomForm* AForm);
// The manager a new item or popup menu of AOwner joins: the form's manager when AOwner is a form,
// otherwise the first manager of the process (nullptr when there is none).
TdxBarManager* FindBarManagerFor(TComponent* AOwner);

// Items the bars make for their own menus; FreeUnusedTemporaryItems frees those none of whose links is shown.
void AddTemporaryItem(TdxBarItem* AItem);
void RemoveTemporaryItem(TdxBarItem* AItem);
int32_t TemporaryItemCount();
void FreeUnusedTemporaryItems();

// What the bar controls unit supplies to customizing: the customizing form (shown or freed for a manager,
// and whether one exists), the toolbars popup at a screen point, and the customizing popup of a link (nullptr
// for empty bar space at design time) of ALinks at a screen point. The refreshes keep the open customizing
// form in step with the manager (each does nothing while no form is open).
struct TdxBarCustomizingHooks {
  void (*ShowCustomizingForm)(TdxBarManager* AManager, bool AShow) = nullptr;
  TCustomForm* (*CustomizingForm)() = nullptr;
  void (*ShowToolbarsPopupAt)(TdxBarManager* AManager, POINT AScreenPoint) = nullptr;
  // The window of the open sub-menu editor (nullptr when none): an item dragged over it tells it so.
  HWND (*SubMenuEditorWindow)() = nullptr;
  // The links the open sub-menu editor shows (nullptr when none), and freeing the editor.
  TdxBarItemLinks* (*SubMenuEditorLinks)() = nullptr;
  void (*FreeSubMenuEditor)() = nullptr;
  void (*ShowCustomizingPopupAt)(TdxBarManager* AManager, TdxBarItemLink* ALink, TdxBarItemLinks* ALinks,
                                 POINT AScreenPoint) = nullptr;
  // Commands, options and style; the help button; one bar's line, and a bar's line taken out (the bar goes).
  void (*RefreshForm)() = nullptr;
  void (*RefreshHelpButton)() = nullptr;
  void (*RefreshBar)(TdxBar* ABar) = nullptr;
  void (*RemoveBar)(TdxBar* ABar) = nullptr;
  // The command list drawn again; an item selected in it; the commands listed again after an item went
  // (AItem, which the list no longer touches); an item's category changed.
  void (*RefreshCommands)() = nullptr;
  void (*SelectItem)(TdxBarItem* AItem, bool AReload) = nullptr;
  void (*ItemsChanged)(TdxBarItem* AItem) = nullptr;
  void (*ItemCategoryChanged)(TdxBarItem* AItem) = nullptr;
  // The manager's form was shown, hidden or moved (its WM_WINDOWPOSCHANGED).
  void (*FollowOwnerVisibility)(const WINDOWPOS& APosition) = nullptr;
  // The groups page (design time): the groups listed again (a group came, went or was renamed), and the
  // selected group's members.
  void (*RefreshGroups)() = nullptr;
  void (*RefreshGroupItems)() = nullptr;
  // An item dragged from the command list at design time is over the screen point: over the category
  // list the line under it is selected (-1 answered over the list but no line: the item's own category is
  // selected again) and AOverList set; elsewhere the item's own category is selected again.
  int32_t (*CategoryDragOver)(POINT AScreenPoint, TdxBarItem* AItem, bool& AOverList) = nullptr;
};
void SetBarCustomizingHooks(const TdxBarCustomizingHooks& AHooks);
const TdxBarCustomizingHooks& BarCustomizingHooks();
// What the bar controls unit supplies to multiple-document frames: the form-message hook hands it every
// WM_CHILDACTIVATE, WM_MDIACTIVATE and WM_DESTROY once the window's other hooks have seen it, and it makes
// the frame the window is a child of re-check its active child. A frame's manager asks it for its active
// child (nullptr: none, or the manager's form is no frame) and makes it re-check that child.
struct TdxBarMDIHooks {
  void (*ChildWindowMessage)(HWND AWindow, UINT AMsg) = nullptr;
  HWND (*ActiveChild)(TdxBarManager* AFrameManager) = nullptr;
  void (*CheckActiveChild)(TdxBarManager* AFrameManager) = nullptr;
  // Whether a window is a child of the frame of AFrameManager.
  bool (*IsFrameChild)(TdxBarManager* AFrameManager, HWND AWindow) = nullptr;
};
void SetBarMDIHooks(const TdxBarMDIHooks& AHooks);
// The open customizing form, or nullptr.
TCustomForm* GetBarCustomizingForm();
// The window of the open sub-menu editor, or nullptr.
HWND GetSubMenuEditorWindow();
void ShowBarToolbarsPopupAt(TdxBarManager* AManager, POINT AScreenPoint);
void ShowBarCustomizingPopupAt(TdxBarManager* AManager, TdxBarItemLink* ALink, TdxBarItemLinks* ALinks,
                               POINT AScreenPoint);
// Draws (or, drawn a second time, erases) the insertion mark of a customizing drop at AControl as the
// placement flags of its window's hit test say.
void DrawInsertMark(TdxBarItemControl* AControl, bool ABeyondItem, bool AVertical, bool ANearerStart);

// While set, a link assigned from a design copy takes the item of the real form of that name.
bool dxBarResetting();
