// The test helper that lists the captions a window cuts short: every kind of
// caption it reads, whole and cut, in one shown window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <set>
#include <string>
#include <type_traits>

#include "QtTestSupport.h"
#include "platform/qt/Controls.h"

namespace {

const char* const kLong = "Contraste automatique";

// The names the helper lists (the text before the caption's quotes).
std::set<std::string> Names(const QStringList& Lines) {
  std::set<std::string> Out;
  for (const QString& L : Lines) Out.insert(L.section(' ', 0, 0).toStdString());
  return Out;
}

template <typename T>
T* Make(QWidget* Parent, const char* Name, const QString& Text, QRect Bounds) {
  auto* W = new T(Parent);
  if constexpr (std::is_base_of_v<QGroupBox, T>)
    W->setTitle(Text);
  else
    W->setText(Text);
  W->setObjectName(Name);
  if (Bounds.isNull())
    W->adjustSize();
  else
    W->setGeometry(Bounds);
  return W;
}

}  // namespace

TEST(ClippedCaptions, ListsEveryCutCaptionAndNoWholeOne) {
  QWidget Window;
  Window.resize(520, 420);
  const int Wide = Window.fontMetrics().horizontalAdvance(kLong) + 60;
  struct TRow {
    const char* Name;
    const char* Kind;
    int Width;  // 0: the widget's own size for its text
    bool Cut;
  };
  const TRow Rows[] = {
      {"LabelWhole", "label", 0, false},     {"LabelCut", "label", 40, true},
      {"CheckWhole", "check", Wide, false},  {"CheckCut", "check", 70, true},
      {"RadioWhole", "radio", Wide, false},  {"RadioCut", "radio", 70, true},
      {"ButtonWhole", "button", Wide, false}, {"ButtonCut", "button", 60, true},
  };
  int Y = 4;
  for (const TRow& R : Rows) {
    const QRect B = R.Width ? QRect(4, Y, R.Width, 24) : QRect();
    const QString K = R.Kind;
    QWidget* W = K == "label"   ? static_cast<QWidget*>(Make<QLabel>(&Window, R.Name, kLong, B))
                 : K == "check" ? static_cast<QWidget*>(Make<QCheckBox>(&Window, R.Name, kLong, B))
                 : K == "radio" ? static_cast<QWidget*>(Make<QRadioButton>(&Window, R.Name, kLong, B))
                                : static_cast<QWidget*>(Make<QPushButton>(&Window, R.Name, kLong, B));
    W->move(4, Y);
    Y += 28;
  }
  // A field laid over the end of a label's text; another beside one, clear of it.
  auto* Covered = Make<QLabel>(&Window, "LabelCovered", "Durée (1/100 s) :", QRect());
  Covered->move(260, 4);
  (new QLineEdit(&Window))->setGeometry(260 + Covered->width() - 12, 2, 60, 22);
  auto* Beside = Make<QLabel>(&Window, "LabelBeside", "Durée :", QRect());
  Beside->move(260, 34);
  (new QLineEdit(&Window))->setGeometry(260 + Beside->width() + 6, 32, 60, 22);
  // A label wider than the panel holding it; one inside a panel that holds it whole.
  auto* Narrow = new QWidget(&Window);
  Narrow->setGeometry(260, 64, 60, 24);
  Make<QLabel>(Narrow, "LabelPastEdge", kLong, QRect())->move(0, 2);
  auto* Panel = new QGroupBox(&Window);
  Panel->setGeometry(260, 96, Wide + 20, 40);
  Make<QLabel>(Panel, "LabelInPanel", kLong, QRect())->move(8, 12);
  // A frame made after a label and holding it whole, as the label's sibling.
  Make<QLabel>(&Window, "LabelOverFrame", "Seuil : 100", QRect())->move(264, 120);
  (new QGroupBox(&Window))->setGeometry(260, 112, 120, 30);
  // Group titles: one wider than its box.
  Make<QGroupBox>(&Window, "GroupWhole", "Options", QRect(260, 140, 200, 40));
  Make<QGroupBox>(&Window, "GroupCut", kLong, QRect(260, 184, 50, 40));
  // A page its tab keeps hidden is read as well; a hidden control is not.
  auto* Tabs = new QTabWidget(&Window);
  Tabs->setGeometry(4, 240, 240, 100);
  Tabs->addTab(new QWidget, "Un");
  auto* Second = new QWidget;
  Tabs->addTab(Second, "Deux");
  Make<QCheckBox>(Second, "CheckOnHiddenPage", kLong, QRect(4, 4, 70, 20));
  // Its buttons are placed when the group is first sized, which a hidden page waits for.
  auto* Choice = new TRadioGroup(Second, "ChoiceOnHiddenPage");
  Choice->SetItems({"Flottante", "Gauche"});
  Choice->setGeometry(80, 2, 150, 60);
  Make<QLabel>(&Window, "LabelHidden", kLong, QRect(4, 350, 30, 20))->hide();
  // Pages turned by the window itself (no tabs) are read when shown.
  auto* Turned = new QTabWidget(&Window);
  Turned->setGeometry(260, 330, 240, 80);
  Turned->tabBar()->hide();
  Turned->addTab(new QWidget, "Un");
  auto* Later = new QWidget;
  Turned->addTab(Later, "Deux");
  Make<QCheckBox>(Later, "CheckOnTurnedPage", kLong, QRect(4, 4, 70, 20));
  // A picture button's text does not show; a text button's does.
  auto* Pictured = Make<QToolButton>(&Window, "ToolPicture", kLong, QRect(260, 240, 24, 22));
  QPixmap Dot(16, 16);
  Dot.fill(Qt::red);
  Pictured->setIcon(QIcon(Dot));
  Make<QToolButton>(&Window, "ToolTextCut", kLong, QRect(290, 240, 24, 22));
  Make<QToolButton>(&Window, "ToolTextWhole", "...", QRect(320, 240, 40, 22));
  // A word-wrapped label too short for its lines.
  auto* Wrapped = Make<QLabel>(&Window, "LabelWrapCut", "Une phrase assez longue pour trois lignes au moins",
                               QRect(260, 270, 90, 18));
  Wrapped->setWordWrap(true);

  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  SaveScreen(&Window, "clipped_captions");
  const QStringList Lines = ClippedCaptions(&Window);
  const std::set<std::string> Expected = {"LabelCut",      "CheckCut", "RadioCut",          "ButtonCut",
                                  "LabelCovered",  "LabelPastEdge", "GroupCut",     "CheckOnHiddenPage",
                                  "ToolTextCut",   "LabelWrapCut"};
  EXPECT_EQ(Names(Lines), Expected) << Lines.join('\n').toStdString();
  // Each line says what is wrong with which caption.
  for (const QString& L : Lines) {
    if (L.startsWith("LabelCovered")) EXPECT_TRUE(L.contains("covered by")) << L.toStdString();
    if (L.startsWith("LabelPastEdge")) EXPECT_TRUE(L.contains("runs past")) << L.toStdString();
    if (L.startsWith("LabelCut")) EXPECT_TRUE(L.contains("\"Contraste automatique\"")) << L.toStdString();
  }
}
