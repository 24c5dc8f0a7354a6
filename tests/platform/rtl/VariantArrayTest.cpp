/*
 * Checks variant arrays from creation to failure: bounds, element access, resizing, copying and
 * the exact error texts. Bounds are passed as a flat list of low and high pairs, one pair per
 * dimension, and elements are addressed by a list with one index per dimension. The tests fill an
 * array with values computed from the indexes and read them back, so an element stored at the
 * wrong place shows up as a wrong number. Failures are checked by exception type, and mostly by
 * message too.
 */
#include <gtest/gtest.h>

#include <functional>

#include "rtl/FormatSettings.h"
#include "rtl/Variants.h"

namespace {

// Runs f and passes only if it throws E with exactly this text. An exception of an unrelated type
// is not caught here and fails the test on its own.
template <class E>
void ExpectThrowText(const std::function<void()>& f, const char* text) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << text;
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), text);
  }
}

TEST(VariantArray, TwoDimensionsWithArbitraryBounds) {
  // The first dimension runs from -2 to 3 and the second from 10 to 12, which makes 6 by 3, or 18
  // elements.
  Variant a = VarArrayCreate({-2, 3, 10, 12}, varInteger);
  EXPECT_EQ(VarType(a), varArray | varInteger);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 2);
  EXPECT_EQ(VarArrayLowBound(a, 1), -2);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarArrayLowBound(a, 2), 10);
  EXPECT_EQ(VarArrayHighBound(a, 2), 12);
  // Fresh elements of a typed array hold that type's zero.
  Variant e = VarArrayGet(a, {0, 11});
  EXPECT_EQ(VarType(e), varInteger);
  EXPECT_EQ(e.AsInteger(), 0);

  // The value i * 100 + j differs for each index pair, from -190 at {-2, 10} to 312 at {3, 12}, so
  // two pairs sharing one element would be noticed.
  for (int i = -2; i <= 3; ++i)
    for (int j = 10; j <= 12; ++j) VarArrayPut(a, Variant(i * 100 + j), {i, j});
  for (int i = -2; i <= 3; ++i)
    for (int j = 10; j <= 12; ++j) EXPECT_EQ(VarArrayGet(a, {i, j}).AsInteger(), i * 100 + j);

  // Values are converted to the element type on the way in.
  VarArrayPut(a, Variant("42"), {3, 12});
  EXPECT_EQ(VarType(VarArrayGet(a, {3, 12})), varInteger);
  EXPECT_EQ(VarArrayGet(a, {3, 12}).AsInteger(), 42);
  EXPECT_THROW(VarArrayPut(a, Variant("x"), {3, 12}), EVariantTypeCastError);
}

TEST(VariantArray, IndexAndBoundErrorsCarryThePlatformTexts) {
  Variant a = VarArrayCreate({-2, 3, 10, 12}, varVariant);
  const char* bounds = "Variant or safe array index out of bounds";
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayGet(a, {-3, 10}); }, bounds);
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayGet(a, {0, 13}); }, bounds);
  // One index for a two-dimensional array counts as a bad index, just like one out of range.
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayGet(a, {0}); }, bounds);
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayPut(a, Variant(1), {4, 10}); }, bounds);
  // Dimensions are numbered from 1, so 3 is past the last one here.
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayLowBound(a, 3); }, bounds);
  // A variant that is not an array gives a different error from an array asked for a missing
  // dimension.
  ExpectThrowText<EVariantInvalidArgError>([&] { VarArrayLowBound(Variant(1), 1); }, "Invalid argument");
  ExpectThrowText<EVariantArrayCreateError>([&] { VarArrayCreate({5, 3}, varInteger); },
                                            "Error creating variant or safe array");
  ExpectThrowText<EVariantArrayCreateError>([&] { VarArrayCreate({0, 1}, varNull); },
                                            "Error creating variant or safe array");
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}

TEST(VariantArray, SixtyFourDimensionsAtMostAndEmptyRanges) {
  // Two bounds per dimension: 128 zeros describe 64 dimensions of one element each, and 130 would
  // describe 65.
  std::vector<int32_t> b64(128, 0);
  Variant a = VarArrayCreate(b64, varByte);
  EXPECT_EQ(VarArrayDimCount(a), 64);
  std::vector<int32_t> b65(130, 0);
  EXPECT_THROW(VarArrayCreate(b65, varByte), EVariantArrayCreateError);
  // A high bound one below the low bound makes an empty dimension; going lower still, as {5, 3}
  // does in the test above, is refused.
  Variant empty = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
}

// Dimensions at either end of the integer range: the bounds come back as created, every element is reached,
// positions past the high bound are refused as indexes are, and counts the array cannot hold are refused.
TEST(VariantArray, BoundsAtTheEndsOfTheIntegerRange) {
  const char* bounds = "Variant or safe array index out of bounds";
  Variant top = VarArrayCreate({INT32_MAX - 2, INT32_MAX, INT32_MIN, INT32_MIN + 1}, varInteger);
  EXPECT_EQ(VarArrayLowBound(top, 1), INT32_MAX - 2);
  EXPECT_EQ(VarArrayHighBound(top, 1), INT32_MAX);
  EXPECT_EQ(VarArrayLowBound(top, 2), INT32_MIN);
  EXPECT_EQ(VarArrayHighBound(top, 2), INT32_MIN + 1);
  int32_t n = 0;
  // The counters are 64-bit because the first dimension ends at INT32_MAX; a 32-bit counter would
  // overflow on the last increment instead of ending the loop.
  for (int64_t i = VarArrayLowBound(top, 1); i <= VarArrayHighBound(top, 1); ++i)
    for (int64_t j = VarArrayLowBound(top, 2); j <= VarArrayHighBound(top, 2); ++j)
      VarArrayPut(top, ++n, {static_cast<int32_t>(i), static_cast<int32_t>(j)});
  EXPECT_EQ(n, 6);
  EXPECT_EQ(VarArrayGet(top, {INT32_MAX, INT32_MIN + 1}).AsInteger(), 6);
  // VarArrayIndexAt turns a position counted from 0 into an index by adding the low bound:
  // position 2 gives INT32_MAX - 2 + 2. The valid positions here are 0 to 2, so 3 is refused
  // below.
  EXPECT_EQ(VarArrayIndexAt(top, 1, 0), INT32_MAX - 2);
  EXPECT_EQ(VarArrayIndexAt(top, 1, 2), INT32_MAX);
  EXPECT_EQ(VarArrayIndexAt(top, 2, 1), INT32_MIN + 1);
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayIndexAt(top, 1, 3); }, bounds);
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayIndexAt(top, 2, -1); }, bounds);
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayIndexAt(top, 3, 0); }, bounds);
  Variant one = VarArrayCreate({INT32_MAX, INT32_MAX}, varVariant);
  EXPECT_EQ(VarArrayHighBound(one, 1), INT32_MAX);
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayIndexAt(one, 1, 1); }, bounds);
  // The last dimension grows up to the top of the range and no further than the array holds.
  VarArrayRedim(one, INT32_MAX);
  Variant grown = VarArrayCreate({INT32_MAX - 10, INT32_MAX - 5}, varByte);
  // Grows the dimension from 6 to 11 elements, with the low bound staying where it was.
  VarArrayRedim(grown, INT32_MAX);
  EXPECT_EQ(VarArrayHighBound(grown, 1), INT32_MAX);
  EXPECT_EQ(VarArrayLowBound(grown, 1), INT32_MAX - 10);
  const char* create = "Error creating variant or safe array";
  // This range spans 2^32 elements, more than a 32-bit count can express.
  ExpectThrowText<EVariantArrayCreateError>([&] { VarArrayCreate({INT32_MIN, INT32_MAX}, varByte); }, create);
  // Both bounds are inclusive, so 0 to VarArrayMaxElements asks for one element more than the
  // limit.
  ExpectThrowText<EVariantArrayCreateError>(
      [&] { VarArrayCreate({0, static_cast<int32_t>(VarArrayMaxElements)}, varByte); }, create);
  // A high bound far below the low bound is reported by Redim as a bad index, not as a creation
  // error.
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayRedim(grown, INT32_MIN); }, bounds);
}

TEST(VariantArray, VarArrayOfKeepsElementTypesAndCopiesByValue) {
  Variant a = VarArrayOf({1, "two", 3.5, Null()});
  EXPECT_EQ(VarType(a), varArray | varVariant);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarType(a[0]), varInteger);
  EXPECT_EQ(VarType(a[1]), varString);
  EXPECT_EQ(VarType(a[2]), varDouble);
  EXPECT_TRUE(VarIsNull(a[3]));

  // The copy has elements of its own: writing to b[1] must leave a[1] as "two".
  Variant b = a;
  b[1] = Variant("changed");
  EXPECT_EQ(VarToStr(a[1]), "two");
  EXPECT_EQ(VarToStr(b[1]), "changed");
  // Both sides are elements of the same array; the assignment carries the value and its type, so
  // the integer 1 becomes the double 3.5.
  b[0] = b[2];
  EXPECT_EQ(VarType(b[0]), varDouble);

  Variant nested = VarArrayOf({a, 5});
  EXPECT_TRUE(VarIsArray(nested[0]));
  EXPECT_EQ(VarToStr(VarArrayGet(nested[0], {1})), "two");

  Variant moved = std::move(b);
  EXPECT_EQ(VarToStr(moved[1]), "changed");
  // Moving from a variant leaves it empty, and the test relies on that state.
  EXPECT_TRUE(VarIsEmpty(b));
}

TEST(VariantArray, RedimChangesTheLastDimensionAndKeepsElements) {
  Variant a = VarArrayCreate({1, 2, 0, 1}, varInteger);
  for (int i = 1; i <= 2; ++i)
    for (int j = 0; j <= 1; ++j) VarArrayPut(a, Variant(i * 10 + j), {i, j});
  // Only the high bound of the last dimension is passed, so 2 by 2 becomes 2 by 4; old elements
  // keep their indexes and new ones read as 0.
  VarArrayRedim(a, 3);
  EXPECT_EQ(VarArrayHighBound(a, 2), 3);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 0; j <= 1; ++j) EXPECT_EQ(VarArrayGet(a, {i, j}).AsInteger(), i * 10 + j);
    EXPECT_EQ(VarArrayGet(a, {i, 3}).AsInteger(), 0);
  }
  // Shrinks the second dimension to the single index 0, so {2, 0} keeps its 20 while {2, 1} is out
  // of bounds.
  VarArrayRedim(a, 0);
  EXPECT_EQ(VarArrayGet(a, {2, 0}).AsInteger(), 20);
  EXPECT_THROW(VarArrayGet(a, {2, 1}), EVariantBadIndexError);
}

TEST(VariantArray, ArraysDoNotCompareOrConvert) {
  Variant a = VarArrayOf({1});
  // Even comparing an array with itself throws, so there is no shortcut for identical operands.
  ExpectThrowText<EVariantInvalidOpError>([&] { (void)(a == a); }, "Invalid variant operation");
  EXPECT_THROW(a + Variant(1), EVariantInvalidOpError);
  ExpectThrowText<EVariantTypeCastError>([&] { VarToStr(a); },
                                         "Could not convert variant of type (Array Variant) into type (String)");
}

}  // namespace
