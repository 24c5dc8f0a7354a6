#pragma once
// Path resolution: typed text to item identifier lists, and lists back to the text shown for them; and the
// table of the special folders this system has.
//
// Path kinds (ClassifyPath): 0 an absolute path ("/usr/lib", "~/Music"), 1 a name relative to the current
// folder, 2 a network path (none here: never answered), 3 a shell path ("::{" and a GUID), 4 a name path
// from the desktop ("::{9C211B58-E6F1-456A-9F22-7B3B418A7BB1}/name/name"), 5 a name path from the root
// ("::{63BE9ADB-E4B5-4623-96AA-57440B4EF5A8}/name/name"), 6 invalid. Separators are "/".
#include <string>
#include <vector>

#include "ui/editors/cxEdit.h"  // the data binding
#include "ui/editors/cxInnerControl.h"
#include "ui/shell/cxShellCommon.h"
#include "ui/shell/cxShellControls.h"

enum TcxShellPathKind : int32_t { spkAbsolute, spkRelative, spkNetwork, spkShell, spkDesktopNames, spkRootNames, spkInvalid };

inline constexpr char cxShellDesktopNamesMarker[] = "::{9C211B58-E6F1-456A-9F22-7B3B418A7BB1}";
inline constexpr char cxShellRootNamesMarker[] = "::{63BE9ADB-E4B5-4623-96AA-57440B4EF5A8}";

// View flags of the path routines: 1 non-folders, 2 folders, 4 hidden items.
using TcxShellViewFlags = uint32_t;
inline constexpr TcxShellViewFlags cxsvfNonFolders = 1, cxsvfFolders = 2, cxsvfHidden = 4;
bool IsVisible(TcxShellViewFlags viewFlags, DWORD attributes);
DWORD cxShellViewFlagsToEnumFlags(TcxShellViewFlags viewFlags);

// Normalises path (one trailing "/" dropped, "~" expanded, a relative name made absolute when allowed).
TcxShellPathKind ClassifyPath(std::string& path, const std::string& currentPath, bool allowRelative);
// The text of a list: its path (fullPath), else the last item's name ("/" for the desktop).
String GetPidlDisplayPath(LPCITEMIDLIST pidl, bool fullPath);
// An item of a folder by name (exact bytes first, then case ignored); nil when there is none or it is not
// visible for viewFlags. The result is the item's absolute list.
LPITEMIDLIST ParseInFolder(const TcxShellFolder* folder, const std::string& name, TcxShellViewFlags viewFlags);
// A name path (kinds 4 and 5); every part must name an item ("A/Typo/B" fails rather than skipping "Typo").
LPITEMIDLIST ResolveNamePath(const std::string& path, TcxCustomShellRoot* root, TcxShellViewFlags viewFlags);
LPITEMIDLIST ResolvePath(const std::string& path, TcxCustomShellRoot* root, TcxShellViewFlags viewFlags,
                         bool mustBeBelowRoot);

struct TcxShellSpecialFolderInfoTableItem {
  DWORD Attributes = 0;  // SFGAO_FOLDER | SFGAO_HIDDEN only
  LPITEMIDLIST SpecialPidl = nullptr;
  String Name;
  String PathUpper;
  String NameUpper;
};
// One row per CSIDL 0 to 34 (rows of folders this system lacks stay empty); filled at unit start.
const std::vector<TcxShellSpecialFolderInfoTableItem>& cxShellSpecialFolders();

// ---- the list container ----------------------------------------------------------------------------------------

// The inner views' share of the container's painted scroll bars: the native bars are not painted (the
// container's stand over them, the corner between two is filled), and whatever moves or scrolls the view
// brings the container's bars up to date.
void cxShellInnerViewMessage(TWinControl* AInner, TcxContainer* AContainer, TMessage& Message, bool AAfter);

// The inner list of a TcxCustomShellListView: input goes to the container as well (cxInnerControl.h).
class TcxInnerShellListView : public TcxInnerControl<TcxCustomInnerShellListView> {
  RTL_CLASS(TcxInnerShellListView, TcxInnerControl<TcxCustomInnerShellListView>)
public:
  explicit TcxInnerShellListView(TComponent* AOwner) : inherited(AOwner) {}

protected:
  void ControlWndProc(TMessage& Message) override;
  void CreateWnd() override;
};

using TcxShellDataBindingClass = TcxCustomDataBinding* (*)(TPersistent* AOwner);

// Posted to a shell container: its scroll bars follow the inner view once the view has laid itself out.
inline constexpr UINT CM_SHELLSCROLLBARS = 0xB146;

// What the shell list and tree containers share: the container paints the scroll bars over the inner
// view's and scrolls the view with them; a data binding (TcxDataBinding unless a descendant names
// another) is written when the focus leaves; Loaded runs the inner view's after the container's own.
class TcxCustomShellContainer : public TcxContainer {
  RTL_CLASS(TcxCustomShellContainer, TcxContainer)
public:
  explicit TcxCustomShellContainer(TComponent* AOwner) : TcxContainer(AOwner) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  virtual TcxShellDataBindingClass GetDataBindingClass() const;
  TcxCustomDataBinding* DataBinding() const { return FDataBinding; }
  bool HasScrollBars() const override { return true; }
  // The bars mirror the inner view's own (not a content of the container's).
  void RefreshScrollBars() override { UpdateScrollBars(false); }
  void WndProc(TMessage& Message) override;
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) override;
  void SetFocus() override;
  bool ExecuteAction(TBasicAction* Action);
  bool UpdateAction(TBasicAction* Action);

protected:
  void Loaded() override;
  void DoExit() override;
  // The inner view's Loaded (after the container's own).
  virtual void InnerLoaded() {}

private:
  TcxCustomDataBinding* FDataBinding = nullptr;
  bool FIsExitProcessing = false;
};

using TcxShellBeforeNavigationEvent = Event<TObject*, LPCITEMIDLIST>;
using TcxShellItemChangeEvent = Event<TObject*, TListItem*, TItemChange>;
using TcxShellItemSelectEvent = Event<TObject*, TListItem*, bool>;

// A shell list in the suite's container: its border, style and look-and-feel around the inner list.
class TcxCustomShellListView : public TcxCustomShellContainer {
  RTL_CLASS(TcxCustomShellListView, TcxCustomShellContainer)
public:
  explicit TcxCustomShellListView(TComponent* AOwner) : TcxCustomShellContainer(AOwner) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TcxInnerShellListView* InnerListView() const { return FInnerListView; }
  TcxShellListRoot* Root() const { return FInnerListView->Root(); }
  TcxShellListViewOptions* Options() const { return FInnerListView->Options(); }
  void NavigateTo(LPCITEMIDLIST pidl) { FInnerListView->NavigateTo(pidl); }
  // A copy of the shown folder's list (the caller frees it).
  LPITEMIDLIST GetCurrentPidl();
  virtual void DoRootChanged();

  TcxShellBeforeNavigationEvent OnBeforeNavigation;
  TcxShellItemChangeEvent OnItemChange;
  TNotifyEvent OnRootChanged;
  TcxShellItemSelectEvent OnItemSelect;

protected:
  void InnerLoaded() override { FInnerListView->Loaded(); }

private:
  void InnerNavigating(TObject*, LPCITEMIDLIST pidl, const String&);
  void InnerChange(TObject*, TListItem* item, TItemChange change);
  void InnerRootChanged(TObject*, TcxCustomShellRoot*);
  void InnerSelectItem(TObject*, TListItem* item, bool selected);

  TcxInnerShellListView* FInnerListView = nullptr;
};

extern const TUnit cxShellListViewUnit;
