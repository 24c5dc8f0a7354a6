/*
 * Exercises the string list classes: name and value access, comma, delimited and line text,
 * streams and files, sorting and searching, change events, and ownership of attached objects. Most
 * tests run a table of cases, and where one list serves the whole table each case starts from what
 * the previous one left. Fill and LinesOf move whole contents in and out through the TStrings
 * interface, and ListErrorText turns an exception into comparable text. TVectorStrings supplies
 * bare storage to show what the base class does by itself, and TCounted makes the freeing of
 * objects visible.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "rtl/Streams.h"
#include "rtl/StringLists.h"

namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(TStrings* list) {
  Lines result;
  for (int32_t i = 0; i < list->Count(); ++i) result.push_back(list->Strings(i));
  return result;
}

// Lines go in one at a time through Add, so on a sorted list they would land in sort order and
// obey the duplicates setting. Tests that need a given starting order fill first and sort
// afterwards.
void Fill(TStrings* list, const Lines& lines) {
  list->Clear();
  for (const auto& s : lines) list->Add(s);
}

std::string ListErrorText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message();
  }
  return "no error";
}

// Owns a TStringList for the length of a test.
struct List {
  // Released by the destructor, so the list is freed even when a test leaves early. A List must
  // not be copied, as both copies would free the same pointer.
  TStringList* p = New<TStringList>();
  ~List() { p->Free(); }
  TStringList* operator->() const { return p; }
  // Lets a List be passed where a TStrings or TStringList pointer is expected, as in Fill(list,
  // ...).
  operator TStringList*() const { return p; }
};

// The smallest storage a TStrings descendant can supply; everything else must come from TStrings.
class TVectorStrings : public TStrings {
  RTL_CLASS(TVectorStrings, TStrings)
public:
  void Clear() override { FItems.clear(); }
  // Neither Delete nor Insert checks its index, so callers must pass a valid one; for Insert, an
  // index equal to the size appends.
  void Delete(int32_t index) override { FItems.erase(FItems.begin() + index); }
  void Insert(int32_t index, const String& s) override { FItems.insert(FItems.begin() + index, s); }
  std::vector<String> FItems;

protected:
  String Get(int32_t index) override { return FItems.at(static_cast<size_t>(index)); }
  int32_t GetCount() override { return static_cast<int32_t>(FItems.size()); }
};
RTL_DEFINE_CLASS(TVectorStrings)

class TCounted : public TObject {
  RTL_CLASS(TCounted, TObject)
public:
  // The counter belongs to the test and must outlive the object, so that it can still be read
  // after the object is gone.
  explicit TCounted(int* alive) : FAlive(alive) { ++*FAlive; }
  ~TCounted() override { --*FAlive; }

private:
  int* FAlive;
};
RTL_DEFINE_CLASS(TCounted)

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Names and values

TEST(TStringsTest, NamesAndValuesSplitAtTheFirstSeparator) {
  List list;
  Fill(list, {"a=1", "b=", "c", "=d", "e=f=g", "Имя=Значение"});
  // A line without a separator ("c") has neither name nor value, while "=d" has a name that
  // happens to be empty. Only the first separator splits, so "e=f=g" yields "e" and "f=g".
  struct Case {
    int32_t index;
    std::string name, value;
  } cases[] = {{0, "a", "1"}, {1, "b", ""}, {2, "", ""}, {3, "", "d"}, {4, "e", "f=g"}, {5, "Имя", "Значение"}};
  for (const Case& tc : cases) {
    EXPECT_EQ(list->Names(tc.index), tc.name) << tc.index;
    EXPECT_EQ(list->ValueFromIndex(tc.index), tc.value) << tc.index;
  }
  EXPECT_EQ(list->ValueFromIndex(-1), "");
  EXPECT_EQ(list->Values("A"), "1");  // names compare without regard to case
  EXPECT_EQ(list->Values("имя"), "Значение");
  EXPECT_EQ(list->Values("c"), "");  // a line without "=" has no name
  EXPECT_EQ(list->IndexOfName("c"), -1);
  EXPECT_EQ(list->IndexOfName("E"), 4);
  // Finds "=d" and skips "c" at index 2: having no name is not the same as having an empty one.
  EXPECT_EQ(list->IndexOfName(""), 3);
}

TEST(TStringsTest, SettingValuesReplacesAddsAndDeletes) {
  List list;
  Fill(list, {"a=1", "b=2"});
  // The lookup ignores case but the whole line is rewritten, so "a=1" becomes "A=9" with the new
  // spelling of the name.
  list->SetValues("A", "9");
  list->SetValues("c", "3");
  // An empty value removes the line; for a name that is not in the list, as in the next call,
  // nothing is added.
  list->SetValues("b", "");
  list->SetValues("missing", "");
  EXPECT_EQ(LinesOf(list), (Lines{"A=9", "c=3"}));
  list->SetValueFromIndex(1, "4");
  // Index -1 appends a line with an empty name, giving "=5".
  list->SetValueFromIndex(-1, "5");
  EXPECT_EQ(LinesOf(list), (Lines{"A=9", "c=4", "=5"}));
  list->SetValueFromIndex(0, "");
  EXPECT_EQ(LinesOf(list), (Lines{"c=4", "=5"}));
  list->SetNameValueSeparator(':');
  list->AddPair("k", "v");
  EXPECT_EQ(list->Values("k"), "v");
  // The separator is applied when a line is read, so "c=4" stops having a name once the separator
  // is a colon.
  EXPECT_EQ(list->Names(0), "");
}

// ---------------------------------------------------------------------------------------------------
// Comma and delimited text

TEST(TStringsTest, CommaTextQuotesItemsWithBlanksQuotesOrCommas) {
  // A lone empty line is written as a pair of quotes to tell it from an empty list, whose text is
  // empty. Empty items among others need no quotes, as in ",x,", and a quote inside an item is
  // doubled.
  struct Case {
    Lines lines;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b"}, "\"a b\""},
      {{"a\"b"}, "\"a\"\"b\""},
      {{"a,b", "c"}, "\"a,b\",c"},
      {{"", "x", ""}, ",x,"},
      {{"tab\there"}, "\"tab\there\""},
      {{"привет мир", "ёж"}, "\"привет мир\",ёж"},
      {{"it's"}, "it's"},
  };
  List list;
  for (const Case& tc : cases) {
    Fill(list, tc.lines);
    EXPECT_EQ(list->CommaText(), tc.text);
    List back;
    // The text must also parse back into the same lines, which ties the quoting rules of the
    // writer to those of the parser.
    back->SetCommaText(tc.text);
    if (tc.lines.size() == 1 && tc.lines[0].empty())
      EXPECT_EQ(LinesOf(back), Lines{""});
    else
      EXPECT_EQ(LinesOf(back), tc.lines) << tc.text;
  }
}

TEST(TStringsTest, SetCommaTextSplitsOnCommasAndBlanks) {
  // Blanks around a comma vanish, and blanks alone separate items, line feeds included. A closing
  // quote ends its item even when text follows directly, a trailing comma adds an empty last item,
  // and an unclosed quote runs to the end of the text.
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a,b", {"a", "b"}},
      {"  a , b  ", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"a b\"c", {"a b", "c"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"a,,b", {"a", "", "b"}},
      {"\"\"", {""}},
      {"\"open", {"open"}},
      {"x\ny", {"x", "y"}},
  };
  List list;
  // Present before the first case, whose empty text must leave an empty list: setting the text
  // replaces the content.
  list->Add("old");
  for (const Case& tc : cases) {
    list->SetCommaText(tc.text);
    EXPECT_EQ(LinesOf(list), tc.lines) << "[" << tc.text << "]";
  }
}

TEST(TStringsTest, DelimitedTextFollowsDelimiterQuoteCharAndStrictDelimiter) {
  List list;
  list->SetDelimiter(';');
  list->SetQuoteChar('\'');
  // The blank in "a b" splits just as the semicolon does, the quotes protect "c;d", and the comma
  // is an ordinary character here.
  list->SetDelimitedText("a b;'c;d';e,f");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c;d", "e,f"}));
  Fill(list, {"a b", "c;d", "it's", "x,y"});
  EXPECT_EQ(list->DelimitedText(), "'a b';'c;d';'it''s';x,y");
  EXPECT_EQ(list->CommaText(), "\"a b\",c;d,it's,\"x,y\"");  // its own delimiter and quote, then restored
  EXPECT_EQ(list->Delimiter(), ';');

  // In strict mode blanks are ordinary characters: "a b" needs no quotes when written, and blanks
  // around items survive when parsed. Items holding the delimiter or the quote character are still
  // quoted.
  list->SetStrictDelimiter(true);
  EXPECT_EQ(list->DelimitedText(), "a b;'c;d';'it''s';x,y");
  list->SetDelimitedText(" a b ; c;");
  EXPECT_EQ(LinesOf(list), (Lines{" a b ", " c", ""}));
}

// ---------------------------------------------------------------------------------------------------
// Text

TEST(TStringsTest, TextSplitsOnAnyLineBreakAndJoinsWithCrLf) {
  // A carriage return followed by a line feed is one break, but the reverse order is two, hence
  // the empty line in "a\n\rb". A break at the end closes the last line and starts no new one, so
  // "\r\n" alone is a single empty line.
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"строка 1\nстрока 2", {"строка 1", "строка 2"}},
  };
  List list;
  for (const Case& tc : cases) {
    list->SetText(tc.text);
    EXPECT_EQ(LinesOf(list), tc.lines) << "[" << tc.text << "]";
  }
  Fill(list, {"a", "", "b"});
  // Every line gets a break, the last one too, which keeps an empty last line from being lost when
  // the text is read back.
  EXPECT_EQ(list->Text(), "a\r\n\r\nb\r\n");
  list->Clear();
  EXPECT_EQ(list->Text(), "");
}

TEST(TStringsTest, StreamsAndFilesAreUtf8TextWithOptionalBom) {
  List list;
  TStringStream in("\xEF\xBB\xBFпервая\r\nвторая");
  list->LoadFromStream(&in);
  EXPECT_EQ(LinesOf(list), (Lines{"первая", "вторая"}));
  TStringStream out;
  list->SaveToStream(&out);
  // The mark at the start of the input is not part of the first line and is not written back,
  // while the last line gains the break it lacked.
  EXPECT_EQ(out.DataString(), "первая\r\nвторая\r\n");

  auto folder = std::make_unique<scratch::Folder>("vorn-strings");
  std::string file = folder->File("list.txt");
  list->SaveToFile(file);
  List loaded;
  loaded->LoadFromFile(file);
  EXPECT_TRUE(loaded->Equals(list));
  folder.reset();
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves out the path and the system's reason.
  EXPECT_EQ(ListErrorText([&] { loaded->LoadFromFile(file); }).rfind("EFOpenError: Cannot open file \"", 0), 0u);
}

// ---------------------------------------------------------------------------------------------------
// The storage contract

TEST(TStringsTest, DescendantWithMinimalStorageGetsTheRestFromTheBase) {
  auto* s = New<TVectorStrings>();
  // The steps give "b=2, a=1, c", then "b=2, a=7, c" after the value is set, "c, a=7, b=2" after
  // the exchange and "a=7, c, b=2" after the move.
  s->SetText("b=2\na=1\nc");
  s->SetValues("a", "7");    // Put through Delete + Insert
  s->Exchange(0, 2);         // through Put
  s->Move(0, 1);             // through Delete + InsertObject
  EXPECT_EQ(s->FItems, (std::vector<String>{"a=7", "c", "b=2"}));
  EXPECT_EQ(s->IndexOf("C"), 1);
  // This class stores no objects and no capacity, so the base answers with null and with the
  // number of lines.
  EXPECT_EQ(s->Objects(0), nullptr);
  EXPECT_EQ(s->Capacity(), 3);
  List copy;
  copy->Assign(s);
  EXPECT_TRUE(copy->Equals(s));
  // Differs from the original only in case, which the IndexOf call above ignored.
  copy->SetStrings(0, "A=7");
  EXPECT_FALSE(copy->Equals(s));  // Equals compares exactly
  List empty;
  s->Assign(empty);
  EXPECT_EQ(s->Count(), 0);
  s->Free();
}

TEST(TStringsTest, AssignFromAnotherKindFails) {
  List list;
  auto* other = New<TPersistent>();
  // The message names the runtime classes of both sides, so the target appears as TStringList
  // although Assign is a general method.
  EXPECT_EQ(ListErrorText([&] { list->Assign(other); }), "EConvertError: Cannot assign a TPersistent to a TStringList");
  other->Free();
}

// ---------------------------------------------------------------------------------------------------
// TStringList

TEST(TStringListTest, IndexErrorsAndSortedListRestrictions) {
  List list;
  Fill(list, {"a", "b", "c"});
  // Each call must be refused before it changes anything; the comparison at the end of the test
  // would show a partial edit. Three lines make 3 the first bad index for reading, while Insert is
  // tried with 4 because inserting at the end is allowed.
  struct Case {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { list->Strings(3); }, "EStringListError: List index out of bounds (3)"},
      {[&] { list->Objects(-1); }, "EStringListError: List index out of bounds (-1)"},
      {[&] { list->SetStrings(5, "x"); }, "EStringListError: List index out of bounds (5)"},
      {[&] { list->Delete(3); }, "EStringListError: List index out of bounds (3)"},
      {[&] { list->Insert(4, "x"); }, "EStringListError: List index out of bounds (4)"},
      {[&] { list->Exchange(0, 3); }, "EStringListError: List index out of bounds (3)"},
      {[&] { list->Move(0, 3); }, "EStringListError: List index out of bounds (3)"},
      {[&] { list->SetCapacity(2); }, "EStringListError: List capacity out of bounds (2)"},
  };
  for (const Case& tc : cases) EXPECT_EQ(ListErrorText(tc.call), tc.expected);
  // The lines are already in order, so sorting does not move them and the final comparison still
  // holds.
  list->SetSorted(true);
  // These four calls choose a position themselves, which could break the order the list now
  // maintains.
  for (auto call : std::vector<std::function<void()>>{[&] { list->Insert(0, "x"); }, [&] { list->Exchange(0, 1); },
                                                      [&] { list->SetStrings(0, "x"); }, [&] { list->Move(0, 1); }})
    EXPECT_EQ(ListErrorText(call), "EStringListError: Operation not allowed on sorted list");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c"}));
}

TEST(TStringListTest, SortedAddFindsThePlaceAndHandlesDuplicates) {
  struct Case {
    TDuplicates dup;
    std::string added;
    // A negative index marks a case that must raise an error. With dupIgnore, Add returns the
    // index of the line already there, so adding "beta" gives 1 and the stored "Beta" keeps its
    // spelling.
    int32_t expectedIndex;
    Lines expected;
  } cases[] = {
      {dupIgnore, "beta", 1, {"alpha", "Beta", "gamma"}},
      {dupAccept, "beta", 1, {"alpha", "beta", "Beta", "gamma"}},  // before the equal one
      {dupAccept, "delta", 2, {"alpha", "Beta", "delta", "gamma"}},
      {dupIgnore, "zeta", 3, {"alpha", "Beta", "gamma", "zeta"}},
      {dupError, "Alpha", -1, {"alpha", "Beta", "gamma"}},
  };
  for (const Case& tc : cases) {
    List list;
    Fill(list, {"gamma", "alpha", "Beta"});
    list->SetSorted(true);
    list->SetDuplicates(tc.dup);
    if (tc.expectedIndex < 0)
      EXPECT_EQ(ListErrorText([&] { list->Add(tc.added); }), "EStringListError: String list does not allow duplicates");
    else
      EXPECT_EQ(list->Add(tc.added), tc.expectedIndex) << tc.added;
    EXPECT_EQ(LinesOf(list), tc.expected) << tc.added;
  }
}

TEST(TStringListTest, FindReportsPresenceAndInsertPosition) {
  List list;
  Fill(list, {"cherry", "apple", "banana", "banana"});
  // Set before sorting is switched on, as the list already holds "banana" twice.
  list->SetDuplicates(dupAccept);
  list->SetSorted(true);
  // For equal lines Find gives the first of them, 1 for the two bananas. For an absent string it
  // gives the place where it would go: "blueberry" after both bananas at 3, "zzz" at 4, the number
  // of lines.
  struct Case {
    std::string s;
    bool found;
    int32_t index;
  } cases[] = {{"apple", true, 0}, {"BANANA", true, 1}, {"blueberry", false, 3}, {"", false, 0}, {"zzz", false, 4}};
  for (const Case& tc : cases) {
    // A value no case expects, so the check also proves that Find sets the index when nothing is
    // found.
    int32_t index = -7;
    EXPECT_EQ(list->Find(tc.s, index), tc.found) << tc.s;
    EXPECT_EQ(index, tc.index) << tc.s;
  }
  EXPECT_EQ(list->IndexOf("Cherry"), 3);
  EXPECT_EQ(list->IndexOf("date"), -1);
}

TEST(TStringListTest, CaseSensitivityIncludingCyrillic) {
  List list;
  Fill(list, {"ПРИВЕТ", "Ёлка", "Straße"});
  EXPECT_EQ(list->IndexOf("привет"), 0);
  EXPECT_EQ(list->IndexOf("ёлка"), 1);
  // Ignoring case does not expand "ß" to "SS".
  EXPECT_EQ(list->IndexOf("STRASSE"), -1);
  list->SetCaseSensitive(true);
  EXPECT_EQ(list->IndexOf("привет"), -1);
  EXPECT_EQ(list->IndexOf("ПРИВЕТ"), 0);

  // The order is alphabetical, not by character code: "ё" stands right after "е", before "ж". With
  // case sensitivity on, case only decides between otherwise equal letters, lower case first, so
  // the result is a, A, b, B and not A, B, a, b.
  struct Case {
    bool caseSensitive;
    Lines input, sorted;
  } cases[] = {
      {false, {"жук", "ёж", "Еда", "Яма", "абв", "zebra", "Apple"}, {"Apple", "zebra", "абв", "Еда", "ёж", "жук", "Яма"}},
      {true, {"B", "a", "A", "b"}, {"a", "A", "b", "B"}},
      {true, {"Б", "а", "А", "б", "ё", "Ё", "е"}, {"а", "А", "б", "Б", "е", "ё", "Ё"}},
  };
  for (const Case& tc : cases) {
    List sorted;
    // Only the comparison is configured here. The list is not kept sorted, so the input stays in
    // its given order until Sort is called.
    sorted->SetCaseSensitive(tc.caseSensitive);
    sorted->SetDuplicates(dupAccept);
    Fill(sorted, tc.input);
    sorted->Sort();
    EXPECT_EQ(LinesOf(sorted), tc.sorted);
  }
}

TEST(TStringListTest, ChangingCaseSensitivityResortsASortedList) {
  List list;
  list->SetDuplicates(dupAccept);
  list->SetSorted(true);
  for (const char* s : {"b", "B", "a", "A"}) list->Add(s);
  EXPECT_EQ(list->Strings(0).size(), 1u);
  // While case is ignored, "a" and "A" are equal and either may come first, so only equality is
  // checked. Once case counts there is exactly one right order, and the list must take it without
  // being asked to sort.
  EXPECT_EQ(list->CompareStrings(list->Strings(0), "a"), 0);
  list->SetCaseSensitive(true);
  EXPECT_EQ(LinesOf(list), (Lines{"a", "A", "b", "B"}));
  EXPECT_EQ(list->IndexOf("B"), 3);
}

TEST(TStringListTest, ChangeEventsFireAroundChangesAndOnceForAnUpdate) {
  List list;
  std::vector<std::string> log;
  // Each log entry carries the line count at the moment of the event, which proves that OnChanging
  // runs before the edit and OnChange after it.
  list->SetOnChanging([&](TObject* sender) {
    EXPECT_EQ(sender, list.p);
    log.push_back("changing:" + std::to_string(list->Count()));
  });
  list->SetOnChange([&](TObject*) { log.push_back("change:" + std::to_string(list->Count())); });
  // All cases act on one list, so the counts carry over from row to row and the order of the rows
  // matters.
  struct Case {
    std::function<void()> action;
    std::vector<std::string> expected;
  } cases[] = {
      {[&] { list->Add("x"); }, {"changing:0", "change:1"}},
      {[&] { list->SetObjects(0, nullptr); }, {"changing:1", "change:1"}},
      {[&] {
         // Starts with "x" and ends with "y" and "z". The inner EndUpdate stays silent because the
         // outer update is still open, so three edits give one pair of events, with counts 1 and
         // 2.
         list->BeginUpdate();
         list->Add("y");
         list->BeginUpdate();
         list->Delete(0);
         list->EndUpdate();
         list->Add("z");
         list->EndUpdate();
       },
       {"changing:1", "change:2"}},
      {[&] {
         // An update without any edit still fires the pair, unlike clearing an empty list further
         // down, which fires nothing.
         list->BeginUpdate();
         list->EndUpdate();
       },
       {"changing:2", "change:2"}},
      {[&] { list->SetText("1\n2\n3"); }, {"changing:2", "change:3"}},
      {[&] { list->SetCommaText("c,b,a"); }, {"changing:3", "change:3"}},
      {[&] { list->Sort(); }, {"changing:3", "change:3"}},
      {[&] { list->Exchange(0, 1); }, {"changing:3", "change:3"}},
      {[&] { list->Move(0, 2); }, {"changing:3", "change:3"}},
      {[&] { list->Clear(); }, {"changing:3", "change:0"}},
      {[&] { list->Clear(); }, {}},
      {[&] { list->Strings(0); }, {}},
  };
  int n = 0;
  for (const Case& tc : cases) {
    log.clear();
    try {
      // A list error is swallowed so that the log alone decides the outcome of the case.
      tc.action();
    } catch (const EStringListError&) {
    }
    EXPECT_EQ(log, tc.expected) << "case " << n;
    ++n;
  }
}

TEST(TStringListTest, CustomSortOrdersByTheCallerAndObjectsFollow) {
  List list;
  // Only the addresses of these integers are used, as recognizable tags. They are not real
  // objects, which works because this list does not own what it holds.
  int objects[4];
  const char* words[] = {"ccc", "a", "bbbb", "dd"};
  for (int i = 0; i < 4; ++i) list->AddObject(words[i], reinterpret_cast<TObject*>(&objects[i]));
  // The comparison receives indexes, not strings, and must fetch the lines from the list it is
  // given. It orders by length, so "ccc", "a", "bbbb", "dd" become "a", "dd", "ccc", "bbbb".
  list->CustomSort([](TStringList* l, int32_t i, int32_t j) {
    return static_cast<int32_t>(l->Strings(i).size()) - static_cast<int32_t>(l->Strings(j).size());
  });
  EXPECT_EQ(LinesOf(list), (Lines{"a", "dd", "ccc", "bbbb"}));
  EXPECT_EQ(list->Objects(0), reinterpret_cast<TObject*>(&objects[1]));
  EXPECT_EQ(list->Objects(3), reinterpret_cast<TObject*>(&objects[2]));
  // The first object was added with "ccc", which now stands at index 2.
  EXPECT_EQ(list->IndexOfObject(reinterpret_cast<TObject*>(&objects[0])), 2);
  list->SetSorted(true);  // sorts by CompareStrings
  EXPECT_EQ(LinesOf(list), (Lines{"a", "bbbb", "ccc", "dd"}));
  list->CustomSort([](TStringList*, int32_t, int32_t) -> int32_t { return 0; });  // a sorted list stays as it is
  EXPECT_EQ(LinesOf(list), (Lines{"a", "bbbb", "ccc", "dd"}));
}

TEST(TStringListTest, OwnsObjectsFreesOnDeleteClearAndDestructionButNotOnMove) {
  int alive = 0;
  // The argument makes the list own its objects.
  auto* list = New<TStringList>(true);
  for (const char* s : {"a", "b", "c", "d"}) list->AddObject(s, new TCounted(&alive));
  list->Move(0, 3);
  // Moving takes a line out and puts it back, and an owning list must not treat that as a
  // deletion.
  EXPECT_EQ(alive, 4);
  EXPECT_EQ(LinesOf(list), (Lines{"b", "c", "d", "a"}));
  list->Delete(0);
  EXPECT_EQ(alive, 3);
  list->Free();
  EXPECT_EQ(alive, 0);

  TStringList plain;
  // Lives on the stack, so a list that does not own its objects must leave it alone; the count of
  // 1 is this object.
  TCounted kept(&alive);
  plain.AddObject("k", &kept);
  plain.Clear();
  EXPECT_EQ(alive, 1);
}

TEST(TStringListTest, AddStringsAndAssignCopyObjects) {
  List source, dest;
  int tag;
  source->AddObject("one", reinterpret_cast<TObject*>(&tag));
  source->Add("two");
  dest->Add("old");
  // Appends after "old" and brings the objects along, so the tag lands at index 1. Assign then
  // replaces everything, which moves it to index 0.
  dest->AddStrings(source);
  EXPECT_EQ(LinesOf(dest), (Lines{"old", "one", "two"}));
  EXPECT_EQ(dest->Objects(1), reinterpret_cast<TObject*>(&tag));
  dest->Assign(source);
  EXPECT_EQ(LinesOf(dest), (Lines{"one", "two"}));
  EXPECT_EQ(dest->Objects(0), reinterpret_cast<TObject*>(&tag));
}
