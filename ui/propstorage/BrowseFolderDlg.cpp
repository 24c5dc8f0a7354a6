/*
 * Wraps the shell's folder dialog in a component and adds a help button, a centred position and a
 * check that the chosen folder exists. Execute runs the dialog; the shell calls back into the
 * component, which on initialisation puts its own window procedure in front of the dialog's and
 * takes it out again when the dialog ends. BrowseForDirectory does all this in one call. The help
 * handler is shared unit state, so it can be set and used only between the unit's start and
 * finish. The helpers at the end deal with paths and screen positions.
 */
#include "ui/propstorage/BrowseFolderDlg.h"

#include <cctype>

#include "rtl/EndOnExit.h"
#include "rtl/Files.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace {

// The window property under which the dialog window finds its component.
constexpr char kComponentProp[] = "VornBrowseFolderDlg";

// The unit's state: the help viewer the program installed.
TUnitState<std::function<void(THelpContext)>> HelpState;

std::function<void(THelpContext)>& HelpHandler() { return *HelpState; }

void StartBrowseFolder() { HelpState.Create(); }
void FinishBrowseFolder() { HelpState.Free(); }

// The dialog's first child window of the button class, else its OK button.
HWND FindFirstButton(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassName(child, cls, sizeof cls);
    // Compared without regard to case, as Windows reports this class as "Button". The button found
    // serves as a model for the size and height of the help button.
    if (SameText(cls, "BUTTON")) return child;
  }
  return GetDlgItem(dialog, IDOK);
}

}  // namespace

RTL_PUBLISHED(TBrowseFolderDlg) {
  prop("HelpContext", &TBrowseFolderDlg::HelpContext, &TBrowseFolderDlg::SetHelpContext).Default(0);
  prop("DesktopRoot", &TBrowseFolderDlg::DesktopRoot, &TBrowseFolderDlg::SetDesktopRoot).Default(true);
  prop("BrowseKind", &TBrowseFolderDlg::BrowseKind, &TBrowseFolderDlg::SetBrowseKind).Default(bfFolders);
  prop("Position", &TBrowseFolderDlg::Position, &TBrowseFolderDlg::SetPosition).Default(dpScreenCenter);
  prop("DialogText", &TBrowseFolderDlg::DialogText, &TBrowseFolderDlg::SetDialogText);
  prop("FolderName", &TBrowseFolderDlg::FolderName, &TBrowseFolderDlg::SetFolderName);
  event("OnInitialized", &TBrowseFolderDlg::OnInitialized, &TBrowseFolderDlg::OnInitialized);
  event("OnSelChanged", &TBrowseFolderDlg::OnSelChanged, &TBrowseFolderDlg::OnSelChanged);
}

TBrowseFolderDlg::~TBrowseFolderDlg() { RestoreWndProc(); }

// Puts the dialog's own window procedure back, provided the window still exists. The fields are
// cleared in either case, so a second call, such as the one from the destructor after Execute,
// does nothing.
void TBrowseFolderDlg::RestoreWndProc() {
  if (FDlgWnd && FOldWndProc && IsWindow(FDlgWnd)) {
    SetWindowLongPtr(FDlgWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOldWndProc));
    RemoveProp(FDlgWnd, kComponentProp);
  }
  FDlgWnd = nullptr;
  FOldWndProc = nullptr;
}

bool TBrowseFolderDlg::Execute() {
  PIDLIST_ABSOLUTE root = nullptr;
  if (FBrowseKind == bfComputers)
    SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &root);
  else if (FDesktopRoot)
    SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root);
  else
    SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &root);
  char display[MAX_PATH] = {};
  BROWSEINFO bi{};
  TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
  // The main form is used as owner only if it already has a window; asking for Handle would
  // otherwise create one.
  bi.hwndOwner = mainForm && mainForm->HandleAllocated() ? mainForm->Handle() : nullptr;
  bi.pidlRoot = root;
  bi.pszDisplayName = display;
  bi.lpszTitle = FDialogText.empty() ? nullptr : FDialogText.c_str();
  bi.ulFlags = FBrowseKind == bfComputers ? BIF_BROWSEFORCOMPUTER : BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  bi.lpfn = &TBrowseFolderDlg::BrowseCallback;
  // The shell passes this value to BrowseCallback as Data, which is how the static callback finds
  // its component.
  bi.lParam = reinterpret_cast<LPARAM>(this);
  HWND previous = GetActiveWindow();
  PIDLIST_ABSOLUTE chosen = nullptr;
  try {
    chosen = SHBrowseForFolder(&bi);
  } catch (...) {
    RestoreWndProc();
    ILFree(root);
    throw;
  }
  RestoreWndProc();
  ILFree(root);
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  // The user cancelled: FolderName keeps its earlier value.
  if (!chosen) return false;
  FDisplayName = display;
  String folder;
  if (FBrowseKind == bfComputers) {
    folder = FDisplayName;
  } else {
    char path[MAX_PATH] = {};
    const bool ok = SHGetPathFromIDList(chosen, path);
    if (!ok) {
      // The item list must be released before the exception leaves the method.
      ILFree(chosen);
      RaiseLastOSError();
    }
    folder = TrimTrailingBackslash(path);
  }
  FFolderName = folder;
  FSelectedName = folder;
  FImageIndex = bi.iImage;
  ILFree(chosen);
  return true;
}

int TBrowseFolderDlg::BrowseCallback(HWND Wnd, UINT Msg, LPARAM LParam, LPARAM Data) {
  auto* self = reinterpret_cast<TBrowseFolderDlg*>(Data);
  if (!self) return 0;
  if (Msg == BFFM_INITIALIZED)
    self->DoInitialized(Wnd);
  else if (Msg == BFFM_SELCHANGED)
    self->DoSelChanged(Wnd, reinterpret_cast<PCIDLIST_ABSOLUTE>(LParam));
  return 0;
}

void TBrowseFolderDlg::DoInitialized(HWND Wnd) {
  if (FPosition == dpScreenCenter) CenterWindowOnScreen(Wnd);
  FDlgWnd = Wnd;
  // The property is set before the window procedure is replaced, because DialogWndProc finds the
  // component through it and would send messages to the default procedure without it.
  SetProp(Wnd, kComponentProp, reinterpret_cast<HANDLE>(this));
  FOldWndProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TBrowseFolderDlg::DialogWndProc)));
  // A folder that no longer exists opens the dialog without a preselection.
  if (FBrowseKind == bfComputers || IsExistingFolder(FFolderName))
    SendMessage(Wnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(FFolderName.c_str()));
  if (FHelpContext != 0) {
    if (HWND button = FindFirstButton(Wnd)) {
      RECT r{};
      GetWindowRect(button, &r);
      // Converts the rectangle's two corners from screen to dialog coordinates, which a child
      // window needs. With the client area at 300, 100 on the screen, a button at 500, 400 becomes
      // 200, 300. Of this only the top and the size are used.
      MapWindowPoints(nullptr, Wnd, reinterpret_cast<POINT*>(&r), 2);
      HWND help = CreateWindowEx(0, "BUTTON", "Справка", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 12,
                                 r.top, r.right - r.left, r.bottom - r.top, Wnd,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(idBrowseHelpButton)), nullptr, nullptr);
      // A newly created control draws in the system font until it is told otherwise, so it is
      // given the dialog's font.
      if (help) SendMessage(help, WM_SETFONT, static_cast<WPARAM>(SendMessage(Wnd, WM_GETFONT, 0, 0)), 0);
      InvalidateRect(Wnd, nullptr, TRUE);
    }
  }
  if (OnInitialized) OnInitialized(this);
}

// Keeps the OK button in step with the selection: it is enabled only for an item that has a file
// system path and exists as a folder. An item without a path clears the selected name.
void TBrowseFolderDlg::DoSelChanged(HWND Wnd, PCIDLIST_ABSOLUTE Item) {
  FDlgWnd = Wnd;
  if (FBrowseKind == bfComputers) {
    FSelectedName = FDisplayName;
  } else {
    char path[MAX_PATH] = {};
    if (Item && SHGetPathFromIDList(Item, path)) {
      FSelectedName = path;
      SendMessage(Wnd, BFFM_ENABLEOK, 0, IsExistingFolder(FSelectedName) ? TRUE : FALSE);
    } else {
      FSelectedName.clear();
      SendMessage(Wnd, BFFM_ENABLEOK, 0, FALSE);
    }
  }
  if (OnSelChanged) OnSelChanged(this);
}

LRESULT TBrowseFolderDlg::DialogWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* self = reinterpret_cast<TBrowseFolderDlg*>(GetProp(Wnd, kComponentProp));
  if (!self) return DefWindowProc(Wnd, Msg, WParam, LParam);
  return self->WndProc(Wnd, Msg, WParam, LParam);
}

LRESULT TBrowseFolderDlg::WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  WNDPROC previous = FOldWndProc;
  // The whole WParam is compared, so the notification code in its high word must be zero, which is
  // a button click.
  if (Msg == WM_COMMAND && WParam == static_cast<WPARAM>(idBrowseHelpButton)) {
    if (FHelpContext != 0) ShowHelpContext(FHelpContext);
    return 0;
  }
  // This is the last message the window gets. The property and the procedure are removed before it
  // is passed on, and the saved pointer is held in a local variable for that call. With the fields
  // cleared, RestoreWndProc later has nothing left to do.
  if (Msg == WM_NCDESTROY) {
    RemoveProp(Wnd, kComponentProp);
    SetWindowLongPtr(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    LRESULT result = CallWindowProc(previous, Wnd, Msg, WParam, LParam);
    FDlgWnd = nullptr;
    FOldWndProc = nullptr;
    return result;
  }
  return CallWindowProc(previous, Wnd, Msg, WParam, LParam);
}

constinit const TUnit BrowseFolderDlgUnit{"BrowseFolderDlg", {&FormsUnit}, &StartBrowseFolder, &FinishBrowseFolder};

void SetHelpContextHandler(std::function<void(THelpContext)> handler) { HelpHandler() = std::move(handler); }

void ShowHelpContext(THelpContext context) {
  if (HelpHandler()) HelpHandler()(context);
}

bool BrowseForDirectory(String& Folder, const String& Title, THelpContext HelpContext) {
  TBrowseFolderDlg* dialog = New<TBrowseFolderDlg>(Application);
  bool result = false;
  // Frees the dialog on every way out, including an exception from Execute.
  EndOnExit free([&] { dialog->Free(); });
  dialog->SetDialogText(Title);
  dialog->SetFolderName(Folder);
  dialog->SetHelpContext(HelpContext);
  result = dialog->Execute();
  if (result) Folder = dialog->FolderName();
  return result;
}

// Removes one separator at most: "C:\Data\" becomes "C:\Data". "C:\" and "/" stay as they are,
// because "C:" would mean the current directory on that drive and an empty path no folder at all.
String TrimTrailingBackslash(const String& Path) {
  if (Path.size() <= 1) return Path;
  const char last = Path.back();
  if (last != '/' && last != '\\') return Path;
  if (Path.size() == 3 && std::isalpha(static_cast<unsigned char>(Path[0])) && Path[1] == ':') return Path;
  return Path.substr(0, Path.size() - 1);
}

bool IsExistingFolder(const String& Path) {
  if (Path.empty()) return false;
  const int32_t attr = FileGetAttr(Path);
  // The failure value has to be tested by itself: -1 has all bits set and would pass the directory
  // test.
  return attr != -1 && (attr & faDirectory) != 0;
}

// The left and top edges are corrected last, so they win if the rectangle is larger than the
// screen. On a width of 1920, 1800 to 2100 moves to 1620 to 1920, while 0 to 2000 first moves to
// -80 and then back to 0.
void FitRectToScreen(RECT& Rect) {
  const int32_t w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (Rect.right > w) OffsetRect(&Rect, w - Rect.right, 0);
  if (Rect.left < 0) OffsetRect(&Rect, -Rect.left, 0);
  if (Rect.bottom > h) OffsetRect(&Rect, 0, h - Rect.bottom);
  if (Rect.top < 0) OffsetRect(&Rect, 0, -Rect.top);
}

void CenterWindowOnScreen(HWND Wnd) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  const int32_t w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  // On a screen of 1920 by 1080 a window of 320 by 400 lands at 800, 340. A window larger than the
  // screen gets negative values here, which FitRectToScreen then brings back to zero.
  RECT placed{(w - width) / 2, (h - height) / 2, 0, 0};
  placed.right = placed.left + width;
  placed.bottom = placed.top + height;
  FitRectToScreen(placed);
  SetWindowPos(Wnd, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RegisterDesktopCursors() {
  if (!Screen) return;
  Screen->SetCursors(crHandCursorEh, LoadCursor(nullptr, IDC_HAND));
  Screen->SetCursors(crDragCursorEh, Screen->Cursors(crDrag));
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TBrowseFolderDlg)
