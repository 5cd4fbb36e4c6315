#pragma once

#include <string>
#include <string_view>

#include "engine/book.h"
#include "engine/book_shelf.h"
#include "engine/presenter_state.h"
#include "engine/window_port.h"

namespace vev::engine {

// What every presenter shows the same way.

// The status text, given in UTF-8.
void ShowStatus(WindowPort& port, std::string_view utf8_text);
// An error box naming the file at path.
void ShowFileError(WindowPort& port, const char* utf8_what, const std::string& path);
// The key's check value and the one the book stores, in colour.
void ShowKeyFingerprints(WindowPort& port, const Book& book, FingerprintColour colour);
void ShowBookList(WindowPort& port, const BookShelf& shelf);
// While a backup is viewed nothing may change: the status says so (true).
bool RefusedInBackupView(WindowPort& port, const PresenterState& state);

}  // namespace vev::engine
