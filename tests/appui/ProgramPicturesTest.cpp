#include "foundation/widgets/JpegResource.h"
#include "foundation/widgets/QarnUIUtils.h"

#include <gtest/gtest.h>

// The pictures the program carries among its resources, as its build draws them.
TEST(ProgramPictures, StartupPictureAndLogo)
{
    const auto splash = foundation::LoadJpegResource(QStringLiteral("SPLASH"));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(500, 300));

    const auto logo = foundation::LoadPngResource(QStringLiteral("LOGO"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(200, 48));
    EXPECT_TRUE(logo->hasAlphaChannel());
    EXPECT_EQ(logo->pixelColor(199, 0).alpha(), 0) << "drawn on a transparent ground";
}
