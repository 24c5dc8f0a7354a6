#pragma once
// Texts holding invalid UTF-8, each with the text that the text layer must treat it as: every byte that
// starts no well-formed sequence (an overlong form, a surrogate, a value above U+10FFFF, a cut sequence, a
// stray continuation byte) is one character of one byte, U+FFFD, in measuring, row breaking, drawing and
// caret movement alike. The invalid bytes stand at line ends and in the middle of lines; an overlong form
// of a line end is never a line end, and a real line end after a cut sequence stays one.
#include <string>
#include <vector>

namespace invalid_utf8 {

struct Case {
  const char* Name;
  std::string Text;
  std::string Shown;  // Text with each invalid byte replaced by U+FFFD
};

#define VORN_R "\xEF\xBF\xBD"  // U+FFFD

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"overlong CR in a line", "a\xC0\x8D" "b", "a" VORN_R VORN_R "b"},
      {"overlong LF in a line", "a\xC0\x8A" "b", "a" VORN_R VORN_R "b"},
      {"overlong CR of three bytes", "a\xE0\x80\x8D" "b", "a" VORN_R VORN_R VORN_R "b"},
      {"overlong LF of four bytes", "a\xF0\x80\x80\x8A" "b", "a" VORN_R VORN_R VORN_R VORN_R "b"},
      {"overlong CR before a line end", "ab\xC0\x8D\r\ncd", "ab" VORN_R VORN_R "\r\ncd"},
      {"overlong LF at the text's end", "ab\xC0\x8A", "ab" VORN_R VORN_R},
      {"overlong CR LF after a line end", "ab\r\n\xC0\x8D\xC0\x8A" "cd", "ab\r\n" VORN_R VORN_R VORN_R VORN_R "cd"},
      {"surrogate in a line", "a\xED\xA0\x80" "b", "a" VORN_R VORN_R VORN_R "b"},
      {"surrogate before a line end", "a\xED\xBF\xBF\r\nb", "a" VORN_R VORN_R VORN_R "\r\nb"},
      {"above U+10FFFF in a line", "a\xF4\x90\x80\x80" "b", "a" VORN_R VORN_R VORN_R VORN_R "b"},
      {"lead byte above U+10FFFF", "a\xF5\x80\x80\x80" "b", "a" VORN_R VORN_R VORN_R VORN_R "b"},
      {"byte never valid", "a\xFF" "b\xFE", "a" VORN_R "b" VORN_R},
      {"cut two-byte sequence in a line", "a\xD0" "b", "a" VORN_R "b"},
      {"cut three-byte sequence before CR LF", "ab\xE2\x82\r\ncd", "ab" VORN_R VORN_R "\r\ncd"},
      {"cut sequence before a lone LF", "a\xE2\n" "b", "a" VORN_R "\nb"},
      {"cut sequence before a lone CR", "a\xC3\r" "b", "a" VORN_R "\rb"},
      {"cut four-byte sequence at the text's end", "ab\xF0\x9F\x98", "ab" VORN_R VORN_R VORN_R},
      {"stray continuation bytes after a line end", "a\r\n\x80\xBF" "b", "a\r\n" VORN_R VORN_R "b"},
      {"invalid bytes between words", "one \xC0\x8D two\xED\xA0\x80 three", "one " VORN_R VORN_R " two" VORN_R VORN_R VORN_R " three"},
  };
  return cases;
}

#undef VORN_R

}  // namespace invalid_utf8
