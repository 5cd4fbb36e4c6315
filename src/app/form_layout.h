#pragma once

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QMainWindow;
class QSplitter;
class QStatusBar;
class QToolButton;
class QWidget;

namespace vev::app {

class BoxEdit;
class PanelLabel;
class RecordList;
class SourceEditor;
class StatusPanel;

inline constexpr int kMinListWidth = 156;

// The status bar's cells: the narrow first one, as wide as the list column, holds the record's
// byte count; then the caret's line and column; the wide last one the status texts.
inline constexpr std::size_t kBytesCell = 0;
inline constexpr std::size_t kLineCell = 1;
inline constexpr std::size_t kColumnCell = 2;
inline constexpr std::size_t kStatusCell = 3;

// The main window's controls, each carrying its design name as objectName.
struct MainControls {
  QFrame* panel_list = nullptr;
  PanelLabel* panel_pwd_head = nullptr;
  QFrame* panel_pwd = nullptr;
  BoxEdit* edit_key = nullptr;
  PanelLabel* panel_book_name_head = nullptr;
  QFrame* panel_book_name = nullptr;
  BoxEdit* edit_book_name = nullptr;
  PanelLabel* panel_head_book = nullptr;
  QFrame* panel_book = nullptr;
  QComboBox* list_book = nullptr;
  PanelLabel* panel_head_cap_list = nullptr;
  QWidget* panel_btn = nullptr;
  QToolButton* speed_move_up = nullptr;
  QToolButton* speed_move_down = nullptr;
  QToolButton* speed_copy = nullptr;
  QToolButton* speed_wrap = nullptr;
  QToolButton* speed_add = nullptr;
  QToolButton* speed_del = nullptr;
  QFrame* panel_list_cap = nullptr;
  RecordList* list_cap = nullptr;
  PanelLabel* panel_head_info = nullptr;
  QFrame* panel_info = nullptr;
  BoxEdit* edit_info = nullptr;

  QSplitter* split_v = nullptr;

  QFrame* panel_source = nullptr;
  QWidget* panel_console = nullptr;
  PanelLabel* btn_save = nullptr;
  PanelLabel* btn_font = nullptr;
  PanelLabel* btn_bold = nullptr;
  PanelLabel* btn_about = nullptr;
  PanelLabel* btn_min = nullptr;
  PanelLabel* btn_exit = nullptr;
  PanelLabel* panel_head_cur_cap = nullptr;
  QFrame* panel_top = nullptr;
  BoxEdit* edit_cap = nullptr;
  PanelLabel* panel_head_source = nullptr;
  QFrame* panel_memo_source = nullptr;
  SourceEditor* memo_source = nullptr;
  PanelLabel* panel_key_hash = nullptr;
  PanelLabel* panel_book_hash = nullptr;
  PanelLabel* panel_ad = nullptr;

  QStatusBar* bar_info = nullptr;
  // The cells of the status bar, left to right (see the k...Cell numbers).
  std::array<StatusPanel*, 4> bar_panels{};
};

// Builds the window's layout into window (menus aside).
MainControls BuildMainLayout(QMainWindow& window);

}  // namespace vev::app
