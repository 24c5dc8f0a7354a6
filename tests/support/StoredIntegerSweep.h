#pragma once
// Integers read from a stored form that become positions, counts or sizes, at the values a damaged or
// hand-edited form may hold: every integer property of every object and collection item of a real
// form's text (the published ones and those of the persistent objects they hold) is given, one at a
// time, -2, a valid value followed by -1000, and INT32_MAX; then a seeded loop gives random sets of
// them extreme values together. Each form is loaded, shown, laid out at two sizes, painted, exercised
// and freed. The sanitizers catch what reads or writes outside a list; the allocation watch catches a
// count that asks for a large block; each load has a time bound. Floating properties are given values
// past their type, which the reader must refuse, and the edges their type holds, with which the form must
// load, and load again once written (PropertySweep.h has the values).
//
// The form's text is a TSweepForm's (PropertySweep.h), written from a form built in code, so that it
// holds what the library really stores (collections with their items, sub-objects, links by name).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "MutationLoop.h"
#include "PropertySweep.h"
#include "forms/Forms.h"
#include "rtl/Collections.h"
#include "rtl/Filer.h"
#include "rtl/Resources.h"
#include "rtl/TypInfo.h"

namespace intsweep {

// An object or collection item of the form's text, where lines for its own properties can go.
struct TSpot {
  String Name;          // "Grid.View" style: the component's name, then ".Bars[2]" style collection items
  size_t InsertAt = 0;  // the line before which its property lines go (after the ones it has)
  String Indent;        // of its property lines
  // How to find it in a loaded form: the component's name ("" for the form), then (property, item) steps.
  String Component;
  std::vector<std::pair<String, int32_t>> Items;
};

inline std::vector<String> SplitLines(const String& text) {
  std::vector<String> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == String::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

inline String Trimmed(const String& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == String::npos) return String();
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

inline String IndentOf(const String& s) { return s.substr(0, s.find_first_not_of(' ')); }

// The objects and collection items of a form's text. Properties come before child objects, so an
// object's lines go before its first child or its end; an item's before its end.
inline std::vector<TSpot> Spots(const std::vector<String>& lines) {
  struct Frame {
    enum { Object, Collection, Item } Kind;
    size_t Spot = 0;         // Object, Item
    String Property;         // Collection
    int32_t Count = 0;       // Collection: items seen
  };
  std::vector<TSpot> spots;
  std::vector<Frame> stack;
  std::vector<bool> placed;
  auto placeOpenObject = [&](size_t at) {
    if (!stack.empty() && stack.back().Kind == Frame::Object && !placed[stack.back().Spot]) {
      spots[stack.back().Spot].InsertAt = at;
      placed[stack.back().Spot] = true;
    }
  };
  // The spot whose properties a collection line belongs to.
  auto ownerSpot = [&]() -> const TSpot& { return spots[stack.back().Spot]; };
  for (size_t i = 0; i < lines.size(); ++i) {
    const String t = Trimmed(lines[i]);
    if (t.rfind("object ", 0) == 0 || t.rfind("inherited ", 0) == 0 || t.rfind("inline ", 0) == 0) {
      placeOpenObject(i);
      String head = t.substr(t.find(' ') + 1);
      const size_t colon = head.find(':');
      TSpot s;
      s.Component = stack.empty() || colon == String::npos ? String() : Trimmed(head.substr(0, colon));
      s.Name = stack.empty() ? String("(form)") : s.Component;
      s.Indent = IndentOf(lines[i]) + "  ";
      spots.push_back(s);
      placed.push_back(false);
      stack.push_back({Frame::Object, spots.size() - 1, String(), 0});
    } else if (t.size() > 3 && t.compare(t.size() - 3, 3, "= <") == 0 && !stack.empty() &&
               stack.back().Kind != Frame::Collection) {
      stack.push_back({Frame::Collection, 0, Trimmed(t.substr(0, t.size() - 3)), 0});
    } else if (t == "item" && !stack.empty() && stack.back().Kind == Frame::Collection) {
      Frame& c = stack.back();
      const TSpot& owner = spots[stack[stack.size() - 2].Spot];
      TSpot s;
      s.Component = owner.Component;
      s.Items = owner.Items;
      s.Items.emplace_back(c.Property, c.Count);
      s.Name = owner.Name + "." + c.Property + "[" + std::to_string(c.Count) + "]";
      s.Indent = IndentOf(lines[i]) + "  ";
      ++c.Count;
      spots.push_back(s);
      placed.push_back(false);
      stack.push_back({Frame::Item, spots.size() - 1, String(), 0});
    } else if ((t == "end" || t == "end>") && !stack.empty() && stack.back().Kind == Frame::Item) {
      spots[stack.back().Spot].InsertAt = i;
      placed[stack.back().Spot] = true;
      stack.pop_back();
      if (t == "end>" && !stack.empty() && stack.back().Kind == Frame::Collection) stack.pop_back();
    } else if (t == "end" && !stack.empty() && stack.back().Kind == Frame::Object) {
      placeOpenObject(i);
      stack.pop_back();
    }
    (void)ownerSpot;
  }
  return spots;
}

// The object a dotted property path leads to from obj (nullptr when it leads nowhere).
inline TObject* FollowPath(TObject* obj, const String& path) {
  String rest = path;
  while (obj && !rest.empty()) {
    const size_t dot = rest.find('.');
    const String name = dot == String::npos ? rest : rest.substr(0, dot);
    const TPropInfo* p = GetPropInfo(obj, name);
    if (!p || p->Kind() != tkClass) return nullptr;
    obj = GetObjectProp(obj, p);
    rest = dot == String::npos ? String() : rest.substr(dot + 1);
  }
  return obj;
}

inline TObject* Resolve(TComponent* form, const TSpot& spot) {
  TObject* obj = spot.Component.empty() ? form : form->FindComponent(spot.Component);
  for (const auto& [property, index] : spot.Items) {
    auto* items = dynamic_cast<TCollection*>(FollowPath(obj, property));
    obj = items && index < items->Count() ? items->Items(index) : nullptr;
  }
  return obj;
}

// The integer properties of obj and of the persistent objects its properties hold (two levels), as
// paths of the form's text. Collections are left out (their items are spots of their own), and so are
// components that a property refers to.
inline void IntegerPaths(TObject* obj, const String& prefix, int depth, std::vector<String>& out,
                         bool (*wanted)(const TPropInfo*) = sweep::IsIntegerProp) {
  if (!obj) return;
  for (const TPropInfo* p : GetPropList(obj->ClassType())) {
    if (!p->Readable()) continue;
    if (wanted(p)) {
      if (p->Writable()) out.push_back(prefix + p->Name);
      continue;
    }
    if (p->Kind() != tkClass || depth == 0) continue;
    TObject* sub = GetObjectProp(obj, p);
    if (!sub || !sub->InheritsFrom(TPersistent::StaticClass()) || dynamic_cast<TCollection*>(sub)) continue;
    if (auto* c = dynamic_cast<TComponent*>(sub); c && !c->ComponentStyle().Contains(csSubComponent)) continue;
    IntegerPaths(sub, prefix + p->Name + ".", depth - 1, out, wanted);
  }
}

// One stored value or several in a row (the last one read wins).
struct TCase {
  size_t Spot;
  String Path;
  std::vector<int64_t> Values;
};

inline constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();

struct TRunner {
  String Text;  // the valid form's text (object SweepForm: TSweepForm ...)
  std::function<void()> Idle;
  std::function<void(TComponent*)> Exercise;                 // after showing: scroll, click, open a popup
  std::function<void(TComponent*, const String&)> Check;     // what must read back in range
  std::function<bool(const TSpot&, const String&)> Skip;     // paths left out (another sweep has them)
  int SeededForms = 120;
  int PerSeededForm = 6;
  uint32_t Seed = 20261212;
  size_t MaxAllocation = 64u << 20;
  std::chrono::milliseconds MaxTime{20000};  // one form, in processor time of this thread
  int Loads = 0;
  int Refused = 0;
  String LastRefusal;  // what the reader said when it last refused a form
  std::vector<TCase> Cases;  // what Run tried alone

  std::vector<TSpot> SpotsOfText() const { return Spots(SplitLines(Text)); }

  // Whether Run tried the integer at APath of the object named AObject alone.
  bool Tried(const char* AObject, const char* APath) const {
    const std::vector<TSpot> spots = SpotsOfText();
    for (const TCase& c : Cases)
      if (spots[c.Spot].Name == AObject && c.Path == APath) return true;
    return false;
  }

  // The valid text with one property line more: the literal at a path of a spot.
  String WithLiteral(const TSpot& spot, const String& path, const String& literal) const {
    std::vector<String> lines = SplitLines(Text);
    String s;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i == spot.InsertAt) s += spot.Indent + path + " = " + literal + "\n";
      s += lines[i] + "\n";
    }
    return s;
  }

  String WithLines(const std::vector<TSpot>& spots, const std::vector<TCase>& cases) const {
    std::vector<String> lines = SplitLines(Text);
    std::vector<String> extra(lines.size() + 1);
    for (const TCase& c : cases)
      for (int64_t v : c.Values) extra[spots[c.Spot].InsertAt] += spots[c.Spot].Indent + c.Path + " = " + std::to_string(v) + "\n";
    String s;
    for (size_t i = 0; i < lines.size(); ++i) s += extra[i] + lines[i] + "\n";
    return s;
  }

  sweep::TSweepForm* Make(const String& text) {
    RegisterFormResource("TSweepForm", text);
    sweep::TSweepForm* form = nullptr;
    try {
      form = New<sweep::TSweepForm>(Application);
    } catch (const Exception& e) {
      ++Refused;  // the reader refused the stored value: nothing was accepted
      LastRefusal = e.Message();
    }
    UnregisterFormResource("TSweepForm");
    return form;
  }

  // Loads the form; answers whether it loaded. With again, a form that loaded is also written and must
  // load from what was written.
  bool Load(const String& text, const String& what, bool again = false) {
    ++Loads;
    mutation::AllocationWatch watch;
    watch.Reset();
    const auto start = mutation::ThreadTime();
    sweep::TSweepForm* form = Make(text);
    if (form) {
      try {
        form->Show();
        Idle();
        if (Exercise) {
          Exercise(form);
          Idle();
        }
        form->SetBounds(10, 10, 520, 380);
        form->Invalidate();
        Idle();
        form->Repaint();
        Idle();
      } catch (const Exception& e) {
        ADD_FAILURE() << what << ": " << e.Message();
      }
      if (Check) Check(form, what);
      const String saved = again ? ComponentToText(form) : String();
      form->Free();
      Idle();
      if (again) {
        sweep::TSweepForm* reread = Make(saved);
        if (reread)
          reread->Free();
        else
          ADD_FAILURE() << what << ": the form written again does not load: " << LastRefusal;
        Idle();
      }
    }
    const auto took = mutation::ThreadTime() - start;
    EXPECT_LE(watch.Max(), MaxAllocation) << what;
    EXPECT_LE(took.count(), MaxTime.count()) << what;
    return form != nullptr;
  }

  static String Describe(const std::vector<TSpot>& spots, const std::vector<TCase>& cases) {
    String s;
    for (const TCase& c : cases) {
      if (!s.empty()) s += ", ";
      s += spots[c.Spot].Name + "." + c.Path + " =";
      for (int64_t v : c.Values) s += " " + std::to_string(v);
    }
    return s;
  }

  // Every spot's integer paths, read from a form loaded from the valid text, with the values they read.
  void Paths(std::vector<TSpot>& spots, std::vector<TCase>& paths) {
    RegisterClass(sweep::TSweepForm::StaticClass());
    spots = SpotsOfText();
    sweep::TSweepForm* probe = Make(Text);
    ASSERT_NE(probe, nullptr) << "the valid form does not load: " << LastRefusal;
    for (size_t i = 0; i < spots.size(); ++i) {
      TObject* obj = Resolve(probe, spots[i]);
      if (i == 0) continue;  // the form's own properties have a sweep of their own
      ASSERT_NE(obj, nullptr) << "no object for " << spots[i].Name;
      std::vector<String> names;
      IntegerPaths(obj, String(), 2, names);
      for (const String& path : names) {
        if (Skip && Skip(spots[i], path)) continue;
        int64_t v = 0;
        sweep::ReadPath(obj, path, v);
        paths.push_back({i, path, {v}});
      }
    }
    probe->Free();
    Idle();
  }

  // Every floating property of every spot alone: refused past its type; loaded at each edge of its type,
  // and loaded again once written.
  void RunFloats() {
    RegisterClass(sweep::TSweepForm::StaticClass());
    const std::vector<TSpot> spots = SpotsOfText();
    sweep::TSweepForm* probe = Make(Text);
    ASSERT_NE(probe, nullptr) << "the valid form does not load: " << LastRefusal;
    struct Float {
      size_t Spot;
      String Path;
      PTypeInfo Type;
    };
    std::vector<Float> floats;
    for (size_t i = 1; i < spots.size(); ++i) {
      TObject* obj = Resolve(probe, spots[i]);
      std::vector<String> names;
      IntegerPaths(obj, String(), 2, names, sweep::IsFloatProp);
      for (const String& path : names)
        if (!Skip || !Skip(spots[i], path)) floats.push_back({i, path, sweep::FloatTypeAt(obj, path)});
    }
    probe->Free();
    Idle();
    for (const Float& f : floats) {
      if (!f.Type) continue;
      const sweep::FloatLiterals literals = sweep::FloatLiteralsFor(f.Type);
      for (const String& v : literals.Past) {
        const String what = spots[f.Spot].Name + "." + f.Path + " = " + v;
        EXPECT_FALSE(Load(WithLiteral(spots[f.Spot], f.Path, v), what)) << what << " was read";
      }
      for (const String& v : literals.Edges) {
        const String what = spots[f.Spot].Name + "." + f.Path + " = " + v;
        EXPECT_TRUE(Load(WithLiteral(spots[f.Spot], f.Path, v), what, true)) << what << " was refused: " << LastRefusal;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }

  void Run() {
    RunFloats();
    if (::testing::Test::HasFailure()) return;
    std::vector<TSpot> spots;
    std::vector<TCase> paths;
    Paths(spots, paths);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_FALSE(paths.empty());
    // Each path alone: -2, a valid value then -1000, INT32_MAX.
    for (const TCase& p : paths) {
      const int64_t valid = p.Values[0] >= 0 ? p.Values[0] : 1;
      for (const std::vector<int64_t>& values : {std::vector<int64_t>{-2}, std::vector<int64_t>{valid, -1000},
                                                 std::vector<int64_t>{kIntMax}}) {
        const TCase c{p.Spot, p.Path, values};
        Cases.push_back(c);
        Load(WithLines(spots, {c}), Describe(spots, {c}));
        if (::testing::Test::HasFailure()) return;
      }
    }
    // Random sets of paths at extremes together; the seed makes each form again.
    static const int64_t kValues[] = {-2, -1000, kIntMax, kIntMin, -1, 1 << 20};
    std::mt19937 rng(Seed);
    for (int f = 0; f < SeededForms; ++f) {
      std::vector<TCase> cases;
      for (int k = 0; k < PerSeededForm; ++k) {
        const TCase& p = paths[rng() % paths.size()];
        TCase c{p.Spot, p.Path, {}};
        if (rng() % 3 == 0) c.Values.push_back(p.Values[0] >= 0 ? p.Values[0] : 1);
        c.Values.push_back(kValues[rng() % std::size(kValues)]);
        cases.push_back(c);
      }
      Load(WithLines(spots, cases), "seeded form " + std::to_string(f) + ": " + Describe(spots, cases));
      if (::testing::Test::HasFailure()) return;
    }
  }
};

}  // namespace intsweep
