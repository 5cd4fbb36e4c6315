// Merging two versions of a book record by record: ordinary cases for classic and strong books,
// the caret mark, and a copy under another password.
#include "engine/book_merge.h"

#include <sstream>

#include "book_fixture.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_store.h"
#include "engine/merge_base.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

constexpr crypto::KdfLimits kFastLimits{1, 8192};

std::vector<std::string> Split(std::string_view tokens) {
  std::vector<std::string> out;
  std::istringstream in{std::string(tokens)};
  for (std::string token; in >> token;) out.push_back(token);
  return out;
}

// Books of older versions, whose records have no identity: records are compared whole.
// Books written as tokens: "b2" is a record titled "b" whose text is "b2" (an edit of "b"), and
// in a result "b2!" is the same record with the conflict suffix on its title.
class BookMergeTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Strong() const { return GetParam(); }

  // A new, empty book file under password; books opened from the same file share its key.
  std::string NewFile(std::string_view name, std::string_view password) {
    const std::string path = dir.path() + std::string(name) + ".vev";
    EXPECT_EQ(CreateBookFile(path, password, Strong(), kFastLimits), Result::kOk);
    return path;
  }

  void Open(Book& book, const std::string& path, std::string_view password) {
    book.SetPassword(password);
    BookStore store;
    ASSERT_EQ(store.Open(book, path), Result::kOk);
  }

  void Fill(Book& book, std::string_view tokens) {
    for (const std::string& token : Split(tokens)) book.Append(token.substr(0, 1), "SRC", token);
    WithoutIdentities(book);
  }

  static void WithoutIdentities(Book& book) {
    ASSERT_TRUE(book.AdoptUnsaved(StampedCopy(book, testing::WithoutIdentities(book.Lines()))));
  }

  static std::string Describe(const Book& book) {
    std::string out;
    for (std::size_t i = 0; i < book.RecordCount(); ++i) {
      std::string title(book.Titles()[i]);
      const bool conflict = title.ends_with(kConflictSuffix);
      if (conflict) title.resize(title.size() - kConflictSuffix.size());
      const std::string text = TextOf(book, i);
      out += (out.empty() ? "" : " ") + text + (conflict ? "!" : "");
      EXPECT_EQ(title, text.substr(0, 1)) << "record " << i;
    }
    return out;
  }

  TempFolder dir;
};

struct Case {
  const char* what;
  const char* base;  // nullptr: a two-way merge
  const char* ours;
  const char* theirs;
  const char* merged;
};

constexpr Case kCases[] = {
    {"unchanged", "a b c", "a b c", "a b c", "a b c"},
    {"edit here, add there", "a b c", "a b2 c", "a b c d", "a b2 c d"},
    {"add here, edit there", "a b c", "a b c d", "a b2 c", "a b2 c d"},
    {"delete here, edit there", "a b c", "a c", "a b2 c", "a b2! c"},
    {"edit here, delete there", "a b c", "a b2 c", "a c", "a b2 c"},
    {"both edit the same record", "a b c", "a b2 c", "a b3 c", "a b2 b3! c"},
    {"the same edit on both sides", "a b c", "a b2 c", "a b2 c", "a b2 c"},
    {"both edit neighbouring records", "a b c", "a2 b c", "a b2 c", "a2 b2 c"},
    {"both add at the end", "a", "a x", "a y", "a x y"},
    {"both add the same at the end", "a", "a x", "a x", "a x"},
    {"both delete the same", "a b c", "a c", "a c", "a c"},
    {"delete here, add there", "a b c", "a c", "a b c d", "a c d"},
    {"a move against an edit", "a b c", "b c a", "a b2 c", "b2 c a"},
    {"a move of the first record against an edit", "a b c", "b c a", "a2 b c", "a2 b c"},
    // Without identities a move is a deletion and an addition: the edit wins, in its place.
    {"an edit against a move", "a b c d", "a b2 c d", "a c d b", "a b2 c d"},
    {"everything deleted here", "a b", "", "a b", ""},
    {"into an empty book", "", "", "a b", "a b"},
    {"two-way: equal records once", nullptr, "a b c", "a b c", "a b c"},
    {"two-way: both versions of a record", nullptr, "a b2 c", "a b3 c d", "a b2 b3! c d"},
    {"two-way: additions kept", nullptr, "a", "x a", "x a"},
};

TEST_P(BookMergeTest, OrdinaryCases) {
  const std::string path = NewFile("book", "pw");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Book base, ours, theirs;
    Open(base, path, "pw");
    Open(ours, path, "pw");
    Open(theirs, path, "pw");
    Fill(base, c.base ? c.base : "");
    Fill(ours, c.ours);
    Fill(theirs, c.theirs);
    const BookMerge merge = MergeBooks(c.base ? &base : nullptr, ours, theirs);
    ASSERT_EQ(merge.result, Result::kOk);
    EXPECT_EQ(Describe(ours), c.merged);
    EXPECT_EQ(merge.changed, std::string(c.ours) != c.merged);
    EXPECT_EQ(merge.summary.with_base, c.base != nullptr);
  }
}

TEST_P(BookMergeTest, TheSummaryCountsWhatEachSideBrought) {
  const std::string path = NewFile("book", "pw");
  Book base, ours, theirs;
  for (Book* book : {&base, &ours, &theirs}) Open(*book, path, "pw");
  Fill(base, "a b c d e");
  Fill(ours, "a2 b c d e x");
  Fill(theirs, "a b c3 e y z");
  const BookMerge merge = MergeBooks(&base, ours, theirs);
  EXPECT_EQ(Describe(ours), "a2 b c3 e x y z");
  EXPECT_EQ(merge.summary.ours, (MergeCounts{.added = 1, .deleted = 0, .changed = 1}));
  EXPECT_EQ(merge.summary.theirs, (MergeCounts{.added = 2, .deleted = 1, .changed = 1}));
  EXPECT_EQ(merge.summary.kept_twice, 0u);
}

// The merged book is ours under ours' key; a record of theirs comes with its own caret mark,
// and a record both kept comes with ours'. Theirs may be under another password.
TEST_P(BookMergeTest, TheResultIsSealedUnderOursKeyWithOursCaretMarks) {
  const std::string path = NewFile("book", "pw");
  const std::string other_path = NewFile("other", "other pw");
  Book ours, theirs;
  BookStore store;
  ours.SetPassword("pw");
  ASSERT_EQ(store.Open(ours, path), Result::kOk);
  Open(theirs, other_path, "other pw");
  Fill(ours, "a b");
  Fill(theirs, "c a b");
  auto set_mark = [](Book& book, std::size_t index, int mark) {
    std::string header(HeaderOf(book, index));
    format::SetTagInt(header, format::kMarkTag, mark);
    book.SetHeader(index, header);
  };
  set_mark(ours, 0, 7);
  set_mark(theirs, 1, 9);
  set_mark(theirs, 0, 5);
  ASSERT_EQ(MergeBooks(nullptr, ours, theirs).result, Result::kOk);
  EXPECT_EQ(Describe(ours), "c a b");
  EXPECT_EQ(format::GetTagValue(HeaderOf(ours, 0), format::kMarkTag), "5");
  EXPECT_EQ(format::GetTagValue(HeaderOf(ours, 1), format::kMarkTag), "7");

  ASSERT_EQ(store.Write(ours, path), Result::kOk);
  Book reread;
  Open(reread, path, "pw");
  EXPECT_EQ(Describe(reread), "c a b");
}

// Information and word wrap are part of a record: a change of either alone is a change.
TEST_P(BookMergeTest, InformationAndWordWrapCountAsChanges) {
  const std::string path = NewFile("book", "pw");
  Book base, ours, theirs;
  for (Book* book : {&base, &ours, &theirs}) Open(*book, path, "pw");
  Fill(base, "a b");
  Fill(ours, "a b");
  Fill(theirs, "a b");
  std::string header(HeaderOf(ours, 0));
  format::SetTagValue(header, format::kInfTag, SealFor(ours, "note", 0, FieldKind::kInfo));
  ours.SetHeader(0, header);
  header = std::string(HeaderOf(theirs, 1));
  format::SetTagValue(header, format::kWrapTag, "ON");
  theirs.SetHeader(1, header);
  ASSERT_EQ(MergeBooks(&base, ours, theirs).result, Result::kOk);
  ASSERT_EQ(ours.RecordCount(), 2u);
  EXPECT_EQ(InfoOf(ours, 0), "note");
  EXPECT_EQ(format::GetTagValue(HeaderOf(ours, 1), format::kWrapTag), "ON");
}

// A record marked in an earlier merge is not marked twice.
TEST_P(BookMergeTest, AConflictSuffixIsNotAddedTwice) {
  const std::string path = NewFile("book", "pw");
  Book ours, theirs;
  Open(ours, path, "pw");
  Open(theirs, path, "pw");
  Fill(ours, "a");
  theirs.Append("b" + std::string(kConflictSuffix), "SRC", "b");
  WithoutIdentities(theirs);
  ASSERT_EQ(MergeBooks(nullptr, ours, theirs).result, Result::kOk);
  EXPECT_EQ(Describe(ours), "a b!");
}

// Each save keeps the version it replaces: the one both sides share the most records with is the
// base, and without a shared record there is none.
TEST_P(BookMergeTest, TheBaseIsTheBackupBothSidesShareTheMostWith) {
  const std::string path = NewFile("book", "pw");
  Book ours;
  BookStore store;
  ours.SetPassword("pw");
  ASSERT_EQ(store.Open(ours, path), Result::kOk);
  for (const char* more : {"a b c", "d", "e"}) {
    Fill(ours, more);
    ASSERT_EQ(store.Write(ours, path), Result::kOk);
  }
  Book theirs;
  Open(theirs, NewFile("theirs", "pw"), "pw");
  Fill(theirs, "a b c d f");
  Book base;
  ASSERT_TRUE(FindMergeBase(path, "pw", RecordKeysOf(ours), RecordKeysOf(theirs), base));
  EXPECT_EQ(Describe(base), "a b c d");
  ASSERT_EQ(MergeBooks(&base, ours, theirs).result, Result::kOk);
  EXPECT_EQ(Describe(ours), "a b c d e f");

  Book strange, none;
  Open(strange, NewFile("strange", "pw"), "pw");
  Fill(strange, "x y");
  EXPECT_FALSE(FindMergeBase(path, "pw", RecordKeysOf(ours), RecordKeysOf(strange), none));
  EXPECT_FALSE(FindMergeBase(path, "other", RecordKeysOf(ours), RecordKeysOf(theirs), none));
}

// A backup that holds a record added to the book after the copy split off is newer than the
// version both started from: taken as the base, it would make that record look deleted there.
TEST_P(BookMergeTest, ABackupNewerThanTheSplitIsNoBase) {
  const std::string path = NewFile("book", "pw");
  Book ours;
  BookStore store;
  ours.SetPassword("pw");
  ASSERT_EQ(store.Open(ours, path), Result::kOk);
  for (const char* more : {"n o", "a", "x"}) {
    Fill(ours, more);
    ASSERT_EQ(store.Write(ours, path), Result::kOk);
  }
  Book theirs;
  Open(theirs, NewFile("theirs", "pw"), "pw");
  Fill(theirs, "n o m");
  Book base;
  ASSERT_TRUE(FindMergeBase(path, "pw", RecordKeysOf(ours), RecordKeysOf(theirs), base));
  EXPECT_EQ(Describe(base), "n o");
  ASSERT_EQ(MergeBooks(&base, ours, theirs).result, Result::kOk);
  EXPECT_EQ(Describe(ours), "n o a x m");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, BookMergeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Strong" : "Classic"; });

}  // namespace
}  // namespace vev::engine::testing
