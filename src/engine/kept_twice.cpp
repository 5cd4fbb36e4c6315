/*
 * Pairs each conflict copy in a merged book with the ours' record it doubles, by scanning
 * backwards over titles with the suffix taken off, and joins titles into a short list for display.
 */
#include "engine/kept_twice.h"

namespace vev::engine {

std::string_view TitleWithoutSuffix(std::string_view title, std::string_view conflict_suffix) {
  if (title.ends_with(conflict_suffix)) title.remove_suffix(conflict_suffix.size());
  return title;
}

std::vector<KeptTwice> KeptTwiceIn(const format::Lines& titles,
                                   const std::vector<MergedRecord>& records,
                                   std::string_view conflict_suffix) {
  std::vector<KeptTwice> kept;
  std::vector<bool> taken(records.size(), false);
  // For ours A, ours B, copy A, copy B, floor stays 0 through both copies, so copy B can look past
  // copy A to B. The next run starts its search at index 4.
  std::size_t floor = 0;       // where the records before this run of copies begin
  std::size_t next_floor = 0;  // after the run seen last
  for (std::size_t i = 0; i < records.size() && i < titles.size(); ++i) {
    if (!records[i].conflict) continue;
    if (i == 0 || !records[i - 1].conflict) floor = next_floor;
    next_floor = i + 1;
    KeptTwice pair{std::nullopt, i};
    const std::string_view title = TitleWithoutSuffix(titles[i], conflict_suffix);
    for (std::size_t j = i; j-- > floor;) {
      const MergedRecord& record = records[j];
      // A record already taken is skipped, so two copies with equal titles never claim the same
      // one.
      if (!record.conflict && !taken[j] && record.side == MergeSide::kOurs && titles[j] == title) {
        pair.ours = j;
        taken[j] = true;
        break;
      }
    }
    kept.push_back(pair);
  }
  return kept;
}

std::string ListOfTitles(const std::vector<std::string>& titles, std::size_t shown) {
  std::string list;
  for (std::size_t i = 0; i < titles.size() && i < shown; ++i) {
    // Escaped GBK bytes, matching the encoding of the titles they join.
    if (i > 0) list += "\xA1\xA2";  // 、
    list += titles[i];
  }
  if (titles.size() > shown) {
    list += "\xB5\xC8" + std::to_string(titles.size()) + "\xCC\xF5";  // 等N条
  }
  return list;
}

}  // namespace vev::engine
