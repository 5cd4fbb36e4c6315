#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vev::format {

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

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped from the system; 0 when allocated with new
};

// The lines of a book or text: views into one large buffer with a line index, the lines changed
// or added since kept each in its own string, so a change copies no other line. Reads like a
// vector of string_view; changes go through the named mutators. Copies share the buffer.
class Lines {
 public:
  using value_type = std::string_view;
  using size_type = std::size_t;
  using const_iterator = std::vector<std::string_view>::const_iterator;
  using iterator = const_iterator;

  Lines() = default;
  Lines(std::initializer_list<std::string_view> lines);
  Lines(const Lines& other);
  Lines& operator=(const Lines& other);
  Lines(Lines&&) noexcept = default;
  Lines& operator=(Lines&&) noexcept = default;
  ~Lines() = default;

  // No lines yet; AppendView adds lines that lie in buffer.
  explicit Lines(std::shared_ptr<const LineBuffer> buffer) : buffer_(std::move(buffer)) {}
  // The lines of the first `size` bytes of buffer, split as SplitLines does, without copying.
  static Lines FromBuffer(std::shared_ptr<const LineBuffer> buffer, std::size_t size);

  std::size_t size() const { return views_.size(); }
  bool empty() const { return views_.empty(); }
  std::string_view operator[](std::size_t i) const { return views_[i]; }
  std::string_view at(std::size_t i) const { return views_.at(i); }
  std::string_view front() const { return views_.front(); }
  std::string_view back() const { return views_.back(); }
  const_iterator begin() const { return views_.begin(); }
  const_iterator end() const { return views_.end(); }

  void clear();
  void reserve(std::size_t n) { views_.reserve(n); }
  void push_back(std::string line);
  // A line that lies in the buffer this was made with, added without copying it.
  void AppendView(std::string_view line);
  void emplace_back() { views_.emplace_back(); }  // an empty line
  void pop_back() { Truncate(views_.size() - 1); }
  void Set(std::size_t i, std::string line);
  void Erase(std::size_t i);
  void Swap(std::size_t a, std::size_t b) { std::swap(views_[a], views_[b]); }
  // Keeps the first n lines (n <= size()).
  void Truncate(std::size_t n);

  friend bool operator==(const Lines& a, const Lines& b);

 private:
  std::string_view Own(std::string line);
  void Release(std::string_view line);
  // Appends the lines of bytes (a view into buffer_ or an owned string).
  void AppendSplit(std::string_view bytes);

  std::shared_ptr<const LineBuffer> buffer_;
  std::vector<std::string_view> views_;
  // Changed and added lines, found by their first byte; an empty line owns nothing.
  std::unordered_map<const char*, std::unique_ptr<std::string>> owned_;
};

// Splits at CR LF, lone CR and lone LF; the text ends at its first NUL; a final break adds no line.
Lines SplitLines(std::string_view bytes);
// Every line followed by CR LF, the last one included.
std::string JoinLines(const Lines& lines);

// How many lines SplitLines(bytes) would give, counted without making them.
std::size_t CountLines(std::string_view bytes);

// The first line of bytes (up to its first CR, LF or NUL): a book's header, read before
// anything else is split.
std::string_view FirstLine(std::string_view bytes);

}  // namespace vev::format
