// Text that passes between the program and other programs, and the reader of their answers.

#include "winapi/detail/ForeignText.h"

#include <strings.h>

#include <algorithm>

#include "rtl/Utf8.h"

namespace winapi::detail {

namespace {

// Appends the text of one code point, and a line end as CR LF; `pendingCr`: a CR was the last thing seen.
void AppendLineEndsAsCrLf(std::string& out, char32_t cp, const char* bytes, size_t len, bool& pendingCr) {
  if (pendingCr) {
    out += "\r\n";
    pendingCr = false;
    if (cp == U'\n') return;  // the LF of a CR LF
  }
  if (cp == U'\r') {
    pendingCr = true;
  } else if (cp == U'\n') {
    out += "\r\n";
  } else if (cp == 0xFFFD && !(len == 3 && static_cast<unsigned char>(bytes[0]) == 0xEF)) {
    out += "\xEF\xBF\xBD";  // a byte that starts no well-formed sequence
  } else {
    out.append(bytes, len);
  }
}

}  // namespace

std::string TextFromOtherProgram(const char* data, size_t size) {
  std::string out;
  out.reserve(size + size / 32);
  bool pendingCr = false;
  for (size_t i = 0; i < size;) {
    // A run of well-formed characters without a line end goes as it is, in one piece (a pasted megabyte
    // is mostly such runs).
    size_t end = i;
    for (size_t len = 0; end < size; end += len) {
      const auto c = static_cast<unsigned char>(data[end]);
      if (c < 0x80) {
        if (c == '\r' || c == '\n') break;
        len = 1;
        continue;
      }
      const char32_t cp = Utf8CodePointAt(data, size, end, &len);
      if (len == 0 || (cp == 0xFFFD && !(len == 3 && c == 0xEF))) break;  // a byte that starts no sequence
    }
    if (end > i) {
      if (pendingCr) {
        out += "\r\n";
        pendingCr = false;
      }
      out.append(data + i, end - i);
      i = end;
      continue;
    }
    size_t len = 0;
    const char32_t cp = Utf8CodePointAt(data, size, i, &len);
    if (len == 0) len = 1;
    AppendLineEndsAsCrLf(out, cp, data + i, len, pendingCr);
    i += len;
  }
  if (pendingCr) out += "\r\n";
  return out;
}

std::string Latin1TextFromOtherProgram(const char* data, size_t size) {
  std::string out;
  out.reserve(size + size / 8);
  bool pendingCr = false;
  char buffer[4];
  for (size_t i = 0; i < size; ++i) {
    const auto cp = static_cast<char32_t>(static_cast<unsigned char>(data[i]));
    const size_t len = Utf8Encode(cp, buffer);
    AppendLineEndsAsCrLf(out, cp, buffer, len, pendingCr);
  }
  if (pendingCr) out += "\r\n";
  return out;
}

std::string TextForOtherProgram(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Latin1TextForOtherProgram(const std::string& text) {
  const std::string lf = TextForOtherProgram(text);
  std::string out;
  out.reserve(lf.size());
  for (size_t i = 0, len = 0; i < lf.size(); i += len) {
    const char32_t cp = Utf8CodePointAt(lf, i, &len);
    if (len == 0) len = 1;
    out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
  }
  return out;
}

PlainText PlainTextFormat(const std::string& format) {
  if (format == "UTF8_STRING" || format == "TEXT") return PlainText::kUtf8;
  if (format == "STRING") return PlainText::kLatin1;
  // text/plain, with a charset of UTF-8 or none (what a source that names none sends is taken as UTF-8,
  // which holds ASCII); another charset is not plain text here.
  constexpr char kPlain[] = "text/plain";
  constexpr size_t kPlainLen = sizeof kPlain - 1;
  if (format.size() < kPlainLen || strncasecmp(format.c_str(), kPlain, kPlainLen) != 0) return PlainText::kNone;
  std::string rest = format.substr(kPlainLen);
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  if (rest.empty()) return PlainText::kUtf8;
  if (strcasecmp(rest.c_str(), ";charset=utf-8") == 0 || strcasecmp(rest.c_str(), ";charset=utf8") == 0 ||
      strcasecmp(rest.c_str(), ";charset=\"utf-8\"") == 0)
    return PlainText::kUtf8;
  return PlainText::kNone;
}

// ---- the reader of answers ---------------------------------------------------------------------------

namespace {
// The room made ahead for a text announced to come in pieces, at the most (the announced size is only a
// lower bound, and the pieces may never come).
constexpr size_t kReserveAhead = 1u << 20;
}  // namespace

long SelectionTextReader::UnitsToRead() const {
  const size_t room = limit_ > bytes_.size() ? limit_ - bytes_.size() : 0;
  return static_cast<long>(room / 4 + 1);
}

SelectionTextReader::State SelectionTextReader::Fail(const char* why) {
  failure_ = why;
  bytes_.clear();
  bytes_.shrink_to_fit();
  return state_ = State::kFailed;
}

bool SelectionTextReader::Take(int format, const unsigned char* data, size_t count, size_t after) {
  if (format != 8) {
    Fail("not a text of bytes");
    return false;
  }
  const size_t room = limit_ > bytes_.size() ? limit_ - bytes_.size() : 0;
  if (count > room || after > 0) {
    Fail("longer than the program takes");
    return false;
  }
  if (count > 0 && !data) {
    Fail("no bytes");
    return false;
  }
  bytes_.append(reinterpret_cast<const char*>(data), count);
  return true;
}

SelectionTextReader::State SelectionTextReader::Answer(AnswerType type, int format, const unsigned char* data,
                                                       size_t count, size_t after) {
  if (state_ != State::kMore || started_) return Fail("an answer out of turn");
  started_ = true;
  if (type == AnswerType::kIncr) {
    // The size it announces is a lower bound of the whole: one past the limit is refused at once, before
    // any room is made. An announcement without a size (xclip sends one) is a text of unknown size, held to
    // the limit piece by piece like any other.
    if (format != 32 || (count > 0 && !data)) return Fail("a damaged announcement of pieces");
    const long announced = count > 0 ? reinterpret_cast<const long*>(data)[0] : 0;
    if (announced < 0 || static_cast<unsigned long>(announced) > limit_) return Fail("announced longer than the program takes");
    incr_ = true;
    bytes_.reserve(std::min<size_t>(static_cast<size_t>(announced), kReserveAhead));
    return state_ = State::kMore;
  }
  if (type == AnswerType::kOther) return Fail("not a text");
  type_ = type;
  if (!Take(format, data, count, after)) return state_;
  return state_ = State::kDone;
}

SelectionTextReader::State SelectionTextReader::Piece(AnswerType type, int format, const unsigned char* data,
                                                      size_t count, size_t after) {
  if (state_ != State::kMore || !incr_) return Fail("a piece out of turn");
  // Every piece is text of bytes, of the type of the first: a holder that sends another is told apart from
  // one whose text is too long (the user hears why nothing was pasted).
  switched_ = true;
  if (type != AnswerType::kUtf8 && type != AnswerType::kLatin1) return Fail("a piece that is not text");
  if (bytes_.empty() && type_ == AnswerType::kOther) type_ = type;
  if (type != type_) return Fail("a piece of another type");
  if (format != 8) return Fail("a piece that is not of bytes");
  switched_ = false;
  if (!Take(format, data, count, after)) return state_;
  return state_ = count == 0 ? State::kDone : State::kMore;
}

std::string SelectionTextReader::TakeText() {
  if (state_ != State::kDone || type_ == AnswerType::kLatin1) return Text();
  std::string text = std::move(bytes_);
  bytes_.clear();
  return text;
}

std::string SelectionTextReader::Text() const {
  if (state_ != State::kDone) return std::string();
  if (type_ != AnswerType::kLatin1) return bytes_;
  std::string out;
  out.reserve(bytes_.size() + bytes_.size() / 8);
  for (const char c : bytes_) Utf8Append(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace winapi::detail
