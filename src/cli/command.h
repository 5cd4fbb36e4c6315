#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vev::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,
  kExitWrongPassword = 2,
  kExitUsage = 2,  // a command line that cannot be run, as other tools say it
};

enum class Encoding { kUtf8, kGbk };

// What the command line gave one command after its name.
struct Invocation {
  std::vector<std::string> args;
  bool password_stdin = false;
  std::string password_command;  // --password-command, or VEV_PASSWORD_COMMAND
  Encoding encoding = Encoding::kUtf8;
  bool encoding_given = false;
  std::vector<std::string> flags;  // the "--name" switches the command's usage line offers
  std::string from = "auto";       // --from: encoding of imported files
  double wait_seconds = 30;        // --wait: how long to wait for another writer of the book
  bool allow_costly_key = false;   // --allow-costly-key: open books whose key costs far more

  std::vector<std::pair<std::string, std::string>> values;  // "--name VALUE" options offered

  // The value of an option given as "--name VALUE" or "--name=VALUE" (the last one given).
  const std::string* Value(std::string_view name) const {
    const std::string* found = nullptr;
    for (const auto& [given, value] : values) {
      if (given == name) found = &value;
    }
    return found;
  }

  bool Has(std::string_view flag) const {
    for (const std::string& given : flags) {
      if (given == flag) return true;
    }
    return false;
  }
};

// The lines of "vev NAME --help" for the ways a password comes in.
#define VEV_PASSWORD_OPTIONS                                                               \
  "  --password-stdin     read the password as the first line of standard input\n"         \
  "  --password-command CMD\n"                                                             \
  "                       take the password from the first line CMD prints (run without\n" \
  "                       a shell; also from the variable VEV_PASSWORD_COMMAND)\n"

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

struct Command {
  std::string_view name;
  std::string_view usage;    // what follows "vev NAME" in the usage line
  std::string_view summary;  // one line for the command list
  std::string_view details;  // the rest of "vev NAME --help"
  std::size_t min_args;
  std::size_t max_args;
  bool takes_password;
  bool takes_encoding;
  int (*run)(const Invocation&);
  bool takes_from = false;
};

// One table per command group.
std::span<const Command> KeyCommands();
std::span<const Command> TextCommands();
std::span<const Command> BookCommands();
std::span<const Command> RecordCommands();
std::span<const Command> EditCommands();
std::span<const Command> ExportCommands();
std::span<const Command> GrepCommands();
std::span<const Command> MergeCommands();

}  // namespace vev::cli
