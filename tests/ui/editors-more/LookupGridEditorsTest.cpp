// The lookup grid's cells painted by their columns' editors: the columns' repository items (their own, else
// the default item of the value type or the field), the editors' pictures of typed values in an open lookup
// combo box, the data controllers of the lookup grids (the item of an index is the column of that index, so
// a moved column keeps its values; OnCompare sorts), and a picture of the typed list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "LookupComboScreen.h"
#include "LookupTestData.h"
#include "db/DB.h"
#include "memdata/dxmdaset.h"
#include "rtl/DateTime.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/data/cxDBData.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors-more/cxExtEditUtils.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors-more/cxLookupGrid.h"
#include "winapi/Headless.h"

namespace {

uint32_t LookupRgb(TColor AColor) {
  const TColor c = ColorToRGB(AColor);
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// ---- unbound lookup grid: columns, items, sorting -------------------------------------------------------------

class LookupGridColumnsTest : public EditorScreenTest {
protected:
  LookupGridColumnsTest() : EditorScreenTest({&cxEditDataRepositoryItemsUnit}) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    Grid = New<TcxCustomLookupGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 10, 300, 200);
    Grid->SetIsPopupControl(true);
    // Name (text), Code (integer).
    TcxLookupGridColumn* name = Grid->Columns()->Add();
    name->SetCaption("Name");
    name->SetValueTypeClass(TcxStringValueType::StaticClass());
    TcxLookupGridColumn* code = Grid->Columns()->Add();
    code->SetCaption("Code");
    code->SetValueTypeClass(TcxIntegerValueType::StaticClass());
    const char* names[] = {"Омск", "Казань", "Тверь", "Пермь"};
    DC()->BeginUpdate();
    DC()->SetRecordCount(4);
    for (int32_t r = 0; r < 4; ++r) {
      DC()->SetValue(r, 0, Variant(String(names[r])));
      DC()->SetValue(r, 1, Variant(10 * (r + 1)));
    }
    DC()->EndUpdate();
    Idle();
  }
  TcxCustomDataController* DC() const { return Grid->DataController(); }
  // The shown rows' values of a column, top to bottom, as text.
  std::vector<String> ColumnTexts(int32_t AColumn) {
    Grid->ViewInfo()->Calculate();
    std::vector<String> texts;
    for (const TcxLookupGridRowViewInfo& row : Grid->ViewInfo()->Rows)
      texts.push_back(VarToStr(row.Cells[static_cast<size_t>(AColumn)].Value));
    return texts;
  }
  TcxCustomLookupGrid* Grid = nullptr;
};

TEST_F(LookupGridColumnsTest, ColumnsPaintWithTheirOwnItemElseTheDefaultOfTheirValueType) {
  TcxLookupGridColumn* name = Grid->Columns()->Items(0);
  TcxLookupGridColumn* code = Grid->Columns()->Items(1);
  TcxEditDataRegisteredRepositoryItems* defaults = EditDataRepositoryItems();
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(name->GetActiveRepositoryItem(), defaults->ItemForValueType(TcxStringValueType::StaticClass()));
  EXPECT_EQ(code->GetActiveRepositoryItem(), defaults->ItemForValueType(TcxIntegerValueType::StaticClass()));
  EXPECT_EQ(Grid->ViewInfo()->Columns[1].Properties, code->GetProperties());

  // An item of its own wins; when the item goes, the column paints with the default again.
  auto* own = New<TcxEditRepositoryCurrencyItem>(nullptr);
  code->SetRepositoryItem(own);
  Idle();
  EXPECT_EQ(code->GetActiveRepositoryItem(), own);
  EXPECT_EQ(Grid->ViewInfo()->Columns[1].Properties, own->Properties());
  EXPECT_NE(GetPropInfo(TcxLookupGridColumn::StaticClass(), "RepositoryItem"), nullptr);
  // Copying a column copies its item too.
  name->Assign(code);
  EXPECT_EQ(name->RepositoryItem(), own);
  name->SetRepositoryItem(nullptr);
  EXPECT_EQ(Grid->ViewInfo()->Rows[0].Cells[1].EditViewInfo->ClassType(), own->Properties()->GetViewInfoClass());
  own->Free();
  EXPECT_EQ(code->RepositoryItem(), nullptr);
  Idle();
  EXPECT_EQ(Grid->ViewInfo()->Columns[1].Properties, code->GetProperties());
  EXPECT_EQ(code->GetActiveRepositoryItem(), defaults->ItemForValueType(TcxIntegerValueType::StaticClass()));

  // The column lends its defaults to the (shared) properties only while a cell is calculated.
  EXPECT_EQ(code->GetProperties()->DefaultValuesProvider(), nullptr);
}

TEST_F(LookupGridColumnsTest, AMovedColumnKeepsEachCellsValueUnderItsCaption) {
  const std::vector<String> names = ColumnTexts(0), codes = ColumnTexts(1);
  ASSERT_EQ(names, (std::vector<String>{"Омск", "Казань", "Тверь", "Пермь"}));
  Grid->Columns()->Items(1)->SetIndex(0);
  Idle();
  EXPECT_EQ(Grid->Columns()->Items(0)->Caption(), "Code");
  EXPECT_EQ(Grid->ViewInfo()->Columns[0].Caption, "Code");
  EXPECT_EQ(ColumnTexts(0), codes);
  EXPECT_EQ(ColumnTexts(1), names);
  // The data controller's items follow the columns: item 0 is the moved column, with its values.
  EXPECT_EQ(DC()->GetItem(0), Grid->Columns()->Items(0));
  EXPECT_EQ(DC()->GetValue(2, 0).AsInteger(), 30);
  EXPECT_EQ(DC()->GetItemValueTypeClass(0), TcxIntegerValueType::StaticClass());
  // Sorting by the moved column's header sorts by its own values.
  Grid->HeaderClick(Grid->Columns()->Items(1), TShiftState{});
  Idle();
  EXPECT_EQ(ColumnTexts(1), (std::vector<String>{"Казань", "Омск", "Пермь", "Тверь"}));
  EXPECT_EQ(ColumnTexts(0), (std::vector<String>{"20", "10", "40", "30"}));
}

TEST_F(LookupGridColumnsTest, OnCompareOrdersTheListItsOwnWay) {
  auto* controller = dynamic_cast<TcxLookupGridDataController*>(DC());
  ASSERT_NE(controller, nullptr);
  EXPECT_NE(GetPropInfo(TcxLookupGridDataController::StaticClass(), "OnCompare"), nullptr);
  EXPECT_NE(GetPropInfo(TcxLookupGridDBDataController::StaticClass(), "OnCompare"), nullptr);
  // Shorter names first, names of one length backwards: an order of the user's own, not the text order.
  int32_t calls = 0;
  controller->OnCompare = [&](TcxCustomDataController*, int32_t, int32_t, int32_t AItem, const Variant& A,
                              const Variant& B, int32_t& ACompare) {
    ++calls;
    EXPECT_EQ(AItem, 0);
    const String a = VarToStr(A), b = VarToStr(B);
    ACompare = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : -a.compare(b);
  };
  Grid->HeaderClick(Grid->Columns()->Items(0), TShiftState{});
  Idle();
  EXPECT_GT(calls, 0);
  EXPECT_EQ(ColumnTexts(0), (std::vector<String>{"Омск", "Тверь", "Пермь", "Казань"}));
  EXPECT_EQ(ColumnTexts(1), (std::vector<String>{"10", "30", "40", "20"}));
  // A second click turns the order round, through the same handler.
  Grid->HeaderClick(Grid->Columns()->Items(0), TShiftState{});
  Idle();
  EXPECT_EQ(ColumnTexts(0), (std::vector<String>{"Казань", "Пермь", "Тверь", "Омск"}));
}

// ---- the lookup combo box over typed fields --------------------------------------------------------------------

class LookupTypedListTest : public LookupComboScreenTest {
protected:
  LookupTypedListTest() : LookupComboScreenTest({&cxLookupComboBoxUnit, &cxEditDBRepositoryItemsUnit}) {}
  void SetUp() override {
    LookupComboScreenTest::SetUp();
    Form->SetBounds(20, 20, 560, 380);
    AddDataSetField<TIntegerField>(List, "ID");
    AddDataSetField<TStringField>(List, "NAME", 30);
    AddDataSetField<TCurrencyField>(List, "PRICE");
    AddDataSetField<TDateField>(List, "SINCE");
    AddDataSetField<TBooleanField>(List, "ACTIVE");
    List->Open();
    struct Row {
      const char* Name;
      double Price;
      int Year, Month, Day;
      bool Active;
    };
    const Row rows[] = {{"Архив", 1234.5, 2024, 3, 15, true},
                        {"Копия", 99.99, 2023, 12, 1, false},
                        {"Отчёт", 0.5, 2022, 7, 30, true}};
    int32_t id = 1;
    for (const Row& row : rows) {
      List->Append();
      List->FieldByName("ID")->SetAsInteger(id++);
      List->FieldByName("NAME")->SetAsString(row.Name);
      List->FieldByName("PRICE")->SetAsFloat(row.Price);
      List->FieldByName("SINCE")->SetAsDateTime(EncodeDate(row.Year, row.Month, row.Day));
      List->FieldByName("ACTIVE")->SetAsBoolean(row.Active);
      List->Post();
    }
    List->First();
    MakeCombo("NAME;PRICE;SINCE;ACTIVE", 200);
    const int32_t widths[] = {110, 110, 100, 70};
    for (int32_t i = 0; i < 4; ++i) P()->ListColumns()->Items(i)->SetWidth(widths[i]);
    P()->SetDropDownWidth(400);
    Idle();
  }
};

TEST_F(LookupTypedListTest, EachCellIsItsEditorsPictureOfTheValue) {
  TcxEditDBRegisteredRepositoryItems* defaults = EditDBRepositoryItems();
  ASSERT_NE(defaults, nullptr);
  Open();
  ASSERT_TRUE(Combo->DroppedDown());
  TcxLookupDBGrid* grid = Grid();
  ASSERT_TRUE(grid->HandleAllocated());
  TcxLookupGridViewInfo* vi = grid->ViewInfo();
  ASSERT_EQ(vi->Columns.size(), 4u);
  ASSERT_GE(vi->Rows.size(), 3u);
  // Each column takes the default item of its field: text, currency, date, check box.
  for (int32_t c = 0; c < 4; ++c) {
    TcxLookupDBGridColumn* column = P()->ListColumns()->Items(c);
    EXPECT_EQ(column->GetActiveRepositoryItem(), defaults->ItemForField(column->Field())) << c;
  }
  EXPECT_NE(dynamic_cast<TcxCurrencyEditProperties*>(vi->Columns[1].Properties), nullptr);
  EXPECT_NE(dynamic_cast<TcxCheckBoxProperties*>(vi->Columns[3].Properties), nullptr);
  // Rows are as high as the tallest editor for an empty value (the check box) plus the cell frame.
  int32_t tallest = 0;
  for (int32_t c = 0; c < 4; ++c) {
    TcxCustomEditProperties* properties = vi->Columns[static_cast<size_t>(c)].Properties;
    auto* style = static_cast<TcxCustomEditStyle*>(properties->GetStyleClass().Create(nullptr, true, cssNormal, nullptr));
    style->SetFont(grid->Font());
    SIZE size{};
    properties->GetEditSize(grid->Painter()->Canvas(), style, true, Null(), TcxEditSizeProperties{}, size);
    tallest = std::max<int32_t>(tallest, size.cy + 2);
    style->Free();
  }
  EXPECT_EQ(vi->RowMinHeight(), tallest);

  // Every cell of a row that is not selected equals the picture its column's editor paints of the field's
  // value on the cell (the cell less a one-pixel frame of the editor's background).
  const HWND h = grid->Handle();
  const uint32_t window = LookupRgb(clWindow);
  for (size_t r = 0; r < 3; ++r) {
    const TcxLookupGridRowViewInfo& row = vi->Rows[r];
    if (row.Focused) continue;
    for (size_t c = 0; c < 4; ++c) {
      const TcxLookupGridCellViewInfo& cell = row.Cells[c];
      TcxLookupDBGridColumn* column = P()->ListColumns()->Items(static_cast<int32_t>(c));
      TcxCustomEditProperties* properties = column->GetProperties();
      const int32_t w = cell.Bounds.right - cell.Bounds.left, hgt = cell.Bounds.bottom - cell.Bounds.top;
      TBitmap* picture = New<TBitmap>();
      picture->SetSize(w, hgt);
      TcxCanvas* canvas = New<TcxCanvas>(picture->Canvas());
      canvas->SetBrushColor(clWindow);
      canvas->FillRect(RECT{0, 0, w, hgt});
      auto* style = static_cast<TcxCustomEditStyle*>(properties->GetStyleClass().Create(nullptr, true, cssNormal, nullptr));
      style->SetFont(grid->Font());
      style->SetColor(clWindow);
      style->SetTextColor(grid->Font()->Color());
      style->SetButtonTransparency(ebtHideInactive);
      IcxEditDefaultValuesProvider* before = properties->DefaultValuesProvider();
      properties->LockChanged(true);
      properties->SetDefaultValuesProvider(column->DefaultValuesProvider());
      properties->LockChanged(false);
      TField* field = column->Field();
      const int32_t record = row.RecordIndex;
      const Variant value = properties->GetEditValueSource(false) != 0
                                ? Variant(grid->DataController()->GetDisplayText(record, static_cast<int32_t>(c)))
                                : grid->DataController()->GetValue(record, static_cast<int32_t>(c));
      EXPECT_FALSE(VarIsNull(value)) << field->FieldName();
      TcxCustomEditViewData* data = properties->CreateViewData(style, true);
      auto* edit = CreateAs<TcxCustomEditViewInfo>(properties->GetViewInfoClass());
      SetEditViewInfoValue(data, canvas, value, edit);
      data->CalculateEditRects(canvas, RECT{1, 1, w - 1, hgt - 1}, false, edit, TShiftState{}, mbLeft,
                               POINT{-32000, -32000});
      edit->Draw(canvas);
      properties->LockChanged(true);
      properties->SetDefaultValuesProvider(before);
      properties->LockChanged(false);
      int32_t differences = 0, ink = 0, inkRight = -1, inkLeft = w;
      for (int32_t y = 0; y < hgt; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t expected = picture->ScanLine(y)[x] & 0xFFFFFF;
          if (headless::Pixel(h, cell.Bounds.left + x, cell.Bounds.top + y) != expected) ++differences;
          if (expected != window) {
            ++ink;
            inkRight = std::max(inkRight, x);
            inkLeft = std::min(inkLeft, x);
          }
        }
      EXPECT_EQ(differences, 0) << "row " << r << ", " << field->FieldName();
      EXPECT_GT(ink, 10) << "row " << r << ", " << field->FieldName();
      if (c == 1) {
        // The currency editor right-aligns its number.
        EXPECT_GE(inkRight, w - 8) << "row " << r;
        EXPECT_GT(inkLeft, 8) << "row " << r;
      } else if (c == 3) {
        // The check box stands in the middle of its cell.
        EXPECT_NEAR((inkLeft + inkRight) / 2, w / 2, 3) << "row " << r;
      } else {
        EXPECT_LE(inkLeft, 6) << "row " << r << ", " << field->FieldName();
      }
      edit->Free();
      data->Free();
      style->Free();
      canvas->Free();
      picture->Free();
    }
  }
  Combo->ClosePopup(false);
  Idle();
}

TEST_F(LookupTypedListTest, AHeaderClickSortsTheOpenListThroughOnCompare) {
  Open();
  ASSERT_TRUE(Combo->DroppedDown());
  TcxLookupDBGrid* grid = Grid();
  auto* controller = dynamic_cast<TcxLookupGridDBDataController*>(grid->DataController());
  ASSERT_NE(controller, nullptr);
  // Names by their last letter: an order of the user's own (Архив, Отчёт, Копия), not the text order.
  int32_t calls = 0;
  controller->OnCompare = [&](TcxCustomDataController*, int32_t, int32_t, int32_t AItem, const Variant& A,
                              const Variant& B, int32_t& ACompare) {
    ++calls;
    EXPECT_EQ(AItem, 0);
    const WideString a = Utf8ToUtf16(VarToStr(A)), b = Utf8ToUtf16(VarToStr(B));
    ACompare = a.back() == b.back() ? 0 : (a.back() < b.back() ? -1 : 1);
  };
  auto names = [&] {
    std::vector<String> texts;
    for (int32_t row = 0; row < grid->RowCount(); ++row)
      texts.push_back(controller->GetDisplayText(controller->GetRowInfo(row).RecordIndex, 0));
    return texts;
  };
  ASSERT_EQ(names(), (std::vector<String>{"Архив", "Копия", "Отчёт"}));
  // The user clicks the header of the names in the open list.
  const RECT header = grid->ViewInfo()->Columns[0].Bounds;
  const POINT at = grid->ClientToScreen(POINT{(header.left + header.right) / 2, (header.top + header.bottom) / 2});
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_TRUE(Combo->DroppedDown());
  EXPECT_GT(calls, 0);
  EXPECT_EQ(grid->Columns()->Items(0)->SortOrder(), soAscending);
  EXPECT_EQ(names(), (std::vector<String>{"Архив", "Отчёт", "Копия"}));
  // The rows on the screen follow: the second row shows the second name of that order.
  ASSERT_GE(grid->ViewInfo()->Rows.size(), 3u);
  EXPECT_EQ(VarToStr(grid->ViewInfo()->Rows[1].Cells[0].Value), "Отчёт");
  // A second click turns the order round, through the same handler.
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_EQ(names(), (std::vector<String>{"Копия", "Отчёт", "Архив"}));
  Combo->ClosePopup(false);
  Idle();
}

TEST_F(LookupTypedListTest, PictureOfTheTypedList) {
  Open();
  ASSERT_TRUE(Combo->DroppedDown());
  headless::KeyPress(VK_DOWN);
  Idle();
  const std::string path = ArtifactPath("lookup-grid-typed-columns.png");
  EXPECT_TRUE(headless::SavePng(nullptr, path.c_str()));
  Combo->ClosePopup(false);
  Idle();
}

}  // namespace
