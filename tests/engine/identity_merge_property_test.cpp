// Properties of merging two copies of a book edited apart, against a model that follows each
// record's lineage by hand: nothing either side has is lost unless the other side deleted it
// knowingly, merging again changes nothing, either order holds the same records, the version
// both started from merged with a side becomes that side, and a book merged with itself or with
// a copy only behind it is unchanged.
#include <gtest/gtest.h>

// After GoogleTest, which it builds on.
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "book_fixture.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_merge.h"
#include "engine/book_store.h"

namespace vev::engine::testing {
namespace {

constexpr crypto::KdfLimits kFastLimits{1, 8192};

struct Op {
  enum Kind { kAdd, kCopy, kEdit, kDelete, kMove } kind;
  std::size_t at;
};

void showValue(const Op& op, std::ostream& os) {
  static constexpr const char* kNames[] = {"add", "copy", "edit", "delete", "move"};
  os << kNames[op.kind] << "@" << op.at;
}

rc::Gen<Op> OpGen() {
  return rc::gen::construct<Op>(
      rc::gen::element(Op::kAdd, Op::kCopy, Op::kEdit, Op::kDelete, Op::kMove),
      rc::gen::inRange<std::size_t>(0, 100));
}

// A record as the model knows it: which record it is (its lineage), and its text.
struct Modelled {
  int lineage;
  std::string text;
};

// One side: the book and the model beside it.
struct Side {
  Book book;
  std::vector<Modelled> records;
  std::set<int> deleted;
  std::set<int> edited;
};

// Equal texts and titles are common: texts come from a small pool, edits pick from it too.
std::string TextFor(int n) {
  return "t" + std::to_string(n % 5);
}

void Apply(Side& side, const Op& op, int& lineages, int& texts) {
  const std::size_t count = side.records.size();
  if (count == 0 || op.kind == Op::kAdd || op.kind == Op::kCopy) {
    const std::string text =
        op.kind == Op::kCopy && count > 0 ? side.records[op.at % count].text : TextFor(texts++);
    side.book.Append(text.size() % 2 ? "" : "title", "SRC", text);
    side.records.push_back({lineages++, text});
    return;
  }
  const std::size_t at = op.at % count;
  switch (op.kind) {
    case Op::kEdit: {
      const std::string text = side.records[at].text + "+" + std::to_string(texts++);
      side.book.SetText(at, text);
      side.records[at].text = text;
      side.edited.insert(side.records[at].lineage);
      break;
    }
    case Op::kDelete:
      side.book.Delete(at);
      side.deleted.insert(side.records[at].lineage);
      side.records.erase(side.records.begin() + static_cast<std::ptrdiff_t>(at));
      break;
    case Op::kMove:
      if (at + 1 < count) {
        side.book.Swap(at, at + 1);
        std::swap(side.records[at], side.records[at + 1]);
      }
      break;
    default:
      break;
  }
}

using Texts = std::multiset<std::string>;

Texts TextsOf(const Book& book) {
  Texts texts;
  for (std::size_t i = 0; i < book.RecordCount(); ++i) texts.insert(TextOf(book, i));
  return texts;
}

// What a merge of the two sides must hold, record by record.
Texts Expected(const Side& ours, const Side& theirs) {
  std::map<int, std::string> o, t;
  for (const Modelled& r : ours.records) o[r.lineage] = r.text;
  for (const Modelled& r : theirs.records) t[r.lineage] = r.text;
  Texts texts;
  for (const auto& [lineage, text] : o) {
    auto there = t.find(lineage);
    if (there == t.end()) {
      // Deleted there: gone unless changed here since.
      if (!theirs.deleted.contains(lineage) || ours.edited.contains(lineage)) texts.insert(text);
    } else if (text == there->second || !theirs.edited.contains(lineage)) {
      texts.insert(text);
    } else if (!ours.edited.contains(lineage)) {
      texts.insert(there->second);
    } else {
      texts.insert(text);
      texts.insert(there->second);
    }
  }
  for (const auto& [lineage, text] : t) {
    if (o.contains(lineage)) continue;
    if (!ours.deleted.contains(lineage) || theirs.edited.contains(lineage)) texts.insert(text);
  }
  return texts;
}

// A new book file at path holding book's lines.
bool WriteNew(const Book& book, const std::string& path) {
  const BookStore store;
  return RunSaveJob(store.NewBookJob(path, StampedCopy(book, book.Lines()))).outcome ==
         BookStore::SaveOutcome::kSaved;
}

void CheckMerges(bool strong) {
  const auto base_ops = *rc::gen::container<std::vector<Op>>(OpGen());
  const auto our_ops = *rc::gen::container<std::vector<Op>>(OpGen());
  const auto their_ops = *rc::gen::container<std::vector<Op>>(OpGen());
  TempFolder dir;
  const std::string path = dir.path() + "book.vev";
  RC_ASSERT(CreateBookFile(path, "pw", strong, kFastLimits) == Result::kOk);
  int lineages = 0;
  int texts = 0;
  Side base;
  BookStore base_store;
  base.book.SetPassword("pw");
  RC_ASSERT(base_store.Open(base.book, path) == Result::kOk);
  for (const Op& op : base_ops) {
    if (op.kind != Op::kAdd && op.kind != Op::kCopy) continue;
    Apply(base, op, lineages, texts);
  }
  RC_ASSERT(base_store.Write(base.book, path) == Result::kOk);

  auto open_copy = [&](Side& side) {
    side.book.SetPassword("pw");
    RC_ASSERT(BookStore().Open(side.book, path) == Result::kOk);
    side.records = base.records;
  };
  Side ours, theirs;
  open_copy(ours);
  open_copy(theirs);
  for (const Op& op : our_ops) Apply(ours, op, lineages, texts);
  for (const Op& op : their_ops) Apply(theirs, op, lineages, texts);
  // An edit back to the text the record started with is no edit.
  for (Side* side : {&ours, &theirs}) {
    for (const Modelled& r : side->records) {
      const auto original =
          std::find_if(base.records.begin(), base.records.end(),
                       [&r](const Modelled& b) { return b.lineage == r.lineage; });
      if (original != base.records.end() && original->text == r.text) side->edited.erase(r.lineage);
    }
  }

  const std::string ours_path = dir.path() + "ours.vev";
  const std::string result_path = dir.path() + "result.vev";
  const std::string theirs_path = dir.path() + "theirs.vev";
  RC_ASSERT(WriteNew(ours.book, ours_path));
  RC_ASSERT(WriteNew(theirs.book, theirs_path));
  auto reopen = [](Book& book, const std::string& from) {
    book.SetPassword("pw");
    RC_ASSERT(BookStore().Open(book, from) == Result::kOk);
  };

  Book merged;
  reopen(merged, ours_path);
  Book their_copy;
  reopen(their_copy, theirs_path);
  const BookMerge merge = MergeBooks(nullptr, merged, their_copy);
  RC_ASSERT(merge.result == Result::kOk);
  const Texts expected = Expected(ours, theirs);
  const Texts got = TextsOf(merged);
  RC_ASSERT(got == expected);

  // Again, and the other way round.
  RC_ASSERT(!MergeBooks(nullptr, merged, their_copy).changed);
  Book other_way;
  reopen(other_way, theirs_path);
  Book our_copy;
  reopen(our_copy, ours_path);
  RC_ASSERT(MergeBooks(nullptr, other_way, our_copy).result == Result::kOk);
  RC_ASSERT(TextsOf(other_way) == expected);

  // The result merged into either side brings that side to the result, and back changes nothing.
  RC_ASSERT(WriteNew(merged, result_path));
  Book result;
  reopen(result, result_path);
  RC_ASSERT(MergeBooks(nullptr, their_copy, result).result == Result::kOk);
  RC_ASSERT(TextsOf(their_copy) == expected);
  RC_ASSERT(!MergeBooks(nullptr, result, their_copy).changed);

  // The version both started from, merged with one side, is that side, in its order.
  Book base_copy, theirs_again;
  reopen(base_copy, path);
  reopen(theirs_again, theirs_path);
  RC_ASSERT(MergeBooks(nullptr, base_copy, theirs_again).result == Result::kOk);
  std::vector<std::string> theirs_in_order;
  for (const Modelled& r : theirs.records) theirs_in_order.push_back(r.text);
  std::vector<std::string> base_now;
  for (std::size_t i = 0; i < base_copy.RecordCount(); ++i)
    base_now.push_back(TextOf(base_copy, i));
  RC_ASSERT(base_now == theirs_in_order);

  // With itself: nothing.
  Book self;
  reopen(self, result_path);
  RC_ASSERT(!MergeBooks(nullptr, result, self).changed);
}

// Three copies of one book (a book and two conflict copies) give the same records in whichever
// order they are merged; and two computers that merge the same two copies on their own, then
// meet, get that result once.
void CheckThreeCopies(bool strong) {
  const auto base_ops = *rc::gen::container<std::vector<Op>>(OpGen());
  std::vector<std::vector<Op>> copy_ops;
  for (int i = 0; i < 3; ++i) copy_ops.push_back(*rc::gen::container<std::vector<Op>>(OpGen()));
  TempFolder dir;
  const std::string path = dir.path() + "book.vev";
  RC_ASSERT(CreateBookFile(path, "pw", strong, kFastLimits) == Result::kOk);
  int lineages = 0;
  int texts = 0;
  Side base;
  BookStore base_store;
  base.book.SetPassword("pw");
  RC_ASSERT(base_store.Open(base.book, path) == Result::kOk);
  for (const Op& op : base_ops) Apply(base, op, lineages, texts);
  RC_ASSERT(base_store.Write(base.book, path) == Result::kOk);
  std::vector<std::string> copies;
  for (int i = 0; i < 3; ++i) {
    Side side;
    side.book.SetPassword("pw");
    RC_ASSERT(BookStore().Open(side.book, path) == Result::kOk);
    side.records = base.records;
    for (const Op& op : copy_ops[static_cast<std::size_t>(i)]) Apply(side, op, lineages, texts);
    copies.push_back(dir.path() + "copy" + std::to_string(i) + ".vev");
    RC_ASSERT(WriteNew(side.book, copies.back()));
  }
  auto open = [](Book& book, const std::string& from) {
    book.SetPassword("pw");
    RC_ASSERT(BookStore().Open(book, from) == Result::kOk);
  };
  // copies[first] with the other two merged into it in the order given.
  auto merged = [&](std::size_t first, std::size_t second, std::size_t third) {
    Book book, a, b;
    open(book, copies[first]);
    open(a, copies[second]);
    open(b, copies[third]);
    RC_ASSERT(MergeBooks(nullptr, book, a).result == Result::kOk);
    RC_ASSERT(MergeBooks(nullptr, book, b).result == Result::kOk);
    return TextsOf(book);
  };
  const Texts one_way = merged(0, 1, 2);
  RC_ASSERT(merged(0, 2, 1) == one_way);

  const std::string here = dir.path() + "here.vev";
  const std::string there = dir.path() + "there.vev";
  for (const std::string* to : {&here, &there}) {
    Book book, other;
    open(book, copies[0]);
    open(other, copies[1]);
    RC_ASSERT(MergeBooks(nullptr, book, other).result == Result::kOk);
    RC_ASSERT(WriteNew(book, *to));
  }
  Book book, other;
  open(book, here);
  open(other, there);
  const Texts before = TextsOf(book);
  RC_ASSERT(!MergeBooks(nullptr, book, other).changed);
  RC_ASSERT(TextsOf(book) == before);
}

RC_GTEST_PROP(IdentityMergeProperty, ThreeClassicCopiesInAnyOrder, ()) {
  CheckThreeCopies(false);
}
RC_GTEST_PROP(IdentityMergeProperty, ThreeStrongCopiesInAnyOrder, ()) {
  CheckThreeCopies(true);
}

RC_GTEST_PROP(IdentityMergeProperty, ClassicBooksMergeWithoutLoss, ()) {
  CheckMerges(false);
}
RC_GTEST_PROP(IdentityMergeProperty, StrongBooksMergeWithoutLoss, ()) {
  CheckMerges(true);
}

}  // namespace
}  // namespace vev::engine::testing
