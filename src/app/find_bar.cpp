/*
 * Builds a bar of three stacked parts, a find row, a replace row and a results panel, and turns
 * clicks and keys into signals. The code here does no searching or replacing: a listener reads
 * Options() and acts on signals such as Next, ReplaceAsked and ResultChosen. The bar and its two
 * lower parts start hidden; Open shows the bar and sets the replace row, ShowResults sets the
 * panel, and Close hides the bar as a whole and then emits Closed.
 */
#include "app/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/main_widgets.h"

namespace vev::app {
namespace {

// A tip may end in its key after a space and a bracket: "下一处 (F3)" gives the accessible name
// "下一处". A tip without " (" is used whole.
QToolButton* Button(const QString& name, const QString& caption, const QString& tip,
                    QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(tip);
  // A sign such as ↑ or ✕ says nothing when read out: the tip without its key does.
  button->setAccessibleName(tip.section(QStringLiteral(" ("), 0, 0));
  button->setAutoRaise(true);
  return button;
}

QLineEdit* Box(const QString& name, const QString& placeholder, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setPlaceholderText(placeholder);
  box->setAccessibleName(placeholder);
  box->setClearButtonEnabled(true);
  NameClearButton(*box);
  return box;
}

QHBoxLayout* Row(QWidget* row) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  return layout;
}

}  // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
  setObjectName("FindBar");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* find_row = new QWidget(this);
  QHBoxLayout* find = Row(find_row);
  find_box_ = Box("EditFind", tr("查找"), find_row);
  previous_ = Button("BtnFindPrevious", QStringLiteral("↑"), tr("上一处 (Shift+F3)"), find_row);
  next_ = Button("BtnFindNext", QStringLiteral("↓"), tr("下一处 (F3)"), find_row);
  case_box_ = new QCheckBox(tr("区分大小写"), find_row);
  case_box_->setObjectName("CheckFindCase");
  variants_box_ = new QCheckBox(tr("繁简通搜"), find_row);
  variants_box_->setObjectName("CheckFindVariants");
  variants_box_->setChecked(true);
  book_ = Button("BtnFindInBook", tr("全书搜索"), tr("搜索本书全部资料 (Ctrl+Shift+F)"), find_row);
  close_ = Button("BtnFindClose", QStringLiteral("✕"), tr("关闭 (Esc)"), find_row);
  // The stretch of 1 gives spare width to the box, while the buttons keep their size.
  find->addWidget(find_box_, 1);
  for (QWidget* w :
       std::initializer_list<QWidget*>{previous_, next_, case_box_, variants_box_, book_, close_}) {
    find->addWidget(w);
  }
  column->addWidget(find_row);

  replace_row_ = new QWidget(this);
  replace_row_->setObjectName("FindReplaceRow");
  QHBoxLayout* replace = Row(replace_row_);
  replace_box_ = Box("EditReplace", tr("替换为"), replace_row_);
  replace_ = Button("BtnReplace", tr("替换"), tr("替换选中的这一处，再找下一处"), replace_row_);
  replace_all_ =
      Button("BtnReplaceAll", tr("全部替换"), tr("替换当前资料中的每一处"), replace_row_);
  replace->addWidget(replace_box_, 1);
  replace->addWidget(replace_);
  replace->addWidget(replace_all_);
  replace_row_->hide();
  column->addWidget(replace_row_);

  results_panel_ = new QWidget(this);
  results_panel_->setObjectName("PanelFindResults");
  auto* results_column = new QVBoxLayout(results_panel_);
  results_column->setContentsMargins(2, 1, 2, 1);
  results_column->setSpacing(1);
  results_head_ = new QLabel(results_panel_);
  results_head_->setObjectName("FindResultsHead");
  results_ = new QListWidget(results_panel_);
  results_->setObjectName("ListFindResults");
  results_->setUniformItemSizes(true);
  results_->setAccessibleName(tr("全书搜索结果"));
  results_->setFixedHeight(120);
  results_column->addWidget(results_head_);
  results_column->addWidget(results_);
  results_panel_->hide();
  column->addWidget(results_panel_);

  // A change of the pattern or of either option makes earlier matches stale, so all three give the
  // same signal. They are connected after variants_box_ was checked above, so building the bar
  // emits nothing.
  connect(find_box_, &QLineEdit::textChanged, this, &FindBar::PatternChanged);
  connect(case_box_, &QCheckBox::toggled, this, &FindBar::PatternChanged);
  connect(variants_box_, &QCheckBox::toggled, this, &FindBar::PatternChanged);
  connect(previous_, &QToolButton::clicked, this, &FindBar::Previous);
  connect(next_, &QToolButton::clicked, this, &FindBar::Next);
  connect(book_, &QToolButton::clicked, this, &FindBar::BookSearchAsked);
  connect(replace_, &QToolButton::clicked, this, &FindBar::ReplaceAsked);
  connect(replace_all_, &QToolButton::clicked, this, &FindBar::ReplaceAllAsked);
  connect(close_, &QToolButton::clicked, this, &FindBar::Close);
  // Activation covers Enter in the list, and the click below a single press of the mouse. A double
  // click can report the same row more than once. The row is a 0-based index, so whoever fills the
  // list must keep its own results in the same order.
  connect(results_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { emit ResultChosen(results_->row(item)); });
  connect(results_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { emit ResultChosen(results_->row(item)); });
  // Only these three pass their keys through eventFilter, which is where Esc and Enter get their
  // meaning in the bar.
  for (QWidget* w : std::initializer_list<QWidget*>{find_box_, replace_box_, results_}) {
    w->installEventFilter(this);
  }
  // Hidden explicitly, so that showing the parent does not bring the bar up before Open is called.
  hide();
}

text::FindOptions FindBar::Options() const {
  return {.case_sensitive = case_box_->isChecked(), .variants = variants_box_->isChecked()};
}

QList<QWidget*> FindBar::FocusOrder() const {
  // Follows the layout from left to right and top to bottom, hidden controls included. A control
  // added to the bar needs its place here as well.
  return {find_box_, previous_,    next_,    case_box_,    variants_box_, book_,
          close_,    replace_box_, replace_, replace_all_, results_};
}

void FindBar::Open(bool with_replace) {
  // Also hides a replace row left from an earlier Open(true). The results panel is left as it was.
  replace_row_->setVisible(with_replace);
  show();
  find_box_->setFocus(Qt::ShortcutFocusReason);
  // The old pattern stays but is selected, so typing replaces it and Enter searches for it again.
  find_box_->selectAll();
}

void FindBar::ShowResults(bool on) {
  results_panel_->setVisible(on);
}

bool FindBar::ReplaceShown() const {
  // Asks for the row's own state. isVisible() would be false whenever the bar or its window is
  // hidden, while this stays true after Open(true) and Close().
  return !replace_row_->isHidden();
}

void FindBar::Close() {
  // Hidden first, so a listener to Closed finds the bar already gone, for example when it moves
  // the focus.
  hide();
  emit Closed();
}

// Enter finds the next match, Shift+Enter the one before; in the replace box Enter replaces.
// Esc closes the bar.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Escape) {
    Close();
    return true;
  }
  // Key_Return is the main key, Key_Enter the one on the keypad.
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Enter in the results goes on to the list, which activates the current item and so leads to
  // ResultChosen.
  if (!enter || watched == results_) return QWidget::eventFilter(watched, event);
  // Shift+Enter in the replace box does not replace: it falls to the next branch and finds the
  // previous match, as in the find box.
  if (watched == replace_box_ && !(key->modifiers() & Qt::ShiftModifier)) {
    emit ReplaceAsked();
  } else if (key->modifiers() & Qt::ShiftModifier) {
    emit Previous();
  } else {
    emit Next();
  }
  // The key ends here, so the line edit does not handle Enter a second time.
  return true;
}

}  // namespace vev::app
