#pragma once
// The login dialog's check: the password entered against the one stored in the options row.

#include <functional>

#include "forms/Forms.h"
#include "rtl/System.h"

class TDataSet;
class TdmMain;

// True when entered equals the options row's PASS exactly (letter case included); a null PASS reads as
// the empty text, so an empty entry matches it. No options row: no password matches.
bool LoginPasswordMatches(TDataSet* options, const String& entered);
// The message of a refused entry.
inline constexpr const char* WrongPasswordMessage = "Введен неверный пароль!";
// The dialog's line while it works, in place of its prompt: while the main window is built at the
// program's start, while the engine is still starting when the password is to be checked, and while the
// program's database opens.
inline constexpr const char* LoginBuildingText = "Подождите, программа запускается…";
inline constexpr const char* LoginEngineText = "Ожидание запуска сервера БД…";
inline constexpr const char* LoginOpeningText = "Открывается база данных программы…";

// Takes the keys and clicks typed so far out of the queue unanswered: those typed for a login dialog while
// it worked are meant for no window that is there now (a second Return would press the main window's
// focused button).
void DiscardTypedInput();
// Takes out of the queue, unanswered, the keys and clicks made before the dialog `closed` went from the
// screen: typed for it (a second Return while it checked the password), they are no commands of the window
// under it. What was typed once it had gone stays, for the window that has the keyboard now. Without a
// window system that says when each was made, everything typed so far goes.
void DiscardInputTypedFor(TForm* closed);
// The screen's cursor set back to `cursor`. For the default one the pointer is the arrow at once, and then
// what the window under it chooses: without a window under it the busy pointer would stay on the program's
// windows until the next move over one of them.
void SetScreenCursorBack(TCursor cursor);

// The tests' way into the login's wait for the engine (TfmLogin): called on the main thread each time the
// dialog looks at the engine and handles its window's messages.
std::function<void()>& LoginWaitSeam();
// The tests' way into the program's start just after the login closed, before the main window takes input.
std::function<void()>& LoginClosedSeam();

// ---- the dialog ---------------------------------------------------------------------------------------------

class TLabel;
class TcxButton;
class TcxTextEdit;
class TfmLogin;

extern TfmLogin* fmLogin;

// The login dialog: the password editor echoes "*"; "OK" checks the entry against the options row and, on
// a match, lets the main window enable its commands and open the stored page; "Отмена" only closes. A
// refused entry is taken out of the field, and every showing (the menu's "Ввести пароль для входа" after
// a cancelled one) starts with the field empty.
//
// While the dialog works (the main window built beneath it at the start, the check of a password that
// waits for the engine and the program's database) it shows so: the busy pointer, both buttons disabled
// and a line in place of the prompt that says what it waits for (lbWait); while it checks a password the
// password field is disabled too, since what is typed then is dropped. Waiting for the engine it keeps
// its window painted and takes no keys or clicks; those typed while it worked are dropped when it is done.
class TfmLogin : public TForm {
  RTL_CLASS(TfmLogin, TForm)
  RTL_PUBLISHED_DECL
public:
  explicit TfmLogin(TComponent* AOwner);
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

  // The login of the program's start, the first window it shows: modal at once, and as soon as it is on
  // the screen `buildMainWindow` builds the main window beneath it (it takes the longest part of the
  // start). The dialog's modal result.
  TModalResult ShowAtStart(std::function<void()> buildMainWindow);
  // Builds the main window of ShowAtStart now, when it is still to be built (an answer given before, or
  // the dialog closed before it was).
  void BuildMainWindow();

  TLabel* lbPassword = nullptr;
  TLabel* lbWait = nullptr;  // what the dialog waits for, in lbPassword's place while it works
  TcxTextEdit* edPassword = nullptr;
  TcxButton* cxButton1 = nullptr;  // "Отмена"
  TcxButton* cxButton2 = nullptr;  // "OK"

  void cxButton2Click(TObject* Sender);
  void cxButton1Click(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormShow(TObject* Sender);

  // Whether the dialog is working (and shows it).
  bool Working() const { return FWorking; }

private:
  // The dialog shows that it works and what for (painted at once, the main thread may block after it);
  // EndWork shows it ready again, with the keys and clicks typed meanwhile dropped when dropTyped (those
  // typed while the main window was built are the password and its Return, and stay). The password field
  // is disabled meanwhile unless fieldKeepsTyping (the keys typed then wait for it).
  void ShowWork(const String& line, bool fieldKeepsTyping = false);
  void EndWork(bool dropTyped);
  // Waits for the engine that TdmMain::StartEngine started, with the window painted and its messages
  // handled but for keys and clicks, which are dropped; returns early when the dialog or the program is
  // closed meanwhile.
  void WaitWhileEngineStarts(TdmMain* module);

  std::function<void()> FBuildMainWindow;
  bool FWorking = false;
  TCursor FCursorBeforeWork = 0;
};

// The dialog's caption and label (the program's own texts).
inline constexpr const char* LoginCaption = "Вход в программу";
inline constexpr const char* LoginPrompt = "Пароль для входа:";
