/*
 * Checks how a container's style finds each of its values and who hears about a change. A style
 * answers with its own assigned value first, then with what its chain of controllers supplies, and
 * last with a default that depends on the state, the look-and-feel kind or the parent's colour.
 * The styles for the focused, disabled and hot states lean on the normal one, which also holds the
 * values they are not allowed to own. Later cases cover controller links, batched updates,
 * copying, and writing to and reading from component text. The default style controller and the
 * class registry are global, so the cases that set them put them back.
 */
#include "cxContainerTestSupport.h"

#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

using namespace cxcontainer_test;

namespace {

// A container whose colour follows its parent unless a style says otherwise (as check boxes do).
class TParentColoredContainer : public TcxContainer {
  RTL_CLASS(TParentColoredContainer, TcxContainer)
public:
  using TcxContainer::TcxContainer;
  bool DefaultParentColor() const override { return true; }
};
RTL_DEFINE_CLASS(TParentColoredContainer)

// A container that hides Shadow from its styles.
class TNoShadowContainer : public TcxContainer {
  RTL_CLASS(TNoShadowContainer, TcxContainer)
public:
  using TcxContainer::TcxContainer;
  // A hidden value can still be set on the style; it is only kept out of what gets stored.
  TcxContainerStyleValues GetHiddenStyleValues() const override { return {svShadow}; }
};
RTL_DEFINE_CLASS(TNoShadowContainer)

// A container serving as a grid cell's editor.
class TInplaceContainer : public TcxContainer {
  RTL_CLASS(TInplaceContainer, TcxContainer)
public:
  using TcxContainer::TcxContainer;
  bool IsInplace() const override { return true; }
};
RTL_DEFINE_CLASS(TInplaceContainer)

class cxContainerStylesTest : public ContainerTest {
protected:
  void SetUp() override {
    ContainerTest::SetUp();
    Container = New<TcxContainer>(Form);
    Container->SetParent(Form);
  }
  TcxContainer* Container = nullptr;
  // Looks the style up in the shared Container, so cases that make a container of their own go
  // through its GetStyle instead.
  TcxContainerStyle* S(TcxContainerStyleState s) { return Container->Styles()->GetStyle(s); }
};

TEST_F(cxContainerStylesTest, NonNormalBorderStyleFollowsTheNormalStyleByTable) {
  // The row number is the numeric value of the normal border style, so the rows must stay in the
  // order of that enumeration. Row 1, single, reads: focused thick, disabled single, hot thick.
  const TcxContainerBorderStyle expected[7][3] = {
      // focused, disabled, hot for none, single, thick, flat, 3D, ultra-flat, Office11
      {cbsFlat, cbsNone, cbsFlat},          {cbsThick, cbsSingle, cbsThick}, {cbsThick, cbsThick, cbsThick},
      {cbs3D, cbsFlat, cbs3D},              {cbs3D, cbs3D, cbs3D},           {cbsUltraFlat, cbsUltraFlat, cbsUltraFlat},
      {cbsOffice11, cbsOffice11, cbsOffice11},
  };
  for (int n = 0; n < 7; ++n) {
    // Only the normal style is assigned. The other three have no border style of their own, so
    // their answers are worked out afresh from each new value.
    S(cssNormal)->SetBorderStyle(static_cast<TcxContainerBorderStyle>(n));
    EXPECT_EQ(S(cssFocused)->BorderStyle(), expected[n][0]) << n;
    EXPECT_EQ(S(cssDisabled)->BorderStyle(), expected[n][1]) << n;
    EXPECT_EQ(S(cssHot)->BorderStyle(), expected[n][2]) << n;
  }
  // An own value wins over the table.
  S(cssFocused)->SetBorderStyle(cbsNone);
  EXPECT_EQ(S(cssFocused)->BorderStyle(), cbsNone);
}

TEST_F(cxContainerStylesTest, NormalBorderStyleDefaultsByLookAndFeelKind) {
  const std::pair<TcxLookAndFeelKind, TcxContainerBorderStyle> cases[] = {
      {lfFlat, cbsFlat}, {lfStandard, cbs3D}, {lfUltraFlat, cbsUltraFlat}, {lfOffice11, cbsOffice11}};
  for (auto [kind, border] : cases) {
    // No border style is assigned here, so the answer has to come from the kind of the
    // look-and-feel.
    S(cssNormal)->LookAndFeel()->SetKind(kind);
    EXPECT_EQ(S(cssNormal)->BorderStyle(), border) << int(kind);
  }
}

TEST_F(cxContainerStylesTest, DefaultsOfEachState) {
  // While the container follows its parent, the normal colour would be the form's instead of the
  // clWindow expected below.
  Container->SetParentColor(false);
  // Red turns up as the text colour of the normal, focused and hot styles, but the disabled style
  // keeps clBtnShadow. The bold set next reaches all four.
  Container->GetStyle()->Font()->SetColor(clRed);
  Container->GetStyle()->Font()->SetStyle({fsBold});
  struct Case {
    TcxContainerStyleState state;
    TColor border, color, text;
    TFontStyles textStyle;
  } cases[] = {
      {cssNormal, clWindowFrame, clWindow, clRed, {fsBold}},
      {cssFocused, clWindowFrame, clWindow, clRed, {fsBold}},
      {cssDisabled, clBtnShadow, clBtnFace, clBtnShadow, {fsBold}},
      {cssHot, clWindowFrame, clWindow, clRed, {fsBold}},
  };
  for (const Case& c : cases) {
    TcxContainerStyle* s = S(c.state);
    EXPECT_EQ(s->BorderColor(), c.border) << int(c.state);
    EXPECT_EQ(s->Color(), c.color) << int(c.state);
    EXPECT_EQ(s->TextColor(), c.text) << int(c.state);
    EXPECT_EQ(s->TextStyle(), c.textStyle) << int(c.state);
    EXPECT_EQ(s->Edges(), cxBordersAll);
    EXPECT_TRUE(s->HotTrack());
    EXPECT_FALSE(s->Shadow());
    EXPECT_TRUE(s->TransparentBorder());
    // Compares the pointers: the states share one font object and do not hold equal copies.
    EXPECT_EQ(s->Font(), S(cssNormal)->Font());
  }
  // The focused and hot styles follow what the normal style has.
  S(cssNormal)->SetColor(clYellow);
  S(cssNormal)->SetBorderColor(clGreen);
  EXPECT_EQ(S(cssFocused)->Color(), clYellow);
  EXPECT_EQ(S(cssHot)->BorderColor(), clGreen);
  // The disabled style takes its colours from its own defaults, so the yellow and green given to
  // the normal style do not show here.
  EXPECT_EQ(S(cssDisabled)->Color(), clBtnFace);
  EXPECT_EQ(S(cssDisabled)->BorderColor(), clBtnShadow);
}

TEST_F(cxContainerStylesTest, HiddenValuesSetOnAnotherStateChangeTheNormalStyle) {
  // Every setter below is called on the hot style, but these five values belong to the container
  // as a whole, so each call lands in the normal style.
  TcxContainerStyle* hot = S(cssHot);
  hot->SetEdges({bLeft, bTop});
  hot->SetHotTrack(false);
  hot->SetShadow(true);
  hot->SetTransparentBorder(false);
  TFont f;
  f.SetName("Arial");
  hot->SetFont(&f);
  // Empty, since nothing was kept in the hot style itself; the next check finds all five values in
  // the normal one.
  EXPECT_EQ(hot->AssignedValues(), TcxContainerStyleValues{});
  EXPECT_EQ(S(cssNormal)->AssignedValues(),
            (TcxContainerStyleValues{svEdges, svHotTrack, svShadow, svTransparentBorder, svFont}));
  EXPECT_EQ(S(cssNormal)->Edges(), (TcxBorders{bLeft, bTop}));
  EXPECT_FALSE(S(cssFocused)->HotTrack());
  EXPECT_TRUE(S(cssDisabled)->Shadow());
  EXPECT_FALSE(S(cssNormal)->TransparentBorder());
  EXPECT_EQ(S(cssNormal)->Font()->Name(), "Arial");
  EXPECT_EQ(S(cssNormal)->GetHiddenValues(), cxContainerStyleHiddenValues);
}

TEST_F(cxContainerStylesTest, ControllerChainSuppliesWhatTheStyleDoesNotSet) {
  auto* outer = New<TcxStyleController>(Form);
  auto* inner = New<TcxStyleController>(Form);
  // Builds a chain of two: the container's style asks inner, and inner asks outer.
  inner->GetStyle()->SetStyleController(outer);
  // Setting the link on the normal style is enough, as the focused style reports the same
  // controller.
  S(cssNormal)->SetStyleController(inner);
  EXPECT_EQ(S(cssFocused)->StyleController(), inner);

  // Inner has no focused colour, so the lookup passes through it and finds this one.
  outer->GetStateStyle(cssFocused)->SetColor(clAqua);
  inner->GetStateStyle(cssDisabled)->SetTextColor(clMaroon);
  outer->GetStateStyle(cssDisabled)->SetTextColor(clNavy);  // the nearer controller wins
  S(cssHot)->SetBorderColor(clLime);
  outer->GetStateStyle(cssHot)->SetBorderColor(clPurple);  // the style's own wins

  EXPECT_EQ(S(cssFocused)->Color(), clAqua);
  // Tells two questions apart: AssignedValues lists what the style itself holds, here nothing,
  // while IsValueAssigned also counts what a controller supplies.
  EXPECT_TRUE(S(cssFocused)->AssignedValues().Empty());
  EXPECT_TRUE(S(cssFocused)->IsValueAssigned(svColor));
  EXPECT_FALSE(S(cssHot)->IsValueAssigned(svColor));
  EXPECT_EQ(S(cssDisabled)->TextColor(), clMaroon);
  EXPECT_EQ(S(cssHot)->BorderColor(), clLime);
  // An index beyond the known values answers false and raises no error.
  EXPECT_FALSE(S(cssNormal)->IsValueAssigned(99));

  // The controller's font reaches the style unless the style set its own.
  outer->GetStyle()->Font()->SetName("Tahoma");
  EXPECT_EQ(S(cssNormal)->Font()->Name(), "Tahoma");
  // The font name came through the chain, and reading it must not leave the font marked as the
  // style's own.
  EXPECT_FALSE(S(cssNormal)->AssignedValuesField().Contains(svFont));
}

TEST_F(cxContainerStylesTest, ControllerChangesReachEveryListener) {
  auto* controller = New<TcxStyleController>(Form);
  auto* second = New<TcxContainer>(Form);
  second->SetParent(Form);
  int changes = 0;
  S(cssNormal)->SetStyleController(controller);
  second->GetStyle()->SetStyleController(controller);
  // Two containers make two listeners: the focused, disabled and hot styles do not register
  // separately.
  EXPECT_EQ(controller->ListenerCount(), 2);
  second->GetStyle()->OnChanged = TNotifyEvent([&changes](TObject*) { ++changes; });
  controller->GetStyle()->SetColor(clTeal);
  // Asks for at least one report, because the number of notifications for a single change is not
  // part of the check.
  EXPECT_GE(changes, 1);
  EXPECT_EQ(second->GetStyle()->GetEffectiveColor(), clTeal);
  // A style's look-and-feel follows its controller's.
  controller->GetStyle()->LookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(second->GetStyle()->BorderStyle(), cbsFlat);
}

TEST_F(cxContainerStylesTest, CyclicControllerLinkIsRefused) {
  auto* a = New<TcxStyleController>(Form);
  auto* b = New<TcxStyleController>(Form);
  auto* c = New<TcxStyleController>(Form);
  // Sets up c using b and b using a. The refused links in the table change nothing, so the last
  // row still starts from this chain.
  b->GetStyle()->SetStyleController(a);
  c->GetStyle()->SetStyleController(b);
  struct Case {
    TcxStyleController* target;
    TcxStyleController* link;
    TcxStyleController* expected;
  } cases[] = {
      {a, b, nullptr},  // b already uses a
      {a, c, nullptr},  // c uses b, which uses a
      {a, a, nullptr},  // itself
      {c, a, a},        // no cycle: c moves from b to a
  };
  for (const Case& k : cases) {
    // A refused link raises no error: a had no controller before and has none afterwards.
    k.target->GetStyle()->SetStyleController(k.link);
    EXPECT_EQ(k.target->GetStyle()->StyleController(), k.expected);
  }
  EXPECT_EQ(b->GetStyle()->StyleController(), a);
}

TEST_F(cxContainerStylesTest, DestroyingAControllerReturnsItsStylesToTheDefault) {
  // Has no owner, so the case has to free it itself at the end.
  auto* fallback = New<TcxStyleController>(nullptr);
  SetDefaultStyleController(fallback);
  auto* other = New<TcxContainer>(Form);  // made after the default exists: it listens there
  EXPECT_TRUE(fallback->HasListener(other->GetStyle()));
  // Listening to the default does not make it the style's own controller, so the property stays
  // null even though changes there are heard.
  EXPECT_EQ(other->GetStyle()->StyleController(), nullptr);

  auto* controller = New<TcxStyleController>(Form);
  controller->GetStateStyle(cssNormal)->SetColor(clFuchsia);
  // Moves the listening from the default to this controller; a style is not left registered with
  // both.
  other->GetStyle()->SetStyleController(controller);
  EXPECT_EQ(other->GetStyle()->GetEffectiveColor(), clFuchsia);
  EXPECT_FALSE(fallback->HasListener(other->GetStyle()));

  controller->Free();
  EXPECT_EQ(other->GetStyle()->StyleController(), nullptr);
  // With its own link gone, the style works with the default again, is back in its listener list
  // and has its look-and-feel as master.
  EXPECT_EQ(other->GetStyle()->ActiveStyleController(), fallback);
  EXPECT_TRUE(fallback->HasListener(other->GetStyle()));
  EXPECT_NE(other->GetStyle()->GetEffectiveColor(), clFuchsia);
  EXPECT_EQ(other->GetStyle()->LookAndFeel()->GetMaster(), fallback->GetStyle()->LookAndFeel());

  other->Free();
  // Zero also shows that Container, made in SetUp before the default was set, is not registered
  // with it.
  EXPECT_EQ(fallback->ListenerCount(), 0);
  // The global pointer has to be cleared before the controller is freed, or later styles would
  // reach a destroyed object.
  SetDefaultStyleController(nullptr);
  fallback->Free();
}

TEST_F(cxContainerStylesTest, ParentColorFollowsTheParentUntilTheStyleSetsAColour) {
  Form->SetColor(clOlive);
  Container->SetParentColor(true);
  EXPECT_EQ(S(cssNormal)->Color(), clOlive);
  EXPECT_EQ(S(cssNormal)->GetEffectiveColor(), clOlive);
  S(cssNormal)->SetColor(clYellow);
  // Assigning a colour to the style switches the following off, as otherwise the parent's colour
  // and the style's would compete.
  EXPECT_FALSE(Container->ParentColor());
  EXPECT_EQ(Container->Color(), clYellow);
  // Following the parent again drops the style's own colour.
  Container->SetParentColor(true);
  EXPECT_FALSE(S(cssNormal)->AssignedValuesField().Contains(svColor));
  EXPECT_EQ(Container->Color(), clOlive);
}

TEST_F(cxContainerStylesTest, InplaceContainerPaintsWithItsOwnDefaultNotTheParentColour) {
  auto* cell = New<TInplaceContainer>(Form);
  cell->SetParent(Form);
  Form->SetColor(clOlive);
  cell->SetParentColor(true);
  EXPECT_EQ(cell->GetStyle()->Color(), clOlive);
  // Color still reports the parent's olive, and only the effective colour used for painting
  // differs. The two must not be exchanged for an in-place editor.
  EXPECT_EQ(cell->GetStyle()->GetEffectiveColor(), clWindow);
}

TEST_F(cxContainerStylesTest, RestoreDefaultsTurnsParentColorBackOnUnlessTheControllerHasAColour) {
  auto* c = New<TParentColoredContainer>(Form);
  c->SetParent(Form);
  // The first pass uses a controller without a colour, the second one with red.
  for (bool controllerColour : {false, true}) {
    auto* controller = New<TcxStyleController>(Form);
    if (controllerColour) controller->GetStyle()->SetColor(clRed);
    c->GetStyle()->SetStyleController(controller);
    c->GetStyle()->SetColor(clBlue);
    c->GetStyle()->SetShadow(true);
    // Switched off by hand, so that a true value afterwards can only come from RestoreDefaults.
    c->SetParentColor(false);
    c->GetStyle()->RestoreDefaults();
    EXPECT_TRUE(c->GetStyle()->AssignedValuesField().Empty());
    // Following the parent comes back only if no controller colour would be overridden by it: true
    // in the first pass, false in the second.
    EXPECT_EQ(c->ParentColor(), !controllerColour);
    EXPECT_TRUE(c->ParentFont());
    // Returns the style to having no controller before the next pass links a new one.
    controller->Free();
  }
  // The default colour of a container that follows its parent.
  c->GetStyle()->SetAssignedValues({});
  c->SetParentColor(false);
  // A plain container defaults to clWindow; one whose DefaultParentColor is true falls back to the
  // button face even while it is not following its parent.
  EXPECT_EQ(c->GetStyle()->Color(), clBtnFace);
}

TEST_F(cxContainerStylesTest, ChangesAreReportedOnceAfterTheOutermostUpdate) {
  int changes = 0;
  TcxContainerStyle* s = S(cssFocused);
  s->OnChanged = TNotifyEvent([&changes](TObject*) { ++changes; });
  s->BeginUpdate();
  s->BeginUpdate();
  s->SetColor(clRed);
  s->SetTextColor(clGreen);
  s->EndUpdate();
  // The inner EndUpdate takes the count from 2 to 1, so the two changes are still held back. The
  // outer one brings it to 0 and reports them as a single change.
  EXPECT_EQ(changes, 0);
  s->EndUpdate();
  EXPECT_EQ(changes, 1);
  s->SetColor(clRed);  // assigned and equal: nothing
  EXPECT_EQ(changes, 1);
  s->EndUpdate();  // unbalanced: ignored
  // The count stops at 0. Were it to reach -1, the next BeginUpdate would only bring it back to 0
  // and its batch would not be held.
  EXPECT_EQ(s->UpdateCount(), 0);
}

TEST_F(cxContainerStylesTest, AssignCopiesStoredValuesAndRefusesOtherSources) {
  auto* controller = New<TcxStyleController>(Form);
  TcxContainerStyle* src = controller->GetStateStyle(cssFocused);
  src->SetColor(clRed);
  src->SetBorderStyle(cbsThick);
  src->SetTextStyle({fsItalic});
  S(cssFocused)->Assign(src);
  // Just the three values assigned in the source arrive; its defaults do not turn into assigned
  // values of the target.
  EXPECT_EQ(S(cssFocused)->AssignedValuesField(), (TcxContainerStyleValues{svColor, svBorderStyle, svTextStyle}));
  EXPECT_EQ(S(cssFocused)->Color(), clRed);
  EXPECT_EQ(S(cssFocused)->BorderStyle(), cbsThick);
  EXPECT_EQ(S(cssFocused)->TextStyle(), TFontStyles{fsItalic});
  TFont font;
  // A font is not a container style, so there is nothing to copy and Assign throws instead of
  // ignoring the call.
  EXPECT_THROW(S(cssNormal)->Assign(&font), EConvertError);
}

TEST_F(cxContainerStylesTest, DirectAccessModeAnswersStoredValues) {
  TFont font;
  font.SetStyle({fsUnderline});
  // The true argument switches to direct access: the style has no container behind it, and its
  // getters return the stored fields without looking up defaults.
  TcxContainerStyle* s = New<TcxContainerStyle>(nullptr, true, cssNormal, nullptr);
  s->SetColor(clRed);
  s->SetTextColor(clBlue);
  s->SetFont(&font);
  // Returns the very font passed in, not a copy, so in this mode the font has to outlive the
  // style.
  EXPECT_EQ(s->Font(), &font);
  EXPECT_EQ(s->Color(), clRed);
  EXPECT_EQ(s->GetEffectiveColor(), clRed);
  EXPECT_EQ(s->TextColor(), clBlue);
  EXPECT_EQ(s->TextStyle(), TFontStyles{fsUnderline});
  // Never set, so the raw initial value shows through, where an ordinary style would answer
  // clWindowFrame. Edges is empty below for the same reason, not cxBordersAll.
  EXPECT_EQ(s->BorderColor(), clDefault);
  EXPECT_TRUE(s->Edges().Empty());
  EXPECT_FALSE(s->Shadow());
  EXPECT_TRUE(s->TransparentBorder());
  // All ten values count as assigned in this mode, though only three were set above.
  EXPECT_EQ(s->AssignedValues().Count(), 10u);
  s->Free();
}

TEST_F(cxContainerStylesTest, StoredValuesRespectHiddenValues) {
  auto* c = New<TNoShadowContainer>(Form);
  c->GetStyle()->SetShadow(true);
  c->GetStyle()->SetColor(clRed);
  c->GetStyleFocused()->SetColor(clRed);
  // Shadow was set to true and is still not stored, because the container hides that value.
  EXPECT_FALSE(c->GetStyle()->IsShadowStored());
  EXPECT_TRUE(c->GetStyle()->IsColorStored());
  // The focused red equals the normal red but was assigned there, so it is stored: being assigned
  // decides, not being different.
  EXPECT_TRUE(c->GetStyleFocused()->IsColorStored());
  EXPECT_FALSE(c->GetStyleFocused()->IsBorderColorStored());
  EXPECT_TRUE(TcxContainer::CanStoreStyleValue(c, "Color", true));
  // Edges is refused with true and allowed with false, in line with edges being kept by the normal
  // style alone. Shadow fails even with false, as this container hides it.
  EXPECT_FALSE(TcxContainer::CanStoreStyleValue(c, "Edges", true));
  EXPECT_TRUE(TcxContainer::CanStoreStyleValue(c, "Edges", false));
  EXPECT_FALSE(TcxContainer::CanStoreStyleValue(c, "Shadow", false));
  EXPECT_FALSE(c->GetStyle()->IsPropertyVisible("LookAndFeel"));
  EXPECT_TRUE(c->GetStyle()->IsPropertyVisible("Anything"));
  String name;
  // Index 9 is the last of the ten values. Index 10 fails and also empties the string, so the
  // earlier name does not linger.
  EXPECT_TRUE(c->GetStyle()->GetValueName(9, name));
  EXPECT_EQ(name, "TransparentBorder");
  EXPECT_FALSE(c->GetStyle()->GetValueName(10, name));
  EXPECT_EQ(name, "");
}

}  // namespace

namespace {

// A container that publishes its styles as the editors do.
class TPublishedStylesContainer : public TcxContainer {
  RTL_CLASS(TPublishedStylesContainer, TcxContainer)
  RTL_PUBLISHED_DECL
public:
  using TcxContainer::TcxContainer;
};
RTL_DEFINE_CLASS(TPublishedStylesContainer)

}  // namespace

RTL_PUBLISHED(TPublishedStylesContainer) {
  // These names become the prefixes in the component text, so renaming one changes the lines
  // expected below.
  prop("Style", &TPublishedStylesContainer::GetStyle, &TPublishedStylesContainer::SetStyle);
  prop("StyleFocused", &TPublishedStylesContainer::GetStyleFocused, &TPublishedStylesContainer::SetStyleFocused);
}

namespace {

TEST_F(cxContainerStylesTest, OnlyAssignedVisibleValuesAreStreamedAndReadBack) {
  RegisterClass(TPublishedStylesContainer::StaticClass());
  auto* c = New<TPublishedStylesContainer>(Form);
  c->SetName("Box");
  c->GetStyle()->SetBorderStyle(cbsThick);
  c->GetStyle()->SetShadow(true);
  c->GetStyleFocused()->SetTextStyle({fsBold});
  // Three values are assigned, two on the normal style and one on the focused, and only those may
  // appear in the text.
  String text = ComponentToText(c);
  EXPECT_NE(text.find("Style.BorderStyle = cbsThick"), String::npos) << text;
  EXPECT_NE(text.find("Style.Shadow = True"), String::npos) << text;
  EXPECT_NE(text.find("StyleFocused.TextStyle = [fsBold]"), String::npos) << text;
  EXPECT_EQ(text.find("HotTrack"), String::npos) << text;
  // The shadow applies to the focused style too, but it belongs to the normal one and must be
  // written once only.
  EXPECT_EQ(text.find("StyleFocused.Shadow"), String::npos) << text;
  EXPECT_EQ(text.find("AssignedValues"), String::npos) << text;

  // Made without an owner, so it is freed by hand once it has been compared.
  auto* copy = New<TPublishedStylesContainer>(nullptr);
  ReadComponentFromText(text, copy);
  EXPECT_EQ(copy->GetStyle()->BorderStyle(), cbsThick);
  EXPECT_TRUE(copy->GetStyle()->Shadow());
  EXPECT_EQ(copy->GetStyleFocused()->TextStyle(), TFontStyles{fsBold});
  // Reading the text back must mark only the streamed value as assigned, or a second save would
  // write more than the first.
  EXPECT_EQ(copy->GetStyleFocused()->AssignedValuesField(), TcxContainerStyleValues{svTextStyle});
  copy->Free();
  // Undoes the registration above, so the global class registry does not keep a class that only
  // this case uses.
  UnRegisterClass(TPublishedStylesContainer::StaticClass());
}

}  // namespace
