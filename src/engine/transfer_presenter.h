#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/book.h"
#include "engine/presenter_state.h"
#include "engine/record_presenter.h"
#include "engine/result.h"
#include "engine/text_import.h"
#include "engine/window_port.h"
#include "text/encoding_guess.h"

namespace vev::engine {

// Texts coming into records and going out of them: text files imported as records, books
// included as records, the clipboard's text into a record and a record's text out to the
// clipboard or a file.
class TransferPresenter {
 public:
  TransferPresenter(WindowPort& port, Book& book, PresenterState& state, RecordPresenter& records);
  TransferPresenter(const TransferPresenter&) = delete;
  TransferPresenter& operator=(const TransferPresenter&) = delete;

  // ---- Files into records ----

  // Appends a TXT record made from the regular text file at path, read in the encoding chosen
  // or guessed (UTF-8 becomes GB18030); the status text names the encoding read unless the
  // file is plain ASCII.
  [[nodiscard]] Result ImportTextFile(const std::string& path,
                                      text::EncodingChoice encoding = text::EncodingChoice::kAuto);
  // ImportTextFile for each path in turn. A file that cannot be imported (it cannot be read, it
  // is a folder, or it is no text in the encoding) is skipped; one error names every file
  // skipped and why. The result is the first skipped file's reason, kOk when none was.
  [[nodiscard]] Result ImportTextFiles(std::vector<std::string> paths,
                                       text::EncodingChoice encoding);
  // ImportTextFiles in steps, so that reading, decoding and enciphering the files
  // (ReadTextImports, engine/text_import.h) can run on a worker between them; the records are
  // appended on the engine's thread. Records added, or a lock and unlock, in between are no
  // matter: the bodies are sealed again for where they land. kLocked while the book is locked
  // (finish after unlocking); kNoBook when another book was opened meanwhile.
  [[nodiscard]] Result BeginImport(std::vector<std::string> paths, text::EncodingChoice encoding,
                                   TextImportRequest& request);
  [[nodiscard]] Result FinishImport(TextImports imported);
  // Asks for text files (and their encoding) and imports each that can be (ImportTextFiles).
  // Without a current record the first record imported becomes current.
  void NInsSourceClick();
  // Asks for a book file and embeds it as a BOOK record.
  void NIncludeBookClick();
  [[nodiscard]] Result IncludeBookFile(const std::string& path);

  // ---- The clipboard ----

  // Replaces the editor's text with the clipboard's and commits it.
  void PasteFromClip();
  // Blank record, selected, filled from the clipboard; automatic_title takes its title from the
  // first non-blank line and turns word wrap on.
  void NewSourceFromClip(bool automatic_title);
  // Appends the clipboard's text on a new line after the editor's text and commits it.
  void NAppendClick();
  void NCopyToClipClick();

  // ---- Records out to files ----

  // Asks for a file name and writes the editor's text to it.
  void NSaveToFileClick();
  // Writes the record's text (RecordPresenter::RecordText) byte for byte to path (replaced
  // atomically). Refuses (kRefused) a book file (a name ending in ".vev" or a file whose first
  // line is a book header) and, unless force, any existing file.
  [[nodiscard]] Result ExportRecord(std::size_t index, const std::string& path, bool force = false);

 private:
  void TitleFromText();
  void ShowSkippedFiles(const std::vector<std::string>& lines);
  [[nodiscard]] Result ReadRecordSource(const std::string& path, std::string& bytes);

  WindowPort& port_;
  Book& book_;
  PresenterState& state_;
  RecordPresenter& records_;
  std::string import_book_path_;  // the book an import was begun for
};

}  // namespace vev::engine
