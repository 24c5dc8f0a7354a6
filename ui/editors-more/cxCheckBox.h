#pragma once
// The check box editor, and the routines every checkable editor shares: the check glyph in each look, the
// size of one glyph, and the four ways a list of check states is kept in one value.
//
// The check box shows its value as one of three states. The value of each state is configurable
// (ValueChecked, ValueUnchecked, ValueGrayed), so a box can stand for a Boolean field, a 'T'/'F' text field
// or anything else; every other value shows as grayed.

#include <cstdint>
#include <vector>

#include "rtl/Interfaces.h"
#include "forms/ActnList.h"
#include "rtl/Units.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxTextEdit.h"

// ---- check states -----------------------------------------------------------------------------------------

// TcxCheckBoxState (unchecked, checked, grayed) comes with the look-and-feel painters.

// How a grayed state looks: as an unchecked box, as an inactive empty box, or as a dimmed checked box.
enum TcxCheckBoxNullValueShowingStyle : uint8_t { nssUnchecked, nssInactive, nssGrayedChecked };
RTL_ENUM(TcxCheckBoxNullValueShowingStyle, nssUnchecked, nssInactive, nssGrayedChecked)

// The look of one check while it is painted.
enum TcxEditCheckState : uint8_t { ecsNormal, ecsHot, ecsPressed, ecsDisabled };
RTL_ENUM(TcxEditCheckState, ecsNormal, ecsHot, ecsPressed, ecsDisabled)

using TcxCheckStates = std::vector<TcxCheckBoxState>;

enum TcxCheckStatesValueFormat : uint8_t { cvfCaptions, cvfIndices, cvfInteger, cvfStatesString };
RTL_ENUM(TcxCheckStatesValueFormat, cvfCaptions, cvfIndices, cvfInteger, cvfStatesString)

// The integer format keeps one bit per item.
inline constexpr int32_t cxCheckStatesIntegerCapacity = 64;

// A list of checkable items as the state routines see it.
class IcxCheckCaptionList : public virtual IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{5BF13228-CF05-4741-9833-F2B8FBFD57ED}");
  virtual String GetCaption(int32_t AIndex) = 0;
  virtual int32_t GetCount() = 0;

protected:
  ~IcxCheckCaptionList() = default;
};

// The value that keeps AStates (one per item of AItems) in AFormat.
Variant EncodeCheckStates(const TcxCheckStates& AStates, IcxCheckCaptionList* AItems,
                          TcxCheckStatesValueFormat AFormat);
// Sizes AStates to the item count and fills it from AValue. Never raises: a value that does not fit the
// format leaves every state unchecked and answers false.
bool DecodeCheckStates(const Variant& AValue, IcxCheckCaptionList* AItems, TcxCheckStatesValueFormat AFormat,
                       TcxCheckStates& AStates);
// Raises EcxEditError when a list of ACount items is to be kept in AFormat and the format cannot hold them
// all (the integer format keeps 64). Controls call it when the format or the item count changes, so that
// checks are refused loudly instead of lost.
void CheckStatesFormatFits(TcxCheckStatesValueFormat AFormat, int32_t ACount);

RTL_EXCEPTION(EcxEditError, Exception)

// ---- the check glyph --------------------------------------------------------------------------------------

// The monochrome mark of a system check box image (black where the mark is), made at start-up.
HBITMAP CheckMarkMask();
// The size of one system check box image.
SIZE CheckMarkImageSize();
// The cell of a glyph strip that shows AState in AVisualState.
int32_t CheckGlyphIndex(TcxCheckBoxState AState, TcxEditCheckState AVisualState, bool AThreeStateGlyphs,
                        int32_t AGlyphCount);
// The size of one check: a strip's cell, the theme's check, else the system image.
void GetCheckGlyphSize(TcxCanvas* ACanvas, bool ANativeStyle, TBitmap* AGlyph, SIZE& ASize, int32_t AGlyphCount);
// One check in R. ABackgroundColor may be clNone.
void PaintCheckGlyph(TcxCanvas* ACanvas, const RECT& R, TcxCheckBoxState AState, TcxEditCheckState AVisualState,
                     TBitmap* AGlyph, int32_t AGlyphCount, TcxEditBorderStyle ABorderStyle, bool ANativeStyle,
                     TColor ABorderColor, TColor ABackgroundColor, bool APaintBackground, bool ADesignMode,
                     bool AFocused, bool AThreeStateGlyphs, TcxCheckBoxNullValueShowingStyle ANullStyle);
// The theme state of a check (1-12).
int32_t CheckNativeState(TcxCheckBoxState AState, TcxEditCheckState AVisualState);

// ---- properties ---------------------------------------------------------------------------------------------

class TcxCustomCheckBoxProperties : public TcxCustomEditProperties {
  RTL_CLASS(TcxCustomCheckBoxProperties, TcxCustomEditProperties)
  RTL_PUBLISHED_DECL
public:
  explicit TcxCustomCheckBoxProperties(TPersistent* AOwner);
  ~TcxCustomCheckBoxProperties() override;
  void Assign(TPersistent* Source) override;

  // ---- the kind's answers ----
  bool CanCompareEditValues() const override { return true; }
  TcxCustomEditViewDataClass GetViewDataClass() const override;
  bool FiresOwnChangeEvent() const override { return true; }
  TClass GetContainerClass() const override;
  TcxContainerStyleClass GetStyleClass() const override;
  TClass GetViewInfoClass() const override;
  bool AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) override;
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
  // Single clicks with hot-tracking (1), filtering (4), buttons (16), sorting and grouping (128).
  uint32_t GetSupportedOperations() override { return 149; }
  bool IsEditValueValidAsIs(const Variant& AEditValue, bool AEditFocused) override;
  void ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;

  // ---- new operations ----
  // An in-place check is always centred.
  virtual bool UsesAlignmentInplace() const { return false; }
  virtual bool KeepsCaptionTop() const { return false; }
  // The state a value shows: checked, unchecked, or grayed for anything else.
  TcxCheckBoxState GetState(const Variant& AEditValue) const;
  // A copy of the value of a state.
  Variant GetEditValueOfState(TcxCheckBoxState AState) const;
  // Sets the three values together: refused (false, nothing changes) when two are exactly equal or when
  // the checked or unchecked value is Null.
  bool SetValues(const Variant& AChecked, const Variant& AUnchecked, const Variant& AGrayed);

  // ---- properties ----
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);
  String Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  bool CaptionPending() const { return FCaptionPending; }
  void ClearCaptionPending() { FCaptionPending = false; }
  WideString DisplayChecked() const { return FDisplayChecked; }
  void SetDisplayChecked(const WideString& Value);
  bool IsDisplayCheckedStored() const;
  WideString DisplayUnchecked() const { return FDisplayUnchecked; }
  void SetDisplayUnchecked(const WideString& Value);
  bool IsDisplayUncheckedStored() const;
  WideString DisplayGrayed() const { return FDisplayGrayed; }
  void SetDisplayGrayed(const WideString& Value);
  bool IsDisplayGrayedStored() const;
  bool FullFocusRect() const { return FFullFocusRect; }
  void SetFullFocusRect(bool Value);
  // Made on first use; nullptr frees it.
  TBitmap* Glyph() { return GetGlyph(); }
  TBitmap* GetGlyph();
  void SetGlyph(TBitmap* Value);
  TBitmap* GlyphIfAny() const { return FGlyph; }
  int32_t GlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(int32_t Value);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  TcxCheckBoxNullValueShowingStyle NullStyle() const { return FNullStyle; }
  void SetNullStyle(TcxCheckBoxNullValueShowingStyle Value);
  Variant ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const Variant& Value);
  bool IsValueCheckedStored() const;
  Variant ValueGrayed() const { return FValueGrayed; }
  void SetValueGrayed(const Variant& Value);
  bool IsValueGrayedStored() const { return !VarIsNull(FValueGrayed); }
  Variant ValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const Variant& Value);
  bool IsValueUncheckedStored() const;
  TAlignment CheckAlignment() { return Alignment()->Horz(); }
  void SetCheckAlignment(TAlignment Value) { Alignment()->SetHorz(Value); }

protected:
  void DefineProperties(TFiler* Filer) override;

private:
  void ReadCaption(TReader* Reader);
  void GlyphChanged(TObject* Sender);
  bool IsOneOfValues(const Variant& Value) const;

  bool FAllowGrayed = false;
  String FCaption;
  bool FCaptionPending = false;
  WideString FDisplayChecked;
  WideString FDisplayUnchecked;
  WideString FDisplayGrayed;
  bool FFullFocusRect = false;
  TBitmap* FGlyph = nullptr;
  int32_t FGlyphCount = 6;
  bool FMultiLine = false;
  TcxCheckBoxNullValueShowingStyle FNullStyle = nssGrayedChecked;
  Variant FValueChecked;
  Variant FValueGrayed;
  Variant FValueUnchecked;
};

class TcxCheckBoxProperties : public TcxCustomCheckBoxProperties {
  RTL_CLASS(TcxCheckBoxProperties, TcxCustomCheckBoxProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomCheckBoxProperties::TcxCustomCheckBoxProperties;
};

// ---- style, view info, view data ------------------------------------------------------------------------------

// The check box has no border of its own: the style's border style frames the check.
class TcxCheckBoxStyle : public TcxEditStyle {
  RTL_CLASS(TcxCheckBoxStyle, TcxEditStyle)
public:
  using TcxEditStyle::TcxEditStyle;
  bool HasBorder() const override { return false; }
};

class TcxCustomCheckBoxViewInfo : public TcxCustomTextEditViewInfo {
  RTL_CLASS(TcxCustomCheckBoxViewInfo, TcxCustomTextEditViewInfo)
public:
  TcxCustomCheckBoxViewInfo() = default;
  void PaintBackground(TcxCanvas* ACanvas) override;
  void Assign(TObject* Source) override;
  TcxRegion* GetChangedRegion(TcxContainerViewInfo* AViewInfo) override;
  void OffsetRects(int32_t DX, int32_t DY) override;
  // Every mouse move recalculates the hot look.
  bool HasTextButtons() const override { return true; }
  bool IsHotTrackPoint(POINT) const override { return true; }
  bool NeedShowHint(TcxCanvas*, POINT, String&, bool&, RECT&) override { return false; }
  bool RepaintControlRect(TWinControl* AControl, const RECT& AInnerRect,
                          TcxCustomEditViewInfo* AOldViewInfo) override;
  void DrawText(TcxCanvas* ACanvas) override;

  RECT CheckBoxRect{};
  RECT FocusRect{};
  RECT CaptionRect{};
  TAlignment Alignment = taLeftJustify;
  TcxEditBorderStyle CheckBorderStyle = ebsNone;
  TBitmap* Glyph = nullptr;  // the properties', not owned
  int32_t GlyphCount = 0;
  bool FullFocusRect = false;
  bool IsGlyphValid = false;
  bool IsTextColorAssigned = false;
  TcxCheckBoxNullValueShowingStyle NullStyle = nssGrayedChecked;
  TcxCheckBoxState State = cbsUnchecked;
  TcxEditCheckState CheckBoxState = ecsNormal;
  int32_t CheckNativeStateValue = 0;
  bool PaintParentBackground = false;
  String Caption;
  uint32_t CaptionFlags = 0;
};

class TcxCustomCheckBoxViewData : public TcxCustomEditViewData {
  RTL_CLASS(TcxCustomCheckBoxViewData, TcxCustomEditViewData)
public:
  using TcxCustomEditViewData::TcxCustomEditViewData;
  void CalculateButtonsMinSize(TcxCanvas* ACanvas, bool AIsInplace, TcxCustomEditViewInfo* AViewInfo,
                               SIZE& AFrameSize, SIZE& AMinContentSize) override;
  void CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                          TcxCustomEditViewInfo* AViewInfo, TShiftState AShift, TMouseButton AButton,
                          POINT AMousePos) override;
  TcxEditBorderStyle GetEditBorderStyle() override { return ebsNone; }
  // The state of a value goes to the view info (in-place painting without a control).
  void SetDrawTextFromValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo);
  virtual uint32_t GetCaptionTextFlags(TAlignment AAlignment);
  TcxCustomCheckBoxProperties* CheckProperties() const {
    return static_cast<TcxCustomCheckBoxProperties*>(Properties);
  }
};

// ---- the control ------------------------------------------------------------------------------------------

class TcxCustomCheckBox : public TcxCustomEdit {
  RTL_CLASS(TcxCustomCheckBox, TcxCustomEdit)
  RTL_PUBLISHED_DECL
public:
  explicit TcxCustomCheckBox(TComponent* AOwner) : TcxCustomEdit(AOwner) {}
  void WndProc(TMessage& Message) override;

  TcxCheckBoxState State();
  void SetState(TcxCheckBoxState Value);
  bool IsStateStored();
  bool Checked() { return State() == cbsChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbsChecked : cbsUnchecked); }
  // Advances the state (unchecked, [grayed,] checked) as a click does, posting with ImmediatePost.
  virtual void Toggle();
  bool CheckPressed() const { return FCheckPressed; }

  TClass GetPropertiesClass() const override { return TcxCustomCheckBoxProperties::StaticClass(); }
  TcxContainerStyleValues GetHiddenStyleValues() const override;
  // A check box takes its parent's colour.
  bool DefaultParentColor() const override { return true; }
  TcxCustomCheckBoxProperties* Properties() const {
    return static_cast<TcxCustomCheckBoxProperties*>(TcxCustomEdit::Properties());
  }
  TcxCustomCheckBoxProperties* ActiveProperties() {
    return static_cast<TcxCustomCheckBoxProperties*>(GetActiveProperties());
  }
  void ClearEditValue() override { SetChecked(false); }
  // The box's own link follows the action's checked state as well.
  TBasicActionLink* CreateActionLink() override;
  // A custom action's Checked becomes the box's (quietly), unless the form already gave the box a state;
  // while the action is being loaded a box that is checked stays so.
  void ActionChange(TObject* Sender, bool CheckDefaults) override;

protected:
  void Loaded() override;
  void DoEditKeyDown(uint16_t& Key, TShiftState Shift) override;
  void DoEditKeyPress(char32_t& Key) override;
  void DoEditKeyUp(uint16_t& Key, TShiftState Shift) override;
  void DoExit() override;
  void GetSizeRequest(TcxEditSizeProperties& ASizeProperties) override;
  void InitializeEdit() override;
  void InitializeViewData(TcxCustomEditViewData* AViewData) override;
  void AssignEditValue(const Variant& Value) override;
  bool CanClickWhileLoading() override;
  void ProcessButtonStateChange(TcxCustomEditViewInfo* AOldViewInfo) override;
  void PropertiesChanged(TObject* Sender) override;
  void DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) override;

private:
  TcxCustomCheckBoxViewInfo* CheckViewInfo() const {
    return static_cast<TcxCustomCheckBoxViewInfo*>(EditViewInfo());
  }
  void InvalidateCheckRect();
  void FireClickAndChange();
  friend class TcxCheckBoxActionLink;
  // Sets Checked with clicks and change events locked: no OnClick, no change notification.
  void SetCheckedQuietly(bool Value);

  bool FCheckPressed = false;
  TcxCheckBoxState FLoadedState = cbsUnchecked;
  bool FIsLoadedStateAssigned = false;
  bool FIsInLoaded = false;
  // The check state the view info showed last (an edit value change is compared with it).
  friend class TcxCustomCheckBoxViewData;
};

// The link of a check box to its action: caption, enabled state and hint as any control's, and the
// checked state while the box is linked to it (not grayed, and showing what the action showed).
class TcxCheckBoxActionLink : public TControlActionLink {
  RTL_CLASS(TcxCheckBoxActionLink, TControlActionLink)
public:
  explicit TcxCheckBoxActionLink(TcxCustomCheckBox* AClient) : TControlActionLink(AClient) {}
  TcxCustomCheckBox* CheckBox() const { return static_cast<TcxCustomCheckBox*>(FClient); }
  // The action is a custom action, the box is not grayed and its Checked equals the action's.
  bool IsCheckedLinked();
  // Sets the box's Checked without OnClick and without change events.
  void SetChecked(bool Value) override;
};

class TcxCheckBox : public TcxCustomCheckBox {
  RTL_CLASS(TcxCheckBox, TcxCustomCheckBox)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomCheckBox::TcxCustomCheckBox;
  TClass GetPropertiesClass() const override { return TcxCheckBoxProperties::StaticClass(); }
  TcxCheckBoxProperties* Properties() const {
    return static_cast<TcxCheckBoxProperties*>(TcxCustomEdit::Properties());
  }
  void SetProperties(TcxCheckBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the check box kind and makes the check mark; finishing frees the mark.
extern const TUnit cxCheckBoxUnit;
