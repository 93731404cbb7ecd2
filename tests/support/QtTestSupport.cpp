#include "QtTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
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

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
