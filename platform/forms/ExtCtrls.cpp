/*
 * Implements a timer, a panel, a paint box, a bevel, an image and a radio group on top of the
 * component and control base classes. Property setters store a value and then refresh what depends
 * on it: the system timer, the layout of children or the drawing. The timer and the radio group
 * hold back while they are being loaded and do the postponed work in Loaded. Two pieces of state
 * must be kept in step: the map from system timer ids to timers, and the radio group's buttons,
 * which mirror its list of items.
 */
#include "forms/ExtCtrls.h"

#include <algorithm>
#include <unordered_map>

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/TypInfo.h"

// The defaults repeat the initial values of the fields in the class and have to agree with them.
// OnTimer goes through its setter, because assigning a handler can start the timer.
RTL_PUBLISHED(TTimer) {
  prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
  prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
  event("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
}

RTL_PUBLISHED(TCustomPanel) {
  prop("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner).Default(bvNone);
  prop("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(bvRaised);
  prop("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1);
  prop("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth).Default(0);
  prop("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment).Default(taCenter);
}

RTL_PUBLISHED(TCustomRadioGroup) {
  prop("Items", &TCustomRadioGroup::Items, &TCustomRadioGroup::SetItems);
  prop("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1);
  prop("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns).Default(1);
}

RTL_MESSAGE(TCustomRadioGroup, CM_TEXTCHANGED, CMTextChanged);
RTL_MESSAGE(TCustomRadioGroup, WM_SIZE, WMSize);

RTL_PUBLISHED(TPaintBox) { event("OnPaint", &TPaintBox::OnPaint, &TPaintBox::OnPaint); }

// ---- TTimer ---------------------------------------------------------------------------------------

namespace {
// The system callback gets just a timer id, so this map leads from the id back to the object. An
// entry exists only while its system timer is armed.
std::unordered_map<UINT_PTR, TTimer*>& Timers() {
  static std::unordered_map<UINT_PTR, TTimer*> map;
  return map;
}
}  // namespace

// A friend of TTimer, so that a plain static callback can reach the protected Timer method.
struct TTimerAccess {
  static void Fire(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Timers().find(id);
    // A tick for an id that KillIt has already removed is dropped here.
    if (it == Timers().end()) return;
    try {
      it->second->Timer();
    } catch (...) {
      if (Application)
        Application->HandleException(it->second);
      else
        throw;
    }
  }
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}
TTimer::~TTimer() = default;

// The map holds a bare pointer to this object, so the entry has to go before the object does.
// FEnabled is cleared first so that a later UpdateTimer cannot arm the timer again.
void TTimer::BeforeDestruction() {
  FEnabled = false;
  KillIt();
  inherited::BeforeDestruction();
}

// The setters arm nothing while csLoading is set, so the timer starts here, once, with its final
// interval and handler.
void TTimer::Loaded() {
  inherited::Loaded();
  UpdateTimer();
}

// Can be called repeatedly: an id of 0 means that no system timer is held.
void TTimer::KillIt() {
  if (!FTimerId) return;
  KillTimer(nullptr, FTimerId);
  Timers().erase(FTimerId);
  FTimerId = 0;
}

// Drops the running timer and starts a new one if the interval is not zero, the timer is enabled
// and a handler is assigned. The wait therefore begins again: changing 1000 to 250 midway gives
// the next tick about 250 ms after the change.
void TTimer::UpdateTimer() {
  KillIt();
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  if (FInterval != 0 && FEnabled && FOnTimer.Assigned()) {
    // With no window given, the system chooses the id and ignores the 0 passed here. Ticks arrive
    // through the thread's message loop, so none can come before the map entry is made below.
    FTimerId = SetTimer(nullptr, 0, FInterval, &TTimerAccess::Fire);
    if (!FTimerId) throw EOutOfResources("Not enough timers available");
    Timers()[FTimerId] = this;
  }
}

void TTimer::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  UpdateTimer();
}
void TTimer::SetInterval(uint32_t v) {
  if (v == FInterval) return;
  FInterval = v;
  UpdateTimer();
}
void TTimer::SetOnTimer(TNotifyEvent v) {
  FOnTimer = v;
  UpdateTimer();
}
void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

// ---- TCustomPanel ---------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks};
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
}

void TCustomPanel::SetBevelInner(TBevelCut v) {
  FBevelInner = v;
  // AdjustClientRect counts this bevel, so aligned children have to be laid out again, not just
  // repainted.
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelOuter(TBevelCut v) {
  FBevelOuter = v;
  Realign();
  Invalidate();
}
// Widths are clamped like window sizes (a bevel is at least one pixel wide), so that their sum in the
// client rectangle cannot overflow.
void TCustomPanel::SetBevelWidth(int32_t v) {
  FBevelWidth = std::max(1, ClampWindowSize(v));
  Realign();
  Invalidate();
}
void TCustomPanel::SetBorderWidth(int32_t v) {
  FBorderWidth = ClampWindowSize(v);
  Realign();
  Invalidate();
}
void TCustomPanel::SetAlignment(TAlignment v) {
  FAlignment = v;
  Invalidate();
}

// Keeps aligned children clear of the bevels and the border. With a border of 2 and both bevels 1
// wide, each side loses 2 + 1 + 1 = 4 pixels.
void TCustomPanel::AdjustClientRect(RECT& rect) {
  int32_t w = FBorderWidth;
  if (FBevelOuter != bvNone) w += FBevelWidth;
  if (FBevelInner != bvNone) w += FBevelWidth;
  InflateRect(&rect, -w, -w);
}

// Works from the outside in: outer bevel, border, inner bevel, then the fill and the caption. Each
// step shrinks r, so the order decides where the next one lands.
void TCustomPanel::Paint() {
  RECT r = ClientRect();
  auto frame = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    HDC dc = FCanvas->Handle();
    // bvSpace gives an edge of 0: its rings are not drawn but still take up their width.
    UINT edge = cut == bvLowered ? BDR_SUNKENOUTER : (cut == bvRaised ? BDR_RAISEDINNER : 0);
    // One ring per pixel of width. The empty-rectangle test ends the loop early when the bevel is
    // wider than the panel.
    for (int32_t i = 0; i < FBevelWidth && !IsRectEmpty(&r); ++i) {
      if (edge) DrawEdge(dc, &r, edge, BF_RECT);
      InflateRect(&r, -1, -1);
    }
  };
  frame(FBevelOuter);
  InflateRect(&r, -FBorderWidth, -FBorderWidth);
  frame(FBevelInner);
  FCanvas->Brush()->SetColor(Color());
  FCanvas->FillRect(r);
  String text = Caption();
  if (!text.empty()) {
    // Indexed directly by FAlignment, so the order must follow the values of TAlignment.
    static const UINT aligns[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    FCanvas->Font()->Assign(Font());
    FCanvas->Brush()->SetStyle(bsClear);
    HDC dc = FCanvas->Handle();
    FCanvas->TextExtent(text);  // selects the font into the DC
    UINT flags = DT_VCENTER | DT_SINGLELINE | aligns[FAlignment];
    // A caption wider than the panel keeps its start and ends in an ellipsis: centred or to the right it
    // would lose its start, which is what names a thing.
    RECT need = r;
    ::DrawText(dc, text.c_str(), -1, &need, flags | DT_CALCRECT);
    if (need.right - need.left > r.right - r.left) flags = DT_VCENTER | DT_SINGLELINE | DT_LEFT | DT_END_ELLIPSIS;
    ::DrawText(dc, text.c_str(), -1, &r, flags);
  }
}

// ---- TPaintBox ------------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 105;
  FHeight = 105;
}

void TPaintBox::Paint() {
  if (OnPaint) OnPaint(this);
}

// ---- TBevel ---------------------------------------------------------------------------------------

RTL_PUBLISHED(TBevel) {
  prop("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
  prop("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  FWidth = 50;
  FHeight = 50;
}

void TBevel::SetShape(TBevelShape v) {
  if (FShape == v) return;
  FShape = v;
  Invalidate();
}
void TBevel::SetStyle(TBevelStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  Invalidate();
}

void TBevel::Paint() {
  if (FShape == bsSpacer) return;
  HDC dc = FCanvas->Handle();
  RECT r{0, 0, FWidth, FHeight};
  // The line shapes draw one side of a double edge, while bsBox below uses a single thin ring on
  // all four sides.
  UINT edge = FStyle == bsLowered ? EDGE_SUNKEN : EDGE_RAISED;
  switch (FShape) {
    case bsBox: DrawEdge(dc, &r, FStyle == bsLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT); break;
    case bsFrame: DrawEdge(dc, &r, FStyle == bsLowered ? EDGE_ETCHED : EDGE_BUMP, BF_RECT); break;
    case bsTopLine: DrawEdge(dc, &r, edge, BF_TOP); break;
    case bsBottomLine: DrawEdge(dc, &r, edge, BF_BOTTOM); break;
    case bsLeftLine: DrawEdge(dc, &r, edge, BF_LEFT); break;
    case bsRightLine: DrawEdge(dc, &r, edge, BF_RIGHT); break;
    default: break;
  }
}

// ---- TImage ---------------------------------------------------------------------------------------

RTL_PUBLISHED(TImage) {
  prop("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
  prop("Center", &TImage::Center, &TImage::SetCenter).Default(false);
  prop("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  FPicture = New<TPicture>();
  // Changes made directly to the object returned by Picture() reach the control through this
  // event.
  FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
  FWidth = 105;
  FHeight = 105;
}

TImage::~TImage() { FreeAndNil(FPicture); }

void TImage::SetStretch(bool v) {
  FStretch = v;
  Invalidate();
}
void TImage::SetCenter(bool v) {
  FCenter = v;
  Invalidate();
}
void TImage::SetTransparent(bool v) {
  FTransparent = v;
  if (FPicture->Graphic()) FPicture->Graphic()->SetTransparent(v);
  Invalidate();
}

// A newly assigned graphic brings its own transparency, and the control's setting overrides it.
// The comparison also ends the recursion if setting it reports another change: the second pass
// finds both equal.
void TImage::PictureChanged(TObject*) {
  if (FPicture->Graphic() && FPicture->Graphic()->Transparent() != FTransparent)
    FPicture->Graphic()->SetTransparent(FTransparent);
  Invalidate();
}

// Stretch wins over Center. A centred picture larger than the control gets a negative origin: 205
// wide in a control of 105 gives (105 - 205) / 2 = -50, so it runs from -50 to 155 and overhangs
// both sides equally.
RECT TImage::DestRect() const {
  int32_t w = FPicture->Width(), h = FPicture->Height();
  if (FStretch) return RECT{0, 0, FWidth, FHeight};
  if (FCenter) {
    int32_t l = (FWidth - w) / 2, t = (FHeight - h) / 2;
    return RECT{l, t, l + w, t + h};
  }
  return RECT{0, 0, w, h};
}

void TImage::Paint() {
  if (TGraphic* g = FPicture->Graphic(); g && !g->Empty()) g->Draw(FCanvas, DestRect());
}

// ---- TCustomRadioGroup ----------------------------------------------------------------------------

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomControl(AOwner), FItems(New<TStringList>()) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csOpaque, csReplicatable};
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
  FItems->SetOnChange(TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged));
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // Unhooked before the list is freed, so that no change notice can reach a group that is being
  // destroyed.
  FItems->SetOnChange(TNotifyEvent());
  FreeAndNil(FItems);
}

TStrings* TCustomRadioGroup::Items() const { return FItems; }
void TCustomRadioGroup::SetItems(TStrings* v) { FItems->Assign(v); }

// While the state is read, Items and ItemIndex are just stored, so an index may arrive before the
// items it refers to. Loaded then builds the buttons.
void TCustomRadioGroup::ReadState(TReader* reader) {
  FReading = true;
  inherited::ReadState(reader);
  FReading = false;
}

void TCustomRadioGroup::Loaded() {
  inherited::Loaded();
  UpdateButtons();
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
  if (FReading || ComponentState().Contains(csLoading)) return;
  // Removing the last of four items while it is checked moves the index from 3 to 2; an emptied
  // list gives -1. The index is kept rather than the text, so inserting a line above the checked
  // one moves the check to another caption.
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
}

void TCustomRadioGroup::SetItemIndex(int32_t v) {
  if (FReading || ComponentState().Contains(csLoading)) {
    FItemIndex = v;
    return;
  }
  // Out-of-range values are clamped: with three items 7 becomes 2 and -5 becomes -1.
  v = std::clamp(v, -1, FItems->Count() - 1);
  if (v == FItemIndex) return;
  // Makes ButtonClick ignore the clicks that SetChecked may raise, so setting the index from code
  // does not call Click.
  FUpdating = true;
  if (FItemIndex >= 0 && static_cast<size_t>(FItemIndex) < FButtons.size())
    FButtons[static_cast<size_t>(FItemIndex)]->SetChecked(false);
  FItemIndex = v;
  if (v >= 0 && static_cast<size_t>(v) < FButtons.size()) FButtons[static_cast<size_t>(v)]->SetChecked(true);
  if (!FButtons.empty()) FButtons[0]->SetTabStop(v <= 0);
  FUpdating = false;
}

void TCustomRadioGroup::SetColumns(int32_t v) {
  // The lower bound matters: ArrangeButtons divides by FColumns.
  v = std::clamp(v, 1, 16);
  if (v == FColumns) return;
  FColumns = v;
  ArrangeButtons();
  Invalidate();
}

// Reacts only to the button that has become checked. The index is stored before Click, so a
// handler already reads the new ItemIndex.
void TCustomRadioGroup::ButtonClick(TObject* sender) {
  if (FUpdating) return;
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i] == sender && static_cast<TRadioButton*>(sender)->Checked()) {
      FItemIndex = static_cast<int32_t>(i);
      Click();
      return;
    }
}

// Matches the number of buttons to the items by adding or freeing at the end, then rewrites
// captions and states on all of them, since a remaining button may now stand for another item.
void TCustomRadioGroup::UpdateButtons() {
  FUpdating = true;
  size_t n = static_cast<size_t>(FItems->Count());
  while (FButtons.size() > n) {
    FButtons.back()->Free();
    FButtons.pop_back();
  }
  while (FButtons.size() < n) {
    auto* b = New<TRadioButton>(this);
    b->OnClick = TNotifyEvent(this, &TCustomRadioGroup::ButtonClick);
    b->SetParent(this);
    FButtons.push_back(b);
  }
  for (size_t i = 0; i < n; ++i) {
    FButtons[i]->SetCaption(FItems->Strings(static_cast<int32_t>(i)));
    FButtons[i]->SetChecked(static_cast<int32_t>(i) == FItemIndex);
    FButtons[i]->SetEnabled(Enabled());
  }
  // With nothing checked the first button takes Tab so that the group can be entered.
  if (FItemIndex < 0 && !FButtons.empty()) FButtons[0]->SetTabStop(true);
  FUpdating = false;
  ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  RECT r = ClientRect();
  AdjustClientRect(r);
  int32_t count = static_cast<int32_t>(FButtons.size());
  // Rounds up, and the items run down each column first. Five items in two columns give (5 + 2 -
  // 1) / 2 = 3 rows, so item 3 is at the top of the second column.
  int32_t rows = (count + FColumns - 1) / FColumns;
  // The 8 pixels are the left margin. An area 168 wide with two columns gives (168 - 8) / 2 = 80
  // each, with buttons 78 wide at offsets 8 and 88.
  int32_t colWidth = (r.right - r.left - 8) / FColumns;
  int32_t rowHeight = std::max<int32_t>(1, (r.bottom - r.top) / std::max(rows, 1));
  int32_t textHeight = 17;
  for (int32_t i = 0; i < count; ++i) {
    int32_t col = i / rows, row = i % rows;
    // Centres the button in its row: in a row 30 high it starts (30 - 17) / 2 = 6 pixels down.
    int32_t top = r.top + row * rowHeight + (rowHeight - textHeight) / 2;
    FButtons[static_cast<size_t>(i)]->SetBounds(r.left + 8 + col * colWidth, top, std::max(colWidth - 2, 1), textHeight);
  }
}

void TCustomRadioGroup::WMSize(TMessage& m) {
  inherited::WMSize(m);
  ArrangeButtons();
}

// ArrangeButtons uses this as well, so the buttons keep to the same inner area as aligned
// children.
void TCustomRadioGroup::AdjustClientRect(RECT& rect) { AdjustGroupClientRect(Font(), rect); }

void TCustomRadioGroup::Paint() { PaintGroupFrame(FCanvas, ClientRect(), Color(), Font(), Caption()); }

void TCustomRadioGroup::CMTextChanged(TMessage&) {
  Invalidate();
  ArrangeButtons();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TTimer)
RTL_DEFINE_CLASS(TCustomPanel)
RTL_DEFINE_CLASS(TPanel)
RTL_DEFINE_CLASS(TPaintBox)
RTL_DEFINE_CLASS(TBevel)
RTL_DEFINE_CLASS(TImage)
RTL_DEFINE_CLASS(TCustomRadioGroup)
RTL_DEFINE_CLASS(TRadioGroup)
