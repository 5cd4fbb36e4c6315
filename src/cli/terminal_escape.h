#pragma once

#include <string>
#include <string_view>

namespace vev::cli {

// Text that cannot drive a terminal, a pager or whatever reads it: control characters that
// could move the cursor, clear the screen, retitle the window or fake output become visible
// escapes (\x1B, \r, \u009B). Line feeds, tabs and the CR of a CR LF stay.
// In UTF-8 text (utf8 true) the C1 controls (U+0080..U+009F) are escaped, and so is a byte that
// begins no valid UTF-8 character. In GB18030 bytes (utf8 false) a byte 0x80..0x9F is kept only
// inside a character it belongs to; alone it is escaped, since some terminals read it as C1.
std::string EscapeControls(std::string_view text, bool utf8);

// A file name as it may appear in output and messages: every control character escaped, line
// feeds and tabs included, so that a name stays on its line.
std::string EscapeName(std::string_view name);

}  // namespace vev::cli
