// Random sequences of what a user does to an open book, checked against a small model of the
// book after every step: the record shown is the current one and is highlighted, typing lands
// in a record or is refused, a save writes exactly the model, nothing the program writes is more
// readable than the book.
#include <gtest/gtest.h>
#include <sys/stat.h>

// After GoogleTest, which it builds on.
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <memory>

#include "book_fixture.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/book_store.h"
#include "format/book_layout.h"

namespace vev::engine::testing {
namespace {

struct ModelRecord {
  std::string title;
  std::string info;
  std::string text;
  bool operator==(const ModelRecord&) const = default;
};

struct Model {
  std::vector<ModelRecord> records;
  std::vector<ModelRecord> saved;  // what the file holds
  int current = -1;
  bool dirty = false;         // changed since read or saved
  bool disk_changed = false;  // the file is no longer the version read or saved here
  bool locked = false;
  std::string password = "pw";
  // The newest backup: the version the last write replaced, and its password.
  std::optional<std::vector<ModelRecord>> backup;
  std::string backup_password;
  // Records deleted since the last save, lock, re-key or start, each with its place.
  std::vector<std::pair<int, ModelRecord>> deleted;

  // A write of the book over the file keeps the version it replaces.
  void KeepBackup() {
    backup = saved;
    backup_password = password;
  }
};

// In memory where the machine allows: thousands of saves must not wait for the disk each time.
std::string FastFolder() {
  struct stat st {};
  return ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
}

// The engine on a headless port over one book in a folder of its own.
struct Sut {
  TempFolder dir{FastFolder()};
  std::unique_ptr<HeadlessPort> port;
  std::unique_ptr<BookSession> session;

  std::string Path() const { return dir.path() + "book.vev"; }
  void Start(const std::string& password) {
    session.reset();
    port = std::make_unique<HeadlessPort>();
    port->recover_answer = RecoverAnswer::kRecover;
    port->changed_on_disk_answer = ChangedOnDiskAnswer::kOverwrite;
    port->answer_yes = true;
    session = std::make_unique<BookSession>(*port, dir.path());
    session->books.Startup(dir.path(), password);
  }
};

std::vector<ModelRecord> ReadBack(const std::string& path, const std::string& password) {
  Book book;
  BookStore store;
  book.SetPassword(password);
  RC_ASSERT(store.Open(book, path, false) == Result::kOk);
  std::vector<ModelRecord> records;
  for (std::size_t i = 0; i < book.RecordCount(); ++i) {
    records.push_back({std::string(book.Titles()[i]), InfoOf(book, i), TextOf(book, i)});
  }
  return records;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// What the window shows must be the model's current record, whatever the last command was.
void CheckShown(const Model& m, const Sut& s) {
  const HeadlessPort& port = *s.port;
  if (m.locked) {
    RC_ASSERT(port.titles.empty());
    RC_ASSERT(port.editor_text.empty());
    RC_ASSERT(!port.record_editable);
    return;
  }
  RC_ASSERT(s.session->book.RecordCount() == m.records.size());
  std::vector<std::string> titles;
  for (const ModelRecord& r : m.records) titles.push_back(r.title);
  RC_ASSERT(port.titles == titles);
  RC_ASSERT(s.session->records.CurIndex() == m.current);
  RC_ASSERT(port.title_row == m.current);
  RC_ASSERT(port.record_editable == (m.current >= 0));
  if (m.current >= 0) {
    const ModelRecord& r = m.records[static_cast<std::size_t>(m.current)];
    RC_ASSERT(port.editor_text == r.text);
    RC_ASSERT(port.title_box == r.title);
    RC_ASSERT(port.info_box == r.info);
  }
  for (std::size_t i = 0; i < m.records.size(); ++i) {
    RC_ASSERT(s.session->records.RecordText(i) == m.records[i].text);
  }
  RC_ASSERT(s.session->saving.HasUnsavedChanges() == m.dirty);
  const unsigned book_mode = ModeOf(s.Path());
  for (const std::string& other : {RecoveryPathOf(s.Path())}) {
    RC_ASSERT((ModeOf(other) & ~book_mode) == 0u);
  }
}

using Command = rc::state::Command<Model, Sut>;

std::string Word() {
  return *rc::gen::container<std::string>(rc::gen::inRange('a', static_cast<char>('z' + 1)));
}

struct NewRecord : Command {
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked); }
  void apply(Model& m) const override {
    m.records.push_back({Gbk("无标题"), "", ""});
    if (m.current < 0) m.current = static_cast<int>(m.records.size()) - 1;
    m.dirty = true;
  }
  void run(const Model& m, Sut& s) const override {
    s.session->records.NewSource();
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "NewRecord"; }
};

struct Select : Command {
  int row;
  explicit Select(const Model& m)
      : row(*rc::gen::inRange(0, std::max<int>(1, static_cast<int>(m.records.size())))) {}
  void checkPreconditions(const Model& m) const override {
    RC_PRE(!m.locked && row < static_cast<int>(m.records.size()));
  }
  void apply(Model& m) const override { m.current = row; }
  void run(const Model& m, Sut& s) const override {
    s.port->title_row = row;  // the user's click highlights the row
    s.session->records.ListCapClick(row);
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "Select(" << row << ")"; }
};

// Typing into the editor: taken when a record is current, refused (read-only) otherwise.
struct Type : Command {
  std::string typed = "t" + Word();
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked); }
  void apply(Model& m) const override {
    if (m.current < 0) return;
    m.records[static_cast<std::size_t>(m.current)].text += typed;
    m.dirty = true;
  }
  void run(const Model& m, Sut& s) const override {
    if (s.port->record_editable) {
      s.port->editor_text += typed;
      s.session->records.MemoSourceChange();
    }
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "Type(" << typed << ")"; }
};

struct Retitle : Command {
  std::string title = "T" + Word();
  bool info = *rc::gen::arbitrary<bool>();
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked && m.current >= 0); }
  void apply(Model& m) const override {
    std::string& field = info ? m.records[static_cast<std::size_t>(m.current)].info
                              : m.records[static_cast<std::size_t>(m.current)].title;
    if (field == title) return;
    field = title;
    m.dirty = true;
  }
  void run(const Model& m, Sut& s) const override {
    if (info) {
      s.port->info_box = title;
      s.session->records.EditInfoExit();
    } else {
      s.port->title_box = title;
      s.session->records.CommitTitleEdit();
    }
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override {
    os << (info ? "EditInfo(" : "Retitle(") << title << ")";
  }
};

struct Move : Command {
  int direction = *rc::gen::element(-1, 1);
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked); }
  void apply(Model& m) const override {
    const int j = m.current + direction;
    if (m.current < 0 || j < 0 || j >= static_cast<int>(m.records.size())) return;
    std::swap(m.records[static_cast<std::size_t>(m.current)],
              m.records[static_cast<std::size_t>(j)]);
    m.current = j;
    m.dirty = true;
  }
  void run(const Model& m, Sut& s) const override {
    s.session->records.MoveRecord(direction);
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "Move(" << direction << ")"; }
};

struct Delete : Command {
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked); }
  void apply(Model& m) const override {
    if (m.current < 0) return;
    m.deleted.emplace_back(m.current, m.records[static_cast<std::size_t>(m.current)]);
    m.records.erase(m.records.begin() + m.current);
    if (m.current >= static_cast<int>(m.records.size())) m.current = -1;
    m.dirty = true;
  }
  void run(const Model& m, Sut& s) const override {
    s.session->records.DelSource();
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "Delete"; }
};

// The record deleted last comes back at its place, or at the end when fewer are left, and shows.
struct UndoDelete : Command {
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked); }
  void apply(Model& m) const override {
    if (m.deleted.empty()) return;
    auto [place, record] = m.deleted.back();
    m.deleted.pop_back();
    place = std::min(place, static_cast<int>(m.records.size()));
    m.records.insert(m.records.begin() + place, record);
    m.current = place;
    m.dirty = true;
  }
  void run(const Model& m, Sut& s) const override {
    RC_ASSERT(s.session->records.CanUndoDelSource() == !m.deleted.empty());
    s.session->records.UndoDelSource();
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "UndoDelete"; }
};

// Unlocked, a file changed on disk is replaced (the answer given); locked, without the key to
// reload, it is left as it is.
struct Save : Command {
  void apply(Model& m) const override {
    if (m.locked && m.disk_changed) return;
    if (!m.locked || m.dirty) m.KeepBackup();
    m.deleted.clear();
    m.saved = m.records;
    m.dirty = false;
    m.disk_changed = false;
  }
  void run(const Model& m, Sut& s) const override {
    const Result saved = s.session->saving.SaveBook();
    if (m.locked && m.disk_changed) {
      RC_ASSERT(saved == (m.dirty ? Result::kChanged : Result::kNoBook));
    } else {
      RC_ASSERT(saved == Result::kOk || (m.locked && !m.dirty && saved == Result::kNoBook));
    }
    Model after = m;
    apply(after);
    RC_ASSERT(ReadBack(s.Path(), m.password) == after.saved);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "Save"; }
};

// Another program writes the book: one record more than was saved here. The window's focus
// check reloads it unless something here is unsaved; a later save replaces it.
struct ChangeOnDisk : Command {
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked); }
  void apply(Model& m) const override {
    m.KeepBackup();
    m.saved.push_back({"ext", "", "outside"});
    if (m.dirty) {
      m.disk_changed = true;
      return;
    }
    m.records = m.saved;
    const bool same_row = m.current >= 0 && m.current < static_cast<int>(m.records.size());
    m.current = m.records.empty() ? -1 : (same_row ? m.current : 0);
  }
  void run(const Model& m, Sut& s) const override {
    Book book;
    BookStore store;
    book.SetPassword(m.password);
    RC_ASSERT(store.Open(book, s.Path()) == Result::kOk);
    book.Append("ext", "SRC", "outside");
    RC_ASSERT(store.Write(book, s.Path()) == Result::kOk);
    s.session->saving.CheckBookOnDisk();
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "ChangeOnDisk"; }
};

struct LockAndUnlock : Command {
  bool unlock_too = *rc::gen::arbitrary<bool>();
  void apply(Model& m) const override {
    m.locked = !unlock_too;
    m.deleted.clear();
  }
  void run(const Model& m, Sut& s) const override {
    if (!m.locked) s.session->keys.Lock();
    Model after = m;
    after.locked = true;
    CheckShown(after, s);
    if (!unlock_too) return;
    RC_ASSERT(s.session->keys.Unlock("wrong") == Result::kLocked);
    RC_ASSERT(s.session->keys.Unlock(m.password) == Result::kOk);
    after.locked = false;
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << (unlock_too ? "Lock+Unlock" : "Lock"); }
};

// The window writes its recovery file now and then; the program ends without saving, starts
// again on the book and takes the recovered changes, then shows the record it showed last.
// Changes made from a version of the file that another program replaced since cannot be
// applied: the book opens as that program saved it, and the recovery file is kept aside.
struct RecoverAfterRestart : Command {
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked); }
  void apply(Model& m) const override {
    if (m.dirty && m.disk_changed) {
      m.records = m.saved;
      m.dirty = false;
      if (m.current >= static_cast<int>(m.records.size())) m.current = -1;
    }
    m.disk_changed = false;  // the version read at the start is the one known
    m.deleted.clear();
    if (m.current >= 0) return;
    m.current = m.records.empty() ? -1 : 0;
  }
  void run(const Model& m, Sut& s) const override {
    RC_ASSERT(s.session->recovery.WriteRecoveryFile() == Result::kOk);
    CheckShown(m, s);
    s.Start(m.password);
    const bool kept = m.dirty && m.disk_changed;
    RC_ASSERT(s.port->status.starts_with(
                  Gbk("电子书文件已改变，未保存的修改无法恢复，已保留为: ")) == kept);
    Model after = m;
    apply(after);
    if (after.current > 0) s.session->records.ListCapClick(after.current);
    CheckShown(after, s);
    RC_ASSERT(FileExists(RecoveryPathOf(s.Path())) == after.dirty);
  }
  void show(std::ostream& os) const override { os << "RecoverAfterRestart"; }
};

struct ChangePassword : Command {
  std::string fresh = "p" + Word();
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked); }
  void apply(Model& m) const override {
    m.KeepBackup();
    m.deleted.clear();
    m.password = fresh;
    m.saved = m.records;
    m.dirty = false;
    m.disk_changed = false;
  }
  void run(const Model& m, Sut& s) const override {
    RC_ASSERT(s.session->keys.ChangePassword(m.password, fresh) == Result::kOk);
    Model after = m;
    apply(after);
    RC_ASSERT(ReadBack(s.Path(), fresh) == after.records);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << "ChangePassword(" << fresh << ")"; }
};

// The newest backup is opened as a read-only view under its own password: the book and its
// unsaved changes wait behind it; closing returns to them, restoring makes the version the
// book's records, unsaved.
struct ViewBackup : Command {
  bool restore = *rc::gen::arbitrary<bool>();
  void checkPreconditions(const Model& m) const override { RC_PRE(!m.locked && m.backup); }
  void apply(Model& m) const override {
    if (!restore) return;
    m.deleted.clear();
    m.records = *m.backup;
    m.current = m.records.empty() ? -1 : 0;
    m.dirty = true;
  }
  void run(const Model& m, Sut& s) const override {
    const std::vector<BackupPresenter::Backup> backups = s.session->backups.Backups();
    RC_ASSERT(!backups.empty());
    RC_ASSERT(s.session->backups.OpenBackup(backups[0].path, m.backup_password) == Result::kOk);
    RC_ASSERT(s.session->books.BookPath() == s.Path());
    RC_ASSERT(!s.port->record_editable);
    RC_ASSERT(s.session->saving.HasUnsavedChanges() == m.dirty);
    std::vector<std::string> titles;
    for (const ModelRecord& r : *m.backup) titles.push_back(r.title);
    RC_ASSERT(s.port->titles == titles);
    s.session->records.MemoSourceChange();
    RC_ASSERT(s.session->saving.SaveBook() == Result::kRefused);
    if (restore) {
      RC_ASSERT(s.session->backups.RestoreViewedBackup() == Result::kOk);
    } else {
      s.session->backups.CloseBackupView();
    }
    RC_ASSERT(!s.session->backups.ViewingBackup());
    Model after = m;
    apply(after);
    CheckShown(after, s);
  }
  void show(std::ostream& os) const override { os << (restore ? "Restore" : "ViewBackup"); }
};

Model StartModel() {
  Model model;
  model.records = {{"one", "", "first"}, {"two", "i", "second"}, {"three", "", ""}};
  model.saved = model.records;
  model.current = 0;
  return model;
}

void StartSut(const Model& model, Sut& sut) {
  std::vector<RecordSpec> specs;
  for (const ModelRecord& r : model.records) specs.emplace_back(r.title, r.text, "NO", r.info);
  WriteFile(sut.Path(), format::JoinLines(MakeBookLines(model.password, specs)));
  ::chmod(sut.Path().c_str(), 0600);
  sut.Start(model.password);
}

// Changes made before another program saved the book were once applied to its new version when
// the recovery file looked newer than it, and refused when both had the same time.
TEST(RecordSequence, ChangesFromAVersionReplacedOnDiskAreKeptAsideAfterARestart) {
  const Model model = StartModel();
  Sut sut;
  StartSut(model, sut);
  const rc::state::Commands<Command> commands = {
      std::make_shared<NewRecord>(), std::make_shared<ChangeOnDisk>(),
      std::make_shared<RecoverAfterRestart>(), std::make_shared<Save>()};
  rc::state::runAll(commands, model, sut);
}

RC_GTEST_PROP(RecordSequence, TheShownRecordAndTheFileFollowTheModel, ()) {
  const Model model = StartModel();
  Sut sut;
  StartSut(model, sut);
  rc::state::check(
      model, sut,
      rc::state::gen::execOneOfWithArgs<NewRecord, Select, Type, Retitle, Move, Delete, UndoDelete,
                                        Save, ChangeOnDisk, LockAndUnlock, RecoverAfterRestart,
                                        ChangePassword, ViewBackup>());
}

}  // namespace
}  // namespace vev::engine::testing
