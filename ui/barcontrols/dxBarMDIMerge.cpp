// Menu merging of a multiple-document frame and the window-menu icon entry of a maximised child.

#include "ui/barcontrols/dxBarMDIMerge.h"

#include <algorithm>

#include "forms/Forms.h"
#include "forms/Menus.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/detail/dxBarControlsState.h"
#include "ui/bars/dxBarCommon.h"
#include "winapi/WinGdi.h"

namespace {

// The caption before a tab; the text after it is the shortcut.
void SplitMenuText(const String& AText, String& ACaption, String& AShortCut) {
  // With no tab, find gives npos, so substr(0, npos) keeps the whole text as the caption and the
  // shortcut is empty. "Close\tAlt+F4" splits into "Close" and "Alt+F4".
  const size_t tab = AText.find('\t');
  ACaption = AText.substr(0, tab);
  AShortCut = tab == String::npos ? String() : AText.substr(tab + 1);
}

// The window menu's pictures of its four commands, as character art: '#' the picture, '.' the transparent
// colour (the bottom-left pixel's).
struct TWindowMenuPicture {
  // The key that LoadWindowMenuPicture compares with an entry's ItemBitmap.
  UINT ItemBitmap;
  // Sixteen strings of sixteen characters each. The loader reads exactly 16 by 16, so a shorter
  // row would be read past its end.
  const char* Rows[16];
};

const TWindowMenuPicture kWindowMenuPictures[] = {
    {dxBarMenuPictureClose,
     {"................", "................", "................", "................", "....##....##....",
      ".....##..##.....", "......####......", ".......##.......", "......####......", ".....##..##.....",
      "....##....##....", "................", "................", "................", "................",
      "................"}},
    {dxBarMenuPictureRestore,
     {"................", "................", "................", "......######....", "......######....",
      "......#....#....", "....######.#....", "....######.#....", "....#....###....", "....#....#......",
      "....#....#......", "....######......", "................", "................", "................",
      "................"}},
    {dxBarMenuPictureMaximize,
     {"................", "................", "................", "....#########...", "....#########...",
      "....#.......#...", "....#.......#...", "....#.......#...", "....#.......#...", "....#.......#...",
      "....#.......#...", "....#########...", "................", "................", "................",
      "................"}},
    {dxBarMenuPictureMinimize,
     {"................", "................", "................", "................", "................",
      "................", "................", "................", "................", "....#######.....",
      "....#######.....", "................", "................", "................", "................",
      "................"}},
};

// Fills APicture with the window menu's picture for AItemBitmap; false for any other value.
bool LoadWindowMenuPicture(TBitmap* APicture, UINT AItemBitmap) {
  // A value that isn't in the table leaves APicture untouched, so the caller can go on to its
  // other picture sources.
  for (const TWindowMenuPicture& p : kWindowMenuPictures) {
    if (p.ItemBitmap != AItemBitmap) continue;
    APicture->SetSize(16, 16);
    for (int y = 0; y < 16; ++y) {
      uint32_t* row = APicture->ScanLine(y);
      // '#' becomes black and anything else magenta. The last row of each picture is all '.',
      // which keeps the bottom-left pixel magenta and so makes magenta the transparent colour; a
      // new picture must leave that corner free too.
      for (int x = 0; x < 16; ++x) row[x] = p.Rows[y][x] == '#' ? 0x000000 : 0xFF00FF;
    }
    return true;
  }
  return false;
}

// Picks the first picture that exists: the drawn one for a known ItemBitmap, then the bitmap for
// the entry's check state, then the entry's own bitmap. If none applies, the item's glyph isn't
// set here.
void SetEntryPicture(TdxBarItem* AItem, const TdxBarSystemMenuEntry& AEntry) {
  TBitmap picture;
  if (LoadWindowMenuPicture(&picture, AEntry.ItemBitmap)) {
    AItem->SetGlyph(&picture);
    return;
  }
  // Only the bitmap of the current state is considered: an unchecked entry that has just a
  // CheckedBitmap falls through to Bitmap.
  if (TBitmap* check = AEntry.Checked ? AEntry.CheckedBitmap : AEntry.UncheckedBitmap; check && !check->Empty())
    AItem->SetGlyph(check);
  else if (AEntry.Bitmap && !AEntry.Bitmap->Empty())
    AItem->SetGlyph(AEntry.Bitmap);
}

}  // namespace

// ---- the window-menu entry ---------------------------------------------------------------------------------

void TSystemMenuSubItem::DoPopup() {
  // The links are rebuilt on each popup, before the inherited step runs, so the menu shows the
  // window's commands as they stand now.
  BuildSystemMenu();
  TCustomdxBarSubItem::DoPopup();
}

void TSystemMenuSubItem::BuildSystemMenu() {
  FreeUnusedTemporaryItems();
  ItemLinks()->Clear();
  std::vector<TdxBarSystemMenuEntry> entries;
  // The links are already cleared here, so without a frame, a window or a system menu the popup is
  // left empty rather than showing old commands.
  if (!FFrame || !FWindow || !FFrame->GetSystemMenu(FWindow, entries)) return;
  BuildFrom(ItemLinks(), entries);
}

// Turns entries into items linked into ALinks, calling itself for submenus. A separator makes no
// item; it only marks the next entry as the start of a group. Restore, separator, Close gives two
// links, the second with beginGroup true. Several separators in a row count as one, and a trailing
// one has no effect.
void TSystemMenuSubItem::BuildFrom(TdxBarItemLinks* ALinks, const std::vector<TdxBarSystemMenuEntry>& AEntries) {
  bool beginGroup = false;
  TComponent* owner = Owner();
  for (const TdxBarSystemMenuEntry& entry : AEntries) {
    if (entry.Separator) {
      beginGroup = true;
      continue;
    }
    String caption, shortCut;
    SplitMenuText(entry.Text, caption, shortCut);
    TdxBarItem* item = nullptr;
    if (!entry.SubMenu.empty()) {
      auto* sub = New<TdxBarSubItem>(owner);
      AddTemporaryItem(sub);
      // Makes AreLinksCustomizable answer false for the submenu, so its generated links can't be
      // customized.
      sub->SetQuickCustomizingItem(true);
      BuildFrom(sub->ItemLinks(), entry.SubMenu);
      item = sub;
    } else {
      auto* button = New<TdxBarButton>(owner);
      AddTemporaryItem(button);
      button->SetTag(static_cast<int32_t>(entry.Id));
      // The click handler captures copies of the window and the command. The entries are a local
      // vector of BuildSystemMenu and are gone by the time the user clicks, so a reference to them
      // would dangle.
      const HWND window = FWindow;
      const UINT id = entry.Id;
      button->OnClick = TNotifyEvent([window, id](TObject*) { SendMessage(window, WM_SYSCOMMAND, id, 0); });
      if (entry.Checked) {
        button->SetButtonStyle(bsChecked);
        button->SetDown(true);
      }
      if (!shortCut.empty()) button->SetShortCut(TextToShortCut(shortCut));
      item = button;
    }
    item->SetCaption(caption);
    item->SetEnabled(!entry.Grayed);
    SetEntryPicture(item, entry);
    ALinks->AddItem(item, beginGroup);
    beginGroup = false;
  }
}

// Asks for the system menu afresh and takes its first default entry, looking at the top level only
// and passing over separators and submenus. SC_CLOSE is the answer when there is no such entry or
// the menu can't be had.
UINT TSystemMenuSubItem::DefaultCommand() {
  std::vector<TdxBarSystemMenuEntry> entries;
  if (FFrame && FWindow && FFrame->GetSystemMenu(FWindow, entries))
    for (const TdxBarSystemMenuEntry& entry : entries)
      if (entry.Default && !entry.Separator && entry.SubMenu.empty()) return entry.Id;
  return SC_CLOSE;
}

bool TSystemMenuSubItemControl::CanSelect() { return !Parent()->BarManager()->IsCustomizing(); }
int32_t TSystemMenuSubItemControl::GetHeight() { return GetSystemMetrics(SM_CYSMICON); }
int32_t TSystemMenuSubItemControl::GetWidth() { return GetSystemMetrics(SM_CXSMICON); }

void TSystemMenuSubItemControl::DoDblClick() {
  auto* item = dynamic_cast<TSystemMenuSubItem*>(Item());
  if (!item) return;
  // Window and command are read before CloseAll, so nothing depends on the item once the menus are
  // closing. The window is tested again afterwards because closing can run other code, and the
  // command itself may destroy the child.
  const HWND window = item->Window();
  const UINT command = item->DefaultCommand();
  Parent()->CloseAll();
  if (window && IsWindow(window)) SendMessage(window, WM_SYSCOMMAND, command, 0);
}

void TSystemMenuSubItemControl::Draw(const RECT& R, int32_t APaintType) {
  (void)APaintType;
  TCustomdxBarControl* parent = Parent();
  HDC dc = parent->Canvas()->Handle();
  // The background is painted before any early return, so an entry without a window or icon still
  // leaves a clean area.
  parent->DrawBackground(dc, R, true, clNone, parent->GetBkBrush());
  auto* item = dynamic_cast<TSystemMenuSubItem*>(Item());
  if (!item || !item->Window()) return;
  // Tries the icons from the best fit to the worst; the big one is the last resort and is scaled
  // down to 16 by 16 when drawn.
  HICON icon = reinterpret_cast<HICON>(SendMessage(item->Window(), WM_GETICON, 2 /* ICON_SMALL2 */, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessage(item->Window(), WM_GETICON, 0 /* ICON_SMALL */, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessage(item->Window(), WM_GETICON, 1 /* ICON_BIG */, 0));
  if (!icon) return;
  // The handle from WM_GETICON belongs to the window and must not be destroyed here. Only the copy
  // is drawn and freed.
  HICON copy = CopyIcon(icon);
  // Centres a 16-pixel icon in R: in a cell 20 wide, (20 - 16) / 2 puts it 2 pixels from the left.
  DrawIconEx(dc, R.left + (R.right - R.left - 16) / 2, R.top + (R.bottom - R.top - 16) / 2, copy, 16, 16, 0, nullptr,
             DI_NORMAL);
  DestroyIcon(copy);
}

// ---- merging ------------------------------------------------------------------------------------------------------

TdxBarMDIMerger::TdxBarMDIMerger(TdxBarManager* AFrameManager, TdxBarMDIFrame* AFrame)
    : FManager(AFrameManager), FFrame(AFrame) {
  // Registration is what lets the free functions below find this merger by its manager; the
  // destructor takes it out again.
  dxbarcontrols_detail::BarControlsState().MDIMergers.push_back(this);
}

TdxBarMDIMerger::~TdxBarMDIMerger() {
  // The shared state may already be gone when the merger is destroyed, hence the lookup that can
  // answer null.
  if (auto* S = dxbarcontrols_detail::BarControlsStateOrNull()) std::erase(S->MDIMergers, this);
}

bool TdxBarMDIMerger::IsFrameChild(HWND AWindow) {
  // The last active child counts even when the frame no longer gives a form for it, so a message
  // from it can still trigger the check.
  return AWindow && (AWindow == FLastChild || FFrame->GetChildForm(AWindow));
}

namespace {

// A frame's manager may go before the program frees its merger (the frame form closing): the hooks keep
// away from a merger whose manager is gone.
bool MDIFrameManagerAlive(TdxBarManager* AManager) {
  // Compares addresses only and never dereferences AManager, which may point to a freed manager.
  for (int32_t i = 0; i < BarManagerCount(); ++i)
    if (BarManagers(i) == AManager) return true;
  return false;
}

}  // namespace

void MDIChildWindowMessage(HWND AWindow, UINT) {
  auto* S = dxbarcontrols_detail::BarControlsStateOrNull();
  if (!S || S->MDIMergers.empty()) return;
  // A check may free windows, and with them mergers: each one is looked up again before it is called.
  const std::vector<TdxBarMDIMerger*> mergers = S->MDIMergers;
  for (TdxBarMDIMerger* merger : mergers) {
    S = dxbarcontrols_detail::BarControlsStateOrNull();
    if (!S || std::find(S->MDIMergers.begin(), S->MDIMergers.end(), merger) == S->MDIMergers.end()) continue;
    try {
      // The manager is tested first, since CheckActiveMDIChild uses it straight away. The try
      // stands inside the loop, so an error in one merger doesn't keep the others from being
      // checked.
      if (MDIFrameManagerAlive(merger->FrameManager()) && merger->IsFrameChild(AWindow)) merger->CheckActiveMDIChild();
    } catch (...) {
      // The hook runs inside someone's SendMessage: the error is the application's to show, not the caller's.
      if (Application) Application->HandleException(nullptr);
    }
  }
}

// Answers null for a null manager, for one without a merger, and when the shared state is gone.
// The functions that follow turn that into null, false or no action.
TdxBarMDIMerger* FindMDIMerger(TdxBarManager* AFrameManager) {
  auto* S = dxbarcontrols_detail::BarControlsStateOrNull();
  if (!S || !AFrameManager) return nullptr;
  for (TdxBarMDIMerger* merger : S->MDIMergers)
    if (merger->FrameManager() == AFrameManager) return merger;
  return nullptr;
}

HWND MDIActiveChild(TdxBarManager* AFrameManager) {
  TdxBarMDIMerger* merger = FindMDIMerger(AFrameManager);
  return merger ? merger->Frame()->GetActiveChild() : nullptr;
}

void MDICheckActiveChild(TdxBarManager* AFrameManager) {
  if (TdxBarMDIMerger* merger = FindMDIMerger(AFrameManager)) merger->CheckActiveMDIChild();
}

bool MDIIsFrameChild(TdxBarManager* AFrameManager, HWND AWindow) {
  TdxBarMDIMerger* merger = FindMDIMerger(AFrameManager);
  return merger && merger->IsFrameChild(AWindow);
}

HWND GetMaximizedMDIChild(TdxBarManager* AFrameManager) {
  TdxBarMDIMerger* merger = FindMDIMerger(AFrameManager);
  if (!merger) return nullptr;
  HWND child = AFrameManager->GetActiveMDIChild();
  // An active child that isn't maximised gives null, just as having no child does.
  return child && merger->Frame()->IsChildMaximized(child) ? child : nullptr;
}

// FLocks counts the locks this merger has placed, and only those that reached a bar. Merging a
// maximised child with the default copying goes 0, 1 for the icon, 2 for the links, back to 1, and
// the final restore brings it to 0.
void TdxBarMDIMerger::LockMainMenu() {
  if (TdxBar* menu = FManager->MainMenuBar()) {
    menu->SetRebuildLocked(true);
    ++FLocks;
  }
}

void TdxBarMDIMerger::UnlockMainMenu() {
  if (FLocks == 0) return;
  // The count drops even if the main menu bar has gone meanwhile; otherwise the loop in
  // RestoreMainMenuLock would never end.
  --FLocks;
  if (TdxBar* menu = FManager->MainMenuBar()) menu->SetRebuildLocked(false);
}

void TdxBarMDIMerger::RestoreMainMenuLock() {
  while (FLocks > 0) UnlockMainMenu();
}

void TdxBarMDIMerger::SetChildMenuVisible(HWND AChild, TdxBar* AMenu, bool AVisible) {
  // The bar's dock changes size inside the child: the child's window keeps its place and size, and the
  // size it goes back to when restored.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  // The placement and the screen rectangle must be taken before SetVisible, which may resize the
  // child.
  const bool placed = IsWindow(AChild) && GetWindowPlacement(AChild, &placement);
  RECT before{};
  if (placed) GetWindowRect(AChild, &before);
  AMenu->SetVisible(AVisible);
  if (!placed || !IsWindow(AChild)) return;
  WINDOWPLACEMENT now{};
  now.length = sizeof(now);
  GetWindowPlacement(AChild, &now);
  const RECT& n = now.rcNormalPosition;
  const RECT& o = placement.rcNormalPosition;
  // The normal position is the size a maximised child returns to, so it is compared and restored
  // separately from the current rectangle.
  if (n.left != o.left || n.top != o.top || n.right != o.right || n.bottom != o.bottom) SetWindowPlacement(AChild, &placement);
  RECT after{};
  GetWindowRect(AChild, &after);
  if (after.left != before.left || after.top != before.top || after.right != before.right || after.bottom != before.bottom) {
    POINT origin{before.left, before.top};
    // GetWindowRect answers in screen coordinates, but SetWindowPos expects a child window's
    // position in its parent's client area. With the parent's client origin at (100, 50), a child
    // at (130, 90) goes back to (30, 40).
    if (HWND parent = GetParent(AChild); parent && (GetWindowLong(AChild, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &origin);
    SetWindowPos(AChild, nullptr, origin.x, origin.y, before.right - before.left, before.bottom - before.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

TdxBarManager* TdxBarMDIMerger::ChildManager(HWND AChild) {
  TCustomForm* form = FFrame->GetChildForm(AChild);
  return form ? FindBarManager(form) : nullptr;
}

// Compares the frame's active child and its maximised state with those of the last check, and
// merges or unmerges only what changed. Calling it again with nothing changed moves no links.
void TdxBarMDIMerger::CheckActiveMDIChild() {
  HWND child = FFrame->GetActiveChild();
  const bool wasMaximized = FChildMaximized;
  FChildMaximized = child && FFrame->IsChildMaximized(child);
  // While this is above zero, MergeChildMenu leaves its locks in place on return, so they last
  // across both calls below.
  ++FChecking;
  {
    // The main-menu bar is held while the children change places on it and unlocked (rebuilt) once.
    ScopeExit unlock([&] {
      --FChecking;
      RestoreMainMenuLock();
    });
    if (child == FLastChild) {
      // Same child, so only maximising or restoring matters. Under AlwaysMerge its links are on
      // the bar in either state, so just the window icon is added or removed.
      if (FChildMaximized != wasMaximized) MergeChildMenu(child, FChildMaximized, FManager->AlwaysMerge(), false);
    } else {
      // The outgoing child is taken off before the incoming one is added, and the bar stays locked
      // in between.
      if (FLastChild) MergeChildMenu(FLastChild, false, false, true);
      if (child) MergeChildMenu(child, true, false, false);
    }
  }
  // Runs after the locks are released, and is needed because the bar's look depends on the
  // maximised state even when no links moved.
  if (FChildMaximized != wasMaximized)
    if (TdxBar* menu = FManager->MainMenuBar())
      if (TCustomdxBarControl* window = menu->GetControl()) window->RebuildAndRepaint();
  // Set last, so that during the merge IsFrameChild still accepts the outgoing child.
  FLastChild = child;
}

// Works in two stages: first the window icon at the front of the main menu, then the child's own
// menu links. AStateChangeOnly stops after the first stage.
void TdxBarMDIMerger::MergeChildMenu(HWND AChild, bool AMerge, bool AStateChangeOnly, bool AKeepLocked) {
  TdxBar* mainMenu = FManager->MainMenuBar();
  if (!mainMenu || !AChild || !FFrame->GetChildForm(AChild)) return;
  TdxBarItemLinks* links = mainMenu->ItemLinks();
  // Called on its own (not from the check of the active child) it unlocks what it locked before it returns.
  ScopeExit alone([&] {
    if (FChecking == 0) RestoreMainMenuLock();
  });

  // The window-menu icon of a maximised child.
  std::vector<TdxBarSystemMenuEntry> systemMenu;
  // The entries fetched here only prove that the child has a system menu; the icon builds its own
  // list each time it pops up.
  if (AMerge && FFrame->IsChildMaximized(AChild) && FFrame->GetSystemMenu(AChild, systemMenu)) {
    LockMainMenu();
    FreeUnusedTemporaryItems();
    auto* icon = New<TSystemMenuSubItem>(FManager->OwnerForm());
    AddTemporaryItem(icon);
    icon->SetWindow(AChild);
    icon->SetFrame(FFrame);
    TdxBarItemLink* link = links->AddItem(icon);
    // The icon must be the first link, because the removal branch below looks for it only at
    // position 0.
    link->SetIndex(0);
  } else if (!AMerge && links->Count() > 0 && dynamic_cast<TSystemMenuSubItem*>(links->Items(0)->Item())) {
    LockMainMenu();
    links->Items(0)->Free();
    FreeUnusedTemporaryItems();
  }
  if (AStateChangeOnly) return;

  TdxBarManager* child = ChildManager(AChild);
  TdxBar* childMenu = child ? child->MainMenuBar() : nullptr;
  if (!childMenu) return;
  if (AMerge) {
    // Without AlwaysMerge, a child that isn't maximised keeps its menu in its own window.
    if (!FManager->AlwaysMerge() && !FFrame->IsChildMaximized(AChild)) return;
    // Read before the menu is hidden below, and used on unmerging. There is one such value per
    // merger, not one per child.
    FSavedChildMenuVisible = childMenu->Visible();
    // On merging, an OnMenuMerge handler replaces the copying of links. On unmerging it runs in
    // addition to the removal loop.
    if (FManager->OnMenuMerge) {
      FManager->OnMenuMerge(FManager, child, true);
    } else {
      LockMainMenu();
      TdxBarItemLinks* source = childMenu->ItemLinks();
      for (int32_t i = 0; i < source->AvailableItemCount(); ++i) links->Add()->Assign(source->AvailableItems(i));
      UnlockMainMenu();
    }
    SetChildMenuVisible(AChild, childMenu, false);
  } else {
    LockMainMenu();
    // Counts down because freeing a link shortens the list. An item's manager tells whose it is,
    // so the frame's own links stay.
    for (int32_t i = links->Count(); i-- > 0;) {
      TdxBarItem* item = links->Items(i)->Item();
      if (item && item->BarManager() == child) links->Items(i)->Free();
    }
    if (!AKeepLocked) UnlockMainMenu();
    if (FManager->OnMenuMerge) FManager->OnMenuMerge(FManager, child, false);
    // Under AlwaysMerge the child's menu stays hidden, as its links return to the bar whenever the
    // child is active. Otherwise a hidden menu gets back the visibility it had before merging.
    if (!FManager->AlwaysMerge() && !childMenu->Visible()) SetChildMenuVisible(AChild, childMenu, FSavedChildMenuVisible);
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TSystemMenuSubItem)
RTL_DEFINE_CLASS(TSystemMenuSubItemControl)
