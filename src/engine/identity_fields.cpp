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
  return ParseDeletions(*plain).value_or(std::vector<DeletedRecordEntry>{});
}

void PutDeletions(std::string& book_header, const BookCipher& cipher,
                  std::vector<DeletedRecordEntry> deletions, std::int64_t now) {
  deletions = PrunedDeletions(std::move(deletions), now);
  const bool has_field =
      book_header.find("<" + std::string(format::kDeletedTag) + ">") != std::string::npos;
  if (deletions.empty() && !has_field) return;
  format::PutTagValue(book_header, format::kDeletedTag,
                      deletions.empty()
                          ? std::string()
                          : cipher.Seal(SpellDeletions(deletions), kNoPlace, FieldKind::kDeleted));
}

void ResealIdentityFields(std::string& header, const BookCipher& from, const BookCipher& to) {
  if (std::optional<std::string> plain =
          OpenField(from, format::StoredIdentity(header), FieldKind::kIdentity)) {
    format::PutStoredIdentity(header, to.Seal(*plain, kNoPlace, FieldKind::kIdentity));
    crypto::Wipe(*plain);
  }
  if (std::optional<std::string> plain =
          OpenField(from, format::GetTagValue(header, format::kDeletedTag), FieldKind::kDeleted)) {
    format::SetTagValue(header, format::kDeletedTag,
                        to.Seal(*plain, kNoPlace, FieldKind::kDeleted));
    crypto::Wipe(*plain);
  }
}

}  // namespace vev::engine
