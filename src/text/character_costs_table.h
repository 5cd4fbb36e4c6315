#pragma once

#include <cstddef>
#include <cstdint>

// How often each character other than ASCII appears in Chinese text, as Debian's Chinese
// translation catalogs show it: written by scripts/chinese-samples, so a start builds nothing.
namespace vev::text::character_costs {

struct Entry {
  char32_t code_point;
  std::uint8_t bits;  // -log2 of the character's share of all characters other than ASCII
};

// Sorted by code point; characters seen too seldom to count are left out.
extern const Entry kSeen[];
extern const std::size_t kSeenCount;

}  // namespace vev::text::character_costs
