#pragma once
// Stored integer values at the extremes of their type, read from a form's text: every published integer
// property of a component (of the persistent objects its properties hold, "Properties.MaxLength", and of
// the first item of its collections, "Panels[].Width") is set to INT32_MIN, INT32_MAX, -1 and large values
// on either side, one property at a time and then all of them together. Each form is loaded, shown, laid
// out at two sizes, painted, exercised (a drop-down opened, say) and freed. The sanitizers catch
// overflowing arithmetic; the ranges given check what a geometry value reads back as.
//
// Floating properties (Double, Single, Currency, TDateTime) are given values past their type, which the
// reader must refuse (the form does not load), and the edges their type holds (the largest amounts, an
// infinity where the type has one), which must load; every form that loads with them is written again and
// must load from what was written: a value the reader takes is one the writer writes readably.
//
// Used by the tests of the libraries with visual components (they link forms and the headless backend).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Collections.h"
#include "rtl/Filer.h"
#include "rtl/Resources.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "winapi/Headless.h"

namespace sweep {

// A form class of its own, so that each case can give it another text.
class TSweepForm : public TForm {
  RTL_CLASS(TSweepForm, TForm)
public:
  using TForm::TForm;
};
RTL_DEFINE_CLASS_INLINE(TSweepForm)

inline constexpr int64_t kExtremes[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                        -1, -100000, 100000};
// The values each property gets alone; the others come with every property together.
inline constexpr size_t kAloneCount = 3;

// The range a property must read back in after any stored value, named by its whole path ("Width",
// "HorzScrollBar.Range", "Panels[].Width"); Within limits it to components of one class and its descendants.
struct Range {
  const char* Name;
  int64_t Min;
  int64_t Max;
  TClass Within = nullptr;
};

inline bool IsIntegerProp(const TPropInfo* p) { return p->Kind() == tkInteger || p->Kind() == tkInt64; }
inline bool IsFloatProp(const TPropInfo* p) { return p->Kind() == tkFloat; }

// The integer properties (or those `wanted` picks) of obj, of the persistent objects its properties hold
// and of the first item of its collections (one is added to an empty collection), as paths of the form's
// text. Components that a property refers to (other than obj's own subcomponents) are not followed.
inline void IntegerPaths(TObject* obj, const String& prefix, int depth, std::vector<String>& out,
                         bool (*wanted)(const TPropInfo*) = IsIntegerProp) {
  if (!obj) return;
  for (const TPropInfo* p : GetPropList(obj->ClassType())) {
    if (!p->Readable()) continue;
    if (wanted(p)) {
      if (p->Writable()) out.push_back(prefix + p->Name);
      continue;
    }
    if (p->Kind() != tkClass || depth == 0) continue;
    TObject* sub = GetObjectProp(obj, p);
    if (!sub || !sub->InheritsFrom(TPersistent::StaticClass())) continue;
    if (auto* c = dynamic_cast<TComponent*>(sub); c && !c->ComponentStyle().Contains(csSubComponent)) continue;
    if (auto* items = dynamic_cast<TCollection*>(sub)) {
      if (prefix.find("[]") != String::npos) continue;  // one level of collections
      if (items->Count() == 0) items->Add();
      IntegerPaths(items->Items(0), prefix + p->Name + "[].", depth - 1, out, wanted);
    } else {
      IntegerPaths(sub, prefix + p->Name + ".", depth - 1, out, wanted);
    }
  }
}

// The property a path of obj ends in, with the object that holds it; false when the path leads nowhere
// (an empty collection).
inline bool FindPath(TObject*& obj, const String& path, const TPropInfo*& prop) {
  String rest = path;
  while (obj) {
    const size_t dot = rest.find('.');
    String name = dot == String::npos ? rest : rest.substr(0, dot);
    const bool item = name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0;
    if (item) name.resize(name.size() - 2);
    const TPropInfo* p = GetPropInfo(obj, name);
    if (!p) return false;
    if (dot == String::npos) {
      prop = p;
      return true;
    }
    obj = GetObjectProp(obj, p);
    if (item) {
      auto* items = dynamic_cast<TCollection*>(obj);
      obj = items && items->Count() > 0 ? items->Items(0) : nullptr;
    }
    rest = rest.substr(dot + 1);
  }
  return false;
}

// Reads the value at a path of obj; false when the path leads nowhere.
inline bool ReadPath(TObject* obj, const String& path, int64_t& value) {
  const TPropInfo* p = nullptr;
  if (!FindPath(obj, path, p)) return false;
  value = p->Kind() == tkInt64 ? GetInt64Prop(obj, p) : GetOrdProp(obj, p);
  return true;
}

// The property lines of the form's text that set each path to its value (a literal of the text form);
// paths through a collection become one item of it.
inline String Lines(const std::vector<std::pair<String, String>>& values, const String& indent) {
  String plain;
  std::map<String, String> items;
  for (const auto& [path, v] : values) {
    const size_t at = path.find("[].");
    if (at == String::npos)
      plain += indent + path + " = " + v + "\n";
    else
      items[path.substr(0, at)] += indent + "    " + path.substr(at + 3) + " = " + v + "\n";
  }
  for (const auto& [name, body] : items)
    plain += indent + name + " = <\n" + indent + "  item\n" + body + indent + "  end>\n";
  return plain;
}

inline String Lines(const std::vector<std::pair<String, int64_t>>& values, const String& indent) {
  std::vector<std::pair<String, String>> literals;
  for (const auto& [path, v] : values) literals.emplace_back(path, std::to_string(v));
  return Lines(literals, indent);
}

// The floating type of the property at a path of obj, or nullptr.
inline PTypeInfo FloatTypeAt(TObject* obj, const String& path) {
  const TPropInfo* p = nullptr;
  return FindPath(obj, path, p) && p->Kind() == tkFloat ? p->PropType : nullptr;
}

// Literals of the text form for a floating type: values past it (refused where they are read) and the
// edges it holds.
struct FloatLiterals {
  std::vector<String> Past;
  std::vector<String> Edges;
};
inline FloatLiterals FloatLiteralsFor(PTypeInfo type) {
  // A date's edges are the first and the last moment of the calendar (years 1 to 9999): the date routines
  // refuse what lies past them, as the platform's did.
  for (PTypeInfo t = type; t; t = t->BaseType)
    if (t == TypeInfoDateTime() || t->Name == "TDateTime") return {{"1e400", "-1e400"}, {"2958465.99999", "-693593"}};
  if (type->FloatType == ftCurr)
    return {{"922337203685478", "1e20", "-1e20", "1e400", "+INF", "+NAN"},
            {"922337203685477", "-922337203685477", "9223372036854775807c", "-9223372036854775808c"}};
  if (type->FloatType == ftSingle)
    return {{"3.5e38", "-1e39", "1e400"}, {"3.4028234663852886e38", "-3.4028234663852886e38", "+INF", "-INF"}};
  return {{"1e400", "-1e400"}, {"1.7976931348623157e308", "-1.7976931348623157e308", "+INF", "-INF"}};
}

// The ranges of the platform's geometry properties, which every control publishes.
inline std::vector<Range> ControlRanges() {
  const int64_t m = MaxWindowCoord;
  return {{"Left", -m, m, TControl::StaticClass()},       {"Top", -m, m, TControl::StaticClass()},
          {"Width", 0, m, TControl::StaticClass()},       {"Height", 0, m, TControl::StaticClass()},
          {"ClientWidth", 0, m},                          {"ClientHeight", 0, m},
          {"Constraints.MinWidth", 0, m},                 {"Constraints.MaxWidth", 0, m},
          {"Constraints.MinHeight", 0, m},                {"Constraints.MaxHeight", 0, m},
          {"Font.Height", -MaxFontPixels, MaxFontPixels}, {"HorzScrollBar.Range", 0, TControlScrollBar::MaxRange},
          {"VertScrollBar.Range", 0, TControlScrollBar::MaxRange},
          {"HorzScrollBar.Position", 0, TControlScrollBar::MaxRange},
          {"VertScrollBar.Position", 0, TControlScrollBar::MaxRange},
          {"HorzScrollBar.Increment", 1, m},              {"VertScrollBar.Increment", 1, m}};
}

struct Runner {
  TClass Class = nullptr;        // the class under test; TSweepForm itself tests the form's own properties
  TClass Container = nullptr;    // a parent the component needs (a tab sheet's page control)
  String Extra;                  // more lines for the component (items of a list, say)
  std::vector<Range> Ranges;
  std::function<void()> Idle;
  std::function<void(TComponent*)> Exercise;  // after showing: open a drop-down, scroll, ...
  std::set<String>* Swept = nullptr;           // paths already tried alone by another class
  int Loads = 0;

  bool FormItself() const { return Class == TSweepForm::StaticClass(); }

  String FormText(const String& lines) const {
    String s = "object SweepForm: TSweepForm\n  Left = 20\n  Top = 20\n  Width = 320\n  Height = 240\n";
    if (FormItself()) return s + lines + "end\n";
    String in = "  ";
    if (Container) {
      s += "  object Holder: " + Container->ClassName() + "\n    Left = 4\n    Top = 4\n    Width = 280\n    Height = 180\n";
      in = "    ";
    }
    s += in + "object Target: " + Class->ClassName() + "\n";
    if (Class->InheritsFrom(TControl::StaticClass()) && !Container)
      s += in + "  Left = 8\n" + in + "  Top = 8\n" + in + "  Width = 120\n" + in + "  Height = 40\n";
    s += Extra + lines + in + "end\n";
    if (Container) s += "  end\n";
    return s + "end\n";
  }

  TSweepForm* Make(const String& lines) const {
    RegisterFormResource("TSweepForm", FormText(lines));
    TSweepForm* form = nullptr;
    try {
      form = New<TSweepForm>(Application);
    } catch (const Exception&) {
      // the reader refused the stored value: nothing was accepted
    }
    UnregisterFormResource("TSweepForm");
    return form;
  }

  TComponent* TargetOf(TSweepForm* form) const { return FormItself() ? form : form->FindComponent("Target"); }

  // A form written from one that loaded (and was freed since) must load from what was written.
  void LoadsAgain(const String& saved, const String& what) const {
    RegisterFormResource("TSweepForm", saved);
    try {
      TSweepForm* again = New<TSweepForm>(Application);
      again->Free();
    } catch (const Exception& e) {
      ADD_FAILURE() << what << ": the form written again does not load: " << e.Message() << "\n" << saved;
    }
    UnregisterFormResource("TSweepForm");
    Idle();
  }

  // Loads the form with the lines; answers whether it loaded. With again, a form that loaded is also
  // written and loaded again.
  bool Load(const String& lines, const String& what, bool again = false) {
    ++Loads;
    // VORN_SWEEP_TRACE=1 names each form before it loads (the last name is the one that stalled or
    // crashed) and the time each took.
    static const bool trace = std::getenv("VORN_SWEEP_TRACE") != nullptr;
    const auto started = std::chrono::steady_clock::now();
    if (trace) std::fprintf(stderr, "sweep: %s %s\n", Class->ClassName().c_str(), what.c_str());
    ScopeExit took([&] {
      if (!trace) return;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      std::fprintf(stderr, "sweep: %lld ms\n", static_cast<long long>(ms.count()));
    });
    TSweepForm* form = Make(lines);
    if (!form) return false;
    TComponent* target = TargetOf(form);
    try {
      form->Show();
      Idle();
      if (target && Exercise) {
        Exercise(target);
        Idle();
      }
      form->SetBounds(10, 10, 400, 300);  // a second layout at another size
      form->Invalidate();
      Idle();
      if (auto* c = dynamic_cast<TControl*>(target)) c->Repaint();
      Idle();
    } catch (const Exception& e) {
      ADD_FAILURE() << what << ": " << e.Message();
    }
    if (target) Check(target, what);
    const String saved = again ? ComponentToText(form) : String();
    form->Free();
    Idle();
    if (again) LoadsAgain(saved, what);
    return true;
  }

  void Check(TComponent* target, const String& what) const {
    std::vector<String> paths;
    IntegerPaths(target, "", 2, paths);
    for (const String& path : paths) {
      for (const Range& r : Ranges) {
        if (path != r.Name || (r.Within && !target->InheritsFrom(r.Within))) continue;
        int64_t v = 0;
        if (!ReadPath(target, path, v)) continue;
        EXPECT_TRUE(v >= r.Min && v <= r.Max)
            << what << ": " << path << " reads " << v << ", outside " << r.Min << ".." << r.Max;
      }
    }
  }

  // The integer properties of the class, as a freshly loaded form shows them (with floats, the floating
  // ones, each with its type).
  std::vector<String> Paths(std::vector<PTypeInfo>* floats = nullptr) {
    RegisterClass(TSweepForm::StaticClass());
    if (Container) RegisterClass(Container);
    if (!FormItself()) RegisterClass(Class);
    std::vector<String> paths;
    TSweepForm* probe = Make("");
    if (!probe) return paths;
    if (floats) {
      IntegerPaths(TargetOf(probe), "", 2, paths, IsFloatProp);
      for (const String& path : paths) floats->push_back(FloatTypeAt(TargetOf(probe), path));
    } else {
      IntegerPaths(TargetOf(probe), "", 2, paths);
    }
    probe->Free();
    Idle();
    return paths;
  }

  // Each floating property alone: refused past its type; at each edge of its type loaded, shown,
  // exercised, written again and loaded from what was written. Then all of them at their first edge.
  void RunFloats(const String& indent) {
    std::vector<PTypeInfo> types;
    const std::vector<String> paths = Paths(&types);
    std::vector<std::pair<String, String>> all;
    for (size_t i = 0; i < paths.size(); ++i) {
      if (!types[i] || (Swept && !Swept->insert(paths[i] + " (float)").second)) continue;
      const FloatLiterals literals = FloatLiteralsFor(types[i]);
      for (const String& v : literals.Past)
        EXPECT_FALSE(Load(Lines(std::vector<std::pair<String, String>>{{paths[i], v}}, indent), paths[i] + " = " + v))
            << paths[i] + " = " + v << " was read";
      for (const String& v : literals.Edges) {
        const String what = paths[i] + " = " + v;
        EXPECT_TRUE(Load(Lines(std::vector<std::pair<String, String>>{{paths[i], v}}, indent), what, true))
            << what << " was refused";
      }
      all.emplace_back(paths[i], literals.Edges[0]);
    }
    if (!all.empty()) {
      EXPECT_TRUE(Load(Lines(all, indent), "every floating property at its largest", true));
    }
  }

  // Each integer property alone at the first extremes, then all of them together at each. Paths in
  // Swept (shared by the runs of one test: the style and font properties every editor publishes) are
  // tried alone only once, by the first class that has them.
  void Run() {
    SCOPED_TRACE(Class->ClassName());
    const std::vector<String> paths = Paths();
    ASSERT_FALSE(paths.empty()) << Class->ClassName() << " publishes no integer property";
    const String indent = FormItself() ? "  " : Container ? "      " : "    ";
    std::vector<String> alone;
    for (const String& path : paths)
      if (!Swept || Swept->insert(path).second) alone.push_back(path);
    for (size_t i = 0; i < std::size(kExtremes); ++i) {
      const int64_t v = kExtremes[i];
      std::vector<std::pair<String, int64_t>> all;
      for (const String& path : paths) {
        if (i < kAloneCount && std::find(alone.begin(), alone.end(), path) != alone.end())
          Load(Lines({{path, v}}, indent), path + " = " + std::to_string(v));
        all.emplace_back(path, v);
      }
      Load(Lines(all, indent), "every property = " + std::to_string(v));
    }
    RunFloats(indent);
  }
};

}  // namespace sweep
