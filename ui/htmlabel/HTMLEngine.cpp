/*
 * Lays out a small HTML dialect on a canvas and paints it, measures it or finds the link under a
 * point. RenderHTML gives input and output to a TRenderer, whose Run cleans the source and takes
 * it line by line. RunLine goes over a line once to find its end, width and height, then, unless
 * only measuring, again from the restored font, brush and tag state to show it at its aligned
 * place. Word and Tag consume the source and share that state with the canvas font and brush,
 * which Run puts back. The free functions below decode entities and colours, strip tags and paint
 * gradients.
 */
#include "ui/htmlabel/HTMLEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "ui/htmlabel/detail/HTMLSystemIcons.h"

namespace {

constexpr size_t npos = String::npos;
// Numbers read from tags are kept to a range in which no position or size can overflow.
constexpr int32_t kMaxNumber = 100000;
// The largest requested picture size and the largest font size in points a tag may ask for.
constexpr int32_t kMaxPictureSide = 4096;
constexpr int32_t kMaxPoints = 144;

// Lets a unique_ptr hold objects that are released through Free instead of delete.
struct Freer {
  void operator()(TObject* o) const {
    if (o) o->Free();
  }
};
template <class T>
using Owned = std::unique_ptr<T, Freer>;

// The casts matter: the text holds UTF-8, whose bytes above 127 are negative where char is signed,
// and the C character functions are undefined for such values.
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A signed decimal number at s[from], kept to +-kMaxNumber; false when no digit is there.
bool ReadNumber(const String& s, size_t from, int32_t& value) {
  size_t i = from;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // value is left as it was here, so a default the caller set beforehand, such as 0 for a width or
  // -1 for an index, stands.
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  int64_t v = 0;
  // Capping at each digit instead of at the end keeps v small however many digits follow: 100000
  // with another 9 becomes 1000009 and is cut back to 100000. Reading stops at the first other
  // character, so "12px" gives 12.
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), kMaxNumber);
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

// A parsed tag: its text as written (from "<" to ">" or to the end of the text) and upper-cased.
struct TTag {
  // The two strings are used with the same offsets: Find searches Upper, and Value cuts the result
  // out of Text. Upper-casing must therefore keep the length.
  String Text, Upper;
  bool Closing = false;
  // The letter k places after "<" or "</" (upper case), or 0.
  char At(size_t k) const {
    // The first letter stands at 1 in an opening tag and at 2 in a closing one, so for a closing
    // SUB tag At(0) is 'S' and At(1) is 'U'.
    const size_t i = (Closing ? 2 : 1) + k;
    return i < Upper.size() ? Upper[i] : '\0';
  }
  // Where the attribute name stands (not as a part of a longer word), or npos.
  size_t Find(const char* name) const {
    const size_t n = std::strlen(name);
    for (size_t p = Upper.find(name); p != npos; p = Upper.find(name, p + 1)) {
      // COLOR is not found inside BGCOLOR, because a letter stands before it, nor BGCOLOR inside
      // BGCOLORTO, because a letter follows. A name that begins with a blank, such as " COLOR",
      // brings its own boundary, so nothing is checked in front of it.
      const bool before = !IsAlnum(name[0]) || p == 0 || !IsAlnum(Upper[p - 1]);
      const bool after = p + n >= Upper.size() || !IsAlnum(Upper[p + n]);
      if (before && after) return p;
    }
    return npos;
  }
  // The text between the first two double quotes after the attribute name, as written (upper-cased
  // when upper is set).
  bool Value(const char* name, String& value, bool upper = false) const {
    // value changes on success alone, so an attribute that is absent or has no quotes leaves the
    // caller's string as it was. An empty pair of quotes counts as success and gives an empty
    // string.
    const size_t p = Find(name);
    if (p == npos) return false;
    const size_t q1 = Text.find('"', p + std::strlen(name));
    if (q1 == npos) return false;
    const size_t q2 = Text.find('"', q1 + 1);
    if (q2 == npos) return false;
    value = (upper ? Upper : Text).substr(q1 + 1, q2 - q1 - 1);
    return true;
  }
  bool Number(const char* name, int32_t& value) const {
    String v;
    return Value(name, v) && ReadNumber(v, 0, value);
  }
};

struct TEntity {
  const char* Name;
  const char* Text;
};
// The names are in lower case because DecodeHTMLEntities lowers just the text's side of the
// comparison. The replacements are UTF-8.
const TEntity kEntities[] = {
    {"amp", "&"},         {"quot", "\""},       {"sect", "\xC2\xA7"},  {"permil", "\xE2\x80\xB0"},
    {"reg", "\xC2\xAE"},  {"copy", "\xC2\xA9"}, {"para", "\xC2\xB6"},  {"trade", "\xE2\x84\xA2"},
    {"euro", "\xE2\x82\xAC"}, {"nbsp", " "},    {"lt", "<"},           {"gt", ">"},
};

struct TNamedColor {
  const char* Name;
  TColor Color;
};
// The names are in lower case because HTMLColor lowers its input before comparing. The
// clSystemColor entries are indexes, not channel values; ColorToRGB has to resolve them before
// red, green and blue can be read.
const TNamedColor kColors[] = {
    {"clred", RGB(255, 0, 0)},       {"clblack", RGB(0, 0, 0)},       {"clblue", RGB(0, 0, 255)},
    {"clgreen", RGB(0, 128, 0)},     {"claqua", RGB(0, 255, 255)},    {"clyellow", RGB(255, 255, 0)},
    {"clfuchsia", RGB(255, 0, 255)}, {"clwhite", RGB(255, 255, 255)}, {"cllime", RGB(0, 255, 0)},
    {"clsilver", RGB(192, 192, 192)}, {"clgray", RGB(128, 128, 128)}, {"clolive", RGB(128, 128, 0)},
    {"clnavy", RGB(0, 0, 128)},      {"clpurple", RGB(128, 0, 128)},  {"clteal", RGB(0, 128, 128)},
    {"clmaroon", RGB(128, 0, 0)},
    {"clbackground", clSystemColor | 1},       {"clactivecaption", clSystemColor | 2},
    {"clinactivecaption", clSystemColor | 3},  {"clmenu", clSystemColor | 4},
    {"clwindow", clSystemColor | 5},           {"clwindowframe", clSystemColor | 6},
    {"clmenutext", clSystemColor | 7},         {"clwindowtext", clSystemColor | 8},
    {"clcaptiontext", clSystemColor | 9},      {"clactiveborder", clSystemColor | 10},
    {"clinactiveborder", clSystemColor | 11},  {"clappworkspace", clSystemColor | 12},
    {"clhighlight", clSystemColor | 13},       {"clhighlighttext", clSystemColor | 14},
    {"clbtnface", clSystemColor | 15},         {"clbtnshadow", clSystemColor | 16},
    {"clgraytext", clSystemColor | 17},        {"clbtntext", clSystemColor | 18},
    {"clinactivecaptiontext", clSystemColor | 19}, {"clbtnhighlight", clSystemColor | 20},
    {"cl3ddkshadow", clSystemColor | 21},      {"cl3dlight", clSystemColor | 22},
    {"clinfotext", clSystemColor | 23},        {"clinfobk", clSystemColor | 24},
};

// Returns -1 for anything that is not a hexadecimal digit, which HTMLColor takes as a malformed
// colour.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

enum TParaAlign { paLeft, paRight, paCenter };

// Everything a tag may change that a line's drawing pass has to start from again.
struct TTagState {
  bool InLink = false;
  String LinkTarget;
  // Counts the A tags so far and so is also the number of the current link, starting at 1;
  // HoverLink and FocusLink are compared with it. As part of the state restored before the drawing
  // pass, it gives a link the same number in both passes.
  int32_t LinkCount = 0;
  int32_t LinkStartX = 0, LinkStartY = 0, LinkStartLine = -1;
  bool Shadow = false, Sub = false, Sup = false, Hidden = false, Error = false, ParaBack = false;
  int32_t ListLevel = 0;
  int32_t Rotation = 0;  // tenths of a degree, counter-clockwise
  TParaAlign Align = paLeft;
  int32_t Indent = 0;
  // FontBrush, HiBrush and ParaBrush hold the brush from before the tag, for its closing tag to
  // put back; clNone stands for a clear brush.
  TColor FontBrush = clNone, HiFont = clNone, HiBrush = clNone, ParaBrush = clNone;
  TColor ParaColor = clNone;  // the paragraph's own background, already under the whole line
  TColor LinkBrush = clNone, LinkFont = clNone;
  // Flags of their own are needed because clNone is a valid saved brush and cannot also mean that
  // nothing was saved.
  bool LinkBrushKept = false, LinkFontKept = false;
};

// One line in progress.
struct TLineRun {
  bool Drawing = false;   // the second pass (draws unless check only, and hit-tests)
  size_t End = 0;         // where the line's source ends
  bool DropRest = false;  // the rest of the text is not shown (no word wrap)
  int32_t Left = 0, Top = 0, X = 0;
  // Grows during the measuring pass. The drawing pass starts with the final value, so that even
  // the first word stands on the right bottom edge when a taller one follows.
  int32_t Height = 0;     // the largest text or image height
  int32_t Total = 0;      // the placed line's height (drawing pass)
  // Room below the text band for subscript and above it for superscript, a quarter of the tallest
  // such word.
  int32_t SubExtra = 0, SupExtra = 0;
  // How far words are raised from the band's bottom beside an image aligned to the top or middle.
  int32_t ImageOffset = 0;
  // Width of the blank that ends the line so far. Run takes it off the line's width, so that
  // right-aligned and centred lines are placed by their visible text.
  int32_t BlankWidth = 0;
  bool EndsInBlank = false;
  bool ListItemSeen = false;
  // Set by the word or tag that closes the line. The position returned with it tells whether that
  // item was consumed or waits for the next line.
  bool Ended = false;
};

// Keeps references to the input and output, so both must outlive it. An object serves one Run: the
// tag state and the line number get their starting values at construction alone.
class TRenderer {
public:
  TRenderer(const THTMLRenderInput& in, THTMLRenderOutput& out) : FIn(in), FOut(out), FC(in.Canvas) {}
  bool Run();

private:
  // Height of the font now on the canvas, so the result changes as tags change the font.
  int32_t GhHeight() { return FC->TextHeight("gh"); }
  // The bottom of the text band. The superscript room lies above the band and the subscript room
  // below it: with Top 100, SupExtra 4 and Height 16 the result is 120, whatever SubExtra is.
  int32_t TextBottom(const TLineRun& l) const { return l.Top + l.SupExtra + l.Height; }
  // Tells whether painting is allowed. A check-only run also makes the second pass, with l.Drawing
  // set, for its hit tests; so work both kinds of run need tests l.Drawing, and anything that
  // paints tests this.
  bool Drawing(const TLineRun& l) const { return l.Drawing && !FIn.CheckOnly; }
  // RunLine, Word and Tag return the position to go on from. Returning the position they were
  // given, with Ended set, moves that item to the next line.
  size_t RunLine(size_t pos, TLineRun& l);
  size_t Word(size_t pos, TLineRun& l);
  size_t Tag(size_t pos, TLineRun& l);
  void Image(const TTag& t, TLineRun& l, size_t& pos, size_t tagStart);
  void DrawWord(const String& word, const SIZE& size, TLineRun& l);
  // The counterpart of BrushNow: clNone makes the brush clear, and a clear brush is read back as
  // clNone, so a saved value can be put back without its style.
  void SetBrush(TColor c) {
    if (c == clNone) {
      FC->Brush()->SetStyle(bsClear);
    } else {
      FC->Brush()->SetColor(c);
      FC->Brush()->SetStyle(bsSolid);
    }
  }
  TColor BrushNow() const { return FC->Brush()->Style() == bsClear ? clNone : FC->Brush()->Color(); }
  void SetStyle(TFontStyle s, bool on) {
    TFontStyles st = FC->Font()->Style();
    on ? st.Include(s) : st.Exclude(s);
    FC->Font()->SetStyle(st);
  }
  int32_t Ppi();
  THTMLPicture* FindPicture(const String& src);

  const THTMLRenderInput& FIn;
  THTMLRenderOutput& FOut;
  TCanvas* FC;
  String FText;
  Owned<TFont> FStartFont;
  TColor FStartBrushColor = clWhite;
  TTagState FS;
  int32_t FLine = 0;
  // Kept outside the tag state that is restored for each line, so a hit on a link's first line is
  // still known when its closing tag comes on a later one.
  int32_t FHitLink = -1;  // the link a word or image under the point belongs to
  int32_t FPpi = 0;
};

int32_t TRenderer::Ppi() {
  // Zero means not asked yet. A device that reports no resolution counts as 96, at which sizes
  // stay unscaled.
  if (FPpi == 0) {
    FPpi = GetDeviceCaps(FC->Handle(), LOGPIXELSX);
    if (FPpi <= 0) FPpi = 96;
  }
  return FPpi;
}

// Sources with "://" go to the cache and names without any colon to the container; all others give
// null, as does a missing cache or container. The picture found may be empty, so callers test that
// too.
THTMLPicture* TRenderer::FindPicture(const String& src) {
  if (src.find("://") != npos) {
    if (!FIn.Cache) return nullptr;
    if (THTMLPicture* p = FIn.Cache->LookUpPicture(src)) return p;
    // Every address is loaded once: the picture is filed under its address even when it stays empty,
    // so that repainting does not add a picture per paint.
    THTMLPicture* p = FIn.Cache->NewPicture();
    p->SetAsynch(false);
    p->LoadFromAddress(src);
    return p;
  }
  if (src.find(':') == npos && FIn.Container) return FIn.Container->LookUpPicture(src);
  return nullptr;
}

bool TRenderer::Run() {
  FOut = THTMLRenderOutput();
  FStartFont.reset(New<TFont>());
  FStartFont->Assign(FC->Font());
  FStartBrushColor = FC->Brush()->Color();
  const TBrushStyle startBrushStyle = FC->Brush()->Style();
  // With a clear brush BrushNow gives clNone, and words get no background unless a tag sets one.
  // The colour and style were read first because the end of Run puts them back.
  FC->Brush()->SetStyle(bsClear);

  // The text: "<#" loses its "<" and the first ">" after it goes; line feeds are dropped and carriage
  // returns become line breaks. Entities are decoded per word (in one pass), so that "&lt;" never opens
  // a tag and "&nbsp;" keeps its neighbours together.
  FText = FIn.HTML;
  // Just the first such mark is treated. After the erase p stands at the "#", so the search from
  // there finds the bracket that closed the mark.
  if (size_t p = FText.find("<#"); p != npos) {
    FText.erase(p, 1);
    if (size_t q = FText.find('>', p); q != npos) FText.erase(q, 1);
  }
  {
    String t;
    t.reserve(FText.size());
    for (char ch : FText) {
      // A carriage return with a line feed thus gives one break, not two.
      if (ch == '\n') continue;
      if (ch == '\r')
        t += "<BR>";
      else
        t.push_back(ch);
    }
    FText.swap(t);
  }

  // Taken before any tag changes the font. It is the least height reported, so an empty text still
  // measures one line.
  const int32_t startGh = GhHeight();
  Owned<TFont> lineFont(New<TFont>());
  int32_t y = FIn.R.top;
  size_t pos = 0;
  while (pos < FText.size()) {
    // Measuring pass from the state at the line's start.
    lineFont->Assign(FC->Font());
    const TColor lineBrush = BrushNow();
    const TTagState lineState = FS;
    const int32_t gh = GhHeight();
    TLineRun m;
    m.End = FText.size();
    m.Left = m.X = FIn.R.left;
    m.Top = y;
    // Starting from the font's height keeps a line without words, as between two BR tags, from
    // collapsing to nothing.
    m.Height = gh;
    const size_t end = RunLine(pos, m);
    if (end == pos && !m.DropRest) break;  // nothing could be laid out: stop rather than loop
    // For a line from 10 to 60 that ends in a 4 wide blank the width is 46.
    const int32_t width = std::max(0, m.X - FIn.R.left - m.BlankWidth);
    FOut.XSize = std::max(FOut.XSize, width);

    // Placing.
    int32_t left = FIn.R.left;
    const int32_t room = FIn.R.right - FIn.R.left;
    // FS is here as the measuring pass left it, so a P tag inside the line already aligns that
    // line. This has to happen before FS goes back to lineState. A line wider than the room stays
    // at the left edge; one of 60 centred in 200 moves right by 70. The indent is added after the
    // alignment.
    if (FS.Align == paRight && FIn.R.right - width > left) left = FIn.R.right - width;
    if (FS.Align == paCenter && room > width) left += (room - width) / 2;
    left += FS.Indent;
    const int32_t total = m.Height + FIn.LineSpacing + m.SubExtra + m.SupExtra;

    if (!FIn.MeasureOnly) {
      // Drawing (or hit-testing) pass over the line's source from the same state.
      FC->Font()->Assign(lineFont.get());
      SetBrush(lineBrush);
      FS = lineState;
      TLineRun d;
      d.Drawing = true;
      // The second pass ends where the first one did and makes no wrapping decision of its own.
      d.End = end;
      d.Left = d.X = left;
      d.Top = y;
      d.Height = m.Height;
      d.Total = total;
      d.SubExtra = m.SubExtra;
      d.SupExtra = m.SupExtra;
      RunLine(pos, d);
    }
    y += total;
    FOut.YSize += total;
    ++FLine;
    // A line cut short without word wrap swallows the whole remaining text, later breaks included.
    pos = m.DropRest ? FText.size() : end;
    // Stops when another line of this font height would not fit: with y at 90, gh 16 and the
    // bottom at 100 the next line is not started. The test follows the drawing, so the first line
    // is shown however low the rectangle is. When drawing, YSize and HyperLinks therefore cover
    // just the lines reached.
    if (!FIn.MeasureOnly && y + gh > FIn.R.bottom) break;
  }
  FOut.YSize = std::max(FOut.YSize, startGh);
  FOut.HyperLinks = FS.LinkCount;

  FC->Font()->Assign(FStartFont.get());
  FC->Brush()->SetColor(FStartBrushColor);
  FC->Brush()->SetStyle(startBrushStyle);
  // True when the point is on a link. AnchorVal alone does not tell, as a link may have an empty
  // target; MouseLink covers that case once the link's closing tag is reached.
  return !FOut.AnchorVal.empty() || FOut.MouseLink >= 0;
}

size_t TRenderer::RunLine(size_t pos, TLineRun& l) {
  // ParaBack set at a line's start means that the paragraph was opened on an earlier line, as the
  // P tag fills its own line itself. The fill must come before the words it lies under.
  if (l.Drawing && FS.ParaBack && Drawing(l)) {
    FC->FillRect(RECT{FIn.R.left, l.Top, FIn.R.right, l.Top + l.Total});
  }
  while (pos < l.End && !l.Ended) {
    if (FText[pos] != '<') {
      pos = Word(pos, l);
      continue;
    }
    if (l.End - pos <= 2 && l.End == FText.size()) {  // a "<" with at most one character after it
      pos = l.End;
      break;
    }
    pos = Tag(pos, l);
  }
  return pos;
}

// Takes the text up to the next tag or, with word wrap, through the next blank if that comes
// first. The blank belongs to the word before it: "one two" gives "one " and then "two".
size_t TRenderer::Word(size_t pos, TLineRun& l) {
  size_t stop = FText.find('<', pos);
  if (stop == npos || stop > l.End) stop = l.End;
  if (FIn.WordWrap) {
    const size_t blank = FText.find(' ', pos);
    if (blank != npos && blank < stop) stop = blank + 1;
  }
  const String raw = FText.substr(pos, stop - pos);
  const String word = DecodeHTMLEntities(raw);
  if (!l.Drawing) FOut.StripVal += word;
  // Hidden text is consumed but takes no room in the line.
  if (FS.Hidden || word.empty()) return stop;

  const SIZE size = FC->TextExtent(word);
  l.Height = std::max<int32_t>(l.Height, size.cy);
  // A 16 high subscript word asks for 4 more below the line.
  if (FS.Sub) l.SubExtra = std::max<int32_t>(l.SubExtra, size.cy / 4);
  if (FS.Sup) l.SupExtra = std::max<int32_t>(l.SupExtra, size.cy / 4);
  // Tested on the raw text: a word that ends in an nbsp entity offers no place to break, whatever
  // the entity decodes to.
  const bool endsInBlank = raw.back() == ' ';

  if (!l.Drawing) {
    const int32_t room = FIn.R.right - FIn.R.left;
    const int32_t lineWidth = l.X - l.Left + size.cx;
    // With a room of 200, a word of 60 after 150 does not fit. Two cases are let through all the
    // same: a word as wide as the whole room, which would fit on no later line either, and a word
    // joined to what precedes it, such as "bar" in bold right after "foo". EndsInBlank is false on
    // a fresh line, so its first word is always placed and the layout advances.
    const bool fits = lineWidth < room || size.cx >= room || !l.EndsInBlank;
    if (!fits && FIn.WordWrap) {
      l.Ended = true;  // the word waits for the next line
      return pos;
    }
    if (!fits) {
      // Without word wrap this word still belongs to the line, so that drawing can shorten it with
      // an ellipsis; what follows it is dropped.
      l.DropRest = true;
      l.Ended = true;
    }
  } else {
    DrawWord(word, size, l);
  }
  l.X += size.cx;
  l.EndsInBlank = endsInBlank;
  l.BlankWidth = endsInBlank ? FC->TextWidth(" ") : 0;
  return stop;
}

void TRenderer::DrawWord(const String& word, const SIZE& size, TLineRun& l) {
  // Words share a bottom edge, so different font sizes in a line stand on one level. With Top 100,
  // SupExtra 4, SubExtra 4 and Height 16 plain text ends at 120, superscript at 116 and subscript
  // at 124.
  int32_t bottom = TextBottom(l) - l.ImageOffset;
  if (FS.Sup) bottom -= l.SupExtra;
  if (FS.Sub) bottom += l.SubExtra;

  // The hit test: the word's box within the line's text band.
  if (FS.InLink && FIn.XPos >= l.X && FIn.XPos < l.X + size.cx) {
    const int32_t bandBottom = TextBottom(l) - l.ImageOffset;
    if (FIn.YPos >= bandBottom - GhHeight() && FIn.YPos < bandBottom) {
      FOut.AnchorVal = FS.LinkTarget;
      // Just noted here: MouseLink and HoverRect are set when the closing tag gives the link's
      // full extent.
      FHitLink = FS.LinkCount;
    }
  }
  if (FS.InLink && FS.LinkCount == FIn.FocusLink) FOut.FocusAnchor = FS.LinkTarget;
  // The hit test and the focused link's target above are also needed by a check-only run;
  // everything below paints.
  if (!Drawing(l)) return;
  if (!FIn.WordWrap && l.X >= FIn.R.right) return;  // past an ellipsis: nothing more shows

  HDC dc = FC->Handle();
  // DT_BOTTOM works together with DT_SINGLELINE alone, and DT_NOPREFIX keeps an ampersand in the
  // text from underlining the next letter.
  UINT flags = DT_SINGLELINE | DT_BOTTOM | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX;
  if (!FIn.WordWrap) flags |= DT_END_ELLIPSIS;
  // A word that starts beyond the right edge gets an empty rectangle instead of an inverted one.
  const int32_t right = std::max(l.X, FIn.R.right);
  // A background of its own (a font's, a highlight's, a hovered link's) goes behind the word; the
  // paragraph's lies under the whole line already.
  const TColor back = BrushNow();
  if (back != clNone && !(FS.ParaBack && back == FS.ParaColor))
    FC->FillRect(RECT{l.X, bottom - size.cy, std::min(l.X + size.cx, right), bottom});
  // The shadow goes down first so that the word lies over it. The font's colour is put back
  // afterwards and selected again by the TextExtent call that follows.
  if (FS.Shadow) {
    const TColor keep = FC->Font()->Color();
    FC->Font()->SetColor(FIn.ShadowColor);
    FC->TextExtent(word);  // selects the font with its colour
    SetBkMode(dc, TRANSPARENT);
    RECT r{l.X + FIn.ShadowOffset, l.Top, right + FIn.ShadowOffset, bottom + FIn.ShadowOffset};
    ::DrawText(dc, word.data(), static_cast<int>(word.size()), &r, flags);
    FC->Font()->SetColor(keep);
  }
  FC->TextExtent(word);
  SetBkMode(dc, TRANSPARENT);
  if (FS.Rotation != 0) {
    // Rotated text: the canvas font turned about the top-left corner of the word's upright cell. The
    // layout keeps the upright extent.
    LOGFONT lf{};
    GetObject(FC->Font()->Handle(), sizeof lf, &lf);
    // GDI takes both angles in tenths of a degree, the unit Rotation is kept in: 45 degrees arrive
    // as 450.
    lf.lfEscapement = lf.lfOrientation = FS.Rotation;
    HFONT rotated = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, rotated);
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    ExtTextOut(dc, l.X, bottom - size.cy, 0, nullptr, word.data(), static_cast<UINT>(word.size()), nullptr);
    SetTextAlign(dc, align);
    // The old font goes back before the deletion, because GDI objects must not be deleted while
    // selected into a device context.
    SelectObject(dc, old);
    DeleteObject(rotated);
  } else {
    RECT r{l.X, l.Top, right, bottom};
    ::DrawText(dc, word.data(), static_cast<int>(word.size()), &r, flags);
  }

  if (FS.Error) {
    // A red zig-zag under the word, its phase taken from x so that neighbouring words join.
    std::vector<POINT> pts;
    const int32_t last = l.X + size.cx;
    // Starting on an even x makes x % 4 alternate between zero and not zero. From l.X 11 the
    // points lie at 10, 12 and 14, with heights bottom + 1, bottom - 1 and bottom + 1.
    for (int32_t x = l.X & ~1; x <= last && pts.size() < 100000; x += 2)
      pts.push_back(POINT{x, (x % 4 == 0) ? bottom - 1 : bottom + 1});
    if (pts.size() >= 2) {
      FC->Pen()->SetColor(clRed);
      FC->Pen()->SetWidth(1);
      FC->Pen()->SetStyle(psSolid);
      FC->Polyline(pts);
    }
  }
}

// Acts on the tag at pos by its first letters and returns the position after it; unknown tags are
// skipped. Both passes come through here: whatever changes sizes or state must run in both, while
// painting waits for drawing. A tag without a closing bracket reaches to the end of the text.
size_t TRenderer::Tag(size_t pos, TLineRun& l) {
  TTag t;
  const size_t gt = FText.find('>', pos);
  const size_t next = gt == npos ? FText.size() : gt + 1;
  t.Text = FText.substr(pos, next - pos);
  t.Upper = UpperCase(t.Text);
  t.Closing = t.Text.size() > 1 && t.Text[1] == '/';
  const char a = t.At(0), b = t.At(1);
  const bool drawing = Drawing(l);
  // When set, the font tag's colours, the URL colour and the body's background are left out.
  const bool selected = FIn.Selected;
  auto endLine = [&] {
    l.Ended = true;
    return next;
  };

  if (!t.Closing) {
    switch (a) {
      case 'A': {
        ++FS.LinkCount;
        FS.InLink = true;
        // The first quoted text in the tag becomes the target, whichever attribute carries it.
        // Clearing it first keeps a tag without quotes from inheriting the previous link's target.
        FS.LinkTarget.clear();
        if (size_t q1 = t.Text.find('"'); q1 != npos)
          if (size_t q2 = t.Text.find('"', q1 + 1); q2 != npos)
            FS.LinkTarget = DecodeHTMLEntities(t.Text.substr(q1 + 1, q2 - q1 - 1));
        FS.LinkStartX = l.X;
        FS.LinkStartY = l.Top;
        FS.LinkStartLine = FLine;
        // Without HoverStyle all links are styled; with it just the one whose number is HoverLink.
        const bool styled = !(FIn.HoverStyle && FS.LinkCount != FIn.HoverLink);
        FS.LinkBrushKept = FS.LinkFontKept = false;
        if (drawing && styled) {
          SetStyle(fsUnderline, true);
          if (FIn.HoverColor != clNone) {
            FS.LinkBrush = BrushNow();
            FS.LinkBrushKept = true;
            SetBrush(FIn.HoverColor);
          }
          if (FIn.HoverFontColor != clNone) {
            FS.LinkFont = FC->Font()->Color();
            FS.LinkFontKept = true;
            FC->Font()->SetColor(FIn.HoverFontColor);
          }
        }
        // The URL colour gives way to the hover font colour on the hovered link under HoverStyle.
        if (!selected && !(FIn.HoverStyle && FS.LinkCount == FIn.HoverLink && FIn.HoverFontColor != clNone))
          FC->Font()->SetColor(FIn.URLColor);
        break;
      }
      case 'B':
        if (b == '>') {
          SetStyle(fsBold, true);
        } else if (b == 'L') {
          // Without Blink the text takes the colour of the starting brush and so vanishes on a
          // background of that colour, while keeping its room. A caller blinks it by changing
          // Blink from paint to paint.
          if (!FIn.Blink) FC->Font()->SetColor(FStartBrushColor);
        } else if (b == 'O') {
          if (drawing && !selected) {
            String v;
            // Limiting the area to 4096 by 4096 bounds the number of tiles, even for a picture one
            // pixel wide.
            const RECT area{FIn.R.left, FIn.R.top, std::min(FIn.R.right, FIn.R.left + 4096),
                            std::min(FIn.R.bottom, FIn.R.top + 4096)};
            if (t.Value("BACKGROUND", v)) {
              THTMLPicture* p = FindPicture(v);
              // The size tests are essential: a width or height of zero would keep the tiling
              // loops from ever advancing.
              if (p && !p->Empty() && p->GetFullWidth() > 0 && p->GetFullHeight() > 0) {
                HDC dc = FC->Handle();
                const int saved = SaveDC(dc);
                // The last tiles of a row or column may reach past the rectangle, so they are
                // clipped; RestoreDC takes the clipping off again.
                IntersectClipRect(dc, FIn.R.left, FIn.R.top, FIn.R.right, FIn.R.bottom);
                for (int32_t ty = area.top; ty < area.bottom; ty += p->GetFullHeight())
                  for (int32_t tx = area.left; tx < area.right; tx += p->GetFullWidth())
                    p->Draw(FC, RECT{tx, ty, tx + p->GetFullWidth(), ty + p->GetFullHeight()});
                RestoreDC(dc, saved);
              }
            }
            if (t.Value("BGCOLOR", v, true)) {
              const TColor from = HTMLColor(v);
              String to, dir;
              const TColor keep = BrushNow();
              const RECT fill{area.left - 2, area.top, area.right, area.bottom};
              if (t.Value("BGCOLORTO", to, true)) {
                // The gradient runs from left to right when DIR is absent or "H", and from top to
                // bottom for any other value.
                const bool horizontal = !t.Value("DIR", dir, true) || dir == "H";
                FillGradientBands(FC, from, HTMLColor(to), horizontal, fill, 64);
              } else {
                SetBrush(from);
                FC->FillRect(fill);
              }
              // Puts back the brush from before the fill, or the words that follow would be drawn
              // on boxes of the body's colour.
              SetBrush(keep);
            }
          }
        } else if (b == 'R') {
          if (!l.Drawing) FOut.StripVal += "\r";
          return endLine();
        }
        break;
      case 'E':
        FS.Error = true;
        break;
      case 'F': {
        String v;
        if (t.Value("FACE", v) && !v.empty()) FC->Font()->SetName(v);
        if (!selected && t.Value(" COLOR", v, true)) FC->Font()->SetColor(HTMLColor(v));
        if (drawing && !selected && t.Value("BGCOLOR", v, true)) {
          FS.FontBrush = BrushNow();
          SetBrush(HTMLColor(v));
        }
        // Read by hand instead of through Number so that a size without quotes works as well.
        if (size_t p = t.Find("SIZE"); p != npos) {
          size_t eq = t.Upper.find('=', p);
          if (eq != npos) {
            ++eq;
            while (eq < t.Upper.size() && (t.Upper[eq] == ' ' || t.Upper[eq] == '"')) ++eq;
            int32_t n = 0;
            if (ReadNumber(t.Upper, eq, n)) {
              static const int32_t points[] = {8, 10, 12, 14, 16};
              // Sizes 1 to 5 are steps in the table and others are points: 3 gives 12 points, 20
              // gives 20, 500 is held to 144, and 0 or a negative number becomes 1.
              const int32_t pt = (n >= 1 && n <= 5) ? points[n - 1] : std::clamp(n, 1, kMaxPoints);
              FC->Font()->SetSize(pt);
            }
          }
        }
        break;
      }
      case 'H':
        if (b == 'I') {
          if (drawing) {
            FS.HiFont = FC->Font()->Color();
            FS.HiBrush = BrushNow();
            SetBrush(clHighlight);
            FC->Font()->SetColor(clHighlightText);
          }
        } else if (b == 'R') {
          if (drawing) {
            // The rule lies at the bottom of the line, where the next one begins. Total is known
            // in the drawing pass alone.
            const int32_t yLine = l.Top + l.Total;
            FC->Pen()->SetColor(clBlack);
            FC->Pen()->SetStyle(psSolid);
            FC->Pen()->SetWidth(1);
            FC->MoveTo(FIn.R.left, yLine);
            FC->LineTo(FIn.R.right, yLine);
          }
          if (!l.Drawing) FOut.StripVal += "\r";
          return endLine();
        }
        break;
      case 'I':
        if (b == '>') {
          SetStyle(fsItalic, true);
        } else if (b == 'N') {
          int32_t v = 0;
          // X counts from the rectangle's left edge, not from the current position, and moves to
          // the right only. With the edge at 10 an X of 50 leads to 60, and has no effect once the
          // line has passed that point.
          if (t.Number("X", v) && FIn.R.left + v > l.X) l.X = FIn.R.left + v;
        } else if (b == 'M') {
          // Image sets p back to the tag's start when the picture has to wait for the next line.
          size_t p = next;
          Image(t, l, p, pos);
          return p;
        }
        break;
      case 'L': {
        if (l.ListItemSeen) {
          l.Ended = true;  // a second list item starts the next line
          return pos;
        }
        l.ListItemSeen = true;
        // 12 for each list level, and another 12 below for the bullet: at level 2 the item's text
        // starts 36 further right.
        l.X += 12 * std::min(FS.ListLevel, 1000);
        if (drawing && !FS.Hidden) {
          Owned<TFont> keep(New<TFont>());
          keep->Assign(FC->Font());
          FC->Font()->SetName("Symbol");
          // Odd levels get a bullet, even ones a small "o".
          const String bullet = (FS.ListLevel % 2 == 1) ? "\xE2\x80\xA2" : "o";
          FC->TextExtent(bullet);
          SetBkMode(FC->Handle(), TRANSPARENT);
          RECT r{l.X, l.Top, l.X + 12, TextBottom(l) - l.ImageOffset};
          ::DrawText(FC->Handle(), bullet.data(), static_cast<int>(bullet.size()), &r,
                     DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX | DT_NOCLIP);
          FC->Font()->Assign(keep.get());
        }
        l.X += 12;
        break;
      }
      case 'P': {
        String v;
        // Align and Indent outlast the closing tag, until another P tag changes them.
        if (t.Value("ALIGN", v, true)) {
          if (v.find("RIGHT") != npos) FS.Align = paRight;
          if (v.find("LEFT") != npos) FS.Align = paLeft;
          if (v.find("CENTER") != npos) FS.Align = paCenter;
        }
        int32_t indent = 0;
        if (t.Number("INDENT", indent)) FS.Indent = indent;
        if (drawing && t.Value("BGCOLOR", v, true)) {
          const TColor from = HTMLColor(v);
          FS.ParaBrush = BrushNow();
          // Lets DrawWord recognise the paragraph's own colour and leave it out behind words,
          // which would otherwise cover the gradient with plain boxes.
          FS.ParaColor = from;
          String to;
          if (t.Value("BGCOLORTO", to, true)) {
            FillGradientBands(FC, from, HTMLColor(to), true,
                              RECT{FIn.R.left, l.Top, FIn.R.right, l.Top + l.Total + 2}, 64);
            // The gradient covers this line; RunLine fills the paragraph's later lines with the
            // starting colour through this brush.
            SetBrush(from);
          } else {
            SetBrush(from);
            FC->FillRect(RECT{FIn.R.left, l.Top, FIn.R.right, l.Top + l.Total});
          }
          FS.ParaBack = true;
        }
        break;
      }
      case 'R': {
        int32_t degrees = 0;
        // Whole turns are dropped and the sign is kept: 405 gives 450 tenths, and -90 gives -900.
        if (t.Number("A", degrees)) FS.Rotation = (degrees % 360) * 10;
        break;
      }
      case 'S':
        // SUB and SUP are compared in full since they share their first two letters; the single
        // closing case for both clears both flags.
        if (t.Upper.rfind("<SUB>", 0) == 0) {
          FS.Sub = true;
        } else if (t.Upper.rfind("<SUP>", 0) == 0) {
          FS.Sup = true;
        } else if (b == 'H') {
          FS.Shadow = true;
        } else if (b == '>') {
          SetStyle(fsStrikeOut, true);
        }
        break;
      case 'U':
        if (b == '>') {
          SetStyle(fsUnderline, true);
        } else {
          // Any other U tag opens a list level and ends the line, so the first item starts on a
          // line of its own.
          FS.ListLevel = std::min(FS.ListLevel + 1, 1000);
          return endLine();
        }
        break;
      case 'Z':
        // Words and bullets stay hidden until the closing tag; other tags in between still take
        // effect.
        FS.Hidden = true;
        break;
      default:
        break;
    }
    return next;
  }

  switch (a) {
    case 'A': {
      // The same test as at the opening tag, so the underline and colours are taken back just
      // where they were set.
      const bool styled = !(FIn.HoverStyle && FS.LinkCount != FIn.HoverLink);
      if (styled && drawing) {
        SetStyle(fsUnderline, false);
        if (FS.LinkBrushKept) SetBrush(FS.LinkBrush);
        if (FS.LinkFontKept) FC->Font()->SetColor(FS.LinkFont);
      }
      if (!selected) FC->Font()->SetColor(FStartFont->Color());
      if (FS.InLink && l.Drawing) {
        const int32_t bottom = l.Top + l.Total;
        // A link that began on an earlier line gets a rectangle from that line's top to this
        // line's bottom, starting at this line's left, as its own start no longer bounds it on
        // this line.
        const RECT r{FS.LinkStartLine == FLine ? FS.LinkStartX : l.Left, FS.LinkStartY, l.X, bottom};
        if (FHitLink == FS.LinkCount) {
          FOut.HoverRect = r;
          FOut.MouseLink = FS.LinkCount;
        }
        if (FS.LinkCount == FIn.FocusLink && drawing) {
          RECT f = r;
          InflateRect(&f, 1, 1);
          FC->DrawFocusRect(f);
        }
      }
      FS.InLink = false;
      break;
    }
    case 'B':
      if (b == '>')
        SetStyle(fsBold, false);
      else
        FC->Font()->SetColor(FStartFont->Color());
      break;
    case 'E':
      FS.Error = false;
      break;
    case 'F':
      // Returns to the font from the start of Run, whatever font tags were open before.
      FC->Font()->SetName(FStartFont->Name());
      FC->Font()->SetSize(FStartFont->Size());
      if (drawing && !selected) {
        FC->Font()->SetColor(FStartFont->Color());
        SetBrush(FS.FontBrush);
      }
      break;
    case 'H':
      if (drawing) {
        // HiFont is clNone when no highlight was opened in a drawing pass; the starting colour
        // then serves.
        FC->Font()->SetColor(FS.HiFont == clNone ? FStartFont->Color() : FS.HiFont);
        SetBrush(FS.HiBrush);
      }
      break;
    case 'I':
      SetStyle(fsItalic, false);
      break;
    case 'L':
      return endLine();
    case 'P':
      if (drawing) SetBrush(FS.ParaBrush);
      FS.ParaBack = false;
      return endLine();
    case 'R':
      FS.Rotation = 0;
      break;
    case 'S':
      if (b == 'U') {
        FS.Sub = FS.Sup = false;
      } else if (b == 'H') {
        FS.Shadow = false;
      } else {
        SetStyle(fsStrikeOut, false);
      }
      break;
    case 'U':
      if (b == '>') {
        SetStyle(fsUnderline, false);
      } else if (FS.ListLevel > 0) {
        --FS.ListLevel;
      } else {
        SetStyle(fsUnderline, false);
      }
      break;
    case 'Z':
      FS.Hidden = false;
      break;
    default:
      break;
  }
  return next;
}

// Measuring decides here whether the image wraps and how high the line becomes; drawing hit-tests
// and paints it. pos comes in behind the tag and is set back to tagStart when the image must wait.
void TRenderer::Image(const TTag& t, TLineRun& l, size_t& pos, size_t tagStart) {
  String src;
  t.Value("SRC", src);
  int32_t reqW = 0, reqH = 0;
  t.Number("WIDTH", reqW);
  t.Number("HEIGHT", reqH);
  reqW = std::clamp(reqW, 0, kMaxPictureSide);
  reqH = std::clamp(reqH, 0, kMaxPictureSide);
  // The requested size counts only when both sides are given; a negative number was clamped to 0
  // and reads as not given.
  const bool stretched = reqW >= 1 && reqH >= 1;

  // What a source shows and the room it takes.
  struct TSource {
    // At most one of Picture, Index and Icon is set. A source that cannot be resolved keeps W and
    // H at 0 and takes no room.
    THTMLPicture* Picture = nullptr;
    int32_t Index = -1;
    // Shared because sources are copied, as when the ALT source replaces the first.
    std::shared_ptr<TPngImage> Icon;  // a desktop icon, drawn in the W x H box
    int32_t W = 0, H = 0;
  };
  auto resolve = [&](const String& s) {
    TSource r;
    const String upper = UpperCase(s);
    if (upper.rfind("IDX:", 0) == 0) {
      int32_t idx = -1;
      if (FIn.Images && ReadNumber(s, 4, idx) && idx >= 0 && idx < FIn.Images->Count()) {
        r.Index = idx;
        // Sizes are meant for 96 dots per inch: at 144 an image 16 wide takes 24.
        r.W = MulDiv(FIn.Images->Width(), Ppi(), 96);
        r.H = MulDiv(FIn.Images->Height(), Ppi(), 96);
      }
      return r;
    }
    if (upper.rfind("SSYS:", 0) == 0 || upper.rfind("LSYS:", 0) == 0) {
      // The desktop's icon for the name's kind, small (16) or large (32), scaled to the device.
      int32_t side = MulDiv(upper[0] == 'S' ? 16 : 32, Ppi(), 96);
      // The range test keeps zero, negative and huge factors away from lround. A small icon of 24
      // at 144 dots per inch becomes 48 with a factor of 2.
      if (FIn.ScaleImages && FIn.ResFactor > 0 && FIn.ResFactor < 64)
        side = std::clamp(static_cast<int32_t>(std::lround(side * FIn.ResFactor)), 1, kMaxPictureSide);
      std::unique_ptr<TPngImage> icon = htmlabel_detail::LoadSystemIcon(s.substr(5), side);
      if (icon) {
        r.Icon = std::move(icon);
        r.W = r.H = side;
      }
      return r;
    }
    r.Picture = FindPicture(s);
    if (r.Picture && !r.Picture->Empty()) {
      r.W = MulDiv(stretched ? reqW : r.Picture->GetFullWidth(), Ppi(), 96);
      r.H = MulDiv(stretched ? reqH : r.Picture->GetFullHeight(), Ppi(), 96);
    } else {
      r.Picture = nullptr;
    }
    return r;
  };
  TSource img = resolve(src);

  if (!l.Drawing) {
    const int32_t room = FIn.R.right - FIn.R.left;
    // Moved on only if it would fit a line of its own and something stands before it; otherwise it
    // overflows here, since waiting would gain nothing. With a room of 200, an image of 80 after
    // 150 moves to the next line.
    if (l.X - l.Left + img.W > room && img.W < room && l.X > l.Left) {
      l.Ended = true;  // too wide for the rest of the line: it starts the next one
      pos = tagStart;
      return;
    }
  }
  String align;
  if (t.Find("ALIGN") != npos) {
    const int32_t gh = GhHeight();
    if (t.Upper.find("\"TOP") != npos)
      l.ImageOffset = std::max(0, l.Height - gh);
    else if (t.Upper.find("\"MIDDLE") != npos)
      l.ImageOffset = std::max(0, l.Height - gh) / 2;
  }
  l.Height = std::max(l.Height, img.H);

  if (l.Drawing) {
    // The image stands on the bottom of the text band; ImageOffset moves the words, not the image.
    const int32_t top = TextBottom(l) - img.H;
    const bool onImage = FIn.XPos >= l.X && FIn.XPos < l.X + img.W && FIn.YPos >= top && FIn.YPos < top + img.H;
    if (onImage && FS.InLink) {
      FOut.AnchorVal = FS.LinkTarget;
      FHitLink = FS.LinkCount;
      String alt;
      if (t.Value("ALT", alt)) {
        // Inside a link, ALT names a second source shown while the point is on the image. Just the
        // picture is exchanged: W and H stay, so the line keeps the layout it was measured with.
        TSource other = resolve(alt);
        if (other.Picture || other.Index >= 0 || other.Icon)
          img.Picture = other.Picture, img.Index = other.Index, img.Icon = other.Icon;
      }
    }
    if (Drawing(l)) {
      if (img.Index >= 0) {
        FIn.Images->Draw(FC, l.X, top, img.Index);
      } else if (img.Icon) {
        img.Icon->Draw(FC, RECT{l.X, top, l.X + img.W, top + img.H});
      } else if (img.Picture) {
        if (stretched) {
          // The picture belongs to the cache or the container and may be drawn elsewhere too, so
          // its stretch setting is put back.
          const bool keep = img.Picture->Stretch();
          img.Picture->SetStretch(true);
          img.Picture->Draw(FC, RECT{l.X, top, l.X + img.W, top + img.H});
          img.Picture->SetStretch(keep);
        } else {
          const int32_t x = l.X + img.Picture->FrameXPos(), y = top + img.Picture->FrameYPos();
          img.Picture->Draw(FC, RECT{x, y, x + img.Picture->Width(), y + img.Picture->Height()});
        }
      }
    }
  }
  l.X += img.W;
  // An image offers no place to break, so a word directly after it stays beside it, and it leaves
  // no trailing blank to take off the width.
  l.EndsInBlank = false;
  l.BlankWidth = 0;
}

}  // namespace

// Without a canvas the output is still reset, so the caller does not read results of an earlier
// call.
bool RenderHTML(const THTMLRenderInput& in, THTMLRenderOutput& out) {
  if (!in.Canvas) {
    out = THTMLRenderOutput();
    return false;
  }
  TRenderer r(in, out);
  return r.Run();
}

// Replaced text is not looked at again, so "&amp;lt;" gives "&lt;" and no bracket. Unknown names
// and a lone ampersand stay as written.
String DecodeHTMLEntities(const String& text) {
  if (text.find('&') == npos) return text;
  String out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      bool matched = false;
      for (const TEntity& e : kEntities) {
        const size_t n = std::strlen(e.Name);
        // The semicolon is checked first, which also proves that the whole name lies inside the
        // text before its letters are compared.
        if (i + n + 1 < text.size() + 0 && text[i + 1 + n] == ';') {
          bool same = true;
          for (size_t k = 0; k < n && same; ++k) same = Lower(text[i + 1 + k]) == e.Name[k];
          if (same) {
            out += e.Text;
            // The name plus its ampersand and semicolon: 4 characters for lt.
            i += n + 2;
            matched = true;
            break;
          }
        }
      }
      if (matched) continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

// One pass over the text for each step, so that a long text with many line breaks or hidden parts costs
// time in proportion to its length.
String HTMLToPlainText(const String& html) {
  // "<BR>" and "<HR>" in any case become line breaks.
  String s;
  s.reserve(html.size());
  for (size_t i = 0; i < html.size();) {
    // Just the exact four-character form becomes a line break; one with a blank or a slash is
    // removed by the last step like any other tag.
    if (html[i] == '<' && i + 3 < html.size() && html[i + 3] == '>') {
      const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(html[i + 1])));
      const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(html[i + 2])));
      if ((a == 'B' && b == 'R') || (a == 'H' && b == 'R')) {
        s += "\r\n";
        i += 4;
        continue;
      }
    }
    s.push_back(html[i++]);
  }
  // Hidden text: each "<Z>" with its "</Z>" as written (either case), the first such pair first; a "<Z>"
  // without its end leaves the rest as it is.
  for (const char* open : {"<Z>", "<z>"}) {
    // This has to come before the tags are removed, or the marks would be gone and the hidden text
    // left in.
    const String close = open[1] == 'Z' ? "</Z>" : "</z>";
    String kept;
    kept.reserve(s.size());
    size_t from = 0;
    for (size_t p; (p = s.find(open, from)) != npos;) {
      const size_t q = s.find(close, p);
      if (q == npos) break;
      kept.append(s, from, p - from);
      from = q + close.size();
    }
    kept.append(s, from, npos);
    s.swap(kept);
  }
  String out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      // The remaining tags are cut out here. One that is not closed drops the rest of the text;
      // entities are left undecoded.
      const size_t q = s.find('>', i);
      if (q == npos) break;
      i = q;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

// Band i has the starting colour plus i / n of the difference, so the end colour is approached but
// not reached: a channel from 0 to 255 in 64 bands ends at 251. The canvas pen and brush come back
// as they were.
void FillGradientBands(TCanvas* canvas, TColor fromColor, TColor toColor, bool horizontal, const RECT& rect,
                       int32_t steps) {
  const int32_t n = std::max(1, steps);
  // System colours are resolved first, as an index has no channels to blend.
  const COLORREF f = ColorToRGB(fromColor), t = ColorToRGB(toColor);
  const int32_t fr = GetRValue(f), fg = GetGValue(f), fb = GetBValue(f);
  const int32_t dr = GetRValue(t) - fr, dg = GetGValue(t) - fg, db = GetBValue(t) - fb;
  const int32_t extent = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
  if (extent <= 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
  const TColor penColor = canvas->Pen()->Color();
  const TPenStyle penStyle = canvas->Pen()->Style();
  const int32_t penWidth = canvas->Pen()->Width();
  const TColor brushColor = canvas->Brush()->Color();
  const TBrushStyle brushStyle = canvas->Brush()->Style();
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Brush()->SetStyle(bsSolid);
  // The extra pixel makes neighbouring bands overlap, so rounding leaves no gaps: an extent of 100
  // in 64 bands gives bands 2 wide, starting at 0, 2, 3 and so on. The min below keeps the last
  // ones inside the rectangle.
  const int32_t bandSize = extent / n + 1;
  for (int32_t i = 0; i < n; ++i) {
    const TColor c = RGB(fr + static_cast<int32_t>(Round(double(i) * dr / n)), fg + static_cast<int32_t>(Round(double(i) * dg / n)),
                         fb + static_cast<int32_t>(Round(double(i) * db / n)));
    canvas->Pen()->SetColor(c);
    canvas->Brush()->SetColor(c);
    const int32_t start = static_cast<int32_t>(Round(double(i) * extent / n));
    if (horizontal) {
      const int32_t x = rect.left + start;
      canvas->Rectangle(x, rect.top, std::min(x + bandSize, static_cast<int32_t>(rect.right)), rect.bottom);
    } else {
      const int32_t y = rect.top + start;
      canvas->Rectangle(rect.left, y, rect.right, std::min(y + bandSize, static_cast<int32_t>(rect.bottom)));
    }
  }
  canvas->Pen()->SetColor(penColor);
  canvas->Pen()->SetStyle(penStyle);
  canvas->Pen()->SetWidth(penWidth);
  canvas->Brush()->SetColor(brushColor);
  canvas->Brush()->SetStyle(brushStyle);
}

// Takes "#" with six hexadecimal digits, or a name from the table in any case: "#FF8000" gives
// 255, 128, 0. Too few digits, a wrong digit or an unknown name give black; characters after the
// sixth digit are ignored.
TColor HTMLColor(const String& value) {
  if (!value.empty() && value[0] == '#') {
    if (value.size() < 7) return clBlack;
    int v[6];
    for (int k = 0; k < 6; ++k) {
      v[k] = HexDigit(value[1 + k]);
      if (v[k] < 0) return clBlack;
    }
    return RGB(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
  }
  String lower(value);
  for (char& ch : lower) ch = Lower(ch);
  for (const TNamedColor& c : kColors)
    if (lower == c.Name) return c.Color;
  return clBlack;
}
