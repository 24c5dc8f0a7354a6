#pragma once
// The bar unit's process-wide state, made by the unit's start and freed by its finish.

#include <vector>

#include "rtl/Units.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"

namespace dxbar_detail {

struct TBarUnitState {
  std::vector<TdxBarManager*> Managers;
  std::vector<TdxBarItem*> TemporaryItems;
  std::vector<TRegItemRecord> ItemClasses;
  std::vector<TCustomdxBarControl*> BarControls;
  TCustomdxBarControl* ActiveBarControl = nullptr;
  // The thread hooks that watch the input of every manager's form (keyboard, mouse, form messages).
  HHOOK KeyboardHook = nullptr;
  HHOOK MouseHook = nullptr;
  HHOOK CallWndProcHook = nullptr;
  // Alt went down with no other key since; a key fed to a menu whose key-up is still to be dropped; every
  // key swallowed (a frame button is tracked); the menu's own loop calls the keyboard hook itself.
  bool AltAlone = false;
  // The key whose key-down an item took as its shortcut: its key-up opens no menu mode (F10 that is both
  // a command's shortcut and the menu key leaves no menu behind when the command does nothing).
  uint16_t ShortCutKey = 0;
  bool KeySwallowed = false;
  uint16_t SwallowedKey = 0;
  bool KeyboardBlocked = false;
  bool DirectCall = false;
  bool InMouseHook = false;
  bool InCallWndProcHook = false;
  // The hint: its window, the timer for the first-hint delay and the automatic hide (with the manager it
  // runs for and which of the two it is), the quick re-hint window after a hint vanished, the hint mode
  // and the explicit text of a bar window's own area.
  TdxBarHintWindow* HintWindow = nullptr;
  UINT_PTR HintTimer = 0;
  TdxBarManager* HintTimerManager = nullptr;
  bool HintTimerHides = false;
  UINT_PTR QuickHintTimer = 0;
  bool QuickHint = false;
  bool HintMode = false;
  String HintText;
  RECT HintKeepClear{};
  // Menus show all their links, not only the recent ones (set while the chain opens when customizing).
  bool MenusExpanded = false;
  int32_t ScreenDepth = 32;
  HBRUSH CheckeredBrush = nullptr;
  // Mouse-leave polling (when the system's tracking is not used).
  HWND TrackedWindow = nullptr;
  UINT_PTR TrackTimer = 0;
  // The delayed docking step of a bar being dragged: its thread timer and the manager it belongs to.
  UINT_PTR DockingTimer = 0;
  TdxBarManager* DockingManager = nullptr;
  bool UseSystemTracking = true;
  // The window classes of the bar controls library.
  TClass ToolbarClass = nullptr;
  TClass SubMenuClass = nullptr;
  TClass PlainButtonControlClass = nullptr;
  TdxBarItemControlPainterClass Painters[bmsUseLookAndFeel] = {};
  // Set while a bar is reset from its design copy, and while the design copy is read.
  TdxBarCustomizingHooks CustomizingHooks;
  TdxBarMDIHooks MDIHooks;
  bool Resetting = false;
  bool ReadingDesignCopy = false;
};

// The state; raises EInvalidOperation when the bar unit has not been started.
TBarUnitState& BarState();
// The state or nullptr (for code that may run after the unit finished, such as late destructors).
TBarUnitState* BarStateOrNull();

}  // namespace dxbar_detail
