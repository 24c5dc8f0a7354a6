/*
 * Checks runtime type information: classes publish properties, events, methods and fields by name,
 * and generic functions read, write and list them. TBaseWidget and TWidget carry a property of
 * nearly each kind; their RTL_PUBLISHED blocks tie names to getters, setters or plain members and
 * add defaults and stored rules. The tests look up a record with GetPropInfo or GetPropList and go
 * through it to a live object, then compare with the C++ members. Later classes cover interface
 * references, first use from several threads, and accessors that are virtual, come from a second
 * base or are lambdas. Names are matched without regard to case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Persistent.h"
#include "rtl/TypInfo.h"

namespace {

// One plain and one scoped enumeration, so the name tables are checked for both sorts.
enum TShade { shLight, shMedium, shDark };
enum class TEdge : uint8_t { eLeft, eTop, eRight, eBottom };
using TEdges = Set<TEdge>;
using TTextEvent = Event<TObject*, const String&>;

// Publishes nothing itself; it serves as the class of an object property and as the wrong class in
// the cast tests.
class TFontish : public TPersistent {
  RTL_CLASS(TFontish, TPersistent)
};
RTL_DEFINE_CLASS(TFontish)

class TBaseWidget : public TPersistent {
  RTL_CLASS(TBaseWidget, TPersistent)
  RTL_PUBLISHED_DECL
public:
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t v) { FTag = v; }
  TShade Shade() const { return FShade; }
  void SetShade(TShade v) { FShade = v; }
  String Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }
  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent& v) { FOnClick = v; }

  String FCaption;

private:
  int32_t FTag = 0;
  TShade FShade = shMedium;
  TNotifyEvent FOnClick;
};
RTL_DEFINE_CLASS(TBaseWidget)

class TWidget : public TBaseWidget {
  RTL_CLASS(TWidget, TBaseWidget)
  RTL_PUBLISHED_DECL
public:
  int64_t Big = 0;
  char Letter = 'a';
  double Ratio = 0;
  Currency Price;
  WideString Wide;
  bool Enabled = true;
  // Bits 0 and 1 are set, the same value as the published default of Edges.
  TEdges Edges{TEdge::eLeft, TEdge::eTop};
  TFontish* Font = nullptr;
  TTextEvent OnText;
  int32_t Color = 0;
  // Published twice below: as the property Partner and as the field PartnerField.
  TWidget* Partner = nullptr;

  void Clicked(TObject*) { ++Clicks; }
  bool Accepts(int32_t v) { return v > Tag(); }
  void TextChanged(TObject*, const String& s) { LastText = s; }
  int Clicks = 0;
  String LastText;

private:
  // Used only as the stored rule of Ratio: 1.5 is the one value that need not be saved.
  bool IsRatioStored() const { return Ratio != 1.5; }
  int32_t Secret() const { return 42; }
};
RTL_DEFINE_CLASS(TWidget)

// Enumerations declare their names in their own namespace.
RTL_ENUM(TShade, shLight, shMedium, shDark)
RTL_ENUM(TEdge, eLeft, eTop, eRight, eBottom)

}  // namespace

RTL_PUBLISHED(TBaseWidget) {
  // Default only records a value in the property's description; it doesn't set the member, which
  // has its own initializer.
  prop("Tag", &TBaseWidget::Tag, &TBaseWidget::SetTag).Default(0);
  prop("Shade", &TBaseWidget::Shade, &TBaseWidget::SetShade).Default(shMedium);
  prop("Caption", &TBaseWidget::Caption, &TBaseWidget::SetCaption);
  event("OnClick", &TBaseWidget::OnClick, &TBaseWidget::SetOnClick);
}

RTL_PUBLISHED(TWidget) {
  prop("Big", &TWidget::Big, &TWidget::Big);
  prop("Letter", &TWidget::Letter, &TWidget::Letter);
  prop("Ratio", &TWidget::Ratio, &TWidget::Ratio).Stored(&TWidget::IsRatioStored);
  prop("Price", &TWidget::Price, &TWidget::Price);
  // A fixed false means the property is never stored, whatever its value.
  prop("Wide", &TWidget::Wide, &TWidget::Wide).Stored(false);
  prop("Enabled", &TWidget::Enabled, &TWidget::Enabled).Default(true);
  prop("Edges", &TWidget::Edges, &TWidget::Edges).Default(TEdges{TEdge::eLeft, TEdge::eTop});
  prop("Font", &TWidget::Font, &TWidget::Font);
  event("OnText", &TWidget::OnText, &TWidget::OnText);
  // The alias gives the property a type name of its own while the member stays a plain int32_t, so
  // identifiers can be registered for colors alone.
  prop("Color", &TWidget::Color, &TWidget::Color).Type(TypeInfoAlias("TTestColor", TypeInfo<int32_t>()));
  // No setter is given, which makes the property read-only.
  prop("Secret", &TWidget::Secret);
  prop("Partner", &TWidget::Partner, &TWidget::Partner);
  // Redeclared: a new default for the inherited Tag keeps its place in the list.
  prop("Tag", &TWidget::Tag, &TWidget::SetTag).Default(7);
  method("Clicked", &TWidget::Clicked);
  method("TextChanged", &TWidget::TextChanged);
  method("Accepts", &TWidget::Accepts);
  field("PartnerField", &TWidget::Partner);
}

namespace {
std::vector<std::string> Names(const std::vector<const TPropInfo*>& props) {
  std::vector<std::string> r;
  for (const TPropInfo* p : props) r.push_back(p->Name);
  return r;
}
}  // namespace

TEST(TypInfoTest, PropertyListHasAncestorsFirstInDeclarationOrder) {
  EXPECT_EQ(Names(GetPropList(TBaseWidget::StaticClass())),
            (std::vector<std::string>{"Tag", "Shade", "Caption", "OnClick"}));
  // Four inherited names and twelve new ones. Tag was declared again last, yet it appears once, in
  // its old first place.
  EXPECT_EQ(Names(GetPropList(TWidget::StaticClass())),
            (std::vector<std::string>{"Tag", "Shade", "Caption", "OnClick", "Big", "Letter", "Ratio", "Price", "Wide",
                                      "Enabled", "Edges", "Font", "OnText", "Color", "Secret", "Partner"}));
  EXPECT_EQ(Names(GetPropList(TWidget::StaticClass(), tkMethods)), (std::vector<std::string>{"OnClick", "OnText"}));
  // A list filtered by kinds comes sorted by name, not in declaration order: Color was declared
  // after Enabled. Big and Letter are missing because they have kinds of their own.
  EXPECT_EQ(Names(GetPropList(TWidget::StaticClass(), TTypeKinds{tkInteger, tkEnumeration})),
            (std::vector<std::string>{"Color", "Enabled", "Secret", "Shade", "Tag"}));
  EXPECT_TRUE(GetPropList(TPersistent::StaticClass()).empty());
}

TEST(TypInfoTest, KindsAndTypesFollowThePropertyTypes) {
  // Kind is the broad family and TypeName the exact type: Currency counts as a float, Boolean as
  // an enumeration, and Color keeps the integer kind under its alias name.
  struct TCase {
    const char* Name;
    TTypeKind Kind;
    const char* TypeName;
  };
  const TCase cases[] = {
      {"Tag", tkInteger, "Integer"},     {"Shade", tkEnumeration, "TShade"}, {"Caption", tkString, "string"},
      {"OnClick", tkMethod, "TNotifyEvent"}, {"Big", tkInt64, "Int64"},     {"Letter", tkChar, "Char"},
      {"Ratio", tkFloat, "Double"},      {"Price", tkFloat, "Currency"},     {"Wide", tkWString, "WideString"},
      {"Enabled", tkEnumeration, "Boolean"}, {"Edges", tkSet, "set of TEdge"}, {"Font", tkClass, "TFontish"},
      {"Color", tkInteger, "TTestColor"}};
  for (const TCase& c : cases) {
    const TPropInfo* p = GetPropInfo(TWidget::StaticClass(), c.Name);
    // Stops here on a missing property, since the next lines read through the pointer.
    ASSERT_NE(p, nullptr) << c.Name;
    EXPECT_EQ(p->Kind(), c.Kind) << c.Name;
    EXPECT_EQ(p->PropType->Name, c.TypeName) << c.Name;
  }
  EXPECT_EQ(GetPropInfo(TWidget::StaticClass(), "font")->PropType->ClassType, TFontish::StaticClass());
  EXPECT_EQ(GetPropInfo(TWidget::StaticClass(), "Price")->PropType->FloatType, ftCurr);
  EXPECT_EQ(GetPropInfo(TWidget::StaticClass(), "Nope"), nullptr);
  // The property exists but its kind isn't in the filter, which gives the same null result as an
  // unknown name.
  EXPECT_EQ(GetPropInfo(TWidget::StaticClass(), "Tag", TTypeKinds{tkString}), nullptr);
  EXPECT_FALSE(GetPropInfo(TWidget::StaticClass(), "Secret")->Writable());
}

TEST(TypInfoTest, GenericAccessorsReadAndWriteEveryKind) {
  TWidget* w = New<TWidget>();
  SetOrdProp(w, "TAG", 5);
  // Bit 40 would be lost if the value passed through 32 bits anywhere.
  SetOrdProp(w, "Big", int64_t(1) << 40);
  SetOrdProp(w, "Letter", 'q');
  SetFloatProp(w, "Ratio", 2.25);
  SetFloatProp(w, "Price", 12.3456);
  SetStrProp(w, "Caption", "Привет");
  SetStrProp(w, "Wide", "Ключ");
  SetEnumProp(w, "Shade", "SHDARK");
  SetEnumProp(w, "Enabled", "False");
  SetSetProp(w, "Edges", "[eRight, eBottom]");
  EXPECT_EQ(w->Tag(), 5);
  EXPECT_EQ(GetInt64Prop(w, "Big"), int64_t(1) << 40);
  EXPECT_EQ(w->Letter, 'q');
  EXPECT_EQ(GetFloatProp(w, "Ratio"), 2.25);
  // Currency holds a whole number of ten-thousandths: 12.3456 * 10000 = 123456.
  EXPECT_EQ(w->Price.Value, 123456);
  EXPECT_EQ(GetStrProp(w, "Caption"), "Привет");
  // The text goes in as UTF-8 and is converted to UTF-16 for the wide member; reading it back
  // converts the other way.
  EXPECT_EQ(w->Wide, u"Ключ");
  EXPECT_EQ(GetStrProp(w, "Wide"), "Ключ");
  EXPECT_EQ(GetEnumProp(w, "Shade"), "shDark");
  EXPECT_FALSE(w->Enabled);
  EXPECT_EQ(w->Edges, (TEdges{TEdge::eRight, TEdge::eBottom}));
  EXPECT_EQ(GetSetProp(w, "Edges"), "eRight,eBottom");
  EXPECT_EQ(GetSetProp(w, "Edges", true), "[eRight,eBottom]");
  // As a number the set is its bits: eRight is 2 and eBottom is 3, so 4 + 8 = 12.
  EXPECT_EQ(GetOrdProp(w, "Edges"), 0b1100);
  EXPECT_EQ(GetOrdProp(w, "Secret"), 42);

  TFontish* font = New<TFontish>();
  SetObjectProp(w, "Font", font);
  EXPECT_EQ(GetObjectProp(w, "Font"), font);
  SetObjectProp(w, "Font", w);  // not a TFontish: ignored
  EXPECT_EQ(w->Font, font);
  // The class argument is a filter: the font is no TWidget, so null comes back.
  EXPECT_EQ(GetObjectProp(w, "Font", TWidget::StaticClass()), nullptr);
  // The widget only points to the font and has no destructor that frees it, so the test frees
  // both.
  font->Free();
  w->Free();
}

TEST(TypInfoTest, AccessErrorsAreReported) {
  TWidget* w = New<TWidget>();
  struct TCase {
    std::function<void()> Call;
    std::string Message;
  };
  // Each call must fail with its exact message. Value 3 for Shade is one past shDark, and in the
  // Edges text the known eLeft doesn't excuse the unknown eMiddle.
  const std::vector<TCase> cases = {
      {[&] { GetOrdProp(w, "Missing"); }, "Property Missing does not exist"},
      {[&] { SetOrdProp(w, "Secret", 1); }, "Property is read-only"},
      {[&] { GetOrdProp(w, "Caption"); }, "Invalid property type: string"},
      {[&] { SetEnumProp(w, "Shade", "shNone"); }, "Invalid property element: shNone"},
      {[&] { SetSetProp(w, "Edges", "eLeft,eMiddle"); }, "Invalid property element: eMiddle"},
      {[&] { SetOrdProp(w, "Shade", 3); }, "Invalid property value"},
  };
  for (const TCase& c : cases) {
    try {
      c.Call();
      // Records the failure without leaving the test, so the other cases still run and the objects
      // are freed.
      ADD_FAILURE() << c.Message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  TBaseWidget* base = New<TBaseWidget>();
  // Big belongs to TWidget. A plain TBaseWidget has no such member, so the record must be refused
  // before it reads past the object.
  EXPECT_THROW(GetOrdProp(base, GetPropInfo(TWidget::StaticClass(), "Big")), EInvalidCast);
  base->Free();
  w->Free();
}

TEST(TypInfoTest, DefaultsAndStoredRules) {
  TWidget* w = New<TWidget>();
  const TPropInfo* tag = GetPropInfo(w, "Tag");
  EXPECT_TRUE(tag->HasDefault);
  EXPECT_EQ(tag->Default, 7);
  // Declaring Tag again made a new record owned by TWidget at the old index 0; the next lines show
  // that the record of TBaseWidget keeps its default 0.
  EXPECT_EQ(tag->Owner, TWidget::StaticClass());
  EXPECT_EQ(tag->NameIndex, 0);
  EXPECT_EQ(GetPropInfo(TBaseWidget::StaticClass(), "Tag")->Default, 0);
  EXPECT_EQ(GetPropInfo(w, "Shade")->Default, shMedium);
  EXPECT_EQ(GetPropInfo(w, "Enabled")->Default, 1);
  // eLeft and eTop are bits 0 and 1, which makes 3.
  EXPECT_EQ(GetPropInfo(w, "Edges")->Default, 0b11);
  // Having no default differs from a default of 0, which Tag has in the base class.
  EXPECT_FALSE(GetPropInfo(w, "Big")->HasDefault);
  // Without a stored rule a property counts as stored.
  EXPECT_TRUE(IsStoredProp(w, "Caption"));
  EXPECT_FALSE(IsStoredProp(w, "Wide"));
  // The rule is asked on each call, so the answer follows the current value.
  w->Ratio = 1.5;
  EXPECT_FALSE(IsStoredProp(w, "Ratio"));
  w->Ratio = 2;
  EXPECT_TRUE(IsStoredProp(w, "Ratio"));
  w->Free();
}

TEST(TypInfoTest, PublishedMethodsFoundByNameBindIntoEvents) {
  TWidget* form = New<TWidget>();
  TWidget* button = New<TWidget>();
  // What the streamer does with "OnClick = Clicked": find the method of the root, set it on the child.
  SetMethodProp(button, "OnClick", FindMethod(form, "clicked"));
  button->OnClick()(button);
  // The event sits on the button, but the method runs on the form it was bound to.
  EXPECT_EQ(form->Clicks, 1);
  TMethod m = GetMethodProp(button, "OnClick");
  EXPECT_EQ(m.Data, form);
  EXPECT_EQ(MethodName(TWidget::StaticClass(), m.Code), "Clicked");
  // OnText was never set, so its code pointer belongs to no method and has no name.
  EXPECT_EQ(MethodName(TWidget::StaticClass(), GetMethodProp(button, "OnText").Code), "");

  auto onText = MethodEvent<TTextEvent>(form, "TextChanged");
  onText(form, "hello");
  EXPECT_EQ(form->LastText, "hello");
  // TextChanged takes a string besides the sender. Binding checks the signature, as calling it
  // through the wrong type would pass the wrong arguments.
  EXPECT_THROW(SetMethodProp(button, "OnClick", FindMethod(form, "TextChanged")), EInvalidCast);
  // An unknown name gives an unassigned event, while a method of the wrong type throws.
  EXPECT_FALSE(MethodEvent<TNotifyEvent>(form, "NoSuchHandler").Assigned());
  // The search covers the class and its ancestors, and Clicked is first published by the derived
  // TWidget.
  EXPECT_EQ(MethodAddress(TBaseWidget::StaticClass(), "Clicked"), nullptr);
  auto accepts = MethodEvent<FuncEvent<bool, int32_t>>(form, "Accepts");
  // Tag is still 0 from its initializer, despite the published default of 7, so 3 is accepted and
  // -1 is not.
  EXPECT_TRUE(accepts(3));
  EXPECT_FALSE(accepts(-1));
  // The parameter fits, but this event type has no place for the bool that Accepts returns.
  EXPECT_THROW(MethodEvent<Event<int32_t>>(form, "Accepts"), EInvalidCast);

  // A callable-backed event survives the round trip through TMethod.
  int calls = 0;
  button->SetOnClick(TNotifyEvent([&](TObject*) { ++calls; }));
  TMethod fn = GetMethodProp(button, "OnClick");
  SetMethodProp(form, "OnClick", fn);
  form->OnClick()(nullptr);
  EXPECT_EQ(calls, 1);
  // An empty TMethod clears the event.
  SetMethodProp(form, "OnClick", TMethod());
  EXPECT_FALSE(form->OnClick().Assigned());
  button->Free();
  form->Free();
}

TEST(TypInfoTest, PublishedFieldsAreFilledByName) {
  TWidget* form = New<TWidget>();
  TWidget* other = New<TWidget>();
  EXPECT_TRUE(SetPublishedField(form, "partnerfield", other));
  EXPECT_EQ(form->Partner, other);
  EXPECT_EQ(GetPublishedField(form, "PartnerField"), other);
  // A name that isn't published just returns false; a known field given an object of the wrong
  // class throws below.
  EXPECT_FALSE(SetPublishedField(form, "Nothing", other));
  TFontish* font = New<TFontish>();
  EXPECT_THROW(SetPublishedField(form, "PartnerField", font), EInvalidCast);
  font->Free();
  // The form's field still holds this address, but it owns nothing and isn't used again.
  other->Free();
  form->Free();
}

TEST(TypInfoTest, EnumAndSetTextConversions) {
  PTypeInfo shade = TypeInfo<TShade>();
  EXPECT_EQ(GetEnumName(shade, 2), "shDark");
  // One past the last member gives an empty name, not an error.
  EXPECT_EQ(GetEnumName(shade, 3), "");
  EXPECT_EQ(GetEnumValue(shade, "shlight"), 0);
  // The whole name is needed, prefix included.
  EXPECT_EQ(GetEnumValue(shade, "dark"), -1);
  EXPECT_EQ(GetEnumValue(TypeInfo<bool>(), "TRUE"), 1);
  EXPECT_EQ(shade->MaxValue, 2);
  PTypeInfo edges = TypeInfo<TEdges>();
  EXPECT_EQ(edges->CompType, TypeInfo<TEdge>());
  TSetBits bits = StringToSet(edges, " [ eTop , eBottom ] ");
  // Spaces around brackets and names are skipped; eTop is bit 1 and eBottom bit 3, so 2 + 8 = 10.
  EXPECT_EQ(bits.Words[0], 0b1010u);
  EXPECT_EQ(SetToString(edges, bits, true), "[eTop,eBottom]");
  EXPECT_EQ(SetToString(edges, StringToSet(edges, "[]")), "");
  // Asking again gives the same address, so type records can be compared by pointer.
  EXPECT_EQ(TypeInfo<TEdges>(), edges);
  EXPECT_THROW((TypeInfo<Set<TEdge, 3>>()), EInvalidOperation);  // four members do not fit
}

TEST(TypInfoTest, IntegerIdentifierMaps) {
  PTypeInfo colorType = TypeInfoAlias("TTestColor", TypeInfo<int32_t>());
  // Asking for the alias a second time returns the record that the Color property already uses.
  EXPECT_EQ(GetPropInfo(TWidget::StaticClass(), "Color")->PropType, colorType);
  // Static, so the table outlives the test: nothing here takes the registration back.
  static const TIdentMapEntry colors[] = {{0x0000FF, "clRed"}, {-16777201, "clBtnFace"}};
  RegisterIntegerConsts(colorType, colors, 2);
  int32_t v = 0;
  // Stops here if no function was registered, because the next line calls it.
  ASSERT_TRUE(FindIdentToInt(colorType));
  EXPECT_TRUE(FindIdentToInt(colorType)("CLBTNFACE", v));
  EXPECT_EQ(v, -16777201);
  String name;
  EXPECT_TRUE(FindIntToIdent(colorType)(0xFF, name));
  EXPECT_EQ(name, "clRed");
  EXPECT_FALSE(FindIntToIdent(colorType)(5, name));
  // The names belong to the alias; the integer type beneath it stays without a map.
  EXPECT_FALSE(FindIntToIdent(TypeInfo<int32_t>()));
  // An alias name is bound to its first base type, so reusing it with another one is an error.
  EXPECT_THROW(TypeInfoAlias("TTestColor", TypeInfo<double>()), EInvalidOperation);
  EXPECT_EQ(TypeInfoDateTime()->FloatType, ftDouble);
}

namespace {
class IPlug : public virtual IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{A1B2C3D4-0000-4000-8000-00000000CAFE}");
};
class TPlug : public TInterfacedObject, public IPlug {
  RTL_CLASS(TPlug, TInterfacedObject)
};
RTL_DEFINE_CLASS(TPlug)
class TSocket : public TPersistent {
  RTL_CLASS(TSocket, TPersistent)
  RTL_PUBLISHED_DECL
public:
  // A counted reference, so setting the property must take a share of ownership as well as store a
  // pointer.
  IPtr<IPlug> Plug;
};
RTL_DEFINE_CLASS(TSocket)
}  // namespace

RTL_PUBLISHED(TSocket) { prop("Plug", &TSocket::Plug, &TSocket::Plug); }

TEST(TypInfoTest, InterfacePropertiesHoldCountedReferences) {
  const TPropInfo* p = GetPropInfo(TSocket::StaticClass(), "Plug");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind(), tkInterface);
  EXPECT_EQ(p->PropType->IntfGUID, IPlug::IID);
  TSocket* socket = New<TSocket>();
  IPtr<IPlug> plug = New<TPlug>();
  SetInterfaceProp(socket, p, plug.get());
  EXPECT_EQ(socket->Plug, plug);
  // Both sides are compared as IInterface, since pointers to different bases of one object may
  // hold different addresses.
  EXPECT_EQ(GetInterfaceProp(socket, p).get(), static_cast<IInterface*>(plug.get()));
  IPtr<IInterface> other = New<TInterfacedObject>();
  SetInterfaceProp(socket, p, other.get());  // not an IPlug
  // An object without the wanted interface clears the property; SetObjectProp above leaves the old
  // value when the class is wrong.
  EXPECT_FALSE(socket->Plug);
  socket->Free();
}

namespace {
// Used by the next test alone, so no other test has asked for its properties before the threads
// do.
class TRaced : public TWidget {
  RTL_CLASS(TRaced, TWidget)
  RTL_PUBLISHED_DECL
public:
  int32_t Extra = 0;
};
RTL_DEFINE_CLASS(TRaced)
}  // namespace

RTL_PUBLISHED(TRaced) { prop("Extra", &TRaced::Extra, &TRaced::Extra).Default(3); }

#include <thread>

TEST(TypInfoTest, FirstQueriesFromSeveralThreadsBuildOneTable) {
  // Each thread writes its own element and the results are read after the joins, so no lock is
  // needed.
  std::vector<const TPropInfo*> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&seen, i] { seen[i] = GetPropInfo(TRaced::StaticClass(), "Extra"); });
  for (std::thread& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  // Equal addresses mean that the threads ended up with one shared table, not copies.
  for (const TPropInfo* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(GetPropList(TRaced::StaticClass()).size(), GetPropList(TWidget::StaticClass()).size() + 1);
}

// Getters, setters and stored predicates named on a base class reach the object's own overrides; members of
// a base that is no TObject and lambdas reach the same object as well.
namespace {
// As the second base of TFineGauge it doesn't start where the object starts, so accessors must
// convert the object pointer before they reach Low or High.
class TLimits {
public:
  virtual ~TLimits() = default;
  int32_t Low = 1;
  int32_t High() const { return Low + 8; }
};

class TGauge : public TPersistent {
  RTL_CLASS(TGauge, TPersistent)
  RTL_PUBLISHED_DECL
public:
  virtual int32_t Level() const { return FLevel; }
  virtual void SetLevel(int32_t v) { FLevel = v; }
  virtual bool IsLevelStored() const { return FLevel != 0; }
  String Unit = "mm";

protected:
  int32_t FLevel = 0;
};

class TFineGauge : public TGauge, public TLimits {
  RTL_CLASS(TFineGauge, TGauge)
  RTL_PUBLISHED_DECL
public:
  int32_t Level() const override { return FLevel * 10; }
  void SetLevel(int32_t v) override { FLevel = v / 10; }
  // Differs on purpose from the base rule for an FLevel of 1: the base says stored, this says not.
  bool IsLevelStored() const override { return FLevel > 1; }
  int32_t Step = 5;
};
RTL_DEFINE_CLASS(TGauge)
RTL_DEFINE_CLASS(TFineGauge)

}  // namespace

RTL_PUBLISHED(TGauge) {
  // These name the members of TGauge, but calls through them are virtual. TFineGauge inherits the
  // property without declaring it again and still gets its own overrides.
  prop("Level", &TGauge::Level, &TGauge::SetLevel).Stored(&TGauge::IsLevelStored);
  prop("Unit", &TGauge::Unit, &TGauge::Unit);
}
RTL_PUBLISHED(TFineGauge) {
  // The pointer to Low has the type of TLimits, a class outside the TObject tree.
  prop("Low", &TFineGauge::Low, &TFineGauge::Low);
  prop("High", &TFineGauge::High);
  // A stored rule may be a lambda: Step is stored while it differs from Low.
  prop("Step", &TFineGauge::Step, &TFineGauge::Step).Stored([](TFineGauge& g) { return g.Step != g.Low; });
  // High is Low + 8, so Span reads 8 for whatever Low is; the effect of the setter shows in Low
  // instead.
  prop("Span", [](TFineGauge& g) { return g.High() - g.Low; }, [](TFineGauge& g, int32_t v) { g.Low = 9 - v; });
}

TEST(TypInfoTest, AccessorsReachTheObjectsOwnMembers) {
  TFineGauge* fine = New<TFineGauge>();
  SetOrdProp(fine, "Level", 40);  // through the override: stored as 4, read back as 40
  EXPECT_EQ(fine->Level(), 40);
  EXPECT_EQ(GetOrdProp(fine, "Level"), 40);
  EXPECT_TRUE(IsStoredProp(fine, "Level"));
  SetOrdProp(fine, "Level", 10);
  // 10 is kept as 1, which isn't above 1; the base rule would have answered true.
  EXPECT_FALSE(IsStoredProp(fine, "Level"));  // the override's rule, not the base's
  SetStrProp(fine, "Unit", "cm");
  EXPECT_EQ(fine->Unit, "cm");
  SetOrdProp(fine, "Low", 2);
  EXPECT_EQ(fine->Low, 2);
  // High follows the new Low: 2 + 8 = 10.
  EXPECT_EQ(GetOrdProp(fine, "High"), 10);
  EXPECT_TRUE(IsStoredProp(fine, "Step"));
  SetOrdProp(fine, "Step", 2);
  EXPECT_EQ(fine->Step, 2);
  // Step now equals Low, both 2.
  EXPECT_FALSE(IsStoredProp(fine, "Step"));
  EXPECT_EQ(GetOrdProp(fine, "Span"), 8);
  SetOrdProp(fine, "Span", 6);
  // The setter stores 9 - 6 = 3.
  EXPECT_EQ(fine->Low, 3);
  fine->Free();

  TGauge* plain = New<TGauge>();
  SetOrdProp(plain, "Level", 1);
  EXPECT_EQ(plain->Level(), 1);
  // The same kept value of 1 counts as stored here, since a plain TGauge follows its own rule.
  EXPECT_TRUE(IsStoredProp(plain, "Level"));
  plain->Free();
}
