// A payment report whose content was read or converted before, chosen wherever it lies: in
// "Behandlade" itself, beside a copy there, or anywhere with a copy in the company's "Från
// BGC/Behandlade". Converted again only when the user says so; a file in "Behandlade" stays
// there, read or converted, and no "Behandlade" is made below it.
#include "tests/appdata/AppFixture.h"
#include "tests/engine/ReportFiles.h"

#include "app/data/FileJournal.h"
#include "app/data/PaymentJournal.h"

#include "platform/Ansi.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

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

// A file in "Behandlade" or anywhere below it, in any case, is a processed file; a folder
// whose name only begins so, or a file of that name, is not.
TEST(ProcessedFolders, AFileAnywhereBelowBehandladeIsProcessed)
{
    const struct {
        const char* file;
        bool processed;
    } cases[] = {
        {"/f/Från BGC/Behandlade/r.txt", true},   {"/f/Från BGC/behandlade/2026/mars/r.txt", true},
        {"/f/BEHANDLADE/x/r.txt", true},          {"/f/Från BGC/r.txt", false},
        {"/f/Från BGC/Behandlade", false},        {"/f/Behandlade2/r.txt", false},
        {"/f/Från BGC/Behandlade/../r.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::InProcessedFolder(u(c.file)), c.processed) << c.file;
}

// A company's files folder may itself lie in a folder of that name: below the files folder
// only the folders there count, however the root is written; a file outside it is judged
// by its whole path.
TEST(ProcessedFolders, AFilesFolderKeptInAFolderNamedBehandladeHoldsUnprocessedFiles)
{
    QTemporaryDir tmp;
    const QString outer = tmp.path() + u("/Behandlade");
    const QString root = outer + u("/AutoGiro/");
    for (const char* folder : {"Från BGC/Behandlade/2026", "Till Admin"})
        ASSERT_TRUE(QDir().mkpath(root + u(folder)));
    ASSERT_TRUE(QFile::link(root, tmp.path() + u("/länk")));
    const struct {
        QString file;
        QString root;
        bool processed;
    } cases[] = {
        {root + u("Från BGC/r.txt"), root, false},
        {root + u("Från BGC/r.txt"), outer + u("/x/../AutoGiro"), false},
        {root + u("Från BGC/r.txt"), tmp.path() + u("/länk"), false},
        {root + u("Till Admin/r.txt"), root, false},
        {root + u("Från BGC/Behandlade/r.txt"), root, true},
        {root + u("Från BGC/Behandlade/2026/r.txt"), root, true},
        {outer + u("/r.txt"), root, true},
        {root + u("Från BGC/r.txt"), QString(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::InProcessedFolder(c.file, c.root), c.processed) << qPrintable(c.file + u(" / ") + c.root);
}

// The folders a search for a copy reads: each folder given and every folder below it,
// each once though one lies below another given or a link leads back to it; a link to a
// folder is not followed, a folder that is not there is left out.
TEST(ProcessedFolders, EveryFolderBelowIsSearchedOnce)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + u("/Behandlade");
    for (const char* folder : {"/2025", "/2026/mars", "/2026/april", "/.dold"})
        ASSERT_TRUE(QDir().mkpath(root + u(folder)));
    ASSERT_TRUE(QDir().mkpath(tmp.path() + u("/annan")));
    ASSERT_TRUE(QFile::link(root, root + u("/2026/tillbaka")));
    ASSERT_TRUE(QFile::link(tmp.path() + u("/annan"), root + u("/länk")));
    QStringList found = app::FoldersWithTheirSubfolders(
        {root + u("/2026"), root, root + u("/2026/../2026"), tmp.path() + u("/saknas")});
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.front(), root + u("/2026")) << "the folders given first";
    for (QString& f : found)
        f = QDir(tmp.path()).relativeFilePath(f);
    found.sort();
    EXPECT_EQ(found, QStringList({u("Behandlade"), u("Behandlade/.dold"), u("Behandlade/2025"), u("Behandlade/2026"),
                                  u("Behandlade/2026/april"), u("Behandlade/2026/mars")}));
}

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
        // Put away by hand below "Behandlade": still one of its files.
        {"chosen below Från BGC/Behandlade", processed() + u("2026/mars/rapport.txt"), {}, true},
        {"chosen elsewhere, its copy below Från BGC/Behandlade", elsewhere + u("rapport.txt"),
         processed() + u("2026/rapport 20240301_090000.txt"), true},
        {"chosen elsewhere, its copy below Behandlade beside it", elsewhere + u("rapport.txt"),
         elsewhere + u("Behandlade/2026/kopia.txt"), true},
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

// A report in "Behandlade", or put away by hand in a folder below it, converted or read
// after a "Ja": done once, and it stays where it is, as the log says; nothing is moved
// into a "Behandlade" below it.
TEST_F(ProcessedReport, AReportInBehandladeStaysThereReadOrConverted)
{
    ASSERT_TRUE(d().ConnectToAdmin({}, {}, {}));
    const QString file = put(fromBgc() + u("rapport.txt"), report);
    const int before = payments();
    ASSERT_TRUE(run(file, false));
    ASSERT_EQ(payments(), before + 1);
    const QStringList kept = filesIn(processed());
    ASSERT_EQ(kept.size(), 1);

    for (const QString& folder : {processed(), processed() + u("2026/mars/")}) {
        SCOPED_TRACE(folder.toStdString());
        QDir().mkpath(folder);
        const QString inProcessed = folder + kept[0];
        if (!QFileInfo::exists(inProcessed)) {
            ASSERT_TRUE(QFile::rename(processed() + kept[0], inProcessed));
        }
        const QString stays = u("Filen \"%1\" ligger redan i mappen \"%2\" och ligger kvar där.")
                                  .arg(kept[0], QDir::toNativeSeparators(QDir::cleanPath(folder)));

        // Read again from there: its payments are the company's already, asked about (no).
        env->dialogs->messages.clear();
        const int held = payments();
        EXPECT_FALSE(run(inProcessed, false));
        EXPECT_EQ(questions(kDuplicateQuestion).size(), 1);
        EXPECT_EQ(env->dialogs->messages.size(), 1u);
        EXPECT_EQ(payments(), held);

        const struct {
            const char* what;
            bool convert;
        } cases[] = {{"converted", true}, {"read", false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            QDir(toAdmin()).removeRecursively();
            QDir().mkpath(toAdmin());
            env->dialogs->messages.clear();
            env->dialogs->pushMessage(platform::mrYes);
            log.clear();
            const int now = payments();
            EXPECT_TRUE(run(inProcessed, c.convert)) << allTexts().join('\n').toStdString();
            EXPECT_EQ(env->dialogs->messages.size(), 1u);
            EXPECT_EQ(payments(), c.convert ? now : now + 1) << "the user said yes";
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), kept) << "moved, or a journal left";
            EXPECT_TRUE(nestedProcessed().isEmpty()) << nestedProcessed().join(' ').toStdString();
            EXPECT_TRUE(allTexts().contains(stays)) << allTexts().join('\n').toStdString();
            EXPECT_EQ(filesIn(toAdmin()), c.convert ? kept : QStringList()) << "converted";
        }
    }
}

// Mended: a report converted (its reconciliation file waiting in "Till Admin") and then
// read for booking was booked unasked, since a conversion books nothing that the question
// about payments the company holds could find: the accounting program then held each
// payment twice. Read from "Behandlade" (or a folder below it) or from a copy anywhere,
// it is booked only when the user says so, asked naming where it was converted; without
// a display nothing is booked and the file stays. Once booked, a read of it again is asked
// about once, by the question about the payments the company holds, which names the copy.
TEST_F(ProcessedReport, AReportConvertedBeforeIsBookedOnlyWhenTheUserSaysSo)
{
    ASSERT_TRUE(d().ConnectToAdmin({}, {}, {}));
    QDir().mkpath(toAdmin());
    ASSERT_TRUE(run(put(fromBgc() + u("rapport.txt"), report), true));
    ASSERT_EQ(filesIn(toAdmin()), QStringList({"rapport.txt"}));
    const QStringList kept = filesIn(processed());
    ASSERT_EQ(kept.size(), 1);
    const QString converted = processed() + kept[0];
    const QString archived = put(processed() + u("2026/rapport.txt"), report);
    const QString elsewhere = path(u("Hämtat")) + u("/");
    const int before = payments();

    const struct {
        const char* what;
        QString file;
        QString named;   // what the question says of where it was converted
        std::optional<int> answer;   // none: without a display
    } cases[] = {
        {"chosen in Från BGC/Behandlade, without a display", converted, u("den ligger i mappen"), {}},
        {"chosen below Från BGC/Behandlade, no", archived, u("den ligger i mappen"), platform::mrNo},
        {"a copy under another name elsewhere, without a display", put(elsewhere + u("inbetalningar.txt"), report),
         u("(\"%1\")").arg(kept[0]), {}},
        {"a copy under another name in Från BGC, no", put(fromBgc() + u("kopia.txt"), report),
         u("(\"%1\")").arg(kept[0]), platform::mrNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env->dialogs->messages.clear();
        if (c.answer)
            env->dialogs->pushMessage(*c.answer);
        log.clear();
        EXPECT_FALSE(run(c.file, false));
        ASSERT_EQ(env->dialogs->messages.size(), 1u);
        const platform::MessageRequest& asked = env->dialogs->messages[0];
        EXPECT_TRUE(asked.text.startsWith(u("Filen \"%1\" har redan lästs in eller konverterats: ").arg(c.file)))
            << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(c.named)) << asked.text.toStdString();
        EXPECT_EQ(asked.defaultButton, std::optional(platform::mbNo));
        EXPECT_EQ(payments(), before) << "booked unasked";
        EXPECT_TRUE(QFileInfo::exists(c.file));
        EXPECT_FALSE(QFileInfo::exists(app::TPaymentJournal::FileFor(c.file)));
        EXPECT_TRUE(texts(app::kLogWarning)
                        .join('\n')
                        .contains(u("Betalningarna i filen \"%1\" har inte bokförts: filen har redan lästs in eller "
                                    "konverterats (")
                                      .arg(QFileInfo(c.file).fileName())))
            << allTexts().join('\n').toStdString();
    }

    // "Ja": booked once, the copy moved to "Behandlade" as any report read.
    const QString copy = fromBgc() + u("kopia.txt");
    env->dialogs->messages.clear();
    env->dialogs->pushMessage(platform::mrYes);
    EXPECT_TRUE(run(copy, false)) << allTexts().join('\n').toStdString();
    EXPECT_EQ(env->dialogs->messages.size(), 1u);
    EXPECT_EQ(payments(), before + 1);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(filesIn(processed()).size(), 2);

    // Booked now: read again below "Behandlade", the one question is the company's, naming
    // where the file was read or converted; its default books nothing.
    env->dialogs->messages.clear();
    EXPECT_FALSE(run(archived, false));
    ASSERT_EQ(env->dialogs->messages.size(), 1u);
    EXPECT_TRUE(env->dialogs->messages[0].text.contains(kDuplicateQuestion));
    EXPECT_TRUE(env->dialogs->messages[0].text.contains(
        u("Filen har också lästs in eller konverterats förut: den ligger i mappen \"%1\".")
            .arg(QDir::toNativeSeparators(processed() + u("2026")))))
        << env->dialogs->messages[0].text.toStdString();
    EXPECT_EQ(payments(), before + 1);
    EXPECT_TRUE(nestedProcessed().isEmpty()) << nestedProcessed().join(' ').toStdString();
}
