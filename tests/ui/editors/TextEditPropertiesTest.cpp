// The text editor's settings and its painted view, without a control: display texts, password echo,
// character case, lookup-list acceptance, number formats with thousand separators, text offsets and flags.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UnitsEnvironment.h"
#include "EditSupport.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/editors/cxEditTextUtils.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/Headless.h"

namespace {

using edit_test::Owned;

// The no-break space U+00A0 as its two UTF-8 bytes; it stands between the thousands in the
// expected texts under the Russian format settings.
const char* const kNbsp = "\xC2\xA0";

// A number kind: bounds, formats and thousand separators as the number editors use them.
class TTextEditNumberProperties : public TcxCustomTextEditProperties {
  RTL_CLASS(TTextEditNumberProperties, TcxCustomTextEditProperties)
public:
  using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
  bool SupportsValueBounds() override { return true; }
  bool IsThousandSeparatorUsed() override { return Thousands; }
  // A plain field, so a case can switch separators directly; setting it sends no change
  // notification.
  bool Thousands = false;
};
RTL_DEFINE_CLASS(TTextEditNumberProperties)

// A list kind: typed text must be one of the lookup items.
class TTextEditListProperties : public TcxCustomTextEditProperties {
  RTL_CLASS(TTextEditListProperties, TcxCustomTextEditProperties)
public:
  using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
  // Reads the field on each call, so one class serves the rows for esEditList, esFixedList and
  // esEdit.
  TcxEditEditingStyle GetEditingStyle() override { return Style; }
  bool UsesLookupData() override { return true; }
  TcxEditEditingStyle Style = esEditList;
};
RTL_DEFINE_CLASS(TTextEditListProperties)

class TTextEditChangeCounter : public TObject {
public:
  // Counts calls and ignores the sender; its signature is the one TNotifyEvent binds to.
  void On(TObject*) { ++Count; }
  int Count = 0;
};

// No form or window is made here: the properties are created without an owner and held by Owned,
// which frees them at the end of their scope.
class TextEditPropertiesTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(320, 240);
    // The expected texts depend on these settings: a decimal comma, as in "3,5", and no-break
    // spaces between thousands.
    SetFormatSettings(TFormatSettings::Russian());
    units_test::StartCaseUnits();
  }
  void TearDown() override {
    // Sets the format again in case a test changed it, since the settings outlive the fixture.
    SetFormatSettings(TFormatSettings::Russian());
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  static String Shown(TcxCustomTextEditProperties* AProperties, const Variant& AValue, bool AFocused = false) {
    return AProperties->GetDisplayTextFor(AValue, AFocused);
  }
};

// A passwordChar of 0 means none was chosen, and the password rows then expect asterisks.
struct TextEditDisplayCase {
  const char* name;
  TEditCharCase charCase;
  TcxEditEchoMode echo;
  char passwordChar;
  Variant value;
  const char* shown;
};

TEST_F(TextEditPropertiesTest, DisplayTextAppliesEchoModeAndCharCase) {
  const std::vector<TextEditDisplayCase> cases = {
      {"plain", ecNormal, eemNormal, 0, Variant(String("Abc")), "Abc"},
      {"upper latin", ecUpperCase, eemNormal, 0, Variant(String("Abc")), "ABC"},
      {"lower latin", ecLowerCase, eemNormal, 0, Variant(String("AbC")), "abc"},
      {"upper cyrillic", ecUpperCase, eemNormal, 0, Variant(String("привет")), "ПРИВЕТ"},
      {"lower cyrillic", ecLowerCase, eemNormal, 0, Variant(String("ПаРоль")), "пароль"},
      {"password asterisks", ecNormal, eemPassword, 0, Variant(String("abc")), "***"},
      // One password character per character, not per byte of the UTF-8 text.
      {"password cyrillic", ecNormal, eemPassword, '#', Variant(String("пароль")), "######"},
      // The character case does not show through the password.
      {"password ignores case", ecUpperCase, eemPassword, 0, Variant(String("ab")), "**"},
      {"null", ecNormal, eemNormal, 0, Variant::Null(), ""},
      {"number", ecNormal, eemNormal, 0, Variant(int32_t(12)), "12"},
      {"empty password", ecNormal, eemPassword, 0, Variant(String()), ""},
  };
  for (const TextEditDisplayCase& c : cases) {
    // New properties for each row, so that no echo mode, case or password character carries over
    // from the row before.
    Owned<TcxTextEditProperties> p(New<TcxTextEditProperties>(nullptr));
    p->SetCharCase(c.charCase);
    p->SetEchoMode(c.echo);
    p->SetPasswordChar(c.passwordChar);
    EXPECT_EQ(Shown(p.get(), c.value), String(c.shown)) << c.name;
    // The same text through the second entry point, which returns UTF-16 and so is converted
    // before comparing.
    EXPECT_EQ(Utf16ToUtf8(p->GetDisplayText(c.value)), String(c.shown)) << c.name;
  }
}

// The expected text is a std::string because some rows join it from pieces around the no-break
// space.
struct TextEditNumberCase {
  const char* name;
  Variant value;
  bool focused;
  const char* displayFormat;
  bool useDisplayFormatWhenEditing;
  bool thousands;
  std::string shown;
};

// Grouping starts at the decimal comma and runs left, so 1234567.25 is shown as 1, 234 and 567,25.
// The minus sign is no digit and gets no separator after it: -1234.5 gives -1, then 234,5.
TEST_F(TextEditPropertiesTest, NumberDisplayTextFollowsFormatsAndFocus) {
  const std::string nb = kNbsp;
  const std::vector<TextEditNumberCase> cases = {
      {"unfocused, no format", Variant(3.5), false, "", false, false, "3,5"},
      {"unfocused with format", Variant(3.5), false, "0.00", false, false, "3,50"},
      // Focused editors show the bare value unless the display format is wanted while editing.
      {"focused ignores display format", Variant(3.5), true, "0.00", false, false, "3,5"},
      {"focused uses display format", Variant(3.5), true, "0.00", true, false, "3,50"},
      {"focused with separators", Variant(1234567.25), true, "", false, true, "1" + nb + "234" + nb + "567,25"},
      {"negative with separators", Variant(-1234.5), true, "", false, true, "-1" + nb + "234,5"},
      {"string value", Variant(String("42")), true, "", false, false, "42"},
      {"null", Variant::Null(), true, "", false, true, ""},
      {"empty text", Variant(String()), false, "0.00", false, false, ""},
  };
  for (const TextEditNumberCase& c : cases) {
    Owned<TTextEditNumberProperties> p(New<TTextEditNumberProperties>(nullptr));
    // An empty format is not assigned at all, so those rows test properties whose display format
    // was never set.
    if (*c.displayFormat) p->SetDisplayFormat(c.displayFormat);
    p->SetUseDisplayFormatWhenEditing(c.useDisplayFormatWhenEditing);
    p->Thousands = c.thousands;
    EXPECT_EQ(Shown(p.get(), c.value, c.focused), String(c.shown)) << c.name;
  }
}

TEST_F(TextEditPropertiesTest, NumberKindRefusesValuesThatAreNoNumbers) {
  Owned<TTextEditNumberProperties> p(New<TTextEditNumberProperties>(nullptr));
  Variant display;
  EXPECT_THROW(p->ConvertToDisplayValue(Variant::FromDateTime(45000.5), display, false), EConvertError);
  // EXPECT_THROW checks the type but drops the exception, so the call is repeated to read its
  // message. Should nothing be thrown here, the check above has already failed.
  try {
    p->ConvertToDisplayValue(Variant::FromDateTime(45000.5), display, false);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), String("Не могу преобразовать в число"));
  }
}

struct TextEditSeparatorCase {
  std::string text;
  std::string expected;
};

// Only the digits before the decimal comma or the exponent are grouped: "1234,5678" keeps its four
// decimals together, and "12345E10" keeps its exponent. Spaces around the number stay where they
// were.
TEST_F(TextEditPropertiesTest, ThousandSeparatorsGoBetweenDigitGroups) {
  const std::string nb = kNbsp;
  const std::vector<TextEditSeparatorCase> cases = {
      {"1234567", "1" + nb + "234" + nb + "567"},
      {"123", "123"},
      {"1234,5678", "1" + nb + "234,5678"},
      {"-1234", "-1" + nb + "234"},
      {"  12345  ", "  12" + nb + "345  "},
      {"1" + nb + "23" + nb + "4567", "1" + nb + "234" + nb + "567"},  // regrouped after an edit
      {"12345E10", "12" + nb + "345E10"},
      {"", ""},
  };
  for (const TextEditSeparatorCase& c : cases) {
    EXPECT_EQ(InsertThousandSeparators(c.text), String(c.expected)) << c.text;
    // Compared with the stripped input rather than the input itself, because one row already
    // contains separators in the wrong places; both sides of it reduce to "1234567".
    EXPECT_EQ(RemoveThousandSeparators(InsertThousandSeparators(c.text)),
              RemoveThousandSeparators(c.text)) << c.text;
  }
}

// The result column is the value after normalisation, for refused texts as well: "plum" is turned
// down but left unchanged.
struct TextEditListCase {
  const char* name;
  TcxEditEditingStyle style;
  TEditCharCase charCase;
  const char* typed;
  bool accepted;
  const char* result;
};

TEST_F(TextEditPropertiesTest, ListStylesAcceptOnlyLookupItems) {
  const std::vector<TextEditListCase> cases = {
      {"capitals match a small item", esEditList, ecNormal, "APPLE", true, "APPLE"},
      {"case applied when accepted", esEditList, ecLowerCase, "APPLE", true, "apple"},
      {"cyrillic ignoring case", esFixedList, ecNormal, "ГРУША", true, "ГРУША"},
      {"not an item", esEditList, ecNormal, "plum", false, "plum"},
      {"empty always accepted", esFixedList, ecNormal, "", true, ""},
      {"free typing accepts anything", esEdit, ecUpperCase, "plum", true, "PLUM"},
  };
  for (const TextEditListCase& c : cases) {
    Owned<TTextEditListProperties> p(New<TTextEditListProperties>(nullptr));
    p->Style = c.style;
    p->SetCharCase(c.charCase);
    // Both items are in small letters, so the rows typed in capitals pass only if matching ignores
    // case, in Latin and in Cyrillic.
    p->LookupItems()->Add("apple");
    p->LookupItems()->Add("груша");
    Variant value{String(c.typed)};
    // Normalising writes into its argument: with ecLowerCase the typed "APPLE" is accepted and
    // comes back as "apple".
    EXPECT_EQ(p->NormalizeEditValue(value, true), c.accepted) << c.name;
    EXPECT_EQ(VarToStr(value), String(c.result)) << c.name;
    // A fresh copy of the typed text, since the value above may already have been changed by the
    // normalisation.
    Variant check{String(c.typed)};
    EXPECT_EQ(p->IsEditValueValid(check, true), c.accepted) << c.name;
    // All three ways of asking must agree on whether the text is accepted.
    EXPECT_EQ(p->IsEditValueValidAsIs(Variant{String(c.typed)}, true), c.accepted) << c.name;
  }
}

// Values of other kinds than String come out of the normalisation as their text, cased; a String keeps its text.
TEST_F(TextEditPropertiesTest, NormalizedValuesAreStrings) {
  struct Case {
    Variant value;
    TEditCharCase charCase;
    const char* result;
  };
  const std::vector<Case> cases = {
      {Variant(42), ecNormal, "42"},
      {Variant(WideString(u"Ёлка")), ecNormal, "Ёлка"},
      {Variant(WideString(u"Ёлка")), ecUpperCase, "ЁЛКА"},
      {Variant(String("Mixed")), ecLowerCase, "mixed"},
      {Variant(String("Mixed")), ecNormal, "Mixed"},
  };
  for (const Case& c : cases) {
    Owned<TTextEditListProperties> p(New<TTextEditListProperties>(nullptr));
    // Free typing, because the lookup list is empty here and a list style would turn these texts
    // down.
    p->Style = esEdit;
    p->SetCharCase(c.charCase);
    // The cases are const and NormalizeEditValue changes its argument, so it works on a copy.
    Variant value = c.value;
    EXPECT_TRUE(p->NormalizeEditValue(value, false)) << c.result;
    // The integer and the wide strings change their type on the way: 42 goes in as a number and
    // comes out as the string "42".
    EXPECT_EQ(VarType(value), varString) << c.result;
    EXPECT_EQ(VarToStr(value), String(c.result));
  }
}

TEST_F(TextEditPropertiesTest, AssignedValuesAndEffectiveSettings) {
  Owned<TTextEditNumberProperties> p(New<TTextEditNumberProperties>(nullptr));
  TTextEditChangeCounter counter;
  // A short name for the counter's own field, not a copy, so it follows each notification.
  int& changes = counter.Count;
  p->OnPropertiesChanged = TNotifyEvent(&counter, &TTextEditChangeCounter::On);
  EXPECT_FALSE(p->AssignedValues()->MaxLength());
  // A negative length is stored as 0. The call still marks the setting as assigned and notifies
  // once.
  p->SetMaxLength(-5);
  EXPECT_EQ(p->MaxLength(), 0);
  EXPECT_TRUE(p->AssignedValues()->MaxLength());
  EXPECT_EQ(changes, 1);
  p->SetMaxLength(0);  // unchanged and assigned: no notification
  EXPECT_EQ(changes, 1);
  // Bounds count only when they differ: 5 and 5 switch checking off, and raising the maximum to 10
  // switches it on.
  p->SetMinValue(5);
  p->SetMaxValue(5);
  EXPECT_FALSE(p->HasValueBounds());  // equal bounds switch checking off
  p->SetMaxValue(10);
  EXPECT_TRUE(p->HasValueBounds());
  // Afterwards the maximum is no longer marked as assigned and reads 0 instead of the 10 set
  // above.
  p->AssignedValues()->RestoreDefaults();
  EXPECT_FALSE(p->AssignedValues()->MaxValue());
  EXPECT_EQ(p->MaxValue(), 0);

  Owned<TcxTextEditProperties> a(New<TcxTextEditProperties>(nullptr));
  a->SetEchoMode(eemPassword);
  a->SetPasswordChar('#');
  a->SetMaxLength(7);
  a->SetCharCase(ecUpperCase);
  // Added in the wrong order on purpose, so that the sorting set below shows in the copied list.
  a->LookupItems()->Add("b");
  a->LookupItems()->Add("a");
  a->SetLookupItemsSorted(true);
  Owned<TcxTextEditProperties> b(New<TcxTextEditProperties>(nullptr));
  b->Assign(a.get());
  EXPECT_EQ(b->EchoMode(), eemPassword);
  EXPECT_EQ(b->PasswordChar(), '#');
  EXPECT_EQ(b->MaxLength(), 7);
  // The mark that a value was assigned must travel with the value, not just the 7 itself.
  EXPECT_TRUE(b->AssignedValues()->MaxLength());
  EXPECT_EQ(b->CharCase(), ecUpperCase);
  EXPECT_TRUE(b->LookupItemsSorted());
  // Text ends each item with CR LF, the last one too. The "a" now comes first, so the copy has the
  // sorted order.
  EXPECT_EQ(b->LookupItems()->Text(), String("a\r\nb\r\n"));
}

TEST_F(TextEditPropertiesTest, ValueBoundsProduceTheOutOfBoundsError) {
  Owned<TTextEditNumberProperties> p(New<TTextEditNumberProperties>(nullptr));
  p->SetMinValue(0);
  p->SetMaxValue(10);
  struct Case {
    Variant value;
    bool error;
  };
  // With bounds 0 and 10, 5 passes while 12 and -1 fail on either side. The text "abc" is no
  // number, so it is not measured against the bounds and raises no error.
  for (const Case& c : {Case{Variant(5.0), false}, Case{Variant(12.0), true}, Case{Variant(-1), true},
                        Case{Variant(String("abc")), false}}) {
    // CheckDisplayValue takes the value, text and error flag by reference, so each case gets its
    // own.
    Variant display = c.value;
    String text;
    bool error = false;
    p->CheckDisplayValue(display, text, nullptr, error);
    EXPECT_EQ(error, c.error) << VarToStr(c.value);
    if (c.error) {
      EXPECT_EQ(text, String("Значение выходит за допустимые границы"));
    }
  }
  // The minimum is 0 as well, so the two bounds are now equal and 12 passes.
  p->SetMaxValue(0);  // no bounds: nothing is out of them
  Variant display{12.0};
  String text;
  bool error = false;
  p->CheckDisplayValue(display, text, nullptr, error);
  EXPECT_FALSE(error);
}

TEST_F(TextEditPropertiesTest, ViewStyleMapsToButtonsViewStyleAndHideCursor) {
  Owned<TcxTextEditProperties> p(New<TcxTextEditProperties>(nullptr));
  struct Case {
    TcxTextEditViewStyle style;
    TcxEditButtonsViewStyle buttons;
    bool hideCursor;
    TcxEditEditingStyle editing;
  };
  // The same properties go through all the styles. Normal comes last, so it also proves that the
  // hidden cursor and the ban on editing are undone.
  for (const Case& c : {Case{vsHideCursor, bvsNormal, true, esNoEdit}, Case{vsButtonsOnly, bvsButtonsOnly, true, esNoEdit},
                        Case{vsButtonsAutoWidth, bvsButtonsAutoWidth, true, esNoEdit},
                        Case{vsNormal, bvsNormal, false, esEdit}}) {
    p->SetViewStyle(c.style);
    EXPECT_EQ(p->ViewStyle(), c.style);
    EXPECT_EQ(p->ButtonsViewStyle(), c.buttons);
    EXPECT_EQ(p->HideCursor(), c.hideCursor);
    EXPECT_EQ(p->GetEditingStyle(), c.editing);
  }
  EXPECT_EQ(p->GetSupportedOperations(), 174u);
  p->Buttons()->Add();
  // One button adds 16 to the mask, 174 + 16 = 190, and leaves the other bits as they were.
  EXPECT_EQ(p->GetSupportedOperations(), 190u);
}

// ---- the view without a control ------------------------------------------------------------------------

class TextEditViewTest : public edit_test::PaintTest {
protected:
  // The canvas wraps the one of bitmap A, which the base class provides, so the base has to be set
  // up first.
  void SetUp() override {
    PaintTest::SetUp();
    Properties.reset(New<TcxTextEditProperties>(nullptr));
    Style.reset(New<TcxEditStyle>(nullptr, false, cssNormal, nullptr));
    // Border, shadow, font and look are fixed here because the offsets and rectangles expected
    // below depend on them; the single border, for one, takes one pixel on each side.
    Style->SetBorderStyle(cbsSingle);
    Style->SetShadow(false);
    Style->SetTransparentBorder(false);
    Style->SetColor(clWindow);
    Style->LookAndFeel()->SetNativeStyle(false);
    Style->Font()->SetName("Courier New");
    // A negative height gives the size of the characters without the font's internal leading; a
    // positive one would mean the whole cell.
    Style->Font()->SetHeight(-13);
    Canvas.reset(New<TcxCanvas>(A->Canvas()));
  }
  // Releases in the reverse order of creation and before the base class, since the canvas still
  // refers to bitmap A. Left to the destructor of the fixture, this would happen too late.
  void TearDown() override {
    Canvas.reset();
    Style.reset();
    Properties.reset();
    PaintTest::TearDown();
  }
  // Lays out a view info for bounds and paints the value into it, as a grid cell or an inactive editor.
  TcxCustomTextEditViewInfo* Layout(const RECT& ABounds, const Variant& AValue, bool AInplace = false) {
    // The view data lives only for this call. The view info outlasts it and passes to the caller,
    // who holds it in Owned.
    Owned<TcxCustomEditViewData> data(Properties->CreateViewData(Style.get(), AInplace));
    auto* textData = static_cast<TcxCustomTextEditViewData*>(data.get());
    auto* info = CreateAs<TcxCustomTextEditViewInfo>(Properties->GetViewInfoClass());
    // The mouse position (-1, -1) lies outside the bounds used here, so nothing is laid out as
    // being under the mouse.
    data->CalculateEditRects(Canvas.get(), ABounds, false, info, {}, mbLeft, POINT{-1, -1});
    // Puts the display text, not the raw value, into the view info; with password echo the info
    // holds only asterisks.
    textData->SetDrawTextFromValue(AValue, info);
    return info;
  }
  Owned<TcxTextEditProperties> Properties;
  Owned<TcxEditStyle> Style;
  Owned<TcxCanvas> Canvas;
};

// The offsets are four distances from the edges, kept in a RECT for convenience; they are not a
// rectangle.
struct TextEditOffsetCase {
  const char* name;
  bool inplace;
  TAlignment horz;
  TcxEditVertAlignment vert;
  bool hideCursor;
  RECT offsets;
};

TEST_F(TextEditViewTest, TextOffsetsTable) {
  const std::vector<TextEditOffsetCase> cases = {
      {"stand-alone left", false, taLeftJustify, taTopJustify, false, {1, 1, 1, 3}},
      {"stand-alone right", false, taRightJustify, taTopJustify, false, {1, 1, 2, 3}},
      {"stand-alone centre", false, taCenter, taVCenter, false, {1, 1, 1, 3}},
      {"in-place left", true, taLeftJustify, taTopJustify, false, {1, 1, 1, 1}},
      {"in-place right", true, taRightJustify, taTopJustify, false, {1, 1, 2, 1}},
      {"no typing, top", false, taLeftJustify, taTopJustify, true, {2, 2, 1, 2}},
      {"no typing, centred", false, taLeftJustify, taVCenter, true, {2, 1, 1, 3}},
  };
  for (const TextEditOffsetCase& c : cases) {
    // The properties are shared by all rows, so each row sets all three settings, and the view
    // data is created after them.
    Properties->Alignment()->SetHorz(c.horz);
    Properties->Alignment()->SetVert(c.vert);
    Properties->SetHideCursor(c.hideCursor);
    Owned<TcxCustomEditViewData> data(Properties->CreateViewData(Style.get(), c.inplace));
    RECT r{};
    static_cast<TcxCustomTextEditViewData*>(data.get())->GetTextOffsets(r);
    // Right alignment adds one pixel on the right, 1 to 2. An in-place editor needs 1 below
    // instead of 3. Without typing, the left offset grows to 2, and the top does too unless the
    // text is centred.
    EXPECT_EQ(r.left, c.offsets.left) << c.name;
    EXPECT_EQ(r.top, c.offsets.top) << c.name;
    EXPECT_EQ(r.right, c.offsets.right) << c.name;
    EXPECT_EQ(r.bottom, c.offsets.bottom) << c.name;
  }
}

TEST_F(TextEditViewTest, DrawTextFlagsFollowAlignment) {
  struct Case {
    TAlignment horz;
    TcxEditVertAlignment vert;
    uint32_t flags;
  };
  // The rows share 0x2C0 and alignment adds to it: right and bottom add 0x22, giving 0x2E2, and
  // centring both ways adds 0x11, giving 0x2D1.
  for (const Case& c : {Case{taLeftJustify, taTopJustify, 0x2C0u}, Case{taRightJustify, taBottomJustify, 0x2E2u},
                        Case{taCenter, taVCenter, 0x2D1u}}) {
    Properties->Alignment()->SetHorz(c.horz);
    Properties->Alignment()->SetVert(c.vert);
    Owned<TcxCustomEditViewData> data(Properties->CreateViewData(Style.get(), false));
    EXPECT_EQ(static_cast<TcxCustomTextEditViewData*>(data.get())->GetDrawTextFlags(), c.flags);
  }
}

// A password editor that is not showing its inner edit paints one asterisk per character, never the text.
TEST_F(TextEditViewTest, PasswordEchoIsPaintedHidden) {
  Properties->SetEchoMode(eemPassword);
  Owned<TcxCustomTextEditViewInfo> info(Layout(RECT{10, 10, 200, 40}, Variant(String("секрет"))));
  // The value has six letters but twelve UTF-8 bytes, so six asterisks show that characters are
  // counted.
  EXPECT_EQ(info->Text, String("******"));
  info->Draw(Canvas.get());
  edit_test::WriteArtifact(A.get(), "TextEditPassword");

  // The same layout with the asterisks as the value paints the same pixels.
  Owned<TBitmap> first(New<TBitmap>());
  // The pixels are copied before A is cleared, because the second drawing goes to the same bitmap.
  first->Assign(A.get());
  Clear(A.get());
  // Echo goes back to normal so that the asterisks in the second layout are ordinary text, not a
  // masked value.
  Properties->SetEchoMode(eemNormal);
  Owned<TcxCustomTextEditViewInfo> plain(Layout(RECT{10, 10, 200, 40}, Variant(String("******"))));
  plain->Draw(Canvas.get());
  // Differences are counted and checked once, so a failure reports one number instead of a line
  // for each pixel.
  int differences = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (Px(A.get(), x, y) != Px(first.get(), x, y)) ++differences;
  EXPECT_EQ(differences, 0);
}

TEST_F(TextEditViewTest, PaintedTextStartsAtTheTextRectangle) {
  Owned<TcxCustomTextEditViewInfo> info(Layout(RECT{10, 10, 200, 40}, Variant(String("Wx"))));
  // Single border (1) and the text offsets (1, 1): the text starts two pixels inside.
  EXPECT_EQ(info->TextOutRect.left, 12);
  EXPECT_EQ(info->TextOutRect.top, 12);
  // The right edge is 200 less the border (1) and the right offset (1). The bottom is 40 less the
  // border (1) and the bottom offset (3), which gives 36.
  EXPECT_EQ(info->TextOutRect.right, 198);
  EXPECT_EQ(info->TextOutRect.bottom, 36);
  info->Draw(Canvas.get());
  // The text lands where plain text output at the rectangle's corner puts it.
  B->Canvas()->Font()->Assign(Style->GetVisibleFont());
  B->Canvas()->TextWidth("x");  // selects the font into the DC
  RefText(12, 12, "Wx");
  // Finds the smallest box around all pixels that are not white. It starts inside out, so the
  // first such pixel sets all four sides, and a blank area leaves right smaller than left.
  auto inkBox = [&](TBitmap* b) {
    RECT box{W, H, -1, -1};
    // The scan starts at 11 and stops short of the far edges to keep out the border painted at 10,
    // which the plain text in B does not have.
    for (int y = 11; y < 36; ++y)
      for (int x = 11; x < 198; ++x)
        if (Px(b, x, y) != 0xFFFFFF) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x);
          box.bottom = std::max<LONG>(box.bottom, y);
        }
    return box;
  };
  RECT a = inkBox(A.get()), b = inkBox(B.get());
  // Two blank bitmaps would give equal boxes, so this first makes sure that some text was painted.
  EXPECT_GE(a.right, a.left);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
}

TEST_F(TextEditViewTest, SelectionColoursDefaultToHighlight) {
  Owned<TcxCustomEditViewData> data(Properties->CreateViewData(Style.get(), true));
  auto* textData = static_cast<TcxCustomTextEditViewData*>(data.get());
  // Made without a layout, since only the colours are looked at.
  Owned<TcxCustomTextEditViewInfo> info(CreateAs<TcxCustomTextEditViewInfo>(Properties->GetViewInfoClass()));
  textData->SelStart = 1;
  textData->SelLength = 2;
  textData->InitSelectionColors(info.get());
  EXPECT_EQ(info->SelTextColor, clHighlightText);
  EXPECT_EQ(info->SelBackgroundColor, clHighlight);
  // Only the text colour is given, so the background becomes its inverse: 0xFFFFFF less 0x0000FF
  // is 0xFFFF00.
  textData->SelTextColor = static_cast<TColor>(0x0000FF);
  textData->InitSelectionColors(info.get());
  EXPECT_EQ(info->SelTextColor, static_cast<TColor>(0x0000FF));
  EXPECT_EQ(info->SelBackgroundColor, static_cast<TColor>(0xFFFF00));
}

TEST_F(TextEditViewTest, MeasuresOneRowOfText) {
  Owned<TcxCustomEditViewData> data(Properties->CreateViewData(Style.get(), false));
  SIZE size{};
  // The first size property is the line limit, where 0 means none; the second is the width, where
  // -1 leaves the text on one row.
  data->GetValueContentSize(Canvas.get(), Variant(String("abcd")), size, TcxEditSizeProperties{0, -1});
  // The expected sizes are measured on A, so its canvas needs the same font that the view data
  // uses.
  A->Canvas()->Font()->Assign(Style->GetVisibleFont());
  int rowHeight = A->Canvas()->TextHeight("Zg");
  EXPECT_EQ(size.cx, A->Canvas()->TextWidth("abcd") + data->GetTextOffsets().x);
  EXPECT_EQ(size.cy, rowHeight + data->GetTextOffsets().y);
  // A limited width breaks the text into rows.
  int width = A->Canvas()->TextWidth("ab") + 1;
  // The width has room for one "ab", so the three words take three rows. The reported width is the
  // one passed in, not that of the longest row.
  data->GetValueContentSize(Canvas.get(), Variant(String("ab ab ab")), size, TcxEditSizeProperties{0, width});
  EXPECT_EQ(size.cx, width);
  EXPECT_EQ(size.cy, 3 * rowHeight + data->GetTextOffsets().y);
}

// With a line limit, a text whose line ends alone make the rows of the limit (a CR LF pair, a lone CR or LF
// each) is as high as the limit without being laid out; the height is the one the whole layout gives, cut
// at the limit, whatever the kinds of line ends and the rows that wrap before them.
TEST_F(TextEditViewTest, ALineLimitedHeightOfATextOfManyLinesLaysNothingOut) {
  Owned<TcxCustomEditViewData> data(Properties->CreateViewData(Style.get(), false));
  A->Canvas()->Font()->Assign(Style->GetVisibleFont());
  const int32_t rowHeight = A->Canvas()->TextHeight("Zg");
  const int32_t offset = data->GetTextOffsets().y;
  // Room for two words, so "ab ab ab ab" wraps into two rows and wrapped rows mix with real line
  // ends.
  const int32_t width = A->Canvas()->TextWidth("ab ab") + 1;
  struct Case {
    const char* text;
    int32_t limit;
    bool laidOut;
  } cases[] = {
      {"a\r\nb\nc\rd", 3, false},       {"a\r\nb\nc\rd", 2, false},        {"a\r\nb\nc\rd", 5, true},
      {"\n\r\n\r", 3, false},           {"\n\r\n\r", 4, true},             {"\r\r\n\n", 3, false},
      {"ab ab ab ab\nab", 2, true},     {"ab ab ab ab\nab\nab", 2, false}, {"ab ab ab\r\nab ab\r\n\r\nab", 3, false},
      {"ab ab ab ab ab ab", 2, true},
  };
  // The first text has three line ends and four rows. Limits 3 and 2 are reached by the line ends
  // alone, so nothing is laid out; limit 5 is not, so the text is laid out and gives four rows.
  for (const Case& c : cases) {
    SIZE whole{};
    // Measured without a limit to get the true number of rows, against which the limited height is
    // checked.
    data->GetValueContentSize(Canvas.get(), Variant(String(c.text)), whole, TcxEditSizeProperties{0, width});
    // The offset is added once to the whole height, not to each row, so it comes off before
    // dividing.
    const int32_t rows = (whole.cy - offset) / rowHeight;
    SIZE size{};
    // The counter is a running total and the unlimited measurement adds to it too, so it is read
    // just before the limited call.
    const uint64_t before = EditTextBrokenBytes();
    data->GetValueContentSize(Canvas.get(), Variant(String(c.text)), size, TcxEditSizeProperties{c.limit, width});
    // The limit only cuts: four rows under a limit of 2 give two, and under a limit of 5 they stay
    // four.
    EXPECT_EQ(size.cy, std::min(rows, c.limit) * rowHeight + offset) << c.text << " / " << c.limit;
    EXPECT_EQ(EditTextBrokenBytes() != before, c.laidOut) << c.text << " / " << c.limit;
  }
}

}  // namespace
