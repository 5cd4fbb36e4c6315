#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/book.h"
#include "engine/book_cipher.h"
#include "engine/book_search.h"
#include "engine/presenter_state.h"
#include "engine/window_port.h"
#include "format/line_list.h"
#include "text/find_pattern.h"

namespace vev::engine {

// The current record and its pending edit: browsing and selecting records, the titles filter,
// storing what the editor and the boxes hold, new, deleted and moved records, and the record's
// fields. The list's highlight, the editor and both boxes follow the current record on every
// path. The other presenters come here to show a record or store what is pending.
//
// Texts (titles, record texts, information) are GBK byte strings.
class RecordPresenter {
 public:
  // The port, the book and the state outlive it (BookSession holds them together).
  RecordPresenter(WindowPort& port, Book& book, PresenterState& state);
  RecordPresenter(const RecordPresenter&) = delete;
  RecordPresenter& operator=(const RecordPresenter&) = delete;

  // ---- Browsing ----

  // The window reports the user's pick in the title list (selects nothing yet).
  void SelectTitleRow(int row);
  // Record selection of the row selected in the title list (of row, or none for -1). Commits a
  // pending edit to the record that was current. The list's highlight follows.
  void ListCapClick();
  void ListCapClick(int row);
  // ListCapClick(0) of a book just opened, whose first record's text may have been deciphered
  // already (null: not).
  void ShowFirstRecord(std::shared_ptr<std::string> text);
  // Only records whose titles match pattern stay in the list (every one when it is empty); the
  // current record becomes none when its title no longer matches.
  void FilterTitles(std::string_view pattern, text::FindOptions options);
  bool TitleVisible(std::size_t index) const;
  // The first record from index on that the filter shows, or -1.
  int FirstVisibleFrom(std::size_t index) const;
  int CurIndex() const { return state_.cur_index; }
  // A record is current (it may be shown and edited).
  bool RecordSelected() const;

  // ---- The pending edit ----

  // Enciphers the editor's text into the current record's body line.
  void CommitRecordBody();
  // Stores the state's header line as the current record's.
  void CommitRecordHeader();
  // The editor's change event: the user (or a text tool) changed the editor's text.
  void MemoSourceChange();
  // The editor's text is back to what the record holds (its edits were undone).
  void MemoSourceClean() {
    state_.modified = false;
    ++state_.editor_edits;
  }
  // What the boxes and the editor hold is stored, as leaving them would store it.
  void CommitPending();
  // The same for the title and information boxes only.
  void CommitBoxes();
  // The editor or the title or information box holds an edit of the current record.
  bool HasPendingEdit() const;
  // The book's lines as a save would write them now, without committing anything.
  format::Lines LinesAsSaved() const;

  // ---- Records ----

  // Appends a blank record titled "无标题", which becomes current when none is.
  void NewSource();
  // The first of the records just added, from first_added on, that the filter shows becomes
  // current when no record is, so that typing goes into it.
  void ShowAddedIfNoneCurrent(std::size_t first_added);
  // Deletes the selected record, with the edit shown in it, and selects the next one the filter
  // shows.
  void DelSource();
  // Brings back the record deleted last at its place and shows it (unless the filter hides it);
  // records deleted before it come back one by one in turn, until the book is saved, closed,
  // locked or re-keyed.
  void UndoDelSource();
  [[nodiscard]] bool CanUndoDelSource() const { return book_.CanRestoreDeleted(); }
  // Exchanges the selected record with its neighbour (direction -1 up, +1 down), then shows
  // the selected record again (SpeedMoveUpClick / SpeedMoveDownClick).
  void MoveRecord(int direction);

  // ---- Fields ----

  // Title box text, trimmed, becomes the selected record's title.
  void CommitTitleEdit();
  // Information box text, trimmed, becomes the selected record's INF.
  void EditInfoExit();
  // The editor's first non-blank display line, trimmed and cut to 256 bytes, becomes the title.
  void NSetHeadClick();
  // title becomes the current record's title, in the list and the book.
  void SetCurrentTitle(std::string title);
  // A current record whose new title the filter hides is left, its pending edit stored: the
  // record shown is always one the list shows.
  void LeaveIfHidden();
  void SetRecordWrap(bool on);
  void ApplyWordWrap(bool wrap);
  // Stores the editor's caret offset as MARK.
  void SetMark();
  // Puts the caret at MARK.
  void NUseMarkClick();

  // ---- Texts ----

  // Deciphered text of record index (the editor's text for the current record with a pending
  // edit); empty for a record without body line.
  [[nodiscard]] std::string RecordText(std::size_t index) const;
  // The same handed to sink in order, in pieces where the cipher allows: a large record is
  // never copied whole (for printing it).
  void RecordTextInPieces(std::size_t index, const BookCipher::PieceSink& sink) const;
  // A copy of the open book for SearchBook (engine/book_search.h), with the text of a pending
  // edit; empty without a verified book.
  [[nodiscard]] BookSnapshot SearchSnapshot() const;

  // ---- Shown ----

  // The editor and both boxes empty and read-only: no record is current.
  void ShowNoRecord();
  // Whether the editor and the boxes take typing follows the current record.
  void ShowRecordEditable();
  // The record menu and the editor follow whether a verified book is open.
  void ShowBookReady(bool ready);

 private:
  void RunSelection();
  bool TitleBoxPending() const;
  bool InfoBoxPending() const;

  WindowPort& port_;
  Book& book_;
  PresenterState& state_;
  std::optional<text::FindPattern> title_filter_;
  std::shared_ptr<std::string> first_text_;  // while ShowFirstRecord runs
};

}  // namespace vev::engine
