#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace vev::app {

struct PasswordChange {
  QString current;
  QString fresh;
};

// Asks for the current password and the new one twice; nothing when cancelled. Stays open until
// the two new ones agree.
[[nodiscard]] std::optional<PasswordChange> AskPasswordChange(QWidget* owner);

}  // namespace vev::app
