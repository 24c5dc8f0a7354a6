/*
 * Gives control code one interface for drawing the parts of a control and for asking a look which
 * colours and sizes to use. The base class has a body for each operation, and a look overrides
 * those where it differs. Standard, flat and ultra-flat extend the base directly, Office11 extends
 * ultra-flat and the themed look extends standard, so an operation a look leaves out falls back
 * along that chain. Larger parts are split into smaller virtual steps such as frame, interior,
 * content and mark. Callers take a size from an extent or width operation, then pass the resulting
 * rectangle to the matching paint operation.
 */
#pragma once
// The look-and-feel painters: one stateless constant object per look (standard, flat, ultra-flat, Office11,
// native themed) whose virtual operations draw every element of the suite's controls and answer their
// default colours and sizes. A "painter class" is a pointer to the look's single instance; controls keep
// that pointer (from their look-and-feel settings) and call the operations on it. The shared pictures the
// painters draw from (radio buttons, indicator glyphs, pin pictures, scroll-track patterns) live here too.
//
// The operations stand in the interface's fixed order; descendants override by it and other libraries call
// by it, so new operations are appended, never inserted or renamed.

#include <cstdint>
#include <vector>

#include "forms/Graphics.h"
#include "rtl/Classes.h"
#include "rtl/UITypes.h"
#include "rtl/Units.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/dxUxTheme.h"

// Declared forward because this header handles image lists purely through pointers; code that
// calls their members needs the full definition as well.
class TImageList;

// ---- types of the interface ------------------------------------------------------------------------------
enum TcxLookAndFeelKind : uint8_t { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };
// The macro names the enumerators again in declaration order, as do the other RTL_ENUM lines
// below. A value added to an enum has to be added to its RTL_ENUM line too, or the two lists
// disagree.
RTL_ENUM(TcxLookAndFeelKind, lfFlat, lfStandard, lfUltraFlat, lfOffice11)

enum TcxButtonState : uint8_t { cxbsDefault, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled };
// The first value is cxbsDefault, so a zero-initialised state means the default button and not the
// normal one. ButtonThemeState keeps the numbers of the other four, normal 1 to disabled 4, and
// moves cxbsDefault from 0 to 5.
RTL_ENUM(TcxButtonState, cxbsDefault, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled)

enum TcxCheckBoxState : uint8_t { cbsUnchecked, cbsChecked, cbsGrayed };
// A check box has three states, but PaintCheckInterior takes a plain bool. Code that goes from one
// to the other has to express cbsGrayed through the state and the mark colour, because the bool
// cannot carry it.
RTL_ENUM(TcxCheckBoxState, cbsUnchecked, cbsChecked, cbsGrayed)

enum TcxPainterStyle : uint8_t { psFlat, psStandard, psUltraFlat, psNative, psOffice11 };
// Do not cast a style to TcxLookAndFeelKind, because the two orders part after the third value.
// psNative is 3, which as a kind would read as lfOffice11, and psOffice11 is 4, which is past the
// last kind. StyleToLookAndFeelKind does the mapping.
RTL_ENUM(TcxPainterStyle, psFlat, psStandard, psUltraFlat, psNative, psOffice11)

enum TcxPainterArrowDirection : uint8_t { padUp, padDown, padLeft, padRight };
RTL_ENUM(TcxPainterArrowDirection, padUp, padDown, padLeft, padRight)

enum TcxScrollPart : uint8_t { spNone, spLineUp, spLineDown, spThumb, spPageUp, spPageDown };
// The names are those of a vertical bar, and there are no left or right values. A horizontal bar
// uses the same parts with AHorizontal set, so spLineUp then stands for the button at its start.
RTL_ENUM(TcxScrollPart, spNone, spLineUp, spLineDown, spThumb, spPageUp, spPageDown)

enum TcxIndicatorImage : uint8_t { iiNone, iiArrow, iiEdit, iiInsert, iiMultiDot, iiMultiArrow };
// The ordinals are not image indexes. iiNone takes 0, so iiMultiArrow is 5, while a list of five
// glyphs ends at index 4; an item without a picture has to be sorted out before the list is used.
RTL_ENUM(TcxIndicatorImage, iiNone, iiArrow, iiEdit, iiInsert, iiMultiDot, iiMultiArrow)

enum TcxAlignmentVert : uint8_t { vaTop, vaBottom, vaCenter };
// The centre value comes last, not between top and bottom, so positions must not be worked out
// from the ordinals.
RTL_ENUM(TcxAlignmentVert, vaTop, vaBottom, vaCenter)

// A caller's own background drawing; true means it drew, and the painter skips its fill.
using TcxDrawBackgroundEvent = FuncEvent<bool, TcxCanvas*, const RECT&>;

// The look a painter style stands for; the native style maps to the standard look.
TcxLookAndFeelKind StyleToLookAndFeelKind(TcxPainterStyle AStyle);

// The three corners of an arrow filling R (see the painters' .cpp for the arithmetic). With AProportional
// R is first made a centred square.
void GetArrowPoints(const RECT& R, TcxPainterArrowDirection ADirection, bool AProportional, POINT (&APoints)[3]);
// Returns the points by value, which costs a heap allocation per call. The overload above fills
// the caller's array, and its reference parameter makes the compiler reject an array that does not
// have exactly three elements.
std::vector<POINT> GetArrowPoints(const RECT& R, TcxPainterArrowDirection ADirection, bool AProportional);

// The suite's canvas text flags for the header-like alignment arguments.
uint32_t cxAlignmentFlags(TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis);

// Declared ahead of its definition so that the pointer alias below can name it.
class TcxCustomLookAndFeelPainter;
using TcxCustomLookAndFeelPainterClass = const TcxCustomLookAndFeelPainter*;

// ---- the interface ---------------------------------------------------------------------------------------
class TcxCustomLookAndFeelPainter {
public:
  // Static, so it is chosen by the class named in the call and not by the object. The pointer is
  // to a shared const object: holders compare it or call through it, but do not delete it.
  static const TcxCustomLookAndFeelPainter* Instance();
  // The destructor and ClassName stand before the numbered groups. They are virtual as well, so
  // moving either would shift the operations that follow.
  virtual ~TcxCustomLookAndFeelPainter() = default;
  // Returns a string literal, valid for the life of the program and never to be freed. The five
  // looks below all override it; a new look that leaves it out would report its parent's name.
  virtual const char* ClassName() const { return "TcxCustomLookAndFeelPainter"; }

  // 1. content and bounds
  virtual void PaintDownArrowGlyph(TcxCanvas* ACanvas, const RECT& R, TColor AColor) const;
  // One signature serves header and footer parts, told apart by AIsFooter, so an override changes
  // both. R is the whole part and ATextR the place for the text. The background event has no
  // default here, so a caller without one must pass nullptr explicitly.
  virtual void PaintPartContent(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxButtonState AState,
                                TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis,
                                const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                                const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsFooter) const;
  // No look below overrides this or the text bounds that follow. Footer cells can therefore differ
  // between looks only through the virtual values that the shared bodies ask for.
  virtual RECT GetFooterCellContentBounds(const RECT& R) const;
  virtual RECT GetFooterCellTextBounds(const RECT& R) const;
  // Lets code that holds just a painter pointer learn which look it has. The five looks below all
  // answer for themselves; without its override the themed look would report the standard style
  // and Office11 the ultra-flat one.
  virtual TcxPainterStyle PainterStyle() const;

  // 2. default colours
  virtual TColor DefaultColor05() const;
  // The number in a name such as this is the operation's place in the interface, counting
  // PaintDownArrowGlyph as 0 and leaving out the destructor and ClassName. PainterStyle is 4,
  // DefaultColor05 is 5 and this one 6; DefaultContentColor is 17 and DefaultHeaderTextColor 30,
  // which makes the next one DefaultColor31. An operation inserted earlier would make the later
  // numbers wrong.
  virtual TColor DefaultColor06() const;
  virtual TColor DefaultColor07() const;
  virtual TColor DefaultColor08() const;
  virtual TColor DefaultColor09() const;
  virtual TColor DefaultColor10() const;
  virtual TColor DefaultColor11() const;
  virtual TColor DefaultColor12() const;
  virtual TColor DefaultColor13() const;
  virtual TColor DefaultColor14() const;
  virtual TColor DefaultColor15() const;
  virtual TColor DefaultColor16() const;
  virtual TColor DefaultContentColor() const;
  // No look below overrides the content colours, nor those for grid lines, inactive items, preview
  // text, row separators or selection. A change to one of these base bodies therefore shows in all
  // the looks at once.
  virtual TColor DefaultContentTextColor() const;
  virtual TColor DefaultFilterBoxColor() const;
  virtual TColor DefaultFilterBoxTextColor() const;
  virtual TColor DefaultDetailFrameColor() const;
  virtual TColor DefaultFooterColor() const;
  virtual TColor DefaultFooterTextColor() const;
  virtual TColor DefaultGridLineColor() const;
  virtual TColor DefaultGroupColor() const;
  virtual TColor DefaultGroupTextColor() const;
  virtual TColor DefaultGroupByBoxColor() const;
  virtual TColor DefaultGroupByBoxTextColor() const;
  virtual TColor DefaultHeaderColor() const;
  virtual TColor DefaultHeaderTextColor() const;
  virtual TColor DefaultColor31() const;
  virtual TColor DefaultColor32() const;
  virtual TColor DefaultInactiveColor() const;
  virtual TColor DefaultInactiveTextColor() const;
  virtual TColor DefaultPreviewTextColor() const;
  virtual TColor DefaultRowSeparatorColor() const;
  virtual TColor DefaultColor37() const;
  virtual TColor DefaultDateNavigatorSelectionColor() const;
  // Background and text colours come from separate operations, so a look that changes one should
  // check the other for contrast. Office11 overrides both halves of this pair.
  virtual TColor DefaultDateNavigatorSelectionTextColor() const;
  virtual TColor DefaultColor40() const;
  virtual TColor DefaultColor41() const;
  virtual TColor DefaultColor42() const;
  virtual TColor DefaultColor43() const;
  // Overridden by standard, flat, ultra-flat and the themed look. Office11 does not override it
  // and so answers with the ultra-flat colour.
  virtual TColor DefaultColor44() const;
  virtual TColor DefaultColor45() const;
  virtual TColor DefaultSelectionColor() const;
  virtual TColor DefaultSelectionTextColor() const;
  virtual TColor DefaultColor48() const;
  virtual TColor DefaultTabColor() const;
  virtual TColor DefaultTabTextColor() const;
  virtual TColor DefaultTabsBackgroundColor() const;

  // 3. arrows
  virtual void PaintArrow(TcxCanvas* ACanvas, const RECT& R, TcxPainterArrowDirection ADirection,
                          TColor AColor) const;
  // Of the looks below, the themed one alone replaces this and PaintFilledButton. PaintArrow and
  // PaintStateArrow are replaced by none, so the bare arrow shape is common to them all.
  virtual void PaintArrowButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                TcxPainterArrowDirection ADirection, bool AAsButton) const;
  virtual void PaintFilledButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const;
  virtual void PaintStateArrow(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                               TcxPainterArrowDirection ADirection) const;

  // 4. control border
  virtual int32_t ControlBorderWidth() const;
  // Draws in the space that ControlBorderWidth reserves. A control lays out its inside from that
  // width, so a look that paints a thicker border must also answer a larger width, or the border
  // and the content overlap.
  virtual void PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const;

  // 5. buttons
  virtual int32_t ButtonFrameWidth(TcxButtonState AState = cxbsNormal) const;
  virtual TColor ButtonFaceColor(TcxButtonState AState) const;
  // Takes the canvas as well as the button rectangle, unlike the other bounds operations of the
  // interface, so an override may measure on it. Ultra-flat and the themed look answer their own
  // bounds.
  virtual RECT GetButtonFocusBounds(TcxCanvas* ACanvas, const RECT& R) const;
  // Returns a RECT used as four separate side widths, not as a position. A button inside a row can
  // so have other widths at its left and right than one at the end, which the single number of
  // ButtonFrameWidth cannot express.
  virtual RECT GetButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const;
  virtual int32_t ButtonCaptionOffset() const;
  // Neither this nor ButtonCaptionOffset is told the button's state, so the caller has to decide
  // when the press shift applies.
  virtual int32_t ButtonCaptionPressShift() const;
  virtual TColor ButtonGlyphColor(TcxButtonState AState) const;
  // Maps one button state to another before the glyph is drawn, so a look can show the glyph in a
  // state other than that of the face. Ultra-flat overrides it and Office11 inherits that mapping.
  virtual TcxButtonState ButtonGlyphState(TcxButtonState AState) const;
  virtual void PaintButton(TcxCanvas* ACanvas, const RECT& R, const String& ACaption, TcxButtonState AState,
                           bool AWithFrame = true, TColor ABkColor = clDefault, TColor ATextColor = clDefault) const;
  // Takes the same count and index as GetButtonGroupFrameWidths. Pass the same pair to both, or
  // the painted frame will not agree with the widths used for layout.
  virtual void PaintEmptyButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState, int32_t AButtonCount,
                                int32_t AButtonIndex, TColor AFrameColor) const;
  virtual void PaintButtonFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const;
  // Takes active and hot as two flags and no TcxButtonState, so this frame cannot be told of a
  // pressed or disabled button.
  virtual void PaintFlatButtonFrame(TcxCanvas* ACanvas, const RECT& R, bool AActive, bool AHot) const;

  // 6. expand buttons
  virtual void PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) const;
  // Tells the caller in which order to paint, so a painter that changes its answer also changes
  // what ends up on top. Office11 and the themed look override it.
  virtual bool ExpandButtonDrawnFirst() const;
  virtual void PaintGroupExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TcxButtonState AState) const;
  // Frame and fill colours are required here, while PaintExpandButton lets its colour default to
  // clDefault.
  virtual void PaintPlainExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AFrameColor,
                                      TColor AFillColor) const;
  virtual int32_t ExpandButtonExtent() const;
  virtual int32_t GroupExpandButtonExtent() const;
  // Tells a control whether a move of the mouse over a button needs a repaint. Ultra-flat and the
  // themed look override it, and Office11 takes the ultra-flat answer.
  virtual bool ButtonsTrackHot() const;
  // Hit testing is asked of the painter, not worked out from R by the caller, because the drawn
  // button need not fill R. The themed look has its own test, which has to stay in step with what
  // its PaintGroupExpandButton draws.
  virtual bool IsPointOnGroupExpandButton(const RECT& R, POINT P) const;
  virtual int32_t SmallExpandButtonExtent() const;

  // 7. check box and radio button
  virtual int32_t CheckFrameWidth() const;
  // Asked separately from the interior so that a look can change the face alone, as Office11 does.
  virtual TColor CheckFaceColor(TcxButtonState AState) const;
  virtual void PaintCheckInterior(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState, bool AChecked,
                                  TColor AMarkColor) const;
  virtual void PaintCheckFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const;
  // No look below overrides the whole check box. They differ through its parts: the frame, the
  // interior, the face colour and the frame width. A change to this body reaches them all.
  virtual void PaintCheckBox(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                             TcxCheckBoxState ACheckState) const;
  // Takes a corner point and no rectangle, so the caller cannot stretch the button; its size comes
  // from the picture. The themed look replaces it, and the other looks share this body.
  virtual void PaintRadioButton(TcxCanvas* ACanvas, int32_t X, int32_t Y, TcxButtonState AState, bool AChecked,
                                bool AFocused, TColor ABkColor, bool AIsDesigning = false) const;

  // 8. headers
  virtual void PaintHeader(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxBorders ANeighbors,
                           TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignH, TcxAlignmentVert AAlignV,
                           bool AMultiLine, bool AEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                           TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr,
                           bool AIsLast = false) const;
  // Takes the arguments of PaintHeader without AIsLast. Ultra-flat overrides this one, while
  // Office11 and the themed look override PaintHeader.
  virtual void PaintHeaderSimple(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxBorders ANeighbors,
                                 TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignH,
                                 TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis, const String& AText,
                                 TFont* AFont, TColor ATextColor, TColor ABkColor,
                                 const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const;
  // ANeighbors and ABorders are two separate sets, the sides where another cell adjoins and the
  // sides to be drawn. A frame can so treat an inner edge differently from an outer one.
  virtual void PaintHeaderFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ANeighbors, TcxBorders ABorders) const;
  virtual void PaintHeaderPressed(TcxCanvas* ACanvas, const RECT& R) const;
  // Sections of a header control have their own operations beside PaintHeader, with frame, content
  // and text as smaller steps. Ultra-flat replaces the frame and content steps, while Office11 and
  // the themed look replace the whole.
  virtual void PaintHeaderControlSection(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                         TcxBorders ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                         TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                                         bool AEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                                         TColor ABkColor) const;
  virtual void PaintHeaderControlSectionFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                              TcxButtonState AState) const;
  virtual void PaintHeaderControlSectionContent(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR,
                                                TcxButtonState AState, TAlignment AAlignH, TcxAlignmentVert AAlignV,
                                                bool AMultiLine, bool AEndEllipsis, const String& AText,
                                                TFont* AFont, TColor ATextColor, TColor ABkColor) const;
  // Takes no background colour and no separate text rectangle, so the background must be painted
  // before the text and R must already be the text area.
  virtual void PaintHeaderControlSectionText(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                             TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                                             bool AEndEllipsis, const String& AText, TFont* AFont,
                                             TColor ATextColor) const;
  // The mark should keep to the size that SortingMarkExtent answers, because callers can reserve
  // no more room than they are told of.
  virtual void PaintSortingMark(TcxCanvas* ACanvas, const RECT& R, bool AAscendingSorting) const;
  // Being given the neighbours lets a look leave out a side that the adjoining cell draws, which
  // avoids a double line between the two.
  virtual TcxBorders HeaderFrameSides(TcxBorders ANeighbors) const;
  virtual int32_t HeaderFrameWidth() const;
  // Neither this nor GetHeaderContentBounds is overridden below. A look changes its header
  // geometry through HeaderFrameSides and HeaderFrameWidth.
  virtual RECT GetHeaderDrawBounds(const RECT& R, TcxBorders ANeighbors, TcxBorders ABorders) const;
  virtual RECT GetHeaderContentBounds(const RECT& R, TcxBorders ABorders) const;
  // Whether a header row paints its cells before its own background: True except in the themed look, which
  // paints the background first.
  virtual bool HeaderDrawCellsFirst() const;
  // Takes a height that was already measured and no font, so the caller must measure the header's
  // font first.
  virtual int32_t HeaderHeight(int32_t AFontHeight) const;
  virtual int32_t HeaderControlSectionFrameWidth(TcxButtonState AState) const;
  virtual RECT GetHeaderControlSectionTextBounds(const RECT& R, TcxButtonState AState) const;
  virtual RECT GetHeaderControlSectionContentBounds(const RECT& R, TcxButtonState AState) const;
  // Needs a canvas because the width depends on measuring AText in AFont, unlike HeaderHeight,
  // which works from a number alone.
  virtual int32_t HeaderWidth(TcxCanvas* ACanvas, TcxBorders ABorders, const String& AText, TFont* AFont) const;
  virtual bool HeaderHotTracking() const;
  virtual POINT SortingMarkAreaSize() const;
  // SortingMarkAreaSize is the room set aside for the mark and this is the mark itself. Looks
  // override just this one, so an enlarged mark still has to fit the shared area.
  virtual POINT SortingMarkExtent() const;

  // 9. footers
  virtual void PaintFooterCell(TcxCanvas* ACanvas, const RECT& R, TAlignment AAlignH, TcxAlignmentVert AAlignV,
                               bool AMultiLine, const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                               const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const;
  virtual TcxBorders FooterFrameSides() const;
  virtual int32_t FooterFrameWidth() const;
  // Separate from FooterFrameWidth: one is for the frame of the whole footer, the other for the
  // frame of a single cell. FooterCellSpacing adds the gap between cells.
  virtual int32_t FooterCellFrameWidth() const;
  virtual int32_t FooterCellSpacing() const;
  // Whether a footer row paints its cells before its own background: True except in the themed look.
  virtual bool FooterDrawCellsFirst() const;
  virtual TColor FooterSeparatorColor() const;
  virtual int32_t FooterSeparatorWidth() const;
  virtual void PaintFooterFrame(TcxCanvas* ACanvas, const RECT& R) const;
  virtual void PaintFooterCellFrame(TcxCanvas* ACanvas, const RECT& R) const;
  virtual void PaintFooterSeparator(TcxCanvas* ACanvas, const RECT& R) const;

  // 10. filter and small buttons
  virtual void PaintFilterCheckBox(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                   TcxCheckBoxState ACheckState) const;
  // Goes with SmallCloseButtonExtent, which ultra-flat and the themed look override.
  // PaintCloseCross sizes its cross by the same operation, so the button and the cross change size
  // together.
  virtual void PaintSmallCloseButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const;
  virtual void PaintFilterDropDownButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                         bool AIsFilterActive) const;
  // This and the other extents come back as a POINT that holds a width in x and a height in y, not
  // a position.
  virtual POINT CheckBoxExtent() const;
  virtual POINT SmallCloseButtonExtent() const;
  virtual POINT FilterDropDownButtonExtent() const;
  virtual int32_t FilterActiveShown() const;
  virtual POINT PartExtent125() const;
  // The numbering by place continues here: FilterActiveShown is 124, PartExtent125 is 125 and this
  // one 126. PinButtonExtent, which has no number in its name, is 128.
  virtual POINT PartExtent126() const;
  virtual POINT PartExtent127() const;
  virtual POINT PinButtonExtent() const;
  virtual POINT PartExtent129() const;
  virtual void PaintSymbolButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const;
  virtual void PaintButtonSymbol(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const;
  virtual void PaintPinButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState, bool APinned,
                              TColor ABkColor) const;

  // 11. tabs
  virtual void PaintTab(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders, const String& AText,
                        TcxButtonState AState, bool AVertical, TFont* AFont, TColor ATextColor,
                        TColor ABkColor) const;
  // ASide is a single side and ABorders a set of sides, so one call paints one edge of a tab while
  // still being told which edges the tab has.
  virtual void PaintTabFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorder ASide, TcxBorders ABorders,
                             bool AVertical) const;
  virtual void PaintTabsRoot(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) const;
  // Non-zero when the painter draws whole tabs through PaintTab; zero lets the caller compose a tab from
  // PaintTabFrame and its own fill.
  virtual int32_t DrawsWholeTab(bool AVertical) const;
  // Non-zero when tabs show the hot state under the mouse.
  virtual int32_t TabTracksMouse(bool AVertical) const;
  // The width may depend on AVertical, so ask with the same flag that is later passed to
  // PaintTabFrame, or the frame and the space left for it disagree.
  virtual int32_t TabFrameWidth(bool AVertical) const;

  // 12. indicator, scroll bar, month header, splitters
  virtual void PaintIndicatorItem(TcxCanvas* ACanvas, const RECT& R, TcxIndicatorImage AKind, TColor ABkColor,
                                  const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const;
  // Same arguments as PaintIndicatorItem. Of the two, the themed look overrides only the other
  // one, so this variant is the same in every look.
  virtual void PaintIndicatorItemSimple(TcxCanvas* ACanvas, const RECT& R, TcxIndicatorImage AKind,
                                        TColor ABkColor,
                                        const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const;
  // Whether the indicator column paints its items before its own background; True in every look.
  virtual bool IndicatorDrawItemsFirst() const;
  // Paints one part per call, so a whole bar takes several calls, each with its own rectangle and
  // state. That lets the pressed arrow differ from the rest of the bar.
  virtual void PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R, TcxScrollPart APart,
                                  TcxButtonState AState) const;
  // AArrows and AArrowIndent have the meaning given at PaintMonthArrows below. Flat and ultra-flat
  // keep this body, while standard, Office11 and the themed look have their own.
  virtual void PaintMonthHeader(TcxCanvas* ACanvas, const RECT& R, const String& AText, TcxBorders ANeighbors,
                                const TcxViewParamsRec& AViewParams, int32_t AArrows, int32_t AArrowIndent,
                                const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const;
  virtual void PaintSplitterFrame(TcxCanvas* ACanvas, const RECT& R) const;
  // The last operation of the shared interface, at place 145 in the numbering. Operations added by
  // a descendant start at 146.
  virtual void PaintSchedulerSplitterFrame(TcxCanvas* ACanvas, const RECT& R, const TcxViewParamsRec& AViewParams,
                                           bool AHorizontal) const;

  // ---- shared drawing steps (not overridden) --------------------------------------------------------------
  // The sorting triangle of SortingMarkExtent's size, lit edges up and left.
  void PaintSortTriangle(TcxCanvas* ACanvas, const RECT& R, TColor AShadowColor, TColor AHighlightColor,
                         bool AAscending) const;
  // A two-pixel-wide cross sized by SmallCloseButtonExtent.
  void PaintCloseCross(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState, TColor AColor) const;
  // Minus when expanded, plus when collapsed, centred in R.
  void PaintExpandMark(TcxCanvas* ACanvas, const RECT& R, TColor AColor, bool AExpanded) const;
  // Two chevrons, pointing up when expanded.
  void PaintGroupExpandMark(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TcxButtonState AState) const;
  // The tick of a check box interior R.
  void PaintCheckMark(TcxCanvas* ACanvas, const RECT& R, TColor AColor) const;
  // Arrows: 1 left, 2 right, 3 both.
  void PaintMonthArrows(TcxCanvas* ACanvas, const RECT& R, int32_t AArrows, int32_t AArrowIndent,
                        TColor AColor) const;
  // Not virtual, like the other shared steps, so a look cannot replace it through a base pointer;
  // a member of the same name in a descendant would merely hide it.
  void PaintIndicatorImage(TcxCanvas* ACanvas, const RECT& R, TcxIndicatorImage AKind) const;

protected:
  // Protected, so that outside code cannot construct a painter of its own and goes through
  // Instance instead.
  TcxCustomLookAndFeelPainter() = default;
};

// Also the base of the themed look, so a body changed here changes that look wherever it has no
// override of its own: the button frame, header frame, footer cell frame and button symbol, for
// example.
class TcxStandardLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  // Hides the base function and returns the more exact type. TcxCustomLookAndFeelPainter::Instance
  // names the base painter, not this one.
  static const TcxStandardLookAndFeelPainter* Instance();
  const char* ClassName() const override { return "TcxStandardLookAndFeelPainter"; }

  TcxPainterStyle PainterStyle() const override;
  TColor DefaultColor44() const override;
  int32_t ControlBorderWidth() const override;
  void PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const override;
  // The default is repeated from the base because C++ takes default arguments from the static type
  // of the pointer, not from the object. A call through TcxCustomLookAndFeelPainterClass uses the
  // base's cxbsNormal; a different default here would make the same call give two answers.
  int32_t ButtonFrameWidth(TcxButtonState AState = cxbsNormal) const override;
  int32_t ButtonCaptionOffset() const override;
  int32_t ButtonCaptionPressShift() const override;
  void PaintButtonFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) const override;
  // Standard overrides this, and the themed look then replaces it again. Flat, ultra-flat and
  // Office11 use the base body.
  void PaintGroupExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TcxButtonState AState) const override;
  int32_t ExpandButtonExtent() const override;
  void PaintCheckFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintHeaderFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ANeighbors, TcxBorders ABorders) const override;
  void PaintHeaderControlSectionFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                      TcxButtonState AState) const override;
  void PaintSortingMark(TcxCanvas* ACanvas, const RECT& R, bool AAscendingSorting) const override;
  int32_t HeaderFrameWidth() const override;
  int32_t HeaderControlSectionFrameWidth(TcxButtonState AState) const override;
  // PaintSortTriangle takes its size from this virtual call, so a changed extent also resizes the
  // triangle that the shared step draws for this look.
  POINT SortingMarkExtent() const override;
  int32_t FooterFrameWidth() const override;
  int32_t FooterCellFrameWidth() const override;
  int32_t FooterCellSpacing() const override;
  void PaintFooterFrame(TcxCanvas* ACanvas, const RECT& R) const override;
  void PaintFooterCellFrame(TcxCanvas* ACanvas, const RECT& R) const override;
  void PaintFilterDropDownButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                 bool AIsFilterActive) const override;
  void PaintButtonSymbol(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintTabFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorder ASide, TcxBorders ABorders,
                     bool AVertical) const override;
  void PaintTabsRoot(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) const override;
  int32_t TabFrameWidth(bool AVertical) const override;
  void PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R, TcxScrollPart APart,
                          TcxButtonState AState) const override;
  void PaintMonthHeader(TcxCanvas* ACanvas, const RECT& R, const String& AText, TcxBorders ANeighbors,
                        const TcxViewParamsRec& AViewParams, int32_t AArrows, int32_t AArrowIndent,
                        const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const override;
  void PaintSchedulerSplitterFrame(TcxCanvas* ACanvas, const RECT& R, const TcxViewParamsRec& AViewParams,
                                   bool AHorizontal) const override;

protected:
  TcxStandardLookAndFeelPainter() = default;
  // The frame of a scroll-bar arrow or thumb (a pressed arrow sinks).
  void PaintScrollBarButtonFrame(TcxCanvas* ACanvas, RECT R, bool APressedArrow) const;
};

// Extends the base and not the standard look, so a change to standard does not reach it. It
// overrides the same operations as standard except PaintGroupExpandButton,
// HeaderControlSectionFrameWidth and PaintMonthHeader, which stay with the base.
class TcxFlatLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  static const TcxFlatLookAndFeelPainter* Instance();
  const char* ClassName() const override { return "TcxFlatLookAndFeelPainter"; }

  TcxPainterStyle PainterStyle() const override;
  TColor DefaultColor44() const override;
  int32_t ControlBorderWidth() const override;
  void PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const override;
  // Keep this width in step with what PaintButtonFrame draws, since button layout can rely on the
  // number alone. The same holds for the other width and frame pairs of this class.
  int32_t ButtonFrameWidth(TcxButtonState AState = cxbsNormal) const override;
  int32_t ButtonCaptionOffset() const override;
  int32_t ButtonCaptionPressShift() const override;
  void PaintButtonFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) const override;
  int32_t ExpandButtonExtent() const override;
  void PaintCheckFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintHeaderFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ANeighbors, TcxBorders ABorders) const override;
  void PaintHeaderControlSectionFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                      TcxButtonState AState) const override;
  void PaintSortingMark(TcxCanvas* ACanvas, const RECT& R, bool AAscendingSorting) const override;
  int32_t HeaderFrameWidth() const override;
  POINT SortingMarkExtent() const override;
  int32_t FooterFrameWidth() const override;
  int32_t FooterCellFrameWidth() const override;
  int32_t FooterCellSpacing() const override;
  void PaintFooterFrame(TcxCanvas* ACanvas, const RECT& R) const override;
  void PaintFooterCellFrame(TcxCanvas* ACanvas, const RECT& R) const override;
  void PaintFilterDropDownButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                 bool AIsFilterActive) const override;
  void PaintButtonSymbol(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintTabFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorder ASide, TcxBorders ABorders,
                     bool AVertical) const override;
  void PaintTabsRoot(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) const override;
  int32_t TabFrameWidth(bool AVertical) const override;
  void PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R, TcxScrollPart APart,
                          TcxButtonState AState) const override;
  void PaintSchedulerSplitterFrame(TcxCanvas* ACanvas, const RECT& R, const TcxViewParamsRec& AViewParams,
                                   bool AHorizontal) const override;

protected:
  TcxFlatLookAndFeelPainter() = default;
};

// Parent of the Office11 look as well. Before changing a body here, check whether Office11
// overrides it; where it does not, both looks change.
class TcxUltraFlatLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  static const TcxUltraFlatLookAndFeelPainter* Instance();
  const char* ClassName() const override { return "TcxUltraFlatLookAndFeelPainter"; }

  TcxPainterStyle PainterStyle() const override;
  TColor DefaultColor11() const override;
  TColor DefaultColor42() const override;
  TColor DefaultColor44() const override;
  int32_t ControlBorderWidth() const override;
  void PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const override;
  int32_t ButtonFrameWidth(TcxButtonState AState = cxbsNormal) const override;
  // Ultra-flat shows state through colour, so it overrides the face colour, the glyph colour and
  // the glyph state, all of which standard and flat leave to the base.
  TColor ButtonFaceColor(TcxButtonState AState) const override;
  RECT GetButtonFocusBounds(TcxCanvas* ACanvas, const RECT& R) const override;
  RECT GetButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const override;
  int32_t ButtonCaptionOffset() const override;
  int32_t ButtonCaptionPressShift() const override;
  TColor ButtonGlyphColor(TcxButtonState AState) const override;
  TcxButtonState ButtonGlyphState(TcxButtonState AState) const override;
  void PaintEmptyButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState, int32_t AButtonCount,
                        int32_t AButtonIndex, TColor AFrameColor) const override;
  void PaintButtonFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintFlatButtonFrame(TcxCanvas* ACanvas, const RECT& R, bool AActive, bool AHot) const override;
  void PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) const override;
  int32_t ExpandButtonExtent() const override;
  bool ButtonsTrackHot() const override;
  void PaintCheckFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  // The one override of PaintHeaderSimple in the family. Office11 inherits it, although it has its
  // own PaintHeader.
  void PaintHeaderSimple(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxBorders ANeighbors,
                         TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignH, TcxAlignmentVert AAlignV,
                         bool AMultiLine, bool AEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                         TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const override;
  void PaintHeaderFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ANeighbors, TcxBorders ABorders) const override;
  void PaintHeaderControlSectionFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders,
                                      TcxButtonState AState) const override;
  void PaintHeaderControlSectionContent(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxButtonState AState,
                                        TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                                        bool AEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                                        TColor ABkColor) const override;
  void PaintSortingMark(TcxCanvas* ACanvas, const RECT& R, bool AAscendingSorting) const override;
  // Overridden along with HeaderFrameWidth and PaintHeaderFrame. The three must agree, or header
  // text is laid out for sides that are not drawn.
  TcxBorders HeaderFrameSides(TcxBorders ANeighbors) const override;
  int32_t HeaderFrameWidth() const override;
  int32_t HeaderControlSectionFrameWidth(TcxButtonState AState) const override;
  POINT SortingMarkExtent() const override;
  TcxBorders FooterFrameSides() const override;
  int32_t FooterFrameWidth() const override;
  int32_t FooterCellFrameWidth() const override;
  int32_t FooterCellSpacing() const override;
  void PaintFooterFrame(TcxCanvas* ACanvas, const RECT& R) const override;
  void PaintFooterCellFrame(TcxCanvas* ACanvas, const RECT& R) const override;
  void PaintFilterDropDownButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                 bool AIsFilterActive) const override;
  POINT SmallCloseButtonExtent() const override;
  POINT PartExtent127() const override;
  void PaintTabFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorder ASide, TcxBorders ABorders,
                     bool AVertical) const override;
  void PaintTabsRoot(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) const override;
  int32_t TabFrameWidth(bool AVertical) const override;
  void PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R, TcxScrollPart APart,
                          TcxButtonState AState) const override;
  void PaintSchedulerSplitterFrame(TcxCanvas* ACanvas, const RECT& R, const TcxViewParamsRec& AViewParams,
                                   bool AHorizontal) const override;

  // appended by the ultra-flat look
  virtual TColor ButtonFrameStateColor(TcxButtonState AState) const;
  // The place numbers run on past the interface: ButtonFrameStateColor is 146, this 147 and
  // HotFrameColor 149. An operation appended to the base class would take 146 and push these on by
  // one, so code built against the old order would call the wrong one.
  virtual TColor FrameColor147() const;
  virtual TColor FrameColor148() const;
  // These four colour operations exist in ultra-flat and its descendants. A plain
  // TcxCustomLookAndFeelPainterClass pointer cannot reach them without a cast to this class.
  virtual TColor HotFrameColor() const;

protected:
  TcxUltraFlatLookAndFeelPainter() = default;
};

// Overrides mainly colours and the parts that need a painting of their own. Check frames, tab
// frames, footer frames, button frame widths and caption offsets come from ultra-flat unchanged.
class TcxOffice11LookAndFeelPainter : public TcxUltraFlatLookAndFeelPainter {
public:
  static const TcxOffice11LookAndFeelPainter* Instance();
  const char* ClassName() const override { return "TcxOffice11LookAndFeelPainter"; }

  // Because PaintPartContent serves both headers and footers, this override changes the two of
  // them in this look, and AIsFooter is what tells them apart.
  void PaintPartContent(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxButtonState AState,
                        TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis,
                        const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                        const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsFooter) const override;
  TcxPainterStyle PainterStyle() const override;
  TColor DefaultColor09() const override;
  TColor DefaultFilterBoxColor() const override;
  TColor DefaultFilterBoxTextColor() const override;
  TColor DefaultFooterColor() const override;
  TColor DefaultFooterTextColor() const override;
  TColor DefaultGroupColor() const override;
  TColor DefaultGroupByBoxColor() const override;
  TColor DefaultGroupByBoxTextColor() const override;
  TColor DefaultHeaderColor() const override;
  TColor DefaultColor31() const override;
  TColor DefaultColor37() const override;
  TColor DefaultDateNavigatorSelectionColor() const override;
  TColor DefaultDateNavigatorSelectionTextColor() const override;
  TColor DefaultColor42() const override;
  TColor DefaultColor43() const override;
  TColor DefaultTabColor() const override;
  TColor DefaultTabsBackgroundColor() const override;
  // The border is painted here, but ControlBorderWidth is still the ultra-flat one, so the drawing
  // has to fit that width.
  void PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const override;
  TColor ButtonFaceColor(TcxButtonState AState) const override;
  TColor ButtonGlyphColor(TcxButtonState AState) const override;
  void PaintButtonFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) const override;
  bool ExpandButtonDrawnFirst() const override;
  void PaintPlainExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AFrameColor,
                              TColor AFillColor) const override;
  int32_t ExpandButtonExtent() const override;
  int32_t SmallExpandButtonExtent() const override;
  TColor CheckFaceColor(TcxButtonState AState) const override;
  void PaintHeader(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxBorders ANeighbors, TcxBorders ABorders,
                   TcxButtonState AState, TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                   bool AEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                   const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr, bool AIsLast = false) const override;
  void PaintHeaderFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorders ANeighbors, TcxBorders ABorders) const override;
  void PaintHeaderControlSection(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxBorders ANeighbors,
                                 TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignH,
                                 TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis, const String& AText,
                                 TFont* AFont, TColor ATextColor, TColor ABkColor) const override;
  // The mark has its own drawing but keeps the extent of ultra-flat, since SortingMarkExtent is
  // not overridden here. A larger mark would need that override too.
  void PaintSortingMark(TcxCanvas* ACanvas, const RECT& R, bool AAscendingSorting) const override;
  TcxBorders HeaderFrameSides(TcxBorders ANeighbors) const override;
  int32_t HeaderFrameWidth() const override;
  bool HeaderHotTracking() const override;
  TColor FooterSeparatorColor() const override;
  void PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R, TcxScrollPart APart,
                          TcxButtonState AState) const override;
  void PaintMonthHeader(TcxCanvas* ACanvas, const RECT& R, const String& AText, TcxBorders ANeighbors,
                        const TcxViewParamsRec& AViewParams, int32_t AArrows, int32_t AArrowIndent,
                        const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const override;
  void PaintSplitterFrame(TcxCanvas* ACanvas, const RECT& R) const override;
  // Replacing these four appended colours recolours whatever inherited ultra-flat code asks for
  // them, without repeating the drawing code.
  TColor ButtonFrameStateColor(TcxButtonState AState) const override;
  TColor FrameColor147() const override;
  TColor FrameColor148() const override;
  TColor HotFrameColor() const override;

  // appended by the Office11 look
  virtual TColor SchemeColor150() const;
  // Continues the ultra-flat numbering: SchemeColor150 follows HotFrameColor at 149, and these
  // four end at 153.
  virtual TColor SchemeColor151() const;
  virtual TColor SchemeColor152() const;
  virtual TColor SchemeColor153() const;

protected:
  TcxOffice11LookAndFeelPainter() = default;
};

// Whatever is not overridden here falls back to the standard look, and after that to the base.
// StyleToLookAndFeelKind likewise gives the standard kind for the native style, so both fallbacks
// agree.
class TcxWinXPLookAndFeelPainter : public TcxStandardLookAndFeelPainter {
public:
  static const TcxWinXPLookAndFeelPainter* Instance();
  const char* ClassName() const override { return "TcxWinXPLookAndFeelPainter"; }

  TcxPainterStyle PainterStyle() const override;
  TColor DefaultColor11() const override;
  TColor DefaultColor42() const override;
  TColor DefaultColor44() const override;
  void PaintArrowButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState, TcxPainterArrowDirection ADirection,
                        bool AAsButton) const override;
  void PaintFilledButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  int32_t ControlBorderWidth() const override;
  void PaintControlBorder(TcxCanvas* ACanvas, const RECT& R) const override;
  int32_t ButtonFrameWidth(TcxButtonState AState = cxbsNormal) const override;
  TColor ButtonFaceColor(TcxButtonState AState) const override;
  RECT GetButtonFocusBounds(TcxCanvas* ACanvas, const RECT& R) const override;
  // Answers its own group widths but leaves PaintEmptyButton to the base, so check the two
  // together when either one changes.
  RECT GetButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const override;
  int32_t ButtonCaptionOffset() const override;
  int32_t ButtonCaptionPressShift() const override;
  TColor ButtonGlyphColor(TcxButtonState AState) const override;
  void PaintButton(TcxCanvas* ACanvas, const RECT& R, const String& ACaption, TcxButtonState AState,
                   bool AWithFrame = true, TColor ABkColor = clDefault, TColor ATextColor = clDefault) const override;
  void PaintExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) const override;
  bool ExpandButtonDrawnFirst() const override;
  void PaintGroupExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TcxButtonState AState) const override;
  void PaintPlainExpandButton(TcxCanvas* ACanvas, const RECT& R, bool AExpanded, TColor AFrameColor,
                              TColor AFillColor) const override;
  int32_t ExpandButtonExtent() const override;
  int32_t GroupExpandButtonExtent() const override;
  bool ButtonsTrackHot() const override;
  bool IsPointOnGroupExpandButton(const RECT& R, POINT P) const override;
  int32_t SmallExpandButtonExtent() const override;
  int32_t CheckFrameWidth() const override;
  // The only override of the check box interior. PaintCheckBox itself stays shared, so this and
  // PaintCheckFrame are where the themed check box gets its appearance.
  void PaintCheckInterior(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState, bool AChecked,
                          TColor AMarkColor) const override;
  void PaintCheckFrame(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintRadioButton(TcxCanvas* ACanvas, int32_t X, int32_t Y, TcxButtonState AState, bool AChecked,
                        bool AFocused, TColor ABkColor, bool AIsDesigning = false) const override;
  void PaintHeader(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxBorders ANeighbors, TcxBorders ABorders,
                   TcxButtonState AState, TAlignment AAlignH, TcxAlignmentVert AAlignV, bool AMultiLine,
                   bool AEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                   const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr, bool AIsLast = false) const override;
  void PaintHeaderPressed(TcxCanvas* ACanvas, const RECT& R) const override;
  void PaintHeaderControlSection(TcxCanvas* ACanvas, const RECT& R, const RECT& ATextR, TcxBorders ANeighbors,
                                 TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignH,
                                 TcxAlignmentVert AAlignV, bool AMultiLine, bool AEndEllipsis, const String& AText,
                                 TFont* AFont, TColor ATextColor, TColor ABkColor) const override;
  void PaintSortingMark(TcxCanvas* ACanvas, const RECT& R, bool AAscendingSorting) const override;
  int32_t HeaderFrameWidth() const override;
  // Overridden because this look needs its row background down first. A background painted after
  // the cells would cover them.
  bool HeaderDrawCellsFirst() const override;
  int32_t HeaderControlSectionFrameWidth(TcxButtonState AState) const override;
  RECT GetHeaderControlSectionContentBounds(const RECT& R, TcxButtonState AState) const override;
  bool HeaderHotTracking() const override;
  POINT SortingMarkExtent() const override;
  void PaintFooterCell(TcxCanvas* ACanvas, const RECT& R, TAlignment AAlignH, TcxAlignmentVert AAlignV,
                       bool AMultiLine, const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                       const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const override;
  int32_t FooterFrameWidth() const override;
  int32_t FooterCellFrameWidth() const override;
  int32_t FooterCellSpacing() const override;
  bool FooterDrawCellsFirst() const override;
  void PaintFooterFrame(TcxCanvas* ACanvas, const RECT& R) const override;
  void PaintSmallCloseButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintFilterDropDownButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState,
                                 bool AIsFilterActive) const override;
  POINT CheckBoxExtent() const override;
  POINT SmallCloseButtonExtent() const override;
  POINT PartExtent127() const override;
  POINT PinButtonExtent() const override;
  void PaintSymbolButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState) const override;
  void PaintPinButton(TcxCanvas* ACanvas, const RECT& R, TcxButtonState AState, bool APinned,
                      TColor ABkColor) const override;
  // Pairs with DrawsWholeTab below, since a caller uses this operation when that answer is
  // non-zero. Changing one without the other would leave tabs drawn by the wrong route.
  void PaintTab(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders, const String& AText, TcxButtonState AState,
                bool AVertical, TFont* AFont, TColor ATextColor, TColor ABkColor) const override;
  void PaintTabFrame(TcxCanvas* ACanvas, const RECT& R, TcxBorder ASide, TcxBorders ABorders,
                     bool AVertical) const override;
  void PaintTabsRoot(TcxCanvas* ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) const override;
  int32_t DrawsWholeTab(bool AVertical) const override;
  int32_t TabTracksMouse(bool AVertical) const override;
  int32_t TabFrameWidth(bool AVertical) const override;
  void PaintIndicatorItem(TcxCanvas* ACanvas, const RECT& R, TcxIndicatorImage AKind, TColor ABkColor,
                          const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const override;
  void PaintScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, const RECT& R, TcxScrollPart APart,
                          TcxButtonState AState) const override;
  void PaintMonthHeader(TcxCanvas* ACanvas, const RECT& R, const String& AText, TcxBorders ANeighbors,
                        const TcxViewParamsRec& AViewParams, int32_t AArrows, int32_t AArrowIndent,
                        const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) const override;
  void PaintSchedulerSplitterFrame(TcxCanvas* ACanvas, const RECT& R, const TcxViewParamsRec& AViewParams,
                                   bool AHorizontal) const override;

  // appended by the themed look
  virtual void PaintThemedText(TcxCanvas* ACanvas, HTHEME ATheme, int32_t APartId, int32_t AStateId,
                               const RECT& AClipR, const RECT& R, TAlignment AAlignH, TcxAlignmentVert AAlignV,
                               bool AMultiLine, bool AEndEllipsis, const String& AText, TFont* AFont,
                               TColor ATextColor, TColor ABkColor) const;

protected:
  // Protected like the other looks' constructors, so the shared instance remains the one that
  // controls hold.
  TcxWinXPLookAndFeelPainter() = default;
};

// The push-button theme state of a button state: default 5, normal 1, hot 2, pressed 3, disabled 4.
int32_t ButtonThemeState(TcxButtonState AState);

// ---- painter images ----------------------------------------------------------------------------------------
// The round radio buttons of the four drawn looks: 128 images built from the system radio button's size and
// the current system colours, indexed by look, state and flags.
class TcxRadioButtonImageList {
public:
  // Prefer the shared object from GetRadioImages to a further one, since another list would hold
  // its own copy of the whole image set.
  TcxRadioButtonImageList();
  ~TcxRadioButtonImageList();
  // Copying is ruled out because a member-by-member copy would leave two objects holding the same
  // raw FList and FMask pointers.
  TcxRadioButtonImageList(const TcxRadioButtonImageList&) = delete;
  TcxRadioButtonImageList& operator=(const TcxRadioButtonImageList&) = delete;

  // Takes a look kind and not a painter style, so a style has to go through StyleToLookAndFeelKind
  // first. ABkColor is passed per call because the button is round and the corners of its square
  // show the background.
  void PaintImage(TcxCanvas* ACanvas, int32_t X, int32_t Y, TColor ABkColor, TcxLookAndFeelKind AKind,
                  TcxButtonState AState, bool AChecked, bool AFocused, bool AIsDesigning);
  // Use this instead of working out an index. Five states and three flags make 40 combinations per
  // look, or 160 for four looks, which is more than 128 images, so the combinations cannot all
  // have an image of their own.
  int32_t ImageIndexOf(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AChecked, bool AFocused,
                       bool AIsDesigning) const;
  void BuildImages();
  // The images keep the system colours of the moment they were built, so after a colour change
  // they stay out of date until they are built again.
  void Rebuild();
  // Starts at 0, as does the height, and has a useful value once the system radio button has been
  // measured.
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t Count() const;
  // Hands out the object's own pointer, not a copy. Do not delete it, and fetch it again after a
  // rebuild instead of keeping it.
  TImageList* ImageList() const { return FList; }
  // The pattern value (0 outside .. 6 dot) of the pixel.
  int32_t Pattern(int32_t X, int32_t Y) const { return FPattern[Y][X]; }

private:
  // The size has to be known before the pattern can be laid out, since the pattern has a value for
  // each pixel of the button.
  void Measure();
  void MakePattern();
  // Starts out null, as does FMask, so a failure or an early call can be told from a finished
  // list.
  TImageList* FList = nullptr;
  TBitmap* FMask = nullptr;
  int32_t FWidth = 0, FHeight = 0;
  RECT FDot{};
  // Rows first: Pattern(3, 5) reads FPattern[5][3]. That accessor does no range check, so X and Y
  // must lie inside the table, and it must not be called while the table is empty.
  std::vector<std::vector<uint8_t>> FPattern;
  std::vector<int32_t> FIndexMap;
};

// The list belongs to the painters' unit, which makes it at start and frees it at finish. Callers
// must not delete it or keep the pointer beyond that.
TcxRadioButtonImageList* GetRadioImages();
// Takes the kind as well as the state, so the body colour can differ between looks for the same
// state. As with the image list, the native style has no kind of its own here.
TColor RadioBodyColor(TcxLookAndFeelKind AKind, TcxButtonState AState);

// The five indicator glyphs (5 x 9, white transparent).
TImageList* IndicatorImages();
// Index 0 "CX_AUTOHIDEON", index 1 "CX_AUTOHIDEOFF" (12 x 12, transparent magenta).
TBitmap* AutoHideBitmaps(int32_t AIndex);
// Index 0 the normal track pattern, index 1 the pressed one (8 x 8).
TBitmap* ScrollTrackBitmaps(int32_t AIndex);
// Takes no index, so it concerns the pair of track patterns together. Fetch the bitmaps again
// through ScrollTrackBitmaps afterwards instead of relying on an earlier pointer.
void RefreshScrollTrackBitmaps();

// The painters' shared pictures are a unit: made at its start (the window system must be up) with a
// primary palette notifier that keeps the Office11 set held, freed at its finish.
extern const TUnit cxLookAndFeelPaintersUnit;
