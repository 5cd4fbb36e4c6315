#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_identity.h"
#include "format/line_list.h"

// A recovery file holds what turns one version of the book's file into the book with its unsaved
// changes: the lines that changed, sealed as in the book so that nothing is plain, and for the
// others where they lie in that version. Its first line names the version by its size and the
// hash of its bytes; it applies to that version only, whatever the files' times say.
namespace vev::engine {

// The version of the book's file that a recovery file is made from, and its lines.
struct RecoveryBase {
  FileIdentity file;
  const format::Lines& lines;
};

// Hands the bytes of the recovery file that turns base into lines to write, piece by piece;
// false as soon as write does. Without a base every line is written whole, and the file applies
// to no version.
[[nodiscard]] bool EncodeRecovery(const std::optional<RecoveryBase>& base,
                                  const format::Lines& lines,
                                  const std::function<bool(std::string_view)>& write);

enum class RecoveryFit {
  kApplied,       // out holds the book with the changes
  kOtherVersion,  // made from another version of the file (or from none known)
  kDamaged,       // not a recovery file, or not whole
};
// The lines of a recovery file applied to base, the lines of the file identified as file (its
// version just read). Reads only what recovery says within base's bounds, so a damaged or
// planted file costs no more than its own size and base's.
[[nodiscard]] RecoveryFit ApplyRecovery(const format::Lines& recovery,
                                        const std::optional<FileIdentity>& file,
                                        const format::Lines& base, format::Lines& out);

// Writes the recovery file at path, readable by its owner only, under a temporary name renamed
// over it; whatever is at path (a link included) is replaced, never written through.
[[nodiscard]] bool WriteRecoveryFile(const std::string& path,
                                     const std::optional<RecoveryBase>& base,
                                     const format::Lines& lines);

}  // namespace vev::engine
