#pragma once

namespace vev::engine {

// Outcome of the operations that a user's files or input can make fail.
enum class Result {
  kOk,
  kLocked,       // the book was read, but the key in force does not match its KEYHASH
  kNoBook,       // no verified book is open
  kNoRecord,     // no such record, or none selected
  kReadFailed,   // a file is missing or could not be read
  kWriteFailed,  // a file could not be written; whatever it held before is intact
  kExists,       // a book of that name already exists
  kBadName,      // a book name that would leave the book folder or that no file can carry
  kCancelled,    // the user cancelled a dialog
  kBusy,         // refused: another operation on the book is still running
  kDamaged,      // the book's file was changed by something else or cut short: nothing is shown
  kWrongKind,    // the book is already of the kind asked for
  kChanged,      // the book's file changed on disk since it was read; nothing was written
  kRefused,      // refused to replace a book (or, without force, any existing file)
  kCostlyKey,    // not opened: the book's header asks for a far costlier key (AllowCostlyKey)
  kNotText,      // an imported file holds NUL bytes; nothing of it was taken
  kBadBytes,     // an imported file holds bytes its encoding has no character for
};

enum class BookState { kNoBook, kLocked, kReady };

}  // namespace vev::engine
