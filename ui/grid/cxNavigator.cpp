// The list of navigator hosts a data source tells to refresh.
#include "ui/grid/cxNavigator.h"

#include <algorithm>
#include <exception>
#include <vector>

// Null and repeated hosts are ignored, so a host is listed at most once. The list holds bare
// pointers and frees nothing, so a host has to be removed before it is destroyed.
void TcxNavigatorControlNotifier::AddNavigator(IcxNavigatorOwner* ANavigator) {
  if (ANavigator && std::find(FNavigators.begin(), FNavigators.end(), ANavigator) == FNavigators.end())
    FNavigators.push_back(ANavigator);
}

void TcxNavigatorControlNotifier::RemoveNavigator(IcxNavigatorOwner* ANavigator) {
  // A host that is not listed leaves the list as it was, so removing one twice does no harm.
  FNavigators.erase(std::remove(FNavigators.begin(), FNavigators.end(), ANavigator), FNavigators.end());
}

void TcxNavigatorControlNotifier::RefreshNavigatorButtons() {
  // A copy: a host that refreshes may unregister itself or another host; only those still listed hear it.
  const std::vector<IcxNavigatorOwner*> navigators = FNavigators;
  // The live list is searched anew before each call, because any earlier RefreshStates may have
  // changed it. A host that registers during the loop is not in the copy and hears only the next
  // refresh.
  for (IcxNavigatorOwner* navigator : navigators)
    if (std::find(FNavigators.begin(), FNavigators.end(), navigator) != FNavigators.end()) navigator->RefreshStates();
}

// ---- the buttons ---------------------------------------------------------------------------------------------------

#include "forms/Controls.h"
#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "forms/ImgList.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "ui/grid/detail/cxGridUnitState.h"

namespace {

// The pictures of the fifteen buttons, drawn in black on the olive mask colour: arrows to the first, prior
// page, prior, next, next page and last record, plus, minus, a triangle for edit, a tick, a cross, the
// refresh circle, the bookmark flags and the filter funnel.
void DrawNavigatorGlyph(TCanvas* C, int32_t AIndex) {
  // The three helpers take the left column of the shape. A bar is two columns wide and fills rows
  // 1 to 9; an arrow spans x to x + 4 with its tip in row 5. For nbFirst, bar(2) fills columns 2
  // and 3, and left(5) has its tip at column 5 and its base at column 9.
  auto bar = [C](int32_t x) { C->FillRect(RECT{x, 1, x + 2, 10}); };
  auto left = [C](int32_t x) { C->Polygon({POINT{x + 4, 1}, POINT{x, 5}, POINT{x + 4, 9}}); };
  auto right = [C](int32_t x) { C->Polygon({POINT{x, 1}, POINT{x + 4, 5}, POINT{x, 9}}); };
  switch (AIndex) {
    case nbFirst: bar(2); left(5); break;
    case nbPriorPage: left(2); left(6); break;
    case nbPrior: left(4); break;
    case nbNext: right(4); break;
    case nbNextPage: right(2); right(6); break;
    case nbLast: right(3); bar(8); break;
    case nbInsert: C->FillRect(RECT{5, 1, 7, 10}); C->FillRect(RECT{1, 4, 11, 6}); break;
    case nbDelete: C->FillRect(RECT{1, 4, 11, 6}); break;
    case nbEdit: C->Polygon({POINT{2, 1}, POINT{9, 5}, POINT{2, 9}}); break;
    case nbPost: C->Polygon({POINT{1, 5}, POINT{4, 9}, POINT{10, 2}, POINT{9, 1}, POINT{4, 7}, POINT{2, 4}}); break;
    case nbCancel:
      C->Polygon({POINT{1, 2}, POINT{2, 1}, POINT{10, 8}, POINT{9, 9}});
      C->Polygon({POINT{9, 1}, POINT{10, 2}, POINT{2, 9}, POINT{1, 8}});
      break;
    case nbRefresh: C->Rectangle(2, 2, 10, 9); C->FillRect(RECT{7, 0, 11, 3}); break;
    case nbSaveBookmark: C->Polygon({POINT{3, 1}, POINT{9, 1}, POINT{9, 10}, POINT{6, 7}, POINT{3, 10}}); break;
    case nbGotoBookmark: C->Polygon({POINT{3, 1}, POINT{9, 1}, POINT{9, 10}, POINT{6, 7}, POINT{3, 10}}); right(0); break;
    case nbFilter: C->Polygon({POINT{1, 1}, POINT{10, 1}, POINT{6, 5}, POINT{6, 10}, POINT{5, 10}, POINT{5, 5}}); break;
    default: break;
  }
}
}  // namespace

// The standard pictures are built on the first call and kept in the unit state, so all navigators
// share one list. Pictures are added in button order, which makes a button's default index its
// picture index as well; GetInternalImageIndex relies on that.
TCustomImageList* TcxCustomNavigatorButtons::DefaultImages() {
  // A reference to the slot itself, so that the assignment at the end fills the shared state and
  // not a local copy.
  TCustomImageList*& shared = cx_grid_detail::GridUnitState->NavigatorDefaultImages;
  if (shared) return shared;
  auto* images = New<TImageList>(nullptr);
  images->SetWidth(12);
  images->SetHeight(11);
  TBitmap* bitmap = New<TBitmap>();
  ScopeExit freeBitmap([bitmap] { bitmap->Free(); });
  bitmap->SetSize(12, 11);
  for (int32_t i = 0; i < NavigatorButtonCount; ++i) {
    TCanvas* c = bitmap->Canvas();
    // One bitmap serves all pictures, so each pass first covers the previous glyph with the mask
    // colour. The brush has to be set back to olive here, as the pass before left it black.
    c->Brush()->SetColor(clOlive);
    c->FillRect(RECT{0, 0, 12, 11});
    c->Brush()->SetColor(clBlack);
    c->Pen()->SetColor(clBlack);
    DrawNavigatorGlyph(c, i);
    images->AddMasked(bitmap, clOlive);
  }
  // The slot is filled only once the list is complete: if drawing throws halfway, it stays null
  // and the next call builds the list afresh.
  shared = images;
  return images;
}

RTL_PUBLISHED(TcxNavigatorButton) {
  using C = TcxNavigatorButton;
  prop("Enabled", &C::Enabled, &C::SetEnabled).Default(true);
  prop("Hint", &C::Hint, &C::SetHint);
  prop("ImageIndex", &C::ImageIndex, &C::SetImageIndex).Default(-1);
  // Visible has no fixed default here: IsVisibleStored decides whether it is written.
  prop("Visible", &C::Visible, &C::SetVisible).Stored(&C::IsVisibleStored);
}

TPersistent* TcxNavigatorButton::GetOwner() { return FButtons; }

// The setters pass kind 0 for hints and handlers, 1 for visibility and 2 for the enabled state and
// the picture. ALayout tells whether the host must also lay its buttons out again.
void TcxNavigatorButton::Changed(int32_t AChangeKind, bool ALayout) { FButtons->Changed(AChangeKind, ALayout); }

void TcxNavigatorButton::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  // A hidden button takes no room, so the layout is dropped only while the button is visible.
  Changed(2, FVisible);
}

void TcxNavigatorButton::SetHint(const String& Value) {
  if (FHint == Value) return;
  FHint = Value;
  Changed(0, false);
}

void TcxNavigatorButton::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed(2, FVisible);
}

void TcxNavigatorButton::SetVisible(bool Value) {
  // Set before the comparison, so that assigning the value the button already has still counts as
  // an explicit choice.
  FVisibleAssigned = true;
  if (FVisible == Value) return;
  FVisible = Value;
  Changed(1, true);
}

void TcxNavigatorButton::SetOnClick(TNotifyEvent Value) {
  FOnClick = Value;
  Changed(0, false);
}

void TcxNavigatorButton::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxNavigatorButton*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  SetEnabled(source->Enabled());
  SetHint(source->Hint());
  SetImageIndex(source->ImageIndex());
  SetVisible(source->Visible());
  // SetVisible has just marked the visibility as assigned. Copying the source's flag afterwards
  // undoes that for a source whose visibility was never set, so this line must stay below the
  // setter.
  FVisibleAssigned = source->FVisibleAssigned;
  FOnClick = source->FOnClick;
}

// Both sides must agree: the flag set on the button and the present state of the data. At the
// first record, for instance, nbFirst is disabled although its Enabled is true.
bool TcxNavigatorButton::GetInternalEnabled() { return FEnabled && FButtons->IsButtonEnabled(FDefaultIndex); }

String TcxNavigatorButton::GetInternalHint() { return FHint.empty() ? FButtons->GetButtonHint(FDefaultIndex) : FHint; }

TCustomImageList* TcxNavigatorButton::GetInternalImages() {
  // This condition must stay the same as the one in GetInternalImageIndex, or an index meant for
  // one list would be looked up in the other. With Images set but ImageIndex -1, button 3 shows
  // picture 3 of the default list.
  return FButtons->Images() && FImageIndex >= 0 ? FButtons->Images() : TcxCustomNavigatorButtons::DefaultImages();
}

int32_t TcxNavigatorButton::GetInternalImageIndex() {
  return FButtons->Images() && FImageIndex >= 0 ? FImageIndex : FDefaultIndex;
}

// A button's own OnClick replaces everything else. Without one, the shared OnButtonClick is asked
// first, and the standard action runs only if done is still false afterwards.
void TcxNavigatorButton::Click() {
  if (FOnClick) {
    FOnClick(this);
    return;
  }
  bool done = false;
  if (FButtons->OnButtonClick()) FButtons->OnButtonClick()(FButtons, FDefaultIndex, done);
  if (!done) FButtons->DoButtonClick(FDefaultIndex);
}

TcxCustomNavigatorButtons::TcxCustomNavigatorButtons(IcxNavigatorOwner* ANavigator) : FNavigator(ANavigator) {}

void TcxCustomNavigatorButtons::AfterConstruction() {
  inherited::AfterConstruction();
  // The link has to exist before the first SetImages, which registers it with the list.
  FImageChangeLink = New<TChangeLink>();
  FImageChangeLink->OnChange = TNotifyEvent(this, &TcxCustomNavigatorButtons::ImageListChange);
  CreateButtons();
}

void TcxCustomNavigatorButtons::BeforeDestruction() {
  // The list must let go of the link before the link is freed, or it would go on calling a dead
  // object. The field is cleared directly and not through SetImages, so the host gets no change
  // notice during destruction.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  FImages = nullptr;
  FreeAndNil(FImageChangeLink);
  DestroyButtons();
  inherited::BeforeDestruction();
}

TPersistent* TcxCustomNavigatorButtons::GetOwner() {
  return FNavigator ? dynamic_cast<TPersistent*>(FNavigator->GetOwnerComponent()) : nullptr;
}

// Buttons are created in index order, so a button's position in FButtons equals its default index.
// Assign pairs the buttons of two sets by that position.
void TcxCustomNavigatorButtons::CreateButtons() {
  for (int32_t i = 0; i < NavigatorButtonCount; ++i) {
    auto* button = New<TcxNavigatorButton>(this);
    button->SetDefaultIndex(i);
    FButtons.push_back(button);
  }
}

void TcxCustomNavigatorButtons::DestroyButtons() {
  for (TcxNavigatorButton* button : FButtons) button->Free();
  FButtons.clear();
}

String TcxCustomNavigatorButtons::GetButtonHint(int32_t ADefaultIndex) {
  // An index outside the button range gives an empty hint instead of reading past the hint table.
  if (ADefaultIndex < 0 || ADefaultIndex >= NavigatorButtonCount) return String();
  return TranslateString(cxNavigatorHints[ADefaultIndex]);
}

// The layout is marked stale before the change is announced, so a host that reacts at once does
// not work with old bounds. Without a navigator there is nobody to tell and the call does nothing.
void TcxCustomNavigatorButtons::Changed(int32_t AChangeKind, bool ALayout) {
  if (!FNavigator) return;
  if (ALayout) FNavigator->InvalidateLayout();
  FNavigator->NotifyChanged(AChangeKind);
}

void TcxCustomNavigatorButtons::SetConfirmDelete(bool Value) {
  if (FConfirmDelete == Value) return;
  FConfirmDelete = Value;
  Changed(0, false);
}

void TcxCustomNavigatorButtons::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  // The registration moves with the pointer; otherwise the old list would still trigger
  // ImageListChange. The list is only referred to here and never freed.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink);
    // Asks the list to tell the host's component when it is destroyed, since the pointer kept here
    // would otherwise outlive the list unnoticed.
    if (TComponent* owner = FNavigator ? FNavigator->GetOwnerComponent() : nullptr) FImages->FreeNotification(owner);
  }
  // The picture size goes into every button's width, so a new list always needs a new layout.
  Changed(2, true);
}

void TcxCustomNavigatorButtons::ImageListChange(TObject*) {
  if (FNavigator) FNavigator->InvalidateLayout();
}

void TcxCustomNavigatorButtons::SetOnButtonClick(TcxNavigatorButtonClickEvent Value) {
  FOnButtonClick = Value;
  Changed(0, false);
}

void TcxCustomNavigatorButtons::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomNavigatorButtons*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // Only the positions both sets have are copied.
  for (int32_t i = 0; i < std::min(ButtonCount(), source->ButtonCount()); ++i) Buttons(i)->Assign(source->Buttons(i));
  SetConfirmDelete(source->ConfirmDelete());
  SetImages(source->Images());
  SetOnButtonClick(source->OnButtonClick());
}

RTL_PUBLISHED(TcxNavigatorControlButtons) {
  using C = TcxNavigatorControlButtons;
  prop("ConfirmDelete", &C::ConfirmDelete, &C::SetConfirmDelete).Default(true);
  prop("Images", &C::Images, &C::SetImages);
// Publishes one button under its own name: First becomes prop("First", &C::First, &C::SetFirst).
// The name therefore has to match both the getter and the setter.
#define CX_NAVIGATOR_BUTTON_PROP(Name) prop(#Name, &C::Name, &C::Set##Name);
  CX_NAVIGATOR_BUTTON_PROP(First) CX_NAVIGATOR_BUTTON_PROP(PriorPage) CX_NAVIGATOR_BUTTON_PROP(Prior)
  CX_NAVIGATOR_BUTTON_PROP(Next) CX_NAVIGATOR_BUTTON_PROP(NextPage) CX_NAVIGATOR_BUTTON_PROP(Last)
  CX_NAVIGATOR_BUTTON_PROP(Insert) CX_NAVIGATOR_BUTTON_PROP(Delete) CX_NAVIGATOR_BUTTON_PROP(Edit)
  CX_NAVIGATOR_BUTTON_PROP(Post) CX_NAVIGATOR_BUTTON_PROP(Cancel) CX_NAVIGATOR_BUTTON_PROP(Refresh)
  CX_NAVIGATOR_BUTTON_PROP(SaveBookmark) CX_NAVIGATOR_BUTTON_PROP(GotoBookmark) CX_NAVIGATOR_BUTTON_PROP(Filter)
#undef CX_NAVIGATOR_BUTTON_PROP
}

// The data source is asked for on each click, as the callback may be unset or return null. The
// states are refreshed after the action because the action changes them: a move to the first
// record, for example, disables the buttons that lead backwards.
void TcxNavigatorControlButtons::DoButtonClick(int32_t ADefaultIndex) {
  if (IcxNavigator* source = GetNavigatorSource ? GetNavigatorSource() : nullptr) source->RunButtonAction(ADefaultIndex);
  if (Navigator()) Navigator()->RefreshStates();
}

void TcxNavigatorControlButtons::ReleaseBookmark() {
  if (IcxNavigator* source = GetNavigatorSource ? GetNavigatorSource() : nullptr)
    if (source->HasBookmark()) source->DropBookmark();
}

// The tests run from the general to the particular: no source or a disabled host control turns
// every button off, inactive data turns off all but the filter button, and only then does the
// button's own condition count.
bool TcxNavigatorControlButtons::IsButtonEnabled(int32_t ADefaultIndex) {
  IcxNavigator* source = GetNavigatorSource ? GetNavigatorSource() : nullptr;
  if (!source) return false;
  if (TWinControl* control = Navigator() ? Navigator()->GetControl() : nullptr)
    if (!control->Enabled()) return false;
  if (!source->IsDataActive() && ADefaultIndex != nbFilter) return false;
  switch (ADefaultIndex) {
    case nbFirst: case nbPriorPage: case nbPrior: return !source->AtFirst();
    case nbNext: case nbNextPage: case nbLast: return !source->AtLast();
    case nbInsert: return source->AllowsInsert();
    case nbDelete: return source->AllowsDelete();
    // Edit is the counterpart of Post and Cancel: it is off while a record is being edited, and
    // they are on only then.
    case nbEdit: return source->AllowsEdit() && !source->InEditState();
    case nbPost: case nbCancel: return source->InEditState();
    case nbGotoBookmark: return source->HasBookmark();
    // Refresh, save bookmark and filter have no condition of their own beyond the tests above.
    default: return true;
  }
}

// ---- the layout ------------------------------------------------------------------------------------------------------

void TcxNavigatorViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  // Both timers start switched off. The press timer gets no interval here because MouseDown sets
  // the first delay and PressTimerTick the shorter or longer repeat one.
  FPressTimer = New<TcxTimer>(nullptr);
  FPressTimer->SetEnabled(false);
  FPressTimer->SetOnTimer(TNotifyEvent(this, &TcxNavigatorViewInfo::PressTimerTick));
  FHintTimer = New<TcxTimer>(nullptr);
  FHintTimer->SetEnabled(false);
  FHintTimer->SetInterval(HintInterval);
  FHintTimer->SetOnTimer(TNotifyEvent(this, &TcxNavigatorViewInfo::HintTimerTick));
}

void TcxNavigatorViewInfo::BeforeDestruction() {
  // The hint window and the timers go before the button infos, so that no tick can reach infos
  // already freed.
  HideHint();
  FreeAndNil(FPressTimer);
  FreeAndNil(FHintTimer);
  Clear();
  inherited::BeforeDestruction();
}

// Frees only the layout records; the buttons they point at belong to the buttons object.
void TcxNavigatorViewInfo::Clear() {
  for (TcxNavigatorButtonViewInfo* button : FButtons) button->Free();
  FButtons.clear();
}

TcxCustomLookAndFeelPainterClass TcxNavigatorViewInfo::Painter() { return FNavigator->GetLookAndFeel()->GetPainterClass(); }

// PtInRect leaves out the right and bottom edges, so on the line where two neighbours meet only
// the right one is found. Returns null beside the buttons, for example in the spare pixels at the
// right.
TcxNavigatorButtonViewInfo* TcxNavigatorViewInfo::GetButtonAt(POINT P) {
  for (TcxNavigatorButtonViewInfo* button : FButtons)
    if (PtInRect(&button->Bounds, P)) return button;
  return nullptr;
}

TcxNavigatorButtonViewInfo* TcxNavigatorViewInfo::FindButton(TcxNavigatorButton* AButton) {
  for (TcxNavigatorButtonViewInfo* button : FButtons)
    if (button->Button == AButton) return button;
  return nullptr;
}

TcxNavigatorButton* TcxNavigatorViewInfo::FocusedButton() {
  // If no button is remembered, or the remembered one has been hidden, the first laid out button
  // takes over and is remembered in turn. The result is null only when no button is laid out.
  if (!FFocusedButton || !FFocusedButton->Visible()) FFocusedButton = FButtons.empty() ? nullptr : FButtons.front()->Button;
  return FFocusedButton;
}

// AWidth comes in as the width on offer and goes out as the width used; AHeight is only ever
// raised to what the buttons need. AWithImages decides whether the picture height counts towards
// that need.
void TcxNavigatorViewInfo::CalculateBounds(int32_t& AWidth, int32_t& AHeight, bool AWithImages) {
  TcxCustomNavigatorButtons* buttons = FNavigator->GetButtons();
  std::vector<TcxNavigatorButton*> visible;
  for (int32_t i = 0; i < buttons->ButtonCount(); ++i)
    if (buttons->Buttons(i)->Visible()) visible.push_back(buttons->Buttons(i));
  // Existing infos are reused and only the surplus or shortage is made up, so an info may stand
  // for another button after a layout. Code that must remember a button therefore keeps the button
  // and not its info.
  while (FButtons.size() > visible.size()) {
    FButtons.back()->Free();
    FButtons.pop_back();
  }
  while (FButtons.size() < visible.size()) FButtons.push_back(New<TcxNavigatorButtonViewInfo>());
  const int32_t count = static_cast<int32_t>(visible.size());
  std::vector<SIZE> sizes(visible.size());
  int32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    FButtons[static_cast<size_t>(i)]->Button = visible[static_cast<size_t>(i)];
    TCustomImageList* images = visible[static_cast<size_t>(i)]->GetInternalImages();
    const RECT frame = Painter()->GetButtonGroupFrameWidths(count, i);
    SIZE& size = sizes[static_cast<size_t>(i)];
    // Picture, frame and one extra pixel, which PaintButton takes off again at the right and
    // bottom. A picture 12 wide with frame widths of 1 on both sides gives 15.
    size.cx = images->Width() + frame.left + frame.right + 1;
    size.cy = frame.top + frame.bottom + 1 + (AWithImages ? images->Height() : 0);
    AHeight = std::max(AHeight, static_cast<int32_t>(size.cy));
    sum += size.cx;
  }
  // Spare width is shared evenly; what the division leaves stays empty at the right.
  const int32_t spare = count > 0 && AWidth >= sum ? (AWidth - sum) / count : 0;
  // With 4 buttons needing 100 pixels and 110 on offer, each gets 10 / 4 = 2 more, 108 are used
  // and 2 stay empty. If less than the sum is on offer, spare is 0 and the result is wider than
  // the host.
  AWidth = sum + count * spare;
  const RECT host = FNavigator->GetBounds();
  int32_t left = host.left;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t width = sizes[static_cast<size_t>(i)].cx + spare;
    FButtons[static_cast<size_t>(i)]->Bounds = RECT{left, host.top, left + width, host.top + AHeight};
    left += width;
  }
  // Hot and pressed buttons that went hidden are forgotten.
  if (FHotTrackButton && !FindButton(FHotTrackButton)) FHotTrackButton = nullptr;
  if (FPressedButton && !FindButton(FPressedButton)) FPressedButton = nullptr;
}

void TcxNavigatorViewInfo::Calculate() {
  const RECT host = FNavigator->GetBounds();
  int32_t width = host.right - host.left;
  int32_t height = host.bottom - host.top;
  // The picture height is left out, so a low host does not force the buttons higher than their
  // frames need; PaintButton then fits the picture into the room there is.
  CalculateBounds(width, height, false);
  for (TcxNavigatorButtonViewInfo* button : FButtons) {
    // The enabled state is kept in the info because painting and the mouse code read it there, and
    // RefreshStates finds changes by comparing against it.
    button->Enabled = button->Button->GetInternalEnabled();
    button->Hint = button->Button->GetInternalHint();
  }
  FIsDirty = false;
}

void TcxNavigatorViewInfo::RefreshStates() {
  for (TcxNavigatorButtonViewInfo* button : FButtons) {
    const bool enabled = button->Button->GetInternalEnabled();
    if (enabled == button->Enabled) continue;
    button->Enabled = enabled;
    InvalidateButton(button->Button);
  }
}

void TcxNavigatorViewInfo::InvalidateButton(TcxNavigatorButton* AButton) {
  // Null and hidden buttons are accepted and ignored, so callers can pass a former hot or focused
  // button unchecked. A control without a window handle is left alone, as it has nothing on screen
  // to repaint.
  TcxNavigatorButtonViewInfo* button = AButton ? FindButton(AButton) : nullptr;
  TWinControl* control = FNavigator->GetControl();
  if (!button || !control || !control->HandleAllocated()) return;
  InvalidateRect(control->Handle(), &button->Bounds, FALSE);
}

// Disabled wins over everything. The pressed look needs the pointer to be over the pressed button:
// dragged off, the button looks normal, and it looks pressed again when the pointer returns.
TcxButtonState TcxNavigatorViewInfo::GetButtonState(TcxNavigatorButtonViewInfo* AButton) {
  if (!AButton->Enabled) return cxbsDisabled;
  if (AButton->Button == FPressedButton && AButton->Button == FHotTrackButton) return cxbsPressed;
  if (AButton->Button == FHotTrackButton) return cxbsHot;
  return cxbsNormal;
}

// The frame counts as selected while a button is hot or pressed or the navigator has the focus,
// but only with a painter that tracks hot buttons. It has to be called after those states change,
// since Paint reads just the stored result.
void TcxNavigatorViewInfo::UpdateSelected() {
  const bool selected =
      Painter()->ButtonsTrackHot() && (FHotTrackButton || FPressedButton || FNavigator->IsFocused());
  if (selected == FSelected) return;
  FSelected = selected;
  TWinControl* control = FNavigator->GetControl();
  if (!control || !control->HandleAllocated()) return;
  // The frame strip repaints in its new look.
  const RECT host = FNavigator->GetBounds();
  const RECT sides[4] = {RECT{host.left, host.top, host.right, host.top + 1},
                         RECT{host.left, host.bottom - 1, host.right, host.bottom},
                         RECT{host.left, host.top, host.left + 1, host.bottom},
                         RECT{host.right - 1, host.top, host.right, host.bottom}};
  for (const RECT& r : sides) InvalidateRect(control->Handle(), &r, FALSE);
}

void TcxNavigatorViewInfo::PaintButton(TcxCanvas* ACanvas, int32_t AIndex) {
  TcxNavigatorButtonViewInfo* button = FButtons[static_cast<size_t>(AIndex)];
  if (!ACanvas->RectVisible(button->Bounds)) return;
  const TcxButtonState state = GetButtonState(button);
  TCustomImageList* images = button->Button->GetInternalImages();
  const int32_t count = ButtonCount();
  const RECT frame = Painter()->GetButtonGroupFrameWidths(count, AIndex);
  RECT content{button->Bounds.left + frame.left, button->Bounds.top + frame.top,
               button->Bounds.right - frame.right - 1, button->Bounds.bottom - frame.bottom - 1};
  RECT image;
  // A picture that does not fit inside the frame is given the content rectangle; one that fits is
  // centred in the whole button. For bounds from 10 to 30 and a width of 12, x is (10 + 30 - 12) /
  // 2 = 14, which leaves 4 pixels on each side.
  if (content.right - content.left < images->Width() || content.bottom - content.top < images->Height()) {
    image = content;
  } else {
    const int32_t x = (button->Bounds.left + button->Bounds.right - images->Width()) / 2;
    const int32_t y = (button->Bounds.top + button->Bounds.bottom - images->Height()) / 2;
    image = RECT{x, y, x + images->Width(), y + images->Height()};
  }
  if (state == cxbsPressed) OffsetRect(&image, 1, 1);
  const TColor face = Painter()->ButtonFaceColor(state);
  if (state != cxbsDisabled) {
    DrawImageListGlyph(ACanvas, images, button->Button->GetInternalImageIndex(), image, face, true);
  } else {
    // Greying by saturation leaves black pictures black: a disabled picture is drawn in the shadow colour.
    TBitmap* bitmap = New<TBitmap>();
    ScopeExit freeBitmap([bitmap] { bitmap->Free(); });
    bitmap->SetSize(images->Width(), images->Height());
    // The bitmap is filled with the face colour first, so that every pixel still equal to it
    // afterwards counts as background and every other one as picture. Both sides are turned into
    // RGB for the comparison because the face may be a system colour.
    bitmap->Canvas()->Brush()->SetColor(face);
    bitmap->Canvas()->FillRect(RECT{0, 0, images->Width(), images->Height()});
    images->Draw(bitmap->Canvas(), 0, 0, button->Button->GetInternalImageIndex(), true);
    const COLORREF faceRgb = ColorToRGB(face);
    for (int32_t y = 0; y < images->Height(); ++y)
      for (int32_t x = 0; x < images->Width(); ++x)
        if (ColorToRGB(bitmap->Canvas()->Pixels(x, y)) != faceRgb) bitmap->Canvas()->SetPixels(x, y, clBtnShadow);
    ACanvas->Draw(image.left, image.top, bitmap);
  }
  if (FNavigator->IsTabStop() && FNavigator->IsFocused() && button->Button == FocusedButton()) {
    RECT focus = image;
    InflateRect(&focus, 1, 1);
    ACanvas->DrawFocusRect(focus);
  }
  // The picture is already painted, so it is cut out of the clip region before the button's face
  // is drawn; otherwise the face would cover it.
  ACanvas->ExcludeFromClip(image);
  Painter()->PaintEmptyButton(ACanvas, button->Bounds, state, count, AIndex, clWindow);
}

void TcxNavigatorViewInfo::Paint() {
  if (FIsDirty) Calculate();
  TcxCanvas canvas(FNavigator->GetCanvas());
  TcxRegion* saved = canvas.GetClipRegion();
  {
    // PaintButton leaves a hole in the clip region for each picture. The saved region comes back
    // here, also when painting throws, so that the frame below is drawn with the full region.
    ScopeExit restore([&] { canvas.SetClipRegion(saved, rcmCopy); });
    for (int32_t i = 0; i < ButtonCount(); ++i) PaintButton(&canvas, i);
  }
  TWinControl* control = FNavigator->GetControl();
  const bool controlEnabled = control && control->Enabled();
  const bool hot = FSelected || (!FInPlace && control && control->ComponentState().Contains(csDesigning) && controlEnabled);
  Painter()->PaintFlatButtonFrame(&canvas, FNavigator->GetBounds(), hot, FInPlace && controlEnabled);
  // In place, the navigator's area is closed to further painting, so that what is drawn later on
  // this canvas does not cover it.
  if (FInPlace) canvas.ExcludeFromClip(FNavigator->GetBounds());
}

// ---- the mouse -------------------------------------------------------------------------------------------------------

void TcxNavigatorViewInfo::SetHotTrackButton(TcxNavigatorButton* Value) {
  if (FHotTrackButton == Value) return;
  TcxNavigatorButton* old = FHotTrackButton;
  FHotTrackButton = Value;
  // Both the button left and the one entered repaint; either may be null. Disabled ones are
  // skipped, as GetButtonState gives them the same look whether hot or not.
  for (TcxNavigatorButton* button : {old, Value})
    if (TcxNavigatorButtonViewInfo* info = button ? FindButton(button) : nullptr; info && info->Enabled) InvalidateButton(button);
}

void TcxNavigatorViewInfo::MouseDown(int32_t X, int32_t Y) {
  FHintTimer->SetEnabled(false);
  HideHint();
  TcxNavigatorButtonViewInfo* button = GetButtonAt(POINT{X, Y});
  // A press on a disabled button or beside the buttons hides the hint but starts nothing: no
  // repeat, no pressed button and no move of the focus.
  if (button && button->Enabled) {
    FPressTimer->SetInterval(PressFirstInterval);
    FPressTimer->SetEnabled(true);
    FPressedButton = button->Button;
    TcxNavigatorButton* oldFocused = FFocusedButton;
    FFocusedButton = button->Button;
    // The button that had the focus before repaints as well, to lose its focus frame.
    if (oldFocused != FFocusedButton) InvalidateButton(oldFocused);
    InvalidateButton(button->Button);
  }
  UpdateSelected();
}

void TcxNavigatorViewInfo::MouseMove(int32_t X, int32_t Y) {
  TcxNavigatorButtonViewInfo* button = GetButtonAt(POINT{X, Y});
  TcxNavigatorButton* hot = button ? button->Button : nullptr;
  if (hot != FHotTrackButton) {
    SetHotTrackButton(hot);
    if (!hot) {
      FHintTimer->SetEnabled(false);
      HideHint();
    } else if (FHintWindow) {
      // While a hint is showing, moving to another button swaps it at once. Without one, the timer
      // is switched off and on so that the waiting time starts again with each new button.
      ShowHint();
    } else {
      FHintTimer->SetEnabled(false);
      FHintTimer->SetEnabled(true);
    }
  }
  UpdateSelected();
}

void TcxNavigatorViewInfo::MouseUp(int32_t X, int32_t Y) {
  (void)X, (void)Y;
  FPressTimer->SetEnabled(false);
  // The pressed button is kept in a local and the field cleared before the click, so the button no
  // longer counts as pressed while its handler runs. The click comes last, after all state is
  // settled. The position is not needed, because the hot button tells where the pointer is.
  TcxNavigatorButton* released = FPressedButton;
  FPressedButton = nullptr;
  if (released) InvalidateButton(released);
  FHintTimer->SetEnabled(true);
  UpdateSelected();
  // Only a release over the pressed button clicks it.
  if (released && released == FHotTrackButton) released->Click();
}

void TcxNavigatorViewInfo::PressTimerTick(TObject*) {
  // The mouse button may have been let go without a MouseUp arriving here. The tick asks for the
  // key's real state and, if it is up, ends the press itself at the pointer's place in client
  // coordinates.
  if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
    FPressTimer->SetEnabled(false);
    POINT p{};
    GetCursorPos(&p);
    if (FNavigator->GetControl()) p = FNavigator->GetControl()->ScreenToClient(p);
    MouseUp(p.x, p.y);
    return;
  }
  FPressTimer->SetInterval(PressRepeatInterval);
  // With the pointer off the pressed button the timer keeps running but clicks nothing, so the
  // repeat resumes when the pointer comes back.
  if (!FPressedButton || FPressedButton != FHotTrackButton) return;
  const int32_t index = FPressedButton->DefaultIndex();
  TcxNavigatorButtonViewInfo* info = FindButton(FPressedButton);
  // Only the prior and next buttons repeat while held. At the end of the data the button becomes
  // disabled, and that stops the clicks too.
  if (!info || !info->Enabled || (index != nbPrior && index != nbNext)) return;
  // If the click throws, the timer is switched off while the exception passes, or the same error
  // would come back with every tick.
  ScopeExit stopOnError([this] { if (std::uncaught_exceptions() > 0) FPressTimer->SetEnabled(false); });
  FPressedButton->Click();
}

void TcxNavigatorViewInfo::HintTimerTick(TObject*) {
  // The timer is used as a one-shot: a hint appears once per wait.
  FHintTimer->SetEnabled(false);
  ShowHint();
}

void TcxNavigatorViewInfo::HideHint() {
  if (!FHintWindow) return;
  FHintWindow->Free();
  FHintWindow = nullptr;
}

namespace {

// How far the current cursor's picture reaches below its hot spot: the rows of its mask down to the last one
// that shows anything, less the hot spot's row. A monochrome cursor whose AND mask shows nothing draws with
// its XOR half (the mask's lower half) alone; that half is read the same way. Without a readable
// monochrome mask the cursor is taken as the system's cursor height.
int32_t CursorHeightBelowHotSpot() {
  const int32_t systemHeight = GetSystemMetrics(SM_CYCURSOR);
  HCURSOR cursor = GetCursor();
  ICONINFO info{};
  if (!cursor || !GetIconInfo(cursor, &info)) return systemHeight;
  // GetIconInfo hands over copies of the cursor's bitmaps, which the caller has to delete; this
  // covers every return below.
  ScopeExit release([&] {
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  });
  BITMAP mask{};
  if (!info.hbmMask || GetObject(info.hbmMask, sizeof mask, &mask) == 0 || mask.bmBitsPixel != 1) return systemHeight;
  const int32_t width = mask.bmWidth, rowBytes = mask.bmWidthBytes;
  // A row must hold at least one bit per pixel, as the row test reads byte x / 8: a width of 32
  // needs 4 bytes.
  if (width <= 0 || mask.bmHeight <= 0 || rowBytes < (width + 7) / 8) return systemHeight;
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(mask.bmHeight));
  const LONG got = GetBitmapBits(info.hbmMask, static_cast<LONG>(bits.size()), bits.data());
  // Only rows read in full count, so a short read never leads to judging bytes that were not
  // filled.
  const int32_t rowsRead = got > 0 ? static_cast<int32_t>(got / rowBytes) : 0;
  // Whether a row shows nothing: every pixel of it (the padding at the row's end aside) has the given bit.
  auto rowIsClear = [&](int32_t ARow, bool ASetBitsAreClear) {
    // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1. A set bit means nothing
    // shown in the AND mask, a clear bit means that in the XOR half, hence the flag.
    const uint8_t* row = bits.data() + static_cast<size_t>(ARow) * static_cast<size_t>(rowBytes);
    for (int32_t x = 0; x < width; ++x)
      if ((((row[x / 8] >> (7 - x % 8)) & 1) != 0) != ASetBitsAreClear) return false;
    return true;
  };
  // The mask is taken as square: as many rows as it is wide, and its XOR half below those.
  const int32_t andRows = std::min(width, rowsRead);
  int32_t shown = 0;
  // Searches from the bottom up and keeps the row count, not the row index. If row 20 is the last
  // that shows anything, shown is 21, and a hot spot in row 5 gives 16.
  for (int32_t y = andRows - 1; y >= 0 && shown == 0; --y)
    if (!rowIsClear(y, true)) shown = y + 1;
  // The second half is read only if the first showed nothing and the mask is at least twice as
  // high as wide. The loop's bound shrinks with the rows read and is negative if the half is
  // missing, so it then does not run.
  if (shown == 0 && mask.bmHeight >= 2 * width)
    for (int32_t y = std::min(width, rowsRead - width) - 1; y >= 0 && shown == 0; --y)
      if (!rowIsClear(width + y, false)) shown = y + 1;
  // The result is never negative, even if the hot spot lies below the last row shown.
  return std::max<int32_t>(0, shown - static_cast<int32_t>(info.yHotspot));
}

}  // namespace

void TcxNavigatorViewInfo::ShowHint() {
  // The old window always goes first, so at most one exists, and a button without a hint text also
  // clears the previous hint.
  HideHint();
  TcxNavigatorButtonViewInfo* button = FHotTrackButton ? FindButton(FHotTrackButton) : nullptr;
  if (!button || !FNavigator->ShowsHints()) return;
  String text = button->Button->GetInternalHint();
  // The short part: up to a bar.
  if (const size_t bar = text.find('|'); bar != String::npos) text = text.substr(0, bar);
  TWinControl* control = FNavigator->GetControl();
  if (text.empty() || !control || !CanHotTrackControl(control)) return;
  FHintWindow = New<THintWindow>(nullptr);
  FHintWindow->SetColor(Application->HintColor());
  // The screen width is the limit at which a long text wraps.
  RECT r = FHintWindow->CalcHintRect(GetSystemMetrics(SM_CXSCREEN), text);
  POINT p{};
  GetCursorPos(&p);
  // Below the pointer's picture.
  OffsetRect(&r, p.x, p.y + CursorHeightBelowHotSpot());
  FHintWindow->ActivateHint(r, text);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxNavigatorControlNotifier)
RTL_DEFINE_CLASS(TcxNavigatorButton)
RTL_DEFINE_CLASS(TcxCustomNavigatorButtons)
RTL_DEFINE_CLASS(TcxNavigatorControlButtons)
RTL_DEFINE_CLASS(TcxNavigatorButtonViewInfo)
RTL_DEFINE_CLASS(TcxNavigatorViewInfo)
