// Styles, the style repository, style sheets and the slot store with its resolution and change notification.

#include "ui/grid/cxStyles.h"

#include <algorithm>

#include "forms/Graphics.h"
#include "rtl/Filer.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace {

// Stores styles in numbered slots, resolves what a slot paints with, and reports changes by slot
// number. A setter of a style calls NotifyListeners; each styles object holding the style turns
// that into the slot numbers concerned, and a sheet's styles object passes them on to the sheet's
// users. Lookups run the other way: own entry first, then along the chain of sheets. The links are
// raw pointers kept on both sides, so styles, sheets and repositories must unlink themselves in
// BeforeDestruction, while the lists they stand in still exist.
PTypeInfo StyleColorType() { return TypeInfoAlias("TColor", TypeInfo<int32_t>()); }

// The repository a style or sheet is given as parent; any other component is the platform's cast error.
TcxStyleRepository* ParentRepository(TComponent* AValue) {
  // Null passes the check and comes back as null, which takes the style or sheet out of its
  // repository.
  if (AValue && !AValue->Is<TcxStyleRepository>()) rtl_detail::RaiseClassCast(AValue->ClassType(), TcxStyleRepository::StaticClass());
  return static_cast<TcxStyleRepository*>(AValue);
}

// Removes the first match and does nothing when the item is absent, so callers may erase again
// after a callback has already done so.
template <class T>
void EraseOne(std::vector<T*>& AList, T* AItem) {
  auto it = std::find(AList.begin(), AList.end(), AItem);
  if (it != AList.end()) AList.erase(it);
}

}  // namespace

// ---- TcxCustomStyle ---------------------------------------------------------------------------------------

void TcxCustomStyle::BeforeDestruction() {
  // The slots let go first, so that no view paints with a style that is half gone.
  while (!FListeners.empty()) {
    TcxCustomStyles* listener = FListeners.back();
    // DeleteEntry detaches the listener along with its last entry for this style, so the list
    // normally shrinks inside this call.
    listener->HandleStyleRemoved(this);
    EraseOne(FListeners, listener);  // in case the listener held no entry any more
  }
  // Leaving the repository's list here is also what lets the repository's own destruction loop
  // end.
  SetStyleRepository(nullptr);
  inherited::BeforeDestruction();
}

// While loading, the repository comes from the reader's current parent, because SetParentComponent
// ignores calls made under csLoading. It is set before the inherited call.
void TcxCustomStyle::ReadState(TReader* Reader) {
  if (auto* repository = dynamic_cast<TcxStyleRepository*>(Reader->Parent())) SetStyleRepository(repository);
  inherited::ReadState(Reader);
}

TComponent* TcxCustomStyle::GetParentComponent() const { return FStyleRepository; }

bool TcxCustomStyle::HasParent() const { return FStyleRepository != nullptr; }

void TcxCustomStyle::SetParentComponent(TComponent* Value) {
  if (!ComponentState().Contains(csLoading)) SetStyleRepository(ParentRepository(Value));
}

// Keeps FStyleRepository and the repository's FItems in step: out of the old list, then into the
// new one. Ownership is not touched, so a listed style may belong to another component; null only
// unlists it.
void TcxCustomStyle::SetStyleRepository(TcxStyleRepository* Value) {
  if (FStyleRepository == Value) return;
  if (FStyleRepository) EraseOne(FStyleRepository->FItems, this);
  FStyleRepository = Value;
  if (FStyleRepository) FStyleRepository->FItems.push_back(this);
}

void TcxCustomStyle::NotifyListeners() {
  // A listener may let go of the style while it hears of the change; walk a copy.
  const std::vector<TcxCustomStyles*> listeners = FListeners;
  // The search in the live list skips a listener that detached during the walk. One that attaches
  // during the walk is not in the copy and is not called for this change.
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
    if (std::find(FListeners.begin(), FListeners.end(), *it) != FListeners.end()) (*it)->HandleStyleChanged(this);
}

// A styles object is listed once even when several of its slots hold this style. It may therefore
// detach only when the last of those slots has let go.
void TcxCustomStyle::AttachListener(TcxCustomStyles* AListener) {
  if (std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end()) FListeners.push_back(AListener);
}

void TcxCustomStyle::DetachListener(TcxCustomStyles* AListener) { EraseOne(FListeners, AListener); }

// ---- TcxStyle -------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxStyle) {
  prop("AssignedValues", &TcxStyle::AssignedValues, &TcxStyle::SetAssignedValues);
  prop("Color", &TcxStyle::Color, &TcxStyle::SetColor)
      .Type(StyleColorType())
      .Default(clDefault)
      .Stored(&TcxStyle::IsColorStored);
  // Stored asks the assigned flag and not the content, so a bitmap or font that the style does not
  // supply stays out of the stream.
  prop("Bitmap", &TcxStyle::Bitmap, &TcxStyle::SetBitmap).Stored(&TcxStyle::IsBitmapStored);
  prop("Font", &TcxStyle::Font, &TcxStyle::SetFont).Stored(&TcxStyle::IsFontStored);
  prop("TextColor", &TcxStyle::TextColor, &TcxStyle::SetTextColor)
      .Type(StyleColorType())
      .Default(clDefault)
      .Stored(&TcxStyle::IsTextColorStored);
}

TcxStyle::~TcxStyle() {
  FreeObject(FBitmap);
  FreeObject(FFont);
}

// The bitmap and font exist only from here on; the setters and ResetValues use them without a null
// check. The handlers are connected after creation and are what keeps svBitmap and svFont up to
// date.
void TcxStyle::AfterConstruction() {
  inherited::AfterConstruction();
  FBitmap = New<TBitmap>();
  FBitmap->OnChange = TNotifyEvent(this, &TcxStyle::BitmapChanged);
  FFont = New<TFont>();
  FFont->OnChange = TNotifyEvent(this, &TcxStyle::FontChanged);
}

void TcxStyle::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxStyle*>(Source)) {
    SetBitmap(source->Bitmap());
    SetColor(source->Color());
    // Copying the font can set svFont through FontChanged even when the source does not assign a
    // font. With a source that assigns only svColor, the final SetAssignedValues takes svFont out
    // again.
    SetFont(source->Font());
    SetTextColor(source->TextColor());
    // The copied set wins over what the single setters derived.
    SetAssignedValues(source->AssignedValues());
    return;
  }
  inherited::Assign(Source);
}

// The font object keeps its values, but without svFont it is no longer supplied. Listeners hear
// twice: from BitmapChanged, while the old colours are still in place, and at the end, when
// everything is reset.
void TcxStyle::ResetValues() {
  FAssignedValues = TcxStyleValues();
  // The bitmap is emptied quietly and its change reported once, whether or not it held a picture.
  TNotifyEvent onChange = FBitmap->OnChange;
  FBitmap->OnChange = nullptr;
  FBitmap->Assign(nullptr);
  FBitmap->OnChange = onChange;
  BitmapChanged(FBitmap);
  // The colours are written directly, since their setters would each notify the listeners.
  FColor = clDefault;
  FTextColor = clDefault;
  NotifyListeners();
}

// Changes only which values the style supplies; the stored colours, font and bitmap stay as they
// are.
void TcxStyle::SetAssignedValues(TcxStyleValues Value) {
  if (FAssignedValues == Value) return;
  FAssignedValues = Value;
  NotifyListeners();
}

// Copies into the style's own bitmap, so the pointer handed out by Bitmap stays the same. The flag
// and the notification come from BitmapChanged through OnChange.
void TcxStyle::SetBitmap(TBitmap* Value) { FBitmap->Assign(Value); }

void TcxStyle::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // clDefault stands for no colour of its own, so setting it withdraws the value and lets the next
  // source in ResolveViewParams supply it.
  if (Value == clDefault)
    FAssignedValues.Exclude(TcxStyleValue::svColor);
  else
    FAssignedValues.Include(TcxStyleValue::svColor);
  NotifyListeners();
}

// As with the bitmap, the style keeps its own object, and FontChanged does the flagging and
// notifying.
void TcxStyle::SetFont(TFont* Value) { FFont->Assign(Value); }

void TcxStyle::SetTextColor(TColor Value) {
  if (FTextColor == Value) return;
  FTextColor = Value;
  if (Value == clDefault)
    FAssignedValues.Exclude(TcxStyleValue::svTextColor);
  else
    FAssignedValues.Include(TcxStyleValue::svTextColor);
  NotifyListeners();
}

void TcxStyle::BitmapChanged(TObject*) {
  if (FBitmap->Empty())
    FAssignedValues.Exclude(TcxStyleValue::svBitmap);
  else
    FAssignedValues.Include(TcxStyleValue::svBitmap);
  NotifyListeners();
}

void TcxStyle::FontChanged(TObject*) {
  // A font set back to its old values still counts as the style's own font.
  FAssignedValues.Include(TcxStyleValue::svFont);
  NotifyListeners();
}

// ---- TcxStyleRepository ----------------------------------------------------------------------------------------

void TcxStyleRepository::BeforeDestruction() {
  while (!FItems.empty()) FItems.back()->Free();
  while (!FStyleSheets.empty()) FStyleSheets.back()->Free();
  // Both lists are empty by now: each freed style or sheet takes itself out of its list in its own
  // BeforeDestruction. Styles go first, so the sheets drop their entries for them while the sheets
  // still exist.
  inherited::BeforeDestruction();
}

// Listed items with another owner are passed over, so they are not handed out as children of this
// Root.
void TcxStyleRepository::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TcxCustomStyle* style : FItems)
    if (style->Owner() == Root) Proc(style);
  for (TcxCustomStyleSheet* sheet : FStyleSheets)
    if (sheet->Owner() == Root) Proc(sheet);
}

TcxCustomStyle* TcxStyleRepository::CreateStyle(TClass AStyleClass) { return CreateStyleOwnedBy(AStyleClass, this); }

// AOwner decides who owns the style, while the repository lists it in either case. The
// repository's destruction frees listed styles whoever owns them.
TcxCustomStyle* TcxStyleRepository::CreateStyleOwnedBy(TClass AStyleClass, TComponent* AOwner) {
  auto* style = CreateAs<TcxCustomStyle>(AStyleClass, AOwner);
  style->SetStyleRepository(this);
  return style;
}

TcxCustomStyleSheet* TcxStyleRepository::CreateStyleSheet(TClass ASheetClass) {
  return CreateStyleSheetOwnedBy(ASheetClass, this);
}

TcxCustomStyleSheet* TcxStyleRepository::CreateStyleSheetOwnedBy(TClass ASheetClass, TComponent* AOwner) {
  auto* sheet = CreateAs<TcxCustomStyleSheet>(ASheetClass, AOwner);
  sheet->SetStyleRepository(this);
  return sheet;
}

// ---- TcxCustomStyleSheet ---------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomStyleSheet) {
  prop("Caption", &TcxCustomStyleSheet::Caption, &TcxCustomStyleSheet::SetCaption)
      .Stored(&TcxCustomStyleSheet::IsCaptionStored);
}

// Under a designing owner the flag starts as true; ReadBuiltIn replaces it when a stream carries a
// value.
TcxCustomStyleSheet::TcxCustomStyleSheet(TComponent* AOwner)
    : TcxComponent(AOwner), FBuiltIn(AOwner && AOwner->ComponentState().Contains(csDesigning)) {}

void TcxCustomStyleSheet::AfterConstruction() {
  inherited::AfterConstruction();
  // Made here and not in the constructor because GetStylesObjectClass is virtual, and a
  // constructor would not reach a descendant's override.
  FStyles = CreateAs<TcxCustomStyles>(GetStylesObjectClass(), this);
  // This back link makes NotifyValueChanged broadcast to the sheet's users and lets
  // AcceptsStyleSheet recognise circles.
  FStyles->FOwningStyleSheet = this;
}

void TcxCustomStyleSheet::BeforeDestruction() {
  while (!FUsers.empty()) {
    TcxCustomStyles* user = FUsers.back();
    // The user collects the slots to notify from this sheet's styles object while leaving, so
    // FStyles must not be freed before this loop is done.
    user->SetStyleSheet(nullptr);
    EraseOne(FUsers, user);
  }
  SetStyleRepository(nullptr);
  FreeObject(FStyles);
  FStyles = nullptr;
  inherited::BeforeDestruction();
}

void TcxCustomStyleSheet::ReadState(TReader* Reader) {
  if (auto* repository = dynamic_cast<TcxStyleRepository*>(Reader->Parent())) SetStyleRepository(repository);
  inherited::ReadState(Reader);
}

TComponent* TcxCustomStyleSheet::GetParentComponent() const { return FStyleRepository; }

bool TcxCustomStyleSheet::HasParent() const { return FStyleRepository != nullptr; }

void TcxCustomStyleSheet::SetParentComponent(TComponent* Value) {
  if (!ComponentState().Contains(csLoading)) SetStyleRepository(ParentRepository(Value));
}

// A descendant serving another class of styles object must override this, because
// AcceptsStyleSheet compares the classes for equality and refuses even a derived one.
TClass TcxCustomStyleSheet::GetStylesObjectClass() const { return TcxCustomStyles::StaticClass(); }

String TcxCustomStyleSheet::Caption() const { return FCaption.empty() ? Name() : FCaption; }

void TcxCustomStyleSheet::SetCaption(const String& Value) {
  if (Value == Caption()) return;
  // A caption equal to the name, ignoring case, is not stored. For a sheet named Sheet1 with the
  // caption Blue, setting sheet1 clears FCaption; Caption then returns Sheet1 and follows later
  // renames.
  if (SameText(Value, Name()))
    FCaption.clear();
  else
    FCaption = Value;
}

// Assigns into the sheet's own styles object; the pointer is not replaced, so the back link and
// the users stay valid.
void TcxCustomStyleSheet::SetStylesObject(TcxCustomStyles* Value) { FStyles->Assign(Value); }

void TcxCustomStyleSheet::SetStyleRepository(TcxStyleRepository* Value) {
  if (FStyleRepository == Value) return;
  if (FStyleRepository) EraseOne(FStyleRepository->FStyleSheets, this);
  FStyleRepository = Value;
  if (FStyleRepository) FStyleRepository->FStyleSheets.push_back(this);
}

void TcxCustomStyleSheet::BroadcastValueChanged(int32_t Index) {
  // A user may leave the sheet while it is notified, so the walk uses a copy and checks each user
  // against the live list.
  const std::vector<TcxCustomStyles*> users = FUsers;
  for (TcxCustomStyles* user : users)
    if (std::find(FUsers.begin(), FUsers.end(), user) != FUsers.end()) user->NotifyValueChanged(Index);
  UpdateFakeComponentLinks();
}

void TcxCustomStyleSheet::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The final true means there is always data, so the flag is written even when it is false.
  Filer->DefineProperty("BuiltIn", TReaderProc(this, &TcxCustomStyleSheet::ReadBuiltIn),
                        TWriterProc(this, &TcxCustomStyleSheet::WriteBuiltIn), true);
}

void TcxCustomStyleSheet::ReadBuiltIn(TReader* Reader) { FBuiltIn = Reader->ReadBoolean(); }

void TcxCustomStyleSheet::WriteBuiltIn(TWriter* Writer) { Writer->WriteBoolean(FBuiltIn); }

// Collects the other components that own styles used by this sheet, each once. Entries never hold
// a null style, as SetStyleAt deletes the entry instead, so Item needs no check.
void TcxCustomStyleSheet::CollectFakeComponentLinks(TList* AList) {
  if (!Owner() || !FStyles) return;
  for (int32_t i = 0; i < FStyles->Count(); ++i) {
    TComponent* owner = FStyles->Items(i).Item->Owner();
    if (owner && owner != Owner() && AList->IndexOf(owner) == -1) AList->Add(owner);
  }
}

// No duplicate check is needed: SetStyleSheet, the only caller, returns early when the sheet is
// unchanged and removes the user from the old sheet first.
void TcxCustomStyleSheet::AddUser(TcxCustomStyles* AStyles) { FUsers.push_back(AStyles); }

void TcxCustomStyleSheet::RemoveUser(TcxCustomStyles* AStyles) { EraseOne(FUsers, AStyles); }

// ---- TcxCustomStyles -------------------------------------------------------------------------------------------

TcxCustomStyles::~TcxCustomStyles() { Shutdown(); }

void TcxCustomStyles::Shutdown() {
  // Set first so that nothing below reaches ValueChanged or the sheet's users. A second run finds
  // no entries and no sheet and does nothing.
  FDestroying = true;
  while (!FItems.empty()) DeleteEntry(Count() - 1);
  SetStyleSheet(nullptr);
}

void TcxCustomStyles::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomStyles*>(Source)) {
    SetStyleSheet(source->StyleSheet());
    return;
  }
  inherited::Assign(Source);
}

bool TcxCustomStyles::FindEntry(int32_t Index, int32_t& APosition) const {
  // FItems is sorted by slot index without duplicates. With slots 1, 4 and 7, looking for 4 gives
  // position 1 and true, 5 gives position 2 and false, and 9 gives position 3, the end.
  auto it = std::lower_bound(FItems.begin(), FItems.end(), Index,
                             [](const TcxCustomStylesItem& item, int32_t index) { return item.Index < index; });
  APosition = static_cast<int32_t>(it - FItems.begin());
  return it != FItems.end() && it->Index == Index;
}

bool TcxCustomStyles::IsOwnerWriting() {
  auto* owner = dynamic_cast<TComponent*>(GetOwner());
  return owner && owner->ComponentState().Contains(csWriting);
}

TcxCustomStyle* TcxCustomStyles::GetStyleAt(int32_t Index) {
  int32_t position;
  if (FindEntry(Index, position)) return FItems[static_cast<size_t>(position)].Item;
  // While the owner is written, only what was set on it counts: the form keeps its own slots only.
  if (FStyleSheet && FStyleSheet->FStyles && !IsOwnerWriting()) return FStyleSheet->FStyles->GetStyleAt(Index);
  return nullptr;
}

void TcxCustomStyles::SetStyleAt(int32_t Index, TcxCustomStyle* Value) {
  // Compares with the resolved style, not just the own entry: giving a slot the style its sheet
  // already supplies adds no entry and notifies nobody.
  if (Value == GetStyleAt(Index)) return;
  int32_t position;
  if (FindEntry(Index, position)) {
    if (Value) {
      TcxCustomStyle* old = FItems[static_cast<size_t>(position)].Item;
      FItems[static_cast<size_t>(position)].Item = Value;
      Value->AttachListener(this);
      // The entry is overwritten before this search, so the old style is detached only if no other
      // slot still holds it.
      if (std::none_of(FItems.begin(), FItems.end(), [old](const TcxCustomStylesItem& i) { return i.Item == old; }))
        old->DetachListener(this);
    } else
      DeleteEntry(position);
  } else {
    if (!Value) return;
    // Inserting at the position FindEntry reported keeps the list sorted, which the binary search
    // depends on.
    FItems.insert(FItems.begin() + position, TcxCustomStylesItem{Index, Value});
    Value->AttachListener(this);
  }
  // Runs after the entry has changed, so a listener that asks again gets the new style, or the
  // sheet's when the own one was removed.
  NotifyValueChanged(Index);
}

// Does not notify; SetStyleAt and HandleStyleRemoved do so afterwards, and Shutdown wants silence.
void TcxCustomStyles::DeleteEntry(int32_t APosition) {
  TcxCustomStyle* style = FItems[static_cast<size_t>(APosition)].Item;
  FItems.erase(FItems.begin() + APosition);
  if (std::none_of(FItems.begin(), FItems.end(), [style](const TcxCustomStylesItem& i) { return i.Item == style; }))
    style->DetachListener(this);
}

void TcxCustomStyles::SetStyleSheet(TcxCustomStyleSheet* Value) {
  // A sheet that is not accepted is ignored without an error, and the present one stays.
  if (Value == FStyleSheet || !AcceptsStyleSheet(Value)) return;
  std::vector<int32_t> indexes;
  if (FStyleSheet) {
    FStyleSheet->RemoveUser(this);
    if (!FDestroying) CollectSheetIndexes(FStyleSheet, indexes);
  }
  FStyleSheet = Value;
  if (FStyleSheet) {
    FStyleSheet->AddUser(this);
    CollectSheetIndexes(FStyleSheet, indexes);
  }
  // Slots of the old and the new sheet are reported once each, after the switch. If the old one
  // fills 0 and 2 and the new one 2 and 5, then 0, 2 and 5 are notified, including slots with an
  // own style.
  for (int32_t index : indexes) NotifyValueChanged(index);
}

// Adds the slots filled anywhere along the chain of sheets, since a slot may get its style from a
// sheet further up. Indexes already in the list are not added again.
void TcxCustomStyles::CollectSheetIndexes(TcxCustomStyleSheet* ASheet, std::vector<int32_t>& AIndexes) {
  std::vector<TcxCustomStyleSheet*> visited;
  for (TcxCustomStyleSheet* sheet = ASheet; sheet && sheet->FStyles; sheet = sheet->FStyles->FStyleSheet) {
    if (std::find(visited.begin(), visited.end(), sheet) != visited.end()) break;
    visited.push_back(sheet);
    for (const TcxCustomStylesItem& item : sheet->FStyles->FItems)
      if (std::find(AIndexes.begin(), AIndexes.end(), item.Index) == AIndexes.end()) AIndexes.push_back(item.Index);
  }
}

bool TcxCustomStyles::AcceptsStyleSheet(TcxCustomStyleSheet* ASheet) {
  if (!ASheet) return true;
  // The owning sheet is refused outright, as its styles object would otherwise look up empty slots
  // in itself.
  if (ASheet == FOwningStyleSheet || ASheet->GetStylesObjectClass() != ClassType()) return false;
  // A sheet whose chain leads back to the sheet that owns this object would make the chain a circle.
  std::vector<TcxCustomStyleSheet*> visited;
  for (TcxCustomStyleSheet* sheet = ASheet; sheet && sheet->FStyles; sheet = sheet->FStyles->FStyleSheet) {
    if (sheet == FOwningStyleSheet || std::find(visited.begin(), visited.end(), sheet) != visited.end()) return false;
    visited.push_back(sheet);
  }
  return true;
}

void TcxCustomStyles::HandleStyleChanged(TcxCustomStyle* AStyle) {
  std::vector<int32_t> indexes;
  for (const TcxCustomStylesItem& item : FItems)
    if (item.Item == AStyle) indexes.push_back(item.Index);
  // The indexes are gathered before the first call because a notification may change FItems.
  for (int32_t index : indexes) NotifyValueChanged(index);
}

void TcxCustomStyles::HandleStyleRemoved(TcxCustomStyle* AStyle) {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    // A notification may have dropped further entries, so the position is checked against the
    // current count before it is used.
    if (i >= Count() || FItems[static_cast<size_t>(i)].Item != AStyle) continue;
    const int32_t index = FItems[static_cast<size_t>(i)].Index;
    DeleteEntry(i);
    NotifyValueChanged(index);
  }
}

void TcxCustomStyles::NotifyValueChanged(int32_t Index) {
  if (FDestroying) return;
  ValueChanged(Index);
  // A user may itself be the styles object of another sheet, so the change climbs from sheet to
  // sheet until it reaches objects that no sheet owns.
  if (FOwningStyleSheet) FOwningStyleSheet->BroadcastValueChanged(Index);
}

// ---- TcxStyles -------------------------------------------------------------------------------------------------

void TcxStyles::ResolveViewParams(int32_t Index, TObject* AData, TcxCustomStyle* AStyle, TcxViewParamsRec& AParams) {
  auto* slotStyle = dynamic_cast<TcxStyle*>(GetStyleAt(Index));
  auto* eventStyle = dynamic_cast<TcxStyle*>(AStyle);
  // Each value is looked up separately. If the event style assigns only a colour and the slot
  // style a colour and a font, the colour comes from the event, the font from the slot and the
  // text colour from the defaults.
  auto supplier = [&](TcxStyleValue AValue) -> TcxStyle* {
    if (eventStyle && eventStyle->AssignedValues().Contains(AValue)) return eventStyle;
    if (slotStyle && slotStyle->AssignedValues().Contains(AValue)) return slotStyle;
    return nullptr;
  };
  // A style's bitmap is not taken here; GetAssignedBitmap answers for that.
  AParams.Bitmap = nullptr;
  TcxStyle* s = supplier(TcxStyleValue::svColor);
  AParams.Color = s ? s->Color() : clDefault;
  s = supplier(TcxStyleValue::svFont);
  AParams.Font = s ? s->Font() : nullptr;
  s = supplier(TcxStyleValue::svTextColor);
  AParams.TextColor = s ? s->TextColor() : clDefault;
  // With both colours and the font supplied, the defaults are not asked: Bitmap stays null and
  // FMaxDefaultIndex is not raised.
  if (AParams.Color != clDefault && AParams.TextColor != clDefault && AParams.Font) return;
  TcxViewParamsRec defaults;
  GetDefaultParams(Index, AData, defaults);
  if (!AParams.Bitmap) AParams.Bitmap = defaults.Bitmap;
  // A style can assign svColor while its colour is clDefault, through SetAssignedValues; the
  // default still fills in then.
  if (AParams.Color == clDefault) AParams.Color = defaults.Color;
  if (!AParams.Font) AParams.Font = defaults.Font;
  if (AParams.TextColor == clDefault) AParams.TextColor = defaults.TextColor;
}

TBitmap* TcxStyles::GetAssignedBitmap(int32_t Index) {
  auto* style = dynamic_cast<TcxStyle*>(GetStyleAt(Index));
  // The flag alone is not enough, as SetAssignedValues can set svBitmap while the bitmap is empty.
  if (style && style->AssignedValues().Contains(TcxStyleValue::svBitmap) && !style->Bitmap()->Empty()) return style->Bitmap();
  return nullptr;
}

void TcxStyles::GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) {
  (void)AData;
  AParams.Bitmap = nullptr;
  AParams.Color = clDefault;
  AParams.Font = nullptr;
  AParams.TextColor = clDefault;
  // ControlFontChanged visits slots only up to this mark, so an override should call the base to
  // have its slots counted.
  if (Index > FMaxDefaultIndex) FMaxDefaultIndex = Index;
}

// A font from the sheet's style counts as well, since GetStyleAt follows the chain; a style passed
// in by an event is not considered.
bool TcxStyles::UsesDefaultFont(int32_t Index) {
  auto* style = dynamic_cast<TcxStyle*>(GetStyleAt(Index));
  return !(style && style->AssignedValues().Contains(TcxStyleValue::svFont));
}

void TcxStyles::ControlFontChanged(TObject* Sender, TFont* AFont) {
  (void)Sender;
  // Read once, so a repaint that resolves a higher slot during the loop does not lengthen it.
  const int32_t last = FMaxDefaultIndex;
  for (int32_t index = 0; index <= last; ++index) {
    if (!UsesDefaultFont(index)) continue;
    TcxViewParamsRec defaults;
    GetDefaultParams(index, nullptr, defaults);
    // Compares font objects by pointer, so only slots whose default is this very font are
    // notified. The defaults are asked for without data, so overrides must cope with a null AData.
    if (defaults.Font == AFont) NotifyValueChanged(index);
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomStyle)
RTL_DEFINE_CLASS(TcxStyle)
RTL_DEFINE_CLASS(TcxStyleRepository)
RTL_DEFINE_CLASS(TcxCustomStyleSheet)
RTL_DEFINE_CLASS(TcxCustomStyles)
RTL_DEFINE_CLASS(TcxStyles)
