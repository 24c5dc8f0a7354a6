#pragma once
// The whole of ui/shell as one unit: a program or a test executable that uses the folder starts it with this
// one name.
#include "rtl/Units.h"

extern const TUnit cxShellLibraryUnit;
