// What the user types in the window is saved or asked about, never dropped in silence.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/background_task.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/safety_questions.h"
#include "app_fixture.h"
#include "engine/headless_port.h"

namespace vev::app {
namespace {

using testing::Gbk;
using testing::RecordSpec;

using testing::U;

// Every test of this fixture writes its books into folder_ before it opens the window on that
// folder. What was saved is then judged from the files and not from the widgets, which would show
// the typed text even if no save had happened.
class SafeText : public testing::WindowTest {
 protected:
  FormMain& Open() { return MakeShownWindow(); }

  // Titles and the information of record 0 of book a, read by a fresh engine.
  std::pair<std::vector<std::string>, std::string> Reread() const {
    // A second session with a headless port reads the file, so nothing of window_ takes part. The
    // information the engine would show in a window ends up in port.info_box.
    engine::HeadlessPort port;
    engine::BookSession engine_session(port, folder_.toStdString());
    // The password is set before the load, and it is the empty one, so a test that calls Reread
    // has to write its book with the empty password too.
    engine_session.books.SetPassword("");
    // EXPECT_EQ and not ASSERT_EQ, because GoogleTest's fatal assertions can only be used in
    // functions that return void.
    EXPECT_EQ(engine_session.books.LoadBook((folder_ + "a.vev").toStdString()),
              engine::Result::kOk);
    return {std::vector<std::string>(engine_session.book.Titles()), port.info_box};
  }
};

TEST_F(SafeText, EverySaveCommandStoresTheBoxes) {
  testing::WriteBook(folder_ + "a.vev", "", {{"甲", "one"}});
  Open();
  // The command's name is also the text typed, so each round saves something new. If NSave did
  // nothing, the file would still hold "NSaveBook" from the first round and the comparison would
  // fail.
  for (const char* item : {"NSaveBook", "NSave"}) {
    C().edit_cap->setText(U(item));
    C().edit_info->setText(U("信息") + U(item));
    Item(item)->trigger();
    EXPECT_EQ(window_->StatusText(3), U("保存成功!"));
    const auto [titles, info] = Reread();
    EXPECT_EQ(titles, std::vector<std::string>{item});
    // The engine's text is in GBK bytes, so the Chinese part is converted before the comparison.
    // The item name is ASCII and has the same bytes in both encodings.
    EXPECT_EQ(info, Gbk("信息") + item);
  }
}

TEST_F(SafeText, ClosingAsksAboutABoxStillBeingEditedAndSavesIt) {
  testing::WriteBook(folder_ + "a.vev", "", {{"甲", "one"}});
  Open();
  // setText emits no returnPressed or editingFinished, so when close() comes the new text has only
  // been put in the box and not confirmed.
  C().edit_info->setText(U("还在输入"));
  // Set before close(), because the question is asked and answered inside that call.
  unsaved_answer_ = UnsavedAnswer::kSave;
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(unsaved_questions_, 1);
  EXPECT_EQ(Reread().second, Gbk("还在输入"));
}

TEST_F(SafeText, WithoutARecordTheEditorAndBoxesTakeNoTyping) {
  testing::WriteBook(folder_ + "a.vev", "", {});
  Open();
  EXPECT_TRUE(C().memo_source->isReadOnly());
  EXPECT_TRUE(C().edit_cap->isReadOnly());
  EXPECT_TRUE(C().edit_info->isReadOnly());
  EXPECT_EQ(C().memo_source->placeholderText(), U("右键资料列表可新建资料"));
  // Key events are needed here, since read-only stops typing but not setPlainText or setText,
  // which would change the widgets all the same.
  QTest::keyClicks(C().memo_source, "lost");
  QTest::keyClicks(C().edit_cap, "lost");
  EXPECT_EQ(C().memo_source->toPlainText(), QString());
  EXPECT_EQ(C().edit_cap->text(), QString());

  Item("NNewSource")->trigger();
  // The book began empty, so the new record has index 0.
  window_->Session().records.ListCapClick(0);
  EXPECT_FALSE(C().memo_source->isReadOnly());
  EXPECT_FALSE(C().edit_cap->isReadOnly());
  QTest::keyClicks(C().memo_source, "kept");
  EXPECT_EQ(C().memo_source->toPlainText(), U("kept"));
}

TEST_F(SafeText, LeavingTheEditorAfterASaveAsksNothingOnClose) {
  testing::WriteBook(folder_ + "a.vev", "", {{"甲", "one two"}});
  Open();
  QTextCursor cursor = C().memo_source->textCursor();
  // Position 4 is just before the "t" of "one two". The caret moves and the text stays the same,
  // so leaving the editor must not count as an edit.
  cursor.setPosition(4);
  C().memo_source->setTextCursor(cursor);
  emit C().memo_source->Exited();
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(unsaved_questions_, 0);
}

// As when the user comes back to the window from another program.
void Refocus(FormMain& window) {
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Qt sends ActivationChange only when the active state changes, and the window may be active
  // already. Sending the event by hand makes every call count as a return to the window, and
  // sendEvent has run the handler by the time it returns.
  QEvent back(QEvent::ActivationChange);
  QCoreApplication::sendEvent(&window, &back);
  window.Tasks().WaitUntilIdle();  // a reload reads the book on a worker
}

TEST_F(SafeText, ABookChangedElsewhereReloadsOnFocusOrIsSavedBesideIt) {
  const QString book = folder_ + "a.vev";
  testing::WriteBook(book, "", {{"甲", "one"}, {"乙", "two"}});
  Open();
  // Record 1 is chosen because a reload that fell back to the first record would show index 0 and
  // be noticed below.
  window_->Session().records.ListCapClick(1);
  testing::WriteBook(book, "", {{"甲", "one"}, {"乙", "changed elsewhere"}});
  Refocus(*window_);
  EXPECT_EQ(window_->StatusText(3), U("电子书文件已被其他程序修改，已重新加载!"));
  EXPECT_EQ(window_->Session().records.CurIndex(), 1) << "the record shown stays";
  EXPECT_EQ(C().memo_source->toPlainText(), U("changed elsewhere"));

  // From here the window holds text that is not on disk, so the same change and refocus must end
  // differently: the status only reports the change and the editor keeps its text.
  C().memo_source->setPlainText(U("typed here"));
  testing::WriteBook(book, "", {{"甲", "one"}, {"乙", "changed again"}});
  Refocus(*window_);
  EXPECT_EQ(window_->StatusText(3), U("电子书文件已被其他程序修改!"));
  EXPECT_EQ(C().memo_source->toPlainText(), U("typed here")) << "unsaved typing is not reloaded";

  int asked = 0;
  window_->Hooks().ask_changed_on_disk = [&asked](bool) {
    ++asked;
    return engine::ChangedOnDiskAnswer::kSaveCopy;
  };
  Item("NSaveBook")->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(testing::ReadBodies(folder_, "a", ""),
            (std::vector<std::string>{"one", "changed again"}))
      << "the other program's version stays";
  // The part of the name after 冲突 is left open by the pattern. Exactly one match is required
  // before copies[0] is used.
  const QStringList copies = QDir(folder_).entryList({U("a (冲突 *).vev")}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  // ReadBodies takes the book's name without its extension, as with "a" above, so the four
  // characters of ".vev" are cut off.
  EXPECT_EQ(testing::ReadBodies(folder_, copies[0].chopped(4), ""),
            (std::vector<std::string>{"one", "typed here"}));
  // The typed text is now in the copy, so the session counts it as saved although a.vev itself was
  // left alone.
  EXPECT_FALSE(window_->Session().saving.HasUnsavedChanges());
}

TEST_F(SafeText, MergingABookChangedElsewhereKeepsTheEditsOfBothSides) {
  const QString book = folder_ + "a.vev";
  testing::WriteBook(book, "", {{"甲", "one"}, {"乙", "two"}});
  Open();
  window_->Session().records.ListCapClick(1);
  C().memo_source->setPlainText(U("typed here"));
  // The two sides change different records: the window has "one" and "typed here", the disk
  // "changed elsewhere" and "two". The merge can take the changed text of each, so two records
  // come out and none is kept twice.
  testing::WriteBook(book, "", {{"甲", "changed elsewhere"}, {"乙", "two"}});
  bool merge_offered_first = false;
  window_->Hooks().ask_changed_on_disk = [&merge_offered_first](bool merge_is_default) {
    // The flag starts as false, so the check below also fails if the question is never asked.
    merge_offered_first = merge_is_default;
    return engine::ChangedOnDiskAnswer::kMerge;
  };
  Item("NSaveBook")->trigger();
  EXPECT_TRUE(merge_offered_first) << "the version read is known";
  EXPECT_EQ(testing::ReadBodies(folder_, "a", ""),
            (std::vector<std::string>{"changed elsewhere", "typed here"}));
  EXPECT_FALSE(window_->Session().saving.HasUnsavedChanges());
  EXPECT_EQ(window_->Session().records.CurIndex(), 1);
  EXPECT_EQ(C().memo_source->toPlainText(), U("typed here"));
  EXPECT_EQ(window_->StatusText(3), U("已合并磁盘上的版本并保存!"));
}

// Copies that sync programs set aside are noticed on opening and merged from the book menu, one
// under another password once it is given; the save moves them into the backups folder.
TEST_F(SafeText, SyncConflictCopiesAreFoundMergedAndPutAway) {
  testing::WriteBook(folder_ + "a.vev", "", {{"甲", "one"}, {"乙", "two"}});
  const QString synced = U("a.sync-conflict-20261216-101010-ABCDEFG.vev");
  testing::WriteBook(folder_ + synced, "", {{"甲", "one"}, {"乙", "two"}, {"丙", "three"}});
  const QString other = U("a (Host's conflicted copy 2026-12-16).vev");
  testing::WriteBook(folder_ + other, "other",
                     {{"甲", "one"}, {"乙", "two"}, {"丙", "three"}, {"丁", "four"}});
  Open();
  ASSERT_EQ(window_->Session().books.LoadBook((folder_ + "a.vev").toStdString()),
            engine::Result::kOk);
  EXPECT_EQ(window_->StatusText(3), U("此电子书旁有冲突副本，可用“电子书 → 合并冲突副本…”合并!"));
  QStringList asked;
  window_->Hooks().ask_copy_password = [&asked](const QString& name) {
    asked << name;
    return std::optional<QString>(U("other"));
  };
  Item("NMergeConflictCopies")->trigger();
  // The copy with the empty password opens without a question, so only the other one's name is
  // asked about.
  EXPECT_EQ(asked, QStringList{other});
  // Both copies add 丙 and only the second adds 丁. The count is 2 and not 3 because 丙 is taken
  // once, and the list grows from two records to four.
  EXPECT_EQ(window_->StatusText(3), U("已合并2个冲突副本：副本新增2、删除0、修改0条资料，"
                                      "0条两边都改过的资料保留了两份；保存后副本移入备份文件夹!"));
  EXPECT_EQ(C().list_cap->count(), 4);
  // Merging changes only the open book. The copies are put away by the save that follows, so their
  // records are in a.vev by then.
  EXPECT_TRUE(window_->Session().saving.HasUnsavedChanges());
  Item("NSaveBook")->trigger();
  EXPECT_EQ(testing::ReadBodies(folder_, "a", ""),
            (std::vector<std::string>{"one", "two", "three", "four"}));
  for (const QString& copy : {synced, other}) {
    EXPECT_FALSE(QFile::exists(folder_ + copy)) << copy.toStdString();
    EXPECT_TRUE(QFile::exists(folder_ + U(".veltrax-backups/") + copy)) << copy.toStdString();
  }
  Item("NMergeConflictCopies")->trigger();
  EXPECT_EQ(window_->StatusText(3), U("当前电子书没有冲突副本!"));
}

// The summary names the records kept twice (a few, then how many) and the copy not merged, and
// why: one that a sync program had not finished writing would delete the records it lacks.
TEST_F(SafeText, MergedCopiesNameTheRecordsKeptTwiceAndACopyCutShortIsLeftAlone) {
  testing::WriteBook(folder_ + "a.vev", "", {{"甲", "1"}, {"乙", "2"}, {"丙", "3"}, {"丁", "4"}});
  const QString synced = U("a.sync-conflict-20261216-101010-ABCDEFG.vev");
  // All four texts differ from the book's, so each record is kept in both forms. That makes 4 + 4
  // = 8 records in the saved file.
  testing::WriteBook(folder_ + synced, "",
                     {{"甲", "1x"}, {"乙", "2x"}, {"丙", "3x"}, {"丁", "4x"}});
  const QString cut = U("a (conflict_on_2026-12-18).vev");
  testing::WriteBook(folder_ + cut, "", {{"甲", "1"}, {"乙", "2"}, {"丙", "a longer text"}});
  // The cut has to succeed for the test to mean anything: a whole copy that merely lacks 丁 would
  // be another case.
  ASSERT_TRUE(QFile::resize(folder_ + cut, QFileInfo(folder_ + cut).size() - 6));
  Open();
  ASSERT_EQ(window_->Session().books.LoadBook((folder_ + "a.vev").toStdString()),
            engine::Result::kOk);
  Item("NMergeConflictCopies")->trigger();
  const QString status = window_->StatusText(3);
  // Four records were kept twice, but only the first three are named before the total.
  EXPECT_TRUE(status.contains(U("两边都改过的保留了两份: 甲、乙、丙等4条；")))
      << status.toStdString();
  EXPECT_TRUE(
      status.endsWith(U("未合并: a (conflict_on_2026-12-18).vev（不完整，可能还没同步完）")))
      << status.toStdString();
  Item("NSaveBook")->trigger();
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "").size(), 8u);
  EXPECT_TRUE(QFile::exists(folder_ + cut)) << "left where it was";
  EXPECT_FALSE(QFile::exists(folder_ + synced));
}

TEST(SafetyQuestions, EachDefaultsToTheAnswerThatLosesNothing) {
  // Qt needs a QApplication before any widget is made.
  testing::TestApp();
  const std::unique_ptr<QMessageBox> changed = MakeChangedOnDiskBox(nullptr);
  QStringList buttons;
  for (QAbstractButton* button : changed->buttons()) buttons << button->text();
  EXPECT_EQ(buttons.size(), 5);
  for (const char* text : {"合并(&M)", "重新加载(&R)", "另存为副本(&A)", "覆盖(&O)", "取消(&C)"}) {
    EXPECT_TRUE(buttons.contains(U(text))) << text;
  }
  EXPECT_EQ(changed->defaultButton()->text(), U("另存为副本(&A)"));
  // click() marks the button as the one clicked without the box being run, so the answer can be
  // read with no dialog waiting for a user.
  changed->defaultButton()->click();
  EXPECT_EQ(ChangedOnDiskAnswerOf(*changed), engine::ChangedOnDiskAnswer::kSaveCopy);
  // With the version both started from known, merging loses nothing either and keeps both.
  const std::unique_ptr<QMessageBox> mergeable = MakeChangedOnDiskBox(nullptr, true);
  EXPECT_EQ(mergeable->defaultButton()->text(), U("合并(&M)"));
  mergeable->defaultButton()->click();
  EXPECT_EQ(ChangedOnDiskAnswerOf(*mergeable), engine::ChangedOnDiskAnswer::kMerge);

  const std::unique_ptr<QMessageBox> recover = MakeRecoverBox(nullptr);
  EXPECT_EQ(recover->text(), U("发现未保存的修改，是否恢复？"));
  EXPECT_EQ(recover->defaultButton()->text(), U("恢复(&R)"));
  // Has to come before the click below, as it checks what a box closed without a choice counts as.
  EXPECT_EQ(RecoverAnswerOf(*recover), engine::RecoverAnswer::kLater) << "not answered";
  recover->defaultButton()->click();
  EXPECT_EQ(RecoverAnswerOf(*recover), engine::RecoverAnswer::kRecover);
}

// The recovery file follows what is unsaved now: typing undone leaves nothing to offer, while a
// text tool's change (which clears the editor's own history) stays an edit.
TEST_F(SafeText, TypingUndoneLeavesNoRecoveryFileAndAToolsChangeStaysUnsaved) {
  testing::WriteBook(folder_ + "a.vev", "", {{"甲", "one"}});
  Open();
  const QString recovery = folder_ + ".a.vev.recovery";
  C().memo_source->setFocus();
  // Typed key by key, because setPlainText would clear the undo history that the loop below goes
  // back through.
  QTest::keyClicks(C().memo_source, "typed");
  ASSERT_TRUE(window_->Session().saving.HasUnsavedChanges());
  ASSERT_EQ(window_->Session().recovery.WriteRecoveryFile(), engine::Result::kOk);
  ASSERT_TRUE(QFile::exists(recovery));
  while (C().memo_source->document()->isUndoAvailable()) C().memo_source->undo();
  EXPECT_EQ(BytesFromQString(C().memo_source->toPlainText()), "one");
  EXPECT_FALSE(window_->Session().saving.HasUnsavedChanges());
  // The same call that wrote the file takes it away when nothing is unsaved, and still reports
  // kOk.
  ASSERT_EQ(window_->Session().recovery.WriteRecoveryFile(), engine::Result::kOk);
  EXPECT_FALSE(QFile::exists(recovery));

  C().memo_source->selectAll();
  Item("NUpCase")->trigger();
  EXPECT_EQ(BytesFromQString(C().memo_source->toPlainText()), "ONE");
  EXPECT_TRUE(window_->Session().saving.HasUnsavedChanges());
}

TEST_F(SafeText, ThePasswordBoxRefusesAPasswordOverTheLimit) {
  testing::WriteBook(folder_ + "a.vev", "", {{"甲", "one"}});
  Open();
  // 1025 one-byte characters are one byte over the limit of 1024 that the status names.
  C().edit_key->setText(QString(1025, QLatin1Char('x')));
  // setText does not emit returnPressed, so Enter is signalled by hand.
  emit C().edit_key->returnPressed();
  EXPECT_EQ(window_->StatusText(3), U("密码过长，最多1024个字节!"));
  EXPECT_TRUE(window_->Session().book.Ready()) << "the book stays open under its key";
}

}  // namespace
}  // namespace vev::app
