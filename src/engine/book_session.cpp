/*
 * Builds the engine of one window by handing each presenter the shared parts and the earlier
 * presenters it works with.
 */
#include "engine/book_session.h"

#include <utility>

namespace vev::engine {

// Members are built in the header's declaration order, not this list's, so each must stay declared
// after those it is handed.
BookSession::BookSession(WindowPort& port, std::string app_folder)
    : shelf(std::move(app_folder)),
      state(rekeyer),
      records(port, book, state),
      transfer(port, book, state, records),
      recovery(port, book, store, state, records),
      backups(port, book, state, records, recovery),
      merge(port, book, store, state, records),
      books(port, book, store, shelf, state, records, recovery, backups, merge),
      saving(port, book, store, shelf, state, records, recovery, backups, merge, books),
      keys(port, book, shelf, rekeyer, state, records, recovery, backups, saving) {}

}  // namespace vev::engine
