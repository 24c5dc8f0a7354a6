// The filter control: its private criteria, the row tree that mirrors them, the conversions between rows and
// criteria, applying, clearing, the ".flt" files, and the editing of the tree by keys, clicks and menus.

#include "ui/grid/cxFilterControl.h"

#include <algorithm>
#include <memory>

#include "forms/Menus.h"
#include "rtl/Classes.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxVariants.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPool.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/Windows.h"

namespace {

// A token standing for one link value in the control's criteria.
class TcxFilterItemLinkToken : public TObject {
  RTL_CLASS(TcxFilterItemLinkToken, TObject)
public:
  // Criteria items refer to their field by a TObject pointer, while the link identifies its items
  // by Variants. The token carries one such Variant behind a pointer.
  explicit TcxFilterItemLinkToken(const Variant& ALink) : Link(ALink) {}
  Variant Link;
};
RTL_DEFINE_CLASS(TcxFilterItemLinkToken)

bool SameItemLink(const Variant& A, const Variant& B) {
  // Null equals only Null and is settled here, before the general comparison sees it.
  if (VarIsNull(A) || VarIsNull(B)) return VarIsNull(A) && VarIsNull(B);
  try {
    return CompareVariantValues(A, B) == 0;
  } catch (const EVariantError&) {
    // Values whose types cannot be compared, such as a text and a number that do not convert, are
    // different links rather than an error.
    return false;
  }
}

// A condition of the control's criteria: it reads no record data; its names come from the link.
class TcxFilterControlCriteriaItem : public TcxFilterCriteriaItem {
  RTL_CLASS(TcxFilterControlCriteriaItem, TcxFilterCriteriaItem)
public:
  using TcxFilterCriteriaItem::TcxFilterCriteriaItem;
  void GetDataValue(int32_t, Variant& AValue) override { AValue = Null(); }
  String GetFieldCaption() override { return LinkText(true); }
  String GetFieldName() override { return LinkText(false); }
  TcxFilterOperatorClass GetOperatorClass() override {
    TcxFilterOperatorClass result = TcxFilterCriteriaItem::GetOperatorClass();
    // The base chooses the operator class from the condition; the control then has the last word
    // and may replace it.
    if (TcxCustomFilterControl* control = Control()) control->CorrectOperatorClass(result);
    return result;
  }

private:
  TcxFilterControlCriteria* OwnerCriteria() { return dynamic_cast<TcxFilterControlCriteria*>(GetCriteria()); }
  TcxCustomFilterControl* Control() {
    // Null when the item belongs to criteria of another class, which leaves the operator class
    // uncorrected and the names empty.
    TcxFilterControlCriteria* criteria = OwnerCriteria();
    return criteria ? criteria->Control() : nullptr;
  }
  String LinkText(bool ACaption) {
    TcxCustomFilterControl* control = Control();
    IcxFilterControl* link = control ? control->GetLinkInterface() : nullptr;
    if (link == nullptr) return String();
    // The way to a name runs from the item's token to its Variant, from there to the position in
    // the link, and then to the text. An item the link no longer has gives an empty name.
    // OwnerCriteria cannot be null here, since the control was reached through it.
    const int32_t index = control->IndexOfItemLink(OwnerCriteria()->LinkValue(ItemLink()));
    if (index < 0) return String();
    if (ACaption) return link->GetCaption(index);
    // An unbound item has no field name; its caption names it in the plain text, as the view's own
    // filter names it.
    String name = link->GetFieldName(index);
    return name.empty() ? link->GetCaption(index) : name;
  }
};
RTL_DEFINE_CLASS(TcxFilterControlCriteriaItem)

String FilterResText(const char* AText) { return TranslateString(AText); }

String NullValueText() { return FilterResText("пусто"); }

}  // namespace

// ---- criteria ----------------------------------------------------------------------------------------------------

TcxFilterControlCriteria::~TcxFilterControlCriteria() {
  // The criteria own their tokens. Items hold plain pointers to them, so a token must not be freed
  // earlier while an item still uses it.
  for (TObject* link : FLinks) link->Free();
}

// Finds the token for a link value or makes one. Equal values share a token, so asking twice for
// link 3 returns the same pointer and adds nothing to FLinks.
TObject* TcxFilterControlCriteria::LinkObject(const Variant& AItemLink) {
  for (TObject* link : FLinks)
    if (SameItemLink(static_cast<TcxFilterItemLinkToken*>(link)->Link, AItemLink)) return link;
  TObject* link = New<TcxFilterItemLinkToken>(AItemLink);
  FLinks.push_back(link);
  return link;
}

// The reverse of LinkObject. Pointers are compared before the cast, so one that is not from this
// list is never dereferenced and simply gives Null.
Variant TcxFilterControlCriteria::LinkValue(TObject* AItemLink) const {
  for (TObject* link : FLinks)
    if (link == AItemLink) return static_cast<TcxFilterItemLinkToken*>(link)->Link;
  return Null();
}

// The link value itself serves as the ID: a token for 3 gives 3, and GetItemLinkByID(3) finds or
// makes that token again. Null or a value that does not convert to an integer gives -1.
int32_t TcxFilterControlCriteria::GetIDByItemLink(TObject* AItemLink) {
  const Variant value = LinkValue(AItemLink);
  if (VarIsNull(value)) return -1;
  try {
    return value.AsInteger();
  } catch (const EVariantError&) {
    return -1;
  }
}

TObject* TcxFilterControlCriteria::GetItemLinkByID(int32_t AID) { return LinkObject(Variant(AID)); }

TcxFilterCriteriaItem* TcxFilterControlCriteria::CreateItem(TcxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                                            TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                            const String& ADisplayValue) {
  return New<TcxFilterControlCriteriaItem>(AParent, AItemLink, AOperatorKind, AValue, ADisplayValue);
}

// ---- rows --------------------------------------------------------------------------------------------------------

TcxCustomRowViewInfo::TcxCustomRowViewInfo(TcxCustomFilterControl* AControl, TcxGroupViewInfo* AParent)
    : ButtonText("..."), FControl(AControl), FParent(AParent), FLevel(AParent ? AParent->Level() + 1 : 0) {
  // A row enters its parent's list on construction and leaves it in its destructor, so callers
  // create and free rows without touching the list themselves.
  if (AParent) AParent->Add(this);
}

TcxCustomRowViewInfo::~TcxCustomRowViewInfo() {
  if (FParent) FParent->Remove(this);
}

bool TcxCustomRowViewInfo::IsGroup() const { return dynamic_cast<const TcxGroupViewInfo*>(this) != nullptr; }

bool TcxCustomRowViewInfo::IsLast() const {
  // The root has no siblings and counts as last.
  return FParent == nullptr || (FParent->RowCount() > 0 && FParent->Rows(FParent->RowCount() - 1) == this);
}

int32_t TcxCustomRowViewInfo::MeasureWidth() { return (ButtonRect.right - ButtonRect.left) + Indent + 5 + 16; }

int32_t TcxCustomRowViewInfo::CenterTop(int32_t AHeight) const {
  // For a row from 20 to 40 and a height of 16 this gives 20 + (20 - 16) / 2 = 22.
  return RowRect.top + ((RowRect.bottom - RowRect.top) - AHeight) / 2;
}

RECT TcxCustomRowViewInfo::TextRect(int32_t ALeft, TFont* AFont, const String& AText) const {
  SIZE size = FControl->ViewInfo()->TextExtent(AFont, AText);
  // The rectangle is two pixels larger than the text each way and centred in the row, so RowRect
  // must be set before this is called.
  const int32_t height = size.cy + 2;
  const int32_t top = CenterTop(height);
  return RECT{ALeft, top, ALeft + size.cx + 2, top + height};
}

// Lays out the part common to both kinds of row. The derived versions call it first, because their
// own rectangles start from ButtonRect.
void TcxCustomRowViewInfo::Calculate(const RECT& ARowRect) {
  TcxFilterControlViewInfo* viewInfo = FControl->ViewInfo();
  RowRect = ARowRect;
  const int32_t rowHeight = RowRect.bottom - RowRect.top;
  // Each level is indented by one row height: with rows 20 high, a row of level 2 has Indent 40
  // and its button starts 44 pixels from the left edge.
  Indent = FLevel * rowHeight;
  TFont* font = FControl->Font();
  // The root's button shows a caption and is measured by it, with two digits' width to spare. The
  // other rows get a fixed width of three digits.
  const int32_t width = FLevel == 0 ? viewInfo->TextWidth(font, ButtonText + "00") : 3 * viewInfo->TextWidth(font, "0");
  const int32_t height = rowHeight - 4;
  const int32_t left = RowRect.left + Indent + 4;
  const int32_t top = CenterTop(height);
  ButtonRect = RECT{left, top, left + width, top + height};
  ButtonState = viewInfo->ButtonStateOf(this, fhtButton);
}

void TcxCustomRowViewInfo::GetHitTestInfo(const POINT& P, TcxFilterControlHitTestInfo& AInfo) {
  // Only a hit is written; otherwise AInfo stays as it came, so that a derived row can go on
  // testing its own parts.
  if (PtInRect(&ButtonRect, P)) AInfo.HitTest = fhtButton;
}

TcxGroupViewInfo::TcxGroupViewInfo(TcxCustomFilterControl* AControl, TcxGroupViewInfo* AParent,
                                   TcxFilterBoolOperatorKind AOperator)
    : TcxCustomRowViewInfo(AControl, AParent),
      BoolOperator(AOperator),
      Caption(FilterResText("применяется к следующим условиям:")) {
  if (AParent == nullptr) ButtonText = FilterResText("Фильтр");
}

// The children must go while FRows still exists, because each child's destructor calls Remove on
// this group.
TcxGroupViewInfo::~TcxGroupViewInfo() { ClearRows(); }

// Only takes the row off the list without freeing it; a row that is not there is ignored.
void TcxGroupViewInfo::Remove(TcxCustomRowViewInfo* ARow) {
  auto it = std::find(FRows.begin(), FRows.end(), ARow);
  if (it != FRows.end()) FRows.erase(it);
}

// Freeing a row removes it from FRows through its destructor, which is what ends the loop. Working
// from the back spares moving the remaining entries.
void TcxGroupViewInfo::ClearRows() {
  while (!FRows.empty()) FRows.back()->Free();
}

void TcxGroupViewInfo::Calculate(const RECT& ARowRect) {
  TcxCustomRowViewInfo::Calculate(ARowRect);
  TcxCustomFilterControl* control = Control();
  // The parts are placed from left to right with 8 pixels between them; each starts where the
  // previous one ends, so the order of these statements matters.
  BoolOperatorRect = TextRect(ButtonRect.right + 8, control->FontBoolOperator(),
                              TcxCustomFilterControl::BoolOperatorText(BoolOperator));
  CaptionRect = TextRect(BoolOperatorRect.right + 8, control->Font(), Caption);
}

int32_t TcxGroupViewInfo::MeasureWidth() {
  return TcxCustomRowViewInfo::MeasureWidth() + (BoolOperatorRect.right - BoolOperatorRect.left) +
         (CaptionRect.right - CaptionRect.left);
}

void TcxGroupViewInfo::GetHitTestInfo(const POINT& P, TcxFilterControlHitTestInfo& AInfo) {
  TcxCustomRowViewInfo::GetHitTestInfo(P, AInfo);
  // The button is tested first and wins; the operator is tested only when nothing has been hit
  // yet.
  if (AInfo.HitTest == fhtNone && PtInRect(&BoolOperatorRect, P)) AInfo.HitTest = fhtBoolOperator;
}

TcxConditionViewInfo::TcxConditionViewInfo(TcxCustomFilterControl* AControl, TcxGroupViewInfo* AParent)
    : TcxCustomRowViewInfo(AControl, AParent) {}

TcxConditionViewInfo::~TcxConditionViewInfo() {
  // The row owns these properties: they are a copy made by InitializeEditorData, not the link's
  // object.
  if (Properties) Properties->Free();
}

// Values play no part: a condition with an empty value is complete, one without a field or an
// operator is not. BuildCriteria refuses the tree on this answer.
bool TcxConditionViewInfo::IsReady() { return !ItemCaption.empty() && !OperatorText.empty(); }

TcxCustomEditProperties* TcxConditionViewInfo::GetItemProperties() {
  IcxFilterControl* link = Control()->GetLinkInterface();
  TcxCustomEditProperties* result = nullptr;
  // An item without properties, an index out of range or a missing link falls back to the
  // control's default text properties.
  if (link && Control()->HasItems() && ItemIndex >= 0 && ItemIndex < link->GetCount()) result = link->GetProperties(ItemIndex);
  return result ? result : Control()->GetDefaultProperties();
}

// Prepares the row for its current ItemIndex: finds the helper for the item's editor, makes the
// row's own properties from the item's, and determines the operators offered. ItemIndex must be
// set before the call.
void TcxConditionViewInfo::InitializeEditorData() {
  if (Properties) {
    Properties->Free();
    Properties = nullptr;
  }
  TcxCustomEditProperties* source = GetItemProperties();
  TcxFilterEditsController* controller = GetFilterEditsController();
  Helper = controller ? controller->FindHelper(source->ClassType()) : nullptr;
  // An editor class without a registered helper is filtered as plain text.
  if (Helper == nullptr) Helper = TcxFilterTextEditHelper::StaticClass();
  TClass propertiesClass = Helper->GetFilterEditPropertiesClass();
  // The helper may ask for a different kind of editor in the filter; otherwise the row uses the
  // same properties class as the item.
  if (propertiesClass == nullptr) propertiesClass = source->ClassType();
  Properties = CreateAs<TcxCustomEditProperties>(propertiesClass, nullptr);
  // The source's settings are copied into the row's own object, so what the filter needs to alter
  // does not reach the link's properties.
  Helper->InitializeProperties(Properties, source, true);
  IcxFilterControl* link = Control()->GetLinkInterface();
  ValueType = link && ItemIndex >= 0 && ItemIndex < link->GetCount() ? link->GetValueType(ItemIndex) : nullptr;
  SupportedOperators = Helper->GetSupportedOperators(source, ValueType, true);
  Control()->CorrectOperatorSet(SupportedOperators);
}

void TcxConditionViewInfo::SetOperator(TcxFilterEditOperator AOperator) {
  Operator = AOperator;
  OperatorText = GetFilterOperatorText(AOperator);
  // Text shown between the values: the word for "and" between two bounds, a comma in a list,
  // nothing for operators with a single value.
  Separator = AOperator == fcoBetween || AOperator == fcoNotBetween ? FilterResText("и")
              : AOperator == fcoInList || AOperator == fcoNotInList ? String(", ")
                                                                     : String();
}

// Binds the row to an item of the link. A negative index asks for a default: the first item, or
// with SortItems the one whose caption comes first. Choosing the current item again keeps its
// operator and values.
void TcxConditionViewInfo::SetItem(int32_t AIndex) {
  if (AIndex == ItemIndex && AIndex >= 0) return;
  IcxFilterControl* link = Control()->GetLinkInterface();
  if (link == nullptr || !Control()->HasItems()) return;
  if (AIndex < 0) {
    AIndex = 0;
    if (Control()->SortItems()) {
      // The item whose caption sorts first, locale-aware and case-insensitive.
      for (int32_t i = 1; i < link->GetCount(); ++i)
        if (AnsiCompareText(link->GetCaption(i), link->GetCaption(AIndex)) < 0) AIndex = i;
    }
  }
  if (AIndex >= link->GetCount()) return;
  // The open value editor is closed first, because InitializeEditorData below frees the properties
  // the row has used so far.
  if (Control()->ValueEditor() && Properties) Control()->EndValueEdit(false);
  ItemIndex = AIndex;
  ItemLink = link->GetItemLink(AIndex);
  ItemCaption = link->GetCaption(AIndex);
  InitializeEditorData();
  TcxFilterEditOperator op = fcoNone;
  // A new item starts with fcoLike where it is supported, otherwise with the first supported
  // operator in numeric order. If none is supported the operator stays fcoNone.
  if (FilterOperatorIn(SupportedOperators, fcoLike)) {
    op = fcoLike;
  } else {
    for (TcxFilterEditOperator i = 1; i <= fcoLast && op == fcoNone; ++i)
      if (FilterOperatorIn(SupportedOperators, i)) op = i;
  }
  SetOperator(op);
  // The old values belonged to another item, so they are not kept.
  ResetValues(false);
}

// Fits the number of values to the operator. When values are kept, a list of 3 turned into a
// between keeps its first 2, and a between turned into an equal keeps only the first; missing ones
// are added as Null.
void TcxConditionViewInfo::ResetValues(bool AKeepValues) {
  if (AKeepValues && HasValues()) {
    if (Operator == fcoBetween || Operator == fcoNotBetween) {
      if (Values.size() > 2) Values.resize(2);
      while (Values.size() < 2) AddValue(Null(), String());
    } else if (Operator == fcoInList || Operator == fcoNotInList) {
      if (Values.empty()) AddValue(Null(), String());
    } else {
      if (Values.size() > 1) Values.resize(1);
      if (Values.empty()) AddValue(Null(), String());
    }
    return;
  }
  // A fresh start leaves one Null value, or two for the between operators, so there is always a
  // place to edit.
  Values.clear();
  AddValue(Null(), String());
  if (Operator == fcoBetween || Operator == fcoNotBetween) AddValue(Null(), String());
}

void TcxConditionViewInfo::AddValue(const Variant& AValue, const String& AText) {
  TcxValueInfo info;
  info.Value = AValue;
  info.ValueText = AText;
  Values.push_back(info);
}

// Null shows as the control's NullString. Otherwise the stored text is used when the helper asks
// for it, when there are no properties, or when formatting the value fails. An index out of range
// throws.
String TcxConditionViewInfo::ValueDisplayText(int32_t AIndex) {
  const TcxValueInfo& info = Values.at(static_cast<size_t>(AIndex));
  if (VarIsNull(info.Value)) return Control()->NullString();
  if (Helper && Helper->DisplaysValueText()) return info.ValueText;
  if (Properties == nullptr) return info.ValueText;
  try {
    return Utf16ToUtf8(Properties->GetDisplayText(info.Value));
  } catch (const Exception&) {
    return info.ValueText;
  }
}

// ---- the control -------------------------------------------------------------------------------------------------

String TcxCustomFilterControl::BoolOperatorText(TcxFilterBoolOperatorKind AKind) {
  switch (AKind) {
    case fboAnd: return FilterResText("И");
    case fboOr: return FilterResText("ИЛИ");
    case fboNotAnd: return FilterResText("НЕ И");
    case fboNotOr: return FilterResText("НЕ ИЛИ");
    default: return String();
  }
}

TcxCustomFilterControl::TcxCustomFilterControl(TComponent* AOwner) : TcxControl(AOwner) {}

TcxCustomFilterControl::~TcxCustomFilterControl() = default;

void TcxCustomFilterControl::AfterConstruction() {
  TcxControl::AfterConstruction();
  FCriteria = New<TcxFilterControlCriteria>(this);
  FRoot = New<TcxGroupViewInfo>(this, nullptr, fboAnd);
  // The flat list has the root at position 0 from the start; ClearRows and RebuildFlatList keep it
  // there.
  FRows.push_back(FRoot);
  FViewInfo = New<TcxFilterControlViewInfo>(this);
  const TColor colors[4] = {clRed, clGreen, clMaroon, clBlue};
  for (int i = 0; i < 4; ++i) {
    FFonts[i] = New<TFont>();
    FFonts[i]->Assign(Font());
    FFonts[i]->SetColor(colors[i]);
    if (i < 3) FFonts[i]->SetStyle(TFontStyles{fsUnderline});
    // The handler is attached after the font is set up, so these first changes do not ask for a
    // layout.
    FFonts[i]->OnChange = TNotifyEvent(this, &TcxCustomFilterControl::FontChangedHandler);
  }
  CreateInternalObjects();
  GetFormatController()->AddListener(this);
  SetBounds(Left(), Top(), 300, 200);
  // The focus rests on a row from the beginning; with no conditions, the root's operator is what
  // it can stand on.
  FFocused.Row = FRoot;
  FFocused.HitTest = fhtBoolOperator;
  FNullString = FilterResText("<пусто>");
  SetParentColor(false);
  SetColor(clBtnFace);
  SetTabStop(true);
}

void TcxCustomFilterControl::BeforeDestruction() {
  // The control leaves the format listeners first, so a format change cannot reach it half taken
  // down.
  RemoveFormatChangeListener(this);
  if (FValueEditor) {
    // The handlers are detached so that the editor, should it lose focus or get a key during the
    // teardown, does not call back into this control.
    FValueEditor->OnExit = nullptr;
    FValueEditor->OnKeyDown = nullptr;
    FValueEditor = nullptr;
  }
  DestroyInternalObjects();
  FreeAndNil(FCriteria);
  FreeAndNil(FViewInfo);
  // FRows holds plain pointers into the tree, so it is emptied before freeing the root frees the
  // rows.
  FRows.clear();
  FreeAndNil(FRoot);
  for (TFont*& font : FFonts) FreeAndNil(font);
  TcxControl::BeforeDestruction();
}

void TcxCustomFilterControl::CreateInternalObjects() {
  // One combo box serves the whole control and stays hidden until it is needed. Its exit, key and
  // close-up events all lead back to the control.
  FCombo = static_cast<TcxComboBox*>(TcxCustomEdit::CreateInplace(TcxComboBox::StaticClass(), nullptr, true));
  FCombo->SetVisible(false);
  FCombo->SetParentColor(true);
  FCombo->Properties()->SetDropDownListStyle(lsFixedList);
  if (FCombo->Properties()->Buttons()->Count() > 0) FCombo->Properties()->Buttons()->Items(0)->SetVisible(false);
  FCombo->OnExit = TNotifyEvent(this, &TcxCustomFilterControl::ComboExit);
  FCombo->OnKeyDown = TKeyEvent(this, &TcxCustomFilterControl::ComboKeyDown);
  FCombo->OnKeyPress = TKeyPressEvent(this, &TcxCustomFilterControl::ComboKeyPress);
  FCombo->Properties()->OnCloseUp = TNotifyEvent(this, &TcxCustomFilterControl::ComboCloseUpHandler);
  FRowMenu = New<TPopupMenu>(this);
  for (int32_t i = 0; i < 4; ++i) {
    TMenuItem* item = New<TMenuItem>(FRowMenu);
    // The tag carries the item's position to the click handler that the four items share.
    // CreateWnd sets the captions of the first three.
    item->SetTag(i);
    item->OnClick = TNotifyEvent(this, &TcxCustomFilterControl::MenuItemClick);
    FRowMenu->Items()->Add(item);
  }
  FEditPool = new TcxInplaceEditList();
  FDefaultProperties = New<TcxTextEditProperties>(nullptr);
  // Direct access: the layout hands the style its font and colours as they are, nothing inherited.
  FValueEditStyle = static_cast<TcxCustomEditStyle*>(FDefaultProperties->GetStyleClass().Create(this, true, cssNormal, nullptr));
  FValueEditStyle->LookAndFeel()->SetMaster(LookAndFeel());
}

void TcxCustomFilterControl::DestroyInternalObjects() {
  delete FEditPool;
  FEditPool = nullptr;
  FreeAndNil(FValueEditStyle);
  FreeAndNil(FDefaultProperties);
  if (FCombo) {
    // Freeing a focused combo could raise its exit event, so the handler is taken off first.
    FCombo->OnExit = nullptr;
    FreeAndNil(FCombo);
  }
  FRowMenu = nullptr;  // owned by the control
}

void TcxCustomFilterControl::CreateWnd() {
  TcxControl::CreateWnd();
  // The combo gets its parent only once the control has a window of its own.
  if (FCombo) FCombo->SetParent(this);
  if (FRowMenu) {
    const char* captions[3] = {"Добавить условие", "Добавить группу", "-"};
    for (int32_t i = 0; i < 3; ++i) FRowMenu->Items()->Items(i)->SetCaption(FilterResText(captions[i]));
  }
  // The texts are fetched again with each new window, so a translation loaded after construction
  // takes effect.
  FRoot->Caption = FilterResText("<источник>");
  FRoot->ButtonText = FilterResText("Фильтр");
  FViewInfo->AddConditionCaption = FilterResText("нажмите кнопку для добавления нового условия");
  // A NullString the user set before the window existed stays; only the default follows the translation.
  if (!FNullStringAssigned) FNullString = FilterResText("<пусто>");
  LayoutChanged();
}

// ---- properties --------------------------------------------------------------------------------------------------

void TcxCustomFilterControl::SetNullString(const String& AValue) {
  // Set even when the value is unchanged: a caller who assigns exactly the default text has still
  // chosen it, and CreateWnd must then leave it alone.
  FNullStringAssigned = true;
  if (FNullString == AValue) return;
  FNullString = AValue;
  LayoutChanged();
}

bool TcxCustomFilterControl::IsNullStringStored() const { return FNullString != FilterResText("<пусто>"); }

// An element font needs storing only when it differs from what the control would give it: its own
// font's name, height and charset, the fixed colour, and underlining for the first three. The
// colours must match those in AfterConstruction.
bool TcxCustomFilterControl::IsElementFontStored(int32_t AIndex) const {
  static constexpr TColor kColors[4] = {clRed, clGreen, clMaroon, clBlue};
  const TFont* font = FFonts[AIndex];
  TFont* own = const_cast<TcxCustomFilterControl*>(this)->Font();
  const TFontStyles style = AIndex < 3 ? TFontStyles{fsUnderline} : TFontStyles{};
  return font->Name() != own->Name() || font->Height() != own->Height() || font->Charset() != own->Charset() ||
         font->Color() != kColors[AIndex] || font->Style() != style;
}

void TcxCustomFilterControl::SetShowLevelLines(bool AValue) {
  if (FShowLevelLines == AValue) return;
  FShowLevelLines = AValue;
  Invalidate();
}

// Assign copies the settings and the caller keeps its font. The change then comes back through
// FontChangedHandler and causes the layout.
void TcxCustomFilterControl::SetFontBoolOperator(TFont* AValue) { FFonts[0]->Assign(AValue); }
void TcxCustomFilterControl::SetFontItem(TFont* AValue) { FFonts[1]->Assign(AValue); }
void TcxCustomFilterControl::SetFontCondition(TFont* AValue) { FFonts[2]->Assign(AValue); }
void TcxCustomFilterControl::SetFontValue(TFont* AValue) { FFonts[3]->Assign(AValue); }

void TcxCustomFilterControl::FontChangedHandler(TObject*) { LayoutChanged(); }

void TcxCustomFilterControl::FontChanged() {
  TcxControl::FontChanged();
  // The base may report a font change before AfterConstruction has made the element fonts.
  if (FFonts[0] == nullptr) return;
  // During loading the element fonts may already hold stored settings, which the control's own
  // font must not overwrite.
  if (ComponentState().Contains(csLoading)) return;
  // Four fonts with three settings each would otherwise ask for up to twelve layouts. Colour and
  // style are left alone, as they tell the elements apart.
  BeginUpdate();
  ScopeExit unlock([&] { EndUpdate(); });
  for (TFont* font : FFonts) {
    font->SetName(Font()->Name());
    font->SetHeight(Font()->Height());
    font->SetCharset(Font()->Charset());
  }
}

void TcxCustomFilterControl::ClientAreaChanged() {
  TcxControl::ClientAreaChanged();
  // Without a window the layout can wait; CreateWnd does it.
  if (HandleAllocated()) LayoutChanged();
}

void TcxCustomFilterControl::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  TcxControl::LookAndFeelChanged(Sender, AChangedValues);
  LayoutChanged();
}

void TcxCustomFilterControl::WndProc(TMessage& m) {
  TcxControl::WndProc(m);
  if (m.Msg == CM_ENABLEDCHANGED) LayoutChanged();
}

// ---- the link ----------------------------------------------------------------------------------------------------

bool TcxCustomFilterControl::HasItems() {
  IcxFilterControl* link = GetLinkInterface();
  return link != nullptr && link->GetCount() > 0;
}

// Turns a link value into its current position in the link, or -1 when the link is absent or lacks
// it. Positions may shift when the link's items change, so the link value is what the criteria
// keep.
int32_t TcxCustomFilterControl::IndexOfItemLink(const Variant& AItemLink) {
  IcxFilterControl* link = GetLinkInterface();
  if (link == nullptr) return -1;
  for (int32_t i = 0; i < link->GetCount(); ++i)
    if (SameItemLink(link->GetItemLink(i), AItemLink)) return i;
  return -1;
}

TcxCustomEditProperties* TcxCustomFilterControl::GetDefaultProperties() { return FDefaultProperties; }

void TcxCustomFilterControl::FillItemList(TStrings* AStrings) {
  AStrings->BeginUpdate();
  ScopeExit done([&] { AStrings->EndUpdate(); });
  AStrings->Clear();
  IcxFilterControl* link = GetLinkInterface();
  if (link == nullptr) return;
  for (int32_t i = 0; i < link->GetCount(); ++i) {
    TcxCustomEditProperties* properties = link->GetProperties(i);
    // Items without properties, or whose supported operations lack this bit, are not offered. The
    // link's index travels as the string's object, because after such a gap the position in the
    // list no longer equals it.
    if (properties && (properties->GetSupportedOperations() & 4) != 0)
      AStrings->AddObject(link->GetCaption(i), reinterpret_cast<TObject*>(static_cast<intptr_t>(i)));
  }
}

void TcxCustomFilterControl::FillOperatorList(TStrings* AStrings) {
  AStrings->BeginUpdate();
  ScopeExit done([&] { AStrings->EndUpdate(); });
  AStrings->Clear();
  TcxConditionViewInfo* condition = FocusedCondition();
  if (condition == nullptr) return;
  // The set is determined anew for each drop-down, since the item's properties may have changed
  // since the row was built.
  condition->SupportedOperators = condition->Helper->GetSupportedOperators(condition->GetItemProperties(),
                                                                           condition->ValueType, true);
  CorrectOperatorSet(condition->SupportedOperators);
  // Each text carries its operator number as its object, so the choice does not depend on its
  // position among the supported ones.
  for (TcxFilterEditOperator op = 1; op <= fcoLast; ++op)
    if (FilterOperatorIn(condition->SupportedOperators, op))
      AStrings->AddObject(GetFilterOperatorText(op), reinterpret_cast<TObject*>(static_cast<intptr_t>(op)));
}

void TcxCustomFilterControl::CorrectOperatorSet(TcxFilterEditOperators& ASet) {
  // Both like operators go when the criteria cannot express them.
  if (!FCriteria->SupportedLike()) ASet &= ~fcosLikePair;
}

// ---- rows and criteria -------------------------------------------------------------------------------------------

int32_t TcxCustomFilterControl::IndexOfRow(TcxCustomRowViewInfo* ARow) const {
  auto it = std::find(FRows.begin(), FRows.end(), ARow);
  return it == FRows.end() ? -1 : static_cast<int32_t>(it - FRows.begin());
}

TcxConditionViewInfo* TcxCustomFilterControl::FocusedCondition() const {
  // Null when the focus is on a group row or on no row.
  return dynamic_cast<TcxConditionViewInfo*>(FFocused.Row);
}

// Lists the tree depth first, each group before its children, without recursion. A root holding A,
// a group G with B inside, and C becomes root, A, G, B, C.
void TcxCustomFilterControl::RebuildFlatList() {
  FRows.clear();
  std::vector<TcxCustomRowViewInfo*> stack{FRoot};
  while (!stack.empty()) {
    TcxCustomRowViewInfo* row = stack.back();
    stack.pop_back();
    FRows.push_back(row);
    // The children are pushed in reverse, since the stack returns the last one first.
    if (auto* group = dynamic_cast<TcxGroupViewInfo*>(row))
      for (int32_t i = group->RowCount(); i-- > 0;) stack.push_back(group->Rows(i));
  }
}

// Leaves only the root, with its default operator. FCriteria is not touched, which RecreateRows
// relies on because it reads the criteria right afterwards.
void TcxCustomFilterControl::ClearRows() {
  // The editor stands on a row that is about to be freed, so it is closed first.
  if (FValueEditor) EndValueEdit(false);
  FRoot->ClearRows();
  FRows.assign(1, FRoot);
  // The focus and hot records point at rows, so both must be reset once those rows are gone.
  FFocused = TcxFilterControlHitTestInfo{};
  FFocused.Row = FRoot;
  FFocused.HitTest = fhtBoolOperator;
  FHot = TcxFilterControlHitTestInfo{};
  FRoot->BoolOperator = fboAnd;
  FTopRow = 0;
  FLeftPos = 0;
}

void TcxCustomFilterControl::Clear() {
  BeginUpdate();
  ScopeExit unlock([&] { EndUpdate(); });
  ClearRows();
  FCriteria->Clear();
}

// Adds the row for one criteria node under AGroup and descends into lists. Each new row attaches
// itself to the tree at once, so an error further on leaves a partial tree behind.
void TcxCustomFilterControl::AddRowsOf(TcxCustomFilterCriteriaItem* ANode, TcxGroupViewInfo* AGroup) {
  if (ANode->IsItemList()) {
    auto* list = static_cast<TcxFilterCriteriaItemList*>(ANode);
    auto* group = New<TcxGroupViewInfo>(this, AGroup, list->BoolOperatorKind());
    for (int32_t i = 0; i < list->Count(); ++i) AddRowsOf(list->Items(i), group);
    return;
  }
  auto* item = static_cast<TcxFilterCriteriaItem*>(ANode);
  auto* row = New<TcxConditionViewInfo>(this, AGroup);
  row->ItemLink = FCriteria->LinkValue(item->ItemLink());
  row->ItemIndex = IndexOfItemLink(row->ItemLink);
  IcxFilterControl* link = GetLinkInterface();
  // A condition on an item the link does not have cannot be shown, and ends the whole rebuild with
  // an error.
  if (!HasItems() || row->ItemIndex < 0)
    throw EcxFilterControlError(FilterResText("Не могу построить фильтр из источника"));
  row->ItemCaption = link->GetCaption(row->ItemIndex);
  // AddGroupToCriteria writes fcoBlanks and fcoNonBlanks with a Null value, so the way back needs
  // both the kind and whether the value is null.
  row->SetOperator(FilterKindToOperator(item->OperatorKind(), FCriteria->IsNullValue(item->Value())));
  // The test relies on the between and list operators being numbered without a gap, from
  // fcoBetween to fcoNotInList.
  if (row->Operator >= fcoBetween && row->Operator <= fcoNotInList) {
    const Variant& value = item->Value();
    const String& display = item->DisplayValue();
    size_t start = 0;
    int32_t n = 0;
    std::vector<String> texts;
    // Splits the display text at semicolons: "a; b" gives "a" and "b", and "a;" gives "a" and an
    // empty text. Since the end position is included, an empty display still gives one empty text.
    while (start <= display.size()) {
      size_t end = display.find(';', start);
      if (end == String::npos) end = display.size();
      texts.push_back(Trim(display.substr(start, end - start)));
      start = end + 1;
      ++n;
    }
    if (VarIsArray(value)) {
      const int32_t low = VarArrayLowBound(value, 1);
      const int32_t high = VarArrayHighBound(value, 1);
      // The wider counter lets the loop end even if the upper bound is the largest 32-bit integer.
      for (int64_t i = low; i <= high; ++i) {
        const auto k = static_cast<size_t>(i - low);
        // A value without a matching text is kept and gets an empty one.
        row->AddValue(value[static_cast<int32_t>(i)], k < texts.size() ? texts[k] : String());
      }
    } else {
      row->AddValue(value, display);
    }
  } else {
    row->AddValue(item->Value(), item->DisplayValue());
  }
  // Needs the ItemIndex set above; it gives the row its helper, properties and supported
  // operators.
  row->InitializeEditorData();
}

// Builds the tree anew from FCriteria. Changes in the rows that were not yet written by
// BuildCriteria are lost.
void TcxCustomFilterControl::RecreateRows() {
  BeginUpdate();
  ScopeExit unlock([&] { EndUpdate(); });
  ClearRows();
  FRoot->BoolOperator = FCriteria->Root()->BoolOperatorKind();
  // Declared after the update guard and so run before it: the flat list is complete when EndUpdate
  // lays the control out, even if a condition has thrown halfway.
  ScopeExit rebuild([&] { RebuildFlatList(); });
  for (int32_t i = 0; i < FCriteria->Root()->Count(); ++i) AddRowsOf(FCriteria->Root()->Items(i), FRoot);
}

// Returns the position in the flat list, where the root is 0, or -1 when no row is incomplete.
int32_t TcxCustomFilterControl::FindIncompleteRow() {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (!FRows[i]->IsReady()) return static_cast<int32_t>(i);
  return -1;
}

bool TcxCustomFilterControl::AreRowsComplete() { return FindIncompleteRow() < 0; }

// The reverse of AddRowsOf: writes the rows of a group into a criteria list and descends into its
// subgroups. The rows must have passed AreRowsComplete.
void TcxCustomFilterControl::AddGroupToCriteria(TcxGroupViewInfo* AGroup, TcxFilterCriteriaItemList* AList) {
  for (int32_t i = 0; i < AGroup->RowCount(); ++i) {
    TcxCustomRowViewInfo* row = AGroup->Rows(i);
    if (auto* group = dynamic_cast<TcxGroupViewInfo*>(row)) {
      TcxFilterCriteriaItemList* list = AList->AddItemList(fboAnd);
      list->SetBoolOperatorKind(group->BoolOperator);
      AddGroupToCriteria(group, list);
      continue;
    }
    auto* condition = static_cast<TcxConditionViewInfo*>(row);
    auto textOf = [&](size_t k) {
      const TcxValueInfo& v = condition->Values.at(k);
      return VarIsNull(v.Value) ? NullValueText() : v.ValueText;
    };
    Variant value = Null();
    String text;
    const TcxFilterEditOperator op = condition->Operator;
    // The branches below read the first value, so a condition without one gets a Null.
    if (condition->Values.empty()) condition->AddValue(Null(), String());
    if (op == fcoBlanks || op == fcoNonBlanks) {
      value = Null();
      text = NullValueText();
    } else if (op == fcoBetween || op == fcoNotBetween) {
      // With a single value both bounds use it. The positions are swapped rather than the values,
      // so each text stays with its value and the row is unchanged: 10 and 3 are written as [3,
      // 10] with the text "3;10".
      size_t first = 0, second = condition->Values.size() > 1 ? 1 : 0;
      const Variant& a = condition->Values[first].Value;
      const Variant& b = condition->Values[second].Value;
      bool ordered = true;
      try {
        // Bounds that cannot be compared stay in the order they were entered.
        ordered = CompareVariantValues(a, b) <= 0;
      } catch (const EVariantError&) {
      }
      if (!ordered) std::swap(first, second);
      value = VarArrayOf({condition->Values[first].Value, condition->Values[second].Value});
      text = textOf(first) + ";" + textOf(second);
    } else if (op == fcoInList || op == fcoNotInList) {
      std::vector<Variant> values;
      // Values and texts are written in the same order, joined by the semicolon at which AddRowsOf
      // splits them again.
      for (size_t k = 0; k < condition->Values.size(); ++k) {
        values.push_back(condition->Values[k].Value);
        // g++ 12 takes the string copy inlined here for one of 2^63 bytes or more (-O2 and above): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        text += (k ? ";" : "") + textOf(k);
#pragma GCC diagnostic pop
      }
      value = VarArrayOf(values);
    } else {
      value = condition->Values[0].Value;
      text = textOf(0);
      // For operators other than equal and not equal, an empty string is shown with the same text
      // as Null, though the value itself stays an empty string.
      if (op != fcoEqual && op != fcoNotEqual && VarIsStr(value) && VarToStr(value).empty()) text = NullValueText();
    }
    AList->AddItem(FCriteria->LinkObject(condition->ItemLink), static_cast<TcxFilterOperatorKind>(FilterOperatorToKind(op)),
                   value, text);
  }
}

// Writes the tree into FCriteria. False means that a row is incomplete, and FCriteria then still
// holds what it held before.
bool TcxCustomFilterControl::BuildCriteria() {
  // A value still being typed is taken over first; otherwise the criteria would be built from the
  // row's old value.
  if (FValueEditor) EndValueEdit(true);
  if (!AreRowsComplete()) return false;
  FCriteria->BeginUpdate();
  ScopeExit unlock([&] { FCriteria->EndUpdate(); });
  FCriteria->Clear();
  FCriteria->Root()->SetBoolOperatorKind(FRoot->BoolOperator);
  AddGroupToCriteria(FRoot, FCriteria->Root());
  return true;
}

void TcxCustomFilterControl::CheckedBuildCriteria() {
  if (BuildCriteria()) return;
  // The number shown is the flat list position: the root is 0, so an incomplete first row below it
  // is reported as 1.
  const int32_t row = FindIncompleteRow();
  throw EcxFilterControlError(
      Format(FilterResText("Условие в строке %d не заполнено: выберите поле и оператор"), {row}));
}

void TcxCustomFilterControl::ApplyFilter() {
  IcxFilterControl* link = GetLinkInterface();
  if (link == nullptr || link->GetCriteria() == nullptr) return;
  // An incomplete row refuses the whole apply: the event would otherwise report the old filter as applied.
  CheckedBuildCriteria();
  // Runs on each way out from here, also when the handler throws. The control then shows what the
  // link's criteria really hold, which may differ from what was sent; they are asked for again
  // because the handler may have replaced them.
  ScopeExit reread([&] {
    TcxFilterCriteria* criteria = link->GetCriteria();
    if (criteria && criteria != FCriteria) FCriteria->Assign(criteria);
    RecreateRows();
  });
  TcxFilterCriteria* criteria = link->GetCriteria();
  // When the link hands out this control's own criteria there is nothing to copy.
  if (criteria != FCriteria) criteria->AssignItems(FCriteria);
  if (OnApplyFilter.Assigned()) OnApplyFilter(this);
}

String TcxCustomFilterControl::GetFilterCaption() {
  // The call closes an open value editor and rebuilds the criteria. Its result is not tested: with
  // an incomplete row, the caption is that of the criteria last built.
  BuildCriteria();
  return FCriteria->Root()->Count() == 0 ? String() : FCriteria->GetFilterCaption();
}

String TcxCustomFilterControl::GetFilterText() {
  // As in GetFilterCaption, an incomplete tree gives the text of the last criteria that could be
  // built, and none at all gives an empty string.
  BuildCriteria();
  return FCriteria->Root()->Count() == 0 ? String() : FCriteria->GetFilterText();
}

// ---- files -------------------------------------------------------------------------------------------------------

void TcxCustomFilterControl::LoadFromFile(const String& AFileName) {
  // Other programs may read the file meanwhile but not write to it.
  TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TcxCustomFilterControl::SaveToFile(const String& AFileName) {
  // Built before the file is made, so that an incomplete tree leaves an existing file alone.
  CheckedBuildCriteria();
  TFileStream stream(AFileName, fmCreate);
  FCriteria->WriteData(&stream);
}

void TcxCustomFilterControl::LoadFromStream(TStream* AStream) {
  if (!HasItems()) throw EcxFilterControlError(FilterResText("Не могу построить фильтр из источника"));
  // The stream is read into criteria of their own and the rows are built from them aside, so that a damaged
  // file or one naming items the link lacks leaves the tree and the criteria as they were.
  std::unique_ptr<TcxFilterControlCriteria, void (*)(TcxFilterControlCriteria*)> loaded(
      New<TcxFilterControlCriteria>(this), [](TcxFilterControlCriteria* c) { c->Free(); });
  try {
    loaded->ReadData(AStream);
  } catch (const EcxFilterControlError&) {
    // The control's own errors already carry a message for the user; other exceptions are wrapped
    // below as a damaged file.
    throw;
  } catch (const Exception& e) {
    throw EcxFilterControlError(FilterResText("Файл фильтра поврежден: ") + e.Message());
  }
  std::vector<TcxCustomFilterCriteriaItem*> stack;
  for (int32_t i = 0; i < loaded->Root()->Count(); ++i) stack.push_back(loaded->Root()->Items(i));
  // Each condition at any depth is looked up in the link before anything is changed. After this,
  // RecreateRows should find all the items it needs.
  while (!stack.empty()) {
    TcxCustomFilterCriteriaItem* node = stack.back();
    stack.pop_back();
    if (node->IsItemList()) {
      auto* list = static_cast<TcxFilterCriteriaItemList*>(node);
      for (int32_t i = 0; i < list->Count(); ++i) stack.push_back(list->Items(i));
    } else if (IndexOfItemLink(loaded->LinkValue(static_cast<TcxFilterCriteriaItem*>(node)->ItemLink())) < 0) {
      throw EcxFilterControlError(FilterResText("Не могу построить фильтр из источника"));
    }
  }
  // From here on the current tree is replaced; the layout waits until the new rows stand.
  BeginUpdate();
  ScopeExit unlock([&] { EndUpdate(); });
  ClearRows();
  // The temporary criteria are copied, since they and their tokens are freed at the end of this
  // method.
  FCriteria->Assign(loaded.get());
  RecreateRows();
}

void TcxCustomFilterControl::SaveToStream(TStream* AStream) {
  // An incomplete tree throws before the first byte is written to the stream.
  CheckedBuildCriteria();
  FCriteria->WriteData(AStream);
}

// ---- TcxFilterControl --------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxFilterControl) {
  using C = TcxFilterControl;
  prop("Color", &C::Color, &C::SetColor).Type(TypeInfoAlias("TColor", TypeInfo<int32_t>())).Default(clBtnFace);
  // The index passed here is the font's place in FFonts: 0 operator, 1 item, 2 condition, 3 value.
  // It must agree with the matching setter, or the wrong font decides what is stored.
  prop("FontBoolOperator", &C::FontBoolOperator, &C::SetFontBoolOperator).Stored([](C& c) { return c.IsElementFontStored(0); });
  prop("FontCondition", &C::FontCondition, &C::SetFontCondition).Stored([](C& c) { return c.IsElementFontStored(2); });
  prop("FontItem", &C::FontItem, &C::SetFontItem).Stored([](C& c) { return c.IsElementFontStored(1); });
  prop("FontValue", &C::FontValue, &C::SetFontValue).Stored([](C& c) { return c.IsElementFontStored(3); });
  prop("HotTrackOnUnfocused", &C::HotTrackOnUnfocused, &C::SetHotTrackOnUnfocused).Default(true);
  prop("LinkComponent", &C::LinkComponent, &C::SetLinkComponent);
  prop("LookAndFeel", &C::LookAndFeel, &C::SetLookAndFeel);
  prop("NullString", &C::NullString, &C::SetNullString).Stored(&C::IsNullStringStored);
  prop("ParentColor", &C::ParentColor, &C::SetParentColor).Default(false);
  prop("ShowLevelLines", &C::ShowLevelLines, &C::SetShowLevelLines).Default(true);
  prop("SortItems", &C::SortItems, &C::SetSortItems).Default(false);
  prop("TabStop", &C::TabStop, &C::SetTabStop).Default(false);
  prop("WantTabs", &C::WantTabs, &C::SetWantTabs).Default(false);
  event("OnApplyFilter", &C::OnApplyFilter, &C::OnApplyFilter);
  // The platform's settings the filter control offers.
  prop("DragKind", &C::DragKind, &C::SetDragKind).Default(dkDrag);
  prop("HelpContext", &C::HelpContext, &C::SetHelpContext).Default(0);
  prop("HelpKeyword", &C::HelpKeyword, &C::SetHelpKeyword);
  prop("HelpType", &C::HelpType, &C::SetHelpType).Default(htContext);
  event("OnEndDock", &C::OnEndDock, &C::OnEndDock);
  event("OnStartDock", &C::OnStartDock, &C::OnStartDock);
}

IcxFilterControl* TcxFilterControl::GetLinkInterface() {
  return FLinkComponent ? dynamic_cast<IcxFilterControl*>(FLinkComponent) : nullptr;
}

void TcxFilterControl::SetLinkComponent(TComponent* AValue) {
  // A component that does not offer the filter interface is ignored and the old link stays. Null
  // is accepted and unlinks the control.
  if (AValue != nullptr && dynamic_cast<IcxFilterControl*>(AValue) == nullptr) return;
  // The old component must no longer notify this control, or its end would be reported to a
  // control that has moved on.
  if (FLinkComponent) FLinkComponent->RemoveFreeNotification(this);
  FLinkComponent = AValue;
  // The link may go before the control: its free notification unlinks the control then.
  if (FLinkComponent) FLinkComponent->FreeNotification(this);
  ReadLink();
}

void TcxFilterControl::ReadLink() {
  IcxFilterControl* link = GetLinkInterface();
  TcxFilterCriteria* criteria = link ? link->GetCriteria() : nullptr;
  // Without a link or its criteria there is nothing to mirror, so the rows and the control's own
  // criteria are emptied.
  if (criteria == nullptr) {
    Clear();
    return;
  }
  // The control works on a copy, so editing the tree leaves the link's filter alone until
  // ApplyFilter. If the link uses the control's own criteria, only the rows are rebuilt.
  if (criteria != Criteria()) Criteria()->Assign(criteria);
  RecreateRows();
}

void TcxFilterControl::Notification(TComponent* AComponent, TOperation Operation) {
  TcxCustomFilterControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLinkComponent) {
    // The pointer is dropped before Clear, so that the layout it causes finds no link instead of
    // calling a component that is being freed.
    FLinkComponent = nullptr;
    // When the control itself is being destroyed, its rows and criteria may already be gone and
    // must not be cleared again.
    if (!ComponentState().Contains(csDestroying)) Clear();
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxFilterControlCriteria)
RTL_DEFINE_CLASS(TcxCustomRowViewInfo)
RTL_DEFINE_CLASS(TcxGroupViewInfo)
RTL_DEFINE_CLASS(TcxConditionViewInfo)
RTL_DEFINE_CLASS(TcxCustomFilterControl)
RTL_DEFINE_CLASS(TcxFilterControl)
