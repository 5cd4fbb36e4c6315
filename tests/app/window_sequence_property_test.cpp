// Random sequences of what a user does in the window, offscreen: after every step the record
// shown is the current one, highlighted and listed (never hidden by the filter), a new record is
// the one shown, typing is in the record or was refused, and a save writes what the window holds.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

// After GoogleTest, which it builds on.
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app/auto_lock.h"
#include "app/editor_fill.h"
#include "app/editor_positions.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app_fixture.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_store.h"

namespace vev::app {
namespace {

// The values are drawn as plain integers and also index kNames in showValue, so both lists must
// keep the same order and kTurn must stay last.
enum Action {
  kSelect,
  kType,
  kNew,
  kDelete,
  kMove,
  kFilter,
  kSave,
  kLock,
  kUndo,
  kRetitle,
  kUndoDelete,
  kTurn
};
// inRange leaves out its upper end, so the last value plus one, 11 + 1 = 12, lets kTurn be drawn
// too.
constexpr int kActions = kTurn + 1;

// arg is drawn from 0 to 99, and the actions that need a smaller range fold it with a remainder.
struct Step {
  int action;
  int arg;
};

// How a shrunk sequence is printed.
void showValue(const Step& step, std::ostream& os) {
  static const char* const kNames[] = {"Select", "Type", "New",  "Delete",  "Move",       "Filter",
                                       "Save",   "Lock", "Undo", "Retitle", "UndoDelete", "Turn"};
  os << kNames[step.action] << "(" << step.arg << ")";
}

void CheckShown(FormMain& window) {
  const MainControls& c = window.Controls();
  engine::BookSession& e = window.Session();
  // While the book is locked its records are not compared. The caller checks again after the next
  // step that leaves it open.
  if (e.book.Locked()) return;
  const int current = e.records.CurIndex();
  RC_ASSERT(c.list_cap->count() == static_cast<int>(e.book.RecordCount()));
  RC_ASSERT(c.list_cap->currentRow() == current);
  // A negative index means that no record is current, and then the editor must refuse typing.
  RC_ASSERT(c.memo_source->isReadOnly() == (current < 0));
  if (current < 0) return;
  RC_ASSERT(!c.list_cap->item(current)->isHidden());
  // A text still filling in is looked at once it is all there, so the steps meanwhile see it
  // half in.
  if (Filling(*c.memo_source)) return;
  RC_ASSERT(EditorBytes(*c.memo_source) == e.records.RecordText(static_cast<std::size_t>(current)));
  RC_ASSERT(BytesFromQString(c.edit_cap->text()) ==
            e.book.Titles()[static_cast<std::size_t>(current)]);
}

// Opens the saved file with a book and store of its own and compares it with the session, so a
// save that left something out shows up at once.
void CheckSaved(FormMain& window, const QString& path) {
  engine::Book book;
  engine::BookStore store;
  book.SetPassword("");
  RC_ASSERT(store.Open(book, path.toStdString(), false) == engine::Result::kOk);
  engine::BookSession& e = window.Session();
  // Equal titles mean equally many records, so the loop below covers them all and its index is
  // valid on both sides.
  RC_ASSERT(book.Titles() == e.book.Titles());
  for (std::size_t i = 0; i < book.RecordCount(); ++i)
    RC_ASSERT(TextOf(book, i) == e.records.RecordText(i));
}

void Run(FormMain& window, const Step& step, const QString& path) {
  const MainControls& c = window.Controls();
  switch (static_cast<Action>(step.action)) {
    case kSelect: {
      // With 3 rows an arg of 50 picks row 50 % 3 = 2. The empty list is handled first because a
      // remainder by zero is undefined.
      const int row = c.list_cap->count() == 0 ? -1 : step.arg % c.list_cap->count();
      if (row < 0 || c.list_cap->item(row)->isHidden()) return;  // nothing there to click
      c.list_cap->setCurrentRow(row);
      // setCurrentRow only moves the highlight, so the signal of a mouse pick is sent by hand.
      emit c.list_cap->RowPickedByMouse(row);
      return;
    }
    case kType: {
      // Read before the typing, together with the current record, so the check is about the record
      // that the keys were meant for.
      const bool open = !c.memo_source->isReadOnly();
      const int current = window.Session().records.CurIndex();
      const std::string typed = "k" + std::to_string(step.arg);
      c.memo_source->moveCursor(QTextCursor::End);
      QTest::keyClicks(c.memo_source, QString::fromStdString(typed));
      if (open) {
        // The typed text must be in the record straight away, with no save or change of record in
        // between.
        const std::string text =
            window.Session().records.RecordText(static_cast<std::size_t>(current));
        RC_ASSERT(text.ends_with(typed));
      }
      return;
    }
    case kNew: {
      const bool open = !window.Session().book.Locked();
      // Taken before the command: with records 0 to 2 the count is 3, which is the index the new
      // record must get at the end of the list.
      const int count = c.list_cap->count();
      window.Menus().Item(QStringLiteral("NNewSource"))->trigger();
      // The new record is the one shown, whatever the filter was.
      if (open) RC_ASSERT(window.Session().records.CurIndex() == count);
      return;
    }
    case kDelete:
      window.Menus().Item(QStringLiteral("NDelSource"))->trigger();
      return;
    // An odd arg moves the record up, an even one down.
    case kMove:
      (step.arg % 2 ? c.speed_move_up : c.speed_move_down)->click();
      return;
    case kFilter: {
      static const char* const kFilters[] = {"", "a", "b", "T", "无"};
      window.FilterBox().setText(QString::fromUtf8(kFilters[step.arg % 5]));
      QCoreApplication::processEvents();
      return;
    }
    case kSave:
      window.Menus().Item(QStringLiteral("NSaveBook"))->trigger();
      if (!window.Session().book.Locked()) CheckSaved(window, path);
      return;
    // An even arg leaves the book locked, so the steps that follow also run against a locked
    // window. An odd one unlocks it at once with the empty password it was written under.
    case kLock: {
      window.Locker().LockNow();
      if (step.arg % 2 == 0) return;
      window.findChild<QLineEdit*>(QStringLiteral("EditUnlock"))->setText(QString());
      window.findChild<QPushButton*>(QStringLiteral("BtnUnlock"))->click();
      RC_ASSERT(!window.Session().book.Locked());
      return;
    }
    case kUndo:
      c.memo_source->undo();
      return;
    case kUndoDelete: {
      // Asked before the command, which may use up what there was to undo. The list must then grow
      // by exactly one, or not at all if there was nothing to bring back.
      const bool can = window.Session().records.CanUndoDelSource();
      const int count = c.list_cap->count();
      window.Menus().Item(QStringLiteral("NUndoDelSource"))->trigger();
      RC_ASSERT(c.list_cap->count() == count + (can ? 1 : 0));
      return;
    }
    // Gives the event loop a turn, so that a text still filling in can go on between the other
    // steps.
    case kTurn:
      QCoreApplication::processEvents();
      return;
    case kRetitle:
      // setText would change even a read-only box, so a retitle without a record is left out here.
      if (c.edit_cap->isReadOnly()) return;
      c.edit_cap->setText(QStringLiteral("T%1").arg(step.arg));
      emit c.edit_cap->returnPressed();
      return;
  }
}

RC_GTEST_PROP(WindowSequence, TheWindowShowsTheCurrentRecordAndSavesWhatItShows, ()) {
  // Steps are drawn as plain data and carried out later, so a failing sequence can be shrunk and
  // printed with showValue.
  const auto steps = *rc::gen::container<std::vector<Step>>(
      rc::gen::build<Step>(rc::gen::set(&Step::action, rc::gen::inRange(0, kActions)),
                           rc::gen::set(&Step::arg, rc::gen::inRange(0, 100))));
  testing::TestApp();
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  testing::WriteBook(folder + "a.vev", "", {{"a1", "one"}, {"b2", "two"}, {"a3", "three"}});
  FormMain window(folder);
  // The hooks answer at once, since a real dialog would wait for a user and stop the run.
  window.Hooks().ask_unsaved = [] { return UnsavedAnswer::kDiscard; };
  window.Hooks().ask_yes_no = [](const QString&, const QString&) { return true; };
  window.Hooks().show_error = [](const QString&) {};
  // Texts go into the editor a few bytes a turn of the event loop.
  const auto at_once = *rc::gen::inRange<std::size_t>(1, 6);
  // Upper ends are left out, so at_once is 1 to 5 and piece 1 to 3. The texts are 3 to 5 bytes
  // long, which lets steps arrive while one is only partly in the editor.
  const auto piece = *rc::gen::inRange<std::size_t>(1, 4);
  SetFillSizes(*window.Controls().memo_source, {at_once, piece, 0});
  for (const Step& step : steps) {
    Run(window, step, folder + "a.vev");
    if (!window.Session().book.Locked()) CheckShown(window);
  }
  // CheckShown skips the text while it is filling in, so the fill is completed first and the last
  // check compares the whole text.
  FinishFill(*window.Controls().memo_source);
  if (!window.Session().book.Locked()) CheckShown(window);
  // Locking and unlocking once more takes every sequence through that path, whatever state its
  // steps left the window in.
  window.Locker().LockNow();
  window.findChild<QLineEdit*>(QStringLiteral("EditUnlock"))->setText(QString());
  window.findChild<QPushButton*>(QStringLiteral("BtnUnlock"))->click();
}

}  // namespace
}  // namespace vev::app
