/*
 * Splits a command string into words in one left-to-right pass. A character ends the current word,
 * opens a quoted run, escapes the one after it, is refused as shell syntax, or joins the word.
 * After a failure words may still hold those finished before the error, so the return value
 * decides whether they count.
 */
#include "cli/command_words.h"

namespace vev::cli {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// Characters that mean something to a shell outside quotes.
bool IsShellSyntax(char c) {
  return std::string_view("|&;<>()$`*?[").find(c) != std::string_view::npos;
}

}  // namespace

bool SplitCommandWords(std::string_view command, std::vector<std::string>& words,
                       std::string& error) {
  words.clear();
  std::string word;
  // Tells an empty quoted word from no word: '' sets this while word stays empty, so "a '' b"
  // gives three words.
  bool in_word = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (IsBlank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      const std::size_t end = command.find('\'', i + 1);
      if (end == std::string_view::npos) {
        error = "a quote (') is not closed";
        return false;
      }
      word.append(command.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        // Before other characters the backslash itself is kept: inside double quotes \n stays two
        // characters, while \$ becomes a plain dollar sign.
        if (command[i] == '\\' && i + 1 < command.size() &&
            std::string_view("\"\\$`").find(command[i + 1]) != std::string_view::npos) {
          ++i;
        } else if (command[i] == '$' || command[i] == '`') {
          error = "variables and command substitution need a shell (give sh -c '...')";
          return false;
        }
        word += command[i];
      }
      if (i == command.size()) {
        error = "a quote (\") is not closed";
        return false;
      }
    } else if (c == '\\') {
      if (i + 1 == command.size()) {
        error = "the command ends with a backslash";
        return false;
      }
      word += command[++i];
    } else if (IsShellSyntax(c) || ((c == '#' || c == '~') && word.empty())) {
      // A # or ~ is refused only while word is empty, so notes~ passes and ~/notes does not.
      error = std::string("'") + c +
              "' needs a shell, and none runs the command (give sh -c '...' for pipes, "
              "variables or globs)";
      return false;
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  if (words.empty()) error = "the command is empty";
  return !words.empty();
}

}  // namespace vev::cli
