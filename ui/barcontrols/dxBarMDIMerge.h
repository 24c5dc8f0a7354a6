#pragma once
// Menu merging of a multiple-document frame: while a child form is maximised (or always, with the frame
// manager's AlwaysMerge) the entries of the child's main-menu bar show at the end of the frame's main-menu
// bar and the child's own main-menu bar hides; a maximised child also gets its window menu as an icon entry
// at the start of the frame's main-menu bar.
//
// The platform has no multiple-document client window, so the frame is reached through TdxBarMDIFrame: the
// program (or a test) tells which child is active, whether it is maximised, its form and its window menu, and
// sends a child WM_CHILDACTIVATE when it activates, moves or sizes it, as a frame's client does; the bar hooks
// then make the merger re-check the active child (also on WM_MDIACTIVATE and when a child is destroyed).

#include <cstdint>
#include <vector>

#include "ui/barcontrols/dxBarItemControls.h"
#include "ui/barcontrols/dxBarItems.h"

// The window menu's own pictures of its close, restore, maximise and minimise commands (the values the
// platform's pop-up menus give these item bitmaps).
constexpr UINT dxBarMenuPictureClose = 8;
constexpr UINT dxBarMenuPictureRestore = 9;
constexpr UINT dxBarMenuPictureMaximize = 10;
constexpr UINT dxBarMenuPictureMinimize = 11;

// One entry of a window menu: a separator, a command (its identifier goes with WM_SYSCOMMAND) or a
// sub-menu. Text after a tab is the shortcut text.
struct TdxBarSystemMenuEntry {
  String Text;
  UINT Id = 0;
  bool Separator = false;
  bool Checked = false;
  bool Grayed = false;
  bool Default = false;
  std::vector<TdxBarSystemMenuEntry> SubMenu;
  // The entry's picture: one of the window menu's own (dxBarMenuPictureClose .. Minimize), else the picture
  // for its checked or unchecked state, else, for an entry that is a picture, that picture. The bitmaps
  // belong to the frame.
  UINT ItemBitmap = 0;
  TBitmap* CheckedBitmap = nullptr;
  TBitmap* UncheckedBitmap = nullptr;
  TBitmap* Bitmap = nullptr;
};

class TdxBarMDIFrame {
public:
  virtual ~TdxBarMDIFrame() = default;
  // The active child window, or nullptr.
  virtual HWND GetActiveChild() = 0;
  virtual bool IsChildMaximized(HWND AChild) = 0;
  // The form of a child window (nullptr: not a form of the program).
  virtual TCustomForm* GetChildForm(HWND AChild) = 0;
  // The child's window menu; false when it has none.
  virtual bool GetSystemMenu(HWND AChild, std::vector<TdxBarSystemMenuEntry>& AEntries) = 0;
};

// The icon entry of a maximised child: a sub-item whose menu is the child's window menu, rebuilt each time
// it opens.
class TSystemMenuSubItem : public TCustomdxBarSubItem {
  RTL_CLASS(TSystemMenuSubItem, TCustomdxBarSubItem)
public:
  explicit TSystemMenuSubItem(TComponent* AOwner) : TCustomdxBarSubItem(AOwner) {}
  bool IsSystemMenuItem() const override { return true; }
  HWND Window() const { return FWindow; }
  void SetWindow(HWND AValue) { FWindow = AValue; }
  TdxBarMDIFrame* Frame() const { return FFrame; }
  void SetFrame(TdxBarMDIFrame* AValue) { FFrame = AValue; }
  // Rebuilds the links from the window's current window menu.
  void BuildSystemMenu();
  void DoPopup() override;
  // The command a double click on the icon runs (the menu's default entry, else closing).
  UINT DefaultCommand();

private:
  void BuildFrom(TdxBarItemLinks* ALinks, const std::vector<TdxBarSystemMenuEntry>& AEntries);
  HWND FWindow = nullptr;
  TdxBarMDIFrame* FFrame = nullptr;
};

class TSystemMenuSubItemControl : public TdxBarSubItemControl {
  RTL_CLASS(TSystemMenuSubItemControl, TdxBarSubItemControl)
public:
  explicit TSystemMenuSubItemControl(TdxBarItemLink* ALink) : TdxBarSubItemControl(ALink) {}
  bool IsCustomizable() override { return false; }
  bool CanSelect() override;
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  bool WantsDblClick() override { return true; }
  // The double click runs the window menu's default command, not the menu.
  bool HasSubMenu() override { return false; }
  void DoDblClick() override;
  void Draw(const RECT& R, int32_t APaintType) override;
};

// The frame manager's merging state and operations. The frame's manager reaches its merger through the
// bar hooks: its GetActiveMDIChild answers the frame's active child, and its CheckActiveMDIChild re-checks.
class TdxBarMDIMerger {
public:
  // The merger joins the ones the bar hooks tell: from now on WM_CHILDACTIVATE, WM_MDIACTIVATE and WM_DESTROY
  // of a child of AFrame make it re-check the active child (the frame sends WM_CHILDACTIVATE to a child it
  // activates, moves or sizes).
  TdxBarMDIMerger(TdxBarManager* AFrameManager, TdxBarMDIFrame* AFrame);
  ~TdxBarMDIMerger();
  TdxBarMDIMerger(const TdxBarMDIMerger&) = delete;
  TdxBarMDIMerger& operator=(const TdxBarMDIMerger&) = delete;

  void CheckActiveMDIChild();
  // Whether AWindow is a child of this frame (or the child merged last).
  bool IsFrameChild(HWND AWindow);
  // Merges (AMerge) or unmerges the child's menu into the frame's main-menu bar. The bar stays locked
  // while it changes; unmerging with AKeepLocked leaves it locked for the merge that follows, and the
  // check of the active child unlocks it once at its end (its window is rebuilt then).
  void MergeChildMenu(HWND AChild, bool AMerge, bool AStateChangeOnly, bool AKeepLocked);
  HWND LastActiveChild() const { return FLastChild; }
  TdxBarManager* FrameManager() const { return FManager; }
  TdxBarMDIFrame* Frame() const { return FFrame; }
  // Whether the frame's main-menu bar is held by the merger now.
  bool MainMenuLocked() const { return FLocks > 0; }

private:
  TdxBarManager* ChildManager(HWND AChild);
  void LockMainMenu();
  void UnlockMainMenu();
  void RestoreMainMenuLock();
  // Changes the child's main-menu bar without moving or sizing the child's window, and with the size it
  // returns to when restored kept.
  void SetChildMenuVisible(HWND AChild, TdxBar* AMenu, bool AVisible);
  TdxBarManager* FManager;
  TdxBarMDIFrame* FFrame;
  HWND FLastChild = nullptr;
  bool FChildMaximized = false;
  bool FSavedChildMenuVisible = true;
  int32_t FLocks = 0;
  int32_t FChecking = 0;
};

// The bar hooks' entry: a child window of some frame was activated, sized or destroyed.
void MDIChildWindowMessage(HWND AWindow, UINT AMsg);
// The merger of the frame whose manager is AFrameManager, or nullptr.
TdxBarMDIMerger* FindMDIMerger(TdxBarManager* AFrameManager);
// The frame's active child when it is maximised: its main-menu bar shows the child's minimise, restore
// and close buttons then (nullptr otherwise).
HWND GetMaximizedMDIChild(TdxBarManager* AFrameManager);
// The bar hooks' entries for a frame's manager (installed by the bar controls unit).
HWND MDIActiveChild(TdxBarManager* AFrameManager);
void MDICheckActiveChild(TdxBarManager* AFrameManager);
bool MDIIsFrameChild(TdxBarManager* AFrameManager, HWND AWindow);
