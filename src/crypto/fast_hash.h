#pragma once

#include <string>
#include <string_view>

namespace vev::crypto {

// 16 bytes, whatever the length of the text.
std::string FastHash16(std::string_view text);
// 32 upper-case hexadecimal digits.
std::string FastHash16Hex(std::string_view text);
// 8 bytes: the middle of FastHash16 of the password trimmed of bytes <= 0x20 at both ends.
std::string DeriveBookKey(std::string_view password);

}  // namespace vev::crypto
