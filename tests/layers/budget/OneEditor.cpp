// The header budget's probe: a form's source as the program writes them, naming one editor (the button
// edit) and the form it sits on. It is compiled with the build's flags and never run; the "layers" tests
// count the lines its headers bring in and the inline functions it emits (HeaderBudget.cmake). A header
// that starts pulling in half the suite, or class metadata that is compiled again in every source that
// names a class, shows here as a count over its budget.

#include <cstdint>
#include <vector>

#include "forms/Forms.h"
#include "ui/editors-more/cxButtonEdit.h"

namespace budget_probe {

// A small window with a path field and its browse button.
class TPathForm : public TForm {
public:
  explicit TPathForm(TComponent* AOwner) : TForm(AOwner, 0) {
    SetCaption("Folder");
    SetBounds(40, 40, 420, 120);
    FPath = New<TcxButtonEdit>(this);
    FPath->SetParent(this);
    FPath->SetBoundsRect(RECT{8, 8, 400, 29});
    FPath->Properties()->OnButtonClick = TcxEditButtonClickEvent(this, &TPathForm::PathButtonClick);
    FPath->Properties()->SetReadOnly(false);
  }

  String Path() const { return FPath->Text(); }
  void SetPath(const String& Value) { FPath->SetText(Value); }

  // The clicks the form has seen, by button index.
  const std::vector<int32_t>& Clicks() const { return FClicks; }

  bool IsFilled() const { return !Path().empty(); }

  void Clear() {
    SetPath(String());
    FClicks.clear();
  }

  int32_t ButtonCount() const { return FPath->Properties()->Buttons()->Count(); }

  void Lock() { FPath->Properties()->SetReadOnly(true); }
  void Unlock() { FPath->Properties()->SetReadOnly(false); }

private:
  void PathButtonClick(TObject* /*Sender*/, int32_t AButtonIndex) {
    FClicks.push_back(AButtonIndex);
    if (AButtonIndex == 0 && Path().empty()) SetPath("/");
  }

  TcxButtonEdit* FPath = nullptr;
  std::vector<int32_t> FClicks;
};

// Fills the form from a list of folders: the first that is not empty.
String FirstFolder(const std::vector<String>& folders) {
  for (const String& f : folders)
    if (!f.empty()) return f;
  return String();
}

// What a caller does with the form: fill it, click its button, read it back.
String AskForFolder(TComponent* owner, const std::vector<String>& known) {
  auto* form = New<TPathForm>(owner);
  String result;
  try {
    form->SetPath(FirstFolder(known));
    if (!form->IsFilled()) form->Clear();
    if (form->ButtonCount() > 0) form->Lock();
    result = form->Path();
    form->Unlock();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return result;
}

// The number of characters a folder path would take in the field, with its separators.
int32_t PathLength(const std::vector<String>& parts) {
  int32_t n = 0;
  for (const String& p : parts) n += static_cast<int32_t>(p.size()) + 1;
  return n;
}

// Joins the parts with the separator the field shows.
String JoinPath(const std::vector<String>& parts) {
  String s;
  for (const String& p : parts) {
    if (!s.empty() && s.back() != '/') s += '/';
    s += p;
  }
  return s;
}

}  // namespace budget_probe
