// Reading a form of about 300 components from its text form resource, the way a form starts; and the
// two conversions between the text and the binary form.
#include <benchmark/benchmark.h>

#include "rtl/Classes.h"
#include "rtl/TypInfo.h"

namespace {

enum TBenchAlign : uint8_t { baNone, baTop, baClient };
RTL_ENUM(TBenchAlign, baNone, baTop, baClient)

class TBenchItem : public TCollectionItem {
  RTL_CLASS(TBenchItem, TCollectionItem)
  RTL_PUBLISHED_DECL
public:
  using TCollectionItem::TCollectionItem;
  String Caption;
  // Must stay equal to the Default(64) given where the property is published: Default only
  // describes the value and does not set it.
  int32_t Width = 64;
};
RTL_DEFINE_CLASS(TBenchItem)

class TBenchControl : public TComponent {
  RTL_CLASS(TBenchControl, TComponent)
  RTL_PUBLISHED_DECL
public:
  // Both nested objects exist before any property is read, because the reader fills them in place.
  // The control owns them and frees them in its destructor.
  explicit TBenchControl(TComponent* owner)
      : TComponent(owner), Columns(New<TOwnedCollection>(this, TBenchItem::StaticClass())), Lines(New<TStringList>()) {}
  ~TBenchControl() override {
    Columns->Free();
    Lines->Free();
  }
  String Caption;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  TBenchAlign Align = baNone;
  bool Visible = true;
  TOwnedCollection* Columns;
  TStringList* Lines;
  TNotifyEvent OnClick;
};
RTL_DEFINE_CLASS(TBenchControl)

class TBenchForm : public TComponent {
  RTL_CLASS(TBenchForm, TComponent)
  RTL_PUBLISHED_DECL
public:
  using TComponent::TComponent;
  // Hands out the owned controls only when the form itself is the root. Writing the form reaches
  // its controls through this, so without it BM_WriteAndBinaryToText300 would have no controls to
  // write.
  void GetChildren(TGetChildProc proc, TComponent* root) override {
    if (root == this)
      for (int32_t i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
  // Empty on purpose: it only has to exist as the target that "OnClick = Clicked" names in the
  // form text.
  void Clicked(TObject*) {}
};
RTL_DEFINE_CLASS(TBenchForm)

}  // namespace

RTL_PUBLISHED(TBenchItem) {
  prop("Caption", &TBenchItem::Caption, &TBenchItem::Caption);
  prop("Width", &TBenchItem::Width, &TBenchItem::Width).Default(64);
}

RTL_PUBLISHED(TBenchControl) {
  prop("Caption", &TBenchControl::Caption, &TBenchControl::Caption);
  prop("Left", &TBenchControl::Left, &TBenchControl::Left).Default(0);
  prop("Top", &TBenchControl::Top, &TBenchControl::Top).Default(0);
  prop("Width", &TBenchControl::Width, &TBenchControl::Width).Default(0);
  prop("Height", &TBenchControl::Height, &TBenchControl::Height).Default(0);
  prop("Align", &TBenchControl::Align, &TBenchControl::Align).Default(baNone);
  prop("Visible", &TBenchControl::Visible, &TBenchControl::Visible).Default(true);
  // Columns and Lines have no setter, so streaming can change their contents but cannot replace
  // the objects.
  prop("Columns", &TBenchControl::Columns, nullptr);
  prop("Lines", &TBenchControl::Lines, nullptr);
  event("OnClick", &TBenchControl::OnClick, &TBenchControl::OnClick);
}

// Publishing the method under its name lets the reader turn the text "Clicked" into a handler.
RTL_PUBLISHED(TBenchForm) { method("Clicked", &TBenchForm::Clicked); }

namespace {

// Builds the form text with controls in a grid of 40 per row. Control 47, for example, gets Left 8
// + 7 * 10 = 78 and Top 8 + 1 * 24 = 32. With 300 controls, 100 have an event handler and 30 have
// a collection and a string list.
String MakeFormText(int components) {
  String text = "object BenchForm: TBenchForm\n";
  for (int i = 0; i < components; ++i) {
    String n = std::to_string(i);
    text += "  object Control" + n + ": TBenchControl\n";
    text += "    Caption = 'Control number " + n + "'\n";
    text += "    Left = " + std::to_string(8 + i % 40 * 10) + "\n";
    text += "    Top = " + std::to_string(8 + i / 40 * 24) + "\n";
    text += "    Width = 75\n    Height = 21\n    Align = baTop\n";
    if (i % 3 == 0) text += "    OnClick = Clicked\n";
    // The first item gives no Width and so keeps 64, while the second reads 80; both the default
    // and the explicit case are covered.
    if (i % 10 == 0)
      text += "    Columns = <\n      item\n        Caption = 'Name'\n      end\n      item\n        Caption = 'Size'\n"
              "        Width = 80\n      end>\n    Lines.Strings = (\n      'first line'\n      'second line')\n";
    text += "  end\n";
  }
  return text + "end\n";
}

// Every benchmark here calls this first, since the classes and the resource must be registered
// before a form is read. The static initialiser makes the registration run once per process.
void Setup() {
  static bool done = [] {
    RegisterClasses({TBenchControl::StaticClass(), TBenchForm::StaticClass()});
    RegisterFormResource("TBenchForm", MakeFormText(300));
    return true;
  }();
  (void)done;
}

void BM_ReadFormResource300(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    auto* form = New<TBenchForm>(nullptr);
    ReadComponentResource(form, "TBenchForm");
    benchmark::DoNotOptimize(form->ComponentCount());
    // Frees the controls with the form that owns them, so the timed round covers creation, reading
    // and destruction.
    form->Free();
  }
}
BENCHMARK(BM_ReadFormResource300)->Unit(benchmark::kMicrosecond);

void BM_TextToBinary300(benchmark::State& state) {
  Setup();
  // Fetched before the loop, so only the conversion is timed; the byte rate counts the text that
  // goes in.
  String text = FormResourceData("TBenchForm");
  for (auto _ : state) benchmark::DoNotOptimize(ObjectTextToBinary(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextToBinary300)->Unit(benchmark::kMicrosecond);

void BM_WriteAndBinaryToText300(benchmark::State& state) {
  Setup();
  auto* form = New<TBenchForm>(nullptr);
  // The form is read once, outside the timing, and the loop only writes it out.
  ReadComponentResource(form, "TBenchForm");
  for (auto _ : state) benchmark::DoNotOptimize(ComponentToText(form));
  form->Free();
}
BENCHMARK(BM_WriteAndBinaryToText300)->Unit(benchmark::kMicrosecond);

}  // namespace
