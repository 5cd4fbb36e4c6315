// Merging books whose records carry identities: two copies of one book edited apart, for classic
// and strong books. Records are written as tokens: "b2" is record "b" edited; in a result "b2!"
// carries the conflict suffix.
#include <map>
#include <sstream>

#include "book_fixture.h"
#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_merge.h"
#include "engine/book_store.h"
#include "engine/identity_fields.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

constexpr crypto::KdfLimits kFastLimits{1, 8192};

class IdentityMergeTest : public ::testing::TestWithParam<bool> {
 protected:
  // A book file holding tokens; Copy opens it as one more computer's copy.
  std::string Saved(std::string_view name, std::string_view tokens) {
    const std::string path = dir.path() + std::string(name) + ".vev";
    EXPECT_EQ(CreateBookFile(path, "pw", GetParam(), kFastLimits), Result::kOk);
    Book book;
    Open(book, path);
    Add(book, tokens);
    Write(book, path);
    return path;
  }

  void Open(Book& book, const std::string& path) {
    book.SetPassword("pw");
    ASSERT_EQ(stores[&book].Open(book, path), Result::kOk);
  }

  // Saves the book where it was read from.
  void Write(Book& book, const std::string& path) {
    ASSERT_EQ(stores[&book].Write(book, path), Result::kOk);
  }

  static void Add(Book& book, std::string_view tokens) {
    std::istringstream in{std::string(tokens)};
    for (std::string token; in >> token;) book.Append(token.substr(0, 1), "SRC", token);
  }

  static std::size_t Find(const Book& book, std::string_view text) {
    for (std::size_t i = 0; i < book.RecordCount(); ++i) {
      if (TextOf(book, i) == text) return i;
    }
    ADD_FAILURE() << "no record " << text;
    return 0;
  }

  static void Edit(Book& book, std::string_view from, std::string_view to) {
    book.SetText(Find(book, from), to);
  }

  static void Remove(Book& book, std::string_view text) { book.Delete(Find(book, text)); }

  static std::string Describe(const Book& book) {
    std::string out;
    for (std::size_t i = 0; i < book.RecordCount(); ++i) {
      const bool conflict = std::string_view(book.Titles()[i]).ends_with(kConflictSuffix);
      out += (out.empty() ? "" : " ") + TextOf(book, i) + (conflict ? "!" : "");
    }
    return out;
  }

  TempFolder dir;
  std::map<const Book*, BookStore> stores;
};

// Records added to the book after the copy split off stay, whatever the backups hold.
TEST_P(IdentityMergeTest, RecordsAddedOnBothSidesAreAllKept) {
  const std::string path = Saved("book", "n m");
  Book ours, theirs;
  Open(ours, path);
  Open(theirs, path);
  Add(theirs, "t");
  Add(ours, "a");
  Write(ours, path);  // a backup holding "n m a"
  Add(ours, "x");
  const BookMerge merge = MergeBooks(nullptr, ours, theirs);
  ASSERT_EQ(merge.result, Result::kOk);
  EXPECT_EQ(Describe(ours), "n m t a x");
  EXPECT_EQ(merge.summary.theirs, (MergeCounts{.added = 1}));
  EXPECT_EQ(merge.summary.kept_twice, 0u);
}

// Both versions of a record changed on both sides are kept once, however often the same copy
// is merged again, and merging the result back into the copy brings nothing new.
TEST_P(IdentityMergeTest, RepeatedMergesChangeNothing) {
  const std::string path = Saved("book", "a");
  Book ours, theirs;
  Open(ours, path);
  Open(theirs, path);
  Edit(ours, "a", "a-here");
  Edit(theirs, "a", "a-there");
  Add(theirs, "b");
  ASSERT_EQ(MergeBooks(nullptr, ours, theirs).result, Result::kOk);
  EXPECT_EQ(Describe(ours), "a-here a-there! b");
  for (int again = 0; again < 2; ++again) {
    const BookMerge merge = MergeBooks(nullptr, ours, theirs);
    EXPECT_FALSE(merge.changed);
    EXPECT_EQ(Describe(ours), "a-here a-there! b");
  }
  Write(ours, path);
  Book result;
  Open(result, path);
  ASSERT_EQ(MergeBooks(nullptr, theirs, result).result, Result::kOk);
  EXPECT_EQ(Describe(theirs), "a-here a-there! b");
  EXPECT_FALSE(MergeBooks(nullptr, result, theirs).changed);
}

// A copy of a record is another record: deleting or editing the original on the other side
// leaves it alone.
TEST_P(IdentityMergeTest, AnIdenticalCopyIsItsOwnRecord) {
  const std::string path = Saved("book", "x y");
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edited there" : "deleted there");
    Book ours, theirs;
    Open(ours, path);
    Open(theirs, path);
    Add(ours, "x");
    if (edit) {
      Edit(theirs, "x", "x2");
    } else {
      Remove(theirs, "x");
    }
    const BookMerge merge = MergeBooks(nullptr, ours, theirs);
    ASSERT_EQ(merge.result, Result::kOk);
    EXPECT_EQ(Describe(ours), edit ? "x2 y x" : "y x");
    EXPECT_EQ(merge.summary.ours.added, 1u);
  }
}

// Only the record both sides changed is kept twice; an edit of one side next to it is taken.
TEST_P(IdentityMergeTest, OnlyRecordsChangedOnBothSidesAreKeptTwice) {
  const std::string path = Saved("book", "a b c d e");
  Book ours, theirs;
  Open(ours, path);
  Open(theirs, path);
  Edit(ours, "b", "b2");
  Edit(ours, "c", "c2");
  Edit(theirs, "c", "c3");
  Edit(theirs, "d", "d3");
  Add(ours, "x");
  Add(theirs, "y");
  const BookMerge merge = MergeBooks(nullptr, ours, theirs);
  EXPECT_EQ(Describe(ours), "a b2 c2 c3! d3 e y x");
  EXPECT_EQ(merge.summary.theirs, (MergeCounts{.added = 1, .changed = 1}));
  EXPECT_EQ(merge.summary.kept_twice, 1u);
  ASSERT_EQ(merge.records.size(), 8u);
  EXPECT_TRUE(merge.records[3].conflict);
}

// Deleted on one side: gone when the other side left it as it was, kept when it changed it.
TEST_P(IdentityMergeTest, DeletionsAreRememberedAndAnEditOutweighsThem) {
  const std::string path = Saved("book", "a b c");
  Book ours, theirs;
  Open(ours, path);
  Open(theirs, path);
  Remove(ours, "a");
  Remove(ours, "b");
  Edit(theirs, "b", "b3");
  const BookMerge merge = MergeBooks(nullptr, ours, theirs);
  EXPECT_EQ(Describe(ours), "b3 c");
  EXPECT_EQ(merge.summary.ours.deleted, 1u);
  // The deletion survives a save and a merge the other way round.
  Write(ours, path);
  Book reread;
  Open(reread, path);
  ASSERT_EQ(MergeBooks(nullptr, theirs, reread).result, Result::kOk);
  EXPECT_EQ(Describe(theirs), "b3 c");
}

// A side that is only behind takes the other's records as they are, in their order; the order of
// the side that moved records stands, ours when both did.
TEST_P(IdentityMergeTest, ABookBehindTakesTheOthersOrder) {
  const std::string path = Saved("book", "a b c");
  Book ours, theirs;
  Open(ours, path);
  Open(theirs, path);
  theirs.Swap(0, 2);
  Edit(theirs, "b", "b3");
  ASSERT_EQ(MergeBooks(nullptr, ours, theirs).result, Result::kOk);
  EXPECT_EQ(Describe(ours), "c b3 a");
  // Moved and edited here, edited there: both edits, in our order.
  Book moved;
  Open(moved, path);
  moved.Swap(0, 1);
  Edit(moved, "c", "c2");
  Book edited;
  Open(edited, path);
  Edit(edited, "a", "a2");
  ASSERT_EQ(MergeBooks(nullptr, moved, edited).result, Result::kOk);
  EXPECT_EQ(Describe(moved), "b a2 c2");
  // Edited here, moved there: theirs' order, with our edit.
  Book here;
  Open(here, path);
  Edit(here, "c", "c2");
  Book there;
  Open(there, path);
  there.Swap(0, 1);
  Edit(there, "a", "a3");
  ASSERT_EQ(MergeBooks(nullptr, here, there).result, Result::kOk);
  EXPECT_EQ(Describe(here), "b a3 c2");
  // Merging again, either way, changes nothing more.
  EXPECT_FALSE(MergeBooks(nullptr, here, there).changed);
}

// Identities and deletions are fields a reader that reads fields by name passes over: every
// record still has two lines, and its title and text read as before.
TEST_P(IdentityMergeTest, IdentitiesKeepTheBookLayout) {
  const std::string path = Saved("book", "a b c");
  Book book;
  Open(book, path);
  Remove(book, "b");
  Write(book, path);
  Book reread;
  Open(reread, path);
  EXPECT_EQ(reread.Lines().size(), 5u);
  EXPECT_FALSE(format::GetTagValue(reread.Lines()[0], format::kDeletedTag).empty());
  for (std::size_t i = 0; i < reread.RecordCount(); ++i) {
    EXPECT_TRUE(IdentityInHeader(*reread.Cipher(), HeaderOf(reread, i)).has_value());
  }
  EXPECT_EQ(Describe(reread), "a c");
}

class IdentityMergeLayoutTest : public ::testing::Test {
 protected:
  TempFolder dir;
};

// A reader that knows only the book layout: lines end at CR LF, record i is lines 2i+1 and 2i+2,
// and a field's value runs from "<NAME>" to the next "<".
std::vector<std::pair<std::string, std::string>> ReadByLayout(const std::string& bytes,
                                                              std::string_view password) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  const auto field = [](const std::string& line, std::string_view name) {
    const std::string tag = "<" + std::string(name) + ">";
    const std::size_t at = line.find(tag) + tag.size();
    return line.substr(at, line.find('<', at) - at);
  };
  const std::string key = crypto::DeriveBookKey(password);
  std::vector<std::pair<std::string, std::string>> records;
  for (std::size_t i = 1; i + 1 < lines.size(); i += 2) {
    records.emplace_back(crypto::DecryptFromHex(field(lines[i], "CAP"), key),
                         crypto::DecryptFromHex(lines[i + 1], key));
  }
  return records;
}

TEST_F(IdentityMergeLayoutTest, AReaderOfTheLayoutReadsEveryRecord) {
  const std::string path = dir.path() + "book.vev";
  ASSERT_EQ(CreateBookFile(path, "pw", false, kFastLimits), Result::kOk);
  Book book;
  book.SetPassword("pw");
  BookStore store;
  ASSERT_EQ(store.Open(book, path), Result::kOk);
  for (const char* text : {"one", "two", "three"}) book.Append(text, "SRC", text);
  book.Delete(1);
  book.SetText(0, "one, edited");
  ASSERT_EQ(store.Write(book, path), Result::kOk);
  const std::string bytes = ReadFile(path);
  EXPECT_NE(bytes.find("<DELETED>"), std::string::npos);
  EXPECT_NE(bytes.find("<RID>"), std::string::npos);
  EXPECT_EQ(ReadByLayout(bytes, "pw"), (std::vector<std::pair<std::string, std::string>>{
                                           {"one", "one, edited"}, {"three", "three"}}));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, IdentityMergeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Strong" : "Classic"; });

}  // namespace
}  // namespace vev::engine::testing
