/*
 * Measures, places, paints and handles the mouse for a filter band and the buttons on it. The
 * band's view info owns a container, which owns the button view infos; view infos hold geometry,
 * state and click actions, and name the painter and hit test classes that go with them. Layout
 * runs from the band to the container to the buttons, and the band's text area in turn gives up
 * the width that the container reports. What is shown comes from the view's filter criteria and
 * filtering options, read when needed. The band's text and the drop-down button pass their pressed
 * state to each other, so that both act as one handle of the list.
 */
#pragma once
// The filter box: a band above or below a table view's records that shows the view's filter as one line of
// text, with a close button, a check box that switches the filter off and on, a customize button and a
// drop-down arrow listing the recently used filters.
#include <vector>

#include "ui/grid/cxGridTableParts.h"

class TcxDataFilterCriteria;
class TcxCustomGridTableFiltering;
class TcxGridFilterButtonsViewInfo;

class TcxGridFilterViewInfo : public TcxCustomGridPartViewInfo {
  RTL_CLASS(TcxGridFilterViewInfo, TcxCustomGridPartViewInfo)
public:
  explicit TcxGridFilterViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The area the buttons are laid out in. A descendant can narrow it here without touching the
  // layout, but GetTextAreaBounds does not consult it.
  virtual void GetButtonsCalculationBounds(RECT& R) { R = Bounds(); }
  TcxGridFilterButtonsViewInfo* ButtonsViewInfo() const { return FButtonsViewInfo; }
  TcxDataFilterCriteria* Filter() const;
  TcxCustomGridTableFiltering* Filtering() const;

  int32_t GetAlignment() override;
  bool IsAutoWidth() override { return true; }
  bool IsScrollable() override { return false; }
  // Follows GetVisible, so the filtering options and the presence of criteria decide both.
  bool IsShown() override { return GetVisible(); }
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TBitmap* GetBackgroundBitmap() override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  void GetText(String& AText) override;
  void GetTextAreaBounds(RECT& R) override;
  bool GetVisible() override;
  bool HandlesMouse() override;
  // The pressed state has to outlast the mouse button, because the list stays open after the
  // release. The drop-down button resets it when it leaves its own pressed state.
  bool KeepsPressedState() override { return true; }
  // Off because StateChanged invalidates just the text rectangle itself; a general repaint would
  // redraw the whole band with its buttons on a mere hover.
  bool InvalidateOnStateChange() override { return false; }
  bool IsHitTestOf(TcxCustomGridHitTest* AHitTest) override;
  TClass GetHitTestClass() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void StateChanged() override;

private:
  // Owned: created in AfterConstruction and freed in BeforeDestruction. Layout, height, text
  // bounds and hit testing use it without a null check, so they must run between the two.
  TcxGridFilterButtonsViewInfo* FButtonsViewInfo = nullptr;
  // Set at the start of BeforeDestruction, so that a late state change does not compute text
  // bounds from buttons that are going away.
  bool FDestroying = false;
};

// Declared ahead because the container holds pointers to both classes, while their definitions in
// turn use the container.
class TcxCustomGridFilterButtonViewInfo;
class TcxGridFilterDropDownButtonViewInfo;

// Keeps the buttons of one band: owns them, shares out the space on the left and right sides, and
// finds the one under a point. A descendant can change the set by overriding CreateItems and
// adding through AddItem.
class TcxGridFilterButtonsViewInfo : public TObject {
  RTL_CLASS(TcxGridFilterButtonsViewInfo, TObject)
public:
  explicit TcxGridFilterButtonsViewInfo(TcxGridFilterViewInfo* AFilterViewInfo) : FFilterViewInfo(AFilterViewInfo) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;
  virtual void CreateItems();
  virtual void DestroyItems();
  virtual void Calculate(const RECT& R);
  virtual TcxCustomGridHitTest* GetHitTest(POINT P);

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The index is checked by at(), which throws std::out_of_range. A negative index turns into a
  // huge size_t and fails the same check.
  TcxCustomGridFilterButtonViewInfo* Items(int32_t AIndex) const { return FItems.at(static_cast<size_t>(AIndex)); }
  void AddItem(TcxCustomGridFilterButtonViewInfo* AItem);
  int32_t GetHeight();
  // Reports the width used on one side, right or left, with gaps included, or 0 when that side has
  // no visible button.
  int32_t GetWidth(bool ARightAligned);
  TcxGridFilterViewInfo* FilterViewInfo() const { return FFilterViewInfo; }
  TcxGridFilterDropDownButtonViewInfo* DropDownButtonViewInfo() const { return FDropDownButton; }

private:
  // Back pointer to the owning band, which frees this container and therefore outlives it.
  TcxGridFilterViewInfo* FFilterViewInfo;
  // Owning pointers in layout order; DestroyItems frees them.
  std::vector<TcxCustomGridFilterButtonViewInfo*> FItems;
  // Not owned separately: points to an element of FItems, and is null before CreateItems and after
  // DestroyItems.
  TcxGridFilterDropDownButtonViewInfo* FDropDownButton = nullptr;
};

// Common base of the buttons. A concrete button supplies its visibility condition, size, click
// action, hit test class and painter, while side and mouse behaviour have defaults here.
class TcxCustomGridFilterButtonViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxCustomGridFilterButtonViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxCustomGridFilterButtonViewInfo(TcxGridFilterButtonsViewInfo* AButtonsViewInfo);
  TcxGridFilterButtonsViewInfo* ButtonsViewInfo() const { return FButtonsViewInfo; }
  TcxDataFilterCriteria* Filter() const { return FButtonsViewInfo->FilterViewInfo()->Filter(); }
  // Picks the side on which the container places the button and counts its width; left unless
  // overridden.
  virtual bool IsRightAligned() { return false; }
  virtual bool IsButtonVisible() = 0;
  // Visibility is computed on each call and not stored, so a changed filter shows in the answer at
  // once, but the button's bounds stay old until the next Calculate.
  bool GetVisible() override { return IsButtonVisible(); }
  bool HandlesMouse() override { return true; }
  bool CapturesMouseWhenPressed() override { return true; }
  // Drawing and measuring go through the band's canvas, so button and band text are sized on the
  // same surface.
  TcxCanvas* GetCanvas() override { return FButtonsViewInfo->FilterViewInfo()->GetCanvas(); }

private:
  TcxGridFilterButtonsViewInfo* FButtonsViewInfo;
};

class TcxGridFilterCloseButtonViewInfo : public TcxCustomGridFilterButtonViewInfo {
  RTL_CLASS(TcxGridFilterCloseButtonViewInfo, TcxCustomGridFilterButtonViewInfo)
public:
  using TcxCustomGridFilterButtonViewInfo::TcxCustomGridFilterButtonViewInfo;
  bool IsButtonVisible() override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Click() override;
  TClass GetHitTestClass() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
};

class TcxGridFilterActivateButtonViewInfo : public TcxCustomGridFilterButtonViewInfo {
  RTL_CLASS(TcxGridFilterActivateButtonViewInfo, TcxCustomGridFilterButtonViewInfo)
public:
  using TcxCustomGridFilterButtonViewInfo::TcxCustomGridFilterButtonViewInfo;
  bool IsButtonVisible() override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Click() override;
  TClass GetHitTestClass() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
};

// The one button with a caption, hence the text, alignment and view parameter overrides that the
// glyph buttons do without.
class TcxGridFilterCustomizeButtonViewInfo : public TcxCustomGridFilterButtonViewInfo {
  RTL_CLASS(TcxGridFilterCustomizeButtonViewInfo, TcxCustomGridFilterButtonViewInfo)
public:
  using TcxCustomGridFilterButtonViewInfo::TcxCustomGridFilterButtonViewInfo;
  bool IsRightAligned() override { return true; }
  bool IsButtonVisible() override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Click() override;
  void GetText(String& AText) override;
  TAlignment GetAlignmentHorz() override { return taCenter; }
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TClass GetHitTestClass() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
};

// The drop-down arrow: a press opens the list of recently used filters; the button keeps its pressed state
// while the list is up.
class TcxGridFilterDropDownButtonViewInfo : public TcxCustomGridFilterButtonViewInfo {
  RTL_CLASS(TcxGridFilterDropDownButtonViewInfo, TcxCustomGridFilterButtonViewInfo)
public:
  using TcxCustomGridFilterButtonViewInfo::TcxCustomGridFilterButtonViewInfo;
  bool IsRightAligned() override { return true; }
  bool IsButtonVisible() override;
  // Other filter buttons capture the mouse while pressed. This one must not, since its press opens
  // a list that needs the mouse input for itself.
  bool CapturesMouseWhenPressed() override { return false; }
  bool KeepsPressedState() override { return true; }
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  // Overridden to shift the button left towards the end of the filter text, so its final bounds
  // may differ from the position passed in.
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  void BeforeStateChange() override;
  void StateChanged() override;
  TClass GetHitTestClass() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  // Opens the controller's list of recently used filters under the filter text (tied to this button).
  virtual void DropDown();
  // A list tied to this button lets it go (and closes).
  void BeforeDestruction() override;
  // Closing the list returns the button to normal.
  void PopupClosed();
};

// Base of the button painters; they differ in which look-and-feel routine their PaintContent
// calls.
class TcxCustomGridFilterButtonPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxCustomGridFilterButtonPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  bool ExcludesFromClipping() override { return true; }
};

class TcxGridFilterCloseButtonPainter : public TcxCustomGridFilterButtonPainter {
  RTL_CLASS(TcxGridFilterCloseButtonPainter, TcxCustomGridFilterButtonPainter)
public:
  using TcxCustomGridFilterButtonPainter::TcxCustomGridFilterButtonPainter;
  void PaintContent() override;
};

class TcxGridFilterActivateButtonPainter : public TcxCustomGridFilterButtonPainter {
  RTL_CLASS(TcxGridFilterActivateButtonPainter, TcxCustomGridFilterButtonPainter)
public:
  using TcxCustomGridFilterButtonPainter::TcxCustomGridFilterButtonPainter;
  void PaintContent() override;
};

class TcxGridFilterDropDownButtonPainter : public TcxCustomGridFilterButtonPainter {
  RTL_CLASS(TcxGridFilterDropDownButtonPainter, TcxCustomGridFilterButtonPainter)
public:
  using TcxCustomGridFilterButtonPainter::TcxCustomGridFilterButtonPainter;
  void PaintContent() override;
};

class TcxGridFilterCustomizeButtonPainter : public TcxCustomGridFilterButtonPainter {
  RTL_CLASS(TcxGridFilterCustomizeButtonPainter, TcxCustomGridFilterButtonPainter)
public:
  using TcxCustomGridFilterButtonPainter::TcxCustomGridFilterButtonPainter;
  void PaintContent() override;
};

class TcxGridFilterPainter : public TcxCustomGridPartPainter {
  RTL_CLASS(TcxGridFilterPainter, TcxCustomGridPartPainter)
public:
  using TcxCustomGridPartPainter::TcxCustomGridPartPainter;
  bool ExcludesFromClipping() override { return true; }
  void PaintContent() override;
  void BeforeDrawText() override;
  void AfterDrawText() override;
  // Called at the end of PaintContent; virtual so that a descendant can draw the buttons
  // differently and keep the band's own content.
  virtual void DrawButtons();

private:
  // Carries one fact from BeforeDrawText to AfterDrawText: whether the underline now on the canvas
  // font was added by this painter.
  bool FUnderlineAdded = false;
};

