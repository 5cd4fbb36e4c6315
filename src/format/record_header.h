#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A record's header line by what its fields mean. This is the one place that spells the names of
// a record's fields; values are as stored (enciphered where the book enciphers them).
namespace vev::format {

std::string StoredTitle(std::string_view header);
std::string StoredInfo(std::string_view header);
std::string StoredIdentity(std::string_view header);
std::string RecordType(std::string_view header);
// A BOOK record: its body is another book's lines.
bool IsIncludedBook(std::string_view header);
// Only "ON" switches word wrap on; a new record's "YES" does not.
bool WordWrapOn(std::string_view header);
// The saved caret position; 0: none.
std::int32_t CaretMark(std::string_view header);

void SetStoredTitle(std::string& header, std::string_view value);
void SetStoredInfo(std::string& header, std::string_view value);
void SetWordWrap(std::string& header, bool on);
void SetCaretMark(std::string& header, std::int32_t mark);
// Added when the header lacks the field (lines written before identities existed).
void PutStoredIdentity(std::string& header, std::string_view value);

}  // namespace vev::format
