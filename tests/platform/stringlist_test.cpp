/*
 * Exercises TStringList in two ways: small tables with exact expected contents, and long random
 * runs compared with a plain vector. Most tests read the result back through LinesOf, which copies
 * the list by its iterators, so iteration is checked along with the operation itself. Sorting,
 * case and duplicate settings are switched between steps, and the expected lines then depend on
 * the order of those calls. Two derived classes at the end check that the base class reaches
 * overridden adds, deletes, clears and comparisons.
 */
#include "platform/stringlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/collation.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const TStringList& l) { return Lines(l.begin(), l.end()); }

// The process id keeps test processes running side by side apart, and anything left under the same
// name is removed first. The result ends in a slash so that a file name can be appended directly.
// The caller removes the folder.
std::string TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("qv_stringlist_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

TEST(StringList, AddFollowsSortedDuplicatesAndCaseRules) {
  int a = 1, b = 2, c = 3, extra = 4;
  struct Case {
    const char* name;
    bool sorted, caseSensitive;
    TDuplicates dup;
    int wantIndex;  // -1: throws
    Lines want;
    void* wantObject;  // object at wantIndex afterwards
  };
  // Each case adds "B" to a list that was given "c", "a", "b" in that order. Sorted lists hold a,
  // b, c by then, so "B" belongs at index 1 or 2; the unsorted one still holds c, a, b and appends
  // at 3, even under dupError.
  const Case cases[] = {
      {"ignore keeps the entry and its object",
       true,
       false,
       TDuplicates::dupIgnore,
       1,
       {"a", "b", "c"},
       &b},
      {"accept places it after the equal one",
       true,
       false,
       TDuplicates::dupAccept,
       2,
       {"a", "b", "B", "c"},
       &extra},
      {"error refuses", true, false, TDuplicates::dupError, -1, {"a", "b", "c"}, nullptr},
      {"case-sensitive: a new entry, lower case first",
       true,
       true,
       TDuplicates::dupError,
       2,
       {"a", "b", "B", "c"},
       &extra},
      {"unsorted takes duplicates",
       false,
       false,
       TDuplicates::dupError,
       3,
       {"c", "a", "b", "B"},
       &extra},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TStringList l;
    // The settings come before the adds because each add into a sorted list uses them to choose
    // the place and to treat duplicates.
    l.SetDuplicates(k.dup);
    l.SetCaseSensitive(k.caseSensitive);
    l.SetSorted(k.sorted);
    l.AddObject("c", &c);
    l.AddObject("a", &a);
    l.AddObject("b", &b);
    if (k.wantIndex < 0) {
      EXPECT_THROW(l.AddObject("B", &extra), EStringListError);
    } else {
      // For an ignored duplicate the returned index is that of the entry already there: 1 for "b",
      // whose object is still &b and not &extra.
      EXPECT_EQ(l.AddObject("B", &extra), k.wantIndex);
      EXPECT_EQ(l.Objects(k.wantIndex), k.wantObject);
    }
    // Also runs after the throwing case, so a refused add must leave the lines as they were.
    EXPECT_EQ(LinesOf(l), k.want);
  }
}

TEST(StringList, FindUsesTheCollation) {
  TStringList l;
  l.SetSorted(true);
  for (const char* s : {"b", "A", "1", "_a", "\xE9t\xE9", "Zeta", "ete"}) l.Add(s);
  // The collation puts the underscore before digits and digits before letters, ignores case, and
  // places an accented letter right after its plain form. Byte order would put "Zeta" before "b"
  // and the accented word last.
  EXPECT_EQ(LinesOf(l), (Lines{"_a", "1", "A", "b", "ete", "\xE9t\xE9", "Zeta"}));

  struct Case {
    const char* s;
    bool found;
    int index;
  };
  // On a miss the index is the place where the string would be inserted: "c" belongs after "b" at
  // 3 and gives 4, and "zz" gives 7, the count, which is past the last entry.
  const Case cases[] = {
      {"a", true, 2},    {"A", true, 2},         {"_A", true, 0},
      {"ZETA", true, 6}, {"\xC9T\xC9", true, 5}, {"0", false, 1},  // between "_a" and "1"
      {"", false, 0},    {"c", false, 4},        {"zz", false, 7},
  };
  for (const Case& k : cases) {
    // No case expects -1, so a Find that left the index unset on a miss would be noticed.
    int index = -1;
    EXPECT_EQ(l.Find(k.s, index), k.found) << k.s;
    EXPECT_EQ(index, k.index) << k.s;
    EXPECT_EQ(l.IndexOf(k.s), k.found ? k.index : -1) << k.s;
  }

  // Unsorted lists search linearly, with the same equality.
  TStringList u;
  u.AddStrings(Lines{"x", "B", "b"});
  // Ignoring case, the first match is "B" at 1; once case counts, the search passes it and stops
  // at "b" at 2.
  EXPECT_EQ(u.IndexOf("b"), 1);
  u.SetCaseSensitive(true);
  EXPECT_EQ(u.IndexOf("b"), 2);
}

TEST(StringList, SortingSettingsAndSortedListRestrictions) {
  TStringList l;
  l.AddStrings(Lines{"b", "B", "a", "A"});
  l.SetSorted(true);  // stable: equal strings keep their order
  EXPECT_EQ(LinesOf(l), (Lines{"a", "A", "b", "B"}));
  l.SetCaseSensitive(true);  // re-sorts: lower case first
  EXPECT_EQ(LinesOf(l), (Lines{"a", "A", "b", "B"}));
  l.SetCaseSensitive(false);

  // A sorted list decides positions itself, so calls that choose a position or overwrite a string
  // are refused. The three index checks after them use 4, one past the last of four entries, and
  // -1.
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  EXPECT_THROW(l.SetString(0, "x"), EStringListError);
  EXPECT_THROW(l.Exchange(0, 1), EStringListError);
  EXPECT_THROW(l.Move(0, 1), EStringListError);
  EXPECT_THROW(l.CustomSort([](const TStringList&, int, int) { return 0; }), EStringListError);
  EXPECT_THROW(l.Strings(4), EStringListError);
  EXPECT_THROW(l.Objects(-1), EStringListError);
  EXPECT_THROW(l.Delete(4), EStringListError);

  // Turning sorting off keeps the current order. From a, A, b, B the exchange gives B, A, b, a and
  // the move gives B, b, A, a; inserting at 4, the count, appends "c".
  l.SetSorted(false);
  l.Exchange(0, 3);
  l.Move(1, 2);
  l.Insert(4, "c");
  EXPECT_EQ(LinesOf(l), (Lines{"B", "b", "A", "a", "c"}));
  EXPECT_THROW(l.Insert(6, "x"), EStringListError);

  // Custom order by object, stable.
  int one = 1, two = 2;
  // Even positions get 2 and odd ones 1, so "b" and "a" move ahead of "B", "A" and "c", and each
  // group keeps its own order.
  for (int i = 0; i < l.Count(); ++i) l.SetObject(i, i % 2 ? &one : &two);
  l.CustomSort([](const TStringList& list, int x, int y) {
    return *list.ObjectAs<int>(x) - *list.ObjectAs<int>(y);
  });
  EXPECT_EQ(LinesOf(l), (Lines{"b", "a", "B", "A", "c"}));
}

// Random operations against a plain vector: the block storage must behave
// like one list, through splits and merges of its blocks.
TEST(StringList, LargeListsMatchAPlainModel) {
  // The fixed seed repeats the same operations on every run, so a mismatch can be reproduced.
  std::mt19937 rng(7);
  auto word = [&] { return std::string(1, 'w').append(std::to_string(rng() % 50000)); };

  TStringList u;
  Lines model;
  for (int step = 0; step < 10000; ++step) {
    int n = static_cast<int>(model.size());
    unsigned op = rng() % 10;
    // About half the steps insert, three in ten delete and two in ten move, so the list grows by
    // roughly 2000 entries while still shrinking often. An empty list can only take an insert.
    if (n == 0 || op < 5) {
      // The modulus is n + 1 because inserting at the count is allowed; deletes and moves below
      // need an existing index.
      int at = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
      std::string s = word();
      u.Insert(at, s);
      model.insert(model.begin() + at, s);
    } else if (op < 8) {
      int at = static_cast<int>(rng() % static_cast<unsigned>(n));
      u.Delete(at);
      model.erase(model.begin() + at);
    } else {
      int from = static_cast<int>(rng() % static_cast<unsigned>(n)),
          to = static_cast<int>(rng() % static_cast<unsigned>(n));
      u.Move(from, to);
      std::string s = model[static_cast<size_t>(from)];
      // Erasing before inserting means that the target index counts in the list without the moved
      // entry.
      model.erase(model.begin() + from);
      model.insert(model.begin() + to, s);
    }
  }
  ASSERT_EQ(LinesOf(u), model);
  for (int i = u.Count() - 1; i >= 0; i -= 97) EXPECT_EQ(u[i], model[static_cast<size_t>(i)]);

  TStringList s;
  s.SetSorted(true);
  Lines words;
  for (int i = 0; i < 30000; ++i) {
    std::string w = word();
    // Repeated words are dropped by the list, and Add then returns the index of the entry already
    // present; the check below holds for both outcomes.
    int index = s.Add(w);
    ASSERT_TRUE(AnsiSameText(s[index], w));
    words.push_back(w);
  }
  // The model keeps repeats until here, then sorts and drops them with the same text comparison
  // the list is expected to use.
  auto less = [](const std::string& x, const std::string& y) { return AnsiCompareText(x, y) < 0; };
  std::sort(words.begin(), words.end(), less);
  words.erase(
      std::unique(words.begin(), words.end(), [](auto& x, auto& y) { return AnsiSameText(x, y); }),
      words.end());
  ASSERT_EQ(LinesOf(s), words);
  for (size_t i = 0; i < words.size(); i += 13) EXPECT_EQ(s.IndexOf(words[i]), static_cast<int>(i));
  // Deleting most entries merges blocks; the order stays intact.
  for (int i = s.Count() - 1; i >= 0; --i)
    if (i % 50) s.Delete(i);
  // The deletes ran from the end, so indices still to be visited did not shift and exactly the
  // entries at 0, 50, 100 and so on are left.
  Lines kept;
  for (size_t i = 0; i < words.size(); i += 50) kept.push_back(words[i]);
  EXPECT_EQ(LinesOf(s), kept);
  EXPECT_EQ(s.IndexOf(kept.back()), s.Count() - 1);
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  l.SetText("Name=1\r\nother=2\r\nNAME=3\r\nnovalue\r\n=orphan\r\nx=a=b\r\n");
  struct Case {
    const char* name;
    const char* value;
    int index;
  };
  // Names ignore case, the first matching line wins, and the split is at the first equals sign, so
  // "x" has the value "a=b". A line without that sign has no name to find: the empty name matches
  // "=orphan" at 4, not "novalue" at 3.
  const Case cases[] = {
      {"name", "1", 0},  {"OTHER", "2", 1}, {"novalue", "", -1},
      {"", "orphan", 4}, {"x", "a=b", 5},   {"y", "", -1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(l.Values(k.name), k.value) << k.name;
    EXPECT_EQ(l.IndexOfName(k.name), k.index) << k.name;
  }
  EXPECT_EQ(l.Names(3), "");
  EXPECT_EQ(l.ValueFromIndex(3), "");
  EXPECT_EQ(l.Names(5), "x");

  // The line takes the spelling passed in, so "Name=1" becomes "NAME=9", while the later "NAME=3"
  // stays.
  l.SetValue("NAME", "9");   // replaces the first line of that name
  l.SetValue("other", "");   // deletes
  l.SetValue("new", "v");    // appends
  l.SetValue("absent", "");  // nothing
  EXPECT_EQ(LinesOf(l), (Lines{"NAME=9", "NAME=3", "novalue", "=orphan", "x=a=b", "new=v"}));

  // Sorted: the changed line moves to its place and keeps its object.
  int obj = 0;
  TStringList s;
  s.SetSorted(true);
  s.SetDuplicates(TDuplicates::dupAccept);
  s.AddObject("a=1", &obj);
  s.Add("a=2");
  // "a=1" at index 0 turns into "A=3", which sorts after "a=2" and so ends at index 1 with its
  // object.
  s.SetValue("A", "3");
  EXPECT_EQ(LinesOf(s), (Lines{"a=2", "A=3"}));
  EXPECT_EQ(s.Objects(1), &obj);
}

TEST(StringList, TextSplitsAtEveryLineEndAndWritesCrLf) {
  struct Case {
    const char* text;
    Lines lines;
  };
  // A carriage return followed by a line feed is one line end, but the reverse order is two and
  // gives two empty lines. A line end closing the text adds no empty line after it.
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
      {"\n\r", {"", ""}},
      {"\r\n", {""}},
      {"", {}},
      {"\xE9\x80\tx  \r\n", {"\xE9\x80\tx  "}},
  };
  for (const Case& k : cases) {
    TStringList l;
    // The old line must be gone afterwards, even when the new text is empty.
    l.Add("old");
    l.SetText(k.text);
    EXPECT_EQ(LinesOf(l), k.lines) << k.text;
    std::string want;
    for (auto& line : k.lines) want += line + "\r\n";
    EXPECT_EQ(l.Text(), want);
  }
  TStringList nul;
  // The length is passed because a plain C string would end at the zero byte, which must stay
  // inside its line.
  nul.SetText(std::string("a\0b\nc", 5));
  EXPECT_EQ(LinesOf(nul), (Lines{std::string("a\0b", 3), "c"}));
}

TEST(StringList, CommaAndDelimitedText) {
  struct Case {
    Lines lines;
    const char* text;
  };
  // Items holding a blank, a comma or a quote are quoted, with inner quotes doubled. A single
  // empty item is written as a pair of quotes to differ from an empty list; two empty items need
  // only the comma.
  const Case cases[] = {
      {{"a", "b c", "d,e", "f\"g", "", "\xE9"}, "a,\"b c\",\"d,e\",\"f\"\"g\",,\xE9"},
      {{""}, "\"\""},
      {{}, ""},
      {{"", ""}, ","},
  };
  for (const Case& k : cases) {
    TStringList l;
    l.AddStrings(k.lines);
    EXPECT_EQ(l.CommaText(), k.text);
    TStringList back;
    back.SetCommaText(k.text);
    EXPECT_EQ(LinesOf(back), k.lines) << k.text;
  }
  // Reading: blanks separate too, surround items, and a final comma adds an empty item.
  TStringList l;
  // The blank between d and e separates them, and the last item, whose quote is never closed, runs
  // to the end of the text.
  l.SetCommaText("  a, \"b c\" ,\"x\"\"y\",,d e,\"open");
  EXPECT_EQ(LinesOf(l), (Lines{"a", "b c", "x\"y", "", "d", "e", "open"}));
  l.SetCommaText("a,");
  EXPECT_EQ(LinesOf(l), (Lines{"a", ""}));

  l.SetDelimiter(';');
  l.SetQuoteChar('\'');
  l.SetDelimitedText("p;'q;r';'it''s'");
  EXPECT_EQ(LinesOf(l), (Lines{"p", "q;r", "it's"}));
  EXPECT_EQ(l.DelimitedText(), "p;'q;r';'it''s'");
  // CommaText keeps to comma and double quote whatever delimiter is set, so none of these items
  // needs quoting.
  EXPECT_EQ(l.CommaText(), "p,q;r,it's");
}

// A derived list that owns its objects and lower-cases what it is given: the
// base operations must go through its overrides.
class OwningLowerList : public TStringList {
 public:
  explicit OwningLowerList(int& live) : live_(live) { SetSorted(true); }
  // Clear must run here: once the base destructor runs, virtual calls no longer reach this class
  // and the objects would leak.
  ~OwningLowerList() override { Clear(); }
  int Add(const std::string& s) override { return AddObject(AnsiLowerCase(s), new int(++live_)); }
  int AddObject(const std::string& s, void* object) override {
    // An unchanged count means the list did not take the object, so it is freed here.
    int before = Count();
    int index = TStringList::AddObject(s, object);
    if (Count() == before) Free(object);  // ignored duplicate
    return index;
  }
  void Delete(int index) override {
    // The object is read first, because after the base delete the index refers to another entry or
    // to none.
    Free(Objects(index));
    TStringList::Delete(index);
  }
  void Clear() override {
    for (int i = 0; i < Count(); ++i) Free(Objects(i));
    TStringList::Clear();
  }

 private:
  void Free(void* p) {
    delete static_cast<int*>(p);
    --live_;
  }
  int& live_;
};

// A list with its own order: plain byte order.
class OrdinalList : public TStringList {
 protected:
  // Replaces the comparison for both sorting and searching; by bytes the order is digits, upper
  // case, underscore, lower case.
  int CompareStrings(std::string_view a, std::string_view b) const override {
    return CompareStr(a, b);
  }
};

TEST(StringList, DerivedListsHookAddDeleteClearAndCompare) {
  int live = 0;
  {
    OwningLowerList l(live);
    l.SetText("B\r\nA\r\nb");
    EXPECT_EQ(LinesOf(l), (Lines{"a", "b"}));
    // Three objects were made, and the one for the second "b" was freed as a duplicate.
    EXPECT_EQ(live, 2);
    // Replacing the contents must free the two old objects; three new ones less the deleted "x"
    // leave two.
    l.SetCommaText("x,y,z");
    l.Delete(0);
    EXPECT_EQ(LinesOf(l), (Lines{"y", "z"}));
    EXPECT_EQ(live, 2);
  }
  EXPECT_EQ(live, 0);

  OrdinalList o;
  o.SetSorted(true);
  o.AddStrings(Lines{"b", "_", "B", "1"});
  EXPECT_EQ(LinesOf(o), (Lines{"1", "B", "_", "b"}));
  EXPECT_EQ(o.IndexOf("b"), 3);
}

TEST(StringList, AssignUpdatesAndIteration) {
  int x = 0;
  TStringList src;
  src.AddStrings(Lines{"b", "a", "b"});
  src.SetObject(1, &x);

  TStringList dst;
  int changes = 0;
  dst.OnChange = [&] { ++changes; };
  dst.SetSorted(true);
  dst.Add("old");
  EXPECT_EQ(changes, 1);
  // The source holds b, a, b with the object on "a". The second "b" is dropped and "a" sorts to 0,
  // taking its object along.
  dst.Assign(src);  // one change for the whole copy; this list's rules apply
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(LinesOf(dst), (Lines{"a", "b"}));
  EXPECT_EQ(dst.Objects(0), &x);
  EXPECT_EQ(dst.IndexOfObject(&x), 0);

  dst.BeginUpdate();
  dst.BeginUpdate();
  dst.EndUpdate();
  EXPECT_EQ(changes, 2);
  dst.EndUpdate();  // nothing changed
  EXPECT_EQ(changes, 2);

  // A copy refused midway leaves the list unlocked: its one change is reported.
  TStringList strict;
  strict.OnChange = [&] { ++changes; };
  strict.SetSorted(true);
  strict.SetDuplicates(TDuplicates::dupError);
  // "x" and "y" are already in when the second "x" is refused, so there is a change to report.
  EXPECT_THROW(strict.AddStrings(Lines{"x", "y", "x"}), EStringListError);
  EXPECT_FALSE(strict.Updating());
  EXPECT_EQ(changes, 3);
  EXPECT_THROW(strict.SetCommaText("p,q,p"), EStringListError);
  EXPECT_FALSE(strict.Updating());
  // A handler that throws at the end of a bracket reaches the caller.
  strict.OnChange = [] { throw EStringListError("handler"); };
  EXPECT_THROW(strict.SetText("one\r\n"), EStringListError);
  EXPECT_FALSE(strict.Updating());

  std::string joined;
  for (const std::string& s : dst) joined += s;
  EXPECT_EQ(joined, "ab");
  EXPECT_EQ(std::distance(dst.begin(), dst.end()), 2);
  EXPECT_TRUE(std::is_sorted(dst.begin(), dst.end()));
}

TEST(StringList, FilesAreBytesWithCrLf) {
  std::string dir = TempDir("files");
  TStringList l;
  l.AddStrings(Lines{"x\xE9", "", "y"});
  ASSERT_TRUE(l.SaveToFile(dir + "out.txt"));
  std::ifstream in(dir + "out.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The empty middle line shows as two line ends in a row, and the high byte is written unchanged.
  EXPECT_EQ(bytes.str(), "x\xE9\r\n\r\ny\r\n");

  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir + "lf.txt", std::ios::binary) << "one\ntwo";
  TStringList r;
  ASSERT_TRUE(r.LoadFromFile(dir + "LF.TXT"));  // names resolve ignoring case
  EXPECT_EQ(LinesOf(r), (Lines{"one", "two"}));
  EXPECT_FALSE(r.LoadFromFile(dir + "missing.txt"));
  // A failed load must leave the earlier lines in place.
  EXPECT_EQ(LinesOf(r), (Lines{"one", "two"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
