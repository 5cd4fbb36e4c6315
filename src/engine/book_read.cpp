#include "engine/book_read.h"

#include "engine/book_file.h"
#include "format/tag_fields.h"

namespace vev::engine {

BookRead ReadBook(const BookReadRequest& request, const ReadProgress& progress) {
  BookRead out;
  out.path = request.path;
  out.password_generation = request.password_generation;
  std::shared_ptr<format::LineBuffer> buffer;
  std::size_t size = 0;
  if (!ReadFileBuffer(request.path, buffer, size, progress)) return out;
  out.read = true;
  std::string_view bytes(buffer->data(), size);
  bytes = bytes.substr(0, bytes.find('\0'));
  const std::string_view header = format::FirstLine(bytes);
  OpenedCipher opened = CipherForBook(header, request.password.view());
  out.cipher = std::move(opened.cipher);
  out.verdict = opened.verdict;
  if (out.verdict != Verdict::kOk) {
    out.line_count = format::CountLines(bytes);
    if (!bytes.empty()) out.lines = format::Lines{header};
    return out;
  }
  out.lines = format::Lines::FromBuffer(std::move(buffer), size);
  out.line_count = out.lines.size();
  out.verdict = out.cipher->VerifyLines(out.lines);
  if (out.verdict != Verdict::kOk) return out;
  out.titles.reserve(out.lines.size() / 2);
  for (std::size_t i = 1; i < out.lines.size(); i += 2) {
    std::optional<std::string> title = out.cipher->Open(format::GetTagValue(out.lines[i], "CAP"),
                                                        out.titles.size(), FieldKind::kTitle);
    if (!title) {
      out.verdict = Verdict::kDamaged;
      out.titles.clear();
      return out;
    }
    out.titles.push_back(std::move(*title));
  }
  return out;
}

}  // namespace vev::engine
