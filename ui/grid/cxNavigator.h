#pragma once
// What a data navigator talks to: its data source (IcxNavigator: the grid and its table views), the host that
// shows it (IcxNavigatorOwner) and the list of hosts a data source tells to refresh their buttons
// (TcxNavigatorControlNotifier). The navigator control itself is built on these.
#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/GUID.h"
#include "rtl/Persistent.h"
#include "rtl/System.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "winapi/Windows.h"

class TCanvas;
class TChangeLink;
class TComponent;
class TCustomImageList;
class THintWindow;
class TcxCanvas;
class TcxTimer;
class TWinControl;
class TcxLookAndFeel;
class TcxNavigatorControlNotifier;

// The navigator's data source: its state queries and the actions of the buttons (0 first record .. 14 filter).
class IcxNavigator {
public:
  static constexpr TGUID IID = MakeGUID("{A15D4B1C-6F2E-4C83-9E0B-5B7C2D9E41A6}");
  virtual bool AllowsDelete() = 0;
  virtual bool AllowsEdit() = 0;
  virtual bool AllowsInsert() = 0;
  virtual bool IsDataActive() = 0;
  virtual bool AtFirst() = 0;
  virtual bool HasBookmark() = 0;
  virtual bool InEditState() = 0;
  virtual bool AtLast() = 0;
  virtual void DropBookmark() = 0;
  // Indexes outside 0..14 do nothing.
  virtual void RunButtonAction(int32_t AButtonIndex) = 0;
  virtual TcxNavigatorControlNotifier* GetChangeNotifier() = 0;
  // Whether the source takes button actions at all; the grid and its views always do.
  virtual bool AcceptsButtonActions() = 0;

protected:
  ~IcxNavigator() = default;
};

class TcxCustomNavigatorButtons;

// The host that shows a navigator (a table view's site, a navigator control).
class IcxNavigatorOwner {
public:
  static constexpr TGUID IID = MakeGUID("{5E0C7A42-9B1D-4F6A-8D23-C4A1F07B3E95}");
  // 0: a property changed; 1 and 2: the layout changed.
  virtual void NotifyChanged(int32_t AChangeKind) = 0;
  virtual RECT GetBounds() = 0;
  virtual TcxCustomNavigatorButtons* GetButtons() = 0;
  virtual TCanvas* GetCanvas() = 0;
  virtual TWinControl* GetControl() = 0;
  virtual bool IsFocused() = 0;
  virtual TcxLookAndFeel* GetLookAndFeel() = 0;
  virtual TComponent* GetOwnerComponent() = 0;
  virtual bool ShowsHints() = 0;
  virtual bool IsTabStop() = 0;
  // The buttons' enabled states follow the data source again.
  virtual void RefreshStates() = 0;
  virtual void InvalidateLayout() = 0;

protected:
  ~IcxNavigatorOwner() = default;
};

// The hosts that show one data source; a data source owns one and tells it when its state changed.
class TcxNavigatorControlNotifier : public TObject {
  RTL_CLASS(TcxNavigatorControlNotifier, TObject)
public:
  // A host registers once; adding it again changes nothing.
  void AddNavigator(IcxNavigatorOwner* ANavigator);
  void RemoveNavigator(IcxNavigatorOwner* ANavigator);
  // Every registered host refreshes its button states (a host may leave the list while it does).
  void RefreshNavigatorButtons();
  int32_t NavigatorCount() const { return static_cast<int32_t>(FNavigators.size()); }

private:
  std::vector<IcxNavigatorOwner*> FNavigators;
};

// ---- the buttons ---------------------------------------------------------------------------------------------

class TcxCustomNavigatorButtons;

// The navigator's buttons in their fixed order; the hints are the English defaults.
inline constexpr int32_t NavigatorButtonCount = 15;
enum : int32_t {
  nbFirst, nbPriorPage, nbPrior, nbNext, nbNextPage, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
  nbSaveBookmark, nbGotoBookmark, nbFilter
};
inline constexpr const char* cxNavigatorHints[NavigatorButtonCount] = {
    "First record", "Prior page",  "Prior record", "Next record",   "Next page",     "Last record",
    "Insert record", "Delete record", "Edit record", "Post edit",    "Cancel edit",   "Refresh data",
    "Save Bookmark", "Goto Bookmark", "Filter data"};

class TcxNavigatorButton : public TPersistent {
  RTL_CLASS(TcxNavigatorButton, TPersistent)
  RTL_PUBLISHED_DECL
public:
  explicit TcxNavigatorButton(TcxCustomNavigatorButtons* AButtons) : FButtons(AButtons) {}
  void Assign(TPersistent* Source) override;

  TcxCustomNavigatorButtons* Buttons() const { return FButtons; }
  int32_t DefaultIndex() const { return FDefaultIndex; }
  void SetDefaultIndex(int32_t Value) { FDefaultIndex = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value);
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool IsVisibleStored() const { return FVisibleAssigned; }
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent Value);

  // Its Enabled and the buttons object's rule for its index.
  bool GetInternalEnabled();
  // The own hint when set, else the translated default of its index.
  String GetInternalHint();
  // Images at ImageIndex when both are set, else the default list at DefaultIndex.
  TCustomImageList* GetInternalImages();
  int32_t GetInternalImageIndex();
  void Click();

protected:
  TPersistent* GetOwner() override;

private:
  void Changed(int32_t AChangeKind, bool ALayout);
  TcxCustomNavigatorButtons* FButtons;
  int32_t FDefaultIndex = -1;
  bool FEnabled = true;
  String FHint;
  int32_t FImageIndex = -1;
  bool FVisible = true;
  bool FVisibleAssigned = false;
  TNotifyEvent FOnClick;
};

using TcxNavigatorButtonClickEvent = Event<TObject*, int32_t, bool&>;

class TcxCustomNavigatorButtons : public TPersistent {
  RTL_CLASS(TcxCustomNavigatorButtons, TPersistent)
public:
  explicit TcxCustomNavigatorButtons(IcxNavigatorOwner* ANavigator);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  IcxNavigatorOwner* Navigator() const { return FNavigator; }
  TcxNavigatorButton* Buttons(int32_t AIndex) const { return FButtons.at(static_cast<size_t>(AIndex)); }
  int32_t ButtonCount() const { return static_cast<int32_t>(FButtons.size()); }
  bool ConfirmDelete() const { return FConfirmDelete; }
  void SetConfirmDelete(bool Value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TcxNavigatorButtonClickEvent OnButtonClick() const { return FOnButtonClick; }
  void SetOnButtonClick(TcxNavigatorButtonClickEvent Value);
  // The default pictures (12 x 11), one per button index, shared by every navigator.
  static TCustomImageList* DefaultImages();

  virtual void CreateButtons();
  virtual void DestroyButtons();
  virtual void DoButtonClick(int32_t ADefaultIndex) { (void)ADefaultIndex; }
  virtual bool IsButtonEnabled(int32_t ADefaultIndex) { (void)ADefaultIndex; return true; }
  virtual String GetButtonHint(int32_t ADefaultIndex);
  virtual int32_t GetButtonGroupKind() { return 2; }
  virtual void ReleaseBookmark() {}

  // The host is told of a change; with ALayout it lays the navigator out again first.
  void Changed(int32_t AChangeKind, bool ALayout);

protected:
  TPersistent* GetOwner() override;

private:
  void ImageListChange(TObject* Sender);
  IcxNavigatorOwner* FNavigator;
  std::vector<TcxNavigatorButton*> FButtons;
  TCustomImageList* FImages = nullptr;
  TChangeLink* FImageChangeLink = nullptr;
  bool FConfirmDelete = true;
  TcxNavigatorButtonClickEvent FOnButtonClick;
};

// The buttons of a navigator that acts on a data source found through a callback (the grid's views).
class TcxNavigatorControlButtons : public TcxCustomNavigatorButtons {
  RTL_CLASS(TcxNavigatorControlButtons, TcxCustomNavigatorButtons)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomNavigatorButtons::TcxCustomNavigatorButtons;
  // The data source now (nil: none).
  std::function<IcxNavigator*()> GetNavigatorSource;

  void DoButtonClick(int32_t ADefaultIndex) override;
  bool IsButtonEnabled(int32_t ADefaultIndex) override;
  void ReleaseBookmark() override;
#define CX_NAVIGATOR_BUTTON(Name, Index) \
  TcxNavigatorButton* Name() const { return Buttons(Index); } \
  void Set##Name(TcxNavigatorButton* Value) { Buttons(Index)->Assign(Value); }
  CX_NAVIGATOR_BUTTON(First, nbFirst)
  CX_NAVIGATOR_BUTTON(PriorPage, nbPriorPage)
  CX_NAVIGATOR_BUTTON(Prior, nbPrior)
  CX_NAVIGATOR_BUTTON(Next, nbNext)
  CX_NAVIGATOR_BUTTON(NextPage, nbNextPage)
  CX_NAVIGATOR_BUTTON(Last, nbLast)
  CX_NAVIGATOR_BUTTON(Insert, nbInsert)
  CX_NAVIGATOR_BUTTON(Delete, nbDelete)
  CX_NAVIGATOR_BUTTON(Edit, nbEdit)
  CX_NAVIGATOR_BUTTON(Post, nbPost)
  CX_NAVIGATOR_BUTTON(Cancel, nbCancel)
  CX_NAVIGATOR_BUTTON(Refresh, nbRefresh)
  CX_NAVIGATOR_BUTTON(SaveBookmark, nbSaveBookmark)
  CX_NAVIGATOR_BUTTON(GotoBookmark, nbGotoBookmark)
  CX_NAVIGATOR_BUTTON(Filter, nbFilter)
#undef CX_NAVIGATOR_BUTTON
};

// ---- the layout and its mouse handling -------------------------------------------------------------------------

class TcxNavigatorButtonViewInfo : public TObject {
  RTL_CLASS(TcxNavigatorButtonViewInfo, TObject)
public:
  TcxNavigatorButton* Button = nullptr;
  RECT Bounds{};
  bool Enabled = true;
  String Hint;
};

class TcxNavigatorViewInfo : public TObject {
  RTL_CLASS(TcxNavigatorViewInfo, TObject)
public:
  // The press timer's first and later intervals, and the hint delay.
  static constexpr int32_t PressFirstInterval = 400;
  static constexpr int32_t PressRepeatInterval = 100;
  static constexpr int32_t HintInterval = 500;

  TcxNavigatorViewInfo(IcxNavigatorOwner* ANavigator, bool AInPlace) : FNavigator(ANavigator), FInPlace(AInPlace) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  IcxNavigatorOwner* Navigator() const { return FNavigator; }
  int32_t ButtonCount() const { return static_cast<int32_t>(FButtons.size()); }
  TcxNavigatorButtonViewInfo* Buttons(int32_t AIndex) const { return FButtons.at(static_cast<size_t>(AIndex)); }
  TcxNavigatorButtonViewInfo* GetButtonAt(POINT P);
  TcxNavigatorButtonViewInfo* FindButton(TcxNavigatorButton* AButton);
  TcxNavigatorButton* HotTrackButton() const { return FHotTrackButton; }
  TcxNavigatorButton* PressedButton() const { return FPressedButton; }
  TcxNavigatorButton* FocusedButton();
  bool Selected() const { return FSelected; }
  bool IsDirty() const { return FIsDirty; }
  THintWindow* HintWindow() const { return FHintWindow; }
  TcxTimer* PressTimer() const { return FPressTimer; }
  TcxButtonState GetButtonState(TcxNavigatorButtonViewInfo* AButton);
  TcxCustomLookAndFeelPainterClass Painter();

  // Lays the visible buttons out for a proposed size (both may grow); with AWithImages the heights count
  // the pictures.
  void CalculateBounds(int32_t& AWidth, int32_t& AHeight, bool AWithImages);
  void Calculate();
  void RefreshStates();
  void Invalidate() { FIsDirty = true; }
  void Clear();
  void Paint();
  void MouseDown(int32_t X, int32_t Y);
  void MouseMove(int32_t X, int32_t Y);
  void MouseUp(int32_t X, int32_t Y);
  void ShowHint();
  void HideHint();

private:
  void InvalidateButton(TcxNavigatorButton* AButton);
  void SetHotTrackButton(TcxNavigatorButton* Value);
  void UpdateSelected();
  void PressTimerTick(TObject* Sender);
  void HintTimerTick(TObject* Sender);
  void PaintButton(TcxCanvas* ACanvas, int32_t AIndex);
  IcxNavigatorOwner* FNavigator;
  bool FInPlace;
  bool FIsDirty = true;
  bool FSelected = false;
  std::vector<TcxNavigatorButtonViewInfo*> FButtons;
  TcxNavigatorButton* FHotTrackButton = nullptr;
  TcxNavigatorButton* FPressedButton = nullptr;
  TcxNavigatorButton* FFocusedButton = nullptr;
  TcxTimer* FPressTimer = nullptr;
  TcxTimer* FHintTimer = nullptr;
  THintWindow* FHintWindow = nullptr;
};
