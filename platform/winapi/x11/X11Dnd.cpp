// Drag and drop with other programs (X11Dnd.h).

#include "X11Dnd.h"

namespace x11 {

// ---- XDND ----------------------------------------------------------------------------------------------
// Another program's drag over our windows reaches the registered targets through the message loop (a
// target may run a modal loop: never from inside the event handling); our drag over another program's
// window speaks to it from the drag loop, which waits for its answers. Lists larger than one piece travel
// in pieces (INCR) both ways.

namespace {

// The most a drop from another program may bring (a list of files far longer than any folder's).
constexpr size_t kXdndMaxDropBytes = 64u << 20;
// Our data goes in pieces of at most this size (and whole when it fits in one).
constexpr size_t kXdndPieceBytes = 256u << 10;
// How long a drop's transfer may go without progress (the answer to the conversion, or the next piece)
// before it is ended as refused: a source that stops half way must not hold the target and itself for ever.
std::atomic<unsigned> gDropStallMs{5000};
// The most of the time between two looks of the program at a transfer that counts as the source's silence
// (beyond the wait the loop was granted for it): a longer gap is the program's own delay, or the machine's.
constexpr std::chrono::milliseconds kDropLookGap{250};
// The installed backend's drag and drop: work posted to the message loop by one uninstalled since is void.
const X11Dnd* gLiveDnd = nullptr;

}  // namespace

X11Dnd::X11Dnd(X11Display& x, X11Clipboard& clip) : x_(x), clip_(clip) {
  gLiveDnd = this;
  clip_.SetDrag(this);
}

X11Dnd::~X11Dnd() {
  if (gLiveDnd == this) gLiveDnd = nullptr;
}

std::vector<std::string> X11Dnd::AtomNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kDropSlots; ++i) names.push_back("VORN_XDND_" + std::to_string(i));
  return names;
}

void X11Dnd::Open(const Atom* atoms) {
  for (int i = 0; i < kDropSlots; ++i) slots_[i] = DropSlot{atoms[i], 0, {}};
}

void X11Dnd::Close() {
  in_ = DropIn{};
  out_ = DragOut{};
  ++inGeneration_;
}

bool X11Dnd::IsXdndMessage(Atom t) const {
  return t == x_.aXdndEnter_ || t == x_.aXdndPosition_ || t == x_.aXdndStatus_ || t == x_.aXdndLeave_ || t == x_.aXdndDrop_ ||
         t == x_.aXdndFinished_;
}

std::string X11Dnd::AtomName(Atom a) {
  if (a == None) return std::string();
  char* name = XGetAtomName(x_.dpy_, a);
  if (!name) return std::string();
  std::string out(name);
  XFree(name);
  return out;
}

Atom X11Dnd::ActionOf(DWORD effect) const {
  return effect == DROPEFFECT_MOVE ? x_.aXdndMove_ : effect == DROPEFFECT_LINK ? x_.aXdndLink_ : x_.aXdndCopy_;
}

DWORD X11Dnd::EffectOf(Atom action) const {
  // Ask, private and the actions of older versions are taken as copies.
  return action == x_.aXdndMove_ ? DROPEFFECT_MOVE : action == x_.aXdndLink_ ? DROPEFFECT_LINK : DROPEFFECT_COPY;
}

bool X11Dnd::IsOurs(::Window w) const {
  if (w == x_.hidden_) return true;
  for (const auto& [h, n] : x_.natives_)
    if (n.xwin == w) return true;
  return false;
}

int X11Dnd::XdndVersionOf(::Window w) {
  const std::vector<long> v = x_.Longs(w, x_.aXdndAware_, XA_ATOM, 1);
  return v.empty() ? 0 : static_cast<int>(v[0]);
}

::Window X11Dnd::XdndProxyOf(::Window w) {
  auto proxyOf = [&](::Window of) {
    const std::vector<long> v = x_.Longs(of, x_.aXdndProxy_, XA_WINDOW, 1);
    return v.empty() ? ::Window{0} : static_cast<::Window>(v[0]);
  };
  const ::Window proxy = proxyOf(w);
  // A proxy must name itself: anything else is left over from a program that ended, and is ignored.
  return proxy && proxyOf(proxy) == proxy ? proxy : 0;
}

DWORD X11Dnd::XdndActionListOf(::Window source) {
  DWORD effects = DROPEFFECT_NONE;
  for (long v : x_.Longs(source, x_.aXdndActionList_, XA_ATOM, 32)) {
    const auto a = static_cast<Atom>(v);
    if (a == x_.aXdndCopy_ || a == x_.aXdndMove_ || a == x_.aXdndLink_) effects |= EffectOf(a);
  }
  return effects;
}

void X11Dnd::SendXdnd(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4, ::Window via) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = x_.dpy_;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(x_.dpy_, via ? via : to, False, NoEventMask, &e);
  XFlush(x_.dpy_);
}

void X11Dnd::SendToTarget(Atom type, long l0, long l1, long l2, long l3, long l4) {
  SendXdnd(out_.target, type, l0, l1, l2, l3, l4, out_.proxy);
}

void X11Dnd::HandleXdnd(XClientMessageEvent& m) {
  const Atom t = m.message_type;
  const auto from = static_cast<::Window>(m.data.l[0]);
  const ::Window self = m.window;
  if (t == x_.aXdndEnter_) {
    const int version = static_cast<int>((static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xFF);
    // A version newer than ours may mean anything: such a drag is not taken.
    if (version > 5) return;
    GiveUpDrop();
    in_ = DropIn{};
    in_.source = from;
    in_.target = self;
    in_.version = version;
    const uint64_t generation = ++inGeneration_;
    std::vector<Atom> types;
    if (m.data.l[1] & 1) {
      // More than three formats: the list is a property of the source's window (read up to 1024 of them).
      for (long a : x_.Longs(from, x_.aXdndTypeList_, XA_ATOM, 1024)) types.push_back(static_cast<Atom>(a));
    } else {
      for (int i = 2; i < 5; ++i)
        if (m.data.l[i]) types.push_back(static_cast<Atom>(m.data.l[i]));
    }
    std::vector<std::string> names;
    for (Atom a : types)
      if (std::string n = AtomName(a); !n.empty()) names.push_back(std::move(n));
    wd::PostToMessageLoop([this, generation, names] {
      if (gLiveDnd == this && inGeneration_ == generation) wd::ExternalDragEnter(names);
    });
  } else if (t == x_.aXdndPosition_) {
    // A drag another program's drag has replaced (or that never entered) is over nothing of ours: it
    // hears so at each position, as the protocol has every position answered.
    if (!in_.source || from != in_.source) {
      SendXdnd(from, x_.aXdndStatus_, static_cast<long>(self), 0, 0, 0, static_cast<long>(None));
      return;
    }
    const auto packed = static_cast<unsigned long>(m.data.l[2]);
    const POINT pt{static_cast<int16_t>((packed >> 16) & 0xFFFF), static_cast<int16_t>(packed & 0xFFFF)};
    const auto action = static_cast<Atom>(m.data.l[4]);
    // A source that asks offers the effects of its action list (a copy when it names none).
    const bool ask = in_.version >= 2 && action == x_.aXdndAsk_;
    DWORD allowed = in_.version >= 2 ? EffectOf(action) : DROPEFFECT_COPY;
    if (ask) {
      allowed = XdndActionListOf(from);
      if (allowed == DROPEFFECT_NONE) allowed = DROPEFFECT_COPY;
    }
    const uint64_t generation = inGeneration_;
    wd::PostToMessageLoop([this, generation, from, self, pt, allowed, ask] {
      if (gLiveDnd != this) return;
      // Another drag replaced this one before its position was taken: it is over nothing of ours.
      if (inGeneration_ != generation) return SendXdnd(from, x_.aXdndStatus_, static_cast<long>(self), 0, 0, 0, static_cast<long>(None));
      const DWORD effect = wd::ExternalDragPosition(pt, allowed, ask);
      in_.accepted = effect != DROPEFFECT_NONE;
      // An empty rectangle: a position at every move. A drag that asks hears that it will be asked.
      const Atom answer = ask ? x_.aXdndAsk_ : ActionOf(effect);
      SendXdnd(from, x_.aXdndStatus_, static_cast<long>(self), in_.accepted ? 3 : 2, 0, 0,
               in_.accepted ? static_cast<long>(answer) : static_cast<long>(None));
    });
  } else if (t == x_.aXdndLeave_) {
    if (!in_.source || from != in_.source || in_.dropped) return;
    in_ = DropIn{};
    const uint64_t generation = ++inGeneration_;
    wd::PostToMessageLoop([this, generation] {
      if (gLiveDnd == this && inGeneration_ == generation) wd::ExternalDragLeave();
    });
  } else if (t == x_.aXdndDrop_) {
    // Every source that drops hears XdndFinished: one whose drag another program's replaced is told at
    // once that nothing was done, instead of waiting for its own time-out.
    if (!in_.source || from != in_.source) {
      SendXdnd(from, x_.aXdndFinished_, static_cast<long>(self), 0, static_cast<long>(None));
      return;
    }
    if (in_.dropped) return;
    in_.dropped = true;
    in_.target = self;
    const uint64_t generation = inGeneration_;
    const auto time = static_cast<Time>(m.data.l[2]);
    wd::PostToMessageLoop([this, generation, from, self, time] {
      if (gLiveDnd != this || inGeneration_ != generation) return;
      const std::string format = in_.accepted ? wd::ExternalDragPreferredFormat() : std::string();
      if (format.empty()) {
        wd::ExternalDragLeave();
        SendXdnd(from, x_.aXdndFinished_, static_cast<long>(self), 0, static_cast<long>(None));
        in_ = DropIn{};
        return;
      }
      // The bytes come to the hidden window, which hears the pieces of a long list, in a transfer slot
      // that no transfer used for the longest time: the late pieces of a source that was given up land
      // in another and are not heard.
      in_.format = XInternAtom(x_.dpy_, format.c_str(), False);
      in_.converting = self;
      in_.slot = TakeDropSlot();
      in_.property = slots_[in_.slot].property;
      in_.transfer = slots_[in_.slot].transfer;
      DropProgress();
      XConvertSelection(x_.dpy_, x_.aXdndSelection_, in_.format, in_.property, x_.hidden_, time);
      XFlush(x_.dpy_);
    });
  } else if (t == x_.aXdndStatus_) {
    if (!out_.target || from != out_.target) return;
    out_.awaiting = false;
    out_.effect = (m.data.l[1] & 1) ? (out_.version >= 2 ? EffectOf(static_cast<Atom>(m.data.l[4])) : DROPEFFECT_COPY)
                                    : DROPEFFECT_NONE;
    if (out_.pending) {
      out_.pending = false;
      SendPosition(out_.pendingPt, out_.pendingAction);
    }
    if (HWND loop = wd::DragLoopWindow()) PostMessage(loop, WM_NULL, 0, 0);  // the loop asks again
  } else if (t == x_.aXdndFinished_) {
    if (!out_.target || from != out_.target) return;
    out_.finished = true;
    if (out_.version >= 5)
      out_.finishedEffect = (m.data.l[1] & 1) ? EffectOf(static_cast<Atom>(m.data.l[2])) : DROPEFFECT_NONE;
    else
      out_.finishedEffect = out_.effect;
  }
}

bool X11Dnd::IsXdndTransfer(const XPropertyEvent& ev) const {
  if (ev.window == x_.hidden_)
    return std::any_of(std::begin(slots_), std::end(slots_), [&](const DropSlot& s) { return s.property == ev.atom; });
  return outIncr_.requestor && ev.window == outIncr_.requestor && ev.atom == outIncr_.property;
}

void X11Dnd::XdndPropertyChanged(const XPropertyEvent& ev) {
  if (ev.window == x_.hidden_) {
    // A piece counts only in the slot of the transfer that goes on, and only while that transfer holds it.
    if (ev.state == PropertyNewValue && in_.converting && in_.incr && in_.slot >= 0 && ev.atom == in_.property &&
        slots_[in_.slot].transfer == in_.transfer)
      ReceiveDropChunk();
  } else if (ev.state == PropertyDelete) {
    ServeDragChunk();
  }
}

int X11Dnd::TakeDropSlot() {
  int best = 0;
  for (int i = 1; i < kDropSlots; ++i)
    if (slots_[i].freed < slots_[best].freed) best = i;
  slots_[best].transfer = ++inTransfers_;
  return best;
}

void X11Dnd::FreeDropSlot() {
  if (in_.slot >= 0 && slots_[in_.slot].transfer == in_.transfer) {
    slots_[in_.slot].transfer = 0;
    slots_[in_.slot].freed = Now();
  }
  in_.slot = -1;
  in_.transfer = 0;
  in_.property = 0;
}

void X11Dnd::GiveUpDrop() {
  if (!in_.source || !in_.dropped) return;
  SendXdnd(in_.source, x_.aXdndFinished_, static_cast<long>(in_.target), 0, static_cast<long>(None));
  FreeDropSlot();
  in_.converting = 0;
  in_.dropped = false;
}

void X11Dnd::ReceiveDrop(XSelectionEvent& ev) {
  if (!in_.converting || ev.requestor != x_.hidden_) return;
  const Atom wanted = in_.format;
  if (ev.property == None) return EndReceiveDrop(false, std::string());
  // The answer to a conversion given up before (it came into another slot).
  if (ev.property != in_.property) return;
  DropProgress();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Up to 16 MiB at once; a longer list comes in pieces (INCR), announced by its type.
  const bool read = XGetWindowProperty(x_.dpy_, x_.hidden_, ev.property, 0, 0x400000, True, AnyPropertyType, &type, &format,
                                       &count, &after, &data) == Success;
  std::string bytes;
  bool ok = false;
  if (read && type == x_.aIncr_) {
    if (data) XFree(data);
    // Deleting the property (done by the read) asks for the first piece.
    in_.incr = true;
    in_.bytes.clear();
    XFlush(x_.dpy_);
    return;
  }
  if (read && data && format == 8 && type == wanted && after == 0) {
    bytes.assign(reinterpret_cast<const char*>(data), count);
    ok = true;
  }
  if (data) XFree(data);
  EndReceiveDrop(ok, std::move(bytes));
}

void X11Dnd::ReceiveDropChunk() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const size_t room = kXdndMaxDropBytes - in_.bytes.size();
  const bool read = XGetWindowProperty(x_.dpy_, x_.hidden_, in_.property, 0, static_cast<long>(room / 4 + 1), True,
                                       AnyPropertyType, &type, &format, &count, &after, &data) == Success;
  const bool piece = read && data && format == 8 && type == in_.format && after == 0 && count <= room;
  if (piece && count > 0) in_.bytes.append(reinterpret_cast<const char*>(data), count);
  DropProgress();
  if (data) XFree(data);
  XFlush(x_.dpy_);
  // Each piece is taken by deleting it; an empty one ends the list. A piece of another kind, or more than
  // a drop may bring, ends it as a failure.
  if (!piece) return EndReceiveDrop(false, std::string());
  if (count == 0) {
    std::string bytes = std::move(in_.bytes);
    EndReceiveDrop(true, std::move(bytes));
  }
}

void X11Dnd::EndReceiveDrop(bool ok, std::string bytes) {
  const ::Window source = in_.source, self = in_.converting;
  const std::string formatName = AtomName(in_.format);
  in_.converting = 0;
  FreeDropSlot();  // later pieces of this transfer are not heard
  in_.incr = false;
  in_.bytes.clear();
  const uint64_t generation = inGeneration_;
  wd::PostToMessageLoop([this, generation, source, self, ok, formatName, bytes = std::move(bytes)]() mutable {
    if (gLiveDnd != this || inGeneration_ != generation) return;
    DWORD effect = DROPEFFECT_NONE;
    if (ok)
      effect = wd::ExternalDrop(formatName, std::move(bytes));
    else
      wd::ExternalDragLeave();
    in_ = DropIn{};
    SendXdnd(source, x_.aXdndFinished_, static_cast<long>(self), effect != DROPEFFECT_NONE ? 1 : 0,
             effect != DROPEFFECT_NONE ? static_cast<long>(ActionOf(effect)) : static_cast<long>(None));
  });
}

void X11Dnd::DropProgress() {
  in_.lookedAt = Now();
  in_.silent = {};
}

void X11Dnd::CountDropSilence() {
  const auto now = Now();
  auto most = std::chrono::steady_clock::duration(kDropLookGap);
  if (in_.waitFrom >= in_.lookedAt) most += in_.waitGranted;
  // (A clock read earlier than the last look counts no silence: a silence never shrinks.)
  in_.silent += std::clamp<Clock::duration>(now - in_.lookedAt, Clock::duration::zero(), most);
  in_.lookedAt = now;
}

void X11Dnd::EndStalledDrop() {
  if (!in_.converting) return;
  CountDropSilence();
  const auto limit = std::chrono::milliseconds(gDropStallMs.load());
  if (in_.silent < limit) return;
  // What the source sent may still be on its way (the server, or this program, ran late): a round trip
  // brings it in, and a piece among it is progress.
  if (!gDisplayLost) {
    XSync(x_.dpy_, False);
    while (in_.converting && in_.silent >= limit && XPending(x_.dpy_)) {
      XEvent ev;
      XNextEvent(x_.dpy_, &ev);
      x_.events->HandleEvent(ev);
    }
  }
  if (in_.converting && in_.silent >= limit) EndReceiveDrop(false, std::string());
}

DWORD X11Dnd::StalledDropWait() {
  const auto limit = std::chrono::milliseconds(gDropStallMs.load());
  CountDropSilence();
  if (in_.silent >= limit) return 0;
  // Rounded up: a wait that ends just before the limit would only wait again.
  in_.waitGranted = std::chrono::ceil<std::chrono::milliseconds>(limit - in_.silent);
  in_.waitFrom = in_.lookedAt;
  return static_cast<DWORD>(in_.waitGranted.count());
}

void X11Dnd::ServeDrag(XSelectionRequestEvent& req) {
  XSelectionEvent reply = ReplyTo(req);
  Atom prop = req.property != None ? req.property : req.target;
  if (out_.data) {
    if (req.target == x_.aTargets_) {
      std::vector<Atom> targets{x_.aTargets_};
      for (const std::string& f : out_.data->Formats()) targets.push_back(XInternAtom(x_.dpy_, f.c_str(), False));
      XChangeProperty(x_.dpy_, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
      reply.property = prop;
    } else {
      std::string bytes;
      const std::string format = AtomName(req.target);
      if (out_.data->GetData(format, bytes)) {
        // Text leaves as other programs take it, as the clipboard's does.
        switch (wd::PlainTextFormat(format)) {
          case wd::PlainText::kUtf8: bytes = wd::TextForOtherProgram(bytes); break;
          case wd::PlainText::kLatin1: bytes = wd::Latin1TextForOtherProgram(bytes); break;
          case wd::PlainText::kNone: break;
        }
        const long maxRequest = XExtendedMaxRequestSize(x_.dpy_) ? XExtendedMaxRequestSize(x_.dpy_) : XMaxRequestSize(x_.dpy_);
        const size_t piece = std::min(kXdndPieceBytes, static_cast<size_t>(maxRequest) * 4 - 1024);
        if (bytes.size() <= piece) {
          XChangeProperty(x_.dpy_, req.requestor, prop, req.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        } else {
          // Too long for one piece: the requestor hears INCR with the size, and takes the pieces one by one
          // (each written once it has deleted the one before).
          if (outIncr_.requestor) clip_.StopWatchingRequestor(outIncr_.requestor, true);
          outIncr_ = DragIncr{req.requestor, prop, req.target, std::move(bytes), 0, 0};
          XSelectInput(x_.dpy_, req.requestor, PropertyChangeMask);
          long size = static_cast<long>(outIncr_.bytes.size());
          XChangeProperty(x_.dpy_, req.requestor, prop, x_.aIncr_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
        }
        reply.property = prop;
      }
    }
  }
  XSendEvent(x_.dpy_, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(x_.dpy_);
}

void X11Dnd::ServeDragChunk() {
  DragIncr& o = outIncr_;
  const size_t n = std::min(kXdndPieceBytes, o.bytes.size() - o.sent);
  XChangeProperty(x_.dpy_, o.requestor, o.property, o.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(o.bytes.data() + o.sent), static_cast<int>(n));
  o.sent += n;
  ++o.pieces;
  if (n == 0) {
    // The empty piece was the last.
    clip_.StopWatchingRequestor(o.requestor, true);
    const uint64_t pieces = o.pieces;
    o = DragIncr{};
    o.pieces = pieces;
  }
  XFlush(x_.dpy_);
}

void X11Dnd::SendPosition(POINT pt, Atom action) {
  out_.sent = true;
  out_.awaiting = true;
  out_.sentPt = pt;
  out_.sentAction = action;
  SendToTarget(x_.aXdndPosition_, static_cast<long>(x_.hidden_), 0,
               static_cast<long>((static_cast<unsigned long>(pt.x & 0xFFFF) << 16) | static_cast<unsigned long>(pt.y & 0xFFFF)),
               static_cast<long>(x_.lastTime_), static_cast<long>(action));
}

void X11Dnd::PumpUntil(const std::function<bool()>& done, int ms) {
  const auto deadline = Now() + std::chrono::milliseconds(ms);
  const bool saved = x_.inEvents_;
  x_.inEvents_ = true;
  while (!done()) {
    while (XPending(x_.dpy_) && !done()) {
      XEvent ev;
      XNextEvent(x_.dpy_, &ev);
      x_.events->HandleEvent(ev);
    }
    if (done()) break;
    const auto left = deadline - Now();
    if (left <= Clock::duration::zero()) break;
    pollfd fd{ConnectionNumber(x_.dpy_), POLLIN, 0};
    PollFor(&fd, 1, WaitMs(left, 50));
  }
  x_.inEvents_ = saved;
}

uint64_t X11Dnd::ForeignDropWindowAt(POINT pt) {
  if (!x_.dpy_ || !x_.OnGuiThread()) return 0;
  // From the root down through the windows at the point to the first that takes drops (itself or through
  // its proxy); none when the topmost window there is ours.
  ::Window w = x_.root_;
  for (int depth = 0; depth < 16; ++depth) {
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(x_.dpy_, x_.root_, w, pt.x, pt.y, &x, &y, &child) || !child) return 0;
    if (IsOurs(child)) return 0;
    const ::Window proxy = XdndProxyOf(child);
    if (XdndVersionOf(proxy ? proxy : child) >= 3) return child;
    w = child;
  }
  return 0;
}

DWORD X11Dnd::ForeignDragOver(uint64_t window, const IDataObject* data, POINT pt, DWORD keyState, DWORD okEffects) {
  const auto w = static_cast<::Window>(window);
  if (w != out_.target) {
    if (out_.target) ForeignDragLeave(out_.target);
    out_ = DragOut{};
    out_.target = w;
    out_.proxy = XdndProxyOf(w);
    out_.version = std::min(5, XdndVersionOf(out_.proxy ? out_.proxy : w));
    XSetSelectionOwner(x_.dpy_, x_.aXdndSelection_, x_.hidden_, x_.lastTime_);
    std::vector<Atom> types;
    for (const std::string& f : data->Formats()) types.push_back(XInternAtom(x_.dpy_, f.c_str(), False));
    if (types.size() > 3)
      XChangeProperty(x_.dpy_, x_.hidden_, x_.aXdndTypeList_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(types.data()), static_cast<int>(types.size()));
    auto typeAt = [&](size_t i) { return i < types.size() ? static_cast<long>(types[i]) : 0L; };
    SendToTarget(x_.aXdndEnter_, static_cast<long>(x_.hidden_),
                 (static_cast<long>(out_.version) << 24) | (types.size() > 3 ? 1 : 0), typeAt(0), typeAt(1), typeAt(2));
  }
  out_.data = data;
  // A drag with the right button asks the user on the drop, among the actions it allows (listed, with
  // their descriptions, on our window).
  const bool ask = (keyState & MK_RBUTTON) != 0 && out_.version >= 2;
  if (ask && out_.sentAction != x_.aXdndAsk_) {
    std::vector<Atom> actions;
    std::string descriptions;
    for (auto [effect, name] : {std::pair<DWORD, const char*>{DROPEFFECT_COPY, "Copy"}, {DROPEFFECT_MOVE, "Move"},
                                {DROPEFFECT_LINK, "Link"}})
      if (okEffects & effect) {
        actions.push_back(ActionOf(effect));
        descriptions.append(name).push_back('\0');
      }
    XChangeProperty(x_.dpy_, x_.hidden_, x_.aXdndActionList_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(actions.data()), static_cast<int>(actions.size()));
    XChangeProperty(x_.dpy_, x_.hidden_, x_.aXdndActionDescription_, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(descriptions.data()), static_cast<int>(descriptions.size()));
  }
  const Atom action = ask ? x_.aXdndAsk_ : ActionOf(wd::ProposedEffect(keyState, okEffects));
  const bool changed = !out_.sent || pt.x != out_.sentPt.x || pt.y != out_.sentPt.y || action != out_.sentAction;
  if (!out_.awaiting && changed) {
    SendPosition(pt, action);
  } else if (out_.awaiting && changed) {
    // Another position only once the last is answered.
    out_.pending = true;
    out_.pendingPt = pt;
    out_.pendingAction = action;
  }
  return out_.effect;
}

void X11Dnd::ForeignDragLeave(uint64_t window) {
  if (!out_.target || static_cast<::Window>(window) != out_.target) return;
  SendToTarget(x_.aXdndLeave_, static_cast<long>(x_.hidden_), 0);
  out_ = DragOut{};
}

DWORD X11Dnd::ForeignDrop(uint64_t window, const IDataObject* data) {
  if (!out_.target || static_cast<::Window>(window) != out_.target) return DROPEFFECT_NONE;
  out_.data = data;
  PumpUntil([this] { return !out_.awaiting; }, 2000);
  if (out_.awaiting || out_.effect == DROPEFFECT_NONE) {
    ForeignDragLeave(window);
    return DROPEFFECT_NONE;
  }
  SendToTarget(x_.aXdndDrop_, static_cast<long>(x_.hidden_), 0, static_cast<long>(x_.lastTime_));
  // The program converts the selection (served from out_.data meanwhile, in pieces when long) and says it
  // has finished; the wait goes on while pieces are taken.
  for (;;) {
    const uint64_t pieces = outIncr_.pieces;
    PumpUntil([this] { return out_.finished; }, 5000);
    if (out_.finished || outIncr_.pieces == pieces) break;
  }
  const DWORD effect = out_.finished ? out_.finishedEffect : DROPEFFECT_NONE;
  out_ = DragOut{};
  if (outIncr_.requestor) clip_.StopWatchingRequestor(outIncr_.requestor, true);
  outIncr_ = DragIncr{};
  return effect;
}

}  // namespace x11

namespace winapi {

unsigned SetX11DropStallTimeout(unsigned ms) { return x11::gDropStallMs.exchange(ms); }

}  // namespace winapi
