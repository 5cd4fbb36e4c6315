#include "engine/book_merge.h"

#include <sodium.h>

#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "crypto/secure_bytes.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/identity_fields.h"
#include "engine/identity_merge.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

void HashField(crypto_generichash_state& state, std::string_view field) {
  const std::uint64_t size = field.size();
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&size), sizeof size);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(field.data()),
                            field.size());
}

// The body of a BOOK record of a classic book is the included book in plain text.
bool PlainBody(const Book& book, std::size_t index) {
  return format::IsIncludedBook(HeaderOf(book, index)) && !book.Cipher()->SealsIncludedBooks();
}

RecordKey KeyOf(const Book& book, std::size_t index) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
  HashField(state, book.Titles()[index]);
  std::string info = InfoOf(book, index);
  HashField(state, info);
  crypto::Wipe(info);
  HashField(state, format::WordWrapOn(HeaderOf(book, index)) ? "ON" : "");
  if (!HasBody(book, index)) {
    HashField(state, {});
  } else if (PlainBody(book, index)) {
    HashField(state, book.Lines()[format::BodyLineOf(index)]);
  } else {
    // The text goes in as pieces, after its length, so that a large one is never copied.
    std::uint64_t size = 0;
    TextInPieces(book, index, [&size](std::string_view piece) { size += piece.size(); });
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&size), sizeof size);
    TextInPieces(book, index, [&state](std::string_view piece) {
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                                piece.size());
    });
  }
  RecordKey key(crypto_generichash_BYTES, '\0');
  crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(key.data()), key.size());
  return key;
}

// Record index of from, as record to_index of ours: its two lines, sealed again when its cipher
// or place differs, with the conflict suffix on its title when marked.
std::optional<RecordLines> PlaceRecord(const Book& from, std::size_t index, const Book& ours,
                                       std::size_t to_index, bool conflict,
                                       std::string_view suffix) {
  const std::string_view header = HeaderOf(from, index);
  const bool has_body = HasBody(from, index);
  const std::string_view body =
      has_body ? from.Lines()[format::BodyLineOf(index)] : std::string_view();
  std::optional<RecordLines> placed;
  if (&from == &ours && index == to_index) {
    placed = RecordLines{std::string(header), std::string(body), has_body};
  } else {
    placed = ResealRecord(header, body, has_body, *from.Cipher(), index, *ours.Cipher(), to_index);
  }
  const std::string title(from.Titles()[index]);
  if (placed && conflict && !std::string_view(title).ends_with(suffix)) {
    std::string marked = title + std::string(suffix);
    format::SetStoredTitle(placed->header, SealFor(ours, marked, to_index, FieldKind::kTitle));
    crypto::Wipe(marked);
  }
  return placed;
}

// Appends record index of from as record to of ours (see PlaceRecord), carrying identity when
// given; false when it does not open.
bool AppendPlaced(format::Lines& lines, const Book& from, std::size_t index, const Book& ours,
                  std::size_t to, bool conflict, std::string_view suffix,
                  const std::optional<RecordIdentity>& identity) {
  std::optional<RecordLines> placed = PlaceRecord(from, index, ours, to, conflict, suffix);
  if (!placed) return false;
  if (identity) PutIdentity(placed->header, *ours.Cipher(), *identity);
  lines.push_back(std::move(placed->header));
  // Every record gets a body line, so that the records after one without stay in step.
  lines.push_back(std::move(placed->body));
  return true;
}

// The merged lines become ours', unsaved; kDamaged when they do not verify under ours' key.
BookMerge Adopted(BookMerge merge, Book& ours, format::Lines lines) {
  if (!ours.AdoptUnsaved(StampedCopy(ours, std::move(lines)))) {
    merge.result = Result::kDamaged;
    return merge;
  }
  merge.changed = true;
  return merge;
}

}  // namespace

std::vector<RecordKey> RecordKeysOf(const Book& book) {
  std::vector<RecordKey> keys;
  keys.reserve(book.RecordCount());
  for (std::size_t i = 0; i < book.RecordCount(); ++i) keys.push_back(KeyOf(book, i));
  return keys;
}

std::size_t SharedRecords(const std::vector<RecordKey>& a, const std::vector<RecordKey>& b) {
  std::unordered_map<std::string_view, std::size_t> counts;
  for (const RecordKey& key : a) ++counts[key];
  std::size_t shared = 0;
  for (const RecordKey& key : b) {
    auto found = counts.find(key);
    if (found != counts.end() && found->second > 0) {
      --found->second;
      ++shared;
    }
  }
  return shared;
}

namespace {

// The book's records as a merge by identity sees them, each version taken from its content now.
// A record without identity gets the one derived from its content; a record whose text changed
// since its identity was written (by a program that keeps none) has that version as its last.
struct SideOfMerge {
  MergeInput input;
  std::vector<std::optional<RecordIdentity>> stored;  // the identity in each header
};

SideOfMerge SideOf(const Book& book) {
  SideOfMerge side;
  const std::size_t count = book.RecordCount();
  side.input.records.resize(count);
  side.stored.resize(count);
  std::unordered_set<RecordId, RecordIdHash> used;
  std::vector<std::size_t> without;
  for (std::size_t i = 0; i < count; ++i) {
    MergeEntry& entry = side.input.records[i];
    const std::uint64_t text_hash = TextHashOf(book, i);
    entry.version = VersionOfRecord(book, i, text_hash);
    side.stored[i] = IdentityInHeader(*book.Cipher(), HeaderOf(book, i));
    if (!side.stored[i] || !used.insert(side.stored[i]->id).second) {
      entry.identity.text_hash = text_hash;
      without.push_back(i);
      continue;
    }
    entry.identity = *side.stored[i];
    if (entry.identity.text_hash != 0 && entry.identity.text_hash != text_hash) {
      entry.identity.Remember(VersionOfRecord(book, i, entry.identity.text_hash));
    }
    entry.identity.text_hash = text_hash;
  }
  std::unordered_map<VersionHash, std::size_t> occurrences;
  for (std::size_t i : without) {
    MergeEntry& entry = side.input.records[i];
    if (side.stored[i]) {  // an identity met twice in one book: the later copy is another record
      const RecordIdentity copied = *side.stored[i];
      entry.identity.changed = copied.changed;
      entry.identity.earlier = copied.earlier;
    }
    do {
      entry.identity.id = DerivedRecordId(entry.version, occurrences[entry.version]++);
    } while (!used.insert(entry.identity.id).second);
  }
  side.input.deleted = DeletionsInHeader(*book.Cipher(), book.Lines()[0]);
  side.input.order = OrderInHeader(*book.Cipher(), book.Lines()[0]);
  return side;
}

BookMerge MergeWithoutIdentities(const Book* base, Book& ours, const Book& theirs,
                                 std::string_view conflict_suffix);

BookMerge MergeWithIdentities(Book& ours, const Book& theirs, std::string_view conflict_suffix) {
  BookMerge merge;
  const SideOfMerge our_side = SideOf(ours);
  const SideOfMerge their_side = SideOf(theirs);
  const std::int64_t now = NowSeconds();
  const IdentityMerge planned = MergeByIdentity(our_side.input, their_side.input, now);
  merge.summary = planned.summary;
  merge.summary.with_base = true;

  // Sealed anew only when they differ: a strong book's seal differs each time.
  std::string header(ours.Lines()[0]);
  const bool same_deletions = planned.deleted == PrunedDeletions(our_side.input.deleted, now);
  if (!same_deletions) PutDeletions(header, *ours.Cipher(), planned.deleted, now);
  const bool same_order = planned.order == our_side.input.order;
  if (!same_order) PutOrder(header, *ours.Cipher(), planned.order);
  bool same = same_deletions && same_order && planned.records.size() == ours.RecordCount();
  // Each record carries the identity the merge knows it by, written where it has none yet.
  std::vector<std::optional<RecordIdentity>> identities(planned.records.size());
  for (std::size_t to = 0; to < planned.records.size(); ++to) {
    const PlannedRecord& record = planned.records[to];
    const SideOfMerge& side = record.side == MergeSide::kOurs ? our_side : their_side;
    const RecordIdentity& effective =
        record.identity ? *record.identity : side.input.records[record.index].identity;
    const std::optional<RecordIdentity>& stored = side.stored[record.index];
    if (record.identity || !stored || stored->id != effective.id) identities[to] = effective;
    merge.records.push_back({record.side, record.index, record.conflict});
    same = same && record.side == MergeSide::kOurs && record.index == to && !identities[to];
  }
  if (same) return merge;

  format::Lines lines = ours.Lines();
  lines.Truncate(1);
  lines.Set(0, std::move(header));
  const bool bound_to_place = ours.Cipher()->Kind() != BookKind::kClassic;
  for (std::size_t to = 0; to < planned.records.size(); ++to) {
    const PlannedRecord& record = planned.records[to];
    // A record of ours taken as it is shares its lines with ours: nothing is copied.
    if (record.side == MergeSide::kOurs && !identities[to] && HasBody(ours, record.index) &&
        (!bound_to_place || record.index == to)) {
      lines.AppendFrom(ours.Lines(), format::HeaderLineOf(record.index), 2);
      continue;
    }
    const Book& from = record.side == MergeSide::kOurs ? ours : theirs;
    if (!AppendPlaced(lines, from, record.index, ours, to, record.conflict, conflict_suffix,
                      identities[to])) {
      merge.result = Result::kDamaged;
      return merge;
    }
  }
  return Adopted(std::move(merge), ours, std::move(lines));
}

}  // namespace

bool WrittenWithoutIdentities(const Book& book) {
  if (book.RecordCount() == 0) return false;
  if (!format::GetTagValue(book.Lines()[0], format::kDeletedTag).empty()) return false;
  for (std::size_t i = 0; i < book.RecordCount(); ++i) {
    if (!format::StoredIdentity(HeaderOf(book, i)).empty()) return false;
  }
  return true;
}

BookMerge MergeBooks(const Book* base, Book& ours, const Book& theirs,
                     std::string_view conflict_suffix) {
  assert(ours.Ready() && theirs.Ready() && (!base || base->Ready()));
  // A side written by a version without identities is merged by content, as that version would.
  if (WrittenWithoutIdentities(ours) || WrittenWithoutIdentities(theirs)) {
    return MergeWithoutIdentities(base, ours, theirs, conflict_suffix);
  }
  return MergeWithIdentities(ours, theirs, conflict_suffix);
}

namespace {

// Books of older versions: records compared whole, three-way over base when given.
BookMerge MergeWithoutIdentities(const Book* base, Book& ours, const Book& theirs,
                                 std::string_view conflict_suffix) {
  BookMerge merge;
  const std::vector<RecordKey> ours_keys = RecordKeysOf(ours);
  const std::vector<RecordKey> theirs_keys = RecordKeysOf(theirs);
  RecordMerge records = base ? MergeRecords(RecordKeysOf(*base), ours_keys, theirs_keys)
                             : MergeRecords(ours_keys, theirs_keys);
  merge.summary = records.summary;
  merge.records = records.records;

  bool same = records.records.size() == ours.RecordCount();
  for (std::size_t i = 0; same && i < records.records.size(); ++i) {
    same = records.records[i] == MergedRecord{MergeSide::kOurs, i, false};
  }
  if (same) return merge;

  format::Lines lines = ours.Lines();
  lines.Truncate(1);
  for (std::size_t to = 0; to < records.records.size(); ++to) {
    const MergedRecord& record = records.records[to];
    const Book& from = record.side == MergeSide::kOurs ? ours : theirs;
    if (!AppendPlaced(lines, from, record.index, ours, to, record.conflict, conflict_suffix,
                      std::nullopt)) {
      merge.result = Result::kDamaged;
      return merge;
    }
  }
  return Adopted(std::move(merge), ours, std::move(lines));
}

}  // namespace

}  // namespace vev::engine
