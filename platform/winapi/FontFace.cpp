// Realised faces: the platform's face names resolved through fontconfig to installed fonts that cover
// Cyrillic, loaded with FreeType at the requested size, with their metrics and cached glyphs.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "winapi/Fonts.h"
#include "winapi/detail/Font.h"

namespace winapi::detail {
namespace {

// Turns a LOGFONT into a sized, measured font whose glyphs are loaded on demand. RealiseFace looks
// the request up in its cache; on a miss Realise picks an installed font through fontconfig, opens
// it with FreeType and derives the metrics and ASCII advances. From then on Advance, Horizontal
// and Rotated fill caches by code point through Impl::Load, which turns to another installed font
// when the face's own has no glyph. Those three share this one mutex across all faces, since a
// lookup may change the caches and the FreeType slot it loads into.
std::mutex& FaceMutex() {
  static std::mutex m;
  return m;
}

// Folds byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which the bytes of a UTF-8 name would give where char is signed.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// An empty file means that nothing was found; the index picks one font within a collection file.
struct Resolved {
  std::string file;
  int index = 0;
  std::string family;
  bool synthBold = false;
  bool synthItalic = false;
};

// The font fontconfig matched (m, its file already read) for a request of this weight and slant, with the
// bold and italic that must be drawn on top where the font lacks them.
Resolved Taken(FcPattern* m, const FcChar8* file, int weight, bool italic) {
  Resolved r;
  r.file = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(m, FC_INDEX, 0, &r.index);
  FcChar8* fam = nullptr;
  if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch) r.family = reinterpret_cast<const char*>(fam);
  // These defaults stand when the pattern carries no weight or slant, since a failed
  // FcPatternGetInteger leaves its output alone; such a font counts as regular and upright.
  int gotWeight = FC_WEIGHT_REGULAR, gotSlant = FC_SLANT_ROMAN;
  FcPatternGetInteger(m, FC_WEIGHT, 0, &gotWeight);
  FcPatternGetInteger(m, FC_SLANT, 0, &gotSlant);
  // The two weights are on different scales: the request is on the FW_ scale, the match on
  // fontconfig's own. A request of 700 that got a regular font is emboldened; one of 500 never is.
  r.synthBold = weight >= FW_SEMIBOLD && gotWeight < FC_WEIGHT_DEMIBOLD;
  // Only an upright match is slanted; an oblique one already serves as italic.
  r.synthItalic = italic && gotSlant == FC_SLANT_ROMAN;
  return r;
}

// The installed families that stand in for a requested face, best first.
std::vector<std::string> Candidates(const LOGFONT& lf) {
  std::string name = Lower(lf.lfFaceName);
  static const char* const mono[] = {"courier new", "courier", "lucida console", "consolas", "fixedsys",
                                     "terminal", "monospace", "system fixed", "lucida sans typewriter"};
  static const char* const serif[] = {"times new roman", "times", "georgia", "serif", "garamond",
                                      "book antiqua", "palatino linotype", "cambria", "ms serif"};
  auto in = [&](const char* const* list, size_t n) { return std::find(list, list + n, name) != list + n; };
  std::vector<std::string> out;
  // The pitch and family bits decide only when no name is given: the low two bits hold the pitch,
  // the high four the family. A named face is sorted by its name alone.
  bool isMono = in(mono, std::size(mono)) || (name.empty() && ((lf.lfPitchAndFamily & 3) == FIXED_PITCH ||
                                                               (lf.lfPitchAndFamily & 0xF0) == FF_MODERN));
  bool isSerif = in(serif, std::size(serif)) || (name.empty() && (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN);
  if (!name.empty() && !isMono && !isSerif) out.emplace_back(lf.lfFaceName);  // an installed family by name
  if (isMono) {
    out.emplace_back("Liberation Mono");
    out.emplace_back("DejaVu Sans Mono");
  } else if (isSerif) {
    out.emplace_back("Liberation Serif");
    out.emplace_back("DejaVu Serif");
  } else {
    out.emplace_back("Liberation Sans");
    out.emplace_back("DejaVu Sans");
  }
  return out;
}

// FcFontMatch returns the nearest font even when the family asked for is not installed, so Resolve
// checks the answer here. A font may list several family names, and a match on any of them counts.
bool HasFamily(FcPattern* p, const std::string& family) {
  FcChar8* f = nullptr;
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &f) == FcResultMatch; ++i)
    if (Lower(reinterpret_cast<const char*>(f)) == Lower(family)) return true;
  return false;
}

Resolved Resolve(const LOGFONT& lf) {
  // Must come before the first fontconfig call below; it waits if another thread is still reading
  // the configuration.
  winapi::PrepareFonts();
  int weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  bool italic = lf.lfItalic != 0;
  FcCharSet* cyr = FcCharSetCreate();
  FcCharSetAddChar(cyr, 0x0416);  // a Cyrillic letter: every stand-in must draw Cyrillic
  Resolved best;
  std::vector<std::string> cands = Candidates(lf);
  // The last candidate is the generic one, which takes whatever fontconfig offers, so the loop
  // ends without a file only if fontconfig has none to give.
  cands.emplace_back("sans-serif");
  for (size_t ci = 0; ci < cands.size() && best.file.empty(); ++ci) {
    bool generic = ci + 1 == cands.size();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(cands[ci].c_str()));
    // The LOGFONT weight is on the OpenType scale (400 regular, 700 bold) and has to be converted
    // to fontconfig's.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pat, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcPatternAddCharSet(pat, FC_CHARSET, cyr);
    // Both substitutions have to be applied before FcFontMatch, which expects a pattern completed
    // by the configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    if (m && (generic || HasFamily(m, cands[ci]))) {
      FcChar8* file = nullptr;
      FcCharSet* cs = nullptr;
      bool covers = FcPatternGetCharSet(m, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, 0x0416);
      // The charset in the pattern is only a preference, so coverage is checked on the match. The
      // generic round waives it: a font without Cyrillic is better than no font.
      if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && (covers || generic)) {
        // Taken copies the strings out; file points into m, which is destroyed just below.
        best = Taken(m, file, weight, italic);
      }
    }
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(pat);
  }
  FcCharSetDestroy(cyr);
  return best;
}

// The installed font that draws a code point the face of lf (family) lacks: the one fontconfig finds for
// the face's family and style with that code point, when it has it; an empty file when no font has it.
Resolved ResolveCovering(const LOGFONT& lf, const std::string& family, uint32_t cp) {
  int weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  bool italic = lf.lfItalic != 0;
  Resolved found;
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, cp);
  FcPattern* pat = FcPatternCreate();
  // With no family known, the match rests on style and coverage alone.
  if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcPatternAddCharSet(pat, FC_CHARSET, wanted);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* m = FcFontMatch(nullptr, pat, &result);
  FcChar8* file = nullptr;
  FcCharSet* cs = nullptr;
  // The match is only the nearest font and may still lack the code point, so its charset is asked.
  // Unlike in Resolve, its family does not matter.
  if (m && FcPatternGetCharSet(m, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, cp) &&
      FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
    found = Taken(m, file, weight, italic);
  }
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(pat);
  FcCharSetDestroy(wanted);
  return found;
}

// Made once, on first use, and shared by every FT_Face opened here. If FreeType fails to start it
// stays null, and opening a font then fails like an unreadable file.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// Rounds to the nearest whole pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// A font at a face's size and rotation: the face's own, or one that draws what the face's own lacks.
struct SizedFont {
  FT_Face ft = nullptr;   // unrotated: measures and draws horizontal text
  FT_Face rot = nullptr;  // with the escapement's rotation
  Resolved res;

  SizedFont() = default;
  // The destructor closes the FreeType faces, so a copy would close them twice.
  SizedFont(const SizedFont&) = delete;
  SizedFont& operator=(const SizedFont&) = delete;
  ~SizedFont() {
    if (ft) FT_Done_Face(ft);
    if (rot) FT_Done_Face(rot);
  }
};

// Everything in a Face that depends on FreeType. Glyphs are cached apart for upright and rotated
// text, as one code point may be wanted both ways.
struct Face::Impl {
  SizedFont own;
  FT_UInt wppem = 0, ippem = 0;  // the pixel sizes every font of the face is loaded at
  bool rotates = false;
  FT_Matrix rotation{};
  uint32_t loadFlags = FT_LOAD_TARGET_LIGHT;
  // Filled once by Realise; Advance reads it without a map lookup. Control characters keep an
  // advance of 0.
  int asciiAdvance[128];
  std::unordered_map<uint32_t, int> advances;
  std::unordered_map<uint32_t, Glyph> glyphs;
  std::unordered_map<uint32_t, Glyph> rotated;
  // A glyph the face's font lacks is drawn from another installed font that has it (never as the empty
  // box a font draws for a glyph it lacks, where another can draw it): the fonts by file, and the one of
  // each such code point (nullptr when no font has it).
  std::map<std::pair<std::string, int>, std::unique_ptr<SizedFont>> fallbacks;
  // Points into the fonts owned by fallbacks. They are held by unique_ptr and never removed, so
  // the pointers last as long as the face.
  std::unordered_map<uint32_t, SizedFont*> fallbackOf;

  // Opens a font file at the face's sizes (and rotation); false when FreeType cannot read it.
  bool Open(SizedFont& font) {
    if (font.res.file.empty() || FT_New_Face(Library(), font.res.file.c_str(), font.res.index, &font.ft) != 0) {
      // Keeps the destructor from closing a face that was never opened.
      font.ft = nullptr;
      return false;
    }
    FT_Set_Pixel_Sizes(font.ft, wppem, ippem);
    if (rotates) {
      // A second FT_Face is needed because FT_Set_Transform stays in force on the face it is set
      // on; one face for both would rotate the horizontal glyphs and their advances too.
      if (FT_New_Face(Library(), font.res.file.c_str(), font.res.index, &font.rot) == 0) {
        FT_Set_Pixel_Sizes(font.rot, wppem, ippem);
        FT_Set_Transform(font.rot, &rotation, nullptr);
      } else {
        font.rot = nullptr;
      }
    }
    // True even when only the rotated copy failed to open: the font still serves horizontal text,
    // and Load checks rot by itself.
    return true;
  }

  // Finds the font for a code point the face's own lacks and remembers the answer, nullptr
  // included, so that fontconfig is asked at most once for each code point of a face.
  SizedFont* FallbackFor(const LOGFONT& lf, uint32_t cp) {
    if (auto it = fallbackOf.find(cp); it != fallbackOf.end()) return it->second;
    SizedFont* font = nullptr;
    Resolved found = ResolveCovering(lf, own.res.family, cp);
    // The face's own font is no help here: Load has just found no glyph in it.
    if (!found.file.empty() && !(found.file == own.res.file && found.index == own.res.index)) {
      auto& slot = fallbacks[{found.file, found.index}];
      if (!slot) {
        slot = std::make_unique<SizedFont>();
        slot->res = found;
        // A font that cannot be opened keeps its slot with a null ft, so other code points that
        // lead to the same file do not try to open it again.
        if (!Open(*slot)) slot->res.file.clear();
      }
      if (slot->ft) font = slot.get();
    }
    fallbackOf.emplace(cp, font);
    return font;
  }

  // Loads and renders one glyph into `g` (coverage only when `render`), from the rotated fonts when
  // `turned`.
  void Load(const LOGFONT& lf, bool turned, uint32_t cp, Glyph& g, bool render) {
    FT_Face face = turned ? own.rot : own.ft;
    // The glyph is left as the caller made it, also when the font or its rotated copy could not be
    // opened.
    if (cp < 0x20 || !face) return;  // control characters take no room
    const Resolved* style = &own.res;
    FT_UInt gi = FT_Get_Char_Index(face, cp);
    if (gi == 0) {
      // The other font must be open in the orientation wanted. Otherwise gi stays 0 and the face's
      // own missing-glyph box is drawn.
      if (SizedFont* other = FallbackFor(lf, cp); other && (turned ? other->rot : other->ft)) {
        face = turned ? other->rot : other->ft;
        gi = FT_Get_Char_Index(face, cp);
        // Bold and italic are synthesised by what the chosen font lacks: a regular fallback is
        // emboldened even when the face's own font is truly bold.
        style = &other->res;
      }
    }
    if (FT_Load_Glyph(face, gi, static_cast<FT_Int32>(loadFlags)) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    // Has to come before the advance is read, since emboldening widens it, and before rendering,
    // since it works on the outline.
    if (style->synthBold) FT_GlyphSlot_Embolden(slot);
    if (style->synthItalic) FT_GlyphSlot_Oblique(slot);
    // The advance is in 1/64 pixel and is rounded to the nearest pixel: 608 (9.5 pixels) gives 640
    // >> 6 = 10. On a turned glyph this is only the horizontal part of the rotated advance.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (!render) return;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    // FreeType counts bitmap_top upwards from the baseline, while top counts downwards: a glyph
    // that starts 12 pixels above the baseline gets -12.
    g.top = -slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    // One byte a pixel, rows packed without padding, whatever the pitch of FreeType's bitmap.
    g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
    for (int y = 0; y < g.height; ++y) {
      // The pitch can exceed the width, and is negative for a bitmap stored bottom up, hence the
      // signed arithmetic.
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      uint8_t* dst = g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width);
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        // One bit a pixel, the leftmost in the high bit: pixel 10 is in byte 1 under the mask
        // 0x20. Set bits become full coverage.
        for (int x = 0; x < g.width; ++x) dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        std::memcpy(dst, row, static_cast<size_t>(g.width));
      }
    }
  }
};

// The face owns its Impl, and with it the FreeType faces and the cached glyphs. This stands after
// Impl's definition because delete needs the complete type.
Face::~Face() { delete impl; }

int Face::Advance(uint32_t cp) {
  std::lock_guard<std::mutex> lock(FaceMutex());
  if (cp < 128) return impl->asciiAdvance[cp];
  auto it = impl->advances.find(cp);
  if (it != impl->advances.end()) return it->second;
  Glyph g;
  // Measures without rendering. The result is cached even when the load failed, so a failure is
  // not tried again.
  impl->Load(lf, false, cp, g, false);
  impl->advances.emplace(cp, g.advance);
  return g.advance;
}

// The reference stays good after the lock is released: entries are neither erased nor rewritten,
// and an unordered_map does not move its elements when it grows.
const Glyph& Face::Horizontal(uint32_t cp) {
  std::lock_guard<std::mutex> lock(FaceMutex());
  auto it = impl->glyphs.find(cp);
  if (it != impl->glyphs.end()) return it->second;
  Glyph& g = impl->glyphs[cp];
  impl->Load(lf, false, cp, g, true);
  return g;
}

// Works as Horizontal does, on its own cache. On a face without escapement there is no rotated
// font, so the entry stays without coverage.
const Glyph& Face::Rotated(uint32_t cp) {
  std::lock_guard<std::mutex> lock(FaceMutex());
  auto it = impl->rotated.find(cp);
  if (it != impl->rotated.end()) return it->second;
  Glyph& g = impl->rotated[cp];
  impl->Load(lf, true, cp, g, true);
  return g;
}

namespace {

std::unique_ptr<Face> Realise(const LOGFONT& lf) {
  auto face = std::make_unique<Face>();
  face->lf = lf;
  face->impl = new Face::Impl();
  Face::Impl& im = *face->impl;
  std::fill(std::begin(im.asciiAdvance), std::end(im.asciiAdvance), 0);
  im.own.res = Resolve(lf);
  face->family = im.own.res.family;
  if (lf.lfQuality == NONANTIALIASED_QUALITY) im.loadFlags = FT_LOAD_TARGET_MONO;
  if (im.own.res.file.empty() ||
      FT_New_Face(Library(), im.own.res.file.c_str(), im.own.res.index, &im.own.ft) != 0) {
    im.own.ft = nullptr;
    // A face without a font is still a valid result: it has default metrics and zero ASCII
    // advances, and RealiseFace caches it like any other.
    return face;
  }
  FT_Face ft = im.own.ft;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  // A font that is not scalable reports 0 units, which would divide by zero below.
  double upem = ft->units_per_EM ? ft->units_per_EM : 2048;
  double winAsc = os2 && os2->usWinAscent ? os2->usWinAscent : ft->ascender;
  // FreeType's descender is negative below the baseline, so it is negated. The test is on
  // usWinAscent for both values, so that ascent and descent come from the same source.
  double winDesc = os2 && os2->usWinAscent ? os2->usWinDescent : -ft->descender;
  // Negative heights ask for the character height (the em), positive ones for the cell height.
  int cell = 0;
  double ppem;
  if (lf.lfHeight < 0) {
    ppem = -lf.lfHeight;
  } else {
    cell = lf.lfHeight == 0 ? 16 : lf.lfHeight;
    // With 2048 units to the em, ascent 1854 and descent 434, a cell of 16 gives 16 * 2048 / 2288
    // = 14.3, so 14 pixels to the em.
    ppem = cell * upem / (winAsc + winDesc);
  }
  int ippem = std::max(1, Round(ppem));
  int wppem = ippem;
  // A positive width asks for that average character width: 8 with an average of 1024 in 2048
  // units gives 16 pixels across. Zero or a negative width keeps the font's proportions.
  if (lf.lfWidth > 0 && os2 && os2->xAvgCharWidth > 0) wppem = std::max(1, Round(lf.lfWidth * upem / os2->xAvgCharWidth));
  im.wppem = static_cast<FT_UInt>(wppem);
  im.ippem = static_cast<FT_UInt>(ippem);
  FT_Set_Pixel_Sizes(ft, im.wppem, im.ippem);
  // Taken from the rounded size, so the metrics fit the glyphs as they are really loaded.
  double scale = ippem / upem;
  double xscale = wppem / upem;
  FaceMetrics& m = face->m;
  m.ascent = Round(winAsc * scale);
  // For a cell height the descent is what the ascent leaves, so the two add up exactly: in the
  // example above 1854 * 14 / 2048 rounds to 13, and 16 - 13 = 3.
  m.descent = cell ? cell - m.ascent : Round(winDesc * scale);
  // For a character height the cell may not come out smaller than the em; the descent takes up the
  // difference.
  if (cell == 0 && m.ascent + m.descent < ippem) m.descent = ippem - m.ascent;
  m.internalLeading = std::max(0, m.ascent + m.descent - ippem);
  if (hhea) {
    // The line gap less what the cell already holds beyond the hhea height. Descender is negative,
    // so subtracting it adds. With equal heights the whole gap remains: 67 units at 32 pixels to
    // 2048 give 1.
    double gap = hhea->Line_Gap - ((winAsc + winDesc) - (hhea->Ascender - hhea->Descender));
    m.externalLeading = std::max(0, Round(gap * scale));
  }
  m.aveCharWidth = os2 && os2->xAvgCharWidth > 0 ? std::max(1, Round(os2->xAvgCharWidth * xscale)) : ippem / 2;
  m.maxCharWidth = std::max(m.aveCharWidth, Round(ft->max_advance_width * xscale));
  m.underlinePos = std::max(1, Round(-ft->underline_position * scale));
  m.underlineThickness = std::max(1, Round(ft->underline_thickness * scale));
  m.strikeOutPos = os2 && os2->yStrikeoutPosition > 0 ? Round(os2->yStrikeoutPosition * scale) : m.ascent / 3;
  m.fixedPitch = FT_IS_FIXED_WIDTH(ft);
  // Escapement is in tenths of a degree, so 3600 is a full turn and counts as upright.
  if (lf.lfEscapement % 3600 != 0) {
    face->angle = (lf.lfEscapement % 3600) * M_PI / 1800.0;
    auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536)); };
    double c = std::cos(face->angle), s = std::sin(face->angle);
    im.rotates = true;
    // In 16.16 fixed point, with y upwards. At 900 the cosine is 0 and the sine 1, so an advance
    // of (10, 0) becomes (0, 10): the text runs up.
    im.rotation = FT_Matrix{fixed(c), fixed(-s), fixed(s), fixed(c)};
    if (FT_New_Face(Library(), im.own.res.file.c_str(), im.own.res.index, &im.own.rot) == 0) {
      FT_Set_Pixel_Sizes(im.own.rot, im.wppem, im.ippem);
      FT_Set_Transform(im.own.rot, &im.rotation, nullptr);
    } else {
      im.own.rot = nullptr;
    }
  }
  // Has to come last: a missing ASCII glyph opens a fallback font, and Open reads the sizes and
  // the rotation set above.
  for (uint32_t c = 0x20; c < 128; ++c) {
    Glyph g;
    im.Load(lf, false, c, g, false);
    im.asciiAdvance[c] = g.advance;
  }
  return face;
}

// Names the fields that tell faces apart. Underline, strikeout and character set are left out, so
// fonts that differ only in those share one face.
std::string Key(const LOGFONT& lf) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d/%d/%d/%d/%d/%d|", static_cast<int>(lf.lfHeight), static_cast<int>(lf.lfWidth),
                static_cast<int>(lf.lfEscapement % 3600), static_cast<int>(lf.lfWeight), lf.lfItalic ? 1 : 0,
                (lf.lfPitchAndFamily << 8) | lf.lfQuality);
  // The length is bounded because a LOGFONT's name may fill its array without a terminator.
  return std::string(buf) + Lower(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName)));
}

}  // namespace

// The lock is held while the face is built, so two threads asking for the same font get one face.
// Nothing is ever taken out of the cache, so callers may keep the pointer without owning it.
Face* RealiseFace(const LOGFONT& lf) {
  static std::mutex cacheMutex;
  static std::map<std::string, std::unique_ptr<Face>> cache;
  std::lock_guard<std::mutex> lock(cacheMutex);
  std::string key = Key(lf);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  std::unique_ptr<Face> f = Realise(lf);
  Face* raw = f.get();
  cache.emplace(std::move(key), std::move(f));
  return raw;
}

}  // namespace winapi::detail

void winapi::PrepareFonts() {
  static std::once_flag once;
  std::call_once(once, [] {
    FcInit();
    std::atexit(FcFini);  // fontconfig's caches go with the process, not as leaks
  });
}
