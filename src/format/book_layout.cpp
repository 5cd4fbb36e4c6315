#include "format/book_layout.h"

#include <initializer_list>

#include "format/field_names.h"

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

std::string NewRecordHeader(std::string_view cap, std::string_view type) {
  return Concat({"<", kCapTag, ">",      cap, "<",      kTypeTag, ">",      type, "<", kInfTag,
                 ">", "<",     kWrapTag, ">", kWrapYes, "<",      kMarkTag, ">",  "1", "<>"});
}

}  // namespace vev::format
