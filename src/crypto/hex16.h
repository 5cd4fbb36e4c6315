#pragma once

#include <string>
#include <string_view>

namespace vev::crypto {

// Two upper-case hexadecimal digits per byte.
std::string StrToHex(std::string_view s);

// floor(len/2) bytes; every character is accepted ('0'..'9' count c-48, anything else c-55).
std::string HexToStr(std::string_view h);

// The same, written into out (its storage is reused); out must not overlap the input.
void StrToHex(std::string_view s, std::string& out);
void HexToStr(std::string_view h, std::string& out);
// The count bytes at out + count become the 2 * count digits of StrToHex at out.
void WidenToHexInPlace(char* out, std::size_t count);
// h.size() / 2 bytes written to out, decoded as HexToStr does.
void HexToBytes(std::string_view h, char* out);

}  // namespace vev::crypto
