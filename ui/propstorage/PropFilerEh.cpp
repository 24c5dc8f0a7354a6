/*
 * Saves selected published properties of a root component and its children to a stream, and puts
 * them back by name. The caller's list holds paths such as "<P>.Left" for the root or
 * "Panel1.<P>.Font.Size" for a child; the writer turns them into nested objects with dotted
 * property names, and the reader walks those names from the object they are stored under. Both
 * look up a registered interceptor first, so that a form's placement is gathered and applied as a
 * whole. The registry exists between the unit's start and finish, and the writer needs its list
 * grouped by object, parents before their children.
 */
#include "ui/propstorage/PropFilerEh.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "rtl/Collections.h"
#include "rtl/Math.h"
#include "rtl/ScopeExit.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Variants.h"

#include "ui/propstorage/detail/PropPaths.h"

namespace {

using propstorage_detail::PersistentAccess;
using propstorage_detail::SplitFirst;

// The form's active-control field is protected; the filer reaches it the way the platform's own filer
// classes do.
struct FormAccess : TCustomForm {
  // Named through the derived class, the pointer still has the base member's type, so it applies
  // to a form that is no FormAccess. The field is assigned directly, without running a property
  // setter.
  static void SetActiveControlField(TCustomForm* f, TWinControl* c) { f->*(&FormAccess::FActiveControl) = c; }
};

// Empty parts are kept: "A..B" gives "A", "" and "B", and an empty path gives one empty part. The
// result therefore has at least one element, which the callers' front() and back() rely on.
std::vector<String> SplitPath(const String& path) {
  std::vector<String> parts;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == String::npos ? String::npos : dot - start));
    if (dot == String::npos) break;
    start = dot + 1;
  }
  return parts;
}


bool StartsWith(const String& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// These are the spellings used in the caller's list; in the stream an item is named "__Item0",
// "__Item1" and so on, which ReadPropertyEntry tests for.
bool IsItemPart(const String& part) { return part == "<ForAllItems>" || StartsWith(part, "<Item"); }

// Pairs a class with the interceptor class that stands in for its instances and those of its
// descendants.
struct InterceptorEntry {
  TClass Target;
  TStoragePropertyInterceptorClass Interceptor;
};

// The unit's state: the registered interceptors.
TUnitState<std::vector<InterceptorEntry>> InterceptorState;

// Valid only after StartPropFiler has created the state and before FinishPropFiler frees it.
std::vector<InterceptorEntry>& Interceptors() { return *InterceptorState; }

// Persistent objects nest through class-valued properties; a cycle among them must not recurse forever.
constexpr int kMaxObjectDepth = 32;

}  // namespace

// ===================================================================================================
// Interceptor registry

void RegisterStoragePropertyInterceptor(TClass ATargetClass, TStoragePropertyInterceptorClass AInterceptorClass) {
  // Dropping an earlier entry first makes a second registration replace the first, so a target
  // class has at most one interceptor.
  UnregisterStoragePropertyInterceptor(ATargetClass);
  Interceptors().push_back({ATargetClass, AInterceptorClass});
}

void UnregisterStoragePropertyInterceptor(TClass ATargetClass) {
  auto& list = Interceptors();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const InterceptorEntry& e) { return e.Target == ATargetClass; }),
             list.end());
}

// The nearest registered ancestor wins, whatever the order of registration. With entries for a
// class and its grandparent, an instance of the class itself has distances 0 and 2, and the entry
// at 0 is taken. Null means that no class in the ancestry is registered.
TStoragePropertyInterceptorClass FindStoragePropertyInterceptor(TClass AClass) {
  int best = -1;
  TStoragePropertyInterceptorClass result = nullptr;
  for (const InterceptorEntry& e : Interceptors()) {
    int distance = 0;
    for (TClass c = AClass; c; c = c->ClassParent(), ++distance) {
      // Classes are compared by name here, while unregistering compares the metaclass pointers.
      if (c->ClassNameIs(e.Target->ClassName())) {
        if (best < 0 || distance < best) {
          best = distance;
          result = e.Interceptor;
        }
        break;
      }
    }
  }
  return result;
}

// Finds a direct child by name without regard to case; null for a missing parent, an empty name or
// no match. The writer and the reader both use it, so a name resolves the same way in both
// directions.
TComponent* FindChildComponent(TComponent* Parent, TComponent* Root, const String& AName) {
  if (!Parent || AName.empty()) return nullptr;
  // GetChildren lists children relative to a root: an inline component such as a frame is the root
  // of its own, the top object uses Root, and any other parent uses its owner.
  TComponent* listRoot = Parent->ComponentState().Contains(csInline) ? Parent
                         : Parent == Root                              ? Root
                                                                       : Parent->Owner();
  TComponent* found = nullptr;
  // The enumeration cannot be stopped from the callback, so the test of found keeps the first
  // match.
  Parent->GetChildren(TGetChildProc([&](TComponent* child) {
                        if (!found && SameText(child->Name(), AName)) found = child;
                      }),
                      listRoot);
  // A form lists only its controls as children here; the components it owns that have no parent
  // (managers, storages, lists) are its children too, as a form file has them.
  if (!found && Parent == Root) {
    TComponent* owned = Root->FindComponent(AName);
    if (owned && !owned->HasParent()) found = owned;
  }
  return found;
}

// The bounds the form has, or would return to, in its normal state. A maximised or minimised
// window reports its present size in Left and Width, so the window's placement is asked instead;
// without a handle, or when that call fails, the form's own values stand.
RECT GetFormNormalBounds(TCustomForm* AForm) {
  RECT r{AForm->Left(), AForm->Top(), AForm->Left() + AForm->Width(), AForm->Top() + AForm->Height()};
  if (AForm->WindowState() != wsNormal && AForm->HandleAllocated()) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (GetWindowPlacement(AForm->Handle(), &wp)) r = wp.rcNormalPosition;
  }
  // Never below the form's least size: a window manager that measured the window with another frame (a
  // maximised window's) may have left it smaller, and a size it could not restore to is no size to keep.
  const TSizeConstraints* limits = AForm->Constraints();
  r.right = r.left + std::max<int32_t>(r.right - r.left, limits->MinWidth());
  r.bottom = r.top + std::max<int32_t>(r.bottom - r.top, limits->MinHeight());
  return r;
}

// ===================================================================================================
// The form interceptor

RTL_PUBLISHED(TFormStoragePropertyInterceptor) {
  // Without a getter the property is not readable, so the writer falls back to the form's own
  // ActiveControl, while the reader still assigns through the interceptor. PixelsPerInch below
  // works the same way.
  prop<TWinControl*>("ActiveControl", nullptr, &TFormStoragePropertyInterceptor::SetActiveControl);
  prop("Height", &TFormStoragePropertyInterceptor::Height, &TFormStoragePropertyInterceptor::SetHeight);
  prop("Left", &TFormStoragePropertyInterceptor::Left, &TFormStoragePropertyInterceptor::SetLeft);
  prop<int32_t>("PixelsPerInch", nullptr, &TFormStoragePropertyInterceptor::SetPixelsPerInch);
  prop("Top", &TFormStoragePropertyInterceptor::Top, &TFormStoragePropertyInterceptor::SetTop);
  prop("Width", &TFormStoragePropertyInterceptor::Width, &TFormStoragePropertyInterceptor::SetWidth);
  prop("WindowState", &TFormStoragePropertyInterceptor::WindowState, &TFormStoragePropertyInterceptor::SetWindowState);
}

// The fields start from the form's present state because ApplyToTarget applies them together: a
// property absent from the stream must keep its current value. A target that is no form is refused
// with an exception.
TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor(TPersistent* ATarget)
    : TStoragePropertyInterceptor(ATarget) {
  TCustomForm* form = dynamic_cast<TCustomForm*>(ATarget);
  if (!form) throw EInvalidCast("The form interceptor stands for forms only");
  RECT r = GetFormNormalBounds(form);
  FLeft = r.left;
  FTop = r.top;
  FWidth = r.right - r.left;
  FHeight = r.bottom - r.top;
  FPixelsPerInch = form->PixelsPerInch();
  FWindowState = form->WindowState();
  FActiveControl = form->ActiveControl();
}

// The getters ask the live form and not the fields, so the writer stores the bounds at the time of
// writing; values given to the setters show up here only after ApplyToTarget.
int32_t TFormStoragePropertyInterceptor::Height() const {
  RECT r = GetFormNormalBounds(Form());
  return r.bottom - r.top;
}
int32_t TFormStoragePropertyInterceptor::Left() const { return GetFormNormalBounds(Form()).left; }
int32_t TFormStoragePropertyInterceptor::Top() const { return GetFormNormalBounds(Form()).top; }
int32_t TFormStoragePropertyInterceptor::Width() const {
  RECT r = GetFormNormalBounds(Form());
  return r.right - r.left;
}

// A minimised form is reported as the state it would be restored to, so a form is not stored as
// minimised: maximised when the placement carries the restore flag, otherwise normal.
TWindowState TFormStoragePropertyInterceptor::WindowState() const {
  TCustomForm* form = Form();
  const TWindowState state = form->WindowState();
  if (state != wsMinimized) return state;
  if (form->HandleAllocated()) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (GetWindowPlacement(form->Handle(), &wp) && (wp.flags & WPF_RESTORETOMAXIMIZED)) return wsMaximized;
  }
  return wsNormal;
}

void TFormStoragePropertyInterceptor::SetLeft(int32_t v) {
  FLeft = v;
  // Records that a position came from the stream; ApplyToTarget switches off centring only in that
  // case.
  FPosRead = true;
}

void TFormStoragePropertyInterceptor::SetTop(int32_t v) {
  FTop = v;
  FPosRead = true;
}

// Runs once after the object's entries have been read, since no single value can be applied alone:
// scaling needs PixelsPerInch, and fitting the position needs the final size, in whatever order
// they were stored. The steps are scale, clamp to the window range, fit to the monitor, apply the
// constraints, then move the window.
void TFormStoragePropertyInterceptor::ApplyToTarget() {
  TCustomForm* form = Form();
  // A stored resolution of 0 (or less) says nothing about the scale: the values are taken as they are.
  const int32_t screenPpi = Screen ? Screen->PixelsPerInch() : 96;
  if (FPixelsPerInch > 0 && FPixelsPerInch != screenPpi) {
    // A height of 400 stored at 96 and read on a screen of 144 becomes 400 * 144 / 96 = 600;
    // MulDiv works with a wider intermediate product, so the multiplication does not overflow.
    FHeight = MulDiv(FHeight, screenPpi, FPixelsPerInch);
    FLeft = MulDiv(FLeft, screenPpi, FPixelsPerInch);
    FTop = MulDiv(FTop, screenPpi, FPixelsPerInch);
    FWidth = MulDiv(FWidth, screenPpi, FPixelsPerInch);
  }
  // Stored (and scaled) values at the limits of their type are brought into the window system's range
  // first, so that the sums below cannot overflow.
  FLeft = ClampWindowCoord(FLeft);
  FTop = ClampWindowCoord(FTop);
  FWidth = ClampWindowSize(FWidth);
  FHeight = ClampWindowSize(FHeight);
  // Bounds stored on another screen layout (a monitor since removed, a larger resolution) are brought
  // onto the work area of the nearest monitor, shrunk first when they do not fit; and bounds stored
  // under other constraints (or where a window manager's frame took another share of them) are brought
  // within the form's own: its least size outweighs the screen's, as it does for a size the user drags.
  RECT wanted{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
  MONITORINFO mi{};
  // The call requires the structure's size to be set beforehand. Should it fail, the monitor steps
  // are left out and only the form's constraints apply.
  mi.cbSize = sizeof(mi);
  const bool onMonitor = GetMonitorInfo(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &mi) != FALSE;
  if (onMonitor) {
    const RECT& work = mi.rcWork;
    FWidth = std::clamp<int32_t>(FWidth, 0, work.right - work.left);
    FHeight = std::clamp<int32_t>(FHeight, 0, work.bottom - work.top);
  }
  const TSizeConstraints* limits = form->Constraints();
  // A maximum of 0 means no limit. The minimum is applied after the maximum and after the work
  // area, so it wins whenever they conflict.
  if (limits->MaxWidth() > 0) FWidth = std::min(FWidth, limits->MaxWidth());
  if (limits->MaxHeight() > 0) FHeight = std::min(FHeight, limits->MaxHeight());
  FWidth = std::max(FWidth, limits->MinWidth());
  FHeight = std::max(FHeight, limits->MinHeight());
  if (onMonitor) {
    const RECT& work = mi.rcWork;
    // The position is fitted after the size is final. On a work area from 0 to 1920 a form 800
    // wide stored at 1500 is moved to 1120. If the form is wider than the area, the inner max
    // makes both limits equal to the left edge; std::clamp requires the upper limit not to lie
    // below the lower one.
    FLeft = std::clamp<int32_t>(FLeft, work.left, std::max<int32_t>(work.left, work.right - FWidth));
    FTop = std::clamp<int32_t>(FTop, work.top, std::max<int32_t>(work.top, work.bottom - FHeight));
  }
  // The normal bounds come first: a window that shows maximised starts from them, and a window manager
  // keeps them as the place it restores it to.
  if (form->WindowState() == wsNormal) form->SetBounds(FLeft, FTop, FWidth, FHeight);
  // The state is set between the two placements of the bounds, because it decides which of the two
  // ways below can still change the normal rectangle.
  form->SetWindowState(FWindowState);
  FormAccess::SetActiveControlField(form, FActiveControl);
  const TWindowState state = form->WindowState();
  if (state != wsNormal && form->HandleAllocated()) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    // Reading the placement first keeps its other members, such as the show state and flags, as
    // they are; only the normal rectangle is replaced, and the window stays maximised or
    // minimised.
    GetWindowPlacement(form->Handle(), &wp);
    wp.rcNormalPosition = RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    SetWindowPlacement(form->Handle(), &wp);
  } else {
    // Also needed when the form was maximised before and has just become normal: the earlier
    // SetBounds was skipped then.
    form->SetBounds(FLeft, FTop, FWidth, FHeight);
  }
  // A centring Position would move the form again when it is shown and discard the position just
  // read. At design time the property is left alone, since it is part of the design.
  if ((form->Position() == poScreenCenter || form->Position() == poDesktopCenter) &&
      !form->ComponentState().Contains(csDesigning) && FPosRead)
    form->SetPosition(poDesigned);
}

namespace {
// Forms store their placement through their interceptor from the unit's start.
void StartPropFiler() {
  // The list must exist before the registration below appends to it.
  InterceptorState.Create();
  RegisterStoragePropertyInterceptor(TCustomForm::StaticClass(), TFormStoragePropertyInterceptor::StaticClass());
}
void FinishPropFiler() { InterceptorState.Free(); }
}  // namespace

constinit const TUnit PropFilerEhUnit{"PropFilerEh", {&FormsUnit}, &StartPropFiler, &FinishPropFiler};

// ===================================================================================================
// Writer

TPropWriterEh::TPropWriterEh(TStream* Stream, int32_t BufSize) : TWriter(Stream, BufSize) {}

// WriteStoredProps releases its interceptors itself when it succeeds; this frees those left by an
// exception or by calls to WritePropPath.
TPropWriterEh::~TPropWriterEh() {
  for (TStoragePropertyInterceptor* i : FInterceptors) i->Free();
}

// Called back by an object that declares its defined properties. Nothing is written yet: the
// writing routine is kept under its name so that WriteDefined can pick the one asked for. The flag
// that says whether there is data is ignored.
void TPropWriterEh::DefineProperty(const String& Name, TReaderProc, TWriterProc WriteData, bool) {
  FDefinedProps.push_back({Name, WriteData, {}});
}

void TPropWriterEh::DefineBinaryProperty(const String& Name, TStreamProc, TStreamProc WriteData, bool) {
  FDefinedBinProps.push_back({Name, {}, WriteData});
}

// Runs the object's own declarations with this writer as the filer, which fills both lists through
// the two methods above. The lists describe the last object asked, so they are cleared first.
void TPropWriterEh::CollectDefined(TPersistent* Instance) {
  FDefinedProps.clear();
  FDefinedBinProps.clear();
  PersistentAccess::DefineProps(Instance, this);
}

// The interceptor a writer or reader keeps for an object, made on first use; none when no interceptor class
// is registered for the object's class or its ancestors.
static TStoragePropertyInterceptor* InterceptorIn(std::vector<TStoragePropertyInterceptor*>& made, TPersistent* Instance) {
  TStoragePropertyInterceptorClass cls = FindStoragePropertyInterceptor(Instance->ClassType());
  if (!cls) return nullptr;
  // One interceptor per object, matched by address: the reader's separate entries for Left, Top
  // and Width must gather in the same instance before it is applied. The vector owns what is made
  // here.
  for (TStoragePropertyInterceptor* i : made)
    if (i->Target() == Instance) return i;
  auto* interceptor = CreateAs<TStoragePropertyInterceptor>(cls, Instance);
  made.push_back(interceptor);
  return interceptor;
}

TStoragePropertyInterceptor* TPropWriterEh::InterceptorFor(TPersistent* Instance) {
  return InterceptorIn(FInterceptors, Instance);
}

// The name by which the reader can find a component from the root. A component owned by the root
// gives "Edit1", the root gives "Owner", one inside a root's frame gives "Frame1.Edit1", and one
// in an unrelated module gives "Module1.Table1". An empty result means that no reference can be
// written, and callers must test for it.
String TPropWriterEh::ComponentReferenceName(TComponent* C) {
  TComponent* root = Root();
  if (C->Owner() && C->Owner() == root) return C->Name();
  if (C == root) return "Owner";
  if (C->Owner() && !C->Owner()->Name().empty() && !C->Name().empty()) {
    bool ownedByRoot = false;
    for (TComponent* o = C->Owner()->Owner(); o; o = o->Owner())
      if (o == root) ownedByRoot = true;
    // The owner is named recursively only if the root is further up the chain of owners, so nested
    // frames yield their whole path; otherwise the owner's plain name starts the reference.
    String ownerName = ownedByRoot ? ComponentReferenceName(C->Owner()) : C->Owner()->Name();
    return ownerName + "." + C->Name();
  }
  if (!C->Name().empty()) return C->Name() + ".Owner";
  return String();
}

// The stream holds the root's class and name, its property entries up to a list end, then its
// child objects up to another. A child has the same layout, so the root's paths are written in a
// first pass and the children's in a second. FChain holds the child objects open at the moment,
// outermost first.
void TPropWriterEh::WriteStoredProps(TComponent* Root, TStrings* PropNames) {
  SetRoot(Root);
  WriteSignature();
  WriteStr(Root->ClassName());
  WriteStr(Root->Name());
  const int32_t count = PropNames->Count();
  for (int32_t i = 0; i < count; ++i) {
    const String path = PropNames->Strings(i);
    if (path.find('.') == String::npos) throw EWriteError("Component name is empty.");
    auto [first, rest] = SplitFirst(path);
    if (first == "<P>") WriteObjectPath(Root, rest);
  }
  // The handler's entries land in the root's still open property list, where the reader offers
  // them to OnReadDirectProp.
  if (OnWriteRootExtras) OnWriteRootExtras(this);
  WriteListEnd();

  FChain.clear();
  // Starts a child object and leaves its property list open. The rule for FChain follows from
  // this: its last object is still in its property list, and those before it are in their child
  // lists.
  auto open = [this](TComponent* child) {
    WriteStr(child->ClassName());
    WriteStr(child->Name());
    FChain.push_back(child);
  };
  for (int32_t i = 0; i < count; ++i) {
    const String path = PropNames->Strings(i);
    std::vector<String> parts = SplitPath(path);
    if (parts.front() == "<P>") continue;
    TComponent* current = Root;
    size_t depth = 1;
    size_t k = 0;
    bool skipped = false;
    // Walks the object names up to "<P>", adjusting the open chain at each level. Level depth
    // corresponds to FChain[depth - 1]; when the name there already matches, nothing is written.
    for (; k < parts.size() && parts[k] != "<P>"; ++k, ++depth) {
      const String& part = parts[k];
      if (part.empty()) throw EWriteError("Component name is empty.");
      TComponent* child = FindChildComponent(current, Root, part);
      if (!child) {
        skipped = true;
        break;
      }
      const size_t n = FChain.size();
      if (n < depth) {
        // Going one level deeper ends the property list of the innermost object, so its child list
        // begins. With an empty chain there is nothing to end, as the root's list was closed
        // above.
        if (n > 0) WriteListEnd();
        open(child);
      } else if (n > depth && !SameText(FChain[depth - 1]->Name(), part)) {
        // The path branches off above the innermost object. With A and B open and a path to C at
        // level 1, this ends B's properties, then the loop ends B's children and A's children, and
        // C starts as a child of the root.
        WriteListEnd();
        while (FChain.size() >= depth) {
          WriteListEnd();
          FChain.pop_back();
        }
        open(child);
      } else if (n == depth && !SameText(FChain[depth - 1]->Name(), part)) {
        // A sibling at the same level: one end for the properties of the object being left, one
        // for its children.
        WriteListEnd();
        WriteListEnd();
        FChain.pop_back();
        open(child);
      }
      current = child;
    }
    // A path through a component that no longer exists, or one without "<P>", writes no property;
    // parents opened on the way stay in the stream.
    if (skipped || k >= parts.size()) continue;
    // Entries belong to the innermost open object; a path that reaches another one (the list out of its
    // order) has no place in the stream.
    if (FChain.empty() || FChain.back() != current) continue;
    // The parts after "<P>" are joined again: "Panel1.<P>.Font.Size" leaves "Font.Size".
    String rest;
    for (size_t j = k + 1; j < parts.size(); ++j) rest += (j > k + 1 ? "." : "") + parts[j];
    WriteObjectPath(current, rest);
  }
  // With A and B still open, four ends follow in total: B's properties, B's children, A's children
  // and the root's children.
  WriteListEnd();
  for (size_t j = 0; j < FChain.size(); ++j) WriteListEnd();
  WriteListEnd();
  FChain.clear();
  FlushBuffer();
  for (TStoragePropertyInterceptor* i : FInterceptors) i->Free();
  FInterceptors.clear();
}

void TPropWriterEh::WritePropPath(TPersistent* Instance, const String& Path) { WriteObjectPath(Instance, Path); }

// Takes one part off the path per call and recurses into the object it names, while FPrefix
// collects the parts already passed. For "Font.Size" the first call adds "Font." and the second
// writes the entry as "Font.Size", relative to the open object. On return FPrefix is as it was
// before.
void TPropWriterEh::WriteObjectPath(TPersistent* Instance, const String& Path) {
  if (Path.empty()) throw EWriteError("Property name is empty.");
  if (FPrefix.size() > 1024) throw EWriteError("Property path is too deep: " + FPrefix);
  auto [first, rest] = SplitFirst(Path);
  if (!IsItemPart(first)) {
    TObject* source = Instance;
    const TPropInfo* prop = nullptr;
    if (TStoragePropertyInterceptor* interceptor = InterceptorFor(Instance)) {
      const TPropInfo* iprop = GetPropInfo(interceptor->ClassType(), first);
      // A property that the interceptor cannot read is taken from the object itself, so source and
      // prop must change together.
      if (iprop && iprop->Readable()) {
        prop = iprop;
        source = interceptor;
      }
    }
    if (!prop) prop = GetPropInfo(Instance->ClassType(), first);
    if (!prop) {
      // No published property has this name, so it can only be one that the object declares in
      // code.
      WriteDefined(Instance, first);
      return;
    }
    if (!prop->Readable()) return;
    if (prop->Kind() != tkClass) {
      // A read-only value is left out, because the reader could not assign it.
      if (prop->Writable()) WriteOneProperty(Instance, prop, source);
      return;
    }
    TObject* value = GetObjectProp(source, prop);
    auto* component = dynamic_cast<TComponent*>(value);
    // A subcomponent is part of its owner and is written by its properties, even through a
    // read-only property; other components are written as references by name.
    const bool sub = component && component->ComponentStyle().Contains(csSubComponent);
    if (!prop->Writable() && !sub) return;
    if (!value) {
      WriteStr(FPrefix + prop->Name);
      WriteValue(vaNil);
      return;
    }
    if (component && !sub) {
      String name = ComponentReferenceName(component);
      if (name.empty()) return;
      WriteStr(FPrefix + prop->Name);
      WriteIdent(name);
      return;
    }
    auto* persistent = dynamic_cast<TPersistent*>(value);
    if (!persistent) return;
    const String oldPrefix = FPrefix;
    FPrefix += prop->Name + ".";
    try {
      if (!rest.empty())
        WriteObjectPath(persistent, rest);
      else
        WriteAllProperties(persistent);
    } catch (...) {
      FPrefix = oldPrefix;
      throw;
    }
    FPrefix = oldPrefix;
    // The collection's own properties are already written; its items follow as one value, each
    // between a list begin and end. The prefix is cleared meanwhile because names inside an item
    // are relative to that item.
    if (auto* collection = dynamic_cast<TCollection*>(persistent); collection && rest.empty()) {
      WriteStr(FPrefix + prop->Name);
      WriteValue(vaCollection);
      FPrefix.clear();
      try {
        for (int32_t i = 0; i < collection->Count(); ++i) {
          WriteListBegin();
          WriteAllProperties(collection->Items(i));
          WriteListEnd();
        }
      } catch (...) {
        FPrefix = oldPrefix;
        throw;
      }
      FPrefix = oldPrefix;
      WriteListEnd();
    }
    return;
  }
  auto* collection = dynamic_cast<TCollection*>(Instance);
  if (!collection) throw EWriteError("Component type is not Collection.");
  if (first == "<ForAllItems>") {
    if (!rest.empty()) {
      for (int32_t i = 0; i < collection->Count(); ++i) WriteItem(collection, i, rest);
    } else if (collection->Count() > 0) {
      // The names come from the first item and serve for the others too, giving separate entries
      // such as "__Item0.Width" and "__Item1.Width".
      const std::vector<String> names = AllPropertyNames(collection->Items(0));
      for (int32_t i = 0; i < collection->Count(); ++i)
        for (const String& name : names) WriteItem(collection, i, name);
    }
    return;
  }
  // "<Item12>": the digits from the sixth character on, without the closing bracket.
  const String digits = first.size() > 6 ? first.substr(5, first.size() - 6) : String();
  int32_t index = 0;
  // "<Item>" has just six characters and leaves no digits, so it ends here with the error like any
  // other malformed number.
  if (!TryStrToInt(digits, index)) throw EWriteError("Invalide property name: " + first);
  WriteItem(collection, index, rest);
}

void TPropWriterEh::WriteItem(TCollection* Collection, int32_t Index, const String& Rest) {
  TCollectionItem* item = Collection->Items(Index);  // the list-index error beyond the count
  const String oldPrefix = FPrefix;
  FPrefix += "__Item" + IntToStr(Index) + ".";
  ScopeExit restore([&] { FPrefix = oldPrefix; });
  if (!Rest.empty())
    WriteObjectPath(item, Rest);
  else
    WriteAllProperties(item);
}

// AllPropertyNames returns a list of its own, so the loop is not disturbed when WriteDefined
// refills the collected lists.
void TPropWriterEh::WriteAllProperties(TPersistent* Instance) {
  for (const String& name : AllPropertyNames(Instance)) WriteObjectPath(Instance, name);
}

// Flattens an object into dotted names that WriteObjectPath understands. Plain values are listed
// directly and nested persistent objects by their members; event handlers, components and null
// objects are left out. Defined properties are added for Instance itself, not for the objects
// nested in it.
std::vector<String> TPropWriterEh::AllPropertyNames(TPersistent* Instance) {
  std::vector<String> names;
  struct Walk {
    std::vector<String>& Names;
    void Add(TPersistent* obj, const String& prefix, int depth) {
      if (depth > kMaxObjectDepth) return;
      for (const TPropInfo* prop : GetPropList(obj->ClassType(), tkAny - TTypeKinds{tkMethod, tkUnknown}, true)) {
        if (prop->Kind() != tkClass) {
          Names.push_back(prefix + prop->Name);
          continue;
        }
        TObject* value = prop->Readable() ? GetObjectProp(obj, prop) : nullptr;
        if (!value || dynamic_cast<TComponent*>(value)) continue;
        auto* persistent = dynamic_cast<TPersistent*>(value);
        if (!persistent) continue;
        Add(persistent, prefix + prop->Name + ".", depth + 1);
        // The collection's own name, listed after its properties, is what makes WriteObjectPath
        // write the items.
        if (dynamic_cast<TCollection*>(value)) Names.push_back(prefix + prop->Name);
      }
    }
  } walk{names};
  walk.Add(Instance, String(), 0);
  CollectDefined(Instance);
  for (const Defined& d : FDefinedProps) names.push_back(d.Name);
  for (const Defined& d : FDefinedBinProps) names.push_back(d.Name);
  return names;
}

// Writes the declared property that matches the name without regard to case. One without a writing
// routine leaves no entry; a name that is declared nowhere is an error.
void TPropWriterEh::WriteDefined(TPersistent* Instance, const String& Name) {
  CollectDefined(Instance);
  for (const Defined& d : FDefinedProps)
    if (SameText(d.Name, Name)) {
      if (d.Write.Assigned()) {
        WriteStr(FPrefix + d.Name);
        d.Write(this);
      }
      return;
    }
  for (const Defined& d : FDefinedBinProps)
    if (SameText(d.Name, Name)) {
      if (d.WriteBinary.Assigned()) {
        WriteStr(FPrefix + d.Name);
        // The data goes through memory first because its length must be passed along with it.
        TMemoryStream data;
        d.WriteBinary(&data);
        WriteBinary(data.Memory(), static_cast<int32_t>(data.Size()));
      }
      return;
    }
  throw EWriteError("Invalide property name: " + Name);
}

// Prop must belong to the class of Source, which is the object or its interceptor. An entry is a
// name followed by a value, so a case that may write nothing has to decide that before the name
// goes out; a name alone would put the reader out of step.
void TPropWriterEh::WriteOneProperty(TPersistent*, const TPropInfo* Prop, TObject* Source) {
  PTypeInfo type = Prop->PropType;
  const String name = FPrefix + Prop->Name;
  switch (Prop->Kind()) {
    case tkInteger: {
      const int64_t value = GetOrdProp(Source, Prop);
      String ident;
      TIntToIdent map = FindIntToIdent(type);
      WriteStr(name);
      // A value with a registered identifier is stored by that name, any other as a number.
      if (map && map(static_cast<int32_t>(value), ident))
        WriteIdent(ident);
      else
        WriteInteger(value);
      return;
    }
    case tkChar:
      WriteStr(name);
      WriteChar(static_cast<char>(GetOrdProp(Source, Prop)));
      return;
    case tkEnumeration:
      WriteStr(name);
      WriteIdent(GetEnumName(type, GetOrdProp(Source, Prop)));
      return;
    case tkSet: {
      const TSetBits bits = GetSetBits(Source, Prop);
      std::vector<String> members;
      // Bit i stands for the member with ordinal i: bits 101 give the members 0 and 2. Ordinals up
      // to 31 are taken, from the first word.
      for (size_t i = 0; i < 32 && i < type->SetSize; ++i)
        if ((bits.Words[0] >> i) & 1u) members.push_back(GetEnumName(type->CompType, static_cast<int64_t>(i)));
      WriteStr(name);
      WriteSetNames(members);
      return;
    }
    case tkFloat:
      WriteStr(name);
      // The special types are tested before the general case, which would otherwise store a
      // currency or a date as a plain floating-point number.
      if (type->FloatType == ftCurr)
        WriteCurrency(GetCurrencyProp(Source, Prop));
      else if (TypeIs(type, TypeInfoDateTime()))
        WriteDate(GetFloatProp(Source, Prop));
      else if (type->FloatType == ftSingle)
        WriteSingle(static_cast<float>(GetFloatProp(Source, Prop)));
      else  // at the property's own precision: an Extended keeps what a double cannot hold
        WriteFloat(GetExtendedProp(Source, Prop));
      return;
    case tkString:
    case tkLString:
      WriteStr(name);
      WriteString(GetStrProp(Source, Prop));
      return;
    case tkWString:
      WriteStr(name);
      WriteWideString(GetWideStrProp(Source, Prop));
      return;
    case tkInt64:
      WriteStr(name);
      WriteInteger(GetInt64Prop(Source, Prop));
      return;
    case tkMethod: {
      TMethod method = GetMethodProp(Source, Prop);
      if (!method.Assigned()) {
        WriteStr(name);
        WriteValue(vaNil);
        return;
      }
      String methodName = Root() && method.Code.Assigned() ? MethodName(Root()->ClassType(), method.Code) : String();
      if (methodName.empty()) return;  // a handler that is no published method has no stream form
      WriteStr(name);
      WriteIdent(methodName);
      return;
    }
    case tkVariant: {
      Variant value;
      GetVariantProp(Source, Prop, value);
      WriteStr(name);
      WriteVariant(value);
      return;
    }
    case tkInterface: {
      IPtr<IInterface> value = GetInterfaceProp(Source, Prop);
      if (!value.get()) {
        WriteStr(name);
        WriteValue(vaNil);
        return;
      }
      auto* component = dynamic_cast<TComponent*>(value.get());
      if (!component) return;
      String ref = ComponentReferenceName(component);
      // Here a nameless component is an error, whereas a class-valued property that refers to one
      // is skipped.
      if (ref.empty()) throw EWriteError("Component reference name should always be non blank");
      WriteStr(name);
      WriteIdent(ref);
      return;
    }
    default:
      return;
  }
}

// ===================================================================================================
// Reader

TPropReaderEh::TPropReaderEh(TStream* Stream, int32_t BufSize) : TReader(Stream, BufSize) {}

// ReadObject frees its own interceptors; those left come from ReadPropEntry used on its own, and
// their values are dropped without being applied.
TPropReaderEh::~TPropReaderEh() {
  for (TStoragePropertyInterceptor* i : FInterceptors) i->Free();
}

void TPropReaderEh::DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) {
  TReader::DefineProperty(Name, ReadData, WriteData, HasData);
}

void TPropReaderEh::DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                                         bool HasData) {
  TReader::DefineBinaryProperty(Name, ReadData, WriteData, HasData);
}

// Returning true marks the error as dealt with, so ReadPropertyEntry goes on with the next entry
// instead of ending the read.
bool TPropReaderEh::Error(const String& Message) {
  TReader::Error(Message);  // observers still hear of it
  return true;
}

TStoragePropertyInterceptor* TPropReaderEh::InterceptorFor(TPersistent* Instance) {
  return InterceptorIn(FInterceptors, Instance);
}

// Root and parent must be set before ReadObject, which looks up child objects through them.
void TPropReaderEh::ReadStoredProps(TComponent* Root) {
  ReadSignature();
  SetRoot(Root);
  SetOwner(Root);
  SetParent(Root);
  ReadObject(Root);
}

void TPropReaderEh::ReadPropEntry(TPersistent* Instance) { ReadPropertyEntry(Instance); }

// Reads one object and, recursively, its children. A null Target means a child to be looked up by
// name in the current Parent, which the enclosing call has set.
void TPropReaderEh::ReadObject(TComponent* Target) {
  Nesting nesting(*this);
  TFilerFlags flags;
  int32_t position = 0;
  ReadPrefix(flags, position);
  ReadStr();  // the class name is not checked: the object is found by its name
  const String name = ReadStr();
  TComponent* temporary = nullptr;
  if (!Target) {
    Target = FindChildComponent(Parent(), Root(), name);
    // A component that no longer exists: its entries are read and thrown away.
    if (!Target) Target = temporary = New<TComponent>(nullptr);
  }
  // This object's touched collections and interceptors; the outer object's are kept aside meanwhile.
  std::vector<TCollection*> outerTouched;
  std::vector<TStoragePropertyInterceptor*> outerInterceptors;
  outerTouched.swap(FTouched);
  outerInterceptors.swap(FInterceptors);
  bool finished = false;
  // Ends the object's property phase: collections leave their update first, then the interceptors
  // are applied, newest first. After a failure no further one is applied, but the rest are still
  // freed and the outer object's lists put back before the exception goes on. Setting finished at
  // the start keeps the catch block from doing this twice.
  auto finishObject = [&](bool apply) {
    finished = true;
    std::vector<TCollection*> touched;
    touched.swap(FTouched);
    for (TCollection* c : touched) c->EndUpdate();
    std::vector<TStoragePropertyInterceptor*> made;
    made.swap(FInterceptors);
    std::exception_ptr failure;
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      if (apply && !failure) {
        try {
          (*it)->ApplyToTarget();
        } catch (...) {
          failure = std::current_exception();
        }
      }
      (*it)->Free();
    }
    FTouched.swap(outerTouched);
    FInterceptors.swap(outerInterceptors);
    if (failure) std::rethrow_exception(failure);
  };
  TComponent* oldOwner = Owner();
  TComponent* oldParent = Parent();
  try {
    while (!EndOfList()) ReadPropertyEntry(Target);
    ReadListEnd();
    // The object's gathered values take effect before its children are read.
    finishObject(true);
    TComponent* childOwner = Target->GetChildOwner();
    // An object that names no owner for its children leaves them to the root.
    SetOwner(childOwner ? childOwner : Root());
    SetParent(Target->GetChildParent());
    while (!EndOfList()) ReadObject(nullptr);
    ReadListEnd();
  } catch (...) {
    // Still inside this object's properties: its collections and interceptors go, unapplied.
    if (!finished) finishObject(false);
    SetOwner(oldOwner);
    SetParent(oldParent);
    if (temporary) temporary->Free();
    throw;
  }
  SetOwner(oldOwner);
  SetParent(oldParent);
  if (temporary) temporary->Free();
}

// Reads one name and value and assigns it. For "Columns.__Item2.Width" the loop moves from Target
// to the collection and then to its item 2, and the last part is set there. Whatever the outcome,
// the value must be consumed for the next entry to be read correctly.
void TPropReaderEh::ReadPropertyEntry(TPersistent* Target) {
  String path;
  try {
    path = ReadStr();
    try {
      SetCanHandleExceptions(true);
      TPersistent* obj = Target;
      // True while the property belongs to Target itself; OnReadDirectProp is asked only about
      // those.
      bool direct = true;
      std::vector<String> parts = SplitPath(path);
      for (size_t k = 0; k + 1 < parts.size(); ++k) {
        const String& part = parts[k];
        SetPropName(part);
        auto* collection = dynamic_cast<TCollection*>(obj);
        if (collection && StartsWith(part, "__Item")) {
          int32_t index = -1;
          const String digits = part.substr(6);
          // An item that the collection no longer has: the entry is dropped, the next one read.
          if (!TryStrToInt(digits, index) || index < 0 || index >= collection->Count()) {
            SkipValue();
            return;
          }
          // The first entry for a collection starts its update and notes it, so that finishObject
          // can end it exactly once however many items are touched.
          if (std::find(FTouched.begin(), FTouched.end(), collection) == FTouched.end()) {
            collection->BeginUpdate();
            FTouched.push_back(collection);
          }
          obj = collection->Items(index);
          direct = false;
          continue;
        }
        const TPropInfo* prop = GetPropInfo(obj->ClassType(), part);
        // PropertyError has to throw, since the next line uses prop.
        if (!prop) PropertyError(part);
        TObject* value = prop->Kind() == tkClass && prop->Readable() ? GetObjectProp(obj, prop) : nullptr;
        auto* next = dynamic_cast<TPersistent*>(value);
        if (!next) {
          // The value is skipped before the exception, so reading can resume at the next name.
          SkipValue();
          throw EReadError("Invalid property path");
        }
        obj = next;
        direct = false;
      }
      const String name = parts.back();
      SetPropName(name);
      // A value that the interceptor accepts goes to it alone and reaches the object in
      // ApplyToTarget.
      if (TStoragePropertyInterceptor* interceptor = InterceptorFor(obj)) {
        const TPropInfo* iprop = GetPropInfo(interceptor->ClassType(), name);
        if (iprop && iprop->Writable()) {
          ReadPropValue(interceptor, iprop);
          return;
        }
      }
      if (direct && OnReadDirectProp) {
        // A handler that reports the entry as processed must have read its value, because nothing
        // more is read for it here.
        bool processed = false;
        OnReadDirectProp(this, name, processed);
        if (processed) return;
      }
      if (const TPropInfo* prop = GetPropInfo(obj->ClassType(), name)) {
        if (prop->Kind() == tkInterface && NextValue() != vaNil) {
          // The writer names the component that implements the interface; the name is consumed so that
          // the stream stays in step, and set when it names a component that has the interface.
          const String ref = ReadIdent();
          // The reference is followed from the root part by part. "Owner" stands for the component
          // already reached unless one of that name exists, so "Owner" alone gives the root; a
          // part that is not found ends in null, and the property keeps its value.
          TComponent* c = Root();
          for (const String& p : SplitPath(ref)) {
            TComponent* next = c ? c->FindComponent(p) : nullptr;
            if (!next && SameText(p, "Owner")) next = c;
            c = next;
          }
          if (auto* intf = dynamic_cast<IInterface*>(c)) SetInterfaceProp(obj, prop, intf);
          return;
        }
        ReadPropValue(obj, prop);
        return;
      }
      // A defined property's reader cannot be recovered from half-way: errors there end the read.
      SetCanHandleExceptions(false);
      // The object declares its properties again, now to the reader, which reads the one whose
      // name matches and then clears PropName; an empty name therefore means that the entry was
      // consumed.
      PersistentAccess::DefineProps(obj, this);
      SetCanHandleExceptions(true);
      if (PropName().empty()) return;
      PropertyError(name);
    } catch (const Exception& e) {
      // Puts the full path into the message, as in "Error reading Form1.Font.Size: ..."; an object
      // without a name is shown by its class.
      String owner;
      if (auto* c = dynamic_cast<TComponent*>(Target)) owner = c->Name();
      if (owner.empty()) owner = Target->ClassName();
      throw EReadError(Format("Error reading %s%s%s: %s", {owner, ".", path, e.Message()}));
    }
  } catch (const Exception& e) {
    // A recoverable error is reported and the entry given up. Otherwise the exception goes on to
    // ReadObject, which releases its collections and interceptors unapplied.
    if (!CanHandleExceptions() || !Error(e.Message())) throw;
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TStoragePropertyInterceptor)
RTL_DEFINE_CLASS(TFormStoragePropertyInterceptor)
RTL_DEFINE_CLASS(TPropWriterEh)
RTL_DEFINE_CLASS(TPropReaderEh)
