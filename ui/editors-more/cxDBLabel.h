#pragma once
// The label bound to a dataset field: it shows the field's text of the current record and follows every
// record change, through the same binding as the DB editors.

#include "rtl/Units.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxLabel.h"

class TcxDBLabel : public TcxCustomLabel {
  RTL_CLASS(TcxDBLabel, TcxCustomLabel)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomLabel::TcxCustomLabel;
  void WndProc(TMessage& Message) override;
  TClass GetPropertiesClass() const override { return TcxLabelProperties::StaticClass(); }
  TClass GetDataBindingClass() const override { return TcxDBTextEditDataBinding::StaticClass(); }
  TcxLabelProperties* Properties() const { return static_cast<TcxLabelProperties*>(TcxCustomEdit::Properties()); }
  void SetProperties(TcxLabelProperties* Value) { TcxCustomEdit::SetProperties(Value); }
  TcxDBTextEditDataBinding* DataBinding() const {
    return static_cast<TcxDBTextEditDataBinding*>(TcxCustomEdit::DataBinding());
  }
  void SetDataBinding(TcxDBTextEditDataBinding* Value) { DataBinding()->Assign(Value); }

protected:
  void InitializeEdit() override;
  // Refused inside a data-aware control grid (the data source is fixed there).
  void DoSetAutoSize(bool Value) override;
};

// Registers the DB label class for form streaming.
extern const TUnit cxDBLabelUnit;
