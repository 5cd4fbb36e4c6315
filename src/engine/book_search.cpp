// Finding text in a book: one text with its lines, every record of a book snapshot.
#include "engine/book_search.h"

#include <utility>

#include "crypto/mseq.h"
#include "crypto/secure_bytes.h"
#include "format/book_layout.h"
#include "format/line_breaks.h"
#include "format/record_header.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

constexpr std::size_t kLongLine = 240;      // longer lines are shown in pieces around a match
constexpr std::size_t kContextBefore = 40;  // bytes of a long line kept before a match
constexpr std::size_t kContextAfter = 160;  // and after its start
constexpr std::size_t kProgressSteps = 100;

// The lines of a text as the book's line rules split it (CR LF, lone CR, lone LF), walked
// forward to the line that holds a position.
class LineWalker {
 public:
  explicit LineWalker(std::string_view text) : text_(text), end_(format::FindBreak(text, 0)) {}

  void MoveTo(std::size_t offset) {
    while (end_ < text_.size() && offset >= NextStart()) {
      start_ = NextStart();
      end_ = format::FindBreak(text_, start_);
      ++number_;
    }
  }
  std::size_t number() const { return number_; }
  std::size_t start() const { return start_; }
  std::size_t length() const { return end_ - start_; }
  // Where the line after this one starts; past the text's end when this is the last.
  std::size_t next_start() const { return end_ < text_.size() ? NextStart() : text_.size() + 1; }

 private:
  std::size_t NextStart() const {
    const bool crlf = text_[end_] == '\r' && end_ + 1 < text_.size() && text_[end_ + 1] == '\n';
    return end_ + (crlf ? 2 : 1);
  }

  std::string_view text_;
  std::size_t start_ = 0;
  std::size_t end_;
  std::size_t number_ = 1;
};

// Cuts pieces of long lines at character boundaries: a walk forward from the line's start that
// serves every match of the line in turn, so a line is read once whatever its matches.
class ExcerptMaker {
 public:
  explicit ExcerptMaker(std::string_view text) : text_(text) {}

  void Fill(SearchHit& hit) {
    if (hit.line_length <= kLongLine) {
      hit.excerpt_offset = hit.line_offset;
      hit.excerpt = text_.substr(hit.line_offset, hit.line_length);
      return;
    }
    if (hit.line_offset != line_) {
      line_ = hit.line_offset;
      boundary_ = line_;
    }
    const std::size_t from = hit.offset > kContextBefore ? hit.offset - kContextBefore : 0;
    while (boundary_ < hit.offset) {
      const std::size_t next = boundary_ + text::CharAt(text_, boundary_).length;
      if (next > from) break;
      boundary_ = next;
    }
    const std::size_t line_end = hit.line_offset + hit.line_length;
    std::size_t end = hit.offset + hit.length;
    while (end < line_end && end < hit.offset + kContextAfter) {
      end += text::CharAt(text_, end).length;
    }
    hit.excerpt_offset = boundary_;
    hit.excerpt = text_.substr(boundary_, std::min(end, line_end) - boundary_);
  }

 private:
  std::string_view text_;
  std::size_t line_ = static_cast<std::size_t>(-1);
  std::size_t boundary_ = 0;
};

void FindWithExcerpts(std::string_view text, const text::FindPattern& pattern, std::size_t record,
                      HitField field, std::vector<SearchHit>& hits, std::size_t max_hits) {
  const std::size_t first = hits.size();
  FindInText(text, pattern, record, field, hits, max_hits);
  ExcerptMaker excerpts(text);
  for (std::size_t i = first; i < hits.size(); ++i) excerpts.Fill(hits[i]);
}

}  // namespace

void FindInText(std::string_view text, const text::FindPattern& pattern, std::size_t record,
                HitField field, std::vector<SearchHit>& hits, std::size_t max_hits) {
  if (hits.size() >= max_hits) return;
  LineWalker lines(text);
  pattern.ForEach(text, [&](const text::TextMatch& match) {
    lines.MoveTo(match.offset);
    SearchHit hit;
    hit.record = record;
    hit.field = field;
    hit.line = field == HitField::kBody ? lines.number() : 0;
    hit.offset = match.offset;
    hit.length = match.length;
    hit.line_offset = lines.start();
    hit.line_length = lines.length();
    hits.push_back(std::move(hit));
    return hits.size() < max_hits;
  });
}

void ForEachLineWithMatch(
    std::string_view text, const text::FindPattern& pattern,
    const std::function<void(std::size_t number, std::string_view line)>& line) {
  LineWalker lines(text);
  std::size_t next_line = 0;  // where the line after the last one reported starts
  pattern.ForEach(text, [&](const text::TextMatch& match) {
    if (match.offset < next_line) return true;
    lines.MoveTo(match.offset);
    line(lines.number(), text.substr(lines.start(), lines.length()));
    next_line = lines.next_start();
    return true;
  });
}

bool BodyIsText(std::string_view record_header) {
  return !format::IsIncludedBook(record_header);
}

BookSnapshot::~BookSnapshot() {
  for (std::string& title : titles) crypto::Wipe(title);
  crypto::Wipe(edited_text);
}

namespace {

// The body buffer of a search, wiped whichever way the search ends.
struct WipedText {
  std::string text;
  ~WipedText() { crypto::Wipe(text); }
};

}  // namespace

BookSearchResult SearchBook(BookSnapshot book, text::FindPattern pattern, SearchControl control) {
  BookSearchResult result;
  WipedText buffer;
  std::string& plain = buffer.text;
  const std::size_t total = book.titles.size();
  std::size_t reported = 0;
  for (std::size_t i = 0; i < total; ++i) {
    if (control.cancelled && control.cancelled()) {
      result.cancelled = true;
      return result;
    }
    if (control.progress && i * kProgressSteps / total != reported) {
      reported = i * kProgressSteps / total;
      control.progress(i, total);
    }
    const std::string_view header = book.lines[format::HeaderLineOf(i)];
    if (control.fields.titles) {
      FindWithExcerpts(book.titles[i], pattern, i, HitField::kTitle, result.hits, control.max_hits);
    }
    if (control.fields.info) {
      book.open_field(format::StoredInfo(header), i, plain);
      FindWithExcerpts(plain, pattern, i, HitField::kInfo, result.hits, control.max_hits);
    }
    const std::size_t body_line = format::BodyLineOf(i);
    if (control.fields.bodies && BodyIsText(header)) {
      if (static_cast<int>(i) == book.edited_record) {
        plain.swap(book.edited_text);
      } else if (body_line < book.lines.size()) {
        book.open_body(book.lines[body_line], i, plain);
      } else {
        plain.clear();
      }
      FindWithExcerpts(plain, pattern, i, HitField::kBody, result.hits, control.max_hits);
    }
    if (result.hits.size() >= control.max_hits) {
      result.truncated = true;
      return result;
    }
  }
  if (control.progress) control.progress(total, total);
  return result;
}

}  // namespace vev::engine
