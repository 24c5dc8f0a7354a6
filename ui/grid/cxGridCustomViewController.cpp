// The hit-test cache, the view controller base (routing of presses and moves to cells, cell hints, focus
// hand-over) and the base of the internal drag-and-drop objects.

#include "ui/grid/cxGridCustomViewController.h"

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridCustomViewInfo.h"

namespace {

// A visible hint is re-checked at this interval, because the conditions that allowed it can end
// without any mouse movement.
constexpr int32_t kHintTimerInterval = 100;
// The width limit of a single-line hint: none.
constexpr int32_t kUnlimitedHintWidth = 107374182;

}  // namespace

// ---- TGridHitTests ----------------------------------------------------------------------------------------------

TGridHitTests::~TGridHitTests() {
  // The cache owns every hit test it handed out, so pointers obtained from it end with it.
  for (TcxCustomGridHitTest* hitTest : FItems) hitTest->Free();
}

// Keeps one instance per class, created on first request and then reused. The class must match
// exactly, so a descendant gets its own entry. A later request for the same class returns the same
// object, so callers must not keep one as a lasting record of a position.
TcxCustomGridHitTest* TGridHitTests::Obtain(TClass AClass) {
  for (TcxCustomGridHitTest* hitTest : FItems)
    if (hitTest->ClassType() == AClass) return hitTest;
  auto* hitTest = CreateAs<TcxCustomGridHitTest>(AClass);
  FItems.push_back(hitTest);
  return hitTest;
}

// ---- TcxCustomGridController --------------------------------------------------------------------------------------

TcxCustomGridController::~TcxCustomGridController() = default;

void TcxCustomGridController::BeforeDestruction() {
  // The hint is taken down first because HideHint still uses the window that the next line frees,
  // and it also ends the timer and the mouse tracking that refer to this controller.
  HideHint();
  FreeAndNil(FHintWindow);
  inherited::BeforeDestruction();
}

void TcxCustomGridController::MouseLeave() { HideHint(); }

void TcxCustomGridController::AfterPaint() {
  // Only a drag in the ddActive state is told about painting; one that is merely prepared is not.
  if (IsDragAndDropInProgress())
    if (TcxCustomGridDragAndDropObject* object = GetDragAndDropObject()) object->AfterPaint();
}

void TcxCustomGridController::BeforePaint() {
  if (IsDragAndDropInProgress())
    if (TcxCustomGridDragAndDropObject* object = GetDragAndDropObject()) object->BeforePaint();
}

// Rejects only hit tests that belong to another view. Those not tied to a view pass, and so does
// null, so callers check for null themselves.
bool TcxCustomGridController::CanHandleHitTest(TcxCustomGridHitTest* AHitTest) {
  auto* viewHitTest = dynamic_cast<TcxCustomGridViewHitTest*>(AHitTest);
  return !viewHitTest || viewHitTest->GridView() == GridView();
}

void TcxCustomGridController::FocusEnter() {
  FFocusing = true;
  // The flag is reset on every way out, including an exception thrown by DoFocusEnter.
  ScopeExit reset([this] { FFocusing = false; });
  DoFocusEnter();
}

bool TcxCustomGridController::IsDesignHitTest(TcxCustomGridHitTest* AHitTest) {
  return AHitTest && AHitTest->GetDragAndDropObjectClass() != nullptr;
}

void TcxCustomGridController::FocusLeave() {
  BeforeFocusLeave();
  GridView()->UpdateTabStop(false);
  // A site whose view is no longer visible is detached from its parent only here, once focus is
  // leaving it.
  if (!GridView()->IsVisible() && Site()) Site()->SetParent(nullptr);
}

void TcxCustomGridController::DoFocusEnter() {
  TcxCustomGridView* view = GridView();
  view->UpdateTabStop(true);
  // The site is made visible before the SetFocus call below, since a hidden window cannot take the
  // focus.
  ViewInfo()->UpdateSiteVisibility(true);
  if (view->GridHasFocus() && Site()->CanFocusWithForm()) Site()->SetFocus();
  // A detail view reports to its master's controller, so the master learns which of its details
  // got the focus.
  if (view->IsDetail())
    if (TcxCustomGridView* master = view->MasterGridView()) master->Controller()->DetailFocused(view);
}

void TcxCustomGridController::ControlFocusChanged() { ViewInfo()->ControlFocusChanged(); }

TCursor TcxCustomGridController::GetCursor(int32_t X, int32_t Y) {
  TcxCustomGridHitTest* hitTest = ViewInfo()->GetHitTest(POINT{X, Y});
  return hitTest && CanHandleHitTest(hitTest) ? hitTest->GetCursor() : 0;
}

// Returns false, leaving the site untouched, when the point offers nothing to drag. Otherwise the
// class is set on the site first, and the site's object is then initialised with the press point
// and the hit test.
bool TcxCustomGridController::PrepareDragAndDrop(POINT P) {
  TcxCustomGridHitTest* hitTest = ViewInfo()->GetHitTest(P);
  if (!hitTest || !CanHandleHitTest(hitTest)) return false;
  TClass objectClass = hitTest->GetDragAndDropObjectClass();
  if (!objectClass) return false;
  HideHint();
  Site()->SetDragAndDropObjectClass(objectClass);
  if (auto* object = dynamic_cast<TcxCustomGridDragAndDropObject*>(Site()->DragAndDropObject()))
    object->Init(P, hitTest);
  return true;
}

bool TcxCustomGridController::CanShowHint() {
  TcxGridSite* site = Site();
  if (!site || !site->HandleAllocated() || !IsWindowVisible(site->Handle())) return false;
  TCustomForm* form = GetParentForm(site);
  // Without an active parent form, an active application is enough only if there is no form or the
  // form is an MDI child. An inactive ordinary form therefore shows no hint even while the
  // application is active.
  const bool active = (form && form->Active()) ||
                      (Application && Application->Active() && (!form || form->FormStyle() == fsMDIForm));
  if (!active) return false;
  POINT cursor{};
  GetCursorPos(&cursor);
  // The site itself must be the window under the cursor, so another window covering it, or a child
  // window at that point, prevents the hint.
  return WindowFromPoint(cursor) == site->Handle();
}

TClass TcxCustomGridController::GetHintWindowClass() { return THintWindow::StaticClass(); }

void TcxCustomGridController::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // Stored before the press is routed, so the cell's handler can already read it.
  FIsDblClick = AShift.Contains(ssDouble);
  TcxCustomGridHitTest* hitTest = ViewInfo()->GetHitTest(POINT{X, Y});
  if (hitTest && hitTest->ViewInfo()) hitTest->ViewInfo()->MouseDown(hitTest, AButton, AShift);
}

void TcxCustomGridController::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TcxCustomGridHitTest* hitTest = ViewInfo()->GetHitTest(POINT{X, Y});
  if (!hitTest) return;
  // A capturing cell gets the move even when the pointer is over another cell; the hit test passed
  // along still describes the place under the pointer.
  if (TcxCustomGridCellViewInfo* capture = GetCaptureCellViewInfo())
    capture->MouseMove(hitTest, AShift);
  else if (hitTest->ViewInfo())
    hitTest->ViewInfo()->MouseMove(hitTest, AShift);
}

void TcxCustomGridController::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TcxCustomGridHitTest* hitTest = ViewInfo()->GetHitTest(POINT{X, Y});
  if (!hitTest) return;
  if (TcxCustomGridCellViewInfo* capture = GetCaptureCellViewInfo())
    capture->MouseUp(hitTest, AButton, AShift);
  else if (hitTest->ViewInfo())
    hitTest->ViewInfo()->MouseUp(hitTest, AButton, AShift);
}

TcxCustomGridDragAndDropObject* TcxCustomGridController::GetDragAndDropObject() const {
  TcxGridSite* site = Site();
  if (!site || !site->HasDragAndDropObject()) return nullptr;
  return dynamic_cast<TcxCustomGridDragAndDropObject*>(site->DragAndDropObject());
}

bool TcxCustomGridController::IsDragAndDropInProgress() const { return Site() && Site()->DragAndDropState() == ddActive; }

// Null when there is no site, nothing is captured, or the captured object is not a cell; moves and
// releases then go to the cell under the pointer.
TcxCustomGridCellViewInfo* TcxCustomGridController::GetCaptureCellViewInfo() const {
  return Site() ? dynamic_cast<TcxCustomGridCellViewInfo*>(Site()->CaptureObject()) : nullptr;
}

void TcxCustomGridController::SetDragAndDropObjectClass(TClass AClass) { Site()->SetDragAndDropObjectClass(AClass); }

void TcxCustomGridController::ShowHint(const RECT& AHintArea, const RECT& ATextArea, TFont* AFont, bool AMultiLine,
                                       const String& AText) {
  if (!CanShowHint()) return;
  if (!FHintWindow) {
    FHintWindow = CreateAs<THintWindow>(GetHintWindowClass(), nullptr);
    FHintWindow->SetColor(Application ? Application->HintColor() : clInfoBk);
  } else if (FHintWindow->IsHintVisible()) {
    // The same text for the same area is already on screen, so the window and its tracking stay as
    // they are.
    if (AText == FHintText && EqualRect(&AHintArea, &FHintAreaBounds)) return;
    StopMouseTracking(this);
  }
  FHintAreaBounds = AHintArea;
  FHintText = AText;
  if (AFont) {
    FHintWindow->Font()->Assign(AFont);
    FHintWindow->Canvas()->SetFont(AFont);
  }
  RECT r = FHintWindow->CalcHintRect(AMultiLine ? ATextArea.right - ATextArea.left : kUnlimitedHintWidth, AText);
  r.right -= 6;
  r.bottom -= 2;
  const POINT origin = Site()->ClientToScreen(POINT{ATextArea.left, ATextArea.top});
  // Moves the measured rectangle onto the text's screen position. A measured size of 100 by 20 is
  // trimmed to 94 by 18, and with the text at (300, 200) it becomes (300, 200, 394, 218).
  OffsetRect(&r, origin.x - r.left, origin.y - r.top);
  RECT window{};
  GetWindowRect(FHintWindow->Handle(), &window);
  POINT client{0, 0};
  ClientToScreen(FHintWindow->Handle(), &client);
  // The distance from window corner to client corner is the border thickness, wherever the window
  // now stands. With a border of 1 each side grows by 3, turning the example into (297, 197, 397,
  // 221).
  InflateRect(&r, client.x - window.left + 2, client.y - window.top + 2);
  FitRectToWorkArea(r, POINT{r.left, r.top});
  r.bottom -= 4;
  FHintWindow->ActivateHint(r, AText);
  StartMouseTracking(Site(), AHintArea, this);
  // The timer exists only while a hint is up: HideHint frees it, and replacing one hint by another
  // keeps the running one.
  if (!FHintTimer) {
    FHintTimer = New<TcxTimer>(nullptr);
    FHintTimer->SetInterval(kHintTimerInterval);
    FHintTimer->SetOnTimer(TNotifyEvent(this, &TcxCustomGridController::HintTimerTick));
  }
}

void TcxCustomGridController::HintTimerTick(TObject*) {
  if (!CanShowHint()) HideHint();
}

void TcxCustomGridController::HideHint() {
  FreeAndNil(FHintTimer);
  StopMouseTracking(this);
  // The window is hidden but kept for the next ShowHint. HandleAllocated is asked first so that
  // hiding does not create a handle.
  if (FHintWindow && FHintWindow->HandleAllocated()) ShowWindow(FHintWindow->Handle(), SW_HIDE);
  FHintText.clear();
}

void TcxCustomGridController::NotifyDesignerModified() { Site()->NotifyDesignerModified(); }

void TcxCustomGridController::UpdateScrollBars() { Site()->RefreshScrollBars(); }

// ---- TcxCustomGridDragAndDropObject --------------------------------------------------------------------------------

TcxGridSite* TcxCustomGridDragAndDropObject::Site() const { return static_cast<TcxGridSite*>(Control()); }
TcxCustomGridView* TcxCustomGridDragAndDropObject::GridView() const { return Site()->GridView(); }
// Reached through the site's current view, so Control must be a TcxGridSite; the cast in Site does
// not check it.
TcxCustomGridController* TcxCustomGridDragAndDropObject::Controller() const { return GridView()->Controller(); }
TcxCustomGridViewInfo* TcxCustomGridDragAndDropObject::ViewInfo() const { return Site()->ViewInfo(); }

// Keeps only the press point; the hit test is there for descendants that need to know what was
// pressed.
void TcxCustomGridDragAndDropObject::Init(POINT P, TcxCustomGridHitTest* AHitTest) {
  (void)AHitTest;
  FSourcePoint = P;
}

void TcxCustomGridDragAndDropObject::DragDropFinished(bool AAccepted) {
  inherited::DragDropFinished(AAccepted);
  // A cancelled drag does not mark the design as modified.
  if (AAccepted) Control()->NotifyDesignerModified();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridHitTest)
RTL_DEFINE_CLASS(TcxCustomGridViewHitTest)
RTL_DEFINE_CLASS(TcxGridNoneHitTest)
RTL_DEFINE_CLASS(TcxGridViewNoneHitTest)
RTL_DEFINE_CLASS(TcxGridNavigatorHitTest)
RTL_DEFINE_CLASS(TGridHitTests)
RTL_DEFINE_CLASS(TcxCustomGridController)
RTL_DEFINE_CLASS(TcxCustomGridDragAndDropObject)
