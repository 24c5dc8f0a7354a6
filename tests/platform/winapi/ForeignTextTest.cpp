// Text that crosses to and from other programs: line ends and bytes, and the reader of their answers
// (whole, or in pieces) within its limit.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "InvalidUtf8.h"
#include "MutationLoop.h"
#include "rtl/Utf8.h"
#include "winapi/detail/ForeignText.h"

using namespace winapi::detail;

namespace {

TEST(ForeignText, LineEndsAndBytesBecomeTheProgramsOnTheWayInAndLfOnTheWayOut) {
  struct Case {
    const char* what;
    std::string theirs;
    std::string ours;
  } cases[] = {
      {"LF", "a\nb\n", "a\r\nb\r\n"},
      {"CR LF stays", "a\r\nb", "a\r\nb"},
      {"a CR alone", "a\rb\r", "a\r\nb\r\n"},
      {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb"},
      {"empty lines", "\n\n", "\r\n\r\n"},
      {"a byte never valid", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"an overlong LF is no line end", "a\xC0\x8A" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
      {"a cut sequence before LF", "a\xE2\x82\nb", "a\xEF\xBF\xBD\xEF\xBF\xBD\r\nb"},
      {"U+FFFD itself", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"Cyrillic", "Ёлка\n", "Ёлка\r\n"},
      {"runs between line ends and bad bytes", "Ёлка\xFFёж\r\nabc\rдом\n\xD0", "Ёлка\xEF\xBF\xBDёж\r\nabc\r\nдом\r\n\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TextFromOtherProgram(c.theirs), c.ours);
    // Taking it in twice changes nothing more.
    EXPECT_EQ(TextFromOtherProgram(c.ours), c.ours);
  }
  // The text layer's own cases: each invalid byte is one U+FFFD.
  for (const invalid_utf8::Case& c : invalid_utf8::Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string in = TextFromOtherProgram(c.Text);
    EXPECT_TRUE(Utf8IsValid(in));
    std::string shown = c.Shown;
    // (line ends of the case become CR LF as well)
    EXPECT_EQ(in, TextFromOtherProgram(shown));
  }
  EXPECT_EQ(Latin1TextFromOtherProgram("caf\xE9\n\xFF", 6), "caf\xC3\xA9\r\n\xC3\xBF");
  EXPECT_EQ(TextForOtherProgram("a\r\nb\rc\nd\r\n"), "a\nb\nc\nd\n");
  EXPECT_EQ(Latin1TextForOtherProgram("caf\xC3\xA9\r\n\xD0\xB6"), "caf\xE9\n?");
  EXPECT_EQ(PlainTextFormat("text/plain;charset=utf-8"), PlainText::kUtf8);
  EXPECT_EQ(PlainTextFormat("text/plain; charset=UTF-8"), PlainText::kUtf8);
  EXPECT_EQ(PlainTextFormat("text/plain"), PlainText::kUtf8);
  EXPECT_EQ(PlainTextFormat("UTF8_STRING"), PlainText::kUtf8);
  EXPECT_EQ(PlainTextFormat("STRING"), PlainText::kLatin1);
  EXPECT_EQ(PlainTextFormat("text/plain;charset=iso-8859-1"), PlainText::kNone);
  EXPECT_EQ(PlainTextFormat("text/uri-list"), PlainText::kNone);
  EXPECT_EQ(PlainTextFormat("text/html"), PlainText::kNone);
}

using State = SelectionTextReader::State;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(SelectionTextReader, TakesAWholeAnswerOrOneInPiecesWithinItsLimit) {
  {
    SelectionTextReader r(16);
    EXPECT_EQ(r.Answer(AnswerType::kUtf8, 8, Bytes("Ёлка"), 8, 0), State::kDone);
    EXPECT_EQ(r.Text(), "Ёлка");
    EXPECT_EQ(r.TakeText(), "Ёлка");
  }
  {
    SelectionTextReader r(16);
    EXPECT_EQ(r.Answer(AnswerType::kLatin1, 8, Bytes("caf\xE9"), 4, 0), State::kDone);
    EXPECT_EQ(r.Text(), "caf\xC3\xA9");
    EXPECT_EQ(r.TakeText(), "caf\xC3\xA9");
  }
  {
    // In pieces: announced, then each piece, an empty one last.
    SelectionTextReader r(16);
    const long announced = 10;
    EXPECT_EQ(r.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0), State::kMore);
    EXPECT_TRUE(r.Incremental());
    EXPECT_EQ(r.Piece(AnswerType::kUtf8, 8, Bytes("01234"), 5, 0), State::kMore);
    EXPECT_EQ(r.Piece(AnswerType::kUtf8, 8, Bytes("56789"), 5, 0), State::kMore);
    EXPECT_EQ(r.Piece(AnswerType::kUtf8, 8, Bytes(""), 0, 0), State::kDone);
    EXPECT_EQ(r.Text(), "0123456789");
  }
  for (const bool withItems : {false, true}) {
    // Announced without a size (xclip's announcement holds no item; Xlib may hand out an empty block or
    // none): a text of unknown size, taken up to the limit.
    SCOPED_TRACE(withItems ? "an empty block" : "no block");
    SelectionTextReader r(16);
    const long none = 0;
    EXPECT_EQ(r.Answer(AnswerType::kIncr, 32, withItems ? reinterpret_cast<const unsigned char*>(&none) : nullptr, 0, 0),
              State::kMore);
    EXPECT_TRUE(r.Incremental());
    EXPECT_EQ(r.Piece(AnswerType::kUtf8, 8, Bytes("0123456789"), 10, 0), State::kMore);
    EXPECT_EQ(r.Piece(AnswerType::kUtf8, 8, Bytes("abcdef"), 6, 0), State::kMore);
    EXPECT_EQ(r.Piece(AnswerType::kUtf8, 8, Bytes(""), 0, 0), State::kDone);
    EXPECT_EQ(r.Text(), "0123456789abcdef");
  }
  struct Refused {
    const char* what;
    std::function<State(SelectionTextReader&)> feed;
  } refused[] = {
      {"a whole answer past the limit",
       [](SelectionTextReader& r) { return r.Answer(AnswerType::kUtf8, 8, Bytes("0123456789abcdefg"), 17, 0); }},
      {"a whole answer with bytes left unread",
       [](SelectionTextReader& r) { return r.Answer(AnswerType::kUtf8, 8, Bytes("0123"), 4, 100); }},
      {"an announcement past the limit",
       [](SelectionTextReader& r) {
         const long announced = 17;
         return r.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0);
       }},
      {"an announcement of a negative size",
       [](SelectionTextReader& r) {
         const long announced = -1;
         return r.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0);
       }},
      {"an announcement of pieces of bytes",
       [](SelectionTextReader& r) { return r.Answer(AnswerType::kIncr, 8, Bytes("10"), 2, 0); }},
      {"pieces of an announcement without a size past the limit",
       [](SelectionTextReader& r) {
         r.Answer(AnswerType::kIncr, 32, nullptr, 0, 0);
         r.Piece(AnswerType::kUtf8, 8, Bytes("0123456789"), 10, 0);
         return r.Piece(AnswerType::kUtf8, 8, Bytes("0123456789"), 7, 0);
       }},
      {"pieces past the limit",
       [](SelectionTextReader& r) {
         const long announced = 8;
         r.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0);
         r.Piece(AnswerType::kUtf8, 8, Bytes("0123456789"), 10, 0);
         return r.Piece(AnswerType::kUtf8, 8, Bytes("0123456789"), 7, 0);
       }},
      {"a piece of another type",
       [](SelectionTextReader& r) {
         const long announced = 8;
         r.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0);
         r.Piece(AnswerType::kUtf8, 8, Bytes("01"), 2, 0);
         return r.Piece(AnswerType::kLatin1, 8, Bytes("23"), 2, 0);
       }},
      {"a piece of 16-bit items",
       [](SelectionTextReader& r) {
         const long announced = 8;
         r.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0);
         return r.Piece(AnswerType::kUtf8, 16, Bytes("0123"), 2, 0);
       }},
      {"a piece without an announcement",
       [](SelectionTextReader& r) { return r.Piece(AnswerType::kUtf8, 8, Bytes("01"), 2, 0); }},
      {"an answer that is no text", [](SelectionTextReader& r) { return r.Answer(AnswerType::kOther, 8, Bytes("x"), 1, 0); }},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    SelectionTextReader r(16);
    EXPECT_EQ(c.feed(r), State::kFailed);
    EXPECT_EQ(r.Text(), "");
    EXPECT_EQ(r.Received(), 0u);
  }
  // What a read asks for leaves room to see a property one byte past the limit.
  SelectionTextReader r(16);
  EXPECT_EQ(r.UnitsToRead(), 5);
}

// A holder that switches part way through its pieces (to another type, to items that are not bytes, to
// something that is no text) is told apart from one whose text is refused for its length or its form.
TEST(SelectionTextReader, PiecesThatSwitchTypeOrFormatPartWayAreToldApart) {
  const long announced = 4;
  struct Case {
    const char* what;
    AnswerType second;
    int format;
    size_t count;
    bool switched;
  } cases[] = {
      {"to Latin-1 text", AnswerType::kLatin1, 8, 2, true},
      {"to 16-bit items", AnswerType::kUtf8, 16, 1, true},
      {"to 32-bit items", AnswerType::kUtf8, 32, 1, true},
      {"to something that is no text", AnswerType::kOther, 8, 2, true},
      {"to a text past the limit, the same kind", AnswerType::kUtf8, 8, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectionTextReader r(16);
    ASSERT_EQ(r.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0), State::kMore);
    ASSERT_EQ(r.Piece(AnswerType::kUtf8, 8, Bytes("01"), 2, 0), State::kMore);
    EXPECT_FALSE(r.Switched());
    const char items[24] = "23456789abcdefghijklmn";
    EXPECT_EQ(r.Piece(c.second, c.format, reinterpret_cast<const unsigned char*>(items), c.count, 0), State::kFailed);
    EXPECT_EQ(r.Switched(), c.switched);
    EXPECT_EQ(r.Text(), "");
  }
  // A first piece in 16-bit items is one too (the pieces announced are the text asked for); a whole answer
  // that is no text is not (that holder has no text for us).
  SelectionTextReader first(16);
  first.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0);
  EXPECT_EQ(first.Piece(AnswerType::kUtf8, 16, Bytes("0123"), 2, 0), State::kFailed);
  EXPECT_TRUE(first.Switched()) << "the pieces are not the bytes of text its request asked for";
  SelectionTextReader whole(16);
  EXPECT_EQ(whole.Answer(AnswerType::kOther, 8, Bytes("x"), 1, 0), State::kFailed);
  EXPECT_FALSE(whole.Switched());
}

// An announcement of the largest size makes no room for it: the room made ahead is small, whatever a
// holder announces within the limit.
TEST(SelectionTextReader, AnAnnouncedSizeMakesNoLargeRoom) {
  mutation::AllocationWatch watch;
  SelectionTextReader r(64u << 20);
  const long announced = 64l << 20;
  watch.Reset();
  EXPECT_EQ(r.Answer(AnswerType::kIncr, 32, reinterpret_cast<const unsigned char*>(&announced), 1, 0), State::kMore);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_LE(watch.Max(), (1u << 20) + 1);
#endif
}

// The answers of a hostile holder, damaged every way: an answer and its pieces, each a record of its type,
// format, item count, bytes left and items, read back from bytes (a record cut short ends the answer).
TEST(SelectionTextReader, DamagedAnswersAreTakenOrRefusedWithinTheLimit) {
  constexpr size_t kLimit = 1u << 16;
  auto record = [](uint8_t type, uint8_t format, const std::string& items, uint32_t after) {
    std::string r;
    r.push_back(static_cast<char>(type));
    r.push_back(static_cast<char>(format));
    const uint32_t count = static_cast<uint32_t>(format == 32 ? items.size() / sizeof(long) : items.size());
    r.append(reinterpret_cast<const char*>(&count), 4);
    r.append(reinterpret_cast<const char*>(&after), 4);
    return r + items;
  };
  const long announced = 3000;
  std::string valid = record(2, 32, std::string(reinterpret_cast<const char*>(&announced), sizeof announced), 0);
  for (int i = 0; i < 3; ++i) {
    std::string piece(1000, static_cast<char>('a' + i));
    piece += "\n\xFF";
    valid += record(0, 8, piece, 0);
  }
  valid += record(0, 8, "", 0);
  mutation::Run(valid, [&](const std::string& input) {
    SelectionTextReader reader(kLimit);
    bool first = true;
    for (size_t at = 0; at + 10 <= input.size() && reader.state() == State::kMore;) {
      const auto type = static_cast<AnswerType>(static_cast<uint8_t>(input[at]) % 4);
      const int format = static_cast<uint8_t>(input[at + 1]);
      uint32_t count = 0, after = 0;
      std::memcpy(&count, input.data() + at + 2, 4);
      std::memcpy(&after, input.data() + at + 6, 4);
      at += 10;
      // Xlib hands out no more items than the property holds: the items are what is left of the input,
      // as longs for format 32.
      const size_t itemSize = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
      const size_t held = (input.size() - at) / itemSize;
      count = static_cast<uint32_t>(std::min<size_t>(count, held));
      std::vector<unsigned char> items(input.begin() + static_cast<long>(at),
                                       input.begin() + static_cast<long>(at + count * itemSize));
      at += count * itemSize;
      const unsigned char* data = items.empty() ? nullptr : items.data();
      if (first)
        reader.Answer(type, format, data, count, after);
      else
        reader.Piece(type, format, data, count, after);
      first = false;
      ASSERT_LE(reader.Received(), kLimit);
    }
    if (reader.state() == State::kDone) {
      const std::string text = TextFromOtherProgram(reader.Text());
      ASSERT_TRUE(Utf8IsValid(text));
      ASSERT_LE(reader.Text().size(), kLimit * 2);  // Latin-1 grows at most twice
    }
  });
}

}  // namespace
