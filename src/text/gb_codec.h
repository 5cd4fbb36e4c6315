#pragma once

#include <string>
#include <string_view>

namespace vev::text {

// Book bytes (read as GB18030) to UTF-8 and back, losing no byte: a byte that does not decode
// becomes a private-use character reserved for it, and encoding turns that back into the byte.
// BytesFromUtf8(Utf8FromBytes(b)) == b for every byte string b.
std::string Utf8FromBytes(std::string_view bytes);
std::string BytesFromUtf8(std::string_view utf8);

// Strict conversions for files and terminals: nothing when the input is not valid in its encoding.
bool IsValidUtf8(std::string_view s);

}  // namespace vev::text
