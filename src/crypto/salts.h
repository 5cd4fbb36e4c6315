#pragma once

#include <string_view>

namespace vev::crypto {

// Constants of the book file format: every BookKey and every KEYHASH depends on them, so a book
// opens only under the salts it was created with. Never change them.
inline constexpr std::string_view kDataPrefixSalt{"\xB5\xDB\x19\xE7\x9D\xD7\x90\x3C", 8};
inline constexpr std::string_view kDataSuffixSalt{"\xBB\x7D\x8B\x2C\x00\x14\xF5\x2E", 8};
inline constexpr std::string_view kKeyPrefixSalt{"\x72\xA4\xD3\x29\xD3\x95\xBE\x4D", 8};
inline constexpr std::string_view kKeySuffixSalt{"\xD0\x25\x2F\x9C\x22\x2B\x9D\x59", 8};

}  // namespace vev::crypto
