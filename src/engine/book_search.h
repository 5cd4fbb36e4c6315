#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "format/line_list.h"
#include "text/find_pattern.h"

namespace vev::engine {

// Turns an enciphered field or body of a record into its text, replacing what `plain` held.
using Opener = std::function<void(std::string_view sealed, std::size_t record, std::string& plain)>;

// What a search of the whole book reads: a copy of the open book taken on the engine's thread,
// so the search can run on another one while the book goes on changing.
// RecordPresenter::SearchSnapshot makes it.
struct BookSnapshot {
  BookSnapshot() = default;
  BookSnapshot(const BookSnapshot&) = default;
  BookSnapshot(BookSnapshot&&) = default;
  BookSnapshot& operator=(const BookSnapshot&) = default;
  BookSnapshot& operator=(BookSnapshot&&) = default;
  // The deciphered titles and edited text are wiped.
  ~BookSnapshot();

  format::Lines lines;
  std::vector<std::string> titles;  // deciphered, one per record
  int edited_record = -1;           // the record whose text is edited and not yet committed
  std::string edited_text;          // that text
  Opener open_field;                // CAP and INF values
  Opener open_body;                 // body lines
};

enum class HitField { kTitle, kInfo, kBody };

// One match. Offsets count bytes of the field's text (a body as RecordText gives it).
struct SearchHit {
  std::size_t record = 0;
  HitField field = HitField::kBody;
  std::size_t line = 0;    // line of a body holding the match's start, from 1; 0 otherwise
  std::size_t offset = 0;  // of the match
  std::size_t length = 0;
  std::size_t line_offset = 0;  // that line, without its break
  std::size_t line_length = 0;
  // SearchBook only: the line, or where it is long a piece of it around the match, and where
  // that piece starts in the field's text.
  std::string excerpt;
  std::size_t excerpt_offset = 0;
};

struct SearchFields {
  bool titles = true;
  bool info = true;
  bool bodies = true;
};

struct SearchControl {
  SearchFields fields;
  std::size_t max_hits = std::numeric_limits<std::size_t>::max();
  std::function<bool()> cancelled;  // asked before each record; true stops the search
  // Called now and then with the records searched so far and their number.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

struct BookSearchResult {
  std::vector<SearchHit> hits;  // by record, then field (title, information, body), then offset
  bool cancelled = false;
  bool truncated = false;  // max_hits reached: the search stopped there
};

// Whether the body of the record with this header line is text; an embedded book's is not.
[[nodiscard]] bool BodyIsText(std::string_view record_header);

// Searches the titles, information and bodies of every record (the bodies of embedded books are
// not texts and are skipped). Takes everything by value and touches no engine.
[[nodiscard]] BookSearchResult SearchBook(BookSnapshot book, text::FindPattern pattern,
                                          SearchControl control);

// The matches in one text with their lines (no excerpts), appended to hits until it holds
// max_hits.
void FindInText(std::string_view text, const text::FindPattern& pattern, std::size_t record,
                HitField field, std::vector<SearchHit>& hits,
                std::size_t max_hits = std::numeric_limits<std::size_t>::max());

// Each line of a body text that holds a match, once and in order: its number from 1 and its bytes
// without the line break. The text is walked once, however many lines and matches it has.
void ForEachLineWithMatch(
    std::string_view text, const text::FindPattern& pattern,
    const std::function<void(std::size_t number, std::string_view line)>& line);

}  // namespace vev::engine
