#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/record_merge.h"

namespace vev::engine {

class Book;

// Looks among the backups of the book at book_path (which sync engines carry along with the
// book) for the version two sides of it started from: of the backups that open under password,
// the one whose records the two sides have the most of, less those a side lacks (so that a version
// holding records one side added after the split is no better than the one before it), then the
// one with fewer that a side lacks, the newest of equals. It is read
// into base; false when no backup opens or none shares a record with both sides.
[[nodiscard]] bool FindMergeBase(const std::string& book_path, std::string_view password,
                                 const std::vector<RecordKey>& ours,
                                 const std::vector<RecordKey>& theirs, Book& base);

}  // namespace vev::engine
