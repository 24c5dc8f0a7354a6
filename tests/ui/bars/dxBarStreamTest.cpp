// A manager with two bars, categories, items and a group read from a form's text and written back; the
// defined properties ("DockControlHeights", the categories' "ItemsVisibles" and "Visibles", a group's
// "Items"); a bar reset from the form's own resource; and damaged form streams.

#include <unistd.h>

#include <filesystem>

#include "../../support/MutationLoop.h"
#include "BarsSupport.h"
#include "ScratchFolder.h"
#include "forms/StdCtrls.h"
#include "rtl/Filer.h"
#include "rtl/IniFiles.h"
#include "rtl/Resources.h"

using namespace bars_test;

namespace {

// Reads a form with a bar manager from text and checks the live objects, the text written back and
// what is later taken from the design again. The fixture registers the form class and its text;
// creating the form reads that text, and showing it lays the bars out. Tests that need another
// design register changed text under the same name before they create a form. Resets read the
// registered text once more into a temporary copy, so several tests count the managers to see that
// the copy is gone. The last test skips the resource and feeds damaged binary streams to the
// reader.
class TBarsStreamForm : public TForm {
  RTL_CLASS(TBarsStreamForm, TForm)
public:
  using TForm::TForm;
};
RTL_DEFINE_CLASS(TBarsStreamForm)

const char* const kFormText = R"(object fmBars: TBarsStreamForm
  Left = 10
  Top = 10
  Width = 500
  Height = 300
  Caption = 'Bars'
  object dxBarDockControl1: TdxBarDockControl
    Left = 0
    Top = 0
    Width = 492
    Height = 48
    Align = dalTop
    BarManager = dxBarManager1
  end
  object dxBarManager1: TdxBarManager
    Bars = <
      item
        Caption = 'Menu'
        DockControl = dxBarDockControl1
        DockedLeft = 0
        DockedTop = 0
        FloatLeft = 0
        FloatTop = 0
        FloatClientWidth = 0
        FloatClientHeight = 0
        IsMainMenu = True
        ItemLinks = <
          item
            Item = bbMenu
            Visible = True
          end>
        MultiLine = True
        Name = 'Menu'
        NotDocking = [dsNone, dsLeft, dsTop, dsRight, dsBottom]
        OneOnRow = True
        Row = 0
        UseOwnFont = False
        Visible = True
        WholeRow = True
      end
      item
        Caption = 'Tools'
        DockControl = dxBarDockControl1
        DockedLeft = 0
        DockedTop = 24
        FloatLeft = 0
        FloatTop = 0
        FloatClientWidth = 0
        FloatClientHeight = 0
        ItemLinks = <
          item
            Item = bbOne
            Visible = True
          end
          item
            BeginGroup = True
            Item = bbTwo
            Visible = True
          end
          item
            Item = bbThree
            Visible = False
          end>
        Name = 'Tools'
        OneOnRow = True
        Row = 1
        UseOwnFont = False
        Visible = True
        WholeRow = False
      end>
    Categories.Strings = (
      'Main'
      'Сервис')
    Categories.ItemsVisibles = (
      2
      0)
    Categories.Visibles = (
      True
      False)
    Style = bmsFlat
    UseSystemFont = True
    DockControlHeights = (
      0
      0
      0
      0)
    object bbMenu: TTestMenuItem
      Caption = '&Файл'
      Category = 0
      Visible = ivAlways
    end
    object bbOne: TTestItem
      Caption = 'One'
      Category = 0
      Hint = 'One'
      Visible = ivAlways
      Tag = 30
    end
    object bbTwo: TTestItem
      Caption = 'Two'
      Category = 0
      Visible = ivAlways
      Tag = 40
    end
    object bbThree: TTestItem
      Caption = 'Three'
      Category = 1
      Visible = ivAlways
    end
    object bbHidden: TTestItem
      Caption = 'Hidden'
      Category = 0
      Visible = ivNever
    end
    object dxBarGroup1: TdxBarGroup
      Items = (
        'bbOne'
        'bbTwo')
    end
  end
end
)";

// Each test starts with kFormText registered as the design. A test that registers other text
// replaces it for the forms created afterwards, and also for resets.
class BarsStreamTest : public BarsTest {
protected:
  void SetUp() override {
    BarsTest::SetUp();
    // Class and text must both be known before the first form is created, because the constructor
    // looks the text up by class name.
    RegisterClass(TBarsStreamForm::StaticClass());
    RegisterFormResource("TBarsStreamForm", kFormText);
  }
  void TearDown() override {
    // Registered text is not tied to a form, so it is taken out here and does not reach the next
    // test.
    UnregisterFormResource("TBarsStreamForm");
    BarsTest::TearDown();
  }
  // The constructor has already read the components; Show and Idle are needed for bar controls,
  // rows and bounds. The form belongs to Application, and a test that needs it gone earlier frees
  // it itself.
  TBarsStreamForm* Load() {
    auto* form = New<TBarsStreamForm>(Application);
    form->Show();
    Idle();
    return form;
  }
  // Looks the manager up by its component name, so it works for a design copy as well. The result
  // is null if the component is missing or of another class.
  static TdxBarManager* ManagerOf(TComponent* form) {
    return dynamic_cast<TdxBarManager*>(form->FindComponent("dxBarManager1"));
  }
};

TEST_F(BarsStreamTest, LoadedManagerHasItsBarsDockedAndShown) {
  TBarsStreamForm* form = Load();
  TdxBarManager* m = ManagerOf(form);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Style(), bmsFlat);
  // The four items placed on the bars and bbHidden. The group is also written inside the manager
  // but does not count as an item.
  EXPECT_EQ(m->GetItemCount(), 5);
  ASSERT_EQ(m->Bars()->Count(), 2);
  TdxBar* menu = m->Bars()->Items(0);
  TdxBar* tools = m->Bars()->Items(1);
  auto* dock = dynamic_cast<TdxBarDockControl*>(form->FindComponent("dxBarDockControl1"));
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->BarManager(), m);
  EXPECT_EQ(menu->DockControl(), dock);
  EXPECT_TRUE(menu->Visible());
  EXPECT_TRUE(menu->IsMainMenu());
  EXPECT_EQ(m->MainMenuBar(), menu);
  // NotDocking in the form text lists dsNone and the four sides, so no place is left for the bar
  // to dock to.
  EXPECT_FALSE(menu->IsDockable());
  EXPECT_TRUE(menu->IsLoadedFromForm());
  EXPECT_TRUE(m->CanReset());
  ASSERT_NE(menu->GetControl(), nullptr);
  ASSERT_NE(tools->GetControl(), nullptr);
  EXPECT_EQ(dock->GetRowCount(), 2);
  // WholeRow is True for the menu, so it spans the dock's client width. The numbers are left, top,
  // right and bottom.
  EXPECT_EQ(Bounds(menu->GetControl()), "0,0," + std::to_string(dock->ClientWidth()) + ",24");
  // Row 1 starts where the menu's 24 pixels end. WholeRow is False here, so the bar stops at its
  // own width of 74.
  EXPECT_EQ(Bounds(tools->GetControl()), "0,24,74,48");
  // The third link is hidden by the user, and its category hides its item too.
  EXPECT_FALSE(tools->ItemLinks()->Items(2)->Visible());
  // The item's own entry says ivAlways; its category, the second one, overrides that.
  EXPECT_EQ(m->FindItemByName("bbThree")->Visible(), ivNever);
  // The second number in Categories.ItemsVisibles is 0, which reads as ivNever. The category's own
  // visibility is a separate list.
  EXPECT_EQ(m->GetCategoryItemsVisible(1), ivNever);
  EXPECT_FALSE(m->GetCategoryVisible(1));
  EXPECT_TRUE(tools->ItemLinks()->Items(1)->GetBeginGroup());
  // A Visible read while loading shows only once the manager finished.
  EXPECT_EQ(m->FindItemByName("bbHidden")->Visible(), ivNever);
  ASSERT_EQ(m->GroupCount(), 1);
  EXPECT_EQ(m->Groups(0)->MemberCount(), 2);
  // The form text holds only names, so this shows that they were resolved to the items of this
  // manager.
  EXPECT_EQ(m->Groups(0)->Members(1), m->FindItemByName("bbTwo"));
  EXPECT_EQ(m->ReadStateCount(), 1);
}

// The text compared is the writer's own, not kFormText, whose layout differs. Writing, reading and
// writing again must give the same text.
TEST_F(BarsStreamTest, WrittenFormReadsBackToTheSameText) {
  TBarsStreamForm* form = Load();
  const String text = ComponentToText(form);
  for (const char* entry : {"object dxBarManager1: TdxBarManager", "Categories.ItemsVisibles", "Categories.Visibles",
                            "DockControlHeights", "object dxBarGroup1: TdxBarGroup", "Items = (", "IsMainMenu = True",
                            "UseSystemFont = True", "object bbOne: TTestItem"})
    EXPECT_NE(text.find(entry), String::npos) << entry << "\n" << text;
  // Defaults are not written.
  for (const char* absent : {"AllowReset", "ButtonArrowWidth", "WaitForDockingTime", "MostRecentItemsPercents",
                             "DockingStyle = ", "DockColor"})
    EXPECT_EQ(text.find(absent), String::npos) << absent << "\n" << text;
  // The names come before the lists that follow them.
  EXPECT_LT(text.find("Categories.Strings"), text.find("Categories.ItemsVisibles"));
  // Items are written inside the manager, after its properties; the manager after the dock.
  EXPECT_LT(text.find("object dxBarDockControl1"), text.find("object dxBarManager1"));
  // The first form goes before the second is created, so two forms named fmBars are not alive
  // together.
  form->Free();
  RegisterFormResource("TBarsStreamForm", text);
  TBarsStreamForm* again = Load();
  EXPECT_EQ(ComponentToText(again), text);
  TdxBarManager* m = ManagerOf(again);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Bars()->Count(), 2);
  EXPECT_EQ(m->GetCategoryItemsVisible(1), ivNever);
}

// A popup menu round-trips through the form's text: its strip width, own font, recent-items switch and
// picture, and its links, whose hidden state read while loading is applied once it loaded. A menu
// without a font of its own writes none.
TEST_F(BarsStreamTest, PopupMenuRoundTripsThroughTheFormText) {
  TBarsStreamForm* form = Load();
  TdxBarManager* m = ManagerOf(form);
  // No manager is assigned here, yet the written text names dxBarManager1: the menu finds the
  // manager on its owner by itself.
  auto* menu = New<TdxBarPopupMenu>(form);
  menu->SetName("pmTools");
  menu->SetBarSize(22);
  menu->SetUseRecentItems(true);
  // Changing the font is enough to turn UseOwnFont on, as the written text shows. It is not set
  // separately.
  menu->Font()->SetHeight(-14);
  TBitmap picture;
  picture.SetSize(6, 4);
  menu->SetBackgroundBitmap(&picture);
  menu->ItemLinks()->AddItem(m->FindItemByName("bbOne"));
  menu->ItemLinks()->AddItem(m->FindItemByName("bbTwo"), true);
  menu->ItemLinks()->Items(0)->SetVisible(false);
  // A menu left at its defaults, to show that a font and a strip width are written only where they
  // were changed.
  auto* plain = New<TdxBarPopupMenu>(form);
  plain->SetName("pmPlain");
  const String text = ComponentToText(form);
  const size_t at = text.find("object pmTools: TdxBarPopupMenu");
  ASSERT_NE(at, String::npos) << text;
  // Cut off where the next menu begins, so an entry belonging to pmPlain cannot satisfy the checks
  // on pmTools.
  const String own = text.substr(at, text.find("object pmPlain") - at);
  for (const char* entry : {"BarManager = dxBarManager1", "BarSize = 22", "Font.Height = -14", "UseOwnFont = True",
                            "UseRecentItems = True", "BackgroundBitmap.Data", "Item = bbOne"})
    EXPECT_NE(own.find(entry), String::npos) << entry << "\n" << own;
  // pmPlain was created last, so the rest of the text after its heading has no other menu's
  // entries in it.
  const String plainText = text.substr(text.find("object pmPlain"));
  EXPECT_EQ(plainText.find("Font."), String::npos) << plainText;
  EXPECT_EQ(plainText.find("BarSize"), String::npos) << plainText;
  form->Free();
  RegisterFormResource("TBarsStreamForm", text);
  TBarsStreamForm* again = Load();
  auto* read = dynamic_cast<TdxBarPopupMenu*>(again->FindComponent("pmTools"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->BarManager(), ManagerOf(again));
  EXPECT_EQ(read->BarSize(), 22);
  EXPECT_TRUE(read->UseOwnFont());
  EXPECT_EQ(read->Font()->Height(), -14);
  EXPECT_NE(read->FontHandle(), nullptr);
  EXPECT_TRUE(read->UseRecentItems());
  EXPECT_TRUE(read->ItemLinks()->UseRecentItems());
  EXPECT_EQ(read->BackgroundBitmap()->Width(), 6);
  ASSERT_EQ(read->ItemLinks()->Count(), 2);
  EXPECT_FALSE(read->ItemLinks()->Items(0)->Visible());
  // Of the two links the first is hidden, which leaves one available.
  EXPECT_EQ(read->ItemLinks()->AvailableItemCount(), 1);
  EXPECT_TRUE(read->ItemLinks()->Items(1)->BeginGroup());
  auto* readPlain = dynamic_cast<TdxBarPopupMenu*>(again->FindComponent("pmPlain"));
  ASSERT_NE(readPlain, nullptr);
  EXPECT_FALSE(readPlain->UseOwnFont());
  EXPECT_EQ(ComponentToText(again), text);
}

// With the dock last in the text, the bars name a DockControl that does not exist yet when the
// manager is read. The reference has to be completed later.
TEST_F(BarsStreamTest, DocksReadAfterTheManagerStillTakeTheirBars) {
  String text = kFormText;
  const size_t from = text.find("  object dxBarDockControl1");
  const size_t to = text.find("  object dxBarManager1");
  const String dock = text.substr(from, to - from);
  text.erase(from, to - from);
  // The last "end" closes the form itself, so the block becomes the form's last child. It was cut
  // with its indentation and line end and fits in unchanged.
  text.insert(text.rfind("end"), dock);
  RegisterFormResource("TBarsStreamForm", text);
  TBarsStreamForm* form = Load();
  TdxBarManager* m = ManagerOf(form);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Bars()->Items(0)->DockControl(), form->FindComponent("dxBarDockControl1"));
  EXPECT_NE(m->Bars()->Items(1)->GetControl(), nullptr);
}

TEST_F(BarsStreamTest, DockControlHeightsSizeTheImplicitDocks) {
  String text = kFormText;
  // Must match kFormText to the space; the assertion below catches a change in its indentation.
  const String from = "DockControlHeights = (\n      0\n      0\n      0\n      0)";
  const size_t at = text.find(from);
  ASSERT_NE(at, String::npos);
  // Five numbers where the written property has four, so the reader also has to cope with a
  // surplus entry.
  text.replace(at, from.size(), "DockControlHeights = (\n      7\n      8\n      9\n      10\n      11)");
  RegisterFormResource("TBarsStreamForm", text);
  // Created directly and not through Load, so the form is not shown before its text is written.
  auto* form = New<TBarsStreamForm>(Application);
  TdxBarManager* m = ManagerOf(form);
  ASSERT_NE(m, nullptr);
  // The implicit docks have no bars: their sizes are read, then the layout shrinks them again.
  const String written = ComponentToText(form);
  // ComponentToText ends lines with "\r\n", while kFormText uses "\n". A search across several
  // lines must use the form that fits its text.
  EXPECT_NE(written.find("DockControlHeights = (\r\n      0\r\n      0\r\n      0\r\n      0)"), String::npos)
      << written;
}

TEST_F(BarsStreamTest, ResetTakesTheBarBackToTheFormsDesign) {
  TBarsStreamForm* form = Load();
  TdxBarManager* m = ManagerOf(form);
  TdxBar* tools = m->Bars()->Items(1);
  // Dropping bbOne and adding bbHidden leaves three links, the same number as in the design. The
  // count alone would not show a reset, so the items are compared below.
  tools->ItemLinks()->Delete(0);
  tools->ItemLinks()->AddItem(m->FindItemByName("bbHidden"));
  std::vector<std::string> events;
  m->OnBarBeforeReset = TdxBarEvent([&](TdxBarManager*, TdxBar*) { events.push_back("before"); });
  m->OnBarAfterReset = TdxBarEvent([&](TdxBarManager*, TdxBar*) { events.push_back("after"); });
  tools->Reset();
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  ASSERT_EQ(tools->ItemLinks()->Count(), 3);
  // The design is read into a copy, but the links must point to the items of the live manager, not
  // to those of the copy.
  EXPECT_EQ(tools->ItemLinks()->Items(0)->Item(), m->FindItemByName("bbOne"));
  EXPECT_EQ(tools->ItemLinks()->Items(2)->Item(), m->FindItemByName("bbThree"));
  EXPECT_FALSE(tools->ItemLinks()->Items(2)->Visible());
  EXPECT_TRUE(tools->Visible());
  // Nothing of the design copy stays behind.
  EXPECT_EQ(BarManagerCount(), 1);
}

TEST_F(BarsStreamTest, DesignCopyKeepsOneOnRow) {
  TBarsStreamForm* form = Load();
  // The caller owns the copy; the pointer frees it, together with its manager, at the end of the
  // test.
  FreeingPtr<TCustomForm> copy(ManagerOf(form)->LoadDesignCopy());
  ASSERT_TRUE(copy);
  TdxBarManager* twin = ManagerOf(copy.get());
  ASSERT_TRUE(twin && twin->Bars()->Count() == 2);
  // The property merely begins like an event assignment: it must not be dropped.
  EXPECT_TRUE(twin->Bars()->Items(1)->OneOnRow());
  // In the form text Row comes right after OneOnRow, so this also shows that the lines around it
  // were kept intact.
  EXPECT_EQ(twin->Bars()->Items(1)->Row(), 1);
}

// Answers the question first with No and then with Yes, so that both outcomes are checked on the
// same link.
TEST_F(BarsStreamTest, ResetUsageDataAsksAndTakesTheDesignedUsage) {
  TBarsStreamForm* form = Load();
  TdxBarManager* m = ManagerOf(form);
  TdxBarItemLink* two = m->Bars()->Items(1)->ItemLinks()->Items(1);
  two->SetMostRecentlyUsed(false);
  Application->SetTitle("Vorn");
  String text, title;
  // Must be set up before ResetUsageData, which does not return until its box is closed. The click
  // therefore has to come from inside that call.
  headless::WhenIdle([&] {
    HWND box = headless::ActiveWindow();
    char buffer[512] = {};
    GetWindowText(box, buffer, sizeof(buffer));
    title = buffer;
    // The message is a label named "Message" on the dialog form. If the form or the label is not
    // found, text stays empty and the comparison below fails.
    if (auto* dialog = dynamic_cast<TCustomForm*>(FindControl(box)))
      if (auto* label = dynamic_cast<TLabel*>(dialog->FindComponent("Message"))) text = label->Caption();
    // The button captions are Russian: this one means "No", and the one clicked in the second run
    // means "Yes".
    EXPECT_TRUE(headless::ClickButton(box, "Нет"));
  });
  m->ResetUsageData();
  EXPECT_EQ(title, "Vorn");
  EXPECT_EQ(text, "This will delete the record of the commands you've used in this application and restore the default "
                  "set of visible commands to the menus and toolbars. It will not undo any explicit customizations.   "
                  "Are you sure you want to proceed?");
  EXPECT_FALSE(two->MostRecentlyUsed());
  headless::WhenIdle([] { EXPECT_TRUE(headless::ClickButton(headless::ActiveWindow(), "Да")); });
  m->ResetUsageData();
  // The design has the link as recently used, so after Yes the flag cleared above is set again.
  EXPECT_TRUE(two->MostRecentlyUsed());
  EXPECT_EQ(BarManagerCount(), 1);
}

TEST_F(BarsStreamTest, DestroyedFormStoresTheLayoutWhenAskedTo) {
  TBarsStreamForm* form = Load();
  TdxBarManager* m = ManagerOf(form);
  scratch::Folder folder("vorn-barlayout");
  const std::string file = folder.File("bars.ini");
  m->SetIniFileName(file);
  m->SetStoreInIniFile(true);
  // Destroying the form is what writes the file; the test calls no save. The manager goes with the
  // form, so m must not be used after this.
  form->Free();
  Idle();
  {
    TMemIniFile ini(file);
    // The default of -1 tells a missing value from a stored one. The section starts with the
    // form's name, then the manager's.
    EXPECT_EQ(ini.ReadInteger("fmBars.dxBarManager1.Main", "BarCount", -1), 2);
    EXPECT_EQ(ini.ReadString("fmBars.dxBarManager1.Bar1", "Caption", ""), "Tools");
    EXPECT_EQ(ini.ReadString("fmBars.dxBarManager1.Bar1.ItemLink1", "ItemName", ""), "bbTwo");
  }
}

TEST_F(BarsStreamTest, ConfirmAndResetAsksFirst) {
  TBarsStreamForm* form = Load();
  TdxBar* tools = ManagerOf(form)->Bars()->Items(1);
  // Leaves two links against three in the design, so the count alone tells whether the reset took
  // place.
  tools->ItemLinks()->Delete(0);
  Application->SetTitle("Vorn");
  String seen;
  headless::WhenIdle([&] {
    HWND box = headless::ActiveWindow();
    char buffer[512] = {};
    GetWindowText(box, buffer, sizeof(buffer));
    seen = buffer;
    // The caption means "Cancel". The box must close without a reset, so the two links stay.
    EXPECT_TRUE(headless::ClickButton(box, "Отмена"));
  });
  tools->ConfirmAndReset();
  EXPECT_EQ(tools->ItemLinks()->Count(), 2);
  EXPECT_EQ(seen, "Vorn");
  headless::WhenIdle([] { EXPECT_TRUE(headless::ClickButton(headless::ActiveWindow(), "OK")); });
  tools->ConfirmAndReset();
  EXPECT_EQ(tools->ItemLinks()->Count(), 3);
}

TEST_F(BarsStreamTest, DamagedFormStreamsFailCleanly) {
  // The binary form is mutated because it is what the component reader takes in; damaged text
  // would fail in the text parser first.
  const String binary = ObjectTextToBinary(String(kFormText));
  mutation::Limits limits;
  limits.Inputs = 400;
  mutation::Run(
      binary,
      [](const std::string& input) {
        // A bare form without owner or resource, so it has to be freed on both ways out of the
        // function.
        auto* form = New<TForm>(nullptr, 0);
        try {
          TStringStream stream(input);
          ReadComponentFromStream(&stream, form);
        } catch (...) {
          // Freed before the error is passed on to mutation::Run; otherwise a half-read form would
          // stay behind for each refused input.
          form->Free();
          throw;
        }
        form->Free();
      },
      limits);
  // Counts over the whole run: one manager or bar control left by a partly read form would show
  // here.
  EXPECT_EQ(BarManagerCount(), 0);
  EXPECT_EQ(BarControlCount(), 0);
}

}  // namespace
