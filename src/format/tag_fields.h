#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vev::format {

// 1-based start; distance from start to the first c at or after start, or 0.
std::size_t CharOffset(char c, std::string_view s, std::size_t start);

std::string GetTagValue(std::string_view line, std::string_view name);
void ReplaceTagValue(std::string& line, std::string_view name, std::string_view old_value,
                     std::string_view new_value);
void SetTagValue(std::string& line, std::string_view name, std::string_view value);
// SetTagValue, but a field the line lacks is added before the closing "<>" (which is added
// when missing). For fields that lines written by older versions may not have.
void PutTagValue(std::string& line, std::string_view name, std::string_view value);
void SetTagInt(std::string& line, std::string_view name, std::int32_t n);
// 0 when the value is empty or not a signed 32-bit decimal integer.
std::int32_t GetTagInt(std::string_view line, std::string_view name);
// The value as a signed 32-bit decimal integer, or nothing when it is not one (CAPMAXLEN's 128).
std::optional<std::int32_t> ParseTagInt(std::string_view line, std::string_view name);

}  // namespace vev::format
