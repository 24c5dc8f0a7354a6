/*
 * Ties the property filer, property storage and folder dialog units together under one unit
 * record.
 */
#include "ui/propstorage/PropStorageLibrary.h"

#include "ui/propstorage/BrowseFolderDlg.h"
#include "ui/propstorage/PropFilerEh.h"
#include "ui/propstorage/PropStorageEh.h"

constinit const TUnit PropStorageLibraryUnit{
    "PropStorageLibrary", {&PropFilerEhUnit, &PropStorageEhUnit, &BrowseFolderDlgUnit}, nullptr, nullptr};
