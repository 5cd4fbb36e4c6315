#pragma once

#include <QString>

namespace vev::app {

// A text the engine shows (a status text, a question, the start of an error or of a fingerprint
// line), in the window's language. The engine speaks Chinese only; the window translates at the
// point it shows a text, through the one table in engine_texts.cpp. A text the table does not
// know is shown as it came; a text of several lines is translated line by line.
[[nodiscard]] QString TranslateEngineText(const QString& text);

}  // namespace vev::app
