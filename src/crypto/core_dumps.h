#pragma once

namespace vev::crypto {

// Keeps keys, passwords and deciphered texts out of core files and away from other processes of
// the same user (ptrace): the process becomes non-dumpable and its core size limit 0. False when
// the system refused either.
bool DisableCoreDumps();

}  // namespace vev::crypto
