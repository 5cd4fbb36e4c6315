// Behaviour that belongs to the window alone: resizing, showing and hiding areas, the font
// toggles, the caret position, whole-line selection, the panel buttons and the links.
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>

#include "app/design_colours.h"
#include "app/editor_positions.h"
#include "app/find_bar.h"
#include "app/font_setup.h"
#include "app/form_about.h"
#include "app/form_main.h"
#include "app/layout_limits.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/web_links.h"

namespace vev::app {
namespace {

void ToggleVisible(QWidget* widget) {
  widget->setVisible(widget->isHidden());
}

}  // namespace

void FormMain::BindViewEvents() {
  c_.panel_list->installEventFilter(this);
  connect(c_.panel_pwd_head, &PanelLabel::DoubleClicked, this,
          [this] { ToggleVisible(c_.panel_pwd); });
  connect(c_.panel_head_cur_cap, &PanelLabel::DoubleClicked, this,
          [this] { ToggleVisible(c_.panel_top); });
  connect(c_.panel_head_book, &PanelLabel::DoubleClicked, this, &FormMain::SwitchSouceShow);
  connect(c_.panel_head_cap_list, &PanelLabel::DoubleClicked, this, &FormMain::SwitchSouceShow);
  connect(c_.panel_head_source, &PanelLabel::DoubleClicked, this, &FormMain::ExtendMemoSource);
  connect(c_.list_cap, &RecordList::DoubleClicked, this, &FormMain::ExtendMemoSource);
  connect(c_.panel_key_hash, &PanelLabel::Clicked, this, &FormMain::PanelKeyHashClick);
  connect(c_.panel_book_hash, &PanelLabel::Clicked, this, &FormMain::PanelKeyHashClick);
  connect(c_.btn_font, &PanelLabel::Clicked, this, &FormMain::BtnFontSizeClick);
  connect(c_.btn_bold, &PanelLabel::Clicked, this, &FormMain::BtnBoldClick);
  connect(c_.btn_about, &PanelLabel::Clicked, this, &FormMain::BtnAboutClick);
  connect(c_.btn_min, &PanelLabel::Clicked, this, &QWidget::showMinimized);
  connect(c_.btn_exit, &PanelLabel::Clicked, this, &QWidget::close);
  connect(c_.panel_ad, &PanelLabel::Clicked, this,
          [] { QDesktopServices::openUrl(QUrl(kShopUrl)); });
  // Wherever the caret goes: typing, the mouse, a find, a search result or a replace.
  connect(c_.memo_source, &QPlainTextEdit::cursorPositionChanged, this,
          &FormMain::ShowCaretPosition);
  // A selection may grow back to where the caret already is (a whole line after a word).
  connect(c_.memo_source, &QPlainTextEdit::selectionChanged, this, &FormMain::ShowCaretPosition);
  connect(c_.memo_source, &SourceEditor::DoubleClicked, this,
          [this] { SelectCurrentLine(*c_.memo_source); });
  connect(c_.edit_key, &QLineEdit::textChanged, this, &FormMain::EditKeyChange);
  connect(c_.edit_book_name, &QLineEdit::textChanged, this, &FormMain::EditKeyChange);
  BindViewMenu();
}

// 视图 and 帮助 run what the panel buttons, the guide's link and the double-clicks on the headers
// run.
void FormMain::BindViewMenu() {
  const auto command = [this](const char* name, auto f) {
    connect(menus_.Item(QString::fromLatin1(name)), &QAction::triggered, this, f);
  };
  command("NFontSize", [this] { BtnFontSizeClick(); });
  command("NFontBold", [this] { BtnBoldClick(); });
  command("NShowList", [this] { ExtendMemoSource(); });
  command("NListOnly", [this] { SwitchSouceShow(); });
  command("NShowPassword", [this] { ToggleVisible(c_.panel_pwd); });
  command("NShowTitleRow", [this] { ToggleVisible(c_.panel_top); });
  command("NHideHash", [this] { PanelKeyHashClick(); });
  command("NAbout", [this] { BtnAboutClick(); });
  command("NUserGuide", [] { QDesktopServices::openUrl(UserGuideUrl()); });
  QAction* on_top = menus_.Item("NStayOnTop");
  on_top->setChecked(true);
  connect(on_top, &QAction::toggled, this, &FormMain::SetStayOnTop);
  // Tab moves the focus on, as in every other control, unless the user wants tabs in the text.
  c_.memo_source->setTabChangesFocus(true);
  connect(menus_.Item("NTabInsertsTab"), &QAction::toggled, this,
          [this](bool on) { c_.memo_source->setTabChangesFocus(!on); });
}

void FormMain::SetStayOnTop(bool on) {
  if (on == bool(windowFlags() & Qt::WindowStaysOnTopHint)) return;
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (shown) show();  // a change of the window's flags hides it
}

// Tab follows the reading order: the list column top to bottom, then the record's column top to
// bottom, each row left to right.
void FormMain::SetTabOrder() {
  QList<QWidget*> order = {c_.edit_key,        c_.edit_book_name, c_.list_book,  c_.speed_move_up,
                           c_.speed_move_down, c_.speed_copy,     c_.speed_wrap, c_.speed_add,
                           c_.speed_del,       filter_box_,       c_.list_cap,   c_.edit_info,
                           c_.btn_save,        c_.btn_font,       c_.btn_bold,   c_.btn_about,
                           c_.btn_min,         c_.btn_exit,       c_.edit_cap,   c_.memo_source};
  order += find_bar_->FocusOrder();
  order << c_.panel_ad;
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

bool FormMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == c_.panel_list && event->type() == QEvent::Resize) PanelListResize();
  return QMainWindow::eventFilter(watched, event);
}

void FormMain::PanelListResize() {
  c_.bar_panels[kBytesCell]->SetWidth(c_.panel_list->width());
}

void FormMain::ExtendMemoSource() {
  ToggleVisible(c_.panel_list);
  if (c_.panel_list->isHidden()) PanelKeyHashClick();
}

void FormMain::SwitchSouceShow() {
  const int list_only = c_.panel_list->width() + c_.split_v->handleWidth();
  if (width() == list_only) {
    c_.panel_source->setMinimumWidth(SourceAreaMinWidth(c_));
    resize(remembered_client_width_, height());
  } else {
    remembered_client_width_ = width();
    c_.panel_source->setMinimumWidth(0);  // the list column alone, as asked
    layout()->invalidate();               // the window's own minimum follows at once
    layout()->activate();
    resize(list_only, height());
  }
}

void FormMain::PanelKeyHashClick() {
  c_.panel_key_hash->hide();
  c_.panel_book_hash->hide();
}

void FormMain::BtnFontSizeClick() {
  const bool small = PointsFromPixelHeight(c_.memo_source->font().pixelSize()) == 9;
  // Back to large, the height is the design's 14 pixels rather than 11 points converted.
  const int pixel_height = small ? 14 : PixelHeightFromPoints(9);
  for (QWidget* w :
       std::initializer_list<QWidget*>{c_.memo_source, c_.edit_cap, c_.edit_info, c_.list_cap}) {
    QFont font = w->font();
    font.setPixelSize(pixel_height);
    w->setFont(font);
  }
  c_.btn_font->setText(small ? tr("小字體") : tr("大字體"));
}

void FormMain::BtnBoldClick() {
  const bool bold = c_.memo_source->font().bold();
  for (QWidget* w :
       std::initializer_list<QWidget*>{c_.memo_source, c_.edit_cap, c_.edit_info, c_.list_cap}) {
    QFont font = w->font();
    font.setBold(!bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    w->setFont(font);
  }
  c_.btn_bold->setText(bold ? tr("粗字體") : tr("細字體"));
}

void FormMain::ShowCaretPosition() {
  const CaretPlace place = CaretPlaceOf(*c_.memo_source);
  c_.bar_panels[kLineCell]->setText(tr("行: %1").arg(place.line));
  c_.bar_panels[kColumnCell]->setText(tr("列: %1").arg(place.column));
}

void FormMain::EditKeyChange() {
  SetDesignColour(c_.edit_key, QPalette::Text, Qt::blue);
  // The headers drawn in the window's own font follow its colour, which turns blue for good.
  for (QWidget* header : std::initializer_list<QWidget*>{
           c_.panel_head_book, c_.panel_head_cap_list, c_.panel_book_name_head, c_.panel_head_info,
           c_.panel_head_cur_cap, c_.panel_head_source}) {
    SetDesignColour(header, QPalette::WindowText, Qt::blue);
  }
}

void FormMain::BtnAboutClick() {
  auto* about = new FormAbout(this);
  about->show();
}

}  // namespace vev::app
