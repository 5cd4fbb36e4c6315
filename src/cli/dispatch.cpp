/*
 * Turns the program's arguments into one command call. Dispatch answers help and version requests
 * itself and otherwise looks the first argument up in the command groups. RunCommand then sorts
 * the rest into an Invocation, checks the argument count and calls the command's run function,
 * whose return value becomes the exit status. A command's usage text is more than help: the parser
 * searches it to decide which switches and valued options to accept, so rewording it can change
 * what the command takes.
 */
#include "cli/dispatch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "cli/terminal_io.h"

#ifndef VEV_VERSION
#define VEV_VERSION "unknown"
#endif

namespace vev::cli {
namespace {

// The order here is the order of the groups in the main help, and also the search order of
// FindCommand, where the first matching name wins.
constexpr std::span<const Command> (*kGroups[])() = {KeyCommands,    TextCommands, BookCommands,
                                                     RecordCommands, EditCommands, ExportCommands,
                                                     GrepCommands,   MergeCommands};

const Command* FindCommand(std::string_view name) {
  for (auto group : kGroups) {
    for (const Command& command : group()) {
      // The pointer refers to the entry in the group's table, not to the temporary span, so the
      // tables must outlive the call.
      if (command.name == name) return &command;
    }
  }
  return nullptr;
}

bool Print(std::string_view text) {
  return WriteStdout(text);
}

std::string UsageLine(const Command& command) {
  std::string line = "usage: vev ";
  line += command.name;
  if (!command.usage.empty()) {
    line += ' ';
    line += command.usage;
  }
  return line + "\n";
}

int PrintMainHelp() {
  std::string text =
      "usage: vev COMMAND [OPTIONS] [ARGS]\n"
      "       vev --help | vev COMMAND --help | vev --version\n"
      "\n"
      "Works with password-protected books (.vev) and cleans up and converts Chinese text.\n"
      "Passwords are never taken from the command line: they are typed at the terminal, read\n"
      "from standard input (--password-stdin) or printed by a command (--password-command CMD\n"
      "or the variable VEV_PASSWORD_COMMAND). A strong book whose header asks for a\n"
      "key that costs more than four times this program's own to derive is not opened unless\n"
      "the command is given --allow-costly-key.\n"
      "\n"
      "Commands:\n";
  for (auto group : kGroups) {
    for (const Command& command : group()) {
      std::string name(command.name);
      // Pads the name so the summaries line up; a name longer than 13 characters would be cut.
      name.resize(13, ' ');
      text += "  " + name + std::string(command.summary) + "\n";
    }
  }
  text +=
      "\n"
      "Exit status: 0 on success, 2 for a wrong password or a wrong command line, 1 for any\n"
      "other failure.\n";
  return Print(text) ? kExitOk : Fail("could not write to standard output");
}

int PrintCommandHelp(const Command& command) {
  std::string text = UsageLine(command) + "\n" + std::string(command.details);
  return Print(text) ? kExitOk : Fail("could not write to standard output");
}

int UsageError(const Command& command, std::string_view message) {
  std::string text(message);
  text += "\n";
  text += UsageLine(command);
  text += "(see vev ";
  text += command.name;
  text += " --help)";
  return Fail(text, kExitUsage);
}

// A switch the command takes: its usage line shows it as "[--name]", or with another spelling
// as "[-n|--name]".
bool OffersFlag(const Command& command, std::string_view arg) {
  // The delimiters keep a part of a name from matching: with "[--force]" in the usage line,
  // --force is found but --for is not. The three patterns cover a switch alone, first in a group
  // and last in a group; one in the middle, between two bars, is not recognised.
  const std::string name(arg);
  for (const std::string& shown : {"[" + name + "]", "[" + name + "|", "|" + name + "]"}) {
    if (command.usage.find(shown) != std::string_view::npos) return true;
  }
  return false;
}

[[nodiscard]] bool ParseEncoding(std::string_view value, Invocation& invocation) {
  if (value == "utf8" || value == "utf-8") {
    invocation.encoding = Encoding::kUtf8;
  } else if (value == "gbk") {
    invocation.encoding = Encoding::kGbk;
  } else {
    return false;
  }
  // Lets a command tell an explicit --encoding utf8 from the default, which has the same encoding
  // value.
  invocation.encoding_given = true;
  return true;
}

// An option the command takes with a value: its usage line shows it as "[--name VALUE]".
bool OffersValue(const Command& command, std::string_view name) {
  // The trailing space separates valued options from switches: "[--format md|html|txt]" matches
  // --format, while "[--crlf]" does not match --crlf.
  return command.usage.find("[" + std::string(name) + " ") != std::string_view::npos;
}

// The option's name in "--name" or "--name=VALUE".
std::string_view OptionName(std::string_view arg) {
  return arg.substr(0, arg.find('='));
}

// Seconds as "--wait 2.5" gives them: not negative, and at most a day.
[[nodiscard]] bool ParseSeconds(std::string_view value, double& seconds) {
  // from_chars accepts no leading blank or plus sign, and end must reach the last character, so
  // 2.5 passes and 2.5s fails. It can also read inf and nan, which the isfinite test turns away.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  return !value.empty() && error == std::errc() && end == value.data() + value.size() &&
         std::isfinite(seconds) && seconds >= 0 && seconds <= 86400;
}

// Goes through the arguments once, left to right, and stops at the first error or at --help.
// Options with their own Invocation field are tested before the ones found through the usage text;
// otherwise --encoding, which usage lines also show with a value, would land in values and leave
// the encoding field at its default.
int RunCommand(const Command& command, std::span<char* const> args) {
  Invocation invocation;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" counts as an argument, and after "--" so does everything else, a second "--"
    // included. Without "--", an argument such as -5 is treated as an option.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      invocation.args.emplace_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      return PrintCommandHelp(command);
    } else if (arg == "--password-stdin" && command.takes_password) {
      invocation.password_stdin = true;
    } else if (OptionName(arg) == "--password-command" && command.takes_password) {
      if (arg == "--password-command") {
        if (i + 1 == args.size()) return UsageError(command, "--password-command needs a value");
        // The next argument is taken as it stands, even when it begins with a dash.
        invocation.password_command = args[++i];
      } else {
        invocation.password_command = arg.substr(std::string_view("--password-command=").size());
      }
      // An empty command is refused here so that, after the loop, an empty password_command can
      // only mean that the option was not given.
      if (invocation.password_command.empty()) {
        return UsageError(command, "--password-command needs a command");
      }
    } else if (arg == "--allow-costly-key" && command.takes_password) {
      invocation.allow_costly_key = true;
    } else if ((arg == "--encoding" || arg.starts_with("--encoding=")) && command.takes_encoding) {
      std::string_view value;
      if (arg == "--encoding") {
        if (i + 1 == args.size()) return UsageError(command, "--encoding needs a value");
        value = args[++i];
      } else {
        value = arg.substr(std::string_view("--encoding=").size());
      }
      if (!ParseEncoding(value, invocation)) {
        return UsageError(command, "unknown encoding '" + std::string(value) + "' (utf8 or gbk)");
      }
    } else if ((arg == "--from" || arg.starts_with("--from=")) && command.takes_from) {
      if (arg == "--from") {
        if (i + 1 == args.size()) return UsageError(command, "--from needs a value");
        invocation.from = args[++i];
      } else {
        invocation.from = arg.substr(std::string_view("--from=").size());
      }
      // Brings the hyphenated spellings to the one form in kFroms, so a command sees just those
      // six values. The comparison is case-sensitive: UTF-8 in capitals is refused.
      if (invocation.from == "utf-8") invocation.from = "utf8";
      if (invocation.from == "big-5") invocation.from = "big5";
      if (invocation.from == "utf-16le") invocation.from = "utf16le";
      if (invocation.from == "utf-16be") invocation.from = "utf16be";
      constexpr std::string_view kFroms[] = {"auto", "utf8", "gbk", "big5", "utf16le", "utf16be"};
      if (std::find(std::begin(kFroms), std::end(kFroms), invocation.from) == std::end(kFroms)) {
        return UsageError(command, "unknown encoding '" + invocation.from +
                                       "' (auto, utf8, gbk, big5, utf16le or utf16be)");
      }
    } else if ((arg == "--wait" || arg.starts_with("--wait=")) &&
               command.usage.find("[--wait SECONDS]") != std::string_view::npos) {
      std::string_view value;
      if (arg == "--wait") {
        if (i + 1 == args.size()) return UsageError(command, "--wait needs a value");
        value = args[++i];
      } else {
        value = arg.substr(std::string_view("--wait=").size());
      }
      if (!ParseSeconds(value, invocation.wait_seconds)) {
        return UsageError(command,
                          "--wait takes seconds from 0 to 86400, not '" + std::string(value) + "'");
      }
    } else if (OffersValue(command, OptionName(arg))) {
      const std::string name(OptionName(arg));
      // Equal sizes mean the argument had no '=', so the value is the next argument. Otherwise it
      // follows the first '=', and later ones belong to it: --name=a=b gives a=b.
      if (name.size() == arg.size()) {
        if (i + 1 == args.size()) return UsageError(command, name + " needs a value");
        invocation.values.emplace_back(name, args[++i]);
      } else {
        invocation.values.emplace_back(name, arg.substr(name.size() + 1));
      }
    } else if (OffersFlag(command, arg)) {
      invocation.flags.emplace_back(arg);
    } else {
      return UsageError(command, "unknown option '" + std::string(arg) + "'");
    }
  }
  // The environment is only a fallback: either password option on the command line keeps it from
  // being read, and an empty variable counts as unset.
  if (command.takes_password && !invocation.password_stdin && invocation.password_command.empty()) {
    if (const char* from_env = std::getenv("VEV_PASSWORD_COMMAND"); from_env && *from_env) {
      invocation.password_command = from_env;
    }
  }
  std::size_t count = invocation.args.size();
  // Commands index args without checking its size, so these limits must hold before run is called.
  if (count < command.min_args) return UsageError(command, "too few arguments");
  if (command.max_args != kAnyNumber && count > command.max_args) {
    return UsageError(command, "too many arguments");
  }
  return command.run(invocation);
}

}  // namespace

int Dispatch(std::span<char* const> args) {
  if (args.empty()) {
    return Fail("no command given\nusage: vev COMMAND [OPTIONS] [ARGS] (see vev --help)",
                kExitUsage);
  }
  std::string_view first = args[0];
  if (first == "--help" || first == "-h") return PrintMainHelp();
  if (first == "--version") {
    return Print("vev " VEV_VERSION "\n") ? kExitOk : Fail("could not write to standard output");
  }
  if (first == "help") {
    if (args.size() == 1) return PrintMainHelp();
    const Command* command = FindCommand(args[1]);
    if (!command) {
      return Fail("unknown command '" + std::string(args[1]) + "' (see vev --help)", kExitUsage);
    }
    return PrintCommandHelp(*command);
  }
  const Command* command = FindCommand(first);
  if (!command) {
    return Fail("unknown command '" + std::string(first) + "' (see vev --help)", kExitUsage);
  }
  return RunCommand(*command, args.subspan(1));
}

}  // namespace vev::cli
