#pragma once

#include <string>
#include <string_view>

namespace vev::cli {

// Book text (GBK bytes) as a JSON string in quotes: UTF-8, with quotes, backslashes and control
// characters escaped. A byte that is no character stays recoverable as the private-use
// character Utf8FromBytes reserves for it.
std::string JsonText(std::string_view gbk);
// A file name (bytes as the system gives them, read as UTF-8) as a JSON string; bytes that are
// not UTF-8 become U+FFFD.
std::string JsonName(std::string_view name);

}  // namespace vev::cli
