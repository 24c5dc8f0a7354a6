/*
 * Resolves the Kind and NativeStyle that painted controls draw with, and spreads changes of them
 * through a tree of look-and-feels below one root. A setter compares the newly resolved value with
 * the cached one and, if they differ, calls NotifyChanged, which refreshes the cache, calls the
 * listeners and then OnChanged; a listening look-and-feel repeats this for the values it inherits.
 * System colour changes enter separately, through a hidden window shared by the notifiers. The
 * root, that window's owner and the controller count live in one state object, made at the unit's
 * start and freed at its finish; code that may run outside that span must accept a null state.
 */
#include "ui/base/cxLookAndFeels.h"

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/TypInfo.h"
#include "ui/base/dxOffice11.h"
#include "winapi/Messages.h"

// ---- the shared system-palette listener ---------------------------------------------------------------------
namespace {

// Owns the hidden window and two lists of borrowed notifiers, which take themselves out in their
// destructor. It lives while UseCount is above zero, or until the unit finishes.
class TcxSystemPaletteChangedListener {
public:
  // The Office11 colours stay acquired for as long as the listener exists; the destructor undoes
  // both steps in reverse order.
  TcxSystemPaletteChangedListener() {
    Office11ColorsAcquire();
    EnsureWindow();
  }
  ~TcxSystemPaletteChangedListener() {
    DropWindow();
    Office11ColorsRelease();
  }

  void Add(TcxSystemPaletteChangedNotifier* ANotifier) {
    (ANotifier->IsPrimary() ? FPrimary : FOrdinary).push_back(ANotifier);
  }
  void Remove(TcxSystemPaletteChangedNotifier* ANotifier) {
    auto& list = ANotifier->IsPrimary() ? FPrimary : FOrdinary;
    list.erase(std::remove(list.begin(), list.end(), ANotifier), list.end());
  }

  // Does nothing while the window lives and makes a new one if the handle has gone stale. If
  // registration or creation fails, FWindow stays null and no colour changes are heard.
  void EnsureWindow() {
    if (FWindow && IsWindow(FWindow)) return;
    FWindow = nullptr;
    WNDCLASS existing{};
    // DropWindow destroys the window but leaves the class registered, so a later listener finds it
    // here; registering the same name again would fail.
    if (!GetClassInfo(nullptr, kClassName, &existing)) {
      WNDCLASS wc{};
      wc.lpfnWndProc = &WndProc;
      wc.lpszClassName = kClassName;
      if (!RegisterClass(&wc)) return;
    }
    // A top-level hidden window: the window system broadcasts colour changes to top-level windows only.
    FWindow = CreateWindowEx(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                             nullptr);
  }
  void DropWindow() {
    if (FWindow && IsWindow(FWindow)) DestroyWindow(FWindow);
    FWindow = nullptr;
  }

  // Primary notifiers first, each list from its last registration to its first; a notifier that goes away
  // during the round is skipped.
  void SystemPaletteChanged() {
    // Recomputed before the round, so that a handler reading the colours already gets the new
    // ones.
    Office11ColorsRecalc();
    for (auto* list : {&FPrimary, &FOrdinary}) {
      // The round walks a copy, because a handler may create or free notifiers and so change the
      // live list. The lookup below skips those that are gone; one added to the list being walked
      // waits for the next change.
      std::vector<TcxSystemPaletteChangedNotifier*> snapshot = *list;
      for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (std::find(list->begin(), list->end(), *it) == list->end()) continue;
        (*it)->FireSystemPaletteChanged();
      }
    }
  }

  // Counted by the notifiers' constructor and destructor, not by Add and Remove; the notifier that
  // brings it to zero deletes the listener.
  int32_t UseCount = 0;

private:
  static constexpr const char* kClassName = "TcxSystemPaletteChangedListener";
  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND FWindow = nullptr;
  std::vector<TcxSystemPaletteChangedNotifier*> FPrimary;
  std::vector<TcxSystemPaletteChangedNotifier*> FOrdinary;
};

// The unit's state: the shared listener (made with the first notifier, freed with the last), the root and
// the number of controllers registered with it.
struct TLookAndFeelsState {
  TcxSystemPaletteChangedListener* PaletteListener = nullptr;
  TcxLookAndFeel* Root = nullptr;
  int32_t ControllerCount = 0;
};

TUnitState<TLookAndFeelsState> LookAndFeelsState;

// The listener, or null (the unit not started, or no notifier alive).
TcxSystemPaletteChangedListener* PaletteListener() {
  TLookAndFeelsState* st = LookAndFeelsState.Get();
  return st ? st->PaletteListener : nullptr;
}

LRESULT TcxSystemPaletteChangedListener::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state's pointer is set only after the listener's constructor has returned, so a colour
  // change arriving while the window is being created goes straight to DefWindowProc.
  if (msg == WM_SYSCOLORCHANGE && PaletteListener()) {
    try {
      PaletteListener()->SystemPaletteChanged();
    } catch (...) {
      // A handler's exception is reported through the application and the message still reaches
      // DefWindowProc. With no application object there is nobody to report to, so the exception
      // goes on.
      if (!Application) throw;
      Application->HandleException(nullptr);
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int32_t SystemPaletteChangedListenerUseCount() {
  TcxSystemPaletteChangedListener* listener = PaletteListener();
  return listener ? listener->UseCount : 0;
}

TcxSystemPaletteChangedNotifier::TcxSystemPaletteChangedNotifier(bool AIsPrimary) : FIsPrimary(AIsPrimary) {
  // A reference into the state, so that the assignment below stores the new listener there. The
  // unit must be started; the destructor, in contrast, accepts a missing state.
  TcxSystemPaletteChangedListener*& listener = LookAndFeelsState->PaletteListener;
  if (!listener) listener = new TcxSystemPaletteChangedListener();
  ++listener->UseCount;
  listener->Add(this);
}

TcxSystemPaletteChangedNotifier::~TcxSystemPaletteChangedNotifier() {
  // A notifier may outlive the unit. FinishLookAndFeels has then freed the listener and the state,
  // and there is no list left to leave.
  TLookAndFeelsState* st = LookAndFeelsState.Get();
  if (!st || !st->PaletteListener) return;
  st->PaletteListener->Remove(this);
  if (--st->PaletteListener->UseCount == 0) {
    delete st->PaletteListener;
    st->PaletteListener = nullptr;
  }
}

void TcxSystemPaletteChangedNotifier::FireSystemPaletteChanged() {
  if (OnPaletteChanged.Assigned()) OnPaletteChanged();
}

// ---- the root and the controllers ---------------------------------------------------------------------------
namespace {
// The root first: while it is made no root exists yet, so it listens to nothing.
void StartLookAndFeels() {
  // The state comes first: the root's AfterConstruction looks in it for a root and makes a
  // notifier, which stores the shared listener there.
  LookAndFeelsState.Create();
  TcxLookAndFeel* root = New<TcxLookAndFeel>(static_cast<TPersistent*>(nullptr));
  root->MakeRoot();
  LookAndFeelsState->Root = root;
}

// Look-and-feels still alive (their controls outlive the unit) lose their root and hear of no more colour
// changes; the listener goes even while they still hold notifiers.
void FinishLookAndFeels() {
  TLookAndFeelsState& st = *LookAndFeelsState;
  // Freed while the state still exists, because the root's BeforeDestruction gives back its
  // notifier and clears st.Root. If that notifier was the last one, the listener is already gone
  // and the delete below gets null.
  if (TcxLookAndFeel* root = st.Root) root->Free();
  st.Root = nullptr;
  st.ControllerCount = 0;
  delete st.PaletteListener;
  st.PaletteListener = nullptr;
  LookAndFeelsState.Free();
}
}  // namespace

// The constinit keyword forces constant initialisation, so the description is ready before any
// dynamic initialisation runs.
constinit const TUnit cxLookAndFeelsUnit{"cxLookAndFeels", {&dxOffice11Unit, &dxThemeManagerUnit}, &StartLookAndFeels,
                                         &FinishLookAndFeels};

TcxLookAndFeel* RootLookAndFeel() { return LookAndFeelsState->Root; }

TcxLookAndFeel* GetRootLookAndFeel() {
  TLookAndFeelsState* st = LookAndFeelsState.Get();
  return st ? st->Root : nullptr;
}

int32_t LookAndFeelControllerCount() { return LookAndFeelsState->ControllerCount; }

TcxCustomLookAndFeelPainterClass LookAndFeelPainterOfKind(TcxLookAndFeelKind AKind) {
  switch (AKind) {
    case lfFlat:
      return TcxFlatLookAndFeelPainter::Instance();
    case lfStandard:
      return TcxStandardLookAndFeelPainter::Instance();
    case lfOffice11:
      return TcxOffice11LookAndFeelPainter::Instance();
    // Ultra flat also answers for a value outside the enumeration; it is the root's starting kind
    // as well.
    case lfUltraFlat:
    default:
      return TcxUltraFlatLookAndFeelPainter::Instance();
  }
}

// ---- TcxLookAndFeel ---------------------------------------------------------------------------------------
RTL_PUBLISHED(TcxLookAndFeel) {
  // IsKindStored, not a default value, decides whether the property is written: an explicitly set
  // lfUltraFlat is stored, an inherited kind is not.
  prop("Kind", &TcxLookAndFeel::Kind, &TcxLookAndFeel::SetKind).NoDefault().Stored(&TcxLookAndFeel::IsKindStored);
  prop("NativeStyle", &TcxLookAndFeel::NativeStyle, &TcxLookAndFeel::SetNativeStyle)
      .NoDefault()
      .Stored(&TcxLookAndFeel::IsNativeStyleStored);
  // Never stored: streaming Kind or NativeStyle sets it.
  prop("AssignedValues", &TcxLookAndFeel::AssignedValues, &TcxLookAndFeel::SetAssignedValues).Stored(false);
}

TcxLookAndFeel::TcxLookAndFeel(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {}

TcxLookAndFeel::~TcxLookAndFeel() = default;

// Starts as ultra flat without native style and then, if a root exists, joins its listeners and
// resolves again. Nothing is assigned yet, so both values come from the root; no change event is
// fired for this.
void TcxLookAndFeel::AfterConstruction() {
  inherited::AfterConstruction();
  FKind = lfUltraFlat;
  FNativeStyle = false;
  FCurrentKind = FKind;
  FCurrentNativeStyle = FNativeStyle;
  // An ordinary notifier, so the primary ones have already been told when this object hears of a
  // colour change.
  FSystemPaletteChangedNotifier = New<TcxSystemPaletteChangedNotifier>(false);
  FSystemPaletteChangedNotifier->OnPaletteChanged = Event<>(this, &TcxLookAndFeel::PaletteChanged);
  if (TcxLookAndFeel* root = RootLookAndFeel()) {
    root->AddChangeListener(this);
    FCurrentKind = ResolveKind();
    FCurrentNativeStyle = ResolveNativeStyle();
  }
}

// Unhooks the object in both directions: its listeners are sent to another master, then it leaves
// its own master's list. The notifier goes first, so that no colour change reaches an object that
// is half taken apart.
void TcxLookAndFeel::BeforeDestruction() {
  FreeAndNil(FSystemPaletteChangedNotifier);
  // This also silences NotifyChanged while the listeners are leaving.
  FIsDestruction = true;
  // Each listener answers by SetMaster(nil); the flag keeps the list as it is meanwhile.
  size_t count = FChangeListenerList.size();
  // When the root goes, a follower's SetMaster(nullptr) leads back to this same object, since the
  // state still names it as root. The flag and the duplicate test in AddChangeListener keep the
  // list unchanged, and the clear below ends the link.
  for (size_t i = 0; i < count && i < FChangeListenerList.size(); ++i)
    FChangeListenerList[i]->MasterDestroying(this);
  FIsDestruction = false;
  FChangeListenerList.clear();
  if (TcxLookAndFeel* master = GetMaster()) master->RemoveChangeListener(this);
  if (FIsRootLookAndFeel) {
    if (TLookAndFeelsState* st = LookAndFeelsState.Get(); st && st->Root == this) st->Root = nullptr;
    FIsRootLookAndFeel = false;
  }
  inherited::BeforeDestruction();
}

void TcxLookAndFeel::MakeRoot() { FIsRootLookAndFeel = true; }

// Copies the source's settings, its assigned set and its master, but not its painter, listeners or
// event.
void TcxLookAndFeel::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxLookAndFeel*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  SaveState();
  FKind = source->FKind;
  FNativeStyle = source->FNativeStyle;
  FAssignedValues = source->FAssignedValues;
  SetMaster(source->GetMaster());
  // SetMaster returns early when the master stays the same, so the copied values need this
  // comparison of their own.
  CheckChanged();
}

// Setting a kind makes it the object's own even if it equals the inherited one. Under an lfFlat
// master, SetKind(lfFlat) fires nothing, but later changes of the master's kind no longer get
// through.
void TcxLookAndFeel::SetKind(TcxLookAndFeelKind Value) {
  TcxLookAndFeelKind prev = FCurrentKind;
  FAssignedValues.Include(lfvKind);
  FKind = Value;
  if (ResolveKind() != prev) NotifyChanged({lfvKind});
}

void TcxLookAndFeel::SetNativeStyle(bool Value) {
  bool prev = FCurrentNativeStyle;
  FAssignedValues.Include(lfvNativeStyle);
  FNativeStyle = Value;
  if (ResolveNativeStyle() != prev) NotifyChanged({lfvNativeStyle});
}

// Taking a value out of the set returns to the inherited one. With an own lfFlat under an
// lfStandard master, setting {} resolves to lfStandard and reports {lfvKind}. FKind keeps lfFlat,
// so putting lfvKind back brings it into force again.
void TcxLookAndFeel::SetAssignedValues(TcxLookAndFeelValues Value) {
  if (Value == FAssignedValues) return;
  SaveState();
  FAssignedValues = Value;
  CheckChanged();
}

void TcxLookAndFeel::Reset() { SetAssignedValues({}); }

// An unset master means the root, so a null FMasterLookAndFeel is not the end of the chain. The
// result is null for the root itself and while no root exists.
TcxLookAndFeel* TcxLookAndFeel::GetMaster() const {
  if (FIsRootLookAndFeel) return nullptr;
  if (FMasterLookAndFeel) return FMasterLookAndFeel;
  return GetRootLookAndFeel();
}

// Moves the registration along with the master; null goes back to following the root. The root
// takes no master, and no object becomes its own.
void TcxLookAndFeel::SetMaster(TcxLookAndFeel* Value) {
  if (FIsRootLookAndFeel || Value == this || Value == GetMaster()) return;
  SaveState();
  if (TcxLookAndFeel* master = GetMaster()) master->RemoveChangeListener(this);
  FMasterLookAndFeel = Value;
  // GetMaster is asked again rather than using Value, because a null Value now stands for the
  // root.
  if (TcxLookAndFeel* master = GetMaster()) master->AddChangeListener(this);
  CheckChanged();
}

// Listeners are borrowed and must remove themselves before they die. Null, duplicates and a
// controller offered to anything but the root are ignored; a duplicate would be notified twice
// and, if a controller, counted twice.
void TcxLookAndFeel::AddChangeListener(IcxLookAndFeelListener* AListener) {
  if (!AListener) return;
  bool isController = dynamic_cast<TcxLookAndFeelController*>(AListener->GetObject()) != nullptr;
  if (isController && !FIsRootLookAndFeel) return;
  if (std::find(FChangeListenerList.begin(), FChangeListenerList.end(), AListener) != FChangeListenerList.end())
    return;
  if (FIsRootLookAndFeel && isController) ++LookAndFeelsState->ControllerCount;
  FChangeListenerList.push_back(AListener);
}

void TcxLookAndFeel::RemoveChangeListener(IcxLookAndFeelListener* AListener) {
  if (!AListener) return;
  auto it = std::find(FChangeListenerList.begin(), FChangeListenerList.end(), AListener);
  if (it == FChangeListenerList.end()) return;
  bool isController = dynamic_cast<TcxLookAndFeelController*>(AListener->GetObject()) != nullptr;
  if (!FIsDestruction) FChangeListenerList.erase(it);
  if (isController && FIsRootLookAndFeel) {
    // When the last controller leaves, the root drops its assigned values, falls back to ultra
    // flat without native style, and notifies if that changes anything.
    if (--LookAndFeelsState->ControllerCount == 0) Reset();
  }
}

// A painter set by hand wins over both settings. PainterForThemeType leaves it out and asks about
// a single theme type instead.
TcxCustomLookAndFeelPainterClass TcxLookAndFeel::GetPainterClass() const {
  if (FPainter) return FPainter;
  if (FCurrentNativeStyle && AreThemeTypesAvailable({})) return TcxWinXPLookAndFeelPainter::Instance();
  return LookAndFeelPainterOfKind(FCurrentKind);
}

TcxCustomLookAndFeelPainterClass TcxLookAndFeel::PainterForThemeType(TdxThemedObjectType AThemeType) const {
  if (FCurrentNativeStyle && IsThemeTypeAvailable(AThemeType)) return TcxWinXPLookAndFeelPainter::Instance();
  return LookAndFeelPainterOfKind(FCurrentKind);
}

// Values the object sets itself hide the master's, so they are taken out. If the master reports
// {lfvKind, lfvNativeStyle} and this object assigns lfvKind, only {lfvNativeStyle} goes on; an
// empty rest stops the change here.
void TcxLookAndFeel::MasterChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  (void)Sender;
  NotifyChanged((AChangedValues * cxLookAndFeelValuesAll) - FAssignedValues);
}

void TcxLookAndFeel::MasterDestroying(TcxLookAndFeel* Sender) {
  (void)Sender;
  SetMaster(nullptr);
}

// Reads the master's cached value, which is why NotifyChanged must refresh the cache before it
// calls the listeners. Ultra flat ends the chain, both for the root and for objects that have
// outlived it.
TcxLookAndFeelKind TcxLookAndFeel::InheritedKind() const {
  if (FIsRootLookAndFeel) return lfUltraFlat;
  if (FMasterLookAndFeel) return FMasterLookAndFeel->Kind();
  if (TcxLookAndFeel* root = GetRootLookAndFeel()) return root->Kind();
  return lfUltraFlat;
}

bool TcxLookAndFeel::InheritedNativeStyle() const {
  if (FIsRootLookAndFeel) return false;
  if (FMasterLookAndFeel) return FMasterLookAndFeel->NativeStyle();
  if (TcxLookAndFeel* root = GetRootLookAndFeel()) return root->NativeStyle();
  return false;
}

TcxLookAndFeelKind TcxLookAndFeel::ResolveKind() {
  return FAssignedValues.Contains(lfvKind) ? FKind : InheritedKind();
}

bool TcxLookAndFeel::ResolveNativeStyle() {
  return FAssignedValues.Contains(lfvNativeStyle) ? FNativeStyle : InheritedNativeStyle();
}

// The native style itself has not changed; naming it as changed makes the listeners and OnChanged
// run. Followers with a native style of their own filter this out, but they have their own
// notifier.
void TcxLookAndFeel::SystemPaletteChanged() { NotifyChanged({lfvNativeStyle}); }

// Keeps the values in force before an edit. Together with CheckChanged it brackets a change of
// several fields, which is then reported by one comparison of old and resolved values.
void TcxLookAndFeel::SaveState() {
  FPrevKind = FCurrentKind;
  FPrevNativeStyle = FCurrentNativeStyle;
}

void TcxLookAndFeel::CheckChanged() {
  TcxLookAndFeelValues changed;
  if (ResolveKind() != FPrevKind) changed.Include(lfvKind);
  if (ResolveNativeStyle() != FPrevNativeStyle) changed.Include(lfvNativeStyle);
  NotifyChanged(changed);
}

void TcxLookAndFeel::NotifyChanged(TcxLookAndFeelValues AChangedValues) {
  if (AChangedValues.Empty() || FIsDestruction) return;
  FCurrentKind = ResolveKind();
  FCurrentNativeStyle = ResolveNativeStyle();
  // A listener that removes itself during its call does not make the next one skipped.
  size_t i = 0;
  while (i < FChangeListenerList.size()) {
    size_t count = FChangeListenerList.size();
    FChangeListenerList[i]->MasterChanged(this, AChangedValues);
    if (FChangeListenerList.size() == count) ++i;
  }
  // The owner's event comes last, when the listeners have already dealt with the new values.
  if (OnChanged.Assigned()) OnChanged(this, AChangedValues);
}

// ---- TcxLookAndFeelController ---------------------------------------------------------------------------------
RTL_PUBLISHED(TcxLookAndFeelController) {
  prop("Kind", &TcxLookAndFeelController::Kind, &TcxLookAndFeelController::SetKind).NoDefault().Stored(true);
  prop("NativeStyle", &TcxLookAndFeelController::NativeStyle, &TcxLookAndFeelController::SetNativeStyle)
      .NoDefault()
      .Stored(true);
}

TcxLookAndFeelController::TcxLookAndFeelController(TComponent* AOwner) : TComponent(AOwner) {}

void TcxLookAndFeelController::AfterConstruction() {
  inherited::AfterConstruction();
  // This registration is what makes the root keep the values set through controllers, since the
  // last one to leave resets them.
  if (TcxLookAndFeel* root = RootLookAndFeel()) root->AddChangeListener(this);
}

void TcxLookAndFeelController::BeforeDestruction() {
  // The unit may have finished first, so the root is looked up in the way that allows null.
  if (TcxLookAndFeel* root = GetRootLookAndFeel()) root->RemoveChangeListener(this);
  inherited::BeforeDestruction();
}

// Without a root this answers the root's starting value, and the setters do nothing.
TcxLookAndFeelKind TcxLookAndFeelController::Kind() const {
  TcxLookAndFeel* root = GetRootLookAndFeel();
  return root ? root->Kind() : lfUltraFlat;
}

void TcxLookAndFeelController::SetKind(TcxLookAndFeelKind Value) {
  if (TcxLookAndFeel* root = GetRootLookAndFeel()) root->SetKind(Value);
}

bool TcxLookAndFeelController::NativeStyle() const {
  TcxLookAndFeel* root = GetRootLookAndFeel();
  return root ? root->NativeStyle() : false;
}

void TcxLookAndFeelController::SetNativeStyle(bool Value) {
  if (TcxLookAndFeel* root = GetRootLookAndFeel()) root->SetNativeStyle(Value);
}

void TcxLookAndFeelController::MasterChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  (void)Sender;
  (void)AChangedValues;
}

// The form designer is not part of the running program, so there is nobody to tell that the form changed.
void TcxLookAndFeelController::MasterDestroying(TcxLookAndFeel* Sender) { (void)Sender; }

// A null obj is allowed: the call then only tells whether the interface is there.
int32_t TcxLookAndFeelController::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxSystemPaletteChangedNotifier)
RTL_DEFINE_CLASS(TcxLookAndFeel)
RTL_DEFINE_CLASS(TcxLookAndFeelController)
