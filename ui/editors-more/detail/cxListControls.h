#pragma once
// What the list box and the check list box share as containers around a native list.

#include "forms/Controls.h"
#include "rtl/ScopeExit.h"
#include "ui/data/cxDataUtils.h"
#include "ui/editors/cxEdit.h"  // ExitThroughBinding
#include "winapi/Messages.h"

// Sends a list box message (LB_ADDSTRING up to the last list message) that reached the container on to the
// inner list and keeps its answer; false for every other message.
inline bool ForwardListBoxMessage(TWinControl* AInner, TMessage& Message) {
  constexpr UINT first = 0x0180, last = 0x01B0;
  if (!AInner || Message.Msg < first || Message.Msg > last) return false;
  Message.Result = ::SendMessage(AInner->Handle(), Message.Msg, Message.WParam, Message.LParam);
  return true;
}
