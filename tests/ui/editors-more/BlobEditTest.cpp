// The blob editor on the headless screen with real messages: what the closed editor shows for each kind,
// paint style and value, the kinds resolved from the data, the popup memo and image opened and closed by
// their buttons and keys (OK takes the edit, Cancel keeps the value, a read-only editor offers Close), the
// buttons' place in the popup's panel, and a round trip through BLOB columns of a scratch database.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "UnitsEnvironment.h"
#include "forms/Clipbrd.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors-more/cxBlobEdit.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/Headless.h"

#include "../../support/EngineTestEnvironment.h"
#include "../../support/ScratchDatabase.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/pZAZDataInfo.h"

namespace blob_test {

// Registered during static initialization so that it is in place before the test runner starts;
// the runner takes ownership of the object, and the pointer is kept only to give the call
// somewhere to run.
[[maybe_unused]] ::testing::Environment* const gBlobEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new scratch::EngineTestEnvironment("VORN.TEST.UIEDMORE."));

// A bitmap of w x h in one colour (0x00RRGGBB), and its stored bytes.
TBitmap* BlobMakeBitmap(int w, int h, uint32_t colour) {
  // The caller owns the returned bitmap and has to Free it; the tests do so right after handing it
  // to the clipboard or a picture.
  TBitmap* bmp = New<TBitmap>();
  bmp->SetSize(w, h);
  // Each row is written through ScanLine as 32-bit pixels, so a colour such as 0x336699 goes in
  // unchanged, without the byte swap that COLORREF would need.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp->ScanLine(y)[x] = colour;
  return bmp;
}

// The result is exactly what a picture column would hold, starting with the letters "BM", which
// the picture tests look for. The string is built with an explicit length because bitmap data
// contains zero bytes, and it copies the data before the stream is freed.
String BlobBmpBytes(int w, int h, uint32_t colour) {
  TBitmap* bmp = BlobMakeBitmap(w, h, colour);
  TMemoryStream* s = New<TMemoryStream>();
  bmp->SaveToStream(s);
  String out(static_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size()));
  s->Free();
  bmp->Free();
  return out;
}

// A provider that answers like a bound field of a kind (the data-aware binding lives in another layer).
class TBlobKindProvider : public TcxCustomEditDefaultValuesProvider {
  RTL_CLASS(TBlobKindProvider, TcxCustomEditDefaultValuesProvider)
public:
  using TcxCustomEditDefaultValuesProvider::TcxCustomEditDefaultValuesProvider;
  // The number is the field's own code for its kind, not a TcxBlobEditKind.
  // AutoKindResolvesFromTheData shows the mapping: 2 becomes bekPict, 3 bekMemo, 4 bekOle, while 0
  // and 1 become bekBlob.
  uint8_t GetDefaultBlobKind() override { return Kind; }
  // While this is false the kind cannot be settled, and an automatic editor stays at bekAuto.
  bool IsDataAvailable() override { return Available; }
  bool IsBlobData() override { return true; }
  uint8_t Kind = 3;
  bool Available = true;
};
RTL_DEFINE_CLASS(TBlobKindProvider)

class BlobEditTest : public ::testing::Test {
protected:
  // The headless screen has to exist before any window or system colour is touched, and the case's
  // units have to be started before the form is created.
  void SetUp() override {
    headless::Init(800, 600);
    static const std::pair<int, COLORREF> colors[] = {
        {COLOR_BTNFACE, RGB(212, 208, 200)}, {COLOR_WINDOW, RGB(255, 255, 255)}, {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)}, {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
    };
    // Fixed colours keep the pixel checks independent of the machine; the white of COLOR_WINDOW,
    // for instance, is the background expected beside the icon.
    for (auto [index, color] : colors) SetSysColors(1, &index, &color);
    units_test::StartCaseUnits();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(40, 40, 500, 400);
    Form->Show();
    // Exceptions that reach the application's handler are collected here instead of being shown,
    // so a test can assert that none happened during message handling. The handler captures the
    // fixture, which is why TearDown removes it first.
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) {
      Errors.push_back(std::string(E->Message().c_str()));
    });
    Edit = New<TcxBlobEdit>(Form);
    Edit->SetBounds(10, 10, 150, 21);
    Edit->SetParent(Form);
    // A second focusable control on the form; the outside-click test uses it as the place to
    // click.
    Other = New<TEdit>(Form);
    Other->SetBounds(10, 300, 100, 21);
    Other->SetParent(Form);
    Idle();
  }
  // Works backwards through SetUp: the handler that points at this fixture goes first, and the
  // headless screen is shut down last because the clipboard and the units are still cleaned up on
  // it.
  void TearDown() override {
    Application->OnException = TExceptionEvent();
    Clipboard()->Clear();
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  // Lets posted messages and repaints finish. Tests call it after a change and before they read
  // view info or pixels, which otherwise could still describe the previous state.
  static void Idle() {
    Application->ProcessMessages();
    headless::RunUntilIdle();
  }
  // Holds the modifiers down around one key press, so Chord({VK_SHIFT}, VK_INSERT) is
  // Shift+Insert. An empty list gives the plain key, which lets one table mix plain keys and
  // combinations.
  static void Chord(const std::vector<int>& mods, int vk) {
    for (int m : mods) headless::KeyDown(m);
    headless::KeyPress(vk);
    for (int m : mods) headless::KeyUp(m);
  }
  // Opens the popup with F4 and runs the steps inside its loop, one per wait; the last must close it.
  void OpenWith(std::vector<std::function<void()>> steps) {
    // The steps are queued before the key press because control does not come back here until the
    // popup's loop has ended; steps queued afterwards would run with the popup already gone.
    for (auto& s : steps) headless::WhenIdle(s);
    Edit->SetFocus();
    Idle();
    headless::KeyPress(VK_F4);
    Idle();
    // A step still pending means the popup never opened or closed too early. Clearing the rest
    // keeps it from running inside the next popup a test opens.
    EXPECT_EQ(headless::PendingIdleSteps(), 0);
    headless::ClearIdleSteps();
  }
  static void ClickButton(TcxButton* B) {
    // A fatal assertion returns only from the function it stands in. With a null button this call
    // fails the test and clicks nothing, but the step that called it goes on.
    ASSERT_NE(B, nullptr);
    headless::ClickWindow(B->Handle());
  }
  // Reads the icon chosen at the last view info calculation, so Idle has to run after a change of
  // kind, style or value. A result of -1 means that no icon is shown.
  int32_t ImageIndex() { return static_cast<TcxBlobEditViewInfo*>(Edit->EditViewInfo())->ImageIndex; }

  TForm* Form = nullptr;
  TcxBlobEdit* Edit = nullptr;
  TEdit* Other = nullptr;
  std::vector<std::string> Errors;
};

// ---- the closed editor ----------------------------------------------------------------------------------------

TEST_F(BlobEditTest, DisplayTextAndIconTable) {
  // The table fixes three rules. An empty string counts as no data, just like Null. In the default
  // style the word is in small letters without data and in capitals with it, while OLE and raw
  // kinds show nothing. Icons come in pairs of no data and data: 0 and 1 for raw, 2 and 3 for
  // memo, 4 and 5 for pictures, 6 and 7 for OLE.
  struct Case {
    TcxBlobEditKind kind;
    TcxBlobPaintStyle style;
    int value;  // 0 Null, 1 empty string, 2 "abc\r\ndef"
    const char* text;
    int icon;
  } cases[] = {
      {bekMemo, bpsDefault, 0, "(текст)", -1},   {bekMemo, bpsDefault, 1, "(текст)", -1},
      {bekMemo, bpsDefault, 2, "(ТЕКСТ)", -1},   {bekPict, bpsDefault, 0, "(рисунок)", -1},
      {bekPict, bpsDefault, 2, "(РИСУНОК)", -1}, {bekOle, bpsDefault, 2, "", -1},
      {bekBlob, bpsDefault, 2, "", -1},          {bekMemo, bpsText, 2, "abc", -1},
      {bekMemo, bpsText, 0, "", -1},             {bekPict, bpsText, 2, "(РИСУНОК)", -1},
      {bekMemo, bpsIcon, 0, "", 2},              {bekMemo, bpsIcon, 1, "", 2},
      {bekMemo, bpsIcon, 2, "", 3},              {bekPict, bpsIcon, 0, "", 4},
      {bekPict, bpsIcon, 2, "", 5},              {bekOle, bpsIcon, 1, "", 6},
      {bekOle, bpsIcon, 2, "", 7},               {bekBlob, bpsIcon, 0, "", 0},
      {bekBlob, bpsIcon, 2, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " style " << int(c.style) << " value " << c.value);
    Edit->Properties()->SetBlobEditKind(c.kind);
    Edit->Properties()->SetBlobPaintStyle(c.style);
    // A memo value of "abc\r\ndef" has two lines so that the text style can be seen to stop at the
    // first one and show "abc".
    Variant v = c.value == 0 ? Null() : Variant(String(c.value == 1 ? "" : "abc\r\ndef"));
    Edit->SetEditValue(v);
    Idle();
    EXPECT_EQ(Edit->DisplayText(), String(c.text));
    EXPECT_EQ(ImageIndex(), c.icon);
    // The free function is held to the same column as the control, so the two ways of getting the
    // closed text cannot drift apart.
    EXPECT_EQ(cxBlobEditValueText(c.kind, c.style, v), String(c.text));
  }
  // The properties' own text (no control): empty for Null, the kind's word otherwise, the full text asked.
  TcxBlobEditProperties* p = Edit->Properties();
  p->SetBlobPaintStyle(bpsDefault);
  // Here OLE and raw data do have words, "OLE" and "BLOB", although the closed editor shows
  // nothing for them in the same style.
  const Variant data(String("first\r\nsecond"));
  struct Word {
    TcxBlobEditKind kind;
    const char* text;
  } words[] = {{bekMemo, "(ТЕКСТ)"}, {bekPict, "(РИСУНОК)"}, {bekOle, "OLE"}, {bekBlob, "BLOB"}};
  for (const Word& w : words) {
    p->SetBlobEditKind(w.kind);
    // The properties answer in UTF-16, so the text is converted before it is compared with the
    // UTF-8 literals.
    EXPECT_EQ(Utf16ToUtf8(p->GetDisplayText(data)), String(w.text));
    EXPECT_TRUE(p->GetDisplayText(Null()).empty());
  }
  p->SetBlobEditKind(bekMemo);
  // The second argument asks for the full text and overrides the kind's word, so both lines come
  // back even in the default style. Without it, the text style below still cuts at the line break.
  EXPECT_EQ(Utf16ToUtf8(p->GetDisplayText(data, true)), String("first\r\nsecond"));
  p->SetBlobPaintStyle(bpsText);
  EXPECT_EQ(Utf16ToUtf8(p->GetDisplayText(data)), String("first"));
}

TEST_F(BlobEditTest, IconIsPaintedCentredAndTheTextInsteadWithoutIcons) {
  Edit->Properties()->SetBlobEditKind(bekPict);
  Edit->SetEditValue(Variant(BlobBmpBytes(4, 4, 0x102030)));
  Idle();
  auto* vi = static_cast<TcxBlobEditViewInfo*>(Edit->EditViewInfo());
  const RECT c = vi->ClientRect, ic = vi->IconRect;
  EXPECT_EQ(ic.right - ic.left, 16);
  EXPECT_EQ(ic.bottom - ic.top, 16);
  // Centring uses whole-number division: in a client area 130 wide the icon would start at (130 -
  // 16) / 2 = 57. The vertical check works the same way.
  EXPECT_EQ(ic.left - c.left, (c.right - c.left - 16) / 2);
  EXPECT_EQ(ic.top - c.top, (c.bottom - c.top - 16) / 2);
  // Forces a fresh paint of the closed editor, so the pixels read below belong to the value just
  // set.
  Edit->Invalidate();
  Edit->Update();
  Idle();
  // The picture icon's sun and the background beside it.
  EXPECT_EQ(headless::Pixel(Edit->Handle(), ic.left + 11, ic.top + 5), 0xFFFF00u);
  // Three pixels in from the left edge is well clear of a centred icon 16 pixels wide, so this
  // must be plain background.
  EXPECT_EQ(headless::Pixel(Edit->Handle(), c.left + 3, (c.top + c.bottom) / 2), 0xFFFFFFu);
  // Every icon keeps its olive ground transparent.
  TBitmap* probe = BlobMakeBitmap(16, 16, 0xFFFFFF);
  for (int i = 0; i < 8; ++i) {
    // The probe is cleared before each icon, or pixels left by the one before could be mistaken
    // for this one's. A transparent corner then leaves pixel (0, 0) white.
    probe->Canvas()->Brush()->SetColor(clWhite);
    probe->Canvas()->FillRect(RECT{0, 0, 16, 16});
    cxBlobEditImages()->Draw(probe->Canvas(), 0, 0, i);
    EXPECT_EQ(probe->ScanLine(0)[0], 0xFFFFFFu) << i;
  }
  probe->Free();
  EXPECT_EQ(cxBlobEditImages()->Count(), 8);
  // An unknown resource name yields no bitmap rather than an exception or an empty image.
  EXPECT_EQ(cxBlobEditCreateIconBitmap("CXBMBLOB_NONE"), nullptr);
}

TEST_F(BlobEditTest, PropertiesDefaultsKindButtonAssignAndRegistration) {
  // A fresh object: an editor's own resolves its kind as soon as it paints.
  auto* fresh = New<TcxBlobEditProperties>(nullptr);
  // Created without an owner and never attached to an editor, this object has no data to resolve
  // from, so the automatic kind can still be seen. It has to be freed by hand.
  EXPECT_EQ(fresh->BlobEditKind(), bekAuto);
  EXPECT_EQ(fresh->Buttons()->Items(0)->Kind(), bkDown);
  fresh->Free();
  TcxBlobEditProperties* p = Edit->Properties();
  EXPECT_TRUE(p->AlwaysSaveData());
  EXPECT_EQ(p->BlobPaintStyle(), bpsIcon);
  EXPECT_TRUE(p->MemoWantReturns());
  EXPECT_TRUE(p->MemoWantTabs());
  EXPECT_TRUE(p->MemoWordWrap());
  EXPECT_TRUE(p->PictureAutoSize());
  EXPECT_TRUE(p->ShowExPopupItems());
  EXPECT_TRUE(p->ShowPicturePopup());
  EXPECT_TRUE(p->ImmediatePopup());
  EXPECT_EQ(p->PopupMinWidth(), 160);
  EXPECT_EQ(p->PopupMinHeight(), 140);
  EXPECT_EQ(p->PopupWidth(), 250);
  EXPECT_EQ(p->PopupHeight(), 200);
  EXPECT_TRUE(p->PopupSizeable());
  EXPECT_TRUE(p->IsPopupOnlyEditing());
  EXPECT_EQ(p->PictureGraphicClass(), TBitmap::StaticClass());
  // Two values are equal only as the texts a text-painted memo shows.
  const Variant a(String("same")), b(String("same"));
  p->SetBlobEditKind(bekMemo);
  // Equal strings still count as different for an icon-painted memo; only the text style compares
  // them, and there "same" equals "same" but not "other".
  EXPECT_FALSE(p->AreEditValuesEqual(a, b));
  p->SetBlobPaintStyle(bpsText);
  EXPECT_TRUE(p->AreEditValuesEqual(a, b));
  EXPECT_FALSE(p->AreEditValuesEqual(a, Variant(String("other"))));
  p->SetBlobPaintStyle(bpsIcon);
  // The order matters twice. Ellipsis and drop-down kinds alternate, so each step has to change
  // the button rather than find it already right, and the last entry leaves the kind at bekPict,
  // which the Assign check below expects in the copy.
  struct KindButton {
    TcxBlobEditKind kind;
    TcxEditButtonKind button;
  } kinds[] = {{bekOle, bkEllipsis}, {bekMemo, bkDown}, {bekBlob, bkEllipsis}, {bekPict, bkDown}};
  for (const KindButton& k : kinds) {
    p->SetBlobEditKind(k.kind);
    EXPECT_EQ(p->Buttons()->Items(0)->Kind(), k.button) << int(k.kind);
  }
  // The lookup ignores case and the class answers with its own spelling, so "tjpegimage" reads
  // back as "TJPEGImage". A name that no class has leaves the previous class in place.
  p->SetPictureGraphicClassName("tjpegimage");
  EXPECT_EQ(p->PictureGraphicClassName(), String("TJPEGImage"));
  p->SetPictureGraphicClassName("NoSuchGraphic");
  EXPECT_EQ(p->PictureGraphicClassName(), String("TJPEGImage"));
  // These values are moved off their defaults before the copy is made; otherwise Assign could skip
  // them and the checks would still pass.
  p->SetAlwaysSaveData(false);
  p->SetMemoMaxLength(12);
  p->SetBlobPaintStyle(bpsText);
  int assigned = 0;
  // The handler counts its calls, so calling it through the copy proves that Assign carries events
  // over as well as plain values.
  p->OnAssignPicture = TcxImageAssignPictureEvent([&](TObject*, TPicture*) { ++assigned; });
  auto* copy = New<TcxBlobEditProperties>(nullptr);
  copy->Assign(p);
  EXPECT_FALSE(copy->AlwaysSaveData());
  EXPECT_EQ(copy->MemoMaxLength(), 12);
  EXPECT_EQ(copy->BlobEditKind(), bekPict);
  EXPECT_EQ(copy->BlobPaintStyle(), bpsText);
  EXPECT_EQ(copy->PictureGraphicClassName(), String("TJPEGImage"));
  copy->OnAssignPicture(nullptr, nullptr);
  EXPECT_EQ(assigned, 1);
  copy->Free();
  TcxRegisteredClasses* reg = GetRegisteredEditProperties();
  int index = reg->IndexOfClass(TcxBlobEditProperties::StaticClass());
  ASSERT_GE(index, 0);
  // The registration text holds the editor's short name and its description in one string,
  // separated by a bar.
  EXPECT_EQ(reg->Descriptions(index), String("BlobEdit|Represents the BLOB editor"));
  EXPECT_EQ(GetClass("TcxBlobEdit"), TcxBlobEdit::StaticClass());
}

TEST_F(BlobEditTest, FormStreamCarriesTheGraphicClassMarkAndOnlyChangedValues) {
  // From here the test looks at the component's text form, where a property appears only when it
  // differs from its default.
  Edit->SetName("Blob1");
  TcxBlobEditProperties* p = Edit->Properties();
  p->SetBlobEditKind(bekPict);
  String text = ComponentToText(Edit);
  EXPECT_EQ(text.find("PictureGraphicClassName"), String::npos) << text;  // the default class
  EXPECT_EQ(text.find("AlwaysSaveData"), String::npos) << text;
  EXPECT_NE(text.find("BlobEditKind = bekPict"), String::npos) << text;
  // A missing class name in the stream stands for the default class, so an empty name could not be
  // told from it. The separate mark IsPictureGraphicClassNameEmpty is written to keep the two
  // apart.
  p->SetPictureGraphicClassName("");
  p->SetAlwaysSaveData(false);
  text = ComponentToText(Edit);
  EXPECT_NE(text.find("IsPictureGraphicClassNameEmpty = True"), String::npos) << text;
  EXPECT_NE(text.find("AlwaysSaveData = False"), String::npos) << text;
  // With a real, non-default class the name itself is written and the mark has to disappear again.
  p->SetPictureGraphicClassName("TJPEGImage");
  text = ComponentToText(Edit);
  EXPECT_NE(text.find("PictureGraphicClassName = 'TJPEGImage'"), String::npos) << text;
  EXPECT_EQ(text.find("IsPictureGraphicClassNameEmpty"), String::npos) << text;
}

TEST_F(BlobEditTest, AutoKindResolvesFromTheData) {
  TcxBlobEditProperties* p = Edit->Properties();
  // Stand-alone the data is text: the editor works as a memo.
  EXPECT_EQ(p->ResolvedBlobEditKind(), bekMemo);
  // The resolved kind is also what the property now reports, no longer bekAuto. The loop below
  // therefore sets bekAuto again before each case.
  EXPECT_EQ(p->BlobEditKind(), bekMemo);
  auto* q = New<TcxBlobEditProperties>(nullptr);
  EXPECT_EQ(q->ResolvedBlobEditKind(), bekBlob);  // no provider at all
  auto* provider = New<TBlobKindProvider>(nullptr);
  // Field codes 2, 3 and 4 each have a kind of their own, and 0 and 1 both fall back to bekBlob.
  // The last case repeats code 2 with the data unavailable, and the kind must then stay open.
  struct Case {
    uint8_t kind;
    bool available;
    TcxBlobEditKind resolved;
  } cases[] = {{2, true, bekPict}, {3, true, bekMemo}, {4, true, bekOle}, {0, true, bekBlob},
               {1, true, bekBlob}, {2, false, bekAuto}};
  for (const Case& c : cases) {
    q->SetBlobEditKind(bekAuto);
    q->SetDefaultValuesProvider(provider);
    provider->Kind = c.kind;
    provider->Available = c.available;
    int changes = 0;
    // The handler is attached only after the kind and provider are set, so it counts nothing but
    // the resolving itself. It is taken off at the end of the round because it refers to that
    // round's counter.
    q->OnPropertiesChanged = TNotifyEvent([&](TObject*) { ++changes; });
    EXPECT_EQ(q->ResolvedBlobEditKind(), c.resolved) << int(c.kind);
    EXPECT_EQ(changes, 0);  // resolving is silent
    q->OnPropertiesChanged = TNotifyEvent();
  }
  // The properties let go of the provider before it is freed, so they never hold a pointer to a
  // dead object.
  q->SetDefaultValuesProvider(nullptr);
  provider->Free();
  q->Free();
}

TEST_F(BlobEditTest, OleAndRawKindsOpenNoPopup) {
  for (TcxBlobEditKind kind : {bekOle, bekBlob}) {
    Edit->Properties()->SetBlobEditKind(kind);
    Edit->SetFocus();
    Idle();
    // The key is pressed directly rather than through OpenWith, since no popup loop is expected
    // and there are no steps to run in one.
    headless::KeyPress(VK_F4);
    Idle();
    EXPECT_FALSE(Edit->HasPopupWindow());
    // Not only is nothing shown, no popup control has been created either.
    EXPECT_EQ(Edit->PopupControl(), nullptr);
  }
}

// ---- the popup memo ---------------------------------------------------------------------------------------------

TEST_F(BlobEditTest, MemoPopupTakesTheTypedTextOnOK) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  int changes = 0;
  Edit->Properties()->OnEditValueChanged = TNotifyEvent([&](TObject*) { ++changes; });
  // Typing and checking are separate steps so that the keystrokes are fully handled before the
  // second step looks at the button and the value.
  OpenWith({[&] {
              ASSERT_TRUE(Edit->HasPopupWindow());
              ASSERT_NE(Edit->PopupMemo(), nullptr);
              EXPECT_EQ(Edit->CancelButton()->Caption(), String("Отмена"));
              ASSERT_NE(Edit->OKButton(), nullptr);
              EXPECT_EQ(Edit->OKButton()->Caption(), String("ОК"));
              EXPECT_FALSE(Edit->OKButton()->Enabled());  // nothing changed yet
              headless::TypeText("hello");
            },
            [&] {
              EXPECT_TRUE(Edit->OKButton()->Enabled());
              EXPECT_TRUE(Edit->OKButton()->Default());
              EXPECT_TRUE(VarIsNull(Edit->EditValue()));  // the value waits for OK
              ClickButton(Edit->OKButton());
            }});
  EXPECT_FALSE(Edit->HasPopupWindow());
  EXPECT_EQ(VarToStr(Edit->EditValue()), String("hello"));
  EXPECT_TRUE(Edit->ModifiedAfterEnter());
  // One event for the whole edit: the five typed characters stay inside the popup memo, and only
  // OK changes the editor's value.
  EXPECT_EQ(changes, 1);
  // The controls went with the popup.
  EXPECT_EQ(Edit->PopupControl(), nullptr);
  EXPECT_EQ(Edit->OKButton(), nullptr);
  EXPECT_EQ(Edit->CancelButton(), nullptr);
  EXPECT_EQ(Edit->ActiveProperties()->PopupControl(), nullptr);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(BlobEditTest, CancelKeepsTheValue) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  Edit->SetEditValue(Variant(String("kept")));
  OpenWith({[&] {
              ASSERT_NE(Edit->PopupMemo(), nullptr);
              // The memo is filled from the editor's value when the popup opens; typing then
              // changes only the memo, so Cancel has nothing to undo in the editor.
              EXPECT_EQ(VarToStr(Edit->PopupMemo()->InnerEdit()->GetEditValue()), String("kept"));
              headless::TypeText("xyz");
            },
            [&] { ClickButton(Edit->CancelButton()); }});
  EXPECT_FALSE(Edit->HasPopupWindow());
  EXPECT_EQ(VarToStr(Edit->EditValue()), String("kept"));
  EXPECT_FALSE(Edit->ModifiedAfterEnter());
  EXPECT_EQ(Edit->PopupControl(), nullptr);
}

TEST_F(BlobEditTest, ClosingKeysFollowAlwaysSaveData) {
  // Escape drops the edit even with AlwaysSaveData on, and Ctrl+Enter keeps it even with
  // AlwaysSaveData off. F4 and the Alt+arrow combinations close the popup and follow the property.
  struct Case {
    std::vector<int> mods;
    int vk;
    bool alwaysSave;
    bool kept;
  } cases[] = {
      {{}, VK_ESCAPE, true, false},        {{}, VK_F4, true, true},           {{}, VK_F4, false, false},
      {{VK_MENU}, VK_DOWN, true, true},    {{VK_MENU}, VK_UP, false, false},  {{VK_CONTROL}, VK_RETURN, true, true},
      {{VK_CONTROL}, VK_RETURN, false, true},
  };
  Edit->Properties()->SetBlobEditKind(bekMemo);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vk << " always " << c.alwaysSave);
    Edit->Properties()->SetAlwaysSaveData(c.alwaysSave);
    // The value is reset in each round, so a character kept by one case does not lengthen the
    // next.
    Edit->SetEditValue(Variant(String("v")));
    OpenWith({[&] { headless::TypeText("w"); },
              [&] {
                EXPECT_TRUE(Edit->HasPopupWindow());
                Chord(c.mods, c.vk);
              }});
    EXPECT_FALSE(Edit->HasPopupWindow());
    // Only the length is compared: "v" plus the typed "w" gives 2 when the edit is kept, and 1
    // when it is dropped. The place of the caret therefore does not matter here.
    EXPECT_EQ(VarToStr(Edit->EditValue()).size(), c.kept ? 2u : 1u);
  }
}

TEST_F(BlobEditTest, AnOutsideClickKeepsTheEditOnlyWithAlwaysSaveData) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  for (bool alwaysSave : {true, false}) {
    SCOPED_TRACE(alwaysSave);
    Edit->Properties()->SetAlwaysSaveData(alwaysSave);
    Edit->SetEditValue(Variant(String("v")));
    // The click needs screen coordinates. The editor ends at 31 on the form, so a popup 200 high
    // below it reaches to about 231 and leaves this control, which starts at 300, uncovered.
    POINT outside = Other->ClientToScreen(POINT{5, 5});
    OpenWith({[&] { headless::TypeText("w"); }, [&] { headless::Click(outside.x, outside.y); }});
    EXPECT_FALSE(Edit->HasPopupWindow());
    EXPECT_EQ(Edit->PopupControl(), nullptr);
    // The caret starts at the text's start.
    EXPECT_EQ(VarToStr(Edit->EditValue()), String(alwaysSave ? "wv" : "v"));
  }
}

TEST_F(BlobEditTest, TheOpenMemoFollowsTheEditorsColour) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  Edit->Style()->SetColor(clYellow);
  // The colour is changed in one step and read in the next, so the open memo has time to pick it
  // up. Escape then ends the popup's loop.
  OpenWith({[&] {
              EXPECT_EQ(Edit->PopupMemo()->Style()->Color(), clYellow);
              Edit->Style()->SetColor(clAqua);
            },
            [&] {
              EXPECT_EQ(Edit->PopupMemo()->Style()->Color(), clAqua);
              headless::KeyPress(VK_ESCAPE);
            }});
  EXPECT_FALSE(Edit->HasPopupWindow());
}

TEST_F(BlobEditTest, OnlyTheMemoKindHasAText) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  Edit->SetEditValue(Variant(String("line one\r\nline two")));
  EXPECT_EQ(Edit->Text(), String("line one\r\nline two"));
  Edit->SetText("written");
  EXPECT_EQ(VarToStr(Edit->EditValue()), String("written"));
  Edit->Properties()->SetBlobEditKind(bekPict);
  // Once the kind is a picture, Text reads as empty although the value holds bytes, and SetText is
  // ignored instead of overwriting the picture with characters.
  const String bytes = BlobBmpBytes(2, 2, 0x010203);
  Edit->SetEditValue(Variant(bytes));
  EXPECT_EQ(Edit->Text(), String());
  Edit->SetText("refused");
  EXPECT_EQ(VarToStr(Edit->EditValue()), bytes);
  // Validating the shown word never makes it the value.
  Edit->SetModifiedAfterEnter(true);
  // The editor is marked as modified so that validation has a reason to take over the shown text.
  // It must succeed and still leave the picture's bytes alone.
  EXPECT_TRUE(Edit->DoValidateEdit(true));
  EXPECT_EQ(VarToStr(Edit->EditValue()), bytes);
}

TEST_F(BlobEditTest, FreeingTheEditorWhileItsPopupIsOpenTakesNothing) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  Edit->SetEditValue(Variant(String("v")));
  int changes = 0;
  Edit->Properties()->OnEditValueChanged = TNotifyEvent([&](TObject*) { ++changes; });
  OpenWith({[&] { headless::TypeText("w"); },
            [&] {
              ASSERT_TRUE(Edit->HasPopupWindow());
              // The editor is freed from inside its own popup's loop, so that loop has to unwind
              // without its editor. The typed "w" is discarded and must not raise a change event.
              Edit->Free();
              // Cleared so that the fixture does not keep a pointer to the freed editor.
              Edit = nullptr;
            }});
  Idle();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(BlobEditTest, EnterInTheMemoBreaksTheLineUnlessReturnsAreNotWanted) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  OpenWith({[&] { headless::TypeText("a"); },
            [&] { headless::KeyPress(VK_RETURN); },
            [&] {
              EXPECT_TRUE(Edit->HasPopupWindow());  // Enter made a line break
              headless::TypeText("b");
            },
            [&] { ClickButton(Edit->OKButton()); }});
  // The line break is stored as "\r\n", so two typed letters and one Enter give four characters.
  EXPECT_EQ(VarToStr(Edit->EditValue()), String("a\r\nb"));
  EXPECT_EQ(Edit->DisplayText(), String(""));  // bpsIcon
  // With returns off, Enter closes the popup and takes the edit instead of breaking the line; no
  // other step in the second run closes it.
  Edit->Properties()->SetMemoWantReturns(false);
  OpenWith({[&] { headless::TypeText("c"); }, [&] { headless::KeyPress(VK_RETURN); }});
  EXPECT_FALSE(Edit->HasPopupWindow());
  // Typing starts in front of the old text, so "c" typed before "a\r\nb" must come first in the
  // result.
  EXPECT_EQ(VarToStr(Edit->EditValue()).substr(0, 1), String("c"));
}

TEST_F(BlobEditTest, ReadOnlyOffersCloseAndNoOK) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  Edit->Properties()->SetReadOnly(true);
  Edit->SetEditValue(Variant(String("fixed")));
  OpenWith({[&] {
              ASSERT_NE(Edit->PopupMemo(), nullptr);
              // Without the right to change anything the OK button is not created at all, and the
              // Cancel button stays under its other caption.
              EXPECT_EQ(Edit->OKButton(), nullptr);
              EXPECT_EQ(Edit->CancelButton()->Caption(), String("Закрыть"));
              EXPECT_TRUE(Edit->PopupMemo()->ActiveProperties()->ReadOnly());
              headless::TypeText("zz");
            },
            [&] { headless::KeyPress(VK_F4); }});
  EXPECT_FALSE(Edit->HasPopupWindow());
  // AlwaysSaveData is still on, so F4 would have kept an edit in a writable memo. The unchanged
  // value shows that the typed "zz" never became one.
  EXPECT_EQ(VarToStr(Edit->EditValue()), String("fixed"));
}

TEST_F(BlobEditTest, ButtonsSitInThePanelWithoutACloseButton) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  OpenWith({[&] {
    TcxCustomEditPopupWindow* w = Edit->PopupWindow();
    TcxCustomEditPopupWindowViewInfo* vi = w->ViewInfo();
    EXPECT_TRUE(w->SysPanelStyle());
    EXPECT_TRUE(IsRectEmpty(&vi->CloseButtonRect));
    const RECT ok = Edit->OKButton()->BoundsRect(), cancel = Edit->CancelButton()->BoundsRect();
    // All distances come from the button height in whole-number division. With a height of 21 the
    // gap between the buttons is 7, the panel is at least 28 high, and Cancel ends 3 pixels before
    // the grip.
    const int h = cancel.bottom - cancel.top;
    EXPECT_EQ(vi->MinSysPanelHeight, h + h / 3);
    EXPECT_EQ(cancel.left - ok.right, h / 3);
    EXPECT_EQ(ok.top, cancel.top);
    EXPECT_EQ(ok.right - ok.left, cancel.right - cancel.left);
    // Below the editor with the grip at the bottom right: Cancel ends h div 6 left of the grip, and both
    // lie in the panel under the memo.
    ASSERT_EQ(vi->SizeGripCorner, cxGripBottomRight);
    EXPECT_EQ(cancel.right, vi->SizeGripRect.left - h / 6);
    const RECT memo = Edit->PopupMemo()->BoundsRect();
    EXPECT_GE(ok.top, memo.bottom);
    // Two pixels of tolerance are allowed here because the buttons are placed within the panel and
    // not aligned to the grip's lower edge.
    EXPECT_LE(ok.bottom, vi->SizeGripRect.bottom + 2);
    EXPECT_GE(ok.left, 0);
    // The popup is at least as wide as the buttons need.
    EXPECT_GE(w->Width(), Edit->ActiveProperties()->PopupMinWidth());
    headless::KeyPress(VK_ESCAPE);
  }});
  EXPECT_FALSE(Edit->HasPopupWindow());
}

// Above the editor the panel is at the top; without sizing there is no grip and the buttons still sit at
// the panel's right end.
TEST_F(BlobEditTest, ButtonsFollowThePanelAboveTheEditorAndWithoutAGrip) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  // At 330 a popup 200 high does not fit under the editor on the 600-pixel screen: form top 40,
  // editor top 330, its height 21 and the popup already make 591, before the form's caption and
  // frame. It therefore opens above. At 10 there is room below.
  struct Case {
    int top;
    bool sizeable;
  } cases[] = {{330, true}, {10, false}, {330, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << " sizeable " << c.sizeable);
    Edit->SetTop(c.top);
    Edit->Properties()->SetPopupSizeable(c.sizeable);
    Idle();
    OpenWith({[&] {
      TcxCustomEditPopupWindow* w = Edit->PopupWindow();
      TcxCustomEditPopupWindowViewInfo* vi = w->ViewInfo();
      // The comparison relies on the grip constants listing the top corners before the bottom
      // ones.
      const bool above = vi->SizeGripCorner <= cxGripTopRight;
      EXPECT_EQ(above, c.top > 200);
      EXPECT_EQ(IsRectEmpty(&vi->SizeGripRect), !c.sizeable);
      const RECT ok = Edit->OKButton()->BoundsRect(), cancel = Edit->CancelButton()->BoundsRect();
      const RECT memo = Edit->PopupMemo()->BoundsRect();
      const int h = cancel.bottom - cancel.top;
      EXPECT_EQ(cancel.left - ok.right, h / 3);
      if (above) {
        EXPECT_LE(cancel.bottom, memo.top);
        EXPECT_GE(cancel.top, 0);
      } else {
        EXPECT_GE(cancel.top, memo.bottom);
        EXPECT_LE(cancel.bottom, w->Height());
      }
      // This bound holds with and without a grip. Without one, the check below is exact: the gap
      // of h / 6 is measured from the right edge of the sizing region instead of from the grip.
      EXPECT_LE(cancel.right, vi->SizingRegionBounds.right);
      if (!c.sizeable) {
        EXPECT_EQ(cancel.right, vi->SizingRegionBounds.right - h / 6);
      }
      headless::KeyPress(VK_ESCAPE);
    }});
  }
}

TEST_F(BlobEditTest, MemoAutoReplaceTypedCharacterBecomesTheText) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  // With auto-replace on, a character typed into the closed editor opens the popup and replaces
  // the whole text, so "old text" becomes "x" rather than "xold text".
  Edit->Properties()->SetMemoAutoReplace(true);
  Edit->SetEditValue(Variant(String("old text")));
  // Queued by hand because OpenWith would open the popup with F4, and here the typed character
  // itself has to do it.
  headless::WhenIdle([&] {
    ASSERT_NE(Edit->PopupMemo(), nullptr);
    EXPECT_EQ(VarToStr(Edit->PopupMemo()->InnerEdit()->GetEditValue()), String("x"));
    // The button is enabled from the start, since the replaced text already differs from the
    // editor's value.
    EXPECT_TRUE(Edit->OKButton()->Enabled());
    ClickButton(Edit->OKButton());
  });
  Edit->SetFocus();
  Idle();
  headless::TypeText("x");
  Idle();
  EXPECT_EQ(headless::PendingIdleSteps(), 0);
  headless::ClearIdleSteps();
  EXPECT_EQ(VarToStr(Edit->EditValue()), String("x"));
}

// ---- the popup image ------------------------------------------------------------------------------------------

TEST_F(BlobEditTest, ImagePopupShowsThePictureAndTakesAPastedOne) {
  Edit->Properties()->SetBlobEditKind(bekPict);
  const String original = BlobBmpBytes(30, 20, 0x336699);
  Edit->SetEditValue(Variant(original));
  TBitmap* pasted = BlobMakeBitmap(12, 8, 0xAA0000);
  Clipboard()->Assign(pasted);
  // The clipboard does not depend on this bitmap any longer, so it can be freed before the paste
  // happens.
  pasted->Free();
  int assigned = 0;
  // Loading the stored picture into the popup must not fire this event: that picture is 30 wide
  // and would fail the width check. It is expected once, for the pasted one.
  Edit->Properties()->OnAssignPicture = TcxImageAssignPictureEvent([&](TObject*, TPicture* P) {
    ++assigned;
    EXPECT_EQ(P->Width(), 12);
  });
  OpenWith({[&] {
              TcxPopupImage* image = Edit->PopupImage();
              ASSERT_NE(image, nullptr);
              EXPECT_EQ(image->Picture()->Width(), 30);
              EXPECT_TRUE(image->ActiveProperties()->Stretch());
              EXPECT_FALSE(image->ActiveProperties()->ShowFocusRect());
              // Auto-sized to the picture plus 4, within the popup's minimum size.
              SIZE s;
              Edit->CalculatePopupSize(s);
              // The stored picture is 30 x 20, so the calculated size is 30 + 4 = 34 by 20 + 4 =
              // 24.
              EXPECT_EQ(s.cx, 34);
              EXPECT_EQ(s.cy, 24);
              Chord({VK_SHIFT}, VK_INSERT);
            },
            [&] {
              EXPECT_EQ(Edit->PopupImage()->Picture()->Width(), 12);
              EXPECT_EQ(VarToStr(Edit->EditValue()), original);  // not yet
              // In the picture popup Enter means OK, while in the memo popup it breaks the line by
              // default.
              headless::KeyPress(VK_RETURN);
            }});
  EXPECT_FALSE(Edit->HasPopupWindow());
  const String now = VarToStr(Edit->EditValue());
  // The pasted picture is saved in the bitmap format, whose data starts with "BM", and TBitmap is
  // remembered as the class it was written with.
  EXPECT_EQ(now.substr(0, 2), String("BM"));
  EXPECT_NE(now, original);
  EXPECT_EQ(Edit->LastGraphicClass(), TBitmap::StaticClass());
  EXPECT_EQ(assigned, 1);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(BlobEditTest, UndecodablePictureShowsEmptyAndIsNeverWrittenBack) {
  Edit->Properties()->SetBlobEditKind(bekPict);
  const String garbage = "stored bytes that are no picture at all";
  Edit->SetEditValue(Variant(garbage));
  Idle();
  // The icon depends only on whether a value is present, not on whether it can be decoded; the
  // data icon directly follows the no-data icon of its kind.
  EXPECT_EQ(ImageIndex(), cxBlobIconPictNull + 1);  // data is there, even if unreadable
  // Both keys normally save on closing. Since nothing was changed in the popup, the stored bytes
  // must survive instead of being replaced by the empty picture on show.
  for (int key : {VK_RETURN, VK_F4}) {
    OpenWith({[&] {
      ASSERT_NE(Edit->PopupImage(), nullptr);
      EXPECT_EQ(Edit->PopupImage()->Picture()->Graphic(), nullptr);
      headless::KeyPress(key);
    }});
    EXPECT_EQ(VarToStr(Edit->EditValue()), garbage) << key;
    EXPECT_FALSE(Edit->ModifiedAfterEnter());
  }
  // Deleting it in the popup and saving does replace it.
  OpenWith({[&] { Chord({VK_SHIFT}, VK_DELETE); }, [&] { ClickButton(Edit->OKButton()); }});
  // A picture that was deliberately removed is stored as Null and not as an empty string.
  EXPECT_TRUE(VarIsNull(Edit->EditValue()));
}

TEST_F(BlobEditTest, ImmediatePostPostsThePopupValueInPlace) {
  // An in-place editor is created through its own factory function, the way a host such as a grid
  // would use it. OpenWith works on the fixture's editor only, so the steps are queued here
  // directly.
  TcxBlobEdit* cell = TcxCustomEdit::CreateInplace<TcxBlobEdit>(Form);
  cell->Properties()->SetBlobEditKind(bekMemo);
  cell->Properties()->SetImmediatePost(true);
  cell->SetBounds(200, 10, 120, 20);
  cell->SetParent(Form);
  std::vector<String> posted;
  // The value is read inside the event, which proves that the editor already holds the popup's
  // text at the moment it asks for the post.
  cell->OnPostEditValue = TNotifyEvent([&](TObject*) { posted.push_back(VarToStr(cell->EditValue())); });
  Idle();
  headless::WhenIdle([&] { headless::TypeText("q"); });
  headless::WhenIdle([&] { ClickButton(cell->OKButton()); });
  cell->SetFocus();
  Idle();
  // DropDown only asks for the popup; it is shown, and the queued steps run, while Idle handles
  // the messages.
  cell->DropDown();
  Idle();
  EXPECT_EQ(headless::PendingIdleSteps(), 0);
  headless::ClearIdleSteps();
  // OK must lead to exactly one post, not one for the new value and another for closing the popup.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], String("q"));
  cell->Free();
}

TEST_F(BlobEditTest, ADroppedOpeningRequestFreesItsControls) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  Edit->SetFocus();
  Idle();
  // The popup's controls are created at once, but the showing waits for a message. That leaves a
  // gap in which the request can be dropped and the controls have to be cleaned up.
  Edit->DropDown();
  ASSERT_NE(Edit->PopupMemo(), nullptr);
  Edit->ValidateInput();  // drops the pending show request
  Idle();
  EXPECT_FALSE(Edit->HasPopupWindow());
  EXPECT_EQ(Edit->PopupControl(), nullptr);
  EXPECT_EQ(Edit->CancelButton(), nullptr);
  // The properties keep a reference to the popup control too, and it has to be cleared along with
  // the editor's own.
  EXPECT_EQ(Edit->ActiveProperties()->PopupControl(), nullptr);
}

TEST_F(BlobEditTest, FreeingTheEditorWithAPopupCreatedLeavesNothingBehind) {
  Edit->Properties()->SetBlobEditKind(bekMemo);
  // Opening asked for but not shown yet: the controls exist and go with the editor.
  Edit->DropDown();
  // Confirms that the controls exist before the editor is freed; otherwise the test would prove
  // nothing about their removal.
  EXPECT_NE(Edit->PopupMemo(), nullptr);
  Edit->Free();
  Edit = nullptr;
  Idle();
  EXPECT_TRUE(Errors.empty());
}

// ---- pictures ------------------------------------------------------------------------------------------------

TEST_F(BlobEditTest, PicturesOfTheClosedEditorsAndTheOpenPopups) {
  const String dir = ArtifactDir() + "/";
  // Four closed editors: the icons with and without data, and the two texts.
  struct Shown {
    TcxBlobEditKind kind;
    TcxBlobPaintStyle style;
    Variant value;
  } shown[] = {{bekMemo, bpsIcon, Variant(String("text"))}, {bekPict, bpsIcon, Null()},
               {bekOle, bpsIcon, Variant(String("x"))},   {bekMemo, bpsDefault, Variant(String("text"))},
               {bekPict, bpsDefault, Null()},             {bekMemo, bpsText, Variant(String("first line\r\nsecond"))}};
  // The column starts below the fixture's own editor, which ends at 31, and a step of 26 leaves 5
  // pixels between editors that are 21 high.
  int top = 40;
  for (const Shown& e : shown) {
    auto* b = New<TcxBlobEdit>(Form);
    b->SetBounds(10, top, 150, 21);
    b->Properties()->SetBlobEditKind(e.kind);
    b->Properties()->SetBlobPaintStyle(e.style);
    b->SetEditValue(e.value);
    b->SetParent(Form);
    top += 26;
  }
  Idle();
  // The images are meant to be looked at; the test checks only that they were written and compares
  // no pixels.
  EXPECT_TRUE(headless::SavePng(Form->Handle(), (dir + "blob-closed.png").c_str()));
  // The memo popup and the picture popup as the user sees them.
  Edit->Properties()->SetBlobEditKind(bekMemo);
  Edit->SetEditValue(Variant(String("Some text\r\non two lines")));
  OpenWith({[&] { headless::TypeText("typed "); },
            [&] {
              // The popup is a window of its own outside the form, so the picture is taken without
              // naming the form's window.
              EXPECT_TRUE(headless::SavePng(nullptr, (dir + "blob-memo-popup.png").c_str()));
              headless::KeyPress(VK_ESCAPE);
            }});
  Edit->Properties()->SetBlobEditKind(bekPict);
  TBitmap* bmp = BlobMakeBitmap(120, 80, 0x3366CC);
  bmp->Canvas()->Brush()->SetColor(clYellow);
  bmp->Canvas()->FillRect(RECT{20, 20, 60, 60});
  TPicture* pic = New<TPicture>();
  pic->SetGraphic(bmp);
  // The picture is turned into stored bytes before the picture and the bitmap are freed, so the
  // editor's value does not depend on either of them.
  Edit->SetEditValue(Variant(SavePictureToString(pic)));
  pic->Free();
  bmp->Free();
  OpenWith({[&] {
    EXPECT_TRUE(headless::SavePng(nullptr, (dir + "blob-picture-popup.png").c_str()));
    headless::KeyPress(VK_ESCAPE);
  }});
  EXPECT_TRUE(Errors.empty());
}

// ---- a round trip through a database ---------------------------------------------------------------------------

// The editor's binding to one field: the data-aware editors live in a layer above this library, so the
// test brings the small part of it the blob editor needs.
class TBlobFieldProvider : public TcxCustomEditDefaultValuesProvider {
  RTL_CLASS(TBlobFieldProvider, TcxCustomEditDefaultValuesProvider)
public:
  using TcxCustomEditDefaultValuesProvider::TcxCustomEditDefaultValuesProvider;
  // Translates the field type into the codes the editor resolves: text gives a memo, graphics a
  // picture, and other types code 1, which ends as the raw kind. An unbound provider answers 0,
  // which resolves the same way.
  uint8_t GetDefaultBlobKind() override {
    if (!Field) return 0;
    switch (Field->DataType()) {
      case ftMemo: return 3;
      case ftGraphic: return 2;
      default: return 1;
    }
  }
  bool IsBlobData() override {
    return Field && (Field->DataType() == ftMemo || Field->DataType() == ftBlob || Field->DataType() == ftGraphic);
  }
  bool IsDataBound() override { return Field != nullptr; }
  // A closed data set counts as no data, so the editor's kind is left open until the set is
  // opened.
  bool IsDataAvailable() override { return Field && Field->DataSet()->Active(); }
  bool GetDefaultCanModify() override { return Field && Field->CanModify(); }
  // Not owned; Bind sets it, and the field belongs to its data set.
  TField* Field = nullptr;
};
RTL_DEFINE_CLASS(TBlobFieldProvider)

class TBlobFieldBinding : public TcxEditDataBinding {
  RTL_CLASS(TBlobFieldBinding, TcxEditDataBinding)
public:
  using TcxEditDataBinding::TcxEditDataBinding;
  // Decides which class the editor creates as its provider. The cast in Bind relies on this
  // answer, so the two have to change together.
  TClass GetDefaultValuesProviderClass() const override { return TBlobFieldProvider::StaticClass(); }
  // An unbound editor and a null column both read as Null, which the editor shows as having no
  // data.
  void GetStoredValue(Variant& Value) override {
    Value = !Field || Field->IsNull() ? Null() : Variant(Field->AsString());
  }
  // The data set has to be in an editing state before the field can be written, so PostData runs
  // first, and the value is dropped if that fails. Null clears the column instead of storing an
  // empty string.
  void SetStoredValue(const Variant& Value) override {
    if (!PostData()) return;
    if (VarIsNull(Value))
      Field->Clear();
    else
      Field->SetAsString(VarToStr(Value));
  }
  // Moves a browsing data set into edit mode and reports whether the field can be written now. It
  // needs a bound field, and it does not post the row; that is left to the caller.
  bool PostData() override {
    TDataSet* ds = Field->DataSet();
    if (ds->State() == dsBrowse) ds->Edit();
    return ds->State() == dsEdit || ds->State() == dsInsert;
  }
  bool GetModified() override { return Edit()->ModifiedAfterEnter(); }
  // The field goes to the binding and the provider before the editor is told that its defaults
  // changed, because the editor then asks the provider again. The value is loaded last, when the
  // editor can already know the field's kind.
  void Bind(TField* AField) {
    Field = AField;
    static_cast<TBlobFieldProvider*>(DefaultValuesProviderObject())->Field = AField;
    DefaultValuesChanged();
    Edit()->SetEditValue(StoredValue());
  }
  TField* Field = nullptr;
};
RTL_DEFINE_CLASS(TBlobFieldBinding)

class TDBBlobEdit : public TcxBlobEdit {
  RTL_CLASS(TDBBlobEdit, TcxBlobEdit)
public:
  using TcxBlobEdit::TcxBlobEdit;
  // Ties this editor to the field binding above, which is what makes the cast in Binding valid.
  TClass GetDataBindingClass() const override { return TBlobFieldBinding::StaticClass(); }
  TBlobFieldBinding* Binding() const { return static_cast<TBlobFieldBinding*>(DataBinding()); }
};
RTL_DEFINE_CLASS(TDBBlobEdit)

class BlobEditDatabaseTest : public BlobEditTest {
protected:
  void SetUp() override {
    BlobEditTest::SetUp();
    Dir = new scratch::Folder("vorn-ui-blob-db");
    const String path = Dir->File("blob.fdb");
    scratch::CreateDatabase(path);
    DB = New<TFIBDatabase>(nullptr);
    scratch::Configure(DB, path);
    TR = New<TFIBTransaction>(nullptr);
    TR->SetDefaultDatabase(DB);
    DB->Open();
    TR->StartTransaction();
    scratch::Exec(DB, TR, "CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, NOTE BLOB SUB_TYPE TEXT, PIC BLOB)");
    // The new table can be used only after the transaction that created it has been committed, so
    // the insert runs in one of its own.
    TR->Commit();
    TR->StartTransaction();
    // PIC is left out and stays null, so the picture editor starts without a value.
    scratch::Exec(DB, TR, "INSERT INTO DOCS (ID, NOTE) VALUES (1, 'первая строка')");
    TR->Commit();
    // Leaves a transaction running for the data sets that the test opens.
    TR->StartTransaction();
  }
  void TearDown() override {
    // The order follows the dependencies: data sets before the transaction and database they use,
    // the cached table information while the database object still exists, and the folder only
    // after the database file is closed.
    for (TpZAZDataSet* ds : DataSets) ds->Free();
    ListTableInfo()->RemoveDatabase(DB);
    if (TR->InTransaction()) TR->Rollback();
    DB->Close();
    TR->Free();
    DB->Free();
    delete Dir;
    BlobEditTest::TearDown();
  }
  TpZAZDataSet* Open() {
    auto* ds = New<TpZAZDataSet>(nullptr);
    // Remembered so that TearDown frees it; the tests never free a data set themselves.
    DataSets.push_back(ds);
    ds->SetDatabase(DB);
    ds->SetTransaction(TR);
    ds->SelectSQL()->SetText("SELECT ID, NOTE, PIC FROM DOCS ORDER BY ID");
    // Both columns are written by one statement, so posting a row stores the memo and the picture
    // together. OLD_ID takes the key as it was read.
    ds->UpdateSQL()->SetText("UPDATE DOCS SET NOTE = ?NOTE, PIC = ?PIC WHERE ID = ?OLD_ID");
    ds->RefreshSQL()->SetText("SELECT ID, NOTE, PIC FROM DOCS WHERE ID = ?OLD_ID");
    ds->Open();
    return ds;
  }
  TDBBlobEdit* MakeEdit(TField* AField) {
    auto* e = New<TDBBlobEdit>(Form);
    e->SetBounds(10, 60, 150, 21);
    e->SetParent(Form);
    // Binding comes after the editor has its parent, and Idle then lets it settle before a test
    // reads its kind or icon.
    e->Binding()->Bind(AField);
    Idle();
    return e;
  }
  // Does for a given editor what OpenWith does for the fixture's own: steps queued first, then
  // focus and F4, then a check that every step has run.
  void OpenEditWith(TcxCustomBlobEdit* AEdit, std::vector<std::function<void()>> steps) {
    for (auto& s : steps) headless::WhenIdle(s);
    AEdit->SetFocus();
    Idle();
    headless::KeyPress(VK_F4);
    Idle();
    EXPECT_EQ(headless::PendingIdleSteps(), 0);
    headless::ClearIdleSteps();
  }

  scratch::Folder* Dir = nullptr;
  TFIBDatabase* DB = nullptr;
  TFIBTransaction* TR = nullptr;
  std::vector<TpZAZDataSet*> DataSets;
};

TEST_F(BlobEditDatabaseTest, TextAndPictureColumnsRoundTripThroughThePopups) {
  TpZAZDataSet* ds = Open();
  TDBBlobEdit* note = MakeEdit(ds->FieldByName("NOTE"));
  // The text column resolves to a memo, shown as its data icon.
  EXPECT_EQ(note->ActiveProperties()->BlobEditKind(), bekMemo);
  EXPECT_EQ(VarToStr(note->EditValue()), String("первая строка"));
  EXPECT_EQ(static_cast<TcxBlobEditViewInfo*>(note->EditViewInfo())->ImageIndex, cxBlobIconMemoNull + 1);
  // With immediate posting, OK hands the popup's value on to the field, so the test can read the
  // field without leaving the editor first.
  note->Properties()->SetImmediatePost(true);
  OpenEditWith(note, {[&] {
                        ASSERT_NE(note->PopupMemo(), nullptr);
                        // The caret starts in front of the text, so it is moved to the end to make
                        // the typed words follow the stored ones.
                        Chord({VK_CONTROL}, VK_END);
                        headless::TypeText(" и вторая");
                      },
                      [&] { ClickButton(note->OKButton()); }});
  // The write has put the row into edit mode through PostData, but nothing is posted yet; the
  // field holds the new text only in the data set.
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->FieldByName("NOTE")->AsString(), String("первая строка и вторая"));

  // The binary column holds pictures; the application names the kind.
  TDBBlobEdit* pic = MakeEdit(ds->FieldByName("PIC"));
  // The column is a plain blob, for which the provider answers code 1, so the automatic kind is
  // raw and would open no popup. The kind is therefore set by hand next.
  EXPECT_EQ(pic->ActiveProperties()->ResolvedBlobEditKind(), bekBlob);
  pic->Properties()->SetBlobEditKind(bekPict);
  pic->Properties()->SetImmediatePost(true);
  EXPECT_TRUE(VarIsNull(pic->EditValue()));
  TBitmap* bmp = BlobMakeBitmap(9, 7, 0x00CC33);
  Clipboard()->Assign(bmp);
  bmp->Free();
  OpenEditWith(pic, {[&] {
                       ASSERT_NE(pic->PopupImage(), nullptr);
                       Chord({VK_SHIFT}, VK_INSERT);
                     },
                     [&] { ClickButton(pic->OKButton()); }});
  const String stored = ds->FieldByName("PIC")->AsString();
  EXPECT_EQ(stored.substr(0, 2), String("BM"));
  ds->Post();
  // Makes the changes permanent while the transaction goes on, so the first data set stays usable
  // and the second can be opened on the same transaction.
  TR->CommitRetaining();

  // A fresh query reads both blobs back.
  TpZAZDataSet* again = Open();
  EXPECT_EQ(again->FieldByName("NOTE")->AsString(), String("первая строка и вторая"));
  const String read = again->FieldByName("PIC")->AsString();
  // The bytes have to come back identical, including the zero bytes inside a bitmap; size and
  // colour are then checked on the decoded picture.
  EXPECT_EQ(read, stored);
  TPicture* picture = New<TPicture>();
  LoadPictureFromValue(picture, TBitmap::StaticClass(), Variant(read));
  EXPECT_EQ(picture->Width(), 9);
  EXPECT_EQ(picture->Height(), 7);
  EXPECT_EQ(picture->Bitmap()->ScanLine(0)[0], 0x00CC33u);
  picture->Free();

  // Cancel on the stored picture changes nothing in the row.
  TDBBlobEdit* view = MakeEdit(again->FieldByName("PIC"));
  view->Properties()->SetBlobEditKind(bekPict);
  OpenEditWith(view, {[&] {
                        ASSERT_NE(view->PopupImage(), nullptr);
                        EXPECT_EQ(view->PopupImage()->Picture()->Width(), 9);
                        Chord({VK_SHIFT}, VK_DELETE);
                      },
                      [&] { ClickButton(view->CancelButton()); }});
  // The picture was deleted only inside the popup. The data set is still browsing, so Cancel did
  // not even begin an edit of the row.
  EXPECT_EQ(again->State(), dsBrowse);
  EXPECT_EQ(again->FieldByName("PIC")->AsString(), stored);
  EXPECT_TRUE(Errors.empty());
}

}  // namespace blob_test
