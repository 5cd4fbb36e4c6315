#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "text/gb_codec.h"

namespace vev::app {

// Every text between a widget or the clipboard and the engine passes through these two, so a
// book's bytes survive a round trip through Qt unchanged.
inline QString QStringFromBytes(std::string_view bytes) {
  return QString::fromStdString(text::Utf8FromBytes(bytes));
}

inline std::string BytesFromQString(const QString& s) {
  return text::BytesFromUtf8(s.toStdString());
}

}  // namespace vev::app
