// Streaming and showing a form of 300 controls from its text resource on the headless backend.

#include <benchmark/benchmark.h>

#include <string>

#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Resources.h"
#include "winapi/Headless.h"

namespace {

// Adds nothing to TForm but a class name of its own, which ties the form text, the class
// registration and the resource name together; all three must agree.
class TBenchForm : public TForm {
  RTL_CLASS(TBenchForm, TForm)
public:
  using TForm::TForm;
};
RTL_DEFINE_CLASS(TBenchForm)

// 30 panels stacked at the top, each holding 9 paint boxes: 300 controls.
String BenchFormText() {
  String s = "object BenchForm: TBenchForm\n  ClientWidth = 800\n  ClientHeight = 600\n";
  for (int p = 0; p < 30; ++p) {
    s += "  object Panel" + std::to_string(p) + ": TPanel\n    Height = 20\n    Align = alTop\n";
    for (int b = 0; b < 9; ++b) {
      // Boxes start every 80 pixels: the last one, b = 8, has Left 644 and ends at 714, inside the
      // 800 wide form. Anchoring to both left and right ties each box's width to its panel's.
      s += "    object Box" + std::to_string(p) + "_" + std::to_string(b) + ": TPaintBox\n      Left = " +
           std::to_string(b * 80 + 4) + "\n      Top = 2\n      Width = 70\n      Height = 16\n" +
           "      Anchors = [akLeft, akTop, akRight]\n    end\n";
    }
    s += "  end\n";
  }
  return s + "end\n";
}

void BM_StreamAndShowForm300(benchmark::State& state) {
  headless::Init(1024, 768);
  StartUnits({&FormsUnit});
  RegisterClass(TBenchForm::StaticClass());
  RegisterFormResource("TBenchForm", BenchFormText());
  for (auto _ : state) {
    // Creating, streaming, showing and freeing are all inside the timing; units, class and
    // resource are set up once outside it.
    auto* form = New<TBenchForm>(Application);
    form->Show();
    Application->ProcessMessages();
    benchmark::DoNotOptimize(form->Handle());
    form->Free();
  }
  // Undoes the setup in reverse, since the other benchmark in this process registers the same
  // names again.
  UnregisterFormResource("TBenchForm");
  FinishUnits();
  headless::Shutdown();
}
BENCHMARK(BM_StreamAndShowForm300)->Unit(benchmark::kMillisecond);

// The form is built and shown once before the loop, so only the resize and the messages handled
// after it are timed.
void BM_ResizeForm300(benchmark::State& state) {
  headless::Init(1024, 768);
  StartUnits({&FormsUnit});
  RegisterClass(TBenchForm::StaticClass());
  RegisterFormResource("TBenchForm", BenchFormText());
  auto* form = New<TBenchForm>(Application);
  form->Show();
  Application->ProcessMessages();
  int w = 800;
  for (auto _ : state) {
    // The form text starts at 800, so widths go 900, 800, 900 and each iteration makes a real
    // change.
    w = w == 800 ? 900 : 800;
    form->SetClientWidth(w);
    Application->ProcessMessages();
  }
  form->Free();
  UnregisterFormResource("TBenchForm");
  FinishUnits();
  headless::Shutdown();
}
BENCHMARK(BM_ResizeForm300)->Unit(benchmark::kMicrosecond);

}  // namespace
