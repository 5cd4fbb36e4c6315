#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

#include "text/gb_codec.h"

namespace vev::app {

// Every text between a widget or the clipboard and the engine passes through these two, so a
// book's bytes survive a round trip through Qt unchanged.
inline QString QStringFromBytes(std::string_view bytes) {
  return QString::fromStdString(text::Utf8FromBytes(bytes));
}

inline std::u16string_view Utf16Of(QStringView s) {
  return {s.utf16(), static_cast<std::size_t>(s.size())};
}

inline std::string BytesFromQString(QStringView s) {
  return text::BytesFromUtf16(Utf16Of(s));
}

}  // namespace vev::app
