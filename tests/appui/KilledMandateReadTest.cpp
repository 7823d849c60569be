// "Läs in medgivandesvar" from the command line, killed beside its file: while its journal
// is saved, or after the file went to "Behandlade" and before its journal went. The next
// read removes what the kill left, and a copy read meanwhile is told what is true of it.
#include "tests/appui/InterruptedRunFixture.h"

namespace {

class KilledMandateRead : public InterruptedRun {
protected:
    // "MEDAVI.txt" in "Från BGC": approvals for the demo's first two customers, waiting.
    QString answerFile()
    {
        const QStringList nr = firstCustomers(2);
        EXPECT_EQ(nr.size(), 2);
        exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
        exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr IN ('%1', '%2')").arg(nr.value(0), nr.value(1)));
        QStringList lines = {mandatelayout::Stripped(mandatelayout::NewAdviceOpening())};
        for (const QString& n : nr)
            lines << mandatelayout::Stripped(
                mandatelayout::NewAdvice(n.rightJustified(16, u'0').toLatin1().constData(), "04", "32"));
        lines << mandatelayout::Stripped(mandatelayout::AdviceEnd(int(nr.size())));
        const QString file = fromBgc() + u("MEDAVI.txt");
        platform::SaveLinesToFile(file, lines);
        return file;
    }
    // A read of the file; its standard error.
    QString read(const QString& file, int& status)
    {
        const std::unique_ptr<QProcess> p =
            start(nullptr, 0, {"/nosplash", "/workfolder", m_work, "/ftg", m_company, "/medgivandesvar"}, file);
        EXPECT_TRUE(p->waitForFinished(180000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        status = p->exitCode();
        return QString::fromUtf8(p->readAllStandardError());
    }
};

} // namespace

// Mended: the hidden copy of a journal whose save the kill cut short stayed in "Från BGC"
// for good; the next read of the file removes it, saying so, and finishes the file.
TEST_F(KilledMandateRead, KilledWhileItsJournalIsSavedTheNextReadRemovesWhatWasLeft)
{
    makeDemo(QStringLiteral("journalsave"));
    const QString file = answerFile();
    EXPECT_TRUE(run("AGX_FAULT_KILL_BEFORE_RENAME", 1, "/medgivandesvar", file).killed);
    const QStringList left = QDir(fromBgc()).entryList({".~MEDAVI.txt.inforing.*.tmp"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1) << QDir(fromBgc()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();

    const Outcome next = run(nullptr, 0, "/medgivandesvar", file);
    EXPECT_FALSE(next.killed);
    EXPECT_EQ(next.status, 0) << log().toStdString();
    EXPECT_EQ(QDir(fromBgc()).entryList({".~*", "MEDAVI*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(log().contains(u("Filen \"%1\" i mappen \"Från BGC\" blev kvar efter en avbruten körning och har tagits "
                                 "bort.")
                                   .arg(left[0])))
        << log().toStdString();
    EXPECT_TRUE(QFileInfo::exists(fromBgc() + u("Behandlade/MEDAVI.txt")));
}

// Mended: killed after its file went to "Behandlade" and before its journal went, a read
// whole was taken for a stopped one: a copy was refused as the copy of a read stopped with
// every record written, advising to read the file that had gone. The copy is told read
// whole, when and as what (by the list, else by the journal, in whatever folder the copy
// lies), and the company's next read in "Från BGC" removes the journal, saying so.
TEST_F(KilledMandateRead, KilledAfterItsFileWentToProcessedACopyIsToldReadWhole)
{
    makeDemo(QStringLiteral("moved"));
    const QString file = answerFile();
    EXPECT_TRUE(run("AGX_FAULT_KILL_AFTER_ANSWER_FILE_MOVE", 1, "/medgivandesvar", file).killed);
    ASSERT_FALSE(QFileInfo::exists(file));
    ASSERT_TRUE(QFileInfo::exists(fromBgc() + u("Behandlade/MEDAVI.txt")));
    ASSERT_TRUE(QFileInfo::exists(file + u(".inforing")));

    // A copy in another folder, by the list and then, the list gone, by the journal.
    const QString other = m_demo + u("/Svar/");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::copy(fromBgc() + u("Behandlade/MEDAVI.txt"), other + u("kopia.txt")));
    const QRegularExpression readWhole(u("Filen \"kopia.txt\" har redan lästs in \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d "
                                         "\\(som \"MEDAVI.txt\"\\) och har inte lästs in igen. Ingen kund har "
                                         "uppdaterats, och filen ligger kvar."));
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "the list gone");
        if (!listed) {
            ASSERT_TRUE(QFile::remove(m_demo + u("/files/Inlästa medgivandefiler.txt")));
        }
        int status = 0;
        const QString err = read(other + u("kopia.txt"), status);
        EXPECT_NE(status, 0);
        EXPECT_TRUE(readWhole.match(err).hasMatch()) << err.toStdString();
        EXPECT_FALSE(err.contains(u("avbröts"))) << err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(other + u("kopia.txt")));
    }

    // Mended: the copy in "Från BGC", beside the journal, had the journal removed before
    // the search for an earlier read: it was known only by the file in "Behandlade", asked
    // about with no time and as read in a company that could not be told. The search sees
    // the journal first; then it is removed.
    ASSERT_TRUE(QFile::rename(other + u("kopia.txt"), fromBgc() + u("kopia.txt")));
    int status = 0;
    const QString err = read(fromBgc() + u("kopia.txt"), status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(readWhole.match(err).hasMatch()) << err.toStdString();
    EXPECT_FALSE(err.contains(u("i vilket företag"))) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(fromBgc() + u("kopia.txt")));
    EXPECT_FALSE(QFileInfo::exists(file + u(".inforing")));
    EXPECT_TRUE(log().contains(u("Filen \"MEDAVI.txt.inforing\" i mappen \"Från BGC\" blev kvar efter en avbruten "
                                 "körning, där filen \"MEDAVI.txt\" lästes in helt, och har tagits bort.")))
        << log().toStdString();
}
