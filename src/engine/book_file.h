#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/line_list.h"

// The engine's only access to the file system.
namespace vev::engine {

// Reads the book file at path into lines: one buffer of the file's bytes, the lines views into
// it. False (lines empty) when it cannot be read.
[[nodiscard]] bool ReadBookLines(const std::string& path, format::Lines& lines);

// The whole file at path read straight into one buffer; its first size bytes are the file.
// progress, when given, hears bytes read so far and the size the file had when opened.
[[nodiscard]] bool ReadFileBuffer(
    const std::string& path, std::shared_ptr<format::LineBuffer>& buffer, std::size_t& size,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path);

// Both replace the file at path as a whole: written to a temporary file in the same folder,
// flushed to disk, then renamed over it with the old file's permissions. A read-only file is
// not replaced. On failure the old file is untouched and no temporary file stays behind.
[[nodiscard]] bool WriteBookLines(const std::string& path, const format::Lines& lines);
[[nodiscard]] bool WriteWholeFile(const std::string& path, std::string_view bytes);
// The same, but a new file is readable by its owner only: it holds secrets.
[[nodiscard]] bool WritePrivateFile(const std::string& path, std::string_view bytes);

enum class CreateOutcome { kCreated, kExists, kFailed };
// Creates a file that must not exist yet, holding bytes.
[[nodiscard]] CreateOutcome CreateNewFile(const std::string& path, std::string_view bytes);

// Names of the files of folder (not directories) that end in ".vev", sorted by name; empty when
// the folder is missing.
std::vector<std::string> ListBookFiles(const std::string& folder);

[[nodiscard]] bool RemoveFile(const std::string& path);

}  // namespace vev::engine
