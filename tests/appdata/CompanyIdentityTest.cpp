// A company is its folder, however the path to it is written, and on this machine only.
#include "app/data/CompanyIdentity.h"
#include "app/data/CompanyLock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace app;

namespace {

// Builds two company folders under a non-ASCII name plus a symbolic link "länk" to Demo, and
// clears AGX_MACHINE_ID both before and after each test, so every test starts with the default
// machine identity.
class CompanyIdentity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(folder("Företag/Demo")));
        ASSERT_TRUE(QDir().mkpath(folder("Företag/Annan")));
        ASSERT_TRUE(QFile::link(folder("Företag/Demo"), folder("länk")));
        qunsetenv("AGX_MACHINE_ID");
    }
    void TearDown() override { qunsetenv("AGX_MACHINE_ID"); }
    QString folder(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

} // namespace

// Trailing slashes, ".." and the link all name Demo. A sibling folder, a name differing only in
// case, a missing folder, an empty text and blanks name no company.
TEST_F(CompanyIdentity, EverySpellingOfTheFolderIsOneCompanyAndNoOtherFolderIs)
{
    const QString company = folder("Företag/Demo");
    const struct {
        QString spelling;
        bool same;
    } cases[] = {
        {company, true},
        {company + "/", true},
        {company + "//", true},
        {folder("Företag/Annan/../Demo"), true},
        {folder("länk"), true},
        {folder("länk/"), true},
        {folder("Företag/Annan"), false},
        {folder("Företag/demo"), false},   // another name on a case-sensitive disk
        {folder("Företag/Saknas"), false},
        {QString(), false},
        {"   ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling.toStdString());
        EXPECT_EQ(SameCompanyFolder(company, c.spelling), c.same);
        // A record written under one spelling is recognised under the other.
        EXPECT_EQ(IsRecordOfCompany(CompanyRecord(c.spelling), company), c.same);
        EXPECT_EQ(IsRecordOfCompany(CompanyRecord(company), c.spelling), c.same);
        // As older versions recorded it: the path's text.
        EXPECT_EQ(IsRecordOfCompany(c.spelling, company), c.same);
        // The tags are compared for difference only when a non-blank spelling names another
        // folder; for the empty and blank spellings no tag comparison is made.
        if (c.same) {
            EXPECT_EQ(CompanySideCopyTag(c.spelling), CompanySideCopyTag(company));
        } else if (!c.spelling.trimmed().isEmpty()) {
            EXPECT_NE(CompanySideCopyTag(c.spelling), CompanySideCopyTag(company));
        }
    }
    // A relative spelling, from the folder above.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder("Företag")));
    EXPECT_TRUE(SameCompanyFolder(company, "Demo"));
    EXPECT_TRUE(IsRecordOfCompany(CompanyRecord("./Demo/"), folder("länk")));
    QDir::setCurrent(cwd);
    // The lock's side-copy tag also treats the link and the folder as one company.
    EXPECT_EQ(TCompanyLock::SideCopyTag(folder("länk")), TCompanyLock::SideCopyTag(company));
}

TEST_F(CompanyIdentity, ARecordIsOneLineNamingItsFolderAndADamagedOneIsNobodys)
{
    const QString company = folder("Företag/Demo");
    const QString record = CompanyRecord(folder("länk"));
    EXPECT_FALSE(record.contains('\t'));
    EXPECT_FALSE(record.contains('\n'));
    EXPECT_EQ(CompanyRecordText(record), QDir(company).canonicalPath());
    // An older record says only where the folder was.
    EXPECT_EQ(CompanyRecordText("/gammal/mapp"), "/gammal/mapp");
    // A damaged record is nobody's.
    EXPECT_FALSE(IsRecordOfCompany("@", company));
    EXPECT_FALSE(IsRecordOfCompany("@x", company));
}

TEST_F(CompanyIdentity, AnotherMachineWithAFolderOfTheSamePathIsAnotherCompany)
{
    const QString company = folder("Företag/Demo");
    const QString ours = CompanyRecord(company);
    const QString ourTag = CompanySideCopyTag(company);
    // Changing AGX_MACHINE_ID changes the machine identity. A record made under one identity
    // matches the folder only while that identity is set, and under another identity its text says
    // "på en annan dator".
    qputenv("AGX_MACHINE_ID", "annan-dator");
    const QString theirs = CompanyRecord(company);
    EXPECT_NE(theirs, ours);
    EXPECT_TRUE(IsRecordOfCompany(theirs, company));
    EXPECT_FALSE(IsRecordOfCompany(ours, company));
    EXPECT_NE(CompanySideCopyTag(company), ourTag);
    EXPECT_TRUE(CompanyRecordText(ours).contains(QString::fromUtf8("på en annan dator")));
    qunsetenv("AGX_MACHINE_ID");
    EXPECT_FALSE(IsRecordOfCompany(theirs, company));
    EXPECT_TRUE(IsRecordOfCompany(ours, company));
}
