// The drawing-surface tests need fonts, hence a QGuiApplication; they run on the offscreen
// platform unless the environment names another.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "picture/FontSetup.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  zelm::InstallFontSubstitution();
  return RUN_ALL_TESTS();
}
