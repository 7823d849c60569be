/*
 * Checks the built library's version stamp and its export table. Copies restamped with other
 * versions report the new major and minor numbers through AdkGetVersion. Each build variant lacks
 * exactly the one export it leaves out and exports only plain, undecorated names.
 */
#include "platform/FileVersion.h"
#include "tests/standin/StandinFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace standintest;

namespace {
// Each name must resolve in every variant except the one that variant leaves out.
const char* const kExports[] = {
    "AdkOpen", "AdkOpenEx", "AdkOpen2", "AdkClose", "AdkCreateData", "AdkCreateDataRow", "AdkGetDataRow",
    "AdkResetStruct", "AdkDeleteStruct", "AdkLongToDate", "AdkDateToLong", "AdkLongToDateTime", "AdkDateTimeToLong",
    "AdkGetStr", "AdkGetBool", "AdkGetData", "AdkGetDouble", "AdkGetDate", "AdkSetStr", "AdkSetBool", "AdkSetData",
    "AdkSetDouble", "AdkSetDate", "AdkGetType", "AdkGetLength", "AdkGetDecimals", "AdkIsReadWrite", "AdkAdd",
    "AdkUpdate", "AdkFirst", "AdkLast", "AdkDelete", "AdkDeleteRow", "AdkFind", "AdkNext", "AdkPrevious",
    "AdkGetErrorText", "AdkSetSortOrder", "AdkGetFieldName", "AdkGetAdmSize", "AdkGetAdmSizeEx", "AdkFindEx",
    "AdkNextEx", "AdkPreviousEx", "AdkFirstEx", "AdkLastEx", "AdkGetVatpercentOnArticle", "AdkGetCustomerPrice",
    "AdkGetVariant", "AdkGetSie", "AdkFind2", "AdkGetTimestampField", "AdkGetBookingYearId", "AdkGetVersion",
    "AdkSetFilter", "AdkStandinInjectError"};
}

TEST(StandinVersions, CopiesRestampedWithOtherVersionsAnswerThem)
{
    QTemporaryDir dir;
    const struct {
        platform::FileVersion v;
    } cases[] = {{{4, 2, 0, 0}}, {{4, 3, 0, 0}}, {{5, 0, 0, 0}}, {{5, 0, 0, 1}}, {{17, 0, 9, 9}}, {{17, 1, 0, 0}}, {{19, 0, 0, 0}}};
    EXPECT_EQ(platform::ReadFileVersion(AGX_ADK_DLL), (platform::FileVersion{19, 0, 0, 0}));
    for (const auto& c : cases) {
        // Each version gets its own folder so that the copy can keep the file name Adk.dll.
        const QString folder = dir.filePath(c.v.text());
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString copy = folder + "/Adk.dll";
        ASSERT_TRUE(QFile::copy(AGX_ADK_DLL, copy));
        ASSERT_TRUE(platform::WriteFileVersion(copy, c.v));
        EXPECT_EQ(platform::ReadFileVersion(copy), c.v);
        Adk adk(copy);
        ASSERT_NE(adk.lib, nullptr) << dlerror();
        int32_t major = -1, minor = -1;
        // Only the major and minor numbers come back, so the last two parts of each version go
        // unchecked.
        adk.GetVersion(&major, &minor);
        EXPECT_EQ(major, c.v.major);
        EXPECT_EQ(minor, c.v.minor);
    }
}

TEST(StandinVersions, VariantsLackExactlyTheExportsTheyLeaveOut)
{
    const struct {
        const char* file;
        const char* missing;
    } cases[] = {{AGX_ADK_DLL, ""},
                 {AGX_ADK_DLL_NOOPENEX, "AdkOpenEx"},
                 {AGX_ADK_DLL_NOSIE, "AdkGetSie"},
                 {AGX_ADK_DLL_NOTIMESTAMP, "AdkGetTimestampField"}};
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        EXPECT_TRUE(QString(c.file).endsWith("/Adk.dll")) << c.file;
        EXPECT_EQ(platform::ReadFileVersion(c.file), (platform::FileVersion{19, 0, 0, 0})) << c.file;
        // Numbered names give each copy its own path, so each dlopen loads a separate file.
        const QString copy = dir.filePath(QString("%1.dll").arg(++n));
        ASSERT_TRUE(QFile::copy(c.file, copy));
        void* lib = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        for (const char* name : kExports)
            EXPECT_EQ(dlsym(lib, name) != nullptr, std::string(name) != c.missing) << c.file << " " << name;
        // A decorated form of an export name must not be exported.
        EXPECT_EQ(dlsym(lib, "_AdkOpen@8"), nullptr) << "plain names only";
        dlclose(lib);
    }
}
