#pragma once
// What a data navigator talks to: its data source (IcxNavigator: the grid and its table views), the host that
// shows it (IcxNavigatorOwner) and the list of hosts a data source tells to refresh their buttons
// (TcxNavigatorControlNotifier). The navigator control itself is built on these.
#include <cstdint>
#include <vector>

#include "rtl/GUID.h"
#include "rtl/System.h"
#include "winapi/Windows.h"

class TCanvas;
class TComponent;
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
