#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/packed_offsets.h"

namespace vev::format {

// Room for at least size bytes in s, its old bytes dropped: a large text written into it comes in
// huge pages where the system has them, as a LineBuffer does, not one fault per 4 KiB page.
void ReserveInHugePages(std::string& s, std::size_t size);

// Bytes owned by a Lines: a file as read, or a text split into lines.
class LineBuffer {
 public:
  // Room for size bytes, not filled: the caller writes them. Large buffers come straight from
  // the system in one go.
  explicit LineBuffer(std::size_t size);
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer();

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // The first size bytes are kept; the rest may be given back.
  void Shrink(std::size_t size);
  // The bytes are zeroed when the buffer goes (it holds deciphered text).
  void WipeWhenFreed() { wipe_ = true; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped from the system; 0 when allocated with new
  bool wipe_ = false;
};

// Where the lines of a buffer lie, packed (see PackedOffsets). Lines split at breaks keep only
// their starts: a line ends at the break before the next one's start.
struct LineIndex {
  PackedOffsets starts;
  std::uint64_t last_end = 0;  // end of the last line
  bool breaks = true;          // lines are separated by breaks, not laid end to end

  std::size_t size() const { return starts.size(); }
  std::string_view Line(const char* data, std::size_t i) const;
};

// A line held on its own, never changed once made: the copies of a Lines share it, and a change
// puts a new one in its place. Wiped when it goes if any secret Lines held it.
struct OwnedLine {
  explicit OwnedLine(std::string line) : text(std::move(line)) {}
  OwnedLine(const OwnedLine&) = delete;
  OwnedLine& operator=(const OwnedLine&) = delete;
  ~OwnedLine();
  std::string text;
  mutable std::atomic<bool> wipe{false};
};

// The lines of a book or text: a packed index into one large buffer, the lines changed or added
// since kept each on its own, so a change copies no other line and an unchanged book costs
// little more than its bytes. Reads like a vector of string_view; changes go through the named
// mutators. Copies share the buffer, its index and the lines held on their own, so a copy costs
// a few bytes per run of lines whatever their size (a save takes one on the window's thread).
class Lines {
 public:
  class const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;
  using iterator = const_iterator;

  Lines() = default;
  Lines(std::initializer_list<std::string_view> lines);
  Lines(const Lines& other) = default;
  Lines& operator=(const Lines& other);
  Lines(Lines&& other) noexcept;
  Lines& operator=(Lines&&) noexcept;
  ~Lines();

  // The lines of the first `size` bytes of buffer, split as SplitLines does, without copying.
  static Lines FromBuffer(std::shared_ptr<const LineBuffer> buffer, std::size_t size);
  // No lines yet; every line that ever belongs to the result is wiped when it goes.
  static Lines Secret();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](std::size_t i) const;
  std::string_view at(std::size_t i) const;
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size_ - 1]; }
  const_iterator begin() const;
  const_iterator end() const;

  void clear();
  void push_back(std::string line);
  void emplace_back() { push_back({}); }  // an empty line
  void pop_back() { Truncate(size_ - 1); }
  void Set(std::size_t i, std::string line);
  void Erase(std::size_t i);
  void Swap(std::size_t a, std::size_t b);
  // Keeps the first n lines (n <= size()).
  void Truncate(std::size_t n);
  // Appends count lines of source from line first on: those that lie in an index this shares
  // (or takes, when this has none yet) are shared, not copied.
  void AppendFrom(const Lines& source, std::size_t first, std::size_t count);

  // Where the lines come from, run by run: count lines from line `at` on are the index's lines
  // from `index_line` on (from_index), or lines held on their own.
  struct Run {
    std::size_t at = 0;
    std::size_t count = 0;
    bool from_index = false;
    std::size_t index_line = 0;
  };
  std::vector<Run> Runs() const;
  // Whether this and other read their unchanged lines from the same index (so equal index
  // lines are equal lines, unread).
  bool SharesIndexWith(const Lines& other) const { return index_ && index_ == other.index_; }

  friend bool operator==(const Lines& a, const Lines& b);
  friend bool operator==(const Lines& a, const std::vector<std::string>& b);
  explicit operator std::vector<std::string>() const;

 private:
  friend class PackedLinesBuilder;
  // A run of lines: consecutive lines of the index, or consecutive owned strings.
  struct Piece {
    bool owned = false;
    std::size_t first = 0;  // line of the index, or place in owned_
    std::size_t count = 0;
    std::size_t end = 0;  // lines of this piece and all before it
  };
  struct Place {
    std::size_t piece;
    std::size_t offset;
  };
  struct Source {
    bool owned;
    std::size_t at;
  };
  Place Find(std::size_t i) const;
  Source SourceOf(std::size_t i) const;
  std::string_view LineOf(Source source) const;
  // Line i comes from source instead; a string it owned is kept in owned_ unchanged.
  void Repoint(std::size_t i, Source source);
  // Joins neighbouring pieces that continue each other around piece p, and counts the ends
  // again from there.
  void Mend(std::size_t p);
  // Drops this one's hold on a line (nullptr: an empty line, held by nobody).
  void Release(std::shared_ptr<const OwnedLine>& line) const;

  std::shared_ptr<const LineBuffer> buffer_;
  std::shared_ptr<const LineIndex> index_;
  std::vector<Piece> pieces_;
  std::vector<std::shared_ptr<const OwnedLine>> owned_;
  std::size_t size_ = 0;
  bool secret_ = false;
};

class Lines::const_iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = std::string_view;

  const_iterator() = default;
  const_iterator(const Lines* lines, std::size_t i) : lines_(lines), i_(i) {}
  std::string_view operator*() const { return (*lines_)[i_]; }
  std::string_view operator[](difference_type n) const { return *(*this + n); }
  const_iterator& operator++() { return ++i_, *this; }
  const_iterator operator++(int) { return {lines_, i_++}; }
  const_iterator& operator--() { return --i_, *this; }
  const_iterator operator--(int) { return {lines_, i_--}; }
  const_iterator& operator+=(difference_type n) { return i_ += static_cast<std::size_t>(n), *this; }
  const_iterator& operator-=(difference_type n) { return i_ -= static_cast<std::size_t>(n), *this; }
  friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
  friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
  friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
    return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
  friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
    return a.i_ <=> b.i_;
  }

 private:
  const Lines* lines_ = nullptr;
  std::size_t i_ = 0;
};

inline Lines::const_iterator Lines::begin() const {
  return {this, 0};
}
inline Lines::const_iterator Lines::end() const {
  return {this, size_};
}
inline Lines::operator std::vector<std::string>() const {
  return {begin(), end()};
}

// Makes secret Lines of many short texts (titles) laid end to end in one buffer: a few bytes
// over the texts themselves, where a string each would take 32 or more.
class PackedLinesBuilder {
 public:
  PackedLinesBuilder() = default;
  PackedLinesBuilder(const PackedLinesBuilder&) = delete;
  PackedLinesBuilder& operator=(const PackedLinesBuilder&) = delete;
  ~PackedLinesBuilder();
  void Add(std::string_view text);
  Lines Finish();

 private:
  std::string bytes_;
  PackedOffsets starts_;
};

// Splits at CR LF, lone CR and lone LF; the text ends at its first NUL; a final break adds no line.
Lines SplitLines(std::string_view bytes);
// Every line followed by CR LF, the last one included.
std::string JoinLines(const Lines& lines);

// How many lines SplitLines(bytes) would give, counted without making them.
std::size_t CountLines(std::string_view bytes);

// The same count over bytes handed in pieces, one after another.
class LineCounter {
 public:
  void Add(std::string_view piece);
  std::size_t Count() const { return count_ + (open_ ? 1 : 0); }

 private:
  std::size_t count_ = 0;  // breaks seen
  bool open_ = false;      // bytes of a line not yet ended by a break
  bool after_cr_ = false;  // the last byte was a CR, whose LF would end the same line
  bool ended_ = false;     // a NUL was seen: nothing after it counts
};

// The first line of bytes (up to its first CR, LF or NUL): a book's header, read before
// anything else is split.
std::string_view FirstLine(std::string_view bytes);

}  // namespace vev::format
