#pragma once
// The interface of a suite menu (the bar manager's popup menu) that stands where a TPopupMenu is expected.
// It lives apart from cxControls.h so that a menu component can implement it without pulling in the
// painted controls' whole machinery; cxControls.h includes it with the popup-menu routines.

#include <cstdint>

#include "rtl/Interfaces.h"
#include "winapi/Messages.h"

class IcxPopupMenuSupport : public virtual IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{61EEDA7D-88CC-45BF-8A00-5C25174D6501}");
  virtual bool IsShortCut(TMessage& Message) = 0;
  virtual void Popup(int32_t X, int32_t Y) = 0;
};
