/*
 * Tests for the data module's logging and its standard log file. Each fixture first points the
 * special-folder and registry variables at a temporary folder and installs a scripted dialog
 * service, and only then builds a TData. A hooked handler records every log call as a Row, so the
 * tests can check the type, the update flag and the formatted text the module passes on. The tests
 * also cover how errors are raised and wrapped, and where the log file's folder comes from.
 */
#include "app/data/dmMain.h"

#include "foundation/AppStartup.h"
#include "platform/DialogService.h"
#include "platform/SysUtils.h"
#include "foundation/WinUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>
#include <gtest/gtest.h>

using namespace app;
using platform::FmtArgs;

namespace {

// One call to the log handler, stored as it arrived so the tests can compare each argument.
struct Row {
    QObject* sender;
    int icon;
    bool updateLast;
    QString msg;
};

// Creating a data module loads settings and makes folders: never the user's own.
struct PrivateFolders {
    QTemporaryDir dir;
    std::shared_ptr<platform::ScriptedDialogService> dialogs = std::make_shared<platform::ScriptedDialogService>();
    PrivateFolders()
    {
        // The variables must be set before any TData exists, because building one reads settings
        // and may create folders.
        qputenv("AGX_SPECIAL_FOLDERS_ROOT", QFile::encodeName(dir.filePath("special")));
        qputenv("AGX_REGISTRY_DIR", QFile::encodeName(dir.filePath("registry")));
        platform::setDialogService(dialogs);
    }
    ~PrivateFolders()
    {
        // The dialog service is reset before the variables are removed, the reverse of the
        // constructor's order.
        platform::setDialogService(nullptr);
        qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
        qunsetenv("AGX_REGISTRY_DIR");
    }
};

class DataLogTest : public ::testing::Test {
protected:
    // This member is declared before data, so the folders are in place when TData is built and are
    // still there when it is destroyed.
    PrivateFolders folders;
    TData data;
    std::vector<Row> rows;
    void hook()
    {
        // The handler appends without filtering, so rows.size() counts exactly the calls that
        // reached it.
        data.setOnLogMessage([this](QObject* s, int icon, bool upd, const QString& msg) {
            rows.push_back({s, icon, upd, msg});
        });
    }
};

QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(LogMessageStyle, ImageAndLogPageByType)
{
    struct Case { int type; int image; bool front; };
    // The table pins the lookup at its edges, including types that have no image. Types from 400
    // up are brought to the front, and 406 keeps that flag but has no image.
    const Case cases[] = {
        {kLogHeading, -1, false}, {kLogError, 0, true},   {kLogDone, 1, false},  {kLogWarning, 2, true},
        {kLogInfo, 3, false},     {kLogUnknown, 4, false}, {kLogMessage, 5, false}, {6, -1, false},
        {kLogNothingToDo, -1, false}, {400, 0, true},     {401, 1, true},        {405, 5, true},
        {406, -1, true},          {-2, -1, false},
    };
    for (const Case& c : cases) {
        const LogMessageStyle s = LogMessageStyleOf(c.type);
        EXPECT_EQ(s.imageIndex, c.image) << c.type;
        EXPECT_EQ(s.bringToFront, c.front) << c.type;
    }
}

TEST_F(DataLogTest, WithoutAHandlerNothingHappensNotEvenFormatting)
{
    // With no handler the text is never formatted, so even a "%d" with no argument raises nothing.
    EXPECT_NO_THROW(data.DoLogMessage(0, false, "%d", {}));
    EXPECT_NO_THROW(data.DoLogMessage(3, true, "%s", {42}));
}

TEST_F(DataLogTest, MessagesAreFormattedAndPassedOn)
{
    hook();
    data.DoLogMessage(kLogHeading, false, u("--- Läser betalningsrapport ---"));
    data.DoLogMessage(kLogInfo + kLogBringToFront, false, "Fil %s: %d rader", {"BET_1.txt", 12});
    data.DoLogMessage(kLogDone, false, "100%% klart");   // formatted even without arguments
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].sender, &data);
    EXPECT_EQ(rows[0].icon, -1);
    EXPECT_EQ(rows[0].msg, u("--- Läser betalningsrapport ---"));
    // The handler gets the type unchanged, bring-to-front offset included, not the style looked up
    // from it.
    EXPECT_EQ(rows[1].icon, 403);
    EXPECT_EQ(rows[1].msg, "Fil BET_1.txt: 12 rader");
    EXPECT_EQ(rows[2].msg, "100% klart");

    // A format that does not match its arguments throws before the handler is called, so no row is
    // added.
    EXPECT_THROW(data.DoLogMessage(0, false, "%d", {}), platform::EConvertError);
    EXPECT_THROW(data.DoLogMessage(0, false, "%d", {"text"}), platform::EConvertError);
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(DataLogTest, UpdateLastIsPassedOnForTheReceiverToRewriteItsRow)
{
    hook();
    data.DoLogMessage(kLogHeading, false, u("Söker efter referens \"%s\"..."), {"12345"});
    data.DoLogMessage(kLogDone, true, u("Referens \"%s\" hittad: kund %s"), {"12345", "K100"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].updateLast);
    EXPECT_TRUE(rows[1].updateLast);
    EXPECT_EQ(rows[1].msg, u("Referens \"12345\" hittad: kund K100"));
}

TEST_F(DataLogTest, RapporteraFelLogsAnErrorAndRaisesTheSameText)
{
    hook();
    const QString expected = u("Kunde inte döpa om filen \"a.txt\" till \"b.txt\"");
    try {
        data.RapporteraFel(u("Kunde inte döpa om filen \"%s\" till \"%s\""), {"a.txt", "b.txt"});
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), expected);
        // A process that wraps the error raises its own text and does not log it again.
        try {
            // The wrapped error was already logged by RapporteraFel, so the wrap adds its prefix
            // to the text without a second row.
            data.RapporteraFelOm("MoveProcessedFile(): Fel uppstod: %s", e);
            FAIL() << "no exception";
        } catch (const platform::ELoggedError& wrapped) {
            EXPECT_EQ(wrapped.message(), "MoveProcessedFile(): Fel uppstod: " + expected);
        }
    }
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].icon, kLogError);
    EXPECT_FALSE(rows[0].updateLast);
    EXPECT_EQ(rows[0].msg, expected);
    // An error nobody logged is logged when it is wrapped.
    try {
        // A std::runtime_error has never been logged, so wrapping it logs the combined text once.
        data.RapporteraFelOm("ConvertFile(): Fel uppstod: %s", std::runtime_error("disken är full"));
        FAIL() << "no exception";
    } catch (const platform::ELoggedError& wrapped) {
        EXPECT_EQ(wrapped.message(), u("ConvertFile(): Fel uppstod: disken är full"));
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].msg, u("ConvertFile(): Fel uppstod: disken är full"));

    data.setOnLogMessage({});
    try {
        data.RapporteraFel("Fel %d", {7});
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), "Fel 7");
        // Without a handler, RapporteraFel raises a plain Exception rather than an ELoggedError.
        EXPECT_EQ(dynamic_cast<const platform::ELoggedError*>(&e), nullptr) << "no log had it";
    }
    EXPECT_THROW(data.RapporteraFel("%d", {}), platform::EConvertError);
}

TEST_F(DataLogTest, StandardLogFileLiesInTheWorkFolder)
{
    QTemporaryDir dir;
    // The fixture's value is saved so that it can be put back at the end, whether it was set or
    // unset.
    const QByteArray saved = qgetenv("AGX_SPECIAL_FOLDERS_ROOT");
    qputenv("AGX_SPECIAL_FOLDERS_ROOT", dir.path().toLocal8Bit());
    hook();

    const QString folder = foundation::GetWorkFolder("AutoGiro.log", false);
    ASSERT_TRUE(folder.startsWith(dir.path())) << folder.toStdString();
    // GetWorkFolder with false only names the folder. StandardLogFile is the call that creates it.
    ASSERT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(data.StandardLogFile(), folder + "AutoGiro.log");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(rows.empty());

    // A folder that cannot be created is logged; the name comes all the same.
    QFile blocker(dir.filePath("blocker"));
    // A plain file at the root path makes creating any folder beneath it fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("AGX_SPECIAL_FOLDERS_ROOT", blocker.fileName().toLocal8Bit());
    const QString blocked = foundation::GetWorkFolder("AutoGiro.log", false);
    ASSERT_TRUE(blocked.startsWith(blocker.fileName())) << blocked.toStdString();
    EXPECT_EQ(data.StandardLogFile(), blocked + "AutoGiro.log");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].icon, kLogError);
    // The failure is logged with the folder in quotes, and the file name is still returned.
    EXPECT_EQ(rows[0].msg, u("GetStdLogFile: Problem uppstod när mappen \"%1\" skulle skapas.").arg(blocked));

    // The work-folder switch names the folder, created when missing.
    foundation::SetCommandLine({QCoreApplication::applicationFilePath(), "/workfolder", dir.filePath("Data/AG")});
    EXPECT_EQ(data.StandardLogFile(), dir.filePath("Data/AG/AutoGiro.log"));
    EXPECT_TRUE(QFileInfo(dir.filePath("Data/AG")).isDir());
    EXPECT_EQ(rows.size(), 1u);
    // The real arguments are put back so later tests do not see the switch.
    foundation::SetCommandLine(QCoreApplication::arguments());

    // isNull tells an unset variable apart from an empty one, so each case is restored as it was.
    if (saved.isNull())
        qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
    else
        qputenv("AGX_SPECIAL_FOLDERS_ROOT", saved);
}
