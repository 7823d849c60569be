// What "Läs in medgivandesvar" remembers of the files it read, at its edges: a copy in
// "Behandlade" known whatever its line ends and encoding, each folder of the search read
// once and each file there only as far as it has to be, a read stopped with nothing left
// to write, and the answers a failing log lacked named once.
#include "tests/appdata/MandateCompany.h"
#include "tests/FileTestUtil.h"
#include "tests/engine/MandateLayouts.h"
#include "tests/engine/ReportFiles.h"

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

// The bytes this process has read from files so far.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    EXPECT_TRUE(io.open(QIODevice::ReadOnly));
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    ADD_FAILURE() << "no rchar";
    return 0;
}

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

// Mended: a file in "Behandlade" whose first line held a byte beyond ASCII (a byte-order
// mark, Bankgirot's "MAKULERING/ÄNDRING" opening record) was read whole in the search for
// a copy: reports of a megabyte each made every read of an answer file read them all. A
// file whose head shows another first record, in each encoding its bytes may have, is
// read no further.
TEST_F(MandateReadMemory, TheSearchForACopyReadsNoFurtherThanTheHeadOfAFileBeginningOtherwise)
{
    add({"1010", "Anna Ek", "BAG-V", "1010", ""});
    QStringList debits, cancellations;
    for (int i = 0; i < 20000; ++i) {
        debits << reportfiles::Debit("0000000000001010", "000000012500", QByteArray::number(100000 + i).constData(), "0");
        cancellations << Stripped(AmendmentCancelAll(QByteArray::number(1000000 + i).rightJustified(16, '0').constData()));
    }
    const QString report = platform::JoinLines(reportfiles::New(debits));
    const QString amendments = platform::JoinLines(QStringList{Stripped(AmendmentOpening())} + cancellations);
    const struct {
        const char* name;
        QByteArray bytes;
    } others[] = {
        {"BET utf-8.txt", platform::EncodeText(report, platform::TextEncoding::Utf8)},
        {"BET utf-16.txt", platform::EncodeText(report, platform::TextEncoding::Utf16LE)},
        {"MAKULERING.txt", platform::EncodeText(amendments)},
        {"MAKULERING utf-8 utan BOM.txt", amendments.toUtf8()},
    };
    QDir().mkpath(processed());
    for (const auto& o : others) {
        testenv::WriteBytes(processed() + u(o.name), o.bytes);
        ASSERT_GT(o.bytes.size(), 500'000);
    }
    app::TData& data = connectedData();
    const QString file = putBytes(fromBgc(), u("MEDAVI.txt"), approvals({"1010"}), "\r\n");
    const qint64 before = bytesRead();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 1);
    const qint64 read = bytesRead() - before;
    EXPECT_EQ(col("betvillk", "1010"), u("AG"));
    // The heads and the company's pages: less than any one of the files.
    EXPECT_LT(read, 256 * 1024) << read << " bytes read";
}

// A copy in "Behandlade" is known whatever encoding it or the file read is saved in (an
// editor's save as UTF-8 with or without a mark, or as UTF-16), the head of either taken
// as the whole file decodes: a mark before bytes that are not valid after it is
// Windows-1252 text.
TEST_F(MandateReadMemory, ACopyInProcessedIsKnownWhateverTheEncodingOfEither)
{
    add({"1010", "Anna Ek", "BAG", "1010", ""});
    // Longer than the head the search reads first.
    QStringList lines = {Stripped(NewAdviceOpening())};
    for (int payer = 1010; payer < 1070; ++payer)
        lines << Stripped(NewAdvice(QByteArray::number(payer).rightJustified(16, '0').constData(), "04", "32"));
    lines << Stripped(AdviceEnd(int(lines.size() - 1)));
    const QString text = platform::JoinLines(lines);
    ASSERT_GT(text.size(), 4096);
    const QByteArray markedAnsi = "\xEF\xBB\xBF" + platform::StringToAnsi(text + u("Å\r\n"));
    using platform::TextEncoding;
    const struct {
        const char* what;
        QByteArray copy;   // in "Behandlade"
        QByteArray file;   // read
    } cases[] = {
        {"UTF-8 with a mark in Behandlade", platform::EncodeText(text, TextEncoding::Utf8), platform::EncodeText(text)},
        {"UTF-16 LE in Behandlade", platform::EncodeText(text, TextEncoding::Utf16LE), platform::EncodeText(text)},
        {"UTF-16 BE in Behandlade", platform::EncodeText(text, TextEncoding::Utf16BE), platform::EncodeText(text)},
        {"UTF-8 with a mark read", platform::EncodeText(text), platform::EncodeText(text, TextEncoding::Utf8)},
        {"blank lines before a mark's first record", platform::EncodeText(u("\r\n  \r\n") + text, TextEncoding::Utf8),
         platform::EncodeText(text)},
        {"a mark before Windows-1252 bytes, both", markedAnsi, markedAnsi},
    };
    app::TData& data = connectedData();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(readList());
        QDir().mkpath(processed());
        testenv::WriteBytes(processed() + u("MEDAVI.txt"), c.copy);
        const QString file = fromBgc() + u("svar igen.txt");
        testenv::WriteBytes(file, c.file);
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }),
                  u("Filen \"svar igen.txt\" har redan lästs in (\"MEDAVI.txt\" i mappen \"%1\"; i vilket företag går "
                    "inte att avgöra) och har inte lästs in igen. Ingen kund har uppdaterats, och filen ligger kvar.")
                      .arg(processed().chopped(1)));
        EXPECT_EQ(col("betvillk", "1010"), u("BAG"));
        QFile::remove(file);
        QDir(processed()).removeRecursively();
    }
}

// A read stopped with every record written whose file is still in "Från BGC" (here the log
// file failed after the last) is a stopped read, not one read whole, whatever the list of
// files read says or whether it is there: a copy is told to read that file instead, which
// finishes that read without writing anything again.
TEST_F(MandateReadMemory, ACopyOfAFileWhoseStoppedReadWroteEveryRecordIsToldToReadThatFile)
{
    const QString file = twoApprovals();
    app::TData& data = connectedData();
    bool full = true;
    logFullOnceApproved(data, full, 2);
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    ASSERT_EQ(col("betvillk", "1001"), u("AG"));
    ASSERT_TRUE(QFileInfo::exists(file + u(".inforing")));
    full = false;

    const QString other = path(u("Svar")) + QLatin1Char('/');
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "the list gone");
        if (!listed) {
            ASSERT_TRUE(QFile::remove(readList()));
        }
        const QString copy = putBytes(other, u("svar 2.txt"), approvals({"777", "555"}), "\n");
        env->dialogs->messages.clear();
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(copy); }),
                  u("Filen \"svar 2.txt\" har samma innehåll som \"%1\", vars inläsning avbröts, och har inte lästs "
                    "in. Läs in den filen så slutförs den inläsningen. Ingen kund har uppdaterats, och filen ligger "
                    "kvar.")
                      .arg(file));
        EXPECT_EQ(env->dialogs->messages.size(), 1u);
        for (const platform::MessageRequest& m : env->dialogs->messages)
            EXPECT_TRUE(m.text.contains(u("vars inläsning avbröts med 2 av dess 2 poster införda"))) << m.text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(copy));
    }
    env->dialogs->messages.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_TRUE(env->dialogs->messages.empty());
    EXPECT_FALSE(QFileInfo::exists(file + u(".inforing")));
}

// A read stopped with records unwritten whose file the user then removed keeps its journal:
// the next read in the folder, of another file, neither removes it nor says the file was
// read whole.
TEST_F(MandateReadMemory, AStoppedReadWithRecordsUnwrittenKeepsItsJournalWhenItsFileIsRemoved)
{
    const QString file = twoApprovals();
    add({"1005", "Bo Lind", "BAG-V", "888", ""});
    app::TData& data = connectedData();
    bool full = true;
    logFullOnceApproved(data, full, 1);
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    ASSERT_EQ(col("betvillk", "1001"), u("BAG-V"));
    full = false;
    ASSERT_TRUE(QFile::remove(file));

    log.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(putBytes(fromBgc(), u("MEDAVI 2.txt"), approvals({"888"}), "\r\n")), 1);
    EXPECT_EQ(col("betvillk", "1005"), u("AG"));
    EXPECT_TRUE(QFileInfo::exists(file + u(".inforing")));
    EXPECT_TRUE(allTexts().filter(u("MEDAVI.txt.inforing")).isEmpty()) << allTexts().join(u'\n').toStdString();
}
