#pragma once
// The filter edit helpers: per editor kind, which editor edits a condition's value, how its properties are
// derived from the item's, which operators a condition may use, and how a typed value is read back. The
// helpers are class-level strategies: one constant instance per helper class, reached through StaticClass;
// a "helper class" is a pointer to that instance.
#include <cstdint>
#include <utility>
#include <vector>

#include "rtl/System.h"
#include "rtl/Units.h"
#include "rtl/Variants.h"
#include "ui/data/cxDataStorage.h"

class TcxCustomEdit;
class TcxCustomEditProperties;
class TcxInplaceEditList;

// The filter UI's exception.
RTL_EXCEPTION(EcxFilterControlError, Exception)

// Condition operators of the filter UI: 1 to 26, 0 none. A set is a mask in which bit n stands for operator n.
using TcxFilterEditOperator = int32_t;
using TcxFilterEditOperators = uint32_t;

constexpr TcxFilterEditOperator fcoNone = 0;
constexpr TcxFilterEditOperator fcoEqual = 1;
constexpr TcxFilterEditOperator fcoNotEqual = 2;
constexpr TcxFilterEditOperator fcoLess = 3;
constexpr TcxFilterEditOperator fcoLessEqual = 4;
constexpr TcxFilterEditOperator fcoGreater = 5;
constexpr TcxFilterEditOperator fcoGreaterEqual = 6;
constexpr TcxFilterEditOperator fcoLike = 7;
constexpr TcxFilterEditOperator fcoNotLike = 8;
constexpr TcxFilterEditOperator fcoBlanks = 9;
constexpr TcxFilterEditOperator fcoNonBlanks = 10;
constexpr TcxFilterEditOperator fcoBetween = 11;
constexpr TcxFilterEditOperator fcoNotBetween = 12;
constexpr TcxFilterEditOperator fcoInList = 13;
constexpr TcxFilterEditOperator fcoNotInList = 14;
constexpr TcxFilterEditOperator fcoYesterday = 15;
constexpr TcxFilterEditOperator fcoNextYear = 26;
constexpr TcxFilterEditOperator fcoLast = 26;

constexpr TcxFilterEditOperators FilterOperatorBit(TcxFilterEditOperator AOperator) {
  return AOperator > 0 && AOperator <= fcoLast ? TcxFilterEditOperators{1} << AOperator : 0;
}
constexpr bool FilterOperatorIn(TcxFilterEditOperators ASet, TcxFilterEditOperator AOperator) {
  return (ASet & FilterOperatorBit(AOperator)) != 0;
}

// The named sets the helpers answer with.
constexpr TcxFilterEditOperators fcosBasic = 0x7FE;        // 1 .. 10
constexpr TcxFilterEditOperators fcosOrdered = 0x67E;      // 1 .. 6, 9, 10
constexpr TcxFilterEditOperators fcosLikePair = 0x180;     // 7, 8
constexpr TcxFilterEditOperators fcosRange = 0x7800;       // 11 .. 14
constexpr TcxFilterEditOperators fcosListEquality = 0x606; // 1, 2, 9, 10
constexpr TcxFilterEditOperators fcosInListPair = 0x6000;  // 13, 14
constexpr TcxFilterEditOperators fcosDates = 0x7FF8000;    // 15 .. 26

// The display text of an operator (translated); empty outside 1 .. 26.
String GetFilterOperatorText(TcxFilterEditOperator AOperator);
// The criteria's operator kind an operator becomes (9 and 10 become equal and not equal against Null).
int32_t FilterOperatorToKind(TcxFilterEditOperator AOperator);
// The operator a stored condition shows as: kinds 0 .. 7 give k + 1, 8 .. 23 give k + 3; kind 0 and 1 against
// a Null value (by the criteria's own test) give 9 and 10. 0 for kinds outside the table.
TcxFilterEditOperator FilterKindToOperator(int32_t AKind, bool AValueIsNull);
// Whether an operator takes values: all but 9, 10 and the date periods 15 .. 26.
bool FilterOperatorHasValues(TcxFilterEditOperator AOperator);

class TcxCustomFilterEditHelper;
using TcxFilterEditHelperClass = const TcxCustomFilterEditHelper*;

class TcxCustomFilterEditHelper {
public:
  TcxCustomFilterEditHelper(const TcxCustomFilterEditHelper&) = delete;
  TcxCustomFilterEditHelper& operator=(const TcxCustomFilterEditHelper&) = delete;
  virtual ~TcxCustomFilterEditHelper() = default;

  static TcxFilterEditHelperClass StaticClass();
  virtual const char* ClassName() const { return "TcxCustomFilterEditHelper"; }
  virtual TcxFilterEditHelperClass ClassParent() const { return nullptr; }
  bool InheritsFrom(TcxFilterEditHelperClass AClass) const;

  // Silences the handlers of a copied properties object so that the value editor fires none of the item's.
  virtual void ClearPropertiesEvents(TcxCustomEditProperties* AProperties) const;
  virtual void InitializeEdit(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties) const;
  virtual bool KeepsDefaultValuesProvider(TcxCustomEditProperties* ASourceProperties) const;
  virtual bool KeepsEditButtons(TcxCustomEditProperties* AProperties) const;
  // The value editor's control class and the class of its properties; nullptr in the base.
  virtual TClass GetFilterEditClass() const { return nullptr; }
  virtual TClass GetFilterEditPropertiesClass() const { return nullptr; }
  virtual void ReadEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties, String& ADisplayText,
                             Variant& AValue) const;
  virtual TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                                       TcxValueTypeClass AValueTypeClass, bool AExtended) const;
  virtual void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                                    bool AKeepButtons) const;
  virtual bool CheckValueForType(TcxValueTypeClass AValueTypeClass, Variant& AValue) const;
  virtual void WriteEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                              const Variant& AValue) const;
  // True: a condition shows the stored display text of a value instead of formatting it.
  virtual bool DisplaysValueText() const { return false; }

  // The value editor: the pool's editor of the value editor's properties class, else a new editor without an
  // owner (the caller frees it); initialized from AProperties.
  TcxCustomEdit* GetFilterEdit(TcxCustomEditProperties* AProperties, TcxInplaceEditList* AEditList = nullptr) const;

protected:
  TcxCustomFilterEditHelper() = default;
};

#define CX_FILTER_EDIT_HELPER(Self, Parent)                                     \
public:                                                                         \
  static TcxFilterEditHelperClass StaticClass() {                              \
    static const Self instance;                                                 \
    return &instance;                                                           \
  }                                                                             \
  const char* ClassName() const override { return #Self; }                      \
  TcxFilterEditHelperClass ClassParent() const override { return Parent::StaticClass(); } \
                                                                                \
protected:                                                                      \
  Self() = default;                                                             \
                                                                                \
public:

class TcxFilterTextEditHelper : public TcxCustomFilterEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterTextEditHelper, TcxCustomFilterEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
  void WriteEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                      const Variant& AValue) const override;
};

class TcxFilterMemoHelper : public TcxFilterTextEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterMemoHelper, TcxFilterTextEditHelper)
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
};

class TcxFilterMRUEditHelper : public TcxFilterTextEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterMRUEditHelper, TcxFilterTextEditHelper)
  bool KeepsEditButtons(TcxCustomEditProperties* AProperties) const override;
};

class TcxFilterHyperLinkEditHelper : public TcxFilterTextEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterHyperLinkEditHelper, TcxFilterTextEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
};

class TcxFilterCurrencyEditHelper : public TcxFilterTextEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterCurrencyEditHelper, TcxFilterTextEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
};

class TcxFilterMaskEditHelper : public TcxFilterTextEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterMaskEditHelper, TcxFilterTextEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
};

class TcxFilterComboBoxHelper : public TcxFilterMaskEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterComboBoxHelper, TcxFilterMaskEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
};

class TcxFilterImageComboBoxHelper : public TcxFilterComboBoxHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterImageComboBoxHelper, TcxFilterComboBoxHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
};

// The lookup combo box offers the list's keys; the condition keeps the key and shows the list text.
class TcxFilterLookupComboBoxHelper : public TcxFilterComboBoxHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterLookupComboBoxHelper, TcxFilterComboBoxHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  bool KeepsDefaultValuesProvider(TcxCustomEditProperties* ASourceProperties) const override;
  void ReadEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties, String& ADisplayText,
                     Variant& AValue) const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
  bool CheckValueForType(TcxValueTypeClass AValueTypeClass, Variant& AValue) const override;
};

class TcxFilterCalcEditHelper : public TcxFilterMaskEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterCalcEditHelper, TcxFilterMaskEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
};

class TcxFilterDateEditHelper : public TcxFilterMaskEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterDateEditHelper, TcxFilterMaskEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
};

class TcxFilterSpinEditHelper : public TcxFilterMaskEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterSpinEditHelper, TcxFilterMaskEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
};

class TcxFilterTimeEditHelper : public TcxFilterSpinEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterTimeEditHelper, TcxFilterSpinEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  void InitializeEdit(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties) const override;
};

// A check box's value is picked from a fixed list of its two captions, the checked one first.
class TcxFilterCheckBoxHelper : public TcxCustomFilterEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterCheckBoxHelper, TcxCustomFilterEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
  void ReadEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties, String& ADisplayText,
                     Variant& AValue) const override;
  void WriteEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                      const Variant& AValue) const override;
  bool DisplaysValueText() const override { return true; }
};

// A radio group's value is picked from a fixed list of its items' captions.
class TcxFilterRadioGroupHelper : public TcxCustomFilterEditHelper {
  CX_FILTER_EDIT_HELPER(TcxFilterRadioGroupHelper, TcxCustomFilterEditHelper)
  TClass GetFilterEditClass() const override;
  TClass GetFilterEditPropertiesClass() const override;
  TcxFilterEditOperators GetSupportedOperators(TcxCustomEditProperties* ASourceProperties,
                                               TcxValueTypeClass AValueTypeClass, bool AExtended) const override;
  void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* ASourceProperties,
                            bool AKeepButtons) const override;
  void ReadEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties, String& ADisplayText,
                     Variant& AValue) const override;
  void WriteEditValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* ASourceProperties,
                      const Variant& AValue) const override;
  bool DisplaysValueText() const override { return true; }
};

// The registry of helpers. A registration is keyed by the parent class of the properties class it is given,
// so a published properties class and its siblings under the same custom parent share it; a lookup answers
// the registration of the queried class's parent or of its nearest registered ancestor, the newest
// registration of one key winning.
class TcxFilterEditsController : public TObject {
  RTL_CLASS(TcxFilterEditsController, TObject)
public:
  TcxFilterEditsController() = default;
  void Register(TClass APropertiesClass, TcxFilterEditHelperClass AHelper);
  void Unregister(TClass APropertiesClass, TcxFilterEditHelperClass AHelper);
  TcxFilterEditHelperClass FindHelper(TClass APropertiesClass) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

private:
  std::vector<std::pair<TClass, TcxFilterEditHelperClass>> FItems;
};

// The registry; nullptr while the unit is not started.
TcxFilterEditsController* GetFilterEditsController();

// Checks (and may convert in place) a value typed for a condition: without a value type nothing is checked;
// an empty text becomes Null for a non-string type; a non-Null value of an operator other than like and not
// like goes through the helper's type check. A value that does not fit raises EcxFilterControlError.
void CheckFilterValue(TcxCustomEdit* AEdit, Variant& AValue, TcxFilterEditOperator AOperator,
                      TcxFilterEditHelperClass AHelper, TcxValueTypeClass AValueTypeClass);

// Starts the helper registry with the helpers of every editor kind of the suite.
extern const TUnit cxFilterControlUtilsUnit;
