#include "cli/terminal_io.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli/terminal_escape.h"
#include "text/gb_codec.h"

namespace vev::cli {

int Fail(std::string_view message, int code) {
  std::fflush(stdout);
  // Messages name files and quote arguments, which may hold anything.
  std::string line = "vev: ";
  line += EscapeControls(message, true);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  return code;
}

bool ReadAllStdin(std::string& out) {
  // Read straight into the string, which grows by doubling; a file's size is known, so its bytes
  // land in place at once (the byte past them leaves room to find the end).
  std::size_t room = std::size_t{1} << 16;
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    room = static_cast<std::size_t>(st.st_size) + 1;
  }
  out.clear();
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(std::max(2 * used, used + room));
    const ssize_t n = ::read(STDIN_FILENO, out.data() + used, out.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return false;
    }
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return true;
}

namespace {

// Huge pages cover 2 MiB each; mappings are made in whole ones.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUpToHugePages(std::size_t n) {
  return (n + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

WholeStdin::~WholeStdin() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

bool WholeStdin::Reserve(std::size_t capacity) {
  capacity = RoundUpToHugePages(capacity);
  void* p = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return false;
  // Only advice: without huge pages the input is read all the same.
  ::madvise(p, capacity, MADV_HUGEPAGE);
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  return true;
}

bool WholeStdin::Read() {
  // A file's size is known, so its bytes land in place at once; the byte past them leaves room
  // to find the end.
  std::size_t room = kHugePage;
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    room = static_cast<std::size_t>(st.st_size) + 1;
  }
  size_ = 0;
  for (;;) {
    if (size_ == capacity_ && !Reserve(std::max(2 * capacity_, size_ + room))) return false;
    const ssize_t n = ::read(STDIN_FILENO, data_ + size_, capacity_ - size_);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    size_ += static_cast<std::size_t>(n);
  }
}

bool WriteStdout(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    return false;
  }
  return std::fflush(stdout) == 0;
}

namespace {

// The longest character of the book's encoding.
constexpr std::size_t kLongestChar = 4;

}  // namespace

OutputForm OutputFormOf(const Invocation& invocation) {
  return {invocation.encoding, invocation.Has("--raw")};
}

OutputInPieces::OutputInPieces(OutputForm form) : form_(form) {}

void OutputInPieces::Put(std::string_view bytes) {
  if (!failed_ && !bytes.empty() &&
      std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    failed_ = true;
}

void OutputInPieces::Add(std::string_view gbk) {
  if (form_.raw && form_.encoding == Encoding::kGbk) {
    Put(gbk);
    return;
  }
  // Shown up to the last character that surely ends inside what is held, and not up to a CR,
  // which is escaped unless a LF follows it.
  held_.append(gbk);
  std::size_t pos = 0;
  std::size_t end = 0;
  while (pos + kLongestChar <= held_.size()) {
    pos += text::CharAt(held_, pos).length;
    if (held_[pos - 1] != '\r') end = pos;
  }
  Put(ToOutput(std::string_view(held_).substr(0, end), form_));
  held_.erase(0, end);
}

bool OutputInPieces::Finish() {
  if (!held_.empty()) Put(ToOutput(held_, form_));
  held_.clear();
  return std::fflush(stdout) == 0 && !failed_;
}

std::string ToOutput(std::string_view gbk, OutputForm form) {
  if (form.encoding == Encoding::kGbk) {
    return form.raw ? std::string(gbk) : EscapeControls(gbk, false);
  }
  std::string utf8 = text::Utf8FromBytes(gbk);
  return form.raw ? utf8 : EscapeControls(utf8, true);
}

std::string ToOutput(std::string_view gbk, Encoding encoding) {
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  return ToOutput(gbk, OutputForm{encoding, !terminal});
}

bool WriteUtf8Parts(const std::vector<std::string>& parts) {
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  if (terminal) {
    std::string whole;
    for (const std::string& part : parts) whole += part;
    return WriteStdout(EscapeControls(whole, true));
  }
  for (const std::string& part : parts) {
    if (!part.empty() && std::fwrite(part.data(), 1, part.size(), stdout) != part.size()) {
      return false;
    }
  }
  return std::fflush(stdout) == 0;
}

bool FromInput(std::string_view text, Encoding encoding, std::string& gbk) {
  if (encoding == Encoding::kGbk) {
    gbk.assign(text);
    return true;
  }
  if (!text::IsValidUtf8(text)) return false;
  gbk = text::BytesFromUtf8(text);
  return true;
}

}  // namespace vev::cli
