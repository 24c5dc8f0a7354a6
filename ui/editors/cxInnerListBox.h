#pragma once
// The native list box a container hosts as its inner control: the list of the drop-down editors and of
// the list-box editors. The inner-control glue hands the user's mouse, key, click, drag and focus traffic
// to its container in the container's coordinates, so that both behave as one control; the list box
// covers its own native scroll bars with two painted bars that follow the look-and-feel, kept in step
// with the native ones after every change of content, position or size.

#include <cstdint>

#include "forms/StdCtrls.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/cxScrollBar.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxInnerControl.h"

class TcxCustomInnerListBox : public TcxInnerControl<TListBox> {
  RTL_CLASS(TcxCustomInnerListBox, TcxInnerControl<TListBox>)
public:
  explicit TcxCustomInnerListBox(TComponent* AOwner);
  ~TcxCustomInnerListBox() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Click() override;

  // The container is the one that set itself, not the owner.
  TcxContainer* GetControlContainer() override { return FContainer; }

  // Invalidates the list when its window exists.
  virtual void RepaintList();
  // Puts the painted bars over the native ones and gives them the native range and position.
  virtual void UpdateScrollBars();

  // Set by the container that hosts the list box; nil when it stands alone, and again once that
  // container is freed.
  TcxContainer* Container() const { return FContainer; }
  void SetContainer(TcxContainer* Value);
  TcxCanvas* cxCanvas() const { return FCanvas; }
  TcxScrollBar* HScrollBar() const { return FHScrollBar; }
  TcxScrollBar* VScrollBar() const { return FVScrollBar; }
  // The master of both bars' look-and-feel.
  TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel; }
  // While locked (counted), UpdateScrollBars does nothing.
  void LockScrollBars() { ++FScrollBarsLockCount; }
  void UnlockScrollBars() {
    if (FScrollBarsLockCount > 0) --FScrollBarsLockCount;
  }
  bool ScrollBarsCalculating() const { return FScrollBarsCalculating; }
  // The menu a right click shows: the container's when there is one.
  TComponent* GetPopupMenu() const;
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }

protected:
  void ControlWndProc(TMessage& Message) override;
  void ContainerDragPress(TMessage& Message, TcxContainer* AContainer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoContextPopup(POINT MousePos, bool& Handled) override;

  // The corner between the two painted bars in the list box's window coordinates; false unless both show.
  bool GetScrollBarsCornerRect(RECT& R);

  TcxCanvas* FCanvas = nullptr;
  TcxScrollBar* FHScrollBar = nullptr;
  TcxLookAndFeel* FLookAndFeel = nullptr;
  TcxScrollBar* FVScrollBar = nullptr;
  bool FScrollBarsCalculating = false;
  int32_t FScrollBarsLockCount = 0;
  TcxContainer* FContainer = nullptr;

private:
  void HScrollHandler(TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos);
  void VScrollHandler(TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos);
  void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues);
  void UpdateScrollBar(TcxScrollBar* AScrollBar);
  void CNDrawItem(TMessage& Message);
  void WMNCPaint(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);
};
