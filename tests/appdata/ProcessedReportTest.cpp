// A payment report whose content was read or converted before, chosen wherever it lies: in
// "Behandlade" itself, beside a copy there, or anywhere with a copy in the company's "Från
// BGC/Behandlade". Converted again only when the user says so; a file in "Behandlade" stays
// there, read or converted, and no "Behandlade" is made below it.
#include "tests/appdata/AppFixture.h"
#include "tests/engine/ReportFiles.h"

#include "platform/Ansi.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

using namespace apptest;

namespace {

const QString kConvertQuestion = u("har redan lästs in eller konverterats");
const QString kDuplicateQuestion = u("Det finns betalningar i den här filen");

class ProcessedReport : public DemoTest {
protected:
    QString fromBgc() const { return filesRoot() + u("Från BGC/"); }
    QString processed() const { return fromBgc() + u("Behandlade/"); }
    QString toAdmin() const { return filesRoot() + u("Till Admin/"); }

    static QString put(const QString& file, const QStringList& lines)
    {
        QDir().mkpath(QFileInfo(file).path());
        platform::SaveLinesToFile(file, lines);
        return file;
    }
    // As the main window runs one file.
    bool run(const QString& file, bool convert)
    {
        app::TData& data = d();
        data.BeginReportRun();
        const bool done = data.ProcessReportFile(file, convert);
        data.EndReportRun();
        return done;
    }
    QStringList questions(const QString& start) const
    {
        QStringList out;
        for (const auto& m : env->dialogs->messages)
            if (m.text.contains(start))
                out << m.text;
        return out;
    }
    // Every folder named "Behandlade" below the files folder that lies in another one.
    QStringList nestedProcessed() const
    {
        QStringList out;
        QDirIterator it(filesRoot(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo dir(it.next());
            if (dir.fileName() == u("Behandlade") && app::InProcessedFolder(dir.absoluteFilePath()))
                out << dir.absoluteFilePath();
        }
        return out;
    }
    int payments() { return value("SELECT count(*) FROM kundinbet").toInt(); }

    // A report of one approved debit of the demo's invoice 1001.
    const QStringList report = reportfiles::New({reportfiles::Debit("0000197001011234", "000000015000", "1001", "0")});
};

} // namespace

// Converting: asked about (default no) wherever the file lies, once its content was read
// or converted; a "Nej" converts nothing and leaves the file; a file of the same name but
// other content in "Behandlade" is no copy.
TEST_F(ProcessedReport, AReportReadBeforeIsAskedAboutWhereverItIsChosen)
{
    ASSERT_TRUE(d().ConnectToAdmin({}, {}, {}));
    const QString elsewhere = path(u("Hämtat")) + u("/");
    const struct {
        const char* what;
        QString file;
        QString copy;   // none: the file itself lies in "Behandlade"
        bool asked;
    } cases[] = {
        {"chosen in Från BGC/Behandlade", processed() + u("rapport 20240301_090000.txt"), {}, true},
        {"chosen elsewhere, its copy in Från BGC/Behandlade", elsewhere + u("rapport.txt"),
         processed() + u("rapport 20240301_090000.txt"), true},
        {"chosen elsewhere, its copy in Behandlade beside it", elsewhere + u("rapport.txt"),
         elsewhere + u("Behandlade/kopia.txt"), true},
        {"chosen in Från BGC, its copy in Behandlade beside it", fromBgc() + u("rapport.txt"),
         processed() + u("rapport 20240301_090000.txt"), true},
        {"chosen in a Behandlade of another folder", elsewhere + u("Behandlade/rapport.txt"), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(fromBgc()).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir(toAdmin()).removeRecursively();
        QDir().mkpath(toAdmin());
        put(c.file, report);
        if (!c.copy.isEmpty())
            put(c.copy, report);
        env->dialogs->messages.clear();
        log.clear();
        EXPECT_FALSE(run(c.file, true));
        const QStringList asked = questions(kConvertQuestion);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(env->dialogs->messages[0].defaultButton, std::optional(platform::mbNo));
        EXPECT_TRUE(asked[0].contains(c.copy.isEmpty() ? u("den ligger i mappen")
                                                       : u("(\"%1\")").arg(QFileInfo(c.copy).fileName())))
            << asked[0].toStdString();
        EXPECT_TRUE(QFileInfo::exists(c.file));
        EXPECT_TRUE(filesIn(toAdmin()).isEmpty());
        EXPECT_TRUE(nestedProcessed().isEmpty()) << nestedProcessed().join(' ').toStdString();
        EXPECT_TRUE(texts(app::kLogWarning).join('\n').contains(u("har inte konverterats igen. Filen ligger kvar.")));
    }

    // Nothing of its content in any "Behandlade": converted unasked, though a file of its
    // name with other content lies there.
    QDir(fromBgc()).removeRecursively();
    QDir(elsewhere).removeRecursively();
    const QString fresh = put(elsewhere + u("rapport.txt"), report);
    put(elsewhere + u("Behandlade/rapport.txt"), reportfiles::New({reportfiles::Debit(
                                                        "0000197001011234", "000000025000", "1002", "0")}));
    env->dialogs->messages.clear();
    EXPECT_TRUE(run(fresh, true));
    EXPECT_TRUE(questions(kConvertQuestion).isEmpty());
    EXPECT_EQ(filesIn(toAdmin()), QStringList({"rapport.txt"}));
}

// A report in "Behandlade", converted or read after a "Ja": done once, and it stays where
// it is, as the log says; nothing is moved into a "Behandlade" below it.
TEST_F(ProcessedReport, AReportInBehandladeStaysThereReadOrConverted)
{
    ASSERT_TRUE(d().ConnectToAdmin({}, {}, {}));
    const QString file = put(fromBgc() + u("rapport.txt"), report);
    const int before = payments();
    ASSERT_TRUE(run(file, false));
    ASSERT_EQ(payments(), before + 1);
    const QStringList kept = filesIn(processed());
    ASSERT_EQ(kept.size(), 1);
    const QString inProcessed = processed() + kept[0];
    const QString stays = u("Filen \"%1\" ligger redan i mappen \"%2\" och ligger kvar där.")
                              .arg(kept[0], QDir::toNativeSeparators(QDir::cleanPath(processed())));

    // Read again from there: its payments are the company's already, asked about (no).
    env->dialogs->messages.clear();
    EXPECT_FALSE(run(inProcessed, false));
    EXPECT_EQ(questions(kDuplicateQuestion).size(), 1);
    EXPECT_EQ(payments(), before + 1);

    const struct {
        const char* what;
        bool convert;
    } cases[] = {{"converted", true}, {"read", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env->dialogs->messages.clear();
        env->dialogs->pushMessage(platform::mrYes);
        log.clear();
        const int now = payments();
        EXPECT_TRUE(run(inProcessed, c.convert)) << allTexts().join('\n').toStdString();
        EXPECT_EQ(env->dialogs->messages.size(), 1u);
        EXPECT_EQ(payments(), c.convert ? now : now + 1) << "the user said yes";
        EXPECT_EQ(filesIn(processed()), kept);
        EXPECT_TRUE(nestedProcessed().isEmpty()) << nestedProcessed().join(' ').toStdString();
        EXPECT_TRUE(allTexts().contains(stays)) << allTexts().join('\n').toStdString();
        EXPECT_EQ(QDir(processed()).entryList(QDir::Files | QDir::Hidden), kept) << "no journal left";
    }
    EXPECT_EQ(filesIn(toAdmin()), kept);
}
