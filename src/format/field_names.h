#pragma once

#include <string_view>

namespace vev::format {

// Field names of the book header line.
inline constexpr std::string_view kFileTypeTag = "FILETYPE";
inline constexpr std::string_view kTitleTag = "TITLE";
inline constexpr std::string_view kEmdCodeTag = "EMDCODE";
inline constexpr std::string_view kEncAlgoTag = "ENCALGO";
inline constexpr std::string_view kHashAlgoTag = "HASHALGO";
inline constexpr std::string_view kKeyHashTag = "KEYHASH";
inline constexpr std::string_view kCapMaxLenTag = "CAPMAXLEN";

// Field names of a record header line.
inline constexpr std::string_view kCapTag = "CAP";
inline constexpr std::string_view kTypeTag = "TYPE";
inline constexpr std::string_view kInfTag = "INF";
inline constexpr std::string_view kWrapTag = "WRAP";
inline constexpr std::string_view kMarkTag = "MARK";

// Values written into a new book header.
inline constexpr std::string_view kFileTypeVev = "VEV";
inline constexpr std::string_view kEmdCodeHex16 = "HEX16";
inline constexpr std::string_view kEncAlgoHash16Mid8Mseq = "HASH16MID8MSEQ";
inline constexpr std::string_view kHashAlgoFastHash16 = "FASTHASH16";

// Record origins (TYPE).
inline constexpr std::string_view kTypeSrc = "SRC";
inline constexpr std::string_view kTypeTxt = "TXT";
inline constexpr std::string_view kTypeBook = "BOOK";

// WRAP values. Only "ON" switches word wrap on; a new record's "YES" does not.
inline constexpr std::string_view kWrapYes = "YES";
inline constexpr std::string_view kWrapOn = "ON";
inline constexpr std::string_view kWrapOff = "OFF";

}  // namespace vev::format
