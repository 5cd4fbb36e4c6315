/*
 * Keeps the lines of a text as runs over one shared buffer, with changed and added lines held on
 * their own beside it. A line number leads to a piece by binary search, then to a source (a line
 * of the index or a place in owned_), then to a view of the bytes. Edits that reshape the middle
 * of the piece list end in Mend, which joins neighbours and recounts the ends the search relies
 * on. Places in owned_ stay put when lines go, because pieces refer to them by number. Secret
 * lists mark the lines they let go, so that the last holder zeroes the text.
 */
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
#include <stdexcept>
#include <utility>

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
  // Division drops the remainder, so 3 MiB becomes 4 MiB while 4 MiB stays as it is.
  return (size + kHugePage - 1) / kHugePage * kHugePage;
}

// A mapping of length bytes that starts on a huge page.
char* MapAligned(std::size_t length) {
  // One huge page more than needed is mapped, because mmap promises only ordinary page alignment;
  // the surplus on both sides is given back. With length 4 MiB and a mapping at 3 MiB, aligned is
  // 4 MiB, 1 MiB goes at the front and 3 + 4 + 2 - (4 + 4) = 1 MiB at the tail.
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

// The first CR, LF or (when at_nul) NUL in [from, end), or end: one pass over the bytes,
// whatever the breaks.
template <bool at_nul>
const char* NextStop(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Without at_nul the third comparison repeats the one for CR, so the same code serves both
  // cases.
  const __m128i nul = at_nul ? _mm_setzero_si128() : cr;
  const auto stops = [&](const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                        _mm_cmpeq_epi8(v, nul));
  };
  // Lines are long in a book (a body is one line): 64 bytes are looked at per step.
  for (; end - from >= 64; from += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(stops(from), stops(from + 16)),
                                     _mm_or_si128(stops(from + 32), stops(from + 48)));
    // This tells only that a stop lies somewhere in the 64 bytes; from stays at their start and
    // the next loop finds the exact byte.
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; end - from >= 16; from += 16) {
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops(from)));
    if (mask != 0) return from + __builtin_ctz(mask);
  }
#endif
  while (from < end && *from != '\r' && *from != '\n' && (!at_nul || *from != '\0')) ++from;
  return from;
}

}  // namespace

void ReserveInHugePages(std::string& s, std::size_t size) {
  s.clear();
  // The old storage is let go first, so that reserve need not hold old and new at the same time.
  s.shrink_to_fit();
  s.reserve(size);
  if (size < kMapFrom) return;
  // The huge pages that lie wholly inside the new storage, before any of it is touched.
  const auto start = reinterpret_cast<std::uintptr_t>(s.data());
  // The start is rounded up and the end down, so the advice stays inside the string's own bytes.
  // Storage of 4 MiB at 3 MiB gives 4 to 6 MiB, one huge page; a small one may hold none, and then
  // to is not above from.
  const std::uintptr_t from = (start + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t to = (start + size) / kHugePage * kHugePage;
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

LineBuffer::LineBuffer(std::size_t size) : size_(size) {
  if (size >= kMapFrom) {
    // The rounded length is kept apart from size_, since munmap needs the length that was mapped,
    // even after Shrink.
    mapped_ = HugePages(size);
    data_ = MapAligned(mapped_);
    return;
  }
  data_ = new char[size > 0 ? size : 1];
}

LineBuffer::~LineBuffer() {
  // The wipe comes before the memory is given back, and uses explicit_bzero because a compiler may
  // drop a plain memset on memory about to be freed.
  if (wipe_ && size_ > 0) ::explicit_bzero(data_, size_);
  if (mapped_ > 0) {
    ::munmap(data_, mapped_);
  } else {
    delete[] data_;
  }
}

void LineBuffer::Shrink(std::size_t size) {
  size_ = std::min(size_, size);
}

namespace {

// Hands each line of bytes to take, as SplitLines splits them.
template <typename Take>
void ForEachLine(std::string_view bytes, Take take) {
  // "a\r\n\nb" gives "a", an empty line and "b". "a\n" gives just "a", because pos has then
  // reached end.
  const char* pos = bytes.data();
  const char* const end = pos + bytes.size();
  while (pos < end) {
    const char* brk = NextStop<true>(pos, end);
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

void WipeString(std::string& s) {
  // The whole capacity is zeroed, not just the current size, as bytes of an earlier, longer text
  // may lie behind it.
  if (s.capacity() > 0) ::explicit_bzero(s.data(), s.capacity());
  s.clear();
}

}  // namespace

std::string_view LineIndex::Line(const char* data, std::size_t i) const {
  const std::uint64_t start = starts[i];
  std::uint64_t end = last_end;
  if (i + 1 < starts.size()) {
    end = starts[i + 1];
    if (breaks) {
      // The line holds no break, so a CR just before the LF that ends it is part of that break.
      --end;
      if (end > start && data[end] == '\n' && data[end - 1] == '\r') --end;
    }
  }
  return {data + start, static_cast<std::size_t>(end - start)};
}

Lines::Lines(std::initializer_list<std::string_view> lines) {
  owned_.reserve(lines.size());
  for (std::string_view line : lines) push_back(std::string(line));
}

Lines& Lines::operator=(const Lines& other) {
  // The copy is made before anything here changes, so a copy that throws leaves this list as it
  // was.
  if (this != &other) *this = Lines(other);
  return *this;
}

Lines::Lines(Lines&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      index_(std::move(other.index_)),
      pieces_(std::move(other.pieces_)),
      owned_(std::move(other.owned_)),
      size_(std::exchange(other.size_, 0)),
      secret_(other.secret_) {
  // The vectors must agree with the size of 0, so that the source is left as a usable empty list.
  other.pieces_.clear();
  other.owned_.clear();
}

Lines& Lines::operator=(Lines&& other) noexcept {
  if (this != &other) {
    // The old lines are released first, under this list's own secret_. That flag is joined, not
    // replaced, below: a secret list stays secret whatever is moved into it.
    clear();
    buffer_ = std::move(other.buffer_);
    index_ = std::move(other.index_);
    pieces_ = std::move(other.pieces_);
    owned_ = std::move(other.owned_);
    size_ = other.size_;
    secret_ = secret_ || other.secret_;
    other.size_ = 0;
    other.pieces_.clear();
    other.owned_.clear();
  }
  return *this;
}

Lines::~Lines() {
  for (auto& line : owned_) Release(line);
}

Lines Lines::FromBuffer(std::shared_ptr<const LineBuffer> buffer, std::size_t size) {
  auto index = std::make_shared<LineIndex>();
  const std::string_view bytes(buffer->data(), std::min(size, buffer->size()));
  ForEachLine(bytes, [&index, &bytes](const char* line, std::size_t length) {
    const auto start = static_cast<std::uint64_t>(line - bytes.data());
    index->starts.push_back(start);
    // Each line overwrites last_end, so the value that remains is the end of the last one, without
    // its break.
    index->last_end = start + length;
  });
  index->starts.Finish();
  Lines lines;
  lines.size_ = index->size();
  // One piece covers the whole text, so Find needs no search until an edit splits it. A text
  // without lines gets no piece.
  if (lines.size_ > 0) lines.pieces_.push_back({false, 0, lines.size_, lines.size_});
  lines.buffer_ = std::move(buffer);
  lines.index_ = std::move(index);
  return lines;
}

Lines Lines::Secret() {
  Lines lines;
  lines.secret_ = true;
  return lines;
}

Lines::Place Lines::Find(std::size_t i) const {
  assert(i < size_);
  if (pieces_.size() == 1) return {0, i};
  const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), i,
                                   [](std::size_t n, const Piece& p) { return n < p.end; });
  const auto p = static_cast<std::size_t>(it - pieces_.begin());
  return {p, i - (it->end - it->count)};
}

Lines::Source Lines::SourceOf(std::size_t i) const {
  const Place place = Find(i);
  const Piece& piece = pieces_[place.piece];
  return {piece.owned, piece.first + place.offset};
}

// The view points into shared bytes and lasts only while some holder keeps that line or buffer. An
// empty owned line is a null pointer, hence the test.
std::string_view Lines::LineOf(Source source) const {
  if (source.owned) {
    const OwnedLine* line = owned_[source.at].get();
    return line ? std::string_view(line->text) : std::string_view();
  }
  return index_->Line(buffer_->data(), source.at);
}

std::string_view Lines::operator[](std::size_t i) const {
  return LineOf(SourceOf(i));
}

std::string_view Lines::at(std::size_t i) const {
  // operator[] has just the assert in Find, which is gone when NDEBUG is set; here a bad index
  // throws.
  if (i >= size_) throw std::out_of_range("Lines::at");
  return (*this)[i];
}

OwnedLine::~OwnedLine() {
  if (wipe.load(std::memory_order_relaxed)) WipeString(text);
}

namespace {

std::shared_ptr<const OwnedLine> Own(std::string line) {
  // An empty line needs no allocation: null stands for it, and LineOf and Release both accept
  // that.
  if (line.empty()) return nullptr;
  return std::make_shared<const OwnedLine>(std::move(line));
}

}  // namespace

// The last holder's release comes after every other's (the count is changed with acquire and
// release order), so a wipe asked for by any holder is seen where the line goes.
void Lines::Release(std::shared_ptr<const OwnedLine>& line) const {
  // The text is marked here rather than zeroed, because copies of the list may still be reading
  // it.
  if (secret_ && line) line->wipe.store(true, std::memory_order_relaxed);
  line.reset();
}

void Lines::Mend(std::size_t p) {
  const std::size_t from = p >= 2 ? p - 2 : 0;
  for (std::size_t q = from; q + 1 < pieces_.size() && q <= p + 2;) {
    Piece& a = pieces_[q];
    const Piece& b = pieces_[q + 1];
    if (a.count == 0) {
      pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(q));
    } else if (b.count == 0 || (a.owned == b.owned && a.first + a.count == b.first)) {
      a.count += b.count;
      pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(q + 1));
    } else {
      ++q;
    }
  }
  // The loop looks at pairs, so an empty piece left at the very end is dropped here.
  if (!pieces_.empty() && pieces_.back().count == 0) pieces_.pop_back();
  // Ends before from are still right and the count goes on from there. That is why callers may
  // insert pieces with an end of 0, provided they lie at from or later.
  std::size_t end = from > 0 && from <= pieces_.size() ? pieces_[from - 1].end : 0;
  for (std::size_t q = from; q < pieces_.size(); ++q) {
    end += pieces_[q].count;
    pieces_[q].end = end;
  }
}

void Lines::Repoint(std::size_t i, Source source) {
  const Place place = Find(i);
  const Piece piece = pieces_[place.piece];
  const Piece before{piece.owned, piece.first, place.offset, 0};
  const Piece after{piece.owned, piece.first + place.offset + 1, piece.count - place.offset - 1, 0};
  const auto at = pieces_.begin() + static_cast<std::ptrdiff_t>(place.piece);
  *at = {source.owned, source.at, 1, 0};
  pieces_.insert(at + 1, after);
  // The first insert may have made at invalid, so the position is worked out anew.
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(place.piece), before);
  Mend(place.piece + 1);
}

void Lines::clear() {
  for (auto& line : owned_) Release(line);
  owned_.clear();
  pieces_.clear();
  // secret_ is left set, so lines added later are wiped as well.
  size_ = 0;
  index_.reset();
  buffer_.reset();
}

void Lines::push_back(std::string line) {
  owned_.push_back(Own(std::move(line)));
  pieces_.push_back({true, owned_.size() - 1, 1, size_ + 1});
  ++size_;
  // Joins the new piece to the one before when their places in owned_ follow each other, so a list
  // built line by line stays one piece.
  Mend(pieces_.size() - 1);
}

void Lines::Set(std::size_t i, std::string line) {
  const Source source = SourceOf(i);
  if (source.owned) {
    // The place in owned_ gets a new line and the pieces stay as they are. Copies have their own
    // owned_ and keep the old line.
    Release(owned_[source.at]);
    owned_[source.at] = Own(std::move(line));
    return;
  }
  // A line of the index lies in shared bytes that must not change, so the new text gets its own
  // place and the piece is split around it.
  owned_.push_back(Own(std::move(line)));
  Repoint(i, {true, owned_.size() - 1});
}

void Lines::Erase(std::size_t i) {
  const Place place = Find(i);
  Piece& piece = pieces_[place.piece];
  if (piece.owned) Release(owned_[piece.first + place.offset]);
  // Worked out before piece is cut short. The reference must not be used after the insert, which
  // may move the pieces.
  const Piece after{piece.owned, piece.first + place.offset + 1, piece.count - place.offset - 1, 0};
  piece.count = place.offset;
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(place.piece + 1), after);
  --size_;
  Mend(place.piece);
}

void Lines::Swap(std::size_t a, std::size_t b) {
  if (a == b) return;
  const Source sa = SourceOf(a);
  const Source sb = SourceOf(b);
  if (sa.owned && sb.owned) {
    std::swap(owned_[sa.at], owned_[sb.at]);
    return;
  }
  // Both sources were read beforehand, because after this call line a already gives sb.
  Repoint(a, sb);
  Repoint(b, sa);
}

void Lines::Truncate(std::size_t n) {
  assert(n <= size_);
  // Works from the last piece backwards, so earlier ends stay right and Mend is not needed. Pieces
  // of 6 and 4 lines cut to 5 lose 4 lines, then 1.
  while (size_ > n) {
    Piece& last = pieces_.back();
    const std::size_t drop = std::min(last.count, size_ - n);
    if (last.owned) {
      for (std::size_t k = last.count - drop; k < last.count; ++k) Release(owned_[last.first + k]);
    }
    last.count -= drop;
    last.end -= drop;
    size_ -= drop;
    if (last.count == 0) pieces_.pop_back();
  }
}

void Lines::AppendFrom(const Lines& source, std::size_t first, std::size_t count) {
  assert(first <= source.size() && count <= source.size() - first);
  // Without an index every line is held on its own, so source's index can be taken.
  if (!index_) {
    buffer_ = source.buffer_;
    index_ = source.index_;
  }
  const bool shared = SharesIndexWith(source);
  const std::size_t end = first + count;
  while (first < end) {
    const Place place = source.Find(first);
    const Piece& piece = source.pieces_[place.piece];
    const std::size_t take = std::min(piece.count - place.offset, end - first);
    if (shared && !piece.owned) {
      pieces_.push_back({false, piece.first + place.offset, take, size_ + take});
      size_ += take;
      Mend(pieces_.size() - 1);
    } else if (piece.owned) {
      // Lines held on their own are shared as they are.
      for (std::size_t k = 0; k < take; ++k) {
        owned_.push_back(source.owned_[piece.first + place.offset + k]);
        pieces_.push_back({true, owned_.size() - 1, 1, size_ + 1});
        ++size_;
        Mend(pieces_.size() - 1);
      }
    } else {
      // These lines lie in an index that this list does not read from, so their text has to be
      // copied.
      for (std::size_t k = 0; k < take; ++k) push_back(std::string(source[first + k]));
    }
    first += take;
  }
}

std::vector<Lines::Run> Lines::Runs() const {
  std::vector<Run> runs;
  runs.reserve(pieces_.size());
  for (const Piece& piece : pieces_) {
    // For a run of owned lines the last value is a place in owned_, so from_index has to be looked
    // at before index_line is used.
    runs.push_back({piece.end - piece.count, piece.count, !piece.owned, piece.first});
  }
  return runs;
}

bool operator==(const Lines& a, const Lines& b) {
  // Sizes are compared first because this form of std::equal is given no end for b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const Lines& a, const std::vector<std::string>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

PackedLinesBuilder::~PackedLinesBuilder() {
  // Covers a builder that goes away without Finish.
  WipeString(bytes_);
}

void PackedLinesBuilder::Add(std::string_view text) {
  starts_.push_back(bytes_.size());
  if (bytes_.size() + text.size() > bytes_.capacity()) {
    // Grown by hand so that no copy of the texts is left behind unwiped.
    std::string bigger;
    bigger.reserve(std::max(bytes_.capacity() * 2, bytes_.size() + text.size()));
    // The copy fits the room just reserved, so it does not allocate again. The old bytes are wiped
    // before the swap hands their storage to bigger, which frees it.
    bigger = bytes_;
    WipeString(bytes_);
    bytes_.swap(bigger);
  }
  bytes_.append(text);
}

Lines PackedLinesBuilder::Finish() {
  auto index = std::make_shared<LineIndex>();
  // The texts have no breaks between them, so each ends where the next starts: "ab", "" and "c"
  // give starts 0, 2, 2 and last_end 3.
  index->breaks = false;
  index->last_end = bytes_.size();
  index->starts = std::move(starts_);
  index->starts.Finish();
  auto buffer = std::make_shared<LineBuffer>(bytes_.size());
  buffer->WipeWhenFreed();
  if (!bytes_.empty()) std::memcpy(buffer->data(), bytes_.data(), bytes_.size());
  WipeString(bytes_);
  // Clearing keeps a string's storage; swapping with a fresh one gives it back.
  std::string().swap(bytes_);
  Lines lines = Lines::Secret();
  lines.size_ = index->size();
  if (lines.size_ > 0) lines.pieces_.push_back({false, 0, lines.size_, lines.size_});
  lines.buffer_ = std::move(buffer);
  lines.index_ = std::move(index);
  return lines;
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
    // The view of an empty owned line has a null data pointer, which memcpy must not be given even
    // for zero bytes.
    if (!line.empty()) std::memcpy(dst, line.data(), line.size());
    dst += line.size();
    *dst++ = '\r';
    *dst++ = '\n';
  }
  return out;
}

std::size_t CountLines(std::string_view bytes) {
  LineCounter counter;
  counter.Add(bytes);
  return counter.Count();
}

void LineCounter::Add(std::string_view piece) {
  if (ended_) return;
  const std::size_t nul = piece.find('\0');
  if (nul != std::string_view::npos) {
    piece = piece.substr(0, nul);
    ended_ = true;
  }
  for (const char c : piece) {
    // after_cr_ outlives the call, so a CR LF cut between two pieces counts once. "a\r" then "\nb"
    // counts one break, skips the LF and leaves a line open, so Count gives 2.
    if (c == '\n' && after_cr_) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    if (c == '\n' || c == '\r') {
      ++count_;
      open_ = false;
    } else {
      open_ = true;
    }
  }
}

std::string_view FirstLine(std::string_view bytes) {
  // The length is given because a plain literal would end at its NUL. With no stop found, end is
  // npos and substr returns all the bytes.
  const std::size_t end = bytes.find_first_of(std::string_view("\r\n\0", 3));
  return bytes.substr(0, end);
}

}  // namespace vev::format
