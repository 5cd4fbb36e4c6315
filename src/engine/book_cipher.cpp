#include "engine/book_cipher.h"

#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine {

std::optional<RecordLines> ResealRecord(RecordLines record, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index) {
  for (auto [tag, kind] : {std::pair{format::kCapTag, FieldKind::kTitle},
                           std::pair{format::kInfTag, FieldKind::kInfo}}) {
    std::optional<std::string> plain =
        from.Open(format::GetTagValue(record.header, tag), from_index, kind);
    if (!plain) return std::nullopt;
    format::SetTagValue(record.header, tag, to.Seal(*plain, to_index, kind));
    crypto::Wipe(*plain);
  }
  if (!record.has_body) return record;
  const bool included = format::GetTagValue(record.header, format::kTypeTag) == format::kTypeBook;
  std::optional<std::string> plain;
  if (included && !from.SealsIncludedBooks()) {
    plain = std::move(record.body);
  } else {
    plain = from.Open(record.body, from_index, FieldKind::kBody);
  }
  if (!plain) return std::nullopt;
  if (included && !to.SealsIncludedBooks()) {
    record.body = std::move(*plain);
  } else {
    record.body = to.Seal(*plain, to_index, FieldKind::kBody);
    crypto::Wipe(*plain);
  }
  return record;
}

}  // namespace vev::engine
