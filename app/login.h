#pragma once
// The login dialog's check: the password entered against the one stored in the options row.

#include <functional>

#include "forms/Forms.h"
#include "rtl/System.h"

class TDataSet;

// True when entered equals the options row's PASS exactly (letter case included); a null PASS reads as
// the empty text, so an empty entry matches it. No options row: no password matches.
bool LoginPasswordMatches(TDataSet* options, const String& entered);
// The message of a refused entry.
inline constexpr const char* WrongPasswordMessage = "Введен неверный пароль!";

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
  TcxTextEdit* edPassword = nullptr;
  TcxButton* cxButton1 = nullptr;  // "Отмена"
  TcxButton* cxButton2 = nullptr;  // "OK"

  void cxButton2Click(TObject* Sender);
  void cxButton1Click(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormShow(TObject* Sender);

private:
  std::function<void()> FBuildMainWindow;
};

// The dialog's caption and label (the program's own texts).
inline constexpr const char* LoginCaption = "Вход в программу";
inline constexpr const char* LoginPrompt = "Пароль для входа:";
