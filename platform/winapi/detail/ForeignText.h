#pragma once
// Text that passes between the program and other programs: the clipboard, and text dropped from a drag.
//
// Other programs' text has LF line ends and may hold any bytes. The program's text has CR LF line ends (an
// edit breaks its lines there and nowhere else) and is what the text layer reads, which takes each byte
// that starts no well-formed UTF-8 sequence as U+FFFD (rtl/Utf8.h). Text is turned from the one into the
// other where it crosses, both ways, so that nothing behind the crossing meets a foreign line end or a
// byte the layers would each read in a way of their own.
//
// An answer of another program to a request for its text is taken in by SelectionTextReader: whole, or
// announced as coming in pieces (INCR) and then taken piece by piece, within a limit on its size that is
// checked before any room is made for it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace winapi::detail {

// Another program's UTF-8 text as the program's: each byte that starts no well-formed sequence is U+FFFD,
// and each line end (LF, CR LF, or a CR alone) is CR LF.
std::string TextFromOtherProgram(const char* data, size_t size);
inline std::string TextFromOtherProgram(const std::string& s) { return TextFromOtherProgram(s.data(), s.size()); }
// The same for Latin-1 text (X's STRING): each byte is the character of its value.
std::string Latin1TextFromOtherProgram(const char* data, size_t size);
// The program's text as other programs take it: each line end (CR LF, or a CR alone) is LF.
std::string TextForOtherProgram(const std::string& text);
// The same as Latin-1 (X's STRING): a character outside it is '?'.
std::string Latin1TextForOtherProgram(const std::string& text);

// Whether a format of a drag (a MIME type or an X target name) is plain text, and of which encoding.
enum class PlainText { kNone, kUtf8, kLatin1 };
PlainText PlainTextFormat(const std::string& format);

// What the type of a property holding (a piece of) an answer is.
enum class AnswerType {
  kUtf8,    // UTF8_STRING
  kLatin1,  // STRING
  kIncr,    // INCR: the text comes in pieces
  kOther,   // anything else: not a text taken
};

class SelectionTextReader {
public:
  enum class State { kMore, kDone, kFailed };
  // limit: the most bytes a text may have.
  explicit SelectionTextReader(size_t limit) : limit_(limit) {}

  // How many 32-bit units to ask of the next property read: enough for the bytes still allowed and one
  // more, so that a property longer than the limit shows as one with bytes left after the part read.
  long UnitsToRead() const;
  // The answer's property as read: its type, its format, `count` items of `data` (bytes for format 8,
  // longs for format 32, as Xlib hands them) and `after` bytes left unread. kMore: it said INCR, with a
  // size (the least the whole may be) or none, and the pieces are to come (the property is deleted to ask
  // for the first).
  State Answer(AnswerType type, int format, const unsigned char* data, size_t count, size_t after);
  // A piece of an answer in pieces, as read; an empty one ends the text.
  State Piece(AnswerType type, int format, const unsigned char* data, size_t count, size_t after);

  State state() const { return state_; }
  bool Incremental() const { return incr_; }
  size_t Received() const { return bytes_.size(); }
  // The text once done, as UTF-8 (a text of Latin-1 turned into it), as the other program gave it: what
  // TextFromOtherProgram makes the program's text.
  std::string Text() const;
  // The same, handed over: the reader keeps no copy (a pasted megabyte is not made twice).
  std::string TakeText();
  // Why it failed, for the tests.
  const char* Failure() const { return failure_; }
  // It failed on a piece of another type or format than text of bytes of the first piece's type: the
  // holder switched part way through its pieces.
  bool Switched() const { return switched_; }

private:
  State Fail(const char* why);
  // Takes the bytes of a whole answer or of a piece, within the limit.
  bool Take(int format, const unsigned char* data, size_t count, size_t after);

  size_t limit_;
  State state_ = State::kMore;
  bool started_ = false;
  bool incr_ = false;
  AnswerType type_ = AnswerType::kOther;  // of the text's bytes (a piece must be of the same)
  std::string bytes_;
  const char* failure_ = "";
  bool switched_ = false;
};

}  // namespace winapi::detail
