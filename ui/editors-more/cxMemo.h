#pragma once
// The multi-line text editor: a text editor whose inner control is a native multi-line EDIT window. It adds
// scroll bars, word wrap, Enter and Tab as typed characters, the text as a list of lines, and multi-line
// painting where no live control shows the text (grid cells).

#include <cstdint>

#include "forms/StdCtrls.h"
#include "rtl/System.h"
#include "ui/editors/cxTextEdit.h"

// Posted by the memo to itself: update the painted scroll bars once the current message is handled.
constexpr UINT CM_MEMOUPDATESCROLLBARS = 0x8068;

// Cuts the text before its first line break (CR or LF) found within its first AMaxLength characters (within
// the whole text when AMaxLength is 0 or less or not below the text's length); with a positive AMaxLength a
// text still longer than that is cut to AMaxLength characters. Characters are code points.
void CutToFirstLine(String& AText, int32_t AMaxLength);

// Rewrites every reversed line break (LF followed by CR) of a text the memo's line list inserts as CR LF
// followed by a further CR LF; CR LF pairs are kept as they are.
String cxMemoNormalizeLineBreaks(const String& AText);


// ---- properties ---------------------------------------------------------------------------------------------

class TcxCustomMemoProperties : public TcxCustomTextEditProperties {
  RTL_CLASS(TcxCustomMemoProperties, TcxCustomTextEditProperties)
public:
  explicit TcxCustomMemoProperties(TPersistent* AOwner);
  void AfterConstruction() override;
  void Assign(TPersistent* Source) override;

  TClass GetContainerClass() const override;
  TcxCustomEditViewDataClass GetViewDataClass() const override;
  TClass GetViewInfoClass() const override;
  bool IsMultiLine() override { return true; }
  bool WantsTabKey() const override { return FWantTabs; }
  int32_t GetEditValueSource(bool AEditFocused) const override;
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
  // A memo offers no lookup items: typing completes nothing.
  TcxTextEditLookupDataClass GetLookupDataClass() override { return {}; }

  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value);
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

private:
  TScrollStyle FScrollBars = ssNone;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
};

// The published form: the memo's Alignment is the horizontal part of the core's alignment.
class TcxMemoProperties : public TcxCustomMemoProperties {
  RTL_CLASS(TcxMemoProperties, TcxCustomMemoProperties)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomMemoProperties::TcxCustomMemoProperties;
  TAlignment MemoAlignment() { return GetAlignment()->Horz(); }
  void SetMemoAlignment(TAlignment Value) { GetAlignment()->SetHorz(Value); }
  bool IsMemoAlignmentStored() { return GetAlignment()->IsHorzStored(); }
};

// ---- view data and view info --------------------------------------------------------------------------------

class TcxCustomMemoViewData : public TcxCustomTextEditViewData {
  RTL_CLASS(TcxCustomMemoViewData, TcxCustomTextEditViewData)
public:
  using TcxCustomTextEditViewData::TcxCustomTextEditViewData;
  uint32_t GetDrawTextFlags() override;
  void GetTextOffsets(RECT& AOffsets) override;
  using TcxCustomTextEditViewData::GetTextOffsets;
};

class TcxCustomMemoViewInfo : public TcxCustomTextEditViewInfo {
  RTL_CLASS(TcxCustomMemoViewInfo, TcxCustomTextEditViewInfo)
public:
  void DrawText(TcxCanvas* ACanvas) override;
};

// ---- the inner memo and its helper ------------------------------------------------------------------------

class TcxCustomMemo;
class TcxCustomInnerMemo;
class TcxCustomInnerMemoHelper;

// The memo's own part of its inner control's contract (the inner text edit's operations come with it).
class IcxInnerMemo : public IcxInnerTextEdit {
public:
  static constexpr TGUID IID = MakeGUID("{9D0DFE35-58DC-4C0C-9C98-65C5AAD757C9}");
  // The caret as column (x) and line (y), both from 0.
  virtual POINT GetCaretPos() = 0;
  virtual TStrings* GetLines() = 0;
  virtual TScrollStyle GetScrollBars() = 0;
  virtual bool GetWantReturns() = 0;
  virtual bool GetWantTabs() = 0;
  virtual bool GetWordWrap() = 0;
  virtual void SetCaretPos(POINT Value) = 0;
  virtual void SetScrollBars(TScrollStyle Value) = 0;
  virtual void SetWantReturns(bool Value) = 0;
  virtual void SetWantTabs(bool Value) = 0;
  virtual void SetWordWrap(bool Value) = 0;

protected:
  ~IcxInnerMemo() = default;
};

// The native multi-line edit inside a memo's border; like the inner text edit it reports everything the
// user does to the owning editor, and the text its line list inserts makes the editor's value follow.
class TcxCustomInnerMemo : public TcxInnerEditControl<TMemo> {
  RTL_CLASS(TcxCustomInnerMemo, TcxInnerEditControl<TMemo>)
public:
  explicit TcxCustomInnerMemo(TComponent* AOwner);
  void AfterConstruction() override;

  // The owning memo (nullptr while it is not a memo).
  TcxCustomMemo* Container() const;
  TcxCustomInnerMemoHelper* Helper() const;
  bool MemoAutoSelect() const { return FAutoSelect; }
  void SetMemoAutoSelect(bool Value) { FAutoSelect = Value; }
  // The text's length in characters, from the window's line table (no copy of the text).
  int32_t TextLength();
  // Counts the text changes the window reported; a key that leaves it alone changed nothing.
  uint64_t ChangeCount() const { return FChangeCount; }

protected:
  void ControlWndProc(TMessage& Message) override;
  // Tab is typed when the memo wants it; Enter always is (it breaks the line).
  bool WantsTab() override;
  void FilterChar(char32_t&) override {}
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Change() override;
  void DoEnter() override;

private:
  friend class TcxCustomInnerMemoHelper;
  friend class TcxCustomMemo;
  void WMKeyDownRouted(TMessage& Message);
  void WMSetText(TMessage& Message);
  void EMReplaceSel(TMessage& Message);
  void WMNCPaint(TMessage& Message);
  void UpdateEditScrollBars();

  bool FAutoSelect = false;
  // The memo never echoes a password character.
  TcxEditEchoMode FEchoMode = eemNormal;
  bool FInternalTextSetting = false;
  uint64_t FChangeCount = 0;
};

// Implements the editor's contract on the inner memo's behalf: as the inner text edit's helper, but with
// the memo's own auto-selection, the native memo's alignment, no password echo and no input-method
// bookkeeping.
class TcxCustomInnerMemoHelper : public TcxInnerEditHelper<TcxCustomInnerMemo, IcxInnerMemo> {
  using THelperBase = TcxInnerEditHelper<TcxCustomInnerMemo, IcxInnerMemo>;
  RTL_CLASS(TcxCustomInnerMemoHelper, THelperBase)
  RTL_INTERFACES(IcxContainerInnerControl, IcxCustomInnerEdit, IcxInnerTextEdit, IcxInnerMemo)
public:
  explicit TcxCustomInnerMemoHelper(TcxCustomInnerMemo* AEdit);

  // IcxCustomInnerEdit
  void SetEditValue(const Variant& Value) override;
  // IcxInnerTextEdit
  TAlignment GetAlignment() override { return FEdit->Alignment(); }
  bool GetAutoSelect() override { return FEdit->MemoAutoSelect(); }
  TcxEditEchoMode GetEchoMode() override { return eemNormal; }
  char GetImeLastChar() override { return 0; }
  // The input-method settings live on the native memo, as on the single-line inner edit.
  TImeMode GetImeMode() override { return FEdit->ImeMode(); }
  TImeName GetImeName() override { return FEdit->ImeName(); }
  bool GetMultiLine() override { return true; }
  char GetPasswordChar() override { return 0; }
  void SetAlignment(TAlignment Value) override { FEdit->SetAlignment(Value); }
  void SetAutoSelect(bool Value) override { FEdit->SetMemoAutoSelect(Value); }
  void SetEchoMode(TcxEditEchoMode) override {}
  void SetImeMode(TImeMode Value) override { FEdit->SetImeMode(Value); }
  void SetImeName(const TImeName& Value) override { FEdit->SetImeName(Value); }
  void SetPasswordChar(char) override {}
  // IcxInnerMemo
  POINT GetCaretPos() override;
  TStrings* GetLines() override { return FEdit->Lines(); }
  TScrollStyle GetScrollBars() override { return FEdit->ScrollBars(); }
  bool GetWantReturns() override { return FEdit->WantReturns(); }
  bool GetWantTabs() override { return FEdit->WantTabs(); }
  bool GetWordWrap() override { return FEdit->WordWrap(); }
  void SetCaretPos(POINT Value) override;
  void SetScrollBars(TScrollStyle Value) override { FEdit->SetScrollBars(Value); }
  void SetWantReturns(bool Value) override { FEdit->SetWantReturns(Value); }
  void SetWantTabs(bool Value) override { FEdit->SetWantTabs(Value); }
  void SetWordWrap(bool Value) override { FEdit->SetWordWrap(Value); }
};

// ---- the editor ---------------------------------------------------------------------------------------------

class TcxCustomMemo : public TcxCustomTextEdit {
  RTL_CLASS(TcxCustomMemo, TcxCustomTextEdit)
public:
  explicit TcxCustomMemo(TComponent* AOwner);
  void WndProc(TMessage& Message) override;

  TcxCustomMemoProperties* ActiveProperties() {
    return static_cast<TcxCustomMemoProperties*>(GetActiveProperties());
  }
  TcxCustomMemoProperties* Properties() const {
    return static_cast<TcxCustomMemoProperties*>(TcxCustomEdit::Properties());
  }
  // The inner memo's line list; setting assigns the lines.
  TStrings* Lines();
  void SetLines(TStrings* Value);
  IcxInnerMemo* InnerMemo() const { return dynamic_cast<IcxInnerMemo*>(InnerEdit()); }
  TcxCustomInnerMemo* InnerMemoControl() const { return dynamic_cast<TcxCustomInnerMemo*>(InnerControl()); }

  virtual bool IsLineBreakOrTabKey(uint16_t Key, TShiftState Shift);

  // ---- overrides ----
  TClass GetPropertiesClass() const override { return TcxCustomMemoProperties::StaticClass(); }
  TClass GetInnerEditClass() const override;
  bool HasScrollBars() const override { return true; }
  bool NeedsInnerEdit() override { return true; }
  void InitializeEdit() override;
  void InitializeViewData(TcxCustomEditViewData* AViewData) override;
  void AdjustInnerEditPosition(int32_t AvailableHeight) override;
  void AdjustLayout() override;
  void PropertiesChanged(TObject* Sender) override;
  using TcxCustomTextEdit::PropertiesChanged;
  bool IsModifyingKey(uint16_t Key, TShiftState Shift) override;
  bool IsModifyingChar(char32_t Key) override;
  bool SendsActivationKey(char32_t Key) override;
  void DoEditKeyDown(uint16_t& Key, TShiftState Shift) override;
  void ClearSelection() override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;
  void SetSelText(const String& Value) override;
  void InnerEditChanged(TObject* Sender) override;
  void RefreshEditValueFromDisplay() override;
  void AssignEditValue(const Variant& Value) override;
  void FontChanged() override;
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) override;

  // Posts the painted scroll bars' update to the editor's window, one at a time: it runs once the message
  // being handled is done, so a run of changes updates the bars once.
  void DeferredUpdateScrollBars();

protected:
  friend class TcxCustomInnerMemo;
  friend class TcxCustomInnerMemoHelper;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void ReadState(TReader* Reader) override;
  void CreateParams(TCreateParams& Params) override;

private:
  // The value follows a change the program made (not the keyboard).
  void RefreshValueProgrammatically();
  // The inner memo replaced its selection with AInserted (already normalised); AAppended: the selection
  // was empty at the end of a text of AOldLength characters.
  void InnerTextReplaced(bool AAppended, const String& AInserted, int32_t AOldLength);
  // The edit value is the memo's whole text as last read, and the text changed since only by appending.
  bool ValueFollowsText(int32_t ATextLength) const;
  void FollowText();
  void ForgetFollowedText() { FValueFollowsText = false; }

  bool FInternalAction = false;
  bool FScrollBarsUpdatePending = false;
  bool FAppending = false;
  bool FValueFollowsText = false;
  int32_t FFollowedLength = 0;
  const void* FFollowedValue = nullptr;
  size_t FFollowedSize = 0;
};

// The memo as the form designer shows it.
class TcxMemo : public TcxCustomMemo {
  RTL_CLASS(TcxMemo, TcxCustomMemo)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomMemo::TcxCustomMemo;
  TClass GetPropertiesClass() const override { return TcxMemoProperties::StaticClass(); }
  TcxMemoProperties* Properties() const { return static_cast<TcxMemoProperties*>(TcxCustomEdit::Properties()); }
  void SetProperties(TcxMemoProperties* Value) { TcxCustomEdit::SetProperties(Value); }
  TcxMemoProperties* ActiveProperties() { return static_cast<TcxMemoProperties*>(GetActiveProperties()); }
};

// The memo's unit: registers the memo with the registry of editor kinds and the form streamer.
extern const TUnit cxMemoUnit;
