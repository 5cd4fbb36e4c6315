#pragma once

#include <string>
#include <string_view>

namespace vev::cli {

// Text for a terminal: control characters that could move the cursor, clear the screen, retitle
// the window or fake output become visible escapes (\x1B, \r, \u009B). Line feeds, tabs and the
// CR of a CR LF stay. In UTF-8 text the C1 controls (U+0080..U+009F) are escaped too; in GBK
// bytes 0x80..0x9F are lead bytes and stay.
std::string EscapeControls(std::string_view text, bool utf8);

}  // namespace vev::cli
