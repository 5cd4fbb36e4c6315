/*
 * Prints the fingerprint that belongs to a password, without opening a book. The password comes
 * from the shared PasswordReader, and a failed read ends the command before anything is printed.
 */
#include <string>

#include "cli/command.h"
#include "cli/password.h"
#include "cli/terminal_io.h"
#include "crypto/fast_hash.h"

namespace vev::cli {
namespace {

int RunFingerprint(const Invocation& invocation) {
  PasswordReader reader = PasswordReaderFor(invocation);
  std::string password;
  std::string error;
  if (!reader.Read("Password: ", password, error)) return Fail(error);
  // The hash is taken over the derived book key, not over the password itself, so a change to
  // DeriveBookKey would change every fingerprint.
  std::string line = crypto::FastHash16Hex(crypto::DeriveBookKey(password)) + "\n";
  if (!WriteStdout(line)) return Fail("could not write to standard output");
  return kExitOk;
}

constexpr Command kCommands[] = {
    {"fingerprint", "[--password-stdin|--password-command CMD]",
     "print the fingerprint of a password's book key",
     "Prints the 32 hexadecimal digits that a book made with this password keeps as its\n"
     "KEYHASH. The password is read from the terminal without echo.\n"
     "\n" VEV_PASSWORD_OPTIONS,
     0, 0, true, false, RunFingerprint},
};

}  // namespace

std::span<const Command> KeyCommands() {
  return kCommands;
}

}  // namespace vev::cli
