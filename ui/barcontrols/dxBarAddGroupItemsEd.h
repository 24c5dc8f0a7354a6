#pragma once
// The group-member editor: a modal dialog listing the manager's other groups and the items of its
// categories; the chosen lines become members of a bar group.

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/bars/dxBar.h"

class TButton;
class TList;

// The list of the editor. It never erases its background (each line and the rest of the client area are
// painted whole), which keeps a long list from flickering while it scrolls.
class TdxBarGroupItemsListBox : public TListBox {
  RTL_CLASS(TdxBarGroupItemsListBox, TListBox)
public:
  using TListBox::TListBox;

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
};

class TfrmAddGroupItems : public TForm {
  RTL_CLASS(TfrmAddGroupItems, TForm)
public:
  TfrmAddGroupItems(TComponent* AOwner, TdxBarGroup* AGroup, TList* AList);
  TdxBarGroupItemsListBox* lbGroupItems = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void FillLines();
  void DrawLine(int32_t AIndex, RECT ARect, TOwnerDrawState AState);
  void OkClick();
  TdxBarGroup* FGroup;
  TList* FList;
};

// Shows the group-member editor modally; on OK AList holds the object of every chosen line (nil for a
// header line, which adding members skips) and the result is true.
bool AddGroupMembers(TdxBarGroup* AGroup, TList* AList);
