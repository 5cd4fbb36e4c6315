/*
 * Takes each file through reading, decoding and sealing, and gives back one record per path in the
 * order asked, skipped files included. Progress is asked before each step, and a refusal drops all
 * records made so far.
 */
#include "engine/text_import.h"

#include "engine/book_file.h"
#include "engine/record_identity.h"
#include "engine/text_rules.h"
#include "format/line_list.h"

namespace vev::engine {
namespace {

// Reading, decoding and enciphering: the steps of each file, for the progress shown.
constexpr std::uint64_t kStepsPerFile = 3;

}  // namespace

std::optional<TextImports> ReadTextImports(const TextImportRequest& request,
                                           const ImportProgress& progress) {
  const std::uint64_t total = request.paths.size() * kStepsPerFile;
  std::uint64_t done = 0;
  // Passes the steps finished before this one, so the first call reports 0; without a callback the
  // work always goes on.
  auto step = [&] { return !progress || progress(done++, total); };
  TextImports out{request.cipher, request.first_index, {}};
  std::size_t taken = 0;  // records not skipped so far
  for (const std::string& path : request.paths) {
    ImportedRecord record;
    record.path = path;
    if (!step()) return std::nullopt;
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
      record.folder = IsFolder(path);
      out.records.push_back(std::move(record));
      // One of the file's three steps is counted already; adding the other two keeps done in line
      // with total.
      done += kStepsPerFile - 1;
      continue;
    }
    record.read = true;
    if (!step()) return std::nullopt;
    ImportedFileText imported = ImportedText(*bytes, request.encoding);
    bytes.reset();
    record.encoding = imported.encoding;
    record.problem = imported.problem;
    record.problem_offset = imported.problem_offset;
    record.rival = imported.rival;
    if (record.problem != text::DecodeProblem::kNone) {
      out.records.push_back(std::move(record));
      ++done;
      continue;
    }
    const std::string body = format::JoinLines(format::SplitLines(imported.text));
    imported.text = std::string();
    if (!step()) return std::nullopt;
    // Only sealed records use up an index: from first_index 5, with the second of three files
    // unreadable, the others get 5 and 6.
    record.body = request.cipher->Seal(body, request.first_index + taken++, FieldKind::kBody);
    record.text_hash = TextHash(body);
    record.title = TrimLowBytes(NameFromFileName(FileStem(path)));
    out.records.push_back(std::move(record));
  }
  // The answer is ignored, as nothing is left to stop.
  if (progress) progress(total, total);
  return out;
}

}  // namespace vev::engine
