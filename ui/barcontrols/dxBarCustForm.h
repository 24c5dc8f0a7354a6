#pragma once
// The customizing form: the dialog in which the user of a program rearranges its bars. Its toolbars page
// shows or hides the bars and creates, renames, deletes and resets them; its commands page lists the
// commands by category so that they can be dragged onto bars; its options page sets the manager's menu
// and hint options. While it is open its manager is in customizing mode. At most one exists.

#include <cstdint>
#include <vector>

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/barcontrols/dxBarCustFormPainters.h"
#include "ui/bars/dxBar.h"

class TButton;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TLabel;
class TPanel;
class TBevel;

extern const char* const sdxBarConfirmDeleteToolbar;

// The command list: one line per command, drawn like a bar item by the painter of the manager's style; a
// press that turns into a drag drops a new link of the command where the user releases it on a bar.
class TCommandsListBox : public TListBox {
  RTL_CLASS(TCommandsListBox, TListBox)
public:
  explicit TCommandsListBox(TComponent* AOwner);
  TdxBarManager* BarManager = nullptr;
  TdxBarItem* ItemAt(int32_t AIndex);
  TdxBarCustomizingFormPainterClass Painter() const;
  void WndProc(TMessage& Message) override;

protected:
  void DrawItem(int32_t AIndex, RECT ARect, TOwnerDrawState AState) override;

private:
  void DrawLine(int32_t AIndex, const RECT& R, bool ASelected, bool AFocused);
  void PaintLines(HDC DC, const RECT& AUpdate);
};

// The tab row above the pages (three pages at run time).
class TdxBarCustomizingTabs : public TCustomControl {
  RTL_CLASS(TdxBarCustomizingTabs, TCustomControl)
public:
  explicit TdxBarCustomizingTabs(TComponent* AOwner);
  std::vector<String> Captions;
  int32_t TabIndex() const { return FTabIndex; }
  void SetTabIndex(int32_t AValue);
  RECT TabRect(int32_t AIndex);
  TNotifyEvent OnChange;
  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;

private:
  int32_t FTabIndex = 0;
};

class TdxBarCustomizingForm : public TForm {
  RTL_CLASS(TdxBarCustomizingForm, TForm)
public:
  TdxBarCustomizingForm(TComponent* AOwner, TdxBarManager* AManager);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TdxBarManager* BarManager() const { return FBarManager; }

  // The pages and what is on them.
  TdxBarCustomizingTabs* Tabs = nullptr;
  TPanel* TabSheet1 = nullptr;
  TPanel* TabSheet2 = nullptr;
  TPanel* TabSheet3 = nullptr;
  TButton* BClose = nullptr;
  TButton* BHelp = nullptr;
  TLabel* LabelToobars = nullptr;
  TCheckListBox* BarsListBox = nullptr;
  TButton* BBarNew = nullptr;
  TButton* BBarRename = nullptr;
  TButton* BBarDelete = nullptr;
  TButton* BBarReset = nullptr;
  TLabel* LabelCategories = nullptr;
  TLabel* LabelCommands = nullptr;
  TLabel* LabelDescription = nullptr;
  TListBox* LCategories = nullptr;
  TCommandsListBox* LCommands = nullptr;
  TLabel* DescriptionLabel = nullptr;
  TPanel* StandardOptionsPanel = nullptr;
  TPanel* EnhancedOptionsPanel = nullptr;
  TLabel* LabelMenuAnimations = nullptr;
  TComboBox* ComboBoxMenuAnimations = nullptr;
  TCheckBox* CBHint1 = nullptr;
  TCheckBox* CBHint2 = nullptr;
  TCheckBox* CBLargeIcons = nullptr;
  TLabel* Label1 = nullptr;
  TComboBox* ComboBoxMenuAnimationsEx = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TCheckBox* CBHint1Ex = nullptr;
  TCheckBox* CBHint2Ex = nullptr;
  TCheckBox* CBLargeIconsEx = nullptr;
  TCheckBox* CBMenusShowRecentItemsFirst = nullptr;
  TCheckBox* CBShowFullMenusAfterDelay = nullptr;
  TButton* BResetUsageData = nullptr;

  // The bar of a line of the bar list.
  TdxBar* BarOfLine(int32_t AIndex);
  void SelectPage(int32_t AIndex);
  void RefreshOptions();
  void RefreshBarButtons();
  void RefreshBar(TdxBar* ABar);
  void RemoveBar(TdxBar* ABar);
  void LoadCommands();

  void BarNewClick();
  void BarRenameClick();
  void BarDeleteClick();
  void BarResetClick();

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;

private:
  void BuildToolbarsPage();
  void BuildCommandsPage();
  void BuildOptionsPage();
  TPanel* BuildOptionsPanel(bool AEnhanced);
  void AddBarLine(TdxBar* ABar);
  void BarCheckClicked();
  void OptionClicked(TObject* ASender);
  void CommandClicked();
  TdxBarManager* FBarManager;
  std::vector<TdxBar*> FLineBars;
  bool FRefreshingOptions = false;
};

// The unit-level operations the manager and its bars use; each does nothing while no form is open.
void ShowCustomizingForm(TdxBarManager* AManager, bool AShow);
TdxBarCustomizingForm* GetCustomizingForm();
void RefreshCustomizingOptions();
void RemoveBarFromCustomizingForm(TdxBar* ABar);
void RefreshBarInCustomizingForm(TdxBar* ABar);
