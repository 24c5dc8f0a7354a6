#pragma once
// What the list box and the check list box share as containers around a native list.

#include "forms/Controls.h"
#include "rtl/ScopeExit.h"
#include "ui/data/cxDataUtils.h"
#include "winapi/Messages.h"

// Sends a list box message (LB_ADDSTRING up to the last list message) that reached the container on to the
// inner list and keeps its answer; false for every other message.
inline bool ForwardListBoxMessage(TWinControl* AInner, TMessage& Message) {
  constexpr UINT first = 0x0180, last = 0x01B0;
  if (!AInner || Message.Msg < first || Message.Msg > last) return false;
  Message.Result = ::SendMessage(AInner->Handle(), Message.Msg, Message.WParam, Message.LParam);
  return true;
}

// Leaving a list control writes the binding's data once (not again while that runs); when writing fails,
// the control takes the focus back and the failure goes on. AExit is the control's own exit handling.
template <class F>
void ExitThroughBinding(TWinControl* AControl, TcxCustomDataBinding* ABinding, bool& AExiting, F&& AExit) {
  if (AExiting) return;
  AExiting = true;
  ScopeExit done([&AExiting] { AExiting = false; });
  {
    ScopeExit refocus([AControl] { AControl->SetFocus(); });
    ABinding->UpdateData();
    refocus.Dismiss();
  }
  AExit();
}
