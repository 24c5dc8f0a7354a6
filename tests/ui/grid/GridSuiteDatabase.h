#pragma once
// A scratch database on the embedded engine shared by the tests of one suite: made (with its tables) in the
// suite's set-up, dropped in its tear-down. Each test starts and ends its own transaction on TR.
#include <initializer_list>

#include "ScratchDatabase.h"
#include "dbaccess/pZAZDataInfo.h"

namespace grid_test {

struct GridSuiteDatabase {
  scratch::Folder* Dir = nullptr;
  TComponent* Owner = nullptr;
  TFIBDatabase* DB = nullptr;
  TFIBTransaction* TR = nullptr;

  void Open(const char* AFolder, const char* AFile, std::initializer_list<String> ADdl) {
    Dir = new scratch::Folder(AFolder);
    const String path = Dir->File(AFile);
    scratch::CreateDatabase(path);
    Owner = New<TComponent>(nullptr);
    DB = New<TFIBDatabase>(Owner);
    scratch::Configure(DB, path);
    TR = New<TFIBTransaction>(Owner);
    TR->SetDefaultDatabase(DB);
    DB->Open();
    TR->StartTransaction();
    for (const String& sql : ADdl) scratch::Exec(DB, TR, sql);
    TR->Commit();
  }
  void Close() {
    ListTableInfo()->RemoveDatabase(DB);
    if (TR->InTransaction()) TR->Rollback();
    DB->Close();
    Owner->Free();
    delete Dir;
    *this = GridSuiteDatabase{};
  }
};

}  // namespace grid_test
