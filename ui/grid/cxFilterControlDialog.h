#pragma once
// The filter builder dialog: a resizable modal dialog hosting a filter control bound to a link, with buttons
// to open and save filter files, apply, confirm and cancel. Its last bounds are remembered for the process.
#include "forms/Forms.h"

class TOpenDialog;
class TPanel;
class TSaveDialog;
class TcxButton;
class TcxCustomFilterControl;
class TcxLookAndFeel;

class TfmFilterControlDialog : public TForm {
  RTL_CLASS(TfmFilterControlDialog, TForm)
public:
  // Built in code: no form resource is read.
  explicit TfmFilterControlDialog(TComponent* AOwner) : TForm(AOwner, 0) {}
  void AfterConstruction() override;

  void ApplyLookAndFeel(TcxLookAndFeel* ALookAndFeel);
  void InitializeDialog(const String& AInitialDir);
  void SetFileCaption(const String& AFileName);
  // The halves of open and save after the file dialog: load or save the named file and show its name.
  void OpenFile(const String& AFileName);
  void SaveFile(const String& AFileName);

  void acApplyExecute(TObject* Sender);
  // Applies and closes with OK; a tree with an incomplete row is refused (the error names the row) and the
  // dialog stays open.
  void acOkExecute(TObject* Sender);
  void acOpenExecute(TObject* Sender);
  void acSaveExecute(TObject* Sender);
  void btCancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void HandleKeyPress(TObject* Sender, char32_t& Key);

  TcxCustomFilterControl* FilterControl = nullptr;
  TPanel* pnlBottom = nullptr;
  TPanel* pnlBottomRight = nullptr;
  TcxButton* btOpen = nullptr;
  TcxButton* btSave = nullptr;
  TcxButton* btOk = nullptr;
  TcxButton* btCancel = nullptr;
  TcxButton* btApply = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TSaveDialog* SaveDialog = nullptr;

  // The bounds the last dialog closed with (-1: none yet).
  static void GetRememberedBounds(int32_t& ALeft, int32_t& ATop, int32_t& AWidth, int32_t& AHeight);
  static void ForgetBounds();
};

// Shows a builder dialog with a filter control of AFilterControlClass linked to ALinkComponent; true when it
// closed with OK.
bool ExecuteFilterControlDialog(TClass AFilterControlClass, TComponent* ALinkComponent, TcxLookAndFeel* ALookAndFeel,
                                TNotifyEvent AOnApplyFilter, TNotifyEvent AOnShow = TNotifyEvent(),
                                TColor AColor = clDefault, const String& AInitialDir = String());
bool ShowFilterControlDialog(TComponent* ALinkComponent, TcxLookAndFeel* ALookAndFeel, TNotifyEvent AOnApplyFilter,
                             TNotifyEvent AOnShow = TNotifyEvent(), TColor AColor = clDefault,
                             const String& AInitialDir = String());
