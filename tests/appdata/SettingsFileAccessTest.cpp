// The settings file holds the company's passwords: only its owner may read it.
#include "tests/appdata/AppFixture.h"

#include <QFile>
#include <sys/stat.h>

using namespace apptest;

TEST_F(SettingsTest, TheSettingsFileIsReadableByItsOwnerAlone)
{
    const mode_t oldMask = ::umask(022);
    for (const bool existing : {false, true}) {
        app::TData& data = create();
        const QString ini = data.IniFileName();
        QFile::remove(ini);
        if (existing) {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Mail]\r\nHost=smtp.example.se\r\n");
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
        }
        platform::TClientDataSet* general = data.IntegrationSqlUserInfo();
        general->Edit();
        general->FieldByName("CompanyPassword")->SetAsString("hemligt");
        general->Post();
        data.SaveSettings();

        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode_t(0600)) << (existing ? "replacing a readable file" : "a new file");
        EXPECT_EQ(readIni("General", "CompanyPassword"), "hemligt");
        EXPECT_EQ(readIni("Mail", "Host", QString()), existing ? "smtp.example.se" : "<none>");
    }
    ::umask(oldMask);
}
