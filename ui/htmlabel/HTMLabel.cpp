/*
 * Shows a string of HTML on a label without a window of its own and turns mouse movement and
 * presses over its links into repaints, events and opened targets. Painting, hit-testing and
 * vertical alignment all go through RenderText, which lays the whole text out again over the
 * shared canvas, so the caller first assigns the label's font to that canvas. IsAnchorAt leaves
 * the index of the link it found in FHoverLink, and the next Paint reads it to style that link.
 * The opener of targets belongs to the unit rather than to a label, and it exists only between the
 * unit's start and finish functions.
 */
#include "ui/htmlabel/HTMLabel.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

// The defaults of the label's own properties repeat the initial values of its fields in the class.
// Change both together, or the published default and the state of a new label disagree.
RTL_PUBLISHED(THTMLabel) {
  prop("AnchorHint", &THTMLabel::AnchorHint, &THTMLabel::SetAnchorHint).Default(false);
  prop("AutoSizing", &THTMLabel::AutoSizing, &THTMLabel::SetAutoSizing).Default(false);
  prop("AutoSizeType", &THTMLabel::AutoSizeType, &THTMLabel::SetAutoSizeType).Default(asVertical);
  prop("BevelInner", &THTMLabel::BevelInner, &THTMLabel::SetBevelInner).Default(bvNone);
  prop("BevelOuter", &THTMLabel::BevelOuter, &THTMLabel::SetBevelOuter).Default(bvNone);
  prop("BevelWidth", &THTMLabel::BevelWidth, &THTMLabel::SetBevelWidth).Default(1);
  prop("BorderStyle", &THTMLabel::BorderStyle, &THTMLabel::SetBorderStyle).Default(bsNone);
  prop("BorderWidth", &THTMLabel::BorderWidth, &THTMLabel::SetBorderWidth).Default(0);
  prop("ColorTo", &THTMLabel::ColorTo, &THTMLabel::SetColorTo).Default(clNone);
  prop("Ellipsis", &THTMLabel::Ellipsis, &THTMLabel::SetEllipsis).Default(false);
  prop("GradientType", &THTMLabel::GradientType, &THTMLabel::SetGradientType).Default(gtFullHorizontal);
  prop("HintShowFull", &THTMLabel::HintShowFull, &THTMLabel::SetHintShowFull).Default(false);
  prop("Hover", &THTMLabel::Hover, &THTMLabel::SetHover).Default(false);
  prop("HoverColor", &THTMLabel::HoverColor, &THTMLabel::SetHoverColor).Default(clNone);
  prop("HoverFontColor", &THTMLabel::HoverFontColor, &THTMLabel::SetHoverFontColor).Default(clNone);
  prop("HTMLHint", &THTMLabel::HTMLHint, &THTMLabel::SetHTMLHint).Default(false);
  prop("HTMLText", &THTMLabel::HTMLText, &THTMLabel::SetHTMLText);
  prop("Images", &THTMLabel::Images, &THTMLabel::SetImages);
  prop("LineWidth", &THTMLabel::LineWidth, &THTMLabel::SetLineWidth).Default(0);
  prop("PictureContainer", &THTMLabel::PictureContainer, &THTMLabel::SetPictureContainer);
  prop("ShadowColor", &THTMLabel::ShadowColor, &THTMLabel::SetShadowColor).Default(clGray);
  prop("ShadowOffset", &THTMLabel::ShadowOffset, &THTMLabel::SetShadowOffset).Default(2);
  prop("URLColor", &THTMLabel::URLColor, &THTMLabel::SetURLColor).Default(clBlue);
  prop("VAlignment", &THTMLabel::VAlignment, &THTMLabel::SetVAlignment).Default(tvaTop);
  event("OnAnchorClick", &THTMLabel::OnAnchorClick, &THTMLabel::OnAnchorClick);
  event("OnAnchorEnter", &THTMLabel::OnAnchorEnter, &THTMLabel::OnAnchorEnter);
  event("OnAnchorExit", &THTMLabel::OnAnchorExit, &THTMLabel::OnAnchorExit);
  event("OnAnchorHint", &THTMLabel::OnAnchorHint, &THTMLabel::OnAnchorHint);
  // The platform's settings the label offers.
  prop("BiDiMode", &THTMLabel::BiDiMode, &THTMLabel::SetBiDiMode).Stored(&THTMLabel::IsBiDiModeStored);
  prop("ParentBiDiMode", &THTMLabel::ParentBiDiMode, &THTMLabel::SetParentBiDiMode).Default(true);
  prop("DragKind", &THTMLabel::DragKind, &THTMLabel::SetDragKind).Default(dkDrag);
  event("OnMouseEnter", &THTMLabel::OnMouseEnter, &THTMLabel::OnMouseEnter);
  event("OnMouseLeave", &THTMLabel::OnMouseLeave, &THTMLabel::OnMouseLeave);
}

RTL_MESSAGE(THTMLabel, CM_MOUSEENTER, CMMouseEnter);
RTL_MESSAGE(THTMLabel, CM_MOUSELEAVE, CMMouseLeave);
RTL_MESSAGE(THTMLabel, CM_HINTSHOW, CMHintShow);
RTL_MESSAGE(THTMLabel, WM_MBUTTONDOWN, WMMButtonDown);

// ---- opening targets --------------------------------------------------------------------------------

namespace {

// The unit's state: the opener of link targets.
TUnitState<TURLOpener> OpenerState;

// Valid only after StartHTMLabel has created the state and before FinishHTMLabel frees it.
TURLOpener& Opener() { return *OpenerState; }

void StartHTMLabel() { OpenerState.Create([](const String& url) { ShellOpenURL(url); }); }
void FinishHTMLabel() { OpenerState.Free(); }

// The full path of a program found on PATH, or "".
String FindOnPath(const char* program) {
  // An unset PATH falls back to three usual directories. Empty entries are skipped, so the current
  // directory is not searched through them. With "/a:/b" (size 5) start goes 0, 3, 6, and 6 ends
  // the loop after the last entry.
  const char* path = std::getenv("PATH");
  String dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == String::npos) colon = dirs.size();
    String dir = dirs.substr(start, colon - start);
    if (!dir.empty()) {
      String full = dir + "/" + program;
      if (access(full.c_str(), X_OK) == 0) return full;
    }
    start = colon + 1;
  }
  return String();
}

}  // namespace

// constinit has the record built at compile time, so it is ready before any dynamic initialisation
// runs.
constinit const TUnit HTMLabelUnit{"HTMLabel", {&FormsUnit}, &StartHTMLabel, &FinishHTMLabel};

// The old opener is copied out before it is replaced, so a caller can put it back later. An empty
// function brings the default back, which keeps MouseDown from calling an empty std::function, as
// that would throw.
TURLOpener SetURLOpener(TURLOpener opener) {
  TURLOpener old = Opener();
  Opener() = opener ? std::move(opener) : TURLOpener([](const String& url) { ShellOpenURL(url); });
  return old;
}

// The schemes are in capitals because they are compared with the upper-cased target. Something
// must follow the scheme: "mailto:" alone gives false, "mailto:x" gives true.
bool IsOpenableURL(const String& url) {
  const String u = UpperCase(url);
  for (const char* scheme : {"HTTP://", "HTTPS://", "MAILTO:", "FILE://"})
    if (u.rfind(scheme, 0) == 0 && u.size() > std::strlen(scheme)) return true;
  return false;
}

bool ShellOpenURL(const String& url) {
  // The target is one argument of the program, never text for a shell. The program runs in a
  // grandchild so that the label's process has no child to wait for.
  const String program = FindOnPath("xdg-open");
  // The search is done before the fork, so a missing program can still be reported and the
  // children need not build strings.
  if (program.empty()) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The first child forks again and leaves at once. The grandchild, which becomes the program,
    // is thereby orphaned and reaped by the system instead of staying a zombie of this process.
    if (fork() == 0) {
      // The standard streams go to /dev/null so that the started program neither reads the
      // terminal nor writes to it.
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
      execv(program.c_str(), argv);
      // Reached only when execv fails. _exit, unlike exit, skips the exit handlers and the
      // flushing of stdio buffers that were copied from the parent.
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  // A signal can interrupt the wait, which is then taken up again. It is short, since the first
  // child does nothing but fork and exit.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- THTMLabel --------------------------------------------------------------------------------------

THTMLabel::THTMLabel(TComponent* AOwner)
    : TLabel(AOwner), FHTMLText(New<TStringList>()), FImageLink(New<TChangeLink>()), FCache(New<THTMLPictureCache>()) {
  // The inherited sizing is switched off because this label takes its size from the laid-out HTML,
  // in Paint, when FAutoSizing is set.
  SetAutoSize(false);
  FHTMLText->SetOnChange(TNotifyEvent(this, &THTMLabel::HTMLChanged));
  FImageLink->OnChange = TNotifyEvent(this, &THTMLabel::ImagesChanged);
}

THTMLabel::~THTMLabel() {
  // The image list must forget the change link before the link is freed below, or it would go on
  // notifying a dead object.
  if (FImages) FImages->UnRegisterChanges(FImageLink);
  FCache->FreePictures();
  FCache->Free();
  FHTMLText->Free();
  FImageLink->Free();
}

// The text shown comes from FHTMLText, so a caption that was loaded is dropped. Paint does the
// same for one set later.
void THTMLabel::Loaded() {
  inherited::Loaded();
  SetCaption("");
}

// Drops a pointer to a component that is being destroyed; the setters asked for this notice with
// FreeNotification. The field is cleared before the display is updated so that no repaint can
// reach the dying object.
void THTMLabel::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FImages) {
    FImages = nullptr;
    UpdateDisplay();
  }
  if (component == FContainer) {
    FContainer = nullptr;
    UpdateDisplay();
  }
}

void THTMLabel::HTMLChanged(TObject*) {
  if (FSettingText) return;
  // The cached pictures were fetched for the old text, so they go before the new text is drawn.
  FCache->FreePictures();
  UpdateDisplay();
}

void THTMLabel::ImagesChanged(TObject*) { UpdateDisplay(); }

// Lines are joined with nothing between them: "one" and "two" become "onetwo", so a needed blank
// must be in the lines themselves. The result is complete before FHTMLText is touched, so the
// label's own list may be passed in. Null empties the text.
void THTMLabel::SetHTMLText(TStrings* v) {
  String joined;
  if (v) {
    for (int32_t i = 0; i < v->Count(); ++i) joined += v->Strings(i);
  }
  String oneLine;
  for (char ch : joined)
    if (ch != '\r' && ch != '\n') oneLine.push_back(ch);
  FHTMLText->SetText(oneLine);
}

// Moves both the change link and the free notification from the old list to the new one. The early
// return keeps the same list from being registered twice.
void THTMLabel::SetImages(TCustomImageList* v) {
  if (FImages == v) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImageLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = v;
  if (FImages) {
    FImages->RegisterChanges(FImageLink);
    FImages->FreeNotification(this);
  }
  UpdateDisplay();
}

void THTMLabel::SetPictureContainer(TPictureContainer* v) {
  if (FContainer == v) return;
  if (FContainer) FContainer->RemoveFreeNotification(this);
  FContainer = v;
  if (FContainer) FContainer->FreeNotification(this);
  UpdateDisplay();
}

// Shrinks the side that alignment leaves free to 6, the margin Paint adds around the text, and
// lets the next Paint grow it to fit. An unchanged value is deliberately not skipped, because
// SetAutoSizeType passes the current one to get the same reset.
void THTMLabel::SetAutoSizing(bool v) {
  FAutoSizing = v;
  if (v) {
    if (Align() == alLeft || Align() == alRight) SetWidth(6);
    if (Align() == alTop || Align() == alBottom) SetHeight(6);
  }
  UpdateDisplay();
}

void THTMLabel::SetAutoSizeType(TAutoSizeType v) {
  FAutoSizeType = v;
  SetAutoSizing(FAutoSizing);
}

void THTMLabel::SetEllipsis(bool v) {
  if (FEllipsis == v) return;
  FEllipsis = v;
  UpdateDisplay();
}

void THTMLabel::SetURLColor(TColor v) {
  if (FURLColor == v) return;
  FURLColor = v;
  UpdateDisplay();
}

void THTMLabel::SetVAlignment(TVAlignment v) {
  if (FVAlignment == v) return;
  FVAlignment = v;
  UpdateDisplay();
}

// Only the call that brings the count back to 0 repaints, so pairs may be nested. A call without a
// matching BeginUpdate does nothing.
void THTMLabel::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) UpdateDisplay();
}

String THTMLabel::GetLabelHTML() {
  String s;
  for (int32_t i = 0; i < FHTMLText->Count(); ++i) s += FHTMLText->Strings(i);
  return s;
}

void THTMLabel::UpdateDisplay() { Invalidate(); }

// The input is a copy, and the fields set here override whatever the caller put in them. Callers
// choose the point, the hover state, the colours, the shadow offset and CheckOnly. FXSize is
// refreshed by check-only runs too.
bool THTMLabel::RenderText(const RECT& r, THTMLRenderInput in, THTMLRenderOutput& out) {
  in.Canvas = FCanvas;
  in.HTML = GetLabelHTML();
  in.R = r;
  in.Images = FImages;
  in.Container = FContainer;
  in.Cache = FCache;
  in.WordWrap = !FEllipsis;
  in.FocusLink = -1;
  in.ResFactor = 1.0;
  in.ScaleImages = false;
  in.LineSpacing = 0;
  const bool hit = RenderHTML(in, out);
  FXSize = out.XSize;
  return hit;
}

// The client area inside bevel and border. With one bevel of width 1 and a single border of width
// 2, a client area of 200 by 50 gives (3, 3, 197, 47). Paint and IsAnchorAt both start from it, so
// links answer where they are drawn.
RECT THTMLabel::TextArea() {
  RECT r = ClientRect();
  if (FBevelInner != bvNone || FBevelOuter != bvNone) InflateRect(&r, -FBevelWidth, -FBevelWidth);
  if (FBorderStyle == bsSingle) InflateRect(&r, -FBorderWidth, -FBorderWidth);
  return r;
}

// Measures the text with a check-only run and then moves only the top of r. In a label 100 high
// with r from 0 to 100 and text 40 high, centring gives top 30 and bottom alignment gives top 60.
// Text at least as high as the label leaves r as it was.
void THTMLabel::AlignVertically(RECT& r) {
  if (FVAlignment == tvaTop) return;
  THTMLRenderInput in;
  in.CheckOnly = true;
  in.URLColor = in.HoverColor = in.HoverFontColor = in.ShadowColor = clNone;
  THTMLRenderOutput out;
  FCanvas->Font()->Assign(Font());
  RenderText(r, in, out);
  if (out.YSize >= Height()) return;
  if (FVAlignment == tvaCenter)
    r.top += (Height() - out.YSize) / 2;
  else
    r.top = r.bottom - out.YSize;
}

namespace {

// A bevel of width pixels: top and left in one colour, bottom and right in the other; rect shrinks.
void Frame3D(TCanvas* c, RECT& r, TColor topLeft, TColor bottomRight, int32_t width) {
  // Each pass draws a ring one pixel wide and shrinks r, so the next ring lies inside it and the
  // caller gets back the area left over. It stops early when no room remains.
  for (int32_t i = 0; i < width; ++i) {
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(topLeft);
    c->Polyline({POINT{r.left, r.bottom - 1}, POINT{r.left, r.top}, POINT{r.right - 1, r.top}});
    c->Pen()->SetColor(bottomRight);
    // Ends at left - 1 so that the bottom left pixel is covered even where a polyline leaves out
    // its last point.
    c->Polyline({POINT{r.right - 1, r.top}, POINT{r.right - 1, r.bottom - 1}, POINT{r.left - 1, r.bottom - 1}});
    InflateRect(&r, -1, -1);
  }
}

// Every cut other than bvNone and bvLowered is drawn raised. bvNone leaves r unshrunk.
void Bevel(TCanvas* c, RECT& r, TBevelCut cut, int32_t width) {
  if (cut == bvNone) return;
  if (cut == bvLowered)
    Frame3D(c, r, clBtnShadow, clBtnHighlight, width);
  else
    Frame3D(c, r, clBtnHighlight, clBtnShadow, width);
}

}  // namespace

void THTMLabel::Paint() {
  // The test for an empty caption matters: setting it on every paint could ask for another paint
  // each time.
  if (!Caption().empty()) SetCaption("");
  RECT client = ClientRect();
  // One band for every four pixels of width, at least one: a width of 200 gives 50. The number
  // comes from the width for vertical gradients as well.
  const int32_t steps = std::max(1, (client.right - client.left) / 4);
  const bool lineGradient = FGradientType == gtBottomLine || FGradientType == gtTopLine || FGradientType == gtCenterLine;
  if (!Transparent()) {
    if (FColorTo == clNone || lineGradient) {
      FCanvas->Brush()->SetColor(Color());
      FCanvas->Brush()->SetStyle(bsSolid);
      FCanvas->FillRect(client);
    } else {
      FillGradientBands(FCanvas, Color(), FColorTo, FGradientType == gtFullHorizontal, client, steps);
    }
  }
  // The line gradients draw a strip two pixels high over the plain background. This also happens
  // on a transparent label, where only the fill above is skipped.
  if (lineGradient && FColorTo != clNone) {
    RECT band = client;
    if (FGradientType == gtBottomLine) band.top = band.bottom - 2;
    if (FGradientType == gtTopLine) band.bottom = band.top + 2;
    if (FGradientType == gtCenterLine) {
      // For a client area from 0 to 41 the strip covers rows 20 and 21.
      band.top = (client.top + client.bottom) / 2;
      band.bottom = band.top + 2;
    }
    FillGradientBands(FCanvas, Color(), FColorTo, true, band, steps);
  }

  FCanvas->Font()->Assign(Font());
  // Between BeginUpdate and EndUpdate only the background is painted; frame, text and automatic
  // sizing wait for the repaint that EndUpdate asks for.
  if (FUpdateCount > 0) return;
  // The frame is worked from the outside in: outer bevel, a gap in the label's own colour, inner
  // bevel. Each call shrinks the rectangle for the next, so the order counts.
  RECT frame = client;
  Bevel(FCanvas, frame, FBevelOuter, FBevelWidth);
  if (FBorderWidth > 0 && !Transparent()) Frame3D(FCanvas, frame, Color(), Color(), FBorderWidth);
  Bevel(FCanvas, frame, FBevelInner, FBevelWidth);
  if (FBorderStyle == bsSingle && FBorderWidth > 0) {
    FCanvas->Pen()->SetColor(clBlack);
    FCanvas->Pen()->SetWidth(FBorderWidth);
    // A clear brush keeps Rectangle from filling over the background and bevels already drawn.
    FCanvas->Brush()->SetStyle(bsClear);
    FCanvas->Rectangle(client);
    FCanvas->Pen()->SetWidth(1);
  }
  RECT r = TextArea();
  FCanvas->Brush()->SetColor(Color());

  const bool horizontalRoom = FAutoSizeType == asHorizontal || FAutoSizeType == asBoth;
  const bool verticalRoom = FAutoSizeType == asVertical || FAutoSizeType == asBoth;
  const bool alignAllowsWidth = Align() == alNone || Align() == alLeft || Align() == alRight;
  const bool alignAllowsHeight = Align() == alNone || Align() == alTop || Align() == alBottom;
  // The side that is to fit the text gets practically unlimited room, so the layout is not held to
  // the present size. Both the option and the alignment must leave that side free.
  if (FAutoSizing && horizontalRoom && alignAllowsWidth) r.right += 65535;
  if (FAutoSizing && verticalRoom && alignAllowsHeight) r.bottom += 65535;
  AlignVertically(r);
  // Assigned again because AlignVertically may just have run the engine on this same canvas, and
  // the drawing run must start from the label's font.
  FCanvas->Font()->Assign(Font());

  THTMLRenderInput in;
  in.XPos = FMouseX;
  in.YPos = FMouseY;
  in.HoverLink = FHoverLink;
  in.HoverStyle = FHover;
  in.ShadowOffset = FShadowOffset;
  in.ShadowColor = FShadowColor;
  in.URLColor = FURLColor;
  in.HoverColor = FHoverColor;
  in.HoverFontColor = FHoverFontColor;
  THTMLRenderOutput out;
  RenderText(r, in, out);

  // The size follows the run just made: a text height of 34 asks for a label height of 40.
  // Comparing first lets this settle, because the repaint after a resize finds 40 already set and
  // changes nothing.
  if (FAutoSizing) {
    if (verticalRoom && alignAllowsHeight && Height() != out.YSize + 6) SetHeight(out.YSize + 6);
    if (horizontalRoom && alignAllowsWidth && Width() != out.XSize + 6) SetWidth(out.XSize + 6);
  }
}

// A check-only run, so the colours do not matter and are set to clNone. It is more than a query:
// FHoverLink is changed by every call, including those from MouseDown and CMHintShow.
String THTMLabel::IsAnchorAt(int32_t x, int32_t y, RECT& rect) {
  RECT r = TextArea();
  AlignVertically(r);
  THTMLRenderInput in;
  in.XPos = x;
  in.YPos = y;
  in.CheckOnly = true;
  in.HoverLink = FHoverLink;
  in.HoverStyle = FHover;
  in.URLColor = in.HoverColor = in.HoverFontColor = in.ShadowColor = clNone;
  THTMLRenderOutput out;
  FCanvas->Font()->Assign(Font());
  String anchor;
  if (RenderText(r, in, out)) anchor = out.AnchorVal;
  if (!anchor.empty()) {
    rect = out.HoverRect;
    FHoverLink = out.MouseLink;
  } else {
    rect = RECT{-1, -1, -1, -1};
    FHoverLink = -1;
  }
  return anchor;
}

// Invalidates the area in the parent's window, since the label has none, after moving it to the
// parent's coordinates. For a label at (10, 20), the link area (5, 5, 50, 18) becomes (15, 25, 60,
// 38). An empty rectangle, such as the (-1, -1, -1, -1) of "no link", repaints the whole label.
void THTMLabel::RepaintRect(const RECT& r) {
  TWinControl* parent = Parent();
  if (!parent || !parent->HandleAllocated()) return;
  if (r.right <= r.left || r.bottom <= r.top) {
    Invalidate();
    return;
  }
  RECT moved = r;
  OffsetRect(&moved, Left(), Top());
  InvalidateRect(parent->Handle(), &moved, TRUE);
}

void THTMLabel::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  inherited::MouseMove(shift, x, y);
  // Kept for Paint, which passes this point to its own engine run.
  FMouseX = x;
  FMouseY = y;
  RECT r;
  const String anchor = IsAnchorAt(x, y, r);
  if (!anchor.empty()) {
    // IsAnchorAt has already put the new index into FHoverLink, so the previous one has to come
    // from FOldHoverLink. The index tells apart two links with the same target.
    const bool changed = anchor != FAnchor || !EqualRect(&r, &FHoverRect) || FHoverLink != FOldHoverLink;
    if (changed && FHover) RepaintRect(FHoverRect);
    // Entering means coming from outside any link, shown by the default cursor, or moving straight
    // to another link. Movement within one link raises no further event.
    if (Cursor() == crDefault || anchor != FAnchor || FHoverLink != FOldHoverLink) {
      if (FAnchorHint && Application) Application->CancelHint();
      SetCursor(crHandPoint);
      if (OnAnchorEnter) OnAnchorEnter(this, anchor);
      if (FHover) RepaintRect(FHoverRect);
    }
    FAnchor = anchor;
    FOldHoverLink = FHoverLink;
    FHoverRect = r;
    if (FHover) RepaintRect(r);
  } else if (Cursor() == crHandPoint) {
    // The hand cursor marks that the mouse was on a link, so resetting it here makes OnAnchorExit
    // fire once and not on every later move.
    SetCursor(crDefault);
    if (OnAnchorExit) OnAnchorExit(this, String());
    // The old link's area must be repainted before r, which now says "no link", replaces it.
    if (FHover) RepaintRect(FHoverRect);
    FHoverRect = r;
    FAnchor.clear();
    FOldHoverLink = -1;
  }
}

void THTMLabel::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  inherited::MouseDown(button, shift, x, y);
  // A press of any button on a link follows it.
  const String anchor = IsAnchorAt(x, y);
  if (anchor.empty()) return;
  // Web, mail and file targets go to the desktop's opener; every other target (another scheme or a
  // program-defined name) is the program's to handle.
  if (IsOpenableURL(anchor)) {
    Opener()(anchor);
    return;
  }
  if (OnAnchorClick) OnAnchorClick(this, anchor);
}

// The message's key flags become the shift state, and the coordinate macros keep the sign, so
// points left of or above the origin stay negative. A control with csNoStdEvents gets no MouseDown
// from here.
void THTMLabel::WMMButtonDown(TMessage& m) {
  DefaultHandler(m);
  if (ControlStyle().Contains(csNoStdEvents)) return;
  MouseDown(mbMiddle, KeysToShiftState(static_cast<WORD>(m.WParam)), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void THTMLabel::CMMouseEnter(TMessage& m) { inherited::CMMouseEnter(m); }

void THTMLabel::CMMouseLeave(TMessage& m) {
  // The area is invalidated while FHoverRect and FHoverLink still describe the link. The fields
  // are then reset, so the coming repaint draws it without hover style.
  if (FHover && FHoverLink != -1) RepaintRect(FHoverRect);
  FHoverLink = -1;
  FMouseX = FMouseY = -1;
  inherited::CMMouseLeave(m);
}

void THTMLabel::CMHintShow(TMessage& m) {
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  m.Result = 0;  // the hint is always shown
  if (!info) return;
  bool linkHint = false;
  if (FAnchorHint) {
    String anchor = IsAnchorAt(info->CursorPos.x, info->CursorPos.y);
    if (!anchor.empty()) {
      // The handler gets the target by reference and can replace the text that is shown.
      if (OnAnchorHint) OnAnchorHint(this, anchor);
      info->HintStr = anchor;
      const POINT at = ClientToScreen(info->CursorPos);
      // The hint appears 10 pixels right of the cursor and 10 above it: a cursor at (300, 200) on
      // the screen puts it at (310, 190).
      info->HintPos = POINT{at.x + 10, at.y - 10};
      linkHint = true;
    }
  }
  // A link's hint takes precedence over the full text. When neither applies, HintStr keeps the
  // text it came with.
  if (FHintShowFull && !linkHint) info->HintStr = FHTMLHint ? GetLabelHTML() : HTMLToPlainText(GetLabelHTML());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(THTMLabel)
