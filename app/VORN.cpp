#include "app/VORN.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "app/main.h"
#include "dbaccess/IB_Intf.h"
#include "forms/LoginDialog.h"
#include "rtl/Files.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/htmlabel/HTMLabel.h"
#include "ui/pagecontrol/cxPageControlLibrary.h"
#include "ui/propstorage/PropStorageLibrary.h"

// The libraries' own units, each folder by its one library unit, then the program's data module.
constinit const TUnit VornUnit{"VORN",
                               {&LoginDialogUnit, &cxEditorsMoreLibraryUnit, &cxPageControlLibraryUnit,
                                &PropStorageLibraryUnit, &HTMLabelUnit, &mainUnit},
                               nullptr,
                               nullptr};

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void PrepareProcessEnvironment() {
  std::setlocale(LC_ALL, "");
  if (!LocaleIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  PrepareEmbeddedLockFolder();
}

String ProgramFolder() { return ExtractFileDir(ProgramFilePath()); }

void ShutdownDatabaseEngine() { ShutdownClientLibraries(); }
