// What code above the framework asks about a dataset's kind: the query class-name test and the detail
// parameters a dataset offers for re-querying.
#include <gtest/gtest.h>

#include "ArrayDataSet.h"
#include "db/DBDataSetKinds.h"

namespace {

// Adds nothing to its base but a class name, so the name alone must make it a query.
class TArrayQuery : public TArrayDataSet {
  RTL_CLASS(TArrayQuery, TArrayDataSet)
public:
  using TArrayDataSet::TArrayDataSet;
};
RTL_DEFINE_CLASS(TArrayQuery)

class TLowerquerySet : public TArrayDataSet {
  // The lower-case word sits in the middle of the name, so neither an exact-case test nor a suffix
  // test would pass.
  RTL_CLASS(TLowerquerySet, TArrayDataSet)
public:
  using TArrayDataSet::TArrayDataSet;
};
RTL_DEFINE_CLASS(TLowerquerySet)

// A dataset that is re-queried through parameters.
class TParamArrayDataSet : public TArrayDataSet {
  RTL_CLASS(TParamArrayDataSet, TArrayDataSet)
public:
  using TArrayDataSet::TArrayDataSet;
  // The dataset owns its parameters; GetDetailParams only lends them.
  ~TParamArrayDataSet() override { delete FParams; }
  TParams* GetDetailParams() const override { return FParams; }
  TParams* FParams = new TParams();
};
RTL_DEFINE_CLASS(TParamArrayDataSet)

TEST(DataSetKinds, QueryClassesAreKnownByTheirNameInAnyCase) {
  // The nullptr row requires a missing class to count as no query instead of failing.
  const struct {
    TClass cls;
    bool query;
  } cases[] = {
      {TArrayDataSet::StaticClass(), false},
      {TArrayQuery::StaticClass(), true},
      {TLowerquerySet::StaticClass(), true},
      {TDataSet::StaticClass(), false},
      {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsQueryDataSetClass(c.cls), c.query) << (c.cls ? c.cls->ClassName() : "nil");
  // Created without an owner, so it has to be freed by hand.
  auto* q = New<TArrayQuery>(static_cast<TComponent*>(nullptr));
  EXPECT_TRUE(IsQueryDataSet(q));
  EXPECT_FALSE(IsQueryDataSet(nullptr));
  q->Free();
}

// A plain dataset and a null one both yield nullptr.
TEST(DataSetKinds, DetailParamsComeFromTheVirtualAccessor) {
  auto* plain = New<TArrayDataSet>(static_cast<TComponent*>(nullptr));
  auto* withParams = New<TParamArrayDataSet>(static_cast<TComponent*>(nullptr));
  withParams->FParams->CreateParam(ftInteger, "ID", ptInput);
  EXPECT_EQ(DataSetDetailParams(plain), nullptr);
  EXPECT_EQ(DataSetDetailParams(nullptr), nullptr);
  // Compares pointers, so the caller must get the dataset's own list, not a copy. ASSERT stops the
  // test before the result is dereferenced below.
  ASSERT_EQ(DataSetDetailParams(withParams), withParams->FParams);
  withParams->FParams->SetParamValues("ID", 7);
  EXPECT_EQ(DataSetDetailParams(withParams)->ParamValues("ID").AsInteger(), 7);
  withParams->Free();
  plain->Free();
}

}  // namespace
