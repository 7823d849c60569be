// The window tests run under the program's own application object, so that an exception
// leaving an event handler is met as the program meets it. This main takes the place of
// the shared test main (the linker then leaves that one out of the static library).
#include "app/ui/AutoGiro.h"
#include "tests/OwnConfigFolder.h"

#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const testsupport::OwnConfigFolder config;
    app::TApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
