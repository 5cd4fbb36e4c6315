/*
 * Asks the engine for the key cost that a book header implies and, when CostlyKeyOf returns one,
 * reports the path with rounded seconds and megabytes; without a cost it prints nothing.
 */
#include "cli/costly_key.h"

#include <cstdio>
#include <optional>

#include "cli/terminal_io.h"
#include "engine/book_cipher.h"

namespace vev::cli {

void SayCostlyKey(const std::string& path, std::string_view header) {
  const std::optional<engine::KeyCost> cost = engine::CostlyKeyOf(header);
  if (!cost) return;
  char figures[96];
  std::snprintf(figures, sizeof figures, "about %.0f s and %llu MB", cost->seconds,
                static_cast<unsigned long long>(cost->megabytes));
  (void)Fail(path + " asks for a key that takes " + figures +
             " to derive, more than four times this program's own");
}

}  // namespace vev::cli
