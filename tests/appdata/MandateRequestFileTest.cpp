// "Begär autogiro" on a demo company: the customers waiting for an answer are exactly
// those of the published request files, whatever goes wrong while they are moved, and a
// customer whose numbers Bankgirot cannot use is left out and keeps its terms.
#include "tests/appdata/MandateCompany.h"
#include "tests/engine/MandateLayouts.h"
#include "tests/FileTestUtil.h"

#include "platform/Ansi.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QUuid>


using namespace apptest;
using namespace mandatelayout;

namespace {

const QString kFirst = QStringLiteral("MEDG_240315_1.txt");
const QString kSecond = QStringLiteral("MEDG_240315_2.txt");

QString leftOutMessage(const char* kundnr)
{
    return u("Kunden %1 kunde inte markeras som väntande på svar och togs inte med i någon medgivandefil.")
        .arg(u(kundnr));
}

} // namespace

class MandateRequestFile : public MandateCompany {
protected:
    void SetUp() override
    {
        MandateCompany::SetUp();
        QDir().mkpath(toBgc());
    }
    app::TData& connected(app::TData& data)
    {
        EXPECT_TRUE(data.ConnectToAdmin({}, {}, {}));
        return data;
    }
    QStringList request(const QString& name) { return platform::LoadLinesFromFile(toBgc() + name); }
    QStringList allFiles() const { return QDir(toBgc()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QStringList terms(std::initializer_list<const char*> kundnr)
    {
        QStringList out;
        for (const char* nr : kundnr)
            out << col("betvillk", u(nr));
        return out;
    }
    // Three customers to request, in the order their records take.
    void threeToRequest()
    {
        add({"2001", "Anna Ek", "BAG", "1234", "8327,12345678", "194001011230"});
        add({"2002", "Bo Lind", "BAG", "2002", "8327,22222222", "197505050042"});
        add({"2003", "Cilla Ås", "MAG", "4711", ""});
    }
    static QString anna() { return RequestNew("0000000000001234", "8327000012345678", "194001011230"); }
    static QString bo() { return RequestNew("0000000000002002", "8327000022222222", "197505050042"); }
    static QString cilla() { return RequestCancel("0000000000004711"); }
};

// A customer that cannot be moved to waiting is taken out of the file, which goes out
// with the others; the run fails naming it, and the next run requests it.
TEST_F(MandateRequestFile, ACustomerWhoseMoveFailsIsTakenOutAndRequestedByTheNextRun)
{
    const struct {
        const char* what;
        const char* failing;
        bool gone;   // removed from the company once its record is built, else its update refused
    } cases[] = {
        {"the update refused", "2001", false},
        {"gone from the company", "2002", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM kund"));
        for (const QString& f : allFiles())
            QFile::remove(toBgc() + f);
        threeToRequest();
        app::TData& data = connected(create());
        if (c.gone)
            data.setOnLogMessage([this](QObject*, int icon, bool updateLast, const QString& msg) {
                log.push_back({icon, updateLast, msg});
                if (msg.startsWith(u("\"Cilla Ås\" (2003) inlagd")))
                    exec(QStringLiteral("DELETE FROM kund WHERE kundnr = '2002'"));
            });
        else
            inject("AdkUpdate", 112);
        EXPECT_EQ(adktest::raised([&] { data.SkapaMedgivandefil(); }), leftOutMessage(c.failing));

        QStringList inFile = {RequestOpening(), anna(), bo(), cilla()};
        inFile.removeAt(c.gone ? 2 : 1);
        EXPECT_EQ(allFiles(), QStringList{kFirst});
        EXPECT_EQ(request(kFirst), inFile);
        EXPECT_TRUE(allTexts().contains(
            u("Medgivanden för Autogiro: \"%1\" ligger i mappen \"Till BGC\" och kan nu skickas till banken.").arg(kFirst)));
        EXPECT_EQ(terms({"2001", "2002", "2003"}),
                  c.gone ? QStringList({"BAG-V", "", "MAG-V"}) : QStringList({"BAG", "BAG-V", "MAG-V"}));
        if (c.gone)
            continue;

        EXPECT_EQ(data.SkapaMedgivandefil(), 1);
        EXPECT_EQ(request(kSecond), (QStringList{RequestOpening(), anna()}));
        EXPECT_EQ(terms({"2001"}), QStringList{"BAG-V"});
    }
}

// The disk fills while the customers are moved (a tmpfs of its own for "Till BGC", filled
// once a move has failed), so that the file cannot be saved without that customer's
// record: the run says how many customers are already moved and that the next "Begär
// autogiro" finishes the file.
TEST_F(MandateRequestFile, AFullDiskWhileMovingSaysWhatIsMovedAndWhatFinishesIt)
{
    threeToRequest();
    const QString folder = toBgc();
    const int verdict = testenv::RunInChild([] { return true; }, [&] {
        app::TData& data = connected(create());
        if (!testenv::MountSmallDiskOver(folder))
            return 20;
        data.setOnLogMessage([&](QObject*, int, bool, const QString& msg) {
            if (!msg.startsWith(u("Det gick inte att markera kunden")))
                return;
            testenv::FillDisk(folder);
        });
        inject("AdkUpdate", 112);   // the first move fails: its customer leaves the file
        const QString failure = adktest::raised([&] { data.SkapaMedgivandefil(); });
        const QString expected = u("Disken är full.\r\n2 kunder har redan markerats som väntande på svar. Nästa \"Begär "
                                   "autogiro\" slutför medgivandefilen \"%1\".")
                                     .arg(kFirst);
        if (!failure.endsWith(expected)) {
            std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
            return 12;
        }
        return terms({"2001", "2002", "2003"}) == QStringList({"BAG", "BAG-V", "MAG-V"}) ? 0 : 13;
    });
    if (verdict == 20)
        GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(verdict, 0);
}

// Another program holds the company's database while the customers are moved: those whose
// move waits in vain stay out of the file, the others wait once it lets go, and the next
// run requests the ones left out.
TEST_F(MandateRequestFile, ADatabaseLockedWhileTheMovesRunLeavesItsCustomersOut)
{
    threeToRequest();
    app::TData& data = connected(d());
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", name);
        other.setDatabaseName(company() + "/company.db");
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        bool locked = false;
        data.setOnLogMessage([&](QObject*, int icon, bool updateLast, const QString& msg) {
            log.push_back({icon, updateLast, msg});
            // The lock is taken once the file is built, and let go after the first failure.
            if (msg.startsWith(u("\"Cilla Ås\" (2003) inlagd"))) {
                locked = lock.exec("BEGIN EXCLUSIVE");
                EXPECT_TRUE(locked) << lock.lastError().text().toStdString();
            }
            if (msg.startsWith(u("Det gick inte att markera kunden")) && locked)
                locked = !lock.exec("COMMIT");
        });
        EXPECT_EQ(adktest::raised([&] { data.SkapaMedgivandefil(); }), leftOutMessage("2001"));
        other.close();
    }
    QSqlDatabase::removeDatabase(name);

    EXPECT_EQ(texts(app::kLogError).filter(u("Det gick inte att markera kunden")),
              QStringList{u("Det gick inte att markera kunden \"2001\" som väntande på svar på grund av följande fel:")});
    EXPECT_EQ(request(kFirst), (QStringList{RequestOpening(), bo(), cilla()}));
    EXPECT_EQ(terms({"2001", "2002", "2003"}), QStringList({"BAG", "BAG-V", "MAG-V"}));

    log.clear();
    data.setOnLogMessage([this](QObject*, int icon, bool updateLast, const QString& msg) {
        log.push_back({icon, updateLast, msg});
    });
    EXPECT_EQ(data.SkapaMedgivandefil(), 1);
    EXPECT_EQ(request(kSecond), (QStringList{RequestOpening(), anna()}));
    EXPECT_EQ(terms({"2001"}), QStringList{"BAG-V"});
}

// A request file an interrupted run left unfinished is finished before anything else:
// the customers of its records not yet waiting are moved, a record whose customer cannot
// be moved or no longer asks for it is taken out, and the file is published under the
// name it was given. The selection is made after it: no customer is requested twice.
TEST_F(MandateRequestFile, AnUnfinishedRequestFileIsFinishedFirst)
{
    const struct {
        const char* what;
        bool failFirstMove;   // the first move of the finishing fails
        bool boGaveUp;        // Bo's terms changed to "PAG" after the interruption
        bool newcomer;        // a customer to request besides
        QStringList finished;   // the finished file's records after its opening record
        QStringList second;     // the records of this run's own file
    } cases[] = {
        {"the rest moved", false, false, false, {bo(), cilla()}, {}},
        {"a move fails, the run requests it again", true, false, false, {cilla()}, {bo()}},
        {"a customer no longer asks", false, true, false, {cilla()}, {}},
        {"and a customer of its own", false, false, true,
         {bo(), cilla()},
         {RequestNew("0000000000002004", "8327000044444444", "")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM kund"));
        for (const QString& f : allFiles())
            QFile::remove(toBgc() + f);
        // An interrupted run: its whole file saved, Anna moved before the kill.
        add({"2001", "Anna Ek", "BAG-V", "1234", "8327,12345678", "194001011230"});
        add({"2002", "Bo Lind", c.boGaveUp ? "PAG" : "BAG", "2002", "8327,22222222", "197505050042"});
        add({"2003", "Cilla Ås", "MAG", "4711", ""});
        if (c.newcomer)
            add({"2004", "Dan Berg", "BAG", "2004", "8327,44444444"});
        const QStringList interrupted = {RequestOpening(), anna(), bo(), cilla()};
        platform::SaveLinesToFile(toBgc() + kFirst + ".ofullbordad", interrupted);

        app::TData& data = connected(create());
        if (c.failFirstMove)
            inject("AdkUpdate", 112);
        EXPECT_EQ(adktest::raised([&] { data.SkapaMedgivandefil(); }), QStringLiteral("no exception"));

        QStringList expected = {kFirst};
        if (!c.second.isEmpty())
            expected << kSecond;
        EXPECT_EQ(allFiles(), expected);
        EXPECT_EQ(request(kFirst), QStringList({RequestOpening(), anna()}) + c.finished);
        if (!c.second.isEmpty()) {
            EXPECT_EQ(request(kSecond), QStringList{RequestOpening()} + c.second);
        }
        EXPECT_EQ(terms({"2001", "2002", "2003"}),
                  QStringList({"BAG-V", c.boGaveUp ? "PAG" : "BAG-V", "MAG-V"}));
        if (c.newcomer) {
            EXPECT_EQ(terms({"2004"}), QStringList{"BAG-V"});
        }

        const QString finishedLine = u("Medgivandefilen \"%1\" från en avbruten körning har slutförts med %2 medgivanden "
                                       "och ligger i mappen \"Till BGC\".")
                                         .arg(kFirst)
                                         .arg(c.finished.size() + 1);
        EXPECT_TRUE(texts(app::kLogWarning).contains(finishedLine)) << allTexts().join('\n').toStdString();
        // Before the selection's first line.
        const qsizetype selected = allTexts().indexOf(QRegularExpression(u("^Kund .* behandlas$")));
        if (selected >= 0) {
            EXPECT_LT(allTexts().indexOf(finishedLine), selected);
        }
        if (c.boGaveUp) {
            EXPECT_TRUE(texts(app::kLogWarning)
                            .contains(u("Medgivandet för betalarnummer \"0000000000002002\" togs bort ur \"%1.ofullbordad\": "
                                        "ingen kund med det betalarnumret begär eller väntar på det.")
                                          .arg(kFirst)));
        }
        if (c.second.isEmpty()) {
            EXPECT_TRUE(texts(app::kLogNothingToDo).contains(u("Inga nya eller makulerade medgivanden fanns att behandla.")));
        }
    }
}

// A file whose customers cannot be moved at all is removed: nothing of it waits.
TEST_F(MandateRequestFile, AnUnfinishedFileNoneOfWhoseCustomersMovesIsRemoved)
{
    add({"2003", "Cilla Ås", "MAG", "4711", ""});
    platform::SaveLinesToFile(toBgc() + kFirst + ".ofullbordad", {RequestOpening(), cilla()});
    app::TData& data = connected(d());
    inject("AdkUpdate", 112);
    // Cilla is requested again by the same run, in a file of its own that may take the
    // name never published.
    EXPECT_EQ(data.SkapaMedgivandefil(), 1);
    EXPECT_EQ(allFiles(), QStringList{kFirst});
    EXPECT_EQ(request(kFirst), (QStringList{RequestOpening(), cilla()}));
    EXPECT_TRUE(texts(app::kLogWarning)
                    .contains(u("Medgivandefilen \"%1\" från en avbruten körning togs bort: ingen av dess kunder kunde "
                                "markeras som väntande på svar.")
                                  .arg(kFirst)));
    EXPECT_EQ(terms({"2003"}), QStringList{"MAG-V"});
}

// Each road finishes its own files only; what is not a request file stops "Begär autogiro"
// before any customer changes.
TEST_F(MandateRequestFile, UnfinishedFilesOfTheOtherRoadAndStrangersAreLeftAlone)
{
    threeToRequest();
    const QByteArray junk("04 inte en medgivandepost\r\n");
    const QString paymentOrder = toBgc() + "BET_240314_1.txt.ofullbordad";
    testenv::WriteBytes(paymentOrder, junk);
    app::TData& data = connected(d());
    EXPECT_EQ(data.SkapaMedgivandefil(), 3);
    EXPECT_EQ(testenv::ReadBytes(paymentOrder), junk);
    EXPECT_EQ(request(kFirst), (QStringList{RequestOpening(), anna(), bo(), cilla()}));

    QFile::remove(paymentOrder);
    exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG'"));
    const QString stranger = toBgc() + "MEDG_240314_3.txt.ofullbordad";
    testenv::WriteBytes(stranger, junk);
    EXPECT_EQ(adktest::raised([&] { data.SkapaMedgivandefil(); }),
              u("Filen \"MEDG_240314_3.txt.ofullbordad\" i mappen \"Till BGC\" är ingen medgivandefil som kan "
                "slutföras. Kontrollera den och ta bort den innan du begär medgivanden igen."));
    EXPECT_EQ(testenv::ReadBytes(stranger), junk);
    EXPECT_EQ(terms({"2001", "2002", "2003"}), QStringList({"BAG", "BAG", "BAG"}));
    EXPECT_EQ(allFiles(), (QStringList{"MEDG_240314_3.txt.ofullbordad", kFirst}));

    // "Fakturera" passes it by.
    EXPECT_EQ(adktest::raised([&] { data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()); }),
              QStringLiteral("no exception"));
    EXPECT_EQ(testenv::ReadBytes(stranger), junk);
}

// Only numbers Bankgirot can use go out; a customer left out for its numbers keeps its
// terms and the run succeeds with the others.
TEST_F(MandateRequestFile, CustomersWithNumbersBankgirotCannotUseKeepTheirTerms)
{
    const struct {
        Kund kund;
        QString record;   // empty: left out
    } cases[] = {
        {{"2001", "Anna Ek", "BAG", "1234", "8327,12345678", "194001011230"}, anna()},
        {{"2002", "Hyphens Only", "BAG", "----", "8327,1", "194001011230"}, {}},
        {{"2003", "Seventeen Digits", "BAG", "12345678901234567", "8327,1", "194001011230"}, {}},
        {{"2004", "Wrong Check Digit", "BAG", "2004", "8327,1", "194001011231"}, {}},
        {{"2005", "Hyphens Cancelled", "MAG", "--", ""}, {}},
        {{"2006", "Cilla Ås", "MAG", "4711", ""}, cilla()},
    };
    QStringList expected = {RequestOpening()};
    for (const auto& c : cases) {
        add(c.kund);
        if (!c.record.isEmpty())
            expected << c.record;
    }
    app::TData& data = connected(d());
    EXPECT_EQ(adktest::raised([&] { data.SkapaMedgivandefil(); }), QStringLiteral("no exception"));
    EXPECT_EQ(request(kFirst), expected);
    for (const auto& c : cases)
        EXPECT_EQ(col("betvillk", u(c.kund.kundnr)),
                  c.record.isEmpty() ? u(c.kund.betvillk) : u(c.kund.betvillk) + QStringLiteral("-V"))
            << c.kund.kundnr;
}
