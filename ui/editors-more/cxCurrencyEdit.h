#pragma once
// The currency editor: a single-line editor for money amounts. It shows its value with the regional
// currency format (or a given display format), takes only characters that keep the text a number with at
// most DecimalPlaces decimals, and shows NullString for an empty value.

#include "rtl/Units.h"
#include "ui/editors/cxTextEdit.h"

// The text as a number: thousand separators dropped, then converted completely; accepted when the number
// is 0 or its magnitude lies between 5e-324 and the largest double. A refused text gives 0.
bool TextToCurrency(const String& AText, double& AValue);

class TcxCustomCurrencyEditProperties : public TcxCustomTextEditProperties {
  RTL_CLASS(TcxCustomCurrencyEditProperties, TcxCustomTextEditProperties)
public:
  explicit TcxCustomCurrencyEditProperties(TPersistent* AOwner);
  void Assign(TPersistent* Source) override;

  uint8_t GetDisplayFormatOptions() const override {
    return cxEditDisplayFormatApplies | cxEditDisplayFormatWhileEditing;
  }
  TClass GetContainerClass() const override;
  void ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;
  void CheckDisplayValue(Variant& ADisplayValue, String& AErrorText, IcxEditValidationSite* AEdit,
                         bool& AError) override;
  int32_t GetEditValueSource(bool AEditFocused) const override;
  String GetDefaultDisplayFormat() override;
  bool IsThousandSeparatorUsed() override { return FUseThousandSeparator; }
  bool SupportsValueBounds() override { return true; }
  bool NormalizeEditValue(Variant& AValue, bool AEditFocused) override;
  bool IsEditValueValidAsIs(const Variant& AEditValue, bool AEditFocused) override;

  int32_t DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(int32_t Value);
  bool Nullable() const { return FNullable; }
  void SetNullable(bool Value);
  String NullString() const { return FNullString; }
  void SetNullString(const String& Value);
  bool UseThousandSeparator() const { return FUseThousandSeparator; }
  void SetUseThousandSeparator(bool Value);

private:
  // The currency check of a typed text (any text while an edit format applies).
  bool IsCurrencyValue(const Variant& AValue);
  int32_t FDecimalPlaces = 2;
  bool FNullable = true;
  String FNullString;
  bool FUseThousandSeparator = false;
};

class TcxCurrencyEditProperties : public TcxCustomCurrencyEditProperties {
  RTL_CLASS(TcxCurrencyEditProperties, TcxCustomCurrencyEditProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomCurrencyEditProperties::TcxCustomCurrencyEditProperties;
};

class TcxCustomCurrencyEdit : public TcxCustomTextEdit {
  RTL_CLASS(TcxCustomCurrencyEdit, TcxCustomTextEdit)
public:
  using TcxCustomTextEdit::TcxCustomTextEdit;
  TClass GetPropertiesClass() const override { return TcxCustomCurrencyEditProperties::StaticClass(); }
  TcxCustomCurrencyEditProperties* ActiveProperties() {
    return static_cast<TcxCustomCurrencyEditProperties*>(GetActiveProperties());
  }
  TcxCustomCurrencyEditProperties* Properties() const {
    return static_cast<TcxCustomCurrencyEditProperties*>(TcxCustomEdit::Properties());
  }
  // 0 for Null and for a text that is no amount; setting it keeps within the bounds in force.
  double Value();
  void SetValue(double AValue);

  bool IsValidChar(char32_t AChar) override;
  void PasteFromClipboard() override;
  void DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) override;
  void PropertiesChanged(TObject* Sender) override;
  using TcxCustomTextEdit::PropertiesChanged;

protected:
  void KeyPress(char32_t& Key) override;
};

class TcxCurrencyEdit : public TcxCustomCurrencyEdit {
  RTL_CLASS(TcxCurrencyEdit, TcxCustomCurrencyEdit)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomCurrencyEdit::TcxCustomCurrencyEdit;
  TClass GetPropertiesClass() const override { return TcxCurrencyEditProperties::StaticClass(); }
  TcxCurrencyEditProperties* Properties() const {
    return static_cast<TcxCurrencyEditProperties*>(TcxCustomEdit::Properties());
  }
  void SetProperties(TcxCurrencyEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the currency edit kind.
extern const TUnit cxCurrencyEditUnit;
