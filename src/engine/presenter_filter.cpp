// The titles filter: the records whose titles match stay in the list. The current record is
// always one of them, or none. And the copy of the book that a search of it reads.
#include "engine/record_presenter.h"

namespace vev::engine {

void RecordPresenter::FilterTitles(std::string_view pattern, text::FindOptions options) {
  if (pattern.empty()) {
    title_filter_.reset();
  } else {
    title_filter_.emplace(pattern, options);
  }
  if (cur_index_ >= 0 && !TitleVisible(static_cast<std::size_t>(cur_index_))) SelectAndShow(-1);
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

BookSnapshot RecordPresenter::SearchSnapshot() const {
  if (modified_ && RecordSelected()) return SnapshotOf(book_, cur_index_, port_.EditorText());
  return SnapshotOf(book_, -1, {});
}

}  // namespace vev::engine
