/*
 * Appended values wait whole in pending_ until kBlock of them are there; PackPending then turns
 * them into one Block and a run of bit fields at the end of bits_. Reading index i picks block i /
 * kBlock and sums the line value, the block's low and the stored field, or reads pending_ when
 * that block is not packed yet. This arithmetic needs every block but the last to be full, so only
 * Finish may pack a short one, after the final push_back.
 */
#include "format/packed_offsets.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace vev::format {
namespace {

std::uint32_t BitsFor(std::uint64_t value) {
  return value == 0 ? 0 : static_cast<std::uint32_t>(64 - __builtin_clzll(value));
}

std::uint64_t ReadBits(const std::vector<std::uint64_t>& bits, std::uint64_t at,
                       std::uint32_t width) {
  if (width == 0) return 0;
  const std::size_t word = at / 64;
  const unsigned shift = at % 64;
  std::uint64_t value = bits[word] >> shift;
  // The field's upper bits lie in the next word. With width at most 64, shift is above 0 here, so
  // 64 - shift is a valid shift count.
  if (shift + width > 64) value |= bits[word + 1] << (64 - shift);
  return width == 64 ? value : value & ((std::uint64_t{1} << width) - 1);
}

void WriteBits(std::vector<std::uint64_t>& bits, std::uint64_t at, std::uint32_t width,
               std::uint64_t value) {
  if (width == 0) return;
  const std::size_t word = at / 64;
  const unsigned shift = at % 64;
  // ORing relies on the target bits still being zero, and a value wider than width would spill
  // into the next field.
  bits[word] |= value << shift;
  if (shift + width > 64) bits[word + 1] |= value >> (64 - shift);
}

}  // namespace

void PackedOffsets::push_back(std::uint64_t value) {
  assert(!finished_ && (size_ == 0 || value >= (*this)[size_ - 1]));
  pending_[pending_count_++] = value;
  ++size_;
  if (pending_count_ == kBlock) PackPending();
}

namespace {

// Value k of a block on its straight line. Distances from it are taken modulo 2^64, so the
// arithmetic holds whatever the values.
std::uint64_t OnLine(std::uint64_t first, std::uint64_t step, std::size_t k) {
  return first + ((k * step) >> 8);
}

}  // namespace

// For 100, 107, 121 the span is 21 and the step 21 * 256 / 2 = 2688, so the line runs 100, 110,
// 121. The distances 0, -3, 0 make low -3, the fields become 3, 0, 3 and the width 2.
void PackedOffsets::PackPending() {
  if (pending_count_ == 0) return;
  Block block;
  block.first = pending_[0];
  const std::uint64_t last = pending_count_ - 1;
  const std::uint64_t span = pending_[last] - block.first;
  // Distances from the line stay far inside 2^63 when the span does; a wider one keeps none.
  if (last > 0 && span < (std::uint64_t{1} << 48)) block.step = (span << 8) / last;
  std::int64_t low = 0;
  for (std::size_t k = 0; k < pending_count_; ++k) {
    low =
        std::min(low, static_cast<std::int64_t>(pending_[k] - OnLine(block.first, block.step, k)));
  }
  if (block.step == 0) low = 0;  // the values are then their distances, all rising from 0
  block.low = static_cast<std::uint64_t>(low);
  std::uint64_t widest = 0;
  for (std::size_t k = 0; k < pending_count_; ++k) {
    widest = std::max(widest, pending_[k] - OnLine(block.first, block.step, k) - block.low);
  }
  block.width = BitsFor(widest);
  block.bits_at = bits_.size() * 64;
  // Rounded up to whole words, so each block starts on a word boundary.
  bits_.resize(bits_.size() + (block.width * pending_count_ + 63) / 64, 0);
  for (std::size_t k = 0; k < pending_count_; ++k) {
    const std::uint64_t field = pending_[k] - OnLine(block.first, block.step, k) - block.low;
    WriteBits(bits_, block.bits_at + k * block.width, static_cast<std::uint32_t>(block.width),
              field);
  }
  blocks_.push_back(block);
  pending_count_ = 0;
}

std::uint64_t PackedOffsets::operator[](std::size_t i) const {
  assert(i < size_);
  const std::size_t b = i / kBlock;
  const std::size_t k = i % kBlock;
  if (b == blocks_.size()) return pending_[k];
  const Block& block = blocks_[b];
  return OnLine(block.first, block.step, k) + block.low +
         ReadBits(bits_, block.bits_at + k * block.width, static_cast<std::uint32_t>(block.width));
}

void PackedOffsets::Finish() {
  PackPending();
  finished_ = true;
  blocks_.shrink_to_fit();
  bits_.shrink_to_fit();
}

}  // namespace vev::format
