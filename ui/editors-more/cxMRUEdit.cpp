// The MRU editor.

#include "ui/editors-more/cxMRUEdit.h"

#include "forms/Graphics.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxEditConsts.h"

namespace {

// Extends the combo box into an editor whose own item list doubles as its history, most recent
// text first. Three paths feed the list through AddMRUItem: Enter in DoEditKeyDown,
// ApplyDisplayValueLocked and ApplyLookupSelection. The properties object holds the list, its
// limit and the two buttons, which the code addresses by position: 0 is the drop-down button and 1
// the ellipsis button. ShowEllipsis decides which of them carries the glyph, and
// RefreshButtonKinds has to run after a change to the flag or the glyph. The unit record at the
// top ties registration to program start and finish.
void StartMRUEdit() {
  GetRegisteredEditProperties()->Register(TcxMRUEditProperties::StaticClass(), cxSEditRepositoryMRUItem);
  RegisterClasses({TcxMRUEdit::StaticClass()});
}

void FinishMRUEdit() { UnRegisterClasses({TcxMRUEdit::StaticClass()}); }

// True both for a button with no glyph object and for one whose bitmap is empty. HasGlyph is asked
// first, so Glyph() is not called on a button without one.
bool MRUGlyphEmpty(TcxEditButton* AButton) { return !AButton->HasGlyph() || AButton->Glyph()->Empty(); }

}  // namespace

constinit const TUnit cxMRUEditUnit{"cxMRUEdit", {&cxComboBoxUnit}, &StartMRUEdit, &FinishMRUEdit};

// ---- the properties ---------------------------------------------------------------------------------------------

TcxCustomMRUEditProperties::TcxCustomMRUEditProperties(TPersistent* AOwner) : TcxCustomComboBoxProperties(AOwner) {}

// The ellipsis button joins the drop-down button once the inherited parts exist.
void TcxCustomMRUEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  // The new button must land at index 1, behind the inherited drop-down button, because
  // GlyphButtonIndex, SetShowEllipsis, RefreshButtonKinds and DoButtonClick all rely on that
  // position.
  TcxEditButton* ellipsis = Buttons()->Add();
  ellipsis->SetKind(bkEllipsis);
  ellipsis->SetDefault(true);
  SetDropDownListStyle(lsEditList);
  SetExactMatch(true);
}

// A source of another class is left wholly to the inherited method. Otherwise the MRU settings
// follow the inherited ones inside one update block. Going through SetMaxItemCount means that a
// changed limit also cuts the list held at that moment.
void TcxCustomMRUEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomMRUEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  inherited::Assign(Source);
  SetMaxItemCount(source->MaxItemCount());
  SetShowEllipsis(source->ShowEllipsis());
  OnButtonClick = source->OnButtonClick;
}

TClass TcxCustomMRUEditProperties::GetContainerClass() const { return TcxMRUEdit::StaticClass(); }

// A repository item's list reaches the editor's own properties.
void TcxCustomMRUEditProperties::CopyExtraDataTo(TcxCustomEditProperties* AProperties) {
  inherited::CopyExtraDataTo(AProperties);
  if (auto* target = dynamic_cast<TcxCustomMRUEditProperties*>(AProperties)) target->Items()->Assign(Items());
}

// The value is clamped before the comparison, so -1 on an unlimited list changes nothing and sends
// no notification. Raising the limit later does not bring back items that were cut.
void TcxCustomMRUEditProperties::SetMaxItemCount(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value == FMaxItemCount) return;
  FMaxItemCount = Value;
  CutItems();
  Changed();
}

// Deletes from the end, where the least recently used texts sit. With a limit of 3 and 5 items,
// index 4 goes first, then index 3. A limit of 0 means unlimited, not an empty list.
void TcxCustomMRUEditProperties::CutItems() {
  TStringList* items = Items();
  if (FMaxItemCount <= 0 || items->Count() <= FMaxItemCount) return;
  items->BeginUpdate();
  ScopeExit end([items] { items->EndUpdate(); });
  while (items->Count() > FMaxItemCount) items->Delete(items->Count() - 1);
}

void TcxCustomMRUEditProperties::SetShowEllipsis(bool Value) {
  if (Value == FShowEllipsis) return;
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  // The glyph moves with the flag: from the ellipsis button to the drop-down button and back.
  TBitmap* glyph = ButtonGlyph();
  std::unique_ptr<TBitmap> kept;
  if (glyph && !glyph->Empty()) {
    // The copy is made before the button is cleared, since glyph points at the bitmap that button
    // holds. With no picture to move, kept stays null and the later step is skipped.
    kept.reset(New<TBitmap>());
    kept->Assign(glyph);
    Buttons()->Items(GlyphButtonIndex())->SetGlyph(nullptr);
  }
  // The flag has to change between the two GlyphButtonIndex calls. When the ellipsis is being
  // hidden, the call above gives 1 and the one below gives 0, which is what moves the picture.
  FShowEllipsis = Value;
  if (Buttons()->Count() > 1) Buttons()->Items(1)->SetVisible(Value);
  // kept still owns the bitmap and frees it on return, before EndUpdate runs, so this relies on
  // SetGlyph taking a copy.
  if (kept) Buttons()->Items(GlyphButtonIndex())->SetGlyph(kept.get());
  RefreshButtonKinds();
  Changed();
}

// Returns null when the button that should carry the glyph does not exist, for example with one
// button in the collection while ShowEllipsis is true.
TBitmap* TcxCustomMRUEditProperties::ButtonGlyph() {
  const int32_t index = GlyphButtonIndex();
  return index < Buttons()->Count() ? Buttons()->Items(index)->Glyph() : nullptr;
}

void TcxCustomMRUEditProperties::SetButtonGlyph(TBitmap* Value) {
  const int32_t index = GlyphButtonIndex();
  if (index >= Buttons()->Count()) return;
  Buttons()->Items(index)->SetGlyph(Value);
  RefreshButtonKinds();
}

void TcxCustomMRUEditProperties::RefreshButtonKinds() {
  if (Buttons()->Count() < 2) return;
  TcxEditButton* down = Buttons()->Items(0);
  TcxEditButton* ellipsis = Buttons()->Items(1);
  if (FShowEllipsis) {
    ellipsis->SetKind(MRUGlyphEmpty(ellipsis) ? bkEllipsis : bkGlyph);
    // After the picture has moved to the ellipsis button, the drop-down button is still bkGlyph
    // with nothing to draw, so it goes back to bkDown. A drop-down button of another kind, or one
    // with its own picture, is left alone.
    if (down->Kind() == bkGlyph && MRUGlyphEmpty(down)) down->SetKind(bkDown);
  } else {
    down->SetKind(MRUGlyphEmpty(down) ? bkDown : bkGlyph);
  }
}

RTL_PUBLISHED(TcxMRUEditProperties) {
  using P = TcxMRUEditProperties;
  prop("Alignment", &P::GetAlignment, &P::SetAlignment).Stored(&P::IsAlignmentStored);
  prop("AssignedValues", &P::AssignedValues, &P::SetAssignedValues);
  prop("CaseInsensitive", &P::CaseInsensitive, &P::SetCaseInsensitive).Default(true);
  prop("CharCase", &P::CharCase, &P::SetCharCase).Default(ecNormal);
  prop("DropDownAutoWidth", &P::DropDownAutoWidth, &P::SetDropDownAutoWidth).Default(true);
  // This default and the true of ShowEllipsis match the values a new object starts with. They must
  // change together, because streaming skips a property that equals its declared default.
  prop("DropDownListStyle", &P::DropDownListStyle, &P::SetDropDownListStyle).Default(lsEditList);
  prop("DropDownRows", &P::DropDownRows, &P::SetDropDownRows).Default(8);
  prop("DropDownSizeable", &P::DropDownSizeable, &P::SetDropDownSizeable).Default(false);
  prop("DropDownWidth", &P::DropDownWidth, &P::SetDropDownWidth).Default(0);
  prop("ImmediateDropDown", &P::ImmediateDropDown, &P::SetImmediateDropDown).Default(true);
  prop("ImmediatePost", &P::ImmediatePost, &P::SetImmediatePost).Default(false);
  prop("ItemHeight", &P::ItemHeight, &P::SetItemHeight).Default(0);
  // LookupItems is the published name of Items, the same list that AddMRUItem reorders and
  // CutItems shortens.
  prop("LookupItems", &P::Items, &P::SetItems);
  prop("MaxItemCount", &P::MaxItemCount, &P::SetMaxItemCount).Default(0);
  prop("MaxLength", &P::MaxLength, &P::SetMaxLength).NoDefault().Stored(&P::IsMaxLengthStored);
  prop("PopupAlignment", &P::PopupAlignment, &P::SetPopupAlignment).Default(taLeftJustify);
  prop("PostPopupValueOnTab", &P::PostPopupValueOnTab, &P::SetPostPopupValueOnTab).Default(false);
  prop("ReadOnly", &P::GetReadOnly, &P::SetReadOnly).NoDefault().Stored(&P::IsReadOnlyStored);
  prop("Revertable", &P::Revertable, &P::SetRevertable).Default(false);
  prop("ShowEllipsis", &P::ShowEllipsis, &P::SetShowEllipsis).Default(true);
  event("OnButtonClick", &P::OnButtonClick, &P::OnButtonClick);
  event("OnChange", &P::OnChange, &P::OnChange);
  event("OnCloseUp", &P::OnCloseUp, &P::OnCloseUp);
  event("OnEditValueChanged", &P::OnEditValueChanged, &P::OnEditValueChanged);
  event("OnInitPopup", &P::OnInitPopup, &P::OnInitPopup);
  event("OnPopup", &P::OnPopup, &P::OnPopup);
  event("OnValidate", &P::OnValidate, &P::OnValidate);
  // Those of the combo box properties besides.
  prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  prop("HideSelection", &P::HideSelection, &P::SetHideSelection).Default(true);
  prop("IgnoreMaskBlank", &P::IgnoreMaskBlank, &P::SetIgnoreMaskBlank).Default(false);
  prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  prop("ImeName", &P::ImeName, &P::SetImeName);
  prop("ImmediateUpdateText", &P::ImmediateUpdateText, &P::SetImmediateUpdateText).Default(false);
  prop("MaskKind", &P::MaskKind, &P::SetMaskKind).Default(emkStandard);
  prop("EditMask", &P::EditMask, &P::SetEditMask);
  prop("OEMConvert", &P::OEMConvert, &P::SetOEMConvert).Default(false);
  event("OnDrawItem", &P::OnDrawItem, &P::OnDrawItem);
  event("OnMeasureItem", &P::OnMeasureItem, &P::OnMeasureItem);
}

// ---- the editor -------------------------------------------------------------------------------------------------

void TcxCustomMRUEdit::AddMRUItem(const String& AText) {
  if (AText.empty()) return;
  TStringList* items = ActiveProperties()->Items();
  const int32_t index = items->IndexOf(AText);
  // Tested before DoEditing, so entering the top text again does not ask for permission to edit.
  if (index == 0) return;
  if (!DoEditing()) return;
  if (index > 0) {
    // A move keeps the count, so no cut is needed. Adding C to A, B, C gives C, A, B.
    items->Move(index, 0);
    return;
  }
  // Inserting before cutting lets the newest text survive even a limit of 1. With a limit of 3,
  // adding D to A, B, C gives D, A, B, C for a moment, then C is dropped.
  items->Insert(0, AText);
  ActiveProperties()->CutItems();
}

void TcxCustomMRUEdit::DoButtonClick(int32_t AVisibleIndex) {
  // The argument is a position among the visible buttons, so it is translated before being
  // compared with the ellipsis button's index. A click on another button does nothing here.
  if (ButtonIndexOfVisible(AVisibleIndex) != 1) return;
  cx_edit_detail::TAliveLink alive(this);
  if (Properties()->OnButtonClick) Properties()->OnButtonClick(this);
  auto* item = dynamic_cast<TcxCustomMRUEditProperties*>(GetRepositoryItemProperties());
  if (alive && item && item->OnButtonClick) item->OnButtonClick(this);
}

void TcxCustomMRUEdit::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_RETURN && !Shift.Contains(ssAlt)) {
    bool take = true;
    if (HasPopupWindow()) {
      TcxComboBoxLookupData* lookup = LookupData();
      TcxComboBoxListBox* list = lookup ? lookup->ComboList() : nullptr;
      // An open popup with a selected row holds the text back here, and ApplyLookupSelection adds
      // the text once a selection is applied. Without a list, or with no row selected, the typed
      // text is taken.
      take = !list || list->ItemIndex() < 0;
    }
    cx_edit_detail::TAliveLink alive(this);
    if (take) AddMRUItem(Text());
    // AddMRUItem calls DoEditing, where an event handler may destroy the editor, so the inherited
    // call must not be reached then.
    if (!alive) return;
  }
  inherited::DoEditKeyDown(Key, Shift);
}

void TcxCustomMRUEdit::ApplyDisplayValueLocked(const Variant& ADisplayValue) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::ApplyDisplayValueLocked(ADisplayValue);
  // Text() is read after the inherited call, so the list gets the text the editor now holds rather
  // than the raw argument.
  if (alive) AddMRUItem(Text());
}

void TcxCustomMRUEdit::ApplyLookupSelection(TObject* Sender) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::ApplyLookupSelection(Sender);
  // Nothing is added while the lookup items are being scrolled, since moving a text to the top
  // would shift the rows under the user.
  if (!alive || LookupItemsScrolling()) return;
  if (DoEditing()) AddMRUItem(Text());
}

void TcxCustomMRUEdit::PropertiesChanged(TObject* Sender) {
  // The button kinds are settled first, so the inherited handling already works with the current
  // ones.
  ActiveProperties()->RefreshButtonKinds();
  inherited::PropertiesChanged(Sender);
}

RTL_PUBLISHED(TcxMRUEdit) {
  prop("AutoSize", &TcxMRUEdit::AutoSize, &TcxMRUEdit::SetAutoSize).Default(true);
  // Published by every text editor a form holds.
  prop("DragKind", &TcxMRUEdit::DragKind, &TcxMRUEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxMRUEdit::ImeMode, &TcxMRUEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxMRUEdit::ImeName, &TcxMRUEdit::SetImeName);
  prop("BeepOnEnter", &TcxMRUEdit::BeepOnEnter, &TcxMRUEdit::SetBeepOnEnter).Default(true);
  prop("EditValue", &TcxMRUEdit::EditValue, &TcxMRUEdit::SetEditValue);
  // TcxMRUEdit redeclares both accessors, so the published property has the type
  // TcxMRUEditProperties rather than that of the custom base.
  prop("Properties", &TcxMRUEdit::Properties, &TcxMRUEdit::SetProperties);
  prop("Style", &TcxMRUEdit::Style, &TcxMRUEdit::SetStyle);
  prop("StyleDisabled", &TcxMRUEdit::StyleDisabled, &TcxMRUEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxMRUEdit::StyleFocused, &TcxMRUEdit::SetStyleFocused);
  prop("StyleHot", &TcxMRUEdit::StyleHot, &TcxMRUEdit::SetStyleHot);
  event("OnEditing", &TcxMRUEdit::OnEditing, &TcxMRUEdit::OnEditing);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomMRUEditProperties)
RTL_DEFINE_CLASS(TcxMRUEditProperties)
RTL_DEFINE_CLASS(TcxCustomMRUEdit)
RTL_DEFINE_CLASS(TcxMRUEdit)
