/*
 * Makes the values by which copies of a book are compared (record identities, version digests,
 * deletion entries, order stamps) and turns the stored ones into bytes and back. Each stored form
 * is a format byte followed by fixed-width fields, written by PutU64 and PutId and read by GetU64
 * and GetId at fixed offsets, so a Spell function and its Parse partner must change together. The
 * getters do not check bounds; the parsers therefore test length and format before calling them.
 */
#include "engine/record_identity.h"

#include <sodium.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "crypto/hex16.h"

namespace vev::engine {
namespace {

// The plain form: a version byte, the identity, the time, the text's digest, then the earlier
// versions; deletions: a version byte, then fixed-size entries.
constexpr unsigned char kIdentityFormat = 1;
// Comes to 33: the format byte is at 0, the identity at 1, the time at 17, the digest at 25.
// ParseIdentity spells out the same offsets.
constexpr std::size_t kIdentityFixed = 1 + 16 + 8 + 8;
constexpr unsigned char kDeletionsFormat = 1;
constexpr std::size_t kDeletionEntry = 16 + 8 + 8 + 8;
constexpr unsigned char kOrderFormat = 1;

void PutU64(std::string& out, std::uint64_t n) {
  // Lowest byte first whatever the machine's own order, so 0x0102 is written as 02 01 and six zero
  // bytes.
  for (int i = 0; i < 8; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
}

std::uint64_t GetU64(std::string_view in, std::size_t at) {
  std::uint64_t n = 0;
  // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set all
  // the higher bits of n.
  for (int i = 7; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(in[at + i]);
  return n;
}

void PutId(std::string& out, const RecordId& id) {
  out.append(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size());
}

RecordId GetId(std::string_view in, std::size_t at) {
  RecordId id;
  std::memcpy(id.bytes.data(), in.data() + at, id.bytes.size());
  return id;
}

// No key is used, so equal input gives an equal identity on every computer.
RecordId IdFromDigest(std::string_view input) {
  RecordId id;
  crypto_generichash(id.bytes.data(), id.bytes.size(),
                     reinterpret_cast<const unsigned char*>(input.data()), input.size(), nullptr,
                     0);
  return id;
}

}  // namespace

std::string RecordId::Hex() const {
  return crypto::StrToHex(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::size_t RecordIdHash::operator()(const RecordId& id) const {
  std::size_t h = 0;
  std::memcpy(&h, id.bytes.data(), sizeof h);  // the bytes are random or a digest already
  return h;
}

bool RecordIdentity::Had(VersionHash version) const {
  return std::find(earlier.begin(), earlier.end(), version) != earlier.end();
}

void RecordIdentity::Remember(VersionHash version) {
  if (!earlier.empty() && earlier.front() == version) return;
  // A version the record returns to moves to the front instead of being listed twice: remembering
  // C in A, B, C gives C, A, B.
  std::erase(earlier, version);
  earlier.insert(earlier.begin(), version);
  if (earlier.size() > kEarlierKept) earlier.resize(kEarlierKept);
}

RecordId NewRecordId() {
  RecordId id;
  randombytes_buf(id.bytes.data(), id.bytes.size());
  return id;
}

RecordId DerivedRecordId(VersionHash version, std::size_t occurrence) {
  // This prefix differs from the one in ConflictRecordId, keeping the two kinds of input apart.
  // Changing either text changes every identity derived from it.
  std::string input = "vev record before identities";
  PutU64(input, version);
  PutU64(input, occurrence);
  return IdFromDigest(input);
}

RecordId ConflictRecordId(const RecordId& id, VersionHash theirs) {
  std::string input = "vev record kept beside";
  PutId(input, id);
  PutU64(input, theirs);
  return IdFromDigest(input);
}

TextHasher::TextHasher() : state_(XXH3_createState()) {
  // Creating the state only allocates it; the reset must come before the first Add.
  XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_));
}

TextHasher::~TextHasher() {
  XXH3_freeState(static_cast<XXH3_state_t*>(state_));
}

void TextHasher::Add(std::string_view piece) {
  XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), piece.data(), piece.size());
}

std::uint64_t TextHasher::Final() const {
  return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state_));
}

// Gives the same value as a TextHasher fed the same bytes in pieces.
std::uint64_t TextHash(std::string_view text) {
  return XXH3_64bits(text.data(), text.size());
}

bool WrapOn(std::string_view wrap) {
  return wrap == "ON";
}

VersionHash VersionOf(std::string_view title, std::string_view info, bool wrap,
                      std::uint64_t text_hash) {
  // Hashing title and information first gives each a fixed eight bytes, so "ab" with "c" and "a"
  // with "bc" make different input.
  std::string input;
  PutU64(input, TextHash(title));
  PutU64(input, TextHash(info));
  input += wrap ? '1' : '0';
  PutU64(input, text_hash);
  return XXH3_64bits(input.data(), input.size());
}

std::string SpellIdentity(const RecordIdentity& identity) {
  std::string out;
  out.reserve(kIdentityFixed + 8 * identity.earlier.size());
  out += static_cast<char>(kIdentityFormat);
  PutId(out, identity.id);
  PutU64(out, static_cast<std::uint64_t>(identity.changed));
  PutU64(out, identity.text_hash);
  for (VersionHash v : identity.earlier) PutU64(out, v);
  return out;
}

std::optional<RecordIdentity> ParseIdentity(std::string_view plain) {
  // The size test runs first, so plain[0] and the fixed fields exist when read. Sizes 33 and 41
  // pass; 40 does not.
  if (plain.size() < kIdentityFixed || (plain.size() - kIdentityFixed) % 8 != 0 ||
      static_cast<unsigned char>(plain[0]) != kIdentityFormat) {
    return std::nullopt;
  }
  RecordIdentity identity;
  identity.id = GetId(plain, 1);
  identity.changed = static_cast<std::int64_t>(GetU64(plain, 17));
  identity.text_hash = GetU64(plain, 25);
  for (std::size_t at = kIdentityFixed; at < plain.size(); at += 8) {
    if (identity.earlier.size() < RecordIdentity::kEarlierKept) {
      identity.earlier.push_back(GetU64(plain, at));
    }
  }
  return identity;
}

std::string SpellDeletions(const std::vector<DeletedRecordEntry>& deleted) {
  std::string out;
  out.reserve(1 + kDeletionEntry * deleted.size());
  out += static_cast<char>(kDeletionsFormat);
  for (const DeletedRecordEntry& entry : deleted) {
    PutId(out, entry.id);
    PutU64(out, static_cast<std::uint64_t>(entry.when));
    PutU64(out, entry.version);
    PutU64(out, entry.previous);
  }
  return out;
}

std::optional<std::vector<DeletedRecordEntry>> ParseDeletions(std::string_view plain) {
  // Empty input means no deletions rather than a malformed list, and must be handled before
  // plain[0] is read.
  if (plain.empty()) return std::vector<DeletedRecordEntry>{};
  if (static_cast<unsigned char>(plain[0]) != kDeletionsFormat ||
      (plain.size() - 1) % kDeletionEntry != 0) {
    return std::nullopt;
  }
  std::vector<DeletedRecordEntry> deleted;
  deleted.reserve((plain.size() - 1) / kDeletionEntry);
  for (std::size_t at = 1; at < plain.size(); at += kDeletionEntry) {
    deleted.push_back({GetId(plain, at), static_cast<std::int64_t>(GetU64(plain, at + 16)),
                       GetU64(plain, at + 24), GetU64(plain, at + 32)});
  }
  return deleted;
}

std::vector<DeletedRecordEntry> PrunedDeletions(std::vector<DeletedRecordEntry> deleted,
                                                std::int64_t now) {
  // Stable, so of two entries with equal times the one given later stays later and wins below.
  std::stable_sort(
      deleted.begin(), deleted.end(),
      [](const DeletedRecordEntry& a, const DeletedRecordEntry& b) { return a.when < b.when; });
  // The latest entry of each identity stands.
  std::unordered_map<RecordId, std::size_t, RecordIdHash> last;
  for (std::size_t i = 0; i < deleted.size(); ++i) last[deleted[i].id] = i;
  std::vector<DeletedRecordEntry> kept;
  for (std::size_t i = 0; i < deleted.size(); ++i) {
    if (last[deleted[i].id] == i && deleted[i].when >= now - kDeletionsKeptSeconds) {
      kept.push_back(deleted[i]);
    }
  }
  if (kept.size() > kDeletionsKept) {
    // The entries are in ascending time, so cutting from the front drops the oldest.
    kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kDeletionsKept));
  }
  return kept;
}

bool OrderStamp::Had(std::uint64_t s) const {
  return std::find(earlier.begin(), earlier.end(), s) != earlier.end();
}

void OrderStamp::Remember(std::uint64_t s) {
  // Unlike RecordIdentity::Remember, a stamp already listed keeps its place.
  if (s == stamp || Had(s)) return;
  earlier.insert(earlier.begin(), s);
  if (earlier.size() > kEarlierKept) earlier.resize(kEarlierKept);
}

void OrderStamp::Moved() {
  const std::uint64_t before = stamp;
  // Zero is drawn again because it stands for a book never moved.
  do {
    randombytes_buf(&stamp, sizeof stamp);
  } while (stamp == 0);
  // Must follow the new draw, since Remember ignores the stamp in force. After a first move,
  // earlier holds 0.
  Remember(before);
}

std::string SpellOrder(const OrderStamp& order) {
  std::string out(1, static_cast<char>(kOrderFormat));
  PutU64(out, order.stamp);
  for (std::uint64_t s : order.earlier) PutU64(out, s);
  return out;
}

std::optional<OrderStamp> ParseOrder(std::string_view plain) {
  if (plain.size() < 9 || (plain.size() - 1) % 8 != 0 ||
      static_cast<unsigned char>(plain[0]) != kOrderFormat) {
    return std::nullopt;
  }
  OrderStamp order;
  order.stamp = GetU64(plain, 1);
  // Stamps beyond kEarlierKept are left unread; they are the oldest, as the list runs newest
  // first.
  for (std::size_t at = 9; at < plain.size() && order.earlier.size() < OrderStamp::kEarlierKept;
       at += 8) {
    order.earlier.push_back(GetU64(plain, at));
  }
  return order;
}

std::int64_t NowSeconds() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace vev::engine
