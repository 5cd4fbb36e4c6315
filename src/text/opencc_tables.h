#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vev::text {

// Calls `entry` with every key of one of OpenCC's dictionary files ("STCharacters.ocd2") and all
// its values, the one a conversion picks first. Throws when the file cannot be loaded.
void ForEachTableEntry(
    const char* table_file,
    const std::function<void(std::string_view key, const std::vector<std::string>& values)>& entry);

}  // namespace vev::text
