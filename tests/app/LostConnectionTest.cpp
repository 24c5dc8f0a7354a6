// A connection of the program that is lost for good: its reconnect fails, and the program ends, showing why
// in a message box before it does. The connection goes through the private loopback server, whose
// attachment a second connection deletes, as an administrator would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "AppSupport.h"
#include "ScratchDatabase.h"
#include "app/VORN.h"
#include "dbaccess/pZAZDatabase.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "winapi/Headless.h"

namespace apptest {
namespace {

std::vector<String> gSeen;  // what happened, in order

bool NoteTheEnd() {
  gSeen.push_back("the program ends");
  return true;
}

class LostConnection : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    const char* server = std::getenv("VORN_FB_SERVER");
    const char* password = std::getenv("VORN_FB_SERVER_PASSWORD");
    if (!server || !*server) GTEST_SKIP() << "no loopback server in this environment";
    Server = server;
    Password = password ? password : "";
    const String file = DatabasesFolder + "/lost.gdb";
    MakeSampleDatabase(file, 1);
    // The server's process opens the file.
    chmod(DatabasesFolder.c_str(), 0777);
    chmod(file.c_str(), 0666);
    Path = Server + ":" + file;
    gSeen.clear();
  }

  // Deletes the attachment of db on the server.
  void Kill(TpZAZDatabase* db) {
    const String id = db->QueryValue("SELECT CURRENT_CONNECTION FROM RDB$DATABASE", 0).AsString();
    auto* killer = New<TFIBDatabase>(nullptr);
    scratch::Configure(killer, Path);
    killer->DBParams()->Add("password=" + Password);
    killer->Open();
    auto* tr = New<TFIBTransaction>(nullptr);
    tr->SetDefaultDatabase(killer);
    tr->StartTransaction();
    scratch::Exec(killer, tr, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id);
    tr->Commit();
    tr->Free();
    killer->Close();
    killer->Free();
  }

  // The text of the message box that is up, "" when none is.
  static String BoxText() {
    TCustomForm* box = Screen ? Screen->ActiveForm() : nullptr;
    auto* label = box ? dynamic_cast<TLabel*>(box->FindComponent("Message")) : nullptr;
    return label ? label->Caption() : String();
  }

  String Server, Password, Path;
};

TEST_F(LostConnection, AReconnectThatFailsForGoodShowsWhyBeforeTheProgramEnds) {
  headless::Init(1024, 768);
  AddTerminateProc(&NoteTheEnd);
  bool ran = false;
  const int code = RunProgramGuarded([&] {
    ran = true;
    Application->SetTitle(ProductTitle);
    auto* db = New<TpZAZDatabase>(Application);
    db->SetName("Database");
    scratch::Configure(db, Path);
    db->DBParams()->Add("password=" + Password);
    db->SetWaitForRestoreConnect(1000);
    db->OnLostConnect =
        TFIBLostConnectEvent([](TFIBDatabase*, EFIBError&, TOnLostConnectActions& a) { a = laWaitRestore; });
    db->OnErrorRestoreConnect =
        TFIBLostConnectEvent([](TFIBDatabase*, EFIBError&, TOnLostConnectActions& a) { a = laTerminateApp; });
    db->Open();
    Kill(db);
    db->Close();  // finds the connection lost: the reconnect timer starts
    EXPECT_FALSE(db->Connected());
    db->ConnectParams()->SetPassword("wrong" + Password);  // every reconnect fails
    // The first tick of the timer fails and ends the program; the box waits for its answer meanwhile.
    headless::WhenIdle([] { headless::AdvanceClock(1000); });
    headless::WhenIdle([] {
      const String text = BoxText();
      if (text.empty()) {
        ADD_FAILURE() << "no message box came up";
        Application->Terminate();
        return;
      }
      gSeen.push_back("box: " + text);
      headless::ClickButton(headless::ActiveWindow(), "OK");
    });
    Application->Run();
    headless::ClearIdleSteps();
    return 0;
  });
  RemoveTerminateProc(&NoteTheEnd);
  headless::Shutdown();
  EXPECT_TRUE(ran);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(gSeen.size(), 2u) << (gSeen.empty() ? String() : gSeen.front());
  EXPECT_EQ(gSeen[0].rfind("box: ", 0), 0u) << gSeen[0];
  EXPECT_NE(gSeen[0].find("password"), String::npos) << gSeen[0];
  EXPECT_EQ(gSeen[1], "the program ends");
}

}  // namespace
}  // namespace apptest
