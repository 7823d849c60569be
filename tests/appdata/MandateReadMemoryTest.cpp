// What "Läs in medgivandesvar" remembers of the files it read, at its edges: a copy in
// "Behandlade" known whatever its line ends, each folder of the search read once, a read
// stopped with nothing left to write, and the answers a failing log lacked named once.
#include "tests/appdata/MandateCompany.h"
#include "tests/FileTestUtil.h"
#include "tests/engine/MandateLayouts.h"

#include "platform/Ansi.h"

#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

using namespace apptest;
using namespace mandatelayout;

namespace {

class MandateReadMemory : public MandateCompany {
protected:
    QString readList() const { return filesRoot() + u("Inlästa medgivandefiler.txt"); }
    // Two customers waiting for an answer and "MEDAVI.txt" in "Från BGC" approving both.
    QString twoApprovals()
    {
        add({"1001", "Anna Ek", "BAG-V", "555", ""});
        add({"1003", "Cilla Ås", "BAG-V", "777", ""});
        return putBytes(fromBgc(), u("MEDAVI.txt"), approvals({"777", "555"}), "\r\n");
    }
    // The log file is full, while aFull, once aApproved answers have been logged as approved.
    void logFullOnceApproved(app::TData& data, const bool& aFull, qsizetype aApproved)
    {
        data.LogFileError = [this, &aFull, aApproved] {
            return aFull && allTexts().filter(u("Medgivandet godkänt")).size() >= aApproved
                       ? u("Kan inte skriva filen /arbete/AutoGiro.log.\r\nDisken är full.")
                       : QString();
        };
    }
    // The lines as a file's bytes, each line ended by aEnd.
    QString putBytes(const QString& folder, const QString& name, const QStringList& lines, const QByteArray& aEnd)
    {
        QDir().mkpath(folder);
        testenv::WriteBytes(folder + name, platform::StringToAnsi(lines.join(QString::fromLatin1(aEnd))) + aEnd);
        return folder + name;
    }
    // Bankgirot's approvals of new mandates for these payer numbers, in this order.
    static QStringList approvals(std::initializer_list<const char*> payers)
    {
        QStringList lines = {Stripped(NewAdviceOpening())};
        for (const char* payer : payers)
            lines << Stripped(NewAdvice(QByteArray(payer).rightJustified(16, '0').constData(), "04", "32"));
        lines << Stripped(AdviceEnd(int(payers.size())));
        return lines;
    }
};

// The times each file of a folder is opened while it is watched. Its closes are watched
// too: the kernel merges a notice into the one before it when they are alike.
class OpenCounter {
public:
    explicit OpenCounter(const QString& aFolder)
        : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(FFd, 0);
        EXPECT_GE(inotify_add_watch(FFd, QFile::encodeName(aFolder).constData(), IN_OPEN | IN_CLOSE), 0);
    }
    ~OpenCounter() { ::close(FFd); }
    QHash<QString, int> Opened() const
    {
        QHash<QString, int> out;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = ::read(FFd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0 && (e->mask & IN_OPEN))
                    ++out[QFile::decodeName(e->name)];
                p += sizeof(inotify_event) + e->len;
            }
        return out;
    }

private:
    int FFd;
};

} // namespace

// Mended: with the list of files read gone, a copy in "Behandlade" whose lines end in CR
// alone was not known (its first record was taken to run to the first LF): the file was
// read again, undoing what had been changed since. A copy is known by its records
// whatever line ends either file has.
TEST_F(MandateReadMemory, ACopyInProcessedIsKnownWhateverTheLineEndsOfEither)
{
    add({"1010", "Anna Ek", "BAG", "1010", ""});
    const QStringList lines = approvals({"1010", "1022"});
    const struct {
        const char* what;
        QByteArray copy;   // the line ends of the copy in "Behandlade"
        QByteArray file;   // and of the file read
    } cases[] = {
        {"CR in Behandlade, CR LF read", "\r", "\r\n"},
        {"CR in Behandlade, LF read", "\r", "\n"},
        {"LF in Behandlade, CR read", "\n", "\r"},
        {"CR LF in Behandlade, CR read", "\r\n", "\r"},
    };
    app::TData& data = connectedData();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(readList());
        putBytes(processed(), u("MEDAVI.txt"), lines, c.copy);
        const QString file = putBytes(fromBgc(), u("svar igen.txt"), lines, c.file);
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }),
                  u("Filen \"svar igen.txt\" har redan lästs in (\"MEDAVI.txt\" i mappen \"%1\"; i vilket företag går "
                    "inte att avgöra) och har inte lästs in igen. Ingen kund har uppdaterats, och filen ligger kvar.")
                      .arg(processed().chopped(1)));
        EXPECT_EQ(col("betvillk", "1010"), u("BAG"));
        EXPECT_TRUE(QFileInfo::exists(file));
        QFile::remove(file);
        QDir(processed()).removeRecursively();
    }
}

// Mended: a file read from "Från BGC" had each file of "Från BGC/Behandlade" read twice
// in the search for a copy of it, the file's own folder and "Från BGC" being one.
TEST_F(MandateReadMemory, EachFolderOfTheSearchForACopyIsReadOnce)
{
    add({"1010", "Anna Ek", "BAG-V", "1010", ""});
    app::TData& data = connectedData();
    putBytes(processed(), u("annan.txt"), {Stripped(NewExtract("", "0000000000002020", "8327000012345678"))}, "\r\n");
    const QString file = putBytes(fromBgc(), u("MEDAVI.txt"), approvals({"1010"}), "\r\n");
    const OpenCounter counter(processed());
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 1);
    EXPECT_EQ(col("betvillk", "1010"), u("AG"));
    EXPECT_EQ(counter.Opened().value(u("annan.txt")), 1);
}

// A read stopped with every record written (here the log file failed after the last)
// whose content has been read whole since, from a copy the user let go on: finishing it
// writes nothing, so it is not asked about, and its file goes to "Behandlade".
TEST_F(MandateReadMemory, AStoppedReadWithNothingLeftToWriteIsFinishedWithoutAsking)
{
    const QString file = twoApprovals();
    app::TData& data = connectedData();
    bool full = true;
    logFullOnceApproved(data, full, 2);
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    ASSERT_EQ(col("betvillk", "1001"), u("AG"));
    ASSERT_EQ(col("betvillk", "1003"), u("AG"));
    ASSERT_TRUE(QFileInfo::exists(file + u(".inforing")));
    full = false;

    const QString copy = putBytes(fromBgc(), u("svar 2.txt"), approvals({"777", "555"}), "\r\n");
    env->dialogs->pushMessage(platform::mrYes);
    EXPECT_EQ(data.BearbetaMedgivandesvar(copy), 2);
    env->dialogs->messages.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_TRUE(env->dialogs->messages.empty()) << env->dialogs->messages[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + u(".inforing")));
    EXPECT_EQ(filesIn(processed()), QStringList({u("MEDAVI.txt"), u("svar 2.txt")}));
}

// Mended: an answer written while the log file could not take its rows was named again by
// every read after the one that first named it, when that read stopped too (here the
// company refused the next customer's change).
TEST_F(MandateReadMemory, AnAnswerTheLogLackedIsNamedOnceThoughTheReadNamingItStopsToo)
{
    const QString file = twoApprovals();
    app::TData& data = connectedData();
    bool full = true;
    logFullOnceApproved(data, full, 1);
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    ASSERT_EQ(col("betvillk", "1003"), u("AG"));
    ASSERT_EQ(col("betvillk", "1001"), u("BAG-V"));
    full = false;

    const QString named = u("Medgivandesvaret i filen \"MEDAVI.txt\" för kunden 1003 fördes in när loggfilen inte "
                            "kunde skrivas, och dess rader kan saknas i loggfilen.");
    log.clear();
    inject("AdkUpdate", 1);   // 1001's change refused
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    ASSERT_EQ(col("betvillk", "1001"), u("BAG-V"));
    EXPECT_EQ(texts(app::kLogWarning).count(named), 1) << allTexts().join(u'\n').toStdString();

    log.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_EQ(col("betvillk", "1001"), u("AG"));
    EXPECT_EQ(texts(app::kLogWarning).count(named), 0) << allTexts().join(u'\n').toStdString();
    EXPECT_EQ(filesIn(processed()), QStringList{u("MEDAVI.txt")});
}
