#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace vev::app {

struct MainControls;
struct MainMenus;

// While a background task runs, the controls whose commands would conflict with it take no
// input: lists, buttons and menus are disabled, the password and new-book boxes turn read-only
// and, unless keep_text, so do the editor and the record's boxes (their text stays readable and
// selectable). Releasing puts back each state as it was, so a box that was read-only for another
// reason stays so.
class TaskLock {
 public:
  void Lock(const MainControls& c, const MainMenus& menus, bool keep_text = false);
  void Release();
  bool Locked() const { return locked_; }

 private:
  struct Saved {
    QPointer<QWidget> widget;
    bool enabled;
    bool read_only;
  };
  std::vector<Saved> saved_;
  bool locked_ = false;
};

}  // namespace vev::app
