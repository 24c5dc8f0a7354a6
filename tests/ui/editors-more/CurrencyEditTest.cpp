// The currency editor on the headless screen: typing rules per locale as keystroke tables, empty values
// and NullString, bounds, read-only pasting.

#include <gtest/gtest.h>

#include "forms/Clipbrd.h"
#include "forms/StdCtrls.h"
#include "EditorScreen.h"
#include "ui/editors-more/cxCurrencyEdit.h"

class CurrencyEditTest : public EditorScreenTest {
protected:
  CurrencyEditTest() : EditorScreenTest({&cxCurrencyEditUnit}) {}
  TcxCurrencyEdit* Make() {
    auto* edit = New<TcxCurrencyEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 10, 150, 21);
    Idle();
    return edit;
  }
  String Typed(TcxCurrencyEdit* AEdit, const char* AKeys) {
    AEdit->SetFocus();
    Idle();
    AEdit->InnerEdit()->SetEditValue(Variant(String()));
    AEdit->SetSelection(0, 0);
    // One key at a time: each is checked against the text the keys before it left.
    for (const char* k = AKeys; *k; ++k) {
      const char key[2] = {*k, 0};
      headless::TypeText(key);
      Idle();
    }
    return AEdit->Text();
  }
};

TEST_F(CurrencyEditTest, KeystrokeTableInTheRussianLocale) {
  TcxCurrencyEdit* edit = Make();
  EXPECT_EQ(edit->Properties()->DecimalPlaces(), 2);
  EXPECT_TRUE(edit->Properties()->ValidateOnEnter());
  struct Case {
    const char* keys;
    const char* text;
    int beeps;
  };
  const Case cases[] = {
      {"12.34", "12,34", 0},   // "." becomes the decimal separator
      {"12,34", "12,34", 0},
      {"12.345", "12,34", 1},  // a third decimal is refused
      {"1e5", "15", 1},        // an exponent letter right after a digit does not convert
      {"-5", "-5", 0},         // "-" alone is accepted on an empty text
      {"5-", "5", 1},
      {"1a2", "12", 1},
      {"1,2,3", "1,23", 1},
  };
  for (const Case& c : cases) {
    const int before = headless::BeepCount();
    EXPECT_EQ(Typed(edit, c.keys), c.text) << c.keys;
    EXPECT_EQ(headless::BeepCount() - before, c.beeps) << c.keys;
  }
  edit->Properties()->SetDecimalPlaces(0);
  EXPECT_EQ(Typed(edit, "7.5"), "7,");  // the separator itself is allowed, no digit after it
}

TEST_F(CurrencyEditTest, ThousandSeparatorStaysWhenUsed) {
  TFormatSettings fs = TFormatSettings::Russian();
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ".";
  SetFormatSettings(fs);
  TcxCurrencyEdit* edit = Make();
  EXPECT_EQ(Typed(edit, "1.5"), "1,5");
  edit->Properties()->SetUseThousandSeparator(true);
  EXPECT_EQ(Typed(edit, "1.500"), "1.500");
  double value = 0;
  EXPECT_TRUE(TextToCurrency("1.500,25", value));
  EXPECT_DOUBLE_EQ(value, 1500.25);
}

TEST_F(CurrencyEditTest, EmptyValuesNullStringAndBounds) {
  TcxCurrencyEdit* edit = Make();
  TcxCurrencyEditProperties* p = edit->Properties();
  p->SetNullString("нет суммы");
  Variant value;
  edit->DisplayToEditValue(Variant(""), value);
  EXPECT_TRUE(VarIsNull(value));
  edit->DisplayToEditValue(Variant("нет суммы"), value);  // read as empty, not parsed
  EXPECT_TRUE(VarIsNull(value));
  edit->DisplayToEditValue(Variant("12,5"), value);
  EXPECT_EQ(VarType(value), varDouble);
  EXPECT_DOUBLE_EQ(value.AsDouble(), 12.5);
  Variant shown;
  p->ConvertToDisplayValue(Null(), shown, false);
  EXPECT_EQ(VarToStr(shown), "нет суммы");
  p->ConvertToDisplayValue(Null(), shown, true);
  EXPECT_EQ(VarToStr(shown), "");
  p->SetNullable(false);
  edit->DisplayToEditValue(Variant(""), value);
  EXPECT_FALSE(VarIsNull(value));
  EXPECT_DOUBLE_EQ(value.AsDouble(), 0);
  // Value: clamped to the bounds in force; a non-numeric text reads as 0.
  p->SetMinValue(-10);
  p->SetMaxValue(500);
  edit->SetValue(1000);
  EXPECT_DOUBLE_EQ(edit->Value(), 500);
  edit->SetValue(-1000);
  EXPECT_DOUBLE_EQ(edit->Value(), -10);
  edit->SetEditValue(Variant("abc"));
  EXPECT_DOUBLE_EQ(edit->Value(), 0);
  double parsed = 1;
  EXPECT_FALSE(TextToCurrency("1e999", parsed));
  EXPECT_EQ(parsed, 0);
}

TEST_F(CurrencyEditTest, PastingIntoReadOnlyDoesNothing) {
  TcxCurrencyEdit* edit = Make();
  edit->SetEditValue(Variant(5.0));
  edit->Properties()->SetReadOnly(true);
  Clipboard()->SetAsText("123");
  edit->SetFocus();
  Idle();
  edit->PasteFromClipboard();
  Idle();
  EXPECT_DOUBLE_EQ(edit->Value(), 5.0);
  Clipboard()->Clear();
}
