/*
 * Ties each record field to its tag constant and leaves the parsing and rewriting to the generic
 * tag functions. Getters give an empty string for a field the header lacks.
 */
#include "format/record_header.h"

#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::format {

std::string StoredTitle(std::string_view header) {
  return GetTagValue(header, kCapTag);
}
std::string StoredInfo(std::string_view header) {
  return GetTagValue(header, kInfTag);
}
std::string StoredIdentity(std::string_view header) {
  return GetTagValue(header, kIdentityTag);
}
std::string RecordType(std::string_view header) {
  return GetTagValue(header, kTypeTag);
}
bool IsIncludedBook(std::string_view header) {
  return RecordType(header) == kTypeBook;
}
bool WordWrapOn(std::string_view header) {
  return GetTagValue(header, kWrapTag) == kWrapOn;
}
// A malformed or out-of-range number also reads as 0, just like no saved mark.
std::int32_t CaretMark(std::string_view header) {
  return GetTagInt(header, kMarkTag);
}

// SetTagValue rewrites only a field that is already there, so a header without it stays unchanged;
// the info, word wrap and caret setters behave alike.
void SetStoredTitle(std::string& header, std::string_view value) {
  SetTagValue(header, kCapTag, value);
}

void SetStoredInfo(std::string& header, std::string_view value) {
  SetTagValue(header, kInfTag, value);
}

void SetWordWrap(std::string& header, bool on) {
  SetTagValue(header, kWrapTag, on ? kWrapOn : kWrapOff);
}

void SetCaretMark(std::string& header, std::int32_t mark) {
  SetTagInt(header, kMarkTag, mark);
}

void PutStoredIdentity(std::string& header, std::string_view value) {
  PutTagValue(header, kIdentityTag, value);
}

}  // namespace vev::format
