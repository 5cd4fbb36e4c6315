#include "engine/book.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>

#include "crypto/fast_hash.h"
#include "engine/book_fields.h"
#include "engine/book_file.h"
#include "engine/identity_fields.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::engine {

using format::BodyLineOf;
using format::HeaderLineOf;

// Changes the password and the classic key but not cipher_, so a caller that also puts a new
// cipher in force sets cipher_generation_ afterwards, once the generation here has gone up.
void Book::SetPassword(std::string_view password) {
  std::string key = crypto::DeriveBookKey(password);
  classic_key_ = crypto::SecureBytes(key);
  crypto::Wipe(key);
  password_ = crypto::SecureBytes(password);
  ++password_generation_;
}

// The request carries its own copy of the password and the generation it belongs to; the
// generation comes back in BookRead, and Adopt records it as that of the cipher.
BookReadRequest ReadRequestFor(const Book& book, const std::string& path, bool identify,
                               bool allow_costly_key) {
  return {path,
          crypto::SecureBytes(book.Password()),
          book.PasswordGeneration(),
          identify,
          allow_costly_key,
          book.KeyOfPassword()};
}

// The password and classic key stay, ready for the next read. The version goes up rather than back
// to 0, so that a save or re-key begun on the old contents does not match the new ones.
void Book::Clear() {
  ForgetDeleted();
  changed_since_save_.clear();
  moved_since_save_ = false;
  titles_.clear();
  lines_.clear();
  line_count_ = 0;
  cipher_.reset();
  ready_ = false;
  read_ = false;
  locked_ = false;
  changed_ = false;
  ++version_;
}

// Whatever was open is gone even when the read failed. With a wrong key, a costly one or damage,
// the lines are kept but ready_ stays false and no titles are taken, which State reports as
// kLocked.
Result Book::Adopt(BookRead read) {
  Clear();
  read_ = read.read;
  if (!read_) return Result::kReadFailed;
  lines_ = std::move(read.lines);
  line_count_ = read.line_count;
  cipher_ = std::move(read.cipher);
  cipher_generation_ = read.password_generation;
  switch (read.verdict) {
    case Verdict::kOk:
      break;
    case Verdict::kWrongKey:
      return Result::kLocked;
    case Verdict::kCostlyKey:
      return Result::kCostlyKey;
    case Verdict::kDamaged:
      return Result::kDamaged;
  }
  cap_max_len_ = format::ParseTagInt(lines_[0], "CAPMAXLEN").value_or(format::kDefaultCapMaxLen);
  titles_ = std::move(read.titles);
  ready_ = true;
  return Result::kOk;
}

// Both checks run on the incoming lines before any member changes, so false leaves the book as it
// was. Needs a cipher in force, and the lines must open under it.
bool Book::AdoptUnsaved(format::Lines lines) {
  if (!Verifies(*this, lines)) return false;
  std::optional<format::Lines> titles = OpenTitles(*cipher_, lines);
  if (!titles) return false;
  ForgetDeleted();  // their places were those of other lines
  changed_since_save_.clear();
  moved_since_save_ = false;
  lines_ = std::move(lines);
  line_count_ = lines_.size();
  titles_ = std::move(*titles);
  MarkChanged();
  return true;
}

BookState Book::State() const {
  if (ready_) return BookState::kReady;
  return read_ ? BookState::kLocked : BookState::kNoBook;
}

// The version is the one that was written, which may be behind the book by now. If version 7 was
// saved and the book stands at 8, it stays changed, and only deletions made up to 7 can no longer
// be undone.
void Book::MarkSaved(std::uint64_t version) {
  if (version_ == version) {
    changed_ = false;
    changed_since_save_.clear();
    moved_since_save_ = false;
  }
  std::erase_if(deleted_, [version](const DeletedRecord& d) { return d.version <= version; });
}

void Book::StampHeader() {
  const std::string header(lines_[0]);
  cipher_->StampHeader(lines_);
  if (lines_[0] != header) MarkChanged();
}

// The titles are not read again, so the written lines must hold the same records in the same
// order.
void Book::AdoptWritten(const format::Lines& written) {
  lines_ = written;
  MarkChanged();
}

// A book with an even number of lines ends in a record without body line; every write that
// relies on the layout first gives it an empty one.
void Book::CompleteLastRecord() {
  if (!lines_.empty() && lines_.size() % 2 == 0) {
    lines_.emplace_back();
    MarkChanged();
  }
}

void Book::SetLine(std::size_t line, std::string text) {
  if (lines_[line] == text) return;
  lines_.Set(line, std::move(text));
  MarkChanged();
}

void Book::Append(std::string title, std::string_view type, std::string body) {
  const bool plain = type == "BOOK" && !cipher_->SealsIncludedBooks();
  // Hashed before the body is moved from or sealed, as the identity records the hash of the plain
  // text.
  const std::uint64_t text_hash = TextHash(body);
  std::string stored =
      plain ? std::move(body) : SealFor(*this, body, titles_.size(), FieldKind::kBody);
  AppendSealed(std::move(title), type, std::move(stored), text_hash);
}

void Book::AppendSealed(std::string title, std::string_view type, std::string stored_body,
                        std::uint64_t text_hash) {
  const std::size_t index = titles_.size();
  CompleteLastRecord();
  std::string header =
      format::NewRecordHeader(SealFor(*this, title, index, FieldKind::kTitle), type);
  PutIdentity(header, *cipher_, RecordIdentity{NewRecordId(), NowSeconds(), text_hash, {}});
  lines_.push_back(std::move(header));
  lines_.push_back(std::move(stored_body));
  MarkChanged();
  titles_.push_back(std::move(title));
}

// Takes the cipher and the record count as they are now; should either differ when a body sealed
// with them reaches AppendResealed, it is sealed again there.
TextImportRequest ImportRequestFor(const Book& book, std::vector<std::string> paths,
                                   text::EncodingChoice encoding) {
  return {std::move(paths), encoding, book.Cipher(), book.RecordCount()};
}

bool Book::AppendResealed(std::string title, std::string_view type, std::string stored_body,
                          const BookCipher& sealed_with, std::size_t sealed_for,
                          std::uint64_t text_hash) {
  // The stored body can be used unchanged only with the very same cipher object and the same
  // place. A body sealed for place 12 when the book now has 13 records is opened for 12 and sealed
  // for 13, and its hash is taken anew from the opened text.
  if (&sealed_with == cipher_.get() && sealed_for == titles_.size()) {
    AppendSealed(std::move(title), type, std::move(stored_body), text_hash);
    return true;
  }
  std::string plain;
  // Nothing has been appended yet, so a body that does not open leaves the book unchanged.
  if (!sealed_with.OpenInto(stored_body, sealed_for, FieldKind::kBody, plain)) return false;
  std::string sealed = SealFor(*this, plain, titles_.size(), FieldKind::kBody);
  const std::uint64_t plain_hash = TextHash(plain);
  crypto::Wipe(plain);
  AppendSealed(std::move(title), type, std::move(sealed), plain_hash);
  return true;
}

void Book::Delete(std::size_t index) {
  assert(index < titles_.size());
  // Must come while the record is still in place, as its identity and version are read from its
  // lines.
  RememberDeletion(index);
  DeletedRecord deleted{
      index, std::string(lines_[HeaderLineOf(index)]),
      HasBody(*this, index) ? std::string(lines_[BodyLineOf(index)]) : std::string()};
  titles_.Erase(index);
  // Body before header: erasing the header first would move the body up a line and the wrong line
  // would go.
  if (HasBody(*this, index)) lines_.Erase(BodyLineOf(index));
  lines_.Erase(HeaderLineOf(index));
  MarkChanged();
  // The records behind have moved down one place but are still sealed for the old one. With 2
  // deleted out of 0 to 4, those now at 2 and 3 are sealed again from 3 and 4.
  for (std::size_t i = index; i < titles_.size(); ++i) (void)ResealShifted(i + 1, i, i);
  // Taken after the change is marked, so that MarkSaved forgets this deletion only once a version
  // without the record has been saved.
  deleted.version = version_;
  deleted_.push_back(std::move(deleted));
}

// Undoes the latest deletion first. The kept lines are still sealed for the old place, so the
// title is opened with record.index. A record from place 2 coming back to a book of five is sealed
// for 5, then swapped with 4, 3 and 2 in turn, which keeps the others in order. If its old place
// lies beyond the end, it stays last.
std::optional<std::size_t> Book::RestoreDeleted() {
  if (deleted_.empty() || !ready_) return std::nullopt;
  DeletedRecord record = std::move(deleted_.back());
  deleted_.pop_back();
  std::string title =
      OpenFor(*this, format::StoredTitle(record.header), record.index, FieldKind::kTitle);
  // Appended, sealed again for the end, then moved up to its place.
  const std::size_t end = titles_.size();
  CompleteLastRecord();
  lines_.push_back(std::move(record.header));
  lines_.push_back(std::move(record.body));
  titles_.push_back(std::move(title));
  MarkChanged();
  if (record.index != end) (void)ResealShifted(record.index, end, end);
  const std::size_t index = std::min(record.index, end);
  for (std::size_t i = end; i > index; --i) Swap(i - 1, i);
  ForgetDeletion(IdentityOf(index).id);
  return index;
}

// Titles and both lines trade places, then each record is sealed for its new one: the record now
// at a was sealed for b, and the other way round. The last record needs a body line first, or
// there would be nothing to exchange.
void Book::Swap(std::size_t a, std::size_t b) {
  assert(a < titles_.size() && b < titles_.size());
  CompleteLastRecord();
  titles_.Swap(a, b);
  lines_.Swap(BodyLineOf(a), BodyLineOf(b));
  lines_.Swap(HeaderLineOf(a), HeaderLineOf(b));
  MarkChanged();
  if (a != b) MarkMoved();
  (void)ResealShifted(b, a, a);
  (void)ResealShifted(a, b, b);
}

// A strong book binds each value to its record's place: the record now at index, sealed for
// place from, is sealed again for place to.
bool Book::ResealShifted(std::size_t from, std::size_t to, std::size_t index) {
  // Values of a classic book are not bound to a place, so moving the lines is enough.
  if (cipher_->Kind() == BookKind::kClassic) return true;
  const bool has_body = HasBody(*this, index);
  RecordLines record{std::string(lines_[HeaderLineOf(index)]),
                     has_body ? std::string(lines_[BodyLineOf(index)]) : std::string(), has_body};
  // Both lines are resealed as copies and put back only when that succeeded; a record without a
  // body line stays without one.
  std::optional<RecordLines> moved = ResealRecord(std::move(record), *cipher_, from, *cipher_, to);
  if (!moved) return false;
  lines_.Set(HeaderLineOf(index), std::move(moved->header));
  if (has_body) lines_.Set(BodyLineOf(index), std::move(moved->body));
  return true;
}

void Book::SetHeader(std::size_t index, std::string header) {
  const std::string_view old = lines_[HeaderLineOf(index)];
  // A header taken before the record's last change carries an identity that is out of date.
  const std::string identity_field = format::StoredIdentity(old);
  if (!identity_field.empty()) format::PutStoredIdentity(header, identity_field);
  if (old == header) return;
  // Only title, info and word wrap count as content. Other header fields are stored without
  // touching the record's identity or its time of change.
  const bool content = format::StoredTitle(old) != format::StoredTitle(header) ||
                       format::StoredInfo(old) != format::StoredInfo(header) ||
                       format::WordWrapOn(old) != format::WordWrapOn(header);
  std::optional<RecordIdentity> identity;
  // Taken before the line is replaced, because it describes the record as it stands; it is written
  // back after the new header is in.
  if (content) identity = IdentityBeforeChange(index);
  if (!HasBody(*this, index)) CompleteLastRecord();
  SetLine(HeaderLineOf(index), std::move(header));
  if (identity) PutIdentityOf(index, std::move(*identity));
}

// The identity moves on only when the plain text differs, judged by its hash, or when the record
// had no body line. The text is sealed and set in either case.
void Book::SetText(std::size_t index, std::string_view text) {
  const std::uint64_t text_hash = TextHash(text);
  std::optional<RecordIdentity> identity;
  if (!HasBody(*this, index) || IdentityOf(index).text_hash != text_hash) {
    identity = IdentityBeforeChange(index);
    identity->text_hash = text_hash;
  }
  if (!HasBody(*this, index)) CompleteLastRecord();
  SetLine(BodyLineOf(index), SealFor(*this, text, index, FieldKind::kBody));
  if (identity) PutIdentityOf(index, std::move(*identity));
}

// A stored hash of 0 counts as not recorded and is worked out from the text. A record with no
// identity gets one derived from its present version; it is only returned here, and enters the
// header when a change writes it.
RecordIdentity Book::IdentityOf(std::size_t index) const {
  std::optional<RecordIdentity> identity = IdentityInHeader(*cipher_, HeaderOf(*this, index));
  if (identity && identity->text_hash != 0) return *identity;
  const std::uint64_t text_hash = TextHashOf(*this, index);
  if (identity) {
    identity->text_hash = text_hash;
    return *identity;
  }
  RecordIdentity derived;
  derived.text_hash = text_hash;
  derived.id = DerivedRecordId(VersionOfRecord(*this, index, text_hash), 0);
  return derived;
}

RecordIdentity Book::IdentityBeforeChange(std::size_t index) {
  RecordIdentity identity = IdentityOf(index);
  // The insert succeeds only for a record's first change since the last save, so five edits
  // between two saves remember one earlier version, the one before the first edit.
  if (changed_since_save_.insert(identity.id).second) {
    identity.Remember(VersionOfRecord(*this, index, identity.text_hash));
  }
  identity.changed = NowSeconds();
  return identity;
}

// Does not mark the book changed by itself; SetHeader and SetText call it after SetLine.
void Book::PutIdentityOf(std::size_t index, RecordIdentity identity) {
  std::string header(lines_[HeaderLineOf(index)]);
  PutIdentity(header, *cipher_, identity);
  lines_.Set(HeaderLineOf(index), std::move(header));
}

void Book::RememberDeletion(std::size_t index) {
  const RecordIdentity identity = IdentityOf(index);
  const std::int64_t now = NowSeconds();
  std::vector<DeletedRecordEntry> deletions = DeletionsInHeader(*cipher_, lines_[0]);
  deletions.push_back({identity.id, now, VersionOfRecord(*this, index, identity.text_hash),
                       identity.earlier.empty() ? 0 : identity.earlier.front()});
  std::string header(lines_[0]);
  PutDeletions(header, *cipher_, std::move(deletions), now);
  lines_.Set(0, std::move(header));
}

// The order stamp advances at most once between saves, however many swaps are made, so
// RestoreDeleted can swap a record step by step.
void Book::MarkMoved() {
  if (moved_since_save_) return;
  moved_since_save_ = true;
  OrderStamp order = OrderInHeader(*cipher_, lines_[0]);
  order.Moved();
  std::string header(lines_[0]);
  PutOrder(header, *cipher_, order);
  lines_.Set(0, std::move(header));
}

void Book::ForgetDeletion(const RecordId& id) {
  std::vector<DeletedRecordEntry> deletions = DeletionsInHeader(*cipher_, lines_[0]);
  if (std::erase_if(deletions, [&id](const DeletedRecordEntry& d) { return d.id == id; }) == 0) {
    return;
  }
  std::string header(lines_[0]);
  PutDeletions(header, *cipher_, std::move(deletions), NowSeconds());
  lines_.Set(0, std::move(header));
}

// Goes through SetHeader so that the identity is kept up. titles_ comes last because it takes the
// string over.
void Book::SetTitle(std::size_t index, std::string title) {
  std::string header(HeaderOf(*this, index));
  format::SetStoredTitle(header, SealFor(*this, title, index, FieldKind::kTitle));
  SetHeader(index, std::move(header));
  titles_.Set(index, std::move(title));
}

// The sealed lines stay, with the changed flag and version, so unsaved edits outlast the lock;
// what could open them is dropped along with the plain titles.
void Book::Lock() {
  ForgetDeleted();
  titles_.clear();
  cipher_.reset();
  password_ = crypto::SecureBytes();
  classic_key_ = crypto::SecureBytes();
  ready_ = false;
  locked_ = true;
}

Result Book::Unlock(std::string_view password) {
  if (!locked_) return Result::kNoBook;
  // A password over the limit is spared the key derivation: the empty OpenedCipher goes along and
  // the other overload answers kLocked.
  return Unlock(password, password.size() > kMaxPasswordBytes
                              ? OpenedCipher{}
                              : CipherForBook(lines_[0], password, /*allow_costly_key=*/true));
}

// Takes a cipher derived beforehand, so the slow part can be done elsewhere. The titles are opened
// before any member is set, and a failure leaves the book locked as it was.
Result Book::Unlock(std::string_view password, OpenedCipher opened) {
  if (!locked_) return Result::kNoBook;
  if (password.size() > kMaxPasswordBytes || opened.verdict != Verdict::kOk) return Result::kLocked;
  std::optional<format::Lines> titles = OpenTitles(*opened.cipher, lines_);
  if (!titles) return Result::kDamaged;
  cipher_ = std::move(opened.cipher);
  SetPassword(password);
  cipher_generation_ = password_generation_;
  titles_ = std::move(*titles);
  locked_ = false;
  ready_ = true;
  return Result::kOk;
}

bool Book::AdoptReKey(ReKeyDone done, const std::shared_ptr<const BookCipher>& from,
                      std::uint64_t version, std::uint64_t password_generation,
                      std::string_view fresh) {
  // The new lines were made from an earlier state and replace the whole book, so any edit, other
  // cipher or other password since then would be lost or mixed up; the result is turned down
  // instead.
  if (!ready_ || cipher_ != from || version_ != version ||
      password_generation_ != password_generation) {
    return false;
  }
  // Deleted records are kept in lines sealed with the old cipher, which the new one could not
  // open.
  ForgetDeleted();
  lines_ = std::move(done.lines);
  cipher_ = std::move(done.cipher);
  MarkChanged();
  // With the same password the generation stays, and only the cipher is renewed.
  if (password_.view() != fresh) SetPassword(fresh);
  cipher_generation_ = password_generation_;
  return true;
}

Result CreateBookFile(const std::string& path, std::string_view password, bool strong,
                      crypto::KdfLimits limits) {
  return WriteNewBook({path, crypto::SecureBytes(password), 0, strong, limits}).result;
}

NewBookDone WriteNewBook(const NewBookJob& job) {
  NewBookDone done;
  format::Lines lines;
  if (job.strong) {
    std::optional<NewStrongBook> book = MakeStrongBook(job.password.view(), job.limits);
    if (!book) return done;
    lines.push_back(std::move(book->header));
    // The header must already be in the lines, as the stamp is made on them.
    book->cipher->StampHeader(lines);
    done.cipher = std::move(book->cipher);
  } else {
    std::unique_ptr<BookCipher> cipher = MakeClassicCipher(job.password.view());
    lines.push_back(format::NewBookHeader(cipher->KeyCheck()));
    done.cipher = std::move(cipher);
  }
  switch (CreateNewFile(job.path, format::JoinLines(lines))) {
    case CreateOutcome::kCreated:
      done.result = Result::kOk;
      return done;
    case CreateOutcome::kExists:
      done.result = Result::kExists;
      break;
    case CreateOutcome::kFailed:
      done.result = Result::kWriteFailed;
      break;
  }
  // The cipher is handed back only with a file that was created; an existing file or a failed
  // write leaves the caller none.
  done.cipher.reset();
  return done;
}

Result ExportText(std::string_view text, const std::string& path, bool force) {
  // A record's plain text must never take a book's place.
  if (IsBookFile(path)) return Result::kRefused;
  struct stat st {};
  // lstat looks at the name itself, so even a link that leads nowhere counts as taken. With force
  // an existing file may be replaced, but not a book, which was refused above.
  if (!force && ::lstat(path.c_str(), &st) == 0) return Result::kRefused;
  return WritePrivateFile(path, text) ? Result::kOk : Result::kWriteFailed;
}

// A book that is not ready gives an empty snapshot. Otherwise lines and titles are copied, and the
// callbacks capture the cipher rather than the book, opening sealed fields one by one when asked.
BookSnapshot SnapshotOf(const Book& book, int edited_record, std::string edited_text) {
  BookSnapshot snapshot;
  if (!book.Ready()) return snapshot;
  snapshot.lines = book.Lines();
  snapshot.titles.assign(book.Titles().begin(), book.Titles().end());
  snapshot.edited_record = edited_record;
  snapshot.edited_text = std::move(edited_text);
  // Into the caller's buffer, so that a search of the whole book reuses one.
  snapshot.open_field = [cipher = book.Cipher()](std::string_view sealed, std::size_t record,
                                                 std::string& plain) {
    (void)cipher->OpenInto(sealed, record, FieldKind::kInfo, plain);
  };
  snapshot.open_body = [cipher = book.Cipher()](std::string_view sealed, std::size_t record,
                                                std::string& plain) {
    (void)cipher->OpenInto(sealed, record, FieldKind::kBody, plain);
  };
  return snapshot;
}

}  // namespace vev::engine
