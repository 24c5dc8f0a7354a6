// The calendar and the date edit. What lives where:
//   the clock, the month list
//   the calendar          its dates, keys, mouse, buttons and time, painting; the popup calendar
//   date edit properties  and the time items of the date-time standard mask
//   the date edit         its popup window and the edit itself
#include "ui/editors-more/cxCalendar.h"

#include <algorithm>
#include <cmath>

#include "forms/Forms.h"
#include "rtl/EndOnExit.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Utf8.h"
#include "rtl/Variants.h"
#include "ui/base/cxClasses.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"
#include "ui/base/dxUxTheme.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxEditConsts.h"
#include "ui/editors/cxFormats.h"
#include "winapi/WinGdi.h"
#include "winapi/WinText.h"

RTL_PUBLISHED(TcxClock) {
  prop("Color", &TcxClock::Color, &TcxClock::SetColor).Default(clWindow);
  prop("MinuteDotColor", &TcxClock::MinuteDotColor, &TcxClock::SetMinuteDotColor).Default(clWindow);
  prop("Time", &TcxClock::Time, &TcxClock::SetTime);
}

namespace {

constexpr const char* cxSDateToday = "Сегодня";
constexpr const char* cxSDateNow = "Сейчас";
constexpr const char* cxSDateClear = "Сброс";
constexpr const char* cxSDateOK = "ОК";
// Interval of the timer that repeats the step while an arrow is held. MouseDown makes the first
// step itself, so the first repeat comes one full interval after the press.
constexpr int32_t cxCalendarArrowInterval = 200;
// Indexed by how many whole rows the pointer is away from the list, with 3 as the top index. With
// rows 16 pixels high, a pointer 40 pixels below the list gives 40 / 16 = 2 and so the interval
// 100.
constexpr int32_t cxMonthListScrollIntervals[4] = {500, 250, 100, 50};

// The unit's state: the factory of the calendars' time editor (the time edit unit installs one).
struct TCalendarState {
  TcxCalendarTimeEditorFactory TimeEditorFactory;
};
// StartCalendar creates this state and FinishCalendar frees it, so the factory can be installed or
// asked for only between the two.
TUnitState<TCalendarState> CalendarState;

TcxCalendarTimeEditorFactory& TimeEditorFactory() { return CalendarState->TimeEditorFactory; }

// The time of day of a value, kept positive whatever the sign of the date.
double TimeOf(TDateTime ADate) { return std::fabs(TimeOfValue(ADate)); }
// A date with a time of day added in the direction of its sign, as the date routines read it.
TDateTime WithTime(TDateTime ADate, double ATime) {
  // For a date of 2 and a time of 0.25 the result is 2.25, but for -2 it is -2.25: plain addition
  // would give -1.75, which reads as another day. Day 0 counts as positive.
  double d = DateOfValue(ADate);
  return d >= 0 ? d + ATime : d - ATime;
}
// Both ends belong to the range. The day grid runs past them in the first and the last month, so
// painting, hit testing and the keys all ask here.
bool IsValidDay(double ADay) { return ADay >= cxMinCalendarDate && ADay <= cxMaxCalendarDate; }

}  // namespace

// Calendars take their time editor once, in AfterConstruction. A factory installed later serves
// only the calendars made after it.
void SetCalendarTimeEditorFactory(TcxCalendarTimeEditorFactory AFactory) { TimeEditorFactory() = std::move(AFactory); }

// Numbers the months in one unbroken row, so that stepping over a year's end is plain addition.
// March 2024 is 2024 * 12 + 2 = 24290, and January has remainder 0.
int32_t cxMonthOfDate(TDateTime ADate) {
  uint16_t y, m, d;
  DecodeDate(ADate, y, m, d);
  return y * 12 + m - 1;
}

TDateTime cxFirstDayOfMonth(int32_t AMonth) {
  // The clamp makes a month outside the range give the first or the last one, where EncodeDate
  // would be handed an impossible year. Callers that must refuse such a month have to test it
  // before calling. Going back, 24290 gives year 2024 and 24290 % 12 + 1 = 3, March.
  AMonth = std::clamp(AMonth, cxMinCalendarMonth, cxMaxCalendarMonth);
  return EncodeDate(static_cast<uint16_t>(AMonth / 12), static_cast<uint16_t>(AMonth % 12 + 1), 1);
}

// ---- the clock -------------------------------------------------------------------------------------------

TcxClock::TcxClock(TComponent* AOwner) : TcxControl(AOwner) {}

// Paint fills the whole client area before it draws, which is what lets the control declare itself
// opaque. The clock only shows a time, so Tab passes it by.
void TcxClock::AfterConstruction() {
  inherited::AfterConstruction();
  SetColor(clWindow);
  SetParentColor(false);
  SetControlStyle(ControlStyle() + csOpaque);
  SetTabStop(false);
}

void TcxClock::SetMinuteDotColor(TColor Value) {
  if (FMinuteDotColor == Value) return;
  FMinuteDotColor = Value;
  Invalidate();
}

// Keeps the time of day and drops the date, so FTime is a fraction of a day. Setting the same time
// on another date changes nothing and does not repaint.
void TcxClock::SetTime(TDateTime Value) {
  double t = TimeOf(Value);
  if (t == FTime) return;
  FTime = t;
  Invalidate();
}

// Angles are in radians, with 0 at three o'clock and growing clockwise, because y grows downwards
// on the screen. That is why a quarter of the dial is subtracted for each hand: 10800 seconds, 900
// seconds or 15 seconds.
void TcxClock::HandAngle(TcxClockHand AHand, double& AAngle) const {
  uint16_t h, m, s, ms;
  DecodeTime(FTime, h, m, s, ms);
  switch (AHand) {
    case chHour:
      // At 6:00 this is (21600 - 10800) * 2 * pi / 43200 = pi / 2, straight down; at 12:00 the
      // remainder is 0 and the result is -pi / 2, straight up. Minutes and seconds count too, so
      // the hand creeps between the hours.
      AAngle = ((h % 12) * 3600.0 + m * 60.0 + s - 10800.0) * 2 * M_PI / 43200.0;
      break;
    case chMinute:
      AAngle = (m * 60.0 + s - 900.0) * 2 * M_PI / 3600.0;
      break;
    case chSecond:
      AAngle = (s - 15.0) * 2 * M_PI / 60.0;
      break;
  }
}

std::vector<POINT> TcxClock::HandPoints(TcxClockHand AHand) const {
  // The centre is halved in whole numbers and the radius in fractions: a width of 101 gives a
  // centre of 50 and a radius of 48.5. The whole centre matters, since the sums below are cut to
  // pixels after the rounded offset has been added.
  const double cx = Width() / 2, cy = Height() / 2;
  const double rx = Width() / 2.0 - 2, ry = Height() / 2.0 - 2;
  double a = 0;
  HandAngle(AHand, a);
  const double c = std::cos(a), s = std::sin(a);
  auto at = [&](double k, double side) {
    // k along the hand (of the radius), side pixels across it; the offsets are rounded, not the
    // coordinates, so that a hand and its mirror image take the same pixels on both sides of the centre
    return POINT{static_cast<LONG>(cx + std::lround(k * rx * c - side * s)),
                 static_cast<LONG>(cy + std::lround(k * ry * s + side * c))};
  };
  if (AHand == chSecond) return {at(0, 0), at(0.9, 0)};
  // The hour hand reaches 75% of the radius and the minute hand 85%, each with a short tail behind
  // the centre. The half widths are in pixels, so hands keep their thickness when the clock is
  // resized.
  const double tip = AHand == chHour ? 0.75 : 0.85, tail = AHand == chHour ? 0.15 : 0.2;
  const double half = AHand == chHour ? 4.5 : 3.5;
  // The four corners run round the outline: tip, one side, tail, other side. Polygon joins them in
  // this order, and another order would cross the edges.
  return {at(tip, 0), at(0, half), at(-tail, 0), at(0, -half)};
}

// Counts from three o'clock and not from twelve. The caller draws all sixty marks, and the quarter
// turn between the two is fifteen marks, a multiple of five, so the large marks still fall on the
// hours.
POINT TcxClock::MarkCentre(int32_t AMinute) const {
  const double cx = Width() / 2, cy = Height() / 2;
  const double rx = Width() / 2.0 - 2, ry = Height() / 2.0 - 2;
  const double a = AMinute * 2 * M_PI / 60;
  return POINT{static_cast<LONG>(cx + std::lround(rx * std::cos(a))),
               static_cast<LONG>(cy + std::lround(ry * std::sin(a)))};
}

void TcxClock::Paint() {
  TcxCanvas* canvas = ControlCanvas();
  canvas->SetBrushColor(Color());
  canvas->FillRect(ClientRect());
  for (int32_t i = 0; i < 60; ++i) {
    POINT p = MarkCentre(i);
    if (i % 5 == 0) {
      // A large mark is a square of 3 by 3 pixels. Three pixels at the upper left turn light and
      // three at the lower right turn dark, which leaves the diagonal between them in the base
      // colour and makes the mark look raised.
      canvas->SetBrushColor(TColor(RGB(0, 128, 128)));
      canvas->FillRect(RECT{p.x - 1, p.y - 1, p.x + 2, p.y + 2});
      canvas->SetPixel(p.x - 1, p.y - 1, clAqua);
      canvas->SetPixel(p.x, p.y - 1, clAqua);
      canvas->SetPixel(p.x - 1, p.y, clAqua);
      canvas->SetPixel(p.x + 1, p.y + 1, clBtnText);
      canvas->SetPixel(p.x, p.y + 1, clBtnText);
      canvas->SetPixel(p.x + 1, p.y, clBtnText);
    } else {
      canvas->SetPixel(p.x, p.y, FMinuteDotColor);
    }
  }
  canvas->Pen()->SetColor(TColor(RGB(0, 128, 128)));
  canvas->SetBrushColor(TColor(RGB(0, 128, 128)));
  canvas->Polygon(HandPoints(chHour));
  canvas->Polygon(HandPoints(chMinute));
  // The second hand is a line of two points and is drawn last, so that it lies over the other
  // hands.
  std::vector<POINT> second = HandPoints(chSecond);
  canvas->Pen()->SetColor(clRed);
  canvas->MoveTo(second[0].x, second[0].y);
  canvas->LineTo(second[1].x, second[1].y);
}

// ---- the month list --------------------------------------------------------------------------------------

TMonthListBox::TMonthListBox(TControl* AOwnerControl) : TcxCustomPopupWindow(AOwnerControl) {}

void TMonthListBox::AfterConstruction() {
  inherited::AfterConstruction();
  SetCaptureFocus(false);
  SetIsModal(false);
  SetAutoFitSize(false);
  SetPopupBorderStyle(pbsNone);
  TControlStyle style = ControlStyle() + csCaptureMouse + csOpaque;
  FShowYears = true;
  // A first value only: the calendar creates the list before it has set its own options, so
  // Measure reads them again at each opening. Without a calendar as owner the list stays in the
  // form with years.
  if (TcxCustomCalendar* c = Calendar()) FShowYears = !c->ArrowsForYear() || c->YearsInMonthList();
  if (!FShowYears) style = style + csClickEvents;
  SetControlStyle(style);
  // Created without an owner, so BeforeDestruction has to free it.
  FTimer = New<TcxTimer>(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(cxMonthListScrollIntervals[0]);
  FTimer->SetOnTimer(TNotifyEvent(this, &TMonthListBox::DoTimer));
}

void TMonthListBox::BeforeDestruction() {
  FreeAndNil(FTimer);
  inherited::BeforeDestruction();
}

TcxCustomCalendar* TMonthListBox::Calendar() const { return dynamic_cast<TcxCustomCalendar*>(OwnerControl()); }

// With years the rows run on from FTopMonth; without them row 0 is January of that month's year.
// With FTopMonth at 24290, March 2024, row 3 is 24293, which has remainder 5 and reads June 2024.
// A month outside the calendar's range gives an empty text, and MouseMove will not light such a
// row in the list without years.
String TMonthListBox::RowText(int32_t ARow) const {
  int32_t month = FShowYears ? FTopMonth + ARow : (FTopMonth / 12) * 12 + ARow;
  if (month < cxMinCalendarMonth || month > cxMaxCalendarMonth) return String();
  String name = FormatSettings().LongMonthNames[month % 12];
  return FShowYears ? name + " " + IntToStr(month / 12) : name;
}

// Needs a calendar as owner, and one whose layout has been made, since the row height and the
// width come from its header height and column width. The 2 pixels added to each side length are
// the black frame, one pixel at each edge.
void TMonthListBox::Measure() {
  TcxCustomCalendar* c = Calendar();
  FShowYears = !c->ArrowsForYear() || c->YearsInMonthList();
  TControlStyle style = ControlStyle();
  style = FShowYears ? style - csClickEvents : style + csClickEvents;
  SetControlStyle(style);
  Font()->Assign(c->Font());
  FItemHeight = c->HeaderHeight() - 2;
  SetBounds(Left(), Top(), 6 * c->ColWidth() + 2, FItemHeight * RowCount() + 2);
}

void TMonthListBox::PopupFromCalendar() {
  TcxCustomCalendar* c = Calendar();
  Measure();
  int32_t shown = cxMonthOfDate(c->FirstDate());
  if (FShowYears) {
    // Near the ends of the calendar's years the list cannot start three months back; the shown month
    // keeps the highlight wherever it lands.
    FTopMonth = std::clamp(shown - 3, cxMinCalendarMonth, cxMaxCalendarMonth - 6);
    // With March 2024 shown (24290) the list starts at 24287, December 2023, and row 3 is lit.
    // With the second month of the range shown the clamp moves the start up to the first month,
    // and row 1 is lit.
    FItemIndex = shown - FTopMonth;
  } else {
    FTopMonth = (shown / 12) * 12;
    FItemIndex = shown % 12;
  }
  RECT r = c->MonthCaption();
  POINT tl = c->ClientToScreen(POINT{r.left, r.top});
  // Centres the list over the month caption, both ways; the list is the taller of the two, so the
  // offset upwards is negative. CalculatePosition hands FOrigin back unchanged, so it has to be
  // set before Popup.
  FOrigin = POINT{tl.x + (r.right - r.left - Width()) / 2, tl.y + (r.bottom - r.top - Height()) / 2};
  FScrollSign = 0;
  Popup(nullptr);
}

void TMonthListBox::CalculatePosition(POINT& P) { P = FOrigin; }

void TMonthListBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // The list lives for a moment over the calendar: the screen under it is kept rather than repainted.
  Params.WindowClass.style |= CS_SAVEBITS;
}

void TMonthListBox::DoShowed() {
  inherited::DoShowed();
  // The list with years is used by dragging from the caption with the button held. Only with the
  // capture do the moves above and below the window arrive, and those are what scroll it.
  if (FShowYears) SetMouseCapture(true);
  Invalidate();
}

void TMonthListBox::CloseUp(bool AAskCloseQuery) {
  // Releasing the capture and the inherited close can lead back here. FClosing makes such a nested
  // call return at once, so the chosen month is handed over one time.
  if (FClosing || !IsPopupWindowShown(this)) return;
  FClosing = true;
  FTimer->SetEnabled(false);
  if (MouseCapture()) SetMouseCapture(false);
  // The list with years hands over the lit month however it closes.
  const int32_t chosen = FShowYears && FItemIndex >= 0 ? FTopMonth + FItemIndex : -1;
  // The handlers run by the inherited close may destroy the list. After that no field may be
  // touched, FClosing included.
  TObjectLink<TMonthListBox> alive(this);
  inherited::CloseUp(AAskCloseQuery);
  if (!alive) return;
  FClosing = false;
  // The month is handed over only when the window has really gone, as a close that was refused has
  // chosen nothing. The list without years gives -1 here and leaves the choice to MouseUp.
  if (chosen >= cxMinCalendarMonth && chosen <= cxMaxCalendarMonth && !IsPopupWindowShown(this))
    if (TcxCustomCalendar* c = Calendar()) c->SetFirstDate(cxFirstDayOfMonth(chosen));
}

void TMonthListBox::SetItemIndex(int32_t Value) {
  if (FItemIndex == Value) return;
  FItemIndex = Value;
  Invalidate();
}

void TMonthListBox::SetTopMonth(int32_t Value) {
  // Keeps a full page in view: the top month can go no further than RowCount() - 1 months before
  // the last one, so the last row never passes the end of the range.
  Value = std::clamp(Value, cxMinCalendarMonth, cxMaxCalendarMonth - (RowCount() - 1));
  if (FTopMonth == Value) return;
  FTopMonth = Value;
  Invalidate();
}

void TMonthListBox::DoTimer(TObject*) {
  // The lit row keeps its index while the list moves under it, so the lit month changes with each
  // tick. Update paints at once, as further ticks could otherwise outrun the painting.
  SetTopMonth(FTopMonth + FScrollSign);
  Update();
}

void TMonthListBox::PaintWindow(HDC DC) {
  TCanvas paintCanvas;
  paintCanvas.SetHandle(DC);
  TCanvas* canvas = &paintCanvas;
  TcxCanvas cxCanvas(canvas);
  canvas->Font()->Assign(Font());
  RECT client = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBlack);
  canvas->FrameRect(client);
  for (int32_t i = 0; i < RowCount(); ++i) {
    // Rows lie inside the frame, hence the offset of 1 at the left, at the top and at the right.
    RECT r{1, 1 + i * FItemHeight, client.right - 1, 1 + (i + 1) * FItemHeight};
    bool hot = i == FItemIndex;
    canvas->Brush()->SetColor(hot ? clWindowText : clWindow);
    canvas->FillRect(r);
    canvas->Font()->SetColor(hot ? clWindow : clWindowText);
    // The text is drawn with a clear brush over the row just filled; the brush must be solid again
    // before the next row's FillRect.
    canvas->Brush()->SetStyle(bsClear);
    String text = RowText(i);
    cxCanvas.DrawText(text, r, tfSingleLine | tfAlignHCenter | tfAlignVCenter);
    canvas->Brush()->SetStyle(bsSolid);
  }
}

void TMonthListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FShowYears) {
    // Division cuts towards zero, so Y = 0 would also give row 0; the test Y >= 1 below keeps the
    // frame and the area above it out. The divisor is at least 1 because the row height is unset
    // until Measure has run.
    int32_t row = (Y - 1) / std::max(1, FItemHeight);
    bool inside = X >= 0 && X < Width() && Y >= 1 && row < RowCount();
    SetItemIndex(inside && !RowText(row).empty() ? row : -1);
    return;
  }
  if (Y < 1 || Y >= Height() - 1) {
    // Above or below the list: scroll a month per tick, faster the farther the pointer is.
    int32_t distance = Y < 1 ? (1 - Y) : (Y - (Height() - 1));
    // In a list 114 pixels high with rows of 16, Y = 150 is 37 pixels beyond the last row: 37 / 16
    // = 2, so the timer runs at 100. Just outside the edge the quotient is 0 and the slowest
    // interval applies.
    int32_t rows = std::min(3, distance / std::max(1, FItemHeight));
    FScrollSign = Y < 1 ? -1 : 1;
    FTimer->SetInterval(cxMonthListScrollIntervals[rows]);
    FTimer->SetEnabled(true);
    // The row at the edge is lit while scrolling, so releasing the button out there chooses the
    // month that has just come into view.
    SetItemIndex(Y < 1 ? 0 : RowCount() - 1);
    return;
  }
  FTimer->SetEnabled(false);
  FScrollSign = 0;
  // Beside the list no row is lit. CloseUp then finds an index of -1, and letting go there leaves
  // the calendar's month alone.
  if (X < 0 || X >= Width()) {
    SetItemIndex(-1);
    return;
  }
  SetItemIndex(std::min(RowCount() - 1, (Y - 1) / std::max(1, FItemHeight)));
}

// The two forms choose differently. Without years the row under the pointer is worked out here and
// set after closing; with years the choice stays at -1 here and CloseUp hands over the lit month.
// A release outside the rows closes the list without years and chooses nothing.
void TMonthListBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  TcxCustomCalendar* c = Calendar();
  int32_t chosen = -1;
  if (!FShowYears) {
    int32_t row = (Y - 1) / std::max(1, FItemHeight);
    if (X >= 0 && X < Width() && Y >= 1 && row < RowCount()) chosen = (FTopMonth / 12) * 12 + row;
  }
  // The calendar is fetched before closing, and the list is asked whether it survived, because
  // closing can run handlers that destroy both.
  TObjectLink<TMonthListBox> alive(this);
  CloseUp(false);
  if (alive && chosen >= cxMinCalendarMonth && chosen <= cxMaxCalendarMonth) c->SetFirstDate(cxFirstDayOfMonth(chosen));
}

// ---- the calendar ----------------------------------------------------------------------------------------

TcxCustomCalendar::TcxCustomCalendar(TComponent* AOwner) : TcxControl(AOwner) {}

TcxCustomCalendar::~TcxCustomCalendar() = default;

// The parts are made in the order they need each other. ArrangeButtons touches all four buttons
// and the clock without testing them, so it comes last; the time editor may be missing and is
// tested wherever it is used.
void TcxCustomCalendar::AfterConstruction() {
  inherited::AfterConstruction();
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
  FSelectDate = Date();
  FFirstDate = cxFirstDayOfMonth(cxMonthOfDate(FSelectDate));
  // A small provisional size, set through the base class. The real one comes from the font once
  // CalculateLayout can measure text.
  inherited::SetBounds(Left(), Top(), 20, 20);
  FMonthList = New<TMonthListBox>(this);
  SetKeys(TcxControlKeys{ckAllKeys, ckArrows, ckChars, ckTab});
  auto makeButton = [this](const char* caption) {
    TcxButton* b = New<TcxButton>(this);
    b->SetCaption(TranslateString(caption));
    b->OnClick = TNotifyEvent(this, &TcxCustomCalendar::ButtonClick);
    return b;
  };
  FTodayButton = makeButton(cxSDateToday);
  FNowButton = makeButton(cxSDateNow);
  FClearButton = makeButton(cxSDateClear);
  FOKButton = makeButton(cxSDateOK);
  FOKButton->SetDefault(true);
  FTimeEdit = CreateTimeEditor();
  FClock = New<TcxClock>(this);
  FClock->SetTabStop(false);
  FTimer = New<TcxTimer>(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(cxCalendarArrowInterval);
  FTimer->SetOnTimer(TNotifyEvent(this, &TcxCustomCalendar::ArrowTimerTick));
  FKind = ckDate;
  FCalendarButtons = TDateButtons{btnClear, btnToday};
  FFlat = true;
  FYearsInMonthList = true;
  ArrangeButtons();
}

// The month list is closed before it is freed, as closing may still hand a month to the calendar,
// which must be whole at that moment. Tracking goes first, because the calendar registered itself
// as the one to be told of the mouse leaving.
void TcxCustomCalendar::BeforeDestruction() {
  StopMouseTracking(this);
  if (FMonthList) FMonthList->CloseUp(false);
  FreeAndNil(FMonthList);
  delete FTimeEdit;  // the adapter only; its control belongs to the calendar as owner
  FTimeEdit = nullptr;
  inherited::BeforeDestruction();
}

TcxCalendarTimeEditor* TcxCustomCalendar::CreateTimeEditor() {
  // The time edit unit installs the factory; until then a date-time calendar works with the clock alone.
  if (!TimeEditorFactory()) return nullptr;
  return TimeEditorFactory()(this, TNotifyEvent(this, &TcxCustomCalendar::TimeChanged));
}

// The out pointer may be null when the caller only asks whether the interface exists. When it does
// not, the pointer receives null along with the error code.
int32_t TcxCustomCalendar::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

bool TcxCustomCalendar::IsOffice11() const { return GetPainter()->PainterStyle() == psOffice11; }
bool TcxCustomCalendar::IsNative() const { return GetPainter()->PainterStyle() == psNative; }

TColor TcxCustomCalendar::HeaderColor() const {
  return IsOffice11() ? GetPainter()->DefaultHeaderColor() : clBtnFace;
}

int32_t TcxCustomCalendar::FontSize() const { return Font()->Size(); }

bool TcxCustomCalendar::HasButtonRow() const {
  // A date-time calendar has the row in any case, because OK always shows there. In the date kind
  // btnNow alone does not make a row, since the Now button stays hidden.
  return FKind == ckDateTime || FCalendarButtons.Contains(btnToday) || FCalendarButtons.Contains(btnClear);
}

void TcxCustomCalendar::SetArrowsForYear(bool Value) {
  if (FArrowsForYear == Value) return;
  FArrowsForYear = Value;
  CalculateLayout();
}

void TcxCustomCalendar::SetCalendarButtons(TDateButtons Value) {
  if (FCalendarButtons == Value) return;
  FCalendarButtons = Value;
  // The visibility of the buttons has to be settled first: CalculateLayout takes the button width
  // from the visible ones and places just those.
  ArrangeButtons();
  CalculateLayout();
}

void TcxCustomCalendar::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  CalculateLayout();
}

void TcxCustomCalendar::SetKind(TcxCalendarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  TControlStyle style = ControlStyle();
  // In the date-time kind a double click confirms the day, so the control has to receive double
  // clicks. In the date kind a single release confirms, and a quick second press should count as
  // an ordinary press.
  style = Value == ckDateTime ? style + csClickEvents + csDoubleClicks : style - csClickEvents - csDoubleClicks;
  SetControlStyle(style);
  ArrangeButtons();
  CalculateLayout();
}

// Which buttons show: Today and Clear follow the set; Now and OK belong to the date-time kind.
void TcxCustomCalendar::ArrangeButtons() {
  const bool dt = FKind == ckDateTime;
  FTodayButton->SetVisible(FCalendarButtons.Contains(btnToday));
  FClearButton->SetVisible(FCalendarButtons.Contains(btnClear));
  FNowButton->SetVisible(dt && FCalendarButtons.Contains(btnNow));
  FOKButton->SetVisible(dt);
  FClock->SetVisible(dt);
  if (FTimeEdit) FTimeEdit->Control()->SetVisible(dt);
}

// In the date-time kind Tab walks from the time editor through Today, Now and Clear to OK, so the
// calendar must leave that key to the window. In the date kind nothing inside is a tab stop and
// the calendar takes Tab itself, which the popup calendar relies on to close.
void TcxCustomCalendar::UpdateTabStops() {
  const bool dt = FKind == ckDateTime;
  FTodayButton->SetTabStop(dt);
  FTodayButton->SetTabOrder(1);
  FNowButton->SetTabStop(dt);
  FNowButton->SetTabOrder(2);
  FClearButton->SetTabStop(dt);
  FClearButton->SetTabOrder(3);
  FOKButton->SetTabStop(dt);
  FOKButton->SetTabOrder(4);
  if (FTimeEdit) {
    FTimeEdit->Control()->SetTabStop(dt);
    FTimeEdit->Control()->SetTabOrder(0);
  }
  TcxControlKeys keys{ckAllKeys, ckArrows, ckChars};
  if (!dt) keys.Include(ckTab);
  SetKeys(keys);
}

// Needs both button heights from CalculateLayout. In the date-time kind their difference is made
// so that this halves evenly: font size 8 gives a difference of 11 and a gap of 5, font size 9 a
// difference of 13 and a gap of 6.
int32_t TcxCustomCalendar::GetTimeAreaGap() { return (FButtonAreaHeight - FButtonHeight - 1) / 2; }
int32_t TcxCustomCalendar::GetTimeAreaMargins() { return MulDiv(FontSize(), 3, 4); }

// Works from the measures CalculateLayout has just taken and fills FDateRegionWidth, FGap and the
// clock sizes on the way, which CalculateRects reads afterwards. The height is built from the
// header, the day names and six weeks, plus the button row and, in the date-time kind, the time
// text above.
SIZE TcxCustomCalendar::CalculateSize() {
  FDateRegionWidth = 2 * FSideWidth + 7 * FColWidth;
  int32_t h = FDaysOfWeekHeight + 6 * FRowHeight + FHeaderHeight + 1;
  if (HasButtonRow()) h += FButtonAreaHeight;
  if (FKind == ckDateTime)
    h += FMargin + FHeaderHeight + FontSize() / 2;
  else
    h += 1;
  if (FKind == ckDate && IsOffice11()) h += 2;
  int32_t w = FDateRegionWidth;
  FGap = GetTimeAreaGap();
  if (FKind == ckDateTime) {
    // The clock is a square that takes the height left between the time text and the button row,
    // less the time editor. The three gaps are the ones above the clock, between clock and editor,
    // and below the editor.
    FClockSize = h - FHeaderHeight - FMargin - FButtonAreaHeight - FTimeEditHeight - 3 * FGap;
    FClockAreaWidth = 2 * FGap + std::max(FClockSize, FTimeEditWidth);
    // The extra column between the days and the clock holds the dividing line that PaintButtonArea
    // draws in its middle.
    w = 2 * FMargin + FDateRegionWidth + FColWidth + FClockAreaWidth;
  } else {
    FClockSize = 0;
    FClockAreaWidth = 0;
  }
  return SIZE{w, h};
}

void TcxCustomCalendar::CalculateLayout() {
  // Text can be measured only with a window. Setters called before there is one store their value
  // and end here, and AttachScrollBars asks for the layout again.
  if (!HandleAllocated()) return;
  UpdateTabStops();
  TcxCanvas* canvas = ControlCanvas();
  canvas->Font()->Assign(Font());
  // The layout hangs on the size of one digit: a column is three digits wide, enough for a
  // two-digit day and the space beside it.
  const int32_t w0 = canvas->TextWidth("0"), h0 = canvas->TextHeight("0");
  const bool dt = FKind == ckDateTime;
  FColWidth = 3 * w0;
  FSideWidth = 2 * w0;
  FRowHeight = h0 + 2;
  FHeaderHeight = h0 + 5 - (!dt && IsOffice11() ? 1 : 0);
  // One pixel more than a week's row, because the two lines under the day names take its last
  // pixels.
  FDaysOfWeekHeight = FRowHeight + 1;
  int32_t widest = 0;
  for (TcxButton* b : {FTodayButton, FNowButton, FClearButton, FOKButton})
    if (b->Visible()) widest = std::max(widest, canvas->TextWidth(b->Caption()));
  FButtonWidth = widest + FColWidth;
  FButtonTopGap = FontSize() / 2;
  FButtonHeight = MulDiv(canvas->TextHeight("Wg"), 20, 13) + 1;
  if (dt) {
    int32_t t = MulDiv(FontSize(), 5, 4);
    // The last pixel is added for an odd t only, which makes the space around the button odd in
    // every case and lets GetTimeAreaGap divide it evenly.
    FButtonAreaHeight = t + 1 + (t % 2 != 0 ? 1 : 0) + FButtonHeight;
  } else {
    FButtonAreaHeight = MulDiv(FontSize(), 3, 4) + FButtonHeight + FButtonTopGap;
  }
  FMargin = GetTimeAreaMargins();
  if (FTimeEdit && dt) {
    FTimeEditHeight = FTimeEdit->Control()->Height();
    FTimeEditWidth = FTimeEdit->ContentWidth() + w0;
  } else {
    FTimeEditHeight = 0;
    FTimeEditWidth = 0;
  }
  // The order counts: the size must be known before the control is resized, and the rectangles are
  // laid out within it. FMeasured opens the way for Paint and makes SetBounds hold on to this size
  // from now on.
  FCalcSize = CalculateSize();
  FMeasured = true;
  inherited::SetBounds(Left(), Top(), FCalcSize.cx, FCalcSize.cy);
  CalculateRects();
  Invalidate();
}

// Everything in the date part is first placed as if it began at 0, 0. The date-time kind then
// shifts it by dx and dy, past the margin and the time text, so both kinds share the same
// arithmetic.
void TcxCustomCalendar::CalculateRects() {
  const bool dt = FKind == ckDateTime;
  const bool o11 = IsOffice11();
  int32_t dx = 0, dy = 0;
  if (dt) {
    FRects[crTimeText] = RECT{0, 0, FCalcSize.cx, FHeaderHeight};
    if (o11) FRects[crTimeText] = RECT{2, 2, FCalcSize.cx - 2, FHeaderHeight};
    dx = FMargin;
    dy = FMargin + FHeaderHeight;
  } else {
    FRects[crTimeText] = RECT{0, 0, 0, 0};
  }
  // In the Office 11 date kind the header is set in by 2 pixels to leave room for the frame around
  // it. The value a below leaves one more pixel where a bevel or a frame runs along the header's
  // edge.
  const int32_t li = !dt && o11 ? 2 : 0, ti = li, ri = li;
  const int32_t a = dt ? 1 : (FFlat ? 0 : 1);
  const int32_t aw = FColWidth - 2, ah = FHeaderHeight - 1 - a;
  const int32_t top = ti + a;
  const int32_t drw = FDateRegionWidth;
  auto arrow = [&](int32_t left) { return RECT{left, top, left + aw, top + ah}; };
  FArrowCount = FArrowsForYear ? 4 : 2;
  const int32_t captionTop = ti, captionBottom = ti + FHeaderHeight - 1;
  if (!FArrowsForYear) {
    FRects[crPrevMonth] = arrow(li + a);
    FRects[crNextMonth] = arrow(drw - ri - a - aw);
    // The unused arrows and the year caption stay empty, so no point can hit them and the shift
    // below passes them over.
    FRects[crPrevYear] = FRects[crNextYear] = RECT{0, 0, 0, 0};
    FMonthRect = RECT{FRects[crPrevMonth].right, captionTop, FRects[crNextMonth].left, captionBottom};
    FYearRect = RECT{0, 0, 0, 0};
  } else {
    TcxCanvas* canvas = ControlCanvas();
    canvas->Font()->Assign(Font());
    int32_t mw = 0;
    for (const String& name : FormatSettings().LongMonthNames) mw = std::max(mw, canvas->TextWidth(name));
    const int32_t yw = canvas->TextWidth("9999");
    FRects[crPrevMonth] = arrow(li + a);
    FRects[crNextYear] = arrow(drw - ri - a - aw);
    // The width left after the insets, four arrow cells of FColWidth - 2 and the widest month and
    // year texts; the 8 gives back the 2 pixels by which each cell is narrower than a column.
    const int32_t free = drw - 2 * a - li - ri - mw - yw - 4 * FColWidth + 8;
    // The month gets its share of the free width in proportion to its text. With 60 for the month,
    // 30 for the year and 30 free, the month caption becomes 60 + 60 * 30 / 90 = 80 wide and the
    // year caption takes the other 40.
    const int32_t next = FRects[crPrevMonth].right + mw + mw * free / std::max(1, mw + yw);
    FRects[crNextMonth] = arrow(next);
    FRects[crPrevYear] = arrow(FRects[crNextMonth].right);
    FMonthRect = RECT{FRects[crPrevMonth].right, captionTop, FRects[crNextMonth].left, captionBottom};
    FYearRect = RECT{FRects[crPrevYear].right, captionTop, FRects[crNextYear].left, captionBottom};
  }
  FRects[crHeader] = RECT{li, ti, drw - ri, ti + FHeaderHeight};
  FRects[crDateRegion] = RECT{0, captionBottom + 1, drw, captionBottom + 1 + FDaysOfWeekHeight + 6 * FRowHeight + 1};
  // The time text is not in this list, since it was given its final place above.
  for (int i : {crPrevMonth, crNextMonth, crPrevYear, crNextYear, crDateRegion, crHeader})
    if (!IsRectEmpty(&FRects[i])) OffsetRect(&FRects[i], dx, dy);
  OffsetRect(&FMonthRect, dx, dy);
  if (FArrowsForYear) OffsetRect(&FYearRect, dx, dy);
  // The area lies along the bottom edge; in the date kind one pixel is left free beneath it, the
  // one CalculateSize adds to the height.
  FButtonArea = HasButtonRow() ? RECT{0, FCalcSize.cy - FButtonAreaHeight - (dt ? 0 : 1), FCalcSize.cx,
                                      FCalcSize.cy - (dt ? 0 : 1)}
                               : RECT{0, 0, 0, 0};

  // Buttons.
  const int32_t bw = FButtonWidth + 1;
  const int32_t btop = FButtonArea.top + (FButtonAreaHeight - FButtonHeight) / 2;
  std::vector<TcxButton*> shown;
  // Collected in the order in which they appear from left to right, so OK, when it shows, is last
  // and ends up at the right.
  for (TcxButton* b : {FTodayButton, FNowButton, FClearButton, FOKButton})
    if (b->Visible()) shown.push_back(b);
  if (!dt) {
    // Now and OK are hidden in the date kind, so two visible buttons are Today and Clear. With a
    // region of 168 and buttons of 50 the gap is 68 / 3 = 22: Today starts at 22 and Clear at 168
    // - 22 - 50 = 96.
    if (shown.size() == 2) {
      const int32_t gap = (drw - 2 * bw) / 3;
      FTodayButton->SetBounds(gap, btop, bw, FButtonHeight);
      FClearButton->SetBounds(drw - gap - bw, btop, bw, FButtonHeight);
    } else if (shown.size() == 1) {
      shown[0]->SetBounds((drw - bw) / 2, btop, bw, FButtonHeight);
    }
  } else {
    const int32_t d = MulDiv(FontSize(), 5, 4);
    const int32_t n = static_cast<int32_t>(shown.size());
    // OK is visible in this kind, so there is at least one button and its place is the right end.
    // One or two buttons keep to the right, and more than two are spread over the full width.
    const int32_t lastLeft = FCalcSize.cx - d - bw;
    if (n == 1) {
      shown[0]->SetBounds(lastLeft, btop, bw, FButtonHeight);
    } else if (n == 2) {
      shown[0]->SetBounds(lastLeft - d - bw, btop, bw, FButtonHeight);
      shown[1]->SetBounds(lastLeft, btop, bw, FButtonHeight);
    } else if (n > 2) {
      // From the margin at the left to the margin at the right, equally spaced.
      const int32_t spacing = (lastLeft - d - (n - 1) * bw) / (n - 1);
      // The last button is pinned to its place, so the pixels lost in the division go into the
      // last gap. With d = 10, widths of 50, lastLeft = 252 and four buttons, spacing is 92 / 3 =
      // 30 and the buttons start at 10, 90, 170 and 252.
      for (int32_t i = 0; i < n; ++i)
        shown[i]->SetBounds(i == n - 1 ? lastLeft : d + i * (bw + spacing), btop, bw, FButtonHeight);
    }
    const int32_t clockRight = FCalcSize.cx - FMargin - FGap;
    const int32_t clockTop = FHeaderHeight + FMargin + FGap;
    FClock->SetBounds(clockRight - FClockSize, clockTop, FClockSize, FClockSize);
    if (FTimeEdit) {
      TWinControl* te = FTimeEdit->Control();
      // The time editor is centred under the clock, and its bottom stays one gap above the button
      // row.
      const int32_t cxm = clockRight - FClockSize / 2;
      te->SetBounds(cxm - FTimeEditWidth / 2, FButtonArea.top - FGap - FTimeEditHeight, FTimeEditWidth,
                    FTimeEditHeight);
    }
  }
}

void TcxCustomCalendar::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Once measured the calendar keeps the size its font gives it.
  if (FMeasured) {
    AWidth = FCalcSize.cx;
    AHeight = FCalcSize.cy;
  }
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

bool TcxCustomCalendar::ErasesBackground() {
  // The buttons do not exist until AfterConstruction has made them, so a question that comes
  // before that gets a plain no.
  return FTodayButton && FTodayButton->LookAndFeel()->NativeStyle() && AreThemeTypesAvailable({});
}

// The child controls get their parent here and not at construction. The layout follows at once,
// because it places them inside the calendar.
void TcxCustomCalendar::AttachScrollBars() {
  inherited::AttachScrollBars();
  for (TcxButton* b : {FTodayButton, FNowButton, FClearButton, FOKButton}) b->SetParent(this);
  FClock->SetParent(this);
  if (FTimeEdit) FTimeEdit->Control()->SetParent(this);
  CalculateLayout();
}

void TcxCustomCalendar::FontChanged() {
  inherited::FontChanged();
  CalculateLayout();
}

// ---- dates -----------------------------------------------------------------------------------------------

int32_t TcxCustomCalendar::ColOfDate(TDateTime ADate) {
  // DayOfWeek counts from 1 for Sunday and FirstWeekDay from 0 for Sunday. With weeks that begin
  // on Monday (1), Monday gives 2 - 1 = 1 and column 0, and Sunday gives 1 - 1 = 0 and column 6.
  int32_t d = DayOfWeek(ADate) - GetFormatController()->FirstWeekDay();
  return d > 0 ? d - 1 : d + 6;
}

TDateTime TcxCustomCalendar::GetFirstShownDate() {
  // A month that begins in the first column gets a whole week of the month before above it, so at
  // least one earlier day is in the grid. In the first month of the range these days lie before
  // the first valid one, and users of the grid test them with IsValidDay.
  int32_t col = ColOfDate(FFirstDate);
  return FFirstDate - (col == 0 ? 7 : col);
}

TDateTime TcxCustomCalendar::GetLastDate() {
  uint16_t y, m, d;
  DecodeDate(FFirstDate, y, m, d);
  return EncodeDate(y, m, DaysInAMonth(y, m));
}

// The last of the grid's 42 cells, that is the first shown date plus 41. The days before the first
// of the month are taken off here by the same rule as in GetFirstShownDate, and the two must
// change together.
TDateTime TcxCustomCalendar::GetLastShownDate() {
  uint16_t y, m, d;
  DecodeDate(FFirstDate, y, m, d);
  int32_t col = ColOfDate(FFirstDate);
  int32_t days = DaysInAMonth(y, m);
  return GetLastDate() + 42 - days - (col == 0 ? 7 : col);
}

void TcxCustomCalendar::SetFirstDate(TDateTime Value) {
  // Whatever day comes in, FFirstDate holds the first of its month. The column arithmetic and the
  // comparison below depend on that.
  TDateTime v = cxFirstDayOfMonth(cxMonthOfDate(Value));
  if (v == FFirstDate) return;
  FFirstDate = v;
  Invalidate();
}

// Sets the date without telling anyone; OnDateTimeChanged is raised by the callers that count as a
// choice. The shown month moves only when the date lies outside the grid, and clearing the date
// leaves the month where it was.
void TcxCustomCalendar::SetSelectDate(TDateTime Value) {
  if (Value == FSelectDate) return;
  FSelectDate = Value;
  if (Value != NullDate) {
    const double day = DateOfValue(Value);
    if (day < GetFirstShownDate()) {
      // The month before the date's, unless the date is in the first month the calendar can show.
      SetFirstDate(cxFirstDayOfMonth(std::max(cxMinCalendarMonth, cxMonthOfDate(Value) - 1)));
    }
    // Also finishes the step back made above. Going back to 28 March 2024 first shows February,
    // whose grid ends on 10 March when weeks begin on Monday; the date is still outside, so March
    // is shown. For 5 March the February grid is enough and stays.
    if (day > GetLastShownDate()) SetFirstDate(Value);
  }
  Invalidate();
}

// NullDate stands for anything that is not a day: a point outside the client area, on the header
// or side margins, or on a cell beyond the valid range. Callers use it as their test for a hit.
TDateTime TcxCustomCalendar::GetDateAtPos(POINT P) {
  RECT client = ClientRect();
  if (!PtInRect(&client, P)) return NullDate;
  for (int32_t row = 0; row < 6; ++row)
    for (int32_t col = 0; col < 7; ++col) {
      RECT r = DayCellRect(row, col);
      if (PtInRect(&r, P)) {
        double day = GetFirstShownDate() + row * 7 + col;
        return IsValidDay(day) ? day : NullDate;
      }
    }
  return NullDate;
}

// Painting and hit testing both take the cells from here, so a click lands on the day that is
// drawn.
RECT TcxCustomCalendar::DayCellRect(int32_t ARow, int32_t ACol) const {
  const RECT& dr = FRects[crDateRegion];
  int32_t left = dr.left + FSideWidth + ACol * FColWidth;
  int32_t top = dr.top + FDaysOfWeekHeight + ARow * FRowHeight;
  return RECT{left, top, left + FColWidth, top + FRowHeight};
}

// The actions 0 to 3 are the indexes ArrowAt returns: month back, month on, year back, year on. A
// step that would leave the range is dropped whole, not shortened to its end. The selected date
// does not change.
void TcxCustomCalendar::ChangeMonthOrYear(int32_t AAction) {
  int32_t month = cxMonthOfDate(FFirstDate), target = month;
  switch (AAction) {
    case 0: target = month - 1; break;
    case 1: target = month + 1; break;
    case 2: target = month - 12; break;
    case 3: target = month + 12; break;
    default: return;
  }
  // Dates begin with year 1: nothing before January of year 1 and nothing after December of 9999.
  if (target < cxMinCalendarMonth || target > cxMaxCalendarMonth) return;
  if (target == month) return;
  SetFirstDate(cxFirstDayOfMonth(target));
  Invalidate();
}

// ---- keys ------------------------------------------------------------------------------------------------

TDateTime TcxCustomCalendar::KeyBase() const {
  // With nothing selected the keys start from today, the day PaintDays highlights in that case.
  // The time of day is cut off, and MoveSelection puts it back.
  return FSelectDate == NullDate ? DateOfValue(Date()) : DateOfValue(FSelectDate);
}

void TcxCustomCalendar::MoveSelection(TDateTime ADate) {
  // A key that would lead out of the range does nothing, so callers may pass a day computed
  // without any check.
  if (!IsValidDay(DateOfValue(ADate))) return;
  // The time of day stays with the moved date.
  double time = FSelectDate == NullDate ? 0 : TimeOf(FSelectDate);
  SetSelectDate(WithTime(ADate, time));
}

// Each key works out a new day from the base and leaves range and time of day to MoveSelection.
// Home and End go to the ends of the week, or with Ctrl alone to the ends of the month. The key is
// not cleared and still reaches the inherited handler.
void TcxCustomCalendar::KeyDown(uint16_t& Key, TShiftState Shift) {
  const TDateTime base = KeyBase();
  const bool ctrlOnly = Shift == TShiftState{ssCtrl};
  const bool altOnly = Shift == TShiftState{ssAlt};
  auto monthStep = [&](int32_t delta) {
    int32_t target = cxMonthOfDate(base) + delta;
    if (target < cxMinCalendarMonth || target > cxMaxCalendarMonth) return;
    uint16_t y, m, d;
    DecodeDate(base, y, m, d);
    // From 31 January 2024, number 24288, one month on is 24289: year 2024, month 2. The day goes
    // through ClampDayOfMonth, because a 31st of February could not be encoded.
    int32_t ty = target / 12, tm = target % 12 + 1;
    MoveSelection(EncodeDate(static_cast<uint16_t>(ty), static_cast<uint16_t>(tm),
                             static_cast<uint16_t>(ClampDayOfMonth(ty, tm, d))));
  };
  switch (Key) {
    case VK_LEFT: MoveSelection(base - 1); break;
    case VK_RIGHT: MoveSelection(base + 1); break;
    case VK_UP:
      // Alt with Up or Down is kept free, as the popup calendar uses it to close.
      if (!altOnly) MoveSelection(base - 7);
      break;
    case VK_DOWN:
      if (!altOnly) MoveSelection(base + 7);
      break;
    case VK_PRIOR: monthStep(-1); break;
    case VK_NEXT: monthStep(1); break;
    case VK_HOME:
      if (ctrlOnly)
        MoveSelection(cxFirstDayOfMonth(cxMonthOfDate(base)));
      else
        MoveSelection(base - ColOfDate(base));
      break;
    case VK_END:
      if (ctrlOnly) {
        uint16_t y, m, d;
        DecodeDate(base, y, m, d);
        MoveSelection(EncodeDate(y, m, DaysInAMonth(y, m)));
      } else {
        // From column 2 this adds 4 days and reaches column 6, the last day of the same row.
        MoveSelection(base + 6 - ColOfDate(base));
      }
      break;
    default: break;
  }
  inherited::KeyDown(Key, Shift);
}

// ---- mouse -----------------------------------------------------------------------------------------------

int32_t TcxCustomCalendar::ArrowAt(POINT P) const {
  // The order is a contract: the index goes straight to ChangeMonthOrYear as the action, and
  // PaintHeader draws even indexes pointing left and odd ones pointing right.
  const TcxCalendarRegion arrows[4] = {crPrevMonth, crNextMonth, crPrevYear, crNextYear};
  for (int32_t i = 0; i < 4; ++i) {
    if (i >= 2 && !FArrowsForYear) break;
    if (PtInRect(&FRects[arrows[i]], P)) return i;
  }
  return -1;
}

bool TcxCustomCalendar::InMonthCaptionForList(POINT P) const {
  // A little smaller than the caption itself: the line at the bottom does not open the list, nor
  // does the top line where a frame or bevel is drawn.
  RECT r = FMonthRect;
  r.bottom -= 1;
  if (FKind == ckDateTime || !FFlat) r.top += 1;
  return PtInRect(&r, P);
}

TcxCalendarHotRegion TcxCustomCalendar::CaptionAt(POINT P) const {
  if (PtInRect(&FMonthRect, P)) return chrMonthCaption;
  if (FArrowsForYear && PtInRect(&FYearRect, P)) return chrYearCaption;
  return chrNone;
}

void TcxCustomCalendar::SetHotRegion(TcxCalendarHotRegion Value) {
  if (FHotRegion == Value) return;
  FHotRegion = Value;
  InvalidateRect(FRects[crHeader], false);
}

void TcxCustomCalendar::UpdateHotTrack() {
  POINT p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  // While the month list is open or some window holds the mouse, the captions keep their present
  // look.
  if (IsPopupWindowShown(FMonthList) || GetCapture() != nullptr) return;
  SetHotRegion(CaptionAt(p));
}

// Tests the days first, then the arrows, then the caption. A press on a day selects it and leaves
// the report to MouseUp or DblClick. The link is needed because the inherited call may run a
// handler that destroys the calendar.
void TcxCustomCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxCustomCalendar> alive(this);
  inherited::MouseDown(Button, Shift, X, Y);
  if (!alive || Button != mbLeft) return;
  POINT p{X, Y};
  TDateTime d = GetDateAtPos(p);
  if (d != NullDate) {
    SetSelectDate(d);
    return;
  }
  int32_t action = ArrowAt(p);
  if (action >= 0) {
    ChangeMonthOrYear(action);
    // The running timer is also the sign that an arrow is being held: MouseMove then selects no
    // days, and MouseUp ends the press without choosing one.
    FTimer->SetEnabled(true);
    return;
  }
  if (InMonthCaptionForList(p)) {
    SetHotRegion(chrNone);
    FMonthList->PopupFromCalendar();
  }
}

// Asks anew what lies under the pointer at each tick. Sliding off the arrow pauses the stepping,
// sliding back resumes it, and sliding onto another arrow changes the direction. MouseUp and
// StopTracking are what stop the timer.
void TcxCustomCalendar::ArrowTimerTick(TObject*) {
  POINT p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  int32_t action = ArrowAt(p);
  if (action >= 0) ChangeMonthOrYear(action);
}

void TcxCustomCalendar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  POINT p{X, Y};
  if (Shift.Contains(ssLeft)) {
    if (FTimer->Enabled()) return;
    TDateTime d = GetDateAtPos(p);
    if (d != NullDate && d != FSelectDate) {
      // Follows the pointer without moving the shown month.
      FSelectDate = d;
      InvalidateRect(FRects[crDateRegion], false);
    }
    return;
  }
  if (!IsPopupWindowShown(FMonthList) && GetCapture() == nullptr) {
    // The application tells of entering only while it idles; a move is the surer sign.
    if (!IsMouseTracking(this)) StartMouseTracking(this, ClientRect(), this);
    SetHotRegion(CaptionAt(p));
  }
}

// Only the date kind reports a choice on release; the date-time kind waits for a double click or a
// button. The date was already stored while the button was down, so what is left is to stop
// tracking and tell the owner.
void TcxCustomCalendar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxCustomCalendar> alive(this);
  inherited::MouseUp(Button, Shift, X, Y);
  if (!alive || Button != mbLeft) return;
  if (FTimer->Enabled()) {
    FTimer->SetEnabled(false);
    return;
  }
  if (FKind != ckDate) return;
  POINT p{X, Y};
  RECT client = ClientRect();
  if (!PtInRect(&client, p) || CaptionAt(p) != chrNone || IsPopupWindowShown(FMonthList)) return;
  TDateTime d = GetDateAtPos(p);
  // Stopping comes first and, in the popup calendar, also asks for the popup to close. Those
  // handlers may destroy the calendar, hence the test before the report.
  StopTracking();
  if (alive && d != NullDate) DoDateTimeChanged();
}

void TcxCustomCalendar::DblClick() {
  TObjectLink<TcxCustomCalendar> alive(this);
  inherited::DblClick();
  if (!alive || FKind != ckDateTime) return;
  POINT p;
  // The event brings no coordinates, so the day is found from the present cursor position.
  GetCursorPos(&p);
  p = ScreenToClient(p);
  TDateTime d = GetDateAtPos(p);
  if (d == NullDate) return;
  SetSelectDate(d);
  StopTracking();
  if (alive) DoDateTimeChanged();
}

// Turning the wheel up goes back in time, by a month over the month caption and by a year over the
// year caption. Over a caption the turn counts as handled even at the end of the range, so it is
// not passed on to scroll something else.
bool TcxCustomCalendar::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, POINT MousePos) {
  TObjectLink<TcxCustomCalendar> alive(this);
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!alive || IsPopupWindowShown(FMonthList)) return false;
  POINT p = ScreenToClient(MousePos);
  switch (CaptionAt(p)) {
    case chrMonthCaption: ChangeMonthOrYear(WheelDelta > 0 ? 0 : 1); return true;
    case chrYearCaption: ChangeMonthOrYear(WheelDelta > 0 ? 2 : 3); return true;
    default: return false;
  }
}

void TcxCustomCalendar::MouseEnter(TControl* AControl) {
  inherited::MouseEnter(AControl);
  // Entering or leaving one of the buttons is not entering or leaving the calendar.
  if (AControl == this) StartMouseTracking(this, ClientRect(), this);
}

void TcxCustomCalendar::MouseLeave(TControl* AControl) {
  inherited::MouseLeave(AControl);
  if (AControl != this) return;
  StopMouseTracking(this);
  SetHotRegion(chrNone);
}

// The form without an argument is the mouse tracker's call. The date edit also uses it to clear
// the highlight once the popup has closed.
void TcxCustomCalendar::MouseLeave() { SetHotRegion(chrNone); }

// The popup calendar extends this to hide itself, so every path that ends with a choice closes the
// popup through here.
void TcxCustomCalendar::StopTracking() {
  FTimer->SetEnabled(false);
  if (FMonthList) FMonthList->CloseUp(false);
}

void TcxCustomCalendar::DoDateTimeChanged() {
  if (OnDateTimeChanged) OnDateTimeChanged(this);
}

// ---- buttons and time ------------------------------------------------------------------------------------

TDateTime TcxCustomCalendar::CurrentTime() { return FTimeEdit ? TimeOf(FTimeEdit->Time()) : FClock->Time(); }

// Now takes the date and time of the moment, Today keeps the clock's time, Clear gives no date,
// and OK keeps the selected day or takes today when there is none. The clock can stand for the
// time editor because TimeChanged keeps it in step.
void TcxCustomCalendar::ButtonClick(TObject* Sender) {
  TDateTime value;
  if (Sender == FNowButton)
    value = Now();
  else if (Sender == FTodayButton)
    value = WithTime(Date(), FClock->Time());
  else if (Sender == FClearButton)
    value = NullDate;
  else {
    TDateTime base = FSelectDate == NullDate ? Date() : FSelectDate;
    value = WithTime(base, FClock->Time());
  }
  const double time = value == NullDate ? 0 : TimeOf(value);
  // Both time displays are set before the report: in the date-time kind the date edit takes the
  // day from the calendar but reads the time from the editor or the clock.
  FClock->SetTime(time);
  if (FTimeEdit) FTimeEdit->SetTime(time);
  TObjectLink<TcxCustomCalendar> alive(this);
  SetSelectDate(value);
  DoDateTimeChanged();
  if (alive) StopTracking();
}

void TcxCustomCalendar::TimeChanged(TObject*) {
  // FTimeEdit is assigned only after the factory has returned, and the clock is made later still.
  // A report sent while the editor is being created must therefore stop here.
  if (!FTimeEdit) return;
  FClock->SetTime(FTimeEdit->Time());
  InvalidateRect(FRects[crTimeText], false);
}

// ---- painting --------------------------------------------------------------------------------------------

void TcxCustomCalendar::PaintTimeText(TcxCanvas* ACanvas) {
  RECT r = FRects[crTimeText];
  if (IsNative()) {
    // Without a theme handle the header is filled in the plain header colour, so the text still
    // has a background.
    HTHEME theme = OpenTheme(totHeader);
    if (theme) DrawThemeBackground(theme, ACanvas->Handle(), HP_HEADERITEM, HIS_NORMAL, &r, nullptr);
    else {
      ACanvas->SetBrushColor(HeaderColor());
      ACanvas->FillRect(r);
    }
  } else if (!IsOffice11()) {
    ACanvas->SetBrushColor(HeaderColor());
    ACanvas->FillRect(r);
    if (FFlat)
      ACanvas->FrameRect(r, clBtnText, 1, TcxBorders{bBottom});
    else
      ACanvas->DrawBevelEdge(r, false, true);
  } else {
    ACanvas->SetBrushColor(HeaderColor());
    ACanvas->FillRect(r);
  }
  String text;
  // Joins the selected day with the time now in the editor or on the clock, so the line follows
  // typing before anything is confirmed. Without a date the line is empty.
  if (FSelectDate != NullDate) DateTimeToLocaleText(text, WithTime(FSelectDate, CurrentTime()));
  ACanvas->Font()->Assign(Font());
  ACanvas->Font()->SetColor(clBtnText);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->DrawText(text, r, tfSingleLine | tfAlignHCenter | tfAlignVCenter);
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->ExcludeFromClip(FRects[crTimeText]);
}

void TcxCustomCalendar::PaintHeader(TcxCanvas* ACanvas) {
  RECT header = FRects[crHeader];
  const bool dt = FKind == ckDateTime;
  if (IsNative()) {
    HTHEME theme = OpenTheme(totHeader);
    if (theme)
      DrawThemeBackground(theme, ACanvas->Handle(), HP_HEADERITEM, HIS_NORMAL, &header, nullptr);
    else {
      ACanvas->SetBrushColor(HeaderColor());
      ACanvas->FillRect(header);
    }
  } else {
    ACanvas->SetBrushColor(HeaderColor());
    ACanvas->FillRect(header);
  }
  // Arrows: a triangle centred in each cell, pointing left, right, left, right.
  const TcxCalendarRegion arrows[4] = {crPrevMonth, crNextMonth, crPrevYear, crNextYear};
  for (int32_t i = 0; i < FArrowCount; ++i) {
    RECT r = arrows[i] < 4 ? FRects[arrows[i]] : RECT{};
    if (FFlat && !dt) ACanvas->FrameRect(r, clBtnFace, 1, TcxBorders{bTop});
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A quarter of the cell's height, but at least 2 so that the arrow stays visible in small
    // fonts. In a cell 16 high s is 4: the left arrow has its tip 3 pixels left of the centre and
    // its base 2 pixels right of it, reaching 4 up and down.
    const int32_t s = std::max(2, (r.bottom - r.top) / 4);
    std::vector<POINT> tri = (i % 2 == 0) ? std::vector<POINT>{{cx - s / 2 - 1, cy}, {cx + s / 2, cy - s}, {cx + s / 2, cy + s}}
                                          : std::vector<POINT>{{cx + s / 2, cy}, {cx - s / 2 - 1, cy - s}, {cx - s / 2 - 1, cy + s}};
    ACanvas->Pen()->SetColor(clBtnText);
    ACanvas->SetBrushColor(clBtnText);
    ACanvas->Polygon(tri);
  }
  // Captions.
  ACanvas->Font()->Assign(Font());
  // Captions are written over the header just painted, so the brush has to be clear for them and
  // solid again before the frame is drawn.
  ACanvas->Brush()->SetStyle(bsClear);
  uint16_t y, m, d;
  DecodeDate(FFirstDate, y, m, d);
  const String month = FormatSettings().LongMonthNames[m - 1];
  const TColor hot = TColor(clSystemColor | COLOR_HOTLIGHT);
  auto caption = [&](const String& text, RECT r, bool isHot) {
    ACanvas->Font()->SetColor(isHot ? hot : clBtnText);
    ACanvas->DrawText(text, r, tfSingleLine | tfAlignHCenter | tfAlignVCenter);
  };
  if (FArrowsForYear) {
    caption(month, FMonthRect, FHotRegion == chrMonthCaption);
    caption(IntToStr(y), FYearRect, FHotRegion == chrYearCaption);
  } else {
    caption(month + " " + IntToStr(y), FMonthRect, FHotRegion == chrMonthCaption);
  }
  ACanvas->Brush()->SetStyle(bsSolid);
  // Frame.
  if (!FFlat)
    ACanvas->DrawBevelEdge(header, false, true);
  else if (dt)
    ACanvas->FrameRect(header, IsOffice11() ? Office11Color58() : clBtnShadow);
  else if (IsOffice11())
    ACanvas->FrameRect(header, Color(), 2);
  else
    ACanvas->FrameRect(header, clBtnText, 1, TcxBorders{bBottom});
  ACanvas->ExcludeFromClip(header);
}

void TcxCustomCalendar::PaintDayNames(TcxCanvas* ACanvas) {
  const RECT& dr = FRects[crDateRegion];
  // The lines under the names span only the seven columns, and the side margins stay plain.
  const int32_t left = dr.left + FSideWidth, right = left + 7 * FColWidth;
  RECT row{dr.left, dr.top, dr.right, dr.top + FRowHeight - 1};
  ACanvas->SetBrushColor(Color());
  ACanvas->FillRect(RECT{dr.left, dr.top, dr.right, dr.top + FDaysOfWeekHeight});
  ACanvas->Font()->Assign(Font());
  ACanvas->Font()->SetColor(clWindowText);
  ACanvas->Brush()->SetStyle(bsClear);
  // The last character stands for the day in the scripts whose short day names end with it.
  const TFontCharset cs = Font()->Charset();
  const bool last = cs == 134 /* GB2312 */ || cs == 136 /* Big5 */ || cs == 178 /* Arabic */;
  const uint8_t first = GetFormatController()->FirstWeekDay();
  for (int32_t i = 0; i < 7; ++i) {
    // The names are stored from Sunday on. With weeks that begin on Monday (1) the columns take
    // the indexes 1 to 6 and then 0.
    const String& name = FormatSettings().ShortDayNames[(first + i) % 7];
    const int32_t n = Utf8Length(name);
    // Length and copy count characters, not bytes, so a letter that takes several bytes in UTF-8
    // is not cut apart. Positions start at 1, which makes n the last character.
    String ch = n == 0 ? String() : Utf8Copy(name, last ? n : 1, 1);
    // The same 3 pixels are left at the right as beside the day numbers in PaintDays, so letters
    // and numbers line up.
    RECT cell{left + i * FColWidth, row.top, left + (i + 1) * FColWidth - 3, row.bottom};
    ACanvas->DrawText(ch, cell, tfSingleLine | tfAlignRight | tfAlignVCenter);
  }
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->SetBrushColor(clBtnShadow);
  ACanvas->FillRect(RECT{left, row.bottom, right, row.bottom + 1});
  ACanvas->SetBrushColor(clWindow);
  ACanvas->FillRect(RECT{left, row.bottom + 1, right, row.bottom + 2});
  ACanvas->ExcludeFromClip(RECT{dr.left, dr.top, dr.right, dr.top + FDaysOfWeekHeight});
}

void TcxCustomCalendar::PaintDays(TcxCanvas* ACanvas) {
  const double first = GetFirstShownDate();
  const double today = DateOfValue(Date());
  // With no date selected today is drawn as selected, which agrees with KeyBase, where the keys
  // would start. Comparison is by whole days, so a time of day in the selected date does not hide
  // it.
  const double selected = FSelectDate == NullDate ? today : DateOfValue(FSelectDate);
  const int32_t shownMonth = cxMonthOfDate(FFirstDate);
  ACanvas->Font()->Assign(Font());
  TcxCustomLookAndFeelPainterClass painter = GetPainter();
  for (int32_t row = 0; row < 6; ++row)
    for (int32_t col = 0; col < 7; ++col) {
      const double day = first + row * 7 + col;
      RECT r = DayCellRect(row, col);
      if (!IsValidDay(day)) {
        // Before the first or after the last day there is nothing to show.
        ACanvas->SetBrushColor(Color());
        ACanvas->FillRect(r);
        continue;
      }
      const bool isSelected = day == selected;
      ACanvas->SetBrushColor(isSelected ? painter->DefaultDateNavigatorSelectionColor() : Color());
      ACanvas->FillRect(r);
      // Days of the neighbouring months are grey; the selection colour set next overrides this.
      TColor text = cxMonthOfDate(day) != shownMonth ? clGrayText : clWindowText;
      if (isSelected) text = painter->DefaultDateNavigatorSelectionTextColor();
      RECT tr{r.left, r.top, r.right - 3, r.bottom};
      // The frame for today goes over the fill, and the number moves one pixel left to keep clear
      // of it. Today and the selected day can be the same cell and then show both.
      if (day == today) {
        ACanvas->FrameRect(r, TColor(RGB(128, 0, 0)));
        tr.right -= 1;
      }
      uint16_t y, m, d;
      DecodeDate(day, y, m, d);
      String s = IntToStr(d);
      ACanvas->Font()->SetColor(text);
      ACanvas->Brush()->SetStyle(bsClear);
      ACanvas->DrawText(s, tr, tfSingleLine | tfAlignRight | tfAlignVCenter);
      ACanvas->Brush()->SetStyle(bsSolid);
    }
  // Only the block of cells is taken out of the clip. The side margins are left for the final fill
  // in Paint.
  ACanvas->ExcludeFromClip(RECT{DayCellRect(0, 0).left, DayCellRect(0, 0).top, DayCellRect(5, 6).right,
                                DayCellRect(5, 6).bottom});
}

void TcxCustomCalendar::PaintButtonArea(TcxCanvas* ACanvas) {
  if (IsRectEmpty(&FButtonArea)) return;
  // The date kind draws just the line above the buttons, and Paint fills the rest of the row.
  if (FKind == ckDate) {
    ACanvas->SetBrushColor(clBtnShadow);
    ACanvas->FillRect(RECT{FButtonArea.left, FButtonArea.top, FButtonArea.right, FButtonArea.top + 1});
    ACanvas->ExcludeFromClip(RECT{FButtonArea.left, FButtonArea.top, FButtonArea.right, FButtonArea.top + 1});
    return;
  }
  RECT r = FButtonArea;
  ACanvas->SetBrushColor(clBtnText);
  ACanvas->FillRect(RECT{r.left, r.top, r.right, r.top + 1});
  if (!FFlat) ACanvas->DrawBevelEdge(RECT{r.left, r.top + 1, r.right, r.bottom}, true, true);
  ACanvas->ExcludeFromClip(RECT{r.left, r.top, r.right, r.top + 1});
  // The line between the days and the clock.
  const int32_t x = FRects[crDateRegion].right + FColWidth / 2;
  // The dividing line ends with the lowest thing beside it: the time editor where there is one,
  // else the clock.
  int32_t bottom = FClock->BoundsRect().bottom;
  if (FTimeEdit) bottom = FTimeEdit->Control()->BoundsRect().bottom;
  ACanvas->SetBrushColor(clBtnShadow);
  ACanvas->FillRect(RECT{x, FRects[crDateRegion].top, x + 1, bottom});
  ACanvas->ExcludeFromClip(RECT{x, FRects[crDateRegion].top, x + 1, bottom});
}

void TcxCustomCalendar::Paint() {
  TcxCanvas* canvas = ControlCanvas();
  // Before the first layout the rectangles hold nothing usable, so only the background is painted.
  if (!FMeasured) {
    canvas->SetBrushColor(Color());
    canvas->FillRect(ClientRect());
    return;
  }
  if (FKind == ckDateTime) PaintTimeText(canvas);
  PaintHeader(canvas);
  PaintDayNames(canvas);
  PaintDays(canvas);
  PaintButtonArea(canvas);
  // Each part has taken its area out of the clip after drawing, so this fill reaches only what is
  // left over. Filling first would paint the parts twice and make them flicker, and a new part
  // must exclude its area too or it will be painted over here.
  canvas->SetBrushColor(Color());
  canvas->FillRect(ClientRect());
}

// ---- the popup calendar ----------------------------------------------------------------------------------

void TcxPopupCalendar::UpdateHotTrack() {
  // Only an open popup tracks the captions; a closed one has nothing under the pointer.
  if (FEdit && FEdit->HasPopupWindow()) inherited::UpdateHotTrack();
}

// Only asks for closing. The date edit answers by posting the close, so the popup is still there
// when this returns.
void TcxPopupCalendar::HidePopup() {
  if (OnHidePopup) OnHidePopup(this);
}

// This is how a click on a day, a double click and each of the buttons close the popup, since all
// of them end in StopTracking.
void TcxPopupCalendar::StopTracking() {
  inherited::StopTracking();
  HidePopup();
}

// The keys that end the drop-down are handled here and set to 0, so that no one else acts on them.
// All others go on to the calendar's own movement keys.
void TcxPopupCalendar::KeyDown(uint16_t& Key, TShiftState Shift) {
  const bool alt = Shift.Contains(ssAlt);
  switch (Key) {
    case VK_TAB:
      if (Kind() == ckDate) {
        TObjectLink<TcxPopupCalendar>* alive = new TObjectLink<TcxPopupCalendar>(this);
        // Tab takes the date over only if the properties ask for it; otherwise the popup closes
        // and the editor keeps its value. The report may destroy the calendar, so the link is
        // asked again before each further step.
        if (FEdit && FEdit->ActiveProperties()->PostPopupValueOnTab()) DoDateTimeChanged();
        if (*alive) HidePopup();
        // The Tab goes on to the editor once the popup has closed and given the focus back (both posted,
        // so in this order).
        if (*alive && FEdit && FEdit->InnerControl() && FEdit->InnerControl()->HandleAllocated())
          PostMessage(FEdit->InnerControl()->Handle(), WM_KEYDOWN, VK_TAB, 0);
        delete alive;
        Key = 0;
        return;
      }
      break;
    case VK_RETURN:
      // While the month list is open Enter is not a choice of the day and goes to the inherited
      // handler. Otherwise closing is requested first and the date reported after it.
      if (!IsPopupWindowShown(MonthList())) {
        TObjectLink<TcxPopupCalendar> alive(this);
        HidePopup();
        if (alive) DoDateTimeChanged();
        Key = 0;
        return;
      }
      break;
    case VK_ESCAPE:
      // Esc goes back one level when the list without years is open, and closes the whole popup
      // otherwise. No date is reported either way.
      if (IsPopupWindowShown(MonthList()) && !MonthList()->ShowYears())
        MonthList()->CloseUp(false);
      else
        HidePopup();
      Key = 0;
      return;
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        HidePopup();
        Key = 0;
        return;
      }
      break;
    case VK_F4:
      // F4 alone closes the popup; Alt+F4 is left to pass on, as it is the system's key for
      // closing a window.
      if (!alt) {
        HidePopup();
        Key = 0;
        return;
      }
      break;
    default: break;
  }
  inherited::KeyDown(Key, Shift);
}

void TcxPopupCalendar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  // Matters only in a drag over the days. While an arrow is held the timer runs, and the pointer
  // may leave the calendar without touching the selection.
  if (!Shift.Contains(ssLeft) || ArrowTimer()->Enabled() || !FEdit) return;
  RECT client = ClientRect();
  POINT p{X, Y};
  if (PtInRect(&client, p)) return;
  // Dragged off the calendar: nothing is chosen, the editor's date shows as selected again.
  TDateTime d = FEdit->Date();
  if (d != SelectDate()) {
    SetSelectDate(d);
    InvalidateRect(Region(crDateRegion), false);
  }
}

// ---- date edit properties ----------------------------------------------------------------------------------

namespace {

constexpr const char* cxSDateError = "Неверная дата";
constexpr const char* cxSDateConvertError = "Не могу преобразовать в дату";

// Null, an unset value and an empty string mean no date. The number 0 is not blank: it is a real
// date, day 0.
bool DateEditIsBlank(const Variant& V) {
  return VarIsNull(V) || VarIsEmpty(V) || (VarIsStr(V) && VarToStr(V).empty());
}

// A date with a time of day put on in the direction of the date's sign (the date routines read negative
// dates that way).
TDateTime DateEditWithTime(TDateTime ADate, double ATime) {
  double d = DateOfValue(ADate);
  return d >= 0 ? d + ATime : d - ATime;
}

bool DateEditVarIsDateOrNumber(const Variant& V) {
  // Booleans count as numeric for variants, so they are shut out by name; True would otherwise
  // pass for a day.
  return VarType(V) == varDate || (VarIsNumeric(V) && VarType(V) != varBoolean);
}

}  // namespace

RTL_PUBLISHED(TcxDateEditPropertiesValues) {
  prop("DateButtons", &TcxDateEditPropertiesValues::DateButtons, &TcxDateEditPropertiesValues::SetDateButtons)
      .Default(false);
  prop("InputKind", &TcxDateEditPropertiesValues::InputKind, &TcxDateEditPropertiesValues::SetInputKind)
      .Default(false);
}

void TcxDateEditPropertiesValues::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxDateEditPropertiesValues*>(Source);
  // The lock joins the separate changes into one update, and the guard releases it even if
  // something below throws. A source of another class is left to the inherited Assign.
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  if (source) {
    SetDateButtons(source->FDateButtons);
    SetInputKind(source->FInputKind);
  }
}

void TcxDateEditPropertiesValues::RestoreDefaults() {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::RestoreDefaults();
  SetDateButtons(false);
  SetInputKind(false);
}

void TcxDateEditPropertiesValues::SetDateButtons(bool Value) {
  if (FDateButtons == Value) return;
  FDateButtons = Value;
  Changed();
}

void TcxDateEditPropertiesValues::SetInputKind(bool Value) {
  if (FInputKind == Value) return;
  FInputKind = Value;
  Changed();
}

RTL_PUBLISHED(TcxDateEditProperties) {
  prop("Alignment", &TcxDateEditProperties::GetAlignment, &TcxDateEditProperties::SetAlignment)
      .Stored(&TcxDateEditProperties::IsAlignmentStored);
  prop("ArrowsForYear", &TcxDateEditProperties::ArrowsForYear, &TcxDateEditProperties::SetArrowsForYear)
      .Default(true);
  prop("AssignedValues", &TcxDateEditProperties::AssignedValues, &TcxDateEditProperties::SetAssignedValues);
  prop("AutoSelect", &TcxDateEditProperties::AutoSelect, &TcxDateEditProperties::SetAutoSelect).Default(true);
  prop("BeepOnError", &TcxDateEditProperties::BeepOnError, &TcxDateEditProperties::SetBeepOnError).Default(false);
  prop("ButtonGlyph", &TcxDateEditProperties::ButtonGlyph, &TcxDateEditProperties::SetButtonGlyph);
  prop("ClearKey", &TcxDateEditProperties::ClearKey, &TcxDateEditProperties::SetClearKey).Default(TShortCut(0));
  // Neither this nor InputKind has a fixed default to compare with, since both follow Kind until
  // they are set. They are therefore stored according to their flag in AssignedValues.
  prop("DateButtons", &TcxDateEditProperties::DateButtons, &TcxDateEditProperties::SetDateButtons)
      .Stored(&TcxDateEditProperties::IsDateButtonsStored);
  prop("DateOnError", &TcxDateEditProperties::DateOnError, &TcxDateEditProperties::SetDateOnError)
      .Default(deNoChange);
  prop("HideSelection", &TcxDateEditProperties::HideSelection, &TcxDateEditProperties::SetHideSelection)
      .Default(true);
  prop("ImmediatePost", &TcxDateEditProperties::ImmediatePost, &TcxDateEditProperties::SetImmediatePost)
      .Default(false);
  prop("InputKind", &TcxDateEditProperties::InputKind, &TcxDateEditProperties::SetInputKind)
      .Stored(&TcxDateEditProperties::IsInputKindStored);
  prop("Kind", &TcxDateEditProperties::Kind, &TcxDateEditProperties::SetKind).Default(ckDate);
  prop("MaxDate", &TcxDateEditProperties::MaxDate, &TcxDateEditProperties::SetMaxDate)
      .Stored(&TcxDateEditProperties::IsMaxValueStored);
  prop("MinDate", &TcxDateEditProperties::MinDate, &TcxDateEditProperties::SetMinDate)
      .Stored(&TcxDateEditProperties::IsMinValueStored);
  prop("PostPopupValueOnTab", &TcxDateEditProperties::PostPopupValueOnTab,
       &TcxDateEditProperties::SetPostPopupValueOnTab)
      .Default(false);
  prop("ReadOnly", &TcxDateEditProperties::GetReadOnly, &TcxDateEditProperties::SetReadOnly)
      .Stored(&TcxDateEditProperties::IsReadOnlyStored);
  prop("SaveTime", &TcxDateEditProperties::SaveTime, &TcxDateEditProperties::SetSaveTime).Default(true);
  prop("ShowTime", &TcxDateEditProperties::ShowTime, &TcxDateEditProperties::SetShowTime).Default(true);
  prop("ValidateOnEnter", &TcxDateEditProperties::ValidateOnEnter, &TcxDateEditProperties::SetValidateOnEnter)
      .Default(true);
  prop("YearsInMonthList", &TcxDateEditProperties::YearsInMonthList, &TcxDateEditProperties::SetYearsInMonthList)
      .Default(true);
  event("OnChange", &TcxDateEditProperties::OnChange, &TcxDateEditProperties::OnChange);
  event("OnCloseUp", &TcxDateEditProperties::OnCloseUp, &TcxDateEditProperties::OnCloseUp);
  event("OnEditValueChanged", &TcxDateEditProperties::OnEditValueChanged,
        &TcxDateEditProperties::OnEditValueChanged);
  event("OnInitPopup", &TcxDateEditProperties::OnInitPopup, &TcxDateEditProperties::OnInitPopup);
  event("OnPopup", &TcxDateEditProperties::OnPopup, &TcxDateEditProperties::OnPopup);
  event("OnValidate", &TcxDateEditProperties::OnValidate, &TcxDateEditProperties::OnValidate);
}

TcxCustomDateEditProperties::TcxCustomDateEditProperties(TPersistent* AOwner) : TcxCustomPopupEditProperties(AOwner) {}

void TcxCustomDateEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  BeginUpdate();
  SetCaseInsensitive(true);
  SetImmediateDropDown(false);
  SetPopupSizeable(false);
  EndUpdate(false);
  // The mask follows from the kind and the input kind, so it has to be put in place once for their
  // starting values.
  ApplyMask();
}

void TcxCustomDateEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomDateEditProperties*>(Source);
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  if (source) {
    SetArrowsForYear(source->ArrowsForYear());
    // An unassigned value must arrive as unassigned. Clearing the flag makes the target follow its
    // own Kind again, whereas copying the source's present default would freeze it.
    if (source->AssignedValues()->DateButtons())
      SetDateButtons(source->DateButtons());
    else
      AssignedValues()->SetDateButtons(false);
    SetDateOnError(source->DateOnError());
    if (source->AssignedValues()->InputKind())
      SetInputKind(source->InputKind());
    else
      AssignedValues()->SetInputKind(false);
    SetKind(source->Kind());
    SetSaveTime(source->SaveTime());
    SetShowTime(source->ShowTime());
    SetYearsInMonthList(source->YearsInMonthList());
  }
}

// Chooses the mask from InputKind and Kind: none for ikStandard, else the date or date-time mask
// the format controller gives. Setting the mask is itself a change and could come back here
// through Changed, which FApplyingMask stops; the flag is dropped only after the update has ended.
void TcxCustomDateEditProperties::ApplyMask() {
  if (FApplyingMask) return;
  FApplyingMask = true;
  BeginUpdate();
  EndOnExit update([&] {
    EndUpdate(false);
    FApplyingMask = false;
  });
  TcxFormatController* fc = GetFormatController();
  const bool dt = FKind == ckDateTime;
  switch (InputKind()) {
    case ikStandard:
      SetEditMask(String());
      break;
    case ikMask:
      SetMaskKind(emkStandard);
      SetEditMask(dt ? fc->DateTimeStandardMask() : fc->DateStandardMask());
      break;
    case ikRegExpr:
      SetMaskKind(emkRegExprEx);
      SetEditMask(dt ? fc->DateTimeRegExprMask() : fc->DateRegExprMask());
      break;
  }
}

void TcxCustomDateEditProperties::Changed() {
  // The mask is renewed before the change is passed on, so whoever hears of it finds the mask that
  // belongs to the new settings. While updates are locked the mask is left alone.
  if (!IsChangedLocked()) ApplyMask();
  inherited::Changed();
}

TClass TcxCustomDateEditProperties::GetContainerClass() const { return TcxDateEdit::StaticClass(); }
TClass TcxCustomDateEditProperties::GetPopupWindowClass() { return TcxDateEditPopupWindow::StaticClass(); }

TcxMaskEditModeClass TcxCustomDateEditProperties::GetModeClass(TcxEditMaskKind AKind) {
  // A standard mask gets the mode below, whose Delete writes zeros into the time places instead of
  // blanks.
  if (AKind == emkStandard) return TcxMaskEditModeClass::Of<TcxDateEditMaskStandardMode>();
  return inherited::GetModeClass(AKind);
}

// Both bounds when both are set and in order, none when both are set out of order, else the one set.
bool TcxCustomDateEditProperties::HasValueBound(int32_t AWhich) {
  // A bound of 0 means not set, so day 0 cannot serve as a limit. With 100 and 50 both answers are
  // no, and so they are with two equal bounds. AWhich is 0 for the lower bound and anything else
  // for the upper.
  const double lo = MinValue(), hi = MaxValue();
  if (lo != 0 && hi != 0) return hi > lo;
  return AWhich == 0 ? lo != 0 : hi != 0;
}

int32_t TcxCustomDateEditProperties::GetEditValueSource(bool AEditFocused) const {
  IcxEditDefaultValuesProvider* provider = DefaultValuesProvider();
  return provider && provider->HasDisplayFormat(!AEditFocused) ? 1 : 0;
}

// Until the buttons are assigned they follow the kind: Clear and Now for date-time, Clear and
// Today for dates.
TDateButtons TcxCustomDateEditProperties::DateButtons() const {
  if (AssignedValues()->DateButtons()) return FDateButtons;
  return FKind == ckDateTime ? TDateButtons{btnClear, btnNow} : TDateButtons{btnClear, btnToday};
}

// There is no test for an equal value on purpose of the flag: setting even the present default
// marks it as assigned, and from then on it no longer follows Kind.
void TcxCustomDateEditProperties::SetDateButtons(TDateButtons Value) {
  FDateButtons = Value;
  BeginUpdate();
  AssignedValues()->SetDateButtons(true);
  EndUpdate(false);
  Changed();
}

TcxInputKind TcxCustomDateEditProperties::InputKind() const {
  // FInputKind counts only once it has been assigned. Until then a date-time editor uses the
  // standard mask and a date editor the regular expression.
  if (AssignedValues()->InputKind()) return FInputKind;
  return FKind == ckDateTime ? ikMask : ikRegExpr;
}

void TcxCustomDateEditProperties::SetInputKind(TcxInputKind Value) {
  FInputKind = Value;
  BeginUpdate();
  AssignedValues()->SetInputKind(true);
  EndUpdate(false);
  Changed();
}

// Each of these setters ignores an equal value and otherwise ends in Changed, which also renews
// the mask. A change of Kind thereby switches the editor between the date and the date-time mask.
#define DATE_EDIT_SETTER(Name, Type, Field) \
  void TcxCustomDateEditProperties::Set##Name(Type Value) { \
    if (Field == Value) return;                             \
    Field = Value;                                          \
    Changed();                                              \
  }
DATE_EDIT_SETTER(ArrowsForYear, bool, FArrowsForYear)
DATE_EDIT_SETTER(DateOnError, TDateOnError, FDateOnError)
DATE_EDIT_SETTER(Kind, TcxCalendarKind, FKind)
DATE_EDIT_SETTER(SaveTime, bool, FSaveTime)
DATE_EDIT_SETTER(ShowTime, bool, FShowTime)
DATE_EDIT_SETTER(YearsInMonthList, bool, FYearsInMonthList)
#undef DATE_EDIT_SETTER

TDateTime TcxCustomDateEditProperties::TodayOrNow() const { return FKind == ckDate ? ::Date() : Now(); }

String TcxCustomDateEditProperties::GetEmptyText(bool AEditing) {
  // The empty text differs by state: nothing at all when the editor is only shown, the blank mask
  // when it is being edited. TextToDate therefore compares with both.
  if (!AEditing) return String();
  String text = GetBaseEditMask();
  if (FKind == ckDateTime && InputKind() == ikMask && IsMasked()) {
    // The time places read as zeros: the end of day 0 formatted for editing.
    const int32_t n = TcxFormatController::GetItemsWidth(GetFormatController()->TimeItems());
    String zero;
    FormatDateValue(true, true, zero, 0);
    // The exchange is made in characters, not bytes, so that places in the text match places in
    // the mask. If the time items take 8 places, the last 8 characters of the blank mask give way
    // to the last 8 of the formatted day 0. Texts shorter than that are left as they are.
    std::u32string t = Utf8ToCodePoints(text), z = Utf8ToCodePoints(zero);
    if (n > 0 && static_cast<int32_t>(t.size()) >= n && static_cast<int32_t>(z.size()) >= n)
      t.replace(t.size() - n, n, z.substr(z.size() - n));
    text = Utf8FromCodePoints(t);
  }
  return text;
}

// An empty text gives NullDate whatever DateOnError says. A text that cannot be read gives today,
// or now in the date-time kind, under deToday and NullDate otherwise, so the caller cannot tell a
// bad text from an empty one by the result.
TDateTime TcxCustomDateEditProperties::TextToDate(const String& AText) {
  if (AText == GetEmptyText(false) || AText == GetEmptyText(true) || Trim(AText).empty()) return NullDate;
  TDateTime d = NullDate;
  TextToDateValue(AText, !GetFormatController()->UsePlatformDateConversion(), d);
  if (d != NullDate) return d;
  return FDateOnError == deToday ? TodayOrNow() : NullDate;
}

String TcxCustomDateEditProperties::DateToText(TDateTime ADate, bool AEditing) {
  String text;
  FormatDateValue(AEditing && InputKind() == ikMask, FKind == ckDateTime, text, ADate);
  return TrimRight(text);
}

bool TcxCustomDateEditProperties::IsEditValueValidAsIs(const Variant& AEditValue, bool) {
  if (VarIsStr(AEditValue)) {
    // A text is valid when it turns into a date. An exception from the conversion counts as
    // invalid and does not reach the caller.
    try {
      return TextToDate(VarToStr(AEditValue)) != NullDate;
    } catch (const Exception&) {
      return false;
    }
  }
  return DateEditIsBlank(AEditValue) || DateEditVarIsDateOrNumber(AEditValue);
}

bool TcxCustomDateEditProperties::NormalizeEditValue(Variant& AValue, bool AEditFocused) {
  // Without a mask the text itself is left as typed, and only the answer says whether it is a
  // date.
  if (InputKind() == ikStandard) {
    TDateTime d = NullDate;
    return ParseDateText(VarToStr(AValue), d) && d != NullDate;
  }
  return inherited::NormalizeEditValue(AValue, AEditFocused);
}

// Turns a stored value into the text to show. Blank values give the empty text for the state,
// strings are parsed first, dates and numbers are used directly; anything else, or a string that
// is no date, throws EConvertError. Callers that pass values of unknown origin must be ready for
// that.
void TcxCustomDateEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                        bool AEditFocused) {
  if (DateEditIsBlank(AEditValue)) {
    ADisplayValue = Variant(GetEmptyText(AEditFocused));
    return;
  }
  TDateTime d = NullDate;
  if (VarIsStr(AEditValue)) {
    TextToDateValue(VarToStr(AEditValue), !GetFormatController()->UsePlatformDateConversion(), d);
    if (d == NullDate) throw EConvertError(TranslateString(cxSDateConvertError));
  } else if (DateEditVarIsDateOrNumber(AEditValue)) {
    d = AEditValue.AsDouble();
  } else {
    throw EConvertError(TranslateString(cxSDateConvertError));
  }
  bool keepTime;
  if (AEditFocused)
    keepTime = FKind == ckDateTime || (FShowTime && TimeOfValue(d) != 0 && InputKind() == ikStandard);
  else
    keepTime = FKind == ckDateTime || FShowTime;
  // In a date-only editor the time is shown at rest if ShowTime is set. During editing it stays
  // only when there is a time and no mask is used, because a date mask has no places for it.
  if (!keepTime) d = DateOfValue(d);
  String text;
  FormatDateValue(AEditFocused && InputKind() == ikMask, FKind == ckDateTime, text, d);
  text = TrimRight(text);
  // With a mask the text has to pass through the mask's own conversion to be laid out in its
  // places. The masked base class is called directly, as the inherited chain is not wanted for a
  // text already formatted.
  if (AEditFocused && IsMasked()) {
    TcxCustomMaskEditProperties::ConvertToDisplayValue(Variant(text), ADisplayValue, true);
    return;
  }
  ADisplayValue = Variant(text);
}

// Validates the typed text in steps: parse it, let an OnValidate handler or else DateOnError
// decide about a bad one, test the bounds, and write the accepted date back as text. On an error
// the text usually returns to the editor's present value. AEdit may be null, and then there is no
// saved time to keep and no value to return to.
void TcxCustomDateEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                    IcxEditValidationSite* AEdit, bool& AError) {
  auto* edit = AEdit ? dynamic_cast<TcxCustomDateEdit*>(AEdit->GetValidationSender()) : nullptr;
  AErrorText = TranslateString(cxSDateError);
  AError = false;
  bool handlerChangedText = false;
  bool boundsError = false;
  TDateTime d = NullDate;
  const String emptyEditing = GetEmptyText(true);
  try {
    String text = VarToStr(ADisplayValue);
    const bool empty = text == emptyEditing || Trim(text).empty();
    if (!empty && !ParseDateText(text, d)) AError = true;
    TcxCustomEditProperties* own = AEdit ? AEdit->GetOwnProperties() : this;
    TcxCustomEditProperties* item = AEdit ? AEdit->GetRepositoryItemProperties() : nullptr;
    const bool handler = (own && own->OnValidate.Assigned()) || (item && item->OnValidate.Assigned());
    if (handler) {
      if (!AError && !empty) ADisplayValue = Variant(DateToText(d, false));
      // Remembered after the text has been put into its standard form, so the comparison below
      // sees only what the handler changed.
      const String before = VarToStr(ADisplayValue);
      bool modified = false;
      DoValidate(ADisplayValue, AErrorText, modified, AEdit, AError);
      handlerChangedText = VarToStr(ADisplayValue) != before;
      // The handler may have written another text, so the date is read from it anew. The result of
      // the first parse no longer counts.
      if (!AError) {
        text = VarToStr(ADisplayValue);
        d = NullDate;
        if (!(text == emptyEditing || Trim(text).empty()) && !ParseDateText(text, d)) AError = true;
      }
    } else if (AError) {
      // Consulted only when no handler is assigned. deNoChange lets the error stand, the other two
      // replace the bad text by a date or by none and clear the error.
      switch (FDateOnError) {
        case deNoChange: break;
        case deToday:
          d = TodayOrNow();
          AError = false;
          break;
        case deNull:
          d = NullDate;
          AError = false;
          break;
      }
    }
  } catch (const Exception&) {
    AError = true;
  }
  if (!AError) {
    const String text = VarToStr(ADisplayValue);
    const bool empty = text == emptyEditing || Trim(text).empty();
    if (d != NullDate && !(empty && !handlerChangedText && FDateOnError != deToday)) {
      // The bounds themselves are allowed. HasValueBound has to be asked first, because an unset
      // bound is 0 and would otherwise act as day 0.
      if ((HasValueBound(0) && d < MinDate()) || (HasValueBound(1) && d > MaxDate())) {
        AError = true;
        boundsError = true;
        AErrorText = GetOutOfBoundsErrorText();
      } else {
        // The text of a date-only editor carries the day alone, so a time in the date is put aside
        // in the editor first. For 45000.25 the saved time becomes 0.25 and the text shows day
        // 45000; DisplayToEditValue joins them again. A date without a time leaves the earlier
        // saved time in place while SaveTime is on.
        if (FKind == ckDate && edit) {
          if (TimeOfValue(d) != 0)
            edit->SetSavedTime(std::fabs(TimeOfValue(d)));
          else if (!FSaveTime)
            edit->SetSavedTime(0);
        }
        // A date-only editor's text holds the day; its kept time of day comes back in the conversion.
        ADisplayValue = Variant(DateToText(FKind == ckDate ? DateOfValue(d) : d, false));
      }
    } else {
      // No date (cleared, or an unparsable text under deNull): no value. Keeping only the saved time
      // would turn a cleared editor into a time on day 0.
      if (edit) edit->SetSavedTime(0);
      ADisplayValue = Variant(emptyEditing);
    }
  }
  // A handler that failed the text but wrote its own keeps what it wrote. In the other cases, and
  // after a date out of bounds, the text of the present value comes back. If even that value
  // cannot be converted, the text becomes empty.
  if (AError && (boundsError || !handlerChangedText) && edit) {
    Variant previous;
    try {
      ConvertToDisplayValue(edit->EditValue(), previous, true);
    } catch (const Exception&) {
      previous = Variant(String());
    }
    ADisplayValue = previous;
  }
}

// ---- time items of the date-time standard mask -------------------------------------------------------------

bool TcxCustomDateEditProperties::GetTimeItemAt(int32_t APosition, TTimeItem& AItem) {
  // Finds the time part under a place of the date-time mask, counting places from 1. The kinds let
  // through are 4 for the hour, 5 and 6 for the two parts that end at 59, and 8 for the AM/PM
  // marker. Without that marker the hour runs on 24 hours, which NoAmPm records.
  AItem = TTimeItem{};
  if (FKind != ckDateTime || InputKind() != ikMask) return false;
  const TcxDateTimeFormatInfo& items = GetFormatController()->DateTimeItems();
  uint8_t kind = 0, style = 0;
  int32_t start = 0, width = 0;
  if (!TcxFormatController::FindItemAtPos(items, APosition, kind, start, width, style)) return false;
  if (kind != 4 && kind != 5 && kind != 6 && kind != 8) return false;
  AItem.Kind = kind;
  AItem.Start = start;
  AItem.Width = width;
  AItem.AmPmStyle = style;
  AItem.NoAmPm = !items.KindPresent[8];
  return true;
}

char32_t TcxCustomDateEditProperties::GetMaskBlankChar(int32_t APosition) {
  TTimeItem item;
  if (!GetTimeItemAt(APosition, item)) return U' ';
  // Places of the marker return 0, which means that there is no blank for them; other time places
  // are blank as a zero, and everything else as a space.
  return item.Kind == 8 ? 0 : U'0';
}

// Deletes by overwriting, so the text keeps its length and the separators their places: with 35
// selected in 14:35 the result is 14:00. An empty selection changes nothing. Outside an editor of
// this kind the inherited handling applies.
bool TcxDateEditMaskStandardMode::PressDelete() {
  auto* edit = dynamic_cast<TcxCustomDateEdit*>(Edit());
  IcxInnerTextEdit* inner = edit ? edit->GetInnerTextEdit() : nullptr;
  if (!inner) return inherited::PressDelete();
  TcxCustomDateEditProperties* properties = edit->ActiveProperties();
  const int32_t start = SelStart(), length = SelLength();
  std::u32string text = Utf8ToCodePoints(EditText());
  const int32_t end = std::min<int32_t>(start + length, static_cast<int32_t>(text.size()));
  if (end <= start) return false;
  std::u32string part = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  bool changed = false;
  for (int32_t i = start; i < end; ++i) {
    // The AM/PM marker has no blank: deleting leaves it as it is.
    const char32_t blank = properties->GetMaskBlankChar(i + 1);
    if (IsPlaceAt(i) && blank != 0 && part[static_cast<size_t>(i - start)] != blank) {
      part[static_cast<size_t>(i - start)] = blank;
      changed = true;
    }
  }
  if (changed) {
    // The selection is set to the part that lies within the text, so that the replacement has
    // exactly the length of what it replaces. Nothing is written when all the places were blank
    // already, which avoids a change without effect.
    SetSelection(start, end - start);
    inner->SetSelText(Utf8FromCodePoints(part));
  }
  // The cursor goes back to where the deletion began and from there to a place that can be typed
  // into.
  SetSelection(start, 0);
  AdjustCursorPosition();
  return false;
}

// ---- the date edit's popup window ---------------------------------------------------------------------------

void TcxDateEditPopupWindow::AfterConstruction() {
  inherited::AfterConstruction();
  // Lets the window see keys before the focused button or time editor does. KeyDown needs that to
  // pass the closing keys on to the calendar.
  SetKeyPreview(true);
}

bool TcxDateEditPopupWindow::IsCalendarKey(uint16_t Key, TShiftState Shift) {
  auto* edit = dynamic_cast<TcxCustomDateEdit*>(OwnerControl());
  TcxPopupCalendar* calendar = edit ? edit->Calendar() : nullptr;
  if (!calendar) return false;
  const bool alt = Shift.Contains(ssAlt);
  if (Key == VK_ESCAPE) {
    // Esc on one of the calendar's buttons or its untouched time editor closes like Esc on the days.
    TWinControl* active = ActiveControl();
    // When the calendar itself has the focus it gets the key directly and must not receive it a
    // second time.
    if (!active || active == calendar) return false;
    if (active == calendar->TodayButton() || active == calendar->NowButton() || active == calendar->ClearButton() ||
        active == calendar->OKButton())
      return true;
    if (calendar->TimeEdit() && active == calendar->TimeEdit()->Control()) {
      auto* timeEdit = dynamic_cast<TcxCustomEdit*>(active);
      // Once something has been typed into the time editor, Esc belongs to that editor and does
      // not close the popup.
      return !timeEdit || !timeEdit->ModifiedAfterEnter();
    }
    return false;
  }
  return (alt && (Key == VK_UP || Key == VK_DOWN)) || (Key == VK_F4 && !alt);
}

void TcxDateEditPopupWindow::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (IsCalendarKey(Key, Shift)) {
    // The owner needs no test here: IsCalendarKey says yes only when there is an edit with a
    // calendar.
    auto* edit = dynamic_cast<TcxCustomDateEdit*>(OwnerControl());
    edit->Calendar()->HandleKey(Key, Shift);
    Key = 0;
    return;
  }
  inherited::KeyDown(Key, Shift);
}

// ---- the date edit -----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxDateEdit) {
  prop("AutoSize", &TcxDateEdit::AutoSize, &TcxDateEdit::SetAutoSize).Default(true);
  // Published by every text editor a form holds (the input-method settings only where the properties
  // publish them, which the editor's own mirror).
  prop("DragKind", &TcxDateEdit::DragKind, &TcxDateEdit::SetDragKind).Default(dkDrag);
  prop("BeepOnEnter", &TcxDateEdit::BeepOnEnter, &TcxDateEdit::SetBeepOnEnter).Default(true);
  // Not stored, because EditValue already holds the same date and reading both back would set it
  // twice.
  prop("Date", &TcxDateEdit::Date, &TcxDateEdit::SetDate).Type(TypeInfoDateTime()).Stored(false);
  prop("EditValue", &TcxDateEdit::EditValue, &TcxDateEdit::SetEditValue).Stored(&TcxDateEdit::IsEditValueStored);
  prop("Properties", &TcxDateEdit::Properties, &TcxDateEdit::SetProperties);
  prop("Style", &TcxDateEdit::Style, &TcxDateEdit::SetStyle);
  prop("StyleDisabled", &TcxDateEdit::StyleDisabled, &TcxDateEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxDateEdit::StyleFocused, &TcxDateEdit::SetStyleFocused);
  prop("StyleHot", &TcxDateEdit::StyleHot, &TcxDateEdit::SetStyleHot);
  event("OnEditing", &TcxDateEdit::OnEditing, &TcxDateEdit::OnEditing);
}

TcxCustomDateEdit::~TcxCustomDateEdit() = default;

void TcxCustomDateEdit::BeforeDestruction() {
  // The calendar goes with the editor's components, before the popup-controls look-and-feel its buttons
  // follow.
  inherited::BeforeDestruction();
  // The calendar was a component of the editor and is gone by now. Handlers such as
  // PopupWindowClosed test this pointer before using it.
  FCalendar = nullptr;
}

void TcxCustomDateEdit::CreatePopupWindow() {
  inherited::CreatePopupWindow();
  if (PopupWindow()) PopupWindow()->SetIsModal(false);
}

void TcxCustomDateEdit::InitializeEdit() {
  inherited::InitializeEdit();
  SetControlStyle(ControlStyle() - csSetCaption);
  // Initialization may run more than once, but the calendar is made only the first time.
  if (FCalendar) return;
  FCalendar = New<TcxPopupCalendar>(this);
  FCalendar->SetEdit(this);
  FCalendar->SetVisible(false);
  FCalendar->OnHidePopup = TNotifyEvent(this, &TcxCustomDateEdit::CalendarHidePopup);
  // The buttons and the time editor follow the look of the popup controls, not that of the edit
  // itself.
  if (TcxLookAndFeel* laf = PopupControlsLookAndFeel()) {
    for (TcxButton* b : {FCalendar->TodayButton(), FCalendar->NowButton(), FCalendar->ClearButton(),
                         FCalendar->OKButton()})
      b->LookAndFeel()->SetMaster(laf);
    if (TcxCalendarTimeEditor* te = FCalendar->TimeEdit())
      if (auto* timeEdit = dynamic_cast<TcxCustomEdit*>(te->Control())) timeEdit->Style()->LookAndFeel()->SetMaster(laf);
  }
  FDateDropDown = NullDate;
}

// The value may be a date, a number or a text. A text goes through DisplayToEditValue, so in a
// date-only editor it gets the saved time as well; a value of another type, or none, counts as no
// date.
TDateTime TcxCustomDateEdit::Date() {
  Variant v = EditValue();
  if (VarIsNull(v) || VarIsEmpty(v)) return NullDate;
  if (DateEditVarIsDateOrNumber(v)) return v.AsDouble();
  if (VarIsStr(v)) {
    Variant value;
    DisplayToEditValue(v, value);
    return VarIsNull(value) ? NullDate : value.AsDouble();
  }
  return NullDate;
}

void TcxCustomDateEdit::SetDate(TDateTime Value) {
  if (Value == NullDate) {
    ApplyEditValue(Null());
    return;
  }
  TcxCustomDateEditProperties* properties = ActiveProperties();
  // A date-only editor without SaveTime cuts the time off. With it, a date that has no time takes
  // the saved one: 45000 with a saved time of 0.5 becomes 45000.5, while 45000.25 keeps its own.
  if (properties->Kind() == ckDate) {
    if (!properties->SaveTime())
      Value = DateOfValue(Value);
    else if (TimeOfValue(Value) == 0)
      Value = DateEditWithTime(Value, FSavedTime);
  }
  ApplyEditValue(VarFromDateTime(Value));
}

void TcxCustomDateEdit::ClearEditValue() { SetDate(NullDate); }

String TcxCustomDateEdit::ReadText() { return DisplayText(); }

bool TcxCustomDateEdit::WriteText(const String& AText) { return TrySetDisplayText(AText); }

void TcxCustomDateEdit::AssignEditValue(const Variant& Value) {
  // Each value assigned to a date-only editor renews the saved time: the time in the value, or 0
  // when it has none or SaveTime is off. This is done before the inherited call, so that anything
  // converted during it finds the time of the new value and not of the old one.
  if (!IsEditDestroying() && ActiveProperties()->Kind() == ckDate) {
    double saved = 0;
    if (ActiveProperties()->SaveTime()) {
      if (DateEditVarIsDateOrNumber(Value)) {
        saved = std::fabs(TimeOfValue(Value.AsDouble()));
      } else if (VarIsStr(Value)) {
        TDateTime d = NullDate;
        if (ParseDateText(VarToStr(Value), d) && d != NullDate) saved = std::fabs(TimeOfValue(d));
      }
    }
    FSavedTime = saved;
  }
  inherited::AssignEditValue(Value);
}

void TcxCustomDateEdit::ClampToValueBounds() {
  TDateTime d = Date();
  if (d == NullDate) return;
  TcxCustomDateEditProperties* properties = ActiveProperties();
  // The correction is made under a keyboard flag that tells whether the user has changed the text.
  // The earlier flag is put back on every way out, an exception from SetDate included.
  bool saved = KeyboardAction();
  SetKeyboardAction(ModifiedAfterEnter());
  EndOnExit restore([&] { SetKeyboardAction(saved); });
  if (properties->HasValueBound(0) && d < properties->MinDate())
    SetDate(properties->MinDate());
  else if (properties->HasValueBound(1) && d > properties->MaxDate())
    SetDate(properties->MaxDate());
}

void TcxCustomDateEdit::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  TcxCustomDateEditProperties* properties = ActiveProperties();
  TDateTime d = properties->TextToDate(VarToStr(ADisplayValue));
  if (d == NullDate) {
    AEditValue = Null();
    return;
  }
  // The text holds only the day here, so the saved time is put back. Without this each pass
  // through the display text would reset the value to midnight.
  if (properties->Kind() == ckDate && properties->SaveTime()) d = DateEditWithTime(d, FSavedTime);
  AEditValue = GetFormatController()->UsePlatformDateConversion() ? Variant(d) : VarFromDateTime(d);
}

// Typing into the time places of a date-time mask: a digit must leave its two-digit part within the
// part's range, and the AM/PM place takes only the characters of the regional markers.
bool TcxCustomDateEdit::GetFlag233(char32_t& AChar, int32_t APosition) {
  TcxCustomDateEditProperties::TTimeItem item;
  // Places that belong to no time part are not judged here and take any character the mask allows.
  if (!ActiveProperties()->GetTimeItemAt(APosition, item)) return true;
  std::u32string text = Utf8ToCodePoints(InnerText());
  if (item.Kind == 8) {
    const TFormatSettings& fs = FormatSettings();
    const std::u32string am = Utf8ToCodePoints(Utf8UpperCase(fs.TimeAMString)),
                         pm = Utf8ToCodePoints(Utf8UpperCase(fs.TimePMString));
    // The marker is compared place by place and without regard to case: with AM and PM the first
    // place takes A or P and the second only M. A place beyond the end of a marker accepts nothing
    // from it.
    const size_t at = static_cast<size_t>(APosition - item.Start);
    const char32_t c = Utf8ToCodePoints(Utf8UpperCase(Utf8FromCodePoints(std::u32string(1, AChar))))[0];
    return (at < am.size() && am[at] == c) || (at < pm.size() && pm[at] == c);
  }
  if (AChar < U'0' || AChar > U'9' || item.Width != 2) return false;
  const int32_t first = item.Start - 1;
  if (first < 0 || first + 1 >= static_cast<int32_t>(text.size())) return true;
  // A place that is still blank counts as zero, so a half-filled part can be judged too.
  auto digit = [](char32_t c) { return c >= U'0' && c <= U'9' ? static_cast<int32_t>(c - U'0') : 0; };
  int32_t hi = digit(text[first]), lo = digit(text[first + 1]);
  if (APosition == item.Start)
    hi = digit(AChar);
  else
    lo = digit(AChar);
  // The typed digit is tested together with its neighbour. With 24 hours, a 2 typed over the first
  // digit of 09 would make 29 and is refused, while over that of 03 it makes 23 and is taken.
  const int32_t value = hi * 10 + lo;
  if (item.Kind == 4) {
    const bool twelve = !item.NoAmPm;
    return twelve ? value <= 12 : value <= 23;
  }
  return value <= 59;
}

void TcxCustomDateEdit::DropDown() {
  // Checked at each opening, so properties that have become active since the last one also get the
  // calendar as their popup control.
  if (FCalendar && ActiveProperties()->PopupControl() != FCalendar) ActiveProperties()->SetPopupControl(FCalendar);
  inherited::DropDown();
}

// Loads the calendar from the editor before each opening. The window handle comes first, because
// without one the layout in the setters does nothing. OnDateTimeChanged is taken off for the time
// being, so that filling the calendar cannot write back into the editor.
void TcxCustomDateEdit::SetupPopupWindow() {
  inherited::SetupPopupWindow();
  TcxCustomDateEditProperties* properties = ActiveProperties();
  TcxPopupCalendar* c = FCalendar;
  c->HandleNeeded();
  c->SetColor(Style()->Color());
  c->SetFlat(!PopupControlsLookAndFeel() || PopupControlsLookAndFeel()->Kind() != lfStandard);
  c->SetCalendarButtons(properties->DateButtons());
  c->OnDateTimeChanged = nullptr;
  TDateTime d;
  // Text typed but not yet taken over wins over the stored value, so the calendar opens on what
  // the user sees.
  if (Focused() && ModifiedAfterEnter()) {
    Variant v;
    DisplayToEditValue(Variant(DisplayText()), v);
    d = VarIsNull(v) ? NullDate : v.AsDouble();
  } else {
    d = Date();
  }
  // Kept before today is put in for a missing date, so DateChanged can tell that there was none
  // and adds no time to the chosen day.
  FDateDropDown = d;
  if (d == NullDate) d = ::Date();
  if (properties->Kind() == ckDateTime && c->TimeEdit()) c->TimeEdit()->SetTime(std::fabs(TimeOfValue(d)));
  c->Clock()->SetTime(std::fabs(TimeOfValue(d)));
  // The month is set before the selection. SetSelectDate alone would leave another month showing
  // if the date happened to lie in the outer days of its grid.
  c->SetFirstDate(d);
  c->SetSelectDate(d);
  c->Font()->Assign(Style()->Font());
  c->Font()->SetColor(clBtnText);
  c->SetArrowsForYear(properties->ArrowsForYear());
  c->SetKind(properties->Kind());
  c->SetYearsInMonthList(properties->YearsInMonthList());
  c->Recalculate();
  c->OnDateTimeChanged = TNotifyEvent(this, &TcxCustomDateEdit::DateChanged);
}

// Builds the value from the chosen day and a time: in the date-time kind the one in the time
// editor or on the clock, in the date kind with SaveTime the one the date had when the popup
// opened. A cleared date stays without either.
void TcxCustomDateEdit::DateChanged(TObject*) {
  TcxCustomDateEditProperties* properties = ActiveProperties();
  TDateTime p = FCalendar->SelectDate();
  if (p != NullDate) {
    if (properties->Kind() == ckDateTime) {
      double t = FCalendar->TimeEdit() ? std::fabs(TimeOfValue(FCalendar->TimeEdit()->Time()))
                                       : FCalendar->Clock()->Time();
      p = DateEditWithTime(p, t);
    } else if (properties->SaveTime() && FDateDropDown != NullDate) {
      p = DateEditWithTime(p, std::fabs(TimeOfValue(FDateDropDown)));
    }
  }
  // An equal date alone is not enough to stop: the editor may show text typed over it, and
  // choosing the same day must then bring the proper text back. Only when value and text both
  // agree is there nothing to do.
  if (Date() == p) {
    Variant shown;
    properties->ConvertToDisplayValue(p == NullDate ? Null() : VarFromDateTime(p), shown, true);
    if (DisplayText() == VarToStr(shown)) return;
  }
  // The editor may refuse the change at this point, and then the value stays as it was.
  if (!DoEditing()) return;
  TObjectLink<TcxCustomDateEdit> alive(this);
  SetEditValue(p == NullDate ? Null() : VarFromDateTime(p));
  // Setting the value runs handlers that may destroy the editor, so it is touched again only if it
  // is still there.
  if (!alive) return;
  SelectAll();
  SetModifiedAfterEnter(true);
}

void TcxCustomDateEdit::CalendarHidePopup(TObject*) {
  // Posted and not done at once, because the calendar is still inside its own key or mouse handler
  // when it asks.
  if (PopupWindow() && PopupWindow()->HandleAllocated()) PostCloseUp(PopupWindow());
}

void TcxCustomDateEdit::PopupWindowClosed(TObject* Sender) {
  inherited::PopupWindowClosed(Sender);
  if (FCalendar) FCalendar->MouseLeave();
}

void TcxCustomDateEdit::PopupWindowShowed(TObject* Sender) {
  inherited::PopupWindowShowed(Sender);
  if (!FCalendar) return;
  // Done again now that the window is shown. The hot captions come after the layout, as they are
  // found by the caption rectangles it sets.
  FCalendar->Recalculate();
  FCalendar->UpdateHotTrack();
}

namespace {
// The state comes first and goes last, so the factory can be reached as long as the classes are
// registered. FinishCalendar undoes the steps in the reverse order.
void StartCalendar() {
  CalendarState.Create();
  GetRegisteredEditProperties()->Register(TcxDateEditProperties::StaticClass(), cxSEditRepositoryDateItem);
  RegisterClasses({TcxDateEdit::StaticClass(), TcxCalendar::StaticClass()});
}
void FinishCalendar() {
  UnRegisterClasses({TcxDateEdit::StaticClass(), TcxCalendar::StaticClass()});
  CalendarState.Free();
}
}  // namespace

// Names cxPopupEditUnit as the unit this one builds on, since the date edit and its properties
// derive from the popup edit.
constinit const TUnit cxCalendarUnit{"cxCalendar", {&cxPopupEditUnit}, &StartCalendar, &FinishCalendar};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxClock)
RTL_DEFINE_CLASS(TMonthListBox)
RTL_DEFINE_CLASS(TcxCustomCalendar)
RTL_DEFINE_CLASS(TcxCalendar)
RTL_DEFINE_CLASS(TcxPopupCalendar)
RTL_DEFINE_CLASS(TcxDateEditPropertiesValues)
RTL_DEFINE_CLASS(TcxCustomDateEditProperties)
RTL_DEFINE_CLASS(TcxDateEditProperties)
RTL_DEFINE_CLASS(TcxDateEditPopupWindow)
RTL_DEFINE_CLASS(TcxDateEditMaskStandardMode)
RTL_DEFINE_CLASS(TcxCustomDateEdit)
RTL_DEFINE_CLASS(TcxDateEdit)
