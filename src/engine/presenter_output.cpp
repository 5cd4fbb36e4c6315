/*
 * Turns results into what the window shows. Fixed texts are kept in UTF-8 and go through
 * BytesFromUtf8 first; names and check values are joined on only after that.
 */
#include "engine/presenter_output.h"

#include "engine/book_fields.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "text/gb_codec.h"

namespace vev::engine {

void ShowStatus(WindowPort& port, std::string_view utf8_text) {
  port.SetStatusText(text::BytesFromUtf8(utf8_text));
}

void ShowFileError(WindowPort& port, const char* utf8_what, const std::string& path) {
  port.ShowError(text::BytesFromUtf8(utf8_what) + NameFromFileName(path));
}

// A strong book shows its key check, a classic one the key's fingerprint; both say which kind.
void ShowKeyFingerprints(WindowPort& port, const Book& book, FingerprintColour colour) {
  const bool strong = KindOf(book) == BookKind::kStrong;
  const std::string kind = text::BytesFromUtf8(strong ? texts::kStrongKind : texts::kClassicKind);
  // The first text comes from the key in force, the second from the KEYHASH tag in the book's
  // header, so a mismatch can be read off the window.
  port.ShowFingerprints(
      text::BytesFromUtf8(strong ? texts::kKeyCheck : texts::kKeyFingerprint) + KeyCheckOf(book) +
          kind,
      text::BytesFromUtf8(texts::kBookFingerprint) + HeaderTag(book, "KEYHASH") + kind, colour);
}

void ShowBookList(WindowPort& port, const BookShelf& shelf) {
  port.ShowBookList(shelf.Names(), shelf.ChosenRow());
}

// Callers leave at once on true and need no status text of their own.
bool RefusedInBackupView(WindowPort& port, const PresenterState& state) {
  if (!state.ViewingBackup()) return false;
  ShowStatus(port, texts::kBackupReadOnly);
  return true;
}

}  // namespace vev::engine
