#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

#include "app/book_printing.h"
#include "app/form_layout.h"
#include "app/main_menus.h"
#include "app/task_lock.h"
#include "app/window_port_impl.h"
#include "engine/book_session.h"
#include "text/convert_in_pieces.h"

class QLineEdit;

namespace vev::app {

class AutoLock;
class BackgroundTasks;
class BookFolderWatcher;
class FindBar;
class RecordFind;
class TitleFilter;
class TrayIcon;

inline constexpr int kDesignOuterWidth = 618;
inline constexpr int kDesignOuterHeight = 461;

// The main window. The book engine does the work behind every control; this class lays the
// controls out, keeps the window's own view state and binds events to engine operations and
// text tools.
class FormMain : public QMainWindow {
  Q_OBJECT

 public:
  // book_folder: the folder whose books are listed, ending in '/'. start_book: a book of that
  // folder to open at start instead of the first one (empty: the first).
  explicit FormMain(const QString& book_folder, const QString& start_book = QString(),
                    QWidget* parent = nullptr);
  // kAfterShow: the book is opened once the event loop runs, after the window is shown, and read
  // on a worker whatever its size, with the progress in the status bar.
  enum class StartOpen { kAtOnce, kAfterShow };
  FormMain(const QString& book_folder, const QString& start_book, StartOpen start_open,
           QWidget* parent = nullptr);
  ~FormMain() override;

  const MainControls& Controls() const { return c_; }
  const MainMenus& Menus() const { return menus_; }
  engine::BookSession& Session() { return *session_; }
  DialogHooks& Hooks() { return hooks_; }
  TrayIcon& Tray() { return *tray_; }
  BackgroundTasks& Tasks() { return *tasks_; }
  FindBar& Finder() { return *find_bar_; }
  QLineEdit& FilterBox() { return *filter_box_; }
  AutoLock& Locker() { return *auto_lock_; }
  // Texts of at least this many bytes are converted, and books of that size read and written,
  // off the window's thread.
  void SetBackgroundFromBytes(std::size_t bytes) { background_from_bytes_ = bytes; }
  QString StatusText(int panel) const;

  // Window commands that tests and the program's entry reach directly.
  void PopListPopup();
  void NQuitClick();
  void WMDropFiles(const QStringList& paths);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // form_main.cpp: creation, closing, the unsaved-changes question.
  void FormCreate(const QString& book_folder, const QString& start_book, StartOpen start_open);
  void CentreOnScreen();
  [[nodiscard]] bool MayDropChanges();
  void FormClose();

  // open_book_commands.cpp: books opened from anywhere and the recent books.
  void BindOpenBook();
  void OpenBookFile(const QString& path);
  void NoteOpenBook();
  void FillRecentBooks();
  void RelistBooks();
  BookFolderWatcher* folder_watcher_ = nullptr;

  // window_settings.cpp: what the window remembers between starts.
  void RestoreViewSettings();
  void RestoreLastRecord();
  void SaveSettings();

  // form_main_safety.cpp: the recovery file, the end by a signal, opening a backup.
  void BindSafetyNets();
  void EndBySignal();
  void OpenBackup();
  void KeepNewestBackupOnly(const std::vector<engine::BackupPresenter::Backup>& backups);
  void MergeConflictCopies();
  QString CopiesMergedText(int merged, const engine::MergeSummary& total,
                           const QStringList& kept_twice) const;
  QString WhyCopyNotMerged(engine::Result result) const;
  void RestoreBackup();
  void ShowBackupView(const QString& backup_name);

  // book_exporting.cpp: the whole book exported, records printed or written as a PDF.
  void BindExports();
  void ExportBook();
  void PrintBook();
  void ExportPdf();
  engine::BookExport ExportedRecords(PrintScope scope) const;
  QString ExportName() const;

  // window_view.cpp: behaviour that belongs to the window alone.
  void BindViewEvents();
  void BindViewMenu();
  // Kept above other windows, as at the first start, or not.
  void SetStayOnTop(bool on);
  void SetTabOrder();
  // window_title.cpp: the book's name in the title, "*" while anything is unsaved.
  void BindWindowTitle();
  void ScheduleWindowTitle();
  void ShowWindowTitle();
  bool window_title_due_ = false;
  void PanelListResize();
  void ExtendMemoSource();
  void SwitchSouceShow();
  void PanelKeyHashClick();
  void BtnFontSizeClick();
  void BtnBoldClick();
  void ShowCaretPosition();
  void EditKeyChange();
  void BtnAboutClick();

  // command_bindings.cpp: menus, buttons and keys bound to engine operations and text tools.
  void BindCommands();
  void BindRecordMenu();
  void BindTrayAndMainMenu();
  void BindEditMenu();
  void BindButtonsAndKeys();
  void ListCapKeyDown(int key);
  void ListCapClick(int row);
  void SelBook(int row);
  void EditKeyKeyPress();
  void EditBookNameKeyPress();
  void ToggleWrapFromEditor();
  void NewBlankRecord();
  void NewSourceFromClip(const QObject* raiser);
  void ShowPopEdit(const QPoint& global_pos);
  QWidget* ActiveBox() const;
  // A failed conversion leaves the text as it was; for GB to BIG5 the status names the first
  // character BIG5 lacks, in the text or else in the title.
  void ReportConversionFailure(text::Conversion convert = nullptr, std::string_view text = {},
                               std::string_view title = {});

  // book_security.cpp: the cipher of new books, upgrading, changing the password.
  void BindBookSecurity();
  void NUpgradeBookClick();
  void NChangePasswordClick();
  bool ConfirmNewBookPassword();
  void ReKeyInBackground(std::shared_ptr<engine::BookReKey> rekey, const QString& label,
                         std::function<void()> adopted);
  void AdoptReKey(std::shared_ptr<engine::BookReKey> rekey, std::shared_ptr<engine::ReKeyDone> done,
                  std::function<void()> adopted);

  // background_commands.cpp: long work run by the background tasks.
  void BindBackgroundTasks();
  // name: the conversion's menu caption, which the status names when it is done.
  void ConvertWholeRecord(text::Conversion convert, const QString& name);

  // find_commands.cpp: the find bar, the whole book's results and the title filter.
  void BindFind();
  void FindInBook();
  void ShowBookResults(engine::BookSearchResult result, const QString& wanted);
  void ChooseBookResult(int row);
  void DropBookResults();

  // book_loading.cpp: the selected book opened, a large one read on a worker.
  void OpenSelectedBook();
  void LoadBookInBackground(const std::string& path, bool allow_costly_key = false);
  bool OfferCostlyKey();
  void AdoptBook(std::shared_ptr<engine::BookRead> read);
  void ReloadInBackground();
  void CreateBookInBackground(engine::NewBookJob job);
  void OpenBackupInBackground(std::string path, std::optional<QString> password);
  bool restore_record_after_load_ = false;

  // book_importing.cpp: text files imported, large ones read on a worker.
  void NInsSourceClick();
  void ImportTextFiles(std::vector<std::string> paths, text::EncodingChoice encoding);
  void AdoptImports(std::shared_ptr<engine::TextImports> imports);

  // book_saving.cpp: saving, a large book written on a worker.
  void SaveBook();
  void WriteSave(engine::BookSave save);
  void WriteUnderLock(engine::BookSave save, std::shared_ptr<const engine::BookLock> lock);
  void WaitForLock(engine::BookSave save);
  void WaitForSave();
  bool waiting_for_lock_ = false;

  MainControls c_;
  MainMenus menus_;
  DialogHooks hooks_;
  std::unique_ptr<MainWindowPort> port_;
  std::unique_ptr<engine::BookSession> session_;
  TrayIcon* tray_ = nullptr;
  BackgroundTasks* tasks_ = nullptr;
  AutoLock* auto_lock_ = nullptr;
  TaskLock task_lock_;
  std::size_t background_from_bytes_ = std::size_t{1} << 20;
  int remembered_client_width_ = 0;
  FindBar* find_bar_ = nullptr;
  RecordFind* record_find_ = nullptr;
  TitleFilter* title_filter_ = nullptr;
  QLineEdit* filter_box_ = nullptr;
  std::vector<engine::SearchHit> book_hits_;
  QString book_search_text_;
  bool book_search_running_ = false;
  int record_list_version_ = 0;  // counts changes of the record list
  QTimer* recovery_timer_ = nullptr;
};

}  // namespace vev::app
