/*
 * Builds type descriptors and per-class tables of published properties, methods and fields at run
 * time, and reads or writes properties through them. A name becomes a TPropInfo through
 * GetClassRtti, which builds a class's table on first use and caches it on the class. The generic
 * getter or setter then checks owner, kind and direction before it calls the property's accessor
 * object. Descriptors and class tables are kept for the whole run, so raw pointers to them stay
 * valid and types are compared by address. The type store, the building of class tables and the
 * identifier maps each have their own lock.
 */
#include "rtl/TypInfo.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <typeindex>

#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {

// Folds only a to z, so the bytes of multi-byte UTF-8 characters pass through unchanged. ByName
// and PropIndex are keyed by this result, so a lookup must fold its name the same way: "Left" and
// "LEFT" both become "LEFT".
String UpperAscii(const String& s) {
  String r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

// Agrees with comparing two UpperAscii results but builds no copies. It serves the linear
// searches; the keyed lookups use UpperAscii.
bool SameTextAscii(const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Type information lives for the whole run; everything made on demand is kept here.
struct TTypeStore {
  // Guards every container below. It is not recursive, so code holding it must not call another
  // function that takes it.
  std::mutex Lock;
  // Owns the descriptors, while the maps hold plain pointers into it. Each descriptor is a
  // separate heap object, so growth of the vector does not move it.
  std::vector<std::unique_ptr<TTypeInfo>> All;
  std::map<String, PTypeInfo> ByName;  // enumerations and aliases, by upper-cased name
  std::map<TClass, PTypeInfo> Classes;
  // The size is part of the key because one element type can back sets of different capacity.
  std::map<std::pair<PTypeInfo, size_t>, PTypeInfo> Sets;
  // type_index supplies the ordering that std::type_info lacks as a map key.
  std::map<std::type_index, PTypeInfo> Methods;
  std::map<std::type_index, PTypeInfo> Interfaces;

  // Call with Lock held. The returned pointer is what callers store in one of the maps, so the
  // next request for the same key finds the same descriptor.
  PTypeInfo Keep(std::unique_ptr<TTypeInfo> t) {
    All.push_back(std::move(t));
    return All.back().get();
  }
};

TTypeStore& Types() {
  static TTypeStore& s = *new TTypeStore;  // immortal: queries may come from static destructors
  return s;
}

// Sets only what all stored kinds share. The caller fills in the rest before handing the object to
// Keep, because after that other threads may read it without the lock.
std::unique_ptr<TTypeInfo> MakeType(TTypeKind kind, const char* name) {
  auto t = std::make_unique<TTypeInfo>();
  t->Kind = kind;
  t->Name = name;
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Type information

namespace rtl_detail {

// Built once by the thread-safe initialization of a local static, so it needs no store and no
// lock. EnumNames is indexed by ordinal value, which is why "False" comes first.
PTypeInfo BooleanTypeInfo() {
  static const TTypeInfo& info = *new TTypeInfo([] {
    TTypeInfo t;
    t.Kind = tkEnumeration;
    t.Name = "Boolean";
    t.OrdType = otUByte;
    t.MinValue = 0;
    t.MaxValue = 1;
    t.EnumNames = {"False", "True"};
    return t;
  }());
  return &info;
}

// Slots 0 to 5 of the table are the integer types, addressed by ot; slots 6 and 7 are Char and
// WideChar, chosen by kind with ot ignored. For any other kind, ot must lie within the six integer
// rows.
PTypeInfo OrdinalTypeInfo(TTypeKind kind, TOrdType ot) {
  struct TEntry {
    const char* Name;
    int64_t Min, Max;
  };
  // The rows must follow the order of TOrdType's values: the row number is cast to TOrdType here
  // and the final return indexes the table by ot.
  static const TEntry integers[] = {{"ShortInt", -128, 127},      {"Byte", 0, 255},
                                    {"SmallInt", -32768, 32767},  {"Word", 0, 65535},
                                    {"Integer", INT32_MIN, INT32_MAX}, {"Cardinal", 0, UINT32_MAX}};
  // The vector is filled completely before the first pointer into it is handed out and must not
  // grow later, since reallocation would leave callers with dangling descriptors.
  static const std::vector<TTypeInfo>& table = *new std::vector<TTypeInfo>([] {
    std::vector<TTypeInfo> v;
    for (int i = 0; i < 6; ++i) {
      TTypeInfo t;
      t.Kind = tkInteger;
      t.Name = integers[i].Name;
      t.OrdType = static_cast<TOrdType>(i);
      t.MinValue = integers[i].Min;
      t.MaxValue = integers[i].Max;
      v.push_back(t);
    }
    TTypeInfo c;
    c.Kind = tkChar;
    c.Name = "Char";
    c.OrdType = otUByte;
    c.MaxValue = 255;
    v.push_back(c);
    TTypeInfo w;
    w.Kind = tkWChar;
    w.Name = "WideChar";
    w.OrdType = otUWord;
    w.MaxValue = 65535;
    v.push_back(w);
    return v;
  }());
  if (kind == tkChar) return &table[6];
  if (kind == tkWChar) return &table[7];
  return &table[ot];
}

PTypeInfo Int64TypeInfo() {
  static const TTypeInfo& info = *new TTypeInfo([] {
    TTypeInfo t;
    t.Kind = tkInt64;
    t.Name = "Int64";
    t.MinValue = INT64_MIN;
    t.MaxValue = INT64_MAX;
    return t;
  }());
  return &info;
}

// Slot and TFloatType value are the same number, so the names must keep the enumeration's order.
// FloatType matters later: GetCurrencyProp and SetCurrencyProp choose their path by it.
PTypeInfo FloatTypeInfo(TFloatType ft) {
  static const std::vector<TTypeInfo>& table = *new std::vector<TTypeInfo>([] {
    const char* names[] = {"Single", "Double", "Extended", "Comp", "Currency"};
    std::vector<TTypeInfo> v;
    for (int i = 0; i < 5; ++i) {
      TTypeInfo t;
      t.Kind = tkFloat;
      t.Name = names[i];
      t.FloatType = static_cast<TFloatType>(i);
      v.push_back(t);
    }
    return v;
  }());
  return &table[ft];
}

PTypeInfo StringTypeInfo() {
  static const TTypeInfo& info = *new TTypeInfo([] {
    TTypeInfo t;
    t.Kind = tkString;
    t.Name = "string";
    return t;
  }());
  return &info;
}

PTypeInfo WideStringTypeInfo() {
  static const TTypeInfo& info = *new TTypeInfo([] {
    TTypeInfo t;
    t.Kind = tkWString;
    t.Name = "WideString";
    return t;
  }());
  return &info;
}

// Search and insertion happen under one lock, so two threads asking for the same class get the
// same pointer. cls must not be null, as its name is read when the descriptor is made.
PTypeInfo ClassTypeInfo(TClass cls) {
  TTypeStore& s = Types();
  std::lock_guard<std::mutex> guard(s.Lock);
  auto it = s.Classes.find(cls);
  if (it != s.Classes.end()) return it->second;
  auto t = MakeType(tkClass, cls->ClassNameCStr());
  t->ClassType = cls;
  return s.Classes[cls] = s.Keep(std::move(t));
}

PTypeInfo SetTypeInfo(PTypeInfo compType, size_t size) {
  // MaxValue is the highest ordinal, so it must stay below the capacity: an enumeration of ten
  // names has MaxValue 9, fits a set of size 10 and is refused for size 8 with a message asking
  // for 10 members. Other element kinds are not checked here; StringToSet tests each member
  // against the size instead.
  if (compType->Kind == tkEnumeration && compType->MaxValue >= static_cast<int64_t>(size))
    throw EInvalidOperation("A set of " + compType->Name + " needs room for " +
                            std::to_string(compType->MaxValue + 1) + " members");
  TTypeStore& s = Types();
  std::lock_guard<std::mutex> guard(s.Lock);
  auto key = std::make_pair(compType, size);
  auto it = s.Sets.find(key);
  if (it != s.Sets.end()) return it->second;
  auto t = MakeType(tkSet, "");
  t->Name = "set of " + compType->Name;
  t->CompType = compType;
  t->SetSize = size;
  return s.Sets[key] = s.Keep(std::move(t));
}

// The signature alone is the key, so the name given by the first caller is the one that stays.
PTypeInfo MethodTypeInfo(const std::type_info& signature, const char* name) {
  TTypeStore& s = Types();
  std::lock_guard<std::mutex> guard(s.Lock);
  std::type_index key(signature);
  auto it = s.Methods.find(key);
  if (it != s.Methods.end()) return it->second;
  auto t = MakeType(tkMethod, name);
  // Keeping the address is enough because type_info objects live until the program ends.
  t->MethodSignature = &signature;
  return s.Methods[key] = s.Keep(std::move(t));
}

PTypeInfo VariantTypeInfo() {
  static const TTypeInfo& info = *new TTypeInfo([] {
    TTypeInfo t;
    t.Kind = tkVariant;
    t.Name = "Variant";
    return t;
  }());
  return &info;
}

// Keyed by the C++ type; the iid passed with the first request for that type is the one stored.
PTypeInfo InterfaceTypeInfo(const std::type_info& type, const TGUID& iid) {
  TTypeStore& s = Types();
  std::lock_guard<std::mutex> guard(s.Lock);
  std::type_index key(type);
  auto it = s.Interfaces.find(key);
  if (it != s.Interfaces.end()) return it->second;
  auto t = MakeType(tkInterface, "IInterface");
  t->IntfGUID = iid;
  return s.Interfaces[key] = s.Keep(std::move(t));
}

// Builds the descriptor from a comma-separated list of names and the matching ordinals. If the
// name is already registered, in any letter case, the stored descriptor is returned before either
// list is read. On a failed check the exception leaves the store unchanged, because Keep is
// reached only at the end.
const TTypeInfo* MakeEnumTypeInfo(const char* name, const char* names, const long long* ords, size_t count) {
  TTypeStore& s = Types();
  std::lock_guard<std::mutex> guard(s.Lock);
  String key = UpperAscii(name);
  auto it = s.ByName.find(key);
  if (it != s.ByName.end()) return it->second;
  auto t = MakeType(tkEnumeration, name);
  String list = names;
  size_t start = 0;
  // For "a, b" the first pass takes "a" and moves start to 2; the second finds no comma, takes the
  // rest, trims it to "b" and moves start past the end. Empty items are dropped, so a trailing
  // comma does no harm.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == String::npos) comma = list.size();
    String item = Trim(list.substr(start, comma - start));
    if (!item.empty()) t->EnumNames.push_back(item);
    start = comma + 1;
  }
  if (t->EnumNames.size() != count) throw EInvalidOperation(String("Enumeration ") + name + " lists its names wrongly");
  // GetEnumName and GetEnumValue treat the position in EnumNames as the ordinal, so a gap or
  // another starting value would give members the wrong names.
  for (size_t i = 0; i < count; ++i)
    if (ords[i] != static_cast<long long>(i))
      throw EInvalidOperation(String("Enumeration ") + name + " must list its values 0, 1, 2... in order");
  // Picks the smallest unsigned type that holds the highest ordinal: 256 names need 0 to 255 and
  // fit a byte, while 257 need a word.
  t->OrdType = count <= 256 ? otUByte : count <= 65536 ? otUWord : otULong;
  t->MinValue = 0;
  t->MaxValue = static_cast<int64_t>(count) - 1;
  return s.ByName[key] = s.Keep(std::move(t));
}


// The accessors' answers for kinds they do not hold; the generic functions check kinds first, so
// these are reached only through a TPropAccess used directly.
namespace {
// Being noreturn lets the value-returning accessors below end without a return statement.
[[noreturn]] void WrongKind() { throw EPropertyError("Invalid property type"); }
}  // namespace
int64_t TPropAccess::GetOrd(TObject*) const { WrongKind(); }
void TPropAccess::SetOrd(TObject*, int64_t) const { WrongKind(); }
long double TPropAccess::GetFloat(TObject*) const { WrongKind(); }
void TPropAccess::SetFloat(TObject*, long double) const { WrongKind(); }
Currency TPropAccess::GetCurrency(TObject*) const { WrongKind(); }
void TPropAccess::SetCurrency(TObject*, Currency) const { WrongKind(); }
String TPropAccess::GetStr(TObject*) const { WrongKind(); }
void TPropAccess::SetStr(TObject*, const String&) const { WrongKind(); }
WideString TPropAccess::GetWideStr(TObject*) const { WrongKind(); }
void TPropAccess::SetWideStr(TObject*, const WideString&) const { WrongKind(); }
TObject* TPropAccess::GetObject(TObject*) const { WrongKind(); }
void TPropAccess::SetObject(TObject*, TObject*) const { WrongKind(); }
TMethod TPropAccess::GetMethod(TObject*) const { WrongKind(); }
void TPropAccess::SetMethod(TObject*, const TMethod&) const { WrongKind(); }
TSetBits TPropAccess::GetSet(TObject*) const { WrongKind(); }
void TPropAccess::SetSet(TObject*, const TSetBits&) const { WrongKind(); }
void TPropAccess::GetVariant(TObject*, Variant&) const { WrongKind(); }
void TPropAccess::SetVariant(TObject*, const Variant&) const { WrongKind(); }
IPtr<IInterface> TPropAccess::GetInterface(TObject*) const { WrongKind(); }
void TPropAccess::SetInterface(TObject*, const IPtr<IInterface>&) const { WrongKind(); }

namespace {

// The shared part of the per-category accessors: the erased getter and setter.
template <class E>
class TErased : public TPropAccess {
public:
  TErased(TGetFn<E> get, TSetFn<E> set) : FGet(std::move(get)), FSet(std::move(set)) {
    // The flags are taken from the members because the parameters have already been moved from. An
    // empty getter makes the property write-only, an empty setter read-only.
    CanRead = static_cast<bool>(FGet);
    CanWrite = static_cast<bool>(FSet);
  }

protected:
  // CheckRead normally rejects a write-only property earlier with its name in the message; this
  // test covers accessors that are called directly.
  E Read(TObject* o) const {
    if (!FGet) throw EPropertyError("Property is write-only");
    return FGet(o);
  }
  void Write(TObject* o, const E& v) const {
    if (!FSet) RaiseReadOnly();
    FSet(o, v);
  }

private:
  TGetFn<E> FGet;
  TSetFn<E> FSet;
};

// Passes the 64-bit value on without a range check; SetOrdProp tests enumerations before it gets
// here.
class TOrdAccess final : public TErased<int64_t> {
public:
  using TErased::TErased;
  int64_t GetOrd(TObject* o) const override { return Read(o); }
  void SetOrd(TObject* o, int64_t v) const override { Write(o, v); }
};

class TFloatAccess final : public TErased<long double> {
public:
  using TErased::TErased;
  long double GetFloat(TObject* o) const override { return Read(o); }
  void SetFloat(TObject* o, long double v) const override { Write(o, v); }
};

// Answers the float calls as well, so the general float functions work on currency properties.
// Those go through double, while GetCurrency and SetCurrency hand the value over unconverted.
class TCurrencyAccess final : public TErased<Currency> {
public:
  using TErased::TErased;
  long double GetFloat(TObject* o) const override { return Read(o).ToDouble(); }
  void SetFloat(TObject* o, long double v) const override { Write(o, Currency::FromDouble(static_cast<double>(v))); }
  Currency GetCurrency(TObject* o) const override { return Read(o); }
  void SetCurrency(TObject* o, Currency v) const override { Write(o, v); }
};

// Stores UTF-8 and converts on the wide calls, so callers can use either string type without
// knowing which one the property has. TWideStrAccess is its mirror image.
class TStrAccess final : public TErased<String> {
public:
  using TErased::TErased;
  String GetStr(TObject* o) const override { return Read(o); }
  void SetStr(TObject* o, const String& v) const override { Write(o, v); }
  WideString GetWideStr(TObject* o) const override { return Utf8ToUtf16(Read(o)); }
  void SetWideStr(TObject* o, const WideString& v) const override { Write(o, Utf16ToUtf8(v)); }
};

class TWideStrAccess final : public TErased<WideString> {
public:
  using TErased::TErased;
  String GetStr(TObject* o) const override { return Utf16ToUtf8(Read(o)); }
  void SetStr(TObject* o, const String& v) const override { Write(o, Utf8ToUtf16(v)); }
  WideString GetWideStr(TObject* o) const override { return Read(o); }
  void SetWideStr(TObject* o, const WideString& v) const override { Write(o, v); }
};

class TObjectAccess final : public TErased<TObject*> {
public:
  using TErased::TErased;
  TObject* GetObject(TObject* o) const override { return Read(o); }
  void SetObject(TObject* o, TObject* v) const override { Write(o, v); }
};

class TMethodAccess final : public TErased<TMethod> {
public:
  using TErased::TErased;
  TMethod GetMethod(TObject* o) const override { return Read(o); }
  void SetMethod(TObject* o, const TMethod& v) const override { Write(o, v); }
};

// Offers two views of a set: the full bit array, and an ordinal limited to its first 64 members.
class TSetAccess final : public TErased<TSetBits> {
public:
  using TErased::TErased;
  TSetBits GetSet(TObject* o) const override { return Read(o); }
  void SetSet(TObject* o, const TSetBits& v) const override { Write(o, v); }
  // Member i is bit i, so a set holding members 0 and 2 reads as 5. Members from 64 upwards do not
  // show in this value.
  int64_t GetOrd(TObject* o) const override { return static_cast<int64_t>(Read(o).Words[0]); }
  // Replaces the whole set with the given word instead of merging it into the current members.
  void SetOrd(TObject* o, int64_t v) const override {
    TSetBits bits;
    bits.Words[0] = static_cast<uint64_t>(v);
    Write(o, bits);
  }
};

class TInterfaceAccess final : public TErased<IPtr<IInterface>> {
public:
  using TErased::TErased;
  IPtr<IInterface> GetInterface(TObject* o) const override { return Read(o); }
  void SetInterface(TObject* o, const IPtr<IInterface>& v) const override { Write(o, v); }
};

// Does not derive from TErased because its getter fills a variant supplied by the caller instead
// of returning a value. The rules for missing getters and setters are the same.
class TVariantAccess final : public TPropAccess {
public:
  TVariantAccess(TThunk<void(TObject*, Variant&)> get, TThunk<void(TObject*, const Variant&)> set)
      : FGet(std::move(get)), FSet(std::move(set)) {
    CanRead = static_cast<bool>(FGet);
    CanWrite = static_cast<bool>(FSet);
  }
  void GetVariant(TObject* o, Variant& out) const override {
    if (!FGet) throw EPropertyError("Property is write-only");
    FGet(o, out);
  }
  void SetVariant(TObject* o, const Variant& v) const override {
    if (!FSet) RaiseReadOnly();
    FSet(o, v);
  }

private:
  TThunk<void(TObject*, Variant&)> FGet;
  TThunk<void(TObject*, const Variant&)> FSet;
};

}  // namespace

// The makers let callers outside this source create accessors whose classes are local to it.
// Passing an empty getter or setter is how a property is declared write-only or read-only.
std::unique_ptr<TPropAccess> MakeOrdAccess(TGetFn<int64_t> get, TSetFn<int64_t> set) {
  return std::make_unique<TOrdAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeFloatAccess(TGetFn<long double> get, TSetFn<long double> set) {
  return std::make_unique<TFloatAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeCurrencyAccess(TGetFn<Currency> get, TSetFn<Currency> set) {
  return std::make_unique<TCurrencyAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeStrAccess(TGetFn<String> get, TSetFn<String> set) {
  return std::make_unique<TStrAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeWideStrAccess(TGetFn<WideString> get, TSetFn<WideString> set) {
  return std::make_unique<TWideStrAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeObjectAccess(TGetFn<TObject*> get, TSetFn<TObject*> set) {
  return std::make_unique<TObjectAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeMethodAccess(TGetFn<TMethod> get, TSetFn<TMethod> set) {
  return std::make_unique<TMethodAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeSetAccess(TGetFn<TSetBits> get, TSetFn<TSetBits> set) {
  return std::make_unique<TSetAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeInterfaceAccess(TGetFn<IPtr<IInterface>> get, TSetFn<IPtr<IInterface>> set) {
  return std::make_unique<TInterfaceAccess>(std::move(get), std::move(set));
}
std::unique_ptr<TPropAccess> MakeVariantAccess(TThunk<void(TObject*, Variant&)> get,
                                               TThunk<void(TObject*, const Variant&)> set) {
  return std::make_unique<TVariantAccess>(std::move(get), std::move(set));
}

void RaiseReadOnly() { throw EPropertyError("Property is read-only"); }

void RaiseBadDefault(const TPropInfo& info) {
  throw EInvalidOperation("Property " + info.Name + " of type " + info.PropType->Name + " cannot have a default");
}

// Follows both types down their BaseType links and requires the same root descriptor. A Double
// property may therefore be given TDateTime, whose root is Double, but not a type rooted in
// Integer.
void CheckAlias(const TPropInfo& info, PTypeInfo type) {
  PTypeInfo base = type;
  while (base->BaseType) base = base->BaseType;
  PTypeInfo own = info.PropType;
  while (own->BaseType) own = own->BaseType;
  if (base != own)
    throw EInvalidOperation("Property " + info.Name + " cannot be given the type " + type->Name);
}

}  // namespace rtl_detail

// Registers a second name for an existing type. Repeating a call with the same name and base
// returns the same descriptor; the same name with another base is refused, since names are shared
// by all aliases and enumerations. base must not be null, because it is copied.
PTypeInfo TypeInfoAlias(const String& name, PTypeInfo base) {
  TTypeStore& s = Types();
  std::lock_guard<std::mutex> guard(s.Lock);
  String key = UpperAscii(name);
  auto it = s.ByName.find(key);
  if (it != s.ByName.end()) {
    if (it->second->BaseType != base) throw EInvalidOperation("The type name " + name + " is taken");
    return it->second;
  }
  // Copying the base carries over its kind, range and names, so the alias behaves like it in every
  // kind check. Only the name and the link back differ.
  auto t = std::make_unique<TTypeInfo>(*base);
  t->Name = name;
  t->BaseType = base;
  return s.ByName[key] = s.Keep(std::move(t));
}

PTypeInfo TypeInfoDateTime() {
  // TypeInfo<double>() is evaluated before TypeInfoAlias takes the store's lock. The static keeps
  // the result, so later calls skip the lookup.
  static PTypeInfo info = TypeInfoAlias("TDateTime", TypeInfo<double>());
  return info;
}

// ---------------------------------------------------------------------------------------------------
// Class tables

namespace {

// Recursive because GetClassRtti calls itself for the parent class while holding it.
std::recursive_mutex& RttiLock() {
  static std::recursive_mutex& m = *new std::recursive_mutex;
  return m;
}

// Owns the finished class tables. It has no lock of its own and may be touched only while RttiLock
// is held.
std::vector<std::unique_ptr<TClassRtti>>& RttiStore() {
  static auto& v = *new std::vector<std::unique_ptr<TClassRtti>>;
  return v;
}

}  // namespace

// Returns the table of a class, building those of its ancestors first. After the first call this
// is a single atomic load. cls must not be null.
const TClassRtti* GetClassRtti(TClass cls) {
  // The acquire load pairs with the release stores below: a thread that sees the pointer also sees
  // the completed table behind it.
  if (const TClassRtti* r = cls->FRtti.load(std::memory_order_acquire)) return r;
  std::lock_guard<std::recursive_mutex> guard(RttiLock());
  // Another thread may have built the table while this one waited for the lock; without this
  // second look it would be built twice.
  if (const TClassRtti* r = cls->FRtti.load(std::memory_order_acquire)) return r;
  const TClassRtti* parent = cls->ClassParent() ? GetClassRtti(cls->ClassParent()) : nullptr;
  // A class that publishes nothing shares its parent's table, so the Class of the result can be an
  // ancestor of cls. A root class gets a table of its own even when it publishes nothing.
  if (parent && !cls->Published()) {
    cls->FRtti.store(parent, std::memory_order_release);
    return parent;
  }
  auto rtti = std::make_unique<TClassRtti>();
  rtti->Class = cls;
  rtti->Parent = parent;
  if (parent) {
    // Only pointers are copied; the inherited TPropInfo objects remain owned by the ancestor's
    // table. Methods and fields are not copied, which is why their lookups walk the Parent chain.
    rtti->Props = parent->Props;
    rtti->PropIndex = parent->PropIndex;
  }
  if (cls->Published()) {
    TPublishedBuilder builder(*rtti);
    // Runs the class's own registration with the lock held. If it throws, the half-built table is
    // freed and FRtti stays unset, so the next query starts again.
    cls->Published()(builder);
  }
  const TClassRtti* result = rtti.get();
  RttiStore().push_back(std::move(rtti));
  // Must come last: from here on other threads read the table without a lock, so it may no longer
  // change.
  cls->FRtti.store(result, std::memory_order_release);
  return result;
}

// Adds a property, or replaces an inherited one of the same name in any letter case. With Left at
// 0 and Top at 1 inherited, redeclaring Top fills slot 1 again, while a new Width gets slot 2. The
// returned reference stays valid as further properties are added, because each info is its own
// heap object.
TPropInfo& TPublishedBuilder::AddProp(String name, PTypeInfo type,
                                      std::unique_ptr<const rtl_detail::TPropAccess> access) {
  auto info = std::make_unique<TPropInfo>();
  info->Name = std::move(name);
  info->PropType = type;
  // CheckAccess later requires the instance to descend from this class, so a redeclared property
  // belongs to the redeclaring class.
  info->Owner = FRtti.Class;
  info->Access = std::move(access);
  String key = UpperAscii(info->Name);
  auto it = FRtti.PropIndex.find(key);
  if (it != FRtti.PropIndex.end()) {
    info->NameIndex = it->second->NameIndex;  // a redeclaration keeps the inherited position
    // Changes only this class's copy of the list; the parent's table still points to its own
    // declaration.
    FRtti.Props[info->NameIndex] = info.get();
  } else {
    info->NameIndex = static_cast<int>(FRtti.Props.size());
    FRtti.Props.push_back(info.get());
  }
  FRtti.PropIndex[key] = info.get();
  // Ownership moves only after the raw pointer has been entered in Props and PropIndex, because
  // info is null afterwards.
  FRtti.OwnProps.push_back(std::move(info));
  return *FRtti.OwnProps.back();
}

// Names are not checked for duplicates. MethodAddress takes the first match in a table, so the
// earlier entry wins.
void TPublishedBuilder::AddMethod(String name, TMethodCode code) {
  FRtti.Methods.push_back(TPublishedMethod{std::move(name), code});
}

void TPublishedBuilder::AddField(TPublishedField field) { FRtti.Fields.push_back(std::move(field)); }

// ---------------------------------------------------------------------------------------------------
// Queries

namespace {

// Turns a failed lookup into an exception for the functions that take a property by name. A null
// class ends in the same error, since GetPropInfo answers it with null.
const TPropInfo* Require(TClass cls, const String& name) {
  const TPropInfo* p = GetPropInfo(cls, name);
  if (!p) throw EPropertyError("Property " + name + " does not exist");
  return p;
}

const TPropInfo* Require(const TObject* obj, const String& name) {
  if (!obj) throw EPropertyError("Property " + name + " does not exist");
  return Require(obj->ClassType(), name);
}

// The instance must be of the class that declared the property (the accessor casts to it).
void CheckAccess(TObject* obj, const TPropInfo* prop, TTypeKinds kinds) {
  // Instances of descendants pass. An info taken from a descendant's redeclaration is refused for
  // an instance of the base class, even though the base has a property of that name.
  if (!obj || !obj->InheritsFrom(prop->Owner))
    throw EInvalidCast("Property " + prop->Name + " does not belong to " + (obj ? obj->ClassName() : String("nil")));
  if (!kinds.Contains(prop->Kind())) throw EPropertyError("Invalid property type: " + prop->PropType->Name);
}

// Owner and kind are tested before direction, so a wrong kind is reported first.
void CheckRead(TObject* obj, const TPropInfo* prop, TTypeKinds kinds) {
  CheckAccess(obj, prop, kinds);
  if (!prop->Readable()) throw EPropertyError("Property " + prop->Name + " is write-only");
}

void CheckWrite(TObject* obj, const TPropInfo* prop, TTypeKinds kinds) {
  CheckAccess(obj, prop, kinds);
  if (!prop->Writable()) rtl_detail::RaiseReadOnly();
}

// Sets count as ordinals here, which lets GetOrdProp and SetOrdProp reach the word view in
// TSetAccess.
constexpr TTypeKinds kOrdinalKinds{tkInteger, tkChar, tkWChar, tkEnumeration, tkSet, tkInt64};
// Narrow and wide kinds stand together because both string accessors convert in either direction.
constexpr TTypeKinds kStringKinds{tkString, tkLString, tkWString};

}  // namespace

const TPropInfo* rtl_detail::RequireProp(const TObject* obj, const String& name) { return Require(obj, name); }

// PropIndex already contains the inherited properties, so one lookup is enough and Parent is not
// followed. Null means an unknown name or a null class.
const TPropInfo* GetPropInfo(TClass cls, const String& name) {
  if (!cls) return nullptr;
  const TClassRtti* r = GetClassRtti(cls);
  auto it = r->PropIndex.find(UpperAscii(name));
  return it == r->PropIndex.end() ? nullptr : it->second;
}

const TPropInfo* GetPropInfo(const TObject* obj, const String& name) {
  return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}

// A property of an unwanted kind is reported as null, just like a missing one.
const TPropInfo* GetPropInfo(TClass cls, const String& name, TTypeKinds kinds) {
  const TPropInfo* p = GetPropInfo(cls, name);
  return p && kinds.Contains(p->Kind()) ? p : nullptr;
}

// Position in the list equals NameIndex, with inherited properties before the ones the class adds.
// The reference stays valid because tables are kept for the whole run; cls must not be null.
const std::vector<const TPropInfo*>& GetPropList(TClass cls) { return GetClassRtti(cls)->Props; }

// Without sorting, the result keeps declaration order as in the full list; sorting ignores ASCII
// letter case.
std::vector<const TPropInfo*> GetPropList(TClass cls, TTypeKinds kinds, bool sorted) {
  std::vector<const TPropInfo*> r;
  for (const TPropInfo* p : GetPropList(cls))
    if (kinds.Contains(p->Kind())) r.push_back(p);
  if (sorted)
    std::stable_sort(r.begin(), r.end(),
                     [](const TPropInfo* a, const TPropInfo* b) { return UpperAscii(a->Name) < UpperAscii(b->Name); });
  return r;
}

bool IsPublishedProp(TClass cls, const String& name) { return GetPropInfo(cls, name) != nullptr; }
bool IsPublishedProp(const TObject* obj, const String& name) { return GetPropInfo(obj, name) != nullptr; }
// Throws for an unknown name, as PropType does, whereas IsPublishedProp answers false.
bool PropIsType(const TObject* obj, const String& name, TTypeKind kind) { return PropType(obj, name) == kind; }
TTypeKind PropType(const TObject* obj, const String& name) { return Require(obj, name)->Kind(); }

// Only the Function case uses the instance; for Always and Never, obj is not looked at.
bool IsStoredProp(TObject* obj, const TPropInfo* prop) {
  switch (prop->StoredKind) {
    case TStoredKind::Always:
      return true;
    case TStoredKind::Never:
      return false;
    case TStoredKind::Function:
      // The function runs on the instance, so its class is checked first. tkAny is passed because
      // a property of any kind may have such a function.
      CheckAccess(obj, prop, tkAny);
      return prop->StoredFn(obj);
  }
  // Reached only when StoredKind holds none of the values above; such a property counts as stored.
  return true;
}
bool IsStoredProp(TObject* obj, const String& name) { return IsStoredProp(obj, Require(obj, name)); }

int64_t GetOrdProp(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, kOrdinalKinds);
  return prop->Access->GetOrd(obj);
}
int64_t GetOrdProp(TObject* obj, const String& name) { return GetOrdProp(obj, Require(obj, name)); }

void SetOrdProp(TObject* obj, const TPropInfo* prop, int64_t value) {
  CheckWrite(obj, prop, kOrdinalKinds);
  // Only enumerations are range-checked here: a Boolean property takes 0 and 1 and refuses 2. The
  // other ordinal kinds go to the accessor as given.
  if (prop->Kind() == tkEnumeration && (value < prop->PropType->MinValue || value > prop->PropType->MaxValue))
    throw EPropertyConvertError("Invalid property value");
  prop->Access->SetOrd(obj, value);
}
void SetOrdProp(TObject* obj, const String& name, int64_t value) { SetOrdProp(obj, Require(obj, name), value); }

// Ordinals already travel as int64_t, so the Int64 functions simply forward and accept the same
// kinds.
int64_t GetInt64Prop(TObject* obj, const TPropInfo* prop) { return GetOrdProp(obj, prop); }
int64_t GetInt64Prop(TObject* obj, const String& name) { return GetOrdProp(obj, Require(obj, name)); }
void SetInt64Prop(TObject* obj, const TPropInfo* prop, int64_t value) { SetOrdProp(obj, prop, value); }
void SetInt64Prop(TObject* obj, const String& name, int64_t value) { SetOrdProp(obj, Require(obj, name), value); }

// All float reads pass through the extended version, which does the checks; here the result is
// narrowed to double.
double GetFloatProp(TObject* obj, const TPropInfo* prop) { return static_cast<double>(GetExtendedProp(obj, prop)); }
double GetFloatProp(TObject* obj, const String& name) { return GetFloatProp(obj, Require(obj, name)); }
void SetFloatProp(TObject* obj, const TPropInfo* prop, double value) {
  CheckWrite(obj, prop, TTypeKinds{tkFloat});
  prop->Access->SetFloat(obj, value);
}
void SetFloatProp(TObject* obj, const String& name, double value) { SetFloatProp(obj, Require(obj, name), value); }
long double GetExtendedProp(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, TTypeKinds{tkFloat});
  return prop->Access->GetFloat(obj);
}
void SetExtendedProp(TObject* obj, const TPropInfo* prop, long double value) {
  CheckWrite(obj, prop, TTypeKinds{tkFloat});
  prop->Access->SetFloat(obj, value);
}

Currency GetCurrencyProp(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, TTypeKinds{tkFloat});
  // A currency property hands its value over directly; converting to double and back could round
  // large amounts. The other float types have to be converted.
  if (prop->PropType->FloatType == ftCurr) return prop->Access->GetCurrency(obj);
  return Currency::FromDouble(static_cast<double>(prop->Access->GetFloat(obj)));
}
void SetCurrencyProp(TObject* obj, const TPropInfo* prop, Currency value) {
  CheckWrite(obj, prop, TTypeKinds{tkFloat});
  if (prop->PropType->FloatType == ftCurr)
    prop->Access->SetCurrency(obj, value);
  else
    prop->Access->SetFloat(obj, value.ToDouble());
}

String GetStrProp(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, kStringKinds);
  return prop->Access->GetStr(obj);
}
String GetStrProp(TObject* obj, const String& name) { return GetStrProp(obj, Require(obj, name)); }
void SetStrProp(TObject* obj, const TPropInfo* prop, const String& value) {
  CheckWrite(obj, prop, kStringKinds);
  prop->Access->SetStr(obj, value);
}
void SetStrProp(TObject* obj, const String& name, const String& value) {
  SetStrProp(obj, Require(obj, name), value);
}
WideString GetWideStrProp(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, kStringKinds);
  return prop->Access->GetWideStr(obj);
}
void SetWideStrProp(TObject* obj, const TPropInfo* prop, const WideString& value) {
  CheckWrite(obj, prop, kStringKinds);
  prop->Access->SetWideStr(obj, value);
}

// With a minClass, an object of another class is returned as null, so null does not prove that the
// property is empty. A null minClass accepts any object.
TObject* GetObjectProp(TObject* obj, const TPropInfo* prop, TClass minClass) {
  CheckRead(obj, prop, TTypeKinds{tkClass});
  TObject* v = prop->Access->GetObject(obj);
  if (v && minClass && !v->InheritsFrom(minClass)) return nullptr;
  return v;
}
TObject* GetObjectProp(TObject* obj, const String& name, TClass minClass) {
  return GetObjectProp(obj, Require(obj, name), minClass);
}
void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value) {
  CheckWrite(obj, prop, TTypeKinds{tkClass});
  // An object of an unsuitable class is ignored without an error and the property keeps its value;
  // SetPublishedField throws in the matching case. A null value skips this test and is passed to
  // the setter.
  if (value && !value->InheritsFrom(prop->PropType->ClassType)) return;
  prop->Access->SetObject(obj, value);
}
void SetObjectProp(TObject* obj, const String& name, TObject* value) {
  SetObjectProp(obj, Require(obj, name), value);
}

TMethod GetMethodProp(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, tkMethods);
  return prop->Access->GetMethod(obj);
}
TMethod GetMethodProp(TObject* obj, const String& name) { return GetMethodProp(obj, Require(obj, name)); }
void SetMethodProp(TObject* obj, const TPropInfo* prop, const TMethod& value) {
  CheckWrite(obj, prop, tkMethods);
  prop->Access->SetMethod(obj, value);
}
void SetMethodProp(TObject* obj, const String& name, const TMethod& value) {
  SetMethodProp(obj, Require(obj, name), value);
}

// Returns an empty string when the stored ordinal has no name.
String GetEnumProp(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, TTypeKinds{tkEnumeration});
  return GetEnumName(prop->PropType, prop->Access->GetOrd(obj));
}
String GetEnumProp(TObject* obj, const String& name) { return GetEnumProp(obj, Require(obj, name)); }
void SetEnumProp(TObject* obj, const TPropInfo* prop, const String& value) {
  CheckWrite(obj, prop, TTypeKinds{tkEnumeration});
  // The name is matched without regard to ASCII letter case. A result of 0 or more is an index
  // into EnumNames and so within range, which is why the accessor is called without SetOrdProp's
  // check.
  int64_t v = GetEnumValue(prop->PropType, value);
  if (v < 0) throw EPropertyConvertError("Invalid property element: " + value);
  prop->Access->SetOrd(obj, v);
}
void SetEnumProp(TObject* obj, const String& name, const String& value) {
  SetEnumProp(obj, Require(obj, name), value);
}

// Carries the full bit array, unlike GetOrdProp, which sees only members 0 to 63.
TSetBits GetSetBits(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, TTypeKinds{tkSet});
  return prop->Access->GetSet(obj);
}
void SetSetBits(TObject* obj, const TPropInfo* prop, const TSetBits& value) {
  CheckWrite(obj, prop, TTypeKinds{tkSet});
  prop->Access->SetSet(obj, value);
}
String GetSetProp(TObject* obj, const TPropInfo* prop, bool brackets) {
  return SetToString(prop->PropType, GetSetBits(obj, prop), brackets);
}
String GetSetProp(TObject* obj, const String& name, bool brackets) {
  return GetSetProp(obj, Require(obj, name), brackets);
}
void SetSetProp(TObject* obj, const TPropInfo* prop, const String& value) {
  CheckWrite(obj, prop, TTypeKinds{tkSet});
  // The text is converted in full before the setter runs, so an invalid element throws and leaves
  // the property as it was.
  prop->Access->SetSet(obj, StringToSet(prop->PropType, value));
}
void SetSetProp(TObject* obj, const String& name, const String& value) {
  SetSetProp(obj, Require(obj, name), value);
}

void GetVariantProp(TObject* obj, const TPropInfo* prop, Variant& out) {
  CheckRead(obj, prop, TTypeKinds{tkVariant});
  prop->Access->GetVariant(obj, out);
}
void SetVariantProp(TObject* obj, const TPropInfo* prop, const Variant& value) {
  CheckWrite(obj, prop, TTypeKinds{tkVariant});
  prop->Access->SetVariant(obj, value);
}

IPtr<IInterface> GetInterfaceProp(TObject* obj, const TPropInfo* prop) {
  CheckRead(obj, prop, TTypeKinds{tkInterface});
  return prop->Access->GetInterface(obj);
}
void SetInterfaceProp(TObject* obj, const TPropInfo* prop, IInterface* value) {
  CheckWrite(obj, prop, TTypeKinds{tkInterface});
  prop->Access->SetInterface(obj, IPtr<IInterface>(value));
}

// An enumeration value outside the list gives an empty string, any other type its decimal number:
// for Boolean, 1 gives "True" and 2 gives "".
String GetEnumName(PTypeInfo type, int64_t value) {
  if (type->Kind == tkEnumeration) {
    if (value < 0 || value >= static_cast<int64_t>(type->EnumNames.size())) return String();
    return type->EnumNames[static_cast<size_t>(value)];
  }
  return std::to_string(value);
}

// The reverse of GetEnumName, with -1 for anything it cannot resolve. Enumeration names are
// compared untrimmed, so callers such as StringToSet trim first.
int64_t GetEnumValue(PTypeInfo type, const String& name) {
  if (type->Kind == tkEnumeration) {
    for (size_t i = 0; i < type->EnumNames.size(); ++i)
      if (SameTextAscii(type->EnumNames[i], name)) return static_cast<int64_t>(i);
    return -1;
  }
  // Integer element types (sets of small numbers) name their members by number.
  String t = Trim(name);
  if (t.empty()) return -1;
  int64_t v = 0;
  for (char c : t) {
    // The limit is tested before multiplying, so v is at most 2^40 when it grows and stays far
    // below the int64_t maximum. A sign is not a digit, so "-5" gives -1.
    if (c < '0' || c > '9' || v > (int64_t(1) << 40)) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Lists the members in ascending order, separated by commas without spaces: a set of Boolean with
// both bits on gives "[False,True]". An element type may be passed in place of a set type, and
// then all 256 positions are searched.
String SetToString(PTypeInfo setType, const TSetBits& value, bool brackets) {
  PTypeInfo comp = setType->Kind == tkSet ? setType->CompType : setType;
  size_t size = setType->Kind == tkSet ? setType->SetSize : 256;
  String r;
  for (size_t i = 0; i < size && i < 256; ++i) {
    // Member i sits in word i / 64 at bit i % 64, so member 70 is bit 6 of Words[1].
    if (!((value.Words[i / 64] >> (i % 64)) & 1u)) continue;
    if (!r.empty()) r += ',';
    r += GetEnumName(comp, static_cast<int64_t>(i));
  }
  return brackets ? "[" + r + "]" : r;
}

// The reverse of SetToString, but more lenient: either bracket may be missing, blanks around items
// are ignored and empty items are skipped. "[]" and an empty text therefore both give a set
// without members.
TSetBits StringToSet(PTypeInfo setType, const String& value) {
  PTypeInfo comp = setType->Kind == tkSet ? setType->CompType : setType;
  int64_t size = setType->Kind == tkSet ? static_cast<int64_t>(setType->SetSize) : 256;
  String text = Trim(value);
  if (!text.empty() && text.front() == '[') text.erase(0, 1);
  if (!text.empty() && text.back() == ']') text.pop_back();
  TSetBits bits;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == String::npos) comma = text.size();
    String item = Trim(text.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;
    int64_t v = GetEnumValue(comp, item);
    // Rejects unknown names and numbers beyond the set's size, such as "9" for a set of size 8.
    // The 256 limit keeps the word index below within 0 to 3 even when the type claims a larger
    // size.
    if (v < 0 || v >= size || v >= 256) throw EPropertyConvertError("Invalid property element: " + item);
    // Setting the bit by OR makes a repeated member harmless.
    bits.Words[v / 64] |= uint64_t(1) << (v % 64);
  }
  return bits;
}

// ---------------------------------------------------------------------------------------------------
// Identifier maps

namespace {
struct TIntConsts {
  TIdentToInt ToInt;
  TIntToIdent ToIdent;
};
struct TIntConstStore {
  std::mutex Lock;
  // Keyed by descriptor address, so an alias has its own entry, separate from that of its base
  // type.
  std::map<PTypeInfo, TIntConsts> Maps;
};
TIntConstStore& IntConsts() {
  static TIntConstStore& s = *new TIntConstStore;
  return s;
}
}  // namespace

// A second registration for the same type replaces the first.
void RegisterIntegerConsts(PTypeInfo intType, TIdentToInt identToInt, TIntToIdent intToIdent) {
  TIntConstStore& s = IntConsts();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Maps[intType] = TIntConsts{std::move(identToInt), std::move(intToIdent)};
}

void RegisterIntegerConsts(PTypeInfo intType, const TIdentMapEntry* map, size_t count) {
  // The entries are copied so the caller's array need not outlive the call. Both lambdas hold the
  // shared pointer, which keeps the table alive as long as either one exists, including copies
  // handed out by the Find functions.
  auto table = std::make_shared<std::vector<TIdentMapEntry>>(map, map + count);
  RegisterIntegerConsts(
      intType,
      [table](const String& ident, int32_t& value) { return IdentToInt(ident, value, table->data(), table->size()); },
      [table](int32_t value, String& ident) { return IntToIdent(value, ident, table->data(), table->size()); });
}

// Returns a copy made under the lock, so the caller can run it unlocked and a later registration
// does not disturb it. The result is empty when nothing is registered and must be tested before it
// is called.
TIdentToInt FindIdentToInt(PTypeInfo intType) {
  TIntConstStore& s = IntConsts();
  std::lock_guard<std::mutex> guard(s.Lock);
  auto it = s.Maps.find(intType);
  return it == s.Maps.end() ? TIdentToInt() : it->second.ToInt;
}

TIntToIdent FindIntToIdent(PTypeInfo intType) {
  TIntConstStore& s = IntConsts();
  std::lock_guard<std::mutex> guard(s.Lock);
  auto it = s.Maps.find(intType);
  return it == s.Maps.end() ? TIntToIdent() : it->second.ToIdent;
}

// The first match in table order wins, ignoring ASCII letter case. When nothing matches, value is
// left as it was.
bool IdentToInt(const String& ident, int32_t& value, const TIdentMapEntry* map, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (SameTextAscii(map[i].Name, ident)) {
      value = map[i].Value;
      return true;
    }
  return false;
}

// When several names share a value, the first one in the table is returned, so the preferred name
// has to stand first. ident is left as it was when nothing matches.
bool IntToIdent(int32_t value, String& ident, const TIdentMapEntry* map, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (map[i].Value == value) {
      ident = map[i].Name;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------------
// Published methods and fields

const TMethodCode* MethodAddress(TClass cls, const String& name) {
  if (!cls) return nullptr;
  // Starts at the most derived table, so a method published again in a descendant hides the
  // inherited one. The returned pointer leads into the table itself, which no longer changes once
  // it is published.
  for (const TClassRtti* r = GetClassRtti(cls); r; r = r->Parent)
    for (const TPublishedMethod& m : r->Methods)
      if (SameTextAscii(m.Name, name)) return &m.Code;
  return nullptr;
}

// The reverse of MethodAddress: returns the name as it was declared, or an empty string for
// unassigned code or code that neither the class nor an ancestor publishes.
String MethodName(TClass cls, const TMethodCode& code) {
  if (!cls || !code.Assigned()) return String();
  for (const TClassRtti* r = GetClassRtti(cls); r; r = r->Parent)
    for (const TPublishedMethod& m : r->Methods)
      if (m.Code == code) return m.Name;
  return String();
}

// Sets Data and Code together only when the name is found, so a caller never gets an instance
// without code.
TMethod FindMethod(TObject* instance, const String& name) {
  TMethod m;
  if (!instance) return m;
  if (const TMethodCode* code = MethodAddress(instance->ClassType(), name)) {
    m.Data = instance;
    m.Code = *code;
  }
  return m;
}

const TPublishedField* FindPublishedField(TClass cls, const String& name) {
  if (!cls) return nullptr;
  // Searches descendants before ancestors, because each table lists only the fields its own class
  // published.
  for (const TClassRtti* r = GetClassRtti(cls); r; r = r->Parent)
    for (const TPublishedField& f : r->Fields)
      if (SameTextAscii(f.Name, name)) return &f;
  return nullptr;
}

// Returns false for a null instance or an unknown field, but throws when the object's class does
// not fit. A null value skips the class test and is stored.
bool SetPublishedField(TObject* instance, const String& name, TObject* value) {
  const TPublishedField* f = instance ? FindPublishedField(instance->ClassType(), name) : nullptr;
  if (!f) return false;
  if (value && !value->InheritsFrom(f->FieldClass))
    throw EInvalidCast("Field " + name + " cannot hold a " + value->ClassName());
  f->Set(instance, value);
  return true;
}

// Null can mean a null instance, an unknown field or a field that holds nothing; use
// FindPublishedField to tell these apart.
TObject* GetPublishedField(TObject* instance, const String& name) {
  const TPublishedField* f = instance ? FindPublishedField(instance->ClassType(), name) : nullptr;
  return f ? f->Get(instance) : nullptr;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EPropertyError)
RTL_DEFINE_CLASS(EPropertyConvertError)
