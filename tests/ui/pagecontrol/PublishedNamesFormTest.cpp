// The page control's platform names through a form: reading order, DockSite, DragKind and the docking and
// dock-site events are written by the streaming system and read into a new form (the text written again is
// the same, each value reads back equal, each event is bound to the new form's handler of the same name).
// The read control's pages follow its reading order, and a docking drag of the control by the mouse is
// reported through OnStartDock and OnEndDock. Nothing here docks a control into another, so the dock-site
// events stay bound and quiet.

#include "cxPCSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

using namespace pc_test;

namespace pc_names_test {

class TPCNamesForm : public TForm {
  RTL_CLASS(TPCNamesForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  std::vector<std::string> Heard;
  void StartDock(TObject*, TDragDockObject*&) { Heard.push_back("start dock"); }
  void EndDock(TObject*, TObject* ATarget, int32_t, int32_t) { Heard.push_back(ATarget ? "end dock on a target" : "end dock"); }
  void DockDrop(TObject*, TDragDockObject*, int32_t, int32_t) { Heard.push_back("dock drop"); }
  void DockOver(TObject*, TDragDockObject*, int32_t, int32_t, TDragState, bool&) { Heard.push_back("dock over"); }
  void GetSiteInfo(TObject*, TControl*, RECT&, POINT, bool&) { Heard.push_back("site info"); }
  void UnDock(TObject*, TControl*, TWinControl*, bool&) { Heard.push_back("undock"); }
};
RTL_DEFINE_CLASS(TPCNamesForm)

}  // namespace pc_names_test

using pc_names_test::TPCNamesForm;

RTL_PUBLISHED(TPCNamesForm) {
  method("StartDock", &TPCNamesForm::StartDock);
  method("EndDock", &TPCNamesForm::EndDock);
  method("DockDrop", &TPCNamesForm::DockDrop);
  method("DockOver", &TPCNamesForm::DockOver);
  method("GetSiteInfo", &TPCNamesForm::GetSiteInfo);
  method("UnDock", &TPCNamesForm::UnDock);
}

namespace pc_names_test {

class PageControlNamesTest : public PCTest {
protected:
  void SetUp() override {
    PCTest::SetUp();
    RegisterClasses({TPCNamesForm::StaticClass(), TcxPageControl::StaticClass(), TcxTabSheet::StaticClass()});
  }
  void TearDown() override {
    if (Read) Read->Free();
    if (Written) Written->Free();
    UnRegisterClasses({TPCNamesForm::StaticClass(), TcxPageControl::StaticClass(), TcxTabSheet::StaticClass()});
    PCTest::TearDown();
  }
  TPCNamesForm* Written = nullptr;
  TPCNamesForm* Read = nullptr;
};

TEST_F(PageControlNamesTest, ItsPlatformNamesGoThroughAFormAndTheDockingDragIsReported) {
  Written = New<TPCNamesForm>(Application, 0);
  Written->SetName("Names");
  Written->SetAutoScroll(false);
  auto* pc = New<TcxPageControl>(Written);
  pc->SetName("Pages");
  pc->SetParent(Written);
  pc->SetBounds(20, 20, 300, 200);
  for (const char* name : {"One", "Two"}) {
    auto* sheet = New<TcxTabSheet>(Written);
    sheet->SetName(name);
    sheet->SetCaption(name);
    sheet->SetPageControl(pc);
  }
  pc->SetBiDiMode(bdRightToLeft);
  pc->SetDockSite(true);
  pc->SetDragKind(dkDock);
  const struct {
    const char* Event;
    const char* Method;
  } handlers[] = {{"OnStartDock", "StartDock"}, {"OnEndDock", "EndDock"},         {"OnDockDrop", "DockDrop"},
                  {"OnDockOver", "DockOver"},   {"OnGetSiteInfo", "GetSiteInfo"}, {"OnUnDock", "UnDock"}};
  for (const auto& h : handlers) SetMethodProp(pc, h.Event, FindMethod(Written, h.Method));

  const String text = ComponentToText(Written);
  for (const char* line : {"BiDiMode = bdRightToLeft", "ParentBiDiMode = False", "DockSite = True", "DragKind = dkDock"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  for (const auto& h : handlers)
    EXPECT_NE(text.find(String(h.Event) + " = " + h.Method), String::npos) << h.Event << "\n" << text;
  Read = New<TPCNamesForm>(nullptr, 0);
  ReadComponentFromText(text, Read);
  EXPECT_EQ(ComponentToText(Read), text);
  auto* read = dynamic_cast<TcxPageControl*>(Read->FindComponent("Pages"));
  ASSERT_NE(read, nullptr);
  for (const char* name : {"BiDiMode", "ParentBiDiMode", "DockSite", "DragKind"})
    EXPECT_EQ(VarToStr(GetPropValue(read, name)), VarToStr(GetPropValue(pc, name))) << name;
  EXPECT_EQ(read->BiDiMode(), bdRightToLeft);
  EXPECT_TRUE(read->DockSite());
  EXPECT_EQ(read->DragKind(), dkDock);
  for (const auto& h : handlers) EXPECT_TRUE(GetMethodProp(read, h.Event) == FindMethod(Read, h.Method)) << h.Event;
  // The pages follow the control's reading order.
  ASSERT_EQ(read->PageCount(), 2);
  EXPECT_EQ(read->Pages(0)->BiDiMode(), bdRightToLeft);

  // Dragged automatically by its tab strip, the control is dragged to dock and stays where it was.
  Read->SetBounds(40, 40, 420, 320);
  Read->Show();
  Idle();
  read->SetDragMode(dmAutomatic);
  const RECT tab = read->GetTabVisibleRect(0);
  const POINT grip = Centre(tab);
  Read->Heard.clear();
  MoveTo(read, grip.x, grip.y);
  // The drag runs a loop of its own: the moves are queued with the press.
  const POINT from = read->ClientToScreen(grip);
  headless::MouseDown(VK_LBUTTON);
  headless::MouseMove(from.x + 20, from.y + 20);
  headless::MouseMove(from.x + 40, from.y + 40);
  Idle();
  Release();
  EXPECT_EQ(Read->Heard, (std::vector<std::string>{"start dock", "end dock"}));
  EXPECT_EQ(read->Left(), 20);
  EXPECT_EQ(read->Top(), 20);
}

}  // namespace pc_names_test
