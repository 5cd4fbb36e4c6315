// The titles filter: the records whose titles match stay in the list. The current record is
// always one of them, or none. And the texts of records as the window holds them, a pending
// edit included.
#include "engine/book_fields.h"
#include "engine/record_presenter.h"

namespace vev::engine {

void RecordPresenter::FilterTitles(std::string_view pattern, text::FindOptions options) {
  if (pattern.empty()) {
    title_filter_.reset();
  } else {
    title_filter_.emplace(pattern, options);
  }
  LeaveIfHidden();
}

bool RecordPresenter::TitleVisible(std::size_t index) const {
  if (index >= book_.RecordCount()) return false;
  return !title_filter_ || title_filter_->FindFirst(book_.Titles()[index]).has_value();
}

int RecordPresenter::FirstVisibleFrom(std::size_t index) const {
  for (std::size_t i = index; i < book_.RecordCount(); ++i) {
    if (TitleVisible(i)) return static_cast<int>(i);
  }
  return -1;
}

std::string RecordPresenter::RecordText(std::size_t index) const {
  if (index >= book_.RecordCount()) return {};
  if (static_cast<int>(index) == state_.cur_index && state_.modified) return port_.EditorText();
  return TextOf(book_, index);
}

void RecordPresenter::RecordTextInPieces(std::size_t index,
                                         const BookCipher::PieceSink& sink) const {
  if (index >= book_.Titles().size()) return;
  if (static_cast<int>(index) == state_.cur_index && state_.modified)
    return sink(port_.EditorText());
  TextInPieces(book_, index, sink);
}

BookSnapshot RecordPresenter::SearchSnapshot() const {
  if (state_.modified && RecordSelected())
    return SnapshotOf(book_, state_.cur_index, port_.EditorText());
  return SnapshotOf(book_, -1, {});
}

}  // namespace vev::engine
