// Form state read back from the registry with values at the extremes of their type: every integer the
// storage wrote (the window's place and size, its pixels per inch, the page code) is replaced, one at a
// time and then all together, by INT32_MIN, INT32_MAX, -1 and large values on either side. Each load
// either is refused cleanly or gives a window whose geometry lies in the window system's range, which
// then shows, lays out and paints without overflowing arithmetic. The folder dialog's published integers
// get the same values from a form's text.

#include <cctype>

#include "PropStorageSupport.h"
#include "PropertySweep.h"
#include "ui/propstorage/BrowseFolderDlg.h"

using namespace pst;

namespace {

const char kExtremesSection[] = "Software\\Pellwick\\Vorn\\TfmMain";

// Where the number of a line "  Name = 123" of the text form starts; npos for other lines.
size_t IntegerAt(const String& line) {
  const size_t eq = line.find(" = ");
  if (eq == String::npos) return String::npos;
  size_t at = eq + 3, digits = line[at] == '-' ? at + 1 : at;
  if (digits >= line.size()) return String::npos;
  for (size_t i = digits; i < line.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return String::npos;
  return at;
}

class StoredExtremesTest : public PropStorageTest {
protected:
  struct Rig {
    TfmMain* Form;
    TPropStorageEh* Storage;
  };
  static Rig MakeRig() {
    Rig r{MakeMain(), nullptr};
    r.Storage = New<TPropStorageEh>(r.Form);
    r.Storage->SetName("PropStorageEh");
    auto* manager = New<TRegPropStorageManEh>(r.Form);
    manager->SetName("RegPropStorage");
    manager->SetPath("\\Software\\Pellwick\\Vorn\\");
    manager->SetWriteAsText(true);
    r.Storage->SetStorageManager(manager);
    AddProgramPaths(r.Storage->StoredProps());
    return r;
  }
  static std::vector<String> ReadLines() {
    TRegistry reg;
    std::vector<String> out;
    if (!reg.OpenKeyReadOnly(kExtremesSection)) return out;
    for (int32_t i = 0; reg.ValueExists(StorageLineName(i)); ++i) out.push_back(reg.ReadString(StorageLineName(i)));
    return out;
  }
  static void WriteLines(const std::vector<String>& lines) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kExtremesSection, true));
    for (size_t i = 0; i < lines.size(); ++i) reg.WriteString(StorageLineName(static_cast<int32_t>(i)), lines[i]);
  }

  // Loads the stored lines into a fresh window, shows it at the stored place, paints it and checks it.
  void Load(const std::vector<String>& lines, const String& what) {
    SCOPED_TRACE(what);
    WriteLines(lines);
    Rig r = MakeRig();
    try {
      r.Storage->LoadProps();
    } catch (const Exception&) {
      // refused: nothing to check but that the window is still whole
    }
    r.Form->Show();
    headless::RunUntilIdle();
    r.Form->Invalidate();
    headless::RunUntilIdle();
    RECT b = r.Form->BoundsRect();
    EXPECT_TRUE(b.left >= -MaxWindowCoord && b.left <= MaxWindowCoord && b.top >= -MaxWindowCoord &&
                b.top <= MaxWindowCoord)
        << b;
    EXPECT_TRUE(r.Form->Width() >= 0 && r.Form->Width() <= MaxWindowCoord && r.Form->Height() >= 0 &&
                r.Form->Height() <= MaxWindowCoord)
        << b;
    EXPECT_GE(r.Form->PixelsPerInch(), 1);
    r.Form->Free();
    headless::RunUntilIdle();
  }
};

TEST_F(StoredExtremesTest, StoredIntegersAtTheLimitsLoadIntoAWholeWindow) {
  {
    Rig r = MakeRig();
    r.Storage->SaveProps();
    r.Form->Free();
  }
  const std::vector<String> saved = ReadLines();
  ASSERT_FALSE(saved.empty());
  std::vector<size_t> positions;
  for (size_t i = 0; i < saved.size(); ++i)
    if (IntegerAt(saved[i]) != String::npos) positions.push_back(i);
  ASSERT_GE(positions.size(), 5u) << "the window's place, size and pixels per inch are stored";
  const int64_t extremes[] = {INT32_MIN, INT32_MAX, -1, -100000, 100000};
  auto with = [&](std::vector<String> lines, size_t at, int64_t v) {
    lines[at] = lines[at].substr(0, IntegerAt(lines[at])) + std::to_string(v);
    return lines;
  };
  for (size_t k = 0; k < std::size(extremes); ++k) {
    std::vector<String> all = saved;
    for (size_t at : positions) {
      if (k < 3) Load(with(saved, at, extremes[k]), saved[at] + " -> " + std::to_string(extremes[k]));
      all = with(all, at, extremes[k]);
    }
    Load(all, "every value -> " + std::to_string(extremes[k]));
  }
}

// The folder dialog's published integers at the limits, read from a form's text: the dialog still opens
// and closes.
TEST_F(StoredExtremesTest, FolderDialogIntegersAtTheLimitsStillOpenTheDialog) {
  sweep::Runner run;
  run.Class = TBrowseFolderDlg::StaticClass();
  run.Idle = [] { headless::RunUntilIdle(); };
  run.Exercise = [](TComponent* c) {
    headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
    EXPECT_FALSE(static_cast<TBrowseFolderDlg*>(c)->Execute());
    headless::ClearIdleSteps();
  };
  run.Run();
  EXPECT_GT(run.Loads, 0);
}

}  // namespace
