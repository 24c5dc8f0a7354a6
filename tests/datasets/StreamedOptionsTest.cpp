#include <gtest/gtest.h>

#include "datasets/pZAZDataSet.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/TypInfo.h"

namespace {

struct Freer {
  TObject* Object;
  ~Freer() { Object->Free(); }
};

bool Has(const String& text, const String& line) { return text.find(line) != String::npos; }

TEST(StreamedOptions, DefaultsWriteNothingAndChangesWriteTheirMember) {
  auto* ds = New<TpZAZDataSet>(nullptr);
  Freer f{ds};
  ds->SetName("qProjects");
  String text = ComponentToText(ds);
  for (const char* name : {"oTrimCharFields", "poUseBooleanField", "oKeepSorting", "BufferChunks", "ObjectView"})
    EXPECT_FALSE(Has(text, name)) << text;

  TpZAZDsOptions options = ds->Options();
  options.Exclude(poTrimCharFields);
  options.Include(poKeepSorting);
  ds->SetOptions(options);
  TpPrepareOptions prepare = ds->PrepareOptions();
  prepare.Exclude(psSetEmptyStrToNull);
  prepare.Include(psSQLINT64ToBCD);
  ds->SetPrepareOptions(prepare);
  ds->SetDetailConditions(TDetailConditions{dcForceOpen});
  text = ComponentToText(ds);
  EXPECT_TRUE(Has(text, "oTrimCharFields = False")) << text;
  EXPECT_TRUE(Has(text, "oKeepSorting = True")) << text;
  EXPECT_TRUE(Has(text, "poEmptyStrToNull = False")) << text;
  EXPECT_TRUE(Has(text, "poSQLINT64ToBCD = True")) << text;
  EXPECT_TRUE(Has(text, "dcForceOpen = True")) << text;
  EXPECT_FALSE(Has(text, "oRefreshAfterPost")) << text;
}

TEST(StreamedOptions, ReadingAppliesMembersAndOlderEntries) {
  auto* ds = New<TpZAZDataSet>(nullptr);
  Freer f{ds};
  ReadComponentFromText(
      "object qBackups: TpZAZDataSet\n"
      "  BufferChunks = 50\n"
      "  poUseBooleanField = False\n"
      "  oFetchAll = True\n"
      "  oStartTransaction = False\n"
      "  WaitEndMasterScroll = True\n"
      "  ObjectView = True\n"
      "end\n",
      ds);
  EXPECT_EQ(ds->BufferChunks(), 50);
  EXPECT_FALSE(ds->PrepareOptions().Contains(psUseBooleanField));
  EXPECT_TRUE(ds->PrepareOptions().Contains(psGetOrderInfo));
  EXPECT_TRUE(ds->Options().Contains(poFetchAll));
  EXPECT_FALSE(ds->Options().Contains(poStartTransaction));
  EXPECT_TRUE(ds->Options().Contains(poTrimCharFields));
  EXPECT_TRUE(ds->DetailConditions().Contains(dcWaitEndMasterScroll));
}

}  // namespace

namespace {

// The three option sets are published, so a form or the property filer can name them, yet never written as
// sets: only their members travel, as the Boolean entries above.
TEST(StreamedOptions, TheSetsArePublishedButNeverStoredAsSets) {
  auto* ds = New<TpZAZDataSet>(nullptr);
  Freer f{ds};
  ds->SetName("qSets");
  ds->SetOptions(TpZAZDsOptions{poKeepSorting, poFetchAll});
  ds->SetDetailConditions(TDetailConditions{dcForceOpen});
  for (const char* name : {"Options", "PrepareOptions", "DetailConditions"}) {
    const TPropInfo* info = GetPropInfo(ds, name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->Kind(), tkSet) << name;
    EXPECT_FALSE(IsStoredProp(ds, info)) << name;
  }
  const String text = ComponentToText(ds);
  for (const char* entry : {"Options =", "PrepareOptions =", "DetailConditions ="})
    EXPECT_FALSE(Has(text, entry)) << entry << "\n" << text;
  EXPECT_TRUE(Has(text, "oKeepSorting = True")) << text;
  // Through the run-time type information the sets read and write as sets.
  EXPECT_EQ(GetSetProp(ds, "Options", true), "[poKeepSorting,poFetchAll]");
  SetSetProp(ds, "DetailConditions", "[dcIgnoreMasterClose]");
  EXPECT_EQ(ds->DetailConditions(), TDetailConditions{dcIgnoreMasterClose});
}

// Written against an ancestor, a member is written when its bit differs from the ancestor's, whatever the
// default: equal sets write nothing, and a default-on member cleared in the ancestor and set again here is
// written as True.
TEST(StreamedOptions, AnInheritedDataSetWritesTheMembersThatDifferFromItsAncestor) {
  auto* ancestor = New<TpZAZDataSet>(nullptr);
  Freer fa{ancestor};
  ancestor->SetName("qInherited");
  auto* ds = New<TpZAZDataSet>(nullptr);
  Freer fd{ds};
  ds->SetName("qInherited");
  for (TpZAZDataSet* d : {ancestor, ds}) {
    TpZAZDsOptions options = d->Options();
    options.Exclude(poTrimCharFields);
    options.Include(poKeepSorting);
    d->SetOptions(options);
  }
  auto written = [&] {
    TStringStream s;
    {
      TWriter writer(&s, 4096);
      writer.WriteDescendent(ds, ancestor);
    }
    return ObjectBinaryToText(s.DataString());
  };
  String text = written();
  for (const char* name : {"oTrimCharFields", "oKeepSorting", "poUseBooleanField"})
    EXPECT_FALSE(Has(text, name)) << name << "\n" << text;

  TpZAZDsOptions options = ds->Options();
  options.Include(poTrimCharFields);  // the default, but not the ancestor's
  options.Exclude(poKeepSorting);
  ds->SetOptions(options);
  text = written();
  EXPECT_TRUE(Has(text, "oTrimCharFields = True")) << text;
  EXPECT_TRUE(Has(text, "oKeepSorting = False")) << text;
  EXPECT_FALSE(Has(text, "oRefreshAfterPost")) << text;
}

// A dataset being designed starts a read from the sets' defaults, so that the entries read apply the
// stored differences to the defaults rather than to whatever the dataset held.
TEST(StreamedOptions, ADesignedDataSetReadsTheDifferencesOverTheDefaults) {
  auto* ds = New<TpZAZDataSet>(nullptr);
  Freer f{ds};
  ds->SetOptions(TpZAZDsOptions{poKeepSorting});
  ds->SetPrepareOptions(TpPrepareOptions{psAskRecordCount});
  ds->SetDesigning(true);
  ReadComponentFromText(
      "object qDesigned: TpZAZDataSet\n"
      "  oFetchAll = True\n"
      "end\n",
      ds);
  TpZAZDsOptions expected{poTrimCharFields, poRefreshAfterPost, poStartTransaction, poAutoFormatFields, poFetchAll};
  EXPECT_EQ(ds->Options(), expected);
  EXPECT_EQ(ds->PrepareOptions(),
            (TpPrepareOptions{pfImportDefaultValues, psUseBooleanField, psGetOrderInfo, psSetEmptyStrToNull}));
  EXPECT_EQ(ds->DetailConditions(), TDetailConditions());
}

}  // namespace
