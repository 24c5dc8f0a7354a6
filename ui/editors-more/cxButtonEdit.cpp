// The button edit.

#include "ui/editors-more/cxButtonEdit.h"

#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxEditConsts.h"

// Publishes by name the settings and events that a form can store. A default given here has to
// equal the value a new object starts with: a value equal to its default is left out of the form,
// so after reading the object keeps what construction gave it. Where Stored names a method, that
// method decides whether the value is written.
RTL_PUBLISHED(TcxButtonEditProperties) {
  prop("Alignment", &TcxButtonEditProperties::GetAlignment, &TcxButtonEditProperties::SetAlignment)
      .Stored(&TcxButtonEditProperties::IsAlignmentStored);
  prop("AssignedValues", &TcxButtonEditProperties::AssignedValues, &TcxButtonEditProperties::SetAssignedValues);
  prop("AutoSelect", &TcxButtonEditProperties::AutoSelect, &TcxButtonEditProperties::SetAutoSelect).Default(true);
  prop("BeepOnError", &TcxButtonEditProperties::BeepOnError, &TcxButtonEditProperties::SetBeepOnError)
      .Default(false);
  prop("Buttons", &TcxButtonEditProperties::Buttons, &TcxButtonEditProperties::SetButtons);
  prop("CaseInsensitive", &TcxButtonEditProperties::CaseInsensitive, &TcxButtonEditProperties::SetCaseInsensitive)
      .Default(true);
  prop("CharCase", &TcxButtonEditProperties::CharCase, &TcxButtonEditProperties::SetCharCase).Default(ecNormal);
  prop("ClickKey", &TcxButtonEditProperties::ClickKey, &TcxButtonEditProperties::SetClickKey)
      .Default(cxEditDefaultClickKey);
  prop("EchoMode", &TcxButtonEditProperties::EchoMode, &TcxButtonEditProperties::SetEchoMode).Default(eemNormal);
  // Can be read and set by name, but is not written to a form.
  prop("HideCursor", &TcxButtonEditProperties::HideCursor, &TcxButtonEditProperties::SetHideCursor).Stored(false);
  prop("HideSelection", &TcxButtonEditProperties::HideSelection, &TcxButtonEditProperties::SetHideSelection)
      .Default(true);
  prop("IgnoreMaskBlank", &TcxButtonEditProperties::IgnoreMaskBlank, &TcxButtonEditProperties::SetIgnoreMaskBlank)
      .Default(false);
  prop("ImeMode", &TcxButtonEditProperties::ImeMode, &TcxButtonEditProperties::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxButtonEditProperties::ImeName, &TcxButtonEditProperties::SetImeName);
  prop("LookupItems", &TcxButtonEditProperties::LookupItems, &TcxButtonEditProperties::SetLookupItems);
  prop("LookupItemsSorted", &TcxButtonEditProperties::LookupItemsSorted,
       &TcxButtonEditProperties::SetLookupItemsSorted)
      .Default(false);
  prop("MaskKind", &TcxButtonEditProperties::MaskKind, &TcxButtonEditProperties::SetMaskKind).Default(emkStandard);
  prop("EditMask", &TcxButtonEditProperties::EditMask, &TcxButtonEditProperties::SetEditMask);
  // With no default declared, a length of 0 is not skipped for being 0; IsMaxLengthStored alone
  // decides whether the value is written.
  prop("MaxLength", &TcxButtonEditProperties::MaxLength, &TcxButtonEditProperties::SetMaxLength)
      .NoDefault()
      .Stored(&TcxButtonEditProperties::IsMaxLengthStored);
  prop("OEMConvert", &TcxButtonEditProperties::OEMConvert, &TcxButtonEditProperties::SetOEMConvert).Default(false);
  prop("PasswordChar", &TcxButtonEditProperties::PasswordChar, &TcxButtonEditProperties::SetPasswordChar)
      .Default(char(0));
  prop("ReadOnly", &TcxButtonEditProperties::GetReadOnly, &TcxButtonEditProperties::SetReadOnly)
      .Stored(&TcxButtonEditProperties::IsReadOnlyStored);
  prop("UseLeftAlignmentOnEditing", &TcxButtonEditProperties::UseLeftAlignmentOnEditing,
       &TcxButtonEditProperties::SetUseLeftAlignmentOnEditing)
      .Stored(&TcxButtonEditProperties::IsUseLeftAlignmentOnEditingStored);
  prop("ValidateOnEnter", &TcxButtonEditProperties::ValidateOnEnter, &TcxButtonEditProperties::SetValidateOnEnter)
      .Default(true);
  prop("ViewStyle", &TcxButtonEditProperties::ViewStyle, &TcxButtonEditProperties::SetViewStyle).Default(vsNormal);
  event("OnButtonClick", &TcxButtonEditProperties::OnButtonClick, &TcxButtonEditProperties::OnButtonClick);
  event("OnChange", &TcxButtonEditProperties::OnChange, &TcxButtonEditProperties::OnChange);
  event("OnEditValueChanged", &TcxButtonEditProperties::OnEditValueChanged,
        &TcxButtonEditProperties::OnEditValueChanged);
  event("OnNewLookupDisplayText", &TcxButtonEditProperties::OnNewLookupDisplayText,
        &TcxButtonEditProperties::OnNewLookupDisplayText);
  event("OnValidate", &TcxButtonEditProperties::OnValidate, &TcxButtonEditProperties::OnValidate);
}

void TcxCustomButtonEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  // Construction comes before any form data is read, so an editor that is being loaded gets this
  // button as well. TcxButtonEdit::ReadState removes it again before the stored buttons arrive.
  Buttons()->Add()->SetKind(bkEllipsis);
}

// Names the editor class that goes with these properties. The custom class already answers with
// the published editor, so a descendant that has an editor of its own must override this.
TClass TcxCustomButtonEditProperties::GetContainerClass() const { return TcxButtonEdit::StaticClass(); }

RTL_PUBLISHED(TcxButtonEdit) {
  prop("AutoSize", &TcxButtonEdit::AutoSize, &TcxButtonEdit::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxButtonEdit::BeepOnEnter, &TcxButtonEdit::SetBeepOnEnter).Default(true);
  // A nested object with a published table of its own, shown above. The typed setter accepts only
  // the button edit's own kind of properties.
  prop("Properties", &TcxButtonEdit::Properties, &TcxButtonEdit::SetProperties);
  prop("Style", &TcxButtonEdit::Style, &TcxButtonEdit::SetStyle);
  prop("StyleDisabled", &TcxButtonEdit::StyleDisabled, &TcxButtonEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxButtonEdit::StyleFocused, &TcxButtonEdit::SetStyleFocused);
  prop("StyleHot", &TcxButtonEdit::StyleHot, &TcxButtonEdit::SetStyleHot);
  prop("Text", &TcxButtonEdit::Text, &TcxButtonEdit::SetText).Stored(false);
  event("OnEditing", &TcxButtonEdit::OnEditing, &TcxButtonEdit::OnEditing);
  // The control's own enter and leave events (Sender, and the control the mouse entered or left: the
  // editor or its inner edit).
  event("OnMouseEnter", &TcxButtonEdit::OnMouseEnterControl, &TcxButtonEdit::OnMouseEnterControl);
  event("OnMouseLeave", &TcxButtonEdit::OnMouseLeaveControl, &TcxButtonEdit::OnMouseLeaveControl);
  prop("DragKind", &TcxButtonEdit::DragKind, &TcxButtonEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxButtonEdit::ImeMode, &TcxButtonEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxButtonEdit::ImeName, &TcxButtonEdit::SetImeName);
  event("OnEndDock", &TcxButtonEdit::OnEndDock, &TcxButtonEdit::OnEndDock);
  event("OnStartDock", &TcxButtonEdit::OnStartDock, &TcxButtonEdit::OnStartDock);
}

// Clears the buttons ahead of the inherited read, because reading a collection adds to what it
// holds: with the ellipsis from construction still there, a form with two stored buttons would end
// up with three.
void TcxButtonEdit::ReadState(TReader* Reader) {
  if (!FIsFirstReadDone) {
    Properties()->Buttons()->Clear();
    GetActiveProperties()->Buttons()->Clear();
    // Set once and not reset. A later read of the same editor, as when a descendant form's data
    // follows its ancestor's, must keep the buttons that the earlier read brought in.
    FIsFirstReadDone = true;
  }
  inherited::ReadState(Reader);
}

namespace {
void StartButtonEdit() {
  // The two registrations serve different users: the first offers the properties class as an edit
  // kind under a display name, the second lets a form reader find the editor class by its name.
  GetRegisteredEditProperties()->Register(TcxButtonEditProperties::StaticClass(), cxSEditRepositoryButtonItem);
  RegisterClasses({TcxButtonEdit::StaticClass()});
}
void FinishButtonEdit() { UnRegisterClasses({TcxButtonEdit::StaticClass()}); }
}  // namespace

// Names the mask edit unit as a prerequisite, since the classes here derive from its editor and
// properties. Being constant-initialized, the record is ready before any dynamic initialization
// runs, whatever the order of the source files.
constinit const TUnit cxButtonEditUnit{"cxButtonEdit", {&cxMaskEditUnit}, &StartButtonEdit, &FinishButtonEdit};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomButtonEditProperties)
RTL_DEFINE_CLASS(TcxButtonEditProperties)
RTL_DEFINE_CLASS(TcxCustomButtonEdit)
RTL_DEFINE_CLASS(TcxButtonEdit)
