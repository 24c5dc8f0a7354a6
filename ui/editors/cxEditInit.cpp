// The editor framework's unit: the mouse-wheel cursor, the global editor style controller, the list of
// live properties objects, the repository and the editor kind registry, and the translation of the
// filter's display words.

#include <cstdint>

#include "forms/Forms.h"
#include "ui/base/cxClasses.h"
#include "ui/data/cxDataLibrary.h"
#include "ui/data/cxFilter.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "ui/editors/detail/cxEditState.h"
#include "winapi/WinGdi.h"

namespace {

constexpr int kEditWheelCursorSize = 32;
constexpr POINT kEditWheelCursorHotSpot{15, 15};
// The wheel-scrolling origin: a ring with a dot, and arrows up and down. '#' black, 'o' white, '.' the
// screen showing through.
const char* const kEditWheelCursorRows[kEditWheelCursorSize] = {
    "................................",
    "................................",
    "..............ooo...............",
    ".............oo#oo..............",
    "............oo###oo.............",
    "...........oo#####oo............",
    "..........oo#######oo...........",
    "..........o#########o...........",
    "..........ooooooooooo...........",
    ".............ooooo..............",
    "...........ooo###ooo............",
    "..........oo#######oo...........",
    "..........o###ooo###o...........",
    ".........oo##ooooo##oo..........",
    ".........o##oo###oo##o..........",
    ".........o##oo###oo##o..........",
    ".........o##oo###oo##o..........",
    ".........oo##ooooo##oo..........",
    "..........o###ooo###o...........",
    "..........oo#######oo...........",
    "...........ooo###ooo............",
    ".............ooooo..............",
    "..........ooooooooooo...........",
    "..........o#########o...........",
    "..........oo#######oo...........",
    "...........oo#####oo............",
    "............oo###oo.............",
    ".............oo#oo..............",
    "..............ooo...............",
    "................................",
    "................................",
    "................................",
};

HCURSOR MakeEditWheelCursor() {
  return MakecxCursorFromRows(kEditWheelCursorRows, kEditWheelCursorSize, kEditWheelCursorHotSpot);
}

}  // namespace

TUnitState<cx_edit_detail::TcxEditState> cx_edit_detail::EditState;

namespace {
void StartEdit() {
  cx_edit_detail::TcxEditState& st = cx_edit_detail::EditState.Create();
  if (Screen) {
    st.MouseWheelCursor = MakeEditWheelCursor();
    Screen->SetCursors(crcxEditMouseWheel, st.MouseWheelCursor);
  }
  GetEditStyleController();
  // Without the hook the filter's operator captions and words are used as they stand.
  FilterTextHook = static_cast<void (*)(const String&, String&)>(&TranslateString);
}

// The repository's items may hold properties whose styles reach the controller: they go first.
void FinishEdit() {
  if (FilterTextHook == static_cast<void (*)(const String&, String&)>(&TranslateString)) FilterTextHook = nullptr;
  cx_edit_detail::TcxEditState& st = *cx_edit_detail::EditState;
  if (st.MouseWheelCursor) {
    // The screen falls back to the arrow for the number rather than keep a handle that is about to go.
    if (Screen && Screen->Cursors(crcxEditMouseWheel) == st.MouseWheelCursor)
      Screen->SetCursors(crcxEditMouseWheel, nullptr);
    // Made by CreateIconIndirect: the platform frees such a picture through DestroyIcon.
    DestroyIcon(st.MouseWheelCursor);
    st.MouseWheelCursor = nullptr;
  }
  cx_edit_detail::FinishRepository();
  cx_edit_detail::FinishStyleController();
  cx_edit_detail::EditState.Free();
}
}  // namespace

constinit const TUnit cxEditUnit{"cxEdit",
                                 {&FormsUnit, &cxClassesUnit, &cxContainerUnit, &cxEditPaintUtilsUnit, &cxDataLibraryUnit},
                                 &StartEdit,
                                 &FinishEdit};
