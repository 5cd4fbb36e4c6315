// Menus, buttons and keys bound to engine operations and to the text tools.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocument>
#include <QToolButton>

#include "app/background_task.h"
#include "app/design_colours.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/text_commands.h"
#include "app/tray_icon.h"
#include "format/record_header.h"
#include "format/tag_fields.h"
#include "text/chinese_convert.h"
#include "text/line_cleanup.h"

namespace vev::app {
namespace {

// Looks up the action called name and runs f when it is triggered. The connection ends when
// context is destroyed, so a handler that captures the window is not called after it. The signal
// carries a bool, which Qt drops for a handler that takes no argument; the NWrap handler does take
// it.
template <typename F>
void OnTriggered(const MainMenus& menus, const char* name, QObject* context, F&& f) {
  QObject::connect(menus.Item(QString::fromLatin1(name)), &QAction::triggered, context,
                   std::forward<F>(f));
}

}  // namespace

// Must run once, after session_, menus_ and the controls in c_ are set up, because the binding
// methods dereference them at once. A second run would connect the lambdas again, and a command
// such as NMoveUp would then act twice per click.
void FormMain::BindCommands() {
  BindBookSecurity();
  BindRecordMenu();
  BindTrayAndMainMenu();
  BindEditMenu();
  BindButtonsAndKeys();
}

void FormMain::BindRecordMenu() {
  // Three menus offer the record commands, so the same handler brings them up to date just before
  // any of them appears.
  connect(menus_.pop_list, &QMenu::aboutToShow, this, &FormMain::PopListPopup);
  connect(menus_.pop_tray, &QMenu::aboutToShow, this, &FormMain::PopListPopup);
  connect(menus_.Item("NRecordBar")->menu(), &QMenu::aboutToShow, this, &FormMain::PopListPopup);
  // Keys of the items (F8 and the like) work whatever the menu showed last; each command checks
  // for a record itself.
  for (QMenu* menu : {menus_.pop_list, menus_.pop_tray, menus_.Item("NRecordBar")->menu()}) {
    connect(menu, &QMenu::aboutToHide, this, [this] { ShowRecordItems(menus_, true); });
  }
  // Without this policy Qt does not emit customContextMenuRequested for the list.
  // RecordMenuAutoPopup() is asked at each request, so a change of it needs no new binding.
  c_.list_cap->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(c_.list_cap, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (port_->RecordMenuAutoPopup()) menus_.pop_list->popup(c_.list_cap->mapToGlobal(pos));
  });

  // The handlers that capture &e refer to the session object itself, not to this local name, so
  // they stay valid after the method returns. session_ must keep holding the same object for as
  // long as the connections live.
  engine::BookSession& e = *session_;
  OnTriggered(menus_, "NNewSource", this, [this] { NewBlankRecord(); });
  // sender() is the action that was triggered, and its tag tells NewSourceFromClip which variant
  // to run. That is how this item and the next can share one handler; N14 in the tray menu uses it
  // too.
  OnTriggered(menus_, "NNewFromClip", this, [this] { NewSourceFromClip(sender()); });
  OnTriggered(menus_, "NNewFromClipCapWrap", this, [this] { NewSourceFromClip(sender()); });
  OnTriggered(menus_, "NInsSource", this, [this] { NInsSourceClick(); });
  OnTriggered(menus_, "NSaveToFile", this, [&e] { e.transfer.NSaveToFileClick(); });
  OnTriggered(menus_, "NDelSource", this, [&e] { e.records.DelSource(); });
  OnTriggered(menus_, "NCopyToClip", this, [&e] { e.transfer.NCopyToClipClick(); });
  OnTriggered(menus_, "NFromClip", this, [&e] { e.transfer.PasteFromClip(); });
  OnTriggered(menus_, "NSetHead", this, [&e] { e.records.NSetHeadClick(); });
  QPlainTextEdit& editor = *c_.memo_source;
  OnTriggered(menus_, "NBindSpaceLine", this,
              [&editor] { ApplyToEditorText(editor, text::MergeBlankLines); });
  OnTriggered(menus_, "NDelSpaceLine", this,
              [&editor] { ApplyToEditorText(editor, text::DeleteBlankLines); });
  OnTriggered(menus_, "NTrimAllLines", this,
              [&editor] { ApplyToEditorText(editor, text::TrimAllLines); });
  OnTriggered(menus_, "NDelSpace", this,
              [&editor] { ApplyToEditorText(editor, text::DeleteAllSpaces); });
  const std::pair<const char*, Conversion> conversions[] = {{"N7", text::GbToTraditional},
                                                            {"N8", text::GbToSimplified},
                                                            {"BIG51", text::GbToBig5},
                                                            {"BIG52", text::Big5ToGb}};
  for (const auto& [name, convert] : conversions) {
    // The item is kept so that its text can be read when the command runs. It and convert are
    // captured by value, since the loop's own variables are gone by then.
    QAction* item = menus_.Item(QString::fromLatin1(name));
    OnTriggered(menus_, name, this,
                [this, convert, item] { ConvertWholeRecord(convert, item->text()); });
  }
  OnTriggered(menus_, "NUseMark", this, [&e] { e.records.NUseMarkClick(); });
  OnTriggered(menus_, "NIncludeBook", this, [&e] { e.transfer.NIncludeBookClick(); });
  // For a checkable item, checked is the state after the click, so the wrap is set to that value,
  // not toggled. The button and the Enter key have no such state and go through
  // ToggleWrapFromEditor().
  OnTriggered(menus_, "NWrap", this, [&e](bool checked) { e.records.SetRecordWrap(checked); });
  OnTriggered(menus_, "NReSetTray", this, [this] { tray_->Reset(); });
  OnTriggered(menus_, "NUndoDelSource", this, [&e] { e.records.UndoDelSource(); });
  OnTriggered(menus_, "NMoveUp", this, [&e] { e.records.MoveRecord(-1); });
  OnTriggered(menus_, "NMoveDown", this, [&e] { e.records.MoveRecord(+1); });
}

void FormMain::BindTrayAndMainMenu() {
  engine::BookSession& e = *session_;
  OnTriggered(menus_, "N14", this, [this] { NewSourceFromClip(sender()); });
  OnTriggered(menus_, "NAppend", this, [&e] { e.transfer.NAppendClick(); });
  OnTriggered(menus_, "NTrayInsSource", this, [this] { NInsSourceClick(); });
  OnTriggered(menus_, "NSave", this, [this] { SaveBook(); });
  // close() sends a close event, which the window can still refuse; NQuit takes its own path
  // through NQuitClick().
  OnTriggered(menus_, "NExit", this, [this] { close(); });
  OnTriggered(menus_, "NMinimize", this, [this] { showMinimized(); });
  // Back to the state before minimizing: a maximized window comes back maximized.
  OnTriggered(menus_, "NRestore", this, [this] {
    // setWindowState() replaces the whole set of flags, so only the minimized bit is taken out:
    // minimized and maximized becomes maximized and active. showNormal() would clear the maximized
    // flag as well.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  });
  OnTriggered(menus_, "NSaveBook", this, [this] { SaveBook(); });
  OnTriggered(menus_, "NDelBook", this, [&e] { e.books.DelBook(); });
  OnTriggered(menus_, "NQuit", this, [this] { NQuitClick(); });
}

void FormMain::BindEditMenu() {
  for (BoxEdit* box : {c_.edit_key, c_.edit_book_name, c_.edit_cap, c_.edit_info}) {
    connect(box, &BoxEdit::ContextMenuAt, this, &FormMain::ShowPopEdit);
  }
  connect(c_.memo_source, &SourceEditor::ContextMenuAt, this, &FormMain::ShowPopEdit);

  // Each standard edit command goes to whichever kind of box is active.
  const auto edit_command = [this](auto line_command, auto editor_command) {
    // The two commands are captured by value because the parameters end when edit_command returns,
    // long before the item is triggered. The box is looked up at trigger time, so the command
    // follows the focus.
    return [this, line_command, editor_command] {
      // With no active box both casts give null and the command does nothing. Otherwise just one
      // of them matches, as no box is both a line edit and a plain text editor.
      QWidget* box = ActiveBox();
      if (auto* line = qobject_cast<QLineEdit*>(box)) line_command(*line);
      if (auto* editor = qobject_cast<QPlainTextEdit*>(box)) editor_command(*editor);
    };
  };
  OnTriggered(menus_, "NSelAll", this, [this] { SelectAllOf(ActiveBox()); });
  OnTriggered(menus_, "NCut", this,
              edit_command([](QLineEdit& b) { b.cut(); }, [](QPlainTextEdit& b) { b.cut(); }));
  OnTriggered(menus_, "NCopy", this,
              edit_command([](QLineEdit& b) { b.copy(); }, [](QPlainTextEdit& b) { b.copy(); }));
  OnTriggered(menus_, "NPaste", this,
              edit_command([](QLineEdit& b) { b.paste(); }, [](QPlainTextEdit& b) { b.paste(); }));
  OnTriggered(menus_, "NDel", this,
              edit_command(
                  [](QLineEdit& b) {
                    if (b.hasSelectedText()) b.del();  // deletes the selection, never a character
                  },
                  [](QPlainTextEdit& b) { b.textCursor().removeSelectedText(); }));
  OnTriggered(menus_, "NUndo", this,
              edit_command([](QLineEdit& b) { b.undo(); }, [](QPlainTextEdit& b) { b.undo(); }));
  // Always aimed at the record's text, whichever box is active: a line edit holds a single line,
  // so it has no blank lines to delete.
  OnTriggered(menus_, "NDelSpaceLineInSel", this,
              [this] { ApplyToSelection(c_.memo_source, text::DeleteBlankLines); });
  OnTriggered(menus_, "NUpCase", this, [this] { ApplyToSelection(ActiveBox(), UpperCaseAscii); });
  OnTriggered(menus_, "NLowerCase", this,
              [this] { ApplyToSelection(ActiveBox(), LowerCaseAscii); });
  OnTriggered(menus_, "NSJTOF", this, [this] {
    if (!ConvertSelection(ActiveBox(), text::GbToTraditional)) ReportConversionFailure();
  });
  OnTriggered(menus_, "NSFTOJ", this, [this] {
    if (!ConvertSelection(ActiveBox(), text::GbToSimplified)) ReportConversionFailure();
  });
  OnTriggered(menus_, "NShell", this, [this] {
    if (QWidget* box = ActiveBox()) ShellOpen(SelectedTextOf(box));
  });
}

void FormMain::BindButtonsAndKeys() {
  engine::BookSession& e = *session_;
  connect(c_.btn_save, &PanelLabel::Clicked, this, [this] { SaveBook(); });
  connect(c_.speed_move_up, &QToolButton::clicked, this, [&e] { e.records.MoveRecord(-1); });
  connect(c_.speed_move_down, &QToolButton::clicked, this, [&e] { e.records.MoveRecord(+1); });
  connect(c_.speed_copy, &QToolButton::clicked, this, [&e] { e.transfer.NCopyToClipClick(); });
  connect(c_.speed_wrap, &QToolButton::clicked, this, [this] { ToggleWrapFromEditor(); });
  // The button is passed by name, so its own tag picks the variant. The Insert key passes the same
  // button and therefore does the same as a click.
  connect(c_.speed_add, &QToolButton::clicked, this, [this] { NewSourceFromClip(c_.speed_add); });
  connect(c_.speed_del, &QToolButton::clicked, this, [&e] { e.records.DelSource(); });

  connect(c_.list_cap, &RecordList::RowPickedByMouse, this, &FormMain::ListCapClick);
  connect(c_.list_cap, &RecordList::RowPickedByKey, this, &FormMain::ListCapClick);
  connect(c_.list_cap, &RecordList::KeyDown, this, &FormMain::ListCapKeyDown);
  // activated comes only from a choice by the user, not from setCurrentIndex(), so setting the
  // list from code does not open a book.
  connect(c_.list_book, &QComboBox::activated, this, &FormMain::SelBook);

  connect(c_.edit_key, &QLineEdit::returnPressed, this, &FormMain::EditKeyKeyPress);
  connect(c_.edit_book_name, &QLineEdit::returnPressed, this, &FormMain::EditBookNameKeyPress);
  // Enter and Exited lead to the same call, so one edit can reach CommitTitleEdit() twice. The
  // same holds for EditInfoExit() below.
  connect(c_.edit_cap, &QLineEdit::returnPressed, this, [&e] { e.records.CommitTitleEdit(); });
  connect(c_.edit_cap, &BoxEdit::Exited, this, [&e] { e.records.CommitTitleEdit(); });
  connect(c_.edit_info, &QLineEdit::returnPressed, this, [&e] { e.records.EditInfoExit(); });
  connect(c_.edit_info, &BoxEdit::Exited, this, [&e] { e.records.EditInfoExit(); });
  connect(c_.memo_source, &SourceEditor::Exited, this, [&e] { e.records.SetMark(); });
  // Undoing every edit since the text was shown or committed leaves nothing unsaved in it. Only
  // an undo leaves something to redo: a text tool replacing the whole text is an edit.
  const auto undone = [this] {
    // Type two edits and undo both: the document is unmodified and has a redo, so this is true.
    // After typing it is modified, and a text just loaded has nothing to redo, so both give false.
    const QTextDocument& document = *c_.memo_source->document();
    return !document.isModified() && document.isRedoAvailable();
  };
  connect(c_.memo_source, &QPlainTextEdit::textChanged, this, [this, undone] {
    // Text put in by the program also raises textChanged; it must not mark the record as changed.
    if (port_->FillingEditor()) return;
    if (undone()) {
      session_->records.MemoSourceClean();
    } else {
      session_->records.MemoSourceChange();
    }
  });
  // The modified flag can also change without a textChanged, so the clean state is checked here
  // too. Only the clean case is handled; marking a change is left to the handler above. The
  // connection is to the document the editor has now, so another document set later would not be
  // watched.
  connect(c_.memo_source->document(), &QTextDocument::modificationChanged, this,
          [this, undone](bool) {
            if (!port_->FillingEditor() && undone()) session_->records.MemoSourceClean();
          });
}

// Runs before the menu is drawn, so the items match the current record at that moment. A negative
// CurIndex() means that no record is current.
void FormMain::PopListPopup() {
  const bool wrap_on = format::WordWrapOn(session_->state.cur_header);
  ApplyRecordMenuRule(menus_, wrap_on, session_->records.CurIndex() >= 0);
}

void FormMain::ListCapKeyDown(int key) {
  switch (key) {
    case Qt::Key_Delete:
      session_->records.DelSource();
      break;
    case Qt::Key_F8:
      session_->transfer.NCopyToClipClick();
      break;
    case Qt::Key_Space:
      ApplyToEditorText(*c_.memo_source, text::MergeBlankLines);
      break;
    case Qt::Key_Return:
    // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so both are
    // needed.
    case Qt::Key_Enter:
      ToggleWrapFromEditor();
      break;
    case Qt::Key_Insert:
      NewSourceFromClip(c_.speed_add);
      break;
    default:
      break;
  }
}

void FormMain::ListCapClick(int row) {
  session_->records.ListCapClick(row);
}

void FormMain::SelBook(int row) {
  // The list reports a pick of the entry already chosen too; that is no change of book.
  if (row == session_->shelf.ChosenRow()) return;
  // The list already shows the new pick here, while the shelf still has the old one. If row 2 was
  // chosen, 5 is picked and the user keeps the changes, the list is put back to 2 with its signals
  // blocked, and the shelf is never touched.
  if (!MayDropChanges()) {
    const QSignalBlocker blocker(c_.list_book);
    c_.list_book->setCurrentIndex(session_->shelf.ChosenRow());
    return;
  }
  // The shelf has to move first, because OpenSelectedBook() takes no row and works on the current
  // choice.
  session_->shelf.Choose(row);
  OpenSelectedBook();
  NoteOpenBook();
}

void FormMain::EditKeyKeyPress() {
  // Asked before the key is set, so that a refusal leaves both the key and the open book as they
  // were.
  if (!MayDropChanges()) return;
  // Applying a password is setting the key and opening the selected book again.
  if (!session_->books.SetPassword(BytesFromQString(c_.edit_key->text()))) return;
  OpenSelectedBook();
  SetDesignColour(c_.edit_key, QPalette::Text, Qt::black);
}

void FormMain::EditBookNameKeyPress() {
  if (ShellTarget(c_.edit_book_name->text()).isEmpty()) return;  // an empty name creates nothing
  if (!MayDropChanges()) return;
  // The engine reports the outcome itself, a name it refuses included.
  if (tasks_->Running()) return;
  engine::NewBookJob job;
  if (session_->books.BeginNewBook(BytesFromQString(c_.edit_book_name->text()), job) !=
      engine::Result::kOk) {
    return;
  }
  // Asked once the name is known to be free, so that nothing is typed in vain.
  if (!ConfirmNewBookPassword()) return;
  // A strong job is moved into the background task and must not be used here afterwards. Any other
  // is written and finished in this call, and the window waits until that is done.
  if (job.strong) {
    CreateBookInBackground(std::move(job));
    return;
  }
  (void)session_->books.FinishNewBook(job, engine::WriteNewBook(job));
}

void FormMain::ToggleWrapFromEditor() {
  session_->records.SetRecordWrap(!port_->EditorWordWrap());
}

// The new record is shown and the editor takes the focus, so that what is typed next is its text
// (never the filter's, which would hide it); a filter that hides it is cleared.
void FormMain::NewBlankRecord() {
  // The count before the call is the row the new record will have: with 5 records it is row 5, and
  // the count must then be 6. Any other count means that no record was added, and the method
  // stops.
  const std::size_t row = session_->book.RecordCount();
  session_->records.NewSource();
  if (session_->book.RecordCount() != row + 1) return;
  // The filter is cleared before the row is picked, so that the record is visible when it becomes
  // current.
  if (c_.list_cap->isRowHidden(static_cast<int>(row))) filter_box_->clear();
  session_->records.ListCapClick(static_cast<int>(row));
  // The focus moves only if the pick took effect; otherwise typing would go into the text of
  // another record.
  if (session_->records.CurIndex() == static_cast<int>(row)) {
    c_.memo_source->setFocus(Qt::OtherFocusReason);
  }
}

void FormMain::NewSourceFromClip(const QObject* raiser) {
  session_->transfer.NewSourceFromClip(TagOf(raiser) != 0);
}

void FormMain::ShowPopEdit(const QPoint& global_pos) {
  menus_.pop_edit->popup(global_pos);
}

// focusWidget() called on the window gives the child that has its focus, even while the window
// itself is inactive. The result is null when the focus is elsewhere, for instance in the record
// list, and callers have to allow for that.
QWidget* FormMain::ActiveBox() const {
  QWidget* focus = focusWidget();
  // The element type is spelled out because the boxes have different pointer types, from which a
  // plain braced list could not deduce one.
  for (QWidget* box : std::initializer_list<QWidget*>{c_.edit_key, c_.edit_book_name, c_.edit_cap,
                                                      c_.edit_info, c_.memo_source}) {
    if (focus == box) return box;
  }
  return nullptr;
}

void FormMain::ReportConversionFailure(text::Conversion convert, std::string_view text,
                                       std::string_view title) {
  // Only for BIG5 can the message name the character at fault. The conversion is run again to find
  // it, first on the text and then on the title; if neither has one, or for another conversion,
  // the general error below is shown.
  if (convert == text::GbToBig5) {
    if (const auto missing = text::GbToBig5Checked(text).missing) {
      c_.bar_panels[kStatusCell]->setText(tr("第%1行的“%2”没有BIG5编码，文本未作改动。")
                                              .arg(missing->line)
                                              .arg(QStringFromBytes(missing->character)));
      return;
    }
    if (const auto missing = text::GbToBig5Checked(title).missing) {
      c_.bar_panels[kStatusCell]->setText(
          tr("标题中的“%1”没有BIG5编码，文本未作改动。").arg(QStringFromBytes(missing->character)));
      return;
    }
  }
  hooks_.show_error(tr("内码转换失败，文本未作改动。"));
}

}  // namespace vev::app
