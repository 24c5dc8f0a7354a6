#include "ui/base/dxThemeManager.h"

#include <algorithm>
#include <array>
#include <vector>

#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "winapi/Messages.h"

namespace {

const char* const kClassNames[dxThemedObjectTypeCount] = {
    "Button", "Clock",    "ComboBox", "Edit",      "ExplorerBar", "Header",     "ListView", "Menu",
    "Page",   "Progress", "Rebar",    "ScrollBar", "Spin",        "StartPanel", "Status",   "Tab",
    "TaskBand", "TaskBar", "ToolBar",  "ToolTip",   "TrackBar",    "TrayNotify", "TreeView", "Window"};

struct TdxThemeData {
  HTHEME Handle = nullptr;
  String ClassList;  // the list the handle was opened with
};

// The hidden window that hears WM_THEMECHANGED. It is an ordinary hidden top-level window, not a
// message-only one: the window system tells top-level windows of a theme change and skips message-only
// windows.
class TdxThemeChangedEventReceiver {
public:
  TdxThemeChangedEventReceiver();
  ~TdxThemeChangedEventReceiver();

private:
  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND FWindow = nullptr;
};

struct TThemeManager {
  bool VisualStylesActive = false;
  std::array<TdxThemeData, dxThemedObjectTypeCount> Cache;
  std::vector<TdxThemeChangedNotificator*> Notificators;
  TdxThemeChangedEventReceiver* Receiver = nullptr;
};

TUnitState<TThemeManager> ThemeManagerState;

TThemeManager& Manager() { return *ThemeManagerState; }

// After the cache is closed and the message has had its default handling: the switch is read again and
// the subscribers hear of the change.
void ThemeChanged() {
  TThemeManager& m = Manager();
  m.VisualStylesActive = IsThemeActive() != FALSE;
  // A subscriber's handler may free other subscribers (a control that drops a child): each one is called
  // only while it is still subscribed.
  std::vector<TdxThemeChangedNotificator*> snapshot = m.Notificators;
  for (TdxThemeChangedNotificator* n : snapshot) {
    TThemeManager* now = ThemeManagerState.Get();
    if (!now || std::find(now->Notificators.begin(), now->Notificators.end(), n) == now->Notificators.end())
      continue;
    if (n->OnThemeChanged.Assigned()) n->OnThemeChanged();
  }
}

const char* const kReceiverClass = "TdxThemeChangedEventReceiver";

TdxThemeChangedEventReceiver::TdxThemeChangedEventReceiver() {
  WNDCLASS existing{};
  if (!GetClassInfo(nullptr, kReceiverClass, &existing)) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &WndProc;
    wc.lpszClassName = kReceiverClass;
    RegisterClass(&wc);
  }
  FWindow = CreateWindowEx(WS_EX_TOOLWINDOW, kReceiverClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                           nullptr);
}

TdxThemeChangedEventReceiver::~TdxThemeChangedEventReceiver() {
  if (TThemeManager* m = ThemeManagerState.Get()) m->VisualStylesActive = false;
  if (FWindow && IsWindow(FWindow)) DestroyWindow(FWindow);
}

LRESULT TdxThemeChangedEventReceiver::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_THEMECHANGED) return DefWindowProc(hwnd, msg, wParam, lParam);
  try {
    CloseAllThemes();
    DefWindowProc(hwnd, msg, wParam, lParam);
    ThemeChanged();
  } catch (...) {
    if (!Application) throw;
    Application->HandleException(nullptr);
  }
  return 0;
}

}  // namespace

const char* ThemeClassName(TdxThemedObjectType AType) { return kClassNames[AType]; }

bool VisualStylesActive() { return Manager().VisualStylesActive; }

bool AreThemeTypesAvailable(TdxThemedObjectTypes ATypes) {
  if (!VisualStylesActive() || !ThemeLibraryLoaded()) return false;
  for (int i = 0; i < dxThemedObjectTypeCount; ++i) {
    auto type = static_cast<TdxThemedObjectType>(i);
    if (ATypes.Contains(type) && !OpenTheme(type)) return false;
  }
  return true;
}

bool IsThemeTypeAvailable(TdxThemedObjectType AType) {
  return VisualStylesActive() && ThemeLibraryLoaded() && OpenTheme(AType) != nullptr;
}

HTHEME OpenTheme(TdxThemedObjectType AType, const char* AClassList) {
  if (!AreThemeTypesAvailable({})) return nullptr;
  TdxThemeData& entry = Manager().Cache[AType];
  if (entry.Handle) {
    if (!AClassList || UpperCase(AClassList) == UpperCase(entry.ClassList)) return entry.Handle;
    CloseTheme(AType);
  }
  String list = AClassList ? String(AClassList) : !entry.ClassList.empty() ? entry.ClassList : kClassNames[AType];
  entry.Handle = OpenThemeData(nullptr, list.c_str());
  entry.ClassList = entry.Handle ? list : String();
  return entry.Handle;
}

HRESULT CloseTheme(TdxThemedObjectType AType) {
  if (!AreThemeTypesAvailable({})) return 1;
  TdxThemeData& entry = Manager().Cache[AType];
  if (!entry.Handle) return 0;
  HRESULT result = CloseThemeData(entry.Handle);
  entry.Handle = nullptr;
  entry.ClassList.clear();
  return result;
}

void CloseAllThemes() {
  // Closes regardless of the switch: after styles go off, the handles opened before must still go.
  for (TdxThemeData& entry : Manager().Cache)
    if (entry.Handle) {
      CloseThemeData(entry.Handle);
      entry.Handle = nullptr;
    }
}

namespace {
// The switch is read once at start; the hidden window then follows every change.
void StartThemeManager() {
  TThemeManager& m = ThemeManagerState.Create();
  if (ThemeLibraryLoaded()) {
    m.VisualStylesActive = IsThemeActive() != FALSE;
    m.Receiver = new TdxThemeChangedEventReceiver();
  }
}

// Subscribers still alive are forgotten: they unsubscribe from nothing when they go.
void FinishThemeManager() {
  TThemeManager& m = Manager();
  delete m.Receiver;
  m.Receiver = nullptr;
  CloseAllThemes();
  ThemeManagerState.Free();
}
}  // namespace

constinit const TUnit dxThemeManagerUnit{"dxThemeManager", {}, &StartThemeManager, &FinishThemeManager};

TdxThemeChangedNotificator::TdxThemeChangedNotificator() {
  if (ThemeLibraryLoaded()) Manager().Notificators.push_back(this);
}

TdxThemeChangedNotificator::~TdxThemeChangedNotificator() {
  TThemeManager* m = ThemeManagerState.Get();
  if (!m) return;
  auto& list = m->Notificators;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxThemeChangedNotificator)
