/*
 * Checks the variant helpers in three groups: the stream format, the three-way comparison with its
 * type tests, and the small array builders. The stream tests go through Written, which encodes a
 * variant into a fresh memory stream, and ReadFrom, which decodes bytes from one, so exact bytes
 * can be compared in either direction. Damaged and randomly mutated bytes are then fed to the same
 * reader, and a read error is the only failure accepted. No test shares state with another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "rtl/SysUtils.h"
#include "ui/base/cxVariants.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes are copied out of the stream's memory because the stream is local and goes when the
// function returns.
Bytes Written(const Variant& v) {
  TMemoryStream s;
  StreamWriteVariant(&s, v);
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return Bytes(p, p + s.Size());
}

// Decodes one variant from the start of the bytes. Bytes left over after it are not looked at, so
// a case that must consume its whole input has to check that itself.
Variant ReadFrom(const Bytes& bytes) {
  TMemoryStream s;
  // An empty vector may have a null data pointer, so nothing is written for it and the reader
  // meets a stream of size 0.
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Writing leaves the position behind the last byte; without the rewind every read would start at
  // the end.
  s.SetPosition(0);
  return StreamReadVariant(&s);
}

struct TEncodingCase {
  const char* Name;
  Variant Value;
  Bytes Expected;
};

TEST(cxVariantsStream, TaggedEncodingBytes) {
  // An integer takes the narrowest signed form that holds it, low byte first: 100 fits 8 bits,
  // -200 is 0xFF38 and goes out as 38 FF, and an unsigned byte of 200 is above 127 and needs 16. A
  // list is its tag, a count that is itself a tagged integer (02 02), then the tagged items.
  // Currency 1.5 is the scaled 15000, or 0x3A98. The wide string's count is in characters, so one
  // character is followed by two bytes.
  const TEncodingCase cases[] = {
      {"100", Variant(int32_t(100)), {0x02, 0x64}},
      {"-200", Variant(int32_t(-200)), {0x03, 0x38, 0xFF}},
      {"65536", Variant(int32_t(65536)), {0x04, 0x00, 0x00, 0x01, 0x00}},
      {"byte 200 needs 16 bits", Variant(uint8_t(200)), {0x03, 0xC8, 0x00}},
      {"[1, \"a\"]", VarArrayOf({Variant(int32_t(1)), Variant("a")}), {0x01, 0x02, 0x02, 0x02, 0x01, 0x06, 0x01, 0x61}},
      {"Null", Null(), {0x00}},
      {"Empty", Unassigned(), {0x0D}},
      {"True", Variant(true), {0x09}},
      {"False", Variant(false), {0x08}},
      {"currency 1.5", Variant(Currency::FromScaled(15000)), {0x10, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}},
      {"single 1", Variant(1.0f), {0x0F, 0x00, 0x00, 0x80, 0x3F}},
      {"extended 1", Variant(1.0), {0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {"wide \"я\"", Variant(WideString(u"я")), {0x12, 0x01, 0, 0, 0, 0x4F, 0x04}},
      {"word travels as text", Variant(uint16_t(7)), {0x06, 0x01, '7'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.Value), c.Expected) << c.Name;
}

TEST(cxVariantsStream, StringLengthPicksShortOrLongTag) {
  // 255 is the largest length that fits the one-byte field of the short form. At 300, which is
  // 0x012C, the header grows from two bytes to five: the long tag and the length as 2C 01 00 00.
  Bytes b255 = Written(Variant(String(255, 'x')));
  ASSERT_EQ(b255.size(), 2u + 255);
  EXPECT_EQ(b255[0], 0x06);
  EXPECT_EQ(b255[1], 0xFF);
  Bytes b300 = Written(Variant(String(300, 'x')));
  ASSERT_EQ(b300.size(), 5u + 300);
  EXPECT_EQ(Bytes(b300.begin(), b300.begin() + 5), (Bytes{0x0C, 0x2C, 0x01, 0x00, 0x00}));
}

TEST(cxVariantsStream, ReadsBackWithThePartsTypes) {
  struct TCase {
    const char* Name;
    Variant Value;
    TVarType Type;
  };
  // The type read back is that of the encoding, not of the source. The integer 5 and the byte 3
  // both return as varShortInt, and an int64 returns as a string, so a caller that needs the first
  // type has to convert.
  const TCase cases[] = {
      {"integer 5", Variant(int32_t(5)), varShortInt},
      {"integer 1000", Variant(int32_t(1000)), varSmallint},
      {"integer 100000", Variant(int32_t(100000)), varInteger},
      {"byte", Variant(uint8_t(3)), varShortInt},
      {"double", Variant(2.5), varDouble},
      {"single", Variant(2.5f), varSingle},
      {"currency", Variant(Currency::FromScaled(-12345)), varCurrency},
      {"date", VarFromDateTime(45000.25), varDate},
      {"wide", Variant(WideString(u"при")), varOleStr},
      {"long string", Variant(String(1000, 'q')), varString},
      {"int64 as text", Variant(int64_t(1) << 40), varString},
      {"Null", Null(), varNull},
      {"Empty", Unassigned(), varEmpty},
  };
  for (const auto& c : cases) {
    Variant back = ReadFrom(Written(c.Value));
    EXPECT_EQ(VarType(back), c.Type) << c.Name;
    // For Null only the type is compared, as it has no text to set against the original's; all the
    // other values must also give the same text.
    if (!VarIsNull(c.Value)) {
      EXPECT_EQ(VarToStr(back), VarToStr(c.Value)) << c.Name;
    }
  }
}

TEST(cxVariantsStream, ListReadsBackAsZeroBasedVariantArray) {
  // These are the bytes that TaggedEncodingBytes expects for the list of 1 and "a", so the two
  // tests together close the circle.
  Variant back = ReadFrom({0x01, 0x02, 0x02, 0x02, 0x01, 0x06, 0x01, 0x61});
  ASSERT_TRUE(VarIsArray(back));
  EXPECT_EQ(VarArrayElementType(back), varVariant);
  EXPECT_EQ(VarArrayLowBound(back, 1), 0);
  EXPECT_EQ(VarArrayHighBound(back, 1), 1);
  EXPECT_EQ(VarType(back[0]), varShortInt);
  EXPECT_EQ(back[0].Value().AsInteger(), 1);
  EXPECT_EQ(back[1].Value().AsString(), "a");
  // A count of 0 still yields an array and not Null or Empty; its high bound of -1 lies one below
  // the zero base.
  Variant empty = ReadFrom({0x01, 0x02, 0x00});
  ASSERT_TRUE(VarIsArray(empty));
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
}

TEST(cxVariantsStream, MultiDimensionalArrayIsAWriteError) {
  // The bounds come in pairs, so this is a 2 by 2 grid with both dimensions running from 0 to 1.
  // The list format holds a single count and has no place for a second dimension.
  Variant grid = VarArrayCreate({0, 1, 0, 1}, varVariant);
  TMemoryStream s;
  try {
    StreamWriteVariant(&s, grid);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Ошибка записи в поток");
  }
}

// Each damaged stream fails with a read error, long before it could allocate what its counts claim.
TEST(cxVariantsStream, DamagedStreamsRaiseReadError) {
  // Builds 2000 lists of one item each, one inside the other, with a Null at the centre. All the
  // counts are true and no byte is lacking, so the depth alone is what the reader has to refuse.
  Bytes deep;
  for (int i = 0; i < 2000; ++i) deep.insert(deep.end(), {0x01, 0x02, 0x01});
  deep.push_back(0x00);
  struct TCase {
    const char* Name;
    Bytes Data;
    const char* Message;  // nullptr: any read error
  };
  // The message is fixed where the content itself is refused: an unknown tag, a negative length, a
  // count that is text (even the text "1"), or too deep a nesting. Where the bytes merely run out,
  // the error may come from the stream itself, so its wording is left open.
  const TCase cases[] = {
      {"empty stream", {}, nullptr},
      {"unknown tag 7", {0x07}, "Ошибка чтения из потока"},
      {"unknown tag 19", {0x13}, "Ошибка чтения из потока"},
      {"truncated 32-bit integer", {0x04, 0x01, 0x02}, nullptr},
      {"truncated extended", {0x05, 0, 0, 0, 0}, nullptr},
      {"list count of 2^31-1 with nothing after", {0x01, 0x04, 0xFF, 0xFF, 0xFF, 0x7F}, nullptr},
      {"negative list count", {0x01, 0x02, 0xFF}, "Ошибка чтения из потока"},
      {"list count that is no integer", {0x01, 0x06, 0x01, 0x31}, "Ошибка чтения из потока"},
      {"list shorter than its count", {0x01, 0x02, 0x03, 0x00, 0x00}, nullptr},
      {"long string of 2 GB", {0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, nullptr},
      {"negative long string", {0x0C, 0x00, 0x00, 0x00, 0x80}, "Ошибка чтения из потока"},
      {"short string past the end", {0x06, 0x05, 'a', 'b'}, nullptr},
      {"wide string of 2^30 characters", {0x12, 0x00, 0x00, 0x00, 0x40, 0x41, 0x00}, nullptr},
      {"wide string with an odd byte", {0x12, 0x01, 0x00, 0x00, 0x00, 0x41}, nullptr},
      {"lists nested 2000 deep", deep, "Ошибка чтения из потока"},
  };
  for (const auto& c : cases) {
    try {
      ReadFrom(c.Data);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EReadError& e) {
      if (c.Message) {
        EXPECT_EQ(e.Message(), c.Message) << c.Name;
      }
    }
  }
}

TEST(cxVariantsStream, PlainLayouts) {
  // These plain forms carry no tag, so the reads below have to follow in the order of the writes.
  TMemoryStream s;
  StreamWriteAnsiString(&s, "ab");
  StreamWriteWideString(&s, u"я");
  StreamWriteBoolean(&s, true);
  StreamWriteSmallInt(&s, -2);
  StreamWriteInt64(&s, 0x0102030405060708);
  StreamWriteCurrency(&s, Currency::FromScaled(1));
  StreamWriteExtended(&s, -2.0L);
  // String lengths take four bytes here even for short texts. The last ten bytes are the extended
  // -2: the mantissa with its top bit set, then 0xC000, which is the sign bit together with
  // exponent 0x4000.
  const Bytes expected = {2, 0, 0, 0, 'a', 'b', 1, 0, 0, 0, 0x4F, 0x04, 1, 0xFE, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1,
                          1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0};
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  ASSERT_EQ(Bytes(p, p + s.Size()), expected);
  s.SetPosition(0);
  EXPECT_EQ(StreamReadAnsiString(&s), "ab");
  WideString w;
  StreamReadWideString(&s, w);
  EXPECT_EQ(w, u"я");
  EXPECT_TRUE(StreamReadBoolean(&s));
  // The small integer -2 is read back through the unsigned reader, so the same two bytes FE FF
  // give 0xFFFE.
  EXPECT_EQ(StreamReadWord(&s), 0xFFFE);
  EXPECT_EQ(StreamReadInt64(&s), 0x0102030405060708);
  EXPECT_EQ(StreamReadCurrency(&s).Value, 1);
  EXPECT_EQ(StreamReadExtended(&s), -2.0L);
  // All the bytes are used up by now, which also shows that no earlier read took too few.
  EXPECT_THROW(StreamReadByte(&s), EReadError);
}

TEST(cxVariantsStream, PlainStringLengthsAreCheckedBeforeAllocating) {
  // The lengths are 2^31-1, -2^31, and 3 with a single byte behind it. Read as a wide string, the
  // last one would need six bytes.
  const Bytes cases[] = {{0xFF, 0xFF, 0xFF, 0x7F}, {0x00, 0x00, 0x00, 0x80}, {0x03, 0x00, 0x00, 0x00, 'a'}};
  for (const Bytes& data : cases) {
    TMemoryStream s;
    s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    s.SetPosition(0);
    EXPECT_THROW(StreamReadAnsiString(&s), EReadError);
    // The failed read may have moved the position, so the second reader starts again from the
    // length.
    s.SetPosition(0);
    EXPECT_THROW(StreamReadWideString(&s), EReadError);
  }
}

TEST(cxVariantsStream, ReaderAndWriterWrapAMemoryStream) {
  TMemoryStream s;
  // The writer is still alive when the reader starts, so its output has to reach the stream at
  // once and not when the writer is destroyed.
  TcxWriter writer(&s);
  writer.WriteInteger(-5);
  writer.WriteAnsiString("абв");
  s.SetPosition(0);
  TcxReader reader(&s);
  EXPECT_EQ(reader.ReadInteger(), -5);
  EXPECT_EQ(reader.ReadAnsiString(), "абв");
}

// Thousands of mutated encodings: each read either gives a value or raises a read error, within the
// memory its input can justify (the sanitizers report anything else).
TEST(cxVariantsStream, MutatedStreamsFailCleanly) {
  const Variant seeds[] = {
      VarArrayOf({Variant(int32_t(1)), Variant("a"), VarArrayOf({Variant(2.5), Null(), Variant(true)})}),
      Variant(String(300, 'z')),
      Variant(WideString(u"строка")),
      VarArrayOf({Variant(Currency::FromScaled(7)), VarFromDateTime(1.5), Variant(1.0f), Unassigned()}),
      Variant(int32_t(-70000)),
  };
  // The fixed seed gives the same mutations on each run, so a failing round can be repeated.
  std::mt19937 rng(20261210);
  int values = 0, errors = 0;
  for (int round = 0; round < 4000; ++round) {
    Bytes data = Written(seeds[round % std::size(seeds)]);
    const int mutations = 1 + static_cast<int>(rng() % 4);
    // A cut at position 0 empties the data; the loop must stop then, because the next position is
    // taken modulo the size.
    for (int m = 0; m < mutations && !data.empty(); ++m) {
      const size_t at = rng() % data.size();
      switch (rng() % 5) {
        case 0: data[at] = static_cast<uint8_t>(rng()); break;
        case 1: data[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2: data.resize(at); break;
        case 3: data.insert(data.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        // These two values push counts and lengths to their extremes: 0xFF as an 8-bit count is
        // -1, and 0x7F as the top byte of a 32-bit length claims about 2 GB.
        case 4: data[at] = (rng() % 2) ? 0xFF : 0x7F; break;
      }
    }
    try {
      ReadFrom(data);
      ++values;
    } catch (const EReadError&) {
      ++errors;
    }
  }
  // Both outcomes must occur, or the mutations would be too mild or too harsh to test anything.
  EXPECT_GT(values, 0);
  EXPECT_GT(errors, 0);
}

TEST(cxVariantsCompare, ThreeWayResults) {
  struct TCase {
    const char* Name;
    Variant V1, V2;
    int32_t Expected;
  };
  // For arrays of different extent the result is the difference of the high bounds, not just a
  // sign: four items against one give 3 - 0 = 3. In the extreme pair the true difference,
  // 4294967294, is cut to INT32_MAX, and its mirror is -INT32_MAX. The array at the top has one
  // item and the other has two, yet it ranks higher, so the bounds decide and not the number of
  // items.
  const TCase cases[] = {
      {"Null, Null", Null(), Null(), 0},
      {"Null, 5", Null(), Variant(5), -1},
      {"5, Null", Variant(5), Null(), 1},
      {"5, 7", Variant(5), Variant(7), -1},
      {"7, 5", Variant(7), Variant(5), 1},
      {"7, 7.0", Variant(7), Variant(7.0), 0},
      // Incomparable values go by type code (an integer before a text), whichever comes first.
      {"text that is no number against a number", Variant("abc"), Variant(5), 1},
      {"a number against text that is no number", Variant(5), Variant("abc"), -1},
      {"[1,2] vs [1,2,3]", VarArrayOf({1, 2}), VarArrayOf({1, 2, 3}), -1},
      {"[1,2,3,4] vs [1]", VarArrayOf({1, 2, 3, 4}), VarArrayOf({1}), 3},
      // High bounds at the two ends of the integer range: their difference keeps its sign.
      {"ends at the top vs ends below zero", VarArrayCreate({INT32_MAX, INT32_MAX}, varVariant),
       VarArrayCreate({INT32_MIN, INT32_MIN + 1}, varVariant), INT32_MAX},
      {"ends below zero vs ends at the top", VarArrayCreate({INT32_MIN, INT32_MIN + 1}, varVariant),
       VarArrayCreate({INT32_MAX, INT32_MAX}, varVariant), -INT32_MAX},
      {"[1,3] vs [1,2]", VarArrayOf({1, 3}), VarArrayOf({1, 2}), 1},
      {"[1,2] vs [1,2]", VarArrayOf({1, 2}), VarArrayOf({1, 2}), 0},
      {"array vs scalar", VarArrayOf({1}), Variant(1), 1},
      {"scalar vs array", Variant(1), VarArrayOf({1}), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareVariantValues(c.V1, c.V2), c.Expected) << c.Name;
}

TEST(cxVariantsCompare, MixedValuesHaveOneOrderWhateverTheirSequence) {
  const Variant values[] = {Variant(5), Variant("abc"), Variant(2.5), Variant("xyz"), Null(), Variant(true),
                            Variant("7"),  Variant(-1)};
  // Each pair is compared both ways round and the results must be exact negatives, which a sort
  // needs to give one order whatever sequence it starts from.
  for (const Variant& a : values)
    for (const Variant& b : values) {
      EXPECT_EQ(CompareVariantValues(a, b), -CompareVariantValues(b, a)) << VarToStrDef(a, "Null") << " / " << VarToStrDef(b, "Null");
      // The addresses tell whether both loops stand on the same element, which must then equal
      // itself.
      if (&a == &b) {
        EXPECT_EQ(CompareVariantValues(a, b), 0);
      }
    }
}

TEST(cxVariantsCompare, BooleanEqualsItsTextOnlyInTheExtendedTest) {
  // The text is obtained by the library's own conversion, so the test does not depend on which
  // word stands for true.
  const String trueText = VarAsType(Variant(true), varString).AsString();
  EXPECT_TRUE(VariantValuesEqualEx(Variant(true), Variant(trueText)));
  EXPECT_FALSE(VariantValuesEqualEx(Variant(true), Variant(false)));
  EXPECT_FALSE(VariantValuesEqualEx(Variant(true), Null()));
  // The plain test has to agree with the variant's own equality operator, whatever that answers
  // for this pair.
  EXPECT_EQ(VariantValuesEqual(Variant(true), Variant(trueText)), Variant(true) == Variant(trueText));
}

TEST(cxVariantsCompare, TypeTests) {
  // Blank means Null or a text of length 0. Empty is not blank, and neither is a single space.
  EXPECT_TRUE(IsBlankVariant(Null()));
  EXPECT_TRUE(IsBlankVariant(Variant("")));
  EXPECT_TRUE(IsBlankVariant(Variant(WideString())));
  EXPECT_FALSE(IsBlankVariant(Unassigned()));
  EXPECT_FALSE(IsBlankVariant(Variant(" ")));
  EXPECT_TRUE(IsDateTimeVariant(VarFromDateTime(1)));
  EXPECT_FALSE(IsDateTimeVariant(Variant(1.0)));
  EXPECT_TRUE(IsNumericVariant(Variant(Currency::FromInt(1))));
  // The numeric test goes by the stored type, so a text that could be converted to a number does
  // not count.
  EXPECT_FALSE(IsNumericVariant(Variant("1")));
}

TEST(cxVariantsBuilders, PairSingleAndAppend) {
  Variant pair = CreateVariantPair(1, "b");
  EXPECT_EQ(VarArrayHighBound(pair, 1), 1);
  EXPECT_EQ(pair[1].Value().AsString(), "b");
  Variant single = CreateVariantSingle(9);
  EXPECT_EQ(VarArrayHighBound(single, 1), 0);
  // The array is extended in place: 9 keeps index 0 and the new value lands at the new high bound.
  AppendVariantToArray(single, "x");
  ASSERT_EQ(VarArrayHighBound(single, 1), 1);
  EXPECT_EQ(single[0].Value().AsInteger(), 9);
  EXPECT_EQ(single[1].Value().AsString(), "x");
  // A variant that holds no array yet is turned into one, with the appended value at index 0.
  Variant none;
  AppendVariantToArray(none, 3);
  ASSERT_TRUE(VarIsArray(none));
  EXPECT_EQ(none[0].Value().AsInteger(), 3);
}

}  // namespace
