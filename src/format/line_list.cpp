#include "format/line_list.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vev::format {
namespace {

// From this size on a buffer is mapped from the system directly: its pages come in one call and
// are given back whole when the book closes.
constexpr std::size_t kMapFrom = 1 << 20;

// Position of the next c in [from, end), or end.
const char* Find(const char* from, const char* end, char c) {
  const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

LineBuffer::LineBuffer(std::size_t size) : size_(size) {
  if (size >= kMapFrom) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    mapped_ = size;
    return;
  }
  data_ = new char[size > 0 ? size : 1];
}

LineBuffer::~LineBuffer() {
  if (mapped_ > 0) {
    ::munmap(data_, mapped_);
  } else {
    delete[] data_;
  }
}

void LineBuffer::Shrink(std::size_t size) {
  size_ = std::min(size_, size);
}

Lines::Lines(std::initializer_list<std::string_view> lines) {
  views_.reserve(lines.size());
  for (std::string_view line : lines) push_back(std::string(line));
}

Lines::Lines(const Lines& other) : buffer_(other.buffer_), views_(other.views_) {
  for (std::string_view& view : views_) {
    if (other.owned_.contains(view.data())) view = Own(std::string(view));
  }
}

Lines& Lines::operator=(const Lines& other) {
  if (this != &other) *this = Lines(other);
  return *this;
}

Lines Lines::FromBuffer(std::shared_ptr<const LineBuffer> buffer, std::size_t size) {
  Lines lines;
  const std::string_view bytes(buffer->data(), std::min(size, buffer->size()));
  lines.buffer_ = std::move(buffer);
  lines.AppendSplit(bytes);
  return lines;
}

void Lines::AppendSplit(std::string_view bytes) {
  if (bytes.empty()) return;
  const char* begin = bytes.data();
  const char* end = Find(begin, begin + bytes.size(), '\0');

  // Counting first keeps the index from growing by doubling.
  auto lf_count = static_cast<std::size_t>(std::count(begin, end, '\n'));
  views_.reserve(
      views_.size() +
      (lf_count > 0 ? lf_count + 1 : static_cast<std::size_t>(std::count(begin, end, '\r')) + 1));

  // The next CR and the next LF are each looked up once and kept until passed, so a file
  // with only one kind of break is still scanned in linear time.
  const char* next_cr = Find(begin, end, '\r');
  const char* next_lf = Find(begin, end, '\n');
  const char* pos = begin;
  while (pos < end) {
    if (next_cr < pos) next_cr = Find(pos, end, '\r');
    if (next_lf < pos) next_lf = Find(pos, end, '\n');
    const char* brk = std::min(next_cr, next_lf);
    views_.emplace_back(pos, static_cast<std::size_t>(brk - pos));
    if (brk == end) break;
    pos = brk + 1;
    if (*brk == '\r' && pos < end && *pos == '\n') ++pos;
  }
}

std::string_view Lines::Own(std::string line) {
  if (line.empty()) return {};
  auto owned = std::make_unique<std::string>(std::move(line));
  const std::string_view view(*owned);
  owned_.emplace(view.data(), std::move(owned));
  return view;
}

void Lines::Release(std::string_view line) {
  if (!line.empty()) owned_.erase(line.data());
}

void Lines::clear() {
  views_.clear();
  owned_.clear();
  buffer_.reset();
}

void Lines::push_back(std::string line) {
  views_.push_back(Own(std::move(line)));
}

void Lines::Set(std::size_t i, std::string line) {
  const std::string_view old = views_[i];
  views_[i] = Own(std::move(line));
  Release(old);
}

void Lines::Erase(std::size_t i) {
  Release(views_[i]);
  views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(i));
}

void Lines::Truncate(std::size_t n) {
  for (std::size_t i = n; i < views_.size(); ++i) Release(views_[i]);
  views_.resize(n);
}

bool operator==(const Lines& a, const Lines& b) {
  return a.views_.size() == b.views_.size() &&
         std::equal(a.views_.begin(), a.views_.end(), b.views_.begin());
}

Lines SplitLines(std::string_view bytes) {
  if (bytes.empty()) return {};
  auto buffer = std::make_shared<LineBuffer>(bytes.size());
  std::memcpy(buffer->data(), bytes.data(), bytes.size());
  return Lines::FromBuffer(std::move(buffer), bytes.size());
}

std::string JoinLines(const Lines& lines) {
  std::size_t size = 0;
  for (std::string_view line : lines) size += line.size() + 2;
  std::string out;
  out.resize(size);
  char* dst = out.data();
  for (std::string_view line : lines) {
    if (!line.empty()) std::memcpy(dst, line.data(), line.size());
    dst += line.size();
    *dst++ = '\r';
    *dst++ = '\n';
  }
  return out;
}

std::size_t CountLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::size_t count = 0;
  bool open = false;  // bytes of a line not yet ended by a break
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      ++count;
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      open = true;
    }
  }
  return count + (open ? 1 : 0);
}

std::string_view FirstLine(std::string_view bytes) {
  const std::size_t end = bytes.find_first_of(std::string_view("\r\n\0", 3));
  return bytes.substr(0, end);
}

}  // namespace vev::format
