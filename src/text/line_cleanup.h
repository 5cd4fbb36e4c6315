#pragma once

#include <string>
#include <string_view>

namespace vev::text {

// All of these read the text as GBK characters and never fail.
std::string TrimLineSpaces(std::string_view line);
std::string StripSpaces(std::string_view text);
std::string MergeBlankLines(std::string_view text);
std::string DeleteBlankLines(std::string_view text);
std::string TrimAllLines(std::string_view text);
std::string DeleteAllSpaces(std::string_view text);

}  // namespace vev::text
