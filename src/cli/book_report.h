#pragma once

#include <string>

#include "engine/book_store.h"
#include "engine/result.h"

namespace vev::cli {

// The one place where the engine's outcomes become messages and exit codes.
int Report(engine::Result result, const std::string& path);
// A save that kept no backup of the version it replaced succeeds, but says so and why.
int ReportSave(const engine::BookStore& store, engine::Result saved, const std::string& path);

}  // namespace vev::cli
