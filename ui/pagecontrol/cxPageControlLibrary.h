#pragma once
// The whole of ui/pagecontrol as one unit (with the folders it needs): a program or a test executable that
// uses the folder starts it with this one name.
#include "rtl/Units.h"

extern const TUnit cxPageControlLibraryUnit;
