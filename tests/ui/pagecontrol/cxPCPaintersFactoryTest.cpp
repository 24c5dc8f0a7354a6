// The painter registry: registration order, lookups by style and look-and-feel, errors, and the control's
// painter following Style and the look-and-feel.

#include "cxPCSupport.h"

using namespace pc_test;

namespace {

// Styles that stand in for the registered ones: identifiers and look-and-feel answers only.
template <int Id, int DefaultKinds, bool Native>
class TFakePainter : public TTestPainter {
  RTL_CLASS(TFakePainter, TTestPainter)
public:
  using TTestPainter::TTestPainter;
  static TcxPCStyleID GetStyleID() { return Id; }
  static String GetStyleName() { return "Fake" + IntToStr(Id); }
  // DefaultKinds is a bit mask with one bit per look-and-feel kind. A mask of 1 << lfStandard
  // shifted right by lfStandard leaves 1, so the answer is true; for another kind the lowest bit
  // is 0. A mask of 0 never makes the style a default.
  static bool IsDefaultForLookAndFeel(TcxLookAndFeel* L) { return (DefaultKinds >> L->GetKind()) & 1; }
  static bool IsNativeStyleSupported(TcxLookAndFeel* L) { return Native && L->GetNativeStyle(); }
};
// A class template defines its metaclass by hand: one per instantiation, all named TFakePainter.
template <int Id, int DefaultKinds, bool Native>
TClass TFakePainter<Id, DefaultKinds, Native>::StaticClass() {
  // The function-local static is built on the first call and keeps one address per instantiation,
  // so fakes with different arguments stay distinct classes although they share a name.
  static const TMetaClass meta(rtl_ClassName, TTestPainter::StaticClass(), rtl_detail::FactoryOf<TFakePainter>(),
                               rtl_detail::PublishedOf<TFakePainter>());
  return &meta;
}
template <int Id, int DefaultKinds, bool Native>
TClass TFakePainter<Id, DefaultKinds, Native>::ClassType() const {
  return StaticClass();
}
using TTabsLike = TFakePainter<1, 1 << lfStandard, true>;
using TButtonsLike = TFakePainter<2, 0, false>;
using TFlatLike = TFakePainter<5, (1 << lfFlat) | (1 << lfUltraFlat) | (1 << lfOffice11), false>;

class PaintersFactoryTest : public PCTest {
protected:
  void SetUp() override {
    PCTest::SetUp();
    // Each test starts with an empty registry and adds just the fakes it needs; the null checks
    // and counts below depend on that.
    UnregisterPainterClass(TcxPCPainterClassOf<TTestPainter>());
  }
};

TEST_F(PaintersFactoryTest, RegisteringTwiceKeepsOneEntryAndTheLastUnregisterFreesTheRegistry) {
  EXPECT_EQ(PaintersFactory(), nullptr);
  RegisterPainterClass(TcxPCPainterClassOf<TTabsLike>());
  // Registrations are not counted: after two of them a single unregister empties the registry.
  RegisterPainterClass(TcxPCPainterClassOf<TTabsLike>());
  ASSERT_NE(PaintersFactory(), nullptr);
  EXPECT_EQ(PaintersFactory()->Count(), 1);
  UnregisterPainterClass(TcxPCPainterClassOf<TTabsLike>());
  EXPECT_EQ(PaintersFactory(), nullptr);
  // Registering after the registry was freed builds a new one, and style 1 must not survive in it.
  RegisterPainterClass(TcxPCPainterClassOf<TFlatLike>());
  EXPECT_EQ(PaintersFactory()->Count(), 1);
  EXPECT_EQ(FindPainterClass(5), TcxPCPainterClassOf<TFlatLike>());
  EXPECT_EQ(FindPainterClass(1), nullptr);
}

TEST_F(PaintersFactoryTest, StyleForEachLookAndFeel) {
  RegisterPainterClass(TcxPCPainterClassOf<TTabsLike>());
  RegisterPainterClass(TcxPCPainterClassOf<TButtonsLike>());
  RegisterPainterClass(TcxPCPainterClassOf<TFlatLike>());
  TcxLookAndFeel* lf = New<TcxLookAndFeel>(nullptr);
  struct Case {
    TcxLookAndFeelKind kind;
    bool native;
    TcxPCStyleID forLookAndFeel, byDefault;
  };
  // The third column follows the kind through the DefaultKinds masks, while the fourth stays 1 in
  // all six rows: GetDefaultStyleID does not vary with kind or native flag here.
  const Case cases[] = {
      {lfStandard, false, 1, 1}, {lfFlat, false, 5, 1},   {lfUltraFlat, false, 5, 1},
      {lfOffice11, false, 5, 1}, {lfStandard, true, 1, 1}, {lfUltraFlat, true, 5, 1},
  };
  for (const Case& c : cases) {
    lf->SetKind(c.kind);
    // Both properties are set on each pass because the rows share one object and would otherwise
    // inherit the previous row's flag.
    lf->SetNativeStyle(c.native);
    EXPECT_EQ(GetStyleForLookAndFeel(lf), c.forLookAndFeel) << int(c.kind);
    EXPECT_EQ(GetDefaultStyleID(lf), c.byDefault) << int(c.kind);
  }
  lf->Free();
}

TEST_F(PaintersFactoryTest, ErrorsNameTheRegistryAndTheOperation) {
  TcxLookAndFeel* lf = New<TcxLookAndFeel>(nullptr);
  try {
    GetDefaultStyleID(lf);
    // Reached only when nothing was thrown; without it a missing exception would pass unnoticed.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TcxPCPaintersFactory.GetDefaultStyleID: Не зарегистрирован ни один стиль");
  }
  try {
    GetPainterInstance(nullptr, nullptr);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TcxPCPaintersFactory.GetPainterInstance: PCPainterClass - nil");
  }
  // With the same empty registry this lookup reports cxPCNoStyle instead of throwing.
  EXPECT_EQ(GetStyleForLookAndFeel(lf), cxPCNoStyle);
  lf->Free();
}

TEST_F(PaintersFactoryTest, ControlFollowsStyleAndLookAndFeel) {
  RegisterPainterClass(TcxPCPainterClassOf<TTabsLike>());
  RegisterPainterClass(TcxPCPainterClassOf<TButtonsLike>());
  RegisterPainterClass(TcxPCPainterClassOf<TFlatLike>());
  auto* c = MakeControl(200, 100, {"a", "b"});
  // No explicit style is set yet, so the look-and-feel kind alone picks the painter.
  c->LookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(c->ActualStyle(), 1);
  c->LookAndFeel()->SetKind(lfUltraFlat);
  EXPECT_EQ(c->ActualStyle(), 5);
  c->SetStyle(2);
  EXPECT_EQ(c->Style(), 2);
  EXPECT_EQ(c->ActualStyle(), 2);
  c->SetStyle(77);  // unknown: ignored
  EXPECT_EQ(c->Style(), 2);
  EXPECT_EQ(c->ActualStyle(), 2);
  c->LookAndFeel()->SetKind(lfStandard);  // an explicit style stays
  EXPECT_EQ(c->ActualStyle(), 2);
  // Style 0 hands the choice back to the look-and-feel. Its kind became lfStandard while style 2
  // was in force, so 1 shows up only now.
  c->SetStyle(0);
  EXPECT_EQ(c->ActualStyle(), 1);
  // The painter object itself must have been replaced, not just the reported identifier.
  EXPECT_EQ(c->Painter()->PainterClass(), TcxPCPainterClassOf<TTabsLike>());
}

}  // namespace
