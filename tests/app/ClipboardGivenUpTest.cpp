// A paste whose text the program holding the clipboard never sent (the window system's read gave up on it),
// whose text is longer than the program takes, or whose holder switched to another type or format of text
// part way through its pieces, pastes nothing, and the program says so in a message box once the paste has
// been handled.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/VORN.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/Units.h"
#include "winapi/Backend.h"
#include "winapi/Headless.h"

namespace apptest {
namespace {

// The headless screen, with a clipboard that another program holds and that every read finds no text on,
// as `result` says (given up on, refused as too long, or switched part way).
class SilentHolder final : public winapi::Backend {
public:
  SilentHolder(winapi::Backend* screen, ForeignClipboard result) : screen_(screen), result_(result) {}
  void ProcessEvents() override { screen_->ProcessEvents(); }
  void WaitEvents(DWORD timeoutMs) override { screen_->WaitEvents(timeoutMs); }
  void Wake() override { screen_->Wake(); }
  void TopLevelChanged(HWND hwnd) override { screen_->TopLevelChanged(hwnd); }
  void TopLevelPainted(HWND hwnd, const RECT& rect) override { screen_->TopLevelPainted(hwnd, rect); }
  NativeFrame FrameOf(HWND hwnd, DWORD style, DWORD exStyle) override { return screen_->FrameOf(hwnd, style, exStyle); }
  void IconChanged(HWND hwnd) override { screen_->IconChanged(hwnd); }
  void CursorChanged(HCURSOR cursor) override { screen_->CursorChanged(cursor); }
  void Beep(UINT type) override { screen_->Beep(type); }
  void ClipboardChanged() override { screen_->ClipboardChanged(); }
  uint32_t HiddenAt(HWND hwnd, uint64_t* lastInputBefore) override { return screen_->HiddenAt(hwnd, lastInputBefore); }
  ForeignClipboard FetchClipboard(std::string& text, const std::function<void()>& meanwhile) override {
    (void)text;
    ++Reads;
    meanwhile();  // it waited long
    return result_;
  }
  int Reads = 0;

private:
  winapi::Backend* screen_;
  ForeignClipboard result_;
};

// The text of the message box that is up, "" when none is.
String BoxText() {
  TCustomForm* box = Screen ? Screen->ActiveForm() : nullptr;
  auto* label = box ? dynamic_cast<TLabel*>(box->FindComponent("Message")) : nullptr;
  return label ? label->Caption() : String();
}

struct Refusal {
  const char* what;
  winapi::Backend::ForeignClipboard result;
  const char* said;
};

class ClipboardGivenUp : public ::testing::TestWithParam<Refusal> {};

TEST_P(ClipboardGivenUp, APasteThatFindsNoTextIsSaidInAMessageBoxOnceThePasteIsHandled) {
  headless::Init(1024, 768);
  SilentHolder holder(winapi::GetBackend(), GetParam().result);
  winapi::SetBackend(&holder, 1024, 768);
  StartUnits({&VornUnit});
  InstallDialogs();  // (the program's start does)
  Application->SetTitle(ProductTitle);
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(100, 100, 300, 120);
  auto* field = New<TEdit>(form);
  field->SetParent(form);
  field->SetBounds(10, 10, 200, 24);
  field->SetText("было");
  form->Show();
  headless::RunUntilIdle();
  field->SetFocus();
  headless::RunUntilIdle();
  headless::KeyDown(VK_CONTROL);
  headless::KeyPress('V');
  headless::KeyUp(VK_CONTROL);
  headless::RunUntilIdle();
  EXPECT_EQ(holder.Reads, 1);
  EXPECT_EQ(field->Text(), "было");
  EXPECT_EQ(BoxText(), "") << "said in the middle of the paste";
  String said;
  headless::WhenIdle([&] {
    said = BoxText();
    headless::ClickButton(headless::ActiveWindow(), "OK");
  });
  headless::AdvanceClock(100);
  headless::RunUntilIdle();
  headless::ClearIdleSteps();
  EXPECT_EQ(said, GetParam().said);
  EXPECT_EQ(field->Text(), "было");
  Application->DestroyComponents();
  FinishUnits();
  headless::Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ClipboardGivenUp,
    ::testing::Values(
        Refusal{"GivenUp", winapi::Backend::ForeignClipboard::kGivenUp,
                "Текст из буфера обмена не вставлен: программа, из которой он скопирован, перестала отвечать."},
        Refusal{"TooLong", winapi::Backend::ForeignClipboard::kTooLong,
                "Текст из буфера обмена не вставлен: он длиннее 16 МБ, больше, чем программа может принять."},
        Refusal{"Switched", winapi::Backend::ForeignClipboard::kSwitched,
                "Текст из буфера обмена не вставлен: программа, из которой он скопирован, сменила его формат во "
                "время передачи."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace apptest
