#pragma once
// The painters of the bar styles installed by the bar controls unit.
//
// The flat painter (bmsFlat, the program's style): tool bars and menus without 3-D edges, one-pixel
// frames in the highlight colour around hot and down items, a light glyph column in menus, and buttons
// whose open menu joins them. Its colours are the five flat brushes of the bar manager: the border, the
// tool bar (the button face lightened), the checked, the pressed and the hot brush.

#include "ui/bars/dxBar.h"

class TdxBarItemControlFlatPainter : public TdxBarItemControlPainter {
public:
  static const TdxBarItemControlFlatPainter* Instance();
  const char* ClassName() const override { return "TdxBarItemControlFlatPainter"; }

  // ---- what the flat family adds
  // A one-pixel frame in the highlight colour (the highlight-text colour on a black button face).
  virtual void DrawSelectionFrame(HDC DC, const RECT& R) const;
  virtual HBRUSH GetDownFrameBrush(TdxBarItemControl* AItem, int32_t AState) const;
  // An element whose drop-down is open: joined to it and filled with the bar content brush.
  virtual void DrawDroppedFrame(TCustomdxBarControl* ABar, HDC DC, bool AOwner, const RECT& R) const;
  // Frames R without the edge it shares with APopup, so that the element and its open popup read as one.
  virtual void DrawJoinedFrame(TCustomdxBarControl* ABar, HDC DC, TCustomdxBarControl* APopup, bool AOwner,
                               const RECT& R) const;
  virtual void FrameBarContent(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const;
  virtual void FillItemContent(TCustomdxBarControl* ABar, HDC DC, TdxBarItemControl* AItem, const RECT& R,
                               const RECT& AGlyphRect) const;
  virtual HBRUSH GetSeparatorBrush() const;
  // Where a menu dropped from a tool bar button meets it (window coordinates of the frame R), or empty.
  static RECT MenuJointRect(TCustomdxBarControl* ABar, const RECT& R);

  // ---- answers
  TColor GetCaptionColor(TCustomdxBarControl* ABar, bool AActive) const override;
  TColor GetCaptionButtonColor(TCustomdxBarControl* ABar, int32_t AState) const override;
  int32_t GetMarkArrowColor(TCustomdxBarControl* ABar) const override;
  bool IsFlatStyle() const override { return true; }
  int32_t GetLoweredButtonMargin(TdxBarItemControl* AItem) const override;
  int32_t GetMenuItemIndent(TdxBarItemControl* AItem) const override;
  int32_t GetDragGripIndent() const override { return 1; }
  int32_t GetGripAreaSize() const override { return GetDragGripIndent() + GetGripFingerWidth() + 2; }
  int32_t GetButtonArrowWidth(TdxBarManager* ABarManager) const override;
  int32_t GetLargeButtonArrowWidth(TdxBarManager* ABarManager) const override;
  int32_t GetMenuSeparatorIndent() const override { return 8; }
  bool HasBarContentBrush(TCustomdxBarControl* ABar) const override;
  bool IsFloatingToolbarFramed(TCustomdxBarControl* ABar) const override;
  HBRUSH GetBkBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetToolbarBkBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetCheckedBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetFaceBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetHighlightBrush(TCustomdxBarControl* ABar) const override;
  int32_t GetEditHeightExtra() const override { return 7; }
  bool AllowsFloatingDragByCaption() const override { return true; }
  bool IsQuickCustomizingSupported() const override { return true; }
  int32_t GetSeparatorMargin(TCustomdxBarControl* ABar) const override;
  int32_t GetToolbarSeparatorSize(TCustomdxBarControl* ABar, bool AHorizontal) const override;
  void AdjustMenuItemHeight(int32_t& AHeight) const override { AHeight += 2; }
  void AdjustMenuItemWidth(TdxBarItemControl* AItem, int32_t& AWidth) const override;
  bool RepaintsAfterClick() const override { return true; }
  int32_t GetSubItemTextIndent(TdxBarItemControl* AItem) const override;
  int32_t GetSubItemHeight(TdxBarItemControl* AItem) const override;
  int32_t GetSubItemWidth(TdxBarItemControl* AItem) const override;
  int32_t GetSubMenuOffset() const override { return 2; }
  RECT GetMarkArea(TCustomdxBarControl* ABar) const override;
  // The quick bar: a white body under the mark's left edge; its check lines: a framed cell in the tool bar
  // colour, and round a checked box the selection frame.
  HBRUSH GetQuickControlBrush(TCustomdxBarControl* ABar) const override;
  void DrawQuickItemGlyphCell(TdxBarItemControl* AItem, HDC DC, bool AHighlighted, int32_t& ARight,
                              RECT& R) const override;
  void DrawQuickItemCheck(TdxBarItemControl* AItem, HDC DC, bool AChecked, const RECT& ACell,
                          const RECT& R) const override;
  bool IsQuickPopupAligned() const override { return true; }
  // Menus: a white body with the light glyph column, framed in the border brush, joined to the tool bar
  // button they drop from; the detach strip in the tool bar brush (the hot colours while the pointer is on
  // it) with a grip in its middle.
  void DrawMenuFrame(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawMenuBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  HBRUSH GetMenuBkBrush(TCustomdxBarControl* ABar) const override;
  void GetMenuItemBrush(TCustomdxBarControl* ABar, HBRUSH& AIo) const override { AIo = GetMenuBkBrush(ABar); }
  // Menu lines: one pixel higher than the base's, a margin of 1 round them, the separator's line after the
  // glyph column, and the expand button framed by the selection frame while hot.
  void CalcMenuItemHeight(TCustomdxBarControl* AMenu, int32_t& ALineHeight, int32_t& AGlyphScaleBase,
                          int32_t& AExpandButtonHeight, int32_t& AMenuArrowWidth) const override;
  int32_t GetMenuExpandChevronSize(TCustomdxBarControl* AMenu, int32_t AButtonHeight) const override;
  RECT GetMenuContentRect(TCustomdxBarControl* AMenu, int32_t* ATopLimit, int32_t& ABottomLimit) const override;
  void AdjustMenuSize(TCustomdxBarControl* AMenu, SIZE& ASize) const override;
  void DrawMenuItems(TCustomdxBarControl* AMenu, HDC DC, int32_t AVisibleCount) const override;
  int32_t GetMenuSeparatorSize() const override { return 5; }
  void DrawMenuSeparator(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine, HDC DC, const RECT& R,
                         int32_t AEdgeExtension) const override;
  // Edits and combos: a one-pixel frame (the selection frame while hot), a caption area 11 pixels wider than
  // its text, an inner edit whose text rectangle keeps 2 pixels from its border, drop-down buttons and lists
  // in the flat colours.
  int32_t GetEditCaptionWidth(TdxBarItemControl* AItem, int32_t AWidth) const override;
  void DrawEditFrame(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot) const override;
  void DrawEditCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, const String& ACaption, bool AHot) const override;
  void AdjustEditTextRect(RECT& R) const override { R.top += 2; }
  void DrawComboLine(TCanvas* ACanvas, const RECT& R, const String& AText, bool AInEditPart) const override;
  uint32_t GetEditStyle() const override { return 0x80 | 0x04; /* ES_AUTOHSCROLL | ES_MULTILINE */ }
  void SetEditMargins(HWND AEdit) const override;
  void SelectEditText(HWND AEdit, bool ANotify) const override;
  void DrawDropDownButton(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADroppedDown,
                          bool AEnabled) const override;
  void GetDropDownButtonColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled, bool AHot, bool ADroppedDown,
                               HBRUSH& ABrush, int32_t& AColorIndex) const override;
  int32_t GetDropDownListFrameSize() const override { return 2; }
  void DrawDropDownListFrame(HDC DC, const RECT& R) const override;
  bool IsDropDownFlat() const override { return true; }
  void DrawDropDownNonClient(HWND AWindow, bool ASizeable, int32_t ACorner, RECT& AGripRect, RECT& ACloseRect,
                             bool AHot, bool APressed) const override;
  void DrawTextButton(TdxBarItemControl* AItem, HDC DC, bool APressed, const String& ACaption,
                      const RECT& R) const override;
  void DrawSpinButton(TdxBarItemControl* AItem, HDC DC, bool APressed, int32_t APressedHalf, int32_t AHalf, bool AHot,
                      int32_t ASplitOffset, int32_t AArrowSize, const RECT& R) const override;
  void DrawListLine(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AArrowRight, bool ASelected) const override;
  int32_t GetListItemIndent() const override { return 9; }
  int32_t GetDetachCaptionHeight(TCustomdxBarControl* ABar) const override { return DetachStripHeight(ABar) + 1; }
  void AdjustDetachCaptionRect(TCustomdxBarControl* ABar, RECT& R) const override { (void)ABar, InflateRect(&R, -2, -2); }
  void FillDetachCaption(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;

  // ---- drawing
  void DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                      const TdxBarPaintFlags& AFlags) const override;
  void DrawCheckTick(TdxBarItemControl* AItem, HDC DC, int32_t AScale, int32_t ATop, int32_t ALeft) const override;
  void DrawButtonEdge(TdxBarItemControl* AItem, HDC DC, RECT& R) const override;
  void DrawDownButtonEdge(TdxBarItemControl* AItem, HDC DC, int32_t AEdgeState, int32_t ADeflation,
                          RECT& R) const override;
  void DrawCheckedButton(TdxBarItemControl* AItem, HDC DC, bool AState, bool AEdge, const RECT& R) const override;
  void GetItemColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled, bool AHot, bool APressed,
                     HBRUSH& ABrush, int32_t& ATextColor) const override;
  HBRUSH GetButtonFaceBrush(TdxBarItemControl* AItem, const TdxBarPaintFlags& AFlags) const override;
  void DrawButtonArrowPart(TdxBarItemControl* AItem, HDC DC, const RECT& R, HBRUSH ABrush, int32_t ATextColor,
                           bool AHot, bool APressed, bool ADroppedDown, bool ADropDownEnabled, bool AHasMenu,
                           int32_t AKind) const override;
  void DrawSeparator(TCustomdxBarControl* ABar, HDC DC, bool AHorizontal, HBRUSH ABrush, const RECT& R) const override;
  void DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawFloatingFrame(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, int32_t ABorderWidth,
                         const RECT& R) const override;
  void GetCaptionButtonsLeft(TCustomdxBarControl* ABar, int32_t& X, RECT& R) const override;
  void DrawCloseButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawCaptionMenuButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawMDIButton(TCustomdxBarControl* ABar, int32_t AKind, const RECT& R, HDC DC, bool ADown,
                     bool AHot) const override;
  void DrawItemCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot, bool AGlyphColumn,
                       bool ADown) const override;
  void DrawSubItem(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADown,
                   int32_t AKind) const override;

protected:
  // Idle glyphs faded, a hot one lifted over its shadow.
  bool DrawsFlatGlyphs() const override { return true; }
  // The frame and the fill of a split button's arrow part R (AMenu: on a menu line), under its arrow.
  virtual void DrawArrowPartFrame(TdxBarItemControl* AItem, HDC DC, const RECT& R, HBRUSH ABrush, bool AHot,
                                  bool APressed, bool ADroppedDown, bool AMenu) const;
};

// Classic 3-D buttons and frames in the system button colours.
class TdxBarItemControlStandardPainter : public TdxBarItemControlPainter {
public:
  static const TdxBarItemControlStandardPainter* Instance();
  const char* ClassName() const override { return "TdxBarItemControlStandardPainter"; }

  bool KeepsPlainGlyphBackground() const override { return true; }
  bool IsLowHeight(TCustomdxBarControl*, const RECT&) const override { return false; }
  int32_t GetGlyphDownOffset() const override { return 1; }
  int32_t GetGlyphPushedOffset(bool) const override { return 1; }
  int32_t GetLoweredButtonMargin(TdxBarItemControl*) const override { return 1; }
  int32_t GetDragGripIndent() const override { return 2; }
  int32_t GetGripAreaSize() const override { return GetDragGripIndent() + 2 * GetGripFingerWidth() + 1; }
  int32_t GetMenuSeparatorIndent() const override { return 2; }
  int32_t GetFloatingInnerBorder() const override { return 4; }
  int32_t GetFloatingInnerTop() const override { return 2; }
  int32_t GetFloatingInnerBottom() const override { return 1; }
  bool ReportsCloseButtonHit() const override { return true; }
  bool UsesDefaultNonClientSize() const override { return true; }

  void DrawButtonEdge(TdxBarItemControl* AItem, HDC DC, RECT& R) const override;
  void DrawCheckedButton(TdxBarItemControl* AItem, HDC DC, bool AState, bool AEdge, const RECT& R) const override;
  void DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                      const TdxBarPaintFlags& AFlags) const override;
  void DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawFloatingFrame(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, int32_t ABorderWidth,
                         const RECT& R) const override;
  void SetEditMargins(HWND AEdit) const override;
  int32_t GetDropDownListFrameSize() const override { return 2; }
  void DrawDropDownListFrame(HDC DC, const RECT& R) const override;
  // Recent-items menus: a gap before and after the rarely used block, which is framed in highlight and
  // shadow and reaches 2 pixels right of the lines.
  bool HasRecentItemsGap() const override { return true; }
  int32_t GetMenuGlyphColumnExtra(TCustomdxBarControl*) const override { return 2; }
  void DrawMenuItemBackground(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine, HDC DC, const RECT& R,
                              int32_t AIndex, int32_t AEdgeExtension) const override;
  void DrawCheckTick(TdxBarItemControl* AItem, HDC DC, int32_t AScale, int32_t ATop, int32_t ALeft) const override;
  void DrawMarkChevron(TCustomdxBarControl* ABar, HDC DC, int32_t APosition, const RECT& R) const override;
  void DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  RECT GetMarkArea(TCustomdxBarControl* ABar) const override;
  void DrawDisabledDot(TdxBarItemControl* AItem, HDC DC, const RECT& R) const override;
  void DrawItemCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot, bool AGlyphColumn,
                       bool ADown) const override;
  HBRUSH GetButtonFaceBrush(TdxBarItemControl* AItem, const TdxBarPaintFlags& AFlags) const override;
  void DrawCloseButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawMDIButton(TCustomdxBarControl* ABar, int32_t AKind, const RECT& R, HDC DC, bool ADown,
                     bool AHot) const override;
  void DrawButtonArrowPart(TdxBarItemControl* AItem, HDC DC, const RECT& R, HBRUSH ABrush, int32_t ATextColor,
                           bool AHot, bool APressed, bool ADroppedDown, bool ADropDownEnabled, bool AHasMenu,
                           int32_t AKind) const override;
  void OffsetPressedContent(TdxBarItemControl* AItem, bool APressed, RECT& R) const override;
  void OffsetPressedText(TdxBarItemControl* AItem, bool APressed, RECT& R) const override;
  void DrawDropDownButton(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADroppedDown,
                          bool AEnabled) const override;

protected:
  // One raised grip finger at R (a highlight pixel at its outer corner, face inside).
  void DrawGripFinger(HDC DC, const RECT& R, bool AVertical) const;
};

// The Standard drawing with one grip finger, the quick-customize mark and a wider menu separator indent.
class TdxBarItemControlEnhancedPainter : public TdxBarItemControlStandardPainter {
public:
  static const TdxBarItemControlEnhancedPainter* Instance();
  const char* ClassName() const override { return "TdxBarItemControlEnhancedPainter"; }
  int32_t GetDragGripIndent() const override { return 1; }
  int32_t GetGripAreaSize() const override { return GetDragGripIndent() + GetGripFingerWidth() + 2; }
  int32_t GetMenuSeparatorIndent() const override { return 12; }
  bool IsQuickCustomizingSupported() const override { return true; }
  void DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawMarkChevron(TCustomdxBarControl* ABar, HDC DC, int32_t APosition, const RECT& R) const override;
  void DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  RECT GetMarkArea(TCustomdxBarControl* ABar) const override;
};

// The flat layout in the Office11 colour set: gradients on docks, tool bars, the menu glyph column and
// pressed elements, rounded docked tool bars, dotted grips. The colours follow the visual style's scheme
// (blue, olive, silver) or, without one, blends of the system colours; the set is recomputed on every
// colour or theme change, and whatever was painted from the old set (the docks' pictures) is dropped then.
class TdxBarItemControlOffice11Painter : public TdxBarItemControlFlatPainter {
public:
  static const TdxBarItemControlOffice11Painter* Instance();
  const char* ClassName() const override { return "TdxBarItemControlOffice11Painter"; }

  // ---- what this style adds
  virtual void DrawGripDots(HDC DC, const RECT& R, bool AVertical) const;
  virtual int32_t GetGripExtraIndent() const { return 2; }

  // ---- answers
  TColor GetFadedGlyphColor(TCustomdxBarControl* ABar) const override;
  TColor GetCaptionColor(TCustomdxBarControl* ABar, bool AActive) const override;
  TColor GetCaptionTextColor(TCustomdxBarControl* ABar) const override;
  TColor GetCaptionButtonColor(TCustomdxBarControl* ABar, int32_t AState) const override;
  bool RepaintsPressedButtons() const override;
  int32_t GetDragGripIndent() const override { return TdxBarItemControlFlatPainter::GetDragGripIndent() + GetGripExtraIndent(); }
  int32_t GetFloatingBorderWidth() const override { return 3; }
  int32_t GetFloatingBorderHeight() const override { return 3; }
  int32_t GetNoGripSize() const override { return 2; }
  bool PaintsOwnBackground() const override { return true; }
  HBRUSH GetBarContentBrush(TdxBarManager* ABarManager) const override;
  bool IsFloatingToolbarFramed(TCustomdxBarControl* ABar) const override;
  HBRUSH GetBkBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetMenuBkBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetCheckedBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetFaceBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetHighlightBrush(TCustomdxBarControl* ABar) const override;
  int32_t GetDropDownButtonWidth(TCustomdxBarControl*, HDC, int32_t) const override { return 13; }
  int32_t GetDetachCaptionHeight(TCustomdxBarControl* ABar) const override { return DetachStripHeight(ABar) + 5; }
  void AdjustDetachCaptionRect(TCustomdxBarControl* ABar, RECT& R) const override { (void)ABar, InflateRect(&R, -2, -4); }
  void DrawSelectionFrame(HDC DC, const RECT& R) const override;
  HBRUSH GetDownFrameBrush(TdxBarItemControl* AItem, int32_t AState) const override;
  void FrameBarContent(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  HBRUSH GetSeparatorBrush() const override;
  RECT GetDockedBorderSizes(TdxBar* ABar, TdxBarDockingStyle AStyle) const override;
  RECT GetMarkRect(TCustomdxBarControl* ABar) const override;
  void InvalidateMark(TCustomdxBarControl* ABar) const override;
  // The quick bar in the menu colour, joined to the mark in it; its check cells in the glyph column colours.
  HBRUSH GetQuickControlBrush(TCustomdxBarControl* ABar) const override;
  void FillBarJoint(TCustomdxBarControl* ABar, HDC DC) const override;
  void DrawQuickItemGlyphCell(TdxBarItemControl* AItem, HDC DC, bool AHighlighted, int32_t& ARight,
                              RECT& R) const override;

  // ---- backgrounds
  // Docks: a gradient from the dock's first to its second colour, kept in the dock's picture.
  void DrawDockBackground(TdxDockControl* ADock, HDC DC, TColor AColor, TBitmap* ABitmap, const RECT& R,
                          const RECT& AOrigin) const override;
  void DrawBarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R,
                         const RECT& AOrigin) const override;
  void FillBarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R,
                         const RECT& AOrigin) const override;

  // ---- frames, the mark, separators
  void DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawFloatingFrame(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, int32_t ABorderWidth,
                         const RECT& R) const override;
  void DrawFloatingCaption(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, bool AActive, const RECT& R) const override;
  void DrawCaptionButtonBackground(TCustomdxBarControl* ABar, HDC DC, int32_t AState, const RECT& R) const override;
  void DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawSeparator(TCustomdxBarControl* ABar, HDC DC, bool AHorizontal, HBRUSH ABrush, const RECT& R) const override;

  // ---- items
  void DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                      const TdxBarPaintFlags& AFlags) const override;
  void DrawGlyph(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                 const RECT& AGlyphRect, TBitmap* AGlyph, TCustomImageList* AImages, int32_t AImageIndex,
                 const TdxBarPaintFlags& AFlags) const override;
  void DrawArrowInRect(HDC DC, const RECT& R, bool AHorizontal, bool AFlat, bool ASelected, bool AEnabled) const override;
  void DrawArrowOfSize(HDC DC, const RECT& R, bool AHorizontal, bool AFlat, bool ASelected, bool AEnabled,
                       int32_t ASize) const override;
  void DrawLeftArrowOfSize(HDC DC, const RECT& R, bool AFlat, bool ASelected, bool AEnabled,
                           int32_t ASize) const override;
  void GetEditColors(bool AEnabled, TCustomdxBarControl* ABar, COLORREF& AText, COLORREF& ABack) const override;
  void GetTextColors(TdxBarItemControl* AItem, bool AEnabled, int32_t& AEmbossColor, int32_t& ATextColor,
                     bool ANoEmboss, bool ASelected) const override;
  void GetItemColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled, bool AHot, bool APressed,
                     HBRUSH& ABrush, int32_t& ATextColor) const override;
  HBRUSH GetButtonFaceBrush(TdxBarItemControl* AItem, const TdxBarPaintFlags& AFlags) const override;
  void DrawCheckedButton(TdxBarItemControl* AItem, HDC DC, bool AState, bool AEdge, const RECT& R) const override;
  void FillItemContent(TCustomdxBarControl* ABar, HDC DC, TdxBarItemControl* AItem, const RECT& R,
                       const RECT& AGlyphRect) const override;
  void DrawDropDownButton(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADroppedDown,
                          bool AEnabled) const override;
  void GetDropDownButtonColors(TdxBarItemControl* AItem, int32_t AKind, bool AEnabled, bool AHot, bool ADroppedDown,
                               HBRUSH& ABrush, int32_t& AColorIndex) const override;
  // Two rings: the border colour outside, the menu colour inside.
  void DrawDropDownListFrame(HDC DC, const RECT& R) const override;
  int32_t GetEditCaptionWidth(TdxBarItemControl* AItem, int32_t AWidth) const override;
  // While the themes are there, the push button, the size grip and the bottom bar's background are the
  // theme's, as in the XP style.
  void DrawTextButton(TdxBarItemControl* AItem, HDC DC, bool APressed, const String& ACaption,
                      const RECT& R) const override;
  void DrawToolbarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R,
                             const RECT& AOrigin) const override;
  void DrawBarSizeGrip(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawBarSizeGripArea(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  SIZE GetSizeGripSize(TdxBarManager* ABarManager) const override;
  TColor GetSpinArrowColor() const override;
  int32_t GetItemGlyphColumnWidth(TdxBarItemControl* AItem) const override;
  HBRUSH GetShadowBrush() const override;
  void DrawEditFrame(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot) const override;

  // ---- menus
  void DrawMenuFrame(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawMenuBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void FillDetachCaption(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawMenuExpandButton(TCustomdxBarControl* AMenu, HDC DC, bool AHot, const RECT& R) const override;
  // The expand button is as high as the expand picture (and a pixel above and below it).
  void CalcMenuItemHeight(TCustomdxBarControl* AMenu, int32_t& ALineHeight, int32_t& AGlyphScaleBase,
                          int32_t& AExpandButtonHeight, int32_t& AMenuArrowWidth) const override;
  // The menu's background: the glyph column's gradient (darker behind rarely used lines, which the style
  // shades itself), the menu colour elsewhere.
  bool PaintsRecentItemShading() const override { return true; }
  void DrawMenuBackground(TCustomdxBarControl* AMenu, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R) const override;

  // The menu glyph column's colours (the darker pair behind rarely used lines), painted over R.
  void FillMenuGlyphColumn(HDC DC, const RECT& R, bool ARarelyUsed) const;
  // Whether an element is drawn joined to its popup in the tool bar gradient: a sub-item on a tool bar, or
  // a tool bar button whose drop-down part is in use.
  static bool IsSplitElement(TdxBarItemControl* AItem, const TdxBarPaintFlags& AFlags);

protected:
  void DrawArrowPartFrame(TdxBarItemControl* AItem, HDC DC, const RECT& R, HBRUSH ABrush, bool AHot, bool APressed,
                          bool ADroppedDown, bool AMenu) const override;
};

// The platform's visual style: buttons, separators, grips, the mark, caption and MDI buttons, edits and combo
// buttons drawn with the theme parts of the ToolBar, Rebar, Status, Window, ComboBox and Edit classes; the
// Standard or Flat drawing where no part fits. The manager uses it only while the themes are available and
// takes the Enhanced painter otherwise.
class TdxBarItemControlXPPainter : public TdxBarItemControlPainter {
public:
  static const TdxBarItemControlXPPainter* Instance();
  const char* ClassName() const override { return "TdxBarItemControlXPPainter"; }

  // ---- answers
  TColor GetFadedGlyphColor(TCustomdxBarControl* ABar) const override;
  bool SuppressesPressedOffset(TdxBarItemControl* AItem) const override;
  void GetCaptionButtonsLeft(TCustomdxBarControl* ABar, int32_t& X, RECT& R) const override;
  int32_t GetGlyphDownOffset() const override { return 1; }
  int32_t GetGlyphPushedOffset(bool ADown) const override { return ADown ? 0 : 1; }
  int32_t GetDragGripIndent() const override { return 0; }
  int32_t GetGripAreaSize() const override { return GetDragGripIndent() + GetGripFingerWidth() + 2; }
  int32_t GetGripFingerWidth() const override;
  int32_t GetButtonArrowWidth(TdxBarManager* ABarManager) const override;
  int32_t GetLargeButtonArrowWidth(TdxBarManager* ABarManager) const override;
  bool PaintsOwnBackground() const override { return true; }
  bool IsFloatingToolbarFramed(TCustomdxBarControl* ABar) const override;
  HBRUSH GetBkBrush(TCustomdxBarControl* ABar) const override;
  HBRUSH GetToolbarBkBrush(TCustomdxBarControl* ABar) const override { return GetBkBrush(ABar); }
  HBRUSH GetHighlightBrush(TCustomdxBarControl* ABar) const override;
  int32_t GetDropDownButtonWidth(TCustomdxBarControl* ABar, HDC DC, int32_t AZeroWidth) const override;
  int32_t GetEditHeightExtra() const override;
  bool AllowsFloatingDragByCaption() const override { return true; }
  bool IsQuickCustomizingSupported() const override { return true; }
  bool IsQuickPopupAligned() const override { return true; }
  int32_t GetSeparatorMargin(TCustomdxBarControl* ABar) const override;
  int32_t GetToolbarSeparatorSize(TCustomdxBarControl* ABar, bool AHorizontal) const override;
  int32_t GetBorderThickness() const override { return 0; }
  bool FillsCaptionBackground() const override { return true; }
  SIZE GetCaptionButtonSize() const override;
  RECT GetMarkArea(TCustomdxBarControl* ABar) const override;
  SIZE GetSizeGripSize(TdxBarManager* ABarManager) const override;
  int32_t GetButtonExtraHeight() const override;
  int32_t GetButtonExtraWidth() const override { return GetButtonExtraHeight(); }
  void AdjustMenuItemHeight(int32_t& AHeight) const override { AHeight += 1; }
  int32_t GetComboButtonGap() const override { return 0; }
  int32_t GetMenuSeparatorSize() const override;
  int32_t GetMenuBottomMargin() const override { return 1; }
  RECT GetMenuContentRect(TCustomdxBarControl* AMenu, int32_t* ATopLimit, int32_t& ABottomLimit) const override;
  void AdjustMenuSize(TCustomdxBarControl* AMenu, SIZE& ASize) const override;
  // Edits: the Flat style's inner edit and combo lines, the themed edit colours, the Flat list frame.
  uint32_t GetEditStyle() const override;
  void SetEditMargins(HWND AEdit) const override;
  void SelectEditText(HWND AEdit, bool ANotify) const override;
  void AdjustEditTextRect(RECT& R) const override { R.top += 2; }
  void DrawEditText(TdxBarItemControl* AItem, HDC DC, const RECT& R) const override;
  void DrawComboLine(TCanvas* ACanvas, const RECT& R, const String& AText, bool AInEditPart) const override;
  int32_t GetDropDownListFrameSize() const override { return 2; }
  void DrawDropDownListFrame(HDC DC, const RECT& R) const override;
  bool IsDropDownFlat() const override { return true; }
  int32_t GetDropDownGripStripHeight() const override;
  void DrawDropDownNonClient(HWND AWindow, bool ASizeable, int32_t ACorner, RECT& AGripRect, RECT& ACloseRect,
                             bool AHot, bool APressed) const override;
  // Buttons inside items from the theme's parts: the ellipsis and push buttons, spin halves, progress bars.
  void DrawEllipsisButton(TdxBarItemControl* AItem, HDC DC, bool APressed, bool AHot, RECT& AInner,
                          const RECT& R) const override;
  void DrawTextButton(TdxBarItemControl* AItem, HDC DC, bool APressed, const String& ACaption,
                      const RECT& R) const override;
  void DrawSpinButton(TdxBarItemControl* AItem, HDC DC, bool APressed, int32_t APressedHalf, int32_t AHalf, bool AHot,
                      int32_t ASplitOffset, int32_t AArrowSize, const RECT& R) const override;
  void DrawSpinSeparator(TdxBarItemControl* AItem, HDC DC, RECT& R) const override;
  TColor GetHotColor() const override;
  int32_t GetSpinButtonWidth() const override;
  void DrawProgress(TdxBarItemControl* AItem, HDC DC, int32_t AMin, int32_t AMax, int32_t APosition, bool ASolid,
                    int32_t AOrientation, TColor AColor, const RECT& R) const override;
  int32_t GetSubMenuOffset() const override { return 1; }
  void GetMenuItemBrush(TCustomdxBarControl* ABar, HBRUSH& AIo) const override { AIo = GetMenuBkBrush(ABar); }
  HBRUSH GetMenuBkBrush(TCustomdxBarControl* ABar) const override;
  int32_t GetEditCaptionWidth(TdxBarItemControl*, int32_t AWidth) const override { return AWidth + 11; }
  int32_t GetDetachCaptionHeight(TCustomdxBarControl* ABar) const override { return DetachStripHeight(ABar) + 1; }
  void AdjustDetachCaptionRect(TCustomdxBarControl* ABar, RECT& R) const override { (void)ABar, InflateRect(&R, -2, -2); }

  // ---- drawing
  void DrawGlyphFrame(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                      const TdxBarPaintFlags& AFlags) const override;
  void DrawGlyph(TdxBarItemControl* AItem, HDC DC, HBRUSH ABrush, bool AGlyphFits, const RECT& ACell,
                 const RECT& AGlyphRect, TBitmap* AGlyph, TCustomImageList* AImages, int32_t AImageIndex,
                 const TdxBarPaintFlags& AFlags) const override;
  void DrawCheckTick(TdxBarItemControl* AItem, HDC DC, int32_t AScale, int32_t ATop, int32_t ALeft) const override;
  HBRUSH GetButtonFaceBrush(TdxBarItemControl* AItem, const TdxBarPaintFlags& AFlags) const override;
  void DrawButtonArrowPart(TdxBarItemControl* AItem, HDC DC, const RECT& R, HBRUSH ABrush, int32_t ATextColor,
                           bool AHot, bool APressed, bool ADroppedDown, bool ADropDownEnabled, bool AHasMenu,
                           int32_t AKind) const override;
  void OffsetPressedContent(TdxBarItemControl* AItem, bool APressed, RECT& R) const override;
  void OffsetPressedText(TdxBarItemControl* AItem, bool APressed, RECT& R) const override;
  void DrawDropDownButton(TdxBarItemControl* AItem, HDC DC, const RECT& R, bool AHot, bool ADroppedDown,
                          bool AEnabled) const override;
  void DrawSeparator(TCustomdxBarControl* ABar, HDC DC, bool AHorizontal, HBRUSH ABrush, const RECT& R) const override;
  void DrawMarkBackground(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawMarkContents(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawSizeGripGlyph(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawDockedBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawFloatingFrame(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, int32_t ABorderWidth,
                         const RECT& R) const override;
  void DrawCloseButton(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawMDIButton(TCustomdxBarControl* ABar, int32_t AKind, const RECT& R, HDC DC, bool ADown,
                     bool AHot) const override;
  void FillFrameRect(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  // Docks: the Rebar background with a light line before and a dark line after each row, kept in the
  // dock's picture.
  void DrawDockBackground(TdxDockControl* ADock, HDC DC, TColor AColor, TBitmap* ABitmap, const RECT& R,
                          const RECT& AOrigin) const override;
  void DrawToolbarBackground(TCustomdxBarControl* ABar, HDC DC, TColor AColor, HBRUSH ABrush, const RECT& R,
                             const RECT& AOrigin) const override;
  void DrawItemCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot, bool AGlyphColumn,
                       bool ADown) const override;
  void DrawButtonEdge(TdxBarItemControl* AItem, HDC DC, RECT& R) const override;
  void DrawEditFrame(TdxBarItemControl* AItem, HDC DC, RECT& R, bool AHot) const override;
  void DrawEditCaption(TdxBarItemControl* AItem, HDC DC, RECT& R, const String& ACaption, bool AHot) const override;
  void DrawMenuFrame(TCustomdxBarControl* ABar, HDC DC, const RECT& R) const override;
  void DrawMenuBorder(TCustomdxBarControl* ABar, HDC DC, HBRUSH ABrush, const RECT& R) const override;
  void DrawMenuSeparator(TCustomdxBarControl* AMenu, TdxBarItemControl* ALine, HDC DC, const RECT& R,
                         int32_t AEdgeExtension) const override;
};
