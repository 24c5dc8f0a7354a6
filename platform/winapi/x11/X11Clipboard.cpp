// The clipboard, both sides (X11Clipboard.h).

#include "X11Clipboard.h"

#include "rtl/ScopeExit.h"

namespace x11 {

namespace {

// UTF-8 to Latin-1 for the old STRING target; what Latin-1 lacks becomes '?'.
std::string Utf8ToLatin1(const std::string& s) {
  std::string out;
  for (size_t i = 0, len = 0; i < s.size(); i += len) {
    char32_t cp = Utf8CodePointAt(s, i, &len);
    out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
  }
  return out;
}
}  // namespace

std::vector<std::string> X11Clipboard::AtomNames() {
  std::vector<std::string> names;
  for (unsigned i = 0; i < kClipReadProps; ++i) names.push_back("VORN_CLIPBOARD_READ_" + std::to_string(i));
  return names;
}

void X11Clipboard::Open(const Atom* atoms) {
  for (unsigned i = 0; i < kClipReadProps; ++i) clipSlots_[i] = ClipSlot{atoms[i], 0, false, {}};
}

void X11Clipboard::Close() {
  ownClipboard_ = false;
  clipText_.clear();
  clipHasText_ = false;
  clipUris_.clear();
  clipOut_.clear();
  for (ClipSlot& slot : clipSlots_) slot = ClipSlot{};
}

// Another program copied: what it holds is asked for at the next read. A loss older than the program's last
// copy was made up for by that copy (the program copied again before it read the loss), by the server's
// times, and by the order of requests where the times are the same.
void X11Clipboard::SelectionCleared(const XSelectionClearEvent& clear) {
  if (clear.selection == x_.aClipboard_ && clear.window == x_.hidden_ && ownClipboard_) {
    const auto since = static_cast<int32_t>(static_cast<uint32_t>(clear.time) - static_cast<uint32_t>(clipOwnedAt_));
    const bool older = since < 0 || (since == 0 && static_cast<long>(clear.serial - clipOwnedRequest_) < 0);
    if (!older) ownClipboard_ = false;
  }
}

// ---- clipboard -----------------------------------------------------------------------------------------
// What the program copies is offered as the CLIPBOARD selection; what another program holds is asked for
// at each read. Text crosses with LF line ends and turns into the program's text where it comes in (see
// detail/ForeignText.h); texts longer than one request go in pieces (INCR) both ways.

namespace {

// How long a read waits for the answer of the program that holds the clipboard, and for each piece of an
// answer in pieces after the one before: a holder that sends steadily is read however long its whole text
// takes (only kClipboardMostBytes bounds it); one silent for longer is given up on.
constexpr std::chrono::milliseconds kClipboardSilence{3000};
// A read that has waited so long shows the program busy and keeps its windows painted meanwhile, this often.
constexpr std::chrono::milliseconds kClipboardBusyAfter{500};
constexpr std::chrono::milliseconds kClipboardShowEvery{50};
// The longest text a read takes (a longer one is refused whole, and the program told).
constexpr size_t kClipboardMostBytes = 16u << 20;
// Our text goes in pieces of at most this size (and whole when it fits in one).
constexpr size_t kClipboardPieceBytes = 256u << 10;
// A transfer of ours in pieces that the other program stopped taking is ended after this long.
constexpr std::chrono::seconds kClipboardPiecesStall{30};
// The transfers of ours in pieces going on at once, at the most (the oldest ends for a new one).
constexpr size_t kClipboardPiecesMost = 8;
// A read's property held by a holder that never answered (and still runs) is taken again after this long.
constexpr std::chrono::seconds kClipSlotHeldMost{60};

// What the screen exposed of our windows (taken in while a read waits, the rest of the events left queued).
Bool IsExposure(Display*, XEvent* ev, XPointer) { return ev->type == Expose; }

struct ClipboardEventWanted {
  ::Window window;
  Atom selection;
  const Atom* properties;
  unsigned count;
};
// An answer for us to a request for the clipboard, or a new value of one of the reads' properties.
Bool IsClipboardEvent(Display*, XEvent* ev, XPointer arg) {
  const auto* want = reinterpret_cast<const ClipboardEventWanted*>(arg);
  if (ev->type == SelectionNotify)
    return ev->xselection.requestor == want->window && ev->xselection.selection == want->selection;
  if (ev->type != PropertyNotify || ev->xproperty.window != want->window || ev->xproperty.state != PropertyNewValue)
    return False;
  return std::find(want->properties, want->properties + want->count, ev->xproperty.atom) != want->properties + want->count;
}

}  // namespace


void X11Clipboard::ClipboardChanged() {
  if (!x_.dpy_ || !x_.OnGuiThread()) return;
  EndStalledClipboardPieces();
  std::string text;
  bool hasText = false, any = false;
  clipUris_.clear();
  const UINT uriFormat = RegisterClipboardFormat(CFSTR_URILIST);
  if (OpenClipboard(nullptr)) {
    any = EnumClipboardFormats(0) != 0;
    if (HANDLE g = GetClipboardData(CF_TEXT)) {
      if (auto* p = static_cast<const char*>(GlobalLock(g))) {
        text.assign(p, strnlen(p, GlobalSize(g)));
        hasText = true;
      }
      GlobalUnlock(g);
    }
    // Files put there by the program go out as a list of files as well.
    if (HANDLE g = GetClipboardData(uriFormat)) {
      if (auto* p = static_cast<const char*>(GlobalLock(g))) clipUris_.assign(p, strnlen(p, GlobalSize(g)));
      GlobalUnlock(g);
    }
    CloseClipboard();
  }
  clipText_ = wd::TextForOtherProgram(text);
  clipHasText_ = hasText;
  if (any) {
    // Whatever the program copied (a picture too) is the clipboard now: other programs no longer offer
    // what another one copied before.
    const Time now = x_.ServerTime();
    clipOwnedRequest_ = NextRequest(x_.dpy_);
    XSetSelectionOwner(x_.dpy_, x_.aClipboard_, x_.hidden_, now);
    ownClipboard_ = XGetSelectionOwner(x_.dpy_, x_.aClipboard_) == x_.hidden_;
    clipOwnedAt_ = now;
  } else if (ownClipboard_) {
    XSetSelectionOwner(x_.dpy_, x_.aClipboard_, None, x_.ServerTime());
    ownClipboard_ = false;
    clipText_.clear();
    clipHasText_ = false;
  }
  XFlush(x_.dpy_);
}

void X11Clipboard::ServeClipboard(XSelectionRequestEvent& req) {
  EndStalledClipboardPieces();
  XSelectionEvent reply = ReplyTo(req);
  Atom prop = req.property != None ? req.property : req.target;  // obsolete clients name no property
  const Atom timestamp = XInternAtom(x_.dpy_, "TIMESTAMP", False);
  if (req.selection == x_.aClipboard_ && ownClipboard_) {
    if (req.target == x_.aTargets_) {
      std::vector<Atom> targets{x_.aTargets_, timestamp};
      if (clipHasText_) targets.insert(targets.end(), {x_.aUtf8_, XA_STRING, x_.aText_});
      if (!clipUris_.empty()) targets.insert(targets.end(), {x_.aUriList_, x_.aGnomeFiles_});
      XChangeProperty(x_.dpy_, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
      reply.property = prop;
    } else if (req.target == timestamp) {
      long owned = static_cast<long>(clipOwnedAt_);
      XChangeProperty(x_.dpy_, req.requestor, prop, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&owned), 1);
      reply.property = prop;
    } else if (!clipUris_.empty() && (req.target == x_.aUriList_ || req.target == x_.aGnomeFiles_)) {
      // The file managers' two forms: the URI list, and "copy" followed by the URIs one a line.
      std::string bytes = clipUris_;
      if (req.target == x_.aGnomeFiles_) {
        bytes = "copy";
        for (const std::string& path : PathsFromFileUris(clipUris_)) bytes += "\nfile://" + PercentEncodedPath(path);
      }
      XChangeProperty(x_.dpy_, req.requestor, prop, req.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      reply.property = prop;
    } else if (clipHasText_ && (req.target == x_.aUtf8_ || req.target == x_.aText_ || req.target == XA_STRING)) {
      const bool latin = req.target == XA_STRING;
      std::string bytes = latin ? Utf8ToLatin1(clipText_) : clipText_;
      const Atom type = latin ? XA_STRING : x_.aUtf8_;
      const long maxRequest = XExtendedMaxRequestSize(x_.dpy_) ? XExtendedMaxRequestSize(x_.dpy_) : XMaxRequestSize(x_.dpy_);
      const size_t piece = std::min(kClipboardPieceBytes, static_cast<size_t>(maxRequest) * 4 - 1024);
      if (bytes.size() <= piece) {
        XChangeProperty(x_.dpy_, req.requestor, prop, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      } else {
        // Too long for one piece: the requestor hears INCR with the size, and takes the pieces one by one
        // (each written once it has deleted the one before, the empty one last).
        for (size_t i = 0; i < clipOut_.size();) {
          const bool same = clipOut_[i].requestor == req.requestor && clipOut_[i].property == prop;
          if (same || (i == 0 && clipOut_.size() >= kClipboardPiecesMost)) {
            const ::Window gone = clipOut_[i].requestor;
            clipOut_.erase(clipOut_.begin() + static_cast<long>(i));
            StopWatchingRequestor(gone, false);
          } else {
            ++i;
          }
        }
        XSelectInput(x_.dpy_, req.requestor, PropertyChangeMask);
        long size = static_cast<long>(bytes.size());
        clipOut_.push_back(ClipPieces{req.requestor, prop, type, std::move(bytes), 0, Now()});
        XChangeProperty(x_.dpy_, req.requestor, prop, x_.aIncr_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
      }
      reply.property = prop;
    }
  }
  XSendEvent(x_.dpy_, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(x_.dpy_);
}

void X11Clipboard::ServeClipboardPiece(size_t transfer) {
  ClipPieces& t = clipOut_[transfer];
  const long maxRequest = XExtendedMaxRequestSize(x_.dpy_) ? XExtendedMaxRequestSize(x_.dpy_) : XMaxRequestSize(x_.dpy_);
  const size_t n = std::min({kClipboardPieceBytes, static_cast<size_t>(maxRequest) * 4 - 1024, t.bytes.size() - t.sent});
  XChangeProperty(x_.dpy_, t.requestor, t.property, t.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.bytes.data() + t.sent), static_cast<int>(n));
  t.sent += n;
  t.moved = Now();
  if (n == 0) {
    // The empty piece was the last.
    const ::Window requestor = t.requestor;
    clipOut_.erase(clipOut_.begin() + static_cast<long>(transfer));
    StopWatchingRequestor(requestor, false);
  }
  XFlush(x_.dpy_);
}

void X11Clipboard::EndStalledClipboardPieces() {
  const auto now = Now();
  for (size_t i = 0; i < clipOut_.size();) {
    if (now - clipOut_[i].moved < kClipboardPiecesStall) {
      ++i;
      continue;
    }
    const ::Window requestor = clipOut_[i].requestor;
    clipOut_.erase(clipOut_.begin() + static_cast<long>(i));
    StopWatchingRequestor(requestor, false);
  }
}

void X11Clipboard::StopWatchingRequestor(::Window requestor, bool forDrag) {
  for (const ClipPieces& t : clipOut_)
    if (t.requestor == requestor) return;
  if (!forDrag && drag_ && drag_->SendsTo(requestor)) return;
  XSelectInput(x_.dpy_, requestor, NoEventMask);
}

int X11Clipboard::ClipSlotOf(Atom property) const {
  for (unsigned i = 0; i < kClipReadProps; ++i)
    if (clipSlots_[i].property == property) return static_cast<int>(i);
  return -1;
}

int X11Clipboard::TakeClipSlot() {
  const auto now = Now();
  // A holder that has ended never answers: what it held is free again.
  for (ClipSlot& s : clipSlots_) {
    XWindowAttributes a;
    if (s.heldBy && !s.draining && !XGetWindowAttributes(x_.dpy_, s.heldBy, &a)) s = ClipSlot{s.property, 0, false, now};
  }
  int best = -1;
  for (unsigned i = 0; i < kClipReadProps; ++i) {
    const ClipSlot& s = clipSlots_[i];
    if (!s.heldBy && !s.draining && (best < 0 || s.since < clipSlots_[best].since)) best = static_cast<int>(i);
  }
  if (best >= 0) return best;
  // Every one waits for a holder that still runs and never answered: the one that waited the longest,
  // after a good while (an answer to a read that ended is told by its time besides).
  for (unsigned i = 0; i < kClipReadProps; ++i) {
    const ClipSlot& s = clipSlots_[i];
    if (now - s.since >= kClipSlotHeldMost && (best < 0 || s.since < clipSlots_[best].since)) best = static_cast<int>(i);
  }
  if (best >= 0) clipSlots_[best] = ClipSlot{clipSlots_[best].property, 0, false, now};
  return best;
}

void X11Clipboard::ClipLateAnswer(int slot, const XSelectionEvent& ev) {
  ClipSlot& s = clipSlots_[slot];
  // What it brought is no longer asked for: it is taken out, and an answer in pieces is let come and each
  // piece taken out as it comes, so that nothing of it stays on our window.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(x_.dpy_, x_.hidden_, ev.property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  XDeleteProperty(x_.dpy_, x_.hidden_, ev.property);
  XFlush(x_.dpy_);
  if (type == x_.aIncr_) {
    s.draining = true;
    s.since = Now();
  } else if (!s.draining) {
    s = ClipSlot{s.property, 0, false, Now()};
  }
}

bool X11Clipboard::IsClipboardTransfer(const XPropertyEvent& ev) const {
  if (ev.window == x_.hidden_) return ClipSlotOf(ev.atom) >= 0;
  for (const ClipPieces& t : clipOut_)
    if (t.requestor == ev.window && t.property == ev.atom) return true;
  return false;
}

void X11Clipboard::ClipboardPropertyChanged(const XPropertyEvent& ev) {
  if (ev.window == x_.hidden_) {
    const int slot = ClipSlotOf(ev.atom);
    if (slot < 0 || ev.state != PropertyNewValue || !clipSlots_[slot].draining) return;
    // A piece of a late answer: taken out unread; the empty one ends it.
    ClipSlot& s = clipSlots_[slot];
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x_.dpy_, x_.hidden_, ev.atom, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    if (type == None) return;  // taken out already
    XDeleteProperty(x_.dpy_, x_.hidden_, ev.atom);
    XFlush(x_.dpy_);
    s.since = Now();
    if (after == 0) s = ClipSlot{s.property, 0, false, s.since};
    return;
  }
  if (ev.state != PropertyDelete) return;
  for (size_t i = 0; i < clipOut_.size(); ++i)
    if (clipOut_[i].requestor == ev.window && clipOut_[i].property == ev.atom) return ServeClipboardPiece(i);
}

void X11Clipboard::ReceiveClipboard(XSelectionEvent& ev) {
  if (ev.selection != x_.aClipboard_ || ev.requestor != x_.hidden_) return;
  // Outside a read every answer is late: what it brought is taken out.
  if (ev.property == None) return;
  if (const int slot = ClipSlotOf(ev.property); slot >= 0) ClipLateAnswer(slot, ev);
}


namespace {
wd::AnswerType AnswerTypeOf(Atom type, Atom utf8, Atom incr) {
  if (type == utf8) return wd::AnswerType::kUtf8;
  if (type == XA_STRING) return wd::AnswerType::kLatin1;
  if (type == incr) return wd::AnswerType::kIncr;
  return wd::AnswerType::kOther;
}
}  // namespace


// The clipboard read now is what its holder has now: asked at the read (the holder may have changed it
// while we kept the keyboard, and tells no one), as text, else as Latin-1 text.
winapi::Backend::ForeignClipboard X11Clipboard::FetchClipboard(std::string& text, const std::function<void()>& meanwhile) {
  if (!x_.dpy_ || !x_.OnGuiThread() || gDisplayLost) return winapi::Backend::ForeignClipboard::kStands;
  EndStalledClipboardPieces();
  const ::Window owner = XGetSelectionOwner(x_.dpy_, x_.aClipboard_);
  if (owner == x_.hidden_) return winapi::Backend::ForeignClipboard::kStands;
  // Nobody holds it (the program that held it has ended): the clipboard is empty, whatever was taken from
  // it before. A holder is asked at every read, also one that a read before gave up on (it may have
  // copied anew, or ended and left its window's number to another program): the reads of one user
  // action are one read (see FetchForeignClipboard).
  if (owner == None) return winapi::Backend::ForeignClipboard::kNoText;
  // Each read asks into a property no answer of an earlier read may still come to, and names the time it
  // asks at, which the holder's answer repeats.
  const int slot = TakeClipSlot();
  if (slot < 0) return winapi::Backend::ForeignClipboard::kGivenUp;  // every property waits for a silent holder
  const Atom prop = clipSlots_[slot].property;
  XDeleteProperty(x_.dpy_, x_.hidden_, prop);
  const Time asked = x_.ServerTime();
  if (gDisplayLost) return winapi::Backend::ForeignClipboard::kStands;
  auto hold = [&](::Window by, bool draining) {
    clipSlots_[slot] = ClipSlot{prop, by, draining, Now()};
  };
  hold(owner, false);
  Atom target = x_.aUtf8_;
  XConvertSelection(x_.dpy_, x_.aClipboard_, target, prop, x_.hidden_, asked);
  XFlush(x_.dpy_);
  Atom props[kClipReadProps];
  for (unsigned i = 0; i < kClipReadProps; ++i) props[i] = clipSlots_[i].property;
  ClipboardEventWanted want{x_.hidden_, x_.aClipboard_, props, kClipReadProps};
  wd::SelectionTextReader reader(kClipboardMostBytes);
  // Reads the property as it stands, taking it out (a piece's deletion asks for the next one).
  auto read = [&](bool piece) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(x_.dpy_, x_.hidden_, prop, 0, reader.UnitsToRead(), True, AnyPropertyType, &type,
                                       &format, &count, &after, &data) == Success;
    const wd::AnswerType kind = ok ? AnswerTypeOf(type, x_.aUtf8_, x_.aIncr_) : wd::AnswerType::kOther;
    // Whether it says, or brings, more than the program takes (the size an announcement of pieces gives
    // is the least the whole may be; a text's bytes count with those that came before).
    const size_t room = kClipboardMostBytes - std::min(reader.Received(), kClipboardMostBytes);
    const bool past = kind == wd::AnswerType::kIncr
                          ? !piece && format == 32 && count > 0 && data &&
                                static_cast<unsigned long>(reinterpret_cast<const long*>(data)[0]) > kClipboardMostBytes
                          : kind != wd::AnswerType::kOther && format == 8 && (count > room || after > 0);
    const auto state = piece ? reader.Piece(kind, format, data, count, after) : reader.Answer(kind, format, data, count, after);
    if (data) XFree(data);
    if (after > 0) XDeleteProperty(x_.dpy_, x_.hidden_, prop);  // longer than taken: not deleted by the read
    XFlush(x_.dpy_);
    struct Read {
      wd::SelectionTextReader::State state;
      wd::AnswerType kind;
      bool empty;    // an empty piece: the last one
      bool tooLong;   // refused as longer than the program takes
      bool switched;  // refused as a piece of another type or format than those before
    };
    const bool failed = state == wd::SelectionTextReader::State::kFailed;
    return Read{state, kind, count == 0 && type != None, failed && past, failed && piece && reader.Switched()};
  };
  using State = wd::SelectionTextReader::State;
  const auto silence = kClipboardSilence;
  const auto start = Now();
  auto waitUntil = start + silence;
  auto shown = start;
  bool answered = false;
  bool lookedAgain = false;  // the silence's end was checked with a round trip
  auto heard = [&] {
    waitUntil = Now() + silence;
    lookedAgain = false;
  };
  for (;;) {
    XEvent ev;
    // A long read keeps the windows on the screen, however fast its pieces come: what the screen exposed
    // of them goes back, what waits to be painted is painted (the program shows it is busy meanwhile).
    if (const auto now = Now(); now - start >= kClipboardBusyAfter && now - shown >= kClipboardShowEvery) {
      // (The loop takes no other event meanwhile, a paint's look at the queue included: the answer's are
      // this read's.)
      {
        const bool saved = x_.inEvents_;
        x_.inEvents_ = true;
        ScopeExit restore([&] { x_.inEvents_ = saved; });
        while (XCheckIfEvent(x_.dpy_, &ev, IsExposure, nullptr)) x_.events->HandleEvent(ev);
        if (meanwhile) meanwhile();
      }
      shown = Now();
      if (gDisplayLost) return winapi::Backend::ForeignClipboard::kStands;
    }
    if (XCheckIfEvent(x_.dpy_, &ev, IsClipboardEvent, reinterpret_cast<XPointer>(&want))) {
      if (ev.type == PropertyNotify) {
        if (ev.xproperty.atom != prop) {
          ClipboardPropertyChanged(ev.xproperty);  // a late answer's piece elsewhere
          continue;
        }
        // The answer's own value comes before its notice; only the pieces after it are read here.
        if (!answered || !reader.Incremental() || reader.state() != wd::SelectionTextReader::State::kMore) continue;
        const auto got = read(true);
        if (got.state == State::kMore) {
          heard();
          continue;
        }
        // Done; or refused (more than the program takes, a piece of another type or format than those
        // before, or no text), when the pieces still to come are taken out as they come.
        const bool over = got.state == State::kDone || got.empty;
        hold(over ? 0 : owner, !over);
        if (got.tooLong) return winapi::Backend::ForeignClipboard::kTooLong;
        if (got.switched) return winapi::Backend::ForeignClipboard::kSwitched;
        if (got.state != State::kDone) return winapi::Backend::ForeignClipboard::kNoText;
        text = reader.TakeText();
        return winapi::Backend::ForeignClipboard::kTaken;
      }
      const XSelectionEvent& answer = ev.xselection;
      if (answer.property != None && answer.property != prop) {
        if (const int other = ClipSlotOf(answer.property); other >= 0) ClipLateAnswer(other, answer);
        continue;
      }
      // An answer naming the time of another request answers an earlier read (a holder that answered twice).
      if (answer.time != CurrentTime && asked != CurrentTime && answer.time != asked) continue;
      if (answered) continue;
      if (answer.property == None) {
        if (answer.target != target) continue;  // an earlier request's refusal
        if (target == XA_STRING) {
          hold(0, false);
          return winapi::Backend::ForeignClipboard::kNoText;
        }
        target = XA_STRING;
        XConvertSelection(x_.dpy_, x_.aClipboard_, target, prop, x_.hidden_, asked);
        XFlush(x_.dpy_);
        continue;
      }
      answered = true;
      const auto got = read(false);
      if (got.state == State::kMore) {
        heard();  // the first piece is waited for as long
        continue;
      }
      // An announcement of pieces refused (longer than the program takes) was taken out all the same,
      // which asks for them: they are taken out as they come.
      const bool pieces = got.kind == wd::AnswerType::kIncr;
      hold(pieces ? owner : 0, pieces);
      if (got.tooLong) return winapi::Backend::ForeignClipboard::kTooLong;
      if (got.state != State::kDone) return winapi::Backend::ForeignClipboard::kNoText;
      text = reader.TakeText();
      return winapi::Backend::ForeignClipboard::kTaken;
    }
    if (gDisplayLost) return winapi::Backend::ForeignClipboard::kStands;
    const auto now = Now();
    if (now >= waitUntil) {
      // What the holder sent may still be on its way (the server, or this program, ran late): a round trip
      // brings it in, and an answer or a piece among it is heard.
      if (!lookedAgain) {
        lookedAgain = true;
        XSync(x_.dpy_, False);
        continue;
      }
      // Silent for too long: its answer, when it comes, is taken out of the property, which waits for it.
      // Pieces that stopped coming: the rest are taken out as they come.
      hold(owner, answered);
      return winapi::Backend::ForeignClipboard::kGivenUp;
    }
    pollfd fd{ConnectionNumber(x_.dpy_), POLLIN, 0};
    // Until the next look at the screen or the end of the silence, whichever comes first. Both were worked
    // out from earlier readings of the clock, which a late thread may have passed: that wait is none.
    const auto due = std::min(waitUntil, now - start >= kClipboardBusyAfter ? shown + kClipboardShowEvery : start + kClipboardBusyAfter);
    PollFor(&fd, 1, WaitMs(due - now, 20));
  }
}

}  // namespace x11
