#pragma once
// The name editor: a small modal dialog that asks for the name of a tool bar or a category while the user
// customizes the bars.

#include <cstdint>

#include "forms/Forms.h"
#include "ui/bars/dxBar.h"

class TEdit;
class TButton;
class TLabel;

extern const char* const sdxBarToolbarExists;
// The OK and Cancel buttons of the bar editors' dialogs.
extern const char* const sdxBarEditorOK;
extern const char* const sdxBarEditorCancel;

// What the name editor names, and what it is asked for.
constexpr int32_t dxBarNameKindToolbar = 0;
constexpr int32_t dxBarNameKindCategory = 1;
// Modes: a tool bar is added (0) or renamed (1); a category is added (0), inserted (1) or renamed (2).
constexpr int32_t dxBarNameModeAdd = 0;

class TdxBarNameEd : public TForm {
  RTL_CLASS(TdxBarNameEd, TForm)
public:
  TdxBarNameEd(TComponent* AOwner, int32_t AKind, int32_t AMode, TdxBar* ABar, TdxBarManager* AManager);
  TLabel* LName = nullptr;
  TEdit* EName = nullptr;
  TButton* BOK = nullptr;
  TButton* BCancel = nullptr;

private:
  void NameChanged();
  void OKClick();
  int32_t FKind;
  TdxBarManager* FBarManager;
  TdxBar* FBar;
};

// Shows the name editor modally over AText; true (and the new text) on OK. A tool bar name that another
// bar of the manager already has is refused with a message, and the dialog stays open.
bool EditBarName(String& AText, int32_t AKind, int32_t AMode, TdxBar* ABar, TdxBarManager* AManager);
