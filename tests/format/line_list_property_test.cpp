// Random changes to the lines of a text, checked against a vector of strings after each one; a
// copy taken on the way keeps its lines.
#include <gtest/gtest.h>

// After GoogleTest, which it builds on.
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include "format/line_list.h"

namespace vev::format {
namespace {

enum class Op { kSet, kErase, kSwap, kPush, kPushEmpty, kPop, kTruncate, kCopy };

struct Step {
  Op op;
  std::size_t a;
  std::size_t b;
  std::string text;
};

std::vector<std::string> Model(const Lines& lines) {
  return static_cast<std::vector<std::string>>(lines);
}

void Apply(const Step& step, Lines& lines, std::vector<std::string>& model) {
  const std::size_t n = model.size();
  switch (step.op) {
    case Op::kSet:
      if (n == 0) return;
      lines.Set(step.a % n, step.text);
      model[step.a % n] = step.text;
      return;
    case Op::kErase:
      if (n == 0) return;
      lines.Erase(step.a % n);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(step.a % n));
      return;
    case Op::kSwap:
      if (n == 0) return;
      lines.Swap(step.a % n, step.b % n);
      std::swap(model[step.a % n], model[step.b % n]);
      return;
    case Op::kPush:
      lines.push_back(step.text);
      model.push_back(step.text);
      return;
    case Op::kPushEmpty:
      lines.emplace_back();
      model.emplace_back();
      return;
    case Op::kPop:
      if (n == 0) return;
      lines.pop_back();
      model.pop_back();
      return;
    case Op::kTruncate:
      lines.Truncate(step.a % (n + 1));
      model.resize(step.a % (n + 1));
      return;
    case Op::kCopy:
      lines = Lines(lines);
      return;
  }
}

rc::Gen<Step> GenStep() {
  return rc::gen::build<Step>(
      rc::gen::set(&Step::op,
                   rc::gen::element(Op::kSet, Op::kSet, Op::kErase, Op::kSwap, Op::kSwap, Op::kPush,
                                    Op::kPushEmpty, Op::kPop, Op::kTruncate, Op::kCopy)),
      rc::gen::set(&Step::a, rc::gen::inRange<std::size_t>(0, 1000)),
      rc::gen::set(&Step::b, rc::gen::inRange<std::size_t>(0, 1000)),
      rc::gen::set(&Step::text, rc::gen::container<std::string>(rc::gen::element('x', 'y', 'z'))));
}

// Any text of lines and breaks, changed at random: the lines read as the model's, iterated
// and compared either way, and a copy is untouched by later changes to the original.
RC_GTEST_PROP(LineListProperty, ChangesMatchAVectorOfStrings, ()) {
  const std::string text =
      *rc::gen::container<std::string>(rc::gen::element('a', 'b', '\r', '\n', '\n', 'c'));
  const auto steps = *rc::gen::container<std::vector<Step>>(GenStep());
  Lines lines = SplitLines(text);
  std::vector<std::string> model = Model(lines);
  Lines copy;
  std::vector<std::string> copy_model;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Apply(steps[i], lines, model);
    RC_ASSERT(lines.size() == model.size());
    RC_ASSERT(lines == model);
    RC_ASSERT(std::vector<std::string>(lines.begin(), lines.end()) == model);
    if (i == steps.size() / 2) {
      copy = lines;
      copy_model = model;
    }
  }
  RC_ASSERT(copy == copy_model);
}

// Texts laid end to end read back one by one, empty ones included, and change like any lines.
RC_GTEST_PROP(LineListProperty, PackedTextsReadBackAndChange, ()) {
  const auto texts = *rc::gen::container<std::vector<std::string>>(
      rc::gen::container<std::string>(rc::gen::element('p', '\r', '\n', '\0')));
  const auto steps = *rc::gen::container<std::vector<Step>>(GenStep());
  PackedLinesBuilder builder;
  for (const std::string& t : texts) builder.Add(t);
  Lines lines = builder.Finish();
  RC_ASSERT(lines == texts);
  std::vector<std::string> model = texts;
  for (const Step& step : steps) Apply(step, lines, model);
  RC_ASSERT(lines == model);
}

}  // namespace
}  // namespace vev::format
