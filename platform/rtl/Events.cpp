// Events: the parts that do not depend on the signature.

#include "rtl/Events.h"

void rtl_detail::RaiseSignatureMismatch() { throw EInvalidCast("The method does not match the event's signature"); }
