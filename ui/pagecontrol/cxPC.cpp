// The tab model: tabs, the tab list and the visible list, the control's properties, the selection change
// protocol, the painter choice and the control's messages.

#include "ui/pagecontrol/cxPC.h"

#include <algorithm>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/pagecontrol/cxPCPainters.h"

namespace {

// The texts are filled by Format. The last one takes the rejected index and Count - 1, so its
// upper bound is -1 when the visible list is empty; GetTab tests for that case first and raises
// sNoVisibleTabs instead.
const char* const sIndexOutOfRange = "Индекс страницы (%d) вышел за пределы допустимого значения";
const char* const sNoVisibleTabs = "Нет видимых страниц";
const char* const sVisibleIndexOutOfRange = "TabVisibleIndex (%d) должен быть между 0 и %d";

// Throws "Class.Operation: text" and does not return, so callers can use an index straight after
// the check that guards it.
[[noreturn]] void PCError(const char* AClass, const char* AOperation, const String& AText) {
  throw Exception(String(AClass) + "." + AOperation + ": " + AText);
}

}  // namespace

// The value is a system colour reference, not an RGB triple, so it has to be resolved before its
// channels are read.
TColor cxPCHotLightColor() { return clSystemColor | COLOR_HOTLIGHT; }

// One pass copies the characters and drops each mark. "R&&D &" becomes "R&D _": the first '&' is
// skipped and the second copied, and the one at the end has nothing to mark.
String TcxCustomTabControl::RemoveAccelChars(const String& S) {
  String result;
  result.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '&') {
      if (i + 1 == S.size()) {
        result += '_';
        break;
      }
      // Steps onto the character after the mark, which is then copied whatever it is. That is how
      // "&&" leaves one '&' and the second is not taken as a new mark.
      ++i;
    }
    result += S[i];
  }
  return result;
}

// ---- TcxTab -------------------------------------------------------------------------------------------------

TcxTab::TcxTab(TcxTabs* AOwner, int32_t AIndex) : FOwner(AOwner), FIndex(AIndex), FImageIndex(AIndex) {}

// A tab freed directly still has its owner and takes itself out of the list through RemoveTab. The
// list clears FOwner before it frees a tab itself, which keeps this destructor from changing the
// list a second time.
TcxTab::~TcxTab() {
  FreeTextBitmap();
  SetPaintBuffer(nullptr);
  if (FOwner) FOwner->RemoveTab(this);
}

// Plain fields are copied directly, while image index, visibility and selection go through their
// setters, which keep the visible list and the painter in step. The tab keeps its own owner, index
// and layout results.
void TcxTab::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TcxTab*>(Source)) {
    FCaption = src->FCaption;
    FDisplayCaption = src->FDisplayCaption;
    FEnabled = src->FEnabled;
    FHighlighted = src->FHighlighted;
    FObject = src->FObject;
    SetImageIndex(src->ImageIndex());
    SetVisible(src->FVisible);
    SetSelected(src->FSelected);
    return;
  }
  TPersistent::Assign(Source);
}

TcxCustomTabControl* TcxTab::Control() const { return FOwner->Control(); }

// A binary search in the visible list on each call, so the answer changes as soon as that list
// does, even when the tab itself was not touched.
int32_t TcxTab::VisibleIndex() const { return Control()->VisibleTabList()->IndexOf(FIndex); }
bool TcxTab::IsMainTab() const { return Control()->TabIndex() == FIndex; }
bool TcxTab::IsHotTrack() const {
  int32_t vi = VisibleIndex();
  // The test for -1 matters because the control also uses -1 for "no hot tab"; without it a hidden
  // tab would count as hot whenever no tab is. The pressed and tracking tests below need it for
  // the same reason.
  return vi != -1 && vi == Control()->HotTabVisibleIndex();
}
bool TcxTab::IsPressed() const {
  int32_t vi = VisibleIndex();
  return vi != -1 && vi == Control()->PressedTabVisibleIndex();
}
bool TcxTab::IsTracking() const {
  int32_t vi = VisibleIndex();
  return vi != -1 && vi == Control()->FocusedTabVisibleIndex();
}
bool TcxTab::RealEnabled() const { return Control()->Enabled() && FEnabled; }
// Being in the visible list is not enough: a tab there can still have an empty visible rectangle,
// and then it counts as off screen.
bool TcxTab::OnScreen() const {
  int32_t vi = VisibleIndex();
  if (vi == -1) return false;
  RECT r = Control()->GetTabVisibleRect(vi);
  return r.right > r.left && r.bottom > r.top;
}
bool TcxTab::RealVisible() const { return OnScreen(); }
int32_t TcxTab::NormalLength() const { return Control()->Rotate() ? FOwner->StandardTabHeight() : FNormalWidth; }
RECT TcxTab::CellRect() const {
  int32_t vi = VisibleIndex();
  return vi == -1 ? RECT{} : Control()->GetTabCellRect(vi);
}
RECT TcxTab::FullRect() const {
  int32_t vi = VisibleIndex();
  return vi == -1 ? RECT{} : Control()->GetTabFullRect(vi);
}
RECT TcxTab::VisibleRect() const {
  int32_t vi = VisibleIndex();
  return vi == -1 ? RECT{} : Control()->GetTabVisibleRect(vi);
}

int32_t TcxTab::ImageIndex() const { return Control()->GetTabImageIndex(FIndex); }

// Measures the new caption and asks for a layout only when the strip's geometry is affected;
// otherwise the tab is just repainted. Without a window handle or a painter, or for a hidden tab,
// nothing is measured here.
void TcxTab::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  const bool wasOnScreen = OnScreen();
  FCaption = Value;
  // Both caption fields are set before the loading check, so they agree even while the form is
  // being read.
  FDisplayCaption = TcxCustomTabControl::RemoveAccelChars(Value);
  TcxCustomTabControl* c = Control();
  if (c->IsLoadingOrDestroying()) return;
  if (c->HandleAllocated() && FVisible && c->Painter()) {
    const int32_t oldLength = NormalLength();
    const int32_t oldThickness = c->RowThickness();
    FNormalWidth = c->Painter()->CalculateTabNormalWidth(this);
    bool changed = NormalLength() != oldLength;
    // With Rotate the length along the row is the shared tab height, so a new caption does not
    // show up there. The widest visible caption is compared with the row thickness instead: at
    // thickness 80, a widest caption of 95 needs a layout, while one of 80 needs only a repaint.
    if (c->Rotate() && !changed) {
      int32_t widest = 0;
      for (int32_t i = 0; i < c->VisibleTabCount(); ++i)
        widest = std::max(widest, FOwner->VisibleTabs(i)->FNormalWidth);
      changed = widest != oldThickness;
    }
    if (changed) {
      Changed(tpcLayout);
      return;
    }
  }
  if (wasOnScreen) Changed(tpcNotSpecified);
}

// A hidden tab passes -1 here, which TabChanged takes as a request for a new layout of the whole
// strip.
void TcxTab::Changed(TcxPCTabPropertyChanged AKind) { FOwner->TabChanged(VisibleIndex(), AKind); }

void TcxTab::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  const bool before = OnScreen();
  FEnabled = Value;
  // The tab is repainted if it was on screen on either side of the change, so tabs out of sight
  // cause no painter call.
  if (before || OnScreen()) Changed(tpcEnabled);
}

void TcxTab::SetHighlighted(bool Value) {
  if (Value == FHighlighted) return;
  const bool before = OnScreen();
  FHighlighted = Value;
  if (before || OnScreen()) Changed(tpcHighlighted);
}

void TcxTab::SetImageIndex(int32_t Value) {
  // Every negative value is stored as -1. The comparison below is with the stored index, not with
  // the resolved one that ImageIndex() returns.
  if (Value < 0) Value = -1;
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  if (OnScreen()) Changed(tpcNotSpecified);
}

void TcxTab::SetSelected(bool Value) {
  if (Value == FSelected) return;
  TcxCustomTabControl* c = Control();
  // While loading, the flag is taken as read, because the selected tab and the painter's rules
  // cannot be consulted yet.
  if (c->ComponentState().Contains(csLoading)) {
    FSelected = Value;
    return;
  }
  // The control may change Value through the reference to refuse the mark, which is why it is
  // compared with FSelected a second time afterwards.
  c->TabSelectedChanging(this, Value);
  if (Value == FSelected) return;
  const bool before = OnScreen();
  FSelected = Value;
  if (before || OnScreen()) Changed(tpcSelected);
}

// Hiding or showing a tab leaves the tab indexes alone, so adding or removing one entry of the
// visible list is enough and no rebuild is needed.
void TcxTab::SetVisible(bool Value) {
  if (Value == FVisible) return;
  TcxCustomTabControl* c = Control();
  // Both states are read before the flag and the list change, since a tab already taken out of the
  // visible list would report itself as off screen.
  const bool wasOnScreen = OnScreen();
  const bool wasMain = IsMainTab();
  FVisible = Value;
  if (Value)
    c->VisibleTabList()->Add(FIndex);
  else
    c->VisibleTabList()->Remove(FIndex);
  c->TabVisibilityChanged(this, wasOnScreen, wasMain);
}

void TcxTab::SetTextBitmap(TBitmap* Value) {
  // Setting the same bitmap again must do nothing; otherwise it would be freed and its dead
  // pointer stored. SetPaintBuffer has the same guard.
  if (Value == FTextBitmap) return;
  FreeTextBitmap();
  FTextBitmap = Value;
}

void TcxTab::FreeTextBitmap() {
  if (FTextBitmap) FreeAndNil(FTextBitmap);
}

void TcxTab::SetPaintBuffer(TBitmap* Value) {
  if (Value == FPaintBuffer) return;
  if (FPaintBuffer) FreeAndNil(FPaintBuffer);
  FPaintBuffer = Value;
}

// ---- TcxTabs ------------------------------------------------------------------------------------------------

TcxTabs::TcxTabs(TcxCustomTabControl* AControl) : FControl(AControl) {}

TcxTabs::~TcxTabs() {
  for (TcxTab* t : FTabs) {
    // With the owner cleared, the tab's destructor does not call RemoveTab, which would erase from
    // FTabs while this loop walks it.
    t->FOwner = nullptr;
    t->Free();
  }
  FTabs.clear();
}

// The count is a parameter because the allowed range differs: Insert passes one more than the
// number of tabs, so an index equal to the count appends.
void TcxTabs::CheckIndex(int32_t Index, int32_t ACount, const char* AOperation) {
  if (Index < 0 || Index >= ACount) PCError("TcxTabs", AOperation, Format(sIndexOutOfRange, {Index}));
}

String TcxTabs::Get(int32_t Index) {
  CheckIndex(Index, GetCount(), "Get");
  return FTabs[static_cast<size_t>(Index)]->Caption();
}

int32_t TcxTabs::GetCount() { return static_cast<int32_t>(FTabs.size()); }

TObject* TcxTabs::GetObject(int32_t Index) {
  CheckIndex(Index, GetCount(), "Get");
  return FTabs[static_cast<size_t>(Index)]->Object();
}

void TcxTabs::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index, GetCount(), "Get");
  FTabs[static_cast<size_t>(Index)]->SetObject(AObject);
}

TcxTab* TcxTabs::Tabs(int32_t Index) {
  CheckIndex(Index, GetCount(), "GetTab");
  return FTabs[static_cast<size_t>(Index)];
}

TcxTab* TcxTabs::VisibleTabs(int32_t VisibleIndex) {
  TcxVisibleTabList* list = FControl->VisibleTabList();
  if (VisibleIndex < 0 || VisibleIndex >= list->Count())
    throw Exception(String("TcxTabs.GetVisibleTab: ") + Format(sVisibleIndexOutOfRange, {VisibleIndex, list->Count() - 1}));
  // Two steps: the visible index gives the tab index, and that gives the tab. With tabs 0, 2 and 5
  // visible, visible index 1 is tab 2.
  return FTabs[static_cast<size_t>(list->Items(VisibleIndex))];
}

// Keeps the rule that a tab's FIndex equals its place in FTabs. The visible list stores these same
// numbers, so callers rebuild it after renumbering.
void TcxTabs::Renumber(int32_t AFrom) {
  for (size_t i = static_cast<size_t>(std::max(AFrom, 0)); i < FTabs.size(); ++i) FTabs[i]->FIndex = static_cast<int32_t>(i);
}

// Inserting at 1 among three tabs gives the new tab index 1 and turns the old 1 and 2 into 2 and
// 3. The caption fields are written directly because the tab is not in the visible list yet; the
// layout request at the end covers them.
void TcxTabs::Insert(int32_t Index, const String& S) {
  CheckIndex(Index, GetCount() + 1, "Insert");
  TcxTab* tab = New<TcxTab>(this, Index);
  FTabs.insert(FTabs.begin() + Index, tab);
  Renumber(Index + 1);
  tab->FCaption = S;
  tab->FDisplayCaption = TcxCustomTabControl::RemoveAccelChars(S);
  // The first tab of an empty control becomes the selected one. The field is set directly, so
  // OnChanging and OnChange do not run for it.
  if (!FControl->ComponentState().Contains(csLoading) && FControl->FTabIndex == -1 && FTabs.size() == 1)
    FControl->FTabIndex = 0;
  FControl->VisibleTabList()->Rebuild();
  TabChanged(-1, tpcLayout);
}

// Serves two paths: a deletion by index, where the list frees the tab, and a call from RemoveTab,
// where the tab is already being destroyed and must not be freed again.
void TcxTabs::Delete(int32_t Index) {
  // A nested call during a deletion is ignored, as the list is then half changed.
  if (FDeleting) return;
  FDeleting = true;
  try {
    TcxTab* tab = nullptr;
    if (FTabRemoving) {
      tab = FTabs[static_cast<size_t>(Index)];
    } else {
      CheckIndex(Index, GetCount(), "Delete");
      tab = FTabs[static_cast<size_t>(Index)];
    }
    // Asked before the erase, because the answer depends on the tab's index and on its place in
    // the visible list.
    const bool wasFocused = tab->IsTracking();
    FTabs.erase(FTabs.begin() + Index);
    Renumber(Index);
    if (!FTabRemoving) {
      // Clearing the owner first keeps the destructor from coming back into this list through
      // RemoveTab.
      tab->FOwner = nullptr;
      tab->Free();
    }
    if (wasFocused) FControl->FFocusedTabVisibleIndex = -1;
    FControl->VisibleTabList()->Rebuild();
  } catch (...) {
    FDeleting = false;
    throw;
  }
  // The flag is dropped before the change is reported, so the layout that follows runs with the
  // deletion complete.
  FDeleting = false;
  TabChanged(-1, tpcLayout);
}

void TcxTabs::RemoveTab(TcxTab* ATab) {
  auto it = std::find(FTabs.begin(), FTabs.end(), ATab);
  if (it == FTabs.end()) return;
  FTabRemoving = true;
  // Resets the flag even when Delete throws; left set, it would make later deletions skip both the
  // index check and the freeing of the tab.
  ScopeExit restore([&] { FTabRemoving = false; });
  Delete(static_cast<int32_t>(it - FTabs.begin()));
}

void TcxTabs::Clear() {
  std::vector<TcxTab*> old;
  // The tabs are moved out first, so the list is already empty while they are destroyed. A single
  // layout request at the end covers them all.
  old.swap(FTabs);
  for (TcxTab* t : old) {
    t->FOwner = nullptr;
    t->Free();
  }
  FControl->FFocusedTabVisibleIndex = -1;
  FControl->VisibleTabList()->Rebuild();
  TabChanged(-1, tpcLayout);
}

void TcxTabs::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex, GetCount(), "Delete");
  CheckIndex(NewIndex, GetCount(), "Insert");
  // The string list's own Move deletes the tab and inserts a fresh one, losing what was set on it.
  TcxTab* tab = FTabs[static_cast<size_t>(CurIndex)];
  // NewIndex is the tab's final place, counted after the removal: moving index 0 to 2 in A B C D
  // gives B C A D.
  FTabs.erase(FTabs.begin() + CurIndex);
  FTabs.insert(FTabs.begin() + NewIndex, tab);
  // Places below the smaller of the two indexes have not changed, so renumbering starts there.
  Renumber(std::min(CurIndex, NewIndex));
  FControl->VisibleTabList()->Rebuild();
  TabChanged(-1, tpcLayout);
}

// Index -1 or tpcLayout leads to a new layout of the strip; other changes go to the painter as a
// repaint of one tab. Reports made while loading are dropped, and Loaded asks for a layout itself.
void TcxTabs::TabChanged(int32_t VisibleIndex, TcxPCTabPropertyChanged AKind) {
  if (FControl->IsLoadingOrDestroying()) return;
  if (VisibleIndex == -1 || AKind == tpcLayout) {
    FControl->RequestLayout();
    return;
  }
  if (FControl->Painter()) FControl->Painter()->RepaintTab(VisibleIndex, AKind);
}

// ---- TcxVisibleTabList --------------------------------------------------------------------------------------

bool TcxVisibleTabList::Find(int32_t ATabIndex, int32_t& APosition) const {
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    int32_t v = FItems[static_cast<size_t>(mid)];
    if (v == ATabIndex) {
      APosition = mid;
      return true;
    }
    if (v < ATabIndex)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // When the loop ends without a match, lo is where the index belongs. Searching 3 in {0, 2, 5}
  // moves lo to 2, the place of the 5, and inserting there keeps the order.
  APosition = lo;
  return false;
}

int32_t TcxVisibleTabList::IndexOf(int32_t ATabIndex) const {
  int32_t p;
  return Find(ATabIndex, p) ? p : -1;
}

void TcxVisibleTabList::Add(int32_t ATabIndex) {
  int32_t p;
  // An index already present is not added twice; a duplicate would give one tab two visible
  // indexes.
  if (!Find(ATabIndex, p)) FItems.insert(FItems.begin() + p, ATabIndex);
}

void TcxVisibleTabList::Remove(int32_t ATabIndex) {
  int32_t p;
  if (Find(ATabIndex, p)) FItems.erase(FItems.begin() + p);
}

// Walks the tabs in index order, which gives the ascending list that the search in Find relies on.
void TcxVisibleTabList::Rebuild() {
  FItems.clear();
  TcxTabs* tabs = FControl->Tabs();
  // The control creates this list before its tabs, so there may be no tab list to read from yet.
  if (!tabs) return;
  for (int32_t i = 0; i < tabs->Count(); ++i)
    if (tabs->Tabs(i)->Visible()) FItems.push_back(i);
}

TcxTab* TcxVisibleTabList::GetTab(int32_t VisibleIndex) {
  if (FItems.empty()) PCError("TcxVisibleTabList", "GetTab", sNoVisibleTabs);
  if (VisibleIndex < 0 || VisibleIndex >= Count())
    PCError("TcxVisibleTabList", "GetTab", Format(sVisibleIndexOutOfRange, {VisibleIndex, Count() - 1}));
  return FControl->Tabs()->Tabs(FItems[static_cast<size_t>(VisibleIndex)]);
}

// ---- TcxCustomTabControl: construction ----------------------------------------------------------------------

TcxCustomTabControl::TcxCustomTabControl(TComponent* AOwner) : TcxControl(AOwner) {}

TcxCustomTabControl::~TcxCustomTabControl() = default;

// The order matters: the visible list, the image list and the tabs must exist before ApplyStyle,
// because choosing a painter ends in a layout request that uses them.
void TcxCustomTabControl::AfterConstruction() {
  TcxControl::AfterConstruction();
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque,
                                                 csDoubleClicks});
  SetBounds(Left(), Top(), 289, 193);
  SetTabStop(true);
  SetScrollBars(ssNone);
  FVisibleTabList = New<TcxVisibleTabList>(this);
  FImageList = New<TcxPCImageList>(this);
  FImageList->OnChange = TNotifyEvent([this](TObject*) { ImagesChanged(); });
  FTabs = New<TcxTabs>(this);
  Canvas()->Font()->Assign(Font());
  ApplyStyle(cxPCDefaultStyle);
  // The go-to-page menu does not exist at design time, so FGoDialog stays null there.
  if (!IsDesigning()) {
    FGoDialog = New<TcxPCGoDialog>(this);
    FGoDialog->OnSelect = Event<int32_t>([this](int32_t i) { GoDialogTabChosen(i); });
  }
}

// The timer goes first so that no tick reaches a control already taken apart. Once FTabs is gone,
// IsLoadingOrDestroying answers true and late layout requests do nothing. The painter outlives the
// tabs, and the visible list is freed last.
void TcxCustomTabControl::BeforeDestruction() {
  if (FRepeatTimer) FreeAndNil(FRepeatTimer);
  if (FGoDialog) FreeAndNil(FGoDialog);
  FreeAndNil(FImageList);
  FreeAndNil(FTabs);
  if (FPainter) {
    ReleasePainter(FPainter);
    FPainter = nullptr;
  }
  FreeAndNil(FVisibleTabList);
  TcxControl::BeforeDestruction();
}

bool TcxCustomTabControl::IsLoadingOrDestroying() const {
  // Also true before the two lists are created, so change reports and layout requests are harmless
  // during construction.
  return ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || !FTabs ||
         !FVisibleTabList;
}

int32_t TcxCustomTabControl::VisibleTabCount() const { return FVisibleTabList ? FVisibleTabList->Count() : 0; }

// ---- properties ---------------------------------------------------------------------------------------------

void TcxCustomTabControl::RealignChildren() {
  if (!ComponentState().Contains(csLoading)) Realign();
}

void TcxCustomTabControl::SetHideTabs(bool Value) {
  if (Value == FHideTabs) return;
  FHideTabs = Value;
  Invalidate();
  RealignChildren();
}

void TcxCustomTabControl::SetHotTrack(bool Value) {
  if (Value == FHotTrack) return;
  FHotTrack = Value;
  UpdateHotTrack(TShiftState{});
}

void TcxCustomTabControl::SetImageBorder(int32_t Value) {
  // A negative border is ignored and the old value kept, unlike the rotated tab width below, where
  // a negative value becomes 0.
  if (Value < 0 || Value == FImageBorder) return;
  FImageBorder = Value;
  if (VisibleTabCount() > 0) RequestLayout();
}

TCustomImageList* TcxCustomTabControl::Images() const { return FImageList ? FImageList->BaseImages() : nullptr; }

void TcxCustomTabControl::SetImages(TCustomImageList* Value) { FImageList->SetBaseImages(Value); }

void TcxCustomTabControl::SetMaxRotatedTabWidth(int32_t Value) {
  if (Value < 0) Value = 0;
  // A positive width is raised to the painter's minimum: with a minimum of 30, a value of 12 is
  // stored as 30. Zero is exempt and stays 0.
  if (Value > 0 && FPainter) Value = std::max(Value, FPainter->GetMinTabNormalWidth());
  if (Value == FMaxRotatedTabWidth) return;
  FMaxRotatedTabWidth = Value;
  if (FRotate && VisibleTabCount() > 0) RequestLayout();
}

void TcxCustomTabControl::SetMultiLine(bool Value) {
  if (Value == FMultiLine) return;
  FMultiLine = Value;
  RequestLayout();
}

void TcxCustomTabControl::SetNavigatorPosition(TcxPCNavigatorPosition Value) {
  if (Value == FNavigatorPosition) return;
  FNavigatorPosition = Value;
  RequestLayout();
}

void TcxCustomTabControl::SetOptions(TcxPCOptions Value) {
  if (Value == FOptions) return;
  const TcxPCOptions layoutOptions{pcoGoDialog, pcoNoArrows, pcoTopToBottomText};
  // Only the options that affect geometry are compared, by intersecting both sets with them.
  // Switching pcoSort alone is stored without a new layout.
  const bool relayout = (Value * layoutOptions) != (FOptions * layoutOptions);
  FOptions = Value;
  if (relayout) RequestLayout();
}

void TcxCustomTabControl::SetOwnerDraw(bool Value) {
  if (Value == FOwnerDraw) return;
  FOwnerDraw = Value;
  Invalidate();
}

void TcxCustomTabControl::SetRaggedRight(bool Value) {
  if (Value == FRaggedRight) return;
  FRaggedRight = Value;
  if (FMultiLine) RequestLayout();
}

void TcxCustomTabControl::SetRotate(bool Value) {
  if (Value == FRotate) return;
  FRotate = Value;
  RequestLayout();
}

void TcxCustomTabControl::SetScrollOpposite(bool Value) {
  if (Value == FScrollOpposite) return;
  FScrollOpposite = Value;
  // On a single line the value is just stored. With many lines the rows are arranged again only
  // for a painter that keeps the selected tab's row next to the page; other painters need only the
  // children realigned.
  if (!FMultiLine) return;
  if (FMainTabVisibleIndex != -1 && FPainter && FPainter->PainterClass() &&
      FPainter->PainterClass()->KeepsMainRowNextToPage()) {
    ArrangeRows();
    RealignChildren();
    Invalidate();
  } else {
    RealignChildren();
  }
}

void TcxCustomTabControl::SetShowFrame(bool Value) {
  if (Value == FShowFrame) return;
  FShowFrame = Value;
  RequestLayout();
}

void TcxCustomTabControl::SetTabHeight(int16_t Value) {
  if (Value == FTabHeight) return;
  FTabHeight = Value;
  RequestLayout();
}

void TcxCustomTabControl::SetTabWidth(int16_t Value) {
  if (Value == FTabWidth) return;
  FTabWidth = Value;
  RequestLayout();
}

void TcxCustomTabControl::SetTabPosition(TcxTabPosition Value) {
  if (Value == FTabPosition) return;
  FTabPosition = Value;
  RequestLayout();
}

// ---- style and painter --------------------------------------------------------------------------------------

TcxPCStyleID TcxCustomTabControl::ActualStyle() const {
  return FPainter && FPainter->PainterClass() ? FPainter->PainterClass()->GetStyleID() : cxPCNoStyle;
}

void TcxCustomTabControl::SetStyle(TcxPCStyleID Value) {
  // The default style passes even when it is already set, since the look-and-feel may now lead to
  // another painter. A style with no registered painter is ignored, and FStyle keeps its old
  // value.
  if (Value == FStyle && Value != cxPCDefaultStyle) return;
  if (Value != cxPCDefaultStyle && !FindPainterClass(Value)) return;
  FStyle = Value;
  ApplyStyle(Value);
}

void TcxCustomTabControl::ApplyStyle(TcxPCStyleID AStyle) {
  if (!PaintersFactory() || PaintersFactory()->Count() == 0) return;
  // The default is resolved in two steps: the style tied to the look-and-feel, then the general
  // default if there is none. FStyle itself is not changed, so the control goes on following the
  // look-and-feel.
  if (AStyle == cxPCDefaultStyle) {
    AStyle = GetStyleForLookAndFeel(LookAndFeel());
    if (AStyle == cxPCNoStyle) AStyle = GetDefaultStyleID(LookAndFeel());
  }
  SetPainterClass(FindPainterClass(AStyle));
}

void TcxCustomTabControl::SetPainterClass(TcxPCPainterClass AClass) {
  if (!AClass) return;
  if (FPainter && FPainter->PainterClass() == AClass) return;
  if (FPainter) {
    ReleasePainter(FPainter);
    // Cleared before the new painter is fetched, so a failure there does not leave a pointer to
    // the released one.
    FPainter = nullptr;
  }
  FPainter = GetPainterInstance(AClass, this);
  // The cached caption pictures came from the previous painter. They are dropped here as well as
  // in RequestLayout, because that returns early while loading.
  FreeTabTextBitmaps();
  RequestLayout();
}

void TcxCustomTabControl::FreeTabTextBitmaps() {
  if (!FTabs) return;
  for (int32_t i = 0; i < FTabs->Count(); ++i) FTabs->Tabs(i)->FreeTextBitmap();
}

void TcxCustomTabControl::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  TcxControl::LookAndFeelChanged(Sender, AChangedValues);
  if (FStyle == cxPCDefaultStyle) ApplyStyle(cxPCDefaultStyle);
  // Needed even when the style stays the same, because SetPainterClass returns without a layout if
  // the painter class has not changed.
  RequestLayout();
}

// ---- change protocol ----------------------------------------------------------------------------------------

void TcxCustomTabControl::LockChangeEvents() { ++FChangeEventsLockCount; }

void TcxCustomTabControl::UnlockChangeEvents() {
  // Locks nest and are counted; an unlock too many is ignored, so the count cannot go negative and
  // cancel a later lock.
  if (FChangeEventsLockCount > 0) --FChangeEventsLockCount;
}

bool TcxCustomTabControl::ChangeEventsLocked() const {
  // Loading and design time count as locked, so in both OnChanging is not asked and OnChange is
  // not fired.
  return FChangeEventsLockCount > 0 || ComponentState().Contains(csLoading) || IsDesigning();
}

bool TcxCustomTabControl::CanChange(int32_t NewTabIndex) {
  (void)NewTabIndex;
  bool allow = true;
  if (!ChangeEventsLocked() && OnChanging.Assigned()) OnChanging(this, allow);
  return allow;
}

void TcxCustomTabControl::Change() {
  if (!ChangeEventsLocked() && OnChange.Assigned()) OnChange(this);
}

void TcxCustomTabControl::SetMainTabVisibleIndexFromTabIndex() {
  int32_t value = -1;
  if (FTabIndex != -1 && FVisibleTabList) {
    int32_t p;
    // If the selected tab is hidden, the place where it would stand picks a neighbour. With {0, 2,
    // 5} visible, tab 3 gives position 2, which is tab 5; tab 7 gives 3, cut back to the last
    // position, 2. An empty list gives -1.
    if (FVisibleTabList->Find(FTabIndex, p))
      value = p;
    else
      value = std::min(p, FVisibleTabList->Count() - 1);
  }
  if (value == FMainTabVisibleIndex) return;
  const int32_t old = FMainTabVisibleIndex;
  FMainTabVisibleIndex = value;
  // The old position is repainted only if it still exists, as the visible list may have become
  // shorter since.
  if (old != -1 && old < VisibleTabCount()) FTabs->TabChanged(old, tpcIsMainTab);
  if (value != -1) FTabs->TabChanged(value, tpcIsMainTab);
}

// While loading, the index is only stored, and Loaded applies it later. Otherwise an index out of
// range is ignored, a hidden page counts as -1, and CanChange may still refuse.
void TcxCustomTabControl::SetTabIndex(int32_t Value) {
  if (ComponentState().Contains(csLoading)) {
    FTabIndex = Value;
    return;
  }
  if (Value < -1 || Value >= FTabs->Count()) return;
  if (IsPagesMode() && Value != -1 && !FTabs->Tabs(Value)->Visible()) Value = -1;
  if (Value == FTabIndex || !CanChange(Value)) return;

  // Going through -1 first lets the old selected tab be repainted as unselected, with the extra
  // marks and keyboard focus cleared, before the new tab takes over.
  FTabIndex = -1;
  SetMainTabVisibleIndexFromTabIndex();
  for (int32_t i = 0; i < FTabs->Count(); ++i) FTabs->Tabs(i)->FSelected = false;
  SetFocusedTab(-1);
  FTabIndex = Value;
  SetMainTabVisibleIndexFromTabIndex();
  // An OnChange handler may free this control, so the link is checked before a member is touched
  // again.
  TObjectLink<TcxCustomTabControl> alive(this);
  Change();
  if (!alive.Get()) return;

  if (!FMultiLine) {
    if (FMainTabVisibleIndex != -1) MakeTabVisible(FMainTabVisibleIndex);
    if (Value != -1) RequestLayout();
  } else if (FPainter && FPainter->PainterClass() && FPainter->PainterClass()->KeepsMainRowNextToPage()) {
    ArrangeRows();
    RealignChildren();
    Invalidate();
  }
  UpdateHotTrack(TShiftState{});
}

// Clearing a mark is always allowed. Setting one depends on the painter: if it allows several
// marks, FMultiSelect turns on once another tab already carries one.
void TcxCustomTabControl::TabSelectedChanging(TcxTab* ATab, bool& AValue) {
  if (!AValue) return;
  if (FPainter && FPainter->PainterClass() && FPainter->PainterClass()->AllowsMultiSelect()) {
    for (int32_t i = 0; i < FTabs->Count(); ++i) {
      TcxTab* t = FTabs->Tabs(i);
      if (t != ATab && t->Selected()) {
        FMultiSelect = true;
        break;
      }
    }
  } else if (ATab->Index() != FTabIndex) {
    AValue = ATab->Selected();  // refused: only the selected tab may carry the mark
  }
}

void TcxCustomTabControl::TabVisibilityChanged(TcxTab* ATab, bool AWasOnScreen, bool AWasMain) {
  if (IsLoadingOrDestroying()) return;
  if (ATab->Visible()) {
    FTabs->TabChanged(-1, tpcLayout);
  } else {
    // A tab hidden out of sight on a single line changes nothing on screen, so the positions are
    // recalculated without the repaint that a full layout request brings.
    if (AWasOnScreen || FMultiLine)
      FTabs->TabChanged(-1, tpcLayout);
    else
      CalculateTabsLayout();
    SetMainTabVisibleIndexFromTabIndex();
    // Hiding the active page selects the neighbour found just above. With pages 0, 1 and 2 and
    // page 1 active, hiding it leaves {0, 2}, and page 2 becomes active.
    if (IsPagesMode() && AWasMain && FMainTabVisibleIndex != -1)
      SetTabIndex(FVisibleTabList->Items(FMainTabVisibleIndex));
  }
}

// Starts from the stored index, lets OnGetImageIndex replace it, then checks the result against
// the image list. No images, an empty image size or an index past the end gives -1, so callers
// need to test for that value alone.
int32_t TcxCustomTabControl::GetTabImageIndex(int32_t ATabIndex) {
  int32_t result = FTabs->Tabs(ATabIndex)->StoredImageIndex();
  if (OnGetImageIndex.Assigned()) OnGetImageIndex(this, ATabIndex, result);
  if (result < 0) return -1;
  TCustomImageList* images = Images();
  SIZE s = FImageList->GetSize();
  if (!images || s.cx <= 0 || s.cy <= 0 || result >= images->Count()) return -1;
  return result;
}

void TcxCustomTabControl::ImagesChanged() { RequestLayout(); }

// ---- layout request -----------------------------------------------------------------------------------------

void TcxCustomTabControl::RequestLayout() {
  // Requests made from inside a running layout are dropped; without this the steps below could
  // call back into this method endlessly.
  if (IsLoadingOrDestroying() || FLayoutRunning || !FPainter) return;
  FLayoutRunning = true;
  try {
    // Repeats the minimum from SetMaxRotatedTabWidth, because the painter, and with it the
    // minimum, may have changed since the value was set.
    if (FMaxRotatedTabWidth > 0)
      FMaxRotatedTabWidth = std::max(FMaxRotatedTabWidth, FPainter->GetMinTabNormalWidth());
    FreeTabTextBitmaps();
    CalculateTabsLayout();
    for (int32_t i = 0; i < VisibleTabCount(); ++i) {
      TcxTab* tab = FTabs->VisibleTabs(i);
      if (GetTabImageIndex(tab->Index()) != -1 && tab->OnScreen()) FPainter->RepaintTab(i, tpcNotSpecified);
    }
    TCustomImageList* images = Images();
    if (images && images->Count() > 0) {
      // The image list keeps images turned to match the text. A painter with native painting gets
      // them unturned, and the rotation is set only when it differs.
      uint8_t rotation = FPainter->IsNativePainting() ? 0 : static_cast<uint8_t>(TextOrientation());
      if (rotation != FImageList->Rotation()) FImageList->SetRotation(rotation);
    }
  } catch (...) {
    // If the flag stayed set after an exception, later layout requests would be ignored.
    FLayoutRunning = false;
    throw;
  }
  FLayoutRunning = false;
  RealignChildren();
  Invalidate();
  SetMainTabVisibleIndexFromTabIndex();
  UpdateHotTrack(TShiftState{});
}

// ---- window and messages ------------------------------------------------------------------------------------

void TcxCustomTabControl::CreateParams(TCreateParams& Params) {
  TcxControl::CreateParams(Params);
  // With these class styles Windows would redraw the whole window on each size change; Resize
  // already asks for a layout, which invalidates the control.
  Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TcxCustomTabControl::CreateWnd() {
  TcxControl::CreateWnd();
  RequestLayout();
}

void TcxCustomTabControl::Resize() {
  TcxControl::Resize();
  RequestLayout();
}

void TcxCustomTabControl::Loaded() {
  TcxControl::Loaded();
  RequestLayout();
  // The index read from the form is put aside and replaced by -1, so SetTabIndex sees a change and
  // does its full work. The lock keeps OnChanging and OnChange silent. A stored 5 with three tabs
  // is rejected, and the selection stays -1.
  const int32_t stored = FTabIndex;
  FTabIndex = -1;
  LockChangeEvents();
  EndOnExit unlock([&] { UnlockChangeEvents(); });
  SetTabIndex(stored);
}

void TcxCustomTabControl::Paint() {
  if (!FPainter) return;
  TcxCanvas* canvas = ControlCanvas();
  canvas->Font()->Assign(Font());
  const bool copy = ControlState().Contains(csPaintCopy);
  // For a paint copy the caller's clip region is saved, and it is put back on exit even if the
  // painter throws.
  TcxRegion* saved = copy ? canvas->GetClipRegion() : nullptr;
  EndOnExit restore([&] { if (saved) canvas->SetClipRegion(saved, rcmCopy); });
  FPainter->Paint();
}

void TcxCustomTabControl::AdjustClientRect(RECT& Rect) { Rect = GetPageClientRect(); }

void TcxCustomTabControl::FocusChanged() {
  TcxControl::FocusChanged();
  if (FMainTabVisibleIndex != -1 && FMainTabVisibleIndex < VisibleTabCount() &&
      FTabs->VisibleTabs(FMainTabVisibleIndex)->OnScreen())
    FTabs->TabChanged(FMainTabVisibleIndex, tpcFocused);
}

void TcxCustomTabControl::FontChanged() {
  TcxControl::FontChanged();
  Canvas()->Font()->Assign(Font());
  RequestLayout();
}

void TcxCustomTabControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      TcxControl::WndProc(m);
      // Adds the arrow keys to the base answer; otherwise a dialog would use them to move between
      // controls.
      m.Result |= DLGC_WANTARROWS;
      return;
    case WM_ERASEBKGND:
      // Reports the background as erased without filling it, which avoids a flash before Paint
      // draws the control.
      m.Result = 1;
      return;
    case CM_ENABLEDCHANGED:
    case CM_PARENTCOLORCHANGED:
      TcxControl::WndProc(m);
      Invalidate();
      return;
    case CM_DIALOGCHAR:
      if (HandleDialogChar(m)) return;
      break;
    case CM_DIALOGKEY: {
      HWND focus = GetFocus();
      // The key is offered to the strip only when the focus is on this control or on a window
      // inside it. If HandleTabKey does not take it, the base class gets the message.
      if (HandleAllocated() && (focus == Handle() || IsChild(Handle(), focus))) {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        TShiftState shift = GetShiftState();
        if (HandleTabKey(key, shift)) {
          m.Result = 1;
          return;
        }
      }
      break;
    }
    default:
      break;
  }
  TcxControl::WndProc(m);
}

// ---- the client rectangle in the form -----------------------------------------------------------------------

void TcxCustomTabControl::DefineProperties(TFiler* Filer) {
  TcxControl::DefineProperties(Filer);
  // The rectangle is worked out afresh to decide what is written: bottom and left are left out
  // when 0, and reading then leaves their fields at the initial 0.
  RECT r = GetPageClientRect();
  Filer->DefineProperty("ClientRectBottom", TReaderProc(this, &TcxCustomTabControl::ReadClientRectBottom),
                        TWriterProc(this, &TcxCustomTabControl::WriteClientRectBottom), r.bottom != 0);
  Filer->DefineProperty("ClientRectLeft", TReaderProc(this, &TcxCustomTabControl::ReadClientRectLeft),
                        TWriterProc(this, &TcxCustomTabControl::WriteClientRectLeft), r.left != 0);
  Filer->DefineProperty("ClientRectRight", TReaderProc(this, &TcxCustomTabControl::ReadClientRectRight),
                        TWriterProc(this, &TcxCustomTabControl::WriteClientRectRight), true);
  Filer->DefineProperty("ClientRectTop", TReaderProc(this, &TcxCustomTabControl::ReadClientRectTop),
                        TWriterProc(this, &TcxCustomTabControl::WriteClientRectTop), true);
}

void TcxCustomTabControl::ReadClientRectBottom(TReader* Reader) { FStoredClientRect.bottom = Reader->ReadInteger(); }
void TcxCustomTabControl::ReadClientRectLeft(TReader* Reader) { FStoredClientRect.left = Reader->ReadInteger(); }
void TcxCustomTabControl::ReadClientRectRight(TReader* Reader) { FStoredClientRect.right = Reader->ReadInteger(); }
void TcxCustomTabControl::ReadClientRectTop(TReader* Reader) {
  FStoredClientRect.top = Reader->ReadInteger();
  // Top is defined last and written every time, so it serves as the sign that a stored rectangle
  // was read.
  FStoredClientRectRead = true;
}
void TcxCustomTabControl::WriteClientRectBottom(TWriter* Writer) { Writer->WriteInteger(GetPageClientRect().bottom); }
void TcxCustomTabControl::WriteClientRectLeft(TWriter* Writer) { Writer->WriteInteger(GetPageClientRect().left); }
void TcxCustomTabControl::WriteClientRectRight(TWriter* Writer) { Writer->WriteInteger(GetPageClientRect().right); }
void TcxCustomTabControl::WriteClientRectTop(TWriter* Writer) { Writer->WriteInteger(GetPageClientRect().top); }

// A tab's image index is written only where it is not the tab's own index, which it starts equal to.
RTL_PUBLISHED(TcxTab) {
  prop("Caption", &TcxTab::Caption, &TcxTab::SetCaption);
  // The defaults here must match the field initialisers in TcxTab. A value equal to its default is
  // not written, so after loading the tab has whatever the initialiser gave it.
  prop("Enabled", &TcxTab::Enabled, &TcxTab::SetEnabled).Default(true);
  prop("Highlighted", &TcxTab::Highlighted, &TcxTab::SetHighlighted).Default(false);
  prop("ImageIndex", &TcxTab::ImageIndex, &TcxTab::SetImageIndex).Stored(&TcxTab::IsImageIndexStored);
  prop("Selected", &TcxTab::Selected, &TcxTab::SetSelected).Default(false);
  prop("Visible", &TcxTab::Visible, &TcxTab::SetVisible).Default(true);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxTab)
RTL_DEFINE_CLASS(TcxTabs)
RTL_DEFINE_CLASS(TcxVisibleTabList)
RTL_DEFINE_CLASS(TcxCustomTabControl)
