/*
 * Declares a unit without start or finish code that names three others.
 */
#include "ui/data/cxDataLibrary.h"

#include "ui/data/cxDBData.h"
#include "ui/data/cxDBFilter.h"
#include "ui/data/cxDataStorage.h"

constinit const TUnit cxDataLibraryUnit{
    "cxDataLibrary", {&cxDataStorageUnit, &cxDBFilterUnit, &cxDBDataUnit}, nullptr, nullptr};
