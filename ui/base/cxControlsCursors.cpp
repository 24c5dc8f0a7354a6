// The suite's fourteen cursors: our own 32 × 32 pictures, kept as text in the program and turned into
// cursor handles on first use. Each picture is a stack of layers (an arrow, a dragged box, a badge, the
// scroll circle and its arrow heads); in a layer "#" is black, "o" white, and "." or a short row leaves
// what lies beneath.

#include <cstring>

#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxControls.h"
#include "ui/base/detail/cxControlsState.h"
#include "winapi/WinGdi.h"

namespace {

// Bounds the row table of a layer, the composed picture and both bitmaps alike, so all of them
// change together with it.
constexpr int kCursorSize = 32;

// Left and Top say where the layer's first character lands in the picture. Rows not written out
// are null, and the first null ends the layer. A badge at 20, 22 with nine rows of nine characters
// thus covers columns 20 to 28 and rows 22 to 30.
struct TcxCursorLayer {
  int Left, Top;
  const char* Rows[kCursorSize];
};

// The tip is at 0, 0, which is also the hot spot of every image that starts with this layer.
const TcxCursorLayer kArrow = {0, 0, {
    "#",
    "##",
    "#o#",
    "#oo#",
    "#ooo#",
    "#oooo#",
    "#ooooo#",
    "#oooooo#",
    "#ooooooo#",
    "#oooooooo#",
    "#ooooo#####",
    "#oo#oo#",
    "#o#.#oo#",
    "##..#oo#",
    "#....#oo#",
    "......#oo#",
    ".......##",
}};
const TcxCursorLayer kBox = {8, 18, {
    "#############",
    "#ooooooooooo#",
    "#ooooooooooo#",
    "#ooooooooooo#",
    "#ooooooooooo#",
    "#ooooooooooo#",
    "#ooooooooooo#",
    "#ooooooooooo#",
    "#############",
}};
// Shares column 20 with the box, whose right edge lies there (8 + 12), so it must come after the
// box in an image to cover that corner.
const TcxCursorLayer kPlus = {20, 22, {
    "#########",
    "#ooooooo#",
    "#ooo#ooo#",
    "#ooo#ooo#",
    "#o#####o#",
    "#ooo#ooo#",
    "#ooo#ooo#",
    "#ooooooo#",
    "#########",
}};
// Same place and size as the plus badge, so the copy and remove cursors differ in nothing but the
// sign.
const TcxCursorLayer kCross = {20, 22, {
    "#########",
    "#ooooooo#",
    "#o#ooo#o#",
    "#oo#o#oo#",
    "#ooo#ooo#",
    "#oo#o#oo#",
    "#o#ooo#o#",
    "#ooooooo#",
    "#########",
}};
const TcxCursorLayer kStack = {8, 16, {
    "....#############",
    "....#ooooooooooo#",
    "..#############o#",
    "..#ooooooooooo#o#",
    "#############o#o#",
    "#ooooooooooo#o#o#",
    "#ooooooooooo#o#o#",
    "#ooooooooooo#o#o#",
    "#ooooooooooo#o###",
    "#ooooooooooo#o#",
    "#ooooooooooo###",
    "#ooooooooooo#",
    "#############",
}};
// Row 13 and column 13 of the layer are its middle; with the offset of 2 that is 15, 15, the hot
// spot of the scroll cursors. Moving the layer means moving the hot spot and the four heads too.
const TcxCursorLayer kCircle = {2, 2, {
    ".............#",
    "........#####o#####",
    ".......##ooooooooo##",
    ".....##ooooooooooooo##",
    "....##ooooooooooooooo##",
    "...##ooooooooooooooooo##",
    "...#ooooooooooooooooooo#",
    "..#ooooooooooooooooooooo#",
    ".##ooooooooooooooooooooo##",
    ".#ooooooooooooooooooooooo#",
    ".#ooooooooooooooooooooooo#",
    ".#ooooooooooo#ooooooooooo#",
    ".#oooooooooo###oooooooooo#",
    "#oooooooooo#####oooooooooo#",
    ".#oooooooooo###oooooooooo#",
    ".#ooooooooooo#ooooooooooo#",
    ".#ooooooooooooooooooooooo#",
    ".#ooooooooooooooooooooooo#",
    ".##ooooooooooooooooooooo##",
    "..#ooooooooooooooooooooo#",
    "...#ooooooooooooooooooo#",
    "...##ooooooooooooooooo##",
    "....##ooooooooooooooo##",
    ".....##ooooooooooooo##",
    ".......##ooooooooo##",
    "........#####o#####",
    ".............#",
}};
const TcxCursorLayer kHeadUp = {10, 5, {
    ".....#",
    "....###",
    "...#####",
    "..#######",
    ".#########",
    "###########",
}};
// Mirrors the upper head about row 15: that one takes rows 5 to 10, this one rows 20 to 25.
const TcxCursorLayer kHeadDown = {10, 20, {
    "###########",
    ".#########",
    "..#######",
    "...#####",
    "....###",
    ".....#",
}};
const TcxCursorLayer kHeadLeft = {5, 10, {
    ".....#",
    "....##",
    "...###",
    "..####",
    ".#####",
    "######",
    ".#####",
    "..####",
    "...###",
    "....##",
    ".....#",
}};
const TcxCursorLayer kHeadRight = {20, 10, {
    "#",
    "##",
    "###",
    "####",
    "#####",
    "######",
    "#####",
    "####",
    "###",
    "##",
    "#",
}};
// Twenty-three rows from row 4 on put the middle at 4 + 11 = 15, where the hot spot is.
const TcxCursorLayer kNoDrop = {4, 4, {
    "...........#",
    ".......#########",
    ".....#############",
    "....###############",
    "...#################",
    "..#########o#########",
    "..######ooooooo######",
    ".########ooooooo######",
    ".#####o###ooooooo#####",
    ".#####oo###oooooo#####",
    ".#####ooo###ooooo#####",
    "#####ooooo###ooooo#####",
    ".#####ooooo###ooo#####",
    ".#####oooooo###oo#####",
    ".#####ooooooo###o#####",
    ".######ooooooo########",
    "..######ooooooo######",
    "..#########o#########",
    "...#################",
    "....###############",
    ".....#############",
    ".......#########",
    "...........#",
}};
// The white line is row 12 of the layer, so it lies on row 15 of the picture, exactly at the hot
// spot.
const TcxCursorLayer kVertSize = {8, 3, {
    "......###",
    ".....#####",
    "....#######",
    "...#########",
    "..###########",
    ".#############",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    "###############",
    "ooooooooooooooo",
    "###############",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".......#",
    ".#############",
    "..###########",
    "...#########",
    "....#######",
    ".....#####",
    "......###",
}};
const TcxCursorLayer kHorzSize = {3, 8, {
    "...........#o#",
    ".....#.....#o#.....#",
    "....##.....#o#.....##",
    "...###.....#o#.....###",
    "..####.....#o#.....####",
    ".#####.....#o#.....#####",
    "######.....#o#.....######",
    "############o############",
    "######.....#o#.....######",
    ".#####.....#o#.....#####",
    "..####.....#o#.....####",
    "...###.....#o#.....###",
    "....##.....#o#.....##",
    ".....#.....#o#.....#",
    "...........#o#",
}};

// One cursor: the number the screen knows it by, the name it can be loaded by, the hot spot in
// picture pixels, and the layers to stack.
struct TcxCursorImage {
  TCursor Number;
  const char* ResourceName;
  int HotX, HotY;
  // Unused places are null and end the stack early. The full-scroll image fills all five, so a
  // reader must stop at the array's end as well as at a null.
  const TcxCursorLayer* Layers[5];  // bottom first
};

// An entry's index is also its slot in ControlsState->Cursors, for registering and unregistering
// alike, so the order must not change while handles are held. Layers are painted from left to
// right, and later ones cover earlier ones.
const TcxCursorImage CursorImages[cxCursorCount] = {
    {crcxDragCopy, "CX_DRAGCOPYCURSOR", 0, 0, {&kArrow, &kBox, &kPlus}},
    {crcxFullScroll, "CX_FULLSCROLLCURSOR", 15, 15, {&kCircle, &kHeadUp, &kHeadDown, &kHeadLeft, &kHeadRight}},
    {crcxHorScroll, "CX_HORSCROLLCURSOR", 15, 15, {&kCircle, &kHeadLeft, &kHeadRight}},
    {crcxVerScroll, "CX_VERSCROLLCURSOR", 15, 15, {&kCircle, &kHeadUp, &kHeadDown}},
    {crcxUpScroll, "CX_UPSCROLLCURSOR", 15, 15, {&kCircle, &kHeadUp}},
    {crcxRightScroll, "CX_RIGHTSCROLLCURSOR", 15, 15, {&kCircle, &kHeadRight}},
    {crcxDownScroll, "CX_DOWNSCROLLCURSOR", 15, 15, {&kCircle, &kHeadDown}},
    {crcxLeftScroll, "CX_LEFTSCROLLCURSOR", 15, 15, {&kCircle, &kHeadLeft}},
    {crcxRemove, "CX_REMOVECURSOR", 0, 0, {&kArrow, &kBox, &kCross}},
    {crcxVertSize, "CX_VERTSIZECURSOR", 15, 15, {&kVertSize}},
    {crcxHorzSize, "CX_HORZSIZECURSOR", 15, 15, {&kHorzSize}},
    {crcxMultiDrag, "CX_MULTIDRAGCURSOR", 0, 0, {&kArrow, &kStack}},
    {crcxNoDrop, "CX_NODROPCURSOR", 15, 15, {&kNoDrop}},
    {crcxDrag, "CX_DRAGCURSOR", 0, 0, {&kArrow, &kBox}},
};

// Compares names without regard to case and gives null for a null or unknown name, which
// LoadcxCursor passes on as a null handle.
const TcxCursorImage* FindImage(const char* AResourceName) {
  if (!AResourceName) return nullptr;
  for (const TcxCursorImage& image : CursorImages)
    if (SameText(image.ResourceName, AResourceName)) return &image;
  return nullptr;
}

// Flattens the layers into one 32 × 32 character picture and hands it to MakecxCursorFromRows.
// Every call makes a new handle.
HCURSOR MakeCursor(const TcxCursorImage& image) {
  char picture[kCursorSize][kCursorSize];
  // Starts with every pixel see-through; only "#" and "o" are written over it later.
  std::memset(picture, '.', sizeof(picture));
  for (const TcxCursorLayer* layer : image.Layers) {
    if (!layer) break;
    // The height test comes first: with Top not negative it also keeps y inside Rows, so a layer
    // using all 32 rows would need no closing null.
    for (int y = 0; layer->Top + y < kCursorSize && layer->Rows[y]; ++y)
      for (int x = 0; layer->Rows[y][x] && layer->Left + x < kCursorSize; ++x)
        if (layer->Rows[y][x] == '#' || layer->Rows[y][x] == 'o') picture[layer->Top + y][layer->Left + x] = layer->Rows[y][x];
  }
  // These rows carry no terminating zero, since each is 32 characters inside one block.
  // MakecxCursorFromRows copes because it measures with a limit.
  const char* rows[kCursorSize];
  for (int y = 0; y < kCursorSize; ++y) rows[y] = picture[y];
  return MakecxCursorFromRows(rows, kCursorSize, POINT{image.HotX, image.HotY});
}

}  // namespace

// Missing rows, null rows and short rows come out transparent, and anything past 32 characters or
// 32 rows is ignored. The caller owns the returned cursor.
HCURSOR MakecxCursorFromRows(const char* const* ARows, int32_t ARowCount, POINT AHotSpot) {
  // The mask is white where the screen shows through; the colour bitmap carries black and white.
  uint32_t mask[kCursorSize * kCursorSize];
  uint32_t color[kCursorSize * kCursorSize];
  for (int y = 0; y < kCursorSize; ++y) {
    const char* row = y < ARowCount ? ARows[y] : "";
    // The limit matters for unterminated rows: a plain strlen would run on into the next row and
    // past the last one.
    const size_t length = row ? strnlen(row, kCursorSize) : 0;
    for (int x = 0; x < kCursorSize; ++x) {
      const char c = static_cast<size_t>(x) < length ? row[x] : '.';
      const size_t k = static_cast<size_t>(y) * kCursorSize + x;
      mask[k] = c == '#' || c == 'o' ? 0x000000 : 0xFFFFFF;
      // A see-through pixel must be black here: white mask with black colour keeps the screen,
      // while white with white would invert it.
      color[k] = c == 'o' ? 0xFFFFFF : 0x000000;
    }
  }
  HBITMAP maskBitmap = CreateBitmap(kCursorSize, kCursorSize, 1, 32, mask);
  HBITMAP colorBitmap = CreateBitmap(kCursorSize, kCursorSize, 1, 32, color);
  // FALSE asks for a cursor rather than an icon; for an icon the system would ignore the hot spot
  // and use the centre.
  ICONINFO info{FALSE, static_cast<DWORD>(AHotSpot.x), static_cast<DWORD>(AHotSpot.y), maskBitmap, colorBitmap};
  HCURSOR cursor = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeded.
  DeleteObject(maskBitmap);
  DeleteObject(colorBitmap);
  return cursor;
}

const char* cxCursorResourceName(TCursor ACursor) {
  for (const TcxCursorImage& image : CursorImages)
    if (image.Number == ACursor) return image.ResourceName;
  return nullptr;
}

// The handle is separate from the one registered with the screen, so UnregisterControlsCursors
// does not destroy it; that falls to the caller.
HCURSOR LoadcxCursor(const char* AResourceName) {
  const TcxCursorImage* image = FindImage(AResourceName);
  return image ? MakeCursor(*image) : nullptr;
}

void RegistercxCursors() {
  if (!Screen) return;
  HCURSOR* handles = cx_detail::ControlsState->Cursors;
  for (int i = 0; i < cxCursorCount; ++i) {
    // Handles already made are used again, so a second call leaks nothing, and one that failed
    // before is tried once more.
    if (!handles[i]) handles[i] = MakeCursor(CursorImages[i]);
    Screen->SetCursors(CursorImages[i].Number, handles[i]);
  }
}

void cx_detail::RegisterControlsCursors() { RegistercxCursors(); }

// The screen falls back to the arrow for each number rather than keep a handle that is about to go; the
// handles, made by CreateIconIndirect, go through DestroyIcon.
void cx_detail::UnregisterControlsCursors() {
  HCURSOR* handles = ControlsState->Cursors;
  for (int i = 0; i < cxCursorCount; ++i) {
    if (!handles[i]) continue;
    // The number is reset only while it still shows our handle; a cursor that someone else has
    // since put there stays.
    if (Screen && Screen->Cursors(CursorImages[i].Number) == handles[i]) Screen->SetCursors(CursorImages[i].Number, nullptr);
    DestroyIcon(handles[i]);
    // An empty slot lets a later RegistercxCursors build the cursor anew and keeps a second
    // unregistering from destroying it twice.
    handles[i] = nullptr;
  }
}
