#pragma once
// A start of the main window of its own: program folder, settings file and
// single-instance socket in a fresh temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "shell/MainForm.h"

struct TMainFormFixture : ::testing::Test {
  QTemporaryDir root;
  std::string program, ini;
  QString instance;

  void SetUp() override {
    QApplication::setQuitOnLastWindowClosed(false);
    QDir(root.path()).mkdir("prog");
    program = root.path().toStdString() + "/prog/";
    ini = root.path().toStdString() + "/q.ini";
    instance = root.path() + "/qd.instance";
  }
  TStartEnvironment Env(std::vector<std::string> extra = {}) const {
    TStartEnvironment e;
    e.Arguments = {"-ini:" + ini};
    e.Arguments.insert(e.Arguments.end(), extra.begin(), extra.end());
    e.ProgramFolder = program;
    e.InstanceName = instance;
    e.InstanceTimeoutMs = 2000;
    return e;
  }
  // A 64 x 48 picture, red on the left half and blue on the right.
  static std::string MakePicture(const QString& path) {
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(Qt::red);
    for (int y = 0; y < 48; ++y)
      for (int x = 32; x < 64; ++x) image.setPixelColor(x, y, Qt::blue);
    image.save(path);
    return path.toStdString();
  }
  static void WaitFirstPaint(TMainForm& f) {
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.FirstPaintDone(); }, 5000));
  }
};
