#pragma once
// The painters of the customizing form's command list. A command line is drawn like the item would look in
// a menu of the manager's style: a glyph column, the caption, the drop-down part of a drop-down button, the
// arrow of a sub-item, the box of an edit. Like the bar painters, a painter is one constant object per
// style that reads everything it needs from its arguments; the form picks the one that matches the
// manager's bar painter.

#include <cstdint>

#include "forms/Graphics.h"

class TdxBarItem;
class TdxBarItemControlPainter;

class TdxBarCustomizingFormPainter {
public:
  static const TdxBarCustomizingFormPainter* Instance();
  virtual ~TdxBarCustomizingFormPainter() = default;
  virtual const char* ClassName() const { return "TdxBarCustomizingFormPainter"; }

  // A small arrow pointing right with its tip at (X + 3, Y + 3), in the canvas font's colour (white on a
  // selected line while the button face is white).
  virtual void DrawArrow(TCanvas* ACanvas, int32_t X, bool ASelected, int32_t Y) const;
  virtual TColor GetItemBackColor(bool ASelected, TdxBarItem* AItem) const;
  // A line of every command that is not an edit.
  virtual void DrawButtonItem(TCanvas* ACanvas, const RECT& R, bool ASelected, const String& ACaption,
                              TdxBarItem* AItem) const;
  // A line of an edit or combo command: its caption and an empty edit box.
  virtual void DrawEditItem(TCanvas* ACanvas, const RECT& R, bool ASelected, const String& ACaption,
                            TdxBarItem* AItem) const;
  // The frame of the focused line, drawn over it.
  virtual void DrawFocusRect(TCanvas* ACanvas, const RECT& R, TdxBarItem* AItem) const;
  virtual TColor GetItemTextColor(bool ASelected) const;

  // What the list shows below its last line.
  TColor GetBackgroundColor() const { return GetItemBackColor(false, nullptr); }

protected:
  // The parts a line is made of, shared by the styles: the background of a classic line, the glyph
  // centred in its column.
  void FillClassicLine(HDC DC, const RECT& R, bool ASelected, TdxBarItem* AItem) const;
  void DrawCommandGlyph(HDC DC, const RECT& AColumn, TdxBarItem* AItem) const;
  // The caption from R.left + 26 (in parentheses for a container that shows its contents), the drop-down
  // part of a drop-down button and the arrow of a sub-item, in AText's colour.
  void DrawCommandCaption(TCanvas* ACanvas, const RECT& R, bool ASelected, const String& ACaption, TdxBarItem* AItem,
                          TColor AText) const;
  // The edit box right of the caption: where it is, its empty inside (the box is returned), and the caption
  // left of it.
  static RECT EditBoxRect(const RECT& R);
  static RECT FillEditBox(HDC DC, const RECT& R);
  void DrawEditCaption(TCanvas* ACanvas, const RECT& R, const String& ACaption, TColor AText) const;
  // A combo's button inside the box's frame, for a combo command only (AFlat: without the raised edge).
  void DrawComboButton(HDC DC, const RECT& AInner, TdxBarItem* AItem, bool AFlat) const;
};
using TdxBarCustomizingFormPainterClass = const TdxBarCustomizingFormPainter*;

// Classic dialog look: button-face lines, selection in the highlight colour, the platform's focus rectangle.
class TdxBarCustomizingFormStandardPainter : public TdxBarCustomizingFormPainter {
public:
  static const TdxBarCustomizingFormStandardPainter* Instance();
  const char* ClassName() const override { return "TdxBarCustomizingFormStandardPainter"; }
  void DrawFocusRect(TCanvas* ACanvas, const RECT& R, TdxBarItem* AItem) const override;
};

// Flat menus: window-coloured lines, a square button-face glyph column, a selection in the manager's light
// highlight colour framed in the button shadow.
class TdxBarCustomizingFormFlatPainter : public TdxBarCustomizingFormPainter {
public:
  static const TdxBarCustomizingFormFlatPainter* Instance();
  const char* ClassName() const override { return "TdxBarCustomizingFormFlatPainter"; }
  TColor GetItemBackColor(bool ASelected, TdxBarItem* AItem) const override;
  void DrawButtonItem(TCanvas* ACanvas, const RECT& R, bool ASelected, const String& ACaption,
                      TdxBarItem* AItem) const override;
  void DrawEditItem(TCanvas* ACanvas, const RECT& R, bool ASelected, const String& ACaption,
                    TdxBarItem* AItem) const override;
  TColor GetItemTextColor(bool ASelected) const override;

protected:
  // The square glyph column of a line that is not selected.
  virtual void FillGlyphColumn(HDC DC, const RECT& AColumn) const;
  // The frame round a selected line and round an edit box.
  virtual void FrameSelection(HDC DC, const RECT& R) const;
  virtual void FrameEditBox(HDC DC, const RECT& R, bool ASelected) const;
  void DrawFlatLine(TCanvas* ACanvas, const RECT& R, bool ASelected, TdxBarItem* AItem) const;
};

// The Office11 colours: a gradient glyph column and the scheme's selection fill and frame.
class TdxBarCustomizingFormOffice11Painter : public TdxBarCustomizingFormFlatPainter {
public:
  static const TdxBarCustomizingFormOffice11Painter* Instance();
  const char* ClassName() const override { return "TdxBarCustomizingFormOffice11Painter"; }
  TColor GetItemBackColor(bool ASelected, TdxBarItem* AItem) const override;

protected:
  void FillGlyphColumn(HDC DC, const RECT& AColumn) const override;
  void FrameSelection(HDC DC, const RECT& R) const override;
  void FrameEditBox(HDC DC, const RECT& R, bool ASelected) const override;
};

// The visual style: a selected line is the theme's hot tool bar button; without a theme it is drawn as the
// classic line.
class TdxBarCustomizingFormXPPainter : public TdxBarCustomizingFormPainter {
public:
  static const TdxBarCustomizingFormXPPainter* Instance();
  const char* ClassName() const override { return "TdxBarCustomizingFormXPPainter"; }
  void DrawButtonItem(TCanvas* ACanvas, const RECT& R, bool ASelected, const String& ACaption,
                      TdxBarItem* AItem) const override;
  void DrawEditItem(TCanvas* ACanvas, const RECT& R, bool ASelected, const String& ACaption,
                    TdxBarItem* AItem) const override;
  void DrawFocusRect(TCanvas* ACanvas, const RECT& R, TdxBarItem* AItem) const override;
};

// The customizing painter that matches a bar painter: XP, Office11 and Flat have their own, every other
// style (standard, enhanced) draws the classic lines.
TdxBarCustomizingFormPainterClass GetCustomizingFormPainterClass(const TdxBarItemControlPainter* ABarPainter);
