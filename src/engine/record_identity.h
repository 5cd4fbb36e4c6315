#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Who a record is, apart from what it says: an identity given when the record is made and kept by
// every edit, move and re-key, and short digests of its versions, so that two copies of a book
// can be matched record by record and a side that only lags behind is told from one that changed.
namespace vev::engine {

struct RecordId {
  std::array<unsigned char, 16> bytes{};
  auto operator<=>(const RecordId&) const = default;
  std::string Hex() const;
};

struct RecordIdHash {
  std::size_t operator()(const RecordId& id) const;
};

// A record's version: a digest of its title, information, word wrap and text (not its caret
// mark, which is where the reader last was).
using VersionHash = std::uint64_t;

struct RecordIdentity {
  // Versions before the current one that are kept, newest first.
  static constexpr std::size_t kEarlierKept = 8;

  RecordId id;
  std::int64_t changed = 0;     // when the record last changed, in seconds since 1970
  std::uint64_t text_hash = 0;  // TextHash of its text at that change
  std::vector<VersionHash> earlier;

  bool operator==(const RecordIdentity&) const = default;
  // Whether version is one this record had before its current one.
  bool Had(VersionHash version) const;
  // version becomes the newest earlier one (unless it is that already); the oldest go.
  void Remember(VersionHash version);
};

// Random identity for a new record.
RecordId NewRecordId();
// Identity of a record written before identities existed, the same on every computer that reads
// the same record: from its version and how many records before it in the book have that version.
RecordId DerivedRecordId(VersionHash version, std::size_t occurrence);
// Identity of the other side's version of a record that both sides changed differently, kept
// beside it: the same on every computer that merges the same two versions.
RecordId ConflictRecordId(const RecordId& id, VersionHash theirs);

// Digest of a text given in pieces.
class TextHasher {
 public:
  TextHasher();
  ~TextHasher();
  TextHasher(const TextHasher&) = delete;
  TextHasher& operator=(const TextHasher&) = delete;
  void Add(std::string_view piece);
  std::uint64_t Final() const;

 private:
  void* state_;
};
std::uint64_t TextHash(std::string_view text);

VersionHash VersionOf(std::string_view title, std::string_view info, bool wrap,
                      std::uint64_t text_hash);

// The plain form of an identity, as it is enciphered into the record's header.
std::string SpellIdentity(const RecordIdentity& identity);
std::optional<RecordIdentity> ParseIdentity(std::string_view plain);

// A record deleted from the book: which, when, and the version it had then (and the one before),
// so that a merge deletes it only where the other side still has one of those.
struct DeletedRecordEntry {
  RecordId id;
  std::int64_t when = 0;
  VersionHash version = 0;
  VersionHash previous = 0;
  bool operator==(const DeletedRecordEntry&) const = default;
};

// Deletions are remembered for a year, and at most this many (the newest).
inline constexpr std::int64_t kDeletionsKeptSeconds = 366LL * 24 * 3600;
inline constexpr std::size_t kDeletionsKept = 10000;

std::string SpellDeletions(const std::vector<DeletedRecordEntry>& deleted);
std::optional<std::vector<DeletedRecordEntry>> ParseDeletions(std::string_view plain);
// The entries still worth keeping at now: one per identity (the latest), within the year and the
// count, oldest first.
std::vector<DeletedRecordEntry> PrunedDeletions(std::vector<DeletedRecordEntry> deleted,
                                                std::int64_t now);

// Which arrangement of its records a book has: a random stamp made anew when records are first
// moved after a save, and the stamps before it, newest first. 0: never moved.
struct OrderStamp {
  static constexpr std::size_t kEarlierKept = 8;
  std::uint64_t stamp = 0;
  std::vector<std::uint64_t> earlier;
  bool operator==(const OrderStamp&) const = default;
  bool Had(std::uint64_t s) const;
  // A new arrangement, made from the one in force.
  void Moved();
  // other's arrangement becomes one this one was made from.
  void Remember(std::uint64_t s);
};
std::string SpellOrder(const OrderStamp& order);
std::optional<OrderStamp> ParseOrder(std::string_view plain);

std::int64_t NowSeconds();

}  // namespace vev::engine
