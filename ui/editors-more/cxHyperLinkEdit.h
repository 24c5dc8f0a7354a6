#pragma once
// The hyperlink editor: a text editor whose text is a link, drawn underlined in the link colour and opened
// with the desktop's handler on a double click (or a single click, or the start key).

#include <cstdint>

#include "forms/Menus.h"
#include "rtl/Units.h"
#include "ui/editors/cxTextEdit.h"

// Hands AURL to the desktop's opener program (xdg-open) as its one argument, without a shell. False with
// AError set when the program could not be started.
bool OpenLinkWithDesktop(const String& AURL, String& AError, const char* AProgram = "xdg-open");
// What opens links: OpenLinkWithDesktop unless tests put their own in its place. Returns the one replaced.
using THyperLinkOpener = bool (*)(const String& AURL, String& AError);
THyperLinkOpener SetHyperLinkOpener(THyperLinkOpener AOpener);

RTL_EXCEPTION(EcxHyperLinkError, Exception)

class TcxHyperLinkStyle : public TcxEditStyle {
  RTL_CLASS(TcxHyperLinkStyle, TcxEditStyle)
public:
  using TcxEditStyle::TcxEditStyle;
  TColor GetTextColor() const override;
  TFontStyles GetTextStyle() const override;
};

class TcxCustomHyperLinkEditProperties : public TcxCustomTextEditProperties {
  RTL_CLASS(TcxCustomHyperLinkEditProperties, TcxCustomTextEditProperties)
public:
  explicit TcxCustomHyperLinkEditProperties(TPersistent* AOwner);
  void Assign(TPersistent* Source) override;
  TClass GetContainerClass() const override;
  TcxContainerStyleClass GetStyleClass() const override;
  TClass GetViewInfoClass() const override;
  TcxCustomEditViewDataClass GetViewDataClass() const override;
  uint32_t GetSupportedOperations() override;
  void CheckDisplayValue(Variant& ADisplayValue, String& AErrorText, IcxEditValidationSite* AEdit,
                         bool& AError) override;

  // The text, or Prefix and the trimmed text when the trimmed text is not empty and does not start with it.
  String AddPrefix(const String& AText) const;

  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool Value);
  TColor LinkColor() const { return FLinkColor; }
  void SetLinkColor(TColor Value);
  String Prefix() const { return FPrefix; }
  void SetPrefix(const String& Value);
  bool SingleClick() const { return FSingleClick; }
  void SetSingleClick(bool Value);
  TShortCut StartKey() const { return FStartKey; }
  void SetStartKey(TShortCut Value);
  TNotifyEvent OnStartClick;

protected:
  void DefineProperties(TFiler* Filer) override;

private:
  void ReadPrefix(TReader* Reader);
  void WritePrefix(TWriter* Writer);
  bool FAutoComplete = true;
  TColor FLinkColor = clBlue;
  String FPrefix;
  bool FSingleClick = false;
  TShortCut FStartKey = 16397;  // Ctrl+Enter
};

class TcxHyperLinkEditProperties : public TcxCustomHyperLinkEditProperties {
  RTL_CLASS(TcxHyperLinkEditProperties, TcxCustomHyperLinkEditProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomHyperLinkEditProperties::TcxCustomHyperLinkEditProperties;
};

class TcxHyperLinkEditViewInfo : public TcxCustomTextEditViewInfo {
  RTL_CLASS(TcxHyperLinkEditViewInfo, TcxCustomTextEditViewInfo)
public:
  TcxHyperLinkEditViewInfo() = default;
  // With a single click every point hot-tracks.
  bool HasTextButtons() const override { return SingleClick || inherited::HasTextButtons(); }
  bool IsHotTrackPoint(POINT P) const override { return SingleClick || inherited::IsHotTrackPoint(P); }
  void PrepareCanvasFont(TcxCanvas* ACanvas) override;

  bool SingleClick = false;
  bool ControlPainting = false;
  TColor LinkColor = clBlue;
};

class TcxHyperLinkEditViewData : public TcxCustomTextEditViewData {
  RTL_CLASS(TcxHyperLinkEditViewData, TcxCustomTextEditViewData)
public:
  using TcxCustomTextEditViewData::TcxCustomTextEditViewData;
  void CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                          TcxCustomEditViewInfo* AViewInfo, TShiftState AShift, TMouseButton AButton,
                          POINT AMousePos) override;
};

class TcxCustomHyperLinkEdit : public TcxCustomTextEdit {
  RTL_CLASS(TcxCustomHyperLinkEdit, TcxCustomTextEdit)
public:
  using TcxCustomTextEdit::TcxCustomTextEdit;
  TClass GetPropertiesClass() const override { return TcxCustomHyperLinkEditProperties::StaticClass(); }
  TcxCustomHyperLinkEditProperties* ActiveProperties() {
    return static_cast<TcxCustomHyperLinkEditProperties*>(GetActiveProperties());
  }
  TcxCustomHyperLinkEditProperties* Properties() const {
    return static_cast<TcxCustomHyperLinkEditProperties*>(TcxCustomEdit::Properties());
  }
  // Fires OnStartClick when assigned, else opens the prefixed display text; a link that cannot be opened
  // raises EcxHyperLinkError.
  virtual void StartLink();
  void SelectAll() override;
  void PropertiesChanged(TObject* Sender) override;
  using TcxCustomTextEdit::PropertiesChanged;

protected:
  void DoEditKeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;

private:
  TCursor FSavedCursor = crDefault;
  bool FHandShown = false;
};

class TcxHyperLinkEdit : public TcxCustomHyperLinkEdit {
  RTL_CLASS(TcxHyperLinkEdit, TcxCustomHyperLinkEdit)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomHyperLinkEdit::TcxCustomHyperLinkEdit;
  TClass GetPropertiesClass() const override { return TcxHyperLinkEditProperties::StaticClass(); }
  TcxHyperLinkEditProperties* Properties() const {
    return static_cast<TcxHyperLinkEditProperties*>(TcxCustomEdit::Properties());
  }
  void SetProperties(TcxHyperLinkEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the hyperlink kind.
extern const TUnit cxHyperLinkEditUnit;
