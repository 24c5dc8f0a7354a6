#pragma once
// The item editor: a modal dialog that makes a new item of a chosen item class with a name, a caption and
// a category (reached while the manager is designed).

#include <cstdint>

#include "forms/Forms.h"
#include "ui/bars/dxBar.h"

class TButton;
class TComboBox;
class TEdit;
class TLabel;

class TdxBarItemAddEditor : public TForm {
  RTL_CLASS(TdxBarItemAddEditor, TForm)
public:
  TdxBarItemAddEditor(TComponent* AOwner, TdxBarManager* AManager, int32_t ACategory);
  void AfterConstruction() override;
  TLabel* LName = nullptr;
  TLabel* LCaption = nullptr;
  TLabel* LType = nullptr;
  TLabel* LCategory = nullptr;
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TComboBox* ComboBox2 = nullptr;
  TButton* BOk = nullptr;
  TButton* BCancel = nullptr;
  TdxBarItem* CreatedItem() const { return FItem; }
  // Proposes a name for the selected class in Edit1.
  void ProposeName();

private:
  void OkClick();
  TdxBarManager* FBarManager;
  TdxBarItem* FItem = nullptr;
};

// Shows the item editor modally; the created item after OK, else nullptr. When the item cannot be made as
// asked (an invalid or duplicate name, for one), the reason is shown and the dialog stays open.
TdxBarItem* AddBarItem(TdxBarManager* AManager, int32_t ACategory);
