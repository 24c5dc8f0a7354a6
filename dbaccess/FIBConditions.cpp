/*
 * Builds a WHERE clause from the named conditions that are switched on, puts it into a query's SQL
 * and takes it out again. TConditions keeps lines of the form "name=text" with a TCondition as the
 * object of each line, and a TCondition finds its line by searching its owner, so name and text
 * live only in the list. Apply starts from the remembered primary SQL and CancelApply returns to
 * it. The streaming methods write the conditions as differences from an ancestor and merge them
 * back on reading.
 */
#include "dbaccess/FIBConditions.h"

#include "dbaccess/StrUtil.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/Filer.h"
#include "rtl/SysUtils.h"

// --- TCondition --------------------------------------------------------------------------------------------

TCondition::~TCondition() {
  if (FOwner && !FInDestruction) {
    // The flag must be set before Delete is called: it tells TConditions::Delete to drop only the
    // line and not to destroy this object a second time.
    FInDestruction = true;
    const int32_t i = IndexInOwner();
    if (i >= 0) FOwner->Delete(i);
  }
}

int32_t TCondition::IndexInOwner() const {
  for (int32_t i = 0; i < FOwner->Count(); ++i)
    if (FOwner->GetObject(i) == this) return i;
  return -1;
}

String TCondition::Name() const {
  const int32_t i = IndexInOwner();
  return i < 0 ? String() : FOwner->Names(i);
}

String TCondition::Text() const {
  const int32_t i = IndexInOwner();
  if (i < 0) return String();
  const String line = FOwner->Strings(i);
  // The first "=" splits the line, so the text may hold more of them: "c1=A=1" has the text "A=1".
  const size_t p = line.find('=');
  return p == String::npos ? String() : line.substr(p + 1);
}

void TCondition::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FOwner->FApplied = false;
  FEnabled = value;
  FEnabledFromStream = false;
}

void TCondition::SetText(const String& value) {
  const int32_t i = IndexInOwner();
  if (i < 0) return;
  const String line = Name() + "=" + value;
  // An unchanged text keeps its from-stream mark; only a real change turns it into a local one
  // that ReadData leaves alone.
  if (FOwner->Strings(i) != line) {
    FOwner->TStringList::Put(i, line);
    FTextFromStream = false;
  }
}

void TCondition::SetEnabledFromStream(bool value) {
  SetEnabled(value);
  // Set last, because SetEnabled clears the mark when the value changes.
  FEnabledFromStream = true;
}

void TCondition::SetTextFromStream(const String& value) {
  SetText(value);
  FTextFromStream = true;
}

// --- TConditions ---------------------------------------------------------------------------------------------

TConditions::TConditions(TFIBQuery* owner) : FQuery(owner) {}

// The conditions go while this object is still whole, since their destructors call back into it to
// remove their lines.
void TConditions::BeforeDestruction() {
  Clear();
  TStringList::BeforeDestruction();
}

TConditions::~TConditions() = default;

int32_t TConditions::Add(const String& s) { return AddObject(s, nullptr); }

int32_t TConditions::AddObject(const String& s, TObject* obj) {
  // An object of another class is refused with -1. With no object a new condition is created,
  // disabled, and a condition passed in gets this list as its owner.
  if (obj && !dynamic_cast<TCondition*>(obj)) return -1;
  TCondition* c = obj ? static_cast<TCondition*>(obj) : new TCondition(this);
  c->FOwner = this;
  return TStringList::AddObject(s, c);
}

void TConditions::Put(int32_t index, const String& s) {
  // An index equal to Count appends, and Add then supplies the condition object that the new line
  // needs.
  if (index == Count()) {
    Add(s);
    return;
  }
  TStringList::Put(index, s);
}

// Runs twice for one removal: the first call destroys the condition, whose destructor calls back
// here with FInDestruction set, and the second call removes the line.
void TConditions::Delete(int32_t index) {
  auto* c = dynamic_cast<TCondition*>(GetObject(index));
  if (!c || c->FInDestruction) {
    TStringList::Delete(index);
    return;
  }
  // The condition's destruction removes its line.
  delete c;
}

void TConditions::Clear() {
  // Going from the end keeps the indices still to be visited unchanged while lines disappear.
  for (int32_t i = Count() - 1; i >= 0; --i) Delete(i);
  TStringList::Clear();
}

TCondition* TConditions::ConditionAt(int32_t index) {
  if (index < 0 || index >= Count()) return nullptr;
  return dynamic_cast<TCondition*>(GetObject(index));
}

TCondition* TConditions::FindCondition(const String& name) { return ConditionAt(IndexOfName(name)); }

TCondition* TConditions::AddCondition(const String& name, const String& text, bool enabled) {
  TCondition* c;
  const int32_t i = IndexOfName(name);
  if (i < 0) {
    c = ConditionAt(Add(name + "=" + text));
  } else {
    c = ConditionAt(i);
    c->SetText(text);
  }
  // The field is written directly, so the from-stream mark stays as it was; ReadData sets the
  // marks itself afterwards.
  c->FEnabled = enabled;
  if (enabled) FApplied = false;
  return c;
}

void TConditions::RemoveCondition(const String& name) {
  const int32_t i = IndexOfName(name);
  if (i < 0) return;
  Delete(i);
  FApplied = false;
}

String TConditions::EnabledWhereText() {
  String text;
  for (int32_t i = 0; i < Count(); ++i) {
    TCondition* c = ConditionAt(i);
    if (!c || !c->Enabled() || IsBlankStr(Strings(i))) continue;
    // g++ 12 takes the string copy inlined here for one of 2^63 bytes or more (-O2 and above): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    text += "(" + c->Text() + ")\r\n\r\n and ";
#pragma GCC diagnostic pop
  }
  // Each piece ends with nine characters, two line breaks and " and ". Cutting seven removes the
  // last " and " and one line break, so texts A=1 and B=2 end as "(A=1)", two line breaks, " and
  // (B=2)" and one line break.
  if (!IsBlankStr(text)) text.resize(text.size() - 7);
  return text;
}

void TConditions::Apply() {
  FQuery->BeginChangeSQL();
  FState |= 1;
  try {
    const String where = EnabledWhereText();
    // The first call remembers the statement as it stands. Later calls go back to that text first,
    // so conditions from an earlier Apply do not pile up.
    if (IsBlankStr(FPrimarySQL)) FPrimarySQL = FQuery->SQL()->Text();
    else RestorePrimarySQL();
    if (!IsBlankStr(where)) {
      FQuery->SQLChanged(nullptr);  // the parser must see the primary text
      const String current = FQuery->GetMainWhereClause();
      // An existing clause keeps its meaning next to the added conditions only in brackets.
      const String clause = current.empty() ? where : "(" + current + ")\r\nand " + where;
      FQuery->ReplaceMainWhereClause(clause);
    }
    // Set at the end because RestorePrimarySQL clears it. It becomes true even when no condition
    // was enabled and the text is simply the primary one.
    FApplied = true;
  } catch (...) {
    FState &= static_cast<uint8_t>(~1);
    FQuery->EndChangeSQL();
    throw;
  }
  FState &= static_cast<uint8_t>(~1);
  FQuery->EndChangeSQL();
}

void TConditions::CancelApply() {
  // Any bit in FState means that an apply, cancel or restore is still running, and a nested call
  // must not disturb it.
  if (!FApplied || FState != 0) return;
  FState |= 2;
  try {
    RestorePrimarySQL();
  } catch (...) {
    FState &= static_cast<uint8_t>(~2);
    throw;
  }
  FState &= static_cast<uint8_t>(~2);
}

void TConditions::RestorePrimarySQL() {
  // Bit 4 stays set around SetText, so code that runs on the text change can tell a restore from
  // an edit through State(). It is cleared on failure as well.
  FState |= 4;
  FApplied = false;
  try {
    if (!IsBlankStr(FPrimarySQL) && FPrimarySQL != FQuery->SQL()->Text()) FQuery->SQL()->SetText(FPrimarySQL);
  } catch (...) {
    FState &= static_cast<uint8_t>(~4);
    throw;
  }
  FState &= static_cast<uint8_t>(~4);
}

void TConditions::SaveToStrings(TStrings* list) {
  list->Clear();
  for (int32_t i = 0; i < Count(); ++i) {
    TCondition* c = ConditionAt(i);
    list->Add(c->Name() + "#$#$" + c->Text() + "#$#$" + (c->Enabled() ? "1" : "0"));
  }
}

// Reverses SaveToStrings after dropping the present conditions. In "A#$#$X=1#$#$1" the markers are
// at 1 and 8, so the name is "A", the text is the 3 characters from 5, and "1" enables it. A line
// without the second marker gives a disabled condition.
void TConditions::LoadFromStrings(TStrings* list) {
  Clear();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const String line = list->Strings(i);
    const size_t a = line.find("#$#$");
    String name = line, text, rest;
    if (a != String::npos) {
      name = line.substr(0, a);
      const size_t b = line.find("#$#$", a + 4);
      if (b == String::npos) {
        text = line.substr(a + 4);
      } else {
        text = line.substr(a + 4, b - a - 4);
        rest = line.substr(b + 4);
      }
    }
    AddCondition(name, text, TrimStr(rest) == "1");
  }
}

String TConditions::GetConditionsText() {
  TStringList* list = New<TStringList>();
  SaveToStrings(list);
  String text = list->Text();
  list->Free();
  return text;
}

void TConditions::SetConditionsText(const String& text) {
  TStringList* list = New<TStringList>();
  list->SetText(text);
  LoadFromStrings(list);
  list->Free();
}

// --- streaming -----------------------------------------------------------------------------------------------

namespace {
constexpr const char* kDeletedMarker = "#@DELETED";
}

bool TConditions::DataDiffers(TPersistent* ancestor) {
  // Without an ancestor anything at all is worth writing; against an ancestor of another class
  // nothing is written.
  if (!ancestor) return Count() > 0;
  auto* other = dynamic_cast<TConditions*>(ancestor);
  if (!other) return false;
  if (Count() != other->Count()) return true;
  for (int32_t i = 0; i < Count(); ++i) {
    if (Strings(i) != other->Strings(i)) return true;
    TCondition* a = ConditionAt(i);
    TCondition* b = other->ConditionAt(i);
    if (a->Enabled() != b->Enabled() || a->Name() != b->Name()) return true;
  }
  return false;
}

void TConditions::DefineProperties(TFiler* filer) {
  filer->DefineProperty("Strings", TReaderProc(this, &TConditions::ReadStringsData), TWriterProc(), false);
  filer->DefineProperty("Enabled", TReaderProc(this, &TConditions::ReadEnabledData), TWriterProc(), false);
  filer->DefineProperty("Data", TReaderProc(this, &TConditions::ReadData), TWriterProc(this, &TConditions::WriteData),
                        DataDiffers(filer->Ancestor()));
}

void TConditions::ReadStringsData(TReader* reader) {
  Clear();
  reader->ReadListBegin();
  while (!reader->EndOfList()) Add(reader->ReadString());
  reader->ReadListEnd();
}

void TConditions::ReadEnabledData(TReader* reader) {
  const String flags = reader->ReadString();
  int32_t index = 0;
  // Flags are read at positions 1, 3, 5 and so on, and one more character must follow a flag.
  // "[1,0]" enables the first condition and disables the second; conditions beyond the flags keep
  // their state.
  for (size_t pos = 2; pos < flags.size() && index < Count(); pos += 2, ++index)
    ConditionAt(index)->FEnabled = flags[pos - 1] == '1';
}

void TConditions::ReadData(TReader* reader) {
  BeginUpdate();
  try {
    reader->ReadListBegin();
    bool deleting = false;
    while (!reader->EndOfList()) {
      const String name = reader->ReadString();
      if (deleting) {
        RemoveCondition(name);
        continue;
      }
      if (name == kDeletedMarker) {
        deleting = true;
        continue;
      }
      String text = reader->ReadString();
      const bool enabled = reader->ReadBoolean();
      // A known condition takes a streamed value only where its present value also came from a
      // stream, so local changes survive. The text "0" means that the ancestor's text is
      // unchanged, and a single quote stands for an empty text.
      if (TCondition* c = FindCondition(name)) {
        if (c->FEnabledFromStream) c->SetEnabledFromStream(enabled);
        if (text != "0" && c->FTextFromStream) c->SetTextFromStream(text == "'" ? String() : text);
      } else if (text != "0") {
        TCondition* added = AddCondition(name, text == "'" ? String() : text, enabled);
        added->FEnabledFromStream = true;
        added->FTextFromStream = true;
      }
    }
    reader->ReadListEnd();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TConditions::WriteData(TWriter* writer) {
  auto* ancestor = dynamic_cast<TConditions*>(writer->Ancestor());
  writer->WriteListBegin();
  for (int32_t i = 0; i < Count(); ++i) {
    TCondition* c = ConditionAt(i);
    String text = c->Text();
    if (ancestor) {
      if (TCondition* inherited = ancestor->FindCondition(c->Name())) {
        if (text == inherited->Text()) {
          // A condition equal to the inherited one is left out. If only the enabled flag differs,
          // "0" takes the place of the text.
          if (c->Enabled() == inherited->Enabled()) continue;
          text = "0";
        }
      }
    }
    writer->WriteString(c->Name());
    writer->WriteString(text.empty() ? String("'") : text);
    writer->WriteBoolean(c->Enabled());
  }
  if (ancestor) {
    std::vector<String> deleted;
    for (int32_t i = 0; i < ancestor->Count(); ++i) {
      const String name = ancestor->ConditionAt(i)->Name();
      if (!FindCondition(name)) deleted.push_back(name);
    }
    if (!deleted.empty()) {
      // The marker and the names go last, because ReadData treats each string after the marker as
      // a name to remove and no longer expects text and flag.
      writer->WriteString(kDeletedMarker);
      for (const String& name : deleted) writer->WriteString(name);
    }
  }
  writer->WriteListEnd();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TCondition)
RTL_DEFINE_CLASS(TConditions)
