// A press on a built-in control whose focus is refused: the field that has the focus takes it back as it
// loses it (its text is refused as it is handed over) and says why in a message box, whose loop takes the
// press's release. The press is over: the control does not keep the mouse, press, choose or drop down,
// and the clicks that follow go where they are made (to mend the field) and bring no refusal.

#include <functional>

#include "CtlSupport.h"

using namespace wt;

namespace {

class RefusedFocus : public CtlTest {
protected:
  void SetUp() override {
    CtlTest::SetUp();
    field = Make("field", WS_CHILD | WS_VISIBLE, 10, 300, 200, 24, form);
    On("field", [this](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
      if (m == WM_LBUTTONDOWN) {
        ++fieldPresses;
        SetFocus(h);
      }
      if (m == WM_KILLFOCUS && refuse) {
        ++refusals;
        // The focus back, and a message box's loop until it is answered: it takes what is queued, the
        // press's release among it.
        SetFocus(h);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
      }
      return false;
    });
    Run();
  }
  HWND field = nullptr;
  bool refuse = true;
  int refusals = 0, fieldPresses = 0;
};

TEST_F(RefusedFocus, APressWhoseFocusIsRefusedIsOverAndTheNextClicksGoToTheField) {
  struct Case {
    const char* cls;
    DWORD style;
    std::function<void(HWND)> fill;
    std::function<bool(HWND)> untouched;  // nothing pressed, chosen or dropped
  };
  const Case cases[] = {
      {"EDIT", ES_AUTOHSCROLL, [](HWND h) { SetWindowText(h, "some text"); },
       [](HWND h) { return SendMessage(h, EM_GETSEL, 0, 0) == 0; }},
      {"EDIT", ES_MULTILINE | WS_VSCROLL, [](HWND h) { SetWindowText(h, "one\r\ntwo"); },
       [](HWND h) { return SendMessage(h, EM_GETSEL, 0, 0) == 0; }},
      {"BUTTON", BS_PUSHBUTTON, [](HWND) {}, [](HWND h) { return (SendMessage(h, BM_GETSTATE, 0, 0) & BST_PUSHED) == 0; }},
      {"LISTBOX", LBS_NOTIFY,
       [](HWND h) {
         for (const char* s : {"a", "b", "c", "d"}) SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
       },
       [](HWND h) { return SendMessage(h, LB_GETCURSEL, 0, 0) == LB_ERR; }},
      {"COMBOBOX", CBS_DROPDOWNLIST,
       [](HWND h) {
         for (const char* s : {"a", "b"}) SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
       },
       [](HWND h) { return SendMessage(h, CB_GETDROPPEDSTATE, 0, 0) == FALSE; }},
      {WC_LISTVIEW, LVS_LIST,
       [](HWND h) {
         LVITEM it{};
         it.mask = LVIF_TEXT;
         for (const char* s : {"a", "b", "c"}) {
           it.pszText = const_cast<char*>(s);
           SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
           ++it.iItem;
         }
       },
       [](HWND h) { return SendMessage(h, LVM_GETSELECTEDCOUNT, 0, 0) == 0; }},
      {WC_TREEVIEW, TVS_FULLROWSELECT,
       [](HWND h) {
         TVINSERTSTRUCT is{};
         is.hParent = TVI_ROOT;
         is.hInsertAfter = TVI_LAST;
         is.item.mask = TVIF_TEXT;
         for (const char* s : {"a", "b", "c"}) {
           is.item.pszText = const_cast<char*>(s);
           SendMessage(h, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is));
         }
       },
       [](HWND h) { return SendMessage(h, TVM_GETNEXTITEM, TVGN_CARET, 0) == 0; }},
  };
  int id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.style));
    HWND control = Child(c.cls, "", c.style, 10, 10, 200, 100, ++id);
    c.fill(control);
    refuse = true;
    refusals = fieldPresses = 0;
    SetFocus(field);
    Run();
    ClickAt(control, 8, 8);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(GetFocus(), field);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(c.untouched(control));
    // Three clicks into the field to mend it: each is the field's own.
    for (int k = 0; k < 3; ++k) ClickAt(field, 20, 10);
    EXPECT_EQ(fieldPresses, 3);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(GetCapture(), nullptr);
    // Mended, the field lets the focus go, and a click on the control is pressed as always.
    refuse = false;
    ClickAt(control, 8, 8);
    EXPECT_TRUE(GetFocus() == control || IsChild(control, GetFocus()));
    DestroyWindow(control);
    Run();
  }
}

}  // namespace
