#include "engine/recovery_file.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "crypto/hex16.h"
#include "engine/book_file.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

// Starts as a book header does, so that a temporary file a killed writer left is cleaned up as
// any other (see RemoveStaleTempFiles).
constexpr std::string_view kRecoveryType = "VEVRECOVERY";

std::string HashHex(const FileIdentity& file) {
  return crypto::StrToHex(
      std::string_view(reinterpret_cast<const char*>(file.hash.data()), file.hash.size()));
}

bool Known(const FileIdentity& file) {
  return file.hash != decltype(file.hash){};
}

std::string HeaderOf(const std::optional<RecoveryBase>& base, std::size_t lines) {
  std::string header = "<FILETYPE>" + std::string(kRecoveryType);
  if (base) {
    header += "<BASESIZE>" + std::to_string(base->file.size) + "<BASEHASH>" + HashHex(base->file);
  }
  return header + "<LINES>" + std::to_string(lines) + "<>\r\n";
}

std::optional<std::size_t> ParseSize(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Gathers the many small pieces of a recovery file into few writes; long lines go straight on.
class Gatherer {
 public:
  explicit Gatherer(const std::function<bool(std::string_view)>& write) : write_(write) {}
  bool Add(std::string_view bytes) {
    if (pending_.size() + bytes.size() > kChunk) {
      if (!Flush()) return false;
      if (bytes.size() >= kChunk) return write_(bytes);
    }
    pending_.append(bytes);
    return true;
  }
  bool Flush() {
    const bool ok = pending_.empty() || write_(pending_);
    pending_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  const std::function<bool(std::string_view)>& write_;
  std::string pending_;
};

// Says which line of base holds each line of the book: lines read from the same index are
// looked up by their place in it, unread; lines held on their own are compared with base's
// own lines near where the last found line puts them. No line of base is named twice, so a
// reader may refuse a file that copies more lines than base has.
class BaseFinder {
 public:
  BaseFinder(const format::Lines& base, const format::Lines& lines)
      : base_(base), shared_(lines.SharesIndexWith(base)), runs_(base.Runs()) {
    for (const format::Lines::Run& run : runs_) {
      if (run.from_index) by_index_.push_back(run);
    }
    std::sort(by_index_.begin(), by_index_.end(),
              [](const auto& a, const auto& b) { return a.index_line < b.index_line; });
  }

  // For `count` lines that are the index's lines from `index_line` on: how many of the first
  // ones lie in base together, and from where (nothing: that many are not in base).
  std::pair<std::size_t, std::optional<std::size_t>> FindIndexLines(std::size_t index_line,
                                                                    std::size_t count) const {
    const auto after = std::upper_bound(
        by_index_.begin(), by_index_.end(), index_line,
        [](std::size_t k, const format::Lines::Run& run) { return k < run.index_line; });
    if (after != by_index_.begin()) {
      const format::Lines::Run& run = *std::prev(after);
      if (index_line < run.index_line + run.count) {
        const std::size_t offset = index_line - run.index_line;
        return {std::min(count, run.count - offset), run.at + offset};
      }
    }
    const std::size_t gap = after == by_index_.end() ? count : after->index_line - index_line;
    return {std::min(count, gap), std::nullopt};
  }

  // The line of base that holds `line`, the book's line i, when it lies where the lines found
  // so far put it, or a record away.
  std::optional<std::size_t> FindOwnLine(std::string_view line, std::size_t i) {
    // A record (two lines) removed or added shifts the lines after it.
    for (const std::ptrdiff_t offset : {offset_, offset_ + 2, offset_ - 2, std::ptrdiff_t{0}}) {
      const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + offset;
      if (j < next_own_ || j >= static_cast<std::ptrdiff_t>(base_.size())) continue;
      const auto at = static_cast<std::size_t>(j);
      if (!HeldOnItsOwn(at) || base_[at] != line) continue;
      next_own_ = j + 1;
      return at;
    }
    return std::nullopt;
  }

  void Found(std::size_t i, std::size_t j) {
    offset_ = static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(i);
  }

 private:
  // Lines that the index lookup may name are never matched by their bytes.
  bool HeldOnItsOwn(std::size_t j) const {
    if (!shared_) return true;
    const auto run = std::upper_bound(
        runs_.begin(), runs_.end(), j,
        [](std::size_t at, const format::Lines::Run& r) { return at < r.at + r.count; });
    return run != runs_.end() && !run->from_index;
  }

  const format::Lines& base_;
  bool shared_;
  std::vector<format::Lines::Run> runs_;  // by place in base
  std::vector<format::Lines::Run> by_index_;
  std::ptrdiff_t offset_ = 0;
  std::ptrdiff_t next_own_ = 0;
};

// The lines of a recovery file after its header: "=FROM,COUNT" copies COUNT lines of base from
// line FROM on, "+LINE" is a line of the book as it stands.
class OpWriter {
 public:
  explicit OpWriter(Gatherer& out) : out_(out) {}
  bool Copy(std::size_t from, std::size_t count) {
    if (count_ > 0 && from == from_ + count_) {
      count_ += count;
      return true;
    }
    if (!Flush()) return false;
    from_ = from;
    count_ = count;
    return true;
  }
  bool Line(std::string_view line) {
    return Flush() && out_.Add("+") && out_.Add(line) && out_.Add("\r\n");
  }
  bool Flush() {
    if (count_ == 0) return true;
    const std::string op = "=" + std::to_string(from_) + "," + std::to_string(count_) + "\r\n";
    count_ = 0;
    return out_.Add(op);
  }

 private:
  Gatherer& out_;
  std::size_t from_ = 0;
  std::size_t count_ = 0;
};

// One line of a recovery file after its header: a copy of count lines of base from line from on,
// or one line of the book.
struct Step {
  bool copy = false;
  std::size_t from = 0;
  std::size_t count = 1;
  std::string_view line;
};

std::optional<Step> ParseStep(std::string_view op) {
  if (op.starts_with('+')) return Step{.line = op.substr(1)};
  const std::size_t comma = op.find(',');
  if (!op.starts_with('=') || comma == std::string_view::npos) return std::nullopt;
  const std::optional<std::size_t> from = ParseSize(op.substr(1, comma - 1));
  const std::optional<std::size_t> count = ParseSize(op.substr(comma + 1));
  if (!from || !count || *count == 0) return std::nullopt;
  return Step{.copy = true, .from = *from, .count = *count, .line = {}};
}

bool EncodeOwnLines(const format::Lines& lines, std::size_t at, std::size_t count,
                    BaseFinder* finder, OpWriter& ops) {
  for (std::size_t i = at; i < at + count; ++i) {
    const std::optional<std::size_t> j = finder ? finder->FindOwnLine(lines[i], i) : std::nullopt;
    if (j) {
      finder->Found(i, *j);
      if (!ops.Copy(*j, 1)) return false;
    } else if (!ops.Line(lines[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool EncodeRecovery(const std::optional<RecoveryBase>& known, const format::Lines& lines,
                    const std::function<bool(std::string_view)>& write) {
  const std::optional<RecoveryBase> base =
      known && Known(known->file) && !known->lines.empty() ? known : std::nullopt;
  Gatherer out(write);
  if (!out.Add(HeaderOf(base, lines.size()))) return false;
  OpWriter ops(out);
  std::optional<BaseFinder> finder;
  if (base) finder.emplace(base->lines, lines);
  const bool shared = base && lines.SharesIndexWith(base->lines);
  for (const format::Lines::Run& run : lines.Runs()) {
    if (!shared || !run.from_index) {
      if (!EncodeOwnLines(lines, run.at, run.count, finder ? &*finder : nullptr, ops)) return false;
      continue;
    }
    for (std::size_t done = 0; done < run.count;) {
      const auto [count, from] = finder->FindIndexLines(run.index_line + done, run.count - done);
      if (from) {
        finder->Found(run.at + done, *from);
        if (!ops.Copy(*from, count)) return false;
      } else if (!EncodeOwnLines(lines, run.at + done, count, nullptr, ops)) {
        return false;
      }
      done += count;
    }
  }
  return ops.Flush() && out.Flush();
}

RecoveryFit ApplyRecovery(const format::Lines& recovery, const std::optional<FileIdentity>& file,
                          const format::Lines& base, format::Lines& out) {
  if (recovery.empty() || format::GetTagValue(recovery[0], "FILETYPE") != kRecoveryType) {
    return RecoveryFit::kDamaged;
  }
  const std::string_view header = recovery[0];
  const std::optional<std::size_t> total = ParseSize(format::GetTagValue(header, "LINES"));
  if (!total) return RecoveryFit::kDamaged;
  // Whole first, whatever version it names: only a whole file is ever kept aside.
  std::vector<Step> steps;
  steps.reserve(recovery.size() - 1);
  std::size_t lines = 0;
  for (std::size_t r = 1; r < recovery.size(); ++r) {
    const std::optional<Step> step = ParseStep(recovery[r]);
    if (!step || step->count > *total - lines) return RecoveryFit::kDamaged;
    lines += step->count;
    steps.push_back(*step);
  }
  if (lines != *total) return RecoveryFit::kDamaged;
  if (!file || !Known(*file) ||
      format::GetTagValue(header, "BASESIZE") != std::to_string(file->size) ||
      format::GetTagValue(header, "BASEHASH") != HashHex(*file)) {
    return RecoveryFit::kOtherVersion;
  }
  out = format::Lines();
  std::size_t copied = 0;
  for (const Step& step : steps) {
    if (!step.copy) {
      out.push_back(std::string(step.line));
      continue;
    }
    // No line of base is copied twice, so more copied lines than base holds is damage.
    if (step.from > base.size() || step.count > base.size() - step.from ||
        step.count > base.size() - copied) {
      return RecoveryFit::kDamaged;
    }
    out.AppendFrom(base, step.from, step.count);
    copied += step.count;
  }
  return RecoveryFit::kApplied;
}

bool WriteRecoveryFile(const std::string& path, const std::optional<RecoveryBase>& base,
                       const format::Lines& lines) {
  return WriteOwnFile(path, [&](FileSink& sink) {
    return EncodeRecovery(base, lines,
                          [&sink](std::string_view bytes) { return sink.Write(bytes); });
  });
}

}  // namespace vev::engine
