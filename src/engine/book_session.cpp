#include "engine/book_session.h"

#include <utility>

namespace vev::engine {

BookSession::BookSession(WindowPort& port, std::string app_folder)
    : shelf(std::move(app_folder)), presenter(port, book, store, shelf, rekeyer) {}

}  // namespace vev::engine
