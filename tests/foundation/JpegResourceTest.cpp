/*
 * Checks that LoadJpegResource returns the SPLASH picture at 4×3, null for an unknown or empty
 * name, and throws EJPEG for non-JPEG data.
 */
#include "foundation/widgets/JpegResource.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(JpegResource, LoadsPictureMissingGivesNothingOtherDataRaises)
{
    const auto picture = LoadJpegResource("SPLASH");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(4, 3));

    EXPECT_EQ(LoadJpegResource("NOSUCHPICTURE"), nullptr);
    EXPECT_EQ(LoadJpegResource(""), nullptr);
    EXPECT_THROW(LoadJpegResource("NOTJPEG"), EJPEG);
}
