#include "format/book_layout.h"

#include <initializer_list>

#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::format {
namespace {

std::string Concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (std::string_view part : parts) out.append(part);
  return out;
}

}  // namespace

std::string NewBookHeader(std::string_view keyhash) {
  return Concat({"<",
                 kFileTypeTag,
                 ">",
                 kFileTypeVev,
                 "<",
                 kTitleTag,
                 ">",
                 "<",
                 kEmdCodeTag,
                 ">",
                 kEmdCodeHex16,
                 "<",
                 kEncAlgoTag,
                 ">",
                 kEncAlgoHash16Mid8Mseq,
                 "<",
                 kHashAlgoTag,
                 ">",
                 kHashAlgoFastHash16,
                 "<",
                 kKeyHashTag,
                 ">",
                 keyhash,
                 "<",
                 kCapMaxLenTag,
                 ">",
                 "128",
                 "<>"});
}

std::string NewStrongBookHeader(const StrongHeaderValues& v) {
  return Concat({"<",
                 kFileTypeTag,
                 ">",
                 kFileTypeVev,
                 "<",
                 kTitleTag,
                 ">",
                 "<",
                 kEmdCodeTag,
                 ">",
                 kEmdCodeHex16,
                 "<",
                 kEncAlgoTag,
                 ">",
                 kEncAlgoXChaCha20Poly1305,
                 "<",
                 kHashAlgoTag,
                 ">",
                 kHashAlgoArgon2id,
                 "<",
                 kKdfSaltTag,
                 ">",
                 v.kdf_salt,
                 "<",
                 kKdfOpsTag,
                 ">",
                 v.kdf_ops,
                 "<",
                 kKdfMemTag,
                 ">",
                 v.kdf_mem,
                 "<",
                 kBookIdTag,
                 ">",
                 v.book_id,
                 "<",
                 kKeyHashTag,
                 ">",
                 v.key_check,
                 "<",
                 kCapMaxLenTag,
                 ">",
                 v.cap_max_len,
                 "<",
                 kSealTag,
                 ">",
                 "<",
                 kHeaderSumTag,
                 ">",
                 "<>"});
}

bool IsStrongBookHeader(std::string_view header) {
  return GetTagValue(header, kEncAlgoTag) == kEncAlgoXChaCha20Poly1305;
}

std::string NewRecordHeader(std::string_view cap, std::string_view type) {
  return Concat({"<", kCapTag, ">",      cap, "<",      kTypeTag, ">",      type, "<", kInfTag,
                 ">", "<",     kWrapTag, ">", kWrapYes, "<",      kMarkTag, ">",  "1", "<>"});
}

}  // namespace vev::format
