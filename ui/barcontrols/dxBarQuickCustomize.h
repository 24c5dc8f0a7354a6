#pragma once
// The quick-customize bar: the small bar that drops from the mark at the end of a tool bar. It shows the
// tool bar's buttons that do not fit and an "add or remove buttons" sub-item whose menu lists every button
// of the tool bar with a check box for its visibility, a reset entry and, where the manager allows it, the
// customize entry. Its items are temporary: the bar system makes them for the one showing and frees them
// when nothing shows them any more.
//
// One quick bar exists at a time. It lives from the press on the mark until the mark returns to normal: a
// second press on the mark, a click elsewhere, Escape, the close-check timer, or the tool bar hiding it.

#include <cstdint>

#include "ui/barcontrols/dxBarControls.h"
#include "ui/barcontrols/dxBarItemControls.h"
#include "ui/barcontrols/dxBarItems.h"

extern const char* const sdxBarAddRemoveButtons;
extern const char* const sdxBarResetToolbar;

class TdxBarQuickControl;

// The "add or remove buttons" entry; its menu is filled each time it opens.
class TdxBarQuickSubItem : public TdxBarSubItem {
  RTL_CLASS(TdxBarQuickSubItem, TdxBarSubItem)
public:
  explicit TdxBarQuickSubItem(TComponent* AOwner) : TdxBarSubItem(AOwner) {}
  void DoPopup() override;
  TdxBarQuickControl* QuickControl() const { return FQuickControl; }
  void SetQuickControl(TdxBarQuickControl* AValue) { FQuickControl = AValue; }

private:
  TdxBarQuickControl* FQuickControl = nullptr;
};

// The one item behind every check entry of the quick menu; each link's Data is the tool bar link it
// stands for (its source link).
class TdxBarQuickCustItem : public TdxBarButton {
  RTL_CLASS(TdxBarQuickCustItem, TdxBarButton)
public:
  explicit TdxBarQuickCustItem(TComponent* AOwner) : TdxBarButton(AOwner) {}
};

// The reset and customize entries of the quick menu: drawn with the same, empty, check area.
class TdxBarQuickCustExtButton : public TdxBarButton {
  RTL_CLASS(TdxBarQuickCustExtButton, TdxBarButton)
public:
  explicit TdxBarQuickCustExtButton(TComponent* AOwner) : TdxBarButton(AOwner) {}
};

// A line of the quick menu with the check area at its left.
class TdxBarQuickCustExtButtonControl : public TdxBarButtonControl {
  RTL_CLASS(TdxBarQuickCustExtButtonControl, TdxBarButtonControl)
public:
  explicit TdxBarQuickCustExtButtonControl(TdxBarItemLink* ALink) : TdxBarButtonControl(ALink) {}
  int32_t GetWidth() override;
  void Draw(const RECT& R, int32_t APaintType) override;

protected:
  virtual bool IsChecked() { return false; }
  int32_t CheckAreaWidth();
};

// A check entry: shows its source link's caption, glyph, hint and shortcut, checked while that link is
// visible; a click toggles the source link's visibility and keeps the menu open.
class TdxBarQuickCustItemControl : public TdxBarQuickCustExtButtonControl {
  RTL_CLASS(TdxBarQuickCustItemControl, TdxBarQuickCustExtButtonControl)
public:
  explicit TdxBarQuickCustItemControl(TdxBarItemLink* ALink) : TdxBarQuickCustExtButtonControl(ALink) {}
  // The tool bar link the entry stands for (nullptr once it is gone).
  TdxBarItemLink* SourceLink();

  String GetCaption() override;
  TBitmap* GetGlyph() override;
  int32_t GetImageIndex() override;
  String GetHint() override;
  TShortCut GetShortCut() override;
  bool ClosesMenusOnClick() override { return false; }
  void Click(bool AByMouse) override;

protected:
  bool IsChecked() override;
};

class TdxBarQuickControl : public TdxBarControl {
  RTL_CLASS(TdxBarQuickControl, TdxBarControl)
public:
  explicit TdxBarQuickControl(TComponent* AOwner) : TdxBarControl(AOwner) {}
  void BeforeDestruction() override;

  // Makes the quick bar of AOwnerToolbar (the previous one, if any, goes first). The window is shown by
  // PlaceQuickControl.
  static TdxBarQuickControl* CreateQuickControl(TdxBarManager* AManager, TdxBarControl* AOwnerToolbar);
  // Shows the bar at the mark (screen coordinates), kept on the work area, without activation.
  void PlaceQuickControl(const RECT& AMarkRect);
  // The tool bar moved or changed size: the bar hangs from the mark's new place (it stays where it is).
  void MarkMoved();
  // Fills the "add or remove buttons" menu: one check entry per customizable link of the tool bar, the reset
  // entry when the bar may be reset.
  void BuildQuickMenu();

  TdxBarControl* OwnerToolbar() const { return FOwnerToolbar; }
  TdxBar* CarrierBar() const { return FCarrierBar; }
  TdxBarQuickSubItem* QuickSubItem() const { return FSubItem; }
  // Takes the carrier bar from the window (its controls go), for the caller to free.
  TdxBar* ReleaseCarrierBar();

  // Its buttons look as they do on the tool bar they come from, not as menu lines.
  bool IsMenuLike() const override { return false; }
  bool IsQuickCustomizeBar() const override { return true; }
  bool IsQuickCustomizing() override { return true; }
  bool HasMark() override { return false; }
  // The "add or remove buttons" line's menu opens beside it, on its left where it does not fit on its right.
  bool OpensSubMenuLeftOf(TdxBarItemControl* AControl) override;
  HBRUSH GetBkBrush() override;
  void CloseAll() override;
  void WndProc(TMessage& Message) override;
  // Opened by a press on the mark, the bar has the keyboard until it closes, as a menu has: nothing is lit
  // until a key lights the first line, Escape closes it, and no key reaches the focused control behind.
  void TakeKeyboard();

protected:
  void BarKeyDown(TMessage& Message) override;
  void CreateParams(TCreateParams& Params) override;
  void BarRButtonDown(TMessage& Message) override;
  // The line's item and the check entries' item belong to the form: when the form goes while the bar is
  // open, they may go before the bar does, and the bar lets go of them.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TdxBarControl* FOwnerToolbar = nullptr;
  TdxBar* FCarrierBar = nullptr;
  TdxBarQuickSubItem* FSubItem = nullptr;
  TdxBarQuickCustItem* FCheckItem = nullptr;
  bool FPlaced = false;
  // The side the line's menu opened on, once it has opened.
  bool FMenuSideKnown = false;
  bool FMenuOpensLeft = false;
};

// The open quick bar, or nullptr.
TdxBarQuickControl* ActiveQuickControl();
// A bar window's selection changed while the quick bar is open: in 200 ms the quick bar closes unless the
// selection is in it again (or, the bar having the keyboard, nothing is lit).
void StartQuickTimer();
// A bar window's selection changes to AControl: starts the close check when the quick bar has no keyboard,
// or when it has and a line of another bar is lit (the pointer on its tool bar's buttons).
void StartQuickTimerFor(TCustomdxBarControl* ABar, TdxBarItemControl* AControl);
bool QuickTimerRunning();
// The tool bar's mark changed state: 2 drops the quick bar from it, any other state closes it.
void QuickMarkStateChanged(TdxBarControl* AToolbar, uint8_t AState);
