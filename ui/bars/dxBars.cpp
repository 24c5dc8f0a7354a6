// Bars and the bars collection of a manager.

#include <algorithm>
#include <cctype>

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/bars/detail/dxBarState.h"
#include "ui/base/cxClasses.h"

namespace {

// Keeps the settings of toolbars and turns them into windows, and holds the collection of bars
// that belongs to a manager. A bar's window comes and goes with its visibility: SetVisible has the
// bar's item links create it, places it in a dock or floating, and frees it on hiding. Property
// setters store a value and then, where it matters, rebuild or lay out that window if there is
// one. While the manager is loading, docking and visibility are parked in pending fields, and the
// ApplyPending methods put them through the normal setters afterwards. The collection owns a dock
// for each side of the form, used by docked bars that name no dock control of their own.
constexpr int32_t kMaxDockedPosition = 32767;

// The bar's line in the open customizing form shows its caption and visibility again.
void RefreshBarLine(TdxBar* ABar) {
  // With no hook set nothing happens, so setters may call this whether or not a customizing form
  // is in use.
  if (const TdxBarCustomizingHooks& hooks = BarCustomizingHooks(); hooks.RefreshBar) hooks.RefreshBar(ABar);
}

}  // namespace

// ---- TdxBar ----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBar) {
  using C = TdxBar;
  prop("AllowClose", &C::AllowClose, &C::SetAllowClose).Default(true);
  prop("AllowCustomizing", &C::AllowCustomizing, &C::SetAllowCustomizing).Default(true);
  prop("AllowQuickCustomizing", &C::AllowQuickCustomizing, &C::SetAllowQuickCustomizing).Default(true);
  prop("AllowReset", &C::AllowReset, &C::SetAllowReset).Default(true);
  prop("BorderStyle", &C::BorderStyle, &C::SetBorderStyle).Default(bbsSingle);
  prop("Caption", &C::Caption, &C::SetCaption);
  prop("Color", &C::Color, &C::SetColor).Type(TypeInfoAlias("TColor", TypeInfo<int32_t>())).Default(0x20000000);
  prop("DockControl", &C::DockControl, &C::SetDockControl);
  prop("DockedDockControl", &C::DockedDockControl, &C::SetDockedDockControl);
  prop("DockedDockingStyle", &C::DockedDockingStyle, &C::SetDockedDockingStyle)
      .Default(dsTop)
      .Stored(&C::IsDockedDockingStyleStored);
  prop("DockedLeft", &C::DockedLeft, &C::SetDockedLeft).NoDefault();
  prop("DockedTop", &C::DockedTop, &C::SetDockedTop).NoDefault();
  prop("DockingStyle", &C::DockingStyle, &C::SetDockingStyle).Default(dsNone).Stored(&C::IsDockingStyleStored);
  prop("FloatLeft", &C::FloatLeft, &C::SetFloatLeft).NoDefault();
  prop("FloatTop", &C::FloatTop, &C::SetFloatTop).NoDefault();
  prop("FloatClientWidth", &C::FloatClientWidth, &C::SetFloatClientWidth).NoDefault();
  prop("FloatClientHeight", &C::FloatClientHeight, &C::SetFloatClientHeight).NoDefault();
  prop("Font", &C::Font, &C::SetFont).Stored(&C::IsFontStored);
  prop("Hidden", &C::Hidden, &C::SetHidden).Default(false);
  prop("IsMainMenu", &C::IsMainMenu, &C::SetIsMainMenu).Default(false);
  prop("ItemLinks", &C::ItemLinks, &C::SetItemLinks);
  prop("MultiLine", &C::MultiLine, &C::SetMultiLine).Default(false);
  prop("Name", &C::Name, &C::SetName);
  prop("NotDocking", &C::NotDocking, &C::SetNotDocking).Default(TdxBarDockingStyles{});
  prop("OneOnRow", &C::OneOnRow, &C::SetOneOnRow).NoDefault();
  prop("RotateWhenVertical", &C::RotateWhenVertical, &C::SetRotateWhenVertical).Default(true);
  prop("Row", &C::Row, &C::SetRow).NoDefault();
  prop("ShowMark", &C::ShowMark, &C::SetShowMark).Default(true);
  prop("SizeGrip", &C::SizeGrip, &C::SetSizeGrip).Default(true);
  prop("UseOwnFont", &C::UseOwnFont, &C::SetUseOwnFont).NoDefault();
  prop("UseRecentItems", &C::UseRecentItems, &C::SetUseRecentItems).Default(true);
  prop("UseRestSpace", &C::UseRestSpace, &C::SetUseRestSpace).Default(false);
  // A visibility parked during loading is reported in place of FVisible, so a reader gets the
  // value last set although no window has been made for it yet.
  prop("Visible", [](C& c) { return c.FPendingVisibleSet ? c.FPendingVisible : c.FVisible; }, &C::SetVisible)
      .NoDefault();
  prop("WholeRow", &C::WholeRow, &C::SetWholeRow).NoDefault();
  prop("BackgroundBitmap", &C::BackgroundBitmap, &C::SetBackgroundBitmap);
  prop("AlphaBlendValue", &C::AlphaBlendValue, &C::SetAlphaBlendValue).Default(uint8_t(255));
}

TdxBar::TdxBar(TCollection* ACollection) : TCollectionItem(ACollection) {}

// FFontHandle is a GDI handle the bar holds apart from the FFont object, so it needs its own
// DeleteObject. The item links are already gone by now: BeforeDestruction frees them.
TdxBar::~TdxBar() {
  delete FBackgroundBitmap;
  delete FFont;
  if (FFontHandle) DeleteObject(FFontHandle);
}

void TdxBar::AfterConstruction() {
  TCollectionItem::AfterConstruction();
  TdxBarManager* manager = GetBarManager();
  FBackgroundBitmap = New<TBitmap>();
  FBackgroundBitmap->OnChange = TNotifyEvent(this, &TdxBar::BackgroundChanged);
  FFont = New<TFont>();
  // The manager's font is copied before OnChange is attached. The other way round, FontChanged
  // would take the copy for a change by the user and set FUseOwnFont on a new bar.
  if (manager) FFont->Assign(manager->Font());
  FFont->OnChange = TNotifyEvent(this, &TdxBar::FontChanged);
  FItemLinks = New<TdxBarItemLinks>(manager);
  FItemLinks->SetOwner(this);
  FItemLinks->OnChange = TNotifyEvent(this, &TdxBar::ItemLinksChanged);
  // Bars read from a stored form raise no OnBarAdd and do not mark the manager modified; one
  // created later does both.
  if (manager && !manager->IsLoading()) {
    if (manager->OnBarAdd) manager->OnBarAdd(manager, this);
    manager->Modified();
  }
}

// The order matters: OnBarDelete sees a bar that is still whole, then the window goes, then the
// sub-items are told, and the item links are freed last because GetControl and SetVisible work
// through them.
void TdxBar::BeforeDestruction() {
  TdxBarManager* manager = GetBarManager();
  if (manager && !manager->IsBeingDestroyed()) {
    manager->Modified();
    if (manager->OnBarDelete) manager->OnBarDelete(manager, this);
  }
  SetVisible(false);
  // The customizing form lists the bar: its line goes with it.
  if (const TdxBarCustomizingHooks& hooks = BarCustomizingHooks(); hooks.RemoveBar) hooks.RemoveBar(this);
  NotifyDetachingSubItems();
  // The manager must not keep a pointer to a main menu bar that is about to disappear.
  if (manager && manager->FMainMenuBar == this) manager->FMainMenuBar = nullptr;
  FreeAndNil(FItemLinks);
  TCollectionItem::BeforeDestruction();
}

TdxBars* TdxBar::Bars() const { return static_cast<TdxBars*>(Collection()); }
TdxBarManager* TdxBar::GetBarManager() const { return Bars() ? Bars()->BarManager() : nullptr; }
// The window belongs to the item links, so this is null while the bar has no window and also once
// BeforeDestruction has cleared FItemLinks. Callers have to test the result.
TCustomdxBarControl* TdxBar::GetControl() const { return FItemLinks ? FItemLinks->BarControl() : nullptr; }

bool TdxBar::IsLoading() const {
  TdxBarManager* m = GetBarManager();
  return m && m->IsLoading();
}

bool TdxBar::IsManagerDestroying() const {
  TdxBarManager* m = GetBarManager();
  return m && m->IsBeingDestroyed();
}

String TdxBar::GetDisplayName() { return FCaption.empty() ? TCollectionItem::GetDisplayName() : FCaption; }

void TdxBar::Modified() {
  if (TdxBarManager* m = GetBarManager()) m->Modified();
}

// Under a rebuild lock the request is just remembered, and SetRebuildLocked carries it out when
// the last lock is released.
void TdxBar::RebuildWindow() {
  if (FRebuildLock > 0) {
    FRebuildPending = true;
    return;
  }
  if (TCustomdxBarControl* c = GetControl()) c->Rebuild();
}

// Unlike RebuildWindow this takes no notice of the rebuild lock and acts at once.
void TdxBar::RelayoutWindow() {
  if (TCustomdxBarControl* c = GetControl()) c->RebuildAndRepaint();
}

// Locks nest by counting. After two calls with true, three rebuild requests leave one pending
// flag; the first call with false lowers the count to 1, the second to 0 and rebuilds once. A
// release without a lock is ignored.
void TdxBar::SetRebuildLocked(bool Value) {
  if (Value) {
    ++FRebuildLock;
    return;
  }
  if (FRebuildLock > 0 && --FRebuildLock == 0 && FRebuildPending) {
    FRebuildPending = false;
    RebuildWindow();
  }
}

// An explicit dock control wins over the side dock of the docking style. Null means the bar floats
// or that side has no dock.
TdxDockControl* TdxBar::GetEffectiveDock() const {
  if (FDockControl) return FDockControl;
  return FDockingStyle != dsNone && Bars() ? Bars()->DockControls(FDockingStyle) : nullptr;
}

// With a dock control set, the style comes from that control, so FDockingStyle by itself does not
// tell where the bar stands.
TdxBarDockingStyle TdxBar::GetDockingStyle() const {
  return FDockControl ? FDockControl->GetDockingStyle() : FDockingStyle;
}

TdxBarDockingStyle TdxBar::GetDockedDockingStyle() const {
  return FDockedDockControl ? FDockedDockControl->GetDockingStyle() : FDockedDockingStyle;
}

// An implicit dock is expressed by its style alone, so it is turned into null first. Example: a
// bar on a dock control at the top, called with dsTop and no dock, goes to
// SetDockControl(nullptr), which keeps dsTop and moves the bar to the manager's own top dock. The
// cast requires that a dock which is not implicit is a TdxBarDockControl.
void TdxBar::ChangeDocking(TdxBarDockingStyle AStyle, TdxDockControl* ADock) {
  if (ADock && ADock->IsImplicit()) ADock = nullptr;
  if (AStyle == GetDockingStyle() || (ADock && ADock != FDockControl))
    SetDockControl(static_cast<TdxBarDockControl*>(ADock));
  else
    SetDockingStyle(AStyle);
}

void TdxBar::DockingStyleChanged() {
  if (TdxBarManager* m = GetBarManager()) m->DoBarDockingStyleChange(this);
}

// This and SetDockingStyle call each other to keep both fields in step. The outer call sets
// FChangingDocking, so the inner one stores its half without hiding the window, calling back or
// raising the change; the outer call then shows the window and notifies once.
void TdxBar::SetDockControl(TdxBarDockControl* Value) {
  TdxBarManager* manager = GetBarManager();
  // While loading, the dock may not have joined its manager yet: it is checked when the value is applied.
  if (IsLoading()) {
    FPendingDockControl = Value;
    FPendingDockControlSet = true;
    return;
  }
  // A dock of another manager is refused silently and the bar stays where it is.
  if (Value && Value->BarManager() != manager) return;
  if (Value == FDockControl) return;
  const TdxBarDockingStyle oldStyle = GetDockingStyle();
  TCustomdxBarControl* window = GetControl();
  // The window is taken down and made again if it stands in a dock other than the new one, or if
  // it is leaving an explicit dock control. An inner call never does this, because the outer call
  // has already decided it.
  const bool reshow = !FChangingDocking && window &&
                      ((Value && Value != window->DockControl()) ||
                       (!Value && window->DockControl() && !window->DockControl()->IsImplicit()));
  if (reshow) SetVisible(false);
  FDockControl = Value;
  FItemLinks->SetRecentItemCount(-1);
  if (!FChangingDocking) {
    FChangingDocking = true;
    ScopeExit clear([&] { FChangingDocking = false; });
    // Leaving a dock control keeps the side the bar was on: oldStyle was read before FDockControl
    // changed, since GetDockingStyle would no longer give it. The flag is cleared at the end of
    // this block, so the notification below does run for the outer call.
    SetDockingStyle(Value ? Value->GetDockingStyle() : oldStyle);
  }
  if (reshow) SetVisible(true);
  if (TCustomdxBarControl* w = GetControl()) w->UpdateDoubleBuffered();
  if (!FChangingDocking) DockingStyleChanged();
}

void TdxBar::SetDockingStyle(TdxBarDockingStyle Value) {
  if (IsLoading()) {
    FPendingDockingStyle = Value;
    FPendingDockingStyleSet = true;
    return;
  }
  TCustomdxBarControl* window = GetControl();
  const bool reshow = !FChangingDocking && window && window->DockingStyle() != Value;
  // An equal style is not enough to stop here: when a dock control is set, an outer call has to go
  // on and release it through SetDockControl(nullptr).
  if (Value == FDockingStyle && !reshow && (FChangingDocking || !FDockControl)) return;
  if (reshow) SetVisible(false);
  FDockingStyle = Value;
  if (!FChangingDocking) {
    FChangingDocking = true;
    ScopeExit clear([&] { FChangingDocking = false; });
    SetDockControl(nullptr);
  }
  FItemLinks->SetRecentItemCount(-1);
  if (reshow) {
    SetVisible(true);
    if (TCustomdxBarControl* w = GetControl()) w->SetDockingStyle(Value);
  }
  if (!FChangingDocking) DockingStyleChanged();
}

// Call this once the manager has stopped loading, or the setters would park the values again. A
// pending dock control takes precedence and cancels the pending style, since it brings its own; if
// it belongs to another manager it is dropped and the pending style is applied instead.
void TdxBar::ApplyPendingDocking() {
  TdxBarManager* manager = GetBarManager();
  // SetDockedDockControl accepts any dock during loading, so the check against the manager is made
  // up for here.
  if (FDockedDockControl && FDockedDockControl->BarManager() != manager) FDockedDockControl = nullptr;
  if (FPendingDockControlSet && FPendingDockControl && FPendingDockControl->BarManager() == manager) {
    FPendingDockControlSet = false;
    FPendingDockingStyleSet = false;
    SetDockControl(FPendingDockControl);
    return;
  }
  FPendingDockControlSet = false;
  if (FPendingDockingStyleSet) {
    FPendingDockingStyleSet = false;
    SetDockingStyle(FPendingDockingStyle);
  }
}

// Run after ApplyPendingDocking, this creates the window in its final dock straight away; run
// before it, the docking change may have to take the new window down and make it again.
void TdxBar::ApplyPendingVisible() {
  if (!FPendingVisibleSet) return;
  FPendingVisibleSet = false;
  SetVisible(FPendingVisible);
}

void TdxBar::SetDockedDockControl(TdxBarDockControl* Value) {
  if (Value && !IsLoading() && Value->BarManager() != GetBarManager()) return;
  if (FDockedDockControl == Value) return;
  FDockedDockControl = Value;
  Modified();
}

// A bar's places and floating sizes come from stored forms and layouts: one beyond the coordinates a
// screen has is damaged data, and the bar keeps what it has (as the layout reader does).
constexpr int32_t kMaxBarCoordinate = 32767;

// A negative place becomes 0 while one above the limit is ignored: -5 stores 0, 40000 leaves the
// old value. A window already shown is not moved here; SetVisible reads the field the next time
// the bar is docked.
void TdxBar::SetDockedLeft(int32_t Value) {
  if (Value > kMaxBarCoordinate) return;
  Value = std::max(Value, 0);
  if (FDockedLeft == Value) return;
  FDockedLeft = Value;
  Modified();
}

void TdxBar::SetDockedTop(int32_t Value) {
  if (Value > kMaxBarCoordinate) return;
  Value = std::max(Value, 0);
  if (FDockedTop == Value) return;
  FDockedTop = Value;
  Modified();
}

// Floating places are screen coordinates and may be negative, as on a monitor to the left of the
// primary one, so they are not raised to 0 as docked places are.
void TdxBar::SetFloatLeft(int32_t Value) {
  if (Value < -kMaxBarCoordinate || Value > kMaxBarCoordinate) return;
  if (FFloatLeft == Value) return;
  FFloatLeft = Value;
  Modified();
}
void TdxBar::SetFloatTop(int32_t Value) {
  if (Value < -kMaxBarCoordinate || Value > kMaxBarCoordinate) return;
  if (FFloatTop == Value) return;
  FFloatTop = Value;
  Modified();
}
// A negative size is refused and the old one kept, not clamped to 0.
void TdxBar::SetFloatClientWidth(int32_t Value) {
  if (Value < 0 || Value > kMaxBarCoordinate) return;
  if (FFloatClientWidth == Value) return;
  FFloatClientWidth = Value;
  Modified();
}
void TdxBar::SetFloatClientHeight(int32_t Value) {
  if (Value < 0 || Value > kMaxBarCoordinate) return;
  if (FFloatClientHeight == Value) return;
  FFloatClientHeight = Value;
  Modified();
}

void TdxBar::SetAllowClose(bool Value) {
  if (FAllowClose == Value) return;
  FAllowClose = Value;
  if (GetDockingStyle() == dsNone) RebuildWindow();
  RefreshBarLine(this);
}

void TdxBar::SetAllowQuickCustomizing(bool Value) {
  if (FAllowQuickCustomizing == Value) return;
  FAllowQuickCustomizing = Value;
  if (TdxBarManager* m = GetBarManager(); m && m->GetEffectiveStyle() != bmsStandard) RebuildWindow();
}

void TdxBar::SetAlphaBlendValue(uint8_t Value) {
  if (FAlphaBlendValue == Value) return;
  FAlphaBlendValue = Value;
  if (TCustomdxBarControl* c = GetControl(); c && GetDockingStyle() == dsNone) c->UpdateAlphaBlend();
}

void TdxBar::SetBackgroundBitmap(TBitmap* Value) {
  const bool wasEmpty = FBackgroundBitmap->Empty();
  // The handler is detached during the copy so that BackgroundChanged does not rebuild the window
  // as well; the one relayout at the end is enough, and replacing an empty bitmap with an empty
  // one needs none.
  FBackgroundBitmap->OnChange = nullptr;
  FBackgroundBitmap->Assign(Value);
  FBackgroundBitmap->OnChange = TNotifyEvent(this, &TdxBar::BackgroundChanged);
  if (!(wasEmpty && FBackgroundBitmap->Empty())) RelayoutWindow();
}

void TdxBar::BackgroundChanged(TObject*) { RebuildWindow(); }

void TdxBar::SetBorderStyle(TdxBarBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RelayoutWindow();
}

void TdxBar::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  TdxBarManager* manager = GetBarManager();
  if (manager) {
    // Captions are kept unique within a manager: one that another bar already has is ignored
    // without an error, and the old caption stays.
    TdxBar* other = manager->FindBarByCaption(Value);
    if (other && other != this) return;
  }
  FCaption = Value;
  if (TCustomdxBarControl* c = GetControl()) c->UpdateCaption();
  // The name is derived just once, while it is still empty. During loading it is left alone.
  if (FName.empty() && manager && !manager->IsLoading()) SetNameFromCaption();
  RefreshBarLine(this);
  Modified();
}

// Keeps letters, digits and underscores: "&File Menu" gives "FileMenu". A name that would be empty
// or start with a digit gets a prefix, so "2D" gives "Bar2D" and "***" gives "Bar". The cast to
// unsigned char is needed because the character tests are undefined for negative values, which
// bytes of non-ASCII text can have.
void TdxBar::SetNameFromCaption() {
  TdxBarManager* manager = GetBarManager();
  String base;
  for (char ch : RemoveAmpersands(FCaption))
    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') base += ch;
  if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0]))) base = "Bar" + base;
  TdxBar* other = manager ? manager->FindBarByName(base) : nullptr;
  // A clash with the bar's own present name does not count. If another bar holds "FileMenu", the
  // result is "FileMenu1" or the next free number.
  FName = (other && other != this && Bars()) ? Bars()->MakeUniqueName(base) : base;
}

void TdxBar::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  RebuildWindow();
}

void TdxBar::SetNotDocking(TdxBarDockingStyles Value) {
  if (FNotDocking == Value) return;
  FNotDocking = Value;
  RebuildWindow();
}

void TdxBar::SetShowMark(bool Value) {
  if (FShowMark == Value) return;
  FShowMark = Value;
  RebuildWindow();
}

void TdxBar::SetUseRestSpace(bool Value) {
  if (FUseRestSpace == Value) return;
  FUseRestSpace = Value;
  RebuildWindow();
}

// The rest follows from the font's change event, which runs FontChanged and so marks the bar as
// having a font of its own.
void TdxBar::SetFont(TFont* Value) { FFont->Assign(Value); }

// Any change to the font from outside switches the bar to its own font. FFontLock suppresses that
// while SetUseOwnFont itself is copying the manager's font back.
void TdxBar::FontChanged(TObject*) {
  if (!FFontLock) FUseOwnFont = true;
  if (FUseOwnFont) {
    TdxBarManager* manager = GetBarManager();
    MakeDerivedFont(FFont, FFontHandle, manager && manager->Scaled());
  }
  if (TCustomdxBarControl* c = GetControl()) {
    c->UpdateFont();
    if (c->HandleAllocated()) c->Perform(CM_FONTCHANGED);
  }
}

void TdxBar::SetUseOwnFont(bool Value) {
  if (FUseOwnFont == Value) return;
  FFontLock = true;
  ScopeExit unlock([&] { FFontLock = false; });
  // The flag has to change before the font is touched. When switching off, the Assign below can
  // run FontChanged, which then sees false and derives no new handle; the old handle is deleted
  // after that.
  FUseOwnFont = Value;
  if (Value) {
    FontChanged(nullptr);
  } else {
    if (TdxBarManager* manager = GetBarManager()) FFont->Assign(manager->Font());
    if (FFontHandle) DeleteObject(FFontHandle);
    FFontHandle = nullptr;
  }
}

void TdxBar::SetHidden(bool Value) {
  if (FHidden == Value) return;
  FHidden = Value;
  Modified();
}

// A manager has at most one main menu bar, so the previous one gives up the role first. Becoming
// the main menu forces whole row and multi-line on, and giving it up turns both off.
void TdxBar::SetIsMainMenu(bool Value) {
  if (FIsMainMenu == Value) return;
  TdxBarManager* manager = GetBarManager();
  if (!manager) {
    FIsMainMenu = Value;
    return;
  }
  // The earlier lock state is put back instead of a plain false. Demoting the previous main menu
  // runs this method again inside the locked section, and its exit must leave the outer lock in
  // place.
  const bool oldLock = manager->UpdateLock();
  manager->SetUpdateLock(true);
  ScopeExit restore([&] { manager->SetUpdateLock(oldLock); });
  if (Value) {
    if (manager->FMainMenuBar && manager->FMainMenuBar != this) manager->FMainMenuBar->SetIsMainMenu(false);
    FIsMainMenu = true;
    manager->FMainMenuBar = this;
    SetWholeRow(true);
    SetMultiLine(true);
  } else {
    // Cleared before SetMultiLine(false), which refuses to switch multi-line off for a main menu.
    FIsMainMenu = false;
    if (manager->FMainMenuBar == this) manager->FMainMenuBar = nullptr;
    SetMultiLine(false);
    SetWholeRow(false);
  }
  if (!manager->IsLoading()) {
    if (FDockingStyle != dsNone) RebuildWindow();
    RefreshBarLine(this);
  }
}

void TdxBar::SetItemLinks(TdxBarItemLinks* Value) { FItemLinks->Assign(Value); }

void TdxBar::SetMultiLine(bool Value) {
  if (FMultiLine == Value || (!Value && FIsMainMenu)) return;
  FMultiLine = Value;
  if (GetDockingStyle() != dsNone) RebuildWindow();
}

void TdxBar::SetRotateWhenVertical(bool Value) {
  if (FRotateWhenVertical == Value) return;
  FRotateWhenVertical = Value;
  if (TCustomdxBarControl* c = GetControl(); c && c->HandleAllocated()) c->Perform(CM_FONTCHANGED);
}

void TdxBar::SetSizeGrip(bool Value) {
  if (FSizeGrip == Value) return;
  FSizeGrip = Value;
  if (IsBottomWholeRow()) RelayoutWindow();
}

void TdxBar::SetUseRecentItems(bool Value) {
  if (FUseRecentItems == Value) return;
  FUseRecentItems = Value;
  FItemLinks->SetUseRecentItems(Value);
  RebuildWindow();
}

// A docked bar is hidden and shown again so that the dock inserts it anew under the new setting.
// Both steps go through SetVisible, so OnBarVisibleChange is raised for each.
void TdxBar::SetWholeRow(bool Value) {
  if (FWholeRow == Value) return;
  FWholeRow = Value;
  TCustomdxBarControl* window = GetControl();
  if (window && GetDockingStyle() != dsNone && !IsLoading()) {
    SetVisible(false);
    SetVisible(true);
  }
}

void TdxBar::ItemLinksChanged(TObject*) { Modified(); }

// Showing creates the window and hiding frees it, so a window pointer taken before a call must not
// be used after it. Showing is refused without a manager or while the manager is being destroyed,
// and during loading the value is just parked.
void TdxBar::SetVisible(bool Value) {
  TdxBarManager* manager = GetBarManager();
  if (Value && (IsManagerDestroying() || !manager)) return;
  if (IsLoading()) {
    FPendingVisible = Value;
    FPendingVisibleSet = true;
    return;
  }
  if (FVisible == Value) return;
  FAutoHidden = false;
  TCustomdxBarControl* window = GetControl();
  // This has to come before the window is freed further down.
  if (!Value && window) window->StorePosition();
  // Set before the window is created or freed, so a nested call with the same value returns at
  // once instead of doing the work twice.
  FVisible = Value;
  if (Value) {
    window = FItemLinks->CreateBarControl();
    if (window) {
      const TdxBarDockingStyle style = GetDockingStyle();
      if (style != dsNone) {
        TdxDockControl* dock = GetEffectiveDock();
        window->BeginInternalChange();
        ScopeExit end([&] { window->EndInternalChange(); });
        window->RecreateForDocking(style, dock);
        // A position read from a form may be any integer; no window lies beyond the window system's
        // coordinate range, and the dock's origin must still be added to it.
        POINT p{std::min(FDockedLeft, kMaxDockedPosition), std::min(FDockedTop, kMaxDockedPosition)};
        // The stored place is relative to the dock, while InsertIntoDock expects a screen point.
        // With the dock's corner at (200, 100), left 30 and top 0 become (230, 100).
        if (dock) p = dock->ClientToScreen(p);
        Bars()->InsertIntoDock(style, dock, p, window);
        // SW_SHOWNA shows the window without activating it, so the form keeps the input focus.
        if (window->Parent() || window->ParentWindow()) ShowWindow(window->Handle(), SW_SHOWNA);
      } else {
        {
          // The inner block ends the internal change before the size is calculated and the bounds
          // are set, whereas the docked branch keeps it open until the window is shown.
          window->BeginInternalChange();
          ScopeExit end([&] { window->EndInternalChange(); });
          window->RecreateForDocking(dsNone, nullptr);
        }
        const SIZE size = window->CalcSize(dsNone);
        window->SetBounds(FFloatLeft, FFloatTop, size.cx, size.cy);
        TCustomForm* form = manager->OwnerForm();
        bool show = false;
        // A floating bar appears only over a visible form. If the manager hides floating bars of
        // inactive forms, the form must also be active, or the manager customizing, or the form
        // must be the active MDI child of an active main form that has a bar manager itself.
        // Otherwise the window exists but stays hidden.
        if (form && form->HandleAllocated() && IsWindowVisible(form->Handle())) {
          TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
          TdxBarManager* frame = mainForm ? GetBarManagerByForm(mainForm) : nullptr;
          show = !manager->HideFloatingBarsWhenInactive() || form->Active() || manager->IsCustomizing() ||
                 (form->FormStyle() == fsMDIChild && mainForm && mainForm->Active() && frame &&
                  frame->GetActiveMDIChild() == form->Handle());
        }
        if (show) ShowWindow(window->Handle(), SW_SHOWNA);
      }
    }
  } else if (window) {
    // The flag stands just for the duration of Free, and the scope exit clears it even if an
    // exception is thrown.
    FFreeingWindow = true;
    ScopeExit done([&] { FFreeingWindow = false; });
    window->Free();
  }
  if (manager->IsCustomizing() && !manager->FStyleChanging) RefreshBarLine(this);
  if (!manager->IsBeingDestroyed() && manager->OnBarVisibleChange) manager->OnBarVisibleChange(manager, this);
  // Showing and hiding bars while a layout is restored does not count as a change to the form.
  if (!Bars()->RestoringLayout()) manager->Modified();
}

// ---- measures -----------------------------------------------------------------------------------------------

int32_t TdxBar::GetExtraWidth(TdxBarDockingStyle AStyle) {
  TdxBarManager* manager = GetBarManager();
  TdxBarItemControlPainterClass painter = manager->PainterClass();
  // The manager is used unchecked here and in GetExtraHeight, so the bar must belong to one. With
  // a frame width of 3 and an inner border of 2, a floating bar gets 2 * 3 + 2 * 2 = 10.
  if (AStyle == dsNone) return 2 * manager->GetFloatingFrameWidth() + 2 * painter->GetFloatingInnerBorder();
  if (FBorderStyle == bbsSingle) {
    const RECT b = painter->GetDockedBorderSizes(this, AStyle);
    int32_t w = b.left + b.right;
    // The grip takes up width on a horizontal dock and height on a vertical one. With side borders
    // of 2 each and a grip of 7, the result is 11 at the top but 4 at the left, where
    // GetExtraHeight adds the 7.
    if (AStyle == dsTop || AStyle == dsBottom) w += manager->GetGripSize(this);
    return w;
  }
  return HasSizeGrip() ? painter->GetSizeGripSize(manager).cx : 0;
}

int32_t TdxBar::GetExtraHeight(TdxBarDockingStyle AStyle) {
  TdxBarManager* manager = GetBarManager();
  TdxBarItemControlPainterClass painter = manager->PainterClass();
  if (AStyle == dsNone)
    return 2 * manager->GetFloatingFrameHeight() + painter->GetCaptionHeight() + painter->GetFloatingInnerTop() +
           painter->GetFloatingInnerBottom();
  if (FBorderStyle == bbsSingle) {
    const RECT b = painter->GetDockedBorderSizes(this, AStyle);
    int32_t h = b.top + b.bottom;
    if (AStyle == dsLeft || AStyle == dsRight) h += manager->GetGripSize(this);
    return h;
  }
  return IsBottomWholeRow() ? painter->GetBottomBarExtraHeight(manager) : 0;
}

bool TdxBar::CanClose() const {
  TCustomdxBarControl* c = GetControl();
  return FAllowClose && !FIsMainMenu && !(c && c->IsQuickCustomizeBar());
}

bool TdxBar::IsDockable() const {
  TdxBarManager* manager = GetBarManager();
  const TdxBarDockingStyles all = dxBarAllDockingStyles;
  // The multiplication is set intersection, so styles outside dxBarAllDockingStyles play no part.
  // The bar counts as undockable when its own set, or the manager's, forbids every one of those
  // styles.
  return !((FNotDocking * all) == all || (manager && (manager->NotDocking() * all) == all));
}

bool TdxBar::IsBottomWholeRow() const {
  return FBorderStyle == bbsNone && GetDockingStyle() == dsBottom && FWholeRow;
}

// The grip is for resizing the form from its lower edge, so a maximized form shows none. Before
// the window exists its place cannot be checked, and the settings alone decide.
bool TdxBar::HasSizeGrip() const {
  if (!IsBottomWholeRow() || !FSizeGrip) return false;
  TdxBarManager* manager = GetBarManager();
  if (manager && manager->OwnerForm() && manager->OwnerForm()->WindowState() == wsMaximized) return false;
  TCustomdxBarControl* c = GetControl();
  return !c || c->IsAtParentBottom();
}

bool TdxBar::CanReset() const { return FLoaded && FAllowReset; }

bool TdxBar::HandleShortCut(TShortCut AShortCut) { return FItemLinks->HandleShortCut(AShortCut); }

// Each item is listed once, so a single RemoveDetachingSubItem is enough to forget it.
void TdxBar::AddDetachingSubItem(TdxBarItem* AItem) {
  if (std::find(FDetachingSubItems.begin(), FDetachingSubItems.end(), AItem) == FDetachingSubItems.end())
    FDetachingSubItems.push_back(AItem);
}

void TdxBar::RemoveDetachingSubItem(TdxBarItem* AItem) {
  FDetachingSubItems.erase(std::remove(FDetachingSubItems.begin(), FDetachingSubItems.end(), AItem),
                           FDetachingSubItems.end());
}

// An item may take itself, or others, out of the list while it is being notified, so the loop
// reads the last entry afresh each time instead of iterating. If the size has not changed, the
// entry is popped here; otherwise the loop would never end.
void TdxBar::NotifyDetachingSubItems() {
  while (!FDetachingSubItems.empty()) {
    TdxBarItem* item = FDetachingSubItems.back();
    const size_t before = FDetachingSubItems.size();
    item->BarNotification(this);
    if (FDetachingSubItems.size() == before) FDetachingSubItems.pop_back();
  }
}

// ---- assignment and reset ----------------------------------------------------------------------------------

void TdxBar::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBar*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  TdxBarManager* manager = GetBarManager();
  SetAllowClose(source->FAllowClose);
  SetAllowCustomizing(source->FAllowCustomizing);
  SetAllowQuickCustomizing(source->FAllowQuickCustomizing);
  SetAllowReset(source->FAllowReset);
  // SetCaption refuses a caption in use, so assigning from another bar of the same manager leaves
  // this bar's caption as it was.
  SetCaption(source->FCaption);
  // In the csUpdating state the name is derived again even if the bar already has one, which
  // SetCaption would not do.
  if (manager && manager->ComponentState().Contains(csUpdating)) SetNameFromCaption();
  SetDockedDockControl(source->FDockedDockControl);
  SetDockedDockingStyle(source->GetDockedDockingStyle());
  SetDockedLeft(source->FDockedLeft);
  SetDockedTop(source->FDockedTop);
  SetFloatLeft(source->FFloatLeft);
  SetFloatTop(source->FFloatTop);
  SetFloatClientWidth(source->FFloatClientWidth);
  SetFloatClientHeight(source->FFloatClientHeight);
  SetHidden(source->FHidden);
  SetIsMainMenu(source->FIsMainMenu);
  SetItemLinks(source->FItemLinks);
  SetNotDocking(source->FNotDocking);
  SetOneOnRow(source->FOneOnRow);
  SetRotateWhenVertical(source->FRotateWhenVertical);
  SetRow(source->FRow);
  // Comes after SetIsMainMenu, which forces the whole-row setting, so that the source's value is
  // the one that stays.
  SetWholeRow(source->FWholeRow);
  ChangeDocking(source->GetDockingStyle(), source->FDockControl);
  SetUseRecentItems(source->FUseRecentItems);
  SetUseRestSpace(source->FUseRestSpace);
  SetColor(source->FColor);
  SetFont(source->FFont);
  // Copying the font can set FUseOwnFont through FontChanged. Assigning the flag afterwards
  // restores the source's choice, and if that is false the manager's font comes back.
  SetUseOwnFont(source->FUseOwnFont);
  // Visibility goes last, so a bar that was hidden gets its window with the other settings already
  // in place.
  SetVisible(source->FVisible);
}

namespace {

// Gives every sub-item link its design-time links, down the menus.
void ResetSubItemLinks(TdxBarItemLinks* ALinks, TdxBarManager* ACopyManager, int ADepth) {
  // Ends the recursion when submenus lead back to one another: levels 0 to 64 are handled and
  // deeper ones left as they are.
  if (ADepth > 64) return;
  for (int32_t i = 0; i < ALinks->Count(); ++i) {
    TdxBarItem* item = ALinks->Items(i)->Item();
    TdxBarItemLinks* links = item ? item->SubItemLinks() : nullptr;
    if (!links) continue;
    // Items are paired with the design copy by name. One without a counterpart, or whose
    // counterpart has no links, keeps its present links and is not descended into.
    TdxBarItem* copy = ACopyManager->FindItemByName(item->Name());
    TdxBarItemLinks* copyLinks = copy ? copy->SubItemLinks() : nullptr;
    if (!copyLinks) continue;
    // The links are restored before the recursion, so the next level walks the design-time items
    // and not the customized ones.
    links->Assign(copyLinks);
    links->CopyUsageFlags(copyLinks);
    ResetSubItemLinks(links, ACopyManager, ADepth + 1);
  }
}

}  // namespace

// Loads a fresh copy of the form as designed and takes the settings from the bar at the same
// index, not the one with the same name. If the copy, its manager or that bar cannot be found,
// nothing changes and no event is raised. FreeingPtr frees the copy on the way out, so no pointer
// into it may be kept.
void TdxBar::Reset() {
  TdxBarManager* manager = GetBarManager();
  if (!manager) return;
  FreeingPtr<TCustomForm> copy(manager->LoadDesignCopy());
  if (!copy) return;
  auto* copyManager = dynamic_cast<TdxBarManager*>(copy->FindComponent(manager->Name()));
  TdxBar* copyBar = copyManager && Index() < copyManager->Bars()->Count() ? copyManager->Bars()->Items(Index()) : nullptr;
  if (!copyBar) return;
  manager->DoBarBeforeReset(this);
  auto& state = dxbar_detail::BarState();
  if (manager->UseFullReset()) {
    const bool oldLock = manager->UpdateLock();
    manager->SetUpdateLock(true);
    const bool wasVisible = FVisible;
    // With no window, the many setters that Assign calls have nothing to rebuild.
    SetVisible(false);
    state.Resetting = true;
    // Assign also takes over the copy's visibility, so the user's state from before the reset is
    // put back here. That happens after Resetting is cleared but before the update lock returns to
    // its old value.
    ScopeExit restore([&] {
      state.Resetting = false;
      SetVisible(wasVisible);
      manager->SetUpdateLock(oldLock);
    });
    Assign(copyBar);
    FItemLinks->CopyUsageFlags(copyBar->ItemLinks());
    ResetSubItemLinks(FItemLinks, copyManager, 0);
  } else {
    // The lighter reset restores item links and leaves the bar's place and other settings alone.
    // The lock gathers the rebuild requests made on the way, and since Resetting is cleared first,
    // the pending rebuild runs as an ordinary one.
    SetRebuildLocked(true);
    state.Resetting = true;
    ScopeExit restore([&] {
      state.Resetting = false;
      SetRebuildLocked(false);
    });
    SetItemLinks(copyBar->ItemLinks());
    FItemLinks->CopyUsageFlags(copyBar->ItemLinks());
    ResetSubItemLinks(FItemLinks, copyManager, 0);
  }
  manager->DoBarAfterReset(this);
}

void TdxBar::ConfirmAndReset() {
  // The text is translated before the caption is put in, so a translation has to keep the %s
  // placeholder.
  const String text = Format(TranslateString(sdxBarConfirmResetToolbar), {FCaption});
  const String title = Application ? Application->Title() : String();
  if (MessageBox(nullptr, text.c_str(), title.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) Reset();
}

// ---- TdxBars -----------------------------------------------------------------------------------------------

TdxBars::TdxBars(TdxBarManager* ABarManager) : TCollection(TdxBar::StaticClass()), FBarManager(ABarManager) {}

TdxBars::~TdxBars() = default;

void TdxBars::AfterConstruction() {
  TCollection::AfterConstruction();
  for (TdxBarDockingStyle style : {dsLeft, dsTop, dsRight, dsBottom}) {
    // The docks are created without an owner, so the collection has to free them itself in
    // BeforeDestruction.
    auto* dock = New<TdxDockControl>(nullptr, style, FBarManager);
    FDockControls[style] = dock;
    if (FBarManager->OwnerForm()) dock->SetParent(FBarManager->OwnerForm());
  }
}

void TdxBars::BeforeDestruction() {
  // The bars go first: their windows stand in the docks.
  while (Count() > 0) Delete(Count() - 1);
  // The loop variable is a reference to the array slot, so each slot becomes null and DockControls
  // returns null from then on.
  for (TdxDockControl*& dock : FDockControls) FreeAndNil(dock);
  TCollection::BeforeDestruction();
}

TPersistent* TdxBars::GetOwner() { return FBarManager; }

// The array is indexed by the style itself, so the four sides must stay consecutive from dsLeft to
// dsBottom. Any other style, dsNone included, gives null.
TdxDockControl* TdxBars::DockControls(TdxBarDockingStyle AStyle) const {
  return AStyle >= dsLeft && AStyle <= dsBottom ? FDockControls[AStyle] : nullptr;
}

// Takes a dock that is going away out of the table; if it stayed, BeforeDestruction would free it
// a second time.
void TdxBars::ClearDockControl(TdxDockControl* ADock) {
  for (TdxDockControl*& d : FDockControls)
    if (d == ADock) d = nullptr;
}

// Numbering starts at 1 and the bare base is never returned: with "Bar1" and "Bar2" taken, "Bar"
// gives "Bar3".
String TdxBars::MakeUniqueName(const String& ABase) const {
  for (int32_t n = 1;; ++n) {
    String name = ABase + IntToStr(n);
    if (!FBarManager->FindBarByName(name)) return name;
  }
}

void TdxBars::InsertIntoDock(TdxBarDockingStyle AStyle, TdxDockControl* ADock, POINT AScreenPoint,
                             TCustomdxBarControl* ABarControl) {
  // Without an explicit dock the side dock of the style is used; if there is none either, as for
  // dsNone, the call does nothing. RemoveFromDock resolves the dock in the same way, so both must
  // be given the same style and dock.
  if (!ADock) ADock = DockControls(AStyle);
  if (ADock) ADock->InsertBar(ABarControl, AScreenPoint, true);
}

void TdxBars::RemoveFromDock(TdxBarDockingStyle AStyle, TdxDockControl* ADock, TCustomdxBarControl* ABarControl) {
  if (!ADock) ADock = DockControls(AStyle);
  if (ADock) ADock->RemoveBar(ABarControl, nullptr, true);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBar)
RTL_DEFINE_CLASS(TdxBars)
