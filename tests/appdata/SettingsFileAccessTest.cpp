// The settings file holds the company's passwords: only its owner may read it.
#include "tests/appdata/AppFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A settings file written by hand (docs/notices.md tells how to put the mail password in
// it) is as readable as the umask left it, until the program first reads it.
TEST_F(SettingsTest, AHandWrittenSettingsFileOthersCanReadIsMadeTheOwnersOnReading)
{
    const auto mode = [](const QString& file) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        return st.st_mode & 0777;
    };
    const auto writeByHand = [](const QString& file, mode_t mode) {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Mail]\r\nHost=smtp.example.se\r\nUserName=avisering\r\nPassword=hemligt\r\n");
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
    };
    const auto notices = [this] {
        QStringList out;
        for (const QString& text : texts(app::kLogInfo))
            if (text.startsWith(u("Inställningsfilen")))
                out << text;
        return out;
    };
    const QString base = iniFile();
    const QString instance = iniFile(QStringLiteral("Ftg1"));
    writeByHand(base, 0644);
    writeByHand(instance, 0640);

    // Read at creation, before anyone listens to the log: the notice waits for the listener.
    app::TData& data = create();
    EXPECT_EQ(mode(base), mode_t(0600));
    EXPECT_EQ(notices(), QStringList({u("Inställningsfilen \"%1\" kunde läsas av andra än du. Den innehåller lösenord, "
                                        "så nu kan bara du läsa och ändra den.")
                                          .arg(base)}));
    // The instance's file when it is first read; each file is told of once.
    data.SetInstance(QStringLiteral("Ftg1"));
    EXPECT_EQ(mode(instance), mode_t(0600));
    ASSERT_EQ(notices().size(), 2);
    EXPECT_TRUE(notices()[1].contains(instance));
    data.LoadSettings();
    data.SetInstance(QString());
    EXPECT_EQ(notices().size(), 2);
    EXPECT_EQ(readIni("Mail", "Password"), "hemligt") << "the file itself is left as it was";

    // A file only its owner may read is left alone.
    writeByHand(base, 0600);
    log.clear();
    create();
    EXPECT_EQ(mode(base), mode_t(0600));
    EXPECT_TRUE(notices().isEmpty());
}
