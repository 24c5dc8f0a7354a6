/*
 * Compiles a mask expression into an automaton and matches input against it one character at a
 * time, able to step back again. Compile decodes the UTF-8 source, Lex turns it into tokens, and
 * Parser builds a tree of alternatives and groups, expanding references and counted repeats into
 * copies. The automaton's constructor then links the states of that tree, and matching moves a set
 * of current states along those links while a history of earlier sets serves Prev. Problems gather
 * in FErrors and are thrown together after each stage; matching calls raise an exception until a
 * Compile has succeeded. With updates enabled, literals that leave no choice are entered and taken
 * back automatically through OnAutoInsert and OnAutoRemove.
 */
#include "ui/editors/cxRegExpr.h"

#include <algorithm>

#include "ui/base/cxClasses.h"
#include "rtl/FormatSettings.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {

String Msg(const char* text) { return TranslateString(String(text)); }

// The message is translated with its "%s" still in place, so the argument itself never passes
// through translation.
String Msg(const char* text, const String& arg) { return StringReplace(Msg(text), "%s", arg, {rfReplaceAll}); }

String CharText(char32_t c) { return Utf8FromCodePoint(c); }

bool IsWhite(char32_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool IsHex(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Needs a character IsHex accepts: whatever is neither a digit nor "A" to "F" is computed as a
// lower-case letter.
uint32_t HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// The blanks set the quote apart from the quotes that already surround "%s" in the messages.
const char* const SQuote = " ' ";

}  // namespace

// ---- errors ----------------------------------------------------------------------------------------

String TcxRegExprError::Formatted() const {
  String result;
  if (Line > 0) {
    result = "Line" + IntToStr(Line);
    if (Column > 0) result += ", Char" + IntToStr(Column);
    result += ": ";
  }
  return result + Message;
}

// ---- items -----------------------------------------------------------------------------------------

bool TcxRegExprSymbol::Check(char32_t& c, bool caseInsensitive) const {
  // Ignoring case, a match also rewrites c to the mask's own letter: "a" typed where the mask has
  // "A" comes back as "A".
  if (!caseInsensitive) return c == FSymbol;
  if (UnicodeToUpper(c) != UnicodeToUpper(FSymbol)) return false;
  c = FSymbol;
  return true;
}

// Read from the settings at each call, so a compiled mask follows a later change of the separator.
// The cast keeps a byte above 127 from turning negative before it is widened.
char32_t TcxRegExprTimeSeparator::Value() { return static_cast<unsigned char>(FormatSettings().TimeSeparator); }
char32_t TcxRegExprDateSeparator::Value() { return static_cast<unsigned char>(FormatSettings().DateSeparator); }

bool TcxRegExprTimeSeparator::Check(char32_t& c, bool) const { return c == Value(); }
bool TcxRegExprDateSeparator::Check(char32_t& c, bool) const { return c == Value(); }

// Both ends belong to the range. The parser creates a subrange only when the start lies below the
// finish.
bool TcxRegExprSubrange::Check(char32_t& c, bool) const { return c >= FStart && c <= FFinish; }

// An item may rewrite c to the mask's case, so the first one that matches decides the result. For
// an inverse enumeration a hit means rejection.
bool TcxRegExprUserEnumeration::Check(char32_t& c, bool caseInsensitive) const {
  bool found = false;
  for (const auto& item : FItems)
    if (item->Check(c, caseInsensitive)) {
      found = true;
      break;
    }
  return found != FInverse;
}

// Copies the items too, since each enumeration owns its own.
std::unique_ptr<TcxRegExprItem> TcxRegExprUserEnumeration::Clone() const {
  auto result = std::make_unique<TcxRegExprUserEnumeration>(FInverse);
  for (const auto& item : FItems) result->Add(item->Clone());
  return result;
}

// Only the ASCII digits count, not the digits of other scripts.
bool TcxRegExprDigit::Check(char32_t& c, bool) const { return (c >= '0' && c <= '9') != FInverse; }

bool TcxRegExprIdLetter::Check(char32_t& c, bool) const {
  return (c == '_' || UnicodeIsLetterOrDigit(c)) != FInverse;
}

bool TcxRegExprSpace::Check(char32_t& c, bool) const {
  return (c == 32 || c == 0 || c == 9 || c == 10 || c == 12 || c == 13) != FInverse;
}

// ---- quantifiers and parser items ------------------------------------------------------------------

std::unique_ptr<TcxRegExprQuantifier> TcxRegExprSimpleQuantifier::Clone() const {
  return std::make_unique<TcxRegExprSimpleQuantifier>();
}
std::unique_ptr<TcxRegExprQuantifier> TcxRegExprQuestionQuantifier::Clone() const {
  return std::make_unique<TcxRegExprQuestionQuantifier>();
}
std::unique_ptr<TcxRegExprQuantifier> TcxRegExprStarQuantifier::Clone() const {
  return std::make_unique<TcxRegExprStarQuantifier>();
}
std::unique_ptr<TcxRegExprQuantifier> TcxRegExprPlusQuantifier::Clone() const {
  return std::make_unique<TcxRegExprPlusQuantifier>();
}

// Every copy gets a state of its own. Copies are made while parsing, before any state is linked,
// so there are no successors to carry over.
std::unique_ptr<TcxRegExprParserItem> TcxRegExprParserSimpleItem::Clone() const {
  auto result = std::make_unique<TcxRegExprParserSimpleItem>(FState->Clone());
  result->SetQuantifier(FQuantifier->Clone());
  return result;
}

// Looks into the contents, where CanMissing asks only about the item's own quantifier: "(a?)" can
// be empty although the group itself is not optional. One alternative made up of such items is
// enough. ParseQuantifier relies on this to refuse "*" and "+".
bool TcxRegExprParserBlockItem::CanEmpty() const {
  if (CanMissing()) return true;
  for (const auto& alt : FAlts) {
    bool all = true;
    for (const auto& item : alt)
      if (!item->CanEmpty()) {
        all = false;
        break;
      }
    if (all) return true;
  }
  return false;
}

std::unique_ptr<TcxRegExprParserItem> TcxRegExprParserBlockItem::Clone() const {
  auto result = std::make_unique<TcxRegExprParserBlockItem>();
  result->SetQuantifier(FQuantifier->Clone());
  for (const auto& alt : FAlts) {
    TcxRegExprParserAlt copy;
    for (const auto& item : alt) copy.push_back(item->Clone());
    result->FAlts.push_back(std::move(copy));
  }
  return result;
}

String TcxRegExprParserBlockItem::Print() const {
  String result = "<Start_Block>\r\n";
  for (const auto& alt : FAlts) {
    result += "<Start_Alt>\r\n";
    for (const auto& item : alt) result += item->Print();
    result += "<Finish_Alt>\r\n";
  }
  return result + "<Finish_Block> --> " + FQuantifier->Print() + "\r\n";
}

namespace {

// Marks the items the input may end in: the last one and, as long as the item just marked can be
// missing, the one before it. In "ab?c?" that is c, b and a; in "abc?" only c and b. A group
// passes the mark on to its own alternatives.
void SetFinalAlt(TcxRegExprParserAlt& alt) {
  for (size_t i = alt.size(); i-- > 0;) {
    alt[i]->SetFinal();
    if (!alt[i]->CanMissing()) break;
  }
}

// The entries a position before the alternative leads to: its items up to the first one that is not
// optional by its own quantifier. Gives whether every item is optional.
bool AddFirstEntries(TcxRegExprParserAlt& alt, std::vector<TcxRegExprState*>& to) {
  for (auto& item : alt) {
    to.push_back(item->Entry());
    if (!item->CanMissing()) return false;
  }
  return true;
}

void LinkBlock(TcxRegExprParserBlockItem& block);

// Joins each item's exit to the entry of the next item and, past items that can be missing, to
// those after it. In "ab?c" a leads to b and c, and b leads to c. The order of the links matters,
// because MatchSet takes the rewritten character from the first state that accepts.
void LinkAlt(TcxRegExprParserAlt& alt) {
  for (size_t i = 0; i < alt.size(); ++i) {
    TcxRegExprState* exit = alt[i]->Exit();
    for (size_t j = i + 1; j < alt.size(); ++j) {
      exit->Successors.push_back(alt[j]->Entry());
      if (!alt[j]->CanMissing()) break;
    }
    // A repeatable item leads back to its own entry, which is all the looping there is.
    if (alt[i]->CanRepeat()) exit->Successors.push_back(alt[i]->Entry());
    if (auto* block = dynamic_cast<TcxRegExprParserBlockItem*>(alt[i].get())) LinkBlock(*block);
  }
}

// A group's entry and exit consume no character; they only pass the walk on. The entry leads to
// the items each alternative can start with, and the items each can end with lead to the exit.
// What follows the group hangs on the exit and is linked by the LinkAlt of the alternative around
// it.
void LinkBlock(TcxRegExprParserBlockItem& block) {
  TcxRegExprState* entry = block.Entry();
  TcxRegExprState* exit = block.Exit();
  bool toExit = false;
  for (auto& alt : block.Alts())
    if (AddFirstEntries(alt, entry->Successors)) toExit = true;
  // One link is enough, however many alternatives can be skipped whole.
  if (toExit) entry->Successors.push_back(exit);
  for (auto& alt : block.Alts()) {
    LinkAlt(alt);
    // Goes backwards because trailing items that can be missing let an earlier item finish the
    // alternative as well.
    for (size_t i = alt.size(); i-- > 0;) {
      alt[i]->Exit()->Successors.push_back(exit);
      if (!alt[i]->CanMissing()) break;
    }
  }
}

}  // namespace

void TcxRegExprParserBlockItem::SetFinal() {
  for (auto& alt : FAlts) SetFinalAlt(alt);
}

int64_t TcxRegExprParserBlockItem::StateCount() const {
  // The two are the group's entry and exit, the same amount ParseToken spends for a group.
  int64_t n = 2;
  for (const auto& alt : FAlts)
    for (const auto& item : alt) n += item->StateCount();
  return n;
}

// ---- automaton -------------------------------------------------------------------------------------

TcxRegExprAutomat::TcxRegExprAutomat(TcxRegExprParserAlts expression, TcxRegExpr* owner)
    : FStartState(std::make_unique<TcxRegExprSimpleState>()), FExpression(std::move(expression)), FOwner(owner) {
  // The start state takes the place of a group's entry for the whole expression. When some
  // alternative consists only of items that can be missing, the start accepts too, so empty input
  // is complete. The successor links are plain pointers into FExpression, which the automaton
  // therefore keeps.
  bool startFinal = false;
  for (auto& alt : FExpression) {
    LinkAlt(alt);
    SetFinalAlt(alt);
    if (AddFirstEntries(alt, FStartState->Successors)) startFinal = true;
  }
  FStartState->Accepting = startFinal;
  Reset();
}

namespace {

// Visits, in order, the simple states that the successors of states stand for: a block state leads on to
// its own successors. The walk keeps its own stack: a mask of many groups in a row (or nested) makes long
// chains of empty moves, deeper than the call stack could follow. Each state is visited once per walk.
template <class Visit>
void WalkEmptyMoves(const TcxRegExprStates& states, uint64_t walk, Visit&& visit) {
  std::vector<TcxRegExprState*> stack;
  // Pushed in reverse, here and below, so that states come off the stack in the order of the
  // links.
  for (auto member = states.rbegin(); member != states.rend(); ++member)
    stack.insert(stack.end(), (*member)->Successors.rbegin(), (*member)->Successors.rend());
  while (!stack.empty()) {
    TcxRegExprState* s = stack.back();
    stack.pop_back();
    // The mark also ends the walk where a repeated group leads back to its own entry. It works
    // only if every walk has a new number, hence the ++FWalk in the callers.
    if (s->FMark == walk) continue;
    s->FMark = walk;
    if (TcxRegExprSimpleState* simple = s->AsSimple())
      visit(simple);
    else
      stack.insert(stack.end(), s->Successors.rbegin(), s->Successors.rend());
  }
}

}  // namespace

// Gives the states that accept c after the given ones. An empty result means the character is
// refused, and c is then left alone.
TcxRegExprStates TcxRegExprAutomat::MatchSet(const TcxRegExprStates& states, char32_t& c, bool caseInsensitive) {
  TcxRegExprStates result;
  char32_t rewritten = c;
  WalkEmptyMoves(states, ++FWalk, [&](TcxRegExprSimpleState* s) {
    // Each state checks a fresh copy, as a check may rewrite its argument and would otherwise
    // alter what the next state sees.
    char32_t checked = c;
    if (!s->Match(checked, caseInsensitive)) return;
    // The first state that accepts gives the character as it checked it (the mask's case).
    if (result.empty()) rewritten = checked;
    result.push_back(s);
  });
  if (!result.empty()) c = rewritten;
  return result;
}

// All simple states that could take the next character, whatever it may be.
TcxRegExprStates TcxRegExprAutomat::Lookahead(const TcxRegExprStates& states) {
  TcxRegExprStates result;
  WalkEmptyMoves(states, ++FWalk, [&](TcxRegExprSimpleState* s) { result.push_back(s); });
  return result;
}

bool TcxRegExprAutomat::HasFinal(const TcxRegExprStates& states) {
  for (TcxRegExprState* s : states)
    if (TcxRegExprSimpleState* simple = s->AsSimple(); simple && simple->Accepting) return true;
  return false;
}

// True when all the states wait for one and the same character. A digit class, an enumeration or
// any other choice makes it false, and so does the start state, which has no item. For "ab|ac" the
// states after the start both want "a", so it is unique; after "a" they want "b" and "c", so it is
// not. When the answer is false, c may still have been changed and means nothing.
bool TcxRegExprAutomat::FindUniqueLiteral(const TcxRegExprStates& states, char32_t& c) {
  if (states.empty()) return false;
  bool first = true;
  for (TcxRegExprState* s : states) {
    TcxRegExprSimpleState* simple = s->AsSimple();
    if (!simple || !simple->Item()) return false;
    char32_t value;
    const TcxRegExprItem* item = simple->Item();
    if (auto* symbol = dynamic_cast<const TcxRegExprSymbol*>(item))
      value = symbol->Symbol();
    else if (dynamic_cast<const TcxRegExprTimeSeparator*>(item))
      value = TcxRegExprTimeSeparator::Value();
    else if (dynamic_cast<const TcxRegExprDateSeparator*>(item))
      value = TcxRegExprDateSeparator::Value();
    else
      return false;
    if (!first && value != c) return false;
    c = value;
    first = false;
  }
  return true;
}

// Each step forward stores the whole state set it leaves, so stepping back needs no reverse links.
void TcxRegExprAutomat::Push() { FHistory.push_back(FCurrent); }

bool TcxRegExprAutomat::Pop() {
  if (FHistory.empty()) return false;
  FCurrent = std::move(FHistory.back());
  FHistory.pop_back();
  return true;
}

// A refused character changes neither the current states, the history nor c.
bool TcxRegExprAutomat::Next(char32_t& c, bool caseInsensitive) {
  char32_t checked = c;
  TcxRegExprStates next = MatchSet(FCurrent, checked, caseInsensitive);
  if (next.empty()) return false;
  Push();
  FCurrent = std::move(next);
  c = checked;
  return true;
}

bool TcxRegExprAutomat::Prev() { return Pop(); }

void TcxRegExprAutomat::Reset() {
  FHistory.clear();
  FCurrent = {FStartState.get()};
}

bool TcxRegExprAutomat::Accepting() const { return HasFinal(FCurrent); }

// No link ever leads to the start state, so it is current only after Reset or after stepping all
// the way back.
bool TcxRegExprAutomat::IsStart() const { return !FCurrent.empty() && FCurrent.front() == FStartState.get(); }

// Enters literals as long as there is no other way on. With the mask "\d\d:\d\d", after "12" only
// the time separator can follow, so it is entered; then a digit is wanted and the run stops. It
// stops at an accepting set as well, so that an optional tail is not forced on input that is
// already complete.
void TcxRegExprAutomat::CompleteLiterals() {
  // Every automaton built here reaches a final state from each of its states, so the run of forced
  // literals ends; the bound only keeps a future construction fault from hanging the editor.
  for (int64_t guard = 0; guard < TcxRegExpr::MaxStates && !HasFinal(FCurrent); ++guard) {
    TcxRegExprStates next = Lookahead(FCurrent);
    char32_t c = 0;
    if (!FindUniqueLiteral(next, c)) break;
    if (FOwner && FOwner->OnAutoInsert) FOwner->OnAutoInsert(c);
    // One history entry per literal, as if it had been typed, lets RollBackLiterals take them back
    // one by one. The states looked ahead to can serve as the new current set because all of them
    // accept this literal.
    Push();
    FCurrent = std::move(next);
  }
}

// Takes back the literals that CompleteLiterals would have entered by itself. With "\d\d:\d\d" at
// "12:" the separator goes, then the current state is a digit and the loop ends, leaving the "2"
// for the caller's Prev.
void TcxRegExprAutomat::RollBackLiterals() {
  char32_t c = 0;
  while (FindUniqueLiteral(FCurrent, c)) {
    TcxRegExprStates current = FCurrent;
    if (!Pop()) break;
    char32_t d = 0;
    // The same conditions as in CompleteLiterals, asked from the state before the literal. If they
    // do not hold, the literal was a choice of the input, so the step is restored together with
    // its history entry.
    if (!FindUniqueLiteral(Lookahead(FCurrent), d) || HasFinal(FCurrent)) {
      Push();
      FCurrent = std::move(current);
      break;
    }
    if (FOwner && FOwner->OnAutoRemove) FOwner->OnAutoRemove();
  }
}

// ---- compiler --------------------------------------------------------------------------------------

TcxRegExpr::TcxRegExpr() = default;
TcxRegExpr::~TcxRegExpr() = default;

void TcxRegExpr::Error(int32_t line, int32_t column, const String& message) { FErrors.Add(line, column, message); }

// The column starts at 0 because reading a character advances it first, which puts the first
// character at column 1. Settings such as the case flag and the callbacks stay as they are.
void TcxRegExpr::Clear() {
  FSource.clear();
  FChars.clear();
  FErrors.Clear();
  FLexems.Clear();
  FAutomat.reset();
  FPos = 0;
  FLine = 1;
  FColumn = 0;
  FCompiled = false;
}

void TcxRegExpr::CheckCompiled() const {
  if (!FCompiled) throw Exception(Msg("Regular expression is not compiled"));
}

namespace {

// Reads the source one code point at a time, keeping line and column.
struct Reader {
  // The references are to the fields of TcxRegExpr itself, so an error raised during lexing finds
  // the current position in FLine and FColumn.
  const std::u32string& chars;
  size_t& pos;
  int32_t& line;
  int32_t& column;
  bool Read(char32_t& c) {
    if (pos >= chars.size()) return false;
    c = chars[pos++];
    // In a CR LF pair the first character advances the line and the second resets the column.
    if (c == 13)
      ++line;
    else if (c == 10)
      column = 0;
    else
      ++column;
    return true;
  }
  bool Peek(char32_t& c) const {
    if (pos >= chars.size()) return false;
    c = chars[pos];
    return true;
  }
  void SkipWhite() {
    char32_t c;
    while (Peek(c) && IsWhite(c)) Read(c);
  }
};

}  // namespace

// Fills FLexems and goes on after an error, so that one compile reports as many as it can. The
// kinds are: 0 a literal character, 1 an operator, 2 an integer, 3 the dot, 4 to 9 the classes \w
// \W \d \D \s \S, 10 a group reference, 11 the date separator and 12 the time separator.
void TcxRegExpr::Lex() {
  Reader r{FChars, FPos, FLine, FColumn};
  auto add = [&](uint8_t kind, char32_t c, int32_t line, int32_t column) {
    TcxLexem lexem;
    lexem.Line = line;
    lexem.Column = column;
    lexem.Kind = kind;
    lexem.Text = std::u32string(1, c);
    FLexems.Add(lexem);
  };
  auto addHere = [&](uint8_t kind, char32_t c) { add(kind, c, FLine, FColumn); };
  // After the opening quote: up to the closing one, two quotes in a row standing for one.
  auto quoted = [&]() {
    // Blanks and operator characters lose their special meaning here, as each becomes a literal
    // token.
    char32_t c;
    for (;;) {
      if (!r.Read(c)) {
        // The column after the last character read, where the missing one was expected.
        Error(FLine, FColumn + 1, Msg("Missing '%s'", SQuote));
        return;
      }
      if (c == '\'') {
        char32_t next;
        if (r.Peek(next) && next == '\'') {
          r.Read(next);
          addHere(0, '\'');
          continue;
        }
        return;
      }
      addHere(0, c);
    }
  };
  auto escape = [&]() {
    // Taken before the next read, so the token is placed at its backslash.
    const int32_t line = FLine, column = FColumn;
    char32_t c;
    if (!r.Read(c)) return;
    if (c >= '1' && c <= '9') return add(10, c, line, column);
    if (IsWhite(c)) return Error(FLine, FColumn, Msg("The space character is not allowed after '\\'"));
    switch (c) {
      case 'w': return add(4, c, line, column);
      case 'W': return add(5, c, line, column);
      case 'd': return add(6, c, line, column);
      case 'D': return add(7, c, line, column);
      case 's': return add(8, c, line, column);
      case 'S': return add(9, c, line, column);
      case 't': return add(0, 9, line, column);
      case 'n': return add(0, 10, line, column);
      case 'r': return add(0, 13, line, column);
      case 'f': return add(0, 12, line, column);
      case 'a': return add(0, 7, line, column);
      case 'e': return add(0, 27, line, column);
      // Unlike the date and time separators, the decimal separator is fixed here as a plain
      // literal and does not follow later changes of the settings.
      case 'p': return add(0, static_cast<unsigned char>(FormatSettings().DecimalSeparator), line, column);
      case 'x': {
        // Exactly two hexadecimal digits are needed: "\x41" gives 4 * 16 + 1 = 65, the letter "A".
        uint32_t value = 0;
        for (int i = 0; i < 2; ++i) {
          char32_t d;
          if (!r.Read(d)) return Error(FLine, FColumn + 1, Msg("Hexadecimal number expected"));
          if (!IsHex(d)) return Error(FLine, FColumn, Msg("Hexadecimal number expected but '%s' found", CharText(d)));
          value = value * 16 + HexValue(d);
        }
        return add(0, value, line, column);
      }
      // Any other character stands for itself, so "\*" is a literal asterisk.
      default: return add(0, c, line, column);
    }
  };
  // Runs after the "[" has been added. Blanks between the elements are dropped, and characters
  // such as "*" or "(" are plain literals here. "^" is an operator only in first place.
  auto bracket = [&]() {
    char32_t c;
    bool first = true;
    for (;;) {
      r.SkipWhite();
      if (!r.Read(c)) {
        Error(FLine, FColumn + 1, Msg("Missing '%s'", "]"));
        return;
      }
      if (c == '\'') {
        quoted();
      } else if (c == '/') {
        addHere(11, c);
      } else if (c == ':') {
        addHere(12, c);
      } else if (c == '\\') {
        escape();
      } else if (c == ']') {
        addHere(1, c);
        return;
      } else if (first && c == '^') {
        addHere(1, c);
      } else if (!first && c == '-') {
        // Saved first, because skipping blanks moves the column on.
        const int32_t line = FLine, column = FColumn;
        r.SkipWhite();
        char32_t next = 0;  // set by Peek when it answers true
        // A hyphen right before "]" is a literal, as is one in first place; elsewhere it is the
        // range operator. So "[a-]" lists two characters, while "[a-z]" holds a range.
        add(r.Peek(next) && next == ']' ? 0 : 1, c, line, column);
      } else {
        addHere(0, c);
      }
      first = false;
    }
  };
  auto brace = [&]() {
    char32_t c;
    for (;;) {
      r.SkipWhite();
      if (!r.Read(c)) {
        Error(FLine, FColumn + 1, Msg("Missing '%s'", "}"));
        return;
      }
      if (c >= '0' && c <= '9') {
        // Digits in a row form one token, so "{12,3}" holds two integers and not three.
        TcxLexem lexem;
        lexem.Line = FLine;
        lexem.Column = FColumn;
        lexem.Kind = 2;
        lexem.Text = std::u32string(1, c);
        char32_t d;
        while (r.Peek(d) && d >= '0' && d <= '9') {
          r.Read(d);
          lexem.Text += d;
        }
        FLexems.Add(lexem);
      } else if (c == ',') {
        addHere(1, c);
      } else if (c == '}') {
        addHere(1, c);
        return;
      } else if (c == '\'') {
        Error(FLine, FColumn, Msg("Illegal '%s'", SQuote));
      } else {
        Error(FLine, FColumn, Msg("Illegal '%s'", CharText(c)));
      }
    }
  };

  // Only the totals are compared, so ")(" passes here and the parser reports its stray ")".
  int32_t parens = 0;
  char32_t c;
  while (r.Read(c)) {
    if (IsWhite(c)) continue;
    switch (c) {
      case '\'': quoted(); break;
      case '(': ++parens; addHere(1, c); break;
      case ')': --parens; addHere(1, c); break;
      case '*': case '+': case '?': case '|': addHere(1, c); break;
      case '.': addHere(3, c); break;
      case '/': addHere(11, c); break;
      case ':': addHere(12, c); break;
      case '[': addHere(1, c); bracket(); break;
      case '{': addHere(1, c); brace(); break;
      case '\\': escape(); break;
      default: addHere(0, c); break;
    }
  }
  if (parens > 0) Error(0, 0, Msg("Missing '%s'", ")"));
  if (parens < 0) Error(0, 0, Msg("Unnecessary '%s'", ")"));
}

struct TcxRegExpr::Parser {
  // The parser descends recursively over the tokens, with pos always at the next unread one. It
  // records errors and carries on, leaving the tree unusable but the later tokens still checked.
  explicit Parser(TcxRegExpr& owner) : re(owner) {}
  TcxRegExpr& re;
  int32_t pos = 0;
  // In the order of the opening parentheses: in "((a)b)" number 1 is the whole and number 2 is
  // "(a)". The pointers do not own the groups.
  std::vector<TcxRegExprParserBlockItem*> groups;
  int64_t budget = TcxRegExpr::MaxStates;
  // Items taken out of the tree (replaced by an expansion, or refused) whose groups are still in `groups`:
  // they live until the parse ends, so that every entry of `groups` stays valid.
  std::vector<std::unique_ptr<TcxRegExprParserItem>> retired;

  bool AtEnd() const { return pos >= re.FLexems.Count(); }
  const TcxLexem& Tok() const { return re.FLexems.Item(pos); }
  // Testing the kind keeps a quoted or escaped "*" from being taken for the operator.
  bool IsOp(char32_t c) const { return !AtEnd() && Tok().Kind == 1 && Tok().Text[0] == c; }
  void Error(const TcxLexem& at, const String& message) { re.Error(at.Line, at.Column, message); }

  int64_t level = 0;  // the groups around the alternative being parsed
  bool refused = false;

  // Records, once, that the expression is too big or too deep; always false.
  bool Refuse(const TcxLexem& at) {
    if (!refused) Error(at, Msg("The expression is too complex"));
    refused = true;
    return false;
  }

  // Takes states from the budget; false when the expression grows too big.
  bool Spend(const TcxLexem& at, int64_t states) {
    // After a refusal nothing more is built, and the rest is only read for further errors.
    if (refused) return false;
    budget -= states;
    return budget >= 0 || Refuse(at);
  }

  // Whether an item nesting depth groups fits at the current level.
  bool Fits(const TcxLexem& at, int64_t depth) { return level + depth <= TcxRegExpr::MaxDepth || Refuse(at); }

  // The groups nested in an item, itself included (the item is within the depth limit, so the
  // recursion is bounded).
  static int64_t DepthOf(const TcxRegExprParserItem& item) {
    // A simple item counts 0, "(a)" 1 and "((a)b)" 2.
    const auto* block = dynamic_cast<const TcxRegExprParserBlockItem*>(&item);
    if (!block) return 0;
    int64_t inner = 0;
    for (const auto& alt : block->Alts())
      for (const auto& child : alt) inner = std::max(inner, DepthOf(*child));
    return 1 + inner;
  }

  // Passes over the rest of a group that is not parsed (its ")" included).
  void SkipGroup() {
    // Starts at 1 for the "(" that ParseToken has already passed.
    for (int64_t open = 1; !AtEnd() && open > 0; ++pos)
      if (IsOp('('))
        ++open;
      else if (IsOp(')'))
        --open;
  }

  static std::unique_ptr<TcxRegExprParserItem> Simple(std::unique_ptr<TcxRegExprItem> item) {
    return std::make_unique<TcxRegExprParserSimpleItem>(std::make_unique<TcxRegExprSimpleState>(std::move(item)));
  }

  static std::unique_ptr<TcxRegExprItem> ClassItem(const TcxLexem& t) {
    // The odd kind of each class pair is its inverse. Inside an enumeration the default also takes
    // operator and reference tokens, as their first character.
    switch (t.Kind) {
      case 3: return std::make_unique<TcxRegExprAll>();
      case 4: case 5: return std::make_unique<TcxRegExprIdLetter>(t.Kind == 5);
      case 6: case 7: return std::make_unique<TcxRegExprDigit>(t.Kind == 7);
      case 8: case 9: return std::make_unique<TcxRegExprSpace>(t.Kind == 9);
      case 11: return std::make_unique<TcxRegExprDateSeparator>();
      case 12: return std::make_unique<TcxRegExprTimeSeparator>();
      default: return std::make_unique<TcxRegExprSymbol>(t.Text.empty() ? U'\0' : t.Text[0]);
    }
  }

  // Alternatives up to the end of the tokens, or (inside a group) up to its ")".
  void ParseAlts(TcxRegExprParserAlts& alts, bool inGroup) {
    // Each turn opens one alternative. An empty one is reported wherever it stands, as in "|a",
    // "a||b" or "a|".
    for (;;) {
      alts.emplace_back();
      if (AtEnd()) {
        // Inside a group the missing ")" is reported already.
        if (!inGroup) re.Error(0, 0, Msg("The alternative should not be empty"));
        return;
      }
      if (IsOp('|')) {
        Error(Tok(), Msg("The alternative should not be empty"));
        ++pos;
        continue;
      }
      if (inGroup && IsOp(')')) {
        Error(Tok(), alts.size() == 1 ? Msg("The block should not be empty") : Msg("The alternative should not be empty"));
        ++pos;
        return;
      }
      // Valid only until the next emplace_back on alts, which may move them; the inner loop always
      // ends before that.
      TcxRegExprParserAlt& alt = alts.back();
      for (;;) {
        if (AtEnd()) return;
        if (IsOp('|')) {
          ++pos;
          break;
        }
        if (IsOp(')')) {
          if (inGroup) {
            ++pos;
            return;
          }
          Error(Tok(), Msg("Illegal '%s'", ")"));
          ++pos;
          continue;
        }
        ParseToken(alt);
      }
    }
  }

  void ParseToken(TcxRegExprParserAlt& alt) {
    const TcxLexem t = Tok();
    ++pos;
    switch (t.Kind) {
      case 0: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 11: case 12:
        if (Spend(t, 1)) alt.push_back(Simple(ClassItem(t)));
        return;
      case 2:
        Error(t, Msg("Illegal integer value"));
        return;
      case 10: {
        // Only groups opened before this point can be referred to. The reference copies the
        // group's expression, not the text it matched, so "(\d)\1" also accepts "12". The copy
        // keeps any quantifier the group has by then.
        const size_t n = t.Text[0] - '0';
        if (n > groups.size()) {
          Error(t, Msg("Too big reference number"));
          return;
        }
        const TcxRegExprParserBlockItem& group = *groups[n - 1];
        if (Fits(t, DepthOf(group)) && Spend(t, group.StateCount())) alt.push_back(group.Clone());
        return;
      }
      default: break;
    }
    switch (t.Text[0]) {
      case '(': {
        // Checked before descending, which bounds the recursion of ParseAlts and of everything
        // that later walks the tree.
        if (!Fits(t, 1)) return SkipGroup();
        auto group = std::make_unique<TcxRegExprParserBlockItem>();
        // Registered before its contents are parsed, so an outer group gets a lower number than
        // those inside it.
        groups.push_back(group.get());
        ++level;
        ParseAlts(group->Alts(), true);
        --level;
        // A group refused for the budget stays referable: a later "\N" to it must find it alive (the
        // compile fails anyway, since the refusal is recorded).
        if (Spend(t, 2))
          alt.push_back(std::move(group));
        else
          retired.push_back(std::move(group));
        return;
      }
      case '[': ParseEnumeration(alt, t); return;
      case '*': case '+': case '?': ParseQuantifier(alt, t); return;
      case '{': ParseParameterQuantifier(alt, t); return;
      case '-': case ']': case '}': Error(t, Msg("Illegal '%s'", CharText(t.Text[0]))); return;
      default: return;  // "^" and "," mean nothing here
    }
  }

  void Apply(TcxRegExprParserAlt& alt, const TcxLexem& t, std::unique_ptr<TcxRegExprQuantifier> q) {
    auto& last = alt.back();
    if (last->HasNoQuantifier()) {
      last->SetQuantifier(std::move(q));
      return;
    }
    // The item has a quantifier already, so it moves into a new group that carries the second one:
    // "a+?" becomes "(a+)?". The new group is not entered in groups, so reference numbers do not
    // shift, and pointers to a wrapped group remain valid since only its owner changes.
    if (!Fits(t, 1 + DepthOf(*last))) return;
    auto wrapper = std::make_unique<TcxRegExprParserBlockItem>();
    wrapper->SetQuantifier(std::move(q));
    wrapper->Alts().emplace_back();
    wrapper->Alts().back().push_back(std::move(last));
    last = std::move(wrapper);
  }

  void ParseQuantifier(TcxRegExprParserAlt& alt, const TcxLexem& t) {
    const char32_t op = t.Text[0];
    if (alt.empty()) {
      Error(t, Msg("Illegal quantifier '%s'", CharText(op)));
      return;
    }
    if (op == '?') return Apply(alt, t, std::make_unique<TcxRegExprQuestionQuantifier>());
    // Repeating something that can match nothing is refused, as in "(a?)*". A "?" is accepted on
    // such items.
    if (alt.back()->CanEmpty()) {
      Error(t, op == '*' ? Msg("The '*' quantifier cannot be applied here") : Msg("The '+' quantifier cannot be applied here"));
      return;
    }
    if (op == '*')
      Apply(alt, t, std::make_unique<TcxRegExprStarQuantifier>());
    else
      Apply(alt, t, std::make_unique<TcxRegExprPlusQuantifier>());
  }

  // Reads "n}", "n,}" or "n,m}" after "{"; m < 0 means no upper bound. The tokens up to "}" are used up.
  bool ReadBounds(int64_t& n, int64_t& m) {
    auto integer = [&](int64_t& v) {
      if (AtEnd() || Tok().Kind != 2) return false;
      v = 0;
      // The cap keeps a long run of digits from overflowing the multiplication.
      for (char32_t d : Tok().Text) v = std::min<int64_t>(v * 10 + (d - '0'), int64_t(1) << 40);
      ++pos;
      return true;
    };
    // "{2}" gives n = m = 2, "{2,}" gives m = -1, and "{3,2}" fails because m lies below n.
    bool ok = integer(n);
    if (ok) {
      if (IsOp('}')) {
        m = n;
      } else if (IsOp(',')) {
        ++pos;
        if (IsOp('}'))
          m = -1;
        else
          ok = integer(m) && IsOp('}') && m >= n;
      } else {
        ok = false;
      }
    }
    while (!AtEnd() && !IsOp('}')) ++pos;
    // The closing brace is passed after a malformed quantifier too, so parsing resumes behind it.
    if (!AtEnd()) ++pos;
    return ok;
  }

  // Writes the repeats out as copies, so the automaton needs no counters: "a{3}" becomes "(aaa)",
  // "a{2,}" becomes "(aaa*)" and "a{2,4}" becomes "(aa(aa?)?)".
  void ParseParameterQuantifier(TcxRegExprParserAlt& alt, const TcxLexem& t) {
    int64_t n = 0, m = 0;
    // Read before the other checks, so that the tokens are used up even when the quantifier is
    // refused.
    const bool ok = ReadBounds(n, m);
    if (alt.empty() || !ok) {
      Error(t, Msg("Incorrect parameter quantifier"));
      return;
    }
    std::unique_ptr<TcxRegExprParserItem>& last = alt.back();
    if (last->CanMissing()) {
      Error(t, Msg("The parameter quantifier cannot be applied here"));
      return;
    }
    // Without an upper bound there is one copy more than n, the one that gets the "*".
    const int64_t copies = m < 0 ? n + 1 : m;
    // A group around the copies; the optional copies of {n,m} nest one group deeper each.
    const int64_t depth = 1 + DepthOf(*last) + (m > n ? m - n - 1 : 0);
    // Both limits are tested before anything is cloned, so a huge count costs no memory. The 2
    // added per copy covers the group that may surround it.
    if (!Fits(t, depth) || !Spend(t, copies * (last->StateCount() + 2))) return;
    auto group = std::make_unique<TcxRegExprParserBlockItem>();
    group->Alts().emplace_back();
    TcxRegExprParserAlt& body = group->Alts().back();
    for (int64_t i = 0; i < n; ++i) body.push_back(last->Clone());
    if (m < 0) {
      auto more = last->Clone();
      more->SetQuantifier(std::make_unique<TcxRegExprStarQuantifier>());
      body.push_back(std::move(more));
    } else if (n < m) {
      body.push_back(Chain(*last, n, m));
    }
    // A reference to the replaced group copies what stands in its place.
    for (auto*& g : groups)
      if (g == last.get()) g = group.get();
    // Groups nested in the replaced item stay referable (as they stood), so it is kept until the parse ends.
    retired.push_back(std::move(last));
    last = std::move(group);
  }

  // The optional copies from depth d on: (x(x(x)?)?)? for the copies above the required ones.
  std::unique_ptr<TcxRegExprParserItem> Chain(const TcxRegExprParserItem& item, int64_t d, int64_t m) {
    // d counts the copies placed so far. For "a{1,3}" it starts at 1 and opens a group; at 2 = m -
    // 1 the last copy is a plain "a?", giving "(aa?)?". Through the nesting a copy can be reached
    // only by way of the one before it.
    if (d >= m - 1) {
      auto last = item.Clone();
      last->SetQuantifier(std::make_unique<TcxRegExprQuestionQuantifier>());
      return last;
    }
    auto group = std::make_unique<TcxRegExprParserBlockItem>();
    group->SetQuantifier(std::make_unique<TcxRegExprQuestionQuantifier>());
    group->Alts().emplace_back();
    group->Alts().back().push_back(item.Clone());
    group->Alts().back().push_back(Chain(item, d + 1, m));
    return group;
  }

  // Starts behind the "[". However many elements it lists, an enumeration matches one character
  // and so becomes a single state.
  void ParseEnumeration(TcxRegExprParserAlt& alt, const TcxLexem& open) {
    auto list = std::make_unique<TcxRegExprUserEnumeration>();
    if (IsOp('^')) {
      list->SetInverse(true);
      ++pos;
    }
    if (IsOp(']')) {
      Error(Tok(), Msg("Can't create empty enumeration"));
      ++pos;
      return;
    }
    while (!AtEnd() && !IsOp(']')) {
      const TcxLexem t = Tok();
      ++pos;
      if (IsOp('-')) {
        ++pos;
        if (AtEnd()) break;
        const TcxLexem finish = Tok();
        ++pos;
        const char32_t a = t.Text.empty() ? 0 : t.Text[0];
        const char32_t b = finish.Text.empty() ? 0 : finish.Text[0];
        // The ends must differ: "[a-a]" is reported just like "[z-a]".
        if (a < b)
          list->Add(std::make_unique<TcxRegExprSubrange>(a, b));
        else
          Error(finish, Msg("The starting character of the subrange must be less than the finishing one"));
        // After a range another hyphen has no starting character, so in "[a-c-e]" the second one
        // is reported.
        while (IsOp('-')) {
          Error(Tok(), Msg("Illegal '%s'", "-"));
          ++pos;
        }
        continue;
      }
      list->Add(ClassItem(t));
    }
    if (!AtEnd()) ++pos;
    if (Spend(open, 1)) alt.push_back(Simple(std::move(list)));
  }
};

void TcxRegExpr::Parse() {
  Parser parser(*this);
  TcxRegExprParserAlts alts;
  parser.ParseAlts(alts, false);
  // The automaton is built only from an expression without errors. It takes over the tree, while
  // the parser's group pointers and retired items end with this call.
  if (FErrors.Count() > 0) return;
  FAutomat = std::make_unique<TcxRegExprAutomat>(std::move(alts), this);
}

// A failure at any stage throws with FCompiled still false, so the matching calls refuse to run
// until a later compile succeeds.
void TcxRegExpr::Compile(const String& source) {
  if (!FFirstCompile) Clear();
  FFirstCompile = false;
  FSource = source;
  for (size_t i = 0; i < source.size();) {
    size_t len = 0;
    FChars.push_back(Utf8CodePointAt(source, i, &len));
    // Moves on at least one byte even if no length was given, so the loop ends.
    i += len ? len : 1;
  }
  bool blank = true;
  for (char32_t c : FChars)
    if (!IsWhite(c)) blank = false;
  if (blank) {
    Error(0, 0, Msg("The source stream is empty"));
    throw EcxRegExprError(&FErrors);
  }
  Lex();
  // Parsing starts only on tokens without errors, with every bracket, brace and quote closed.
  if (FErrors.Count() > 0) throw EcxRegExprError(&FErrors);
  Parse();
  if (FErrors.Count() > 0 || !FAutomat) throw EcxRegExprError(&FErrors);
  FCompiled = true;
  // Literals at the very start of the mask are entered at once, so OnAutoInsert has to be set
  // before compiling to hear of them.
  if (FUpdatesEnabled) FAutomat->CompleteLiterals();
}

void TcxRegExpr::Compile(TStream* source) {
  if (!source) {
    if (!FFirstCompile) Clear();
    FFirstCompile = false;
    Error(0, 0, Msg("The source stream is not assigned"));
    throw EcxRegExprError(&FErrors);
  }
  // Only what lies between the stream's position and its end is read. The size is checked before a
  // buffer is allocated.
  const int64_t left = source->Size() - source->Position();
  if (left > MaxSourceSize) {
    if (!FFirstCompile) Clear();
    FFirstCompile = false;
    Error(0, 0, Msg("The expression is too complex"));
    throw EcxRegExprError(&FErrors);
  }
  // A position beyond the end counts as no text, which Compile then reports as an empty source.
  String text(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
  if (!text.empty()) source->ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
  Compile(text);
}

// c may come back in the mask's case. The forced literals that follow are entered before the call
// returns, so OnAutoInsert runs after c is accepted but before the caller sees it.
bool TcxRegExpr::Next(char32_t& c) {
  CheckCompiled();
  if (!FAutomat->Next(c, FCaseInsensitive)) return false;
  if (FUpdatesEnabled) FAutomat->CompleteLiterals();
  return true;
}

// Filters text through the mask from the current state on: refused characters are dropped and the
// rest goes on. From the start of "\d\d", "1x2" gives "12". The result keeps the original bytes,
// not the mask's case, and no literals are completed along the way.
String TcxRegExpr::NextText(const String& text) {
  CheckCompiled();
  String result;
  for (size_t i = 0; i < text.size();) {
    size_t len = 0;
    const char32_t original = Utf8CodePointAt(text, i, &len);
    if (len == 0) len = 1;
    char32_t c = original;
    if (FAutomat->Next(c, FCaseInsensitive)) result.append(text, i, len);
    i += len;
  }
  return result;
}

bool TcxRegExpr::Prev() {
  CheckCompiled();
  // The automatic literals go first, so that the step after them removes the character that had
  // brought them in.
  if (FUpdatesEnabled) FAutomat->RollBackLiterals();
  return FAutomat->Prev();
}

bool TcxRegExpr::Accepting() {
  CheckCompiled();
  return FAutomat->Accepting();
}

bool TcxRegExpr::IsStart() {
  CheckCompiled();
  return FAutomat->IsStart();
}

// Returns to the bare start state and forgets the history. Leading literals are not entered again
// here, as they are at the end of Compile.
void TcxRegExpr::Reset() {
  CheckCompiled();
  FAutomat->Reset();
}

// Switching on catches up at once with the literals due at the current state; switching off leaves
// those already entered in place.
void TcxRegExpr::SetUpdateOn(bool value) {
  FUpdatesEnabled = value;
  if (FCompiled && value) FAutomat->CompleteLiterals();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EcxRegExprError)
