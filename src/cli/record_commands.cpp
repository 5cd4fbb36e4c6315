// vev rm, mv, set and put: records changed in place, under the book's lock.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cli/book_session.h"
#include "cli/command.h"
#include "cli/terminal_io.h"
#include "crypto/secure_bytes.h"
#include "engine/book_cipher.h"
#include "engine/book_fields.h"
#include "format/field_names.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::cli {
namespace {

using engine::Result;

// Writes the book back to the path in the first argument and turns the result into the exit code.
// A handler that returns before this call has not asked the store to write anything.
int Save(Session& session, const Invocation& invocation) {
  const std::string& path = invocation.args[0];
  return ReportSave(session.store, session.store.Write(session.book, path), path);
}

int RunRm(const Invocation& invocation) {
  Session session;
  if (int code = OpenVerified(invocation, session, Access::kUpdate); code != kExitOk) return code;
  // A set drops repeats, so rm BOOK 3 3 deletes one record, and it keeps the places sorted for the
  // deleting loop.
  std::set<std::size_t> doomed;  // every number checked before any record goes
  for (std::size_t i = 1; i < invocation.args.size(); ++i) {
    std::size_t index = 0;
    if (int code = ParseRecordNumber(invocation.args[i], session.book.RecordCount(), index);
        code != kExitOk) {
      return code;
    }
    doomed.insert(index);
  }
  // Highest first, since deleting a record moves the later ones down by one: for places 2 and 5,
  // deleting 2 first would leave the other record at 4.
  for (auto index = doomed.rbegin(); index != doomed.rend(); ++index) session.book.Delete(*index);
  return Save(session, invocation);
}

// Moves the record by swapping neighbours, so that the records between keep their order; one
// direct swap of the two places would carry the target's record to the far end.
int RunMv(const Invocation& invocation) {
  Session session;
  std::size_t from = 0;
  if (int code = OpenRecord(invocation, session, from, Access::kUpdate); code != kExitOk) {
    return code;
  }
  std::size_t to = 0;
  if (int code = ParseRecordNumber(invocation.args[2], session.book.RecordCount(), to);
      code != kExitOk) {
    return code;
  }
  // The record is already in its place, so the book is not written.
  if (from == to) return kExitOk;
  // Only one of the two loops has work. From 1 to 4 the swaps are 1-2, 2-3, 3-4; from 4 to 1 they
  // are 4-3, 3-2, 2-1. In the second, i stays above to, so i - 1 cannot wrap below zero.
  for (std::size_t i = from; i < to; ++i) session.book.Swap(i, i + 1);
  for (std::size_t i = from; i > to; --i) session.book.Swap(i, i - 1);
  return Save(session, invocation);
}

// Checks the options and converts the given text before the book is opened, so bad input fails
// early. A null pointer means that the option was not given; an empty value is a value and is set.
int RunSet(const Invocation& invocation) {
  const std::string* title = invocation.Value("--title");
  const std::string* info = invocation.Value("--info");
  const std::string* wrap = invocation.Value("--wrap");
  if (!title && !info && !wrap) return Fail("nothing to set (give --title, --info or --wrap)");
  if (wrap && *wrap != "on" && *wrap != "off") {
    return Fail("--wrap takes on or off, not '" + *wrap + "'");
  }
  std::string new_title;
  std::string new_info;
  if (title) {
    if (int code = FromUser(invocation, "the title", *title, new_title); code != kExitOk) {
      return code;
    }
  }
  if (info) {
    if (int code = FromUser(invocation, "the information", *info, new_info); code != kExitOk) {
      return code;
    }
  }
  Session session;
  std::size_t index = 0;
  if (int code = OpenRecord(invocation, session, index, Access::kUpdate); code != kExitOk) {
    return code;
  }
  engine::Book& book = session.book;
  if (title) book.SetTitle(index, std::move(new_title));
  if (info || wrap) {
    // Copied after SetTitle, so that a title kept in the header is already in the copy that
    // SetHeader puts back; an earlier copy could bring the old title back.
    std::string header(HeaderOf(book, index));
    if (info) {
      format::SetStoredInfo(header, SealFor(book, new_info, index, engine::FieldKind::kInfo));
    }
    if (wrap) {
      format::SetWordWrap(header, *wrap == "on");
    }
    book.SetHeader(index, std::move(header));
  }
  crypto::Wipe(new_info);
  return Save(session, invocation);
}

int RunPut(const Invocation& given) {
  // No FILE is standard input, written out so that a password command does not read it.
  Invocation invocation = given;
  if (invocation.args.size() == 2) invocation.args.push_back("-");
  // Bound after the push_back, which may move the strings of args and leave an earlier reference
  // dangling.
  const std::string& file = invocation.args[2];
  std::string text;
  // Handed to OpenVerified instead of being called here, so that the text can be read before the
  // book is locked; a slow standard input then does not hold up other programs.
  auto read_text = [&] { return ReadRecordText(invocation, file, text); };
  Session session;
  if (int code = OpenVerified(invocation, session, Access::kUpdate, read_text); code != kExitOk) {
    return code;
  }
  std::size_t index = 0;
  if (int code = ParseRecordNumber(invocation.args[1], session.book.RecordCount(), index);
      code != kExitOk) {
    return code;
  }
  // A record whose body is a book is refused, since SetText would put plain text in its place.
  // Returning here skips Save.
  if (!engine::BodyIsText(HeaderOf(session.book, index))) {
    return Fail("record " + invocation.args[1] + " holds a book, not a text; nothing was changed");
  }
  session.book.SetText(index, text);
  crypto::Wipe(text);
  return Save(session, invocation);
}

// The two numbers after each help text match the positional arguments in the usage line, BOOK
// included: 2 to 3 for put. The run functions index args without checking its size, so they depend
// on at least the lower number being present; change the two together.
constexpr Command kCommands[] = {
    {"rm", "BOOK N... [--password-stdin|--password-command CMD] [--wait SECONDS]", "delete records",
     "Deletes the records numbered N (as list prints them) and saves the book. Every number\n"
     "is checked before anything changes: one that names no record changes "
     "nothing.\n\n" VEV_PASSWORD_OPTIONS
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     2, kAnyNumber, true, false, RunRm},
    {"mv", "BOOK N M [--password-stdin|--password-command CMD] [--wait SECONDS]",
     "move record N to place M",
     "Moves record N so that it becomes record M; the records between move up or down by "
     "one.\n\n" VEV_PASSWORD_OPTIONS
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     3, 3, true, false, RunMv},
    {"set",
     "BOOK N [--title T] [--info I] [--wrap on|off] [--password-stdin|--password-command CMD] "
     "[--encoding utf8|gbk] [--wait SECONDS]",
     "change the title, information or word wrap of record N",
     "Changes the fields of record N's header that are given and saves the book.\n\n"
     "  --title T            the record's title (one line)\n"
     "  --info I             the record's information line\n"
     "  --wrap on|off        whether the window wraps the record's long "
     "lines\n" VEV_PASSWORD_OPTIONS "  --encoding utf8|gbk  encoding of T and I (default utf8)\n"
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     2, 2, true, true, RunSet},
    {"put",
     "BOOK N [FILE|-] [--password-stdin|--password-command CMD] [--from ENCODING] [--quiet] "
     "[--wait SECONDS]",
     "replace the text of record N",
     "Replaces the text of record N with FILE, or with standard input when FILE is - or\n"
     "missing, read as add reads files, and saves the book. Standard input is read before\n"
     "the book is locked.\n\n" VEV_PASSWORD_OPTIONS
     "  --from ENCODING      auto, utf8, gbk, big5, utf16le or utf16be: the encoding of the\n"
     "                       text (default auto, as for add)\n"
     "  --quiet              say nothing about the encoding read unless it is in doubt\n"
     "  --wait SECONDS       how long to wait while another program writes the book\n"
     "                       (default 30)\n",
     2, 3, true, false, RunPut, true},
};

}  // namespace

// The span points at kCommands, which lives as long as the program, so a caller may keep it.
std::span<const Command> RecordCommands() {
  return kCommands;
}

}  // namespace vev::cli
