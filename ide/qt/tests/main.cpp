// The window tests run headless: the offscreen platform, never a display.
#include <QApplication>
#include <gtest/gtest.h>

#include "zplat/env.h"

int main(int argc, char** argv) {
    zplat::setEnv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
