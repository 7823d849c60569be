/*
 * Reads and rewrites the version stamp embedded in an executable, using this test program itself
 * as the sample file. Copies and other files go in a QTemporaryDir that is removed after the test.
 */
#include "platform/FileVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(FileVersion, ProgramsCarryTheProjectVersion)
{
    const auto v = ReadFileVersion(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(v.has_value());
    // AGX_PROJECT_VERSION comes from the build, so the program's stamp must equal it.
    EXPECT_EQ(v->text(), QStringLiteral(AGX_PROJECT_VERSION));
}

TEST(FileVersion, CopiesCanBeRestampedAndOtherFilesHaveNone)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    ASSERT_TRUE(WriteFileVersion(copy, {17, 0, 9, 9}));
    EXPECT_EQ(ReadFileVersion(copy), (FileVersion{17, 0, 9, 9}));

    const QString text = dir.filePath("text.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a program");
    f.close();
    // A file that is not a program has no stamp to read or rewrite, and a missing file reads as
    // empty.
    EXPECT_FALSE(ReadFileVersion(text).has_value());
    EXPECT_FALSE(WriteFileVersion(text, {1, 2, 3, 4}));
    EXPECT_FALSE(ReadFileVersion(dir.filePath("missing")).has_value());
}
