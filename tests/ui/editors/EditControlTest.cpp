/*
 * Drives a small test editor, and in places an inner native edit, with simulated keys, clicks and
 * focus changes, then compares its shown text, edit value, modified flags and events with what is
 * expected. Most cases share one fixture: its form, editor Edit, neighbour Other and list Errors
 * come from the support header, while the class here adds a key log and a change log that event
 * handlers fill. A typical case sets properties and a starting value, focuses the editor, sends
 * input and reads the logs. Input goes to the focused control, so focusing or activating has to
 * come before typing. Logs and counters keep growing within a case, so many checks clear them
 * first or compare with an earlier reading.
 */
#include "UnitsEnvironment.h"
#include "EditControlSupport.h"
#include "forms/ExtCtrls.h"
#include "rtl/Assert.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

using namespace edctl_test;

namespace {

// The key events of an editor as one line: "d<vk>" OnKeyDown, "p<code>" OnKeyPress, "a<vk>" the host's
// after-key-down, "b<index>" a button click. Modifier keys are left out.
struct EdCtlKeyLog {
  // Entries are separated by one space, with none in front of the first: Add("d", 9) and then
  // Add("a", 9) give "d9 a9". Tests compare the whole string, so order and missing events both
  // count.
  std::string Text;
  void Add(const char* AKind, int ACode) {
    // Without this, a Shift+Tab would also log the Shift key itself, and its row in the key table
    // could not read the same as that of a plain Tab.
    if (ACode == VK_SHIFT || ACode == VK_CONTROL || ACode == VK_MENU) return;
    Text += (Text.empty() ? "" : " ") + std::string(AKind) + std::to_string(ACode);
  }
};

class EdCtlTest : public EdCtlFixture {
protected:
  // Replaces the editor's key handlers and the button handler of its properties with ones that
  // write to Keys. They hold a pointer to the fixture and read its fields when they fire, so
  // HostTakesTab may be set after this call.
  void Listen(TEdCtlEdit* AEdit) {
    AEdit->OnKeyDown = TKeyEvent([this](TObject*, uint16_t& Key, TShiftState) { Keys.Add("d", Key); });
    AEdit->OnKeyPress = TKeyPressEvent([this](TObject*, char32_t& Key) { Keys.Add("p", static_cast<int>(Key)); });
    AEdit->OnAfterKeyDown = TKeyEvent([this](TObject*, uint16_t& Key, TShiftState) {
      Keys.Add("a", Key);
      // The key is logged before it is zeroed, so the log shows "a9" whether or not the host takes
      // the Tab. Key is a reference: setting it to 0 tells the editor that the host has used it.
      if (Key == VK_TAB && HostTakesTab) Key = 0;
    });
    AEdit->Properties()->OnButtonClick = TcxEditButtonClickEvent([this](TObject*, int32_t AIndex) {
      Keys.Add("b", AIndex);
    });
  }
  // An in-place editor on the form, as the grid puts one on a cell.
  TEdCtlEdit* MakeInplace() {
    TEdCtlEdit* edit = TcxCustomEdit::CreateInplace<TEdCtlEdit>(Form);
    // Hidden before it gets a parent, so that it does not appear on the form until an activation
    // shows it. The position (10, 50) matters to the mouse test, which converts parent coordinates
    // to editor coordinates.
    edit->SetVisible(false);
    edit->SetBounds(10, 50, 120, 20);
    edit->SetParent(Form);
    Idle();
    return edit;
  }
  // Each event adds "name:change" or "name:value" to Changes, so one list records both the source
  // and the order when two properties objects are watched. The name is copied into a string that
  // the handlers own, so they do not depend on the caller's pointer.
  void CountChanges(TcxCustomEditProperties* AProperties, const char* AName) {
    std::string name = AName;
    AProperties->OnChange = TNotifyEvent([this, name](TObject*) { Changes.push_back(name + ":change"); });
    AProperties->OnEditValueChanged =
        TNotifyEvent([this, name](TObject*) { Changes.push_back(name + ":value"); });
  }
  EdCtlKeyLog Keys;
  bool HostTakesTab = false;
  std::vector<std::string> Changes;
};

}  // namespace

// ---- edit value and display value ---------------------------------------------------------------------------

TEST_F(EdCtlTest, EditValueIsShownThroughThePropertiesAndTypingChangesItOnlyOnValidation) {
  struct Case {
    Variant value;
    const char* shown;
  } cases[] = {{Variant(5), "5"}, {Null(), ""}, {Variant(String("12")), "12"}, {Variant(-40), "-40"}};
  for (const Case& c : cases) {
    Edit->SetEditValue(c.value);
    EXPECT_EQ(Edit->DisplayText(), c.shown);
    // The comparison includes the variant type: the string "12" must come back as a string, not as
    // the number 12, although both are shown alike.
    EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), c.value)) << c.shown;
    EXPECT_FALSE(Edit->Modified()) << "a value from the program is not an edit";
  }
  Edit->SetEditValue(Variant(5));
  Edit->Props()->SetValidateOnEnter(true);
  FocusEdit(Edit);
  // The digits land after the shown 5, giving "512", while the edit value stays 5. Enter then
  // converts the text because ValidateOnEnter is on, and the result is the integer 512, not a
  // string.
  Type("12");
  EXPECT_EQ(Edit->DisplayText(), "512");
  EXPECT_EQ(VarToStr(Edit->EditValue()), "5") << "the display value is not the edit value yet";
  EXPECT_TRUE(Edit->Modified());
  EXPECT_TRUE(Edit->ModifiedAfterEnter());
  Press(VK_RETURN);
  EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), Variant(512)));
  EXPECT_TRUE(Edit->IsValidated());
  EXPECT_TRUE(Errors.empty());
}

// ---- validation -----------------------------------------------------------------------------------------------

TEST_F(EdCtlTest, LeavingWithAWrongValueReportsTheErrorRefocusesSelectsBeepsAndEscRestores) {
  Edit->Props()->SetBeepOnError(true);
  Edit->SetEditValue(Variant(5));
  int validations = 0;
  // This handler only counts and checks the sender. It leaves value, text and flag as they came,
  // so the refusal of "5x" and the message are the editor's own.
  Edit->Props()->OnValidate = TcxEditValidateEvent([&](TObject* Sender, Variant&, String&, bool&) {
    EXPECT_EQ(Sender, Edit);
    ++validations;
  });
  // Records the focus state at each notification. The expected true, false, true stands for
  // entering, leaving by the click on Other, and being sent back after the error.
  std::vector<bool> focus;
  Edit->OnFocusChanged = TNotifyEvent([&](TObject*) { focus.push_back(Edit->Focused()); });
  FocusEdit(Edit);
  Type("x");
  ASSERT_EQ(Edit->DisplayText(), "5x");
  // Baselines are taken just before the failing click, so beeps and selections from focusing and
  // typing are not counted as part of the error handling.
  int beeps = headless::BeepCount();
  int selects = Edit->SelectAllCount;

  ClickOn(Other);
  EXPECT_EQ(Errors, std::vector<std::string>{kEdCtlInvalidValue});
  EXPECT_TRUE(Edit->Focused()) << "the focus goes back to the editor";
  EXPECT_FALSE(Other->Focused());
  EXPECT_EQ(focus, (std::vector<bool>{true, false, true})) << "the host hears the focus come back";
  EXPECT_TRUE(Edit->EditViewInfo()->ContainerState.Contains(csActive));
  EXPECT_GT(Edit->SelectAllCount, selects);
  EXPECT_TRUE(Edit->AllSelected);
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  EXPECT_EQ(validations, 1);
  EXPECT_EQ(Edit->DisplayText(), "5x") << "the wrong text stays for correction";
  EXPECT_EQ(VarToStr(Edit->EditValue()), "5");
  EXPECT_TRUE(Edit->ModifiedAfterEnter());

  // Esc puts back the value held on entering, and its character goes no further.
  Listen(Edit);
  Press(VK_ESCAPE);
  EXPECT_EQ(Edit->DisplayText(), "5");
  EXPECT_TRUE(Edit->AllSelected);
  EXPECT_FALSE(Edit->ModifiedAfterEnter());
  // The key-down is heard, but no "p27" follows: an Esc that undoes something is used up by the
  // editor.
  EXPECT_EQ(Keys.Text, "d27");
  // A second Esc, with nothing to undo, passes through.
  Press(VK_ESCAPE);
  // The log was not cleared, so it still starts with the "d27" of the first Esc. The second adds
  // "d27 p27", because there was nothing left to restore.
  EXPECT_EQ(Keys.Text, "d27 d27 p27");
  // With the valid 5 restored, the same click that failed before now moves the focus, and the
  // error count stays at one.
  ClickOn(Other);
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(Errors.size(), 1u);
}

// Each row starts from 7, types "q" and presses Enter, so validation of "7q" fails. The handler
// may then replace the message, the shown text or both, but the edit value remains 7 in all four
// rows.
TEST_F(EdCtlTest, ValidateHandlerDecidesTheMessageAndMayCorrectTheText) {
  struct Case {
    const char* name;
    const char* errorText;  // nullptr: keep the default text
    const char* corrected;  // nullptr: leave the display value
    std::vector<std::string> errors;
    const char* shown;
  } cases[] = {
      {"default text", nullptr, nullptr, {kEdCtlInvalidValue}, "7q"},
      {"own text", "Нужно целое число", nullptr, {"Нужно целое число"}, "7q"},
      {"corrected while failing", "Нужно целое число", "0", {"Нужно целое число"}, "0"},
      {"empty text: no exception", "", nullptr, {}, "7q"},
  };
  Edit->Props()->SetValidateOnEnter(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Errors.clear();
    Edit->Props()->OnValidate = TcxEditValidateEvent([&](TObject*, Variant& AValue, String& AText, bool&) {
      // The pointer is tested, not the text. A nullptr leaves the default message, while "" does
      // overwrite it, and an empty message means that no exception is raised even though the value
      // is still refused.
      if (c.errorText) AText = c.errorText;
      if (c.corrected) AValue = Variant(String(c.corrected));
    });
    Edit->SetEditValue(Variant(7));
    FocusEdit(Edit);
    // If the 7 were still selected, the typed character would replace it and the text would read
    // "q" instead of "7q".
    Edit->AllSelected = false;  // the caret after the text
    Type("q");
    Press(VK_RETURN);
    EXPECT_EQ(Errors, c.errors);
    EXPECT_EQ(Edit->DisplayText(), c.shown);
    EXPECT_EQ(VarToStr(Edit->EditValue()), "7");
    EXPECT_TRUE(Edit->Focused());
    // Esc gives up the refused text and clears the edit mark, so the next row does not begin with
    // a pending wrong value.
    Press(VK_ESCAPE);
  }
}

// Enter validates and posts 42, so leaving afterwards finds nothing to check and the count stays
// at 1. Typing "1" makes the text "421" and marks the editor as modified again, which brings the
// second validation.
TEST_F(EdCtlTest, AValidatedValueIsNotValidatedAgainOnLeaving) {
  int validations = 0;
  Edit->Props()->OnValidate = TcxEditValidateEvent([&](TObject*, Variant&, String&, bool&) { ++validations; });
  Edit->Props()->SetValidateOnEnter(true);
  FocusEdit(Edit);
  Type("42");
  Press(VK_RETURN);
  EXPECT_EQ(validations, 1);
  ClickOn(Other);
  EXPECT_EQ(validations, 1);
  EXPECT_TRUE(Other->Focused());
  EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), Variant(42)));
  EXPECT_FALSE(Edit->ModifiedAfterEnter());
  // A new change is validated again.
  FocusEdit(Edit);
  Type("1");
  ClickOn(Other);
  EXPECT_EQ(validations, 2);
  EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), Variant(421)));
}

// ---- keys -------------------------------------------------------------------------------------------------------

TEST_F(EdCtlTest, KeyTable) {
  struct Case {
    const char* name;
    bool defaultButton;
    bool validateOnEnter;
    bool hostTakesTab;
    int modifier;  // 0: none
    int key;
    // The expected log. Key codes and characters differ: the letter row has key 65 for A but
    // character 97 for a, and Ctrl+Enter without a default button has key 13 but character 10. An
    // event absent from the string must not occur; "b0" alone means that the button click took
    // Ctrl+Enter before OnKeyDown.
    const char* log;
    bool editKeepsFocus;
  } cases[] = {
      {"ctrl+enter clicks the default button", true, false, false, VK_CONTROL, VK_RETURN, "b0", true},
      {"ctrl+enter without default button", false, false, false, VK_CONTROL, VK_RETURN, "d13 p10", true},
      {"enter without validation passes on", false, false, false, 0, VK_RETURN, "d13 p13", true},
      {"tab moves on", false, false, false, 0, VK_TAB, "d9 a9 p9", false},
      {"shift+tab moves back", false, false, false, VK_SHIFT, VK_TAB, "d9 a9 p9", false},
      {"ctrl+tab is no navigation", false, false, false, VK_CONTROL, VK_TAB, "d9", true},
      {"a host that takes tab keeps the focus", false, false, true, 0, VK_TAB, "d9 a9 p9", true},
      {"cursor keys go to the host", false, false, false, 0, VK_DOWN, "d40 a40", true},
      {"page keys go to the host", false, false, false, 0, VK_PRIOR, "d33 a33", true},
      {"esc without changes passes", false, false, false, 0, VK_ESCAPE, "d27 p27", true},
      {"a letter", false, false, false, 0, 'A', "d65 p97", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new editor for each row keeps buttons, properties and handlers of one row from affecting
    // the next; it is freed at the end of the loop body.
    TEdCtlEdit* edit = MakeInplace();
    Listen(edit);
    if (c.defaultButton) edit->Props()->Buttons()->Add()->SetDefault(true);
    edit->Props()->SetValidateOnEnter(c.validateOnEnter);
    HostTakesTab = c.hostTakesTab;
    TcxCustomEditData* data = nullptr;
    edit->Activate(data);
    Idle();
    ASSERT_TRUE(edit->Focused());
    // Cleared after activation, so the log holds only what the key press below causes.
    Keys.Text.clear();
    if (c.modifier)
      PressWith(c.modifier, c.key);
    else
      Press(c.key);
    EXPECT_EQ(Keys.Text, c.log);
    EXPECT_EQ(edit->Focused(), c.editKeepsFocus);
    edit->Free();
    Idle();
  }
}

// The clear key acts at once: the value is Null without Enter or a change of focus. It counts as a
// user edit, so ModifiedAfterEnter is set, but the result is already validated.
TEST_F(EdCtlTest, ClearKeyEmptiesTheValueAsAnEdit) {
  Edit->Props()->SetClearKey(ShortCut(VK_DELETE, TShiftState{ssCtrl}));
  Edit->SetEditValue(Variant(9));
  FocusEdit(Edit);
  PressWith(VK_CONTROL, VK_DELETE);
  EXPECT_TRUE(VarIsNull(Edit->EditValue()));
  EXPECT_EQ(Edit->DisplayText(), "");
  EXPECT_TRUE(Edit->ModifiedAfterEnter());
  EXPECT_TRUE(Edit->IsValidated());
}

// Two refusals in sequence. Read-only stops "45" before the handler is asked, so the counter stays
// 0. With read-only off, the handler is asked once for the single "4" and refuses by clearing
// ACanEdit, which brings the counter to 1.
TEST_F(EdCtlTest, ReadOnlyEditorRefusesTypedCharacters) {
  Edit->Props()->SetReadOnly(true);
  Edit->SetEditValue(Variant(3));
  int editing = 0;
  Edit->OnEditing = TcxEditEditingEvent([&](TObject*, bool&) { ++editing; });
  FocusEdit(Edit);
  Type("45");
  EXPECT_EQ(Edit->DisplayText(), "3");
  EXPECT_FALSE(Edit->Modified());
  EXPECT_EQ(editing, 0) << "OnEditing is asked only when the change may start";
  Edit->Props()->SetReadOnly(false);
  Edit->OnEditing = TcxEditEditingEvent([&](TObject*, bool& ACanEdit) {
    ++editing;
    ACanEdit = false;
  });
  Type("4");
  EXPECT_EQ(Edit->DisplayText(), "3");
  EXPECT_EQ(editing, 1);
}

// ---- modified state and change events -------------------------------------------------------------------------

TEST_F(EdCtlTest, ChangeEventsFireOnRealChangesAndWaitWhileLocked) {
  CountChanges(Edit->Properties(), "own");
  Edit->SetEditValue(Variant(1));
  // For a direct assignment the value event comes before the change event. After a lock is
  // released the order is reversed, as the table below expects.
  EXPECT_EQ(Changes, (std::vector<std::string>{"own:value", "own:change"}));
  Changes.clear();
  Edit->SetEditValue(Variant(1));
  EXPECT_TRUE(Changes.empty()) << "the same value is no change";
  Edit->SetEditValue(Variant(String("1")));
  EXPECT_EQ(Changes.size(), 2u) << "another variant type is a change";

  struct Case {
    const char* name;
    int locks;
    bool invoke;
    std::vector<std::string> after;
  } cases[] = {
      {"one lock, fired at the end", 1, true, {"own:change", "own:value"}},
      {"one lock, dropped", 1, false, {}},
      {"nested locks fire once", 2, true, {"own:change", "own:value"}},
  };
  int value = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Changes.clear();
    for (int i = 0; i < c.locks; ++i) Edit->LockChangeEvents(true);
    // Incrementing makes both assignments real changes, 11 and 12 in the first row. Two changes
    // under the lock must still end in a single pair of events, or in none when the release says
    // to drop them.
    Edit->SetEditValue(Variant(++value));
    Edit->SetEditValue(Variant(++value));
    // Starts at 1 to release all locks but the last. With two locks this runs once and must stay
    // silent; the release after the loop is the one that may fire.
    for (int i = 1; i < c.locks; ++i) {
      Edit->LockChangeEvents(false, c.invoke);
      EXPECT_TRUE(Changes.empty());
    }
    Edit->LockChangeEvents(false, c.invoke);
    EXPECT_EQ(Changes, c.after);
    EXPECT_EQ(Edit->ChangeEventsLockCount(), 0);
  }
  Edit->LockChangeEvents(false, true);  // never below zero
  EXPECT_EQ(Edit->ChangeEventsLockCount(), 0);
}

TEST_F(EdCtlTest, EditValueChangingLockIgnoresNewValues) {
  Edit->SetEditValue(Variant(1));
  // A handler that answers a change with another value while the lock holds changes nothing.
  Edit->Properties()->OnEditValueChanged = TNotifyEvent([&](TObject*) {
    // The inner assignment happens inside the event raised by setting 2. If it got through the
    // lock, the check below would find 99.
    Edit->LockEditValueChanging(true);
    Edit->SetEditValue(Variant(99));
    Edit->LockEditValueChanging(false);
  });
  Edit->SetEditValue(Variant(2));
  EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), Variant(2)));
  Edit->LockEditValueChanging(false);  // never below zero
  // The handler is removed so that setting 3 tests just the lock count: after the extra unlock it
  // must still stand at zero and let the new value in.
  Edit->Properties()->OnEditValueChanged = TNotifyEvent();
  Edit->SetEditValue(Variant(3));
  EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), Variant(3)));
}

TEST_F(EdCtlTest, TypingMarksTheEditorModifiedAndFiresOnChangePerCharacter) {
  CountChanges(Edit->Properties(), "own");
  FocusEdit(Edit);
  Type("12");
  // Typing raises one change event per character and no value event, because the edit value is not
  // touched until the text is posted on leaving.
  EXPECT_EQ(Changes, (std::vector<std::string>{"own:change", "own:change"}));
  EXPECT_TRUE(Edit->Modified());
  EXPECT_TRUE(Edit->ModifiedAfterEnter());
  EXPECT_TRUE(Edit->DataBinding()->GetModified());
  // The saved state comes back balanced.
  Edit->SaveModified();
  // Clearing Modified also clears ModifiedAfterEnter. The restore below must therefore bring back
  // both flags, not just the one that was set here.
  Edit->SetModified(false);
  EXPECT_FALSE(Edit->ModifiedAfterEnter());
  Edit->RestoreModified();
  EXPECT_TRUE(Edit->Modified());
  EXPECT_TRUE(Edit->ModifiedAfterEnter());
  // Leaving posts; the editor keeps the value and forgets the edit mark.
  ClickOn(Other);
  EXPECT_FALSE(Edit->ModifiedAfterEnter());
  EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), Variant(12)));
}

// A value set by the program raises OnChange with Modified temporarily true for an in-place
// editor, and the flag is false again once the assignment returns. The handler has to sample it
// during the event, since a check afterwards could not see it.
TEST_F(EdCtlTest, InplaceChangeHandlersSeeTheEditorModified) {
  TEdCtlEdit* edit = MakeInplace();
  std::vector<bool> seen;
  edit->Properties()->OnChange = TNotifyEvent([&](TObject*) { seen.push_back(edit->Modified()); });
  edit->SetEditValue(Variant(3));
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_FALSE(edit->Modified());
}

// ---- repository item --------------------------------------------------------------------------------------------

namespace {

class TEdCtlItem : public TcxEditRepositoryItem {
  RTL_CLASS(TEdCtlItem, TcxEditRepositoryItem)
public:
  using TcxEditRepositoryItem::TcxEditRepositoryItem;
  // The properties class decides whether an editor accepts the item. This one matches the test
  // editor; the plain base item created later in the test stands for a kind that is refused.
  TClass GetPropertiesClass() const override { return TEdCtlProperties::StaticClass(); }
};
RTL_DEFINE_CLASS(TEdCtlItem)

}  // namespace

TEST_F(EdCtlTest, RepositoryItemOfTheKindIsUsedAndAnotherKindIsRefused) {
  auto* item = static_cast<TEdCtlItem*>(GetDefaultEditRepository()->CreateItem(TEdCtlItem::StaticClass()));
  CountChanges(Edit->Properties(), "own");
  CountChanges(item->Properties(), "item");
  // Taken before the assignment: attaching an item must itself notify the editor. Later the
  // reading is renewed so that a single property change can be checked as exactly one more.
  int changed = Edit->PropertiesChangedCount;
  Edit->SetRepositoryItem(item);
  EXPECT_EQ(Edit->RepositoryItem(), item);
  EXPECT_EQ(Edit->GetActiveProperties(), item->Properties());
  // The default values provider belongs to the properties in use. Attaching the item moves it from
  // the editor's own properties to the item's, and freeing the item brings it back.
  EXPECT_EQ(item->Properties()->DefaultValuesProvider(), Edit->DataBinding()->GetDefaultValuesProvider());
  EXPECT_EQ(Edit->Properties()->DefaultValuesProvider(), nullptr);
  EXPECT_GT(Edit->PropertiesChangedCount, changed);
  // A change of the item reaches the editor; one of its own properties no longer does.
  changed = Edit->PropertiesChangedCount;
  item->Properties()->SetAutoSelect(false);
  EXPECT_EQ(Edit->PropertiesChangedCount, changed + 1);
  Edit->Properties()->SetAutoSelect(false);
  EXPECT_EQ(Edit->PropertiesChangedCount, changed + 1);
  // Events fire from the own properties first, then from the item's.
  Edit->SetEditValue(Variant(8));
  // The events are grouped by kind, not by source: both value events come first, then both change
  // events, with the editor's own properties ahead of the item's within each group.
  EXPECT_EQ(Changes, (std::vector<std::string>{"own:value", "item:value", "own:change", "item:change"}));

  // An item of a kind the editor cannot use is refused with the translated text, and nothing changes.
  TcxEditRepositoryItem* other = GetDefaultEditRepository()->CreateItem(TcxEditRepositoryItem::StaticClass());
  try {
    Edit->SetRepositoryItem(other);
    ADD_FAILURE() << "no exception";
  } catch (Exception& e) {
    EXPECT_EQ(e.Message(), "Элемент хранилища недоступен");
  }
  EXPECT_EQ(Edit->RepositoryItem(), item);
  // The two lists are paired by position: the first source text is translated by the first entry
  // of the other list. The same refusal must then carry the English text.
  auto* sources = New<TStringList>();
  auto* translations = New<TStringList>();
  sources->Add("Элемент хранилища недоступен");
  translations->Add("Repository item unavailable");
  SetTranslationLists(sources, translations);
  // EXPECT_THROW checks the exception type but not its message. The inner try block compares the
  // message and throws again, so that the outer check still sees the exception.
  EXPECT_THROW(
      try { Edit->SetRepositoryItem(other); } catch (Exception& e) {
        EXPECT_EQ(e.Message(), "Repository item unavailable");
        throw;
      },
      Exception);
  // The lists are taken out again so that the translation does not reach checks that expect the
  // source text.
  SetTranslationLists(nullptr, nullptr);

  // Freeing the item gives the editor its own properties back, bound again.
  item->Free();
  EXPECT_EQ(Edit->RepositoryItem(), nullptr);
  EXPECT_EQ(Edit->GetActiveProperties(), Edit->Properties());
  changed = Edit->PropertiesChangedCount;
  Edit->Properties()->SetAutoSelect(true);
  EXPECT_EQ(Edit->PropertiesChangedCount, changed + 1);
  Edit->SetRepositoryItem(nullptr);
  EXPECT_EQ(Edit->Properties()->DefaultValuesProvider(), Edit->DataBinding()->GetDefaultValuesProvider());
}

// ---- in-place activation ------------------------------------------------------------------------------------------

TEST_F(EdCtlTest, ActivateByKeyShowsFocusesAndTypesTheKey) {
  TEdCtlEdit* edit = MakeInplace();
  edit->WithEditData = true;
  edit->SetEditValue(Variant(5));
  TcxCustomEditData* data = nullptr;
  edit->ActivateByKey(U'7', data);
  Idle();
  EXPECT_TRUE(edit->Visible());
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->DisplayText(), "7") << "the key replaces the selected value";
  EXPECT_TRUE(edit->ModifiedAfterEnter());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->ClassType(), TEdCtlEditData::StaticClass());
  EXPECT_EQ(data->Edit(), edit);
  EXPECT_FALSE(data->Cleared);
  EXPECT_EQ(edit->EditDataInitCount, 1);
  // The same data again is not filled twice; Activate starts unmodified.
  edit->Activate(data);
  EXPECT_EQ(edit->EditDataInitCount, 1);
  EXPECT_FALSE(edit->Modified());
  // The data outlives the editor and forgets it.
  edit->Free();
  EXPECT_EQ(data->Edit(), nullptr);
  data->Free();
}

TEST_F(EdCtlTest, ActivateByMouseReplaysTheClickAndASecondClickIsADoubleClick) {
  TEdCtlEdit* edit = MakeInplace();
  std::vector<POINT> downs;
  int doubleClicks = 0;
  edit->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    downs.push_back(POINT{X, Y});
  });
  edit->OnDblClick = TNotifyEvent([&](TObject*) { ++doubleClicks; });
  TcxCustomEditData* data = nullptr;
  // The grid passes the point in its own client coordinates; the editor sits at (10, 50).
  edit->ActivateByMouse(TShiftState{ssLeft}, 30, 60, data);
  Idle();
  EXPECT_TRUE(edit->Focused());
  ASSERT_EQ(downs.size(), 1u);
  // The point (30, 60) less the editor's position (10, 50) gives (20, 10) in its own coordinates,
  // and the press must be replayed exactly once.
  EXPECT_EQ(downs[0].x, 20);
  EXPECT_EQ(downs[0].y, 10);
  EXPECT_NE(GetCapture(), edit->Handle()) << "the button is already up";
  // The same spot in screen coordinates. A real click there soon after the replayed one must pair
  // with it as a double click.
  POINT p = edit->ClientToScreen(POINT{20, 10});
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(doubleClicks, 1);
  // Once the double-click time is over, a click is a click.
  edit->ActivateByMouse(TShiftState{ssLeft}, 30, 60, data);
  // Moves the clock 10 ms past the double-click limit, so the next click cannot pair with the
  // replayed one and the count stays at 1.
  headless::AdvanceClock(GetDoubleClickTime() + 10);
  Idle();
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(doubleClicks, 1);
}

// An in-place editor hands its value to the host through OnPostEditValue. When the host fails, the edit
// is not lost and the failure is not taken for success: the value stays modified and the error reaches
// the user through the application.
TEST_F(EdCtlTest, FailedInplacePostKeepsTheEditAndReportsTheError) {
  TEdCtlEdit* edit = MakeInplace();
  edit->Props()->SetValidateOnEnter(true);
  // The handler captures this flag by reference, so the same handler can fail at first and accept
  // later. It notes the value before it throws, which puts failed attempts in the list too.
  bool fail = true;
  std::vector<std::string> posted;
  edit->OnPostEditValue = TNotifyEvent([&](TObject*) {
    posted.push_back(std::string(VarToStr(edit->EditValue()).c_str()));
    if (fail) throw Exception("Ошибка записи");
  });
  edit->SetEditValue(Variant(5));
  TcxCustomEditData* data = nullptr;
  edit->ActivateByKey(U'7', data);
  Idle();
  Press(VK_RETURN);
  EXPECT_EQ(Errors, std::vector<std::string>{"Ошибка записи"});
  EXPECT_EQ(posted, std::vector<std::string>{"7"});
  EXPECT_TRUE(edit->Modified());
  EXPECT_TRUE(edit->ModifiedAfterEnter());
  EXPECT_EQ(edit->DisplayText(), "7");
  EXPECT_TRUE(edit->Focused());
  // The posting state must be left even when the handler throws; otherwise the editor would still
  // report a post in progress.
  EXPECT_FALSE(edit->IsPosting());
  // Called by the host directly, the failure comes back to the host.
  EXPECT_THROW(edit->PostEditValue(false), Exception);
  EXPECT_TRUE(edit->Modified());
  // Once the host accepts, the editor is clean.
  fail = false;
  Press(VK_RETURN);
  EXPECT_EQ(posted.back(), "7");
  EXPECT_FALSE(edit->Modified());
  // Still the one error from the first Enter: the direct call gave its exception to the caller,
  // and the accepted post raised none.
  EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(EdCtlTest, InplaceEditorLeavesItsParentOutOfTheTabOrder) {
  auto* panel = New<TPanel>(Form);
  panel->SetBounds(200, 10, 150, 100);
  panel->SetParent(Form);
  TEdCtlEdit* edit = TcxCustomEdit::CreateInplace<TEdCtlEdit>(panel);
  edit->SetParent(panel);
  // The list is filled beforehand with the panel and Other. The in-place editor must take its own
  // parent, the panel, out and leave the rest.
  std::vector<TWinControl*> list{panel, Other};
  edit->GetTabOrderList(list);
  EXPECT_EQ(list, std::vector<TWinControl*>{Other});
  EXPECT_TRUE(edit->IsInplace());
  EXPECT_FALSE(Edit->IsInplace());
  EXPECT_FALSE(edit->AutoSize());
  edit->SetAutoSize(true);
  EXPECT_FALSE(edit->AutoSize()) << "in-place editors never size themselves";
}

// ---- buttons and painting --------------------------------------------------------------------------------------

TEST_F(EdCtlTest, ButtonClickFiresOnReleaseOverTheButtonOnly) {
  std::vector<int32_t> clicks;
  Edit->Props()->OnButtonClick = TcxEditButtonClickEvent([&](TObject*, int32_t AIndex) { clicks.push_back(AIndex); });
  Edit->Props()->Buttons()->Add()->SetKind(bkEllipsis);
  Edit->Props()->Buttons()->Add()->SetKind(bkDown);
  // Lets the pending layout finish, because the button count and bounds are read from the view
  // info straight afterwards.
  Idle();
  ASSERT_EQ(Edit->EditViewInfo()->ButtonCount(), 2);
  RECT b = Edit->EditViewInfo()->Button(1)->Bounds;
  POINT inside = Edit->ClientToScreen(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  headless::Click(inside.x, inside.y);
  Idle();
  EXPECT_EQ(clicks, std::vector<int32_t>{1});
  // Pressed on the button, released elsewhere: no click.
  headless::MouseMove(inside.x, inside.y);
  headless::MouseDown();
  Idle();
  EXPECT_EQ(Edit->EditViewInfo()->PressedButton, 1);
  POINT away = Edit->ClientToScreen(POINT{5, 5});
  headless::MouseMove(away.x, away.y);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(clicks, std::vector<int32_t>{1});
  EXPECT_EQ(Edit->EditViewInfo()->PressedButton, -1);
}

TEST_F(EdCtlTest, AButtonTakesADoubleClickAsASecondPress) {
  std::vector<int32_t> clicks;
  int doubleClicks = 0;
  Edit->Props()->OnButtonClick = TcxEditButtonClickEvent([&](TObject*, int32_t AIndex) { clicks.push_back(AIndex); });
  Edit->OnDblClick = TNotifyEvent([&](TObject*) { ++doubleClicks; });
  Edit->Props()->Buttons()->Add()->SetKind(bkEllipsis);
  Idle();
  RECT b = Edit->EditViewInfo()->Button(0)->Bounds;
  POINT on = Edit->ClientToScreen(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  headless::Click(on.x, on.y);
  // The second click follows at once in the same place, so it arrives as a double click. On a
  // button it has to count as another press, giving two entries for index 0 and no OnDblClick.
  headless::Click(on.x, on.y);
  Idle();
  EXPECT_EQ(clicks, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(doubleClicks, 0);
  // Off the button a double click is the control's.
  POINT off = Edit->ClientToScreen(POINT{5, 5});
  headless::Click(off.x, off.y);
  headless::Click(off.x, off.y);
  Idle();
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(EdCtlTest, AutoSizedEditorTakesTheMeasuredHeight) {
  auto* edit = New<TEdCtlEdit>(Form);
  edit->SetBounds(200, 10, 100, 60);
  edit->SetParent(Form);
  Idle();
  ASSERT_TRUE(edit->AutoSize());
  TcxEditSizeProperties request{1, 100};
  SIZE size{};
  // The expected height is asked from the properties instead of being written as a number, because
  // it depends on the measured content. The requested heights 60 and 80 must both give way to it
  // while AutoSize is on.
  edit->Properties()->GetEditSize(GetContainerScreenCanvas(), edit->Style(), false, edit->EditValue(), request, size);
  ASSERT_GT(size.cy, 0);
  EXPECT_EQ(edit->Height(), size.cy);
  EXPECT_EQ(edit->Width(), 100) << "the width stays: the buttons do not size it";
  edit->SetHeight(80);
  EXPECT_EQ(edit->Height(), size.cy);
  edit->SetAutoSize(false);
  edit->SetHeight(80);
  EXPECT_EQ(edit->Height(), 80);
  // Aligned to a side, the height is the parent's to give.
  edit->SetAutoSize(true);
  edit->SetAlign(alLeft);
  Idle();
  EXPECT_EQ(edit->Height(), Form->ClientHeight());
}

TEST_F(EdCtlTest, FocusChangesReachTheHost) {
  std::vector<bool> seen;
  // The handler reads Focused() during the event, so the recorded true and false also show that
  // the focus state is already up to date when the host is told.
  Edit->OnFocusChanged = TNotifyEvent([&](TObject*) { seen.push_back(Edit->Focused()); });
  FocusEdit(Edit);
  ClickOn(Other);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(Edit->EditViewInfo()->ContainerState.Contains(csActive), false);
  FocusEdit(Edit);
  EXPECT_TRUE(Edit->EditViewInfo()->ContainerState.Contains(csActive));
}

TEST_F(EdCtlTest, AcceleratorOfATextButtonClicksIt) {
  std::vector<int32_t> clicks;
  Edit->Props()->OnButtonClick = TcxEditButtonClickEvent([&](TObject*, int32_t AIndex) { clicks.push_back(AIndex); });
  Edit->Props()->Buttons()->Add()->SetKind(bkEllipsis);
  TcxEditButton* go = Edit->Props()->Buttons()->Add();
  go->SetKind(bkText);
  go->SetCaption("&Go");
  Idle();
  // The form offers a dialog character to its controls in turn; the editor takes it for its button.
  EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'g', 0), 1);
  EXPECT_EQ(clicks, std::vector<int32_t>{1});
  EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'x', 0), 0);
  go->SetEnabled(false);
  Idle();
  EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'g', 0), 0);
  EXPECT_EQ(clicks, std::vector<int32_t>{1});
}

// Closing a dialog with a result other than Cancel takes the typed value, quietly: a wrong one stays out.
TEST_F(EdCtlTest, ClosingAModalFormValidatesWithoutRaisingUnlessCancelled) {
  struct Case {
    const char* name;
    TModalResult result;
    const char* typed;
    const char* value;
  } cases[] = {
      {"ok takes a valid value", mrOk, "3", "53"},
      {"ok leaves a wrong value out quietly", mrOk, "w", "5"},
      {"cancel takes nothing", mrCancel, "3", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dialog = New<TForm>(Application, 0);
    dialog->SetBounds(100, 100, 200, 120);
    auto* edit = New<TEdCtlEdit>(dialog);
    edit->SetAutoSize(false);
    edit->SetBounds(10, 10, 100, 24);
    edit->SetParent(dialog);
    edit->SetEditValue(Variant(5));
    dialog->SetActiveControl(edit);
    // ShowModal does not return until the dialog closes, so the input is queued beforehand. The
    // first callback types; the second checks the text, for example "53", and sets the result that
    // ends the loop.
    headless::WhenIdle([&] { headless::TypeText(c.typed); });
    headless::WhenIdle([&] {
      EXPECT_EQ(edit->DisplayText(), std::string("5") + c.typed);
      dialog->SetModalResult(c.result);
    });
    // The dialog closes with the requested result even when the text is "5w". The wrong value is
    // dropped without an error and the edit value stays 5.
    EXPECT_EQ(dialog->ShowModal(), c.result);
    Idle();
    EXPECT_EQ(VarToStr(edit->EditValue()), c.value);
    EXPECT_TRUE(Errors.empty());
    dialog->Free();
    Idle();
  }
}

TEST_F(EdCtlTest, ClickLockSilencesClicks) {
  int clicks = 0;
  Edit->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
  ClickOn(Edit);
  EXPECT_EQ(clicks, 1);
  Edit->LockClick(true);
  ClickOn(Edit);
  EXPECT_EQ(clicks, 1);
  Edit->LockClick(false);
  Edit->LockClick(false);  // never below zero
  ClickOn(Edit);
  EXPECT_EQ(clicks, 2);
}

// This test does not use the fixture, so the block that needs the editor unit starts and stops the
// environment itself.
TEST(EdCtlRoutines, SmallRoutinesOfTheEditorUnit) {
  for (char32_t c : {U'\0', U'\t', U'\n', U'\f', U'\r', U' '}) EXPECT_TRUE(IsSpaceChar(c)) << int(c);
  // The vertical tab and the no-break space are not spaces here, which differs from what the C
  // library or Unicode would say about them.
  for (char32_t c : {U'a', U'\v', U'_', U'\u00A0'}) EXPECT_FALSE(IsSpaceChar(c)) << int(c);

  struct Keys {
    TShiftState shift;
    WPARAM keys;
  } keys[] = {
      {TShiftState{}, 0},
      {TShiftState{ssShift, ssCtrl}, MK_SHIFT | MK_CONTROL},
      {TShiftState{ssLeft, ssAlt}, MK_LBUTTON},
      {TShiftState{ssMiddle, ssRight}, MK_MBUTTON | MK_RBUTTON},
  };
  for (const Keys& k : keys) EXPECT_EQ(ShiftStateToMouseKeys(k.shift), k.keys);

  EXPECT_EQ(ButtonToShift(0), TShiftState{});
  EXPECT_EQ(ButtonToShift(1), TShiftState{ssLeft});
  EXPECT_EQ(ButtonToShift(2), TShiftState{ssRight});
  EXPECT_EQ(ButtonToShift(3), TShiftState{ssMiddle});
  EXPECT_EQ(MouseButtonToShift(mbMiddle), TShiftState{ssMiddle});

  SIZE s{3, 9};
  // Each dimension grows on its own and never shrinks: (3, 9) enlarged by (5, 2) becomes (5, 9).
  EnlargeSize(s, SIZE{5, 2});
  EXPECT_EQ(s.cx, 5);
  EXPECT_EQ(s.cy, 9);

  EXPECT_TRUE(VarEqualsExact(Variant(1), Variant(1)));
  EXPECT_FALSE(VarEqualsExact(Variant(1), Variant(String("1"))));
  EXPECT_FALSE(VarEqualsExact(Variant(1), Variant(2)));
  EXPECT_TRUE(VarEqualsExact(Null(), Null()));

  {
    // Properties objects live only while the editor framework's unit runs.
    headless::Init(320, 240);
    units_test::StartCaseUnits({&cxEditUnit});
    auto* owner = New<TComponent>(nullptr);
    auto* properties = New<TcxCustomEditProperties>(owner);
    // A properties object yields the component that owns it, a component yields itself, and
    // nullptr yields nullptr.
    EXPECT_EQ(OwnerComponentOf(properties), owner);
    EXPECT_EQ(OwnerComponentOf(owner), owner);
    EXPECT_EQ(OwnerComponentOf(nullptr), nullptr);
    // Teardown runs in the reverse order of the setup: the objects go first, then the unit they
    // depend on, then the headless environment.
    properties->Free();
    owner->Free();
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }

  TcxRegion empty;
  TcxRegion box(RECT{0, 0, 4, 4});
  EXPECT_TRUE(IsRegionEmpty(&empty));
  EXPECT_TRUE(IsRegionEmpty(nullptr));
  // The result is stored in the first region, so the empty one becomes the 4 by 4 box.
  CombineRegionOr(&empty, &box);
  EXPECT_FALSE(IsRegionEmpty(&empty));
}

namespace {

// The test editor with its edit value published, as the editor kinds publish it.
class TEdCtlLoadEdit : public TEdCtlEdit {
  RTL_CLASS(TEdCtlLoadEdit, TEdCtlEdit)
  RTL_PUBLISHED_DECL
public:
  using TEdCtlEdit::TEdCtlEdit;
  Variant PublishedEditValue() const { return FEditValue; }
  void SetPublishedEditValue(const Variant& Value) { SetEditValue(Value); }
  bool IsPublishedEditValueStored() const { return IsEditValueStored(); }
};
RTL_DEFINE_CLASS(TEdCtlLoadEdit)

}  // namespace

RTL_PUBLISHED(TEdCtlLoadEdit) {
  // Reading from text goes through SetEditValue, the same path as a value set by the program, so
  // loading could raise change events. Stored decides on writing whether the property appears at
  // all.
  prop("EditValue", &TEdCtlLoadEdit::PublishedEditValue, &TEdCtlLoadEdit::SetPublishedEditValue)
      .Stored(&TEdCtlLoadEdit::IsPublishedEditValueStored);
}

TEST_F(EdCtlTest, ChangeEventsRaisedWhileLoadingAreDropped) {
  auto* edit = New<TEdCtlLoadEdit>(Form);
  // The handlers are attached before the component is read, so an event that escaped during
  // loading would be recorded.
  CountChanges(edit->Properties(), "own");
  int clicks = 0;
  edit->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
  ReadComponentFromText("object edLoaded: TEdCtlLoadEdit\n  EditValue = 12\nend\n", edit);
  EXPECT_TRUE(Changes.empty());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(VarToStr(edit->EditValue()), "12");
  EXPECT_EQ(edit->DisplayText(), "12");
  EXPECT_FALSE(edit->Modified());
  EXPECT_EQ(edit->ChangeEventsLockCount(), 0);
  // Written back, a Null value is left out.
  EXPECT_NE(ComponentToText(edit).find("EditValue = 12"), String::npos);
  edit->SetEditValue(Null());
  EXPECT_EQ(ComponentToText(edit).find("EditValue"), String::npos);
  // Setting Null after loading is an ordinary change and gives one value event and one change
  // event.
  EXPECT_EQ(Changes.size(), 2u) << "once loaded, changes are heard";
}

// ---- an inner edit ------------------------------------------------------------------------------------------------

namespace {

// The smallest inner edit: a frameless native edit that speaks the editor's inner-edit contract itself.
class TEdCtlInner : public TEdit, public IcxCustomInnerEdit {
  RTL_CLASS(TEdCtlInner, TEdit)
  RTL_INTERFACES(IcxCustomInnerEdit)
public:
  explicit TEdCtlInner(TComponent* AOwner) : TEdit(AOwner) { SetBorderStyle(bsNone); }
  // Looks the interface up by its id and accepts a null obj, in which case just the result code
  // tells whether it is supported. No reference is counted.
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    void* found = InterfaceByIID(iid);
    if (obj) *obj = found;
    return found ? RTL_S_OK : RTL_E_NOINTERFACE;
  }
  // The object is not reference counted: both methods return -1 and do nothing, so its lifetime is
  // that of a component, not of the interface pointers to it.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  TWinControl* GetControl() override { return this; }
  // The editor is expected to be the owner. With an owner of another type the cast gives nullptr.
  TcxContainer* GetControlContainer() override { return dynamic_cast<TcxContainer*>(Owner()); }
  LRESULT CallDefWndProc(UINT AMsg, WPARAM WParam, LPARAM LParam) override {
    // Passes the message directly to the window procedure kept in FDefWndProc, without going
    // through the control's own message handlers.
    return CallWindowProc(FDefWndProc, Handle(), AMsg, WParam, LParam);
  }
  Variant GetEditValue() override { return Variant(Text()); }
  TNotifyEvent GetOnChange() override { return OnChange; }
  bool GetReadOnly() override { return TCustomEdit::ReadOnly(); }
  void LockBounds(bool) override {}
  // Takes the focus without selecting the text: AutoSelect is switched off around SetFocus and
  // then put back to what it was. The counter lets the test see that the editor focuses its inner
  // edit by this route.
  void SafelySetFocus() override {
    ++SafeFocusCount;
    bool autoSelect = AutoSelect();
    SetAutoSelect(false);
    SetFocus();
    SetAutoSelect(autoSelect);
  }
  void SetEditValue(const Variant& Value) override { SetText(VarToStr(Value)); }
  void SetParent(TWinControl* Value) override { TEdit::SetParent(Value); }
  void SetOnChange(TNotifyEvent Value) override { OnChange = Value; }
  void SetReadOnly(bool Value) override { TCustomEdit::SetReadOnly(Value); }
  int SafeFocusCount = 0;
};
RTL_DEFINE_CLASS(TEdCtlInner)

class TEdCtlInnerEdit : public TcxCustomEdit {
  RTL_CLASS(TEdCtlInnerEdit, TcxCustomEdit)
public:
  using TcxCustomEdit::TcxCustomEdit;
  // Together with NeedsInnerEdit this makes the base editor create a TEdCtlInner, which is also
  // what makes the static cast in Inner() valid.
  TClass GetInnerEditClass() const override { return TEdCtlInner::StaticClass(); }
  bool NeedsInnerEdit() override { return true; }
  // Text and value pass through the inner edit in opposite directions: the shown text is read from
  // it here, and the next method pushes the edit value into it. Both use FInnerEdit directly, so
  // the inner edit has to exist by then.
  void GetDisplayText(String& AText) override { AText = VarToStr(FInnerEdit->GetEditValue()); }
  void RefreshDisplayFromEditValue() override { FInnerEdit->SetEditValue(EditValue()); }
  TEdCtlInner* Inner() const { return static_cast<TEdCtlInner*>(InnerControl()); }
};
RTL_DEFINE_CLASS(TEdCtlInnerEdit)

}  // namespace

TEST_F(EdCtlTest, InnerEditIsMadeHookedUpAndFollowsTheEditor) {
  auto* edit = New<TEdCtlInnerEdit>(Form);
  edit->SetAutoSize(false);
  edit->SetBounds(200, 10, 120, 24);
  edit->SetParent(Form);
  Idle();
  TEdCtlInner* inner = edit->Inner();
  ASSERT_NE(inner, nullptr);
  // The cast matters because the class has two bases: the interface part lies at a different
  // address from the object, and InnerEdit() returns the interface pointer.
  EXPECT_EQ(static_cast<IcxCustomInnerEdit*>(inner), edit->InnerEdit());
  EXPECT_EQ(inner->Parent(), edit);
  EXPECT_FALSE(inner->ParentShowHint());
  RECT bounds = inner->BoundsRect();
  EXPECT_TRUE(EqualRect(&bounds, &edit->EditViewInfo()->ClientRect)) << "the inner edit fills the text area";

  // The value goes through the inner edit; typing there is an edit of the editor.
  CountChanges(edit->Properties(), "own");
  edit->SetEditValue(Variant(String("ab")));
  EXPECT_EQ(inner->Text(), "ab");
  edit->SetFocus();
  Idle();
  EXPECT_TRUE(inner->Focused());
  EXPECT_GT(inner->SafeFocusCount, 0);
  // End puts the caret after "ab", so the typed "c" gives "abc". Changes is cleared afterwards to
  // leave out the events of the assignment.
  Press(VK_END);
  Changes.clear();
  Type("c");
  EXPECT_EQ(edit->DisplayText(), "abc");
  EXPECT_TRUE(edit->ModifiedAfterEnter());
  // One typed character raises both events here, unlike the editor without an inner edit, where
  // typing raises the change event alone.
  EXPECT_EQ(Changes, (std::vector<std::string>{"own:change", "own:value"}));

  // Read-only properties make the inner edit read-only.
  edit->Properties()->SetReadOnly(true);
  EXPECT_TRUE(inner->TCustomEdit::ReadOnly());
  edit->Properties()->SetReadOnly(false);
  EXPECT_FALSE(inner->TCustomEdit::ReadOnly());

  // An activation by key hooks the inner edit's window only for its duration.
  auto before = GetWindowLongPtr(inner->Handle(), GWLP_WNDPROC);
  TcxCustomEditData* data = nullptr;
  edit->ActivateByKey(U'x', data);
  EXPECT_EQ(GetWindowLongPtr(inner->Handle(), GWLP_WNDPROC), before);
  Idle();
  edit->Free();
  Idle();
}

// ---- the edit state's own checks ------------------------------------------------------------------------------

// Saves and restores of the modified state come in pairs: a restore without its save stops the checked build.
using EdCtlDeathTest = EdCtlTest;

TEST_F(EdCtlDeathTest, ARestoreOfTheModifiedStateWithoutItsSaveStops) {
  if (!VORN_ASSERTIONS_ON) GTEST_SKIP() << "assertions are part of the sanitizer build";
  // The death check runs the statement in a child process, so this process goes on with an
  // unchanged editor. It needs the assertions compiled in, which is why the test is skipped
  // without them.
  EXPECT_DEATH(Edit->RestoreModified(), "assertion failed");
  // Nested pairs give each bracket its own state back.
  Edit->SetModified(false);
  // The first save keeps "unmodified", the second "modified after enter". The restores run in
  // reverse: the inner one brings back true although the flag was cleared in between, and the
  // outer one brings back false. Then no save is left, so a further restore must stop again.
  Edit->SaveModified();
  Edit->SetModifiedAfterEnter(true);
  Edit->SaveModified();
  Edit->SetModified(false);
  Edit->RestoreModified();
  EXPECT_TRUE(Edit->ModifiedAfterEnter());
  Edit->RestoreModified();
  EXPECT_FALSE(Edit->Modified());
  EXPECT_DEATH(Edit->RestoreModified(), "assertion failed");
}
