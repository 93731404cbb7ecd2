/*
 * Paints a plain rectangle, or a gradient running from Color at the left edge to BackColor at the
 * right, and registers itself with the owning form if there is one.
 */
#include "shell/MyBevel.h"

#include <QLinearGradient>
#include <QPainter>

#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"

TMyBevel::TMyBevel(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(QString::fromUtf8(name));
  if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

void TMyBevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (Style == bsGradient) {
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, ToQColor(Color));
    g.setColorAt(1, ToQColor(BackColor));
    p.fillRect(rect(), g);
  } else {
    p.fillRect(rect(), ToQColor(Color));
  }
}
