// A lookup list read from a stored form whose column widths and minimum widths lie at the ends of the
// integer range, alone and adding up past it (a table of cases, then a seeded loop). Each form loads,
// shows the list over forty rows, lays it out at two sizes, scrolls it by keys, sorts it by header clicks
// both ways (an OnCompare handler answering at the extremes), opens the same columns as a lookup combo
// box's drop-down, and is saved and read again: the widths read back as they were read, and every
// column's place stays inside the list's header.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "EditorScreen.h"
#include "LookupTestData.h"
#include "PropertySweep.h"
#include "db/DB.h"
#include "memdata/dxmdaset.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Resources.h"
#include "ui/base/cxVariants.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors-more/cxLookupDBGrid.h"
#include "winapi/Headless.h"

namespace {

struct TColumnWidths {
  int64_t Width, MinWidth;  // a Width of kUnset is not stored: the column takes its field's width
  bool Fixed;
};
constexpr int64_t kUnset = INT64_MIN;

String FormText(const std::vector<TColumnWidths>& AColumns) {
  static const char* const kFields[] = {"NAME", "CODE", "ID"};
  String s = "object SweepForm: TSweepForm\n  Left = 20\n  Top = 20\n  Width = 420\n  Height = 320\n"
             "  object Source: TDataSource\n  end\n"
             "  object List: TcxLookupDBGrid\n    Left = 8\n    Top = 8\n    Width = 300\n    Height = 220\n"
             "    Columns = <";
  for (size_t i = 0; i < AColumns.size(); ++i) {
    s += "\n      item\n        FieldName = '" + String(kFields[i % 3]) + "'\n";
    if (AColumns[i].Fixed) s += "        Fixed = True\n";
    s += "        MinWidth = " + std::to_string(AColumns[i].MinWidth) + "\n";
    if (AColumns[i].Width != kUnset) s += "        Width = " + std::to_string(AColumns[i].Width) + "\n";
    s += "      end";
  }
  return s + ">\n    DataSource = Source\n    KeyFieldNames = 'ID'\n  end\nend\n";
}

class LookupStoredWidthsTest : public EditorScreenTest {
protected:
  LookupStoredWidthsTest() : EditorScreenTest({&cxLookupComboBoxUnit}) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    RegisterClasses({sweep::TSweepForm::StaticClass(), TcxLookupDBGrid::StaticClass(), TDataSource::StaticClass()});
    Data = New<TdxMemData>(nullptr);
    std::vector<std::array<const char*, 2>> rows;
    static const char* const kNames[] = {"Архангельск", "Астрахань", "Барнаул", "Владимир", "Воронеж"};
    for (int i = 0; i < 40; ++i) rows.push_back({i % 2 ? "B" : "A", kNames[i % 5]});
    FillCityTable(Data, rows);
  }
  void TearDown() override {
    Data->Free();
    EditorScreenTest::TearDown();
  }

  sweep::TSweepForm* Load(const String& AText) {
    RegisterFormResource("TSweepForm", AText);
    sweep::TSweepForm* form = New<sweep::TSweepForm>(Application);
    UnregisterFormResource("TSweepForm");
    return form;
  }

  // Every column lies inside the header, side by side from its left edge, none of negative width.
  static void ExpectColumnsInsideTheHeader(TcxLookupDBGrid* AGrid, const std::string& AWhat) {
    TcxLookupGridViewInfo* vi = AGrid->ViewInfo();
    int32_t left = vi->ContentRect.left;
    for (const TcxLookupGridColumnViewInfo& c : vi->Columns) {
      EXPECT_EQ(c.Bounds.left, left) << AWhat;
      EXPECT_GE(c.Bounds.right, c.Bounds.left) << AWhat;
      left = c.Bounds.right;
    }
    EXPECT_LE(vi->HeadersRect.right, vi->ContentRect.right) << AWhat;
  }

  // Shows the list, lays it out at two sizes, scrolls, sorts it both ways by header clicks, opens the
  // columns as a lookup combo box's drop-down; then saves the form and reads it again.
  void Use(const std::vector<TColumnWidths>& AColumns, const std::string& AWhat) {
    sweep::TSweepForm* form = Load(FormText(AColumns));
    auto* grid = static_cast<TcxLookupDBGrid*>(form->FindComponent("List"));
    auto* source = static_cast<TDataSource*>(form->FindComponent("Source"));
    ASSERT_TRUE(grid && source) << AWhat;
    std::vector<std::pair<int32_t, int32_t>> read;
    for (int32_t i = 0; i < grid->Columns()->Count(); ++i)
      read.emplace_back(grid->Columns()->Items(i)->Width(), grid->Columns()->Items(i)->MinWidth());
    source->SetDataSet(Data);
    // Only the answer's sign orders the rows, whatever its size.
    grid->DataController()->OnCompare = [](TcxCustomDataController*, int32_t a, int32_t b, int32_t, const Variant& v1,
                                           const Variant& v2, int32_t& result) {
      const int32_t c = CompareVariantValues(v1, v2);
      result = c < 0 ? ((a ^ b) & 1 ? INT_MIN : -1) : c > 0 ? ((a ^ b) & 1 ? INT_MAX : 1) : 0;
    };
    form->Show();
    Idle();
    ExpectColumnsInsideTheHeader(grid, AWhat);
    grid->SetFocus();
    for (uint16_t key : {VK_NEXT, VK_DOWN, VK_END, VK_PRIOR, VK_HOME}) {
      headless::KeyPress(key);
      Idle();
    }
    TcxCustomDataController* dc = grid->DataController();
    EXPECT_EQ(dc->GetRowCount(), 40) << AWhat;
    // Two clicks on the first header wide enough to click sort by its column, then the other way round.
    TcxLookupGridViewInfo* vi = grid->ViewInfo();
    for (size_t c = 0; c < vi->Columns.size() && vi->HeadersRect.bottom > vi->HeadersRect.top; ++c) {
      const RECT h = vi->Columns[c].Bounds;
      if (h.right - h.left < 8 || h.left + 4 >= vi->ContentRect.right) continue;
      const POINT p = grid->ClientToScreen(POINT{h.left + 4, (h.top + h.bottom) / 2});
      for (int click = 0; click < 2; ++click) {
        headless::Click(p.x, p.y);
        Idle();
      }
      const int32_t item = static_cast<int32_t>(c);
      EXPECT_EQ(grid->Columns()->Items(item)->SortOrder(), soDescending) << AWhat;
      for (int32_t r = 1; r < dc->GetRowCount(); ++r)
        EXPECT_GE(CompareVariantValues(dc->GetValue(dc->GetRowInfo(r - 1).RecordIndex, item),
                                       dc->GetValue(dc->GetRowInfo(r).RecordIndex, item)),
                  0)
            << AWhat << ": row " << r;
      break;
    }
    form->SetBounds(10, 10, 260, 200);
    grid->SetBounds(4, 4, 120, 90);
    Idle();
    grid->Repaint();
    Idle();
    ExpectColumnsInsideTheHeader(grid, AWhat);
    // The same columns in a lookup combo box's drop-down.
    auto* combo = New<TcxLookupComboBox>(form);
    combo->SetParent(form);
    combo->SetBounds(8, 140, 160, 21);
    combo->Properties()->SetListSource(source);
    combo->Properties()->SetKeyFieldNames("ID");
    combo->Properties()->SetListColumns(grid->Columns());
    combo->SetFocus();
    Idle();
    combo->DropDown();
    Idle();
    EXPECT_TRUE(combo->DroppedDown()) << AWhat;
    headless::KeyPress(VK_DOWN);
    Idle();
    ExpectColumnsInsideTheHeader(combo->Properties()->Grid(), AWhat + " (drop-down)");
    headless::KeyPress(VK_ESCAPE);
    Idle();
    combo->Free();
    Idle();
    // Saved and read again: the widths as they were read.
    source->SetDataSet(nullptr);
    const String text = ComponentToText(form);
    form->Free();
    Idle();
    form = Load(text);
    grid = static_cast<TcxLookupDBGrid*>(form->FindComponent("List"));
    ASSERT_TRUE(grid) << AWhat;
    std::vector<std::pair<int32_t, int32_t>> again;
    for (int32_t i = 0; i < grid->Columns()->Count(); ++i)
      again.emplace_back(grid->Columns()->Items(i)->Width(), grid->Columns()->Items(i)->MinWidth());
    EXPECT_EQ(again, read) << AWhat;
    form->Show();
    Idle();
    ExpectColumnsInsideTheHeader(grid, AWhat + " (read again)");
    form->Free();
    Idle();
  }

  TdxMemData* Data = nullptr;
};

std::string Describe(const std::vector<TColumnWidths>& AColumns) {
  std::string s;
  for (const TColumnWidths& c : AColumns)
    s += "[" + std::to_string(c.Width) + "/" + std::to_string(c.MinWidth) + (c.Fixed ? " fixed" : "") + "] ";
  return s;
}

TEST_F(LookupStoredWidthsTest, WidthsAtTheEndsOfTheRange) {
  const int64_t kMax = INT_MAX, kMin = INT_MIN, kHalf = (int64_t(1) << 30) + 1;
  const std::vector<std::vector<TColumnWidths>> cases = {
      {{kMax, 20, false}},
      {{kMax, 20, false}, {kMax, 20, false}},
      {{kHalf, 20, false}, {kHalf, 20, false}},
      {{64, kMax, false}, {64, 20, false}},
      {{64, kMax, false}, {64, kMax, false}},
      {{kMax, kMax, true}, {kMax, 20, true}, {64, 20, false}},
      {{-1, kMin, false}, {0, -1, false}},
      {{0, 0, false}, {0, 0, true}},
  };
  for (const auto& c : cases) {
    Use(c, Describe(c));
    if (HasFatalFailure()) return;
  }
  // Columns without a stored width take their field's: a display width as large as the integer allows.
  Data->FieldByName("NAME")->SetDisplayWidth(INT_MAX);
  Use({{kUnset, 20, false}, {kUnset, kMax, false}, {kUnset, 20, false}}, "the fields' display widths");
}

// Random sets of columns at the ends of the range and between, the seed making each form again.
TEST_F(LookupStoredWidthsTest, SeededWidths) {
  const int64_t kValues[] = {INT_MIN, -1, 0, 1, 20, 64, 0xFFFFF, (int64_t(1) << 30) + 1, INT_MAX - 1, INT_MAX};
  std::mt19937 rng(20261213);
  for (int round = 0; round < 16; ++round) {
    std::vector<TColumnWidths> columns(1 + rng() % 3);
    for (TColumnWidths& c : columns) {
      c.Width = kValues[rng() % std::size(kValues)];
      c.MinWidth = kValues[rng() % std::size(kValues)];
      c.Fixed = rng() % 4 == 0;
    }
    Use(columns, "seeded form " + std::to_string(round) + ": " + Describe(columns));
    if (HasFatalFailure()) return;
  }
}


// A lookup combo box read from a form whose other stored integers lie at the ends of the range: the list
// drops down over forty rows and pages through them by keys, open and closed, a page being never more
// than the rows there are (a DropDownRows of INT_MAX added to a row overflowed).
TEST_F(LookupStoredWidthsTest, ComboBoxIntegersAtTheEndsOfTheRangePageThroughTheRows) {
  struct Case {
    const char* Lines;
    int32_t Page;  // rows a Page Down moves in the open list, at most to the last
  };
  const Case cases[] = {
      {"      DropDownRows = 2147483647\n", 40},
      {"      DropDownRows = 100000\n", 40},
      {"      DropDownRows = 39\n", 39},
      {"      DropDownRows = -2147483648\n", 8},
      {"      DropDownRows = 2147483647\n      DropDownHeight = 2147483647\n      DropDownWidth = 2147483647\n"
       "      ListFieldIndex = 2147483647\n      MaxLength = 2147483647\n", 40},
      {"      DropDownRows = 2147483647\n      DropDownHeight = -2147483648\n      DropDownWidth = -2147483648\n"
       "      ListFieldIndex = -2147483648\n      MaxLength = -2147483648\n", 40},
  };
  RegisterClasses({TcxLookupComboBox::StaticClass()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines);
    String text = "object SweepForm: TSweepForm\n  Left = 20\n  Top = 20\n  Width = 420\n  Height = 320\n"
                  "  object Source: TDataSource\n  end\n"
                  "  object Combo: TcxLookupComboBox\n    Left = 8\n    Top = 8\n    Width = 200\n"
                  "    Properties.KeyFieldNames = 'ID'\n    Properties.ListColumns = <\n      item\n"
                  "        FieldName = 'NAME'\n      end>\n    Properties.ListSource = Source\n";
    String properties = c.Lines;
    for (size_t at = 0; (at = properties.find("      ", at)) != String::npos; at += 15) properties.replace(at, 6, "    Properties.");
    text += properties + "  end\nend\n";
    sweep::TSweepForm* form = Load(text);
    ASSERT_NE(form, nullptr);
    auto* combo = static_cast<TcxLookupComboBox*>(form->FindComponent("Combo"));
    auto* source = static_cast<TDataSource*>(form->FindComponent("Source"));
    ASSERT_TRUE(combo && source);
    source->SetDataSet(Data);
    form->Show();
    Idle();
    combo->SetFocus();
    Idle();
    TcxCustomDataController* dc = combo->Properties()->Grid()->DataController();
    ASSERT_EQ(dc->GetRowCount(), 40);
    combo->DropDown();
    Idle();
    ASSERT_TRUE(combo->DroppedDown());
    for (int i = 0; i < 3 && dc->GetFocusedRowIndex() < 1; ++i) {
      headless::KeyPress(VK_DOWN);
      Idle();
    }
    ASSERT_EQ(dc->GetFocusedRowIndex(), 1);
    int32_t row = 1;
    for (uint16_t key : {VK_NEXT, VK_NEXT, VK_PRIOR, VK_PRIOR}) {
      row = key == VK_NEXT ? std::min(row + c.Page, 39) : std::max(row - c.Page, 0);
      headless::KeyPress(key);
      Idle();
      EXPECT_EQ(dc->GetFocusedRowIndex(), row) << key;
    }
    headless::KeyPress(VK_ESCAPE);
    Idle();
    // Closed: the same keys move the editor's value through the rows.
    for (uint16_t key : {VK_DOWN, VK_DOWN, VK_NEXT, VK_NEXT, VK_PRIOR}) {
      headless::KeyPress(key);
      Idle();
      EXPECT_GE(dc->GetFocusedRowIndex(), 0) << key;
      EXPECT_LE(dc->GetFocusedRowIndex(), 39) << key;
    }
    form->Free();
    Idle();
  }
}

}  // namespace
