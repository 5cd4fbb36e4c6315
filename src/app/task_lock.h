#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace vev::app {

struct MainControls;
struct MainMenus;

// While a background task runs, the controls whose commands would conflict with it take no
// input: lists, buttons and menus are disabled, the editor and the text boxes turn read-only
// (their text stays readable and selectable). Releasing puts back each state as it was, so a box
// that was read-only for another reason stays so.
class TaskLock {
 public:
  void Lock(const MainControls& c, const MainMenus& menus);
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
