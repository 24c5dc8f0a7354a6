// The group-member editor.

#include "ui/barcontrols/dxBarAddGroupItemsEd.h"

#include "rtl/Lists.h"
#include "rtl/ScopeExit.h"
#include "ui/barcontrols/dxBarNameEd.h"
#include "ui/base/cxClasses.h"

namespace {

// Builds a list in which the kind of a line is carried by its text and its attached object: a
// leading tilde marks a header, while a group or item line holds a pointer to its component. The
// constructor attaches the measuring and drawing handlers, then fills the list. Drawing reads text
// and object back to choose a layout, and OK copies the objects of the selected lines into the
// caller's list. Cancelling leaves that list as it was.
const char* const kGroupsHeader = "~< Groups >";

bool IsGroupItemsHeader(const String& AText) { return !AText.empty() && AText[0] == '~'; }

}  // namespace

// With CS_VREDRAW a change of height invalidates the whole client area, so the part below the last
// line is filled again too.
void TdxBarGroupItemsListBox::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.WindowClass.style |= CS_VREDRAW;
}

// Answering WM_ERASEBKGND with 1 reports the background as done. The inherited WM_PAINT then draws
// the lines, and what they leave uncovered has to be filled here afterwards.
void TdxBarGroupItemsListBox::WndProc(TMessage& message) {
  if (message.Msg == WM_ERASEBKGND) {
    message.Result = 1;
    return;
  }
  inherited::WndProc(message);
  if (message.Msg != WM_PAINT || !HandleAllocated()) return;
  // Below the last line: the window colour (the background is never erased).
  RECT client{};
  ::GetClientRect(Handle(), &client);
  const int32_t count = Items()->Count();
  if (count > 0) {
    const RECT last = ItemRect(count - 1);
    // If the last line ends at 60 in a client area 181 high, rows 60 to 180 are filled. An empty
    // list is filled whole, and a last line reaching the bottom leaves nothing to fill.
    if (last.bottom > client.top) client.top = last.bottom;
  }
  if (client.top >= client.bottom) return;
  HDC dc = ::GetDC(Handle());
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
  ::ReleaseDC(Handle(), dc);
}

TfrmAddGroupItems::TfrmAddGroupItems(TComponent* AOwner, TdxBarGroup* AGroup, TList* AList)
    : TForm(AOwner, 0), FGroup(AGroup), FList(AList) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetCaption(TranslateString("Add Group Items"));
  SetClientWidth(300);
  SetClientHeight(230);
  // Laid out within the client area the window really got (a frame may leave less than asked for).
  const int32_t width = ClientWidth(), height = ClientHeight();
  lbGroupItems = New<TdxBarGroupItemsListBox>(this);
  lbGroupItems->SetName("lbGroupItems");
  // For a client area of 300 by 230 the list is 284 by 181 and ends at 189. The buttons start at
  // 197, OK spanning 136 to 211 and Cancel 217 to 292.
  lbGroupItems->SetBounds(8, 8, width - 16, height - 49);
  lbGroupItems->SetStyle(lbOwnerDrawVariable);
  lbGroupItems->SetMultiSelect(true);
  lbGroupItems->SetParent(this);
  lbGroupItems->OnMeasureItem = TMeasureItemEvent([this](TWinControl*, int32_t, int32_t& AHeight) {
    lbGroupItems->Canvas()->Font()->Assign(lbGroupItems->Font());
    // The two extra pixels match DrawLine, which starts its text one pixel below the top of the
    // line.
    AHeight = lbGroupItems->Canvas()->TextHeight("Qq") + 2;
  });
  lbGroupItems->OnDrawItem = TDrawItemEvent(
      [this](TWinControl*, int32_t AIndex, RECT ARect, TOwnerDrawState AState) { DrawLine(AIndex, ARect, AState); });
  btnOk = New<TButton>(this);
  btnOk->SetName("btnOk");
  btnOk->SetBounds(width - 164, height - 33, 75, 25);
  btnOk->SetCaption(TranslateString(sdxBarEditorOK));
  btnOk->SetDefault(true);
  btnOk->SetParent(this);
  btnOk->OnClick = TNotifyEvent([this](TObject*) { OkClick(); });
  btnCancel = New<TButton>(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetBounds(width - 83, height - 33, 75, 25);
  btnCancel->SetCaption(TranslateString(sdxBarEditorCancel));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetParent(this);
  // Must follow the handlers above, since a variable-height list asks for a line's height when the
  // line is added.
  FillLines();
  SetActiveControl(lbGroupItems);
}

void TfrmAddGroupItems::FillLines() {
  TStrings* lines = lbGroupItems->Items();
  TdxBarManager* manager = FGroup ? FGroup->BarManager() : nullptr;
  if (!manager) return;
  // The edited group counts here too, so a count of 1 means there is no other group to list and
  // the header is left out.
  if (manager->GroupCount() > 1) {
    lines->Add(TranslateString(kGroupsHeader));
    for (int32_t i = 0; i < manager->GroupCount(); ++i)
      if (TdxBarGroup* group = manager->Groups(i); group != FGroup) lines->AddObject(group->Name(), group);
  }
  auto* items = New<TList>();
  ScopeExit freeItems([&] { items->Free(); });
  TStrings* categories = manager->Categories();
  for (int32_t c = 0; c < categories->Count(); ++c) {
    if (manager->GetVisibleItemsOfCategory(c, items) == 0) continue;
    // g++ 12 takes the string copy inlined here for one of 2^63 bytes or more (-O2 and above): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    lines->Add("~" + categories->Strings(c));
#pragma GCC diagnostic pop
    for (int32_t i = 0; i < items->Count(); ++i) {
      auto* item = static_cast<TdxBarItem*>(items->Items(i));
      lines->AddObject(item->Caption(), item);
    }
  }
}

void TfrmAddGroupItems::DrawLine(int32_t AIndex, RECT ARect, TOwnerDrawState AState) {
  TCanvas* canvas = lbGroupItems->Canvas();
  const String text = lbGroupItems->Items()->Strings(AIndex);
  if (IsGroupItemsHeader(text)) {
    canvas->Brush()->SetColor(clBtnFace);
    canvas->Font()->SetColor(clBtnText);
    canvas->TextRect(ARect, ARect.left + 1, ARect.top + 1, text.substr(1));
    return;
  }
  auto* member = dynamic_cast<TComponent*>(lbGroupItems->Items()->Objects(AIndex));
  const bool selected = AState.Contains(odSelected);
  // A line has an object only when FillLines found a group with a manager, so FGroup is not null
  // once member is set.
  if (member && FGroup->IndexOfMember(member) >= 0) {
    // Already a member: shown faint, whatever the selection.
    canvas->Brush()->SetColor(clWindow);
    canvas->Font()->SetColor(clBtnFace);
  }
  const String shown = "   " + text;
  auto* item = dynamic_cast<TdxBarItem*>(member);
  if (!item) {
    canvas->TextRect(ARect, ARect.left + 1, ARect.top + 1, shown);
    return;
  }
  // Items: the caption on the left half, a divider, the component name on the right half.
  const int32_t middle = (ARect.left + ARect.right) / 2;
  // For a line from 0 to 280 the middle is 140: the caption gets 0 to 140, the name 141 to 280,
  // and column 140 is left for the divider.
  RECT left = ARect;
  left.right = middle;
  RECT right = ARect;
  right.left = middle + 1;
  canvas->TextRect(left, left.left + 1, left.top + 1, shown);
  canvas->TextRect(right, right.left + 2, right.top + 1, item->Name());
  canvas->Pen()->SetColor(selected ? clHighlightText : clWindowText);
  canvas->MoveTo(middle, ARect.top);
  canvas->LineTo(middle, ARect.bottom);
}

// The list is emptied first, so OK with nothing selected returns an empty list and still counts as
// accepted. Lines drawn faint as existing members can be selected and are passed on like the
// others.
void TfrmAddGroupItems::OkClick() {
  if (FList) {
    FList->Clear();
    for (int32_t i = 0; i < lbGroupItems->Items()->Count(); ++i)
      if (lbGroupItems->Selected(i)) FList->Add(lbGroupItems->Items()->Objects(i));
  }
  SetModalResult(mrOk);
}

bool AddGroupMembers(TdxBarGroup* AGroup, TList* AList) {
  auto* editor = New<TfrmAddGroupItems>(Application, AGroup, AList);
  ScopeExit free([&] { editor->Free(); });
  return editor->ShowModal() == mrOk;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarGroupItemsListBox)
RTL_DEFINE_CLASS(TfrmAddGroupItems)
