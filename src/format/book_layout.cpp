/*
 * Builds the header lines of books and records by joining tag and value pairs, and tells the two
 * kinds of book apart by one field's value. The builders hand HeaderOf a braced list, and the
 * order of that list is the order of the fields in the line. Values are copied in as given,
 * without escaping, so callers pass text already in its stored form.
 */
#include "format/book_layout.h"

#include <initializer_list>

#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::format {
namespace {

struct Field {
  std::string_view tag;
  std::string_view value;
};

// <TAG>value for each field, then the closing <>.
std::string HeaderOf(std::initializer_list<Field> fields) {
  // The closing <> takes 2 bytes and each field 2 more for its brackets: CAP with value ab gives 2
  // + 3 + 2 + 2 = 9, the length of <CAP>ab<>.
  std::size_t size = 2;
  for (const Field& f : fields) size += f.tag.size() + f.value.size() + 2;
  std::string out;
  out.reserve(size);
  for (const Field& f : fields) {
    out += '<';
    out.append(f.tag);
    out += '>';
    out.append(f.value);
  }
  out += "<>";
  return out;
}

}  // namespace

std::string NewBookHeader(std::string_view keyhash) {
  return HeaderOf({{kFileTypeTag, kFileTypeVev},
                   {kTitleTag, ""},
                   {kEmdCodeTag, kEmdCodeHex16},
                   {kEncAlgoTag, kEncAlgoHash16Mid8Mseq},
                   {kHashAlgoTag, kHashAlgoFastHash16},
                   {kKeyHashTag, keyhash},
                   {kCapMaxLenTag, "128"}});
}

std::string NewStrongBookHeader(const StrongHeaderValues& v) {
  return HeaderOf({{kFileTypeTag, kFileTypeVev},
                   {kTitleTag, ""},
                   {kEmdCodeTag, kEmdCodeHex16},
                   {kEncAlgoTag, kEncAlgoXChaCha20Poly1305},
                   {kHashAlgoTag, kHashAlgoArgon2id},
                   {kKdfSaltTag, v.kdf_salt},
                   {kKdfOpsTag, v.kdf_ops},
                   {kKdfMemTag, v.kdf_mem},
                   {kBookIdTag, v.book_id},
                   {kKeyHashTag, v.key_check},
                   {kCapMaxLenTag, v.cap_max_len},
                   {kSealTag, ""},
                   {kHeaderSumTag, ""}});
}

bool IsStrongBookHeader(std::string_view header) {
  return GetTagValue(header, kEncAlgoTag) == kEncAlgoXChaCha20Poly1305;
}

std::string NewRecordHeader(std::string_view cap, std::string_view type) {
  return HeaderOf(
      {{kCapTag, cap}, {kTypeTag, type}, {kInfTag, ""}, {kWrapTag, kWrapYes}, {kMarkTag, "1"}});
}

}  // namespace vev::format
