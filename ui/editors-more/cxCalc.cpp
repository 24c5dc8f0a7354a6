/*
 * Implements a button calculator and an editor that drops it down to work on its number. Mouse and
 * keyboard input both end in ButtonClick, a small state machine over a display state, a pending
 * operator, an operand and a memory. The calculator reaches its display only through
 * GetDisplayText and SetDisplayText; the drop-down variant maps these to the editor's text, so the
 * two share one number. The editor creates the calculator, passes it precision, beep and font, and
 * closes the popup when asked. Laying out the buttons also resets the machine, so a change of size
 * or font drops a pending operation.
 */
#include "ui/editors-more/cxCalc.h"

#include <algorithm>
#include <cmath>

#include "forms/Clipbrd.h"
#include "rtl/ClassRegistry.h"
#include "rtl/EndOnExit.h"
#include "rtl/FormatSettings.h"
#include "rtl/Math.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "rtl/Variants.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxEditConsts.h"
#include "winapi/Windows.h"

namespace {

// The calculator writes the translation of this word into the display, and the editor compares its
// text with the same translation when the popup closes. Both places must go on using this one
// constant, or the word would stay behind as the editor's text.
constexpr const char* cxSCalcError = "Ошибка";

// An entry is found by its position alone: LayoutButtons uses the button's code as the index. A
// button added or moved in the enumeration needs the same change in the table below.
struct TcxCalcButtonDef {
  const char* Text;
  TColor Color;
};

// Captions and colours by code; the decimal button takes the locale's separator when laid out.
constexpr TcxCalcButtonDef kButtonDefs[cxCalcButtonCount] = {
    {"Back", clMaroon}, {"CE", clMaroon}, {"C", clMaroon},
    {"MC", clRed},      {"MR", clRed},    {"MS", clRed},   {"M+", clRed},
    {"0", clBlue},      {"1", clBlue},    {"2", clBlue},   {"3", clBlue},  {"4", clBlue},
    {"5", clBlue},      {"6", clBlue},    {"7", clBlue},   {"8", clBlue},  {"9", clBlue},
    {"+/-", clBlue},    {",", clBlue},
    {"/", clRed},       {"*", clRed},     {"-", clRed},    {"+", clRed},
    {"sqrt", clNavy},   {"%", clNavy},    {"1/x", clNavy}, {"=", clRed},
};

// The five columns of the four rows below the clear buttons.
constexpr TcxCalcButtonKind kGrid[4][5] = {
    {cbNum7, cbNum8, cbNum9, cbDiv, cbSqrt},
    {cbNum4, cbNum5, cbNum6, cbMul, cbPercent},
    {cbNum1, cbNum2, cbNum3, cbSub, cbRev},
    {cbNum0, cbSign, cbDecimal, cbAdd, cbEqual},
};

// Tells a pending operation from the other values that FOperator can hold: after "=" or "%" the
// field contains that button, and there is then nothing left to compute.
bool IsArithmetic(TcxCalcButtonKind B) { return B == cbDiv || B == cbMul || B == cbSub || B == cbAdd; }

String DecimalSeparatorText() { return String(1, FormatSettings().DecimalSeparator); }

}  // namespace

RTL_PUBLISHED(TcxCustomCalculator) {
  prop("TabStop", &TcxCustomCalculator::TabStop, &TcxCustomCalculator::SetTabStop).Default(true);
}

// ---- life ----------------------------------------------------------------------------------------------

TcxCustomCalculator::TcxCustomCalculator(TComponent* AOwner) : TcxControl(AOwner) {}

// FResizing is raised around the first sizing so that a resize it causes returns from Remeasure at
// once. The layout is then done explicitly, which also fills in the button records and puts the
// machine in its starting state.
void TcxCustomCalculator::AfterConstruction() {
  inherited::AfterConstruction();
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
  SetColor(clBtnFace);
  SetParentColor(false);
  SetTabStop(true);
  // The calculator takes the focus itself on a press (and the drop-down one never does).
  SetTakesFocusOnClick(false);
  SetKeys(TcxControlKeys{ckAllKeys, ckArrows, ckChars, ckTab});
  FResizing = true;
  SetClientSize(FCalcWidth, FCalcHeight);
  FResizing = false;
  LayoutButtons();
}

// Buttons are drawn as disabled when the control is, so a change of that state needs a repaint.
// The link shows whether the control survived the inherited handling, which may run application
// code that frees it.
void TcxCustomCalculator::WndProc(TMessage& m) {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::WndProc(m);
  if (alive && m.Msg == CM_ENABLEDCHANGED) Invalidate();
}

TcxCustomLookAndFeelPainterClass TcxCustomCalculator::GetButtonPainter() {
  return TcxStandardLookAndFeelPainter::Instance();
}

// The calculator does not close anything itself. The owner of the popup hooks OnHidePopup; without
// a hook this does nothing.
void TcxCustomCalculator::RequestClose() {
  if (OnHidePopup) OnHidePopup(this);
}

// ---- settings ------------------------------------------------------------------------------------------

void TcxCustomCalculator::SetAutoFontSize(bool Value) {
  if (FAutoFontSize == Value) return;
  FAutoFontSize = Value;
  FontChanged();
  // The font's own height does not size the automatic buttons, so the font handling leaves them alone.
  if (FAutoFontSize) Remeasure();
}

void TcxCustomCalculator::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
}

// The focus rectangle is drawn inside the "=" button, so only that button needs repainting.
void TcxCustomCalculator::SetShowFocusRect(bool Value) {
  if (FShowFocusRect == Value) return;
  FShowFocusRect = Value;
  InvalidateButton(cbEqual);
}

// ---- display -------------------------------------------------------------------------------------------

int32_t TcxCustomCalculator::MaxDigits() const { return FPrecision < 2 ? 2 : FPrecision; }

// Reads the number back from the shown text, which is its only store. With "," as the thousand
// separator, "1,234.5" gives 1234.5. An empty text and the error state count as 0; any other text
// that is not a number makes StrToFloat raise.
double TcxCustomCalculator::GetDisplay() {
  if (FState == ccsError) return 0;
  String text = Trim(GetDisplayText());
  if (text.empty()) text = "0";
  const String& thousands = FormatSettings().ThousandSeparator;
  if (!thousands.empty()) text = StringReplace(text, thousands, "", TReplaceFlags{rfReplaceAll});
  return StrToFloat(text);
}

// Formats the number and writes it only if the text changes, so OnDisplayChange stays silent when
// the same number is set again. The digit, decimal and Back buttons call SetDisplayText directly
// and do not come through here.
void TcxCustomCalculator::SetDisplay(double Value) {
  // A negated zero reads "0", not "-0".
  if (Value == 0) Value = 0;
  String text = FloatToStrF(Value, ffGeneral, MaxDigits(), 0);
  if (text == GetDisplayText()) return;
  TObjectLink<TcxCustomCalculator> alive(this);
  SetDisplayText(text);
  if (alive && OnDisplayChange) OnDisplayChange(this);
}

// Results that overflow to infinity or are not a number become the error state instead of reaching
// the formatting.
void TcxCustomCalculator::ShowResult(double AValue) {
  if (std::isfinite(AValue))
    SetDisplay(AValue);
  else
    ShowError();
}

// Called before a button edits the shown text. In the first state that text is an old result or
// operand, so it is replaced by "0" and typing starts afresh; in the valid state the text is left
// alone and can be extended.
void TcxCustomCalculator::CheckFirst() {
  if (FState != ccsFirst) return;
  FState = ccsValid;
  SetDisplayText("0");
}

void TcxCustomCalculator::ShowError() {
  FState = ccsError;
  SetDisplayText(TranslateString(cxSCalcError));
  if (FBeepOnError) MessageBeep(0);
}

// Drops the shown number and the pending operator but keeps the memory, unlike ResetState, which
// clears the memory and leaves the display text alone.
void TcxCustomCalculator::ClearDisplay() {
  FState = ccsFirst;
  SetDisplay(0);
  FOperator = cbEqual;
}

void TcxCustomCalculator::ResetState() {
  FOperator = cbEqual;
  FState = ccsFirst;
  FMemory = 0;
}

// Must follow any change of FMemory. Only the flags are set here; the callers repaint the two
// buttons.
void TcxCustomCalculator::UpdateMemoryButtons() {
  FButtons[cbMC].Grayed = FMemory == 0;
  FButtons[cbMR].Grayed = FMemory == 0;
}

// ---- the machine ---------------------------------------------------------------------------------------

void TcxCustomCalculator::ButtonClick(TcxCalcButtonKind AButton) {
  // The event handlers called along the way may free the calculator, so the link is asked after
  // each of them before a member is touched again.
  TObjectLink<TcxCustomCalculator> alive(this);
  if (OnButtonClick) {
    OnButtonClick(this, AButton);
    if (!alive) return;
  }
  if (AButton >= cbNone) return;
  // In the error state only C and CE get through. Any other button shows the error again and beeps
  // if that is enabled, so no calculation can start from the error word.
  if (FState == ccsError && AButton != cbCancel && AButton != cbClear) {
    ShowError();
    return;
  }
  // A second separator is ignored. Right after a result, CheckFirst has put "0" in the display, so
  // the button gives "0" followed by the separator.
  if (AButton == cbDecimal) {
    CheckFirst();
    String text = GetDisplayText();
    String separator = DecimalSeparatorText();
    if (Pos(separator, text) == 0) SetDisplayText(text + separator);
    return;
  }
  switch (AButton) {
    case cbBack: {
      CheckFirst();
      String text = GetDisplayText();
      // The last digit is replaced by "0" rather than removed, so the display stays a number: both
      // "7" and "-7" become "0", while "-72" becomes "-7". After a result CheckFirst has already
      // reset the text, so Back clears it whole.
      if (text.size() == 1 || (text.size() == 2 && text[0] == '-'))
        SetDisplayText("0");
      else if (!text.empty())
        SetDisplayText(text.substr(0, text.size() - 1));
      break;
    }
    case cbCancel:
    case cbClear:
      ClearDisplay();
      break;
    case cbNum0: case cbNum1: case cbNum2: case cbNum3: case cbNum4:
    case cbNum5: case cbNum6: case cbNum7: case cbNum8: case cbNum9: {
      CheckFirst();
      String text = GetDisplayText();
      // A lone zero is replaced by the digit, so "0" and then 5 gives "5" and no leading zeros
      // build up.
      if (text == "0") text.clear();
      // The minus sign gets a place of its own, but the decimal separator uses one up. With a
      // limit of 5, "-1234" still takes a digit, while "12.34" is full.
      int32_t limit = MaxDigits() + (!text.empty() && text[0] == '-' ? 1 : 0);
      if (static_cast<int32_t>(text.size()) < limit)
        SetDisplayText(text + char('0' + (AButton - cbNum0)));
      else if (FBeepOnError)
        MessageBeep(0);
      break;
    }
    case cbSign:
      SetDisplay(-GetDisplay());
      break;
    case cbSqrt:
    case cbRev: {
      // With an operator pending the result counts as its second operand: "9 + 16 sqrt =" computes
      // 9 + 4 and shows 13. Otherwise the result is a finished number and the next digit starts a
      // new one. This is set before the calculation, because ShowError must be able to overrule
      // it.
      FState = IsArithmetic(FOperator) ? ccsValid : ccsFirst;
      double value = GetDisplay();
      if ((AButton == cbSqrt && value < 0) || (AButton == cbRev && value == 0))
        ShowError();
      else
        ShowResult(AButton == cbSqrt ? std::sqrt(value) : 1 / value);
      break;
    }
    case cbDiv: case cbMul: case cbSub: case cbAdd: case cbPercent: case cbEqual: {
      // "=" right after an operator takes the shown number as its operand ("2 + =" gives 4); another
      // operator there only replaces the pending one.
      bool compute = FState == ccsValid || (AButton == cbEqual && FState == ccsFirst && IsArithmetic(FOperator));
      if (compute) {
        // Set before computing, so that the next digit starts a new number; a failing calculation
        // then changes it to the error state, which has to last.
        FState = ccsFirst;
        double value = GetDisplay();
        // Percent depends on the pending operator. For "200 + 10 %" the 10 becomes 200 * 10 / 100
        // = 20 and the result is 220; for "200 * 10 %" it becomes 0.1 and the result is 20.
        if (AButton == cbPercent) {
          if (FOperator == cbDiv || FOperator == cbMul)
            value = value / 100;
          else if (FOperator == cbSub || FOperator == cbAdd)
            value = FOperand * value / 100;
        }
        // Works out the operation entered earlier, not the button just pressed. In "2 + 3 * 4 ="
        // the "*" first completes 2 + 3, then "=" computes 5 * 4 = 20: there is no precedence
        // among operators. With nothing pending the default case leaves the number as it is.
        switch (FOperator) {
          case cbDiv:
            if (value == 0)
              ShowError();
            else
              ShowResult(FOperand / value);
            break;
          case cbMul: ShowResult(FOperand * value); break;
          case cbSub: ShowResult(FOperand - value); break;
          case cbAdd: ShowResult(FOperand + value); break;
          default: break;
        }
        if (!alive) return;
      }
      // The button becomes the pending operator and the shown number its left operand. After an
      // error GetDisplay returns 0, so reading the operand cannot raise on the error word.
      FOperator = AButton;
      FOperand = GetDisplay();
      if (AButton == cbPercent || AButton == cbEqual) {
        if (OnResult) OnResult(this);
        if (!alive) return;
      }
      // Comes last, after OnResult has seen the finished number, because closing may run the
      // owner's code.
      if (AButton == cbEqual) RequestClose();
      break;
    }
    case cbMC:
      FMemory = 0;
      UpdateMemoryButtons();
      InvalidateButton(cbMC);
      InvalidateButton(cbMR);
      break;
    case cbMR:
      // Forcing the first state makes CheckFirst replace the display and leave the valid state
      // behind. The recalled number therefore counts as an entered operand: with 5 in memory, "2 +
      // MR =" gives 7.
      FState = ccsFirst;
      CheckFirst();
      SetDisplay(FMemory);
      break;
    case cbMS:
    case cbMP:
      // The number has been put away, so the next digit starts a new one instead of extending it.
      // M+ adds the shown number to the memory, where MS overwrites it.
      FState = ccsFirst;
      FMemory = AButton == cbMS ? GetDisplay() : FMemory + GetDisplay();
      UpdateMemoryButtons();
      InvalidateButton(cbMC);
      InvalidateButton(cbMR);
      break;
    default:
      break;
  }
}

// Also accepts cbNone and gives an empty record for it, so callers need no check of their own.
const TcxCalcButtonInfo& TcxCustomCalculator::Button(TcxCalcButtonKind AButton) const {
  static const TcxCalcButtonInfo none;
  return AButton < cbNone ? FButtons[AButton] : none;
}

// The gaps between buttons belong to none of them and give cbNone. PtInRect leaves out the right
// and bottom edges, so neighbouring rectangles could not both claim a point.
TcxCalcButtonKind TcxCustomCalculator::ButtonAt(int32_t X, int32_t Y) const {
  POINT p{X, Y};
  for (const TcxCalcButtonInfo& b : FButtons)
    if (PtInRect(&b.BtnRect, p)) return b.Kind;
  return cbNone;
}

void TcxCustomCalculator::CopyToClipboard() { Clipboard()->SetAsText(GetDisplayText()); }

void TcxCustomCalculator::PasteFromClipboard() {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  String text = Clipboard()->AsText();
  try {
    const String& currency = FormatSettings().CurrencyString;
    // Removes the currency sign, so that an amount copied with its symbol can be read as a number.
    if (!currency.empty()) text = StringReplace(text, currency, "", TReplaceFlags{rfReplaceAll});
    double value = StrToFloat(Trim(text));
    if (!std::isfinite(value)) throw EConvertError("'" + text + "' is not a valid floating point value");
    SetDisplay(value);
    // The pasted number counts as typed in, so a pending operator will use it as its operand. Text
    // that cannot be read, or a number that is not finite, shows 0 and leaves the state as it was.
    FState = ccsValid;
  } catch (const Exception&) {
    SetDisplay(0);
  }
}

// ---- metrics and layout --------------------------------------------------------------------------------

void TcxCustomCalculator::CalculateMetrics(int32_t AClientWidth, int32_t AClientHeight) {
  int32_t h;
  if (FAutoFontSize) {
    int32_t target = std::min(MulDiv(AClientWidth, 131, 198), AClientHeight);
    // Measures how far a button height misses the wanted total of five rows and six gaps. The
    // search starts at 22 and grows while the next height comes closer, so it does not go below
    // 22. For a total of 131, height 22 gives 128 and misses by 3, 23 gives 133 and misses by 2,
    // and 24 gives 138, so 23 is taken.
    auto miss = [target](int32_t ah) { return std::abs(5 * ah + 6 * MulDiv(ah, 3, 22) - target); };
    h = 22;
    while (miss(h + 1) < miss(h)) ++h;
  } else {
    TcxCanvas* canvas = GetDrawingCanvas();
    // The button height is twice the font's height and the client size plays no part. A font
    // height of 13 gives buttons 26 high and 33 wide with gaps of 4, and a calculator of 234 by
    // 154.
    h = 2 * canvas->FontHeight(Font());
  }
  FButtonHeight = h;
  FButtonWidth = MulDiv(h, 28, 22);
  FHorzSpacing = MulDiv(h, 3, 22);
  FVertSpacing = FHorzSpacing;
  FLargeButtonWidth = MulDiv(FButtonWidth, 17, 10);
  FButtonFontSize = MulDiv(h, 8, 22);
  FCalcHeight = 5 * h + 6 * FVertSpacing;
  // Six button widths are the memory column and the five columns of the grid; the eight gaps and 4
  // extra pixels include the wider space between them. LayoutButtons places its rectangles by the
  // same sum, so the two must be changed together.
  FCalcWidth = 6 * FButtonWidth + 8 * FHorzSpacing + 4;
  LayoutButtons();
}

// Rebuilds all button records from the current metrics. It is more than a placing of rectangles:
// it also clears the memory, the pending operator and the hot and pressed buttons, so it must not
// be called in the middle of a calculation that should go on.
void TcxCustomCalculator::LayoutButtons() {
  const int32_t w = FButtonWidth, h = FButtonHeight, xo = FHorzSpacing, yo = FVertSpacing;
  const int32_t L = FLargeButtonWidth;
  for (int32_t i = 0; i < cxCalcButtonCount; ++i) {
    TcxCalcButtonInfo& b = FButtons[i];
    b.Kind = static_cast<TcxCalcButtonKind>(i);
    b.Text = i == cbDecimal ? DecimalSeparatorText() : String(kButtonDefs[i].Text);
    b.FontColor = kButtonDefs[i].Color;
    b.BtnRect = RECT{};
    b.Down = false;
    b.Grayed = false;
  }
  auto rowTop = [&](int32_t r) { return r * (h + yo) + yo; };
  // Relies on the four memory buttons having consecutive codes; they fill the left column from top
  // to bottom.
  for (int32_t r = 1; r <= 4; ++r) FButtons[cbMC + r - 1].BtnRect = RECT{xo, rowTop(r), xo + w, rowTop(r) + h};
  const int32_t G = w + 2 * xo + 4;
  for (int32_t r = 1; r <= 4; ++r)
    for (int32_t c = 0; c < 5; ++c) {
      int32_t left = xo + G + c * (w + xo);
      FButtons[kGrid[r - 1][c]].BtnRect = RECT{left, rowTop(r), left + w, rowTop(r) + h};
    }
  int32_t right = FButtons[cbEqual].BtnRect.right;
  // Placed from right to left, starting at the right edge of "=", so the grid must be laid out
  // before them. With a button height of 22 that edge is 193, and a large button is 48 wide: C
  // spans 145 to 193, CE 94 to 142 and Back 43 to 91.
  for (TcxCalcButtonKind b : {cbClear, cbCancel, cbBack}) {
    FButtons[b].BtnRect = RECT{right - L, yo, right, yo + h};
    right -= L + yo;
  }
  // The memory must be cleared before the memory buttons are updated, since the loop above has set
  // Grayed to false and the update derives it from FMemory.
  ResetState();
  UpdateMemoryButtons();
  FHotButton = FDownButton = FPressedButton = cbNone;
  FTracking = false;
  Invalidate();
}

// Setting the client size may call Resize, which comes back here; the flag stops that second
// round. The scope guard lowers it again even if measuring raises, as otherwise the calculator
// would stop following its size.
void TcxCustomCalculator::Remeasure() {
  if (FResizing) return;
  FResizing = true;
  ScopeExit restore([&] { FResizing = false; });
  CalculateMetrics(ClientWidth(), ClientHeight());
  SetClientSize(FCalcWidth, FCalcHeight);
}

void TcxCustomCalculator::Resize() {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::Resize();
  if (alive) Remeasure();
}

// ---- painting ------------------------------------------------------------------------------------------

void TcxCustomCalculator::InvalidateButton(TcxCalcButtonKind AButton) {
  if (AButton < cbNone) InvalidateRect(FButtons[AButton].BtnRect, false);
}

void TcxCustomCalculator::Paint() {
  TcxCanvas* canvas = ControlCanvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(FIsPopup ? ClientRect() : RECT{0, 0, Width(), Height()});
  canvas->Font()->Assign(Font());
  if (FAutoFontSize) {
    canvas->Font()->SetSize(FButtonFontSize);
    TFontStyles style = canvas->Font()->Style();
    // Larger captions are bold. The size is 8/22 of the button height, rounded, so it reaches 10
    // at a height of 27.
    if (FButtonFontSize >= 10)
      style.Include(fsBold);
    else
      style.Exclude(fsBold);
    canvas->Font()->SetStyle(style);
  }
  TcxCustomLookAndFeelPainterClass painter = GetButtonPainter();
  const bool focused = Focused();
  for (const TcxCalcButtonInfo& b : FButtons) {
    if (!canvas->RectVisible(b.BtnRect)) continue;
    // The order of the tests is the order of precedence: disabled wins over pressed, pressed over
    // hot, and hot over the focused look of "=".
    TcxButtonState state;
    if (b.Grayed || !Enabled())
      state = cxbsDisabled;
    else if (b.Down)
      state = cxbsPressed;
    else if (b.Kind == FHotButton && b.Kind != FDownButton)
      state = cxbsHot;
    else if (b.Kind == cbEqual && focused)
      state = cxbsDefault;
    else
      state = cxbsNormal;
    // The painter gets no caption, because the text is drawn below in the button's own colour and
    // moves with the pressed button.
    painter->PaintButton(canvas, b.BtnRect, "", state, true, clDefault, clDefault);
    RECT textR = b.BtnRect;
    if (state == cxbsPressed) {
      int32_t shift = painter->ButtonCaptionPressShift();
      OffsetRect(&textR, shift, shift);
    }
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(b.FontColor);
    canvas->DrawText(b.Text, textR, tfAlignHCenter | tfAlignVCenter | tfSingleLine, state != cxbsDisabled);
    canvas->Brush()->SetStyle(bsSolid);
  }
  if (focused && FShowFocusRect) {
    RECT r = FButtons[cbEqual].BtnRect;
    InflateRect(&r, -3, -3);
    canvas->DrawFocusRect(r);
  }
}

// ---- window --------------------------------------------------------------------------------------------

void TcxCustomCalculator::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  // Without this style a quick second click arrives as another ordinary press instead of a
  // double-click message, so fast clicking on a digit enters it each time.
  Params.WindowClass.style &= ~CS_DBLCLKS;
  if (FIsPopup)
    Params.Style &= ~WS_BORDER;
  else if (FBorderStyle == bsSingle) {
    // The platform's controls are always the new, three-dimensional kind: a sunken client edge.
    Params.Style &= ~WS_BORDER;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
}

void TcxCustomCalculator::FocusChanged() {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::FocusChanged();
  if (alive) InvalidateButton(cbEqual);
}

void TcxCustomCalculator::FontChanged() {
  TObjectLink<TcxCustomCalculator> alive(this);
  // A font set by the program or the user must not be overwritten by the parent's. During loading
  // the flag is left alone, so that the stored setting decides.
  if (!IsLoadingComponent(this)) SetParentFont(false);
  inherited::FontChanged();
  // Without the automatic size the buttons follow the font's height.
  if (alive && !FAutoFontSize) Remeasure();
}

// ---- mouse ---------------------------------------------------------------------------------------------

void TcxCustomCalculator::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxCustomCalculator> alive(this);
  // A drop-down calculator leaves the focus where it is. The second branch serves a calculator
  // that has a window but no parent form to manage its focus.
  if (!FIsPopup && !IsDesigning()) {
    if (CanFocus())
      SetFocus();
    else if (!GetParentForm(this) && HandleAllocated())
      ::SetFocus(Handle());
    if (!alive) return;
  }
  inherited::MouseDown(Button, Shift, X, Y);
  if (!alive || Button != mbLeft) return;
  TcxCalcButtonKind b = ButtonAt(X, Y);
  if (b == cbNone || FButtons[b].Grayed) return;
  // The capture brings the release to this control even when the mouse has left it, so MouseUp can
  // end the tracking.
  SetMouseCapture(true);
  FTracking = true;
  FDownButton = b;
  FButtons[b].Down = true;
  InvalidateButton(b);
}

void TcxCustomCalculator::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::MouseMove(Shift, X, Y);
  if (!alive) return;
  if (FTracking) {
    if (FDownButton == cbNone) return;
    // While the mouse is held, the pressed button rises when the pointer leaves it and sinks when
    // it returns; other buttons do not react. Its Down flag at the moment of release decides
    // whether the click counts.
    bool over = ButtonAt(X, Y) == FDownButton;
    if (FButtons[FDownButton].Down != over) {
      FButtons[FDownButton].Down = over;
      InvalidateButton(FDownButton);
    }
  } else if (GetButtonPainter()->ButtonsTrackHot() && Enabled() && !Dragging()) {
    TcxCalcButtonKind b = ButtonAt(X, Y);
    if (b == FHotButton) return;
    TcxCalcButtonKind old = FHotButton;
    FHotButton = b;
    if (old != cbNone && !FButtons[old].Grayed) InvalidateButton(old);
    if (b != cbNone && !FButtons[b].Grayed) InvalidateButton(b);
  }
}

void TcxCustomCalculator::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::MouseUp(Button, Shift, X, Y);
  if (!alive) return;
  // Tracking ends on every release, also one away from the pressed button.
  TcxCalcButtonKind b = FDownButton;
  // Read before the flags are cleared below. The whole mouse state is put back first and the click
  // comes last, because its handlers may close or free the calculator.
  bool wasDown = b != cbNone && FButtons[b].Down;
  FTracking = false;
  FDownButton = cbNone;
  if (b != cbNone) {
    FButtons[b].Down = false;
    InvalidateButton(b);
  }
  if (MouseCapture()) SetMouseCapture(false);
  if (wasDown && Button == mbLeft) ButtonClick(b);
}

void TcxCustomCalculator::MouseLeave(TControl* AControl) {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::MouseLeave(AControl);
  if (!alive || !GetButtonPainter()->ButtonsTrackHot()) return;
  TcxCalcButtonKind old = FHotButton;
  FHotButton = cbNone;
  // No test is needed when no button was hot: InvalidateButton ignores cbNone.
  InvalidateButton(old);
}

// ---- keyboard ------------------------------------------------------------------------------------------

TcxCalcButtonKind TcxCustomCalculator::ButtonOfKey(uint16_t AKey, TShiftState AShift) {
  // Several letters change meaning with Ctrl: R alone is 1/x and Ctrl+R recalls the memory. Ctrl+C
  // maps to no button, since KeyPress copies on the character it types, while C alone clears.
  const bool ctrl = AShift.Contains(ssCtrl);
  switch (AKey) {
    case VK_RETURN: return cbEqual;
    case VK_ESCAPE: return cbClear;
    case VK_DELETE: return cbCancel;
    case VK_F9: return cbSign;
    case 'C': return ctrl ? cbNone : cbClear;
    case 'R': return ctrl ? cbMR : cbRev;
    case 'L': return ctrl ? cbMC : cbNone;
    case 'M': return ctrl ? cbMS : cbNone;
    case 'P': return ctrl ? cbMP : cbNone;
    default: return cbNone;
  }
}

// Enter and Esc work on the key, not on their characters: Ctrl+M also types a carriage return, which
// must not work "=" after "MS".
TcxCalcButtonKind TcxCustomCalculator::ButtonOfChar(char32_t AChar) {
  if (AChar >= '0' && AChar <= '9') return static_cast<TcxCalcButtonKind>(cbNum0 + (AChar - '0'));
  switch (AChar) {
    case 8: return cbBack;
    // Both characters stand for the decimal button whatever the locale; ButtonClick inserts the
    // locale's own separator.
    case ',': case '.': return cbDecimal;
    case '/': return cbDiv;
    case '*': return cbMul;
    case '-': return cbSub;
    case '+': return cbAdd;
    case '@': return cbSqrt;
    case '%': return cbPercent;
    case '=': return cbEqual;
    default: return cbNone;
  }
}

void TcxCustomCalculator::ReleaseKeyButton() {
  if (FPressedButton == cbNone) return;
  FButtons[FPressedButton].Down = false;
  InvalidateButton(FPressedButton);
  FPressedButton = cbNone;
}

// Shows the button as pressed and clicks it. Key repeat sends the same button again before the key
// is released; that is ignored unless the caller allows it, so holding "5" enters a single 5.
// Another key pressed meanwhile releases the first button and takes its place.
void TcxCustomCalculator::PressKeyButton(TcxCalcButtonKind AButton, bool AClickWhenAlreadyDown) {
  if (AButton == cbNone || (AButton == FPressedButton && !AClickWhenAlreadyDown)) return;
  if (AButton != FPressedButton) {
    ReleaseKeyButton();
    FPressedButton = AButton;
    FButtons[AButton].Down = true;
    InvalidateButton(AButton);
    // Paints the pressed look at once, before the click starts its work.
    if (HandleAllocated()) UpdateWindow(Handle());
  }
  ButtonClick(AButton);
}

void TcxCustomCalculator::KeyDown(uint16_t& Key, TShiftState Shift) {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::KeyDown(Key, Shift);
  if (alive) PressKeyButton(ButtonOfKey(Key, Shift), false);
}

void TcxCustomCalculator::KeyPress(char32_t& Key) {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::KeyPress(Key);
  if (!alive) return;
  // Characters 22 and 3 are what Ctrl+V and Ctrl+C type. Neither maps to a button, so the code
  // further down does nothing more with them.
  if (Key == 22)
    PasteFromClipboard();
  else if (Key == 3)
    CopyToClipboard();
  if (!alive) return;
  TcxCalcButtonKind b = ButtonOfChar(Key);
  // Backspace works on every character, so that holding it deletes repeatedly.
  PressKeyButton(b, b == cbBack);
}

// Any key release raises the pressed button, whichever key it was; after that the same key can
// click again.
void TcxCustomCalculator::KeyUp(uint16_t& Key, TShiftState Shift) {
  TObjectLink<TcxCustomCalculator> alive(this);
  inherited::KeyUp(Key, Shift);
  if (alive) ReleaseKeyButton();
}

// ==== the calculator editor ==============================================================================

namespace {

// The smallest and largest magnitudes a typed number may have (besides 0).
constexpr double kCalcEditMinMagnitude = 5.0E-324;
// Slightly below the largest double, about 1.797E308, so a number such as 1.75E308 is refused
// although a double could hold it.
constexpr double kCalcEditMaxMagnitude = 1.7E308;

String CalcEditStripThousands(const String& AText) {
  const String& thousands = FormatSettings().ThousandSeparator;
  return thousands.empty() ? AText : StringReplace(AText, thousands, "", TReplaceFlags{rfReplaceAll});
}

// Scientific notation without the zeros that end the mantissa (and without a separator left at its end).
String CalcEditTrimMantissa(const String& AText) {
  // Only the part before the exponent is shortened: "1.2300E+004" becomes "1.23E+004" and
  // "5.000E+010" becomes "5E+010". Without a separator the zeros are significant digits and stay.
  size_t e = AText.find_first_of("Ee");
  if (e == String::npos) return AText;
  String mantissa = AText.substr(0, e);
  const char separator = FormatSettings().DecimalSeparator;
  if (mantissa.find(separator) != String::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == separator) mantissa.pop_back();
  }
  return mantissa + AText.substr(e);
}

}  // namespace

// ---- the drop-down calculator ---------------------------------------------------------------------------

TcxPopupCalculator::TcxPopupCalculator(TComponent* AOwner) : TcxCustomCalculator(AOwner) {}

void TcxPopupCalculator::AfterConstruction() {
  inherited::AfterConstruction();
  SetIsPopup(true);
}

// Draws the buttons in the look of the editor's popup controls, and falls back to the standard
// painter while no editor is attached.
TcxCustomLookAndFeelPainterClass TcxPopupCalculator::GetButtonPainter() {
  if (FEdit) return FEdit->PopupControlsPainter();
  return inherited::GetButtonPainter();
}

String TcxPopupCalculator::GetDisplayText() { return FEdit ? FEdit->Text() : String(); }

void TcxPopupCalculator::SetDisplayText(const String& AText) {
  // The display is the editor's own text, so a change needs the editor's permission to edit. If
  // DoEditing refuses, the text stays as it was and the button has no visible effect.
  if (!FEdit || !FEdit->DoEditing() || !FEdit->InnerEdit()) return;
  FEdit->InnerEdit()->SetEditValue(Variant(AText));
  FEdit->SetModifiedAfterEnter(true);
}

// Handles the popup's own keys before the calculator sees them. Esc therefore closes the popup
// here, where the inherited mapping would clear the number. Setting Key to 0 marks a key as used.
void TcxPopupCalculator::KeyDown(uint16_t& Key, TShiftState Shift) {
  const bool alt = Shift.Contains(ssAlt);
  if (Key == VK_ESCAPE) {
    RequestClose();
    Key = 0;
    return;
  }
  if (Key == VK_INSERT && Shift.Contains(ssShift)) {
    PasteFromClipboard();
    Key = 0;
    return;
  }
  if (Key == VK_INSERT && Shift.Contains(ssCtrl)) {
    CopyToClipboard();
    Key = 0;
    return;
  }
  if (Key == VK_F4 || (alt && (Key == VK_UP || Key == VK_DOWN))) {
    RequestClose();
    Key = 0;
    return;
  }
  // Tab goes to the editor first, so that it can move on as if no popup were open; the calculator
  // gets the key only if the editor leaves it unused.
  if (Key == VK_TAB && FEdit) {
    FEdit->DoEditKeyDown(Key, Shift);
    if (Key == 0) return;
  }
  inherited::KeyDown(Key, Shift);
}

void TcxPopupCalculator::KeyPress(char32_t& Key) {
  TObjectLink<TcxPopupCalculator> alive(this);
  inherited::KeyPress(Key);
  if (!alive) return;
  if (Key == U'\r' || (Key == U'=' && FEdit && FEdit->ActiveProperties()->QuickClose())) RequestClose();
}

// ---- which settings were set ------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCalcEditPropertiesValues) {
  // The flag itself is not written to a form. Reading a stored Precision goes through the
  // properties' SetPrecision, which sets the flag again.
  prop("Precision", &TcxCalcEditPropertiesValues::Precision, &TcxCalcEditPropertiesValues::SetPrecision)
      .Stored(false);
}

// A source of another class is left to the inherited method. Otherwise the bracket joins the
// inherited flags and this one into a single update.
void TcxCalcEditPropertiesValues::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCalcEditPropertiesValues*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetPrecision(source->FPrecision);
}

void TcxCalcEditPropertiesValues::RestoreDefaults() {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::RestoreDefaults();
  SetPrecision(false);
}

void TcxCalcEditPropertiesValues::SetPrecision(bool Value) {
  if (FPrecision == Value) return;
  FPrecision = Value;
  Changed();
}

// ---- the properties ---------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCalcEditProperties) {
  prop("Alignment", &TcxCalcEditProperties::GetAlignment, &TcxCalcEditProperties::SetAlignment)
      .Stored(&TcxCalcEditProperties::IsAlignmentStored);
  prop("AssignedValues", &TcxCalcEditProperties::AssignedValues, &TcxCalcEditProperties::SetAssignedValues);
  prop("AutoSelect", &TcxCalcEditProperties::AutoSelect, &TcxCalcEditProperties::SetAutoSelect).Default(true);
  prop("BeepOnError", &TcxCalcEditProperties::BeepOnError, &TcxCalcEditProperties::SetBeepOnError).Default(true);
  prop("ButtonGlyph", &TcxCalcEditProperties::ButtonGlyph, &TcxCalcEditProperties::SetButtonGlyph);
  prop("DisplayFormat", &TcxCalcEditProperties::DisplayFormat, &TcxCalcEditProperties::SetDisplayFormat)
      .Stored(&TcxCalcEditProperties::IsDisplayFormatStored);
  prop("ImeMode", &TcxCalcEditProperties::ImeMode, &TcxCalcEditProperties::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxCalcEditProperties::ImeName, &TcxCalcEditProperties::SetImeName);
  prop("ImmediatePost", &TcxCalcEditProperties::ImmediatePost, &TcxCalcEditProperties::SetImmediatePost)
      .Default(false);
  prop("Precision", &TcxCalcEditProperties::GetPrecision, &TcxCalcEditProperties::SetPrecision)
      .Stored(&TcxCalcEditProperties::IsPrecisionStored);
  prop("ReadOnly", &TcxCalcEditProperties::GetReadOnly, &TcxCalcEditProperties::SetReadOnly)
      .Stored(&TcxCalcEditProperties::IsReadOnlyStored);
  prop("QuickClose", &TcxCalcEditProperties::QuickClose, &TcxCalcEditProperties::SetQuickClose).Default(false);
  prop("ScientificFormat", &TcxCalcEditProperties::ScientificFormat, &TcxCalcEditProperties::SetScientificFormat)
      .Default(false);
  prop("UseLeftAlignmentOnEditing", &TcxCalcEditProperties::UseLeftAlignmentOnEditing,
       &TcxCalcEditProperties::SetUseLeftAlignmentOnEditing)
      .Stored(&TcxCalcEditProperties::IsUseLeftAlignmentOnEditingStored);
  prop("UseThousandSeparator", &TcxCalcEditProperties::UseThousandSeparator,
       &TcxCalcEditProperties::SetUseThousandSeparator)
      .Default(false);
  prop("ValidateOnEnter", &TcxCalcEditProperties::ValidateOnEnter, &TcxCalcEditProperties::SetValidateOnEnter)
      .Default(false);
  event("OnChange", &TcxCalcEditProperties::OnChange, &TcxCalcEditProperties::OnChange);
  event("OnCloseUp", &TcxCalcEditProperties::OnCloseUp, &TcxCalcEditProperties::OnCloseUp);
  event("OnEditValueChanged", &TcxCalcEditProperties::OnEditValueChanged,
        &TcxCalcEditProperties::OnEditValueChanged);
  event("OnInitPopup", &TcxCalcEditProperties::OnInitPopup, &TcxCalcEditProperties::OnInitPopup);
  event("OnPopup", &TcxCalcEditProperties::OnPopup, &TcxCalcEditProperties::OnPopup);
  event("OnValidate", &TcxCalcEditProperties::OnValidate, &TcxCalcEditProperties::OnValidate);
}

TcxCustomCalcEditProperties::TcxCustomCalcEditProperties(TPersistent* AOwner)
    : TcxCustomPopupEditProperties(AOwner) {}

void TcxCustomCalcEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  // The calculator works out its own size from the font, so the user is not offered a way to
  // resize the popup.
  SetPopupSizeable(false);
  SetImmediateDropDown(false);
}

TClass TcxCustomCalcEditProperties::GetContainerClass() const { return TcxCalcEdit::StaticClass(); }

void TcxCustomCalcEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomCalcEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetBeepOnError(source->BeepOnError());
  // Copies whether the precision was set, not just its value. The flag is cleared first, and
  // SetPrecision raises it only if the source had it; copying the effective precision instead
  // would turn a default into a fixed setting.
  AssignedValues()->SetPrecision(false);
  if (source->AssignedValues()->Precision()) SetPrecision(source->FPrecision);
  SetQuickClose(source->QuickClose());
  SetScientificFormat(source->ScientificFormat());
  SetUseThousandSeparator(source->UseThousandSeparator());
}

// An explicitly set precision wins, then the one from the default values provider, then 15, the
// number of decimal digits a double reliably keeps. The result is limited to 0 to 15, so a setting
// of 20 is kept in the field but used as 15.
uint8_t TcxCustomCalcEditProperties::GetPrecision() const {
  int32_t precision;
  if (AssignedValues()->Precision())
    precision = FPrecision;
  else if (IcxEditDefaultValuesProvider* provider = DefaultValuesProvider())
    precision = provider->GetDefaultPrecision();
  else
    precision = 15;
  return static_cast<uint8_t>(std::clamp(precision, 0, 15));
}

void TcxCustomCalcEditProperties::SetPrecision(uint8_t Value) {
  // An equal value may be skipped only if the flag is already set. Assigning the number that the
  // field happens to hold must still turn a default into an explicit setting.
  if (AssignedValues()->Precision() && FPrecision == Value) return;
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  AssignedValues()->SetPrecision(true);
  FPrecision = Value;
}

void TcxCustomCalcEditProperties::SetBeepOnError(bool Value) {
  if (FCalcBeepOnError == Value) return;
  FCalcBeepOnError = Value;
  Changed();
}

void TcxCustomCalcEditProperties::SetQuickClose(bool Value) {
  if (FQuickClose == Value) return;
  FQuickClose = Value;
  Changed();
}

void TcxCustomCalcEditProperties::SetScientificFormat(bool Value) {
  if (FScientificFormat == Value) return;
  FScientificFormat = Value;
  Changed();
}

void TcxCustomCalcEditProperties::SetUseThousandSeparator(bool Value) {
  if (FUseThousandSeparator == Value) return;
  FUseThousandSeparator = Value;
  Changed();
}

// Accepts text with or without thousand separators. Zero passes by its own test, since it lies
// below the smallest magnitude; infinity and values that are not a number fail the range test. On
// failure AValue is 0, not left unchanged.
bool TcxCustomCalcEditProperties::TextToNumber(const String& AText, double& AValue) const {
  double value = 0;
  if (TextToFloat(CalcEditStripThousands(AText), value)) {
    double magnitude = std::fabs(value);
    if (value == 0 || (magnitude >= kCalcEditMinMagnitude && magnitude <= kCalcEditMaxMagnitude)) {
      AValue = value;
      return true;
    }
  }
  AValue = 0;
  return false;
}

// Scientific format takes precedence, so thousand separators appear only in the general one. With
// "," as separator 1234567.5 reads "1,234,567.5".
String TcxCustomCalcEditProperties::NumberToText(double AValue) {
  // A negated zero reads "0", not "-0".
  if (AValue == 0) AValue = 0;
  String text = FloatToStrF(AValue, FScientificFormat ? ffExponent : ffGeneral, GetPrecision(), 0);
  if (FScientificFormat)
    text = CalcEditTrimMantissa(text);
  else if (FUseThousandSeparator)
    text = InsertThousandSeparators(text);
  return text;
}

// Null, numbers, empty text and text that converts directly need no change. Thousand separators
// are not removed here, so text that contains them does not pass as it is.
bool TcxCustomCalcEditProperties::IsEditValueValidAsIs(const Variant& AEditValue, bool AEditFocused) {
  (void)AEditFocused;
  if (VarIsNull(AEditValue) || VarIsNumeric(AEditValue)) return true;
  if (VarIsStr(AEditValue)) {
    String text = VarToStr(AEditValue);
    double value = 0;
    return text.empty() || TextToFloat(text, value);
  }
  return false;
}

void TcxCustomCalcEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                        bool AEditFocused) {
  if (VarIsNull(AEditValue) || VarIsEmpty(AEditValue) || (VarIsStr(AEditValue) && VarToStr(AEditValue).empty())) {
    ADisplayValue = Variant(String());
    return;
  }
  double value = 0;
  if (VarIsNumeric(AEditValue)) {
    value = AEditValue.AsDouble();
  } else if (!VarIsStr(AEditValue) || !TextToNumber(VarToStr(AEditValue), value)) {
    // A text that is no number (the data's own display text) is shown as it stands.
    ADisplayValue = Variant(VarToStr(AEditValue));
    return;
  }
  String format = DisplayFormat();
  // The display format applies only while the editor is not focused, since its result may hold
  // literal text that could not be edited as a number. With the format "0.00", 1234.5 shows as
  // "1234.50" and turns into "1234.5" on entry.
  if (AEditFocused || format.empty())
    ADisplayValue = Variant(NumberToText(value));
  else
    ADisplayValue = Variant(FormatFloat(format, value));
}

void TcxCustomCalcEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                    IcxEditValidationSite* AEdit, bool& AError) {
  AError = false;
  inherited::CheckDisplayValue(ADisplayValue, AErrorText, AEdit, AError);
}

int32_t TcxCustomCalcEditProperties::GetEditValueSource(bool AEditFocused) const {
  // While editing, or with a display format set on these properties, the value itself is the
  // source. Only otherwise can the provider's own display format lead to the answer 1.
  if (AEditFocused || AssignedValues()->DisplayFormat()) return 0;
  IcxEditDefaultValuesProvider* provider = DefaultValuesProvider();
  return provider && provider->HasDisplayFormat(true) ? 1 : 0;
}

// ---- the editor -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCalcEdit) {
  prop("AutoSize", &TcxCalcEdit::AutoSize, &TcxCalcEdit::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxCalcEdit::BeepOnEnter, &TcxCalcEdit::SetBeepOnEnter).Default(true);
  prop("Properties", &TcxCalcEdit::Properties, &TcxCalcEdit::SetProperties);
  prop("Style", &TcxCalcEdit::Style, &TcxCalcEdit::SetStyle);
  prop("StyleDisabled", &TcxCalcEdit::StyleDisabled, &TcxCalcEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxCalcEdit::StyleFocused, &TcxCalcEdit::SetStyleFocused);
  prop("StyleHot", &TcxCalcEdit::StyleHot, &TcxCalcEdit::SetStyleHot);
  prop("Value", &TcxCalcEdit::Value, &TcxCalcEdit::SetValue).Stored(false);
  event("OnEditing", &TcxCalcEdit::OnEditing, &TcxCalcEdit::OnEditing);
  prop("EditValue", &TcxCalcEdit::EditValue, &TcxCalcEdit::SetEditValue).Stored(&TcxCalcEdit::IsEditValueStored);
  prop("DragKind", &TcxCalcEdit::DragKind, &TcxCalcEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxCalcEdit::ImeMode, &TcxCalcEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxCalcEdit::ImeName, &TcxCalcEdit::SetImeName);
  prop("BiDiMode", &TcxCalcEdit::BiDiMode, &TcxCalcEdit::SetBiDiMode).Stored(&TcxCalcEdit::IsBiDiModeStored);
  prop("ParentBiDiMode", &TcxCalcEdit::ParentBiDiMode, &TcxCalcEdit::SetParentBiDiMode).Default(true);
  event("OnEndDock", &TcxCalcEdit::OnEndDock, &TcxCalcEdit::OnEndDock);
  event("OnStartDock", &TcxCalcEdit::OnStartDock, &TcxCalcEdit::OnStartDock);
}

TcxCustomCalcEdit::TcxCustomCalcEdit(TComponent* AOwner) : TcxCustomPopupEdit(AOwner) {}

// The calculator goes first, while the drop-down it lives in still exists.
void TcxCustomCalcEdit::BeforeDestruction() {
  // The field is emptied before the calculator is freed, so code that runs during its destruction
  // finds no calculator. The hook and the link back to the editor are cut for the same reason: the
  // hook captures this editor.
  if (TcxPopupCalculator* calculator = std::exchange(FCalculator, nullptr)) {
    calculator->OnHidePopup = TNotifyEvent();
    calculator->SetEdit(nullptr);
    calculator->Free();
  }
  inherited::BeforeDestruction();
}

void TcxCustomCalcEdit::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Covers a calculator that is freed by someone else, so the editor does not keep a dangling
  // pointer.
  if (Operation == opRemove && AComponent == FCalculator) FCalculator = nullptr;
}

void TcxCustomCalcEdit::InitializeEdit() {
  inherited::InitializeEdit();
  // A new calculator editor holds 0, not Null.
  SetValue(0);
  // The value is set on each call, but the calculator is created only once. The editor owns it,
  // and it joins the popup window only if that already exists.
  if (FCalculator) return;
  FCalculator = New<TcxPopupCalculator>(this);
  if (PopupWindow()) FCalculator->SetParent(PopupWindow());
  FCalculator->SetEdit(this);
  FCalculator->SetAutoFontSize(false);
  FCalculator->OnHidePopup = TNotifyEvent([this](TObject*) {
    if (PopupWindow()) PopupWindow()->CloseUp(false);
  });
  SetCalculatorAsPopupControl();
}

void TcxCustomCalcEdit::SetCalculatorAsPopupControl() {
  TcxCustomCalcEditProperties* properties = ActiveProperties();
  // Called from several places because the active properties can become a different object, which
  // then has to learn of the calculator. Setting the control may report a change that leads back
  // here; this test ends the recursion.
  if (properties->PopupControl() == FCalculator) return;
  properties->BeginUpdate();
  EndOnExit update([&] { properties->EndUpdate(false); });
  properties->SetPopupControl(FCalculator);
}

// Reads the number from the shown text rather than from the stored edit value. Empty or unreadable
// text gives 0, so a Null editor cannot be told from one that holds 0.
double TcxCustomCalcEdit::Value() {
  // The shown text may hold thousand separators, which the plain conversion does not read.
  double value = 0;
  if (!TextToFloat(Trim(CalcEditStripThousands(Text())), value)) return 0;
  return value;
}

void TcxCustomCalcEdit::SetValue(double AValue) { ApplyEditValue(Variant(AValue)); }

// Prefers the look set for popup controls; without one, the calculator follows the editor's
// current style.
TcxCustomLookAndFeelPainterClass TcxCustomCalcEdit::PopupControlsPainter() {
  if (TcxEditPopupControlLookAndFeel* lookAndFeel = PopupControlsLookAndFeel()) return lookAndFeel->GetPainterClass();
  return GetCurrentEditStyle()->LookAndFeel()->GetPainterClass();
}

void TcxCustomCalcEdit::CreatePopupWindow() {
  inherited::CreatePopupWindow();
  // The calculator is worked in place: showing it runs no modal loop.
  if (PopupWindow()) PopupWindow()->SetIsModal(false);
}

// With a read-only editor or no data available, the calculator would have nothing it may change,
// so it does not open.
bool TcxCustomCalcEdit::CanDropDown() {
  return !ActiveProperties()->ReadOnly() && DataBinding()->IsDataAvailable();
}

void TcxCustomCalcEdit::DoInitPopup() {
  inherited::DoInitPopup();
  SetCalculatorAsPopupControl();
}

void TcxCustomCalcEdit::SetupPopupWindow() {
  inherited::SetupPopupWindow();
  if (!FCalculator) return;
  FCalculator->HandleNeeded();
  // The calculator takes the font the editor shows at this moment, so the sizes of its buttons
  // match the text beside them on each opening.
  FCalculator->Font()->Assign(GetCurrentEditStyle()->GetVisibleFont());
  // The buttons follow the font's height; laying them out again also starts with an empty memory and no
  // pending operation.
  FCalculator->FontChanged();
}

void TcxCustomCalcEdit::PopupWindowShowed(TObject* Sender) {
  inherited::PopupWindowShowed(Sender);
  if (FCalculator) FCalculator->ResetPressedButton();
}

void TcxCustomCalcEdit::PopupWindowClosed(TObject* Sender) {
  // The error word lives in the editor's text while the calculator is open. It is replaced by 0
  // before the selection is made and the inherited closing runs, so neither sees it.
  if (Text() == TranslateString(cxSCalcError)) ApplyEditValue(Variant(int32_t(0)));
  if (ActiveProperties()->AutoSelect())
    SelectAll();
  else
    SetSelLength(Utf8Length(Text()));
  inherited::PopupWindowClosed(Sender);
}

void TcxCustomCalcEdit::PropertiesChanged(TObject* Sender) {
  TcxCustomCalcEditProperties* properties = ActiveProperties();
  // A change of the display format alone has no bearing on the calculator and is not passed on.
  if (properties->IsDisplayFormatChanging()) return;
  inherited::PropertiesChanged(Sender);
  if (!InnerEdit() || !FCalculator) return;
  // Fetched again because the inherited handling may have put other properties in force. The
  // calculator receives the effective precision, and its own MaxDigits raises a value below 2 to
  // 2.
  properties = ActiveProperties();
  FCalculator->SetBeepOnError(properties->BeepOnError());
  FCalculator->SetPrecision(properties->Precision());
  SetCalculatorAsPopupControl();
}

bool TcxCustomCalcEdit::IsValidChar(char32_t AChar) {
  const char separator = FormatSettings().DecimalSeparator;
  const bool candidate = (AChar >= U'0' && AChar <= U'9') || AChar == U'+' || AChar == U'-' || AChar == U'e' ||
                         AChar == U'E' || AChar == static_cast<char32_t>(static_cast<unsigned char>(separator));
  if (!candidate) return false;
  // Tries the key out on a copy: the selection is removed, the character is put at the caret and
  // the whole must read as a number. With "1.5" and the caret at the end, "2" gives "1.52" and
  // passes, while a second "." gives "1.5." and is refused. Working in code points keeps the caret
  // position right when characters take several bytes.
  std::u32string text = Utf8ToCodePoints(Text());
  const int32_t length = static_cast<int32_t>(text.size());
  const int32_t start = std::clamp(SelStart(), 0, length);
  const int32_t count = std::clamp(SelLength(), 0, length - start);
  text.erase(static_cast<size_t>(start), static_cast<size_t>(count));
  // A minus sign alone is not yet a number, so it would fail the test below, and a negative number
  // could not be started in an empty field.
  if (AChar == U'-' && text.empty()) return true;
  text.insert(text.begin() + start, AChar);
  double value = 0;
  return ActiveProperties()->TextToNumber(Utf8FromCodePoints(text), value);
}

void TcxCustomCalcEdit::KeyPress(char32_t& Key) {
  // Replaced before the check, so either key types the locale's decimal separator.
  if (Key == U'.' || Key == U',') Key = static_cast<unsigned char>(FormatSettings().DecimalSeparator);
  // Control characters such as Backspace lie below 32 and skip the check. A refused key is set to
  // 0 and does not reach the inherited handling.
  if (Key >= 32 && !IsValidChar(Key)) {
    Key = 0;
    if (ActiveProperties()->BeepOnError()) MessageBeep(0);
    return;
  }
  inherited::KeyPress(Key);
}

void TcxCustomCalcEdit::PasteFromClipboard() {
  // Pasting goes through the calculator, so the editor follows the same rules: the currency sign
  // is removed and unreadable text becomes 0. DoEditing is asked first, as the paste changes the
  // value.
  if (DoEditing() && FCalculator) FCalculator->PasteFromClipboard();
}

// The way back from text to value. Separators are removed only if the properties use them, and
// text that is empty or no number gives Null rather than 0.
void TcxCustomCalcEdit::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  TcxCustomCalcEditProperties* properties = ActiveProperties();
  String text = VarToStr(ADisplayValue);
  if (properties->IsThousandSeparatorUsed()) text = CalcEditStripThousands(text);
  text = Trim(text);
  double value = 0;
  if (text.empty() || !TextToFloat(text, value))
    AEditValue = Null();
  else
    AEditValue = Variant(value);
}

void TcxCustomCalcEdit::FormatChanged() { DataBinding()->UpdateDisplayValue(); }

void TcxCustomCalcEdit::DoEnter() {
  // The text is rebuilt from the value before the inherited entry handling, so that handling
  // starts from the current number.
  RefreshDisplayFromEditValue();
  inherited::DoEnter();
}

void TcxCustomCalcEdit::DoExit() {
  TObjectLink<TcxCustomCalcEdit> alive(this);
  inherited::DoExit();
  // Once the focus has gone, the text is built again so that the display format applies. The link
  // guards against an exit handler that frees the editor.
  if (alive) DataBinding()->UpdateDisplayValue();
}

namespace {
void StartCalcEdit() {
  // Offers the calculator properties as an edit kind under its display name; the class
  // registration after it lets a form reader create the editor by name.
  GetRegisteredEditProperties()->Register(TcxCalcEditProperties::StaticClass(), cxSEditRepositoryCalcItem);
  RegisterClasses({TcxCalcEdit::StaticClass()});
}
void FinishCalcEdit() { UnRegisterClasses({TcxCalcEdit::StaticClass()}); }
}  // namespace

// Lists the popup edit unit as a prerequisite, because the editor and its properties derive from
// the classes there.
constinit const TUnit cxCalcUnit{"cxCalc", {&cxPopupEditUnit}, &StartCalcEdit, &FinishCalcEdit};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomCalculator)
RTL_DEFINE_CLASS(TcxPopupCalculator)
RTL_DEFINE_CLASS(TcxCalcEditPropertiesValues)
RTL_DEFINE_CLASS(TcxCustomCalcEditProperties)
RTL_DEFINE_CLASS(TcxCalcEditProperties)
RTL_DEFINE_CLASS(TcxCustomCalcEdit)
RTL_DEFINE_CLASS(TcxCalcEdit)
