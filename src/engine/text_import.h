#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/book_cipher.h"
#include "text/encoding_guess.h"
#include "text/file_decoding.h"

namespace vev::engine {

// What importing text files needs, taken on the engine's thread (TransferPresenter::BeginImport).
struct TextImportRequest {
  std::vector<std::string> paths;
  text::EncodingChoice encoding = text::EncodingChoice::kAuto;
  std::shared_ptr<const BookCipher> cipher;
  std::size_t first_index = 0;  // the record the first file becomes
};

// One text file made into a record, ready to be appended, or a file skipped and why.
struct ImportedRecord {
  std::string path;
  bool read = false;            // false: the file could not be read, and is skipped
  bool folder = false;          // not read because it is a folder: folders are not imported
  std::string title;            // GBK
  std::string body;             // the text, sealed for its record
  std::uint64_t text_hash = 0;  // TextHash of the text
  text::TextEncoding encoding = text::TextEncoding::kAscii;  // read as, or tried as
  // Not kNone: the file is no text in that encoding, and nothing of it was taken.
  text::DecodeProblem problem = text::DecodeProblem::kNone;
  std::size_t problem_offset = 0;           // where in the file the first offending byte lies
  std::optional<text::TextEncoding> rival;  // another encoding the guess was in doubt about

  bool Skipped() const { return !read || problem != text::DecodeProblem::kNone; }
};

struct TextImports {
  std::shared_ptr<const BookCipher> cipher;
  std::size_t first_index = 0;
  std::vector<ImportedRecord> records;
};

// Told how far the work has come; answers false to stop it.
using ImportProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Reads each file of the request in turn (regular files only), decodes it in the encoding chosen
// or guessed and enciphers it; a file that cannot be read or decoded is skipped, and the files
// after it are read all the same. The records that are not skipped are sealed for the places
// they take one after another from first_index. Touches no engine state, so it may run on a
// worker; nothing when progress asked to stop.
std::optional<TextImports> ReadTextImports(const TextImportRequest& request,
                                           const ImportProgress& progress = {});

}  // namespace vev::engine
