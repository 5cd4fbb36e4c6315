#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vev::format {

// A rising sequence of byte offsets kept in little more than the bits their differences need:
// for a book of millions of short lines an offset takes about a byte instead of eight. Values
// come in blocks; each block keeps its first value and its mean step (in 256ths), and every value
// as its distance from that straight line in a bit field as wide as the block's widest distance
// needs, so that evenly spaced values take no bits at all.
class PackedOffsets {
 public:
  // value is at least the last one added.
  void push_back(std::uint64_t value);
  std::uint64_t operator[](std::size_t i) const;
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Packs the values still held whole and gives back unused room; nothing may be added after.
  void Finish();

 private:
  static constexpr std::size_t kBlock = 256;
  struct Block {
    std::uint64_t first = 0;
    std::uint64_t step = 0;          // in 256ths
    std::uint64_t low = 0;           // the least distance from the line, added to every field
    std::uint64_t bits_at : 56 = 0;  // where the block's fields start in bits_
    std::uint64_t width : 8 = 0;
  };
  void PackPending();

  std::vector<Block> blocks_;
  std::vector<std::uint64_t> bits_;
  std::array<std::uint64_t, kBlock> pending_{};  // the values of the block being filled
  std::size_t pending_count_ = 0;
  std::size_t size_ = 0;
  bool finished_ = false;
};

}  // namespace vev::format
