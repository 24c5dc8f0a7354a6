#pragma once
// The MRU editor: a text combo box that remembers the texts entered in it. Every accepted text moves to the
// top of its list (new ones are inserted there) and the list is cut to MaxItemCount; an ellipsis button
// beside the drop-down button fires OnButtonClick.

#include "rtl/Units.h"
#include "ui/editors/cxComboBox.h"

class TcxCustomMRUEditProperties : public TcxCustomComboBoxProperties {
  RTL_CLASS(TcxCustomMRUEditProperties, TcxCustomComboBoxProperties)
public:
  explicit TcxCustomMRUEditProperties(TPersistent* AOwner);
  void AfterConstruction() override;
  void Assign(TPersistent* Source) override;
  TClass GetContainerClass() const override;
  void CopyExtraDataTo(TcxCustomEditProperties* AProperties) override;

  int32_t MaxItemCount() const { return FMaxItemCount; }
  // A negative count is stored as 0 (no limit); a smaller limit cuts the list at once.
  void SetMaxItemCount(int32_t Value);
  bool ShowEllipsis() const { return FShowEllipsis; }
  void SetShowEllipsis(bool Value);
  // The glyph sits on the ellipsis button while it is shown, else on the drop-down button.
  TBitmap* ButtonGlyph();
  void SetButtonGlyph(TBitmap* Value);
  // Index of the button that carries ButtonGlyph: 1 (ellipsis) or 0 (drop-down).
  int32_t GlyphButtonIndex() const { return FShowEllipsis ? 1 : 0; }
  // Kinds of the two buttons after a change of ShowEllipsis or ButtonGlyph.
  void RefreshButtonKinds();
  // Cuts the lookup items to MaxItemCount.
  void CutItems();

  TNotifyEvent OnButtonClick;

private:
  int32_t FMaxItemCount = 0;
  bool FShowEllipsis = true;
};

class TcxMRUEditProperties : public TcxCustomMRUEditProperties {
  RTL_CLASS(TcxMRUEditProperties, TcxCustomMRUEditProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomMRUEditProperties::TcxCustomMRUEditProperties;
};

class TcxCustomMRUEdit : public TcxCustomComboBox {
  RTL_CLASS(TcxCustomMRUEdit, TcxCustomComboBox)
public:
  using TcxCustomComboBox::TcxCustomComboBox;
  TClass GetPropertiesClass() const override { return TcxCustomMRUEditProperties::StaticClass(); }
  TcxCustomMRUEditProperties* ActiveProperties() {
    return static_cast<TcxCustomMRUEditProperties*>(GetActiveProperties());
  }
  TcxCustomMRUEditProperties* Properties() const {
    return static_cast<TcxCustomMRUEditProperties*>(TcxCustomEdit::Properties());
  }
  // Puts AText at the top of the list (an empty text is ignored; a text already first changes nothing).
  void AddMRUItem(const String& AText);

  void DoButtonClick(int32_t AVisibleIndex) override;
  void DoEditKeyDown(uint16_t& Key, TShiftState Shift) override;
  void ApplyDisplayValueLocked(const Variant& ADisplayValue) override;
  void ApplyLookupSelection(TObject* Sender) override;
  void PropertiesChanged(TObject* Sender) override;
  using TcxCustomComboBox::PropertiesChanged;
};

class TcxMRUEdit : public TcxCustomMRUEdit {
  RTL_CLASS(TcxMRUEdit, TcxCustomMRUEdit)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomMRUEdit::TcxCustomMRUEdit;
  TClass GetPropertiesClass() const override { return TcxMRUEditProperties::StaticClass(); }
  TcxMRUEditProperties* Properties() const { return static_cast<TcxMRUEditProperties*>(TcxCustomEdit::Properties()); }
  void SetProperties(TcxMRUEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the MRU editor kind and its class for form streaming.
extern const TUnit cxMRUEditUnit;
