// Property storage and the registry manager: path order and checks, the "Line" series, the older single
// value, damaged registry values, and the owner form's show, close and destroy hooks.

#include "PropStorageSupport.h"
#include "rtl/TypInfo.h"

using namespace pst;

namespace {

// Ends in a backslash, and the section name goes straight after it: kPath plus the default section
// "TfmMain" is kSectionKey but for the leading backslash. The same path stands in the form text
// below and in the tests of the older value, so all of them change together.
const char kPath[] = "\\Software\\Pellwick\\Vorn\\";
const char kSectionKey[] = "Software\\Pellwick\\Vorn\\TfmMain";

// The main window as its form file has it: the storage, the registry manager and the page control.
const char kMainForm[] =
    "object fmMain: TfmMain\r\n"
    "  Left = 100\r\n  Top = 50\r\n  Width = 640\r\n  Height = 480\r\n"
    "  object pcAll: TcxPageControl\r\n    Tag = 3\r\n  end\r\n"
    "  object PropStorageEh: TPropStorageEh\r\n"
    "    StorageManager = RegPropStorage\r\n"
    "    StoredProps.Strings = (\r\n"
    "      '<P>.Height'\r\n      '<P>.Left'\r\n      '<P>.PixelsPerInch'\r\n      '<P>.Top'\r\n"
    "      '<P>.Width'\r\n      '<P>.WindowState'\r\n      'pcAll.<P>.Tag')\r\n"
    "  end\r\n"
    "  object RegPropStorage: TRegPropStorageManEh\r\n"
    "    Path = '\\Software\\Pellwick\\Vorn\\'\r\n    WriteAsText = False\r\n"
    "  end\r\n"
    "end\r\n";

// Keeps the stream a load hands to the reader.
class TCaptureMan : public TRegPropStorageManEh {
  RTL_CLASS(TCaptureMan, TRegPropStorageManEh)
public:
  explicit TCaptureMan(TComponent* AOwner) : TRegPropStorageManEh(AOwner) {}
  // Takes what lies between the stream's position and its end and does not call the base method,
  // so a load through this manager sets no property. That is why the tests can store bytes that
  // are no valid property stream.
  void ReadPropertiesStream(TStream* Stream, TPropStorageEh*) override {
    String data(static_cast<size_t>(Stream->Size() - Stream->Position()), '\0');
    if (!data.empty()) Stream->ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
    Captured = data;
  }
  // Replaced by each load, not added to; look at it right after LoadProps.
  String Captured;
};
RTL_DEFINE_CLASS(TCaptureMan)

class StorageTest : public PropStorageTest {
protected:
  // A storage made in code on the program's window.
  struct Rig {
    TfmMain* Form;
    TPropStorageEh* Storage;
    TRegPropStorageManEh* Manager;
  };
  // With no argument the form gets a plain registry manager that writes the hexadecimal series.
  // Since the storage is not read from a form's text, the form's events stay unhooked and the
  // tests call SaveProps and LoadProps themselves.
  static Rig MakeRig(TRegPropStorageManEh* manager = nullptr) {
    Rig r;
    r.Form = MakeMain();
    r.Storage = New<TPropStorageEh>(r.Form);
    r.Storage->SetName("PropStorageEh");
    r.Manager = manager ? manager : New<TRegPropStorageManEh>(r.Form);
    // A manager made without an owner is handed to the form here, so freeing the form frees it
    // too; one the form already owns is not inserted twice.
    if (r.Manager->Owner() != r.Form) r.Form->InsertComponent(r.Manager);
    r.Manager->SetName("RegPropStorage");
    r.Manager->SetPath(kPath);
    r.Manager->SetWriteAsText(false);
    r.Storage->SetStorageManager(r.Manager);
    AddProgramPaths(r.Storage->StoredProps());
    return r;
  }
  // Unlike MakeRig, reads the storage from a form's text, which is what makes it hook the form's
  // show and close events.
  static TfmMain* LoadMainForm() {
    auto* form = New<TfmMain>(Application);
    ReadComponentFromText(kMainForm, form);
    return form;
  }
  // Counts up from index 0 and stops at the first missing name, so values behind a gap are not
  // seen. A missing key also gives an empty list: an empty result means "nothing stored" in either
  // case.
  static std::vector<String> Lines(const String& key = kSectionKey) {
    TRegistry reg;
    std::vector<String> out;
    if (!reg.OpenKeyReadOnly(key)) return out;
    for (int32_t i = 0; reg.ValueExists(StorageLineName(i)); ++i) out.push_back(reg.ReadString(StorageLineName(i)));
    return out;
  }
  // Overwrites only as many values as it is given; a longer series already there keeps its tail. A
  // failed ASSERT_TRUE leaves this helper only, and the calling test goes on.
  static void WriteLines(const std::vector<String>& values, const String& key = kSectionKey) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    for (size_t i = 0; i < values.size(); ++i) reg.WriteString(StorageLineName(static_cast<int32_t>(i)), values[i]);
  }
};

TEST_F(StorageTest, PathsKeepPathOrderAndDuplicatesAreRefused) {
  TPropertyNamesEh* list = New<TPropertyNamesEh>();
  list->Add("pcAll.<P>.Tag");
  list->Add("<P>.Height");
  // Add returns the index the path lands on: with "<P>.Height" at 0 and "pcAll.<P>.Tag" at 1, the
  // new path goes between them at 1. A duplicate gives -1, whatever its letter case.
  EXPECT_EQ(list->Add("<P>.Width"), 1);
  EXPECT_EQ(list->Add("<P>.Height"), -1);
  EXPECT_EQ(list->Add("<p>.HEIGHT"), -1);
  EXPECT_EQ(list->Text(), "<P>.Height\r\n<P>.Width\r\npcAll.<P>.Tag\r\n");
  // These show that the order is not that of plain text: "<ForAllItems>" comes after "<P>"
  // although F sorts before P, and a path comes before the longer ones that continue it, even when
  // added later.
  list->Add("pcAll.<ForAllItems>.Tag");
  list->Add("Grid.<P>.Columns.<ForAllItems>.Width");
  list->Add("Grid.<P>.Columns");
  EXPECT_EQ(list->Text(),
            "<P>.Height\r\n<P>.Width\r\nGrid.<P>.Columns\r\nGrid.<P>.Columns.<ForAllItems>.Width\r\npcAll.<P>.Tag\r\n"
            "pcAll.<ForAllItems>.Tag\r\n");
  list->Free();
}

TEST_F(StorageTest, PathsAreCheckedAgainstTheOwner) {
  TfmMain* form = MakeMain();
  TPropertyNamesEh* list = New<TPropertyNamesEh>();
  // Added while the list has no owner to check it against. Once the owner is set, the same path is
  // refused by Add with -1, as the end of the test shows.
  list->Add("gone.<P>.Tag");
  list->Add("<P>.Left");
  list->SetOwner(form);  // drops what does not check out
  EXPECT_EQ(list->Text(), "<P>.Left\r\n");
  struct Case {
    const char* path;
    bool ok;
  };
  const Case cases[] = {{"<P>.Height", true},      {"pcAll.<P>.Tag", true},  {"<p>.height", true},
                        {"<P>.Font", true},        {"<P>.Font.Name", true},  {"<P>.WindowState", true},
                        {"gone.<P>.Tag", false},   {"<P>.Nothing", false},   {"<P>.Font.Nothing", false},
                        {"pcAll", false},          {"<P>", false},           {"<P>.Menu.Items", false}};
  // A path has to end in a property: "pcAll" and "<P>" alone fail, while "<P>.Font" passes as a
  // whole and "<P>.Font.Name" as a part of it. Unknown names give false; only a malformed path
  // raises.
  for (const Case& c : cases) EXPECT_EQ(list->CheckPropertyPath(c.path), c.ok) << c.path;
  try {
    // The empty step between the two dots raises, and the message quotes the path from that step
    // on: what is left after "<P>." is ".Height".
    list->CheckPropertyPath("<P>..Height");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalide property path: \".Height\"");
  }
  EXPECT_EQ(list->Add("gone.<P>.Tag"), -1);
  list->Free();
  form->Free();
}

TEST_F(StorageTest, DefaultSectionNamesTheFormAndTheComponent) {
  TfmMain* form = MakeMain();
  auto* storage = New<TPropStorageEh>(form);
  storage->SetName("PropStorageEh");
  auto* panel = New<TPanel>(form);
  panel->SetName("Inner");
  // The panel sits in the page control but is owned by the form, and its section is
  // "TfmMainInner": the name follows the owner, not the parent.
  panel->SetParent(static_cast<TWinControl*>(PageControl(form)));
  auto* loose = New<TPanel>(Application);
  loose->SetName("Loose");
  EXPECT_EQ(GetDefaultSection(nullptr), "");
  EXPECT_EQ(GetDefaultSection(form), "TfmMain");
  EXPECT_EQ(GetDefaultSection(PageControl(form)), "TfmMainpcAll");
  EXPECT_EQ(GetDefaultSection(panel), "TfmMainInner");
  // Controls join the form's class name directly, the storage with a dot. The storage's own
  // Section still defaults to that of its form, "TfmMain", as checked below.
  EXPECT_EQ(GetDefaultSection(storage), "TfmMain.PropStorageEh");
  EXPECT_EQ(GetDefaultSection(loose), "Loose");
  EXPECT_EQ(storage->Section(), "TfmMain");
  storage->SetSection("Own");
  EXPECT_EQ(storage->Section(), "Own");
  loose->Free();
  form->Free();
}

TEST_F(StorageTest, SectionKeyHasOneSeparatorBetweenItsParts) {
  Rig r = MakeRig();
  EXPECT_EQ(r.Manager->SectionKey(r.Storage), "\\Software\\Pellwick\\Vorn\\TfmMain");
  // Doubled separators inside and at the end shrink to one, and a path without a leading backslash
  // does not gain one.
  r.Manager->SetPath("Software\\\\Odd\\\\");
  EXPECT_EQ(r.Manager->SectionKey(r.Storage), "Software\\Odd\\TfmMain");
  // With no path the base is "Software\" and the application's title; with no title either, the
  // program's file name without its extension takes the title's place.
  r.Manager->SetPath("");
  Application->SetTitle("Demo");
  EXPECT_EQ(r.Manager->SectionKey(r.Storage), "Software\\Demo\\TfmMain");
  Application->SetTitle("");
  EXPECT_EQ(r.Manager->BasePath(), "Software\\" + ChangeFileExt(ExtractFileName(Application->ExeName()), ""));
  r.Form->Free();
}

TEST_F(StorageTest, BinaryFormIsAHexSeriesThatLoadsBack) {
  Rig r = MakeRig();
  r.Storage->SaveProps();
  const std::vector<String> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  // Two digits stand for a byte, so the 52 characters compared are the stream's first 26 bytes.
  EXPECT_EQ(lines[0].substr(0, 52), "545046300754666D4D61696E06666D4D61696E06486569676874");
  // Every piece but the last is full: 80 digits, or 40 bytes. Writing i + 1 on the left keeps the
  // unsigned size from wrapping below zero.
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 80u);
  EXPECT_LE(lines.back().size(), 80u);

  r.Form->Free();
  TfmMain* other = MakeRig().Form;
  // Moves the second window away from the expected state first, so that the checks can pass only
  // through the load.
  other->SetBounds(0, 0, 10, 10);
  PageControl(other)->SetTag(0);
  static_cast<TPropStorageEh*>(other->FindComponent("PropStorageEh"))->LoadProps();
  // A RECT holds edges, not sizes: left 100 plus width 640 is 740, top 50 plus height 480 is 530.
  EXPECT_EQ(other->BoundsRect(), (RECT{100, 50, 740, 530}));
  EXPECT_EQ(PageControl(other)->Tag(), 3);
  other->Free();
}

// RegistryKey chooses the root the storage writes under and reads from.
TEST_F(StorageTest, RegistryKeyChoosesTheRootOfTheStoredValues) {
  Rig r = MakeRig();
  r.Manager->SetRegistryKey(rkLocalMachineEh);
  r.Storage->SaveProps();
  // Lines opens the registry at its default root, so an empty list here shows that the save went
  // elsewhere.
  EXPECT_TRUE(Lines().empty()) << "nothing under HKEY_CURRENT_USER";
  TRegistry machine;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKeyReadOnly(kSectionKey));
  EXPECT_TRUE(machine.ValueExists(StorageLineName(0)));
  machine.CloseKey();
  // Read back from the same root.
  r.Form->SetBounds(1, 2, 300, 200);
  r.Storage->LoadProps();
  EXPECT_EQ(r.Form->BoundsRect(), (RECT{100, 50, 740, 530}));
  // From another root there is nothing to read: the window stays.
  r.Manager->SetRegistryKey(rkCurrentUserEh);
  r.Form->SetBounds(1, 2, 300, 200);
  r.Storage->LoadProps();
  EXPECT_EQ(r.Form->BoundsRect(), (RECT{1, 2, 301, 202}));
  r.Form->Free();
}

TEST_F(StorageTest, TextFormIsOneLinePerValue) {
  Rig r = MakeRig();
  r.Manager->SetWriteAsText(true);
  r.Storage->SaveProps();
  const std::vector<String> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "object fmMain: TfmMain");
  EXPECT_EQ(lines.back(), "end");
  r.Form->SetBounds(1, 2, 300, 200);
  r.Storage->LoadProps();
  EXPECT_EQ(r.Form->BoundsRect(), (RECT{100, 50, 740, 530}));
  r.Form->Free();
}

TEST_F(StorageTest, SeriesIsCutInPiecesOf80AndASurplusIsDeleted) {
  Rig r = MakeRig();
  // Five old values, more than the new series needs. Any left behind it would be read as its
  // continuation, since a reader goes on until a name is missing.
  WriteLines({"a", "b", "c", "d", "e"});
  TMemoryStream stream;
  String hundred(100, '\x5A');
  stream.WriteBuffer(hundred.data(), 100);
  stream.SetPosition(0);
  r.Manager->WritePropertiesStream(r.Storage, &stream);
  const std::vector<String> lines = Lines();
  // 100 bytes make 200 digits, cut as 80 + 80 + 40.
  ASSERT_EQ(lines.size(), 3u);
  String piece;
  for (int i = 0; i < 40; ++i) piece += "5A";
  EXPECT_EQ(lines[0], piece);
  EXPECT_EQ(lines[1].size(), 80u);
  EXPECT_EQ(lines[2].size(), 40u);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kSectionKey));
  EXPECT_FALSE(reg.ValueExists("Line0000000003"));
  // Checked by name because Lines stops at the first gap: with value 3 deleted, a forgotten value
  // 4 would not show in its result.
  EXPECT_FALSE(reg.ValueExists("Line0000000004"));
  r.Form->Free();
}

TEST_F(StorageTest, SeriesEndsAtTheFirstGap) {
  auto* manager = New<TCaptureMan>(nullptr);
  Rig r = MakeRig(manager);
  // Values 0 and 1 give the bytes "AB". The "43" stored below at index 3 is not reached, because
  // index 2 is missing.
  WriteLines({"41", "42"});
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSectionKey, false));
    reg.WriteString("Line0000000003", "43");
  }
  r.Storage->LoadProps();
  EXPECT_EQ(manager->Captured, "AB");
  // "4a4B" gives "JK". In the second value the pair "4G" is no byte, so reading ends there and the
  // good pair "44" after it is dropped as well.
  WriteLines({"4a4B", "4G44"});  // either letter case; a bad digit ends the data
  r.Storage->LoadProps();
  EXPECT_EQ(manager->Captured, "JK");
  r.Form->Free();
}

TEST_F(StorageTest, OlderSingleValueIsReadOnceAndDeleted) {
  Rig r = MakeRig();
  // Line values hold one state, the older single value another; the older one wins once.
  r.Form->SetBounds(300, 200, 400, 300);
  // This stream holds the window at 300, 200 with size 400 by 300, while the series saved next
  // holds 100, 50 and 640 by 480. The bounds after a load therefore tell which of the two was
  // read.
  const String stream = Write(r.Form, {"<P>.Height", "<P>.Left", "<P>.Top", "<P>.Width"});
  r.Form->SetBounds(100, 50, 640, 480);
  r.Storage->SaveProps();
  struct Case {
    const char* name;
    bool binary;
    String data;
  };
  const Case cases[] = {{"binary data", true, stream}, {"a string in the text form", false, ObjectBinaryToText(stream)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      TRegistry reg;
      // The older value is named "TfmMain" inside the path's key, beside the subkey of the same
      // name that holds the series.
      ASSERT_TRUE(reg.OpenKey("Software\\Pellwick\\Vorn", false));
      if (c.binary)
        reg.WriteBinaryData("TfmMain", c.data.data(), static_cast<int32_t>(c.data.size()));
      else
        reg.WriteString("TfmMain", c.data);
    }
    r.Form->SetBounds(0, 0, 10, 10);
    r.Storage->LoadProps();
    EXPECT_EQ(r.Form->BoundsRect(), (RECT{300, 200, 700, 500}));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Pellwick\\Vorn"));
    EXPECT_FALSE(reg.ValueExists("TfmMain"));
    // With the older value gone the load falls through to the series, which is still whole for the
    // next case.
    r.Storage->LoadProps();  // now the series
    EXPECT_EQ(r.Form->BoundsRect(), (RECT{100, 50, 740, 530}));
  }
  r.Form->Free();
}

TEST_F(StorageTest, DamagedRegistryValuesAreRefusedCleanly) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  auto older = [](const String& data) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Pellwick\\Vorn", true));
    reg.WriteBinaryData("TfmMain", data.data(), static_cast<int32_t>(data.size()));
  };
  const Case cases[] = {
      {"not a string", [] {
         TRegistry reg;
         ASSERT_TRUE(reg.OpenKey(kSectionKey, true));
         reg.WriteInteger("Line0000000000", 7);
       }},
      {"bad digit inside", [this] { WriteLines({"5450463007XY"}); }},
      {"no hexadecimal at all", [this] { WriteLines({"ZZZZ"}); }},
      {"broken text form", [this] { WriteLines({"object fmMain TfmMain", "end"}); }},
      {"huge length", [this] { WriteLines({"54504630075466" "6D4D61696E06666D4D61696E064865696768740CFFFFFF7F"}); }},
      {"older value of garbage", [older] { older(String("\x01\x02\x03", 3)); }},
      {"older value cut short", [older] { older("TPF0\x07TfmM"); }},
      {"older value of another type", [] {
         TRegistry reg;
         ASSERT_TRUE(reg.OpenKey("Software\\Pellwick\\Vorn", true));
         reg.WriteInteger("TfmMain", 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r = MakeRig();
    c.damage();
    EXPECT_THROW(r.Storage->LoadProps(), Exception);
    // The refusal has to leave the window as it was: no stored property may have been applied
    // before the error.
    EXPECT_EQ(r.Form->BoundsRect(), (RECT{100, 50, 740, 530}));
    r.Form->Free();
    TRegistry reg;
    // A damaged older value is read once: it cannot shadow the saves that follow.
    if (reg.OpenKeyReadOnly("Software\\Pellwick\\Vorn")) {
      EXPECT_FALSE(reg.ValueExists("TfmMain"));
    }
    reg.CloseKey();
    // Clears the store between cases. Otherwise the "end" that the broken text form leaves at
    // index 1 would join the series of the next case, which writes index 0 only.
    reg.DeleteKey("Software\\Pellwick");
  }
}

TEST_F(StorageTest, TheFormIsHookedOnlyWhenTheStorageIsLoadedFromItsResource) {
  // Made in code: nothing is hooked.
  Rig r = MakeRig();
  EXPECT_FALSE(r.Form->OnShow.Assigned());
  r.Form->Show();
  EXPECT_TRUE(Lines().empty());
  r.Form->Free();

  int userShows = 0;
  TfmMain* form = LoadMainForm();
  auto* storage = static_cast<TPropStorageEh*>(form->FindComponent("PropStorageEh"));
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->StoredProps()->Count(), 7);
  // The form's text names the manager before the object itself appears, so this also checks that
  // the reference is resolved once the whole text is read.
  ASSERT_NE(storage->StorageManager(), nullptr);
  int saves = 0;
  storage->AfterSaveProps = [&](TObject*) { ++saves; };
  form->Show();  // nothing stored yet: the window stays as designed
  EXPECT_EQ(form->BoundsRect(), (RECT{100, 50, 740, 530}));
  form->SetBounds(200, 100, 500, 400);
  PageControl(form)->SetTag(5);
  // The close query is where the hook saves; the changed bounds and tag are now in the store for
  // the forms loaded below.
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_EQ(saves, 1);
  form->Free();  // saved since the last load: not again
  EXPECT_EQ(saves, 1);

  form = LoadMainForm();
  storage = static_cast<TPropStorageEh*>(form->FindComponent("PropStorageEh"));
  storage->AfterSaveProps = [&](TObject*) { ++saves; };
  form->OnShow = [&](TObject*) { ++userShows; };  // set after loading: replaces the hook
  form->Show();
  EXPECT_EQ(userShows, 1);
  // The store holds 200, 100 by now, but with the hook replaced nothing loads it and the window
  // stays as designed.
  EXPECT_EQ(form->BoundsRect(), (RECT{100, 50, 740, 530}));
  // Without this, destroying the form would save the designed bounds over the stored ones that the
  // third form is to read.
  storage->SetActive(false);  // keeps the store as it is
  form->Free();

  form = LoadMainForm();
  storage = static_cast<TPropStorageEh*>(form->FindComponent("PropStorageEh"));
  storage->AfterSaveProps = [&](TObject*) { ++saves; };
  form->Show();
  EXPECT_EQ(form->BoundsRect(), (RECT{200, 100, 700, 500}));
  EXPECT_EQ(PageControl(form)->Tag(), 5);
  form->Free();  // loaded and never saved: destroying saves
  EXPECT_EQ(saves, 2);
}

TEST_F(StorageTest, SaveErrorsAreShownAndTheFormStillCloses) {
  TfmMain* form = LoadMainForm();
  auto* storage = static_cast<TPropStorageEh*>(form->FindComponent("PropStorageEh"));
  // Raises in the middle of a save; the error goes to the application's handler and CloseQuery
  // still answers true.
  storage->OnWriteCustomProps = [](TObject*, TPropWriterEh*) { throw Exception("boom"); };
  std::vector<String> shown;
  Application->OnException = [&](TObject*, Exception* e) { shown.push_back(e->Message()); };
  form->Show();
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_EQ(shown, std::vector<String>{"boom"});
  EXPECT_TRUE(Lines().empty());  // a failed save writes nothing
  // Keeps the destroy from trying the failing save once more.
  storage->SetActive(false);
  form->Free();
  // The handler refers to the local list of messages, so it must not outlive this test.
  Application->OnException = nullptr;

  // A damaged store never stops the window from showing.
  WriteLines({"5450463007XY"});
  form = LoadMainForm();
  form->Show();
  EXPECT_EQ(form->BoundsRect(), (RECT{100, 50, 740, 530}));
  form->Free();
}

TEST_F(StorageTest, CustomEntriesTravelWithTheStoredProperties) {
  Rig r = MakeRig();
  // A custom entry is a name followed by its value, written in that order. On loading, the name is
  // offered to OnReadProp, whose handler must read exactly that value and set processed.
  r.Storage->OnWriteCustomProps = [](TObject* sender, TPropWriterEh* w) {
    EXPECT_EQ(sender->ClassName(), "TPropStorageEh");
    w->WriteStr("Extra");
    w->WriteInteger(42);
  };
  r.Storage->SaveProps();
  std::vector<String> offered;
  int32_t extra = 0;
  r.Storage->OnReadProp = [&](TObject*, TPropReaderEh* reader, const String& name, bool& processed) {
    offered.push_back(name);
    if (name == "Extra") {
      extra = reader->ReadInteger();
      processed = true;
    }
  };
  r.Form->SetBounds(0, 0, 10, 10);
  r.Storage->LoadProps();
  EXPECT_EQ(extra, 42);
  EXPECT_EQ(r.Form->BoundsRect(), (RECT{100, 50, 740, 530}));
  // Direct properties of every object read are offered (pcAll's Tag); those the form interceptor takes
  // are not.
  EXPECT_EQ(offered, (std::vector<String>{"Extra", "Tag"}));
  r.Form->Free();
}

TEST_F(StorageTest, FreeingTheStorageGivesTheFormItsHandlersBack) {
  auto* form = New<TfmMain>(Application);
  int userShows = 0;
  TNotifyEvent user = [&](TObject*) { ++userShows; };
  // Set before the form's text is read, so the storage finds it and keeps it behind its own hook.
  // A handler set after loading would replace the hook instead.
  form->OnShow = user;
  ReadComponentFromText(kMainForm, form);
  auto* storage = static_cast<TPropStorageEh*>(form->FindComponent("PropStorageEh"));
  EXPECT_FALSE(form->OnShow == user);
  form->Show();
  EXPECT_EQ(userShows, 1);  // the kept handler runs after the load
  storage->SetActive(false);
  storage->Free();
  EXPECT_TRUE(form->OnShow == user);
  // The form had no close query handler before, so giving back what was there leaves the event
  // empty.
  EXPECT_FALSE(form->OnCloseQuery.Assigned());
  form->Free();
}

TEST_F(StorageTest, RegistryRootKeysHaveNames) {
  TIntToIdent toIdent = FindIntToIdent(HKEYTypeInfo());
  TIdentToInt toInt = FindIdentToInt(HKEYTypeInfo());
  ASSERT_TRUE(toIdent && toInt);
  String name;
  EXPECT_TRUE(toIdent(static_cast<int32_t>(HKEY_CURRENT_USER), name));
  EXPECT_EQ(name, "HKEY_CURRENT_USER");
  int32_t value = 0;
  EXPECT_TRUE(toInt("HKEY_DYN_DATA", value));
  // The identifier functions work on int32_t, where a root key's high bit makes the number
  // negative. Going through uint32_t keeps the sign from spreading if HKEY is wider.
  EXPECT_EQ(static_cast<HKEY>(static_cast<uint32_t>(value)), HKEY_DYN_DATA);
  auto* manager = New<TRegPropStorageManEh>(nullptr);
  EXPECT_EQ(manager->Key(), HKEY_CURRENT_USER);
  manager->SetRegistryKey(rkLocalMachineEh);
  EXPECT_EQ(manager->Key(), HKEY_LOCAL_MACHINE);
  manager->SetKey(0x12345);
  // Choosing the custom kind returns the key set just before; the named kinds return their own
  // root.
  manager->SetRegistryKey(rkCustomRegistryKeyEh);
  EXPECT_EQ(manager->Key(), HKEY(0x12345));
  manager->Free();
}

}  // namespace
