#include "OwnConfigFolder.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

// Test programs run at build time (test discovery) and in CI without a display.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const testsupport::OwnConfigFolder config;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
