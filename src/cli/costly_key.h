#pragma once

#include <string>
#include <string_view>

namespace vev::cli {

// Says on standard error what the key of the book at path would cost, for a book that was not
// opened because its header asks for a costly key.
void SayCostlyKey(const std::string& path, std::string_view header);

}  // namespace vev::cli
