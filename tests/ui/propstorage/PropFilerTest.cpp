// The property filer: the stream of the program's stored paths, the form interceptor (restored bounds,
// window state, resolution, work area), nested objects, collection items, references, and damaged input.

#include <cfloat>

#include "MutationLoop.h"
#include "PropStorageSupport.h"
#include "rtl/TypInfo.h"

using namespace pst;

// Published tables are registered at global scope, so the classes that have one live there.
class TTestColumn : public TCollectionItem {
  // The class has to stay in the global namespace because its RTL_PUBLISHED table below does. The
  // test fixture, which has no such table, sits in the anonymous namespace.
  RTL_CLASS(TTestColumn, TCollectionItem)
  RTL_PUBLISHED_DECL
public:
  explicit TTestColumn(TCollection* c) : TCollectionItem(c) {}
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t v) { FWidth = v; }
  String Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }

private:
  // A column made by a bare Add() starts at 64. AddColumns overwrites that at once with a width
  // that depends on the position.
  int32_t FWidth = 64;
  String FCaption;
};
RTL_DEFINE_CLASS(TTestColumn)

RTL_PUBLISHED(TTestColumn) {
  // The names given here are the ones used in paths and streams: "<P>.Columns.<ForAllItems>.Width"
  // ends in this "Width" and comes out as "Columns.__Item0.Width" and so on.
  prop("Caption", &TTestColumn::Caption, &TTestColumn::SetCaption);
  prop("Width", &TTestColumn::Width, &TTestColumn::SetWidth);
}

class ITestLink : public virtual IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{6F1D1B52-3C1E-4F0B-9E55-2B0D7A1C9E01}");
};

// A component that hands out the interface without counting references, as components do.
class TLinkTarget : public TComponent, public ITestLink {
  RTL_CLASS(TLinkTarget, TComponent)
public:
  explicit TLinkTarget(TComponent* AOwner) : TComponent(AOwner) {}
  // Refuses every interface, and clears the out pointer first so that a caller does not pick up a
  // stale value. A test that wants the component behind a link therefore uses dynamic_cast, not a
  // query.
  int32_t QueryInterface(const TGUID&, void** obj) override {
    *obj = nullptr;
    return RTL_E_NOINTERFACE;
  }
  // The constant results mean that an IPtr letting go does not delete the component. Its lifetime
  // belongs to the owner passed to the constructor, so a link must be dropped before that owner
  // destroys its components.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
};
RTL_DEFINE_CLASS(TLinkTarget)

// A window with a collection and an interface reference of its own.
class TGridForm : public TForm {
  RTL_CLASS(TGridForm, TForm)
  RTL_PUBLISHED_DECL
public:
  // The item class handed to the collection decides what Add() creates, which is what makes the
  // static_cast to TTestColumn in AddColumns and ColumnWidth valid. The form owns the collection
  // and frees it in its destructor.
  explicit TGridForm(TComponent* AOwner)
      : TForm(AOwner, 0), FColumns(New<TOwnedCollection>(this, TTestColumn::StaticClass())) {}
  ~TGridForm() override { FColumns->Free(); }
  // Clearing the link makes the smart pointer call _Release on the target, so it has to happen
  // while the target still exists, ahead of the inherited step.
  void BeforeDestruction() override {
    FLink = nullptr;  // the component behind it goes with the form's components
    inherited::BeforeDestruction();
  }
  TOwnedCollection* Columns() const { return FColumns; }
  // Copies the contents instead of taking over the pointer. FColumns stays the same object for the
  // life of the form, the destructor frees it once, and v still belongs to the caller.
  void SetColumns(TOwnedCollection* v) { FColumns->Assign(v); }
  IPtr<ITestLink> Link() const { return FLink; }
  void SetLink(const IPtr<ITestLink>& v) { FLink = v; }
  // Widths tell the position of each item: three columns get 10, 20 and 30, so a wrong width in a
  // test shows which item was mixed up.
  void AddColumns(int n) {
    for (int i = 0; i < n; ++i) static_cast<TTestColumn*>(FColumns->Add())->SetWidth(10 * (i + 1));
  }
  int32_t ColumnWidth(int i) const { return static_cast<TTestColumn*>(FColumns->Items(i))->Width(); }
  long double Scale = 0;  // an Extended

private:
  TOwnedCollection* FColumns;
  IPtr<ITestLink> FLink;
};
RTL_DEFINE_CLASS(TGridForm)

RTL_PUBLISHED(TGridForm) {
  prop("Columns", &TGridForm::Columns, &TGridForm::SetColumns);
  prop("Link", &TGridForm::Link, &TGridForm::SetLink);
  // Scale has no accessors, so the same member pointer serves for reading and for writing.
  prop("Scale", &TGridForm::Scale, &TGridForm::Scale);
}

namespace {

class PropFilerTest : public PropStorageTest {
protected:
  // The base set-up comes first: it builds the window system and registers the classes the tests
  // share, to which this adds the grid form.
  void SetUp() override {
    PropStorageTest::SetUp();
    RegisterClass(TGridForm::StaticClass());
  }
  // The Application owns the form, yet the tests free it themselves when done. The name goes into
  // a written stream, but a stream can be read into a form of another name, as several tests do.
  static TGridForm* MakeGrid(int columns, const char* name = "fmGrid") {
    auto* form = New<TGridForm>(Application);
    form->SetName(name);
    form->AddColumns(columns);
    return form;
  }
  // Lets a test spell out a stream by hand, including values and names that the writer would not
  // produce from a live form.
  static String Binary(const String& text) { return ObjectTextToBinary(text); }
  static String Text(const String& binary) { return ObjectBinaryToText(binary); }
};

// A short string in the stream format: one length byte, then the characters. Short("Tag") gives 03
// 54 61 67. The length must fit in one byte.
String Short(const String& s) { return String(1, static_cast<char>(s.size())) + s; }

TEST_F(PropFilerTest, GoldenStreamOfTheProgramsSevenPaths) {
  TfmMain* form = MakeMain();
  TPropertyNamesEh* paths = New<TPropertyNamesEh>();
  AddProgramPaths(paths);
  // AddProgramPaths adds the paths out of order. The expected bytes below are in path order, with
  // the form's own properties ahead of the page control's.
  const String stream = Write(form, paths);
  paths->Free();

  // The header is the signature, then the class name and the component name of the root.
  String expected = "TPF0" + Short("TfmMain") + Short("fmMain");
  // Tag 03 is followed by a two-byte integer, low byte first: E0 01 is 0x01E0, or 480. Values that
  // fit a signed byte take tag 02 and one byte, as with 0x64 for 100 in the next entry.
  expected += Short("Height") + String("\x03\xE0\x01", 3);
  expected += Short("Left") + String("\x02\x64", 2);
  expected += Short("PixelsPerInch") + String("\x02\x60", 2);
  expected += Short("Top") + String("\x02\x32", 2);
  expected += Short("Width") + String("\x03\x80\x02", 3);
  // Tag 07 introduces an identifier: an enumeration value is stored by name, not by number.
  expected += Short("WindowState") + String("\x07", 1) + Short("wsNormal");
  // A zero byte ends the form's property list. The child components follow it.
  expected += String(1, '\0');
  expected += Short("TcxPageControl") + Short("pcAll") + Short("Tag") + String("\x02\x03", 2);
  // Three closing zeros: the end of pcAll's properties, the end of its (empty) list of children,
  // and the end of the form's children.
  expected += String(3, '\0');
  EXPECT_EQ(Hex(stream), Hex(expected));
  // The first 26 bytes written out as literal digits, without going through Short(): signature 4,
  // "TfmMain" 8, "fmMain" 7 and "Height" 7, each name counted with its length byte.
  EXPECT_EQ(Hex(stream).substr(0, 52), "545046300754666D4D61696E06666D4D61696E06486569676874");
  // The platform's routines read it as a form file.
  EXPECT_NE(Text(stream).find("object pcAll: TcxPageControl"), String::npos);

  // Read back onto a window that was moved meanwhile.
  TfmMain* other = MakeMain("fmOther");
  other->SetBounds(0, 0, 300, 200);
  // MakeMain sets this Tag to 3, so it is cleared here; otherwise the check after reading would
  // pass without anything being read.
  PageControl(other)->SetTag(0);
  Read(other, stream);
  // The stream holds width and height, the rectangle holds edges: 100 + 640 = 740 and 50 + 480 =
  // 530.
  EXPECT_EQ(other->BoundsRect(), (RECT{100, 50, 740, 530}));
  EXPECT_EQ(PageControl(other)->Tag(), 3);
  other->Free();
  form->Free();
}

TEST_F(PropFilerTest, MaximizedWindowStoresItsRestoredBoundsAndComesBackMaximized) {
  TfmMain* form = MakeMain();
  form->Show();
  form->SetBounds(100, 80, 500, 400);
  form->SetWindowState(wsMaximized);
  ASSERT_EQ(form->WindowState(), wsMaximized);
  // Guards the test itself: if maximising had left the width at 500, the text checks below could
  // not tell the restored bounds from the live ones.
  ASSERT_NE(form->Width(), 500);
  const String stream = Write(form, {"<P>.Height", "<P>.Left", "<P>.Top", "<P>.Width", "<P>.WindowState"});
  const String text = Text(stream);
  for (const char* line : {"Left = 100", "Top = 80", "Width = 500", "Height = 400", "WindowState = wsMaximized"})
    EXPECT_NE(text.find(line), String::npos) << line;

  // Both the state and the bounds are moved away from the stored ones, so that reading has to
  // bring back each of them.
  form->SetWindowState(wsNormal);
  form->SetBounds(10, 10, 200, 150);
  Read(form, stream);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  // While the window is maximised its live bounds say nothing about the stored ones, so the normal
  // bounds are queried: 100 + 500 = 600 and 80 + 400 = 480.
  EXPECT_EQ(GetFormNormalBounds(form), (RECT{100, 80, 600, 480}));
  form->SetWindowState(wsNormal);  // restoring gives the stored rectangle
  EXPECT_EQ(form->BoundsRect(), (RECT{100, 80, 600, 480}));
  form->Free();
}

// A window whose normal bounds fell below its least size while it was maximised (a window manager measured
// them with a maximised window's frame) stores its least size: a size it could not be restored to is no
// size to keep.
TEST_F(PropFilerTest, NormalBoundsBelowTheLeastSizeAreStoredAtTheLeastSize) {
  TfmMain* form = MakeMain();
  form->Constraints()->SetMinWidth(640);
  form->Constraints()->SetMinHeight(480);
  form->Show();
  form->SetBounds(100, 80, 700, 520);
  form->SetWindowState(wsMaximized);
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement requires the length field to be filled in before the call.
  wp.length = sizeof wp;
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &wp));
  // Forces normal bounds of 630 x 446, below the 640 x 480 least size, directly through the window
  // system. The other placement fields go back as they were read, so the window stays maximised.
  wp.rcNormalPosition = RECT{100, 80, 100 + 630, 80 + 446};
  ASSERT_TRUE(SetWindowPlacement(form->Handle(), &wp));
  ASSERT_EQ(form->WindowState(), wsMaximized);
  const String text = Text(Write(form, {"<P>.Height", "<P>.Left", "<P>.Top", "<P>.Width", "<P>.WindowState"}));
  // The position is kept and the size alone is raised to the least size.
  for (const char* line : {"Left = 100", "Top = 80", "Width = 640", "Height = 480", "WindowState = wsMaximized"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  form->Free();
}

TEST_F(PropFilerTest, AMinimisedWindowStoresTheStateItHadBeforeTheMinimise) {
  struct Case {
    TWindowState before;
    const char* stored;
  };
  // The normal bounds are the same in both cases, so a difference between the two streams can come
  // from the state before the minimise alone.
  for (const Case& c : {Case{wsNormal, "WindowState = wsNormal"}, Case{wsMaximized, "WindowState = wsMaximized"}}) {
    TfmMain* form = MakeMain();
    form->Show();
    form->SetBounds(100, 80, 500, 400);
    form->SetWindowState(c.before);
    form->SetWindowState(wsMinimized);
    ASSERT_EQ(form->WindowState(), wsMinimized);
    const String text =
        Text(Write(form, {"<P>.Height", "<P>.Left", "<P>.Top", "<P>.Width", "<P>.WindowState"}));
    EXPECT_NE(text.find(c.stored), String::npos) << text;
    for (const char* line : {"Left = 100", "Top = 80", "Width = 500", "Height = 400"})
      EXPECT_NE(text.find(line), String::npos) << line;
    form->Free();
  }
}

TEST_F(PropFilerTest, StoredBoundsFollowTheScreenResolution) {
  struct Case {
    int32_t storedPpi, screenPpi;
    RECT expected;
  };
  // 96 -> 120 multiplies by 120/96; a stored resolution of 0 or less says nothing and scales nothing.
  const Case cases[] = {{96, 120, {120, 60, 620, 435}},
                        {120, 120, {96, 48, 496, 348}},
                        {0, 120, {96, 48, 496, 348}},
                        {-1, 120, {96, 48, 496, 348}},
                        {144, 96, {64, 32, 331, 232}}};
  // Traced for 96 to 120: left 96 becomes 120, top 48 becomes 60, width 400 becomes 500 and height
  // 300 becomes 375, giving edges 620 and 435. For 144 to 96 the width is 266.67, rounded to 267,
  // so the right edge is 64 + 267 = 331.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedPpi);
    // The previous round left the screen at its own resolution, so each round starts from 96 again
    // before the form is made.
    Screen->SetPixelsPerInch(96);
    TfmMain* form = MakeMain();
    form->SetBounds(96, 48, 400, 300);
    // The form's own PixelsPerInch is what gets stored. The screen's value changes later, between
    // writing and reading, and the ratio of the two does the scaling.
    form->SetPixelsPerInch(c.storedPpi);
    const String stream = Write(form, {"<P>.Height", "<P>.Left", "<P>.PixelsPerInch", "<P>.Top", "<P>.Width"});
    form->SetBounds(0, 0, 100, 100);
    Screen->SetPixelsPerInch(c.screenPpi);
    Read(form, stream);
    EXPECT_EQ(form->BoundsRect(), c.expected);
    form->Free();
  }
  Screen->SetPixelsPerInch(96);
}

TEST_F(PropFilerTest, StoredBoundsAreClampedOntoTheWorkArea) {
  RECT work{0, 0, 1024, 740};
  // The screen is 1024 x 768, so this work area leaves a strip of 28 pixels at the bottom for the
  // task bar.
  SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0);
  struct Case {
    RECT stored, expected;
  };
  // A window that fits keeps its size and is moved: one 400 wide goes to 1024 - 400 = 624, and one
  // 300 high to 740 - 300 = 440. One that does not fit is cut to the work area: 2000 x 1000
  // becomes 1024 x 740.
  const Case cases[] = {{{3000, 100, 3400, 400}, {624, 100, 1024, 400}},     // a monitor since removed
                        {{-500, -50, -100, 250}, {0, 0, 400, 300}},          // left of and above the screen
                        {{10, 10, 2010, 1010}, {0, 0, 1024, 740}},           // larger than the work area
                        {{200, 600, 600, 900}, {200, 440, 600, 740}},        // over the task bar
                        {{100, 100, 500, 400}, {100, 100, 500, 400}}};       // already on the screen
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.left);
    TfmMain* form = MakeMain();
    form->SetBoundsRect(c.stored);
    const String stream = Write(form, {"<P>.Height", "<P>.Left", "<P>.Top", "<P>.Width"});
    form->SetBounds(1, 1, 50, 50);
    Read(form, stream);
    EXPECT_EQ(form->BoundsRect(), c.expected);
    form->Free();
  }
}

// A state stored under one window manager (or with other constraints) is restored within the form's own
// constraints and the work area, whatever frame the window manager of the day draws: the window is never
// smaller than its least size, which is also what that manager is told the window may take (its least
// size less its frame), in either state.
TEST_F(PropFilerTest, StoredBoundsAreFittedToTheFormsConstraintsUnderAnyFrame) {
  RECT work{0, 0, 1024, 740};
  SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0);
  struct Frame {
    const char* name;
    bool framed;
    RECT frame;
  };
  // The rectangle holds border widths, not a position: left, top, right and bottom. The first
  // entry passes no frame at all, which leaves the form with its own.
  const Frame frames[] = {{"own frame", false, {}}, {"thin", true, {1, 21, 1, 1}}, {"thick", true, {5, 29, 5, 5}}};
  struct Case {
    const char* name;
    RECT stored;
    TWindowState state;
    RECT expected;
  };
  // Constraints: 640 x 480 at least, 900 x 700 at most.
  const Case cases[] = {
      {"below the least size", {100, 100, 732, 571}, wsNormal, {100, 100, 740, 580}},
      {"below it, maximised", {100, 100, 732, 571}, wsMaximized, {100, 100, 740, 580}},
      {"below it at the screen's edge", {700, 500, 1020, 700}, wsNormal, {384, 260, 1024, 740}},
      {"above the greatest size", {20, 10, 1020, 730}, wsMaximized, {20, 10, 920, 710}},
      {"within", {50, 60, 850, 660}, wsNormal, {50, 60, 850, 660}},
  };
  for (const Frame& f : frames) {
    headless::SetWindowManagerFrame(f.framed ? &f.frame : nullptr);
    // The size is fitted before the position. At the screen's edge 320 x 200 first grows to 640 x
    // 480 and then moves to 1024 - 640 = 384 and 740 - 480 = 260; placing it first would leave it
    // hanging off the edge. Above the greatest size, 1000 x 720 shrinks to 900 x 700 and stays at
    // (20, 10).
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.name);
      TfmMain* form = MakeMain();
      // The stored values as another session wrote them, whatever this form allows.
      const String stream = Binary(String("object fmMain: TfmMain\r\n") + "  Left = " + std::to_string(c.stored.left) +
                                   "\r\n  Top = " + std::to_string(c.stored.top) + "\r\n  Width = " +
                                   std::to_string(c.stored.right - c.stored.left) + "\r\n  Height = " +
                                   std::to_string(c.stored.bottom - c.stored.top) + "\r\n  WindowState = " +
                                   (c.state == wsMaximized ? "wsMaximized" : "wsNormal") + "\r\nend\r\n");
      // Constraints are set before the read, since the read has to fit the stored values to them.
      // The starting size of 700 x 520 already satisfies them.
      form->Constraints()->SetMinWidth(640);
      form->Constraints()->SetMinHeight(480);
      form->Constraints()->SetMaxWidth(900);
      form->Constraints()->SetMaxHeight(700);
      form->SetBounds(200, 150, 700, 520);
      form->Show();
      Read(form, stream);
      EXPECT_EQ(form->WindowState(), c.state);
      // Checked twice on purpose: first as the normal bounds in the state just read, then as the
      // live bounds after restoring, where the window manager's own limits come into play.
      EXPECT_EQ(GetFormNormalBounds(form), c.expected);
      form->SetWindowState(wsNormal);
      EXPECT_EQ(form->BoundsRect(), c.expected);
      // The window manager's least size for what it shows is the least size less its frame: the restored
      // window shows no less.
      const int32_t frameW = f.framed ? f.frame.left + f.frame.right : form->Width() - form->ClientWidth();
      // With the thick frame this is 29 + 5 = 34, so the restored client area must be at least 480
      // - 34 = 446 high, and by the same sum 640 - 10 = 630 wide.
      const int32_t frameH = f.framed ? f.frame.top + f.frame.bottom : form->Height() - form->ClientHeight();
      EXPECT_EQ(form->ClientWidth(), form->Width() - frameW);
      EXPECT_EQ(form->ClientHeight(), form->Height() - frameH);
      EXPECT_GE(form->ClientWidth(), 640 - frameW);
      EXPECT_GE(form->ClientHeight(), 480 - frameH);
      form->Free();
    }
  }
  headless::SetWindowManagerFrame(nullptr);
}

TEST_F(PropFilerTest, CentredFormKeepsTheStoredPlaceOnlyWhenAPlaceWasRead) {
  TfmMain* form = MakeMain();
  form->SetPosition(poScreenCenter);
  // A stored width is no place, so the form goes on being centred. Once Left has been read the
  // position must turn to poDesigned, or centring would override the stored place.
  Read(form, Write(form, {"<P>.Width"}));
  EXPECT_EQ(form->Position(), poScreenCenter);
  Read(form, Write(form, {"<P>.Left"}));
  EXPECT_EQ(form->Position(), poDesigned);
  form->Free();
}

TEST_F(PropFilerTest, ClassPropertiesWriteAllTheirPropertiesOrTheOneNamed) {
  TfmMain* form = MakeMain();
  form->Font()->SetName("Tahoma");
  // A path that stops at a class property is expanded into one dotted entry per property of the
  // object. A longer path, as in the second write, yields that single entry.
  const String all = Text(Write(form, {"<P>.Font"}));
  for (const char* name : {"Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Style"})
    EXPECT_NE(all.find(name), String::npos) << name;
  const String one = Write(form, {"<P>.Font.Name"});
  EXPECT_NE(Text(one).find("Font.Name = 'Tahoma'"), String::npos);
  EXPECT_EQ(Text(one).find("Font.Color"), String::npos);
  // Changed after writing, so that "Tahoma" can come back from the stream alone.
  form->Font()->SetName("Arial");
  Read(form, one);
  EXPECT_EQ(form->Font()->Name(), "Tahoma");
  form->Free();
}

// An Extended property is stored at its own precision: past a double's range, and to its last bit.
TEST_F(PropFilerTest, AnExtendedPropertyComesBackAsItWas) {
  TGridForm* form = MakeGrid(0);
  // 1e400 lies beyond a double's largest value of about 1.8e308, -0.1 and 1/3 have no exact binary
  // form and would lose their last bits in a double, and LDBL_MAX is the top of the type's own
  // range.
  for (const long double value : {1e400L, -0.1L, 1.0L / 3.0L, LDBL_MAX}) {
    SCOPED_TRACE(static_cast<double>(value));
    form->Scale = value;
    const String stream = Write(form, {"<P>.Scale"});
    form->Scale = 0;
    Read(form, stream);
    // Exact equality is intended here: a tolerance would hide the loss of the last bits.
    EXPECT_EQ(form->Scale, value) << Text(stream);
  }
  form->Free();
}

TEST_F(PropFilerTest, CollectionItemsAreAddressedOneByOneOrWhole) {
  TGridForm* form = MakeGrid(3);
  // <ForAllItems> is replaced while writing by one entry per live item, named __Item0, __Item1 and
  // so on, counted from zero.
  const String each = Write(form, {"<P>.Columns.<ForAllItems>.Width"});
  const String text = Text(each);
  for (const char* line : {"Columns.__Item0.Width = 10", "Columns.__Item1.Width = 20", "Columns.__Item2.Width = 30"})
    EXPECT_NE(text.find(line), String::npos) << line;
  // A path that ends at an item writes the item's properties, which is why Caption turns up
  // without being named.
  EXPECT_NE(Text(Write(form, {"<P>.Columns.<Item1>"})).find("Columns.__Item1.Caption"), String::npos);
  EXPECT_THROW(Write(form, {"<P>.Columns.<Item7>.Width"}), Exception);  // beyond the items
  EXPECT_THROW(Write(form, {"<P>.Font.<ForAllItems>"}), Exception);  // not a collection

  TGridForm* other = MakeGrid(3, "fmOther");
  // Widths of 1 make sure that the 30 checked below comes from the stream. This form needs its own
  // three items, since entries addressed one by one change existing items and do not add any.
  for (int i = 0; i < 3; ++i) static_cast<TTestColumn*>(other->Columns()->Items(i))->SetWidth(1);
  Read(other, each);
  EXPECT_EQ(other->ColumnWidth(2), 30);

  // Whole: a stored collection with items replaces the live items; one without items leaves them.
  const String whole = Write(form, {"<P>.Columns"});
  TGridForm* five = MakeGrid(5, "fmFive");
  Read(five, whole);
  // Five live items become the three stored ones: the collection was replaced, not merged.
  EXPECT_EQ(five->Columns()->Count(), 3);
  EXPECT_EQ(five->ColumnWidth(1), 20);
  TGridForm* empty = MakeGrid(0, "fmEmpty");
  const String none = Write(empty, {"<P>.Columns"});
  Read(five, none);
  EXPECT_EQ(five->Columns()->Count(), 3);
  for (TGridForm* f : {form, other, five, empty}) f->Free();
}

TEST_F(PropFilerTest, ItemsPastTheCollectionsEndAreSkipped) {
  TGridForm* form = MakeGrid(3);
  // Index 5 is past the three items, and 99999999999 does not even fit a 32-bit integer. Tag
  // stands after both, so reading 7 there shows that the skipped values were still consumed and
  // the reader kept its place.
  Read(form, Binary("object fmGrid: TGridForm\r\n"
                    "  Columns.__Item1.Width = 11\r\n"
                    "  Columns.__Item5.Width = 55\r\n"
                    "  Columns.__Item99999999999.Width = 56\r\n"
                    "  Tag = 7\r\n"
                    "end\r\n"));
  EXPECT_EQ(form->Columns()->Count(), 3);
  EXPECT_EQ(form->ColumnWidth(1), 11);
  EXPECT_EQ(form->Tag(), 7);
  form->Free();
}

TEST_F(PropFilerTest, InterfaceStoredAsANameIsConsumedAndResolved) {
  TGridForm* form = MakeGrid(0);
  // Owned by the form, because the stored name is looked up among the components of the form being
  // read.
  auto* target = New<TLinkTarget>(form);
  target->SetName("Target");
  form->SetLink(IPtr<ITestLink>(target));
  // Tag sorts after Link in the stream. Getting 5 back shows that the name was taken off the
  // stream whether or not it could be resolved.
  form->SetTag(5);
  const String stream = Write(form, {"<P>.Link", "<P>.Tag"});
  EXPECT_NE(Text(stream).find("Link = Target"), String::npos);

  form->SetLink(nullptr);
  form->SetTag(0);
  Read(form, stream);
  EXPECT_EQ(dynamic_cast<TLinkTarget*>(form->Link().get()), target);
  EXPECT_EQ(form->Tag(), 5);

  TGridForm* stranger = MakeGrid(0, "fmStranger");  // no component of that name: the name is still consumed
  Read(stranger, stream);
  EXPECT_EQ(stranger->Link().get(), nullptr);
  EXPECT_EQ(stranger->Tag(), 5);
  stranger->Free();
  form->Free();
}

TEST_F(PropFilerTest, DamagedEntriesAreDroppedAndTheRestIsRead) {
  struct Case {
    const char* name;
    String stream;
  };
  // Four entries are bad: an unknown enumeration name, an unknown property, an unknown property of
  // Font, and a path going below the plain integer Tag. Top stands between them, so it is read
  // properly only if the reader keeps its place after an error.
  const String base = "object fmMain: TfmMain\r\n  Left = 10\r\n  WindowState = wsBogus\r\n  Top = 20\r\n"
                      "  Nothing = 1\r\n  Font.Nothing = 2\r\n  Tag.Sub = 3\r\n";
  const Case cases[] = {
      {"unknown names and values", Binary(base + "end\r\n")},
      {"surplus end marker", Binary(base + "end\r\n") + String(1, '\0')},
      {"component gone", Binary(base +
                                "  object gone: TPanel\r\n    Tag = 5\r\n    object deeper: TPanel\r\n    end\r\n  end\r\n"
                                "  object pcAll: TcxPageControl\r\n    Tag = 4\r\n  end\r\nend\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfmMain* form = MakeMain();
    std::vector<String> errors;
    TStringStream s(c.stream);
    TPropReaderEh reader(&s);
    // The handler records the message and leaves its bool argument alone, and reading carries on
    // with the next entry.
    reader.OnError = [&](TReader*, const String& message, bool&) { errors.push_back(message); };
    reader.ReadStoredProps(form);
    EXPECT_EQ(form->Left(), 10);
    EXPECT_EQ(form->Top(), 20);
    EXPECT_EQ(form->WindowState(), wsNormal);
    // The count is four in every case, so neither the surplus end marker nor the missing component
    // is reported as an error. It is an ASSERT because errors[0] is used next.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "Error reading fmMain.WindowState: Invalid property value");
    if (String(c.name) == "component gone") {
      // MakeMain sets 3, so 4 must come from the stream. To reach it the reader has to skip the
      // whole of "gone", including the object nested in it.
      EXPECT_EQ(PageControl(form)->Tag(), 4);
    }
    form->Free();
  }
}

TEST_F(PropFilerTest, DirectPropertiesAreOfferedToTheReadHookFirst) {
  TfmMain* form = MakeMain();
  const String stream = Write(form, {"<P>.Font.Name", "<P>.Tag"});
  // The stream holds the Tag's earlier value, 0. With 9 on the form now, the final check shows
  // whether the reader assigned the stored value after all.
  form->SetTag(9);
  std::vector<String> offered;
  TStringStream s(stream);
  TPropReaderEh reader(&s);
  reader.OnReadDirectProp = [&](TPropReaderEh* r, const String& name, bool& processed) {
    offered.push_back(name);
    if (name == "Tag") {
      // A hook that reports the property as processed has to take the value off the stream itself,
      // as here; the reader then assigns nothing and goes on with the next entry.
      EXPECT_EQ(r->ReadInteger(), 0);
      processed = true;
    }
  };
  reader.ReadStoredProps(form);
  EXPECT_EQ(offered, std::vector<String>{"Tag"});  // not the dotted path
  EXPECT_EQ(form->Tag(), 9);
  form->Free();
}

TEST_F(PropFilerTest, WriterRefusesBadPaths) {
  TfmMain* form = MakeMain();
  struct Case {
    const char* path;
    const char* message;
  };
  // A path is an optional component name, the marker <P>, then the property. The first two cases
  // have no usable component part, the third has nothing after the marker. Messages are compared
  // letter for letter, so "Invalide" must stay as it is.
  const Case cases[] = {{"Height", "Component name is empty."},
                        {".<P>.Height", "Component name is empty."},
                        {"<P>.", "Property name is empty."},
                        {"<P>.Nothing", "Invalide property name: Nothing"}};
  for (const Case& c : cases) {
    try {
      Write(form, {c.path});
      // Reached when Write accepts the path. Without it, a path that is wrongly accepted would
      // pass unnoticed.
      ADD_FAILURE() << c.path;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.path;
    }
  }
  // A component that no longer exists: its path is skipped.
  const String stream = Write(form, {"<P>.Left", "gone.<P>.Tag"});
  EXPECT_EQ(Text(stream).find("gone"), String::npos);
  form->Free();
}

TEST_F(PropFilerTest, DefinedPropertiesGoThroughTheirOwnRoutines) {
  // A component's designer position is a property it defines for the filer, not one it publishes.
  auto* module = New<TComponent>(nullptr);
  module->SetName("dmMain");
  // DesignInfo packs both coordinates into one integer: Top in the high 16 bits and Left in the
  // low 16, here 20 and 10. A plain component has no window bounds, so "<P>.Left" can mean nothing
  // but this.
  module->SetDesignInfo((20 << 16) | 10);
  const String stream = Write(module, {"<P>.Left", "<P>.Top"});
  const String text = Text(stream);
  EXPECT_NE(text.find("Left = 10"), String::npos);
  EXPECT_NE(text.find("Top = 20"), String::npos);
  auto* other = New<TComponent>(nullptr);
  Read(other, stream);
  EXPECT_EQ(other->DesignInfo(), (20 << 16) | 10);

  TPropertyNamesEh* list = New<TPropertyNamesEh>();
  // The list checks a path against its owner, so the owner has to be set before CheckPropertyPath
  // is called.
  list->SetOwner(module);
  EXPECT_TRUE(list->CheckPropertyPath("<P>.Left"));
  EXPECT_FALSE(list->CheckPropertyPath("<P>.Left.Low"));  // a defined property ends the path
  list->Free();
  other->Free();
  module->Free();
}

TEST_F(PropFilerTest, ComponentsOfTheFormWithoutAParentAreItsChildrenToo) {
  TfmMain* form = MakeMain();
  // Owned by the form but without a parent. The writer and the reader therefore have to look
  // through the owned components as well as the child controls.
  auto* manager = New<TRegPropStorageManEh>(form);
  manager->SetName("RegPropStorage");
  manager->SetPath("Software\\First");
  const String stream = Write(form, {"<P>.Left", "RegPropStorage.<P>.Path", "pcAll.<P>.Tag"});
  EXPECT_NE(Text(stream).find("object RegPropStorage: TRegPropStorageManEh"), String::npos);
  manager->SetPath("");
  PageControl(form)->SetTag(0);
  Read(form, stream);
  EXPECT_EQ(manager->Path(), "Software\\First");
  EXPECT_EQ(PageControl(form)->Tag(), 3);
  form->Free();
}

TEST_F(PropFilerTest, InterceptorOfTheNearestRegisteredClassWins) {
  EXPECT_EQ(FindStoragePropertyInterceptor(TfmMain::StaticClass()), TFormStoragePropertyInterceptor::StaticClass());
  EXPECT_EQ(FindStoragePropertyInterceptor(TcxPageControl::StaticClass()), nullptr);
  // TForm lies between TfmMain and the class that supplied the first answer, or at that class, and
  // the new entry wins for as long as it is registered. Taking it out brings the form interceptor
  // back.
  RegisterStoragePropertyInterceptor(TForm::StaticClass(), TStoragePropertyInterceptor::StaticClass());
  EXPECT_EQ(FindStoragePropertyInterceptor(TfmMain::StaticClass()), TStoragePropertyInterceptor::StaticClass());
  UnregisterStoragePropertyInterceptor(TForm::StaticClass());
  EXPECT_EQ(FindStoragePropertyInterceptor(TfmMain::StaticClass()), TFormStoragePropertyInterceptor::StaticClass());
}

TEST_F(PropFilerTest, MutatedStreamsAreReadWithoutCrashOrHang) {
  TfmMain* form = MakeMain();
  TPropertyNamesEh* paths = New<TPropertyNamesEh>();
  AddProgramPaths(paths);
  // Adds entries with dotted names to the program's plain ones, so that the mutations reach the
  // code for nested objects too.
  paths->Add("<P>.Font");
  const String program = Write(form, paths);
  paths->Free();
  // Each mutated input is read into the same form, so what one input leaves behind is the starting
  // state for the next. The form must outlive the run, since the lambda holds a bare pointer to
  // it.
  mutation::Run(program, [form](const std::string& input) { Read(form, input); });
  form->Free();

  TGridForm* grid = MakeGrid(4);
  mutation::Limits other;
  // A seed of its own gives this run a different series of mutations from the default one above.
  other.Seed = 29;
  // Stores the collection both ways, whole and item by item, so that one stream exercises both
  // routes through the reader.
  const String columns = Write(grid, {"<P>.Columns", "<P>.Columns.<ForAllItems>.Width", "<P>.Tag"});
  mutation::Run(columns, [grid](const std::string& input) { Read(grid, input); }, other);
  grid->Free();
}

}  // namespace
