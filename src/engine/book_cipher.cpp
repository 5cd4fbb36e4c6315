#include "engine/book_cipher.h"

#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine {

std::optional<std::string> BookCipher::Open(std::string_view stored, std::size_t index,
                                            FieldKind kind) const {
  std::string plain;
  if (!OpenInto(stored, index, kind, plain)) return std::nullopt;
  return plain;
}

std::optional<RecordLines> ResealRecord(std::string_view header, std::string_view body,
                                        bool has_body, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index) {
  RecordLines record{std::string(header), {}, has_body};
  std::string plain;  // one buffer for the record's texts, wiped at the end
  const auto wiped = [&plain](std::optional<RecordLines> result) {
    crypto::Wipe(plain);
    return result;
  };
  for (auto [tag, kind] : {std::pair{format::kCapTag, FieldKind::kTitle},
                           std::pair{format::kInfTag, FieldKind::kInfo}}) {
    if (!from.OpenInto(format::GetTagValue(record.header, tag), from_index, kind, plain)) {
      return wiped(std::nullopt);
    }
    format::SetTagValue(record.header, tag, to.Seal(plain, to_index, kind));
  }
  if (!has_body) return wiped(std::move(record));
  const bool included = format::GetTagValue(record.header, format::kTypeTag) == format::kTypeBook;
  std::string_view text = body;
  if (!included || from.SealsIncludedBooks()) {
    if (!from.OpenInto(body, from_index, FieldKind::kBody, plain)) return wiped(std::nullopt);
    text = plain;
  }
  record.body = included && !to.SealsIncludedBooks() ? std::string(text)
                                                     : to.Seal(text, to_index, FieldKind::kBody);
  return wiped(std::move(record));
}

std::optional<RecordLines> ResealRecord(RecordLines record, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index) {
  return ResealRecord(record.header, record.body, record.has_body, from, from_index, to, to_index);
}

}  // namespace vev::engine
