// Other versions of the open book merged into it record by record: the version another program
// wrote over its file meanwhile, and the conflict copies sync programs leave beside it.
#include <algorithm>
#include <optional>
#include <utility>

#include "engine/book_fields.h"
#include "engine/conflict_copies.h"
#include "engine/kept_twice.h"
#include "engine/merge_base.h"
#include "engine/merge_presenter.h"
#include "engine/presenter_output.h"
#include "engine/status_texts.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

// The kept version as a book of its own under the key in force; nothing when it is not this
// book's under that key (the key changed since), and the merge then goes without a base.
std::optional<Book> BaseBook(const Book& book, const format::Lines& lines) {
  if (lines.empty() || !Verifies(book, lines)) return std::nullopt;
  std::optional<format::Lines> titles = OpenTitles(*book.Cipher(), lines);
  if (!titles) return std::nullopt;
  BookRead read;
  read.read = true;
  read.verdict = Verdict::kOk;
  read.cipher = book.Cipher();
  read.lines = lines;
  read.line_count = lines.size();
  read.titles = std::move(*titles);
  std::optional<Book> base(std::in_place);
  if (base->Adopt(std::move(read)) != Result::kOk) return std::nullopt;
  return base;
}

}  // namespace

MergePresenter::MergePresenter(WindowPort& port, Book& book, BookStore& store,
                               PresenterState& state, RecordPresenter& records)
    : port_(port), book_(book), store_(store), state_(state), records_(records) {}

bool MergePresenter::BaseKnown() const {
  return !base_lines_.empty() && book_.Ready() &&
         format::GetTagValue(base_lines_[0], "KEYHASH") == KeyCheckOf(book_);
}

// The version on disk merged into the book, shown and stamped for the save that replaces it;
// nothing changes when it does not open or merge.
Result MergePresenter::MergeVersionOnDisk(MergeSummary& summary) {
  records_.CommitPending();
  Book theirs;
  theirs.SetPassword(book_.Password());
  BookRead read = ReadBook(
      ReadRequestFor(theirs, state_.book_path, /*identify=*/true, state_.allow_costly_key));
  const std::optional<FileIdentity> identity = read.identity;
  BookMerge merge;
  merge.result = theirs.Adopt(std::move(read));
  // A version another program is still writing (a sync) would delete the records it lacks.
  if (merge.result == Result::kOk &&
      CheckMergeInputFile(state_.book_path).fault != MergeInputFault::kNone) {
    ShowStatus(port_, texts::kDiskVersionCutShort);
    return Result::kChanged;
  }
  if (merge.result == Result::kOk) {
    const std::optional<Book> base = BaseBook(book_, base_lines_);
    merge = MergeBooks(base ? &*base : nullptr, book_, theirs, conflict_suffix_);
  }
  if (merge.result != Result::kOk) {
    ShowStatus(port_, texts::kMergeFailed);
    return Result::kChanged;
  }
  // The version merged is the one the save may replace, and the base should it change again.
  store_.Adopt(identity, theirs.Lines());
  KeepBase(theirs.Lines());
  ShowMerged(merge);
  NoteKeptTwice(merge);
  book_.StampHeader();
  summary = merge.summary;
  return Result::kOk;
}

std::vector<std::string> MergePresenter::ConflictCopies() const {
  if (state_.book_path.empty() || book_.State() == BookState::kNoBook) return {};
  std::vector<std::string> copies = ConflictCopiesOf(state_.book_path);
  std::erase_if(copies, [this](const std::string& copy) {
    return std::find(merged_copies_.begin(), merged_copies_.end(), copy) != merged_copies_.end();
  });
  return copies;
}

Result MergePresenter::MergeConflictCopy(const std::string& copy_path,
                                         std::optional<std::string_view> password,
                                         MergeSummary& summary) {
  if (state_.Busy()) return Result::kBusy;
  if (RefusedInBackupView(port_, state_)) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  if (password && password->size() > Book::kMaxPasswordBytes) {
    ShowStatus(port_, texts::kPasswordTooLong);
    return Result::kLocked;
  }
  Book theirs;
  theirs.SetPassword(password ? *password : book_.Password());
  const Result read = theirs.Adopt(
      ReadBook(ReadRequestFor(theirs, copy_path, /*identify=*/false, state_.allow_costly_key)));
  last_copy_fault_ = MergeInputFault::kNone;
  if (read != Result::kOk) {
    ShowStatus(port_, read == Result::kLocked ? texts::kConflictCopyNotOpened
                                              : texts::kConflictCopyDamaged);
    return read;
  }
  // A copy that a sync program had not finished writing would delete its missing records.
  last_copy_fault_ = CheckMergeInputFile(copy_path).fault;
  if (last_copy_fault_ != MergeInputFault::kNone) {
    ShowStatus(port_, last_copy_fault_ == MergeInputFault::kCutShort ? texts::kConflictCopyCutShort
                                                                     : texts::kConflictCopyDamaged);
    return Result::kDamaged;
  }
  records_.CommitPending();
  std::optional<Book> base(std::in_place);
  if ((!WrittenWithoutIdentities(book_) && !WrittenWithoutIdentities(theirs)) ||
      !FindMergeBase(state_.book_path, book_.Password(), RecordKeysOf(book_), RecordKeysOf(theirs),
                     *base)) {
    base.reset();
  }
  const BookMerge merge = MergeBooks(base ? &*base : nullptr, book_, theirs, conflict_suffix_);
  if (merge.result != Result::kOk) {
    ShowStatus(port_, texts::kConflictCopyDamaged);
    return merge.result;
  }
  ShowMerged(merge);
  NoteKeptTwice(merge);
  // Even a copy that brings nothing new is put away by the save.
  if (!book_.Changed()) book_.MarkChanged();
  merged_copies_.push_back(copy_path);
  summary = merge.summary;
  ShowStatus(port_, texts::kConflictCopyMerged);
  return Result::kOk;
}

void MergePresenter::PutAwayMergedCopies() {
  for (const std::string& copy : merged_copies_) (void)MoveIntoBackups(copy, state_.book_path);
  merged_copies_.clear();
}

void MergePresenter::NoteKeptTwice(const BookMerge& merge) {
  kept_twice_titles_.clear();
  const format::Lines& titles = book_.Titles();
  for (std::size_t i = 0; i < merge.records.size() && i < titles.size(); ++i) {
    if (merge.records[i].conflict) {
      kept_twice_titles_.emplace_back(TitleWithoutSuffix(titles[i], conflict_suffix_));
    }
  }
}

void MergePresenter::ShowMerged(const BookMerge& merge) {
  if (!merge.changed) return;
  int current = -1;
  for (std::size_t i = 0; i < merge.records.size(); ++i) {
    const MergedRecord& record = merge.records[i];
    if (record.side == MergeSide::kOurs && static_cast<int>(record.index) == state_.cur_index) {
      current = static_cast<int>(i);
    }
  }
  const std::size_t caret = port_.EditorCaret();
  state_.ForgetRecord();
  port_.ShowTitles(book_.Titles());
  const bool shown = current >= 0 && records_.TitleVisible(static_cast<std::size_t>(current));
  records_.ListCapClick(shown ? current : -1);
  if (shown) port_.SetEditorCaret(caret);
}

}  // namespace vev::engine
