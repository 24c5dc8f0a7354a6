// The standard dialogs, answered through the headless driver with real input.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "Artifacts.h"
#include "FormsSupport.h"
#include "ScratchFolder.h"
#include "forms/Dialogs.h"
#include "forms/StdCtrls.h"
#include "rtl/Files.h"
#include "winapi/ShlObj.h"
#include "winapi/WinCtrls.h"
#include "winapi/WinGdi.h"
#include "winapi/WinText.h"

namespace {

using namespace ft;

// Each test queues its answers with headless::WhenIdle before it makes the blocking dialog call,
// because that call does not return until the dialog is closed. The queued steps run one at a
// time, in order, whenever the dialog waits for input, so a step sees what the step before it
// caused. Results are copied into locals of the test, since the window is gone once the call
// returns.
class DialogsTest : public FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    InstallDialogs();
    // Boxes without a caption of their own, such as an mtCustom message or a shown exception, take
    // this title, and the tests below expect it there.
    Application->SetTitle("Тест");
  }
  void TearDown() override {
    // The count is read before the queue is cleared. A step left over means that a dialog closed
    // earlier than the script expected, and clearing keeps that step from running in the next
    // test.
    EXPECT_EQ(headless::PendingIdleSteps(), 0) << "a scripted answer was not used";
    headless::ClearIdleSteps();
    FormsTest::TearDown();
  }
  // Answers the next wait: a key on the active window.
  static void AnswerKey(int vk) {
    // The key is captured by value because the step runs after this function has returned.
    headless::WhenIdle([vk] { headless::KeyPress(vk); });
  }
  static void AnswerButton(const char* caption) {
    headless::WhenIdle([caption] { EXPECT_TRUE(headless::ClickButton(headless::ActiveWindow(), caption)) << caption; });
  }
  static String Caption(HWND h) {
    // Window text is UTF-8, so a Cyrillic letter takes two bytes: 255 bytes and the terminator
    // hold about 127 such letters. A longer caption would come back cut.
    char buf[256] = {};
    GetWindowText(h, buf, sizeof(buf));
    return buf;
  }
};

// ---- message boxes -------------------------------------------------------------------------------

TEST_F(DialogsTest, MessageBoxReturnsTheIdOfEveryButtonOfEverySet) {
  // A box type with the buttons it must show, each paired with the ID that both the button and
  // MessageBox must give.
  struct Case {
    UINT type;
    std::vector<std::pair<const char*, int>> buttons;
  };
  const Case cases[] = {
      {MB_OK, {{"OK", IDOK}}},
      {MB_OKCANCEL, {{"OK", IDOK}, {"Отмена", IDCANCEL}}},
      {MB_YESNO, {{"Да", IDYES}, {"Нет", IDNO}}},
      {MB_YESNOCANCEL, {{"Да", IDYES}, {"Нет", IDNO}, {"Отмена", IDCANCEL}}},
      {MB_RETRYCANCEL, {{"Повторить", IDRETRY}, {"Отмена", IDCANCEL}}},
      {MB_ABORTRETRYIGNORE, {{"Прервать", IDABORT}, {"Повторить", IDRETRY}, {"Пропустить", IDIGNORE}}},
  };
  for (const Case& c : cases)
    for (auto [caption, id] : c.buttons) {
      // One box is opened for each button, as a click closes it: MB_YESNOCANCEL is shown three
      // times.
      SCOPED_TRACE(caption);
      String boxCaption;
      int buttonId = 0;
      // The init capture copies the pointer out of the structured binding, which a lambda could
      // not capture directly before C++20. The rest is taken by reference, which holds because
      // MessageBox blocks in this scope until the step has run.
      headless::WhenIdle([&, caption = caption] {
        HWND box = headless::ActiveWindow();
        boxCaption = Caption(box);
        HWND b = headless::FindChild(box, nullptr, caption);
        // A missing button gives -1, which matches none of the expected IDs, so the comparison
        // after the box reports it.
        buttonId = b ? GetDlgCtrlID(b) : -1;
        headless::ClickWindow(b);
      });
      EXPECT_EQ(MessageBox(nullptr, "Текст", "Заголовок", c.type | MB_ICONQUESTION), id);
      EXPECT_EQ(boxCaption, "Заголовок");
      EXPECT_EQ(buttonId, id);  // buttons carry the ID they return
    }
}

TEST_F(DialogsTest, MessageBoxEnterTakesTheDefaultButtonAndEscOnlyCancels) {
  struct Case {
    UINT type;
    int key;
    int expected;
  };
  // Return takes the default button, which MB_DEFBUTTON2 and MB_DEFBUTTON3 move along the row. Esc
  // takes Cancel where the box has one, and in a box with nothing but OK it counts as OK.
  const Case cases[] = {
      {MB_YESNOCANCEL, VK_RETURN, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, VK_RETURN, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, VK_RETURN, IDOK},  // no third button: the first is default
      {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
      {MB_RETRYCANCEL, VK_ESCAPE, IDCANCEL},
      {MB_OK, VK_ESCAPE, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    AnswerKey(c.key);
    EXPECT_EQ(MessageBox(nullptr, "Текст", nullptr, c.type), c.expected);
  }
}

TEST_F(DialogsTest, YesNoBoxIgnoresEscAndTheCloseBox) {
  // Neither set has a Cancel button, so Esc and the close box have no answer to give, and the box
  // has to wait for a real choice.
  for (UINT type : {MB_YESNO, MB_ABORTRETRYIGNORE}) {
    SCOPED_TRACE(type);
    // Starts false and is set only by the third step, so a box that closed on Esc or WM_CLOSE
    // fails the last check.
    bool stillOpen = false;
    AnswerKey(VK_ESCAPE);
    // Posted rather than sent, so the box takes the close request from its own message queue after
    // this step has returned.
    headless::WhenIdle([] { PostMessage(headless::ActiveWindow(), WM_CLOSE, 0, 0); });
    headless::WhenIdle([&] {
      stillOpen = Caption(headless::ActiveWindow()) == "Ошибка";  // the default caption
      headless::ClickButton(headless::ActiveWindow(), type == MB_YESNO ? "Нет" : "Пропустить");
    });
    // The null caption is what makes the box use the default one that the third step looks for.
    EXPECT_EQ(MessageBox(nullptr, "Текст", nullptr, type), type == MB_YESNO ? IDNO : IDIGNORE);
    EXPECT_TRUE(stillOpen);
  }
}

TEST_F(DialogsTest, MessageBoxDisablesTheOwnerAndDrawsItsIcon) {
  TForm* main = New<TForm>(Application, 0);
  main->SetBounds(10, 10, 300, 200);
  main->Show();
  Pump();
  bool ownerDisabled = false;
  uint32_t iconPixel = 0, background = 0;
  headless::WhenIdle([&] {
    // The owner is disabled only while the box is up, so its state has to be read inside the step;
    // after the call the test checks that it is enabled again.
    ownerDisabled = !IsWindowEnabled(main->Handle());
    HWND box = headless::ActiveWindow();
    // Point (28, 28) is 16 pixels into an icon that starts at (12, 12). Point (2, 2) lies outside
    // the icon, so different colours show that something was drawn there.
    iconPixel = headless::Pixel(box, 12 + 16, 12 + 16);  // the icon's centre
    background = headless::Pixel(box, 2, 2);
    headless::KeyPress(VK_RETURN);
  });
  EXPECT_EQ(Application->MessageBox("Удалить проект Новый проект?", "Подтверждение", MB_YESNO | MB_ICONERROR), IDYES);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_NE(iconPixel, background);
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  main->Free();
}

TEST_F(DialogsTest, MessageBoxWithoutFormsReturnsZero) {
  // With no handler there is nothing to show a box, so the call returns 0 without waiting, and no
  // answer may be queued. SetUp calls InstallDialogs again for the next test of this fixture.
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_OK), 0);
}

TEST_F(DialogsTest, ShowExceptionShowsTheMessageInAStopBox) {
  String caption, text;
  headless::WhenIdle([&] {
    caption = Caption(headless::ActiveWindow());
    // The text sits in a component named "Message" on the active form. If it is not found, the
    // text stays empty and the comparison below fails.
    if (auto* label = static_cast<TControl*>(Screen->ActiveForm()->FindComponent("Message"))) text = label->Caption();
    headless::KeyPress(VK_RETURN);
  });
  // The message has no closing full stop. ShowException adds one, so "DB.GDB" is shown as
  // "DB.GDB.", and LastExceptionMessage returns the text with the stop as well.
  Exception e("Не найдена база данных DB.GDB");
  Application->ShowException(&e);
  EXPECT_EQ(caption, "Тест");
  EXPECT_EQ(text, "Не найдена база данных DB.GDB.");
  EXPECT_EQ(Application->LastExceptionMessage(), "Не найдена база данных DB.GDB.");
}

// ---- MessageDlg ----------------------------------------------------------------------------------

TEST_F(DialogsTest, MessageDlgCaptionsByTypeAndResults) {
  // One MessageDlg call: when click is set the button with that caption is pressed, otherwise key
  // is sent to the box.
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* click;  // nullptr: press the key
    int key;
    int32_t expected;
    const char* caption;
  };
  const Case cases[] = {
      {mtConfirmation, mbYesNo, "Да", 0, mrYes, "Подтверждение"},
      {mtConfirmation, mbYesNo, nullptr, VK_ESCAPE, mrNo, "Подтверждение"},  // No is the cancel button
      {mtConfirmation, mbYesNo, nullptr, VK_RETURN, mrYes, "Подтверждение"},
      {mtWarning, mbOKCancel, nullptr, VK_ESCAPE, mrCancel, "Предупреждение"},
      {mtError, TMsgDlgButtons{mbOK}, nullptr, VK_RETURN, mrOk, "Ошибка"},
      {mtInformation, mbYesAllNoAllCancel, "Да для всех", 0, mrYesToAll, "Информация"},
      {mtInformation, mbYesAllNoAllCancel, "Нет для всех", 0, mrNoToAll, "Информация"},
      {mtCustom, mbAbortIgnore, "Пропустить", 0, mrIgnore, "Тест"},  // the application's title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    String caption;
    headless::WhenIdle([&] {
      // The caption is read before the answer is given, because the answer destroys the window.
      caption = Caption(headless::ActiveWindow());
      if (c.click)
        EXPECT_TRUE(headless::ClickButton(headless::ActiveWindow(), c.click));
      else
        headless::KeyPress(c.key);
    });
    EXPECT_EQ(MessageDlg("Текст", c.type, c.buttons, 0), c.expected);
    EXPECT_EQ(caption, c.caption);
  }
}

TEST_F(DialogsTest, MessageDialogIsSizedToItsText) {
  // CreateMessageDialog only builds the form and does not run it, so no answer is queued, and the
  // test frees both forms itself.
  TForm* shortForm = CreateMessageDialog("Коротко", mtInformation, TMsgDlgButtons{mbOK});
  String longText;
  // Sixty copies of an 18-character phrase make 1080 characters, so the text has to wrap for the
  // form to stay within the screen; the line break then adds one more line.
  for (int i = 0; i < 60; ++i) longText += "Длинное сообщение ";
  TForm* longForm = CreateMessageDialog(longText + "\nвторая строка", mtInformation, TMsgDlgButtons{mbOK});
  EXPECT_GT(longForm->Width(), shortForm->Width());
  EXPECT_GT(longForm->Height(), shortForm->Height());
  EXPECT_LE(longForm->Width(), Screen->Width());
  // The text and the buttons fit inside, the buttons below the text.
  for (TForm* f : {shortForm, longForm}) {
    auto* label = static_cast<TControl*>(f->FindComponent("Message"));
    ASSERT_NE(label, nullptr);
    TControl* button = nullptr;
    // The loop keeps the last button it meets, which is the only one here, as both forms were made
    // with mbOK alone.
    for (int i = 0; i < f->ControlCount(); ++i)
      if (f->Controls(i)->InheritsFrom(TButton::StaticClass())) button = f->Controls(i);
    ASSERT_NE(button, nullptr);
    EXPECT_LE(label->Left() + label->Width(), f->ClientWidth());
    // The button may start right under the label but not overlap it. A label at top 10 with height
    // 20 covers rows 10 to 29, so a button at 30 passes, as 30 > 29.
    EXPECT_GT(button->Top(), label->Top() + label->Height() - 1);
    EXPECT_LE(button->Top() + button->Height(), f->ClientHeight());
  }
  shortForm->Free();
  longForm->Free();
}

// The width of a title in the caption font, its height scaled by `scale`.
int CaptionTextWidth(const String& title, double scale) {
  NONCLIENTMETRICS ncm{};
  // The structure's size has to be filled in before the call, as SystemParametersInfo uses it to
  // tell which layout the caller has.
  ncm.cbSize = sizeof ncm;
  EXPECT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  LOGFONT lf = ncm.lfCaptionFont;
  // Scaling keeps the sign, which matters because a negative height means character height and a
  // positive one cell height. The cast drops the fraction: -16 at 1.4 gives -22.4, stored as -22.
  lf.lfHeight = static_cast<LONG>(lf.lfHeight * scale);
  HFONT font = CreateFontIndirect(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT draws nothing and only stretches r to the text. DT_NOPREFIX counts an ampersand as
  // a character instead of an underline mark.
  DrawText(dc, title.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // The old font goes back first, because a font still selected into a device context must not be
  // deleted.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return r.right - r.left;
}

// A window manager draws the box's title in its own font, up to about 1.4 times as large as the caption
// font, beside up to four buttons and icons: a short box is wide enough for that title to show whole,
// through every way a box is made, and follows the caption font. A title too long for the screen leaves
// the box no wider than the screen.
TEST_F(DialogsTest, AShortBoxIsAsWideAsItsTitleNeedsUnderAWindowManager) {
  struct Case {
    const char* name;
    TMsgDlgType type;  // mtCustom with a null caption below: the window system's MessageBox
    TMsgDlgButtons buttons;
    const char* text;
    const char* title;      // the application's title for mtCustom, the caption of a MessageBox
    LONG captionHeight;     // 0: the caption font as it is
  };
  const Case cases[] = {
      {"warning", mtWarning, TMsgDlgButtons{mbOK}, "нет-такой\nПапка не найдена.", nullptr, 0},
      {"question", mtConfirmation, mbYesNo, "Удалить?", nullptr, 0},
      {"plain", mtCustom, TMsgDlgButtons{mbOK}, "Готово.", "Резервное копирование баз данных", 0},
      {"window-system", mtCustom, TMsgDlgButtons{}, "Нет.", "Сохранение отчета", 0},
      {"larger-caption-font", mtWarning, TMsgDlgButtons{mbOK}, "Нет.", nullptr, -16},
  };
  // The metrics are a setting shared beyond this test, so they are kept here and put back after
  // the loop.
  NONCLIENTMETRICS original{};
  original.cbSize = sizeof original;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof original, &original, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the saved metrics, so a caption height set for one case does not carry
    // over into the next.
    NONCLIENTMETRICS ncm = original;
    if (c.captionHeight != 0) ncm.lfCaptionFont.lfHeight = c.captionHeight;
    ASSERT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    RECT client{}, window{};
    String title;
    // Called only from inside a step, while the box is the active window; client, window and title
    // keep the values after it closes.
    auto measure = [&] {
      const HWND box = headless::ActiveWindow();
      title = Caption(box);
      GetClientRect(box, &client);
      GetWindowRect(box, &window);
    };
    // The empty button set is what selects the window system's MessageBox. The "plain" case is
    // mtCustom too, but it has mbOK and goes through MessageDlg.
    if (c.type == mtCustom && c.buttons.Empty()) {
      headless::WhenIdle([&] {
        measure();
        headless::KeyPress(VK_RETURN);
      });
      EXPECT_EQ(MessageBox(nullptr, c.text, c.title, MB_OK | MB_ICONEXCLAMATION), IDOK);
    } else {
      // For mtCustom the caption is the application's title, so the title has to be set before the
      // box is made. The other types bring their own caption and leave c.title null.
      if (c.title) Application->SetTitle(c.title);
      headless::WhenIdle([&] {
        measure();
        EXPECT_TRUE(headless::SavePng(headless::ActiveWindow(),
                                      ArtifactPath(std::string("dialogs-title-") + c.name + ".png").c_str()));
        // A box with OK is closed by Return. The yes/no question has no OK and is closed by Esc,
        // which answers No; the result is not looked at, only the size.
        headless::KeyPress(c.buttons.Contains(mbOK) ? VK_RETURN : VK_ESCAPE);
      });
      MessageDlg(c.text, c.type, c.buttons, 0);
    }
    // An empty title would reduce the needed width to the four buttons alone and let the check
    // below pass for the wrong reason.
    ASSERT_FALSE(title.empty());
    // The width needed is the title at 1.4 times its size plus four caption buttons. If the
    // enlarged title measures 140 pixels and SM_CXSIZE is 18, the client area must be at least 140
    // + 72 = 212 wide.
    const int manager = CaptionTextWidth(title, 1.4) + 4 * GetSystemMetrics(SM_CXSIZE);
    EXPECT_GE(client.right, manager) << title.c_str();
    EXPECT_LE(window.right - window.left, Screen->Width());
  }
  ASSERT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof original, &original, 0));
  // The title grows until it measures at least 1200 pixels in the unscaled caption font. The
  // mtCustom box then takes it as its caption, and its width must stop at the screen's.
  String longTitle;
  while (CaptionTextWidth(longTitle, 1.0) < 1200) longTitle += "Очень длинный заголовок ";
  Application->SetTitle(longTitle);
  TForm* box = CreateMessageDialog("Коротко", mtCustom, TMsgDlgButtons{mbOK});
  EXPECT_LE(box->Width(), Screen->Width());
  box->Free();
}

TEST_F(DialogsTest, ShowMessageClosesOnEnterAndShowsAtItsPosition) {
  RECT r{};
  headless::WhenIdle([&] {
    GetWindowRect(headless::ActiveWindow(), &r);
    headless::KeyPress(VK_RETURN);
  });
  // The counter runs on across calls, so the test compares with the value before the first message
  // rather than with zero.
  int beeps = headless::BeepCount();
  ShowMessagePos("Пароль успешно изменен!", 40, 50);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(headless::BeepCount(), beeps);  // a plain message is silent, a warning is not
  AnswerKey(VK_RETURN);
  MessageDlg("Внимание", mtWarning, TMsgDlgButtons{mbOK}, 0);
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
}

}  // namespace

namespace {

// A temporary folder with a few files and sub-folders, removed afterwards.
class FileDialogsTest : public DialogsTest {
protected:
  void SetUp() override {
    // The base fixture comes first, because the folder's contents below are made with the runtime
    // it sets up, and TearDown undoes the steps in the opposite order.
    DialogsTest::SetUp();
    Scratch = std::make_unique<scratch::Folder>("vorn-dialogs");
    Dir = Scratch->Path();
    // Each stream is a temporary that is closed at the end of its statement, so the files are
    // complete on disk before a dialog lists them.
    for (const char* f : {"a.txt", "b.txt", "c.log", "Отчёт.txt"}) std::ofstream(Dir + "/" + f) << "x";
    CreateDir(Dir + "/sub");
    CreateDir(Dir + "/Папка");
    // An accepted file dialog moves the current directory into the chosen folder, so the one in
    // force before the test is kept.
    SavedCwd = GetCurrentDir();
  }
  void TearDown() override {
    // The process leaves the scratch folder before it is removed; otherwise the current directory
    // of later tests would be a folder that no longer exists.
    SetCurrentDir(SavedCwd);
    Scratch.reset();
    DialogsTest::TearDown();
  }
  // The control is looked up in whatever window is active at the moment of the call. It therefore
  // belongs inside a step, and while a message box is on top it searches that box, not the file
  // dialog.
  static HWND Ctl(int id) { return headless::FindChildById(headless::ActiveWindow(), id); }
  static std::vector<String> ListItems(HWND list) {
    std::vector<String> out;
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      // LB_GETTEXT is given no buffer size, so an entry has to fit in 511 bytes plus the
      // terminator. Names with many escaped bytes grow fourfold in the list.
      char buf[512] = {};
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  }
  // Typing and Return happen in one step, so a single call answers one wait. The name is captured
  // by value, which lets callers pass a temporary string.
  static void TypeName(const String& name) {
    headless::WhenIdle([name] {
      headless::TypeInto(Ctl(idDlgFileName), name.c_str());
      headless::KeyPress(VK_RETURN);
    });
  }
  std::unique_ptr<scratch::Folder> Scratch;
  // Held without a trailing separator, so tests add "/" themselves when they build an expected
  // path.
  String Dir;
  String SavedCwd;
};

TEST_F(FileDialogsTest, OpenPicksAFileByTypingOrByDoubleClick) {
  TOpenDialog* d = New<TOpenDialog>(Application);
  d->SetInitialDir(Dir);
  TypeName("b.txt");
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), Dir + "/b.txt");
  ASSERT_EQ(d->Files()->Count(), 1);
  EXPECT_EQ(d->Files()->Strings(0), Dir + "/b.txt");

  std::vector<String> shown;
  // The same dialog is run again. The double click both selects and accepts, so no step for the
  // "Открыть" button follows.
  headless::WhenIdle([&] {
    shown = ListItems(Ctl(idDlgFileList));
    EXPECT_TRUE(headless::ClickListBoxItem(Ctl(idDlgFileList), "Отчёт.txt", true));
  });
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), Dir + "/Отчёт.txt");
  // Files only, sorted; the folders are in the tree.
  EXPECT_EQ(shown, (std::vector<String>{"a.txt", "b.txt", "c.log", "Отчёт.txt"}));

  // Cancelling makes Execute return false and leaves FileName as the previous successful run set
  // it.
  headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(d->FileName(), Dir + "/Отчёт.txt");
  d->Free();
}

// A name outside UTF-8, one with a control character (an escape sequence a terminal would obey) and one
// whose backslash would read as an escape are listed as every view writes names, and a name picked from
// the list (or typed as the list shows it) is the file itself.
TEST_F(FileDialogsTest, NamesOutsideUtf8AndControlCharactersAreListedInTheOneSpellingAndPickTheirFile) {
  // The third name holds a real backslash followed by x41. If its text were written unescaped,
  // reading it back would give "aA.txt", a different file.
  const String odd[] = {"x\xFF.txt", "ctl\x1B[31mred\tTab.txt", "a\\x41.txt", "\xCF\xE0\xEF\xEA\xE0.txt"};
  for (const String& f : odd) std::ofstream(Dir + "/" + f) << "x";
  std::vector<String> expected = {"a.txt", "b.txt", "c.log", "Отчёт.txt"};
  for (const String& f : odd) expected.push_back(f);
  // The order of the list stays the files' own.
  std::vector<String> byName;
  for (const String& f : expected) byName.push_back(f);
  // The sort runs on the raw names and the spelling is applied afterwards. Sorting the escaped
  // texts could give another order, because a backslash would be compared in place of the real
  // byte.
  std::sort(byName.begin(), byName.end(), [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
  std::vector<String> shownExpected;
  for (const String& f : byName) shownExpected.push_back(FileNameText(f));
  // These three spellings are written out by hand because the other expectations are computed with
  // FileNameText itself and would follow any change in it. A byte becomes \x and two hex digits,
  // and the backslash is written \x5C so that an escape can be told from a name that merely looks
  // like one.
  EXPECT_EQ(FileNameText(odd[0]), "x\\xFF.txt");
  EXPECT_EQ(FileNameText(odd[1]), "ctl\\x1B[31mred\\x09Tab.txt");
  EXPECT_EQ(FileNameText(odd[2]), "a\\x5Cx41.txt");

  for (const String& f : odd) {
    SCOPED_TRACE(FileNameText(f));
    // Opened by a click on its line and "Открыть".
    TOpenDialog* open = New<TOpenDialog>(Application);
    open->SetInitialDir(Dir);
    std::vector<String> shown;
    String nameField;
    headless::WhenIdle([&] {
      shown = ListItems(Ctl(idDlgFileList));
      EXPECT_TRUE(headless::ClickListBoxItem(Ctl(idDlgFileList), FileNameText(f).c_str()));
    });
    // A separate step, so that the click on the line has been handled and the name field filled in
    // before it is read.
    headless::WhenIdle([&] {
      char buf[512] = {};
      GetWindowText(Ctl(idDlgFileName), buf, sizeof(buf));
      nameField = buf;
      headless::ClickButton(headless::ActiveWindow(), "Открыть");
    });
    EXPECT_TRUE(open->Execute());
    EXPECT_EQ(shown, shownExpected);
    EXPECT_EQ(nameField, FileNameText(f));
    EXPECT_EQ(open->FileName(), Dir + "/" + f);
    open->Free();

    // Saved over by a double click: the question names it as the list does, and the answer "Да" gives the
    // file itself.
    TSaveDialog* save = New<TSaveDialog>(Application);
    save->SetInitialDir(Dir);
    save->SetOptions(TOpenOptions{ofOverwritePrompt});
    String question;
    headless::WhenIdle([&] { EXPECT_TRUE(headless::ClickListBoxItem(Ctl(idDlgFileList), FileNameText(f).c_str(), true)); });
    // The double click brings up the overwrite question, so at the next wait the active form is
    // the question box and no longer the save dialog.
    headless::WhenIdle([&] {
      TCustomForm* box = Screen->ActiveForm();
      // With no box or no label the question stays empty, and the comparison after Execute fails
      // instead of the step crashing.
      auto* label = box ? dynamic_cast<TLabel*>(box->FindComponent("Message")) : nullptr;
      question = label ? label->Caption() : String();
      headless::ClickButton(headless::ActiveWindow(), "Да");
    });
    EXPECT_TRUE(save->Execute());
    EXPECT_EQ(question, FileNameText(Dir + "/" + f) + " уже существует.\nЗаменить?");
    EXPECT_EQ(save->FileName(), Dir + "/" + f);
    save->Free();

    // Typed as the list shows it: the same file.
    TOpenDialog* typed = New<TOpenDialog>(Application);
    typed->SetInitialDir(Dir);
    // With ofFileMustExist the dialog accepts the typed text only if it is turned back into the
    // real name; the escaped spelling itself names no file here.
    typed->SetOptions(TOpenOptions{ofFileMustExist});
    TypeName(FileNameText(f));
    EXPECT_TRUE(typed->Execute());
    EXPECT_EQ(typed->FileName(), Dir + "/" + f);
    typed->Free();
  }
}

// A name that begins with a blank or holds a quote is the file's own, picked from the list, saved over or
// typed as the list shows it; beside each lies the file a careless reading would name instead, which must
// not be the one given back. Only a text that is a list of quoted names is read as several.
TEST_F(FileDialogsTest, NamesWithALeadingBlankOrAQuoteGiveTheirOwnFile) {
  const String odd[] = {" lead.txt", "\"quoted\".txt", "q\"uote.txt", "trail.txt ", "\"whole.txt\""};
  for (const String& f : odd) std::ofstream(Dir + "/" + f) << "x";
  // Each decoy is what a wrong reading would produce: trimming " lead.txt" gives "lead.txt",
  // dropping the quotes gives "quoted.txt" and "whole.txt", and splitting q"uote.txt at the quote
  // gives "q" and "uote.txt". As these files exist, a wrong name would be accepted and only the
  // FileName check would show it.
  for (const char* other : {"lead.txt", "quoted.txt", "uote.txt", "q", "trail.txt", "whole.txt"})
    std::ofstream(Dir + "/" + other) << "other";
  for (const String& f : odd) {
    // The brackets make a leading or trailing blank visible in a failure message.
    SCOPED_TRACE("[" + f + "]");
    TOpenDialog* open = New<TOpenDialog>(Application);
    open->SetInitialDir(Dir);
    headless::WhenIdle([&] { EXPECT_TRUE(headless::ClickListBoxItem(Ctl(idDlgFileList), f.c_str())); });
    headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "Открыть"); });
    EXPECT_TRUE(open->Execute());
    EXPECT_EQ(open->FileName(), Dir + "/" + f);
    open->Free();

    TSaveDialog* save = New<TSaveDialog>(Application);
    save->SetInitialDir(Dir);
    // A default extension is set so that the test also shows it is not added to names that end in
    // a blank or a quote after "txt".
    save->SetDefaultExt("*.txt");
    save->SetOptions(TOpenOptions{ofOverwritePrompt});
    headless::WhenIdle([&] { EXPECT_TRUE(headless::ClickListBoxItem(Ctl(idDlgFileList), f.c_str(), true)); });
    headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "Да"); });
    EXPECT_TRUE(save->Execute());
    EXPECT_EQ(save->FileName(), Dir + "/" + f);
    save->Free();

    TOpenDialog* typed = New<TOpenDialog>(Application);
    typed->SetInitialDir(Dir);
    typed->SetOptions(TOpenOptions{ofFileMustExist});
    TypeName(f);
    EXPECT_TRUE(typed->Execute());
    EXPECT_EQ(typed->FileName(), Dir + "/" + f);
    typed->Free();
  }

  // Several chosen in the list: each its own file, quotes and blanks and all.
  TOpenDialog* multi = New<TOpenDialog>(Application);
  multi->SetInitialDir(Dir);
  multi->SetOptions(TOpenOptions{ofAllowMultiSelect});
  headless::WhenIdle([&] { headless::ClickListBoxItem(Ctl(idDlgFileList), odd[0].c_str()); });
  // Ctrl is held around the click so that the second line is added to the selection instead of
  // replacing the first.
  headless::WhenIdle([&] {
    headless::KeyDown(VK_CONTROL);
    headless::ClickListBoxItem(Ctl(idDlgFileList), odd[2].c_str());
    headless::KeyUp(VK_CONTROL);
  });
  headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "Открыть"); });
  EXPECT_TRUE(multi->Execute());
  ASSERT_EQ(multi->Files()->Count(), 2);
  std::vector<String> chosen = {multi->Files()->Strings(0), multi->Files()->Strings(1)};
  // Both lists are sorted because this check is about which files are returned, not about their
  // order.
  std::sort(chosen.begin(), chosen.end());
  std::vector<String> expected = {Dir + "/" + odd[0], Dir + "/" + odd[2]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(chosen, expected);

  // A typed list of quoted names is several names.
  TypeName("\"a.txt\" \"c.log\"");
  EXPECT_TRUE(multi->Execute());
  ASSERT_EQ(multi->Files()->Count(), 2);
  EXPECT_EQ(multi->Files()->Strings(0), Dir + "/a.txt");
  EXPECT_EQ(multi->Files()->Strings(1), Dir + "/c.log");
  multi->Free();
}

// Without a filter the list holds every file, and "Тип файлов:" says so instead of standing empty; the
// default extension still completes a typed name.
TEST_F(FileDialogsTest, WithoutAFilterTheTypeBoxNamesEveryFile) {
  TSaveDialog* d = New<TSaveDialog>(Application);
  d->SetInitialDir(Dir);
  d->SetDefaultExt("*.txt");
  std::vector<String> listed;
  String shown;
  // Both start at -1, a value the checks do not accept, so they fail if the step never ran.
  LRESULT count = -1, chosen = -1;
  BOOL enabled = FALSE;
  // This step only reads and leaves the dialog open; the name typed by the next step closes it.
  headless::WhenIdle([&] {
    HWND combo = Ctl(idDlgFilterCombo);
    listed = ListItems(Ctl(idDlgFileList));
    count = SendMessage(combo, CB_GETCOUNT, 0, 0);
    chosen = SendMessage(combo, CB_GETCURSEL, 0, 0);
    char text[64] = {};
    // Without a selection there is no text to ask for, and shown then stays empty.
    if (chosen >= 0) SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(text));
    shown = text;
    enabled = IsWindowEnabled(combo);
  });
  TypeName("отчет");
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(shown, "Все файлы (*)");
  EXPECT_TRUE(enabled);
  EXPECT_EQ(listed, (std::vector<String>{"a.txt", "b.txt", "c.log", "Отчёт.txt"}));
  EXPECT_EQ(d->FileName(), Dir + "/отчет.txt");
  d->Free();
}

TEST_F(FileDialogsTest, FilterTypeChangesTheListAndIsKeptOnSuccess) {
  TOpenDialog* d = New<TOpenDialog>(Application);
  d->SetInitialDir(Dir);
  // The filter is a row of name and mask pairs split by "|", and one mask may hold several
  // patterns split by ";". FilterIndex counts the pairs from 1, so "Журналы" is 2.
  d->SetFilter("Текст|*.txt|Журналы|*.log;*.LOG|Все|*.*");
  std::vector<String> first, second;
  headless::WhenIdle([&] {
    first = ListItems(Ctl(idDlgFileList));
    EXPECT_TRUE(headless::SelectComboItem(Ctl(idDlgFilterCombo), "Журналы"));
  });
  // The list is read in a new step, after the choice in the combo box has refilled it.
  headless::WhenIdle([&] {
    second = ListItems(Ctl(idDlgFileList));
    EXPECT_TRUE(headless::ClickListBoxItem(Ctl(idDlgFileList), "c.log"));
  });
  headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "Открыть"); });
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(first, (std::vector<String>{"a.txt", "b.txt", "Отчёт.txt"}));
  EXPECT_EQ(second, (std::vector<String>{"c.log"}));
  EXPECT_EQ(d->FileName(), Dir + "/c.log");
  EXPECT_EQ(d->FilterIndex(), 2);
  // A typed mask filters the list too.
  std::vector<String> masked;
  // The question mark stands for exactly one character, so "Отчёт.txt" drops out. FilterIndex is
  // still 2, the log files, so the .txt names in the list show that a typed mask takes the
  // filter's place. The dialog stays open and needs the Esc that follows.
  TypeName("?.txt");
  headless::WhenIdle([&] {
    masked = ListItems(Ctl(idDlgFileList));
    headless::KeyPress(VK_ESCAPE);
  });
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(masked, (std::vector<String>{"a.txt", "b.txt"}));
  d->Free();
}

TEST_F(FileDialogsTest, SaveAppendsTheDefaultExtensionOnlyToNamesWithoutOne) {
  struct Case {
    const char* defaultExt;
    const char* typed;
    const char* expected;
  };
  // "txt", "*.txt" and ".gbk" all lead to a single dot before the extension. A typed name that has
  // an extension keeps it, and an empty default adds nothing.
  const Case cases[] = {{"txt", "new", "new.txt"},
                        {"*.txt", "new", "new.txt"},
                        {".gbk", "new", "new.gbk"},
                        {"txt", "new.log", "new.log"},
                        {"", "new", "new"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultExt);
    TSaveDialog* d = New<TSaveDialog>(Application);
    d->SetInitialDir(Dir);
    d->SetDefaultExt(c.defaultExt);
    TypeName(c.typed);
    EXPECT_TRUE(d->Execute());
    EXPECT_EQ(d->FileName(), Dir + "/" + c.expected);
    d->Free();
  }
}

TEST_F(FileDialogsTest, OverwritePromptAnsweredNoKeepsTheDialogOpen) {
  TSaveDialog* d = New<TSaveDialog>(Application);
  d->SetInitialDir(Dir);
  d->SetOptions(TOpenOptions{ofOverwritePrompt});
  String question, afterNo;
  // Five waits in order: the name, the question answered No, a look at the dialog that is active
  // again, the same name once more, and the question answered Yes.
  TypeName("a.txt");
  headless::WhenIdle([&] {
    question = Caption(headless::ActiveWindow());
    headless::ClickButton(headless::ActiveWindow(), "Нет");
  });
  headless::WhenIdle([&] { afterNo = Caption(headless::ActiveWindow()); });
  TypeName("a.txt");
  headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "Да"); });
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(question, "Предупреждение");
  EXPECT_EQ(afterNo, "Сохранить как");
  EXPECT_EQ(d->FileName(), Dir + "/a.txt");
  d->Free();
}

TEST_F(FileDialogsTest, FileMustExistRefusesAMissingFile) {
  TOpenDialog* d = New<TOpenDialog>(Application);
  d->SetInitialDir(Dir);
  d->SetOptions(TOpenOptions{ofFileMustExist});
  String warning;
  TypeName("missing.txt");
  headless::WhenIdle([&] {
    warning = Caption(headless::ActiveWindow());
    headless::KeyPress(VK_RETURN);
  });
  // Return in the step before closed only the warning, so the file dialog is waiting again and has
  // to be cancelled for Execute to return.
  headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(warning, "Предупреждение");
  d->Free();
}

TEST_F(FileDialogsTest, MultiSelectReturnsEveryChosenFile) {
  TOpenDialog* d = New<TOpenDialog>(Application);
  d->SetInitialDir(Dir);
  d->SetOptions(TOpenOptions{ofAllowMultiSelect});
  headless::WhenIdle([] { headless::ClickListBoxItem(Ctl(idDlgFileList), "a.txt"); });
  headless::WhenIdle([] {
    headless::KeyDown(VK_CONTROL);
    headless::ClickListBoxItem(Ctl(idDlgFileList), "c.log");
    headless::KeyUp(VK_CONTROL);
  });
  headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "Открыть"); });
  EXPECT_TRUE(d->Execute());
  ASSERT_EQ(d->Files()->Count(), 2);
  EXPECT_EQ(d->Files()->Strings(0), Dir + "/a.txt");
  EXPECT_EQ(d->Files()->Strings(1), Dir + "/c.log");
  // With several files chosen, FileName is the first entry of Files.
  EXPECT_EQ(d->FileName(), Dir + "/a.txt");
  d->Free();
}

TEST_F(FileDialogsTest, FoldersOpenFromTheTreeOrByTypedNameAndTheCurrentDirectoryFollows) {
  TSaveDialog* d = New<TSaveDialog>(Application);
  d->SetInitialDir(Dir);
  String path;
  headless::WhenIdle([] { EXPECT_TRUE(headless::ClickTreeItem(Ctl(idDlgFolderTree), "Папка")); });
  // The click on the tree has opened the folder by this wait, so the path field can be read.
  headless::WhenIdle([&] {
    char buf[512] = {};
    GetWindowText(Ctl(idDlgFolderPath), buf, sizeof(buf));
    path = buf;
  });
  // Taken relative to the folder listed now: "../sub" from Dir/Папка is Dir/sub, which is why the
  // x.txt typed next is expected there.
  TypeName("../sub");  // a typed folder opens instead of closing the dialog
  TypeName("x.txt");
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(path, Dir + "/Папка");
  EXPECT_EQ(d->FileName(), Dir + "/sub/x.txt");
  EXPECT_EQ(GetCurrentDir(), Dir + "/sub");

  // The first run left the current directory in Dir/sub. It is moved back so that the check after
  // the second run can tell whether ofNoChangeDir held.
  SetCurrentDir(SavedCwd);
  d->SetOptions(TOpenOptions{ofNoChangeDir});
  TypeName("y.txt");
  EXPECT_TRUE(d->Execute());
  // The second run started again in InitialDir, not in the Dir/sub that the first run ended in.
  EXPECT_EQ(d->FileName(), Dir + "/y.txt");
  EXPECT_EQ(GetCurrentDir(), SavedCwd);
  d->Free();
}

// A folder typed in "Папка:" is where Return goes: the dialog lists it, and the Return that follows saves
// (or opens) there, never in the folder shown before. A relative name is taken in the folder listed; an
// unknown folder is said in Russian and stays typed, and nothing is chosen meanwhile.
TEST_F(FileDialogsTest, AFolderTypedInTheFolderFieldIsListedAndChosenIn) {
  // This file exists only in the subfolder, so seeing it alone in the list proves that the dialog
  // moved there.
  std::ofstream(Dir + "/sub/в-папке.txt") << "x";
  struct Case {
    const char* name;
    bool save;
    const char* typed;  // in "Папка:"; "$" stands for the test's folder
    const char* listed;  // the folder listed after the Return ("$" as above)
    const char* file;    // the file the next Return chooses
  };
  const Case cases[] = {
      {"save, a full path", true, "$/sub", "$/sub", "$/sub/отчет.txt"},
      {"save, a relative name", true, "Папка", "$/Папка", "$/Папка/отчет.txt"},
      {"save, a trailing separator", true, "$/sub/", "$/sub", "$/sub/отчет.txt"},
      {"open, a full path", false, "$/sub", "$/sub", "$/sub/в-папке.txt"},
  };
  auto at = [&](const char* text) {
    String t = text;
    // Only a leading "$" is replaced: "$/sub" becomes Dir + "/sub", while "Папка" is left as it is
    // and reaches the dialog as a relative name.
    if (!t.empty() && t[0] == '$') t = Dir + t.substr(1);
    return t;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOpenDialog* d = c.save ? New<TSaveDialog>(Application) : New<TOpenDialog>(Application);
    d->SetInitialDir(Dir);
    // The name is filled in beforehand, so once the folder is listed a bare Return is enough to
    // choose the file.
    d->SetFileName(c.save ? "отчет.txt" : "в-папке.txt");
    String path;
    std::vector<String> files;
    headless::WhenIdle([&] {
      headless::TypeInto(Ctl(idDlgFolderPath), at(c.typed).c_str());
      headless::KeyPress(VK_RETURN);
    });
    headless::WhenIdle([&] {
      char buf[512] = {};
      GetWindowText(Ctl(idDlgFolderPath), buf, sizeof(buf));
      path = buf;
      files = ListItems(Ctl(idDlgFileList));
      headless::KeyPress(VK_RETURN);
    });
    EXPECT_TRUE(d->Execute());
    EXPECT_EQ(path, at(c.listed));
    // Compared as a std::string, because == on two char pointers would compare addresses. Only the
    // cases that end in "sub" have a file to look for.
    if (std::string(c.listed) == "$/sub") {
      EXPECT_EQ(files, std::vector<String>{"в-папке.txt"});
    }
    EXPECT_EQ(d->FileName(), at(c.file));
    d->Free();
  }

  // An unknown folder: said, and nothing chosen; the name typed stays for a correction.
  TSaveDialog* d = New<TSaveDialog>(Application);
  d->SetInitialDir(Dir);
  d->SetFileName("отчет.txt");
  String caption, message, typedAfter;
  std::vector<String> filesAfter;
  // Three waits: the unknown folder with Return, the warning closed with Return, and then a look
  // at the unchanged dialog before Esc cancels it.
  headless::WhenIdle([&] {
    headless::TypeInto(Ctl(idDlgFolderPath), "нет-такой");
    headless::KeyPress(VK_RETURN);
  });
  headless::WhenIdle([&] {
    caption = Caption(headless::ActiveWindow());
    TCustomForm* box = Screen->ActiveForm();
    auto* label = box ? dynamic_cast<TLabel*>(box->FindComponent("Message")) : nullptr;
    message = label ? label->Caption() : String();
    headless::KeyPress(VK_RETURN);
  });
  headless::WhenIdle([&] {
    char buf[512] = {};
    GetWindowText(Ctl(idDlgFolderPath), buf, sizeof(buf));
    typedAfter = buf;
    filesAfter = ListItems(Ctl(idDlgFileList));
    headless::KeyPress(VK_ESCAPE);
  });
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(caption, "Предупреждение");
  EXPECT_EQ(message, "нет-такой\nПапка не найдена.");
  EXPECT_EQ(typedAfter, "нет-такой");
  EXPECT_EQ(filesAfter, (std::vector<String>{"a.txt", "b.txt", "c.log", "Отчёт.txt"}));
  EXPECT_FALSE(FileExists(Dir + "/отчет.txt"));
  d->Free();
}

TEST_F(FileDialogsTest, ResizingTheDialogGrowsTheFileList) {
  TOpenDialog* d = New<TOpenDialog>(Application);
  d->SetInitialDir(Dir);
  RECT before{}, after{}, okBefore{}, okAfter{};
  headless::WhenIdle([&] {
    HWND dlg = headless::ActiveWindow();
    GetWindowRect(Ctl(idDlgFileList), &before);
    GetWindowRect(headless::FindChildById(dlg, IDOK), &okBefore);
    RECT w{};
    GetWindowRect(dlg, &w);
    // SWP_NOMOVE makes the call ignore the 0, 0 position, so only the size changes, by 100 and 50
    // pixels. The new positions are measured at the next wait, when the layout has followed.
    SetWindowPos(dlg, nullptr, 0, 0, w.right - w.left + 100, w.bottom - w.top + 50, SWP_NOMOVE | SWP_NOZORDER);
  });
  headless::WhenIdle([&] {
    GetWindowRect(Ctl(idDlgFileList), &after);
    GetWindowRect(headless::FindChildById(headless::ActiveWindow(), IDOK), &okAfter);
    headless::KeyPress(VK_ESCAPE);
  });
  EXPECT_FALSE(d->Execute());
  // The list takes up the whole growth in both directions, while the OK button keeps its distance
  // from the bottom right corner and moves by the same amounts.
  EXPECT_EQ(after.right - after.left, before.right - before.left + 100);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 50);
  EXPECT_EQ(okAfter.left - okBefore.left, 100);  // the buttons keep to the bottom right corner
  EXPECT_EQ(okAfter.top - okBefore.top, 50);
  d->Free();
}

// Every control lies inside the dialog's client area, so the dialog shows no scroll bar; the file-type box
// is as tall as its field and still drops a list of several lines.
TEST_F(FileDialogsTest, TheDialogsControlsFitItsWindowAndTheTypeListDropsFull) {
  for (bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "open");
    TOpenDialog* d = save ? New<TSaveDialog>(Application) : New<TOpenDialog>(Application);
    d->SetInitialDir(Dir);
    d->SetFilter("Текст|*.txt|Журналы|*.log|Все|*.*");
    LONG_PTR style = 0;
    RECT client{}, field{}, dropped{};
    std::vector<String> outside;
    headless::WhenIdle([&] {
      HWND dlg = headless::ActiveWindow();
      style = GetWindowLongPtr(dlg, GWL_STYLE);
      GetClientRect(dlg, &client);
      for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        // The rectangle is converted from screen to client coordinates as two points, its top left
        // and bottom right corners, so it can be compared with the client area.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom)
          outside.push_back(IntToStr(GetDlgCtrlID(child)) + " " + IntToStr(r.top) + ".." + IntToStr(r.bottom));
      }
      HWND combo = Ctl(idDlgFilterCombo);
      GetWindowRect(combo, &field);
      // This message gives the rectangle the combo box has with its list dropped, without having
      // to open the list.
      SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
      headless::KeyPress(VK_ESCAPE);
    });
    EXPECT_FALSE(d->Execute());
    EXPECT_EQ(style & (WS_VSCROLL | WS_HSCROLL), 0);
    // The text after << is evaluated only when the check fails, and then the list has at least one
    // entry, so front() is never called on an empty one.
    EXPECT_TRUE(outside.empty()) << outside.front();
    EXPECT_LE(field.bottom - field.top, 24) << "the box is as tall as its field";
    EXPECT_GE(dropped.bottom - dropped.top, 100) << "the dropped list shows several lines";
    d->Free();
  }
}

// ---- folder browse -------------------------------------------------------------------------------

TEST_F(FileDialogsTest, SelectDirectoryPicksASubfolderFromTheTree) {
  // The string is both input and result: it names the folder selected at the start and receives
  // the chosen one. This folder exists, so OK is already enabled before anything is clicked.
  String folder = Dir + "/";
  bool okEnabled = false;
  headless::WhenIdle([&] {
    okEnabled = IsWindowEnabled(headless::FindChildById(headless::ActiveWindow(), IDOK));
    EXPECT_TRUE(headless::ClickTreeItem(Ctl(idDlgFolderTree), "Папка"));
  });
  headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "OK"); });
  EXPECT_TRUE(SelectDirectory("Директория с БД", "", folder));
  EXPECT_TRUE(okEnabled);
  EXPECT_EQ(folder, Dir + "/Папка");
}

TEST_F(FileDialogsTest, SelectDirectoryKeepsTheFolderWithoutTrailingSeparatorAndCancels) {
  String folder = Dir + "/sub/";
  String caption;
  headless::WhenIdle([&] {
    caption = Caption(headless::ActiveWindow());
    headless::KeyPress(VK_RETURN);
  });
  EXPECT_TRUE(SelectDirectory("Директория для архивных копий", Dir, folder));
  // The starting folder was given as "/sub/" and comes back without the separator even though
  // nothing else was picked. The cancelled run below leaves the string alone.
  EXPECT_EQ(folder, Dir + "/sub");
  EXPECT_EQ(caption, "Обзор папок");

  headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
  EXPECT_FALSE(SelectDirectory("", Dir, folder));
  EXPECT_EQ(folder, Dir + "/sub");
}

TEST_F(FileDialogsTest, SelectDirectoryTakesATypedPathAndDisablesOkOnMissingFolders) {
  String folder;
  bool okOnMissing = true;
  headless::WhenIdle([&] { headless::TypeInto(Ctl(idDlgFolderEdit), (Dir + "/nowhere").c_str()); });
  // The state of OK is read one wait after the missing path was typed, so the dialog has had time
  // to react. The same step then types a good name and accepts it.
  headless::WhenIdle([&] {
    okOnMissing = IsWindowEnabled(headless::FindChildById(headless::ActiveWindow(), IDOK));
    headless::TypeInto(Ctl(idDlgFolderEdit), "sub");  // relative to the selected folder
    headless::KeyPress(VK_RETURN);
  });
  EXPECT_TRUE(SelectDirectory("", Dir, folder));
  EXPECT_FALSE(okOnMissing);
  EXPECT_EQ(folder, Dir + "/sub");
}

TEST_F(FileDialogsTest, SelectDirectoryCreatesANewFolder) {
  String folder = Dir;
  headless::WhenIdle([] { EXPECT_TRUE(headless::ClickButton(headless::ActiveWindow(), "Создать папку")); });
  headless::WhenIdle([] { headless::ClickButton(headless::ActiveWindow(), "OK"); });
  // The last argument allows new folders. The button creates "Новая папка" inside Dir and selects
  // it, so OK returns the new folder rather than Dir.
  EXPECT_TRUE(SelectDirectory("", Dir, folder, true));
  EXPECT_EQ(folder, Dir + "/Новая папка");
  EXPECT_TRUE(DirectoryExists(folder));
}

}  // namespace

namespace {

// ---- the shell's folder browser ------------------------------------------------------------------

struct BrowseLog {
  String initialSelection;
  std::vector<String> selections;
  bool enableOk = true;
};

// Runs inside SHBrowseForFolder. Once the window is ready it asks for the caller's starting
// folder; at each change of selection it records the path and decides whether OK may be pressed.
int BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
  auto* log = reinterpret_cast<BrowseLog*>(data);
  // TRUE as the wParam says that the lParam is a path string and not an item list.
  if (msg == BFFM_INITIALIZED && !log->initialSelection.empty())
    SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(log->initialSelection.c_str()));
  if (msg == BFFM_SELCHANGED) {
    char path[MAX_PATH] = {};
    bool ok = SHGetPathFromIDList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path);
    log->selections.push_back(ok ? path : "?");
    // OK is enabled only if the log allows it, the item has a path and that path is an existing
    // folder.
    SendMessage(hwnd, BFFM_ENABLEOK, 0, log->enableOk && ok && DirectoryExists(path));
  }
  return 0;
}

TEST_F(FileDialogsTest, ShellBrowseStartsAtTheCallersSelectionAndReturnsTheChosenFolder) {
  BrowseLog log;
  log.initialSelection = Dir + "/sub/";
  char display[MAX_PATH] = {};
  BROWSEINFO bi{};
  bi.pszDisplayName = display;
  bi.lpszTitle = "Директория с БД";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
  bi.lpfn = &BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&log);
  String shown;
  headless::WhenIdle([&] {
    char buf[MAX_PATH] = {};
    GetWindowText(Ctl(idDlgFolderEdit), buf, sizeof(buf));
    shown = buf;
    headless::ClickButton(headless::ActiveWindow(), "OK");
  });
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
  ASSERT_NE(pidl, nullptr);
  char path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDList(pidl, path));
  EXPECT_EQ(String(path), Dir + "/sub");
  EXPECT_EQ(String(display), "sub");
  EXPECT_EQ(shown, Dir + "/sub");
  ASSERT_FALSE(log.selections.empty());
  EXPECT_EQ(log.selections.back(), Dir + "/sub");
  // The returned item list belongs to the caller, which has to free it once the path has been
  // read.
  ILFree(pidl);
}

TEST_F(FileDialogsTest, ShellBrowseHonoursEnableOkAndTheRoot) {
  BrowseLog log;
  log.enableOk = false;
  BROWSEINFO bi{};
  // The root list is used by both browse calls below, so it is freed only at the end.
  PIDLIST_ABSOLUTE root = ILCreateFromPath(Dir.c_str());
  bi.pidlRoot = root;
  bi.lpfn = &BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&log);
  bool okEnabled = true;
  headless::WhenIdle([&] {
    okEnabled = IsWindowEnabled(headless::FindChildById(headless::ActiveWindow(), IDOK));
    headless::KeyPress(VK_ESCAPE);
  });
  EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
  EXPECT_FALSE(okEnabled);
  ASSERT_FALSE(log.selections.empty());
  EXPECT_EQ(log.selections.front(), Dir);  // the root is selected first
  bi.ulFlags = BIF_BROWSEFORCOMPUTER;      // no counterpart: refused at once
  EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
  ILFree(root);
}

TEST(ItemIdListTest, PathsRoundTripThroughLists) {
  struct Case {
    const char* path;
    const char* back;
    UINT size;
  };
  // The size is a two-byte terminator plus, for each path part, a two-byte length and the bytes of
  // its name. "/" has no parts and gives 2; "/home/user/" gives 2 + 6 + 6 = 14; "Архив" is five
  // letters but ten bytes, so the last case gives 2 + 6 + 12 = 20. Doubled and trailing separators
  // add no parts.
  const Case cases[] = {{"/", "/", 2},
                        {"/home/user/", "/home/user", 2 + (2 + 4) + (2 + 4)},
                        {"//data//Архив", "/data/Архив", 2 + (2 + 4) + (2 + 10)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PIDLIST_ABSOLUTE p = ILCreateFromPath(c.path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ILGetSize(p), c.size);
    char out[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDList(p, out));
    EXPECT_STREQ(out, c.back);
    ILFree(p);
  }
  EXPECT_EQ(ILCreateFromPath("relative/path"), nullptr);
  EXPECT_EQ(ILGetSize(nullptr), 0u);
  PIDLIST_ABSOLUTE desktop = nullptr;
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop), S_OK);
  char out[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDList(desktop, out));
  EXPECT_STREQ(out, "/");
  ILFree(desktop);
  // The network folder has no path here, so the call fails and leaves the pointer null, with
  // nothing to free.
  PIDLIST_ABSOLUTE network = nullptr;
  EXPECT_NE(SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &network), S_OK);
  EXPECT_EQ(network, nullptr);
  // A path longer than the buffer is refused rather than cut.
  String longPath;
  // Thirty parts of 11 characters make 330, more than the MAX_PATH of 260 that the buffer holds.
  for (int i = 0; i < 30; ++i) longPath += "/abcdefghij";
  PIDLIST_ABSOLUTE p = ILCreateFromPath(longPath.c_str());
  EXPECT_FALSE(SHGetPathFromIDList(p, out));
  ILFree(p);
}

}  // namespace

namespace {

// A caller may subclass the browse window once it is up and add a button of its own, as a folder
// dialog component with a help button does.
struct Subclassed {
  WNDPROC previous = nullptr;
  int helpClicks = 0;
};
// A window procedure gets no data pointer of the caller's, so the state is reached through this
// global. The test sets it before the browse window opens and clears it after the window has
// closed.
Subclassed* gSubclassed = nullptr;

LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A button click arrives as WM_COMMAND with the control's ID in the low word and BN_CLICKED,
  // which is 0, in the high word, so wParam equals the ID alone. Returning here keeps the click
  // from the original procedure.
  if (msg == WM_COMMAND && wParam == 0xFFFF) {
    ++gSubclassed->helpClicks;
    return 0;
  }
  // Everything else goes to the procedure that was replaced; without this the browse window would
  // stop drawing, taking keys and closing.
  return CallWindowProc(gSubclassed->previous, hwnd, msg, wParam, lParam);
}

int SubclassingCallback(HWND hwnd, UINT msg, LPARAM, LPARAM) {
  if (msg != BFFM_INITIALIZED) return 0;
  // The old procedure is kept because SubclassProc hands it the messages it does not handle
  // itself.
  gSubclassed->previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  RECT ok{};
  HWND okButton = GetDlgItem(hwnd, IDOK);
  GetWindowRect(okButton, &ok);
  // The OK button's rectangle is brought into the window's client coordinates, so that the new
  // button gets the same row and size at the left edge.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&ok), 2);
  // For a child window the menu argument carries the control's ID, here 0xFFFF, the value
  // SubclassProc waits for.
  CreateWindowEx(0, "BUTTON", "Справка", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 12, ok.top,
                 ok.right - ok.left, ok.bottom - ok.top, hwnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(0xFFFF)),
                 nullptr, nullptr);
  return 0;
}

TEST_F(FileDialogsTest, ShellBrowseWindowCanBeSubclassedAndGivenAHelpButton) {
  Subclassed state;
  gSubclassed = &state;
  BROWSEINFO bi{};
  bi.lpfn = &SubclassingCallback;
  // The click is counted and the window stays open, so a second step is needed. Its Esc reaches
  // the original procedure through SubclassProc and cancels the browse.
  headless::WhenIdle([] { EXPECT_TRUE(headless::ClickButton(headless::ActiveWindow(), "Справка")); });
  headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });  // the component's keys still work
  EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
  EXPECT_EQ(state.helpClicks, 1);
  gSubclassed = nullptr;
}

}  // namespace
