// Forms streamed from their text resources: nested panels, alignment and anchors, handlers bound by
// name, and the order of the form's life-cycle events.

#include "FormsSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/ObjLinks.h"
#include "rtl/Resources.h"
#include "rtl/TypInfo.h"

using namespace ft;

class TLayoutForm : public TForm {
  RTL_CLASS(TLayoutForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  TPanel* pnTop = nullptr;
  TPanel* pnBottom = nullptr;
  TPanel* pnLeft = nullptr;
  TPanel* pnClient = nullptr;
  TTestControl* edName = nullptr;
  TTestControl* btOk = nullptr;
  TTestControl* btCentered = nullptr;
  std::vector<std::string> Events;
  bool SeenFieldsInCreate = false;

  void FormCreate(TObject*) {
    Events.push_back("Create");
    SeenFieldsInCreate = edName && btOk && edName->Parent() == pnClient;
  }
  void FormShow(TObject*) { Events.push_back("Show"); }
  void FormActivate(TObject*) { Events.push_back("Activate"); }
  void FormDeactivate(TObject*) { Events.push_back("Deactivate"); }
  void FormHide(TObject*) { Events.push_back("Hide"); }
  void FormCloseQuery(TObject*, bool& canClose) {
    Events.push_back("CloseQuery");
    canClose = true;
  }
  void FormClose(TObject*, TCloseAction& action) {
    Events.push_back("Close");
    (void)action;
  }
  void FormDestroy(TObject*) {
    Events.push_back("Destroy");
    if (DestroyedLog) *DestroyedLog = Events;
  }
  std::vector<std::string>* DestroyedLog = nullptr;
};
RTL_DEFINE_CLASS(TLayoutForm)

RTL_PUBLISHED(TLayoutForm) {
  field("pnTop", &TLayoutForm::pnTop);
  field("pnBottom", &TLayoutForm::pnBottom);
  field("pnLeft", &TLayoutForm::pnLeft);
  field("pnClient", &TLayoutForm::pnClient);
  field("edName", &TLayoutForm::edName);
  field("btOk", &TLayoutForm::btOk);
  field("btCentered", &TLayoutForm::btCentered);
  method("FormCreate", &TLayoutForm::FormCreate);
  method("FormShow", &TLayoutForm::FormShow);
  method("FormActivate", &TLayoutForm::FormActivate);
  method("FormDeactivate", &TLayoutForm::FormDeactivate);
  method("FormHide", &TLayoutForm::FormHide);
  method("FormCloseQuery", &TLayoutForm::FormCloseQuery);
  method("FormClose", &TLayoutForm::FormClose);
  method("FormDestroy", &TLayoutForm::FormDestroy);
}

namespace {
const char* kLayoutForm = R"(object LayoutForm: TLayoutForm
  Left = 100
  Top = 50
  Caption = 'Layout'
  ClientWidth = 400
  ClientHeight = 300
  OnCreate = FormCreate
  OnShow = FormShow
  OnActivate = FormActivate
  OnDeactivate = FormDeactivate
  OnHide = FormHide
  OnCloseQuery = FormCloseQuery
  OnClose = FormClose
  OnDestroy = FormDestroy
  object pnTop: TPanel
    Left = 0
    Top = 0
    Width = 400
    Height = 40
    Align = alTop
  end
  object pnBottom: TPanel
    Left = 0
    Top = 260
    Width = 400
    Height = 30
    Align = alBottom
  end
  object pnLeft: TPanel
    Left = 0
    Top = 40
    Width = 80
    Height = 200
    Align = alLeft
  end
  object pnClient: TPanel
    Left = 80
    Top = 40
    Width = 320
    Height = 230
    Align = alClient
    BevelOuter = bvNone
    object edName: TTestControl
      Left = 10
      Top = 10
      Width = 300
      Height = 20
      Anchors = [akLeft, akTop, akRight]
    end
    object btOk: TTestControl
      Left = 240
      Top = 200
      Width = 70
      Height = 20
      Anchors = [akRight, akBottom]
    end
    object btCentered: TTestControl
      Left = 120
      Top = 100
      Width = 80
      Height = 20
      Anchors = []
    end
  end
end
)";

class FormStreamingTest : public FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    RegisterClass(TLayoutForm::StaticClass());
    RegisterFormResource("TLayoutForm", kLayoutForm);
  }
  void TearDown() override {
    UnregisterFormResource("TLayoutForm");
    FormsTest::TearDown();
  }
};

}  // namespace

TEST_F(FormStreamingTest, ReadsTreeAndBindsFieldsAndHandlersBeforeOnCreate) {
  auto* form = New<TLayoutForm>(Application);
  EXPECT_TRUE(form->SeenFieldsInCreate);
  EXPECT_EQ(form->Caption(), "Layout");
  EXPECT_EQ(form->ClientWidth(), 400);
  EXPECT_EQ(form->ClientHeight(), 300);
  EXPECT_EQ(form->pnClient->ControlCount(), 3);
  EXPECT_EQ(form->edName->Owner(), form);
  EXPECT_FALSE(form->HandleAllocated());  // windows come when the form is shown
  EXPECT_FALSE(form->ComponentState().Contains(csLoading));
  EXPECT_FALSE(form->edName->ComponentState().Contains(csLoading));
  form->Free();
}

TEST_F(FormStreamingTest, AlignsInPlatformOrderAndFollowsAnchorsOnResize) {
  auto* form = New<TLayoutForm>(Application);
  form->Show();
  Pump();
  ASSERT_TRUE(form->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  // Top and bottom take the full width first; left then fills the height between them.
  ExpectBounds(form->pnTop, 0, 0, 400, 40);
  ExpectBounds(form->pnBottom, 0, 270, 400, 30);
  ExpectBounds(form->pnLeft, 0, 40, 80, 230);
  ExpectBounds(form->pnClient, 80, 40, 320, 230);
  ExpectBounds(form->edName, 10, 10, 300, 20);

  form->SetClientWidth(500);
  form->SetClientHeight(400);
  Pump();
  ExpectBounds(form->pnBottom, 0, 370, 500, 30);
  ExpectBounds(form->pnClient, 80, 40, 420, 330);
  ExpectBounds(form->edName, 10, 10, 400, 20);      // left and right anchored: grows
  ExpectBounds(form->btOk, 340, 300, 70, 20);       // right and bottom anchored: moves
  ExpectBounds(form->btCentered, 170, 150, 80, 20);  // no anchors: keeps its place relative to the centre
  // The windows follow the controls.
  RECT r;
  GetWindowRect(form->btOk->Handle(), &r);
  POINT o = form->pnClient->ClientToScreen(POINT{340, 300});
  EXPECT_EQ(r.left, o.x);
  EXPECT_EQ(r.top, o.y);

  form->Free();
}

// A form made while one window manager framed the windows and shown after another took over (another
// frame) shows the client its form file gives it, not the size worked out with the first frame.
TEST_F(FormStreamingTest, AFormMadeUnderOneFrameShowsItsClientUnderAnother) {
  const RECT first{1, 21, 1, 5}, second{5, 29, 5, 5};
  headless::SetWindowManagerFrame(&first);
  auto* form = New<TLayoutForm>(Application);
  ASSERT_FALSE(form->HandleAllocated());
  EXPECT_EQ(form->Width(), 402);
  headless::SetWindowManagerFrame(&second);
  form->Show();
  Pump();
  EXPECT_EQ(form->ClientWidth(), 400);
  EXPECT_EQ(form->ClientHeight(), 300);
  EXPECT_EQ(form->Width(), 410);
  EXPECT_EQ(form->Height(), 334);
  ExpectBounds(form->pnClient, 80, 40, 320, 230);
  form->Free();
  headless::SetWindowManagerFrame(nullptr);
}

TEST_F(FormStreamingTest, HiddenAlignedControlGivesItsSpaceBack) {
  auto* form = New<TLayoutForm>(Application);
  form->Show();
  form->pnLeft->SetVisible(false);
  ExpectBounds(form->pnClient, 0, 40, 400, 230);
  form->DisableAlign();
  form->pnLeft->SetVisible(true);
  ExpectBounds(form->pnClient, 0, 40, 400, 230);  // waits for EnableAlign
  form->EnableAlign();
  ExpectBounds(form->pnClient, 80, 40, 320, 230);
  form->Free();
}

TEST_F(FormStreamingTest, GrowingTopAlignedControlStaysBelowTheOneAboveIt) {
  auto* form = New<TLayoutForm>(Application);
  auto* second = New<TPanel>(form);
  second->SetBounds(0, 100, 400, 20);
  second->SetAlign(alTop);
  second->SetParent(form);
  ExpectBounds(second, 0, 40, 400, 20);
  // The lower one grows from where it is (as a dock does when a bar enters it): the upper one stays first.
  second->SetBounds(second->Left(), second->Top(), second->Width(), 26);
  ExpectBounds(form->pnTop, 0, 0, 400, 40);
  ExpectBounds(second, 0, 40, 400, 26);
  // Moved above the first, it goes first.
  second->SetBounds(0, -5, 400, 26);
  ExpectBounds(second, 0, 0, 400, 26);
  ExpectBounds(form->pnTop, 0, 26, 400, 40);
  form->Free();
}

TEST_F(FormStreamingTest, ConstraintsLimitAlignedSize) {
  auto* form = New<TLayoutForm>(Application);
  form->pnTop->Constraints()->SetMaxHeight(25);
  ExpectBounds(form->pnTop, 0, 0, 400, 25);
  ExpectBounds(form->pnLeft, 0, 25, 80, 245);
  form->Free();
}

TEST_F(FormStreamingTest, LifeCycleEventsComeInPlatformOrder) {
  auto* main = New<TForm>(Application, 0);
  Application->SetMainForm(main);
  main->Show();
  Pump();
  std::vector<std::string> log;
  auto* form = New<TLayoutForm>(Application);
  form->DestroyedLog = &log;
  form->Show();
  Pump();
  form->Close();
  Pump();
  EXPECT_FALSE(form->Visible());
  form->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"Create", "Show", "Activate", "CloseQuery", "Close", "Hide", "Deactivate",
                                           "Destroy"}));
}

TEST_F(FormStreamingTest, CloseQueryCanRefuseAndCloseActionFreeReleasesTheForm) {
  auto* form = New<TLayoutForm>(Application);
  form->Show();
  Pump();
  form->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
  form->Close();
  EXPECT_TRUE(form->Visible());
  form->OnCloseQuery = nullptr;
  TObjectLink<TLayoutForm> link(form);
  form->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  form->Close();
  EXPECT_TRUE(link.Get() != nullptr);  // Release waits for the queue
  Pump();
  EXPECT_TRUE(link.Get() == nullptr);
}

namespace {
class TNoResourceForm : public TForm {
  RTL_CLASS(TNoResourceForm, TForm)
public:
  using TForm::TForm;
};
RTL_DEFINE_CLASS(TNoResourceForm)
}  // namespace

TEST_F(FormStreamingTest, MissingResourceRaises) {
  EXPECT_THROW(New<TNoResourceForm>(Application), EResNotFound);
  EXPECT_EQ(Screen->FormCount(), 0);
  EXPECT_EQ(Application->ComponentCount(), 0);
}

namespace {

TEST_F(FormStreamingTest, FormsTakeTheScreenResolutionWhenCreated) {
  auto* before = New<TForm>(Application, 0);
  Screen->SetPixelsPerInch(120);
  auto* after = New<TForm>(Application, 0);
  EXPECT_EQ(before->PixelsPerInch(), 96);
  EXPECT_EQ(after->PixelsPerInch(), 120);
  Screen->SetPixelsPerInch(0);  // no resolution: the standard one
  EXPECT_EQ(Screen->PixelsPerInch(), 96);
  after->Free();
  before->Free();
}

}  // namespace

namespace {
// A control whose stored "Refused" value makes its form's window (as a control that measures itself on
// its parent would) and is then refused by the reader.
class TRefusingControl : public TCustomControl {
  RTL_CLASS(TRefusingControl, TCustomControl)
  RTL_PUBLISHED_DECL
public:
  using TCustomControl::TCustomControl;
  static inline HWND FormWindow = nullptr;
  int32_t Refused() const { return 0; }
  void SetRefused(int32_t Value) {
    if (Parent()) FormWindow = Parent()->Handle();
    throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
  }
};
RTL_DEFINE_CLASS(TRefusingControl)
}  // namespace

RTL_PUBLISHED(TRefusingControl) { prop("Refused", &TRefusingControl::Refused, &TRefusingControl::SetRefused); }

namespace {
class TRefusedForm : public TForm {
  RTL_CLASS(TRefusedForm, TForm)
public:
  using TForm::TForm;
};
RTL_DEFINE_CLASS(TRefusedForm)
}  // namespace

TEST_F(FormStreamingTest, FormRefusedWhileLoadingLeavesNoWindow) {
  RegisterClass(TRefusingControl::StaticClass());
  RegisterFormResource("TRefusedForm",
                       "object RefusedForm: TRefusedForm\n  object Child: TRefusingControl\n    Refused = -1\n  end\nend\n");
  TRefusingControl::FormWindow = nullptr;
  EXPECT_THROW(New<TRefusedForm>(Application), EReadError);
  UnregisterFormResource("TRefusedForm");
  ASSERT_NE(TRefusingControl::FormWindow, nullptr);
  EXPECT_FALSE(IsWindow(TRefusingControl::FormWindow));
  EXPECT_EQ(TWinControl::FindControl(TRefusingControl::FormWindow), nullptr);
  EXPECT_EQ(Screen->FormCount(), 0);
  // Activating another form sends to every top-level window: none may call the freed form.
  auto* other = New<TForm>(Application, 0);
  other->Show();
  Pump();
  other->Free();
}

// A form's stored size is its own: contents that reach past its client make it show scroll bars, and those
// take nothing from the size it stores. Read, shown and saved again and again, a 600x400 form keeps 600x400
// and its stored client size, with a control past its right, past its bottom or past both.
TEST_F(FormStreamingTest, AFormKeepsItsStoredSizeWhateverScrollBarsItsContentsShow) {
  struct Case {
    const char* Name;
    int32_t Left, Top;
    bool Horz, Vert;  // the bars the contents make it show
  };
  const Case cases[] = {
      {"inside", 10, 10, false, false},
      {"past the right", 708, 10, true, false},
      {"past the bottom", 10, 420, false, true},
      {"past both", 708, 420, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    String text = "object SizeForm: TForm\n  Left = 20\n  Top = 20\n  Width = 600\n  Height = 400\n"
                  "  Caption = 'Size'\n  object Wide: TTestControl\n    Left = " +
                  std::to_string(c.Left) + "\n    Top = " + std::to_string(c.Top) +
                  "\n    Width = 145\n    Height = 21\n  end\nend\n";
    String first;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      auto* form = New<TForm>(Application, 0);
      ReadComponentFromText(text, form);
      form->Show();
      Pump();
      const SIZE bars = form->ScrollBarsExtent();
      EXPECT_EQ(bars.cy != 0, c.Horz);
      EXPECT_EQ(bars.cx != 0, c.Vert);
      EXPECT_EQ(form->Width(), 600);
      EXPECT_EQ(form->Height(), 400);
      text = ComponentToText(form);
      form->Free();
      EXPECT_NE(text.find("  Width = 600\r\n"), String::npos) << text;
      EXPECT_NE(text.find("  Height = 400\r\n"), String::npos) << text;
      if (round == 0)
        first = text;
      else
        EXPECT_EQ(text, first) << "saved the same every round";
    }
    // The stored client size read into the form while it shows its bars: the same size again.
    auto* form = New<TForm>(Application, 0);
    ReadComponentFromText(text, form);
    form->Show();
    Pump();
    const String own = "object SizeForm: TForm\n  ClientWidth = " + std::to_string(form->ClientWidthProp()) +
                       "\n  ClientHeight = " + std::to_string(form->ClientHeightProp()) + "\nend\n";
    ReadComponentFromText(own, form);
    Pump();
    EXPECT_EQ(form->Width(), 600);
    EXPECT_EQ(form->Height(), 400);
    form->Free();
  }
}
