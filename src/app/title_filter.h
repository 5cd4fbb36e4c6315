#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "text/char_fold.h"

class QLineEdit;
class QListWidget;

namespace vev::app {

// The 筛选标题 box above the record list: rows whose titles do not match are hidden, under the
// find bar's rules. Hiding leaves every row where it is, so a row's number stays its record's
// index: selecting, moving, deleting and numbering act on the real records while it filters,
// and no second numbering exists that could point at the wrong one. Clearing the box shows every
// row again and scrolls to the selected one.
class TitleFilter : public QObject {
  Q_OBJECT

 public:
  // filtered is told the box's text (GBK) and options whenever they may have changed what is
  // hidden, so that the current record is never a hidden one.
  using Filtered = std::function<void(const std::string& pattern, text::FindOptions options)>;
  TitleFilter(QLineEdit& box, QListWidget& list, std::function<text::FindOptions()> options,
              Filtered filtered);

  // Hides and shows rows for the box's text; runs by itself when the box or the list changes.
  void Apply();
  bool Filtering() const;

 private:
  void Tell();

  QLineEdit& box_;
  QListWidget& list_;
  std::function<text::FindOptions()> options_;
  Filtered filtered_;
};

}  // namespace vev::app
