#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/book_report.h"
#include "cli/command.h"
#include "cli/password.h"
#include "engine/book.h"
#include "engine/book_store.h"
#include "engine/result.h"
#include "text/encoding_guess.h"

namespace vev::cli {

// What the book commands share: opening a book with the command line's password, holding its
// lock, and turning the engine's outcomes into messages and exit codes.

// The engine on a port without a window: one per command.
struct Session {
  engine::Book book;
  engine::BookStore store;
};

// Opens the book with the command line's choices; a book refused for its costly key is told
// about with the cost.
// identify: the book may be written later (see BookReadRequest).
engine::Result Load(Session& session, const Invocation& invocation, const std::string& path,
                    bool identify = true);

int ReadPassword(PasswordReader& reader, std::string_view prompt, std::string& password);

// kLook: the command only reads the book; kUpdate: it reads, changes and saves it as one step;
// kUpdateLater: it reads the book now, without the lock, and saves it later (after a long wait)
// only over the version it read.
enum class Access { kLook, kUpdate, kUpdateLater };

// Holds the book's lock from now until the command ends, so that other writers wait and then
// read what this one saved; it is taken only after every question, so that a prompt never
// holds it.
int HoldLock(const Invocation& invocation, Session& session);

// Reads the password and opens the book; kExitOk only when the password verifies. To update the
// book, its lock is held from before it is read. after_password, when given, runs between the
// password and the lock (reading standard input, which must never hold the lock).
int OpenVerified(const Invocation& invocation, Session& session, Access access = Access::kLook,
                 const std::function<int()>& after_password = {});

text::EncodingChoice ImportEncoding(const Invocation& invocation);
bool HasFlag(const Invocation& invocation, std::string_view flag);
// How an imported file was read, or tried for one refused.
struct EncodingRead {
  text::TextEncoding encoding = text::TextEncoding::kAscii;
  std::optional<text::TextEncoding> rival;  // another encoding the guess was in doubt about
  std::size_t bad_offset = 0;  // where the first byte lies that it has no character for
};
// One line on standard error saying how an imported file was read, unless it was plain ASCII,
// and which other encoding it may be in when the guess is in doubt; `quiet` keeps only the
// doubtful ones.
void SayEncodingRead(const std::string& file, const EncodingRead& read, bool quiet);
// The failure for a file refused for a byte at `offset` that `encoding` has no character for.
int RefuseUndecodable(const std::string& file, text::TextEncoding encoding, std::size_t offset);

// The text for a record from file, or from standard input for "-", as book bytes with CR LF
// line breaks, read the way add reads files (--from; the encoding read told unless --quiet).
int ReadRecordText(const Invocation& invocation, const std::string& file, std::string& body);
// Text the user gave (a title, an information line) as book bytes, in --encoding.
int FromUser(const Invocation& invocation, std::string_view what, const std::string& given,
             std::string& gbk);

// "N" counted from 1 as list prints it, as a record index.
int ParseRecordNumber(const std::string& text, std::size_t count, std::size_t& index);
// Opens the book and turns the record number of the second argument into an index.
int OpenRecord(const Invocation& invocation, Session& session, std::size_t& index,
               Access access = Access::kLook);

// Writes to standard output: kExitOk, or the failure told.
int Write(std::string_view bytes);

}  // namespace vev::cli
