#include "QtTestSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QResizeEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <cmath>
#include <optional>
#include <gtest/gtest.h>
#include <stdlib.h>

QString SaveScreen(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(QD_SCREENS_DIR));
  const QString path = QStringLiteral(QD_SCREENS_DIR) + "/" + name + ".png";
  widget->grab().save(path);
  return path;
}

void UseOwnUserSettings() {
  char pattern[] = "/tmp/qd-settings-XXXXXX";
  if (const char* dir = mkdtemp(pattern)) qputenv("XDG_CONFIG_HOME", dir);
}

namespace {

// The text a button shows: '&' marks a mnemonic, "&&" is a literal '&'.
QString WithoutMnemonics(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

// Where a caption's text is drawn and the room it has, in the widget's coordinates.
struct TCaption {
  QString text;
  QRect ink;   // the text laid out at its font and alignment
  QRect room;  // what the widget's style gives the text
};

QSize PlainTextSize(const QFontMetrics& fm, const QString& text) {
  return fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, text).size();
}

std::optional<TCaption> LabelCaption(QLabel* label) {
  if (label->text().trimmed().isEmpty()) return std::nullopt;
  const QFontMetrics fm = label->fontMetrics();
  QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  const Qt::Alignment align = label->alignment();
  if (label->indent() > 0) {
    if (align & Qt::AlignLeft) room.setLeft(room.left() + label->indent());
    if (align & Qt::AlignRight) room.setRight(room.right() - label->indent());
  }
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
  QSize size;
  QString text = label->text();
  if (rich) {
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    doc.setHtml(text);
    if (label->wordWrap()) doc.setTextWidth(room.width());
    size = QSize(int(std::ceil(label->wordWrap() ? doc.size().width() : doc.idealWidth())),
                 int(std::ceil(doc.size().height())));
    text = doc.toPlainText();
  } else {
    if (label->buddy()) text = WithoutMnemonics(text);
    size = label->wordWrap() ? fm.boundingRect(room, int(align) | Qt::TextWordWrap, text).size() : PlainTextSize(fm, text);
  }
  return TCaption{text, QStyle::alignedRect(label->layoutDirection(), align, size, room), room};
}

std::optional<TCaption> CheckCaption(QAbstractButton* box, QStyle::SubElement contents) {
  if (box->text().isEmpty()) return std::nullopt;
  QStyleOptionButton opt;
  opt.initFrom(box);
  opt.text = box->text();
  opt.icon = box->icon();
  opt.iconSize = box->iconSize();
  QRect room = box->style()->subElementRect(contents, &opt, box);
  if (!opt.icon.isNull()) room.setLeft(room.left() + opt.iconSize.width() + 4);
  const QString text = WithoutMnemonics(box->text());
  const QSize size = PlainTextSize(box->fontMetrics(), text);
  return TCaption{text, QStyle::alignedRect(box->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, size, room), room};
}

std::optional<TCaption> PushCaption(QPushButton* button) {
  if (button->text().isEmpty()) return std::nullopt;
  QStyleOptionButton opt;
  opt.initFrom(button);
  opt.text = button->text();
  opt.icon = button->icon();
  opt.iconSize = button->iconSize();
  if (button->isFlat()) opt.features |= QStyleOptionButton::Flat;
  if (button->menu()) opt.features |= QStyleOptionButton::HasMenu;
  if (button->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
  if (button->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
  QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
  if (!opt.icon.isNull()) room.setLeft(room.left() + opt.iconSize.width() + 4);
  if (button->menu()) room.setRight(room.right() - button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, button));
  const QString text = WithoutMnemonics(button->text());
  const QSize size = PlainTextSize(button->fontMetrics(), text);
  return TCaption{text, QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, size, room), room};
}

std::optional<TCaption> ToolCaption(QToolButton* button) {
  // The text shows alone when asked or when there is no picture to show.
  const bool textAlone = button->toolButtonStyle() == Qt::ToolButtonTextOnly ||
                         (button->toolButtonStyle() == Qt::ToolButtonIconOnly && button->icon().isNull());
  if (button->text().isEmpty() || button->arrowType() != Qt::NoArrow || !textAlone) return std::nullopt;
  QStyleOptionToolButton opt;
  opt.initFrom(button);
  opt.text = button->text();
  opt.toolButtonStyle = Qt::ToolButtonTextOnly;
  opt.subControls = QStyle::SC_ToolButton;
  const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, button);
  const QRect room = button->style()
                         ->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, button)
                         .adjusted(frame, frame, -frame, -frame);
  const QString text = WithoutMnemonics(button->text());
  const QSize size = PlainTextSize(button->fontMetrics(), text);
  return TCaption{text, QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, size, room), room};
}

std::optional<TCaption> GroupCaption(QGroupBox* group) {
  if (group->title().isEmpty()) return std::nullopt;
  QStyleOptionGroupBox opt;
  opt.initFrom(group);
  opt.text = group->title();
  opt.lineWidth = 1;
  opt.textAlignment = group->alignment();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (group->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
  if (group->isFlat()) opt.features |= QStyleOptionFrame::Flat;
  const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
  const QString text = WithoutMnemonics(group->title());
  const QSize size = PlainTextSize(group->fontMetrics(), text);
  // The style sizes the title's rectangle to its text: the group's own edges are its room.
  return TCaption{text, QStyle::alignedRect(group->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, size, label),
                  group->rect()};
}

std::optional<TCaption> CaptionOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return LabelCaption(label);
  if (auto* box = qobject_cast<QCheckBox*>(w)) return CheckCaption(box, QStyle::SE_CheckBoxContents);
  if (auto* radio = qobject_cast<QRadioButton*>(w)) return CheckCaption(radio, QStyle::SE_RadioButtonContents);
  if (auto* push = qobject_cast<QPushButton*>(w)) return PushCaption(push);
  if (auto* tool = qobject_cast<QToolButton*>(w)) return ToolCaption(tool);
  if (auto* group = qobject_cast<QGroupBox*>(w)) return GroupCaption(group);
  return std::nullopt;
}

// A page a person can bring up: any page of a bare stack, a tab's page
// while its tab shows (a window that hides its tabs turns pages itself).
bool PageReachable(QWidget* page) {
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  if (!stack) return false;
  auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  if (!tabs) return true;
  return !tabs->tabBar()->isHidden() && tabs->isTabVisible(tabs->indexOf(page));
}

// Shown with its window, a page its tab or stack keeps hidden counting as shown.
bool ShownWith(QWidget* w, QWidget* window) {
  for (QWidget* a = w; a && a != window && !a->isWindow(); a = a->parentWidget())
    if (a->isHidden() && !PageReachable(a)) return false;
  return true;
}

// A page of a stack is only laid out while it is the current one: the stack's size is its size.
QRect AreaOf(QWidget* a) {
  if (auto* stack = qobject_cast<QStackedWidget*>(a->parentWidget()))
    if (stack->currentWidget() != a) return QRect(QPoint(0, 0), stack->contentsRect().size());
  return a->rect();
}

// Widgets a person reads or works in: covering any part of a caption hides it.
bool IsControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
         qobject_cast<const QLabel*>(w);
}

// What a sibling paints over, in its parent's coordinates: a caption's text
// (with a box's indicator), else the whole widget.
QRect PaintedArea(QWidget* s) {
  if (auto* label = qobject_cast<QLabel*>(s)) {
    if (label->pixmap().isNull() && label->text().trimmed().isEmpty() && !label->frameWidth() &&
        !label->autoFillBackground())
      return {};
    if (label->pixmap().isNull() && !label->frameWidth() && !label->autoFillBackground())
      if (auto c = LabelCaption(label)) return c->ink.intersected(c->room).translated(s->pos());
  }
  if (qobject_cast<QCheckBox*>(s) || qobject_cast<QRadioButton*>(s))
    if (auto c = CaptionOf(s)) return QRect(0, 0, std::min(c->ink.right(), c->room.right()) + 1, s->height()).translated(s->pos());
  return s->geometry();
}

QString NameOf(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// A page its stack has not shown yet gets the stack's size and has its
// layouts and pending resizes run, as showing it would do.
void LayOutHiddenPages(QWidget* window) {
  for (QStackedWidget* stack : window->findChildren<QStackedWidget*>()) {
    for (int i = 0; i < stack->count(); ++i) {
      QWidget* page = stack->widget(i);
      if (page == stack->currentWidget() || !page->isHidden() || !PageReachable(page)) continue;
      page->setGeometry(stack->contentsRect());
      QList<QWidget*> all = {page};
      all += page->findChildren<QWidget*>();
      for (QWidget* w : all) {
        if (w->isWindow()) continue;
        if (QLayout* layout = w->layout()) layout->activate();
        if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
          w->setAttribute(Qt::WA_PendingResizeEvent, false);
          QResizeEvent resize(w->size(), QSize());
          QApplication::sendEvent(w, &resize);
        }
      }
    }
  }
}

}  // namespace

QStringList ClippedCaptions(QWidget* window) {
  LayOutHiddenPages(window);
  QStringList found;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->isWindow() || !ShownWith(w, window)) continue;
    w->ensurePolished();
    const std::optional<TCaption> c = CaptionOf(w);
    if (!c) continue;
    const QString head = NameOf(w) + " \"" + QString(c->text).replace('\n', ' ') + "\": ";
    if (c->ink.width() > c->room.width() || c->ink.left() < c->room.left() || c->ink.right() > c->room.right())
      found << head + QString("needs %1 px of width, has %2").arg(c->ink.width()).arg(c->room.width());
    // A line's descenders may touch the edge; more than that cuts letters.
    const int slack = w->fontMetrics().descent();
    if (c->ink.height() > c->room.height() + slack)
      found << head + QString("needs %1 px of height, has %2").arg(c->ink.height()).arg(c->room.height());
    const QRect ink = c->ink.intersected(c->room);
    if (ink.isEmpty()) continue;
    // Every widget holding it shows the text whole, up to a scrolled area.
    QRect mapped = ink;
    for (QWidget* a = w; a != window && !a->isWindow();) {
      mapped.translate(a->pos());
      a = a->parentWidget();
      if (!a) break;
      if (qobject_cast<QAbstractScrollArea*>(a->parentWidget()) &&
          static_cast<QAbstractScrollArea*>(a->parentWidget())->viewport() == a)
        break;
      if (!AreaOf(a).contains(mapped)) {
        found << head + "runs past the edge of " + NameOf(a);
        break;
      }
    }
    // No sibling paints over it (a panel holding it whole is its background).
    QWidget* parent = w->parentWidget();
    if (!parent) continue;
    const QRect inParent = ink.translated(w->pos());
    for (QObject* o : parent->children()) {
      auto* s = qobject_cast<QWidget*>(o);
      if (!s || s == w || s->isWindow() || !ShownWith(s, window)) continue;
      if (auto* page = qobject_cast<QStackedWidget*>(parent); page && page->currentWidget() != s) continue;
      const QRect painted = PaintedArea(s);
      if (!painted.intersects(inParent)) continue;
      // A frame or panel holding the caption whole is its background, unless
      // it fills itself above it.
      const bool below = parent->children().indexOf(s) < parent->children().indexOf(w);
      const bool background = !IsControl(s) && painted.contains(inParent) && (below || !s->autoFillBackground());
      if (!background) found << head + "covered by " + NameOf(s);
    }
  }
  return found;
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
