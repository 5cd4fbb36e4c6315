/*
 * Builds the main window's widgets and returns pointers to them in one MainControls.
 * BuildMainLayout makes a splitter, has one helper fill the list column and another the content
 * area, and adds the status bar last. Small factories above give panels, headings, boxes and
 * buttons their common look. Most parts stand in vertical layouts, but the two button rows are
 * placed by coordinates, so their widths are checked against the captions and then feed the
 * minimum widths of the columns. No behaviour is connected here.
 */
#include "app/form_layout.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "app/design_colours.h"
#include "app/font_setup.h"
#include "app/layout_limits.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/web_links.h"

namespace vev::app {
namespace {

// Gives the free functions here a tr() whose translation context is MainLayout; renaming the
// context would cut the captions off from their translations.
struct LayoutText {
  Q_DECLARE_TR_FUNCTIONS(MainLayout)
};

const QString kSongTi = QStringLiteral("宋体");

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  // The widget's palette is copied, changed in one role and set back, so its other colours stay.
  // The role changes in all colour groups, disabled and inactive included.
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

QFrame* SunkenPanel(const QString& name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  return panel;
}

// A panel of fixed height holding one box that follows the panel's width minus 4.
QFrame* BoxHolder(const QString& name, int height, QWidget* box, int box_height, QWidget* parent) {
  QFrame* panel = SunkenPanel(name, parent);
  panel->setFixedHeight(height);
  auto* layout = new QHBoxLayout(panel);
  // The bottom margin is whatever the fixed height leaves: 26 - 2 - 22 = 2 for most boxes, and 27
  // - 2 - 23 = 2 for the information box.
  layout->setContentsMargins(2, 2, 2, height - 2 - box_height);
  layout->setSpacing(0);
  // The boxes are created without a parent; from here on the panel owns them.
  box->setParent(panel);
  box->setFixedHeight(box_height);
  layout->addWidget(box);
  return panel;
}

PanelLabel* Header(const QString& name, const QString& caption, int height, QWidget* parent) {
  auto* header = new PanelLabel(name, caption, parent);
  header->setFixedHeight(height);
  return header;
}

BoxEdit* Box(const QString& name, bool blue, QWidget* parent) {
  auto* box = new BoxEdit(name, parent);
  box->setFont(DesignFont(kSongTi, 14));
  if (blue) SetDesignColour(box, QPalette::Text, Qt::blue);
  return box;
}

QToolButton* SpeedButton(const QString& name, const QString& caption, int left, int width,
                         QWidget* parent) {
  auto* button = new FlatButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setFont(DesignFont(kSongTi, 12));
  button->setGeometry(left, 2, width, 14);
  return button;
}

// The design's widths hold its own captions. A caption that would not clear its button's edges
// (another language's, or a wider face's) widens the button and moves the ones after it, so
// that no two captions run together. Returns where the row ends.
int FitSpeedButtons(std::initializer_list<QToolButton*> row) {
  constexpr int kClearance = 2;  // pixels left free at each side of a caption
  int left = 0;
  // The buttons must come from left to right, with caption and font already set. If the caption of
  // the button at 30 needs 30 pixels, its width grows from 29 to 34 and the row reaches 64, so the
  // next button moves from 59 to 64. When everything fits, std::max keeps each button's own place.
  for (QToolButton* button : row) {
    const int caption = button->fontMetrics().horizontalAdvance(button->text());
    const bool fits = caption + 2 * kClearance <= button->width();
    const int width = fits ? button->width() : caption + 2 * kClearance;
    button->setGeometry(std::max(left, button->x()), button->y(), width, button->height());
    // Reads x() after the move, so a shift carries on to the buttons that follow.
    left = button->x() + width;
  }
  return left;
}

// The faces that stand in for the design's may draw wider glyphs: a caption that would touch or
// cross its panel's edge is set a pixel smaller at a time until it clears the edges.
void FitCaption(PanelLabel* label) {
  constexpr int kClearance = 2;  // pixels left free at each side
  constexpr int kSmallest = 12;  // never smaller than this
  QFont font = label->font();
  // The room comes from the label's present width, so the geometry has to be set before this is
  // called, as ConsoleButton does. The font must be sized in pixels: pixelSize() is -1 for one
  // sized in points, and the loop would not run.
  const int room = label->contentsRect().width() - 2 * kClearance;
  while (font.pixelSize() > kSmallest &&
         QFontMetrics(font).horizontalAdvance(label->text()) > room) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
}

// The heading above a box names it for screen readers and is its buddy; a note in brackets
// ("(双击收缩/还原)") becomes the box's description.
void TieHeading(PanelLabel* heading, QWidget* box) {
  heading->setBuddy(box);
  const QString text = heading->text();
  // For "资料列表(双击收缩/还原)" the name becomes "资料列表" and the description the whole heading. Only the
  // ASCII bracket is looked for, so a translated heading needs that one too.
  const qsizetype note = text.indexOf(QLatin1Char('('));
  box->setAccessibleName((note < 0 ? text : text.left(note)).trimmed());
  if (note >= 0) box->setAccessibleDescription(text);
}

// The list a combo box drops down is a window of its own to screen readers: it takes the box's
// name.
void NamePopup(QComboBox& box) {
  // Copies the name the box has at this moment, so TieHeading must have named the box first.
  box.view()->setAccessibleName(box.accessibleName());
  box.view()->window()->setAccessibleName(box.accessibleName());
}

PanelLabel* ConsoleButton(const QString& name, const QString& caption, int left, int width,
                          QWidget* parent) {
  auto* button = new PanelLabel(name, caption, parent);
  button->SetActsAsButton(true);
  button->setFont(DesignFont(QStringLiteral("Dotum"), 14));
  SetDesignColour(button, QPalette::WindowText, Qt::blue);
  button->setGeometry(left, 3, width, 24);
  FitCaption(button);
  return button;
}

void BuildListColumn(MainControls& c, QWidget* parent) {
  c.panel_list = SunkenPanel("PanelList", parent);
  c.panel_list->setMinimumWidth(kMinListWidth);
  c.panel_list->resize(165, c.panel_list->height());
  auto* column = new QVBoxLayout(c.panel_list);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  c.panel_pwd_head = Header("PanelPwdHead", LayoutText::tr("电子书密码"), 16, c.panel_list);
  c.panel_pwd_head->setFont(DesignFont(kSongTi, 12));
  c.edit_key = Box("EditKey", true, nullptr);
  c.edit_key->setEchoMode(QLineEdit::Password);
  c.panel_pwd = BoxHolder("PanelPwd", 26, c.edit_key, 22, c.panel_list);

  c.panel_book_name_head =
      Header("PanelBookNameHead", LayoutText::tr("新建电子书名"), 17, c.panel_list);
  c.edit_book_name = Box("EditBookName", true, nullptr);
  c.panel_book_name = BoxHolder("PanelBookName", 26, c.edit_book_name, 22, c.panel_list);

  c.panel_head_book = Header("PanelHeadBook", LayoutText::tr("电子书列表"), 16, c.panel_list);
  c.list_book = new QComboBox();
  c.list_book->setObjectName("ListBook");
  c.list_book->setEditable(false);
  c.list_book->setFont(DesignFont(kSongTi, 14));
  c.list_book->setMaxVisibleItems(20);
  // The width hint comes from the minimum length of 4 characters and not from the entries, so a
  // long book name does not widen the column.
  c.list_book->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c.list_book->setMinimumContentsLength(4);
  SetColour(c.list_book, QPalette::Button, Qt::white);  // a flat white box like the others
  SetColour(c.list_book, QPalette::ButtonText, Qt::black);
  PaintAsBox(c.list_book);
  c.panel_book = BoxHolder("PanelBook", 26, c.list_book, 22, c.panel_list);

  c.panel_head_cap_list =
      Header("PanelHeadCapList", LayoutText::tr("资料列表(双击收缩/还原)"), 16, c.panel_list);
  c.panel_btn = new QWidget(c.panel_list);
  c.panel_btn->setObjectName("PanelBtn");
  c.panel_btn->setFixedHeight(18);
  c.speed_move_up = SpeedButton("SpeedMoveUp", "<", 2, 14, c.panel_btn);
  c.speed_move_down = SpeedButton("SpeedMoveDown", ">", 16, 14, c.panel_btn);
  c.speed_copy = SpeedButton("SpeedCopy", LayoutText::tr("复制"), 30, 29, c.panel_btn);
  c.speed_wrap = SpeedButton("SpeedWrap", LayoutText::tr("换行"), 59, 29, c.panel_btn);
  c.speed_add = SpeedButton("SpeedAdd", LayoutText::tr("加入"), 88, 29, c.panel_btn);
  c.speed_add->setProperty("tag", 1);
  c.speed_del = SpeedButton("SpeedDel", LayoutText::tr("删除"), 117, 31, c.panel_btn);
  SetDesignColour(c.speed_del, QPalette::ButtonText, Qt::red);
  // Runs after the last button is made, since every caption has to be final before the row is
  // measured.
  const int row_end = FitSpeedButtons(
      {c.speed_move_up, c.speed_move_down, c.speed_copy, c.speed_wrap, c.speed_add, c.speed_del});
  // The column never narrows past the row's end (its frame included).
  c.panel_list->setMinimumWidth(std::max(kMinListWidth, row_end + 2));

  c.panel_list_cap = SunkenPanel("PanelListCap", c.panel_list);
  auto* list_layout = new QVBoxLayout(c.panel_list_cap);
  list_layout->setContentsMargins(1, 1, 1, 1);
  c.list_cap = new RecordList(c.panel_list_cap);
  c.list_cap->setFont(DesignFont(kSongTi, 14));
  PaintAsBox(c.list_cap);
  list_layout->addWidget(c.list_cap);

  c.panel_head_info = Header("PanelHeadInfo", LayoutText::tr("当前资料附加信息"), 16, c.panel_list);
  c.edit_info = Box("EditInfo", false, nullptr);
  c.panel_info = BoxHolder("PanelInfo", 27, c.edit_info, 23, c.panel_list);

  for (QWidget* w : std::initializer_list<QWidget*>{
           c.panel_pwd_head, c.panel_pwd, c.panel_book_name_head, c.panel_book_name,
           c.panel_head_book, c.panel_book, c.panel_head_cap_list, c.panel_btn}) {
    column->addWidget(w);
  }
  // The record list is the only item with a stretch factor and takes the spare height; the panels
  // around it have fixed heights.
  column->addWidget(c.panel_list_cap, 1);
  column->addWidget(c.panel_head_info);
  column->addWidget(c.panel_info);

  TieHeading(c.panel_pwd_head, c.edit_key);
  TieHeading(c.panel_book_name_head, c.edit_book_name);
  TieHeading(c.panel_head_book, c.list_book);
  NamePopup(*c.list_book);
  TieHeading(c.panel_head_cap_list, c.list_cap);
  TieHeading(c.panel_head_info, c.edit_info);
  c.speed_move_up->setAccessibleName(LayoutText::tr("上移资料"));
  c.speed_move_down->setAccessibleName(LayoutText::tr("下移资料"));
  for (QToolButton* button : {c.speed_move_up, c.speed_move_down}) {
    button->setToolTip(button->accessibleName());
  }
}

void BuildSourceArea(MainControls& c, QWidget* parent) {
  c.panel_source = SunkenPanel("PanelSource", parent);
  // The content area may shrink to nothing, so the window can narrow to the list column alone.
  c.panel_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(c.panel_source);
  // Keeps the layout from imposing its contents' minimum size on the panel; the minimum width is
  // set by hand below.
  column->setSizeConstraint(QLayout::SetNoConstraint);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  c.panel_console = new QWidget(c.panel_source);
  c.panel_console->setObjectName("PanelConsole");
  c.panel_console->setFixedHeight(30);
  c.btn_save = ConsoleButton("BtnSave", LayoutText::tr("保存當前電子書"), 3, 103, c.panel_console);
  c.btn_font = ConsoleButton("BtnFont", LayoutText::tr("小字體"), 106, 59, c.panel_console);
  c.btn_bold = ConsoleButton("BtnBold", LayoutText::tr("粗字體"), 165, 60, c.panel_console);
  c.btn_about = ConsoleButton("BtnAbout", LayoutText::tr("开发商..."), 225, 62, c.panel_console);
  c.btn_min = ConsoleButton("BtnMin", LayoutText::tr("最小化"), 287, 60, c.panel_console);
  c.btn_exit = ConsoleButton("BtnExit", LayoutText::tr("退出"), 347, 60, c.panel_console);
  // Has to follow the console buttons, because the width is read from the placed first and last
  // button. A later change to their geometry calls for a new calculation.
  c.panel_source->setMinimumWidth(SourceAreaMinWidth(c));

  c.panel_head_cur_cap =
      Header("PanelHeadCurCap", LayoutText::tr("当前资料标题"), 16, c.panel_source);
  c.edit_cap = Box("EditCap", false, nullptr);
  c.panel_top = BoxHolder("PanelTop", 26, c.edit_cap, 22, c.panel_source);
  c.panel_head_source =
      Header("PanelHeadSource", LayoutText::tr("资料内容(双击展开/还原)"), 16, c.panel_source);

  c.panel_memo_source = SunkenPanel("PanelMemoSource", c.panel_source);
  auto* memo_layout = new QVBoxLayout(c.panel_memo_source);
  memo_layout->setContentsMargins(1, 1, 1, 1);
  c.memo_source = new SourceEditor(c.panel_memo_source);
  c.memo_source->setFont(DesignFont(kSongTi, 14));
  PaintAsBox(c.memo_source);
  memo_layout->addWidget(c.memo_source);

  TieHeading(c.panel_head_cur_cap, c.edit_cap);
  TieHeading(c.panel_head_source, c.memo_source);

  const QFont small_sans = DesignFont(QStringLiteral("MS Sans Serif"), 11);
  c.panel_key_hash = Header("PanelKeyHash", QString(), 16, c.panel_source);
  c.panel_book_hash = Header("PanelBookHash", QString(), 16, c.panel_source);
  // Both lines start out empty, but their fixed height holds the space, so filling them in does
  // not shift the editor.
  for (PanelLabel* line : {c.panel_key_hash, c.panel_book_hash}) {
    line->setFont(small_sans);
    line->setFrameStyle(QFrame::NoFrame);
    SetDesignColour(line, QPalette::WindowText, Qt::blue);
  }
  c.panel_ad = Header("PanelAD", LayoutText::tr(kAdCaption), 16, c.panel_source);
  QFont underlined = small_sans;
  underlined.setUnderline(true);
  c.panel_ad->setFont(underlined);
  c.panel_ad->setFrameStyle(QFrame::NoFrame);
  c.panel_ad->SetActsAsLink();
  SetDesignColour(c.panel_ad, QPalette::WindowText, Qt::blue);

  for (QWidget* w : std::initializer_list<QWidget*>{c.panel_console, c.panel_head_cur_cap,
                                                    c.panel_top, c.panel_head_source}) {
    column->addWidget(w);
  }
  column->addWidget(c.panel_memo_source, 1);
  column->addWidget(c.panel_key_hash);
  column->addWidget(c.panel_book_hash);
  column->addWidget(c.panel_ad);
}

void BuildStatusBar(MainControls& c, QMainWindow& window) {
  c.bar_info = new QStatusBar(&window);
  c.bar_info->setObjectName("BarInfo");
  c.bar_info->setFixedHeight(23);
  // One width for each cell; the loop's 4, this array and bar_panels have to agree in size.
  const int widths[] = {120, 90, 90, 50};
  for (int i = 0; i < 4; ++i) {
    c.bar_panels[i] =
        new StatusPanel(QStringLiteral("BarInfoPanel%1").arg(i), widths[i], c.bar_info);
  }
  // The status texts' cell takes the rest of the bar.
  c.bar_panels[kStatusCell]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  for (std::size_t i = 0; i < c.bar_panels.size(); ++i) {
    c.bar_info->addWidget(c.bar_panels[i], i == kStatusCell ? 1 : 0);
  }
  window.setStatusBar(c.bar_info);
}

}  // namespace

int SourceAreaMinWidth(const MainControls& c) {
  // Each side counts the layout's margin of 1 plus the panel's frame. QRect::right() is one less
  // than left plus width, hence the + 1 below. With a one-pixel frame and the design's buttons
  // this gives 406 + 1 + 3 + 4 = 414, where the 3 repeats the first button's left gap after the
  // last one.
  const int margins = 2 * (1 + c.panel_source->frameWidth());
  return c.btn_exit->geometry().right() + 1 + c.btn_save->x() + margins;
}

MainControls BuildMainLayout(QMainWindow& window) {
  // Holds plain pointers only: the widgets belong to the window through their parents, so the
  // pointers are good for as long as the window keeps them.
  MainControls c;
  c.split_v = new QSplitter(Qt::Horizontal, &window);
  c.split_v->setObjectName("SplitV");
  c.split_v->setHandleWidth(3);
  // The panes are laid out again when the handle is released, not at every step of the drag.
  c.split_v->setOpaqueResize(false);
  c.split_v->setChildrenCollapsible(false);
  BuildListColumn(c, c.split_v);
  BuildSourceArea(c, c.split_v);
  // The order of these two calls makes the list column index 0 and the content area index 1, which
  // the stretch factors and sizes below depend on.
  c.split_v->addWidget(c.panel_list);
  c.split_v->addWidget(c.panel_source);
  // Extra width goes to the content area when the window grows, while the list column keeps its
  // own.
  c.split_v->setStretchFactor(0, 0);
  c.split_v->setStretchFactor(1, 1);
  c.split_v->setSizes({165, 442});
  window.setCentralWidget(c.split_v);
  BuildStatusBar(c, window);
  KeepDesignColoursReadable(&window);
  return c;
}

}  // namespace vev::app
