#pragma once
// The customizing form: the dialog in which the user of a program rearranges its bars. Its toolbars page
// shows or hides the bars and creates, renames, deletes and resets them; its commands page lists the
// commands by category so that they can be dragged onto bars; its options page sets the manager's menu
// and hint options. While it is open its manager is in customizing mode. At most one exists.

#include <cstdint>
#include <vector>

#include "forms/Controls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/barcontrols/dxBarCustFormPainters.h"
#include "ui/bars/dxBar.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TLabel;
class TPanel;
class TBevel;
class TdxBarButton;
class TdxBarCombo;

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

// A flat button that drops a popup menu down below itself (the design-time edit buttons of the commands
// page). A press makes it down and shows the menu; the menu closing raises it again, and the press that
// closed the menu on the button itself does not open it again. It never takes the mouse capture.
class TCheckableButton : public TGraphicControl {
  RTL_CLASS(TCheckableButton, TGraphicControl)
public:
  explicit TCheckableButton(TComponent* AOwner);
  bool Down() const { return FDown; }
  void SetDown(bool AValue);
  TdxBarPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TdxBarPopupMenu* AValue);
  bool Hot() const { return FHot; }
  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void MenuClosed();
  bool FDown = false;
  bool FHot = false;
  bool FIgnorePress = false;
  TdxBarPopupMenu* FDropDownMenu = nullptr;
};

// The design-time list of all commands: name, caption and shortcut in three columns.
class TdxBarAllCommandsListBox : public TListBox {
  RTL_CLASS(TdxBarAllCommandsListBox, TListBox)
public:
  explicit TdxBarAllCommandsListBox(TComponent* AOwner);
  // The widths of the widest name, caption and shortcut text.
  int32_t NameWidth = 0, CaptionWidth = 0, ShortCutWidth = 0;

protected:
  void DrawItem(int32_t AIndex, RECT ARect, TOwnerDrawState AState) override;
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
  // The width all the tabs take side by side.
  int32_t TabsWidth();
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
  // The width of the pages: wider at design time, so that the tabs of the design-time pages fit beside
  // the others.
  int32_t PageWidth() const { return FPageWidth; }

  // The pages and what is on them.
  TdxBarCustomizingTabs* Tabs = nullptr;
  TPanel* TabSheet1 = nullptr;
  TPanel* TabSheet2 = nullptr;
  TPanel* TabSheet3 = nullptr;
  TButton* BClose = nullptr;
  TBitBtn* BHelp = nullptr;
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
  // ---- design time: category and command editing, all commands, groups
  TCheckableButton* CategoriesPopupButton = nullptr;
  TCheckableButton* CommandsPopupButton = nullptr;
  TdxBarManager* BarManager1 = nullptr;
  TdxBarPopupMenu* CategoriesPopupMenu = nullptr;
  TdxBarPopupMenu* CommandsPopupMenu = nullptr;
  TdxBarButton* CategoriesAdd = nullptr;
  TdxBarButton* CategoriesInsert = nullptr;
  TdxBarButton* CategoriesRename = nullptr;
  TdxBarButton* CategoriesVisible = nullptr;
  TdxBarCombo* CategoriesItemsVisible = nullptr;
  TdxBarButton* CategoriesDelete = nullptr;
  TdxBarButton* CommandsAdd = nullptr;
  TdxBarButton* CommandsDelete = nullptr;
  TdxBarButton* CommandsClear = nullptr;
  TdxBarButton* CommandsMoveUp = nullptr;
  TdxBarButton* CommandsMoveDown = nullptr;
  TdxBarButton* CommandsSubMenuEditor = nullptr;
  TPanel* TabSheet4 = nullptr;
  TdxBarAllCommandsListBox* LAllCommands = nullptr;
  TCheckBox* CBShowCommandsWithShortCut = nullptr;
  TPanel* TabSheet5 = nullptr;
  TListBox* lbGroups = nullptr;
  TListBox* lbGroupItems = nullptr;
  TButton* btnGroupAdd = nullptr;
  TButton* btnGroupDelete = nullptr;
  TButton* btnGroupItemAdd = nullptr;
  TButton* btnGroupItemDelete = nullptr;
  TButton* btnMoveUp = nullptr;
  TButton* btnMoveDown = nullptr;

  // The bar of a line of the bar list.
  TdxBar* BarOfLine(int32_t AIndex);
  void SelectPage(int32_t AIndex);
  void RefreshOptions();
  void RefreshBarButtons();
  void RefreshBar(TdxBar* ABar);
  void RemoveBar(TdxBar* ABar);
  void LoadCommands();
  // The help button's glyph and visibility from the manager.
  void RefreshHelpButton();
  // The command list drawn again and its selection read again (its description).
  void RefreshCommands();
  // The command list and the options shown again, in the manager's style.
  void RefreshStyle();
  // Selects the item's category (loading its commands when asked or when it is another one) and the item.
  void SelectItem(TdxBarItem* AItem, bool AReload);
  // An item went: the commands are listed again, the selected line kept where it was (or the last).
  void ItemsChanged();
  // The item's category changed: the commands are listed again when the list shows the item or its category.
  void ItemCategoryChanged(TdxBarItem* AItem);
  // ---- design time
  // The category commands: a new category added at the end or inserted before the selected one (its name
  // asked), renamed, shown or hidden, its items' visibility, deleted (asked first; the last one stays).
  void CategoryAdd(bool AInsert);
  void CategoryRename();
  void CategoryToggleVisible();
  void CategorySetItemsVisible(TdxBarItemVisible AValue);
  void CategoryDelete();
  // Moves the category of line ALine to line ATarget (the manager's categories and the lines follow).
  void CategoryMove(int32_t ALine, int32_t ATarget);
  // The command commands: a new item of the selected category (the item editor), the selected item
  // deleted, every command of the category deleted (asked first), moved up or down among the items, and
  // the sub-menu editor of a sub-item.
  void CommandAdd();
  void CommandDelete();
  void CommandsClearAll();
  void CommandMove(bool AUp);
  void CommandSubMenuEditor();
  // The popup menus enable the commands that apply to the selection.
  void UpdateCategoriesPopup();
  void UpdateCommandsPopup();
  void RefreshAllCommands();
  void RefreshGroups();
  void RefreshGroupItems();
  TdxBarGroup* SelectedGroup();
  void GroupAdd();
  void GroupDelete();
  void GroupItemAdd();
  void GroupItemDelete();
  void GroupMove(bool AUp);
  // The customized form was shown or hidden: the customizing form follows.
  void FollowOwnerVisibility(const WINDOWPOS& APosition);
  // An item dragged over the category list (design time): the line under the screen point is selected and
  // its category answered; -1 over no line (the item's own category selected again) or off the list.
  int32_t CategoryDragOver(POINT AScreenPoint, TdxBarItem* AItem, bool& AOverList);
  // The category list's line of a category of the manager (-1 when it is not listed), and back.
  int32_t CategoryLine(int32_t ACategory);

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
  void HelpClicked();
  void BuildDesignPopups();
  void BuildAllCommandsPage();
  void BuildGroupsPage();
  bool CategoriesKey(uint16_t AKey);
  bool CommandsKey(uint16_t AKey);
  bool ScrollListUnderCursor(TMessage& Message);
  TdxBarManager* FBarManager;
  int32_t FPageWidth;
  std::vector<TdxBar*> FLineBars;
  bool FRefreshingOptions = false;
  // The form changes the command selection itself (the designer is not told).
  bool FSelecting = false;
  // Commands are being deleted or cleared: the list is loaded once afterwards.
  bool FDeletingCommands = false;
  // The category line being dragged (-1: none), the groups page being filled, and its active list (the
  // groups or the selected group's members).
  int32_t FDraggingCategory = -1;
  bool FGroupItemsLoading = false;
  TListBox* FActiveGroupList = nullptr;
  friend class TCommandsListBox;
};

// The unit-level operations the manager and its bars use; each does nothing while no form is open.
void ShowCustomizingForm(TdxBarManager* AManager, bool AShow);
TdxBarCustomizingForm* GetCustomizingForm();
void RefreshCustomizingForm();
void RefreshCustomizingHelpButton();
void RefreshCustomizingOptions();
void RefreshCustomizingCommands();
void RemoveBarFromCustomizingForm(TdxBar* ABar);
void RefreshBarInCustomizingForm(TdxBar* ABar);
void SelectItemInCustomizingForm(TdxBarItem* AItem, bool AReload);
void ItemsChangedInCustomizingForm();
void ItemCategoryChangedInCustomizingForm(TdxBarItem* AItem);
void FollowOwnerVisibility(const WINDOWPOS& APosition);
void RefreshCustomizingAllCommands();
void RefreshCustomizingGroups();
void RefreshCustomizingGroupItems();

extern const char* const sdxBarConfirmDeleteCategory;
extern const char* const sdxBarConfirmClearCommands;
