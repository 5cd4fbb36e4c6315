#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vev::text {

// Each gives nothing when the conversion cannot run (OpenCC data missing, say); the caller then
// keeps its text unchanged. The text ends at its first NUL.
[[nodiscard]] std::optional<std::string> GbToBig5(std::string_view gbk);
[[nodiscard]] std::optional<std::string> Big5ToGb(std::string_view big5);
[[nodiscard]] std::optional<std::string> GbToTraditional(std::string_view gbk);
[[nodiscard]] std::optional<std::string> GbToSimplified(std::string_view gbk);

}  // namespace vev::text
