#include "app/title_filter.h"

#include <QLineEdit>
#include <QListWidget>

#include "app/gbk_text.h"
#include "text/find_pattern.h"

namespace vev::app {

TitleFilter::TitleFilter(QLineEdit& box, QListWidget& list,
                         std::function<text::FindOptions()> options, Filtered filtered)
    : QObject(&box),
      box_(box),
      list_(list),
      options_(std::move(options)),
      filtered_(std::move(filtered)) {
  connect(&box_, &QLineEdit::textChanged, this, [this] {
    Apply();
    Tell();
  });
  // New rows and changed titles are filtered as they come.
  const QAbstractItemModel* model = list_.model();
  const auto changed = [this] {
    Apply();
    QMetaObject::invokeMethod(this, &TitleFilter::Tell, Qt::QueuedConnection);
  };
  connect(model, &QAbstractItemModel::rowsInserted, this, changed);
  connect(model, &QAbstractItemModel::dataChanged, this, changed);
  connect(model, &QAbstractItemModel::modelReset, this, changed);
}

bool TitleFilter::Filtering() const {
  return !box_.text().isEmpty();
}

void TitleFilter::Apply() {
  const text::FindPattern pattern(BytesFromQString(box_.text()), options_());
  // By row: an item's own isHidden looks its row up among all the rows.
  for (int row = 0; row < list_.count(); ++row) {
    const bool hide = !pattern.empty() &&
                      !pattern.FindFirst(BytesFromQString(list_.item(row)->text())).has_value();
    if (list_.isRowHidden(row) != hide) list_.setRowHidden(row, hide);
  }
  if (!Filtering() && list_.currentItem() != nullptr) list_.scrollToItem(list_.currentItem());
}

// A change of the list comes from inside an operation of the book; the book hears of it after.
void TitleFilter::Tell() {
  if (filtered_) filtered_(BytesFromQString(box_.text()), options_());
}

}  // namespace vev::app
