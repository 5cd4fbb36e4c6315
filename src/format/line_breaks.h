#pragma once

#include <cstddef>
#include <string_view>

namespace vev::format {

// Where the first CR or LF at or after from lies in bytes, or bytes.size() when there is none:
// sixteen bytes a step, so that walking a long text line by line costs one pass over it.
std::size_t FindBreak(std::string_view bytes, std::size_t from);

}  // namespace vev::format
