#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/record_merge.h"
#include "engine/result.h"

namespace vev::engine {

class Book;

// " (冲突)" in GBK: what a merge appends to the title of theirs' version of a record that both
// sides changed differently, unless the title ends with it already.
inline constexpr std::string_view kConflictSuffix = " (\xB3\xE5\xCD\xBB)";

// The records of an open book as merge keys: each stands for the record's title, information,
// word wrap and text (a digest; the texts are not kept), not for its caret mark or its place.
std::vector<RecordKey> RecordKeysOf(const Book& book);

struct BookMerge {
  Result result = Result::kOk;  // kDamaged when a record of theirs does not open
  MergeSummary summary;
  bool changed = false;               // ours' records changed
  std::vector<MergedRecord> records;  // where each record of the result came from
};

// Merges theirs into ours record by record: by identity when both have identities (base unused),
// else three-way over base when given, two-way without;
// the result becomes ours' records, unsaved, under ours' key, each record's caret mark the one
// of the side it comes from. Every book must be open and verified (each under its own key).
[[nodiscard]] BookMerge MergeBooks(const Book* base, Book& ours, const Book& theirs,
                                   std::string_view conflict_suffix = kConflictSuffix);

// Whether book has records and none of them has an identity, nor does its header remember a
// deletion: a book written before identities existed (or by a version without them). Two books
// neither of which is are merged by identity; otherwise by content, over a common earlier
// version when one is found.
bool WrittenWithoutIdentities(const Book& book);

// How many records two books (as keys) have in common, each counted once.
std::size_t SharedRecords(const std::vector<RecordKey>& a, const std::vector<RecordKey>& b);

}  // namespace vev::engine
