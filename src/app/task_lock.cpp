/*
 * Blocks the conflicting controls during a task and puts them back afterwards. Lock notes the
 * enabled and read-only state of each control just before changing it, and Release writes those
 * notes back and empties the list. Locks do not nest: a second Lock is ignored, its keep_text
 * included, and one Release ends the lock.
 */
#include "app/task_lock.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "app/form_layout.h"
#include "app/main_menus.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"

namespace vev::app {
namespace {

// Widgets of other kinds count as not read-only, and SetReadOnly passes over them, so one Saved
// record fits lists, buttons, menus and text boxes alike.
bool IsReadOnly(const QWidget* w) {
  if (const auto* line = qobject_cast<const QLineEdit*>(w)) return line->isReadOnly();
  if (const auto* editor = qobject_cast<const QPlainTextEdit*>(w)) return editor->isReadOnly();
  return false;
}

void SetReadOnly(QWidget* w, bool on) {
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->setReadOnly(on);
  if (auto* editor = qobject_cast<QPlainTextEdit*>(w)) editor->setReadOnly(on);
}

}  // namespace

void TaskLock::Lock(const MainControls& c, const MainMenus& menus, bool keep_text) {
  if (locked_) return;
  locked_ = true;
  const QList<QWidget*> disabled = {c.list_book, c.list_cap,     c.panel_btn,
                                    c.btn_save,  menus.pop_list, menus.main_menu};
  for (QWidget* w : disabled) {
    if (w == nullptr) continue;
    saved_.push_back({w, w->isEnabled(), IsReadOnly(w)});
    w->setEnabled(false);
  }
  QList<QWidget*> read_only = {c.edit_key, c.edit_book_name};
  if (!keep_text) read_only << c.edit_cap << c.edit_info << c.memo_source;
  for (QWidget* w : read_only) {
    if (w == nullptr) continue;
    saved_.push_back({w, w->isEnabled(), IsReadOnly(w)});
    SetReadOnly(w, true);
  }
}

void TaskLock::Release() {
  if (!locked_) return;
  locked_ = false;
  for (const Saved& s : saved_) {
    // The QPointer turns null if the widget was destroyed while locked.
    if (s.widget == nullptr) continue;
    s.widget->setEnabled(s.enabled);
    SetReadOnly(s.widget, s.read_only);
  }
  saved_.clear();
}

}  // namespace vev::app
