#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/encoding_guess.h"
#include "text/file_decoding.h"

// Byte-level rules the engine applies to titles, names and imported text.
namespace vev::engine {

// Without the bytes 0x00..0x20 at both ends (a GBK trail byte is never among them).
std::string_view TrimLowBytes(std::string_view s);

// The longest prefix of at most max_bytes bytes that ends on a character boundary, reading
// GB18030: 0x81..0xFE starts a two-byte character, or a four-byte one when a digit follows.
std::string_view CutAtCharBoundary(std::string_view s, std::size_t max_bytes);

// The first line (split at CR LF, CR or LF) that is not blank after TrimLowBytes, untrimmed;
// empty when there is none.
std::string_view FirstNonBlankLine(std::string_view text);

// Text of an imported text file, read in the encoding chosen or guessed; nothing of it when a
// NUL or a byte foreign to the encoding would have to be dropped or replaced.
using ImportedFileText = text::DecodedFile;
ImportedFileText ImportedText(std::string_view bytes,
                              text::EncodingChoice choice = text::EncodingChoice::kAuto);

// Book bytes for a name in the file system (file names are UTF-8), and the other way round.
std::string NameFromFileName(std::string_view file_name);
std::string FileNameFromName(std::string_view name);

// The last part of path without its extension (from the last '.' of the name on).
std::string_view FileStem(std::string_view path);

// Every CR LF replaced by "[0]" (an included book's lines as one record body).
std::string FlattenLineBreaks(std::string_view text);

}  // namespace vev::engine
