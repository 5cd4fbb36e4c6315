#include "format/line_list.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

namespace vev::format {
namespace {

// From this size on a buffer is mapped from the system directly, in whole huge pages where the
// system has them: its pages come in a few faults rather than one per 4 KiB page (each costs
// microseconds, far more than copying the page, on a virtual machine), and they are given back
// whole when the book closes.
constexpr std::size_t kMapFrom = 1 << 20;
constexpr std::size_t kHugePage = 2 << 20;

// Rounds size up to a multiple of the huge page.
std::size_t HugePages(std::size_t size) {
  return (size + kHugePage - 1) / kHugePage * kHugePage;
}

// A mapping of length bytes that starts on a huge page.
char* MapAligned(std::size_t length) {
  void* p = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto raw = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (raw + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > raw) ::munmap(p, aligned - raw);
  const std::uintptr_t tail = raw + length + kHugePage - (aligned + length);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  char* data = reinterpret_cast<char*>(aligned);
  // Both are hints: without huge pages or on an older system the pages come one by one.
  (void)::madvise(data, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  (void)::madvise(data, length, MADV_POPULATE_WRITE);
#endif
  return data;
}

// The first CR, LF or NUL in [from, end), or end: one pass over the bytes, whatever the breaks.
const char* NextStop(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  const auto stops = [&](const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                        _mm_cmpeq_epi8(v, nul));
  };
  // Lines are long in a book (a body is one line): 64 bytes are looked at per step.
  for (; end - from >= 64; from += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(stops(from), stops(from + 16)),
                                     _mm_or_si128(stops(from + 32), stops(from + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; end - from >= 16; from += 16) {
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops(from)));
    if (mask != 0) return from + __builtin_ctz(mask);
  }
#endif
  while (from < end && *from != '\r' && *from != '\n' && *from != '\0') ++from;
  return from;
}

}  // namespace

LineBuffer::LineBuffer(std::size_t size) : size_(size) {
  if (size >= kMapFrom) {
    mapped_ = HugePages(size);
    data_ = MapAligned(mapped_);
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

namespace {

// Hands each line of bytes to take, as SplitLines splits them.
template <typename Take>
void ForEachLine(std::string_view bytes, Take take) {
  const char* pos = bytes.data();
  const char* const end = pos + bytes.size();
  while (pos < end) {
    const char* brk = NextStop(pos, end);
    // The text ends at its first NUL.
    if (brk == end || *brk == '\0') {
      if (brk > pos) take(pos, static_cast<std::size_t>(brk - pos));
      return;
    }
    take(pos, static_cast<std::size_t>(brk - pos));
    pos = brk + 1;
    if (*brk == '\r' && pos < end && *pos == '\n') ++pos;
  }
}

}  // namespace

void Lines::AppendSplit(std::string_view bytes) {
  // Counted first: a vector grown by doubling would hold up to three times the index at its
  // last growth, which for a book of many short lines is more than the book itself.
  std::size_t count = 0;
  ForEachLine(bytes, [&count](const char*, std::size_t) { ++count; });
  const std::size_t needed = views_.size() + count;
  if (needed > views_.capacity()) {
    views_.reserve(std::max(needed, views_.capacity() + views_.capacity() / 2));
  }
  ForEachLine(bytes,
              [this](const char* line, std::size_t size) { views_.emplace_back(line, size); });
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

void Lines::AppendView(std::string_view line) {
  assert(line.empty() || (buffer_ && line.data() >= buffer_->data() &&
                          line.data() + line.size() <= buffer_->data() + buffer_->size()));
  views_.push_back(line);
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
