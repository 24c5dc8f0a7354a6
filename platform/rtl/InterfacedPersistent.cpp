#include "rtl/InterfacedPersistent.h"

// The class lives in its header; its metaclass is defined here, once.
RTL_DEFINE_CLASS(TInterfacedPersistent)
