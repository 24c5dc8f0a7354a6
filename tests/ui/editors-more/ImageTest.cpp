// The image editor on the headless screen with real messages: pictures of every platform format loaded
// through the edit value (the bytes a BLOB field holds) and painted, the geometry of fitting, centring
// and stretching, damaged values, the clipboard, the picture dialogs, the context menu's states, and a
// picture of the editor.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Artifacts.h"
#include "ScratchFolder.h"
#include "UnitsEnvironment.h"
#include "forms/Clipbrd.h"
#include "forms/Dialogs.h"
#include "forms/ExtDlgs.h"
#include "forms/Forms.h"
#include "forms/GifImg.h"
#include "forms/Jpeg.h"
#include "forms/PngImage.h"
#include "forms/StdCtrls.h"
#include "rtl/Files.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "../../support/MutationLoop.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors-more/cxImage.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/Headless.h"

namespace image_test {

// COLORREF keeps red in its lowest byte, while headless pixels are 0x00RRGGBB, so the channels are
// swapped here. ColorToRGB resolves system colours first: with the button face set to RGB(212,
// 208, 200) the COLORREF is 0xC8D0D4 and the result 0xD4D0C8.
inline uint32_t ImageRgb(TColor c) {
  COLORREF v = ColorToRGB(c);
  return (uint32_t(GetRValue(v)) << 16) | (uint32_t(GetGValue(v)) << 8) | GetBValue(v);
}
// RECT has no comparison or printing that the test macros can use; an array of four numbers has
// both, so one failed check shows all four edges.
inline std::array<long, 4> ImageR4(const RECT& r) { return {long(r.left), long(r.top), long(r.right), long(r.bottom)}; }

// Channels within a tolerance (JPEG is lossy).
inline bool ImageNear(uint32_t a, uint32_t b, int tol = 24) {
  // Each channel is compared on its own and the top byte is ignored. The limit itself still
  // passes: with 24, 0x20 matches 0x38 but not 0x39. A tolerance of 0 asks for equality.
  for (int s : {0, 8, 16})
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
  return true;
}

// Writes the low byte first whatever the machine's own order, as the icon file and the value
// header need it: 0x0100 becomes the bytes 00 01.
void ImageLe16(String& s, int v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void ImageLe32(String& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A bitmap of w x h: the left half colour a, the right half colour b (0x00RRGGBB).
TBitmap* ImageMakeBitmap(int w, int h, uint32_t a, uint32_t b) {
  // The caller frees the bitmap. With an odd width the middle column belongs to the right half:
  // for 21 the columns 0 to 9 get a and 10 to 20 get b.
  TBitmap* bmp = New<TBitmap>();
  bmp->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp->ScanLine(y)[x] = x < w / 2 ? a : b;
  return bmp;
}

// Gives the graphic's own file format with no value header in front. The bytes are copied into the
// string before the stream and its memory go; the graphic stays the caller's.
String ImageSaved(TGraphic* g) {
  TMemoryStream* s = New<TMemoryStream>();
  g->SaveToStream(s);
  String out(static_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size()));
  s->Free();
  return out;
}

String ImageBmpBytes(int w, int h, uint32_t a, uint32_t b) {
  TBitmap* bmp = ImageMakeBitmap(w, h, a, b);
  String s = ImageSaved(bmp);
  bmp->Free();
  return s;
}

// One colour over the whole picture, because an edge between two colours would bleed under the
// lossy compression and make the probed pixel hard to predict.
String ImageJpegBytes(int w, int h, uint32_t colour) {
  TBitmap* bmp = ImageMakeBitmap(w, h, colour, colour);
  TJPEGImage* jpeg = New<TJPEGImage>();
  jpeg->Assign(bmp);
  String s = ImageSaved(jpeg);
  jpeg->Free();
  bmp->Free();
  return s;
}

// An opaque PNG of one colour, written by the platform's PNG image from a bitmap.
String ImagePngBytes(int w, int h, uint32_t colour) {
  TBitmap* bmp = ImageMakeBitmap(w, h, colour, colour);
  TPngImage* png = New<TPngImage>();
  png->Assign(bmp);
  String s = ImageSaved(png);
  png->Free();
  bmp->Free();
  return s;
}

// 2x2, colours black, white, red, green; no transparency; pixels 1 2 / 3 0 (white red / green black).
const unsigned char kImageGif2x2[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0,
                                      0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0,
                                      0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0,
                                      2, 3, 0x8C, 0x06, 0x05, 0,
                                      0x3B};

// An icon file with one 16 x 16 image of one opaque colour.
String ImageIconBytes(uint32_t argb) {
  // The image part is built first since the directory in front of it has to state its size: 40
  // bytes of header, 1024 of colour and 64 of mask make 1128.
  String img;
  ImageLe32(img, 40);
  ImageLe32(img, 16);
  // In an icon the height in the bitmap header counts colour rows and mask rows together, so a 16
  // pixel image states 32.
  ImageLe32(img, 32);
  ImageLe16(img, 1);
  ImageLe16(img, 32);
  for (int i = 0; i < 6; ++i) ImageLe32(img, 0);
  for (int i = 0; i < 16 * 16; ++i) ImageLe32(img, argb);
  // The mask has one bit per pixel with rows padded to four bytes, which gives 16 times 4. All
  // bits are zero, so no pixel is masked out.
  for (int i = 0; i < 16 * 4; ++i) img.push_back(0);
  String s;
  // The directory header: a reserved zero, type 1 for an icon, and one image. The single entry
  // that follows holds the size, plane and depth fields.
  ImageLe16(s, 0);
  ImageLe16(s, 1);
  ImageLe16(s, 1);
  s.push_back(16);
  s.push_back(16);
  s.push_back(0);
  s.push_back(0);
  ImageLe16(s, 1);
  ImageLe16(s, 32);
  ImageLe32(s, static_cast<uint32_t>(img.size()));
  // The image starts right after the 6 byte header and the one 16 byte entry, hence offset 22.
  ImageLe32(s, 22);
  return s + img;
}

class ImageTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The headless screen comes first, since the colours, the units and the form set up below all
    // work on it.
    headless::Init(800, 600);
    static const std::pair<int, COLORREF> colors[] = {
        {COLOR_BTNFACE, RGB(212, 208, 200)}, {COLOR_WINDOW, RGB(255, 255, 255)}, {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)}, {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
    };
    // Fixed system colours make the expected pixels exact numbers, independent of what the screen
    // starts with.
    for (auto [index, color] : colors) SetSysColors(1, &index, &color);
    units_test::StartCaseUnits();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(40, 40, 400, 300);
    Form->SetColor(clBtnFace);
    Form->Show();
    // Exceptions that reach the application's message handling are collected here, so a test can
    // assert that none occurred after sending keys.
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) {
      Errors.push_back(std::string(E->Message().c_str()));
    });
    // Only the position is set. The size stays at the editor's default, which
    // AutoSizeTakesThePictureSize checks as 140 x 100.
    Image = New<TcxImage>(Form);
    Image->SetLeft(10);
    Image->SetTop(10);
    Image->SetParent(Form);
    Other = New<TEdit>(Form);
    Other->SetBounds(200, 200, 100, 21);
    Other->SetParent(Form);
    Idle();
  }
  void TearDown() override {
    // The handler refers to this fixture, so it is removed before the fixture goes. The clipboard
    // is emptied while the units still run, as its content would otherwise carry over into the
    // next test.
    Application->OnException = TExceptionEvent();
    Clipboard()->Clear();
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  static void Idle() {
    Application->ProcessMessages();
    headless::RunUntilIdle();
  }
  // Update forces the paint at once and Idle handles whatever it queued, so pixels read afterwards
  // belong to the current state.
  void Repaint() {
    Image->Invalidate();
    Image->Update();
    Idle();
  }
  uint32_t Pixel(int x, int y) { return headless::Pixel(Image->Handle(), x, y); }
  // The area inside the editor's border, in the same coordinates that Pixel takes, so the two can
  // be combined directly.
  RECT Client() { return Image->ImageViewInfo()->ClientRect; }
  void Focus() {
    Image->SetFocus();
    Idle();
  }
  // The modifiers are held around the key press, and the queue is worked off before returning, so
  // callers can check the result straight away. The keys go to whatever has the focus, so Focus or
  // SetFocus must come before.
  void Chord(std::initializer_list<int> mods, int vk) {
    for (int m : mods) headless::KeyDown(m);
    headless::KeyPress(vk);
    for (int m : mods) headless::KeyUp(m);
    Idle();
  }

  TForm* Form = nullptr;
  TcxImage* Image = nullptr;
  TEdit* Other = nullptr;
  std::vector<std::string> Errors;
};

// ---- the unit's routines ----------------------------------------------------------------------------------

TEST_F(ImageTest, GraphicClassRegistryAndKindRegistration) {
  // The first three places are fixed and the first one is also the default class. Lookup by name
  // ignores case and gives nullptr for an unknown name instead of throwing.
  auto& list = GetGraphicClassList();
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0], TBitmap::StaticClass());
  EXPECT_EQ(list[1], TIcon::StaticClass());
  EXPECT_EQ(list[2], TJPEGImage::StaticClass());
  EXPECT_EQ(FindGraphicClassByName("tjpegimage"), TJPEGImage::StaticClass());
  EXPECT_EQ(FindGraphicClassByName("TPngImage"), TPngImage::StaticClass());
  EXPECT_EQ(FindGraphicClassByName("TNoSuchImage"), nullptr);
  EXPECT_EQ(GetDefaultGraphicClass(), TBitmap::StaticClass());

  TcxRegisteredClasses* kinds = GetRegisteredEditProperties();
  int32_t at = kinds->IndexOfClass(TcxImageProperties::StaticClass());
  ASSERT_GE(at, 0);
  EXPECT_EQ(kinds->Descriptions(at), "Image|Represents an image editor");
}

TEST_F(ImageTest, FitRectToAspectTable) {
  struct Case {
    RECT r;
    int w, h;
    RECT expected;
  };
  // The fitted rectangle keeps the top left corner and shrinks on one axis only. A 200 x 50
  // picture in 100 x 50 takes the full width and a height of 100 * 50 / 200 = 25. In the third row
  // the height is 33, so the bottom is 20 + 33 = 53. Centring is not done here but in PictureRect.
  const Case cases[] = {
      {{0, 0, 100, 50}, 200, 50, {0, 0, 100, 25}},    // wider picture: full width
      {{0, 0, 100, 50}, 10, 10, {0, 0, 50, 50}},      // square into a wide area: full height
      {{10, 20, 110, 120}, 3, 1, {10, 20, 110, 53}},  // 100 * 1 div 3 truncates
      {{0, 0, 100, 100}, 1, 3, {0, 0, 33, 100}},
      {{5, 5, 5, 40}, 10, 10, {5, 5, 5, 40}},         // an empty rectangle comes back unchanged
      {{0, 0, 100, 50}, 0, 0, {0, 0, 100, 50}},       // a zero-size picture has no aspect: no division
      {{0, 0, 100, 50}, 0, 10, {0, 0, 100, 50}},
      {{0, 0, 100, 50}, 10, 0, {0, 0, 100, 50}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImageR4(FitRectToAspect(c.r, c.w, c.h)), ImageR4(c.expected)) << c.w << "x" << c.h;
}

TEST_F(ImageTest, PictureGeometryTable) {
  // Client (10, 10)-(110, 60): 100 x 50; TopLeft scrolls an unscaled, uncentred picture.
  struct Case {
    const char* name;
    int w, h;
    bool stretch, center;
    POINT topLeft;
    RECT expected;
  };
  // Scrolling moves the origin: 10 - 16 = -6 and 10 - 8 = 2. Centring halves the spare room and
  // ignores TopLeft: 10 + (100 - 20) / 2 = 50. For 21 x 11 the halves 39 and 19 are truncated,
  // giving 49 and 29. A picture larger than the area gets a negative half, -10, and so starts at
  // 0.
  const Case cases[] = {
      {"plain", 20, 10, false, false, {0, 0}, {10, 10, 30, 20}},
      {"plain scrolled", 300, 200, false, false, {16, 8}, {-6, 2, 294, 202}},
      {"centred small", 20, 10, false, true, {16, 8}, {50, 30, 70, 40}},
      {"centred large crops both sides", 120, 70, false, true, {0, 0}, {0, 0, 120, 70}},
      {"centred odd", 21, 11, false, true, {0, 0}, {49, 29, 70, 40}},
      {"stretched wide", 200, 50, true, false, {0, 0}, {10, 10, 110, 35}},
      {"stretched and centred wide", 200, 50, true, true, {0, 0}, {10, 22, 110, 47}},
      {"stretched small tall", 10, 20, true, true, {0, 0}, {47, 10, 72, 60}},
      {"stretched tall uncentred", 10, 20, true, false, {0, 0}, {10, 10, 35, 60}},
  };
  for (const Case& c : cases) {
    // The view info is used without an editor, so the test fills in by hand the fields that
    // PictureRect reads.
    TcxImageViewInfo* vi = New<TcxImageViewInfo>();
    TPicture* picture = New<TPicture>();
    TBitmap* bmp = ImageMakeBitmap(c.w, c.h, 0xFF0000, 0xFF0000);
    picture->SetGraphic(bmp);
    vi->Picture = picture;
    vi->Stretch = c.stretch;
    vi->Center = c.center;
    vi->TopLeft = c.topLeft;
    EXPECT_EQ(ImageR4(vi->PictureRect(RECT{10, 10, 110, 60})), ImageR4(c.expected)) << c.name;
    vi->Free();
    picture->Free();
    bmp->Free();
  }
}

TEST_F(ImageTest, ValueHeaderShortValuesAndRoundTrip) {
  String bmp = ImageBmpBytes(4, 3, 0x112233, 0x445566);
  // The header is 8 bytes long: two 16-bit words, 1 and 0x0100, then the length of the data behind
  // it as 32 bits. It is skipped only when that length fits the rest of the value.
  String header;
  ImageLe16(header, 1);
  ImageLe16(header, 0x0100);
  ImageLe32(header, static_cast<uint32_t>(bmp.size()));
  TPicture* picture = New<TPicture>();

  LoadPictureFromValue(picture, TBitmap::StaticClass(), Variant(header + bmp));
  EXPECT_EQ(picture->Width(), 4);  // read behind a valid header
  // A header whose length is wrong is part of the data: no bitmap starts with it.
  String wrong = header;
  // Byte 4 is the lowest byte of the length, so this one change makes the length wrong and leaves
  // the rest of the header valid.
  wrong[4] = static_cast<char>(wrong[4] + 1);
  LoadPictureFromValue(picture, TBitmap::StaticClass(), Variant(wrong + bmp));
  EXPECT_EQ(picture->Graphic(), nullptr);
  // Saving never writes the header and gives the same picture back.
  LoadPictureFromValue(picture, TBitmap::StaticClass(), Variant(bmp));
  // Byte for byte equality is stronger than an equal picture: a value that is loaded and saved
  // again is not altered.
  EXPECT_EQ(SavePictureToString(picture), bmp);
  picture->Free();

  // Fewer than 8 bytes hold no picture: the editor is empty. The empty string is no value at all; other
  // short bytes are kept as they came (see UndecodableValueShowsEmptyAndIsNotWrittenBack).
  for (String shortValue : {String(), String("BM"), String("1234567")}) {
    // A good picture is loaded before each short value, so an editor that merely ignored the value
    // would keep its width of 4 and fail.
    Image->SetEditValue(Variant(bmp));
    ASSERT_EQ(Image->Picture()->Width(), 4);
    Image->SetEditValue(Variant(shortValue));
    EXPECT_EQ(Image->Picture()->Graphic(), nullptr);
    if (shortValue.empty())
      EXPECT_TRUE(VarIsNull(Image->EditValue()));
    else
      EXPECT_EQ(VarToStr(Image->EditValue()), shortValue);
  }
  Image->SetEditValue(Null());
  EXPECT_TRUE(VarIsNull(Image->EditValue()));
  // Emptying the editor by setting Null from code is not a user's change.
  EXPECT_FALSE(Image->Modified());
}

// ---- every platform format through the edit value, painted -------------------------------------------------

TEST_F(ImageTest, EachFormatLoadsFromTheEditValueAndPaints) {
  struct Case {
    const char* name;
    TGraphicClass cls;
    String bytes;
    int w, h;
    POINT probe;  // a picture point whose colour is known
    uint32_t colour;
    int tolerance;
  };
  // The bitmap stands in twice so that both halves are probed, which would reveal a mirrored
  // picture. In the GIF the point (1, 0) is colour 2, red. Only the JPEG gets a tolerance, because
  // its compression is lossy.
  const Case cases[] = {
      {"bitmap", TBitmap::StaticClass(), ImageBmpBytes(40, 30, 0xCC0000, 0x0000CC), 40, 30, {5, 5}, 0xCC0000, 0},
      {"bitmap right half", TBitmap::StaticClass(), ImageBmpBytes(40, 30, 0xCC0000, 0x0000CC), 40, 30, {35, 5},
       0x0000CC, 0},
      {"jpeg", TJPEGImage::StaticClass(), ImageJpegBytes(32, 24, 0x20A040), 32, 24, {16, 12}, 0x20A040, 12},
      {"png", TPngImage::StaticClass(), ImagePngBytes(30, 20, 0x8040C0), 30, 20, {15, 10}, 0x8040C0, 0},
      {"gif", TGIFImage::StaticClass(), String(reinterpret_cast<const char*>(kImageGif2x2), sizeof kImageGif2x2),
       2, 2, {1, 0}, 0xFF0000, 0},
      {"icon", TIcon::StaticClass(), ImageIconBytes(0xFF3060A0u), 16, 16, {8, 8}, 0x3060A0, 0},
  };
  // Without centring the picture starts at the client corner, so a probe point can be added to
  // that corner directly.
  Image->Properties()->SetCenter(false);
  for (const Case& c : cases) {
    // The class is set before the value because it decides how the bytes are decoded.
    Image->Properties()->SetGraphicClass(c.cls);
    Image->SetEditValue(Variant(c.bytes));
    ASSERT_NE(Image->Picture()->Graphic(), nullptr) << c.name;
    // The exact class is compared, so a graphic that was decoded properly but converted to another
    // class would fail.
    EXPECT_EQ(Image->Picture()->Graphic()->ClassType(), c.cls) << c.name;
    EXPECT_EQ(Image->Picture()->Width(), c.w) << c.name;
    EXPECT_EQ(Image->Picture()->Height(), c.h) << c.name;
    EXPECT_FALSE(Image->Modified()) << c.name;
    // The value read back is the graphic's own stream, which loads to the same picture.
    Variant back = Image->EditValue();
    ASSERT_TRUE(VarIsStr(back)) << c.name;
    TPicture* again = New<TPicture>();
    // Width is checked on a fresh picture, so the value read back has to be complete in itself and
    // cannot lean on what the editor still holds.
    LoadPictureFromValue(again, c.cls, back);
    EXPECT_EQ(again->Width(), c.w) << c.name;
    again->Free();

    Repaint();
    RECT cr = Client();
    uint32_t seen = Pixel(cr.left + c.probe.x, cr.top + c.probe.y);
    EXPECT_TRUE(ImageNear(seen, c.colour, c.tolerance)) << c.name << std::hex << " seen " << seen;
    // Outside the picture the editor's background shows.
    EXPECT_EQ(Pixel(cr.right - 3, cr.bottom - 3), ImageRgb(clWindow)) << c.name;
  }
}

TEST_F(ImageTest, WithoutGraphicClassValuesAreReadAsBitmaps) {
  Image->Properties()->SetGraphicClassName("");
  EXPECT_EQ(Image->Properties()->GraphicClass(), nullptr);
  Image->SetEditValue(Variant(ImageBmpBytes(6, 4, 0x010203, 0x010203)));
  ASSERT_NE(dynamic_cast<TBitmap*>(Image->Picture()->Graphic()), nullptr);
  EXPECT_EQ(Image->Picture()->Width(), 6);
  // The editor's event may choose a class.
  Image->OnGetGraphicClass = TcxImageEditGraphicClassEvent([&](TObject* Sender, bool APasting, TGraphicClass& AClass) {
    EXPECT_EQ(Sender, Image);
    EXPECT_FALSE(APasting);
    AClass = TPngImage::StaticClass();
  });
  Image->SetEditValue(Variant(ImagePngBytes(3, 2, 0x00FF00)));
  EXPECT_NE(dynamic_cast<TPngImage*>(Image->Picture()->Graphic()), nullptr);
  // In place, the properties' event hears the grid item and the record.
  TcxImage* cell = TcxCustomEdit::CreateInplace<TcxImage>(Form);
  cell->Properties()->SetGraphicClassName("");
  // Any object can play the grid item, as the handler only compares the pointer.
  TObject* item = Form;
  std::vector<int32_t> records;
  cell->Properties()->OnGetGraphicClass =
      TcxImageGraphicClassEvent([&](TObject* AItem, int32_t ARecord, bool, TGraphicClass& AClass) {
        EXPECT_EQ(AItem, item);
        records.push_back(ARecord);
        AClass = TGIFImage::StaticClass();
      });
  // The item and record are given before the value, since loading the value is what raises the
  // event. One load asks exactly once, so the record list holds a single 7.
  cell->SetInplaceParams(item, 7);
  cell->SetEditValue(Variant(String(reinterpret_cast<const char*>(kImageGif2x2), sizeof kImageGif2x2)));
  EXPECT_NE(dynamic_cast<TGIFImage*>(cell->Picture()->Graphic()), nullptr);
  EXPECT_EQ(records, std::vector<int32_t>{7});
  cell->Free();
}

TEST_F(ImageTest, StretchAndCenterPaintTheFittedRectangle) {
  Image->Properties()->SetStretch(true);
  Image->Properties()->SetCenter(true);
  // Without the focus rectangle nothing but the picture and the background can be found at the
  // pixels probed near the edges.
  Image->Properties()->SetShowFocusRect(false);
  Image->SetEditValue(Variant(ImageBmpBytes(20, 10, 0x00AA00, 0x00AA00)));
  Repaint();
  RECT cr = Client();
  RECT t = Image->ImageViewInfo()->PictureRect(cr);
  int cw = cr.right - cr.left, ch = cr.bottom - cr.top;
  // The small picture is enlarged to touch the sides on one axis and centred on the other.
  EXPECT_EQ(t.right - t.left, cw);
  // The picture is twice as wide as high, so at full width its height is half the client width.
  // This holds while that height fits into the client area, as it does at the editor's default
  // size.
  EXPECT_EQ(t.bottom - t.top, cw * 10 / 20);
  EXPECT_EQ(t.top - cr.top, (ch - (t.bottom - t.top)) / 2);
  EXPECT_EQ(Pixel((t.left + t.right) / 2, (t.top + t.bottom) / 2), 0x00AA00u);
  EXPECT_EQ(Pixel(t.left + 1, t.top + 1), 0x00AA00u);
  EXPECT_EQ(Pixel(cr.left + 2, t.top - 2), ImageRgb(clWindow));
  EXPECT_EQ(Pixel(cr.left + 2, t.bottom + 1), ImageRgb(clWindow));
}

// ---- in place, transparency, immediate post, auto size ----------------------------------------------------

TEST_F(ImageTest, InplacePaintLoadsTheValueIntoAPictureOfItsOwn) {
  TcxImageProperties* props = New<TcxImageProperties>(nullptr);
  props->SetCenter(true);
  TcxEditStyle* style = New<TcxEditStyle>(nullptr, false, cssNormal, nullptr);
  style->SetBorderStyle(cbsNone);
  style->SetColor(clWindow);
  TBitmap* target = New<TBitmap>();
  // The painting goes to a bitmap in memory; no editor window takes part, as when a grid draws its
  // cells.
  target->SetSize(60, 40);
  TcxCanvas* canvas = New<TcxCanvas>(target->Canvas());
  auto* vi = static_cast<TcxImageViewInfo*>(CreateAs<TcxCustomEditViewInfo>(props->GetViewInfoClass()));
  auto* vd = static_cast<TcxImageViewData*>(props->CreateViewData(style, true));
  // The order matters: this call gives the view info its picture, CalculateEditRects then lays out
  // the areas, and Draw uses both.
  vd->SetDrawTextFromValue(canvas, Variant(ImageBmpBytes(10, 6, 0xC00000, 0x0000C0)), vi);
  ASSERT_NE(vi->Picture, nullptr);
  // The picture was created for this view info, so the flag makes the view info responsible for
  // freeing it. A picture lent by an editor must not carry the flag.
  EXPECT_TRUE(vi->FreePicture);
  // The pointer position (-1, -1) lies outside the 60 x 40 area, so no part is drawn as if under
  // the mouse.
  vd->CalculateEditRects(canvas, RECT{0, 0, 60, 40}, false, vi, TShiftState{}, mbLeft, POINT{-1, -1});
  vi->Draw(canvas);
  // Centred: (25, 17)-(35, 23), red on the left half, blue on the right.
  EXPECT_EQ(target->ScanLine(18)[26] & 0xFFFFFF, 0xC00000u);
  // The origin comes from (60 - 10) / 2 = 25 and (40 - 6) / 2 = 17. Red covers columns 25 to 29
  // and blue 30 to 34, so columns 26 and 34 lie in different halves.
  EXPECT_EQ(target->ScanLine(18)[34] & 0xFFFFFF, 0x0000C0u);
  EXPECT_EQ(target->ScanLine(2)[2] & 0xFFFFFF, ImageRgb(clWindow));
  // A value that is no string empties the picture: the caption shows instead.
  vd->SetDrawTextFromValue(canvas, Null(), vi);
  EXPECT_EQ(vi->Picture->Graphic(), nullptr);
  // What refers to something else goes first: the view data before its style and properties, and
  // the canvas before the bitmap whose canvas it wraps.
  vd->Free();
  vi->Free();
  canvas->Free();
  target->Free();
  style->Free();
  props->Free();
}

TEST_F(ImageTest, GraphicTransparencyForcesTheFlagAndTransparentPicturesShowTheBackground) {
  // A bitmap whose bottom-left colour (fuchsia) is its transparent colour.
  TBitmap* bmp = ImageMakeBitmap(20, 20, 0xFF00FF, 0xFF00FF);
  // A blue square from 5 to 14 leaves a fuchsia border 5 pixels wide. The point (1, 1) then tests
  // the transparent colour and (10, 10) the picture itself.
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) bmp->ScanLine(y)[x] = 0x0000FF;
  String bytes = ImageSaved(bmp);
  bmp->Free();
  Image->Properties()->SetCenter(false);
  Image->Properties()->SetShowFocusRect(false);
  struct Case {
    TcxImageTransparency mode;
    bool transparent;
    uint32_t corner;
  };
  const Case cases[] = {{gtTransparent, true, ImageRgb(clWindow)}, {gtOpaque, false, 0xFF00FFu}};
  for (const Case& c : cases) {
    // The mode is set before the value is loaded, so the fresh graphic has to pick it up. Setting
    // the graphic's flag must not count as a change of the picture, hence the check of Modified.
    Image->Properties()->SetGraphicTransparency(c.mode);
    Image->SetEditValue(Variant(bytes));
    ASSERT_NE(Image->Picture()->Graphic(), nullptr);
    EXPECT_EQ(Image->Picture()->Graphic()->Transparent(), c.transparent);
    EXPECT_FALSE(Image->Modified());
    Repaint();
    RECT cr = Client();
    EXPECT_EQ(Pixel(cr.left + 1, cr.top + 1), c.corner) << int(c.mode);
    EXPECT_EQ(Pixel(cr.left + 10, cr.top + 10), 0x0000FFu) << int(c.mode);
  }
}

TEST_F(ImageTest, ImmediatePostPostsEveryUserChange) {
  TcxImage* cell = TcxCustomEdit::CreateInplace<TcxImage>(Form);
  cell->SetParent(Form);
  cell->Properties()->SetImmediatePost(true);
  int posts = 0;
  // Counts posts to the host, so the test can tell a loaded value from a user's deletion.
  cell->OnPostEditValue = TNotifyEvent([&](TObject*) { ++posts; });
  cell->SetEditValue(Variant(ImageBmpBytes(4, 4, 1, 1)));
  EXPECT_EQ(posts, 0);  // loading the value is no change of the user's
  cell->DoMenuItemAction(3);  // Delete
  EXPECT_EQ(cell->Picture()->Graphic(), nullptr);
  EXPECT_EQ(posts, 1);
  cell->Free();
}

TEST_F(ImageTest, AutoSizeTakesThePictureSize) {
  EXPECT_FALSE(Image->AutoSize());
  EXPECT_EQ(Image->Width(), 140);
  EXPECT_EQ(Image->Height(), 100);
  Image->SetEditValue(Variant(ImageBmpBytes(50, 30, 1, 1)));
  // Auto size is switched on after the picture is loaded, so the change of the property itself has
  // to resize the editor. The client area, not the outer size, equals the picture; the border
  // comes on top. That leaves nothing to scroll.
  Image->SetAutoSize(true);
  Idle();
  RECT cr = Client();
  EXPECT_EQ(cr.right - cr.left, 50);
  EXPECT_EQ(cr.bottom - cr.top, 30);
  EXPECT_FALSE(Image->HScrollBar()->Visible());
}

// ---- zero-size and damaged pictures ------------------------------------------------------------------------

TEST_F(ImageTest, ZeroSizePictureIsShownAsEmptyWithoutDividing) {
  Image->Properties()->SetStretch(true);
  Image->Properties()->SetCaption("Нет");
  TBitmap* zero = New<TBitmap>();
  // Only the width is zero. The height of 25 makes sure that one zero side is enough to count as
  // empty.
  zero->SetSize(0, 25);
  Image->Picture()->SetGraphic(zero);
  zero->Free();
  Repaint();
  // A picture without area has nothing to store, so the value reads as Null although a graphic is
  // assigned.
  EXPECT_TRUE(VarIsNull(Image->EditValue()));
  EXPECT_TRUE(Image->ImageViewInfo()->PaintsText());
  // The in-place measure of a stretched zero-width picture keeps its measured size.
  TcxImageProperties* props = New<TcxImageProperties>(nullptr);
  props->SetStretch(true);
  TcxCustomEditViewData* vd = props->CreateViewData(Image->Style(), true);
  SIZE size{};
  TcxEditSizeProperties request;
  request.Width = 100;
  String bytes;
  {
    TBitmap* b = New<TBitmap>();
    b->SetSize(0, 0);
    bytes = ImageSaved(b);
    b->Free();
  }
  // Stretching to a width of 100 would need the ratio of height to width, which a zero width
  // cannot give. The measured width therefore stays 0 and does not become the requested 100.
  vd->MeasureContentPart(nullptr, Variant(bytes), size, request);
  EXPECT_EQ(size.cx, 0);
  vd->Free();
  props->Free();
}

TEST_F(ImageTest, InplaceStretchedMeasureKeepsTheAspect) {
  TcxImageProperties* props = New<TcxImageProperties>(nullptr);
  props->SetStretch(true);
  TcxCustomEditViewData* vd = props->CreateViewData(Image->Style(), true);
  SIZE size{};
  TcxEditSizeProperties request;
  request.Width = 100;
  // The requested width is taken over and the height follows the aspect: 100 * 50 / 200 = 25.
  vd->MeasureContentPart(nullptr, Variant(ImageBmpBytes(200, 50, 1, 1)), size, request);
  EXPECT_EQ(size.cx, 100);
  EXPECT_EQ(size.cy, 25);
  // The same size variable is passed again, so the 25 left in it has to be replaced.
  vd->MeasureContentPart(nullptr, Null(), size, request);
  EXPECT_EQ(size.cy, 15);  // the default content height
  vd->Free();
  props->Free();
}

TEST_F(ImageTest, DamagedValuesNeverCrashTheDecodePath) {
  struct Case {
    TGraphicClass cls;
    String bytes;
  };
  // One intact value per format is the seed for the damage. The last entry has no class, which
  // sends its bytes through the bitmap fallback.
  const Case cases[] = {
      {TBitmap::StaticClass(), ImageBmpBytes(8, 6, 0x102030, 0x405060)},
      {TJPEGImage::StaticClass(), ImageJpegBytes(16, 16, 0x336699)},
      {TPngImage::StaticClass(), ImagePngBytes(5, 4, 0x996633)},
      {TGIFImage::StaticClass(), String(reinterpret_cast<const char*>(kImageGif2x2), sizeof kImageGif2x2)},
      {TIcon::StaticClass(), ImageIconBytes(0xFF00FF00u)},
      {nullptr, ImageBmpBytes(8, 6, 0x102030, 0x405060)},
  };
  for (const Case& c : cases) {
    // One picture serves all damaged inputs of a format, so a failed load also has to clear what
    // an earlier successful one left behind.
    TPicture* picture = New<TPicture>();
    TBitmap* canvas = New<TBitmap>();
    canvas->SetSize(20, 20);
    mutation::Limits limits;
    // Limits the work to 600 damaged inputs for each of the six seeds.
    limits.Inputs = 600;
    mutation::Run(
        c.bytes,
        [&](const std::string& damaged) {
          // A damaged value may still decode, and that is accepted. Drawing it then walks over all
          // its pixels, which would bring out sizes that do not agree with the data. The graphic
          // can be null even after success, so it is tested first.
          if (TryLoadPictureFromValue(picture, c.cls, Variant(String(damaged)))) {
            // What loads also draws.
            if (picture->Graphic()) canvas->Canvas()->StretchDraw(RECT{0, 0, 20, 20}, picture->Graphic());
          } else {
            EXPECT_EQ(picture->Graphic(), nullptr);
          }
        },
        limits);
    canvas->Free();
    picture->Free();
  }
}

TEST_F(ImageTest, UndecodableValueShowsEmptyAndIsNotWrittenBack) {
  // In place, a post goes to the host: what it receives is what would be stored.
  TcxImage* cell = TcxCustomEdit::CreateInplace<TcxImage>(Form);
  cell->SetBounds(160, 10, 100, 80);
  cell->SetParent(Form);
  std::vector<Variant> posted;
  // The value is read at the moment of the post, just as a host would read it to store it.
  cell->OnPostEditValue = TNotifyEvent([&](TObject*) { posted.push_back(cell->EditValue()); });
  String garbage = "not a picture at all, but stored bytes";
  // The standard bitmap headers take 54 bytes, so a cut at 60 leaves the start of a plausible file
  // with nearly all of its pixels gone.
  String truncated = ImageBmpBytes(8, 8, 1, 2).substr(0, 60);
  for (const String& bytes : {garbage, truncated}) {
    posted.clear();
    // The editor shows nothing but remembers the bytes. Were it to post Null here, merely visiting
    // the record would wipe the stored value.
    cell->SetEditValue(Variant(bytes));
    EXPECT_EQ(cell->Picture()->Graphic(), nullptr);
    EXPECT_TRUE(cell->HoldsUndecodableValue());
    EXPECT_FALSE(cell->Modified());
    cell->PostEditValue(true);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(VarToStr(posted[0]), bytes);  // the stored bytes come back unchanged, not Null
  }
  // A value of another type is no picture either, and is kept alike.
  posted.clear();
  cell->SetEditValue(Variant(int32_t(42)));
  EXPECT_EQ(cell->Picture()->Graphic(), nullptr);
  cell->PostEditValue(false);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(VarToStr(posted[0]), "42");
  // A change by the user replaces them.
  posted.clear();
  TBitmap* bmp = ImageMakeBitmap(3, 3, 0x123456, 0x123456);
  // Assigning a graphic counts as a change of the picture: the remembered bytes are dropped and
  // the next post carries a real bitmap, which starts with "BM".
  cell->Picture()->SetGraphic(bmp);
  bmp->Free();
  EXPECT_FALSE(cell->HoldsUndecodableValue());
  cell->PostEditValue(false);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(VarToStr(posted[0]).substr(0, 2), "BM");
  // Deleting it stores Null.
  posted.clear();
  cell->SetEditValue(Variant(garbage));
  // Clearing has to drop the remembered bytes as well, or the post would bring the garbage back
  // although the user deleted it.
  cell->ClearEditValue();
  cell->PostEditValue(false);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(VarIsNull(posted[0]));
  cell->Free();
  // Painted, the undecodable value is an empty editor.
  Image->SetEditValue(Variant(garbage));
  Repaint();
  RECT cr = Client();
  EXPECT_EQ(Pixel((cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2), ImageRgb(clWindow));
}

// ---- clipboard ---------------------------------------------------------------------------------------------

TEST_F(ImageTest, CopyCutAndPasteThroughTheClipboard) {
  // The halves differ so that the first and last pixel of the top row, columns 0 and 11, show
  // whether the pasted picture kept its orientation.
  Image->SetEditValue(Variant(ImageBmpBytes(12, 8, 0xAA0000, 0x00AA00)));
  Focus();
  Chord({VK_CONTROL}, 'C');
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));

  TcxImage* second = New<TcxImage>(Form);
  second->SetBounds(160, 10, 140, 100);
  second->SetParent(Form);
  // The paste chord goes to the focused control, so the second editor needs the focus first.
  second->SetFocus();
  Idle();
  Chord({VK_SHIFT}, VK_INSERT);
  ASSERT_NE(dynamic_cast<TBitmap*>(second->Picture()->Graphic()), nullptr);
  EXPECT_EQ(second->Picture()->Width(), 12);
  EXPECT_EQ(second->Picture()->Bitmap()->ScanLine(0)[0], 0xAA0000u);
  EXPECT_EQ(second->Picture()->Bitmap()->ScanLine(0)[11], 0x00AA00u);
  // A paste is a user's change, unlike a value set by code.
  EXPECT_TRUE(second->ModifiedAfterEnter());

  // With the JPEG class a pasted bitmap becomes a JPEG picture.
  second->Properties()->SetGraphicClass(TJPEGImage::StaticClass());
  second->PasteFromClipboard();
  EXPECT_NE(dynamic_cast<TJPEGImage*>(second->Picture()->Graphic()), nullptr);
  // FF D8 is the marker that opens a JPEG stream, so the stored value was really encoded again and
  // not just kept as a bitmap.
  EXPECT_EQ(String(VarToStr(second->EditValue())).substr(0, 2), String("\xFF\xD8"));
  // Icons never paste.
  second->Properties()->SetGraphicClass(TIcon::StaticClass());
  // The clipboard still holds a bitmap at this point, so the refusal comes from the icon class and
  // not from missing data.
  EXPECT_FALSE(second->CanPasteFromClipboard());

  // Cut: copied and emptied.
  Clipboard()->Clear();
  Image->SetFocus();
  Idle();
  Chord({VK_SHIFT}, VK_DELETE);
  EXPECT_EQ(Image->Picture()->Graphic(), nullptr);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_TRUE(VarIsNull(Image->EditValue()));
  // Ctrl+V brings it back.
  Chord({VK_CONTROL}, 'V');
  EXPECT_EQ(Image->Picture()->Width(), 12);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(ImageTest, PictureFormatSurvivesTheClipboardWithoutAGraphicClass) {
  Image->Properties()->SetGraphicClass(TPngImage::StaticClass());
  Image->SetEditValue(Variant(ImagePngBytes(7, 5, 0x00FF00)));
  // One copy puts down two formats: the editor's own picture format and a plain bitmap that other
  // programs can read.
  Image->CopyToClipboard();
  EXPECT_TRUE(Clipboard()->HasFormat(CF_PICTURE()));
  TcxImage* second = New<TcxImage>(Form);
  second->Properties()->SetGraphicClassName("");
  EXPECT_TRUE(second->CanPasteFromClipboard());
  second->PasteFromClipboard();
  // The clipboard holds a bitmap too, so the bitmap is what a class-less editor takes.
  ASSERT_NE(second->Picture()->Graphic(), nullptr);
  EXPECT_EQ(second->Picture()->Width(), 7);
  // An editor with a class outside the four asks for its own format.
  second->Properties()->SetGraphicClass(TGIFImage::StaticClass());
  EXPECT_EQ(second->CanPasteFromClipboard(), Clipboard()->HasFormat(second->ClipboardFormat()));
  second->Free();
}

// ---- file dialogs ----------------------------------------------------------------------------------------

class ImageDialogTest : public ImageTest {
protected:
  void SetUp() override {
    ImageTest::SetUp();
    Scratch = std::make_unique<scratch::Folder>("vorn-image-test");
    Dir = Scratch->Path();
    // Taken before any dialog opens, as TearDown needs the folder the process started in.
    SavedCwd = GetCurrentDir();
  }
  void TearDown() override {
    // The dialogs change into the folders they show.
    SetCurrentDir(SavedCwd);
    // The scratch folder is removed only after the process has left it, so the current folder
    // never points to one that no longer exists.
    Scratch.reset();
    ImageTest::TearDown();
  }
  // Looks in whichever window is active at the time of the call, so it finds a dialog's control
  // only while that dialog is open.
  static HWND Ctl(int id) { return headless::FindChildById(headless::ActiveWindow(), id); }
  // A dialog blocks its caller until it closes, so the input is registered beforehand and runs
  // when the open dialog goes idle. The name is captured by copy because the lambda runs after
  // this function has returned.
  static void TypeName(const String& name) {
    headless::WhenIdle([name] {
      headless::TypeInto(Ctl(idDlgFileName), name.c_str());
      headless::KeyPress(VK_RETURN);
    });
  }
  void Write(const String& name, const String& bytes) {
    TFileStream* f = New<TFileStream>(Dir + "/" + name, fmCreate);
    f->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    f->Free();
  }
  std::unique_ptr<scratch::Folder> Scratch;
  String Dir;
  String SavedCwd;
};

TEST_F(ImageDialogTest, SaveAsAndLoadThroughThePictureDialogs) {
  Image->SetEditValue(Variant(ImageBmpBytes(9, 7, 0x445566, 0x778899)));
  String before = VarToStr(Image->EditValue());
  bool focusedWhileOpen = false;
  // Runs inside the dialog's message loop while DoMenuItemAction has not yet returned, so
  // capturing locals by reference is fine. The editor must still report the focus then, although
  // the dialog has the keyboard. The name is typed without an extension to let the dialog add one.
  headless::WhenIdle([&] {
    focusedWhileOpen = Image->Focused();
    headless::TypeInto(Ctl(idDlgFileName), (Dir + "/copy").c_str());
    headless::KeyPress(VK_RETURN);
  });
  Image->DoMenuItemAction(5);
  EXPECT_TRUE(focusedWhileOpen);
  ASSERT_TRUE(FileExists(Dir + "/copy.bmp"));  // the graphic's own extension is the default

  TcxImage* second = New<TcxImage>(Form);
  second->SetParent(Form);
  TypeName(Dir + "/copy.bmp");
  // Action numbers leave out the separators: 3 deletes, 4 loads and 5 saves, while the items for
  // loading and saving stand at menu positions 5 and 6.
  second->DoMenuItemAction(4);
  // The picture went out to a file and came back with the same bytes, so neither dialog path
  // converts it.
  EXPECT_EQ(VarToStr(second->EditValue()), before);
  EXPECT_TRUE(second->ModifiedAfterEnter());
  // Cancelling changes nothing.
  headless::WhenIdle([] { headless::KeyPress(VK_ESCAPE); });
  second->DoMenuItemAction(4);
  EXPECT_EQ(VarToStr(second->EditValue()), before);
  second->Free();
}

TEST_F(ImageDialogTest, DamagedFileIsRefusedAndTheValueLeftAlone) {
  String good = ImageBmpBytes(5, 5, 0x111111, 0x222222);
  // Both files begin like the real format and fail later: the bitmap lacks its last 30 bytes, and
  // the PNG has a correct 8 byte signature followed by filler.
  Write("cut.bmp", good.substr(0, good.size() - 30));
  Write("liar.png", String("\x89PNG\r\n\x1a\n") + String(40, '\x07'));
  Image->SetEditValue(Variant(good));
  for (const char* name : {"cut.bmp", "liar.png"}) {
    TypeName(Dir + "/" + name);
    // The exception has to pass through the menu action to the caller. The old value must survive
    // it, so the file has to be decoded before the current picture is given up, and the keyboard
    // action flag must be down again afterwards.
    try {
      Image->DoMenuItemAction(4);
      ADD_FAILURE() << name << " was accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(e.Message().empty()) << name;
    }
    EXPECT_EQ(VarToStr(Image->EditValue()), good) << name;
    EXPECT_FALSE(Image->KeyboardAction());
  }
}

TEST_F(ImageDialogTest, DialogFilterFollowsTheCustomFilterOrTheClass) {
  String filter;
  headless::WhenIdle([&] {
    char buf[256] = {};
    // The filter list can be read only while the dialog is open, so the text is copied out before
    // Escape closes it.
    SendMessage(Ctl(idDlgFilterCombo), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
    filter = buf;
    headless::KeyPress(VK_ESCAPE);
  });
  Image->Properties()->SetGraphicClass(TIcon::StaticClass());
  Image->LoadFromFile();
  EXPECT_EQ(filter, "Icons (*.ico)");
  // A custom filter wins over the one derived from the icon class that is still set. The list
  // shows just the part before the bar.
  Image->Properties()->SetCustomFilter("Картинки|*.bmp");
  headless::WhenIdle([&] {
    char buf[256] = {};
    SendMessage(Ctl(idDlgFilterCombo), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
    filter = buf;
    headless::KeyPress(VK_ESCAPE);
  });
  Image->LoadFromFile();
  EXPECT_EQ(filter, "Картинки");
}

// ---- the built-in context menu ----------------------------------------------------------------------------

TEST_F(ImageTest, PopupMenuItemStatesTable) {
  struct Case {
    const char* name;
    bool picture, readOnly, icon, clipboardBitmap;
    std::array<bool, 7> enabled;  // cut, copy, paste, delete, load, save, custom
  };
  // Read-only blocks what changes the picture and leaves copy, save and the custom item. The icon
  // class blocks cut and copy as well as paste, even with a bitmap on the clipboard. Loading needs
  // no picture, saving does.
  const Case cases[] = {
      {"empty", false, false, false, false, {false, false, false, false, true, false, true}},
      {"empty, bitmap on clipboard", false, false, false, true, {false, false, true, false, true, false, true}},
      {"picture", true, false, false, true, {true, true, true, true, true, true, true}},
      {"picture, read-only", true, true, false, true, {false, true, false, false, false, true, true}},
      {"picture, icon class", true, false, true, true, {false, false, false, true, true, true, true}},
  };
  // Maps the seven columns of the table to menu positions. Positions 4 and 7 are the separators
  // and have no enabled state to check.
  static const int kIndex[] = {0, 1, 2, 3, 5, 6, 8};
  for (const Case& c : cases) {
    // Each case starts from an empty clipboard, as a bitmap left by the case before would enable
    // Paste.
    Clipboard()->Clear();
    if (c.clipboardBitmap) {
      TBitmap* b = ImageMakeBitmap(2, 2, 1, 1);
      Clipboard()->Assign(b);
      b->Free();
    }
    Image->Properties()->SetGraphicClass(c.icon ? TIcon::StaticClass() : TBitmap::StaticClass());
    Image->Properties()->SetReadOnly(c.readOnly);
    // The value is set from code after read-only, which stops the user but not the program.
    Image->SetEditValue(c.picture ? Variant(c.icon ? ImageIconBytes(0xFF102030u) : ImageBmpBytes(4, 4, 1, 1))
                                  : Null());
    Image->UpdateEditPopupMenu();
    TMenuItem* items = Image->EditPopupMenu()->Items();
    ASSERT_EQ(items->Count(), 9);
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(items->Items(kIndex[i])->Enabled(), c.enabled[i]) << c.name << " item " << kIndex[i];
  }
  TMenuItem* items = Image->EditPopupMenu()->Items();
  EXPECT_EQ(items->Items(0)->Caption(), "Вырезать");
  EXPECT_EQ(items->Items(6)->Caption(), "Сохранить как...");
  // The picture index lags one behind the menu position here because the separator at position 4
  // has no picture.
  EXPECT_EQ(items->Items(5)->ImageIndex(), 4);
  EXPECT_EQ(Image->EditPopupMenu()->Images()->Count(), 6);
}

TEST_F(ImageTest, PopupMenuVisibilityAndSeparators) {
  struct Case {
    TcxPopupMenuItems shown;
    std::array<bool, 9> visible;
  };
  // The separator at position 4 appears with Load or Save and the one at 7 with the custom item.
  // Neither depends on what stands above it: with Load alone the first separator is still shown.
  const Case cases[] = {
      {{pmiCut, pmiCopy, pmiPaste, pmiDelete, pmiLoad, pmiSave}, {1, 1, 1, 1, 1, 1, 1, 0, 0}},
      {{pmiCopy, pmiSave}, {0, 1, 0, 0, 1, 0, 1, 0, 0}},
      {{pmiCut, pmiCustom}, {1, 0, 0, 0, 0, 0, 0, 1, 1}},
      {{pmiLoad}, {0, 0, 0, 0, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Image->Properties()->PopupMenuLayout()->SetMenuItems(c.shown);
    Image->Properties()->PopupMenuLayout()->SetCustomMenuItemCaption("Своё");
    Image->UpdateEditPopupMenu();
    TMenuItem* items = Image->EditPopupMenu()->Items();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(items->Items(i)->Visible(), c.visible[i]) << "item " << i;
    EXPECT_EQ(items->Items(8)->Caption(), "Своё");
  }
  // A custom glyph joins the menu's pictures after the six built-in ones.
  EXPECT_EQ(Image->EditPopupMenu()->Items()->Items(8)->ImageIndex(), -1);
  TBitmap* glyph = ImageMakeBitmap(16, 16, 0x00FF00, 0x0000FF);
  // The layout keeps a copy, since the glyph is freed before the menu is updated and drawn from.
  Image->Properties()->PopupMenuLayout()->SetCustomMenuItemGlyph(glyph);
  glyph->Free();
  Image->UpdateEditPopupMenu();
  EXPECT_EQ(Image->EditPopupMenu()->Items()->Items(8)->ImageIndex(), 6);
  EXPECT_EQ(Image->EditPopupMenu()->Images()->Count(), 7);
  // Taking the glyph away has to bring the count back to six, so repeated updates rebuild the
  // picture list and do not keep adding to it.
  Image->Properties()->PopupMenuLayout()->SetCustomMenuItemGlyph(nullptr);
  EXPECT_FALSE(Image->Properties()->PopupMenuLayout()->HasCustomMenuItemGlyph());
  Image->UpdateEditPopupMenu();
  EXPECT_EQ(Image->EditPopupMenu()->Images()->Count(), 6);
  // The pictures' backgrounds are masked out: drawn on white, the corner stays white.
  TBitmap* onWhite = ImageMakeBitmap(16, 16, 0xFFFFFF, 0xFFFFFF);
  // Index 3 is the Delete picture; it is drawn on white so that an unmasked background would show
  // at the corner.
  Image->EditPopupMenu()->Images()->Draw(onWhite->Canvas(), 0, 0, 3);
  EXPECT_EQ(onWhite->ScanLine(0)[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(onWhite->ScanLine(8)[8] & 0xFFFFFF, 0xFF0000u);  // the red cross of Delete
  onWhite->Free();
}

TEST_F(ImageTest, KeyboardMenuOpensAtTenTenAndTheCustomItemClicks) {
  int custom = 0;
  Image->Properties()->OnCustomClick = TNotifyEvent([&](TObject* Sender) {
    EXPECT_EQ(Sender, Image);
    ++custom;
  });
  Image->Properties()->PopupMenuLayout()->SetMenuItems(TcxPopupMenuItems{pmiCopy, pmiCustom});
  POINT at{};
  // The menu holds up SendMessage until it closes, so its position is read from inside its loop
  // and Escape ends it. If no menu is open the point becomes (-5, -5), which fails the comparison
  // without touching a null pointer.
  headless::WhenIdle([&] {
    at = TPopupMenu::ActivePopup() ? TPopupMenu::ActivePopup()->PopupPoint() : POINT{-5, -5};
    headless::KeyPress(VK_ESCAPE);
  });
  // The menu key: a context menu request without a pointer position.
  SendMessage(Image->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Image->Handle()), MAKELPARAM(-1, -1));
  POINT expected = Image->ClientToScreen(POINT{10, 10});
  EXPECT_EQ(at.x, expected.x);
  EXPECT_EQ(at.y, expected.y);
  Image->EditPopupMenu()->Items()->Items(8)->Click();
  EXPECT_EQ(custom, 1);

  // With no items, or a menu of the editor's own, the built-in menu stays shut.
  Image->Properties()->PopupMenuLayout()->SetMenuItems(TcxPopupMenuItems{});
  bool opened = false;
  // Should a menu open after all, the callback closes it, so the test fails and does not hang. The
  // Idle below gives the callback its turn when no menu loop has run it.
  headless::WhenIdle([&] {
    opened = TPopupMenu::ActivePopup() != nullptr;
    if (opened) headless::KeyPress(VK_ESCAPE);
  });
  SendMessage(Image->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Image->Handle()), MAKELPARAM(-1, -1));
  Idle();
  EXPECT_FALSE(opened);
}

// ---- properties ------------------------------------------------------------------------------------------

TEST_F(ImageTest, GraphicClassNameAndItsFormMark) {
  TcxImageProperties* p = Image->Properties();
  EXPECT_EQ(p->GraphicClassName(), "TBitmap");
  // The name is looked up without regard to case. An unknown name leaves the class as it was,
  // while the empty name clears it on purpose.
  p->SetGraphicClassName("tjpegimage");
  EXPECT_EQ(p->GraphicClass(), TJPEGImage::StaticClass());
  p->SetGraphicClassName("TWhatever");
  EXPECT_EQ(p->GraphicClass(), TJPEGImage::StaticClass());
  p->SetGraphicClassName("");
  EXPECT_EQ(p->GraphicClass(), nullptr);
  Image->SetName("Image1");
  // The form text carries the mark only while no class is set: it appears for the empty name and
  // is gone once TBitmap is back.
  String text = ComponentToText(Image);
  EXPECT_NE(text.find("IsGraphicClassNameEmpty = True"), String::npos) << text;
  p->SetGraphicClassName("TBitmap");
  EXPECT_EQ(ComponentToText(Image).find("IsGraphicClassNameEmpty"), String::npos);

  TcxImageProperties* copy = New<TcxImageProperties>(nullptr);
  p->SetCaption("пусто");
  p->SetStretch(true);
  p->SetGraphicTransparency(gtOpaque);
  // The layout is an object inside the properties, so Assign has to copy its content as well; this
  // setting shows whether it does.
  p->PopupMenuLayout()->SetMenuItems(TcxPopupMenuItems{pmiSave});
  copy->Assign(p);
  EXPECT_EQ(copy->Caption(), "пусто");
  EXPECT_TRUE(copy->Stretch());
  EXPECT_EQ(copy->GraphicTransparency(), gtOpaque);
  EXPECT_EQ(copy->PopupMenuLayout()->MenuItems(), TcxPopupMenuItems{pmiSave});
  // Null has no display text even though a caption is set, while any other value, readable as a
  // picture or not, is represented by the caption.
  EXPECT_EQ(copy->GetDisplayText(Null()), WideString());
  EXPECT_EQ(copy->GetDisplayText(Variant(String("x"))), WideString(u"пусто"));
  copy->Free();
}

// ---- scrolling -----------------------------------------------------------------------------------------------

TEST_F(ImageTest, LargePictureScrollsByEightAndResetsOnChange) {
  // Scroll bars exist only for pictures that are not centred, so centring is switched off first.
  Image->Properties()->SetCenter(false);
  Image->SetEditValue(Variant(ImageBmpBytes(300, 200, 0x404040, 0x808080)));
  Idle();
  TcxControlScrollBar* h = Image->HScrollBar();
  TcxControlScrollBar* v = Image->VScrollBar();
  ASSERT_TRUE(h && v);
  EXPECT_TRUE(h->Visible());
  EXPECT_TRUE(v->Visible());
  // Positions count from 0, so a picture 300 wide ends at 299.
  EXPECT_EQ(h->Max(), 299);
  EXPECT_EQ(v->Max(), 199);
  int32_t pos = h->Position();
  // The position goes in by reference and comes back corrected. One line is 8 pixels, and the view
  // info's TopLeft, which shifts the painted picture, follows it.
  Image->Scroll(sbHorizontal, scLineDown, pos);
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(Image->ImageViewInfo()->TopLeft.x, 8);
  pos = 10000;
  Image->Scroll(sbHorizontal, scPosition, pos);
  // 10000 is cut back to the last position that still fills the page, so scrolling stops with the
  // picture's right edge at the edge of the view.
  EXPECT_EQ(pos, 300 - h->PageSize());
  pos = h->Position();
  Image->Scroll(sbHorizontal, scLineUp, pos);
  EXPECT_EQ(pos, 300 - h->PageSize() - 8);
  // Any picture change returns both bars to 0.
  TBitmap* other = ImageMakeBitmap(310, 210, 1, 1);
  // The new picture is larger still, so the old position would remain valid; the return to 0 is
  // due to the change itself.
  Image->Picture()->SetGraphic(other);
  other->Free();
  Idle();
  EXPECT_EQ(h->Position(), 0);
  EXPECT_EQ(Image->ImageViewInfo()->TopLeft.x, 0);
  // Centred pictures have no bars.
  Image->Properties()->SetCenter(true);
  Idle();
  EXPECT_FALSE(h->Visible());
}

// ---- validation ----------------------------------------------------------------------------------------------

TEST_F(ImageTest, ValidationFiresAssignPictureAndNeverFails) {
  int assigned = 0;
  Image->Properties()->OnAssignPicture = TcxImageAssignPictureEvent([&](TObject* Sender, TPicture* P) {
    EXPECT_EQ(Sender, Image);
    EXPECT_EQ(P, Image->Picture());
    ++assigned;
  });
  Image->SetEditValue(Variant(ImageBmpBytes(4, 4, 1, 1)));
  Focus();
  // The cut leaves the editor empty and modified by the user. Validation then raises the event
  // once, accepts the empty picture and does not clear the modified state.
  Chord({VK_SHIFT}, VK_DELETE);
  EXPECT_TRUE(Image->ModifiedAfterEnter());
  EXPECT_TRUE(Image->DoValidateEdit(true));
  EXPECT_EQ(assigned, 1);
  EXPECT_TRUE(Image->ModifiedAfterEnter());
  EXPECT_TRUE(Errors.empty());
}

// ---- a picture of the editor -------------------------------------------------------------------------------

TEST_F(ImageTest, PictureOfTheEditor) {
  const String dir = ArtifactDir();
  // A picture with a gradient, a frame and a diagonal, so that scaling faults would show.
  TBitmap* bmp = New<TBitmap>();
  bmp->SetSize(160, 90);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x) {
      // The steps reach exactly 255 in the last column and row: 159 * 255 / 159 and 89 * 255 / 89.
      // The diagonal falls by 9 rows for every 16 columns, from corner to corner.
      uint32_t r = static_cast<uint32_t>(x * 255 / 159), g = static_cast<uint32_t>(y * 255 / 89);
      uint32_t c = (r << 16) | (g << 8) | 0x60;
      if (x == 0 || y == 0 || x == 159 || y == 89 || x * 90 / 160 == y) c = 0x000000;
      bmp->ScanLine(y)[x] = c;
    }
  // Larger than the 160 x 90 picture, so stretching has to enlarge it.
  Image->SetBounds(10, 10, 200, 150);
  Image->Properties()->SetStretch(true);
  Image->SetEditValue(Variant(ImageSaved(bmp)));
  Focus();
  Repaint();
  EXPECT_TRUE(headless::SavePng(Image->Handle(), (String(dir) + "/image-stretched.png").c_str()));
  // Unscaled and uncentred in a smaller editor: scroll bars, scrolled by two lines each way.
  Image->SetBounds(10, 10, 120, 80);
  Image->Properties()->SetStretch(false);
  Image->Properties()->SetCenter(false);
  Idle();
  // Two lines of 8 pixels. Scroll may rewrite the variable, so it is set again before the vertical
  // call.
  int32_t pos = 16;
  Image->Scroll(sbHorizontal, scPosition, pos);
  pos = 16;
  Image->Scroll(sbVertical, scPosition, pos);
  Repaint();
  EXPECT_TRUE(headless::SavePng(Image->Handle(), (String(dir) + "/image-scrolled.png").c_str()));
  bmp->Free();
  // The built-in menu with its pictures, opened by the keyboard, on the screen.
  headless::WhenIdle([&] {
    // The menu is a window of its own, so the whole screen is saved and not just the editor.
    EXPECT_TRUE(headless::SavePng(nullptr, (String(dir) + "/image-menu-screen.png").c_str()));
    headless::KeyPress(VK_ESCAPE);
  });
  SendMessage(Image->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Image->Handle()), MAKELPARAM(-1, -1));
  Idle();
  Image->Properties()->SetStretch(false);
  Image->Properties()->SetCaption("Нет картинки");
  Image->SetEditValue(Null());
  Repaint();
  EXPECT_TRUE(headless::SavePng(Image->Handle(), (String(dir) + "/image-empty-caption.png").c_str()));
}

}  // namespace image_test
