#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vev::app {

struct PasswordChange {
  QString current;
  QString fresh;
};

// Whether a password typed as the current one is the open book's.
using CurrentCheck = std::function<bool(const QString& password)>;

// Asks for the current password and the new one twice; nothing when cancelled. Stays open, saying
// why, while current_ok (when given) refuses the current password or the two new ones differ.
[[nodiscard]] std::optional<PasswordChange> AskPasswordChange(QWidget* owner,
                                                              const CurrentCheck& current_ok);

// Asks for a new, non-empty password twice, under note; nothing when cancelled.
[[nodiscard]] std::optional<QString> AskNewPassword(QWidget* owner, const QString& title,
                                                    const QString& note);

}  // namespace vev::app
