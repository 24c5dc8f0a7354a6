// The hyperlink editor.

#include "ui/editors-more/cxHyperLinkEdit.h"

#include "rtl/EndOnExit.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Processes.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxEditConsts.h"

namespace {

// Passed through TranslateString in the constructor and again in DefineProperties, so the starting
// prefix and the one it is later compared with come from the same lookup.
constexpr const char* cxSHyperLinkPrefix = "http://";
constexpr const char* cxSHyperLinkOpenFailed = "Не удалось открыть ссылку \"%s\": %s";

// Gives the desktop opener the two-parameter shape of THyperLinkOpener. OpenLinkWithDesktop has a
// third parameter, and a default argument does not change a function's type, so its own address
// would not fit the pointer.
bool HyperLinkDesktopOpener(const String& AURL, String& AError) { return OpenLinkWithDesktop(AURL, AError); }

// Not null while the program runs: SetHyperLinkOpener swaps a null for the default, which is why
// StartLink calls through it without a test.
constinit THyperLinkOpener gHyperLinkOpener = &HyperLinkDesktopOpener;

void StartHyperLinkEdit() {
  GetRegisteredEditProperties()->Register(TcxHyperLinkEditProperties::StaticClass(), cxSEditRepositoryHyperLinkItem);
  // Form streaming finds classes by name, so the control's class has to be registered before a
  // form that holds one is read.
  RegisterClasses({TcxHyperLinkEdit::StaticClass()});
}

void FinishHyperLinkEdit() { GetRegisteredEditProperties()->Unregister(TcxHyperLinkEditProperties::StaticClass()); }

}  // namespace

constinit const TUnit cxHyperLinkEditUnit{"cxHyperLinkEdit", {&cxTextEditUnit}, &StartHyperLinkEdit, &FinishHyperLinkEdit};

bool OpenLinkWithDesktop(const String& AURL, String& AError, const char* AProgram) {
  // The link is one argument of the opener, never text for a shell, so that nothing in it is run; the
  // opener is reaped aside, so that the program never waits for it.
  return StartDetachedProgram(AProgram, {AURL}, AError);
}

// Null stands for the desktop opener. The replaced opener is returned so that a caller can put it
// back with a second call.
THyperLinkOpener SetHyperLinkOpener(THyperLinkOpener AOpener) {
  THyperLinkOpener old = gHyperLinkOpener;
  gHyperLinkOpener = AOpener ? AOpener : &HyperLinkDesktopOpener;
  return old;
}

// ---- style ----------------------------------------------------------------------------------------------------------

TColor TcxHyperLinkStyle::GetTextColor() const {
  // A disabled link reads as disabled text, like every other disabled editor.
  if (DirectAccessMode() || State() == cssDisabled) return inherited::GetTextColor();
  // The colour is asked from the active properties on each call and not cached in the style. An
  // owner that is not a hyperlink editor gets clBlue, the same value LinkColor starts with.
  if (auto* edit = dynamic_cast<TcxCustomHyperLinkEdit*>(Owner())) return edit->ActiveProperties()->LinkColor();
  return clBlue;
}

TFontStyles TcxHyperLinkStyle::GetTextStyle() const { return inherited::GetTextStyle() + fsUnderline; }

// ---- properties -----------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxHyperLinkEditProperties) {
  // A value equal to its Default is left out of form data, so the defaults here must agree with
  // the field initialisers and the constructor. Changing one side alone would make old forms load
  // with another value.
  prop("AutoComplete", &TcxHyperLinkEditProperties::AutoComplete, &TcxHyperLinkEditProperties::SetAutoComplete)
      .Default(true);
  prop("AutoSelect", &TcxHyperLinkEditProperties::AutoSelect, &TcxHyperLinkEditProperties::SetAutoSelect)
      .Default(false);
  prop("LinkColor", &TcxHyperLinkEditProperties::LinkColor, &TcxHyperLinkEditProperties::SetLinkColor)
      .Type(TypeInfoAlias("TColor", TypeInfo<int32_t>()))
      .Default(clBlue);
  prop("ReadOnly", &TcxHyperLinkEditProperties::ReadOnly, &TcxHyperLinkEditProperties::SetReadOnly);
  prop("SingleClick", &TcxHyperLinkEditProperties::SingleClick, &TcxHyperLinkEditProperties::SetSingleClick)
      .Default(false);
  // 16397 is 16384 for Ctrl plus 13 for Enter, and it repeats the initial value of FStartKey.
  prop("StartKey", &TcxHyperLinkEditProperties::StartKey, &TcxHyperLinkEditProperties::SetStartKey).Default(16397);
  event("OnStartClick", &TcxHyperLinkEditProperties::OnStartClick, &TcxHyperLinkEditProperties::OnStartClick);
  prop("ImeMode", &TcxHyperLinkEditProperties::ImeMode, &TcxHyperLinkEditProperties::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxHyperLinkEditProperties::ImeName, &TcxHyperLinkEditProperties::SetImeName);
  prop("LookupItems", &TcxHyperLinkEditProperties::LookupItems, &TcxHyperLinkEditProperties::SetLookupItems);
  prop("LookupItemsSorted", &TcxHyperLinkEditProperties::LookupItemsSorted,
       &TcxHyperLinkEditProperties::SetLookupItemsSorted)
      .Default(false);
}

TcxCustomHyperLinkEditProperties::TcxCustomHyperLinkEditProperties(TPersistent* AOwner)
    : TcxCustomTextEditProperties(AOwner), FPrefix(TranslateString(cxSHyperLinkPrefix)) {
  // Matches the false default published for AutoSelect. Without this call the value set by the
  // text editor's constructor would stay in force.
  SetAutoSelect(false);
}

// Copies the link settings on top of what the text editor copies. A source of another kind goes to
// the inherited method alone, which decides whether it can be assigned.
void TcxCustomHyperLinkEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomHyperLinkEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // Each setter below can call Changed. The update bracket groups those calls, and the guard
  // closes it even when one of the steps throws.
  BeginUpdate();
  EndOnExit done([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetAutoComplete(source->AutoComplete());
  SetLinkColor(source->LinkColor());
  SetPrefix(source->Prefix());
  SetSingleClick(source->SingleClick());
  SetStartKey(source->StartKey());
  OnStartClick = source->OnStartClick;
}

TClass TcxCustomHyperLinkEditProperties::GetContainerClass() const { return TcxHyperLinkEdit::StaticClass(); }
TcxContainerStyleClass TcxCustomHyperLinkEditProperties::GetStyleClass() const {
  return TcxContainerStyleClass::Of<TcxHyperLinkStyle>();
}
TClass TcxCustomHyperLinkEditProperties::GetViewInfoClass() const { return TcxHyperLinkEditViewInfo::StaticClass(); }
TcxCustomEditViewDataClass TcxCustomHyperLinkEditProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxHyperLinkEditViewData>();
}

uint32_t TcxCustomHyperLinkEditProperties::GetSupportedOperations() {
  return inherited::GetSupportedOperations() | (FSingleClick ? 1u : 0u);
}

void TcxCustomHyperLinkEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                         IcxEditValidationSite* AEdit, bool& AError) {
  // The prefix goes on before the inherited check, so that validation sees the completed link and
  // not the text as typed. Empty text gets no prefix and stays empty.
  if (FAutoComplete) ADisplayValue = Variant(AddPrefix(VarToStr(ADisplayValue)));
  inherited::CheckDisplayValue(ADisplayValue, AErrorText, AEdit, AError);
}

String TcxCustomHyperLinkEditProperties::AddPrefix(const String& AText) const {
  const String text = Trim(AText);
  // The comparison is case-sensitive and uses the trimmed text, but a match returns the text with
  // its spaces. With the prefix "p:", " abc " becomes "p:abc", "p:abc" stays as it is, and "P:abc"
  // becomes "p:P:abc". An empty prefix turns the whole step off.
  if (FPrefix.empty() || text.empty() || text.rfind(FPrefix, 0) == 0) return AText;
  return FPrefix + text;
}

void TcxCustomHyperLinkEditProperties::SetAutoComplete(bool Value) {
  if (Value == FAutoComplete) return;
  FAutoComplete = Value;
  Changed();
}
void TcxCustomHyperLinkEditProperties::SetLinkColor(TColor Value) {
  if (Value == FLinkColor) return;
  FLinkColor = Value;
  Changed();
}
void TcxCustomHyperLinkEditProperties::SetPrefix(const String& Value) {
  if (Value == FPrefix) return;
  FPrefix = Value;
  Changed();
}
void TcxCustomHyperLinkEditProperties::SetSingleClick(bool Value) {
  if (Value == FSingleClick) return;
  FSingleClick = Value;
  Changed();
}
void TcxCustomHyperLinkEditProperties::SetStartKey(TShortCut Value) {
  if (Value == FStartKey) return;
  FStartKey = Value;
  Changed();
}

void TcxCustomHyperLinkEditProperties::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // Written only when it differs from the (translated) default, so that forms follow a translation.
  Filer->DefineProperty("Prefix", TReaderProc(this, &TcxCustomHyperLinkEditProperties::ReadPrefix),
                        TWriterProc(this, &TcxCustomHyperLinkEditProperties::WritePrefix),
                        FPrefix != TranslateString(cxSHyperLinkPrefix));
}

// Goes through the setter, so a prefix read from a form reports a change just as one set in code
// does.
void TcxCustomHyperLinkEditProperties::ReadPrefix(TReader* Reader) { SetPrefix(Reader->ReadString()); }
void TcxCustomHyperLinkEditProperties::WritePrefix(TWriter* Writer) { Writer->WriteString(FPrefix); }

// ---- view info and view data ----------------------------------------------------------------------------------------

void TcxHyperLinkEditViewInfo::PrepareCanvasFont(TcxCanvas* ACanvas) {
  // With a live editor the font already comes from TcxHyperLinkStyle, which adds the underline and
  // picks the colour. The lines below do the same job where a value is drawn without an editor.
  if (ControlPainting) return;
  ACanvas->Font()->SetStyle(ACanvas->Font()->Style() + fsUnderline);
  // Selected text keeps the text colour worked out for the selection, and the link colour applies
  // to unselected text.
  ACanvas->Font()->SetColor(IsSelected ? TextColor : LinkColor);
}

void TcxHyperLinkEditViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                  TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                  TMouseButton AButton, POINT AMousePos) {
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  // The view info has no access to the properties while it paints or hot-tracks, so the values it
  // needs are copied here with each calculation of the rectangles.
  if (auto* vi = dynamic_cast<TcxHyperLinkEditViewInfo*>(AViewInfo)) {
    auto* properties = static_cast<TcxCustomHyperLinkEditProperties*>(Properties);
    vi->SingleClick = properties->SingleClick();
    vi->LinkColor = properties->LinkColor();
    // True when the calculation is made for an editor control. PrepareCanvasFont then leaves the
    // font alone.
    vi->ControlPainting = Edit != nullptr;
  }
}

// ---- the control --------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxHyperLinkEdit) {
  prop("AutoSize", &TcxHyperLinkEdit::AutoSize, &TcxHyperLinkEdit::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxHyperLinkEdit::BeepOnEnter, &TcxHyperLinkEdit::SetBeepOnEnter).Default(true);
  prop("Properties", &TcxHyperLinkEdit::Properties, &TcxHyperLinkEdit::SetProperties);
  prop("Style", &TcxHyperLinkEdit::Style, &TcxHyperLinkEdit::SetStyle);
  prop("StyleDisabled", &TcxHyperLinkEdit::StyleDisabled, &TcxHyperLinkEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxHyperLinkEdit::StyleFocused, &TcxHyperLinkEdit::SetStyleFocused);
  prop("StyleHot", &TcxHyperLinkEdit::StyleHot, &TcxHyperLinkEdit::SetStyleHot);
  prop("Text", &TcxHyperLinkEdit::Text, &TcxHyperLinkEdit::SetText);
  event("OnEditing", &TcxHyperLinkEdit::OnEditing, &TcxHyperLinkEdit::OnEditing);
  prop("BiDiMode", &TcxHyperLinkEdit::BiDiMode, &TcxHyperLinkEdit::SetBiDiMode).Stored(&TcxHyperLinkEdit::IsBiDiModeStored);
  prop("DragKind", &TcxHyperLinkEdit::DragKind, &TcxHyperLinkEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxHyperLinkEdit::ImeMode, &TcxHyperLinkEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxHyperLinkEdit::ImeName, &TcxHyperLinkEdit::SetImeName);
  prop("ParentBiDiMode", &TcxHyperLinkEdit::ParentBiDiMode, &TcxHyperLinkEdit::SetParentBiDiMode).Default(true);
}

// Runs the handlers if there are some and opens the link otherwise. The keyboard and both mouse
// routes end here, so a descendant can change what happens in one place.
void TcxCustomHyperLinkEdit::StartLink() {
  TcxCustomHyperLinkEditProperties* own = Properties();
  auto* item = RepositoryItem() ? dynamic_cast<TcxCustomHyperLinkEditProperties*>(RepositoryItem()->Properties())
                                : nullptr;
  // The editor's own properties and those of a repository item are looked at separately, because
  // both may have a handler. Both then run, the editor's own first, and a single one is enough to
  // keep the link from being opened.
  const bool handled = own->OnStartClick.Assigned() || (item && item->OnStartClick.Assigned());
  if (handled) {
    if (own->OnStartClick.Assigned()) own->OnStartClick(this);
    if (item && item->OnStartClick.Assigned()) item->OnStartClick(this);
    return;
  }
  const String text = Trim(DisplayText());
  if (text.empty()) return;
  // The prefix is added even when AutoComplete is off: that setting governs what is stored, while
  // the opener always gets the prefixed form.
  const String url = ActiveProperties()->AddPrefix(text);
  String error;
  // The opener reports failure by its result and a text. Callers of StartLink see it as an
  // exception, so code that must run regardless has to come before the call.
  if (!gHyperLinkOpener(url, error)) throw EcxHyperLinkError(Format(cxSHyperLinkOpenFailed, {url, error}));
}

void TcxCustomHyperLinkEdit::SelectAll() {
  // In a grid the activating single click must not select the text.
  if (IsInplace() && ActiveProperties()->SingleClick()) return;
  inherited::SelectAll();
}

void TcxCustomHyperLinkEdit::PropertiesChanged(TObject* Sender) {
  inherited::PropertiesChanged(Sender);
  // The text colour is read through the style from the properties, so a new LinkColor must be
  // announced as a style change too. The step is skipped during destruction.
  if (!IsDestroying()) StyleChanged(Style());
}

void TcxCustomHyperLinkEdit::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  if (ShortCut(Key, Shift) == ActiveProperties()->StartKey()) {
    // The key is cleared before the link is started, so it counts as used even if StartLink
    // throws, and the inherited handling does not see it.
    Key = 0;
    StartLink();
    return;
  }
  inherited::DoEditKeyDown(Key, Shift);
}

void TcxCustomHyperLinkEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  RECT client = EditViewInfo()->ClientRect;
  // Double click is the trigger only while SingleClick is off; MouseUp serves the other mode. The
  // test against the client rectangle keeps clicks on the border from opening the link.
  if (Button == mbLeft && Shift.Contains(ssDouble) && !ActiveProperties()->SingleClick() &&
      PtInRect(&client, POINT{X, Y}))
    StartLink();
}

void TcxCustomHyperLinkEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  RECT client = EditViewInfo()->ClientRect;
  // Waits for the button to come up, when it is known whether the user dragged over text: a
  // selection of one character or more means the link is not opened.
  if (Button == mbLeft && ActiveProperties()->SingleClick() && SelLength() == 0 && PtInRect(&client, POINT{X, Y}))
    StartLink();
}

void TcxCustomHyperLinkEdit::MouseEnter(TControl* AControl) {
  inherited::MouseEnter(AControl);
  // The FHandShown test matters when a second enter comes without a leave. Saving the cursor again
  // would then store the hand itself, and MouseLeave could not bring back the real one.
  if (!ActiveProperties()->SingleClick() || FHandShown) return;
  FSavedCursor = Cursor();
  FHandShown = true;
  SetCursor(crHandPoint);
  if (InnerControl()) InnerControl()->SetCursor(crHandPoint);
}

void TcxCustomHyperLinkEdit::MouseLeave(TControl* AControl) {
  inherited::MouseLeave(AControl);
  // Tests the flag and not SingleClick, so the saved cursor comes back even if SingleClick was
  // switched off while the mouse was inside.
  if (!FHandShown) return;
  FHandShown = false;
  SetCursor(FSavedCursor);
  if (InnerControl()) InnerControl()->SetCursor(FSavedCursor);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EcxHyperLinkError)
RTL_DEFINE_CLASS(TcxHyperLinkStyle)
RTL_DEFINE_CLASS(TcxCustomHyperLinkEditProperties)
RTL_DEFINE_CLASS(TcxHyperLinkEditProperties)
RTL_DEFINE_CLASS(TcxHyperLinkEditViewInfo)
RTL_DEFINE_CLASS(TcxHyperLinkEditViewData)
RTL_DEFINE_CLASS(TcxCustomHyperLinkEdit)
RTL_DEFINE_CLASS(TcxHyperLinkEdit)
