#pragma once

#include <string>
#include <string_view>

namespace vev::text {

// Book bytes (read as GB18030) to UTF-8 and back, losing no byte: a byte that does not decode
// becomes a private-use character reserved for it, and encoding turns that back into the byte.
// BytesFromUtf8(Utf8FromBytes(b)) == b for every byte string b.
std::string Utf8FromBytes(std::string_view bytes);
std::string BytesFromUtf8(std::string_view utf8);

// True when `s` is well-formed UTF-8: no stray or missing continuation bytes, overlong forms,
// surrogates or code points past U+10FFFF. BytesFromUtf8 writes '?' for each byte that is not.
[[nodiscard]] bool IsValidUtf8(std::string_view s);

}  // namespace vev::text
