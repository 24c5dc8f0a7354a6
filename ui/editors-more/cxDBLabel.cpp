// The DB label.

#include "ui/editors-more/cxDBLabel.h"

#include "db/DB.h"
#include "rtl/ClassRegistry.h"
#include "rtl/TypInfo.h"

namespace {
// Form streaming creates components by class name, so the label must be registered before a form
// that holds one is loaded. FinishDBLabel takes back exactly this registration.
void StartDBLabel() { RegisterClasses({TcxDBLabel::StaticClass()}); }
void FinishDBLabel() { UnRegisterClasses({TcxDBLabel::StaticClass()}); }
}  // namespace

// constinit has the descriptor filled in at compile time, so reading it does not depend on the
// order in which static objects are constructed.
constinit const TUnit cxDBLabelUnit{"cxDBLabel", {&cxLabelUnit, &cxDBEditUnit}, &StartDBLabel, &FinishDBLabel};

RTL_PUBLISHED(TcxDBLabel) {
  // A default only tells streaming which value may be left out of the form; it sets nothing. It
  // has to agree with the false that InitializeEdit assigns, or a skipped value would load as
  // something else.
  prop("AutoSize", &TcxDBLabel::AutoSize, &TcxDBLabel::SetAutoSize).Default(false);
  prop("DataBinding", &TcxDBLabel::DataBinding, &TcxDBLabel::SetDataBinding);
  prop("Properties", &TcxDBLabel::Properties, &TcxDBLabel::SetProperties);
  prop("Style", &TcxDBLabel::Style, &TcxDBLabel::SetStyle);
  prop("StyleDisabled", &TcxDBLabel::StyleDisabled, &TcxDBLabel::SetStyleDisabled);
  prop("StyleFocused", &TcxDBLabel::StyleFocused, &TcxDBLabel::SetStyleFocused);
  prop("StyleHot", &TcxDBLabel::StyleHot, &TcxDBLabel::SetStyleHot);
  prop("TabStop", &TcxDBLabel::TabStop, &TcxDBLabel::SetTabStop).Default(false);
  event("OnClick", &TcxDBLabel::OnClick, &TcxDBLabel::OnClick);
  prop("DragKind", &TcxDBLabel::DragKind, &TcxDBLabel::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxDBLabel::ImeMode, &TcxDBLabel::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxDBLabel::ImeName, &TcxDBLabel::SetImeName);
  event("OnEndDock", &TcxDBLabel::OnEndDock, &TcxDBLabel::OnEndDock);
  event("OnStartDock", &TcxDBLabel::OnStartDock, &TcxDBLabel::OnStartDock);
  event("OnMouseEnter", &TcxDBLabel::OnMouseEnterControl, &TcxDBLabel::OnMouseEnterControl);
  event("OnMouseLeave", &TcxDBLabel::OnMouseLeaveControl, &TcxDBLabel::OnMouseLeaveControl);
}

void TcxDBLabel::InitializeEdit() {
  inherited::InitializeEdit();
  // Runs after the inherited setup so that it overrides whatever that chose. Passing false cannot
  // trip the refusal in DoSetAutoSize, which looks at true only.
  SetAutoSize(false);
}

void TcxDBLabel::DoSetAutoSize(bool Value) {
  TDataLink* link = DataLinkOfEdit(this);
  // Thrown before the inherited call, so a refused change leaves the current setting alone.
  // Turning auto-size off passes, and so does a label without a data link.
  if (Value && link && link->DataSourceFixed()) throw EDatabaseError("Operation not allowed in a DBCtrlGrid");
  inherited::DoSetAutoSize(Value);
}

void TcxDBLabel::WndProc(TMessage& Message) {
  // Answered here in full, without the inherited handler. The result is 0 when the binding has no
  // link, so the sender must test it before casting it back to a pointer.
  if (Message.Msg == CM_GETDATALINK) {
    // Data-aware actions find the label's data link by asking it.
    Message.Result = reinterpret_cast<LRESULT>(DataLinkOfEdit(this));
    return;
  }
  inherited::WndProc(Message);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxDBLabel)
