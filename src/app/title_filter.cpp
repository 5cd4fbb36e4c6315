#include "app/title_filter.h"

#include <QLineEdit>
#include <QListWidget>

#include "app/gbk_text.h"
#include "text/find_pattern.h"

namespace vev::app {

TitleFilter::TitleFilter(QLineEdit& box, QListWidget& list,
                         std::function<text::FindOptions()> options)
    : QObject(&box), box_(box), list_(list), options_(std::move(options)) {
  connect(&box_, &QLineEdit::textChanged, this, &TitleFilter::Apply);
  // New rows and changed titles are filtered as they come.
  const QAbstractItemModel* model = list_.model();
  connect(model, &QAbstractItemModel::rowsInserted, this, &TitleFilter::Apply);
  connect(model, &QAbstractItemModel::dataChanged, this, &TitleFilter::Apply);
  connect(model, &QAbstractItemModel::modelReset, this, &TitleFilter::Apply);
}

bool TitleFilter::Filtering() const {
  return !box_.text().isEmpty();
}

void TitleFilter::Apply() {
  const text::FindPattern pattern(BytesFromQString(box_.text()), options_());
  for (int row = 0; row < list_.count(); ++row) {
    QListWidgetItem* item = list_.item(row);
    const bool hide =
        !pattern.empty() && !pattern.FindFirst(BytesFromQString(item->text())).has_value();
    if (item->isHidden() != hide) item->setHidden(hide);
  }
  if (!Filtering() && list_.currentItem() != nullptr) list_.scrollToItem(list_.currentItem());
}

}  // namespace vev::app
