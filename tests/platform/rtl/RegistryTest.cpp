/*
 * Tests a registry of keys and typed values kept in text files, one for each root key. The fixture
 * points the process-wide registry root at a scratch folder before each test and resets it
 * afterwards, so the TRegistry objects of a test work on the same files. Writes are checked
 * through other objects, through child processes, by reading the file, or by switching the root to
 * a copy of the files, which forces a fresh read from disk. A hook that runs before a finished
 * temporary file replaces the old one lets the tests stage a crash and count saves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "ScratchFolder.h"
#include "rtl/Files.h"
#include "rtl/Registry.h"
#include "rtl/StringLists.h"

namespace {

// Binary mode keeps the bytes as they are, so two readings can be compared exactly.
String ReadAll(const String& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets its own registry folder.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    FScratch = std::make_unique<scratch::Folder>("vorn-registry");
    FDir = FScratch->Path();
    SetRegistryRoot(FDir);
  }
  void TearDown() override {
    // The root moves away first, so that the registry no longer points at folders that are about
    // to be removed.
    SetRegistryRoot(String());
    FOthers.clear();
    FScratch.reset();
  }
  String File(const char* root = "HKEY_CURRENT_USER") const { return FDir + "/" + root + ".reg"; }
  // Points the registry at a copy of the current files: what a fresh process would read from disk.
  void SwitchToCopyOfFiles() {
    // Kept in FOthers because the folder goes with its object, while the registry uses the copy
    // until the test ends.
    FOthers.push_back(std::make_unique<scratch::Folder>("vorn-registry-copy"));
    const String copy = FOthers.back()->Path();
    for (const auto& e : std::filesystem::directory_iterator(FDir))
      if (e.path().extension() == ".reg") std::filesystem::copy(e.path(), copy + "/" + e.path().filename().string());
    SetRegistryRoot(copy);
  }

  std::unique_ptr<scratch::Folder> FScratch;
  String FDir;
  std::vector<std::unique_ptr<scratch::Folder>> FOthers;
};

// The leading backslash makes the path absolute; the trailing one lets a subkey's name be appended
// directly.
const String kPath = "\\Software\\Pellwick\\Vorn\\";

TEST_F(RegistryTest, EveryValueTypeRoundTripsThroughTheFile) {
  // Quotes, a backslash, a tab, a line break and a control byte are what a quoted, line-based text
  // form has to escape. The space after \x01 ends the hex escape, which would otherwise swallow
  // the "e" of "end".
  const String text = "Текст \"в кавычках\" \\ с\tтабуляцией\r\nи строкой \x01 end";
  const uint8_t bytes[] = {0x00, 0xFF, 0x54, 0x50, 0x46, 0x30, 0x0A};
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kPath, true));
    reg.WriteString("Text", text);
    reg.WriteString("Empty", "");
    reg.WriteExpandString("Expand", "$HOME/x");
    reg.WriteInteger("Negative", -123456);
    reg.WriteBool("Flag", true);
    reg.WriteFloat("Float", -1.25e300);
    reg.WriteCurrency("Money", Currency::FromScaled(123456789));
    reg.WriteDateTime("When", 45000.75);
    reg.WriteDate("Day", 45000.0);
    reg.WriteTime("Hour", 0.5);
    reg.WriteBinaryData("Bytes", bytes, sizeof bytes);
    // A length of 0 stores an empty value, which is not the same as a missing one: NoBytes appears
    // in the list of names below.
    reg.WriteBinaryData("NoBytes", bytes, 0);
    // An empty name addresses the key's default value, which is listed under that empty name.
    reg.WriteString("", "the default value");
  }
  SwitchToCopyOfFiles();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kPath));
  EXPECT_EQ(reg.ReadString("Text"), text);
  EXPECT_EQ(reg.ReadString("Empty"), "");
  EXPECT_EQ(reg.ReadString("Expand"), "$HOME/x");
  EXPECT_EQ(reg.ReadInteger("Negative"), -123456);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_EQ(reg.ReadFloat("Float"), -1.25e300);
  EXPECT_EQ(reg.ReadCurrency("Money"), Currency::FromScaled(123456789));
  EXPECT_EQ(reg.ReadDateTime("When"), 45000.75);
  EXPECT_EQ(reg.ReadDate("Day"), 45000.0);
  EXPECT_EQ(reg.ReadTime("Hour"), 0.5);
  uint8_t buf[16] = {};
  // The result is the size of the stored data, 7, not that of the 16-byte buffer.
  EXPECT_EQ(reg.ReadBinaryData("Bytes", buf, sizeof buf), 7);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 7), std::vector<uint8_t>(bytes, bytes + 7));
  EXPECT_TRUE(reg.ReadBinaryData("NoBytes").empty());
  EXPECT_EQ(reg.ReadString(""), "the default value");

  struct TypeCase {
    const char* name;
    TRegDataType type;
    // Text sizes are in bytes and count a terminating zero: "$HOME/x" has 7 characters and gives
    // 8, an empty text gives 1. A missing value gives -1.
    int32_t size;
  } types[] = {
      {"Text", rdString, static_cast<int32_t>(text.size()) + 1},
      {"Empty", rdString, 1},
      {"Expand", rdExpandString, 8},
      {"Negative", rdInteger, 4},
      {"Flag", rdInteger, 4},
      {"Float", rdBinary, 8},
      {"Money", rdBinary, 8},
      {"When", rdBinary, 8},
      {"Bytes", rdBinary, 7},
      {"Missing", rdUnknown, -1},
  };
  for (const TypeCase& c : types) {
    EXPECT_EQ(reg.GetDataType(c.name), c.type) << c.name;
    EXPECT_EQ(reg.GetDataSize(c.name), c.size) << c.name;
  }
  // Names come in the order in which they were first written, unlike key names, which are sorted.
  EXPECT_EQ(reg.GetValueNames(), (std::vector<String>{"Text", "Empty", "Expand", "Negative", "Flag", "Float", "Money",
                                                      "When", "Day", "Hour", "Bytes", "NoBytes", ""}));
}

TEST_F(RegistryTest, ReadErrorsCarryThePlatformsTexts) {
  TRegistry reg;
  // Turns the outcome into a text, so that a call which fails to throw shows up as "no error" in
  // the comparison.
  auto message = [](auto fn) -> String {
    try {
      fn();
    } catch (const ERegistryException& e) {
      return e.Message();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { reg.WriteString("X", "v"); }), "Failed to set data for 'X'") << "no key open";
  ASSERT_TRUE(reg.OpenKey(kPath, true));
  reg.WriteString("Short", "ab");
  reg.WriteString("Long", "a long text");
  reg.WriteInteger("Int", 7);
  // One byte more than the 8 of a double, for the ReadFloat check below.
  const uint8_t big[9] = {};
  reg.WriteBinaryData("Nine", big, 9);

  // A missing text or binary value reads as empty, while the numeric and date reads below throw.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_EQ(reg.ReadBinaryData("Missing", nullptr, 0), 0);
  EXPECT_EQ(message([&] { reg.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
  // The size is judged before the type. "ab" takes 3 bytes with its terminator and fits the 4 of
  // an integer, so the type is reported; "a long text" takes 12, so getting the data already
  // fails.
  EXPECT_EQ(message([&] { reg.ReadInteger("Short"); }), "Invalid data type for 'Short'");
  EXPECT_EQ(message([&] { reg.ReadInteger("Long"); }), "Failed to get data for 'Long'");
  EXPECT_EQ(message([&] { reg.ReadString("Int"); }), "Invalid data type for 'Int'");
  EXPECT_EQ(message([&] { reg.ReadFloat("Int"); }), "Invalid data type for 'Int'");
  // The same order with 8 bytes of room: the 4-byte integer above fails on its type, these 9 bytes
  // on their size.
  EXPECT_EQ(message([&] { reg.ReadFloat("Nine"); }), "Failed to get data for 'Nine'");
  EXPECT_EQ(message([&] { reg.ReadDateTime("Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(message([&] { reg.ReadBinaryData("Int"); }), "Invalid data type for 'Int'");
  uint8_t small[4];
  // A binary read into a buffer that is too small answers with the type message, unlike ReadFloat
  // on the same value.
  EXPECT_EQ(message([&] { reg.ReadBinaryData("Nine", small, 4); }), "Invalid data type for 'Nine'");

  // Reopening the same key read-only takes the right to write away from an object that had it; the
  // refused write and delete leave the 7 in place.
  ASSERT_TRUE(reg.OpenKeyReadOnly(kPath));
  EXPECT_EQ(message([&] { reg.WriteInteger("Int", 1); }), "Failed to set data for 'Int'");
  EXPECT_FALSE(reg.DeleteValue("Int"));
  EXPECT_EQ(reg.ReadInteger("Int"), 7);
}

TEST_F(RegistryTest, PathsAreAbsoluteOrRelativeAndIgnoreLetterCase) {
  TRegistry reg;
  // With false the key is not created, and a failed first open leaves no current key.
  EXPECT_FALSE(reg.OpenKey(kPath, false));
  EXPECT_FALSE(reg.HasCurrentKey());
  // The storage manager's composed path: the Path's own trailing "\" and the separator stand together.
  ASSERT_TRUE(reg.OpenKey(kPath + "\\" + "TfmMain", true));
  // The doubled separator counts as one, and the current path is given without the leading
  // backslash.
  EXPECT_EQ(reg.CurrentPath(), "Software\\Pellwick\\Vorn\\TfmMain");
  // No leading backslash, so the path starts at the open key.
  ASSERT_TRUE(reg.OpenKey("Sub\\Deeper", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Pellwick\\Vorn\\TfmMain\\Sub\\Deeper");
  EXPECT_FALSE(reg.OpenKey("Nothing", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Pellwick\\Vorn\\TfmMain\\Sub\\Deeper") << "a failed open keeps the key";

  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\pellwick\\VORN\\tfmmain"));
  // CurrentPath repeats the spelling used to open the key, as checked further down, while
  // GetKeyNames gives the spelling used at creation.
  ASSERT_TRUE(reg.OpenKey("\\software\\PELLWICK", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<String>{"Vorn"}) << "the case it was created with";
  reg.WriteString("Имя", "1");
  // Cyrillic letters, so folding only the ASCII ones would not find the value.
  EXPECT_TRUE(reg.ValueExists("ИМЯ"));
  // Changes the existing value and keeps its first spelling: one name is listed, not two.
  reg.WriteString("имя", "2");
  EXPECT_EQ(reg.GetValueNames(), std::vector<String>{"Имя"});
  EXPECT_EQ(reg.ReadString("иМЯ"), "2");

  EXPECT_TRUE(reg.CreateKey("b"));
  EXPECT_TRUE(reg.CreateKey("A"));
  EXPECT_TRUE(reg.CreateKey("c"));
  EXPECT_EQ(reg.CurrentPath(), "software\\PELLWICK") << "CreateKey does not open";
  // Sorted without regard to case; plain byte order would put Vorn before b.
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<String>{"A", "b", "c", "Vorn"}));
  EXPECT_TRUE(reg.HasSubKeys());
  auto* list = New<TStringList>();
  // Must be gone afterwards: the list is replaced, not added to.
  list->Add("stale");
  reg.GetKeyNames(list);
  EXPECT_EQ(list->CommaText(), "A,b,c,Vorn");
  reg.GetValueNames(list);
  EXPECT_EQ(list->CommaText(), "Имя");
  list->Free();

  reg.CloseKey();
  EXPECT_TRUE(reg.GetKeyNames().empty());
  // Each root has a tree and a file of its own, so the path made under the other root is unknown
  // here. Creating the key is enough to write the file, without any value.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.KeyExists(kPath));
  ASSERT_TRUE(reg.OpenKey(kPath, true));
  EXPECT_TRUE(FileExists(File("HKEY_LOCAL_MACHINE")));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtree) {
  TRegistry reg;
  // Creates each missing key on the way, so one and Aliases come into being along with deep.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quendrake\\Aliases\\one\\deep", true));
  reg.WriteString("Database Name", "/db/one.gdb");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quendrake\\Aliases\\two", true));
  reg.WriteString("Database Name", "/db/two.gdb");
  reg.CloseKey();

  // Matches "one" in spite of the case and takes deep with it; the second attempt finds nothing
  // left.
  EXPECT_TRUE(reg.DeleteKey("\\Software\\Quendrake\\Aliases\\ONE"));
  EXPECT_FALSE(reg.DeleteKey("\\Software\\Quendrake\\Aliases\\one"));
  // The root itself cannot be deleted.
  EXPECT_FALSE(reg.DeleteKey("\\"));
  SwitchToCopyOfFiles();
  EXPECT_FALSE(reg.KeyExists("\\Software\\Quendrake\\Aliases\\one\\deep"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Quendrake\\Aliases\\one"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quendrake\\Aliases", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<String>{"two"});
  EXPECT_TRUE(reg.DeleteKey("two"));  // relative to the open key
  EXPECT_TRUE(reg.GetKeyNames().empty());
  EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryTest, ValuesCanBeDeletedAndRenamed) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPath, true));
  for (int i = 0; i < 5; ++i) reg.WriteString("Line000000000" + std::to_string(i), "x");
  EXPECT_TRUE(reg.DeleteValue("Line0000000003"));
  EXPECT_FALSE(reg.DeleteValue("Line0000000003"));
  EXPECT_FALSE(reg.ValueExists("Line0000000003"));
  EXPECT_TRUE(reg.RenameValue("Line0000000004", "Last"));
  // Renaming onto a name in use is refused, and both values stay as they were.
  EXPECT_FALSE(reg.RenameValue("Last", "Line0000000000"));  // taken
  EXPECT_EQ(reg.GetValueNames(), (std::vector<String>{"Line0000000000", "Line0000000001", "Line0000000002", "Last"}));
}

TEST_F(RegistryTest, ObjectsOfOneProcessAndOtherProcessesSeeEachOthersWrites) {
  TRegistry a, b;
  ASSERT_TRUE(a.OpenKey(kPath, true));
  // Opens without creating, which works only because the other object has just made the key.
  ASSERT_TRUE(b.OpenKey(kPath, false));
  a.WriteInteger("Count", 1);
  EXPECT_EQ(b.ReadInteger("Count"), 1);
  b.WriteInteger("Count", 2);
  EXPECT_EQ(a.ReadInteger("Count"), 2);

  // The child writes through an object of its own and reports by exit code. Its memory is
  // separate, so the parent can learn of the 3 only from the file.
  const pid_t child = ::fork();
  if (child == 0) {
    TRegistry c;
    int code = c.OpenKey(kPath, false) && c.ReadInteger("Count") == 2 ? 0 : 1;
    if (code == 0) c.WriteInteger("Count", 3);
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(a.ReadInteger("Count"), 3) << "the file changed on disk and is read again";
}

TEST_F(RegistryTest, ACrashBeforeTheRenameLeavesTheOldFileWhole) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPath, true));
  reg.WriteString("State", "old");
  // Taken after a completed write, to be compared byte for byte once the child has died.
  const String before = ReadAll(File());
  ASSERT_NE(before.find("old"), String::npos);

  const pid_t child = ::fork();
  if (child == 0) {
    // The temporary file is complete and flushed; the process dies before it replaces the old one.
    rtl_detail::SetRegistryWriteHook([](const String&) { ::_exit(0); });
    // The hook was set in the child's own memory, so the parent's writes are not affected. The
    // write below should end the process inside the hook with code 0; code 1 means that the hook
    // did not run.
    TRegistry r;
    r.OpenKey(kPath, false);
    r.WriteString("State", "new");
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(ReadAll(File()), before);
  bool leftover = false;
  for (const auto& e : std::filesystem::directory_iterator(FDir))
    leftover |= e.path().filename().string().find(".reg.tmp.") != String::npos;
  EXPECT_TRUE(leftover) << "the crash left its temporary file behind";

  SwitchToCopyOfFiles();
  // The copy takes only files ending in .reg, so the leftover temporary file is not part of what
  // is read here.
  TRegistry fresh;
  ASSERT_TRUE(fresh.OpenKey(kPath, false));
  EXPECT_EQ(fresh.ReadString("State"), "old");
  fresh.WriteString("State", "newer");
  EXPECT_EQ(fresh.ReadString("State"), "newer");
}

TEST_F(RegistryTest, TheFileIsReadableTextAndNoTemporaryFilesStay) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPath + "TfmMain", true));
  reg.WriteString("Line0000000000", "5431CA03D694BC157ECF4417");
  reg.WriteInteger("Tag", 3);
  // Read while the object is still open: each write reaches the file without a flush or a close.
  const String text = ReadAll(File());
  // The parts of the path are quoted one by one, and each value line carries its name, its type
  // and its data.
  EXPECT_NE(text.find("key \"Software\" \"Pellwick\" \"Vorn\" \"TfmMain\""), String::npos) << text;
  EXPECT_NE(text.find("value \"Line0000000000\" string \"5431CA03D694BC157ECF4417\""), String::npos) << text;
  EXPECT_NE(text.find("value \"Tag\" integer 3"), String::npos) << text;
  for (const auto& e : std::filesystem::directory_iterator(FDir))
    EXPECT_EQ(e.path().filename().string().find(".tmp."), String::npos) << e.path();
}

namespace {
// Counts calls of the write hook; set to zero just before the hook goes in, so the writes that
// prepare the file are not counted.
std::atomic<int> gRegistrySaves{0};
}  // namespace

TEST_F(RegistryTest, AWriteOfTheValueTheFileHoldsLeavesTheFileAsItIs) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPath + "TfmMain", true));
  reg.WriteString("Line0000000000", "5431CA03D694BC157ECF4417");
  reg.WriteInteger("Tag", 3);
  // Replacing a file by renaming another over it changes the inode number, so an equal st_ino
  // later means the same file is still there.
  struct stat before {};
  ASSERT_EQ(::stat(File().c_str(), &before), 0);
  gRegistrySaves = 0;
  rtl_detail::SetRegistryWriteHook([](const String&) { ++gRegistrySaves; });
  // The same values again, by another object too: the file is neither written nor replaced.
  reg.WriteString("Line0000000000", "5431CA03D694BC157ECF4417");
  reg.WriteInteger("Tag", 3);
  TRegistry other;
  ASSERT_TRUE(other.OpenKey(kPath + "TfmMain", false));
  other.WriteInteger("Tag", 3);
  EXPECT_EQ(gRegistrySaves.load(), 0);
  struct stat after {};
  ASSERT_EQ(::stat(File().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  // A change is written: another value, the same bytes as another type, a value of another length.
  struct TCase {
    const char* What;
    std::function<void()> Write;
  };
  // The order matters, as each change starts from what the one before it left: Tag goes from 3 to
  // 4 and then keeps the bytes of 4 under another type.
  const std::vector<TCase> changes{
      {"another value", [&] { reg.WriteInteger("Tag", 4); }},
      {"the same bytes as a binary value", [&] {
         const int32_t four = 4;
         reg.WriteBinaryData("Tag", &four, sizeof four);
       }},
      {"a longer text", [&] { reg.WriteString("Line0000000000", "5493638D3C070DD8C42CA80227"); }},
      {"a shorter text", [&] { reg.WriteString("Line0000000000", "5450"); }},
      {"an empty text", [&] { reg.WriteString("Line0000000000", ""); }},
      {"a new value", [&] { reg.WriteString("Line0000000001", ""); }},
  };
  for (const TCase& change : changes) {
    // The count is compared with the one just before the change, so each change must cause exactly
    // one save.
    const int saves = gRegistrySaves.load();
    change.Write();
    EXPECT_EQ(gRegistrySaves.load(), saves + 1) << change.What;
  }
  // The hook holds for the whole process and has to be removed before other tests write.
  rtl_detail::SetRegistryWriteHook(nullptr);
  SwitchToCopyOfFiles();
  TRegistry fresh;
  ASSERT_TRUE(fresh.OpenKey(kPath + "TfmMain", false));
  // What the last change to each value left on disk: Tag is binary, the first line is empty but
  // present.
  EXPECT_EQ(fresh.GetDataType("Tag"), rdBinary);
  EXPECT_EQ(fresh.ReadString("Line0000000000"), "");
  EXPECT_TRUE(fresh.ValueExists("Line0000000001"));
}

// Does without the fixture, because here the environment has to decide the root.
TEST(RegistryRoot, DefaultsToTheUsersConfigFolder) {
  SetRegistryRoot(String());
  // VORN_REGISTRY_DIR overrides XDG_CONFIG_HOME, so if it were set the first check could not see
  // the config folder.
  ASSERT_EQ(GetEnvironmentVariable("VORN_REGISTRY_DIR"), "");
  const String saved = GetEnvironmentVariable("XDG_CONFIG_HOME");
  SetEnvironmentVariable("XDG_CONFIG_HOME", "/some/config");
  EXPECT_EQ(RegistryRoot(), "/some/config/vorn");
  SetEnvironmentVariable("VORN_REGISTRY_DIR", "/forced/");
  // The forced folder is used as given apart from its trailing slash, with no "vorn" appended.
  EXPECT_EQ(RegistryRoot(), "/forced");
  ::unsetenv("VORN_REGISTRY_DIR");
  SetEnvironmentVariable("XDG_CONFIG_HOME", saved);
  // An empty result stands for a variable that was not set, so it is removed again instead of
  // being left set to nothing.
  if (saved.empty()) ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RootKeyName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
  EXPECT_EQ(RootKeyName(12345), "");
}

}  // namespace
