/*
 * Keeps one process-wide map from class names to metaclasses, created on first use and guarded by
 * a single mutex. Registration walks up the ancestor chain and adds each class under its own name,
 * while aliases are extra keys for the same metaclass. Lookups take the same lock and hand back a
 * metaclass or a copy of the names, so callers hold no reference into the map.
 */
#include "rtl/ClassRegistry.h"

#include <map>
#include <mutex>

#include "rtl/Persistent.h"

namespace {

// Orders names with ASCII lower case folded to upper, so "tedit" and "TEdit" are one key; when one
// name begins the other, the shorter comes first.
struct TLessNoCase {
  bool operator()(const String& a, const String& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 'a' && x <= 'z') x -= 32;
      if (y >= 'a' && y <= 'z') y -= 32;
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

struct TRegistry {
  std::mutex Lock;
  std::map<String, TClass, TLessNoCase> Classes;
};

TRegistry& Registry() {
  static TRegistry& r = *new TRegistry;  // immortal: units unregister from static destructors
  return r;
}

// Returns false when the class is already there under its own name.
bool AddLocked(TRegistry& r, TClass cls, const String& name) {
  // emplace leaves an existing entry alone, so a clash raises without replacing the class already
  // there.
  auto [it, added] = r.Classes.emplace(name, cls);
  if (added) return true;
  if (it->second == cls) return false;
  throw EFilerError("A class named " + name + " already exists");
}

}  // namespace

void RegisterClass(TClass cls) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  TClass persistent = TPersistent::StaticClass();
  for (TClass c = cls; c; c = c->ClassParent()) {
    // A class already present ends the walk; its ancestors are taken as registered along with it.
    if (!AddLocked(r, c, c->ClassName())) break;
    // Stops once TPersistent itself is in. A class that does not descend from it is registered
    // alone, without its ancestors.
    if (c == persistent || !c->InheritsFrom(persistent)) break;
  }
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes) RegisterClass(c);
}

void RegisterClassAlias(TClass cls, const String& alias) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // The result is ignored: repeating the same alias is harmless, and a name held by another class
  // raises.
  AddLocked(r, cls, alias);
}

void UnRegisterClass(TClass cls) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // Searches by value, since aliases put the class under several keys. erase returns the next
  // valid iterator. Ancestors stay registered.
  for (auto it = r.Classes.begin(); it != r.Classes.end();)
    it = it->second == cls ? r.Classes.erase(it) : std::next(it);
}

void UnRegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes) UnRegisterClass(c);
}

TClass GetClass(const String& name) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto it = r.Classes.find(name);
  return it == r.Classes.end() ? nullptr : it->second;
}

std::vector<String> RegisteredClassNames() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  std::vector<String> names;
  names.reserve(r.Classes.size());
  for (const auto& [name, cls] : r.Classes) names.push_back(name);
  return names;
}

TClass FindClass(const String& name) {
  TClass cls = GetClass(name);
  if (!cls) throw EClassNotFound("Class " + name + " not found");
  return cls;
}
