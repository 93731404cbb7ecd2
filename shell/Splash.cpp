/*
 * Builds a frameless topmost window from a drawn gradient picture and a caption label, centred on
 * the primary screen. ShowNow and SetCaptionLine repaint at once, without waiting for the event
 * loop. Both labels are children of the form, so Qt deletes them with it.
 */
#include "shell/Splash.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/qt/Controls.h"
#include "widgets/FoncUtils.h"

namespace {

QPixmap SplashPicture() {
  QPixmap p(360, 120);
  QLinearGradient g(0, 0, 0, 120);
  g.setColorAt(0, QColor(0x73, 0xAC, 0xC3));
  g.setColorAt(1, QColor(0x47, 0x47, 0x47));
  QPainter painter(&p);
  painter.fillRect(p.rect(), g);
  QFont f = painter.font();
  f.setPointSize(28);
  f.setBold(true);
  painter.setFont(f);
  painter.setPen(Qt::white);
  painter.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Quadrivelle 7"));
  return p;
}

}  // namespace

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("AboutForm");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 4);
  FPicture = new QLabel(this);
  FPicture->setPixmap(SplashPicture());
  FCaption = new QLabel(this);
  FCaption->setObjectName("LblCaption");
  FCaption->setAlignment(Qt::AlignCenter);
  layout->addWidget(FPicture);
  layout->addWidget(FCaption);
  // Sizes the form first, because the centring below uses rect().
  adjustSize();
  if (const QScreen* s = QApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TSplashForm::SetCaptionLine(const std::string& text) {
  QString caption = QStr(CleanMenuCaption(text));
  // Guards the index: an empty caption has no first letter and shows as just "...".
  if (!caption.isEmpty()) caption[0] = caption[0].toUpper();
  FCaption->setText(caption + "...");
  FCaption->repaint();
}

std::string TSplashForm::CaptionLine() const { return StdStr(FCaption->text()); }

void TSplashForm::ShowNow() {
  show();
  repaint();
  // Lets pending paint events through while clicks and keys stay queued until later.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
