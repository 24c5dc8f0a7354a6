/*
 * Checks how an editor's style values are resolved. A value is looked for in the style itself,
 * then along its chain of style controllers, and last comes a built-in default; non-normal states
 * also fall back to the normal style. Some values are kept per state, while others are kept once
 * in the normal style and shared by all states. Two small containers stand in for real editors:
 * one follows the global controller, the other is in place and does not. The remaining tests cover
 * change notices, assignment, streaming and what happens when the unit finishes.
 */
#include <gtest/gtest.h>

#include "UnitsEnvironment.h"
#include "EditSupport.h"
#include "cxContainerTestSupport.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxEdit.h"

namespace {

using edit_test::Owned;

// A stand-alone editor as far as styles go: a container with editor styles.
class TTestEditContainer : public TcxContainer {
  RTL_CLASS(TTestEditContainer, TcxContainer)
public:
  explicit TTestEditContainer(TComponent* AOwner) : TcxContainer(AOwner) {}
  // Makes the container build its styles as TcxEditStyle, which is what the cast in Style() relies
  // on.
  TcxContainerStyleClass GetStyleClass() const override { return TcxContainerStyleClass::Of<TcxEditStyle>(); }
  // The cast is unchecked, so it holds only as long as GetStyleClass names TcxEditStyle or a class
  // derived from it.
  TcxEditStyle* Style(TcxContainerStyleState s) const { return static_cast<TcxEditStyle*>(Styles()->GetStyle(s)); }
};
RTL_DEFINE_CLASS(TTestEditContainer)

// The same as the grid's cell editor: in place, so it follows no controller by default.
class TTestInplaceEditContainer : public TTestEditContainer {
  RTL_CLASS(TTestInplaceEditContainer, TTestEditContainer)
public:
  explicit TTestInplaceEditContainer(TComponent* AOwner) : TTestEditContainer(AOwner) {}
  // This answer alone separates the two containers: with true, the styles have no active
  // controller unless one is set.
  bool IsInplace() const override { return true; }
};
RTL_DEFINE_CLASS(TTestInplaceEditContainer)

class EditStylesTest : public cxcontainer_test::ContainerTest {
protected:
  template <class T = TTestEditContainer>
  T* NewEdit() {
    // Form is passed as the owner, so tests hold plain pointers and the editor outlives the test
    // body.
    return New<T>(Form);
  }
  // The controller has no owner and dies with the returned holder, so a test can end its life
  // early with reset().
  Owned<TcxEditStyleController> NewController() { return Owned<TcxEditStyleController>(New<TcxEditStyleController>(nullptr)); }
};

TEST_F(EditStylesTest, NormalStyleDefaultsAndValueTable) {
  TTestEditContainer* e = NewEdit();
  TcxEditStyle* s = e->Style(cssNormal);
  EXPECT_EQ(s->ButtonStyle(), btsDefault);
  EXPECT_EQ(s->ButtonTransparency(), ebtNone);
  EXPECT_EQ(s->PopupBorderStyle(), epbsDefault);
  EXPECT_TRUE(s->PopupCloseButton());
  // Ten container values come first, at 0 to 9, and the three editor values follow at 10 to 12.
  // PopupCloseButton is a property too but has no place in this table.
  EXPECT_EQ(s->GetValueCount(), 13);
  const char* names[] = {"BorderColor", "BorderStyle", "Color",     "Edges",       "Font",
                         "HotTrack",    "Shadow",      "TextColor", "TextStyle",   "TransparentBorder",
                         "ButtonStyle", "ButtonTransparency",       "PopupBorderStyle"};
  for (int i = 0; i < 13; ++i) {
    String name;
    EXPECT_TRUE(s->GetValueName(i, name));
    EXPECT_EQ(name, names[i]);
    // Starts at -1, which is no valid index, so the check at 0 cannot pass on a variable that was
    // never written.
    int32_t index = -1;
    EXPECT_TRUE(s->FindValueByName(names[i], index));
    EXPECT_EQ(index, i);
  }
  // Starts non-empty to prove that a failed lookup clears the name; 13 is the first index past the
  // end.
  String name = "x";
  EXPECT_FALSE(s->GetValueName(13, name));
  EXPECT_EQ(name, "");
  EXPECT_EQ(s->GetHiddenValues().ToInt(), 6776u);
  EXPECT_FALSE(s->IsPropertyVisible("ButtonTransparency"));
  EXPECT_TRUE(s->IsPropertyVisible("ButtonStyle"));
}

TEST_F(EditStylesTest, ButtonStyleIsPerStateWhileTransparencyAndPopupBorderAreShared) {
  TTestEditContainer* e = NewEdit();
  // Written for one state only, so the others keep the default.
  e->Style(cssHot)->SetButtonStyle(btsHotFlat);
  EXPECT_EQ(e->Style(cssHot)->ButtonStyle(), btsHotFlat);
  EXPECT_EQ(e->Style(cssNormal)->ButtonStyle(), btsDefault);
  EXPECT_EQ(e->Style(cssFocused)->ButtonStyle(), btsDefault);
  // The non-normal states default to the normal style's current value.
  e->Style(cssNormal)->SetButtonStyle(bts3D);
  EXPECT_EQ(e->Style(cssFocused)->ButtonStyle(), bts3D);
  EXPECT_EQ(e->Style(cssDisabled)->ButtonStyle(), bts3D);
  // The hot style has a value of its own, so the change to the normal style does not reach it.
  EXPECT_EQ(e->Style(cssHot)->ButtonStyle(), btsHotFlat);

  // Both values are written through non-normal styles on purpose: the write lands in the normal
  // style, and all four states read it back.
  e->Style(cssFocused)->SetButtonTransparency(ebtInactive);
  e->Style(cssDisabled)->SetPopupBorderStyle(epbsFlat);
  for (TcxContainerStyleState st : {cssNormal, cssFocused, cssDisabled, cssHot}) {
    EXPECT_EQ(e->Style(st)->ButtonTransparency(), ebtInactive) << int(st);
    EXPECT_EQ(e->Style(st)->PopupBorderStyle(), epbsFlat) << int(st);
  }
  EXPECT_TRUE(e->Style(cssNormal)->AssignedValues().Contains(svButtonTransparency));
  // The assigned bit is set in the normal style alone, so code that looks for a shared value must
  // ask there and not in the style it was written through.
  EXPECT_FALSE(e->Style(cssFocused)->AssignedValues().Contains(svButtonTransparency));
}

TEST_F(EditStylesTest, StandAloneEditorsFollowTheGlobalControllerInPlaceOnesDoNot) {
  TTestEditContainer* standAlone = NewEdit();
  TTestInplaceEditContainer* inplace = NewEdit<TTestInplaceEditContainer>();
  TcxEditStyleController* global = GetEditStyleController();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(GetDefaultStyleController(), global);
  // ActiveStyleController is the controller in effect, including the global default, while
  // StyleController is only one set explicitly.
  EXPECT_EQ(standAlone->Style(cssNormal)->ActiveStyleController(), global);
  EXPECT_EQ(standAlone->Style(cssNormal)->StyleController(), nullptr);  // the default is never streamed
  EXPECT_EQ(inplace->Style(cssNormal)->ActiveStyleController(), nullptr);

  // A per-state value, set for focused only, so the editor's normal style keeps btsDefault below.
  global->StyleFocused()->SetButtonStyle(btsUltraFlat);
  global->Style()->SetButtonTransparency(ebtAlways);
  global->Style()->SetColor(clYellow);
  EXPECT_EQ(standAlone->Style(cssFocused)->ButtonStyle(), btsUltraFlat);
  // The editor has set nothing itself: IsValueAssigned also counts values that come from a
  // controller, unlike the style's own AssignedValues.
  EXPECT_TRUE(standAlone->Style(cssFocused)->IsValueAssigned(svButtonStyle));
  EXPECT_EQ(standAlone->Style(cssNormal)->ButtonStyle(), btsDefault);
  // Transparency is shared, so the value from the controller's normal style also shows in the
  // editor's hot style.
  EXPECT_EQ(standAlone->Style(cssHot)->ButtonTransparency(), ebtAlways);
  EXPECT_EQ(standAlone->Style(cssNormal)->Color(), clYellow);
  EXPECT_EQ(inplace->Style(cssFocused)->ButtonStyle(), btsDefault);
  EXPECT_FALSE(inplace->Style(cssFocused)->IsValueAssigned(svButtonStyle));
  EXPECT_EQ(inplace->Style(cssNormal)->ButtonTransparency(), ebtNone);
}

TEST_F(EditStylesTest, ResolutionGoesThroughTheControllerChain) {
  auto a = NewController();
  auto b = NewController();
  // Builds the chain editor, a, b. Controller a sets nothing yet, so both lookups below pass
  // through it and find their values in b.
  a->Style()->SetStyleController(b.get());
  b->StyleHot()->SetButtonStyle(btsOffice11);
  b->Style()->SetPopupBorderStyle(epbsFrame3D);
  TTestEditContainer* e = NewEdit();
  e->Style(cssNormal)->SetStyleController(a.get());
  EXPECT_EQ(e->Style(cssHot)->ButtonStyle(), btsOffice11);
  EXPECT_TRUE(e->Style(cssHot)->IsValueAssigned(svButtonStyle));
  EXPECT_EQ(e->Style(cssNormal)->PopupBorderStyle(), epbsFrame3D);
  EXPECT_TRUE(e->Style(cssNormal)->IsValueAssigned(svPopupBorderStyle));
  // Nobody in the chain has set this value, so it counts as unassigned although reading it would
  // still give the default.
  EXPECT_FALSE(e->Style(cssNormal)->IsValueAssigned(svButtonTransparency));
  // The nearer controller wins.
  a->StyleHot()->SetButtonStyle(btsFlat);
  // Both controllers now have a hot button style; a is asked first, so btsFlat hides the
  // btsOffice11 from b.
  EXPECT_EQ(e->Style(cssHot)->ButtonStyle(), btsFlat);
  // A controller that goes away leaves the global one in its place.
  a.reset();
  // The editor drops its link when the controller dies, so no stale pointer is left. b was
  // reachable only through a, so its btsOffice11 is gone as well.
  EXPECT_EQ(e->Style(cssNormal)->StyleController(), nullptr);
  EXPECT_EQ(e->Style(cssHot)->ButtonStyle(), btsDefault);
}

TEST_F(EditStylesTest, ClearingTheBitFallsBackToTheControllerOrTheDefault) {
  auto c = NewController();
  TTestEditContainer* e = NewEdit();
  TcxEditStyle* s = e->Style(cssNormal);
  s->SetButtonStyle(btsSimple);
  EXPECT_EQ(s->ButtonStyle(), btsSimple);
  // This is a copy of the set; nothing changes in the style until it is written back with
  // SetAssignedValues.
  TcxContainerStyleValues v = s->AssignedValues();
  v.Exclude(svButtonStyle);
  s->SetAssignedValues(v);
  // With the bit cleared the stored btsSimple no longer counts, even though no setter has
  // overwritten it.
  EXPECT_EQ(s->ButtonStyle(), btsDefault);
  s->SetStyleController(c.get());
  c->Style()->SetButtonStyle(bts3D);
  // The controller got its value after it was attached, so the style looks the value up when read
  // rather than copying it on attaching.
  EXPECT_EQ(s->ButtonStyle(), bts3D);
  EXPECT_EQ(s->StyleController(), c.get());
  s->SetStyleController(nullptr);
}

TEST_F(EditStylesTest, WritingTheSameAssignedValueDoesNotNotify) {
  TTestEditContainer* e = NewEdit();
  int changes = 0;
  struct Counter : TObject {
    int* n;
    void Hit(TObject*) { ++*n; }
  } counter;
  counter.n = &changes;
  // The container's styles report here, whichever state was written.
  e->Styles()->SetOnChanged(TNotifyEvent(&counter, &Counter::Hit));
  e->Style(cssNormal)->SetButtonStyle(btsFlat);
  e->Style(cssNormal)->SetButtonStyle(btsFlat);
  e->Style(cssFocused)->SetButtonTransparency(ebtAlways);  // reported by the normal style
  e->Style(cssFocused)->SetButtonTransparency(ebtAlways);
  e->Style(cssHot)->SetPopupCloseButton(false);
  e->Style(cssHot)->SetPopupCloseButton(false);
  // Six writes in three equal pairs: the first of each pair changes something and the second is
  // silent. The shared transparency also counts once, not once per state.
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(e->Style(cssNormal)->PopupCloseButton());
  EXPECT_FALSE(e->Style(cssDisabled)->PopupCloseButton());
  // The counter is a local object and the editor, owned by Form, outlives it, so the handler must
  // be taken off before the test returns.
  e->Styles()->SetOnChanged(TNotifyEvent());
}

TEST_F(EditStylesTest, AssignCopiesTheEditorValuesWithTheContainerValues) {
  auto c = NewController();
  TcxEditStyle* source = c->Style();
  source->SetButtonStyle(btsHotFlat);
  source->SetButtonTransparency(ebtHideInactive);
  source->SetPopupBorderStyle(epbsSingle);
  source->SetPopupCloseButton(false);
  // A plain container value, set along with the editor ones to show that one assignment carries
  // both kinds.
  source->SetBorderColor(clRed);
  TTestEditContainer* e = NewEdit();
  int changes = 0;
  struct Counter : TObject {
    int* n;
    void Hit(TObject*) { ++*n; }
  } counter;
  counter.n = &changes;
  e->Styles()->SetOnChanged(TNotifyEvent(&counter, &Counter::Hit));
  e->SetStyle(source);
  // Five values are copied, yet listeners hear of it once.
  EXPECT_EQ(changes, 1);
  TcxEditStyle* s = e->Style(cssNormal);
  EXPECT_EQ(s->ButtonStyle(), btsHotFlat);
  EXPECT_EQ(s->ButtonTransparency(), ebtHideInactive);
  EXPECT_EQ(s->PopupBorderStyle(), epbsSingle);
  EXPECT_FALSE(s->PopupCloseButton());
  EXPECT_EQ(s->BorderColor(), clRed);
  // The assigned bits are copied too, so a value left unset in the source stays unset here and can
  // still come from a controller.
  EXPECT_EQ(s->AssignedValues().ToInt(), source->AssignedValues().ToInt());
  e->Styles()->SetOnChanged(TNotifyEvent());
}

TEST_F(EditStylesTest, StoredValuesTable) {
  TTestEditContainer* e = NewEdit();
  // The writes cover a per-state value set in two states and a shared value set once through
  // focused and once through normal.
  e->Style(cssNormal)->SetButtonStyle(btsFlat);
  e->Style(cssFocused)->SetButtonStyle(bts3D);
  e->Style(cssFocused)->SetButtonTransparency(ebtAlways);
  e->Style(cssNormal)->SetPopupBorderStyle(epbsFlat);
  struct Case {
    TcxContainerStyleState state;
    const char* prop;
    bool stored;
  };
  // A property is streamed only by the style that holds its assigned bit. Transparency was written
  // through focused but is held by normal, so normal stores it and focused does not; hot and
  // BorderStyle were never written.
  const Case cases[] = {
      {cssNormal, "ButtonStyle", true},         {cssFocused, "ButtonStyle", true},
      {cssHot, "ButtonStyle", false},           {cssNormal, "ButtonTransparency", true},
      {cssFocused, "ButtonTransparency", false}, {cssNormal, "PopupBorderStyle", true},
      {cssNormal, "BorderStyle", false},
  };
  for (const Case& c : cases) {
    TcxEditStyle* s = e->Style(c.state);
    const TPropInfo* info = GetPropInfo(s, c.prop);
    // Stops the test here, since the next check would otherwise run with a null property record.
    ASSERT_NE(info, nullptr) << c.prop;
    EXPECT_EQ(IsStoredProp(s, info), c.stored) << c.prop << " " << int(c.state);
  }
}

TEST_F(EditStylesTest, DirectAccessStylesUseNoController) {
  GetEditStyleController()->Style()->SetButtonStyle(btsFlat);
  // The second argument asks for direct access. Such a style ignores even the global controller:
  // it reads btsDefault where an ordinary one would read btsFlat.
  Owned<TcxEditStyle> s(New<TcxEditStyle>(nullptr, true, cssNormal, nullptr));
  EXPECT_EQ(s->ActiveStyleController(), nullptr);
  EXPECT_EQ(s->ButtonStyle(), btsDefault);
  s->SetButtonStyle(btsSimple);
  EXPECT_EQ(s->ButtonStyle(), btsSimple);
}

TEST_F(EditStylesTest, ControllerStylesAreAssignedThroughItsProperties) {
  auto c = NewController();
  Owned<TcxEditStyle> source(New<TcxEditStyle>(nullptr, true, cssNormal, nullptr));
  source->SetButtonStyle(btsUltraFlat);
  // The values are copied into the controller's own hot style, so the source stays with the test,
  // and the normal style is left alone.
  c->SetStyleHot(source.get());
  EXPECT_EQ(c->StyleHot()->ButtonStyle(), btsUltraFlat);
  EXPECT_EQ(c->Style()->ButtonStyle(), btsDefault);
  EXPECT_EQ(c->GetStyleClass(), TcxContainerStyleClass::Of<TcxEditStyle>());
  // Looks the event up by name in the type information, so this fails if the event is no longer
  // published.
  EXPECT_NE(GetPropInfo(c.get(), "OnStyleChanged"), nullptr);
}

TEST_F(EditStylesTest, FinishingTheUnitReturnsStylesToNone) {
  // An editor without an owner outlives the units.
  Owned<TTestEditContainer> e(New<TTestEditContainer>(nullptr));
  TcxEditStyleController* global = GetEditStyleController();
  global->Style()->SetButtonStyle(bts3D);
  EXPECT_EQ(e->Style(cssNormal)->ButtonStyle(), bts3D);
  // Takes the default controller away, so global must not be used after this. The living editor
  // ends up with no active controller and reads btsDefault instead of the bts3D it got from there.
  units_test::FinishCaseUnits();
  EXPECT_EQ(GetDefaultStyleController(), nullptr);
  EXPECT_EQ(e->Style(cssNormal)->ActiveStyleController(), nullptr);
  EXPECT_EQ(e->Style(cssNormal)->ButtonStyle(), btsDefault);
}

}  // namespace
