// Random changes to a book's lines, with saves between them: the recovery file made from the
// version last saved turns exactly that version into the lines, copies every unchanged line
// instead of writing it, and applies to no other version.
#include <gtest/gtest.h>

// After GoogleTest, which it builds on.
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/recovery_file.h"

namespace vev::engine {
namespace {

enum class Op { kSet, kErase, kSwap, kPush, kTruncate, kSave };

struct Step {
  Op op;
  std::size_t a;
  std::size_t b;
  std::string text;
};

rc::Gen<Step> GenStep() {
  return rc::gen::build<Step>(
      rc::gen::set(&Step::op, rc::gen::element(Op::kSet, Op::kSet, Op::kErase, Op::kSwap, Op::kPush,
                                               Op::kTruncate, Op::kSave)),
      rc::gen::set(&Step::a, rc::gen::inRange<std::size_t>(0, 1000)),
      rc::gen::set(&Step::b, rc::gen::inRange<std::size_t>(0, 1000)),
      rc::gen::set(&Step::text, rc::gen::container<std::string>(rc::gen::element('x', 'y', '='))));
}

format::Lines Read(const std::string& bytes) {
  auto buffer = std::make_shared<format::LineBuffer>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer->data());
  return format::Lines::FromBuffer(std::move(buffer), bytes.size());
}

std::string Encode(const FileIdentity& file, const format::Lines& base,
                   const format::Lines& lines) {
  std::string bytes;
  RC_ASSERT(EncodeRecovery(RecoveryBase{file, base}, lines, [&](std::string_view piece) {
    bytes.append(piece);
    return true;
  }));
  return bytes;
}

FileIdentity Version(unsigned char n) {
  FileIdentity file;
  file.size = 100 + n;
  file.hash[0] = n;
  return file;
}

void Apply(const Step& step, format::Lines& lines, format::Lines& base, FileIdentity& file) {
  const std::size_t n = lines.size();
  switch (step.op) {
    case Op::kSet:
      if (n > 0) lines.Set(step.a % n, step.text);
      return;
    case Op::kErase:  // the header line stays, as in a book
      if (n > 1) lines.Erase(step.a % n);
      return;
    case Op::kSwap:
      if (n > 0) lines.Swap(step.a % n, step.b % n);
      return;
    case Op::kPush:
      lines.push_back(step.text);
      return;
    case Op::kTruncate:
      if (n > 0) lines.Truncate(1 + step.a % n);
      return;
    case Op::kSave:
      base = lines;
      file = Version(static_cast<unsigned char>(file.hash[0] + 1));
      return;
  }
}

RC_GTEST_PROP(RecoveryDiff, TurnsTheVersionSavedIntoTheLinesAndFitsNoOther, ()) {
  const auto read = *rc::gen::container<std::vector<std::string>>(
      rc::gen::container<std::string>(rc::gen::element('a', 'b', '+')));
  std::string bytes;
  for (const std::string& line : read) bytes += line + "\r\n";
  bytes = "<FILETYPE>BOOK<>\r\n" + bytes;
  format::Lines lines = Read(bytes);
  format::Lines base = lines;
  FileIdentity file = Version(1);
  for (const Step& step : *rc::gen::container<std::vector<Step>>(GenStep())) {
    Apply(step, lines, base, file);
  }

  const format::Lines recovery = Read(Encode(file, base, lines));
  format::Lines out;
  RC_ASSERT(ApplyRecovery(recovery, file, base, out) == RecoveryFit::kApplied);
  RC_ASSERT(out == lines);
  format::Lines other;
  RC_ASSERT(ApplyRecovery(recovery, Version(200), base, other) == RecoveryFit::kOtherVersion);
  RC_ASSERT(ApplyRecovery(recovery, std::nullopt, base, other) == RecoveryFit::kOtherVersion);

  // Nothing changed since the save: every line is copied, none written.
  for (const std::string_view op : Read(Encode(file, base, base))) RC_ASSERT(!op.starts_with('+'));
}

}  // namespace
}  // namespace vev::engine
