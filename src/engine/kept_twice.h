#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/record_merge.h"
#include "format/line_list.h"

namespace vev::engine {

// A record that a merge kept in both versions: the other side's, titled with the conflict
// suffix, and ours' beside it when its title tells which it is (a title changed on both sides
// does not). Indices are those of the merged book's records.
struct KeptTwice {
  std::optional<std::size_t> ours;
  std::size_t theirs = 0;
};

// The records kept twice in a merged book, by its titles (GBK) and where each record came from.
// Ours' version of each is the nearest record before it, back to the copies kept before, of
// ours' side and titled as the copy is without the suffix.
std::vector<KeptTwice> KeptTwiceIn(const format::Lines& titles,
                                   const std::vector<MergedRecord>& records,
                                   std::string_view conflict_suffix);

// The title of the other side's version without the conflict suffix: the record's title.
std::string_view TitleWithoutSuffix(std::string_view title, std::string_view conflict_suffix);

// At most `shown` titles (GBK) joined by "、", then "等N条" (N all of them) when there are more.
std::string ListOfTitles(const std::vector<std::string>& titles, std::size_t shown = 3);

}  // namespace vev::engine
