/*
 * Carries three values in and out of header lines: a record's identity, and a book's deletions and
 * order. Writing spells the value as text, seals it and puts it under its tag; reading takes the
 * same steps backwards, and a field that is empty or does not open gives an empty result, not an
 * error. Each value has its own FieldKind, which has to match between sealing and opening.
 */
#include "engine/identity_fields.h"

#include "crypto/secure_bytes.h"
#include "format/field_names.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

constexpr std::size_t kNoPlace = 0;

std::optional<std::string> OpenField(const BookCipher& cipher, std::string_view stored,
                                     FieldKind kind) {
  // Covers the blank field that PutDeletions writes for an empty list: it reads back as no
  // deletions without going through the cipher.
  if (stored.empty()) return std::nullopt;
  return cipher.Open(stored, kNoPlace, kind);
}

}  // namespace

std::string SealedIdentity(const BookCipher& cipher, const RecordIdentity& identity) {
  return cipher.Seal(SpellIdentity(identity), kNoPlace, FieldKind::kIdentity);
}

std::optional<RecordIdentity> IdentityInHeader(const BookCipher& cipher, std::string_view header) {
  std::optional<std::string> plain =
      OpenField(cipher, format::StoredIdentity(header), FieldKind::kIdentity);
  if (!plain) return std::nullopt;
  return ParseIdentity(*plain);
}

void PutIdentity(std::string& header, const BookCipher& cipher, const RecordIdentity& identity) {
  format::PutStoredIdentity(header, SealedIdentity(cipher, identity));
}

std::vector<DeletedRecordEntry> DeletionsInHeader(const BookCipher& cipher,
                                                  std::string_view book_header) {
  std::optional<std::string> plain =
      OpenField(cipher, format::GetTagValue(book_header, format::kDeletedTag), FieldKind::kDeleted);
  if (!plain) return {};
  // Text that opens but does not parse also counts as no deletions, so a caller cannot tell the
  // two apart.
  return ParseDeletions(*plain).value_or(std::vector<DeletedRecordEntry>{});
}

void PutDeletions(std::string& book_header, const BookCipher& cipher,
                  std::vector<DeletedRecordEntry> deletions, std::int64_t now) {
  // Pruning comes first because it may empty the list, and the choices below depend on that.
  deletions = PrunedDeletions(std::move(deletions), now);
  // Searches for the tag itself, since a blank field and a missing one both have nothing to show
  // as a value.
  const bool has_field =
      book_header.find("<" + std::string(format::kDeletedTag) + ">") != std::string::npos;
  if (deletions.empty() && !has_field) return;
  // With an empty list an existing field is blanked, so that deletions pruned away do not linger
  // in it.
  format::PutTagValue(book_header, format::kDeletedTag,
                      deletions.empty()
                          ? std::string()
                          : cipher.Seal(SpellDeletions(deletions), kNoPlace, FieldKind::kDeleted));
}

OrderStamp OrderInHeader(const BookCipher& cipher, std::string_view book_header) {
  std::optional<std::string> plain =
      OpenField(cipher, format::GetTagValue(book_header, format::kOrderTag), FieldKind::kOrder);
  if (!plain) return {};
  return ParseOrder(*plain).value_or(OrderStamp{});
}

void PutOrder(std::string& book_header, const BookCipher& cipher, const OrderStamp& order) {
  // OrderInHeader gives this same default when there is no field, so none is needed for it. An
  // order already in the header is left as it stands.
  if (order == OrderStamp{}) return;
  format::PutTagValue(book_header, format::kOrderTag,
                      cipher.Seal(SpellOrder(order), kNoPlace, FieldKind::kOrder));
}

// The opened text is sealed again as it is, never parsed, so its spelling survives the change of
// key. A field that is empty or does not open with from is skipped and keeps its bytes.
void ResealIdentityFields(std::string& header, const BookCipher& from, const BookCipher& to) {
  if (std::optional<std::string> plain =
          OpenField(from, format::StoredIdentity(header), FieldKind::kIdentity)) {
    format::PutStoredIdentity(header, to.Seal(*plain, kNoPlace, FieldKind::kIdentity));
    // Clears the opened text before the string gives its memory back.
    crypto::Wipe(*plain);
  }
  for (auto [tag, kind] : {std::pair{format::kDeletedTag, FieldKind::kDeleted},
                           std::pair{format::kOrderTag, FieldKind::kOrder}}) {
    if (std::optional<std::string> plain =
            OpenField(from, format::GetTagValue(header, tag), kind)) {
      format::SetTagValue(header, tag, to.Seal(*plain, kNoPlace, kind));
      crypto::Wipe(*plain);
    }
  }
}

}  // namespace vev::engine
