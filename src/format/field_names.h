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
// Only in strong books: the key derivation's salt and cost limits, the book's identity, the seal
// over the header and every record line, and a plain checksum of the header that tells a damaged
// header apart from a wrong password.
inline constexpr std::string_view kKdfSaltTag = "KDFSALT";
inline constexpr std::string_view kKdfOpsTag = "KDFOPS";
inline constexpr std::string_view kKdfMemTag = "KDFMEM";
inline constexpr std::string_view kBookIdTag = "BOOKID";
inline constexpr std::string_view kSealTag = "SEAL";
inline constexpr std::string_view kHeaderSumTag = "HDRSUM";

// Field names of a record header line.
inline constexpr std::string_view kCapTag = "CAP";
inline constexpr std::string_view kTypeTag = "TYPE";
inline constexpr std::string_view kInfTag = "INF";
inline constexpr std::string_view kWrapTag = "WRAP";
inline constexpr std::string_view kMarkTag = "MARK";
// The record's identity, when it last changed and digests of its earlier versions, enciphered or
// sealed; records written before identities existed have none.
inline constexpr std::string_view kIdentityTag = "RID";

// Book header: the identities of records deleted from the book, enciphered or sealed, so that a
// merge tells a record deleted on one side from one added on the other.
inline constexpr std::string_view kDeletedTag = "DELETED";
// Book header: which arrangement of the records this is, and the ones it came from, enciphered or
// sealed, so that a merge tells a book whose records were moved from one that was not.
inline constexpr std::string_view kOrderTag = "ORDER";

// Values written into a new book header.
inline constexpr std::string_view kFileTypeVev = "VEV";
inline constexpr std::string_view kEmdCodeHex16 = "HEX16";
inline constexpr std::string_view kEncAlgoHash16Mid8Mseq = "HASH16MID8MSEQ";
inline constexpr std::string_view kHashAlgoFastHash16 = "FASTHASH16";
// ENCALGO and HASHALGO of a strong book; its ENCALGO is what tells the two kinds apart.
inline constexpr std::string_view kEncAlgoXChaCha20Poly1305 = "XCHACHA20POLY1305";
inline constexpr std::string_view kHashAlgoArgon2id = "ARGON2ID";

// Record origins (TYPE).
inline constexpr std::string_view kTypeSrc = "SRC";
inline constexpr std::string_view kTypeTxt = "TXT";
inline constexpr std::string_view kTypeBook = "BOOK";

// WRAP values. Only "ON" switches word wrap on; a new record's "YES" does not.
inline constexpr std::string_view kWrapYes = "YES";
inline constexpr std::string_view kWrapOn = "ON";
inline constexpr std::string_view kWrapOff = "OFF";

}  // namespace vev::format
