// The user's bar layout in the registry store or an ini file: a few manager settings, every bar with its
// place and its links, and the links of every named sub-item. Both stores share one writer and one reader;
// they differ in where a group of values lives (a key or a section) and in what a missing value means.
//
// Stored layouts are input: every count is bounded by the groups that really exist, every ordinal and
// coordinate is range-checked, and a value that fails either is left alone, so that a damaged layout never
// does more than lose the damaged part.

#include <algorithm>
#include <memory>

#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "rtl/IniFiles.h"
#include "rtl/Registry.h"
#include "rtl/ScopeExit.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/cxClasses.h"

namespace {

// Limits for stored numbers. A value outside its limit is skipped and the bar keeps what it had;
// it is not clamped. Coordinates may run from -32767 to 32767, widths and client sizes from 0 to
// 32767.
constexpr int32_t kMaxCoordinate = 32767;
constexpr int32_t kMaxRow = 1024;
// The four low bits are the ones a stored UserDefine byte may use. The writer masks with it; the
// reader treats a higher bit as a sign of damage.
constexpr uint8_t kUserDefineMask = 0x0F;

// ---- where the values go ---------------------------------------------------------------------------------------

// A group of values is named by a relative path: "" for the main values, "Bar0", "Bar0\ItemLink3",
// "SubItem_Name", "SubItem_Name\ItemLink0".
class TLayoutSink {
public:
  virtual ~TLayoutSink() = default;
  // Makes AGroup the target of the writes that follow, until Close or the next Open. There is one
  // current group at a time, so a caller finishes a group before it opens one below it. On false
  // the writer skips that group.
  virtual bool Open(const String& AGroup) = 0;
  virtual void Close() {}
  virtual void Bool(const char* AName, bool AValue) = 0;
  virtual void Int(const char* AName, int32_t AValue) = 0;
  virtual void Str(const char* AName, const String& AValue) = 0;
  // Has its own method because the stores encode it differently: one binary byte in the registry,
  // a plain integer in the ini file.
  virtual void UserDefine(uint8_t AValue) = 0;
  // Whether the store keeps glyphs (the registry does, the ini file does not).
  virtual bool KeepsGlyphs() const = 0;
  // Does nothing by default; WriteLinks clears the glyph bit for a store without glyphs, so it
  // never gets here for one.
  virtual void Glyph(TBitmap*) {}
};

// The reading counterpart of TLayoutSink, with the same group paths and the same single current
// group. ReadLayout and its helpers see the stores only through it, and ask StopsOnMissing and
// KeepsGlyphs where the two behave differently.
class TLayoutSource {
public:
  virtual ~TLayoutSource() = default;
  // True does not prove that the group was stored: the registry fails on a missing key, but the
  // ini source accepts any section name. Callers that must know test for a value they need.
  virtual bool Open(const String& AGroup) = 0;
  virtual void Close() {}
  // Each read answers false when the value is missing or not of its type; the target is then unchanged.
  virtual bool Bool(const char* AName, bool& AValue) = 0;
  virtual bool Int(const char* AName, int32_t& AValue) = 0;
  virtual bool Str(const char* AName, String& AValue) = 0;
  virtual bool UserDefine(uint8_t& AValue) = 0;
  virtual bool Glyph(TBitmap* AGlyph) = 0;
  // One more than the highest index N of a group APrefix + N below AParent: no index beyond it can open.
  virtual int32_t IndexBound(const String& AParent, const String& APrefix) = 0;
  // The registry reads a bar until its first missing value; an ini file reads defaults instead.
  virtual bool StopsOnMissing() const = 0;
  virtual bool KeepsGlyphs() const = 0;
};

// The index N of a name APrefix + N (decimal digits only), or -1.
int32_t IndexOfName(const String& AName, const String& APrefix) {
  // At most nine digits are accepted, so the largest result, 999999999, fits in int32_t and the
  // caller's + 1 cannot overflow.
  if (AName.size() <= APrefix.size() || AName.size() > APrefix.size() + 9) return -1;
  if (CompareText(AName.substr(0, APrefix.size()), APrefix) != 0) return -1;
  int32_t n = 0;
  for (size_t i = APrefix.size(); i < AName.size(); ++i) {
    // Digits must run to the end of the name. With the prefix "Bar", "Bar12" gives 12, while
    // "Bar0.ItemLink3" and "BarX" give -1, so groups nested deeper do not count as bars.
    if (AName[i] < '0' || AName[i] > '9') return -1;
    n = n * 10 + (AName[i] - '0');
  }
  return n;
}

String JoinGroup(const String& AParent, const String& AChild) { return AParent.empty() ? AChild : AParent + "\\" + AChild; }

// Gives the path the form that the registry classes here build on: one leading backslash, which
// makes it count from the root key and not from the key that happens to be open, and no trailing
// one, because groups are appended with their own. "Software\App\" becomes "\Software\App". An
// empty path stays empty, and the callers take that as nothing to do.
String NormalizedRegistryPath(String APath) {
  if (APath.empty()) return APath;
  if (APath[0] != '\\') APath = "\\" + APath;
  if (APath.size() > 1 && APath.back() == '\\') APath.pop_back();
  return APath;
}

// Writes into keys below ARoot. It borrows the TRegistry, which has to outlive it, and the open
// key of that object is the current group.
class TRegistrySink final : public TLayoutSink {
public:
  TRegistrySink(TRegistry& AReg, const String& ARoot) : FReg(AReg), FRoot(ARoot) {}
  bool Open(const String& AGroup) override {
    try {
      // The second argument lets the key be created. A refusal and an exception both end as false,
      // so one key that cannot be opened costs its own group and not the whole save.
      return FReg.OpenKey(AGroup.empty() ? FRoot : FRoot + "\\" + AGroup, true);
    } catch (const Exception&) {
      return false;
    }
  }
  void Close() override { FReg.CloseKey(); }
  void Bool(const char* AName, bool AValue) override { FReg.WriteBool(AName, AValue); }
  void Int(const char* AName, int32_t AValue) override { FReg.WriteInteger(AName, AValue); }
  void Str(const char* AName, const String& AValue) override { FReg.WriteString(AName, AValue); }
  void UserDefine(uint8_t AValue) override { FReg.WriteBinaryData("UserDefine", &AValue, 1); }
  bool KeepsGlyphs() const override { return true; }
  void Glyph(TBitmap* AGlyph) override {
    // The bitmap goes through a memory stream, so its complete stream form becomes one binary
    // value that TRegistrySource::Glyph can load again.
    TMemoryStream stream;
    AGlyph->SaveToStream(&stream);
    FReg.WriteBinaryData("UserGlyph", stream.Memory(), static_cast<int32_t>(stream.Size()));
  }

private:
  TRegistry& FReg;
  String FRoot;
};

class TRegistrySource final : public TLayoutSource {
public:
  TRegistrySource(TRegistry& AReg, const String& ARoot) : FReg(AReg), FRoot(ARoot) {}
  bool Open(const String& AGroup) override {
    try {
      // Opens without creating, so loading leaves no empty keys behind and a false result shows
      // that the group cannot be read.
      return FReg.OpenKey(AGroup.empty() ? FRoot : FRoot + "\\" + AGroup, false);
    } catch (const Exception&) {
      return false;
    }
  }
  void Close() override { FReg.CloseKey(); }
  bool Bool(const char* AName, bool& AValue) override {
    // WriteBool stores an integer, so the value is read back as one; any number other than 0
    // counts as true.
    int32_t v = 0;
    if (!Int(AName, v)) return false;
    AValue = v != 0;
    return true;
  }
  bool Int(const char* AName, int32_t& AValue) override {
    return Typed(AName, rdInteger, [&] { AValue = FReg.ReadInteger(AName); });
  }
  bool Str(const char* AName, String& AValue) override {
    return Typed(AName, rdString, [&] { AValue = FReg.ReadString(AName); });
  }
  bool UserDefine(uint8_t& AValue) override {
    // Type and size are checked before the read because the buffer is a single byte. The byte
    // lands in a local first, which leaves AValue untouched if the read falls short.
    if (!FReg.ValueExists("UserDefine") || FReg.GetDataType("UserDefine") != rdBinary ||
        FReg.GetDataSize("UserDefine") != 1)
      return false;
    uint8_t v = 0;
    if (FReg.ReadBinaryData("UserDefine", &v, 1) != 1) return false;
    AValue = v;
    return true;
  }
  bool Glyph(TBitmap* AGlyph) override {
    if (!FReg.ValueExists("UserGlyph") || FReg.GetDataType("UserGlyph") != rdBinary) return false;
    const std::vector<uint8_t> bytes = FReg.ReadBinaryData("UserGlyph");
    TMemoryStream stream;
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing has moved the position to the end; without going back to 0 the bitmap would find
    // nothing to load. An exception from damaged image data passes through here and is caught in
    // ReadLinks.
    stream.SetPosition(0);
    AGlyph->LoadFromStream(&stream);
    return true;
  }
  int32_t IndexBound(const String& AParent, const String& APrefix) override {
    int32_t bound = 0;
    if (!Open(AParent)) return 0;
    // Takes the highest index, not the number of keys, since the writer can leave gaps:
    // "ItemLink0" and "ItemLink4" give 5. With no matching key, or a parent that does not open,
    // the result is 0.
    for (const String& name : FReg.GetKeyNames()) bound = std::max(bound, IndexOfName(name, APrefix) + 1);
    return bound;
  }
  bool StopsOnMissing() const override { return true; }
  bool KeepsGlyphs() const override { return true; }

private:
  // Checks presence and type, then runs ARead. Its lambdas assign to the target as their last act,
  // so an exception during the read leaves the target as it was.
  template <class F>
  bool Typed(const char* AName, TRegDataType AType, F ARead) {
    if (!FReg.ValueExists(AName) || FReg.GetDataType(AName) != AType) return false;
    try {
      ARead();
    } catch (const Exception&) {
      return false;
    }
    return true;
  }
  TRegistry& FReg;
  String FRoot;
};

// Sections are the prefix and the group with "\" turned into ".", the main values in prefix + "Main".
String IniSection(const String& APrefix, const String& AGroup) {
  // With the prefix "Form1.Bars.", the empty group becomes "Form1.Bars.Main" and "Bar0\ItemLink3"
  // becomes "Form1.Bars.Bar0.ItemLink3".
  if (AGroup.empty()) return APrefix + "Main";
  String s = AGroup;
  std::replace(s.begin(), s.end(), '\\', '.');
  return APrefix + s;
}

// Writes into sections of an ini object it borrows. Opening a group merely selects the section
// name for later writes, so it cannot fail and needs no Close.
class TIniSink final : public TLayoutSink {
public:
  TIniSink(TCustomIniFile& AIni, const String& APrefix) : FIni(AIni), FPrefix(APrefix) {}
  bool Open(const String& AGroup) override {
    FSection = IniSection(FPrefix, AGroup);
    return true;
  }
  void Bool(const char* AName, bool AValue) override { FIni.WriteBool(FSection, AName, AValue); }
  void Int(const char* AName, int32_t AValue) override { FIni.WriteInteger(FSection, AName, AValue); }
  void Str(const char* AName, const String& AValue) override { FIni.WriteString(FSection, AName, AValue); }
  void UserDefine(uint8_t AValue) override { FIni.WriteInteger(FSection, "UserDefine", AValue); }
  bool KeepsGlyphs() const override { return false; }

private:
  TCustomIniFile& FIni;
  String FPrefix, FSection;
};

class TIniSource final : public TLayoutSource {
public:
  TIniSource(TCustomIniFile& AIni, const String& APrefix) : FIni(AIni), FPrefix(APrefix) {
    // The section names are collected once, here, for IndexBound to search; sections added to the
    // ini object later would not be seen.
    FIni.ReadSections(FSections);
  }
  bool Open(const String& AGroup) override {
    FSection = IniSection(FPrefix, AGroup);
    return true;
  }
  bool Bool(const char* AName, bool& AValue) override {
    int32_t v = 0;
    if (!Int(AName, v)) return false;
    AValue = v != 0;
    return true;
  }
  bool Int(const char* AName, int32_t& AValue) override {
    // Read as text, because the integer read of an ini file answers with a default and could not
    // tell a missing or malformed value from a real one. Blank text and text such as "12x" both
    // give false.
    const String text = Trim(FIni.ReadString(FSection, AName, String()));
    int32_t v = 0;
    if (text.empty() || !TryStrToInt(text, v)) return false;
    AValue = v;
    return true;
  }
  bool Str(const char* AName, String& AValue) override {
    // The existence test keeps a stored empty string, which is a valid answer, apart from a
    // missing value.
    if (!FIni.ValueExists(FSection, AName)) return false;
    AValue = FIni.ReadString(FSection, AName, String());
    return true;
  }
  bool UserDefine(uint8_t& AValue) override {
    int32_t v = 0;
    // Rejected before the cast, which would otherwise fold 257 into 1 and pass it off as a valid
    // set.
    if (!Int("UserDefine", v) || v < 0 || v > 255) return false;
    AValue = static_cast<uint8_t>(v);
    return true;
  }
  bool Glyph(TBitmap*) override { return false; }
  int32_t IndexBound(const String& AParent, const String& APrefix) override {
    // The parent ends in a dot in both cases, as the prefix already has one. So a search below
    // "Bar1" does not pick up the sections of "Bar10", and what follows the parent starts with the
    // child's own name.
    const String parent = AParent.empty() ? FPrefix : IniSection(FPrefix, AParent) + ".";
    int32_t bound = 0;
    for (const String& section : FSections)
      if (section.size() > parent.size() && section.compare(0, parent.size(), parent) == 0)
        bound = std::max(bound, IndexOfName(section.substr(parent.size()), APrefix) + 1);
    return bound;
  }
  bool StopsOnMissing() const override { return false; }
  bool KeepsGlyphs() const override { return false; }

private:
  TCustomIniFile& FIni;
  String FPrefix, FSection;
  std::vector<String> FSections;
};

// ---- what is stored ----------------------------------------------------------------------------------------------

// The dock's name behind the names of its owners, as long as each owner has one.
String DockPath(TComponent* ADock) {
  if (!ADock) return String();
  String path = ADock->Name();
  // The walk ends at the first owner without a name, so a dock "Top" owned by "Form1" gives
  // "Form1.Top" if nothing named stands above. FindDockControlByPath gets this string back on
  // loading.
  for (TComponent* owner = ADock->Owner(); owner && !owner->Name().empty(); owner = owner->Owner())
    path = owner->Name() + "." + path;
  return path;
}

// The name is required because it forms the group name "SubItem_" + name. Writer and reader share
// this test, so they pick items by the same rule.
bool IsStoredSubItem(TdxBarItem* AItem) { return AItem && AItem->SubItemLinks() && !AItem->Name().empty(); }

// Decides for writer and reader alike whether usage counts take part. It looks at the style in
// effect at that moment, so counts saved under one style are passed over when loading under
// bmsStandard.
bool UsesRecentData(TdxBarManager* AManager, TdxBarItemLinks* ALinks) {
  if (AManager->GetEffectiveStyle() == bmsStandard) return false;
  // A bar's or popup menu's own switch; a sub-item's links follow the default (on).
  return ALinks->UseRecentItems();
}

uint8_t UserDefineBits(TdxBarUserDefines ASet) { return static_cast<uint8_t>(ASet.ToInt() & kUserDefineMask); }

// Each link gets a group of its own below AGroup, named by its position in the list. The caller
// must have closed AGroup itself, because opening the link's group replaces the current one.
void WriteLinks(TdxBarManager* AManager, TLayoutSink& ASink, const String& AGroup, TdxBarItemLinks* ALinks,
                bool ABarLinks) {
  const bool recent = UsesRecentData(AManager, ALinks);
  for (int32_t i = 0; i < ALinks->Count(); ++i) {
    TdxBarItemLink* link = ALinks->Items(i);
    TdxBarItem* item = link->Item();
    // A link is found again by its item's name, so one without a name cannot be stored. Its index
    // is not reused: if link 1 of 3 is skipped, the groups are ItemLink0 and ItemLink2 and the
    // stored count is still 3.
    if (!item || item->Name().empty()) continue;
    if (!ASink.Open(JoinGroup(AGroup, "ItemLink" + IntToStr(i)))) continue;
    ScopeExit close([&] { ASink.Close(); });
    uint8_t defines = UserDefineBits(link->UserDefine());
    // A store without glyphs must not promise one.
    if (!ASink.KeepsGlyphs()) defines &= static_cast<uint8_t>(~(1u << udGlyph));
    ASink.Str("ItemName", item->Name());
    ASink.Bool("BeginGroup", link->GetBeginGroup());
    // The set is stored before the values it announces, since the reader looks for a caption,
    // glyph, paint style or width only when its bit is set.
    ASink.UserDefine(defines);
    if (defines & (1u << udCaption)) ASink.Str("UserCaption", link->UserCaption());
    if ((defines & (1u << udGlyph)) && link->UserGlyph()) ASink.Glyph(link->UserGlyph());
    if (defines & (1u << udPaintStyle)) ASink.Int("UserPaintStyle", static_cast<int32_t>(link->UserPaintStyle()));
    if (defines & (1u << udWidth)) ASink.Int("UserWidth", link->UserWidth());
    if (ABarLinks) ASink.Bool("Visible", link->Visible());
    if (recent) {
      ASink.Int("UseCount", link->UseCount());
      ASink.Int("RecentIndex", link->GetRecentIndex());
    }
  }
}

// Writes the main values, then each bar followed by its links, then the sub-items. Groups are
// closed before the next one opens, which is why the values sit in inner scopes. If the main group
// does not open, nothing is written at all.
void WriteLayout(TdxBarManager* AManager, TLayoutSink& ASink) {
  if (!ASink.Open(String())) return;
  {
    ScopeExit close([&] { ASink.Close(); });
    if (AManager->GetEffectiveStyle() != bmsStandard) {
      ASink.Bool("MenusShowRecentItemsFirst", AManager->MenusShowRecentItemsFirst());
      ASink.Bool("ShowFullMenusAfterDelay", AManager->ShowFullMenusAfterDelay());
    }
    ASink.Bool("LargeIcons", AManager->LargeIcons());
    ASink.Int("MenuAnimations", static_cast<int32_t>(AManager->MenuAnimations()));
    ASink.Bool("ShowHint", AManager->ShowHint());
    ASink.Bool("ShowShortCutInHint", AManager->ShowShortCutInHint());
    ASink.Int("BarCount", AManager->Bars()->Count());
  }
  for (int32_t i = 0; i < AManager->Bars()->Count(); ++i) {
    TdxBar* bar = AManager->Bars()->Items(i);
    const String group = "Bar" + IntToStr(i);
    if (!ASink.Open(group)) continue;
    {
      ScopeExit close([&] { ASink.Close(); });
      ASink.Str("Caption", bar->Caption());
      // Left out for a bar without a dock; the reader takes a missing path as no dock and does not
      // stop there, even for the registry.
      if (bar->DockedDockControl()) ASink.Str("DockedDockControl", DockPath(bar->DockedDockControl()));
      ASink.Int("DockedDockingStyle", static_cast<int32_t>(bar->DockedDockingStyle()));
      ASink.Int("DockedLeft", bar->DockedLeft());
      ASink.Int("DockedTop", bar->DockedTop());
      ASink.Bool("OneOnRow", bar->OneOnRow());
      ASink.Int("Row", bar->Row());
      ASink.Int("FloatLeft", bar->FloatLeft());
      ASink.Int("FloatTop", bar->FloatTop());
      ASink.Int("FloatClientWidth", bar->FloatClientWidth());
      ASink.Int("FloatClientHeight", bar->FloatClientHeight());
      if (bar->DockControl()) ASink.Str("DockControl", DockPath(bar->DockControl()));
      ASink.Int("DockingStyle", static_cast<int32_t>(bar->DockingStyle()));
      ASink.Bool("Visible", bar->Visible());
      // The count includes links that WriteLinks skips, so it is an upper limit for the indexes
      // and not the number of groups stored.
      ASink.Int("ItemLinkCount", bar->ItemLinks()->Count());
    }
    WriteLinks(AManager, ASink, group, bar->ItemLinks(), true);
  }
  for (int32_t i = 0; i < AManager->GetItemCount(); ++i) {
    TdxBarItem* item = AManager->GetItem(i);
    if (!IsStoredSubItem(item)) continue;
    const String group = "SubItem_" + item->Name();
    if (!ASink.Open(group)) continue;
    {
      ScopeExit close([&] { ASink.Close(); });
      ASink.Int("ItemLinkCount", item->SubItemLinks()->Count());
    }
    WriteLinks(AManager, ASink, group, item->SubItemLinks(), false);
  }
}

// ---- reading -------------------------------------------------------------------------------------------------------

bool InRange(int32_t AValue, int32_t AMin, int32_t AMax) { return AValue >= AMin && AValue <= AMax; }

// The links of a bar or sub-item: the list is rebuilt from the stored links, then takes their pending state.
void ReadLinks(TdxBarManager* AManager, TLayoutSource& ASource, const String& AGroup, TdxBarItemLinks* ALinks,
               bool ABarLinks) {
  int32_t count = 0;
  if (!ASource.Open(AGroup) || !ASource.Int("ItemLinkCount", count)) count = 0;
  ASource.Close();
  // The count is untrusted: a stored 1000000 with ItemLink0 and ItemLink2 as the only groups
  // becomes 3, and a negative one becomes 0. Index 1 is then passed over, because its key does not
  // open or its section has no ItemName.
  count = std::clamp(count, 0, ASource.IndexBound(AGroup, "ItemLink"));
  const bool recent = UsesRecentData(AManager, ALinks);
  // From here the previous links are gone, even if the count is 0. Callers therefore make sure
  // first that the group is really stored.
  ALinks->Clear();
  for (int32_t i = 0; i < count; ++i) {
    if (!ASource.Open(JoinGroup(AGroup, "ItemLink" + IntToStr(i)))) continue;
    ScopeExit close([&] { ASource.Close(); });
    String name;
    if (!ASource.Str("ItemName", name) || name.empty()) continue;
    // The item is looked up before a link is added, so a name the manager no longer knows leaves
    // no empty link behind.
    TdxBarItem* item = AManager->FindItemByName(name);
    if (!item) continue;
    TdxBarItemLink* link = ALinks->Add();
    try {
      link->SetItem(item);
    } catch (const Exception&) {
      // An item that cannot stand here (a sub-item inside its own menu) is dropped like a missing one.
      link->Free();
      continue;
    }
    // From here a failure leaves the link as far as it got.
    try {
      bool beginGroup = false;
      // When this value is missing, the registry reading of the link ends here and the link stays
      // with its item alone; the ini reading goes on with false.
      if (!ASource.Bool("BeginGroup", beginGroup) && ASource.StopsOnMissing()) continue;
      link->SetBeginGroup(beginGroup);
      uint8_t defines = 0;
      if (!ASource.UserDefine(defines) && ASource.StopsOnMissing()) continue;
      // An unknown bit discards the whole set and not just that bit: 0x13 becomes 0, not 0x03,
      // since a damaged byte says nothing reliable about its other bits.
      if (defines & ~kUserDefineMask) defines = 0;
      // Only a store that keeps glyphs can promise one.
      if (!ASource.KeepsGlyphs()) defines &= static_cast<uint8_t>(~(1u << udGlyph));
      link->SetUserDefine(TdxBarUserDefines::FromInt(defines));
      if (defines & (1u << udCaption)) {
        String caption;
        if (ASource.Str("UserCaption", caption)) link->SetUserCaption(caption);
      }
      if (defines & (1u << udGlyph)) {
        // The bitmap belongs to this block and is freed on leaving it, also when loading throws.
        // In that case the outer handler keeps the link but skips its remaining values.
        auto glyph = std::make_unique<TBitmap>();
        if (ASource.Glyph(glyph.get())) link->SetUserGlyph(glyph.get());
      }
      if (defines & (1u << udPaintStyle)) {
        int32_t style = 0;
        if (ASource.Int("UserPaintStyle", style) && InRange(style, 0, static_cast<int32_t>(TdxBarPaintStyle::psCaptionGlyph)))
          link->SetUserPaintStyle(static_cast<TdxBarPaintStyle>(style));
      }
      if (defines & (1u << udWidth)) {
        int32_t width = 100;
        if (ASource.Int("UserWidth", width) && InRange(width, 0, kMaxCoordinate)) link->SetUserWidth(width);
      }
      if (ABarLinks) {
        // A link with no stored visibility counts as visible, for both stores. The value is handed
        // over as pending state and takes effect in ApplyLoadedState.
        bool visible = true;
        ASource.Bool("Visible", visible);
        link->SetLoadedVisible(visible);
      }
      if (recent) {
        int32_t useCount = 0, recentIndex = -1;
        if (ASource.Int("UseCount", useCount) && useCount >= 0) link->SetLoadedUseCount(useCount);
        // -1 is accepted along with the positions 0 to count - 1; with a count of 3, a stored 3 is
        // ignored.
        if (ASource.Int("RecentIndex", recentIndex) && InRange(recentIndex, -1, count - 1))
          link->SetLoadedRecentIndex(recentIndex);
      }
    } catch (const Exception&) {
    }
  }
  ALinks->ApplyLoadedState(ABarLinks);
}

// The bar's values in their stored order; answers false when the registry's reading stopped at a missing one.
bool ReadBarValues(TdxBarManager* AManager, TLayoutSource& ASource, TdxBar* ABar) {
  const bool stops = ASource.StopsOnMissing();
  String caption = ABar->Caption();
  if (!ASource.Str("Caption", caption) && stops) return false;
  ABar->SetCaption(caption);
  String dock;
  ASource.Str("DockedDockControl", dock);
  ABar->SetDockedDockControl(dock.empty() ? nullptr : AManager->FindDockControlByPath(dock));
  // Separates two failures. A missing value returns false for the registry, which ends the bar,
  // and true for an ini file, which keeps the present value. A value out of range returns true
  // without calling ASet: a Row of 5000 leaves the row alone and the reading continues.
  auto readInt = [&](const char* AName, int32_t AMin, int32_t AMax, auto ASet) {
    int32_t v = 0;
    if (!ASource.Int(AName, v)) return !stops;
    if (InRange(v, AMin, AMax)) ASet(v);
    return true;
  };
  if (!readInt("DockedDockingStyle", dsNone, dsBottom,
               [&](int32_t v) { ABar->SetDockedDockingStyle(static_cast<TdxBarDockingStyle>(v)); }))
    return false;
  if (!readInt("DockedLeft", -kMaxCoordinate, kMaxCoordinate, [&](int32_t v) { ABar->SetDockedLeft(v); })) return false;
  if (!readInt("DockedTop", -kMaxCoordinate, kMaxCoordinate, [&](int32_t v) { ABar->SetDockedTop(v); })) return false;
  bool oneOnRow = ABar->OneOnRow();
  if (!ASource.Bool("OneOnRow", oneOnRow) && stops) return false;
  ABar->SetOneOnRow(oneOnRow);
  if (!readInt("Row", 0, kMaxRow, [&](int32_t v) { ABar->SetRow(v); })) return false;
  if (!readInt("FloatLeft", -kMaxCoordinate, kMaxCoordinate, [&](int32_t v) { ABar->SetFloatLeft(v); })) return false;
  if (!readInt("FloatTop", -kMaxCoordinate, kMaxCoordinate, [&](int32_t v) { ABar->SetFloatTop(v); })) return false;
  if (!readInt("FloatClientWidth", 0, kMaxCoordinate, [&](int32_t v) { ABar->SetFloatClientWidth(v); })) return false;
  if (!readInt("FloatClientHeight", 0, kMaxCoordinate, [&](int32_t v) { ABar->SetFloatClientHeight(v); }))
    return false;
  dock.clear();
  ASource.Str("DockControl", dock);
  ABar->SetDockControl(dock.empty() ? nullptr : AManager->FindDockControlByPath(dock));
  if (!readInt("DockingStyle", dsNone, dsBottom,
               [&](int32_t v) { ABar->SetDockingStyle(static_cast<TdxBarDockingStyle>(v)); }))
    return false;
  // An ini bar without this value is treated as hidden. For the registry a missing value makes the
  // bar incomplete, and ReadLayout then shows it.
  bool visible = false;
  if (!ASource.Bool("Visible", visible) && stops) return false;
  // The restoring flag covers just the change of visibility, and the scope guard clears it even if
  // SetVisible throws.
  AManager->Bars()->SetRestoringLayout(true);
  ScopeExit restoring([&] { AManager->Bars()->SetRestoringLayout(false); });
  ABar->SetVisible(visible);
  return true;
}

// Applies a stored layout in the order it was written: main values, bars, sub-items. If the main
// group does not open, the manager is left untouched. An ini source opens regardless, and there a
// missing BarCount is what keeps the bars as they are.
void ReadLayout(TdxBarManager* AManager, TLayoutSource& ASource) {
  if (!ASource.Open(String())) return;
  // The earlier lock state is put back rather than simply cleared, so a caller that already holds
  // the lock keeps it.
  const bool oldLock = AManager->UpdateLock();
  AManager->SetUpdateLock(true);
  ScopeExit unlock([&] { AManager->SetUpdateLock(oldLock); });
  bool b = false;
  int32_t barCount = -1;
  {
    ScopeExit close([&] { ASource.Close(); });
    if (AManager->GetEffectiveStyle() != bmsStandard) {
      if (ASource.Bool("MenusShowRecentItemsFirst", b)) AManager->SetMenusShowRecentItemsFirst(b);
      if (ASource.Bool("ShowFullMenusAfterDelay", b)) AManager->SetShowFullMenusAfterDelay(b);
    }
    if (ASource.Bool("LargeIcons", b)) AManager->SetLargeIcons(b);
    int32_t animations = 0;
    if (ASource.Int("MenuAnimations", animations) && InRange(animations, maNone, maFade))
      AManager->SetMenuAnimations(static_cast<TdxBarMenuAnimations>(animations));
    if (ASource.Bool("ShowHint", b)) AManager->SetShowHint(b);
    if (ASource.Bool("ShowShortCutInHint", b)) AManager->SetShowShortCutInHint(b);
    if (!ASource.Int("BarCount", barCount)) barCount = -1;
  }
  if (barCount >= 0) {
    TdxBars* bars = AManager->Bars();
    // All present bars are hidden first, so a bar with no group in the layout stays hidden; a bar
    // that is read shows itself again through its Visible value. A stored count of 0 therefore
    // hides every bar, while a missing count skips this block.
    for (int32_t i = 0; i < bars->Count(); ++i) bars->Items(i)->SetVisible(false);
    barCount = std::min(barCount, ASource.IndexBound(String(), "Bar"));
    for (int32_t i = 0; i < barCount; ++i) {
      const String group = "Bar" + IntToStr(i);
      if (!ASource.Open(group)) continue;
      // An ini section without a sensible row is no stored bar.
      int32_t row = -1000;
      // An opened registry key is proof enough, but any ini section opens, so a stored Row has to
      // confirm it. The starting value of -1000 fails the test when Row is missing.
      const bool present = ASource.StopsOnMissing() || (ASource.Int("Row", row) && row >= -999);
      ASource.Close();
      if (!present) continue;
      while (bars->Count() <= i) bars->Add();
      TdxBar* bar = bars->Items(i);
      bar->SetRebuildLocked(true);
      ScopeExit unlockBar([&] { bar->SetRebuildLocked(false); });
      bool complete = false;
      try {
        // Links come before the bar's own values. ReadLinks moves the source through other groups,
        // so the bar's group is opened afresh afterwards.
        ReadLinks(AManager, ASource, group, bar->ItemLinks(), true);
        if (ASource.Open(group)) {
          ScopeExit close([&] { ASource.Close(); });
          complete = ReadBarValues(AManager, ASource, bar);
        }
      } catch (const Exception&) {
        complete = false;
      }
      // The bar was hidden above, and a reading that stopped early may not have reached Visible.
      // Showing it keeps a damaged layout from making the bar vanish. The rebuild lock is still
      // held here and ends with this pass of the loop.
      if (!complete) bar->SetVisible(true);
    }
  }
  for (int32_t i = 0; i < AManager->GetItemCount(); ++i) {
    TdxBarItem* item = AManager->GetItem(i);
    if (!IsStoredSubItem(item)) continue;
    const String group = "SubItem_" + item->Name();
    if (!ASource.Open(group)) continue;
    int32_t count = -1;
    // Needed because ReadLinks clears the list: without a stored count the menu keeps its present
    // links, while a stored 0 empties it.
    const bool present = ASource.Int("ItemLinkCount", count) && count >= 0;
    ASource.Close();
    if (present) ReadLinks(AManager, ASource, group, item->SubItemLinks(), false);
  }
}

}  // namespace

// ---- the manager's entries ---------------------------------------------------------------------------------------

void TdxBarManager::SaveToRegistry(const String& APath) {
  const String root = NormalizedRegistryPath(APath);
  if (root.empty()) return;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  try {
    // Creates the root key if needed and ends the save quietly when it cannot be opened, before
    // anything old is deleted.
    if (!reg.OpenKey(root, true)) return;
  } catch (const Exception&) {
    return;
  }
  // The old layout goes first, two levels deep, so that no key of a removed bar stays behind.
  for (const String& key : reg.GetKeyNames()) {
    if (reg.OpenKey(root + "\\" + key, false)) {
      for (const String& sub : reg.GetKeyNames()) reg.DeleteKey(sub);
      // DeleteKey works relative to the open key, so the root must be current again before the
      // emptied key can be deleted from it.
      reg.OpenKey(root, false);
    }
    reg.DeleteKey(key);
  }
  reg.CloseKey();
  TRegistrySink sink(reg, root);
  WriteLayout(this, sink);
}

void TdxBarManager::LoadFromRegistry(const String& APath) {
  // An empty path returns before the registry is touched. A root key that does not exist is not
  // created; ReadLayout finds nothing to open and changes nothing.
  const String root = NormalizedRegistryPath(APath);
  if (root.empty()) return;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  TRegistrySource source(reg, root);
  ReadLayout(this, source);
}

namespace {

// Form name and manager name keep several managers apart in one file. The closing dot matters for
// the prefix comparisons: "Form1.Bars." does not match sections of "Form1.Bars2.". Without an
// owner form the prefix starts with a dot.
String IniPrefix(TdxBarManager* AManager) {
  return (AManager->OwnerForm() ? AManager->OwnerForm()->Name() : String()) + "." + AManager->Name() + ".";
}

}  // namespace

void TdxBarManager::SaveToIniFile(const String& AFileName) {
  if (AFileName.empty()) return;
  const String prefix = IniPrefix(this);
  TMemIniFile ini(AFileName);
  std::vector<String> sections;
  ini.ReadSections(sections);
  // Erases this manager's old sections, so removed bars and links do not return on the next load.
  // Sections with another prefix are kept.
  for (const String& section : sections)
    if (section.compare(0, prefix.size(), prefix) == 0) ini.EraseSection(section);
  TIniSink sink(ini, prefix);
  WriteLayout(this, sink);
  // TMemIniFile holds the changes in memory; without this call nothing would reach the file.
  ini.UpdateFile();
}

void TdxBarManager::LoadFromIniFile(const String& AFileName) {
  if (AFileName.empty()) return;
  TMemIniFile ini(AFileName);
  TIniSource source(ini, IniPrefix(this));
  ReadLayout(this, source);
}

// Takes the usage data back to its designed state after the user confirms. A second copy of the
// form is loaded as designed, and the usage flags are copied link list by link list from its
// manager, found there under the same name. If the copy or its manager is missing, nothing
// changes.
void TdxBarManager::ResetUsageData() {
  const String title = Application ? Application->Title() : String();
  const String text = TranslateString(sdxBarConfirmResetUsageData);
  // No is the default button, so pressing Enter by habit does not discard the usage data.
  if (MessageBox(nullptr, text.c_str(), title.c_str(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) return;
  const bool oldLock = UpdateLock();
  SetUpdateLock(true);
  ScopeExit unlock([&] { SetUpdateLock(oldLock); });
  // Declared after the unlock guard, so the copy is freed first, while updates are still locked.
  FreeingPtr<TCustomForm> copy(LoadDesignCopy());
  auto* copyManager = copy ? dynamic_cast<TdxBarManager*>(copy->FindComponent(Name())) : nullptr;
  if (!copyManager) return;
  for (int32_t i = 0; i < GetItemCount(); ++i) {
    TdxBarItem* item = GetItem(i);
    if (!item->SubItemLinks() || item->Name().empty()) continue;
    // Sub-items are matched by name, so their order in the two managers does not matter; one
    // without a counterpart in the copy keeps its data.
    TdxBarItem* twin = copyManager->FindItemByName(item->Name());
    if (twin && twin->SubItemLinks()) item->SubItemLinks()->CopyUsageFlags(twin->SubItemLinks());
  }
  // Bars are matched by position and the loop stops at the shorter list: with five bars here and
  // three in the copy, the last two keep their usage data.
  for (int32_t i = 0; i < Bars()->Count() && i < copyManager->Bars()->Count(); ++i)
    Bars()->Items(i)->ItemLinks()->CopyUsageFlags(copyManager->Bars()->Items(i)->ItemLinks());
}
