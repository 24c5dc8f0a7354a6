// Styles: the values a style supplies, resolution of a slot (event style, own style, sheet, defaults), sheets
// and their chains, and the notification of every slot that holds a changed or freed style.

#include <memory>

#include "GridTestSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

namespace grid_test {
namespace {

// Two slots with known defaults: slot 0 paints red on blue with font A, slot 1 with font B.
class TTestStyles : public TcxStyles {
  RTL_CLASS(TTestStyles, TcxStyles)
  RTL_PUBLISHED_DECL
public:
  using TcxStyles::TcxStyles;
  // Static because the sheets and components below create their styles objects by class, with no
  // place to pass fonts in; every instance shares the pair that SetUp points at the fixture's
  // members.
  static TFont* FontA;
  static TFont* FontB;
  // Slot indexes in the order ValueChanged reported them, repeats included. Arranging a test
  // reports changes too, so tests clear the list just before the step they measure.
  std::vector<int32_t> Changed;
  int DefaultsAsked = 0;
  // The inherited defaults go in first, and colour, text colour and font are then overwritten. The
  // bitmap stays as inherited, which the resolution test expects to be null.
  void GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) override {
    inherited::GetDefaultParams(Index, AData, AParams);
    ++DefaultsAsked;
    AParams.Color = Index == 0 ? clRed : clGreen;
    AParams.TextColor = clBlue;
    AParams.Font = Index == 0 ? FontA : FontB;
  }
  void ValueChanged(int32_t Index) override { Changed.push_back(Index); }
  // Reads what GetStyleAt supplies, which may come from the sheet when the slot has no entry of
  // its own. The dynamic_cast turns an empty slot into null.
  TcxStyle* Slot0() { return dynamic_cast<TcxStyle*>(GetStyleAt(0)); }
  void SetSlot0(TcxStyle* Value) { SetStyleAt(0, Value); }
  TcxStyle* Slot1() { return dynamic_cast<TcxStyle*>(GetStyleAt(1)); }
  void SetSlot1(TcxStyle* Value) { SetStyleAt(1, Value); }
};
RTL_DEFINE_CLASS(TTestStyles)
TFont* TTestStyles::FontA = nullptr;
TFont* TTestStyles::FontB = nullptr;

class TTestStyleSheet : public TcxCustomStyleSheet {
  RTL_CLASS(TTestStyleSheet, TcxCustomStyleSheet)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomStyleSheet::TcxCustomStyleSheet;
  // Names the class of the styles object the sheet holds; the static_cast in TestStyles relies on
  // this answer.
  TClass GetStylesObjectClass() const override { return TTestStyles::StaticClass(); }
  TTestStyles* TestStyles() const { return static_cast<TTestStyles*>(StylesObject()); }
  void SetTestStyles(TTestStyles* Value) { SetStylesObject(Value); }
};
RTL_DEFINE_CLASS(TTestStyleSheet)

// A component whose styles object a form streams.
class TStyledComponent : public TComponent {
  RTL_CLASS(TStyledComponent, TComponent)
  RTL_PUBLISHED_DECL
public:
  explicit TStyledComponent(TComponent* AOwner) : TComponent(AOwner) {}
  // The styles object exists only from here until BeforeDestruction, which frees it before the
  // inherited steps run. Styles returns null outside that span.
  void AfterConstruction() override {
    inherited::AfterConstruction();
    FStyles = CreateAs<TTestStyles>(TTestStyles::StaticClass(), this);
  }
  void BeforeDestruction() override {
    FreeAndNil(FStyles);
    inherited::BeforeDestruction();
  }
  TTestStyles* Styles() const { return FStyles; }
  // Copies into the existing object and leaves the pointer alone, so the component keeps its own
  // styles object and does not take over Value.
  void SetStyles(TTestStyles* Value) { FStyles->Assign(Value); }

private:
  TTestStyles* FStyles = nullptr;
};
RTL_DEFINE_CLASS(TStyledComponent)

// A root that streams every component it owns that has no parent of its own (a data module does).
class TTestRoot : public TComponent {
  RTL_CLASS(TTestRoot, TComponent)
public:
  using TComponent::TComponent;
  // Every component listed here is owned by this object, so the owner test passes only when Root
  // is this object itself; for another root nothing is handed to Proc.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
};
RTL_DEFINE_CLASS(TTestRoot)

}  // namespace
}  // namespace grid_test

RTL_PUBLISHED(grid_test::TTestStyles) {
  using C = grid_test::TTestStyles;
  // These names appear in the form's text behind the owner's property, as in "Styles.Slot1 =
  // Style1", and the form test at the end searches for them literally.
  prop("StyleSheet", &C::StyleSheet, &C::SetStyleSheet);
  prop("Slot0", &C::Slot0, &C::SetSlot0);
  prop("Slot1", &C::Slot1, &C::SetSlot1);
}

RTL_PUBLISHED(grid_test::TTestStyleSheet) {
  prop("Styles", &grid_test::TTestStyleSheet::TestStyles, &grid_test::TTestStyleSheet::SetTestStyles);
}

RTL_PUBLISHED(grid_test::TStyledComponent) {
  prop("Styles", &grid_test::TStyledComponent::Styles, &grid_test::TStyledComponent::SetStyles);
}

namespace grid_test {
namespace {

class StylesTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    // The fonts are set before the first styles object is made, so a default asked for at any time
    // points at a live font of this fixture.
    TTestStyles::FontA = &FontA;
    TTestStyles::FontB = &FontB;
    Repository = New<TcxStyleRepository>(Form);
    Styles = CreateAs<TTestStyles>(TTestStyles::StaticClass(), nullptr);
  }
  void TearDown() override {
    // Styles was created without an owner, so nothing else frees it; it goes before the base
    // fixture takes down the form that owns the repository.
    FreeAndNil(Styles);
    GridTest::TearDown();
  }
  // The cast holds because the repository is asked for exactly this class. Tests leave the result
  // to the repository and free a style only where freeing is what they check.
  TcxStyle* NewStyle() { return static_cast<TcxStyle*>(Repository->CreateStyle(TcxStyle::StaticClass())); }
  TTestStyleSheet* NewSheet() {
    return static_cast<TTestStyleSheet*>(Repository->CreateStyleSheet(TTestStyleSheet::StaticClass()));
  }
  TFont FontA, FontB;
  TcxStyleRepository* Repository = nullptr;
  TTestStyles* Styles = nullptr;
};

TEST_F(StylesTest, AssignedValuesFollowTheSetters) {
  TcxStyle* style = NewStyle();
  EXPECT_TRUE(style->AssignedValues().Empty());
  style->SetColor(clYellow);
  EXPECT_TRUE(style->AssignedValues().Contains(TcxStyleValue::svColor));
  style->SetColor(clDefault);
  EXPECT_FALSE(style->AssignedValues().Contains(TcxStyleValue::svColor));
  style->SetTextColor(clNavy);
  EXPECT_TRUE(style->AssignedValues().Contains(TcxStyleValue::svTextColor));
  style->Bitmap()->SetSize(4, 4);
  EXPECT_TRUE(style->AssignedValues().Contains(TcxStyleValue::svBitmap));
  style->Bitmap()->Assign(nullptr);
  EXPECT_FALSE(style->AssignedValues().Contains(TcxStyleValue::svBitmap));
  // The size ends where it began, so a flag worked out by comparing fonts would be lost here; the
  // flag has to follow the act of changing.
  const int32_t size = style->Font()->Size();
  style->Font()->SetSize(size + 2);
  style->Font()->SetSize(size);
  EXPECT_TRUE(style->AssignedValues().Contains(TcxStyleValue::svFont)) << "a font set back still counts";
  style->ResetValues();
  EXPECT_TRUE(style->AssignedValues().Empty());
  EXPECT_EQ(style->TextColor(), clDefault);
}

// The cases share one Styles object and run in order, each starting from what the last one left.
// The event style case sets the same slot again, the sheet case must first clear it, and the final
// case still has the sheet attached, so reordering them changes their meaning.
TEST_F(StylesTest, ResolutionTakesEachValueFromTheFirstThatSuppliesIt) {
  TcxStyle* own = NewStyle();
  TcxStyle* fromEvent = NewStyle();
  TcxStyle* fromSheet = NewStyle();
  TTestStyleSheet* sheet = NewSheet();
  TFont ownFont;
  own->SetFont(&ownFont);
  fromEvent->SetColor(clYellow);
  fromSheet->SetTextColor(clMaroon);
  struct TCase {
    const char* Name;
    std::function<void()> Arrange;
    TcxStyle* EventStyle;
    TColor Color, TextColor;
    TFont* Font;
  };
  // Each value is looked up separately. In the event style case the colour is yellow from the
  // event, the font comes from the slot's own style, and the text colour, which neither has, is
  // the default blue. Fonts are compared by address, so the result must point at the font object
  // the style holds.
  const TCase cases[] = {
      {"nothing: all defaults", [&] {}, nullptr, clRed, clBlue, &FontA},
      {"own style's font, the rest defaults", [&] { Styles->SetSlot0(own); }, nullptr, clRed, clBlue, own->Font()},
      {"event style's colour first", [&] { Styles->SetSlot0(own); }, fromEvent, clYellow, clBlue, own->Font()},
      {"the sheet's text colour for the slot",
       [&] {
         Styles->SetSlot0(nullptr);
         sheet->TestStyles()->SetSlot0(fromSheet);
         Styles->SetStyleSheet(sheet);
       },
       fromEvent, clYellow, clMaroon, &FontA},
      // The slot's own style replaces the sheet's style whole; the values it lacks are the defaults.
      {"own style hides the sheet's", [&] { Styles->SetSlot0(own); }, nullptr, clRed, clBlue, own->Font()},
  };
  for (const TCase& c : cases) {
    c.Arrange();
    TcxViewParamsRec params;
    Styles->ResolveViewParams(0, nullptr, c.EventStyle, params);
    EXPECT_EQ(params.Color, c.Color) << c.Name;
    EXPECT_EQ(params.TextColor, c.TextColor) << c.Name;
    EXPECT_EQ(params.Font, c.Font) << c.Name;
    EXPECT_EQ(params.Bitmap, nullptr) << c.Name;
  }
}

TEST_F(StylesTest, AFullySuppliedSlotDoesNotAskForDefaults) {
  TcxStyle* style = NewStyle();
  TFont font;
  style->SetFont(&font);
  style->SetColor(clYellow);
  style->SetTextColor(clNavy);
  Styles->SetSlot0(style);
  // Arranging the slot may itself have asked for defaults, so counting starts here.
  Styles->DefaultsAsked = 0;
  TcxViewParamsRec params;
  Styles->ResolveViewParams(0, nullptr, nullptr, params);
  // The style supplies no bitmap, yet the defaults are not asked for: a font and both colours are
  // enough.
  EXPECT_EQ(Styles->DefaultsAsked, 0);
  // Taking one flag away makes the style stop supplying its colour, though no new colour was set.
  // One missing value costs one call for defaults, and the colour becomes slot 0's red.
  style->SetAssignedValues(style->AssignedValues() - TcxStyleValue::svColor);
  Styles->ResolveViewParams(0, nullptr, nullptr, params);
  EXPECT_EQ(Styles->DefaultsAsked, 1);
  EXPECT_EQ(params.Color, clRed);
}

TEST_F(StylesTest, ASlotTheSheetSuppliesGetsNoOwnEntryAndFollowsTheSheet) {
  TcxStyle* first = NewStyle();
  TcxStyle* second = NewStyle();
  TTestStyleSheet* sheet = NewSheet();
  sheet->TestStyles()->SetSlot1(first);
  Styles->SetStyleSheet(sheet);
  // The sheet already supplies this very style, so no entry is stored. An entry would pin the slot
  // to the first style, and the sheet's later move to the second would not show.
  Styles->SetSlot1(first);
  EXPECT_EQ(Styles->Count(), 0);
  sheet->TestStyles()->SetSlot1(second);
  EXPECT_EQ(Styles->Slot1(), second);
  EXPECT_EQ(Styles->Changed.back(), 1) << "the sheet's change reached its user";
}

TEST_F(StylesTest, ChangesReachEveryHolderAndFreeingAStyleClearsItsSlots) {
  TcxStyle* style = NewStyle();
  TTestStyleSheet* sheet = NewSheet();
  std::unique_ptr<TTestStyles, FreeDeleter> other(CreateAs<TTestStyles>(TTestStyles::StaticClass(), nullptr));
  Styles->SetSlot0(style);
  Styles->SetSlot1(style);
  other->SetSlot1(style);
  sheet->TestStyles()->SetSlot0(style);
  // This object has no entry of its own and meets the style only through the sheet, so what it
  // hears must have been passed on by the sheet's styles.
  std::unique_ptr<TTestStyles, FreeDeleter> user(CreateAs<TTestStyles>(TTestStyles::StaticClass(), nullptr));
  user->SetStyleSheet(sheet);
  Styles->Changed.clear();
  other->Changed.clear();
  user->Changed.clear();
  style->SetColor(clYellow);
  EXPECT_EQ(Styles->Changed, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(other->Changed, (std::vector<int32_t>{1}));
  EXPECT_EQ(user->Changed, (std::vector<int32_t>{0})) << "through the sheet";
  Styles->Changed.clear();
  other->Changed.clear();
  user->Changed.clear();
  style->Free();
  EXPECT_EQ(Styles->Count(), 0);
  EXPECT_EQ(other->Count(), 0);
  EXPECT_EQ(sheet->TestStyles()->Count(), 0);
  // The reverse of the {0, 1} reported for the colour change, since freeing clears the entries
  // from the back.
  EXPECT_EQ(Styles->Changed, (std::vector<int32_t>{1, 0})) << "each entry once, from the last";
  EXPECT_EQ(other->Changed, (std::vector<int32_t>{1}));
  EXPECT_EQ(user->Changed, (std::vector<int32_t>{0}));
}

TEST_F(StylesTest, ASheetThatWouldCloseACircleOrIsOfAnotherClassIsRefused) {
  TTestStyleSheet* a = NewSheet();
  TTestStyleSheet* b = NewSheet();
  b->TestStyles()->SetStyleSheet(a);
  // Accepting this would make a draw on b and b on a, a chain with no end to stop a lookup. The
  // refusal is silent: no exception, and the property stays null.
  a->TestStyles()->SetStyleSheet(b);
  EXPECT_EQ(a->TestStyles()->StyleSheet(), nullptr) << "b already draws on a";
  a->TestStyles()->SetStyleSheet(a);
  EXPECT_EQ(a->TestStyles()->StyleSheet(), nullptr) << "a sheet's own styles cannot use it";
  // This sheet is refused for its class alone; b, a TTestStyleSheet, is accepted by the same
  // Styles object right after.
  auto* plain = static_cast<TcxCustomStyleSheet*>(Repository->CreateStyleSheet(TcxCustomStyleSheet::StaticClass()));
  Styles->SetStyleSheet(plain);
  EXPECT_EQ(Styles->StyleSheet(), nullptr);
  Styles->SetStyleSheet(b);
  EXPECT_EQ(Styles->StyleSheet(), b);
  b->Free();
  EXPECT_EQ(Styles->StyleSheet(), nullptr) << "a freed sheet lets go of its users";
}

TEST_F(StylesTest, AControlFontChangeNotifiesOnlyTheSlotsPaintingWithIt) {
  TcxStyle* withFont = NewStyle();
  TFont font;
  withFont->SetFont(&font);
  TcxViewParamsRec params;
  Styles->ResolveViewParams(1, nullptr, nullptr, params);  // defaults asked up to slot 1
  Styles->Changed.clear();
  // Font A is the default of slot 0 only, and slot 1 paints with font B, so just slot 0 is
  // reported.
  Styles->ControlFontChanged(nullptr, &FontA);
  EXPECT_EQ(Styles->Changed, (std::vector<int32_t>{0}));
  Styles->SetSlot0(withFont);
  Styles->Changed.clear();
  // The same font is announced again, but slot 0 now takes its font from its style and no longer
  // depends on the default.
  Styles->ControlFontChanged(nullptr, &FontA);
  EXPECT_TRUE(Styles->Changed.empty()) << "the slot's style has its own font";
}

TEST_F(StylesTest, ASheetsCaptionFallsBackToItsName) {
  TTestStyleSheet* sheet = NewSheet();
  sheet->SetName("Sheet1");
  EXPECT_EQ(sheet->Caption(), "Sheet1");
  sheet->SetCaption("Blue");
  EXPECT_EQ(sheet->Caption(), "Blue");
  EXPECT_TRUE(sheet->IsCaptionStored());
  // Differs from the name "Sheet1" only in case, which counts as equal, so there is nothing to
  // store.
  sheet->SetCaption("SHEET1");
  EXPECT_FALSE(sheet->IsCaptionStored());
  EXPECT_FALSE(sheet->BuiltIn());
}

TEST_F(StylesTest, AFormKeepsOnlyTheSlotsSetOnTheOwner) {
  std::unique_ptr<TTestRoot, FreeDeleter> root(New<TTestRoot>(nullptr));
  root->SetName("Root");
  auto* repository = New<TcxStyleRepository>(root.get());
  repository->SetName("Repository");
  // Made through the repository but owned by the root, so the style belongs to the component being
  // written and read; the sheet below is made the same way.
  auto* style = static_cast<TcxStyle*>(repository->CreateStyleOwnedBy(TcxStyle::StaticClass(), root.get()));
  style->SetName("Style1");
  style->SetColor(clYellow);
  auto* sheet = static_cast<TTestStyleSheet*>(repository->CreateStyleSheetOwnedBy(TTestStyleSheet::StaticClass(), root.get()));
  sheet->SetName("Sheet1");
  sheet->TestStyles()->SetSlot0(style);
  auto* styled = New<TStyledComponent>(root.get());
  styled->SetName("Styled");
  styled->Styles()->SetStyleSheet(sheet);
  styled->Styles()->SetSlot1(style);
  EXPECT_EQ(styled->Styles()->Slot0(), style) << "supplied by the sheet";
  const String text = ComponentToText(root.get());
  // The sheet has a Slot0 entry of its own, so the check that Slot0 is absent must not see the
  // sheet's part of the text. The cut runs to the end and relies on the styled component being
  // written after the sheet.
  const String styledPart = text.substr(text.find("object Styled"));
  EXPECT_NE(styledPart.find("Styles.Slot1 = Style1"), std::string::npos) << text;
  EXPECT_EQ(styledPart.find("Styles.Slot0"), std::string::npos) << text;
  EXPECT_NE(styledPart.find("Styles.StyleSheet = Sheet1"), std::string::npos) << text;
  EXPECT_NE(text.find("BuiltIn = False"), std::string::npos) << text;

  // The reader creates objects from the class names in the text, so these test classes must be
  // registered before reading; they are taken out again at the end.
  RegisterClasses({TTestRoot::StaticClass(), TStyledComponent::StaticClass(), TTestStyleSheet::StaticClass()});
  std::unique_ptr<TTestRoot, FreeDeleter> copy(New<TTestRoot>(nullptr));
  ReadComponentFromText(text, copy.get());
  auto* copiedRepository = static_cast<TcxStyleRepository*>(copy->FindComponent("Repository"));
  auto* copiedStyled = static_cast<TStyledComponent*>(copy->FindComponent("Styled"));
  ASSERT_TRUE(copiedRepository && copiedStyled);
  EXPECT_EQ(copiedRepository->Count(), 1) << "the style joined the repository it was read under";
  EXPECT_EQ(copiedRepository->StyleSheetCount(), 1);
  ASSERT_NE(copiedStyled->Styles()->Slot1(), nullptr);
  EXPECT_EQ(copiedStyled->Styles()->Slot1()->Color(), clYellow);
  // Both slots lead to the one copied style: Slot1 by its own entry, Slot0 by the sheet reference,
  // since the text carried no Slot0 line for this component.
  EXPECT_EQ(copiedStyled->Styles()->Slot0(), copiedStyled->Styles()->Slot1()) << "through the copied sheet";
  UnRegisterClasses({TTestRoot::StaticClass(), TStyledComponent::StaticClass(), TTestStyleSheet::StaticClass()});
}

}  // namespace
}  // namespace grid_test
