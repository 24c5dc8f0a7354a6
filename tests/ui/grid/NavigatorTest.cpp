// The data navigator over a table view of an in-memory dataset: its fifteen buttons, the enabling rules per
// dataset state, English hints, layout, clicks acting on the dataset and press-and-hold repetition on the test
// clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "forms/ImgList.h"
#include "memdata/dxmdaset.h"
#include "ui/base/cxGraphics.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/grid/cxNavigator.h"

namespace grid_test {
namespace {

// A control that shows a navigator over its whole client area.
class TTestNavigatorHost : public TcxControl, public IcxNavigatorOwner {
  RTL_CLASS(TTestNavigatorHost, TcxControl)
public:
  using TcxControl::TcxControl;
  // The host finishes its own construction before it makes the buttons, and the buttons come
  // before the view info, which gets the host as its owner and can ask it for them through
  // GetButtons.
  void AfterConstruction() override {
    inherited::AfterConstruction();
    Buttons = New<TcxNavigatorControlButtons>(this);
    // The lambda reads Source at the moment of the call, so a test may swap the source or set it
    // to null later without rebuilding the buttons.
    Buttons->GetNavigatorSource = [this] { return Source; };
    ViewInfo = New<TcxNavigatorViewInfo>(this, false);
  }
  // Teardown runs in the reverse order of construction: the view info goes before the buttons it
  // shows, and both go before the inherited part of the control.
  void BeforeDestruction() override {
    FreeAndNil(ViewInfo);
    FreeAndNil(Buttons);
    inherited::BeforeDestruction();
  }
  IcxNavigator* Source = nullptr;
  TcxNavigatorControlButtons* Buttons = nullptr;
  TcxNavigatorViewInfo* ViewInfo = nullptr;
  // Change kinds in order of arrival, so a test can look at the latest one with back().
  std::vector<int32_t> Changes;
  // Counts calls of InvalidateLayout, including those that arrive while there is no view info.
  int LayoutRequests = 0;

  void NotifyChanged(int32_t AChangeKind) override { Changes.push_back(AChangeKind); }
  RECT GetBounds() override { return ClientRect(); }
  TcxCustomNavigatorButtons* GetButtons() override { return Buttons; }
  TCanvas* GetCanvas() override { return Canvas(); }
  TWinControl* GetControl() override { return this; }
  bool IsFocused() override { return Focused(); }
  TcxLookAndFeel* GetLookAndFeel() override { return LookAndFeel(); }
  TComponent* GetOwnerComponent() override { return this; }
  bool ShowsHints() override { return true; }
  bool IsTabStop() override { return false; }
  void RefreshStates() override { ViewInfo->RefreshStates(); }
  void InvalidateLayout() override {
    ++LayoutRequests;
    // ViewInfo is null until AfterConstruction has made it and again once BeforeDestruction has
    // freed it; a layout request from the buttons in between must not reach through the null
    // pointer.
    if (ViewInfo) ViewInfo->Invalidate();
    Invalidate();
  }

protected:
  void Paint() override { ViewInfo->Paint(); }
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    inherited::MouseDown(Button, Shift, X, Y);
    // Left presses alone reach the navigator; the inherited handling runs first for whichever
    // button it was.
    if (Button == mbLeft) ViewInfo->MouseDown(X, Y);
  }
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override {
    inherited::MouseMove(Shift, X, Y);
    ViewInfo->MouseMove(X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    inherited::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft) ViewInfo->MouseUp(X, Y);
  }
};
RTL_DEFINE_CLASS(TTestNavigatorHost)

// A DB table view of the IDs 1 to 30 in an in-memory dataset, focused on the first.
class IdGridTest : public GridTest {
protected:
  // Builds dataset, grid and view in dependency order: the ID field belongs to the dataset before
  // Open, and the column is bound and the level added before the data source connects the two
  // sides. The width is a parameter because the derived fixtures use different ones, 300 and 320.
  void BuildIdGrid(int32_t AWidth) {
    Data = New<TdxMemData>(Form);
    auto* f = New<TIntegerField>(Data);
    f->SetFieldName("ID");
    f->SetDataSet(Data);
    Data->Open();
    for (int i = 1; i <= 30; ++i) {
      Data->Append();
      Data->FieldByName("ID")->SetAsInteger(i);
      Data->Post();
    }
    // Appending leaves the dataset on ID 30; going back to the first record makes the tests start
    // at ID 1.
    Data->First();
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(Data);
    Grid = MakeGrid(AWidth, 200);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    View->CreateColumn()->DataBinding()->SetFieldName("ID");
    AddLevel(Grid, View);
    View->DataController()->SetDataSource(source);
  }

  TdxMemData* Data = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
};

class NavigatorTest : public IdGridTest {
protected:
  // Adds a separate host control below the grid and registers it as a navigator of the view, which
  // is also its source. The closing Calculate gives the buttons their bounds, so that a test can
  // ask for ScreenCenter straight away.
  void SetUp() override {
    GridTest::SetUp();
    BuildIdGrid(300);
    Host = New<TTestNavigatorHost>(Form);
    Host->SetParent(Form);
    Host->SetBounds(10, 230, 260, 24);
    Host->Source = View;
    View->GetChangeNotifier()->AddNavigator(Host);
    Idle();
    Host->ViewInfo->Calculate();
  }
  void TearDown() override {
    // The host leaves the view's notifier while both objects still exist; the base teardown comes
    // after that.
    View->GetChangeNotifier()->RemoveNavigator(Host);
    GridTest::TearDown();
  }
  TcxNavigatorViewInfo* Info() { return Host->ViewInfo; }
  // The enabled buttons by index, as the layout evaluated them.
  std::string Enabled() {
    // Recalculates first, so the string shows the present state rather than that of the last
    // layout. Positions count the laid-out buttons, so they equal the button indexes as long as
    // none is hidden.
    Info()->Calculate();
    std::string r;
    for (int32_t i = 0; i < Info()->ButtonCount(); ++i) r += Info()->Buttons(i)->Enabled ? '1' : '0';
    return r;
  }
  POINT ScreenCenter(int32_t AButton) {
    // AButton is an index into the button collection, not a position in the layout. Looking the
    // button up by object keeps the two apart when hidden buttons shift the positions. The bounds
    // are client coordinates, hence the conversion.
    const RECT& b = Info()->FindButton(Host->Buttons->Buttons(AButton))->Bounds;
    return Host->ClientToScreen(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  }
  int32_t FocusedID() { return Data->FieldByName("ID")->AsInteger(); }

  TTestNavigatorHost* Host = nullptr;
};

TEST_F(NavigatorTest, FifteenButtonsWithEnglishHintsAndOwnHintsFirst) {
  ASSERT_EQ(Host->Buttons->ButtonCount(), 15);
  ASSERT_EQ(Info()->ButtonCount(), 15);
  // The array stands in button index order, which the loop also checks against DefaultIndex.
  const char* const hints[] = {"First record", "Prior page",  "Prior record", "Next record",   "Next page",
                               "Last record",  "Insert record", "Delete record", "Edit record", "Post edit",
                               "Cancel edit",  "Refresh data", "Save Bookmark", "Goto Bookmark", "Filter data"};
  for (int32_t i = 0; i < 15; ++i) {
    EXPECT_EQ(Host->Buttons->Buttons(i)->DefaultIndex(), i);
    EXPECT_EQ(Info()->Buttons(i)->Hint, String(hints[i])) << i;
  }
  EXPECT_EQ(Host->Buttons->Next(), Host->Buttons->Buttons(3));
  Host->Buttons->Next()->SetHint("Forward");
  // The view info takes over the new hint when it recalculates; the button alone already holds it.
  Info()->Calculate();
  EXPECT_EQ(Info()->Buttons(3)->Hint, String("Forward"));
  EXPECT_EQ(Host->Changes.back(), 0) << "a hint is a property change";
}

TEST_F(NavigatorTest, ButtonsEnableByTheDataSourcesState) {
  // At the first record: First/PriorPage/Prior off; Post/Cancel off; no bookmark yet.
  EXPECT_EQ(Enabled(), "000111111001101");
  View->Controller()->FocusLastRecord();
  // At the last record the two groups of movement buttons swap: 0 to 2 come on, 3 to 5 go off, and
  // the rest stays as it was.
  EXPECT_EQ(Enabled(), "111000111001101");
  View->DataController()->Edit();
  EXPECT_TRUE(View->DataController()->IsEditing());
  // Three characters from position 8 on: Edit is 8, Post 9 and Cancel 10.
  EXPECT_EQ(Enabled().substr(8, 3), "011") << "while editing: Edit off, Post and Cancel on";
  View->DataController()->Cancel();
  View->DataController()->SaveBookmarkAndNotify();
  EXPECT_EQ(Enabled()[13], '1') << "a bookmark enables Goto Bookmark";
  Data->Close();
  Idle();
  EXPECT_EQ(Enabled(), "000000000000001") << "an inactive dataset leaves only Filter";
  Host->Source = nullptr;
  EXPECT_EQ(Enabled(), "000000000000000") << "without a data source nothing";
  // The host's own Enabled counts too.
  Data->Open();
  Host->Source = View;
  Host->SetEnabled(false);
  EXPECT_EQ(Enabled(), "000000000000000");
}

TEST_F(NavigatorTest, HiddenButtonsCloseUpAndSpareWidthIsSharedEvenly) {
  // Width and height go in as the space offered and come back as the space used. Starting from
  // zero yields the natural size.
  int32_t width = 0, height = 0;
  Info()->CalculateBounds(width, height, true);
  const int32_t natural = width;
  const RECT frame = Info()->Painter()->GetButtonGroupFrameWidths(15, 1);
  // Button 1 has a neighbour on both sides; the frame widths are asked for the same position, 1 of
  // 15, because they are given per position in the group.
  EXPECT_EQ(Info()->Buttons(1)->Bounds.right - Info()->Buttons(1)->Bounds.left, 12 + frame.left + frame.right + 1)
      << "image width plus frame plus one";
  EXPECT_EQ(height, 11 + frame.top + frame.bottom + 1);
  // Taking out indexes 1 and 4 leaves thirteen buttons. The changes must also ask the owner for a
  // new layout, which the counter below shows.
  Host->Buttons->PriorPage()->SetVisible(false);
  Host->Buttons->NextPage()->SetVisible(false);
  EXPECT_GT(Host->LayoutRequests, 0);
  width = height = 0;
  Info()->CalculateBounds(width, height, true);
  const int32_t natural13 = width;
  EXPECT_LT(natural13, natural);
  // 44 spare pixels over 13 buttons give 3 to each, 39 in all; the other 5 are too few for another
  // round, so the returned width is natural13 + 39.
  width = natural13 + 13 * 3 + 5;  // three spare pixels per button and five left over
  Info()->CalculateBounds(width, height, true);
  ASSERT_EQ(Info()->ButtonCount(), 13);
  // With Prior page hidden, position 1 now holds Prior, whose button index is still 2.
  EXPECT_EQ(Info()->Buttons(1)->Button, Host->Buttons->Prior());
  for (int32_t i = 1; i < 13; ++i) EXPECT_EQ(Info()->Buttons(i)->Bounds.left, Info()->Buttons(i - 1)->Bounds.right);
  EXPECT_EQ(width, natural13 + 13 * 3) << "the remainder stays empty at the right";
  EXPECT_EQ(Info()->Buttons(12)->Bounds.right, Host->ClientRect().left + natural13 + 13 * 3);
  // Visibility counts as stored once it was changed: Prior page was hidden above, while Prior was
  // left alone.
  EXPECT_TRUE(Host->Buttons->PriorPage()->IsVisibleStored());
  EXPECT_FALSE(Host->Buttons->Prior()->IsVisibleStored());
  // ImageIndex without Images keeps the button's own default picture.
  Host->Buttons->Next()->SetImageIndex(3);
  EXPECT_EQ(Host->Buttons->Next()->GetInternalImages(), TcxCustomNavigatorButtons::DefaultImages());
  EXPECT_EQ(Host->Buttons->Next()->GetInternalImageIndex(), 3);
  // Next could not tell the set index from the default one, as both are 3. Last can: it is set to
  // 0 and still reports its default, 5.
  Host->Buttons->Last()->SetImageIndex(0);
  EXPECT_EQ(Host->Buttons->Last()->GetInternalImageIndex(), 5);
}

TEST_F(NavigatorTest, ClicksActOnTheDataset) {
  Host->Invalidate();
  Idle();
  const struct {
    int32_t Button;
    int32_t ID;
  } kCases[] = {{nbLast, 30}, {nbPrior, 29}, {nbFirst, 1}, {nbNext, 2}};
  for (const auto& c : kCases) {
    const POINT p = ScreenCenter(c.Button);
    headless::Click(p.x, p.y);
    Idle();
    EXPECT_EQ(FocusedID(), c.ID) << c.Button;
  }
  const POINT edit = ScreenCenter(nbEdit);
  headless::Click(edit.x, edit.y);
  Idle();
  EXPECT_EQ(Data->State(), dsEdit);
  // Reads the flags directly instead of through Enabled(), whose Calculate would bring them up to
  // date by itself and hide a missing refresh.
  EXPECT_FALSE(Info()->FindButton(Host->Buttons->Edit())->Enabled) << "the host refreshed the states";
  EXPECT_TRUE(Info()->FindButton(Host->Buttons->Post())->Enabled);
  const POINT cancel = ScreenCenter(nbCancel);
  headless::Click(cancel.x, cancel.y);
  Idle();
  EXPECT_EQ(Data->State(), dsBrowse);
  // OnButtonClick may take a click over.
  int32_t seen = -1;
  // With ADone set the button's own action is skipped. The click on Last still reports its index
  // but leaves the focus on ID 2 instead of moving it to 30.
  Host->Buttons->SetOnButtonClick(TcxNavigatorButtonClickEvent([&](TObject*, int32_t AIndex, bool& ADone) {
    seen = AIndex;
    ADone = true;
  }));
  const POINT last = ScreenCenter(nbLast);
  headless::Click(last.x, last.y);
  Idle();
  EXPECT_EQ(seen, nbLast);
  EXPECT_EQ(FocusedID(), 2) << "done: no action";
  // Paints now, since the picture and the pixel counts below read what is on the window.
  UpdateWindow(Host->Handle());
  Idle();
  EXPECT_TRUE(headless::SavePng(Host->Handle(), ArtifactPath("navigator.png").c_str()));
  // Enabled pictures are black; disabled ones (Post, Cancel in browse state) are greyed.
  auto blackPixels = [&](int32_t AButton) {
    // The 12 x 11 picture in the middle of the button (the frame has dark lines of its own).
    const RECT& b = Info()->FindButton(Host->Buttons->Buttons(AButton))->Bounds;
    // Centres the picture within the bounds: a button from 0 to 20 gives left = (0 + 20 - 12) / 2
    // = 4, so columns 4 to 15 are counted.
    const int32_t left = (b.left + b.right - 12) / 2, top = (b.top + b.bottom - 11) / 2;
    int n = 0;
    for (int32_t y = top; y < top + 11; ++y)
      for (int32_t x = left; x < left + 12; ++x) n += headless::Pixel(Host->Handle(), x, y) == 0x000000u;
    return n;
  };
  // At ID 2 in browse state Next and Insert are enabled, Post and Cancel are not. The enabled ones
  // need more than 10 black pixels of 132, the disabled ones must have none.
  EXPECT_GT(blackPixels(nbNext), 10);
  EXPECT_GT(blackPixels(nbInsert), 10);
  EXPECT_EQ(blackPixels(nbPost), 0);
  EXPECT_EQ(blackPixels(nbCancel), 0);
}

TEST_F(NavigatorTest, HoldingNextRepeatsAfter400MsEvery100MsAndReleasingClicksOnceMore) {
  const POINT p = ScreenCenter(nbNext);
  headless::MouseMove(p.x, p.y);
  Idle();
  headless::MouseDown();
  Idle();
  EXPECT_EQ(FocusedID(), 1) << "nothing on press";
  // Stops 10 ms short of the first repeat, so the next step pins the delay to 400 ms rather than
  // something shorter.
  headless::AdvanceClock(390);
  Idle();
  EXPECT_EQ(FocusedID(), 1);
  headless::AdvanceClock(10);
  Idle();
  EXPECT_EQ(FocusedID(), 2) << "the first repeat at 400 ms";
  headless::AdvanceClock(100);
  Idle();
  EXPECT_EQ(FocusedID(), 3);
  // One step of 300 ms spans three intervals, and all three must count: from ID 3 to 6.
  headless::AdvanceClock(300);
  Idle();
  EXPECT_EQ(FocusedID(), 6) << "one every 100 ms";
  headless::MouseUp();
  Idle();
  EXPECT_EQ(FocusedID(), 7) << "the release clicks once more";
  // A repeat timer that outlived the release would move the focus on by now. The same wait lets
  // the hint appear.
  headless::AdvanceClock(500);
  Idle();
  EXPECT_EQ(FocusedID(), 7);
  ASSERT_NE(Info()->HintWindow(), nullptr) << "the resting pointer gets the hint";
  EXPECT_EQ(Info()->HintWindow()->Caption(), String("Next record"));

  // Other buttons act once, on release.
  const POINT last = ScreenCenter(nbFirst);
  headless::MouseMove(last.x, last.y);
  headless::MouseDown();
  Idle();
  // A repeating button would have acted at 400 ms and six more times by 1000 ms; here the focus
  // has to stay at 7 until the release.
  headless::AdvanceClock(1000);
  Idle();
  EXPECT_EQ(FocusedID(), 7);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(FocusedID(), 1);
}

// A cursor drawn from rows of text, AWidth pixels square: 'X' shows, anything else is clear; rows not given are
// clear. With AImage the cursor is monochrome (a mask twice as high, the image below the AND mask, no colour
// bitmap) and AImage's 'X' are the image's set bits; without it the cursor has a black colour bitmap.
HCURSOR CursorFromRows(int32_t AWidth, POINT AHotSpot, const std::vector<std::string>& AMask,
                       const std::vector<std::string>* AImage = nullptr) {
  // Rows of a one-bit bitmap are padded to whole 16-bit words: 16 pixels take 2 bytes, 24 and 32
  // pixels take 4.
  const int32_t rowBytes = (AWidth + 15) / 16 * 2;
  const int32_t rows = AImage ? 2 * AWidth : AWidth;
  // All bits start at zero, which in the AND mask means shown; the loop therefore sets the bits of
  // the pixels that are to be clear.
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes * rows), 0);
  // The leftmost pixel is the highest bit of its byte: x = 10 falls into byte 1 with 0x80 >> 2 =
  // 0x20.
  auto put = [&](int32_t AY, int32_t AX) { bits[static_cast<size_t>(AY * rowBytes + AX / 8)] |= uint8_t(0x80 >> (AX % 8)); };
  for (int32_t y = 0; y < AWidth; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      // The lengths are checked before indexing, so short or missing rows read as clear.
      const bool shown = y < int32_t(AMask.size()) && x < int32_t(AMask[y].size()) && AMask[y][x] == 'X';
      if (!shown) put(y, x);  // AND bit set: the screen shows through
      // The image half starts AWidth rows down: in a 16-pixel cursor, image row 2 lands in bitmap
      // row 18. It is set independently of the AND bit.
      if (AImage && y < int32_t(AImage->size()) && x < int32_t((*AImage)[y].size()) && (*AImage)[y][x] == 'X')
        put(AWidth + y, x);
    }
  HBITMAP mask = CreateBitmap(AWidth, rows, 1, 1, nullptr);
  SetBitmapBits(mask, static_cast<DWORD>(bits.size()), bits.data());
  HBITMAP color = AImage ? nullptr : CreateBitmap(AWidth, AWidth, 1, 32, nullptr);
  // FALSE makes it a cursor rather than an icon, so the given hot spot is used.
  ICONINFO info{FALSE, static_cast<DWORD>(AHotSpot.x), static_cast<DWORD>(AHotSpot.y), mask, color};
  HCURSOR cursor = CreateIconIndirect(&info);
  // CreateIconIndirect copies the bitmaps, so these are deleted here. The cursor itself passes to
  // the caller, who has to destroy it.
  DeleteObject(mask);
  if (color) DeleteObject(color);
  return cursor;
}

// The hint of a button stands under the pointer's picture: as far below the pointer's hot spot as the
// cursor's lowest visible row, whatever the cursor. Pinned for our own cursors and for drawn ones, coloured
// and monochrome.
TEST_F(NavigatorTest, HintStandsBelowTheVisibleRowsOfTheCursorUnderItsHotSpot) {
  const std::vector<std::string> bar(21, "XXXX");                       // rows 0 to 20 shown
  const std::vector<std::string> top(4, "XXXXXXXX");                    // rows 0 to 3 shown
  const std::vector<std::string> none;                                  // an AND mask that shows nothing
  const std::vector<std::string> tenRows(10, "XXXXXX");                 // image rows 0 to 9
  const std::vector<std::string> sixRows(6, "XX");                      // AND rows 0 to 5
  const std::vector<std::string> thirteenRows(13, "XX");                // image rows 0 to 12
  // A null Made stands for a cursor that Screen already has under Index; otherwise the handle is
  // registered there during the loop and destroyed at the end.
  struct Case {
    const char* Cursor;
    TCursor Index;
    HCURSOR Made;
    int32_t Below;  // pixels from the pointer's position down to the hint's top
  };
  // Below is the lowest visible row plus one, less the hot spot's row, and not under zero. Rows 0
  // to 20 with the hot spot on 4 give 21 - 4 = 17; rows 0 to 3 with it on 10 would give -6 and
  // become 0. The last case gives 6 - 1 = 5 from its AND mask, where its image would give 12.
  const Case cases[] = {
      {"the arrow: rows 0 to 18, hot spot at the top", crDefault, nullptr, 19},
      {"the text cursor: rows 7 to 23, hot spot on row 15", crIBeam, nullptr, 9},
      {"the hand: rows 0 to 19, hot spot at the finger's tip", crHandPoint, nullptr, 20},
      {"no cursor: the system's cursor height", crNone, nullptr, 32},
      {"drawn, coloured: rows 0 to 20, hot spot on row 4", TCursor(3001), CursorFromRows(32, POINT{3, 4}, bar), 17},
      {"drawn, the picture above its hot spot", TCursor(3002), CursorFromRows(32, POINT{0, 10}, top), 0},
      {"drawn 24 wide (rows padded to 32 bits): rows 0 to 3, hot spot at the top", TCursor(3005),
       CursorFromRows(24, POINT{0, 0}, top), 4},
      {"monochrome, clear AND mask: its image's rows 0 to 9, hot spot on row 2", TCursor(3003),
       CursorFromRows(16, POINT{0, 2}, none, &tenRows), 8},
      {"monochrome with an AND mask of rows 0 to 5: the image below does not count", TCursor(3004),
       CursorFromRows(16, POINT{0, 1}, sixRows, &thirteenRows), 5},
  };
  const POINT next = ScreenCenter(nbNext), prior = ScreenCenter(nbPrior);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Cursor);
    // A drawn cursor must be in Screen's table before the host is told to use its index.
    if (c.Made) Screen->SetCursors(c.Index, c.Made);
    Host->SetCursor(c.Index);
    // From another button: the hint comes anew for the button the pointer rests on.
    headless::MouseMove(prior.x, prior.y);
    Idle();
    // Drops a hint still showing, so the window found after the pause belongs to this case.
    Info()->HideHint();
    headless::MouseMove(next.x, next.y);
    Idle();
    ASSERT_EQ(GetCursor(), Screen->Cursors(c.Index)) << "the host did not show the cursor";
    headless::AdvanceClock(500);
    Idle();
    ASSERT_NE(Info()->HintWindow(), nullptr) << "no hint after the pause";
    RECT r{};
    GetWindowRect(Info()->HintWindow()->Handle(), &r);
    EXPECT_EQ(r.left, next.x);
    EXPECT_EQ(r.top - next.y, c.Below);
  }
  // The hint goes and the host returns to the default cursor before the drawn ones are destroyed.
  Info()->HideHint();
  Host->SetCursor(crDefault);
  for (const Case& c : cases)
    if (c.Made) {
      // The table entry is cleared first, so Screen does not keep a destroyed handle.
      Screen->SetCursors(c.Index, nullptr);
      DestroyIcon(c.Made);
    }
}

// The table view's own navigator: left of the horizontal scroll bar, under the rows, acting on the view.
class TableNavigatorTest : public IdGridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    BuildIdGrid(320);
    Settle();
  }
  // The scroll bar strip that comes and goes with the navigator resizes the site's client area; the site
  // recalculates on its short resize timer.
  static void Settle() {
    // The first Idle lets a pending resize start its timer, the clock step makes that timer due,
    // and the second Idle lets it run. Without the clock step the test would see the old layout.
    Idle();
    headless::AdvanceClock(10);
    Idle();
  }
  TcxGridTableViewInfo* Info() { return static_cast<TcxGridTableViewInfo*>(View->ViewInfo()); }
  TcxNavigatorButtonViewInfo* Button(int32_t AIndex) {
    return Info()->NavigatorViewInfo()->FindButton(View->NavigatorButtons()->Buttons(AIndex));
  }
  POINT ScreenCenter(int32_t AButton) {
    const RECT& b = Button(AButton)->Bounds;
    // The navigator lies below the site's client area, yet its bounds use the site's client
    // coordinates, so ClientToScreen fits for these points too.
    return View->Site()->ClientToScreen(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  }
};

TEST_F(TableNavigatorTest, SiteSitsLeftOfTheScrollBarUnderTheRows) {
  TcxGridSite* site = View->Site();
  ASSERT_FALSE(site->GetHScrollBarVisible()) << "one narrow column needs no horizontal scrolling";
  // Taken before the navigator is shown, as the measure for both the loss of the strip and its
  // return at the end.
  const int32_t rowsBottom = Info()->RowsClientBounds().bottom;
  EXPECT_FALSE(Info()->IsNavigatorSiteVisible());

  View->OptionsView()->SetNavigator(true);
  Settle();
  ASSERT_TRUE(Info()->IsNavigatorSiteVisible());
  EXPECT_TRUE(site->GetHScrollBarVisible()) << "the navigator keeps the scroll bar's strip";
  const int32_t barHeight = GetSystemMetrics(SM_CYHSCROLL);
  EXPECT_EQ(Info()->RowsClientBounds().bottom, rowsBottom - barHeight) << "the rows give up the strip";

  const RECT siteBounds = Info()->NavigatorSiteViewInfo()->Bounds();
  const SIZE navigator = Info()->NavigatorSize();
  // Fifteen pictures of 12 pixels make 180; the frames must bring the width above that.
  EXPECT_GT(navigator.cx, 15 * 12);
  EXPECT_EQ(siteBounds.left, site->ContentRect().left);
  EXPECT_EQ(siteBounds.top, site->ContentRect().bottom) << "right under the client area";
  EXPECT_EQ(siteBounds.bottom - siteBounds.top, barHeight);
  EXPECT_EQ(siteBounds.right - siteBounds.left, 50 + navigator.cx) << "the navigator plus the offset";
  EXPECT_EQ(site->HScrollBar()->BoundsRect().left, siteBounds.right) << "the scroll bar starts after the site";
  // The offset of 50 is the gap between the navigator's right edge and the start of the scroll
  // bar.
  EXPECT_EQ(Info()->GetNavigatorBounds().right, siteBounds.right - 50);
  EXPECT_EQ(Button(nbFirst)->Bounds.left, siteBounds.left);

  TcxCustomGridHitTest* hit = Info()->GetHitTest(POINT{siteBounds.left + 2, siteBounds.top + 2});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetHitTestCode(), htNavigator) << "outside the client area, yet the navigator's";

  // An offset of 10 in place of 50 moves the start of the scroll bar 40 pixels to the left.
  View->OptionsView()->SetNavigatorOffset(10);
  Settle();
  EXPECT_EQ(site->HScrollBar()->BoundsRect().left, site->ContentRect().left + 10 + navigator.cx);
  View->OptionsView()->SetNavigator(false);
  Settle();
  EXPECT_FALSE(site->GetHScrollBarVisible());
  EXPECT_EQ(Info()->RowsClientBounds().bottom, rowsBottom);
}

TEST_F(TableNavigatorTest, ClickOnNextMovesTheFocusAndTheButtonsFollow) {
  View->OptionsView()->SetNavigator(true);
  Settle();
  auto* controller = View->Controller();
  // Record indexes count from 0 and the IDs from 1, so index 0 is ID 1 and index 29 is ID 30.
  ASSERT_EQ(controller->FocusedRecordIndex(), 0);
  EXPECT_FALSE(Button(nbFirst)->Enabled);
  EXPECT_FALSE(Button(nbPrior)->Enabled);
  EXPECT_TRUE(Button(nbNext)->Enabled);
  EXPECT_FALSE(View->NavigatorButtons()->ConfirmDelete()) << "the view confirms deletions itself";

  const POINT next = ScreenCenter(nbNext);
  headless::Click(next.x, next.y);
  Settle();
  EXPECT_EQ(controller->FocusedRecordIndex(), 1);
  EXPECT_EQ(Data->FieldByName("ID")->AsInteger(), 2);
  EXPECT_TRUE(Button(nbFirst)->Enabled) << "the states follow the focused record";
  EXPECT_TRUE(Button(nbPrior)->Enabled);

  const POINT last = ScreenCenter(nbLast);
  headless::Click(last.x, last.y);
  Settle();
  EXPECT_EQ(controller->FocusedRecordIndex(), 29);
  EXPECT_FALSE(Button(nbNext)->Enabled);
  EXPECT_FALSE(Button(nbLast)->Enabled);

  // Hot tracking ends when the mouse leaves the site.
  const POINT prior = ScreenCenter(nbPrior);
  headless::MouseMove(prior.x, prior.y);
  Settle();
  EXPECT_EQ(Info()->NavigatorViewInfo()->HotTrackButton(), View->NavigatorButtons()->Prior());
  // A point among the rows of the same site window: the pointer leaves the navigator without
  // leaving the window, and that has to end the hot tracking.
  const POINT rows = View->Site()->ClientToScreen(POINT{40, 40});
  headless::MouseMove(rows.x, rows.y);
  Settle();
  EXPECT_EQ(Info()->NavigatorViewInfo()->HotTrackButton(), nullptr);

  // Puts the pointer back on Prior so that the saved picture is painted with a hot button.
  headless::MouseMove(prior.x, prior.y);
  Settle();
  Grid->Invalidate();
  UpdateWindow(View->Site()->Handle());
  Settle();
  EXPECT_TRUE(headless::SavePng(Grid->Handle(), ArtifactPath("table-navigator.png").c_str()));
}

}  // namespace
}  // namespace grid_test
