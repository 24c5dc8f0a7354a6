// The date editor on the headless screen with real messages and a fixed clock (5 February 2008, a
// Tuesday, 10:30): defaults and registration, the mask by regional format, typed texts (smart keywords,
// the three DateOnError answers), the kept time of day, value bounds, the display conversion, and the
// popup calendar dropped by button and keys, picked from by mouse and keys, and left with Escape.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/Clock.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "rtl/Variants.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "ui/editors/cxFormats.h"
#include "winapi/Headless.h"
#include "winapi/UxTheme.h"

namespace dateedit_test {

// NullDate is tested first because formatting it would print it as some ordinary day, and the
// tables could not tell "no date" from a real one.
String DateEditText(TDateTime d) { return d == NullDate ? String("null") : FormatDateTime("yyyy-mm-dd hh:nn", d); }

class DateEditTest : public ::testing::Test {
protected:
  // The order matters: the screen and the clock come first, the regional formats next, then the
  // units that read them, and the form last.
  void SetUp() override {
    headless::Init(800, 600);
    // A date is a whole number of days and the time of day a fraction, so the two are added.
    // Keywords such as "сегодня" depend on this moment.
    Clock().SetNow(EncodeDate(2008, 2, 5) + EncodeTime(10, 30, 0, 0));
    SetFormatSettings(TFormatSettings::Russian());  // the units start with these formats
    units_test::StartCaseUnits();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(40, 40, 600, 420);
    Form->Show();
    // Refused input ends as an exception in message handling, not in the test's own calls. The
    // handler collects the texts in Errors, which grows until a test clears it.
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Errors.push_back(E->Message()); });
    // A second control gives the focus somewhere to go, so that a test can make the date editor
    // lose it.
    Other = New<TEdit>(Form);
    Other->SetBounds(300, 300, 100, 21);
    Other->SetParent(Form);
    Idle();
  }
  // The handler captures the fixture, so it is removed before anything else is taken down.
  void TearDown() override {
    Application->OnException = TExceptionEvent();
    winapi::SetThemeActive(false);
    units_test::FinishCaseUnits();
    headless::Shutdown();
    SetFormatSettings(TFormatSettings::Russian());  // the next case's units start from the program's formats
  }
  // The cast is to a reference, so it throws if the current clock is not the test clock.
  static TTestClock& Clock() { return dynamic_cast<TTestClock&>(CurrentClock()); }
  // Changing the settings is not enough: the format controller has to be told, so that the masks
  // read from it afterwards follow the new formats.
  static void UseLocale(const TFormatSettings& fs) {
    SetFormatSettings(fs);
    GetFormatController()->FormatSettingsChanged();
  }
  static void Idle() {
    Application->ProcessMessages();
    headless::RunUntilIdle();
  }
  // The kind is set before the editor gets its parent, so it first appears with the formats and
  // mask of that kind.
  TcxDateEdit* Make(TcxCalendarKind AKind = ckDate) {
    auto* edit = New<TcxDateEdit>(Form);
    edit->Properties()->SetKind(AKind);
    edit->SetBounds(20, 20, 160, 21);
    edit->SetParent(Form);
    Idle();
    return edit;
  }
  static void Focus(TWinControl* c) {
    c->SetFocus();
    Idle();
  }
  // The modifiers stay down while the key is pressed and are released before the messages run out,
  // so no key remains held for the next call.
  static void Key(int vk, const std::vector<int>& mods = {}) {
    for (int m : mods) headless::KeyDown(m);
    headless::KeyPress(vk);
    for (int m : mods) headless::KeyUp(m);
    Idle();
  }
  static void Type(const char* text) {
    headless::TypeText(text);
    Idle();
  }
  // Replaces the whole text by typing and confirms it with Enter.
  void Enter(TcxDateEdit* edit, const char* text) {
    Focus(edit);
    // Selecting and deleting first means that an empty text leaves the editor empty, which is how
    // the tables enter "no date". Return then makes the editor check the text, and a refusal shows
    // up in Errors.
    edit->SelectAll();
    Key(VK_DELETE);
    Type(text);
    Key(VK_RETURN);
  }
  // Reads the inner edit, so mask blanks and literals are part of the result.
  static String Shown(TcxDateEdit* edit) { return edit->InnerText(); }
  // The point is in the control's client area and is converted once, before the click. Waiting
  // between the steps lets each mouse message take effect before the next, for example when a
  // press closes or opens a popup.
  void ClickAt(TControl* c, POINT p) {
    POINT s = c->ClientToScreen(p);
    headless::MouseMove(s.x, s.y);
    Idle();
    headless::MouseDown();
    Idle();
    headless::MouseUp();
    Idle();
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  TForm* Form = nullptr;
  TEdit* Other = nullptr;
  std::vector<String> Errors;
};

// ---- settings ----------------------------------------------------------------------------------------------

TEST_F(DateEditTest, DefaultsFollowKindUntilAssignedAndRegistration) {
  TcxRegisteredClasses* reg = GetRegisteredEditProperties();
  int32_t i = reg->IndexOfClass(TcxDateEditProperties::StaticClass());
  ASSERT_GE(i, 0);
  // The description holds the short name and the explanation in one string, split by a bar.
  EXPECT_EQ(reg->Descriptions(i), "DateEdit|Represents an edit control with a dropdown calendar");

  TcxDateEdit* edit = Make();
  TcxDateEditProperties* p = edit->Properties();
  EXPECT_TRUE(p->ArrowsForYear());
  EXPECT_EQ(p->DateOnError(), deNoChange);
  EXPECT_EQ(p->Kind(), ckDate);
  EXPECT_TRUE(p->SaveTime());
  EXPECT_TRUE(p->ShowTime());
  EXPECT_TRUE(p->YearsInMonthList());
  EXPECT_TRUE(p->CaseInsensitive());
  EXPECT_FALSE(p->ImmediateDropDown());
  EXPECT_FALSE(p->PopupSizeable());
  EXPECT_EQ(p->DateButtons(), (TDateButtons{btnClear, btnToday}));
  EXPECT_EQ(p->InputKind(), ikRegExpr);
  // Neither value was assigned yet, so both follow the kind: Today becomes Now, and the regular
  // expression becomes a standard mask. Derived values report that they need no storing.
  p->SetKind(ckDateTime);
  EXPECT_EQ(p->DateButtons(), (TDateButtons{btnClear, btnNow}));
  EXPECT_EQ(p->InputKind(), ikMask);
  EXPECT_FALSE(p->IsDateButtonsStored());
  EXPECT_FALSE(p->IsInputKindStored());

  // Set once, a value no longer follows Kind; RestoreDefaults forgets it.
  p->SetInputKind(ikStandard);
  p->SetDateButtons(TDateButtons{btnToday});
  p->SetKind(ckDate);
  EXPECT_EQ(p->InputKind(), ikStandard);
  EXPECT_EQ(p->DateButtons(), TDateButtons{btnToday});
  EXPECT_TRUE(p->IsInputKindStored());
  auto* copy = New<TcxDateEditProperties>(nullptr);
  // Assign carries over the fact that a value was set as well as the value, so the copy does not
  // fall back to the defaults of its kind.
  copy->Assign(p);
  EXPECT_EQ(copy->InputKind(), ikStandard);
  EXPECT_TRUE(copy->IsDateButtonsStored());
  copy->Free();
  p->AssignedValues()->RestoreDefaults();
  EXPECT_EQ(p->InputKind(), ikRegExpr);
  EXPECT_EQ(p->DateButtons(), (TDateButtons{btnClear, btnToday}));
}

TEST_F(DateEditTest, MaskFollowsInputKindKindAndTheRegionalFormat) {
  struct MaskCase {
    bool english;
    TcxCalendarKind kind;
    TcxInputKind input;
  };
  const MaskCase cases[] = {
      {false, ckDate, ikRegExpr}, {false, ckDateTime, ikRegExpr}, {false, ckDate, ikMask},
      {false, ckDateTime, ikMask}, {true, ckDate, ikRegExpr},     {true, ckDateTime, ikMask},
      {false, ckDate, ikStandard},
  };
  TcxDateEdit* edit = Make();
  TcxDateEditProperties* p = edit->Properties();
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.english << " kind " << int(c.kind) << " input " << int(c.input));
    // The locale changes while the editor exists, so the loop also checks that an existing mask is
    // rebuilt. Kind and input are both set in each round, and nothing depends on the round before.
    UseLocale(c.english ? TFormatSettings::English() : TFormatSettings::Russian());
    p->SetKind(c.kind);
    p->SetInputKind(c.input);
    TcxFormatController* fc = GetFormatController();
    const bool dt = c.kind == ckDateTime;
    switch (c.input) {
      case ikRegExpr:
        EXPECT_EQ(p->MaskKind(), emkRegExprEx);
        // The expected mask is taken from the controller under the same locale, so the table tests
        // which mask is chosen and not how it is spelled.
        EXPECT_EQ(p->EditMask(), dt ? fc->DateTimeRegExprMask() : fc->DateRegExprMask());
        break;
      case ikMask:
        EXPECT_EQ(p->MaskKind(), emkStandard);
        EXPECT_EQ(p->EditMask(), dt ? fc->DateTimeStandardMask() : fc->DateStandardMask());
        break;
      case ikStandard:
        EXPECT_FALSE(p->IsMasked());
        break;
    }
  }
  // The Russian date mask: the dots of "dd.mm.yyyy" are literal text.
  UseLocale(TFormatSettings::Russian());
  p->SetKind(ckDate);
  p->SetInputKind(ikMask);
  // The blank character at the end of the mask is a space, which gives the two, two and four
  // spaces around the dots in the next check.
  EXPECT_EQ(p->EditMask(), "!99\\.99\\.9999;1; ");
  Focus(edit);
  EXPECT_EQ(Shown(edit), "  .  .    ");
  // Eight digits fill the places in turn and skip the dots: 05 is the day, 03 the month, 2010 the
  // year.
  Type("05032010");
  Key(VK_RETURN);
  EXPECT_EQ(DateEditText(edit->Date()), "2010-03-05 00:00");
}

// ---- typed texts ---------------------------------------------------------------------------------------------

TEST_F(DateEditTest, SmartInputTable) {
  // Weekday names look forward and count today: on Tuesday the 5th "Вторник" stays on the 5th,
  // while "Понедельник" goes six days on to the 11th. The ordinals count within the current week
  // from Sunday the 3rd, so the first is the 3rd and the seventh the 9th. An offset is added in
  // days, 5 + 3 = 8, and one that is not a number, as in "+x", is ignored.
  struct InputCase {
    const char* text;
    TDateOnError onError;
    const char* date;  // "null" for no date, "" for a rejected text (the value stays)
  };
  // Tuesday 5 February 2008, 10:30; the editor starts at 01.01.2001.
  const InputCase cases[] = {
      {"05.03.2010", deNoChange, "2010-03-05 00:00"},
      {"5.3.2010", deNoChange, "2010-03-05 00:00"},
      {"сегодня", deNoChange, "2008-02-05 00:00"},
      {"СЕГОДНЯ", deNoChange, "2008-02-05 00:00"},
      {"сегодня+3", deNoChange, "2008-02-08 00:00"},
      {"сегодня - 3", deNoChange, "2008-02-02 00:00"},
      {"сегодня+x", deNoChange, "2008-02-05 00:00"},
      {"вчера", deNoChange, "2008-02-04 00:00"},
      {"завтра", deNoChange, "2008-02-06 00:00"},
      {"Понедельник", deNoChange, "2008-02-11 00:00"},
      {"Вторник", deNoChange, "2008-02-05 00:00"},
      {"первый", deNoChange, "2008-02-03 00:00"},
      {"седьмой", deNoChange, "2008-02-09 00:00"},
      {"bom", deNoChange, "2008-02-01 00:00"},
      {"eom", deNoChange, "2008-02-29 00:00"},
      {"abc", deNoChange, ""},
      {"31.02.2008", deNoChange, ""},
      {"abc", deToday, "2008-02-05 00:00"},
      {"abc", deNull, "null"},
      {"", deNoChange, "null"},
  };
  TcxDateEdit* edit = Make();
  // Without a mask any text can be typed, so bad texts such as "abc" reach the validation instead
  // of being stopped at the keyboard.
  edit->Properties()->SetInputKind(ikStandard);
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.text);
    edit->Properties()->SetDateOnError(c.onError);
    // No time is kept, so results are expected at midnight. The date is then reset, which gives a
    // rejected text a known value to fall back to.
    edit->Properties()->SetSaveTime(false);
    edit->SetDate(EncodeDate(2001, 1, 1));
    Errors.clear();
    Enter(edit, c.text);
    // Tests the first character: the empty string marks a text to be rejected, while "null" is not
    // empty and is compared like a date.
    if (*c.date) {
      EXPECT_TRUE(Errors.empty());
      EXPECT_EQ(DateEditText(edit->Date()), c.date);
    } else {
      ASSERT_EQ(Errors.size(), 1u);
      EXPECT_EQ(Errors[0], "Неверная дата");
      EXPECT_EQ(DateEditText(edit->Date()), "2001-01-01 00:00");
      EXPECT_EQ(Shown(edit), "01.01.2001");  // the previous text is back
    }
    // Moving the focus away ends this round's editing, so that the next case enters the editor
    // afresh.
    Focus(Other);
  }
}

TEST_F(DateEditTest, KeywordsPassTheRegularExpressionMask) {
  TcxDateEdit* edit = Make();
  ASSERT_EQ(edit->Properties()->InputKind(), ikRegExpr);
  // Tomorrow is the 6th, and two more days give the 8th. The mask must let the letters and the
  // plus sign through.
  Enter(edit, "завтра+2");
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(DateEditText(edit->Date()), "2008-02-08 00:00");
  // Typed without dots, the text is read as day 01, month 02, year 2003.
  Enter(edit, "01022003");
  EXPECT_EQ(DateEditText(edit->Date()), "2003-02-01 00:00");
  // The dots the mask inserts by itself may be typed too.
  Enter(edit, "11.03.2010");
  EXPECT_EQ(DateEditText(edit->Date()), "2010-03-11 00:00");
  Focus(Other);
  EXPECT_EQ(edit->Text(), "11.03.2010");
}

TEST_F(DateEditTest, OnValidateHandlerDecidesInsteadOfDateOnError) {
  TcxDateEdit* edit = Make();
  edit->Properties()->SetInputKind(ikStandard);
  edit->Properties()->SetDateOnError(deNull);
  edit->Properties()->OnValidate =
      TcxEditValidateEvent([](TObject*, Variant& AValue, String& AText, bool& AError) {
        // The handler gets the value before it has become a date, so it can compare the raw text.
        // AError rejects it and AText becomes the error message.
        if (VarToStr(AValue) == "abc") {
          AError = true;
          AText = "нет такой даты";
        }
      });
  edit->SetDate(EncodeDate(2001, 1, 1));
  Enter(edit, "abc");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "нет такой даты");
  // DateOnError is deNull here, so a cleared date would mean that the setting had overruled the
  // handler. The old date must remain.
  EXPECT_EQ(DateEditText(edit->Date()), "2001-01-01 00:00");
}

// ---- the kept time of day ------------------------------------------------------------------------------------

TEST_F(DateEditTest, SaveTimeTable) {
  // The typed text carries no time, so any 14:30 in the result comes from the value set just
  // before it, and midnight shows that nothing was kept.
  struct SaveTimeCase {
    bool saveTime;
    const char* typed;  // through the regular-expression mask, which puts in the dots itself
    const char* date;
  };
  const SaveTimeCase cases[] = {
      {true, "11032010", "2010-03-11 14:30"},  // a new day keeps the time of day
      {false, "11032010", "2010-03-11 00:00"},
      {true, "", "null"},  // cleared: no date, not 14:30 on day 0
      {false, "", "null"},
      {true, "сегодня", "2008-02-05 14:30"},
  };
  TcxDateEdit* edit = Make();
  for (const SaveTimeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.saveTime << " '" << c.typed << "'");
    edit->Properties()->SetSaveTime(c.saveTime);
    edit->SetDate(EncodeDate(2010, 3, 10) + EncodeTime(14, 30, 0, 0));
    // With SaveTime off, SetDate itself already drops the time part: 14:30 goes in and 00:00 comes
    // out.
    EXPECT_EQ(DateEditText(edit->Date()), c.saveTime ? "2010-03-10 14:30" : "2010-03-10 00:00");
    Enter(edit, c.typed);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(DateEditText(edit->Date()), c.date);
    if (String(c.date) == "null") {
      EXPECT_TRUE(VarIsNull(edit->EditValue()));
      // Clearing the editor also resets the kept time, so a later date cannot pick up 14:30 again.
      EXPECT_EQ(edit->SavedTime(), 0.0);
    }
    Focus(Other);
  }
  // A date without a time of day set by code takes the kept time; Null forgets it.
  edit->Properties()->SetSaveTime(true);
  // The new 09:15 replaces the kept time. The next date has no fraction of its own and therefore
  // becomes 2011-04-01 09:15.
  edit->SetDate(EncodeDate(2010, 3, 10) + EncodeTime(9, 15, 0, 0));
  edit->SetDate(EncodeDate(2011, 4, 1));
  EXPECT_EQ(DateEditText(edit->Date()), "2011-04-01 09:15");
  edit->SetDate(NullDate);
  EXPECT_TRUE(VarIsNull(edit->EditValue()));
  // The same date as before now stays at midnight, because the Null in between dropped the 09:15.
  edit->SetDate(EncodeDate(2011, 4, 1));
  EXPECT_EQ(DateEditText(edit->Date()), "2011-04-01 00:00");
}

// ---- bounds --------------------------------------------------------------------------------------------------

TEST_F(DateEditTest, ValueBounds) {
  // A bound of 0 means none on that side. When the lower bound is later than the upper one both
  // are ignored, so 1990 and 2020 pass with 2010 and 2000 swapped.
  struct BoundsCase {
    TDateTime minDate, maxDate;
    const char* typed;  // the regular-expression mask puts in the dots
    bool accepted;
  };
  const TDateTime y2000 = EncodeDate(2000, 1, 1), y2010 = EncodeDate(2010, 1, 1);
  const BoundsCase cases[] = {
      {y2000, 0, "01011990", false}, {y2000, 0, "01012020", true},   // only a lower bound
      {0, y2010, "01012020", false}, {0, y2010, "01011990", true},   // only an upper bound
      {y2000, y2010, "01012005", true}, {y2000, y2010, "01012011", false},
      {y2010, y2000, "01011990", true}, {y2010, y2000, "01012020", true},  // out of order: none
  };
  TcxDateEdit* edit = Make();
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minDate << ".." << c.maxDate << " " << c.typed);
    edit->Properties()->SetMinDate(c.minDate);
    edit->Properties()->SetMaxDate(c.maxDate);
    // A fixed starting date inside the ordered ranges shows whether a rejected entry left the
    // value alone.
    edit->SetDate(EncodeDate(2005, 6, 6));
    Errors.clear();
    Enter(edit, c.typed);
    if (c.accepted) {
      EXPECT_TRUE(Errors.empty());
      // The format matches the way the digits were typed, so the date can be compared with the
      // input directly: 01012020 has to come back as 01012020.
      EXPECT_EQ(FormatDateTime("ddmmyyyy", edit->Date()), c.typed);
    } else {
      ASSERT_EQ(Errors.size(), 1u);
      EXPECT_EQ(Errors[0], "Значение выходит за допустимые границы");
      EXPECT_EQ(DateEditText(edit->Date()), "2005-06-06 00:00");
      EXPECT_EQ(Shown(edit), "06.06.2005");
    }
    Focus(Other);
  }
  // Clamping pulls a date back inside the bounds in force.
  edit->Properties()->SetMinDate(y2000);
  // Setting 0 takes the upper bound away again, which leaves 1 January 2000 as the one limit in
  // force.
  edit->Properties()->SetMaxDate(0);
  edit->SetDate(EncodeDate(1990, 1, 1));
  edit->ClampToValueBounds();
  EXPECT_EQ(DateEditText(edit->Date()), "2000-01-01 00:00");
}

// ---- display -------------------------------------------------------------------------------------------------

TEST_F(DateEditTest, DisplayTexts) {
  TcxDateEdit* edit = Make();
  TcxDateEditProperties* p = edit->Properties();
  const TDateTime d = EncodeDate(2010, 3, 10) + EncodeTime(14, 30, 0, 0);
  // ShowTime matters for the plain date kind. The date-time kind shows the time even when the flag
  // is off, as the last case checks.
  struct DisplayCase {
    TcxCalendarKind kind;
    bool showTime;
    const char* text;
  };
  const DisplayCase cases[] = {
      {ckDate, true, "10.03.2010 14:30:00"},
      {ckDate, false, "10.03.2010"},
      {ckDateTime, false, "10.03.2010 14:30:00"},
  };
  for (const DisplayCase& c : cases) {
    p->SetKind(c.kind);
    p->SetShowTime(c.showTime);
    // The display text is UTF-16, so it is converted before it is compared with the UTF-8
    // literals.
    EXPECT_EQ(String(Utf16ToUtf8(p->GetDisplayText(VarFromDateTime(d)))), c.text);
  }
  EXPECT_EQ(String(Utf16ToUtf8(p->GetDisplayText(Null()))), "");
  // A value of another type cannot be shown as a date.
  Variant shown;
  try {
    // A Boolean could be read as a number and so as a day. The conversion must refuse it instead,
    // just as it refuses a text that is no date.
    p->ConvertToDisplayValue(Variant(true), shown, false);
    FAIL() << "a Boolean was shown as a date";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Не могу преобразовать в дату");
  }
  EXPECT_THROW(p->ConvertToDisplayValue(Variant(String("abc")), shown, false), EConvertError);
  // A date-time editor with the standard mask edits with zeros in its empty time places.
  p->SetKind(ckDateTime);
  // With no date the mask still shows ten places of blank date and a space, and then zeros instead
  // of spaces for the time.
  edit->SetDate(NullDate);
  Focus(edit);
  EXPECT_EQ(Shown(edit), "  .  .     00:00:00");  // "H:mm:ss": the hour takes two places
}

// ---- the popup calendar --------------------------------------------------------------------------------------

class DateEditPopupTest : public DateEditTest {
protected:
  // The keys go to the focused control, so the focus comes first. ASSERT_TRUE returns from the
  // function it stands in, which requires a void function and ends Drop but not the calling test.
  void Drop(TcxDateEdit* edit) {
    Focus(edit);
    Key(VK_F4);
    ASSERT_TRUE(edit->HasPopupWindow());
  }
  // Turns a date into a cell by counting days from the first one shown, seven to a row. If the
  // grid began on 1 March, the 17th would be day 16, so row 2, column 2. The date must lie in the
  // grid being shown; the cast drops any time of day.
  POINT CellOf(TcxCustomCalendar* c, TDateTime d) {
    int n = static_cast<int>(d - c->GetFirstShownDate());
    return Centre(c->DayCellRect(n / 7, n % 7));
  }
};

TEST_F(DateEditPopupTest, DropsByButtonAndKeysShowingTheEditorsDate) {
  TcxDateEdit* edit = Make();
  edit->SetDate(EncodeDate(2010, 3, 10) + EncodeTime(14, 30, 0, 0));
  struct DropCase {
    int key;
    std::vector<int> mods;
  };
  // VK_MENU is the Alt key: F4 alone, Alt+Down and Alt+Up each open the calendar.
  const DropCase cases[] = {{VK_F4, {}}, {VK_DOWN, {VK_MENU}}, {VK_UP, {VK_MENU}}};
  for (const DropCase& c : cases) {
    Focus(edit);
    Key(c.key, c.mods);
    ASSERT_TRUE(edit->HasPopupWindow()) << c.key;
    TcxPopupCalendar* cal = edit->Calendar();
    EXPECT_TRUE(cal->Visible());
    // The calendar takes over the full value including its time, while FirstDate is the first day
    // of the month on view.
    EXPECT_EQ(DateEditText(cal->SelectDate()), "2010-03-10 14:30");
    EXPECT_EQ(DateEditText(cal->FirstDate()), "2010-03-01 00:00");
    EXPECT_EQ(DateEditText(edit->DateDropDown()), "2010-03-10 14:30");
    // Each round must end closed, since the next one would otherwise close the popup where it
    // expects to open it.
    Key(c.key, c.mods);  // the same key closes it again
    EXPECT_FALSE(edit->HasPopupWindow());
  }
  // The drop-down button.
  Focus(edit);
  // The button's bounds are in the editor's own client coordinates, so the click goes to the
  // editor and not to a separate control.
  RECT b = edit->EditViewInfo()->ButtonsInfo[0]->Bounds;
  ClickAt(edit, Centre(b));
  EXPECT_TRUE(edit->HasPopupWindow());
  // F4 with Alt does nothing.
  Key(VK_ESCAPE);
  EXPECT_FALSE(edit->HasPopupWindow());
  Key(VK_F4, {VK_MENU});
  EXPECT_FALSE(edit->HasPopupWindow());
}

TEST_F(DateEditPopupTest, AClickOnADayPutsItIntoTheEditorKeepingTheTime) {
  TcxDateEdit* edit = Make();
  edit->SetDate(EncodeDate(2010, 3, 10) + EncodeTime(14, 30, 0, 0));
  Drop(edit);
  TcxPopupCalendar* cal = edit->Calendar();
  // One click both chooses the day and closes the popup in this kind. The click gives the day, and
  // the time comes from the value that was there.
  ClickAt(cal, CellOf(cal, EncodeDate(2010, 3, 17)));
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_EQ(DateEditText(edit->Date()), "2010-03-17 14:30");
  // A day picked from the calendar counts as a change by the user, the same as typing.
  EXPECT_TRUE(edit->ModifiedAfterEnter());
  EXPECT_EQ(Shown(edit), "17.03.2010");
}

TEST_F(DateEditPopupTest, KeysPickADayAndEscapeLeavesTheValue) {
  TcxDateEdit* edit = Make();
  edit->Properties()->SetSaveTime(false);
  edit->SetDate(EncodeDate(2008, 2, 5));
  // The rounds build on each other, so their order matters: 5 + 1 is 6 February, two weeks on is
  // the 20th, Ctrl+End goes to the 29th, Page Down to 29 March. The last round moves a day back
  // and leaves with Escape, so it must still find 29 March.
  struct KeyCase {
    std::vector<std::pair<int, std::vector<int>>> keys;
    int last;
    const char* date;
  };
  const KeyCase cases[] = {
      {{{VK_RIGHT, {}}}, VK_RETURN, "2008-02-06 00:00"},
      {{{VK_DOWN, {}}, {VK_DOWN, {}}}, VK_RETURN, "2008-02-20 00:00"},
      {{{VK_END, {VK_CONTROL}}}, VK_RETURN, "2008-02-29 00:00"},
      {{{VK_NEXT, {}}}, VK_RETURN, "2008-03-29 00:00"},
      {{{VK_LEFT, {}}}, VK_ESCAPE, "2008-03-29 00:00"},  // Escape: nothing chosen
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.date);
    Drop(edit);
    for (const auto& [key, mods] : c.keys) Key(key, mods);
    Key(c.last);
    EXPECT_FALSE(edit->HasPopupWindow());
    EXPECT_EQ(DateEditText(edit->Date()), c.date);
  }
}

TEST_F(DateEditPopupTest, ClearAndTodayButtons) {
  TcxDateEdit* edit = Make();
  edit->SetDate(EncodeDate(2010, 3, 10) + EncodeTime(14, 30, 0, 0));
  Drop(edit);
  TcxPopupCalendar* cal = edit->Calendar();
  ASSERT_TRUE(cal->TodayButton()->Visible());
  // The point is relative to the button. Today takes the day from the test clock and keeps 14:30
  // from the value.
  ClickAt(cal->TodayButton(), POINT{5, 5});
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_EQ(DateEditText(edit->Date()), "2008-02-05 14:30");
  Drop(edit);
  // The calendar pointer from the first drop is used again, so the editor must keep the same
  // calendar from one drop to the next.
  ClickAt(cal->ClearButton(), POINT{5, 5});
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_TRUE(VarIsNull(edit->EditValue()));
}

// A time editor stand-in for the date-time calendar: it holds a time and says when the user changed it.
class DateEditFakeTimeEditor : public TcxCalendarTimeEditor {
public:
  // The inner edit is owned by the calendar, so this class does not free it.
  DateEditFakeTimeEditor(TcxCustomCalendar* ACalendar, TNotifyEvent AOnChange) : FOnChange(AOnChange) {
    FEdit = New<TEdit>(ACalendar);
    FEdit->SetBounds(0, 0, 70, 21);
  }
  TWinControl* Control() override { return FEdit; }
  TDateTime Time() override { return FTime; }
  // Setting the time from code raises no event. ChangeByUser is the one path that does, which
  // keeps the calendar's own updates apart from the user's.
  void SetTime(TDateTime Value) override { FTime = Value; }
  int32_t ContentWidth() override { return 60; }
  void ChangeByUser(TDateTime Value) {
    FTime = Value;
    if (FOnChange) FOnChange(nullptr);
  }
  TEdit* FEdit;
  TDateTime FTime = 0;
  TNotifyEvent FOnChange;
};

TEST_F(DateEditPopupTest, DateTimeKindTakesTheTimeEditorsTimeWithOK) {
  DateEditFakeTimeEditor* fake = nullptr;
  // The factory is installed before the editor drops its calendar. The captured pointer gives the
  // test access to the object the calendar creates through it.
  SetCalendarTimeEditorFactory([&fake](TcxCustomCalendar* c, TNotifyEvent e) {
    fake = new DateEditFakeTimeEditor(c, e);
    return fake;
  });
  TcxDateEdit* edit = Make(ckDateTime);
  edit->SetDate(EncodeDate(2010, 3, 10) + EncodeTime(14, 30, 0, 0));
  Drop(edit);
  TcxPopupCalendar* cal = edit->Calendar();
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(cal->Kind(), ckDateTime);
  EXPECT_EQ(cal->CalendarButtons(), (TDateButtons{btnClear, btnNow}));
  // The calendar has passed the time of the editor's value on to the time editor.
  EXPECT_EQ(FormatDateTime("hh:nn", fake->Time()), "14:30");
  // A click only selects a day in this kind; OK chooses it with the editor's time.
  ClickAt(cal, CellOf(cal, EncodeDate(2010, 3, 17)));
  EXPECT_TRUE(edit->HasPopupWindow());
  fake->ChangeByUser(EncodeTime(9, 15, 0, 0));
  ClickAt(cal->OKButton(), POINT{5, 5});
  EXPECT_FALSE(edit->HasPopupWindow());
  // The two halves come from different places: the 17th from the click, 09:15 from the time
  // editor. The original 14:30 is gone.
  EXPECT_EQ(DateEditText(edit->Date()), "2010-03-17 09:15");
}

TEST_F(DateEditPopupTest, EscapeClosesTheTwelveMonthListFirstAndTabChoosesWhenAsked) {
  TcxDateEdit* edit = Make();
  edit->Properties()->SetSaveTime(false);
  // Without years in the list, a click on the month caption opens the plain list of twelve months.
  edit->Properties()->SetYearsInMonthList(false);
  edit->Properties()->SetArrowsForYear(true);
  edit->SetDate(EncodeDate(2008, 2, 5));
  Drop(edit);
  TcxPopupCalendar* cal = edit->Calendar();
  EXPECT_EQ(cal->Flat(), edit->PopupControlsLookAndFeel()->Kind() != lfStandard);
  ClickAt(cal, Centre(cal->MonthCaption()));
  ASSERT_TRUE(IsPopupWindowShown(cal->MonthList()));
  EXPECT_FALSE(cal->MonthList()->ShowYears());
  // Escape closes the innermost popup first: the month list on the first press, the calendar on
  // the second. Neither press may change the value.
  Key(VK_ESCAPE);
  EXPECT_FALSE(IsPopupWindowShown(cal->MonthList()));
  EXPECT_TRUE(edit->HasPopupWindow());
  Key(VK_ESCAPE);
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_EQ(DateEditText(edit->Date()), "2008-02-05 00:00");

  // Tab closes; only with PostPopupValueOnTab does it choose the selected day.
  Drop(edit);
  // The key moves the selection to the 6th. The editor stays at the 5th after this Tab, while with
  // the option on the same two keys give the 6th.
  Key(VK_RIGHT);
  Key(VK_TAB);
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_EQ(DateEditText(edit->Date()), "2008-02-05 00:00");
  EXPECT_TRUE(Other->Focused());  // the Tab went on to the form
  edit->Properties()->SetPostPopupValueOnTab(true);
  // Tab had moved the focus to the other control, and Drop brings it back to the editor.
  Drop(edit);
  Key(VK_RIGHT);
  Key(VK_TAB);
  EXPECT_FALSE(edit->HasPopupWindow());
  EXPECT_EQ(DateEditText(edit->Date()), "2008-02-06 00:00");
}

TEST_F(DateEditTest, TimePlacesOfTheDateTimeMaskTakeOnlyTimesOfDay) {
  TcxDateEdit* edit = Make(ckDateTime);
  ASSERT_EQ(edit->Properties()->InputKind(), ikMask);
  Focus(edit);
  Type("10032010");
  // The 2 is taken as the tens of the hour. After the refusal the caret still waits at the second
  // hour place, so the 3 typed next gives 23.
  Type("25");  // 25 o'clock: the 5 is refused
  EXPECT_EQ(Shown(edit), "10.03.2010 20:00:00");
  Type("3");
  // No minute begins with 7, so that digit is dropped and the 5 lands in the tens place, giving 50
  // and not 05.
  Type("75");  // 75 minutes: the 7 is refused
  EXPECT_EQ(Shown(edit), "10.03.2010 23:50:00");
  Key(VK_RETURN);
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(DateEditText(edit->Date()), "2010-03-10 23:50");
  // The blank of a time place is "0", of a date place a space.
  TcxDateEditProperties* p = edit->Properties();
  // The text has ten characters of date, a space and eight of time. Position 1 lies in the day, 12
  // in the hour and 18 in the seconds.
  EXPECT_EQ(p->GetMaskBlankChar(1), U' ');
  EXPECT_EQ(p->GetMaskBlankChar(12), U'0');
  EXPECT_EQ(p->GetMaskBlankChar(18), U'0');
}

}  // namespace dateedit_test
