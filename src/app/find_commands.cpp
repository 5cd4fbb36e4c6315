// Finding: the find bar in the current record, the whole book's results and the title filter.
#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/background_task.h"
#include "app/find_bar.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/record_find.h"
#include "app/settings.h"
#include "app/title_filter.h"
#include "engine/book_search.h"

namespace vev::app {
namespace {

// At most this many hits of a whole-book search are listed.
constexpr std::size_t kMaxBookHits = 10'000;

// A shift of 1 puts the added widget just below the existing one, and 0 puts it just above, since
// insertWidget pushes the item at that index down. The panel must have a QVBoxLayout that already
// holds the existing widget: the cast result is used as it comes.
void InsertAfter(QWidget* panel, QWidget* existing, QWidget* added, int shift) {
  auto* column = qobject_cast<QVBoxLayout*>(panel->layout());
  column->insertWidget(column->indexOf(existing) + shift, added);
}

// The text of one result: the record's title, where the match is, and its line with the match
// in brackets.
QString ResultText(const engine::SearchHit& hit, std::string_view title) {
  QString where;
  switch (hit.field) {
    case engine::HitField::kTitle:
      where = FormMain::tr("标题");
      break;
    case engine::HitField::kInfo:
      where = FormMain::tr("附加信息");
      break;
    case engine::HitField::kBody:
      where = FormMain::tr("第%1行").arg(hit.line);
      break;
  }
  const std::string_view excerpt(hit.excerpt);
  // Both offsets count bytes from the same start, so their difference is the match's place within
  // the excerpt: offset 120 with excerpt_offset 100 gives 20, and a length of 4 puts bytes 20 to
  // 23 in the brackets. The cutting is done on bytes, before decoding, because the hit counts in
  // bytes.
  const std::size_t from = hit.offset - hit.excerpt_offset;
  QString line = QStringFromBytes(excerpt.substr(0, from)) + QStringLiteral("【") +
                 QStringFromBytes(excerpt.substr(from, hit.length)) + QStringLiteral("】") +
                 QStringFromBytes(excerpt.substr(from + hit.length));
  line.replace(QLatin1Char('\t'), QLatin1Char(' '));
  // An ellipsis marks each side where the excerpt stops short of its line. With a line at 80 of
  // length 100 and an excerpt at 100 of size 60, 100 > 80 marks the front and 160 < 180 marks the
  // back.
  const bool cut_front = hit.excerpt_offset > hit.line_offset;
  const bool cut_back = hit.excerpt_offset + hit.excerpt.size() < hit.line_offset + hit.line_length;
  return QStringFromBytes(title) + QStringLiteral("  ") + where + QStringLiteral(": ") +
         (cut_front ? QStringLiteral("…") : QString()) + line +
         (cut_back ? QStringLiteral("…") : QString());
}

// Selects bytes [offset, offset + length) of a one-line box's text.
void SelectInBox(QLineEdit& box, std::size_t offset, std::size_t length) {
  const std::u16string_view text = Utf16Of(box.text());
  // A hit is measured in bytes but QLineEdit selects in UTF-16 units, so both ends are converted
  // and then subtracted. If each character takes two bytes and one unit, offset 4 and length 2
  // become start 2 and end 3, a selection of one unit.
  const auto start = static_cast<int>(text::PrefixCoveringBytes(text, offset).units);
  const auto end = static_cast<int>(text::PrefixCoveringBytes(text, offset + length).units);
  box.setFocus(Qt::OtherFocusReason);
  box.setSelection(start, end - start);
}

}  // namespace

// Builds the find bar and the title filter and wires them to the record search, the book search
// and the menu. The panels, the editor, the list, tasks_ and menus_ must exist before this runs,
// as their pointers are used at once.
void FormMain::BindFind() {
  find_bar_ = new FindBar(c_.panel_source);
  InsertAfter(c_.panel_source, c_.panel_memo_source, find_bar_, 1);
  record_find_ = new RecordFind(*c_.memo_source, *c_.bar_panels[kStatusCell]);

  filter_box_ = new QLineEdit(c_.panel_list);
  filter_box_->setObjectName("EditFilter");
  filter_box_->setPlaceholderText(tr("筛选标题"));
  filter_box_->setAccessibleName(filter_box_->placeholderText());
  filter_box_->setClearButtonEnabled(true);
  NameClearButton(*filter_box_);
  PaintAsBox(filter_box_);
  InsertAfter(c_.panel_list, c_.panel_list_cap, filter_box_, 0);
  // The filter asks the find bar for its options through a callback, so the same two switches
  // govern both the title filter and the find box. The find bar therefore has to be made first.
  title_filter_ = new TitleFilter(
      *filter_box_, *c_.list_cap, [this] { return find_bar_->Options(); },
      [this](const std::string& pattern, text::FindOptions options) {
        session_->records.FilterTitles(pattern, options);
      });
  // The two switches are kept between starts.
  const std::pair<QCheckBox*, QString> switches[] = {
      {find_bar_->CaseBox(), QStringLiteral("find/case_sensitive")},
      {find_bar_->VariantsBox(), QStringLiteral("find/variants")}};
  for (const auto& [box, key] : switches) {
    // The stored value is restored before the two connections below are made, so loading a setting
    // neither writes it back nor runs the filter. With nothing stored, the box's present state is
    // the default.
    box->setChecked(AppSettings().Bool(key, box->isChecked()));
    connect(box, &QCheckBox::toggled, this, [key](bool on) { AppSettings().Set(key, on); });
    connect(box, &QCheckBox::toggled, title_filter_, &TitleFilter::Apply);
  }

  connect(find_bar_, &FindBar::PatternChanged, this, [this] {
    record_find_->SetPattern(BytesFromQString(find_bar_->FindBox()->text()), find_bar_->Options());
  });
  connect(find_bar_, &FindBar::Next, record_find_, &RecordFind::Next);
  connect(find_bar_, &FindBar::Previous, record_find_, &RecordFind::Previous);
  connect(find_bar_, &FindBar::ReplaceAsked, this,
          [this] { record_find_->ReplaceCurrent(find_bar_->ReplaceBox()->text()); });
  connect(find_bar_, &FindBar::ReplaceAllAsked, this,
          [this] { record_find_->ReplaceAll(find_bar_->ReplaceBox()->text()); });
  connect(find_bar_, &FindBar::BookSearchAsked, this, &FormMain::FindInBook);
  connect(find_bar_, &FindBar::ResultChosen, this, &FormMain::ChooseBookResult);
  connect(find_bar_, &FindBar::Closed, this, [this] {
    record_find_->Clear();
    c_.memo_source->setFocus(Qt::OtherFocusReason);
  });

  // The highlights follow the editor's text, typed or a record newly shown, a moment later.
  auto* refresh = new QTimer(this);
  // Each text change starts the timer again, so a burst of changes ends in a single refresh:
  // changes at 0, 100 and 150 ms refresh once, at 350 ms.
  refresh->setSingleShot(true);
  refresh->setInterval(200);
  connect(refresh, &QTimer::timeout, this, [this] {
    if (find_bar_->isVisible()) record_find_->Refresh();
  });
  connect(c_.memo_source, &QPlainTextEdit::textChanged, refresh, qOverload<>(&QTimer::start));

  // Results name records by their numbers: any change of the record list makes them void.
  const QAbstractItemModel* model = c_.list_cap->model();
  // These two signals share one signature and so fit in one loop; dataChanged and modelReset have
  // others and are connected on their own.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(model, signal, this, &FormMain::DropBookResults);
  }
  connect(model, &QAbstractItemModel::dataChanged, this, &FormMain::DropBookResults);
  connect(model, &QAbstractItemModel::modelReset, this, &FormMain::DropBookResults);
  // Other work can be cancelled through tasks_ too. The flag limits the message to a book search
  // and leaves the status text alone otherwise.
  connect(tasks_, &BackgroundTasks::Cancelled, this, [this] {
    if (book_search_running_) c_.bar_panels[kStatusCell]->setText(tr("已取消搜索!"));
    book_search_running_ = false;
  });

  const auto command = [this](const char* name, auto f) {
    connect(menus_.Item(QString::fromLatin1(name)), &QAction::triggered, this, f);
  };
  command("NFind", [this] { find_bar_->Open(false); });
  command("NReplace", [this] { find_bar_->Open(true); });
  command("NFindInBook", [this] {
    // Passing the replace row's present state back to Open leaves that row as the user had it.
    find_bar_->Open(find_bar_->ReplaceShown());
    FindInBook();
  });
  command("NFindNext", [this] {
    // Open is called only for a hidden bar: on a visible one it would take the focus and hide the
    // replace row.
    if (!find_bar_->isVisible()) find_bar_->Open(false);
    record_find_->Next();
  });
  command("NFindPrevious", [this] {
    if (!find_bar_->isVisible()) find_bar_->Open(false);
    record_find_->Previous();
  });
  command("NFilterTitles", [this] {
    filter_box_->setFocus(Qt::ShortcutFocusReason);
    filter_box_->selectAll();
  });
}

void FormMain::DropBookResults() {
  // The version goes up before the early return, so a search still running is made void even when
  // no results are listed. FindInBook compares the number it saved, say 3, with the current 4 and
  // drops its result.
  ++record_list_version_;
  if (book_hits_.empty() && find_bar_->Results()->count() == 0) return;
  book_hits_.clear();
  find_bar_->Results()->clear();
  find_bar_->ResultsHead()->setText(tr("资料列表已变动，请重新搜索"));
}

void FormMain::FindInBook() {
  const QString wanted = find_bar_->FindBox()->text();
  if (wanted.isEmpty()) {
    c_.bar_panels[kStatusCell]->setText(tr("请输入要查找的文字!"));
    return;
  }
  // One task at a time, and none while the session is busy; the request is then dropped without a
  // message.
  if (tasks_->Running() || session_->state.Busy()) return;
  engine::BookSnapshot book = session_->records.SearchSnapshot();
  if (book.titles.empty()) {
    c_.bar_panels[kStatusCell]->setText(tr("没有可搜索的资料!"));
    return;
  }
  // Made here, so the fold table is built on this thread before any worker reads it.
  text::FindPattern pattern(BytesFromQString(wanted), find_bar_->Options());
  // Taken before the task starts, so any list change from here on shows up as a different number
  // when the result arrives.
  const int version = record_list_version_;
  book_search_running_ = true;
  c_.bar_panels[kStatusCell]->setText(tr("正在搜索全书..."));
  // The task's lambda is not mutable, so it could not move from a snapshot held by value; through
  // the shared pointer it can. The move empties the snapshot, so the lambda can do its work only
  // once.
  auto snapshot = std::make_shared<engine::BookSnapshot>(std::move(book));
  tasks_->Start<engine::BookSearchResult>(
      tr("正在搜索全书..."), true,
      [snapshot, pattern](TaskControl& control) {
        engine::SearchControl search;
        search.max_hits = kMaxBookHits;
        // Both callbacks hold the control by reference and are meant for use during the SearchBook
        // call only.
        search.cancelled = [&control] { return control.Cancelled(); };
        search.progress = [&control](std::size_t done, std::size_t total) {
          control.Progress(done, total);
        };
        return engine::SearchBook(std::move(*snapshot), pattern, std::move(search));
      },
      [this, version, wanted](engine::BookSearchResult result) {
        book_search_running_ = false;
        // The hits carry record numbers from the snapshot. After a change of the list those
        // numbers could name other records, so the whole result is discarded.
        if (version != record_list_version_) {
          c_.bar_panels[kStatusCell]->setText(tr("资料列表已变动，请重新搜索!"));
          return;
        }
        ShowBookResults(std::move(result), wanted);
      },
      TaskLocking::kNone);
}

// Rows are added in the order of book_hits_, which lets ChooseBookResult use a row number as an
// index into it. The titles are looked up by record number, which relies on the version check made
// by the caller.
void FormMain::ShowBookResults(engine::BookSearchResult result, const QString& wanted) {
  book_hits_ = std::move(result.hits);
  book_search_text_ = wanted;
  QListWidget& list = *find_bar_->Results();
  list.clear();
  const format::Lines& titles = session_->book.Titles();
  QStringList rows;
  rows.reserve(static_cast<qsizetype>(book_hits_.size()));
  for (const engine::SearchHit& hit : book_hits_) rows << ResultText(hit, titles[hit.record]);
  list.addItems(rows);
  QString head = tr("全书搜索“%1”：共 %2 处").arg(wanted).arg(book_hits_.size());
  if (result.truncated) head += tr("（只列出前 %1 处）").arg(kMaxBookHits);
  find_bar_->ResultsHead()->setText(head);
  find_bar_->ShowResults(true);
  c_.bar_panels[kStatusCell]->setText(
      book_hits_.empty() ? tr("全书未找到!") : tr("全书共 %1 处").arg(book_hits_.size()));
}

// The hit's record is selected as a click on its title selects it (a pending edit is committed
// first), then the match is selected in the editor, the title box or the information box.
void FormMain::ChooseBookResult(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= book_hits_.size() || session_->state.Busy())
    return;
  // A copy, because selecting the record can commit an edit that changes the list, and
  // DropBookResults would then clear book_hits_ under a reference.
  const engine::SearchHit hit = book_hits_[static_cast<std::size_t>(row)];
  if (hit.record >= session_->book.RecordCount()) return;
  const int record = static_cast<int>(hit.record);
  if (session_->records.CurIndex() != record) {
    {
      // Keeps the list from signalling the new row, since ListCapClick is called explicitly right
      // after the block ends.
      const QSignalBlocker blocker(c_.list_cap);
      c_.list_cap->setCurrentRow(record);
    }
    session_->records.ListCapClick(record);
    // If the session stayed on another record, the hit's offsets would select unrelated text
    // there, so nothing more is done.
    if (session_->records.CurIndex() != record) return;
  }
  // The record's matches are those of the pattern that found the hit.
  if (find_bar_->FindBox()->text() != book_search_text_) {
    find_bar_->FindBox()->setText(book_search_text_);
  }
  switch (hit.field) {
    case engine::HitField::kTitle:
      SelectInBox(*c_.edit_cap, hit.offset, hit.length);
      break;
    case engine::HitField::kInfo:
      SelectInBox(*c_.edit_info, hit.offset, hit.length);
      break;
    case engine::HitField::kBody:
      record_find_->SelectAtOffset(hit.offset);
      break;
  }
}

}  // namespace vev::app
