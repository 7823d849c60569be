// The mandate processes of the data module on a demo company: the request file and the
// customers it moves to waiting, Bankgirot's answers and the file's road to "Behandlade",
// internet-bank and XML e-mandates matched, refused and created.
#include "tests/appdata/MandateCompany.h"
#include "tests/FileTestUtil.h"
#include "tests/engine/MandateLayouts.h"

#include "app/data/AnswerJournal.h"
#include "app/data/CompanyIdentity.h"
#include "app/data/FileJournal.h"
#include "engine/BGCAdkBankGiro.h"
#include "platform/Ansi.h"
#include "platform/SaveFile.h"

#include <QDomElement>
#include <QElapsedTimer>
#include <QFileInfo>

using namespace apptest;
using namespace mandatelayout;

class MandateProcesses : public MandateCompany {
protected:
    QString xmlFolder() const { return filesRoot() + u("Hämtade medgivanden/"); }
    QString put(const QString& folder, const QString& name, const QStringList& lines)
    {
        QDir().mkpath(folder);
        platform::SaveLinesToFile(folder + name, lines);
        return folder + name;
    }
    // The lines as a file's bytes, each line ended by aEnd, the last one too unless not aLast.
    QString putBytes(const QString& folder, const QString& name, const QStringList& lines, const QByteArray& aEnd,
                     bool aLast = true)
    {
        QDir().mkpath(folder);
        QByteArray bytes = platform::StringToAnsi(lines.join(QString::fromLatin1(aEnd)));
        if (aLast)
            bytes += aEnd;
        testenv::WriteBytes(folder + name, bytes);
        return folder + name;
    }
    QString readList() const { return filesRoot() + u("Inlästa medgivandefiler.txt"); }
    // "MEDAVI.txt" in "Från BGC": Bankgirot's approvals of new mandates for these payer
    // numbers, in this order.
    QString approvals(std::initializer_list<const char*> payers)
    {
        QStringList lines = {Stripped(NewAdviceOpening())};
        for (const char* payer : payers)
            lines << Stripped(NewAdvice(QByteArray(payer).rightJustified(16, '0').constData(), "04", "32"));
        lines << Stripped(AdviceEnd(int(payers.size())));
        return put(fromBgc(), QStringLiteral("MEDAVI.txt"), lines);
    }
};

TEST_F(MandateProcesses, RequestFileHoldsTheBuiltCustomersAndOnlyTheyWait)
{
    add({"2001", "Anna Ek", "BAG", "1234", "8327,12345678", "194001011230"});
    add({"2002", "Bo Lind", "BAG", "", "8327,1"});          // no payer number: refused
    add({"2003", "Cilla Ås", "MAG", "4711", ""});
    add({"2004", "Dan Berg", "BAG", "5678", "8327,12345678901234567", "194001011230"});   // does not fit: refused
    app::TData& data = connectedData();
    EXPECT_EQ(data.SkapaMedgivandefil(), 4);

    ASSERT_EQ(filesIn(toBgc()), QStringList{QStringLiteral("MEDG_240315_1.txt")});
    EXPECT_EQ(platform::LoadLinesFromFile(toBgc() + QStringLiteral("MEDG_240315_1.txt")),
              (QStringList{RequestOpening(), RequestNew("0000000000001234", "8327000012345678", "194001011230"),
                           RequestCancel("0000000000004711")}));
    EXPECT_EQ(col("betvillk", "2001"), QStringLiteral("BAG-V"));
    EXPECT_EQ(col("betvillk", "2002"), QStringLiteral("BAG")) << "a refused customer waits for nothing";
    EXPECT_EQ(col("betvillk", "2003"), QStringLiteral("MAG-V"));
    EXPECT_EQ(col("betvillk", "2004"), QStringLiteral("BAG"));
    EXPECT_EQ(texts(app::kLogError).filter(u("Kontonumret \"8327,12345678901234567\" från fältet")).size(), 1);
}

TEST_F(MandateProcesses, NothingToRequest)
{
    add({"2001", "Anna Ek", "AG", "1234", ""});
    app::TData& data = connectedData();
    EXPECT_EQ(data.SkapaMedgivandefil(), 0);
    EXPECT_TRUE(filesIn(toBgc()).isEmpty());
    EXPECT_TRUE(texts(app::kLogNothingToDo).contains(u("Inga nya eller makulerade medgivanden fanns att behandla.")));
}

TEST_F(MandateProcesses, AnswersAreWrittenAndTheFileMovedUnderItsOwnName)
{
    add({"3001", "Anna Ek", "BAG-V", "1234", ""});
    add({"3002", "Bo Lind", "MAG-V", "4711", ""});
    const QStringList answers = {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"),
                                 NewAdvice("0000000000004711", "03", "33"), AdviceEnd(2)};
    const QString file = put(fromBgc(), QStringLiteral("MEDAVI.txt"), answers);
    app::TData& data = connectedData();
    EXPECT_TRUE(data.CheckFileContents(file, bgc::agcMedgivandesvar, true));
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_EQ(col("betvillk", "3001"), QStringLiteral("AG"));
    EXPECT_EQ(col("betvillk", "3002"), QStringLiteral("30")) << "the company's default terms";
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(processed() + QStringLiteral("MEDAVI.txt")));

    // The same name again, read again when the user says so: the time stamp makes room.
    put(fromBgc(), QStringLiteral("MEDAVI.txt"), answers);
    env->dialogs->pushMessage(platform::mrYes);
    data.BearbetaMedgivandesvar(file);
    EXPECT_TRUE(QFileInfo::exists(processed() + QStringLiteral("MEDAVI 20240315_100000.txt")));

    // Once more in the same second: the stamped name is taken too, and the file goes under
    // the next number instead of failing the read after its answers were written.
    put(fromBgc(), QStringLiteral("MEDAVI.txt"), answers);
    env->dialogs->pushMessage(platform::mrYes);
    data.BearbetaMedgivandesvar(file);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(processed() + QStringLiteral("MEDAVI 20240315_100000 (2).txt")));
    EXPECT_TRUE(QFileInfo::exists(processed() + QStringLiteral("MEDAVI 20240315_100000.txt")));
}

// Mended: an answer the accounting program refused was lost, its file moved to
// "Behandlade" as fully read. Here another connection holds the company database's write
// lock: the file stays in "Från BGC", the run fails naming the customers, and the file
// read again (as Bankgirot writes it: stripped lines, zeros for the dates that do not
// apply) writes its answers again, changing nothing more the next time.
TEST_F(MandateProcesses, AnAnswerFileWhoseCustomersCannotBeChangedStaysToBeReadAgain)
{
    add({"3001", "Anna Ek", "BAG-V", "1234", ""});
    add({"3002", "Bo Lind", "MAG-V", "4711", ""});
    const QStringList answers = {Stripped(OldAdviceOpening()),
                                 Stripped(OldAdvice("0000000000001234", "04", "32", "", "", kDate, "000000")),
                                 Stripped(OldAdvice("0000000000004711", "03", "33", "", "", kDate, "000000")),
                                 Stripped(AdviceEnd(2))};
    const QString file = put(fromBgc(), QStringLiteral("MEDAVI.txt"), answers);
    app::TData& data = connectedData();
    ASSERT_TRUE(data.CheckFileContents(file, bgc::agcMedgivandesvar, true));
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    const QString says = adktest::raised([&] { data.BearbetaMedgivandesvar(file); });
    exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(says, u("ConvertFile(): Fel uppstod: Kunderna 3001 och 3002 kunde inte uppdateras med sina "
                      "medgivandesvar. Läs in filen igen när felet är åtgärdat."));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(filesIn(processed()).isEmpty());
    EXPECT_EQ(col("betvillk", "3001"), QStringLiteral("BAG-V"));
    EXPECT_EQ(col("betvillk", "3002"), QStringLiteral("MAG-V"));

    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_EQ(col("betvillk", "3001"), QStringLiteral("AG"));
    EXPECT_EQ(col("betvillk", "3002"), QStringLiteral("30"));
    EXPECT_EQ(filesIn(processed()), QStringList{QStringLiteral("MEDAVI.txt")});
    // The same answers once more, read again when the user says so: they set the states
    // they set before.
    put(fromBgc(), QStringLiteral("MEDAVI.txt"), answers);
    env->dialogs->pushMessage(platform::mrYes);
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_EQ(col("betvillk", "3001"), QStringLiteral("AG"));
    EXPECT_EQ(col("betvillk", "3002"), QStringLiteral("30"));
}

// Mended: under the same lock every refused change waited the database's busy time and
// the read went on, so a long file took hours before it failed. The read stops after
// three refusals in a row, names the customers refused and those not tried, and leaves
// the file; read once the lock is gone, it writes every answer.
TEST_F(MandateProcesses, ALockedCompanyStopsTheReadAfterThreeRefusals)
{
    QStringList answers = {Stripped(NewAdviceOpening())};
    QStringList customers;
    for (int i = 1; i <= 6; ++i) {
        const QByteArray nr = QByteArray::number(3000 + i);
        add({nr.constData(), "Kund", "BAG-V", nr.constData(), ""});
        answers << Stripped(NewAdvice(nr.rightJustified(16, '0').constData(), "04", "32"));
        customers << QString::fromLatin1(nr);
    }
    answers << Stripped(AdviceEnd(6));
    const QString file = put(fromBgc(), QStringLiteral("MEDAVI.txt"), answers);
    app::TData& data = connectedData();
    ASSERT_TRUE(data.CheckFileContents(file, bgc::agcMedgivandesvar, true));
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    const QString says = adktest::raised([&] { data.BearbetaMedgivandesvar(file); });
    exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(says, u("ConvertFile(): Fel uppstod: Kunderna 3001, 3002 och 3003 kunde inte uppdateras med sina "
                      "medgivandesvar. Läs in filen igen när felet är åtgärdat."));
    EXPECT_EQ(texts(app::kLogError).filter(u("Det gick inte att uppdatera betalningsvillkor")).size(), 3)
        << allTexts().join(u'\n').toStdString();
    EXPECT_TRUE(texts(app::kLogError)
                    .contains(u("Visma Administration tog inte emot ändringar av 3 kunder i följd. Filens övriga poster "
                                "har inte prövats: kunderna 3004, 3005 och 3006 har inte uppdaterats.")))
        << allTexts().join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(filesIn(processed()).isEmpty());
    for (const QString& nr : customers)
        EXPECT_EQ(col("betvillk", nr), QStringLiteral("BAG-V")) << nr.toStdString();

    log.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 6);
    EXPECT_TRUE(data.LastAnswerFileComplete());
    for (const QString& nr : customers)
        EXPECT_EQ(col("betvillk", nr), QStringLiteral("AG")) << nr.toStdString();
    EXPECT_EQ(filesIn(processed()), QStringList{QStringLiteral("MEDAVI.txt")});
    EXPECT_TRUE(texts(app::kLogError).isEmpty()) << texts(app::kLogError).join(u'\n').toStdString();
}

// Mended: answers that found no customer, or several customers none (or more than one)
// of them waiting, were logged but the run ended as done. The file still goes to
// "Behandlade" (an answer sets a state, and the log names each record), and the last line
// counts what was written and what found no single customer, as a warning.
TEST_F(MandateProcesses, AnswersNoSingleCustomerTookAreCountedAndTheReadIsIncomplete)
{
    add({"3001", "Anna Ek", "BAG-V", "1234", ""});
    add({"3002", "Bo Lind", "AG", "4711", ""});
    add({"3003", "Cilla Ås", "AG", "47-11", ""});
    const QString file =
        put(fromBgc(), QStringLiteral("MEDAVI.txt"),
            {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000001234", "04", "32")),
             Stripped(NewAdvice("0000000000009999", "04", "32")), Stripped(NewAdvice("0000000000004711", "03", "33")),
             Stripped(AdviceEnd(3))});
    app::TData& data = connectedData();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 3);
    EXPECT_FALSE(data.LastAnswerFileComplete());
    EXPECT_EQ(col("betvillk", "3001"), QStringLiteral("AG"));
    EXPECT_EQ(col("betvillk", "3002"), QStringLiteral("AG"));
    EXPECT_EQ(filesIn(processed()), QStringList{QStringLiteral("MEDAVI.txt")});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().icon, app::kLogWarning);
    EXPECT_EQ(log.back().text, u("Filen \"MEDAVI.txt\" har lästs in i Mirelkovand AutoGiro, men inte alla poster i "
                                 "den har förts in på en kund. Införda poster: 1. Poster utan kund: 1. Poster med flera "
                                 "möjliga kunder: 1."));
    EXPECT_TRUE(texts(app::kLogError).contains(u("Kunde inte hitta någon kund med betalarnummer \"9999\".")));

    // Every answer taken: the read is whole again.
    put(fromBgc(), QStringLiteral("MEDAVI.txt"),
        {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"), AdviceEnd(1)});
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 1);
    EXPECT_TRUE(data.LastAnswerFileComplete());
}

TEST_F(MandateProcesses, ACutAnswerFileStaysWhereItIsAndChangesNothing)
{
    add({"3001", "Anna Ek", "BAG-V", "1234", ""});
    const QString file =
        put(fromBgc(), QStringLiteral("MEDAVI.txt"), {OldAdviceOpening(), OldAdvice("0000000000001234", "04", "32")});
    app::TData& data = connectedData();
    EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }),
              u("ConvertFile(): Fel uppstod: Medgivandesvarfilen saknar slutpost och är troligen inte komplett. Ingen "
                "kund har uppdaterats."));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(col("betvillk", "3001"), QStringLiteral("BAG-V"));
}

TEST_F(MandateProcesses, OurOwnRequestFileIsNoAnswerFile)
{
    const QString file = put(fromBgc(), QStringLiteral("MEDG.txt"),
                             {RequestOpening(), RequestCancel("0000000000004711")});
    app::TData& data = d();
    EXPECT_FALSE(data.CheckFileContents(file, bgc::agcMedgivandesvar, false));
    EXPECT_EQ(adktest::raised([&] { data.CheckFileContents(file, bgc::agcMedgivandesvar, true); }),
              u("Filen som valts \"") + file + u("\" innehåller \"AutoGiro\" medan programmet förväntade sig "
                                                  "\"Medgivandesvar\""));
}

namespace {

// A web-page mandate as Bankgirot's service delivers it.
QString webMandate(const char* payer, const char* persnr, const char* name, const char* kontonr)
{
    return u("<MedgivandeViaHemsida>"
             "<Betalarnummer_x002F_Kundnummer>%1</Betalarnummer_x002F_Kundnummer>"
             "<Kontoinnehavarens_x0020_personnr>%2</Kontoinnehavarens_x0020_personnr>"
             "<Betalares_x0020_Namn>%3</Betalares_x0020_Namn>"
             "<Betalares_x0020_Adress_1>Storgatan 1</Betalares_x0020_Adress_1>"
             "<Betalares_x0020_Postnr>11122</Betalares_x0020_Postnr>"
             "<Betalares_x0020_Postort>Malmö</Betalares_x0020_Postort>"
             "<Clearingnr>8327</Clearingnr>"
             "<Kontonr>%4</Kontonr>"
             "<Information>Ring först</Information>"
             "</MedgivandeViaHemsida>")
        .arg(u(payer), u(persnr), u(name), u(kontonr));
}

} // namespace

TEST_F(MandateProcesses, XmlMandatesMatchedRefusedAndCreated)
{
    add({"4001", "Anna Ek", "PAG", "1234", "1111,1", "194001011230"});
    add({"4002", "Bo Lind", "PAG", "", "", "750505-0042"});   // matched on the personal number
    add({"4003", "Tom Tom", "PAG", "", ""});   // an empty payer number matches nothing
    const QString xml = u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement>") +
                        webMandate("1234", "4001011230", "Anna Ek", "0012345") +
                        webMandate("", "197505050042", "Bo Lind", "222")
                            .replace(u("Betalares_x0020_Namn"), u("Betalares_x0020_namn")) +   // as web forms write it
                        webMandate("9999", "8112189876", "Åsa Öberg", "333") +
                        webMandate("", "", "Nobody", "444") + u("</DocumentElement>");
    const QString file = put(xmlFolder(), QStringLiteral("webb.xml"), {});
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
    }
    app::TData& data = connectedData();
    QStringList seen;
    data.setCompareXmlMandate([&](const QDomElement& m) {
        app::TData& dd = *this->data;
        dd.LoadXmlMedgivande(m);
        platform::TClientDataSet& row = *dd.XmlMedgivandenCD();
        const QString name = row.FieldByName(QStringLiteral("NamnAdress1"))->AsString();
        seen << name + QLatin1Char('/') + row.FieldByName(QStringLiteral("Kundnr"))->AsString();
        return name != QLatin1String("Bo Lind");   // the user refuses Bo's mandate
    });
    data.ImporteraXmlMedgivanden({file}, false);

    EXPECT_EQ(seen, (QStringList{u("Anna Ek/4001"), u("Bo Lind/4002"), u("Åsa Öberg/"), u("Nobody/")}));
    EXPECT_EQ(col("betvillk", "4001"), QStringLiteral("BAG"));
    EXPECT_EQ(col("anm1", "4001"), QStringLiteral("8327,0012345")) << "the account number as the payer wrote it";
    EXPECT_EQ(col("postadr", "4001"), QStringLiteral("Storgatan 1"));
    EXPECT_EQ(col("anm2", "4001"), QStringLiteral("1234")) << "kept: locked for a matched customer";
    EXPECT_EQ(col("betvillk", "4002"), QStringLiteral("PAG")) << "refused";
    EXPECT_EQ(col("betvillk", "4003"), QStringLiteral("PAG"));
    const QString created = value(u("SELECT kundnr FROM kund WHERE namn = 'Åsa Öberg'")).toString();
    ASSERT_FALSE(created.isEmpty());
    EXPECT_EQ(col("anm2", created.toUtf8().constData()), QStringLiteral("9999"));
    EXPECT_EQ(col("ort", created.toUtf8().constData()), u("Malmö"));
    EXPECT_EQ(col("orgnr", created.toUtf8().constData()), QStringLiteral("811218-9876"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(xmlFolder() + QStringLiteral("Behandlade/webb.xml")));
    // Mended: the heading counted the files, and a refused mandate left no trace.
    EXPECT_TRUE(texts(app::kLogHeading).contains(u("Läser in 4 medgivanden i Xml-format.")));
    EXPECT_EQ(texts(app::kLogInfo).filter(u("avvisades")).join('\n').toStdString(),
              "Medgivandet från \"Bo Lind\" (person-/organisationsnr \"7505050042\") avvisades och lästes inte in.");
}

// Mended: a document that could not be read stopped the import after the files before it
// had been imported and moved; and among several chosen files, the refusal named neither
// the damaged one nor those it left unread.
TEST_F(MandateProcesses, XmlMandatesOfSeveralFilesAreCountedAndABrokenOneStopsBeforeAnyIsImported)
{
    add({"4001", "Anna Ek", "PAG", "1234", "1111,1", "194001011230"});
    const auto write = [&](const char* name, const QString& text) {
        const QString file = put(xmlFolder(), QString::fromLatin1(name), {});
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return file;
    };
    const QString head = u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement>");
    const QString one = write("ett.xml", head + webMandate("1234", "4001011230", "Anna Ek", "12345") + u("</DocumentElement>"));
    const QString two = write("tva.xml", head + webMandate("", "197505050042", "Bo Lind", "222") +
                                             webMandate("", "8112189876", "Åsa Öberg", "333") + u("</DocumentElement>"));
    const QString broken = write("trasig.xml", head + u("<MedgivandeViaHemsida>"));
    app::TData& data = connectedData();
    int shown = 0;
    data.setCompareXmlMandate([&](const QDomElement&) {
        ++shown;
        return false;
    });

    // The damaged one is named, and so are the files after it, which are not read.
    const struct {
        QStringList chosen;
        const char* ending;
    } broke[] = {
        {{one, broken}, "Inga medgivanden har lästs in från de valda filerna."},
        {{broken, one, two},
         "Inga medgivanden har lästs in från de valda filerna, och filerna \"ett.xml\" och \"tva.xml\" har inte lästs."},
        {{broken, two}, "Inga medgivanden har lästs in från de valda filerna, och filen \"tva.xml\" har inte lästs."},
    };
    for (const auto& c : broke) {
        SCOPED_TRACE(c.chosen.size());
        const QString says = adktest::raised([&] { data.ImporteraXmlMedgivanden(c.chosen, false); });
        EXPECT_TRUE(says.startsWith(u("Filen \"trasig.xml\" kunde inte läsas in: Xml-dokumentet kunde inte läsas (rad ")))
            << says.toStdString();
        EXPECT_TRUE(says.endsWith(u("\r\n") + u(c.ending))) << says.toStdString();
    }
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(QFileInfo::exists(one)) << "nothing imported, nothing moved";
    EXPECT_TRUE(QFileInfo::exists(two));

    data.ImporteraXmlMedgivanden({one, two}, false);
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(texts(app::kLogHeading).contains(u("Läser in 3 medgivanden i Xml-format.")));
    EXPECT_EQ(texts(app::kLogInfo).filter(u("avvisades")).size(), 3);
    EXPECT_EQ(filesIn(xmlFolder() + QStringLiteral("Behandlade")), (QStringList{u("ett.xml"), u("tva.xml")}));
}

TEST_F(MandateProcesses, InternetBankMandatesBecomeCustomersThroughTheirXmlFile)
{
    add({"4001", "Anna Ek", "PAG", "1234", ""});
    const QString file = put(fromBgc(), QStringLiteral("EMEDGIV.txt"),
                             {InetOpening(), InetMandate("0000000000001234", "8327000012345678", "194001011230"),
                              InetName("Anna Ek", ""), InetMandate("0000000000005678", "3300000000001955", ""),
                              InetName("Åsa Öberg", ""), InetPostal("21212", "Malmö"), InetEnd(5)});
    app::TData& data = connectedData();
    EXPECT_TRUE(data.CheckFileContents(file, bgc::agcMedgivandeViaInetbank, true));
    data.setCompareXmlMandate([&](const QDomElement& m) {
        this->data->LoadXmlMedgivande(m);
        return true;
    });
    data.LasInMedgivandeViaInternetbank(file, true);
    EXPECT_EQ(col("betvillk", "4001"), QStringLiteral("AG")) << "approved on Bankgirot's service";
    EXPECT_EQ(col("anm1", "4001"), QStringLiteral("8327,12345678"));
    const QString created = value(u("SELECT kundnr FROM kund WHERE namn = 'Åsa Öberg'")).toString();
    ASSERT_FALSE(created.isEmpty());
    EXPECT_EQ(col("ort", created.toUtf8().constData()), u("Malmö"));
    EXPECT_TRUE(QFileInfo::exists(processed() + QStringLiteral("EMEDGIV.txt")));
    EXPECT_EQ(filesIn(xmlFolder() + QStringLiteral("Behandlade")), QStringList{QStringLiteral("MEDGINETB_240315_1.xml")});
}

// A file nested deeper than any mandate document, or with more attributes on one element
// than any mandate carries, is refused before it is parsed into a tree, at once however
// deep it goes; it stays where it is and no question is asked. One as deep as a mandate
// document may nest is read.
TEST_F(MandateProcesses, XmlMandateFilesNestedTooDeeplyAreRefusedBeforeParsing)
{
    app::TData& data = connectedData();
    int asked = 0;
    data.setCompareXmlMandate([&](const QDomElement&) {
        ++asked;
        return false;
    });
    const auto nested = [](int levels) {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DocumentElement><MedgivandeViaHemsida>";
        for (int i = 0; i < levels - 2; ++i)
            xml += "<a>";
        for (int i = 0; i < levels - 2; ++i)
            xml += "</a>";
        return xml + "</MedgivandeViaHemsida></DocumentElement>";
    };
    const QString file = xmlFolder() + QStringLiteral("djup.xml");
    QDir().mkpath(xmlFolder());
    for (const int levels : {33, 200000}) {
        SCOPED_TRACE(levels);
        platform::SaveBytesToFile(file, nested(levels));
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(adktest::raised([&] { data.ImporteraXmlMedgivanden({file}, false); }),
                  u("Xml-dokumentet har element i fler än 32 nivåer (rad 2) och kan inte vara ett dokument med "
                    "medgivanden."));
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    QByteArray attributes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DocumentElement><MedgivandeViaHemsida";
    for (int i = 0; i < 60000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    platform::SaveBytesToFile(file, attributes + "/></DocumentElement>");
    EXPECT_EQ(adktest::raised([&] { data.ImporteraXmlMedgivanden({file}, false); }),
              u("Xml-dokumentet har ett element med fler än 100 attribut (rad 2) och kan inte vara ett dokument med "
                "medgivanden."));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(asked, 0);
    platform::SaveBytesToFile(file, nested(32));
    data.ImporteraXmlMedgivanden({file}, false);
    EXPECT_EQ(asked, 1);
}

// A damaged internet-bank file stays where it is and leaves no XML file behind.
TEST_F(MandateProcesses, ADamagedInternetBankFileStaysAndLeavesNoXml)
{
    const QString file = put(fromBgc(), QStringLiteral("EMEDGIV.txt"),
                             {InetOpening(), InetMandate("0000000000001234", "8327000012345678", "194001011230"),
                              InetName("Anna Ek", ""), InetEnd(1)});
    app::TData& data = connectedData();
    EXPECT_EQ(adktest::raised([&] { data.LasInMedgivandeViaInternetbank(file, false); }),
              u("Slutposten på rad 4 i filen med medgivanden via Internetbank anger 1 poster (transaktionskod 52-56) "
                "men filen innehåller 2. Filen har inte lästs in."));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QDir(xmlFolder()).entryList(QDir::Files).isEmpty());
}

namespace {

// The record with another payee's bankgiro number, 9999-9999, in its columns.
QString ForPayee(QString line, int first)
{
    return line.replace(first - 1, 10, QStringLiteral("0099999999"));
}

} // namespace

// Mended: a mandate file from Bankgirot for another payee was read straight through, its
// answers and extract records written onto this company's customers of the same numbers.
// Each kind, in each layout, is read only when the user says so: asked once naming both
// numbers, its default (no, as without a display) leaves the file and every customer as
// they were and fails the read naming both numbers.
TEST_F(MandateProcesses, AMandateFileForAnotherPayeeIsReadOnlyWhenTheUserSaysSo)
{
    add({"5001", "Anna Ek", "BAG-V", "1234", "1111,1", "194001011230"});
    const struct {
        const char* what;
        QStringList lines;
        bool inetbank;
    } cases[] = {
        {"answers, new layout",
         {ForPayee(NewAdviceOpening(), 71), ForPayee(NewAdvice("0000000000001234", "04", "32"), 3), AdviceEnd(1)},
         false},
        {"answers, old layout",
         {Stripped(ForPayee(OldAdviceOpening(), 15)),
          Stripped(ForPayee(OldAdvice("0000000000001234", "04", "32"), 3)), Stripped(AdviceEnd(1))},
         false},
        {"an extract", {ForPayee(NewExtract("194001011230", "0000000000001234", "8327000012345678"), 1)}, false},
        {"internet-bank mandates",
         {ForPayee(InetOpening(), 15), ForPayee(InetMandate("0000000000001234", "8327000012345678", "194001011230"), 3),
          InetEnd(1)},
         true},
    };
    app::TData& data = connectedData();
    data.setCompareXmlMandate([&](const QDomElement& m) {
        this->data->LoadXmlMedgivande(m);
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(u("UPDATE kund SET betvillk = 'BAG-V', anm1 = '1111,1'"));
        const QString file = put(fromBgc(), QStringLiteral("MEDGIV.txt"), c.lines);
        const auto read = [&] {
            if (c.inetbank)
                data.LasInMedgivandeViaInternetbank(file, true);
            else
                data.BearbetaMedgivandesvar(file);
        };
        env->dialogs->messages.clear();
        EXPECT_EQ(adktest::raised(read),
                  u("Filen \"MEDGIV.txt\" har medgivanden för bankgironummer 9999-9999, inte för \"Vårt Bankgironr\" "
                    "5050-1055. Den har inte lästs in och ligger kvar."));
        ASSERT_EQ(env->dialogs->messages.size(), 1u);
        EXPECT_EQ(env->dialogs->messages[0].text,
                  u("Filen \"%1\" har medgivanden för bankgironummer 9999-9999, men \"Vårt Bankgironr\" i "
                    "inställningarna är 5050-1055. Filen kan höra till ett annat företag, och dess medgivanden skulle "
                    "då föras in på det här företagets kunder med samma nummer.\r\n\r\nVill du ändå läsa in filen?")
                      .arg(file));
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(col("betvillk", "5001"), u("BAG-V"));
        EXPECT_EQ(col("anm1", "5001"), u("1111,1"));
        EXPECT_FALSE(QFileInfo::exists(xmlFolder() + u("Behandlade/MEDGINETB_240315_1.xml")));

        // Yes reads it.
        env->dialogs->messages.clear();
        env->dialogs->pushMessage(platform::mrYes);
        read();
        EXPECT_EQ(env->dialogs->messages.size(), 1u);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_NE(col("betvillk", "5001"), u("BAG-V"));
        QDir(processed()).removeRecursively();
        QDir(xmlFolder()).removeRecursively();
    }
}

// Mended: an answer naming another payee than its file's opening record was written onto
// the customer holding its payer number. It is written onto nobody, named, and counted in
// the read's last line; a file of several sections (one per payee, as the manual allows)
// is refused naming their numbers, where the read said only that it went on after its end.
TEST_F(MandateProcesses, AnswersOfAnotherPayeeThanTheirFileAreNotWritten)
{
    add({"5001", "Anna Ek", "BAG-V", "1234", ""});
    add({"5002", "Bo Lind", "AG", "4711", ""});
    const QString file =
        put(fromBgc(), QStringLiteral("MEDAVI.txt"),
            {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000001234", "04", "32")),
             Stripped(ForPayee(NewAdvice("0000000000004711", "03", "02"), 3)), Stripped(AdviceEnd(2))});
    app::TData& data = connectedData();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_FALSE(data.LastAnswerFileComplete());
    EXPECT_EQ(col("betvillk", "5001"), u("AG"));
    EXPECT_EQ(col("betvillk", "5002"), u("AG"));
    EXPECT_TRUE(texts(app::kLogError)
                    .contains(u("Medgivandesvaret för betalarnummer \"4711\" gäller bankgironummer 9999-9999, inte "
                                "filens 5050-1055. Det har inte förts in på någon kund.")))
        << allTexts().join(u'\n').toStdString();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, u("Filen \"MEDAVI.txt\" har lästs in i Mirelkovand AutoGiro, men inte alla poster i den "
                                 "har förts in på en kund. Införda poster: 1. Poster för ett annat bankgironummer: 1."));

    const char* const twoPayees = "Filen innehåller flera avsnitt, ett för vart och ett av bankgironumren 5050-1055 "
                                  "och 9999-9999. Den kan bara läsas in med ett avsnitt.";
    const struct {
        const char* what;
        QStringList lines;
        bool inetbank;
        const char* says;
    } sections[] = {
        {"answers",
         {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"), AdviceEnd(1), ForPayee(NewAdviceOpening(), 71),
          ForPayee(NewAdvice("0000000000004711", "03", "02"), 3), AdviceEnd(1)},
         false, twoPayees},
        {"internet-bank mandates",
         {InetOpening(), InetMandate("0000000000001234", "8327000012345678", "194001011230"), InetEnd(1),
          ForPayee(InetOpening(), 15), ForPayee(InetMandate("0000000000004711", "8327000012345678", ""), 3),
          InetEnd(1)},
         true, twoPayees},
        // Two sections for our own number: one number, named as one.
        {"answers of one payee",
         {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"), AdviceEnd(1), NewAdviceOpening(),
          NewAdvice("0000000000004711", "03", "02"), AdviceEnd(1)},
         false,
         "Filen innehåller flera avsnitt, alla för bankgironummer 5050-1055. Den kan bara läsas in med ett avsnitt."},
    };
    for (const auto& c : sections) {
        SCOPED_TRACE(c.what);
        exec(u("UPDATE kund SET betvillk = 'BAG-V'"));
        const QString two = put(fromBgc(), QStringLiteral("TVA.txt"), c.lines);
        const QString says = adktest::raised([&] {
            if (c.inetbank)
                data.LasInMedgivandeViaInternetbank(two, true);
            else
                data.BearbetaMedgivandesvar(two);
        });
        EXPECT_TRUE(says.contains(u(c.says))) << says.toStdString();
        EXPECT_TRUE(QFileInfo::exists(two));
        EXPECT_EQ(col("betvillk", "5001"), u("BAG-V"));
        EXPECT_EQ(col("betvillk", "5002"), u("BAG-V"));
    }
}

// Mended: comment codes 29 and 30 answer a request whose payee number was wrong or is
// closed, and Bankgirot echoes that number (zeros when it was missing): such answers were
// set aside as another payee's, their customers left waiting without a word. They are
// this company's answers: the customer gets "PAG" and the code's text. Any other answer
// naming another payee is still written onto nobody.
TEST_F(MandateProcesses, AnswersSayingOurPayeeNumberWasWrongReachTheirCustomers)
{
    const struct {
        const char* kundnr;
        QString record;
        const char* terms;   // afterwards
        const char* logged;
    } cases[] = {
        {"1022", NewAdvice("0000000000001022", "04", "29").replace(2, 10, QStringLiteral("0000000000")), "PAG",
         "Felaktigt mottagande bankgironummer. Kontrollera inställningarna i programmet."},
        {"1023", ForPayee(NewAdvice("0000000000001023", "04", "29"), 3), "PAG",
         "Felaktigt mottagande bankgironummer. Kontrollera inställningarna i programmet."},
        {"1028", ForPayee(NewAdvice("0000000000001028", "04", "30"), 3), "PAG",
         "Mottagande bankgironummer saknas. Kontrollera inställningarna i programmet."},
        {"1029", NewAdvice("0000000000001029", "03", "30"), "PAG",
         "Mottagande bankgironummer saknas. Kontrollera inställningarna i programmet."},
        {"1030", ForPayee(NewAdvice("0000000000001030", "04", "32"), 3), "BAG-V", nullptr},
    };
    QStringList lines = {Stripped(NewAdviceOpening())};
    for (const auto& c : cases) {
        add({c.kundnr, "Kund", "BAG-V", c.kundnr, ""});
        lines << Stripped(c.record);
    }
    lines << Stripped(AdviceEnd(int(std::size(cases))));
    const QString file = put(fromBgc(), QStringLiteral("MEDAVI.txt"), lines);
    app::TData& data = connectedData();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kundnr);
        EXPECT_EQ(col("betvillk", u(c.kundnr)), u(c.terms));
        if (c.logged) {
            EXPECT_EQ(allTexts().filter(u("(%1): %2").arg(u(c.kundnr), u(c.logged))).size(), 1)
                << allTexts().join(u'\n').toStdString();
        }
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, u("Filen \"MEDAVI.txt\" har lästs in i Mirelkovand AutoGiro, men inte alla poster i den "
                                 "har förts in på en kund. Införda poster: 4. Poster för ett annat bankgironummer: 1."));
}

// Mended: an answer file kept for the next read (a customer's change refused) was read
// again as new: its records chose their customers again on terms the first read had
// changed. Here 1001 and 1002 share payer number 555, and only 1001 waits; the database
// refuses 1003's change. Between the reads 1002 comes to wait too: the second read
// writes only 1003's answer, and 1002 is approved without a mandate of its own neither
// then nor by a read killed part-way (InterruptedRunTest); 1001, for whom the user has
// asked for a new mandate since, keeps that request (which its approval, written again,
// would undo). The log never calls the refused customer's mandate approved.
TEST_F(MandateProcesses, AnAnswerFileReadAgainWritesOnlyWhatItLeftOntoTheCustomersItChose)
{
    add({"1001", "Anna Ek", "BAG-V", "555", ""});
    add({"1002", "Bo Lind", "BAG", "555", ""});
    add({"1003", "Cilla Ås", "BAG-V", "777", ""});
    const QString file = approvals({"777", "555"});
    app::TData& data = connectedData();
    inject("AdkUpdate", 1);   // the database refuses the first change: 1003's
    EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }),
              u("ConvertFile(): Fel uppstod: Kunden 1003 kunde inte uppdateras med sitt medgivandesvar. Läs in filen "
                "igen när felet är åtgärdat."));
    EXPECT_EQ(col("betvillk", "1001"), u("AG"));
    EXPECT_EQ(col("betvillk", "1003"), u("BAG-V"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(texts(app::kLogDone).contains(u("Anna Ek (1001): Medgivandet godkänt.")));
    EXPECT_TRUE(allTexts().filter(u("(1003): Medgivandet godkänt")).isEmpty()) << allTexts().join(u'\n').toStdString();

    exec(u("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = '1002'"));   // as after a new request
    exec(u("UPDATE kund SET betvillk = 'BAG' WHERE kundnr = '1001'"));     // a new mandate to request
    log.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_TRUE(data.LastAnswerFileComplete());
    EXPECT_EQ(col("betvillk", "1003"), u("AG"));
    EXPECT_EQ(col("betvillk", "1002"), u("BAG-V")) << "approved from another customer's answer";
    EXPECT_EQ(col("betvillk", "1001"), u("BAG")) << "an answer written by the first read was written again";
    EXPECT_TRUE(allTexts().filter(u("Flera kunder")).isEmpty()) << allTexts().join(u'\n').toStdString();
    EXPECT_TRUE(texts(app::kLogWarning)
                    .contains(u("Inläsningen av filen \"MEDAVI.txt\" avbröts tidigare med 1 av dess 2 poster införda. "
                                "De övriga förs in nu på de kunder som valdes då.")))
        << allTexts().join(u'\n').toStdString();
    EXPECT_EQ(filesIn(processed()), QStringList{u("MEDAVI.txt")});
    EXPECT_TRUE(filesIn(fromBgc()).isEmpty()) << filesIn(fromBgc()).join(u' ').toStdString();
}

// The log file fills once the first answer's rows are written: the read stops before the
// next customer changes and says why, and the file stays. The next read names the answer
// whose rows the file lacks, once, and writes the rest.
TEST_F(MandateProcesses, AnAnswerReadStopsOnceTheLogFileLacksARowAndTheNextReadNamesIt)
{
    add({"1001", "Anna Ek", "BAG-V", "555", ""});
    add({"1003", "Cilla Ås", "BAG-V", "777", ""});
    const QString file = approvals({"777", "555"});
    app::TData& data = connectedData();
    bool full = true;
    const QString error = u("Kan inte skriva filen /arbete/AutoGiro.log.\r\nDisken är full.");
    data.LogFileError = [&] {
        return full && !allTexts().filter(u("Medgivandet godkänt")).isEmpty() ? error : QString();
    };
    EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }),
              u("ConvertFile(): Fel uppstod: ") + error
                  + u("\r\nLoggfilen kan inte skrivas, så körningen avbryts innan något mer ändras i Visma "
                      "Administration.\r\nInläsningen av filen \"MEDAVI.txt\" avbröts. När filen läses in igen förs de "
                      "poster in som saknas."));
    EXPECT_EQ(col("betvillk", "1003"), u("AG"));
    EXPECT_EQ(col("betvillk", "1001"), u("BAG-V"));
    EXPECT_TRUE(QFileInfo::exists(file));

    full = false;
    log.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_EQ(col("betvillk", "1001"), u("AG"));
    const QString named = u("Medgivandesvaret i filen \"MEDAVI.txt\" för kunden 1003 fördes in när loggfilen inte "
                            "kunde skrivas, och dess rader kan saknas i loggfilen.");
    EXPECT_EQ(texts(app::kLogWarning).count(named), 1) << allTexts().join(u'\n').toStdString();
    EXPECT_EQ(filesIn(processed()), QStringList{u("MEDAVI.txt")});
}

// Mended: the internet-bank and XML imports created and updated customers while the log
// file could not take their rows. Each stops before the user is asked, before each
// customer changes and after the last: a stop before anything leaves the chosen file (the
// bank's file) where it is; a stop part-way leaves the XML file, and the customers written
// are named. Its next import finds the customer the stopped one created, by payer number,
// and ends with each customer once and their notes once, the file in "Behandlade".
TEST_F(MandateProcesses, XmlImportsStopOnceTheLogFileLacksARowAndTheNextImportFinishes)
{
    const struct {
        const char* what;
        bool inetbank;
        int stopAfter;         // customers written before the log file fails
        const char* written;   // as the stop names them
    } cases[] = {
        {"web page, the log failing from the start", false, 0, ""},
        {"web page, failing after the first customer", false, 1, " Medgivandet för kunden 4002 har redan förts in."},
        {"web page, failing after the last customer", false, 3,
         " Medgivandena för kunderna 4002, 4001 och 4003 har redan förts in."},
        {"internet bank, the log failing from the start", true, 0, ""},
        {"internet bank, failing after the first customer", true, 1,
         " Medgivandet för kunden 4002 har redan förts in."},
    };
    const QString error = u("Kan inte skriva filen /arbete/AutoGiro.log.\r\nDisken är full.");
    const QString stops =
        u("\r\nLoggfilen kan inte skrivas, så körningen avbryts innan något mer ändras i Visma Administration.\r\n");
    app::TData& data = connectedData();
    int asked = 0;
    data.setCompareXmlMandate([&](const QDomElement& m) {
        ++asked;
        this->data->LoadXmlMedgivande(m);
        return true;
    });
    bool full = true;
    int stopAfter = 0;
    data.LogFileError = [&] {
        const QStringList rows = allTexts();
        const qsizetype written =
            rows.filter(u("upplagd i Visma Administration")).size() + rows.filter(u("har uppdaterats")).size();
        return full && written >= stopAfter ? error : QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(u("DELETE FROM kund"));
        QDir(xmlFolder()).removeRecursively();
        QDir(fromBgc()).removeRecursively();
        add({"4001", "Anna Ek", "PAG", "1234", "", "194001011230"});
        QString file;
        if (c.inetbank) {
            file = put(fromBgc(), QStringLiteral("EMEDGIV.txt"),
                       {InetOpening(), InetMandate("0000000000009999", "8327000012345678", "198112189876"),
                        InetInfo("Ring först"), InetName("Åsa Öberg", ""), InetPostal("21212", "Malmö"),
                        InetMandate("0000000000001234", "8327000000001111", "194001011230"), InetName("Anna Ek", ""),
                        InetMandate("0000000000005678", "3300000000001955", ""), InetName("Bo Lind", ""), InetEnd(8)});
        } else {
            const QString xml = u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement>")
                                + webMandate("9999", "8112189876", "Åsa Öberg", "333")
                                + webMandate("1234", "4001011230", "Anna Ek", "12345")
                                + webMandate("5678", "", "Bo Lind", "222") + u("</DocumentElement>");
            file = put(xmlFolder(), QStringLiteral("webb.xml"), {});
            platform::SaveBytesToFile(file, xml.toUtf8());
        }
        full = true;
        stopAfter = c.stopAfter;
        asked = 0;
        log.clear();
        const QString says = adktest::raised([&] {
            if (c.inetbank)
                data.LasInMedgivandeViaInternetbank(file, true);
            else
                data.ImporteraXmlMedgivanden({file}, true);
        });
        const QString kept = c.inetbank ? u("MEDGINETB_240315_1.xml") : u("webb.xml");
        if (c.stopAfter == 0) {
            const QString left = c.inetbank ? u("Filen \"EMEDGIV.txt\" har inte lästs in och ligger kvar.")
                                            : u("Filen \"webb.xml\" ligger kvar i mappen \"Hämtade medgivanden\" och "
                                                "läses in igen med \"Medgivande via hemsida\".");
            EXPECT_EQ(says.toStdString(), (error + stops + left).toStdString());
            EXPECT_EQ(asked, 0) << "no mandate shown that could not be written";
            EXPECT_EQ(value(u("SELECT count(*) FROM kund")).toInt(), 1);
            EXPECT_EQ(col("betvillk", "4001"), u("PAG"));
            EXPECT_TRUE(QFileInfo::exists(file));
            if (c.inetbank) {
                EXPECT_TRUE(QDir(xmlFolder()).entryList(QDir::Files).isEmpty()) << "no XML file kept";
            }
        } else {
            const QString left = u("Filen \"%1\" ligger kvar i mappen \"Hämtade medgivanden\" och läses in igen med "
                                   "\"Medgivande via hemsida\".%2")
                                     .arg(kept, u(c.written));
            EXPECT_EQ(says.toStdString(), (error + stops + left).toStdString());
            EXPECT_EQ(col("namn", "4002"), u("Åsa Öberg"));
            EXPECT_EQ(value(u("SELECT count(*) FROM kund")).toInt(), c.stopAfter == 1 ? 2 : 3);
            EXPECT_EQ(col("betvillk", "4001"), c.stopAfter == 1 ? u("PAG") : u("AG"))
                << "no customer changed after the log failed";
            EXPECT_TRUE(QFileInfo::exists(xmlFolder() + kept));
            EXPECT_EQ(QFileInfo::exists(file), !c.inetbank) << "the bank's file is done with once kept as XML";
        }
        EXPECT_FALSE(QFileInfo::exists(xmlFolder() + u("Behandlade/") + kept));

        // The next import, the log whole again: the internet-bank file itself, or the XML file left.
        full = false;
        log.clear();
        if (c.inetbank && c.stopAfter == 0)
            data.LasInMedgivandeViaInternetbank(file, true);
        else
            data.ImporteraXmlMedgivanden({xmlFolder() + kept}, true);
        EXPECT_EQ(value(u("SELECT group_concat(namn, '/') FROM (SELECT namn FROM kund ORDER BY kundnr)")).toString(),
                  u("Anna Ek/Åsa Öberg/Bo Lind"))
            << "each customer once";
        EXPECT_EQ(col("betvillk", "4001"), u("AG"));
        EXPECT_EQ(col("info", "4002"), u("\r\nRing först\r\n")) << "the notes once";
        EXPECT_EQ(filesIn(xmlFolder() + u("Behandlade")), QStringList{kept});
        EXPECT_TRUE(QDir(xmlFolder()).entryList(QDir::Files).isEmpty());
    }
}

// Mended: a read finishing one that stopped counted the file by the records that had found
// a customer ("av dess 2 poster" for a file of 3). It counts the file's records, and its
// last row is an uninterrupted read's.
TEST_F(MandateProcesses, AFinishedReadCountsEveryRecordOfItsFile)
{
    add({"1001", "Anna Ek", "BAG-V", "555", ""});
    add({"1003", "Cilla Ås", "BAG-V", "777", ""});
    const QString file = approvals({"777", "555", "999"});
    app::TData& data = connectedData();
    inject("AdkUpdate", 1);   // 1003's change refused
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    ASSERT_EQ(col("betvillk", "1003"), u("BAG-V"));
    log.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 3);
    EXPECT_EQ(col("betvillk", "1003"), u("AG"));
    EXPECT_TRUE(texts(app::kLogWarning)
                    .contains(u("Inläsningen av filen \"MEDAVI.txt\" avbröts tidigare med 1 av dess 3 poster införda. "
                                "De övriga förs in nu på de kunder som valdes då.")))
        << allTexts().join(u'\n').toStdString();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, u("Filen \"MEDAVI.txt\" har lästs in i Mirelkovand AutoGiro, men inte alla poster i den "
                                 "har förts in på en kund. Införda poster: 2. Poster utan kund: 1."));
}

// A file changed after a read of it stopped is not finished with the customers chosen for
// its earlier content: the read says that it changed and how much is left undone, and
// changes nothing; the file and what the stopped read chose stay.
TEST_F(MandateProcesses, AFileChangedSinceItsReadStoppedIsRefusedSayingSo)
{
    add({"1001", "Anna Ek", "BAG-V", "555", ""});
    add({"1003", "Cilla Ås", "BAG-V", "777", ""});
    const QString file = approvals({"777", "555"});
    app::TData& data = connectedData();
    inject("AdkUpdate", 1);   // 1003's change refused
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    ASSERT_EQ(col("betvillk", "1001"), u("AG"));
    exec(u("UPDATE kund SET betvillk = 'MAG' WHERE kundnr = '1001'"));
    put(fromBgc(), QStringLiteral("MEDAVI.txt"),
        {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000000555", "04", "32")),
         Stripped(NewAdvice("0000000000000777", "03", "33")), Stripped(AdviceEnd(2))});
    log.clear();
    const QString why = u("Filen \"%1\" har ändrats sedan en inläsning av den avbröts, och 1 av posterna från den "
                          "inläsningen har inte förts in. Kunderna de gäller finns i \"%1.inforing\". Ingen kund har "
                          "uppdaterats.")
                            .arg(file);
    EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }), why);
    EXPECT_TRUE(texts(app::kLogError).contains(why)) << allTexts().join(u'\n').toStdString();
    EXPECT_EQ(col("betvillk", "1001"), u("MAG"));
    EXPECT_EQ(col("betvillk", "1003"), u("BAG-V"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(file + u(".inforing")));
    EXPECT_TRUE(filesIn(processed()).isEmpty());
}

// Mended: an answer file or extract read again under another name wrote everything again,
// undoing what was changed on the customers since. Without a person the question's
// default holds: the read fails saying when and as what the file was read (or where its
// copy is, for a file read before the list of files read was kept), changes nothing, and
// leaves the file.
TEST_F(MandateProcesses, AMandateFileWhoseContentWasReadIsNotReadAgainByDefault)
{
    add({"7001", "Anna Ek", "BAG-V", "7001", "8327,12345678"});
    const struct {
        const char* what;
        QStringList lines;
    } cases[] = {
        {"answers", {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000007001", "04", "32")),
                     Stripped(AdviceEnd(1))}},
        {"an extract", {Stripped(NewExtract("", "0000000000007001", "8327000012345678"))}},
    };
    app::TData& data = connectedData();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(u("UPDATE kund SET betvillk = 'BAG-V'"));
        EXPECT_EQ(data.BearbetaMedgivandesvar(put(fromBgc(), QStringLiteral("FIL.txt"), c.lines)), 1);
        ASSERT_EQ(col("betvillk", "7001"), u("AG"));
        exec(u("UPDATE kund SET betvillk = 'MAG'"));
        const QString again = put(fromBgc(), QStringLiteral("FIL igen.txt"), c.lines);
        env->dialogs->messages.clear();
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(again); }),
                  u("Filen \"FIL igen.txt\" har redan lästs in 2024-03-15 10:00 (som \"FIL.txt\") och har inte lästs "
                    "in igen. Ingen kund har uppdaterats, och filen ligger kvar."));
        EXPECT_EQ(env->dialogs->messages.size(), 1u);
        EXPECT_EQ(col("betvillk", "7001"), u("MAG"));
        EXPECT_TRUE(QFileInfo::exists(again));
        // Read before the list of files read was kept: known by its copy in "Behandlade".
        ASSERT_TRUE(QFile::remove(filesRoot() + u("Inlästa medgivandefiler.txt")));
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(again); }),
                  u("Filen \"FIL igen.txt\" har redan lästs in (\"FIL.txt\" i mappen \"%1\"; i vilket företag går "
                    "inte att avgöra) och har inte lästs in igen. Ingen kund har uppdaterats, och filen ligger kvar.")
                      .arg(processed().chopped(1)));
        EXPECT_EQ(col("betvillk", "7001"), u("MAG"));
        QFile::remove(again);
        QDir(processed()).removeRecursively();
    }
}

// Mended: a copy of a file whose read had stopped part-way (here the database refused a
// change; killed, in InterruptedRunTest) was read as new: every record was written again,
// undoing what the user had set since, and the stopped read, finished afterwards, wrote
// its rest once more. A copy, in any folder and form, is read only when the user says so,
// asked naming the stopped read; and that read, once its content has been read whole,
// is finished only when the user says so too.
TEST_F(MandateProcesses, ACopyOfAFileWhoseReadStoppedIsReadOnlyWhenTheUserSaysSo)
{
    add({"1010", "Anna Ek", "MAG-V", "1010", ""});
    add({"1022", "Bo Lind", "BAG-V", "1022", ""});
    add({"1028", "Cilla Ås", "BAG-V", "1028", ""});
    const QStringList lines = {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000001028", "04", "32")),
                               Stripped(NewAdvice("0000000000001010", "03", "33")),
                               Stripped(NewAdvice("0000000000001022", "04", "32")), Stripped(AdviceEnd(3))};
    // In a folder of its own: a copy in "Från BGC" is led to it by the list of files read only.
    const QString svar = path(u("Svar")) + QLatin1Char('/');
    const QString file = put(svar, u("MEDAVI.txt"), lines);
    app::TData& data = connectedData();
    inject("AdkUpdate", 1);   // 1028's change refused
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    ASSERT_EQ(col("betvillk", "1010"), u("30"));
    ASSERT_EQ(col("betvillk", "1022"), u("AG"));
    ASSERT_EQ(col("betvillk", "1028"), u("BAG-V"));
    exec(u("UPDATE kund SET betvillk = 'BAG' WHERE kundnr = '1010'"));   // a new mandate, asked for by hand

    const struct {
        const char* what;
        QString folder;
        QByteArray end;
    } copies[] = {{"the same bytes in Från BGC", fromBgc(), "\r\n"}, {"LF line ends beside it", svar, "\n"}};
    for (const auto& c : copies) {
        SCOPED_TRACE(c.what);
        const QString copy = putBytes(c.folder, u("svar 2.txt"), lines, c.end);
        env->dialogs->messages.clear();
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(copy); }),
                  u("Filen \"svar 2.txt\" har samma innehåll som \"%1\", vars inläsning avbröts, och har inte lästs "
                    "in. Läs in den filen så slutförs den inläsningen. Ingen kund har uppdaterats, och filen ligger "
                    "kvar.")
                      .arg(file));
        ASSERT_EQ(env->dialogs->messages.size(), 1u);
        EXPECT_EQ(env->dialogs->messages[0].text,
                  u("Filen \"%1\" har samma innehåll som \"%2\", vars inläsning avbröts med 2 av dess 3 poster "
                    "införda. Läs in den filen i stället, så förs bara de övriga posterna in. Läses den här filen in "
                    "förs dess medgivanden in på kunderna en gång till, och det som har ändrats på dem sedan dess kan "
                    "gå förlorat.\r\n\r\nVill du ändå läsa in filen?")
                      .arg(copy, file));
        EXPECT_EQ(col("betvillk", "1010"), u("BAG"));
        EXPECT_EQ(col("betvillk", "1028"), u("BAG-V"));
        EXPECT_TRUE(QFileInfo::exists(copy));
        ASSERT_TRUE(QFile::remove(copy));
    }

    // Read all the same, every record is written: then finishing the stopped read would
    // write its rest a second time.
    const QString copy = put(fromBgc(), u("svar 2.txt"), lines);
    env->dialogs->pushMessage(platform::mrYes);
    EXPECT_EQ(data.BearbetaMedgivandesvar(copy), 3);
    EXPECT_EQ(col("betvillk", "1010"), u("30"));
    EXPECT_EQ(col("betvillk", "1028"), u("AG"));
    exec(u("UPDATE kund SET betvillk = 'BAG' WHERE kundnr IN ('1010', '1028')"));
    env->dialogs->messages.clear();
    EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }),
              u("Inläsningen av filen \"MEDAVI.txt\" har inte slutförts: filens innehåll har också lästs in helt "
                "2024-03-15 10:00 (som \"svar 2.txt\"). Ingen kund har uppdaterats, och filen ligger kvar."));
    ASSERT_EQ(env->dialogs->messages.size(), 1u);
    EXPECT_EQ(env->dialogs->messages[0].defaultButton, platform::mbNo);
    EXPECT_EQ(col("betvillk", "1028"), u("BAG"));
    EXPECT_TRUE(QFileInfo::exists(file + u(".inforing")));
    env->dialogs->pushMessage(platform::mrYes);
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 3);
    EXPECT_EQ(col("betvillk", "1028"), u("AG"));
    EXPECT_EQ(col("betvillk", "1010"), u("BAG")) << "written by the stopped read and written again";
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + u(".inforing")));

    // A read the user let go on, though its content had been read whole, is finished
    // without that question again.
    exec(u("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = '1028'"));
    const QString third = put(fromBgc(), u("svar 3.txt"), lines);
    env->dialogs->messages.clear();
    env->dialogs->pushMessage(platform::mrYes);
    inject("AdkUpdate", 1);   // 1028's change refused
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(third); }).isEmpty());
    ASSERT_EQ(env->dialogs->messages.size(), 1u);
    ASSERT_EQ(col("betvillk", "1028"), u("BAG-V"));
    env->dialogs->messages.clear();
    EXPECT_EQ(data.BearbetaMedgivandesvar(third), 3);
    EXPECT_TRUE(env->dialogs->messages.empty()) << env->dialogs->messages[0].text.toStdString();
    EXPECT_EQ(col("betvillk", "1028"), u("AG"));
}

// Mended: the same records with other line ends (a transfer in text mode, an editor's
// save), filled with blanks to column 80, or without the last line break, were another
// file: read under another name after the user had changed a customer, they undid it.
TEST_F(MandateProcesses, TheSameRecordsInAnotherFormAreTheFileReadBefore)
{
    add({"1010", "Anna Ek", "MAG-V", "1010", ""});
    const QStringList padded = {NewAdviceOpening(), NewAdvice("0000000000001010", "03", "33"), AdviceEnd(1)};
    QStringList stripped;
    for (const QString& line : padded)
        stripped << Stripped(line);
    app::TData& data = connectedData();
    EXPECT_EQ(data.BearbetaMedgivandesvar(put(fromBgc(), u("svar.txt"), stripped)), 1);
    ASSERT_EQ(col("betvillk", "1010"), u("30"));
    exec(u("UPDATE kund SET betvillk = 'BAG'"));
    const struct {
        const char* what;
        QStringList lines;
        QByteArray end;
        bool last;
    } forms[] = {
        {"LF line ends", stripped, "\n", true},
        {"filled with blanks to column 80", padded, "\r\n", true},
        {"without the last line break", stripped, "\r\n", false},
        {"a blank line after the last", stripped + QStringList{QString()}, "\r\n", true},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        const QString again = putBytes(fromBgc(), u("svar igen.txt"), f.lines, f.end, f.last);
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(again); }),
                  u("Filen \"svar igen.txt\" har redan lästs in 2024-03-15 10:00 (som \"svar.txt\") och har inte "
                    "lästs in igen. Ingen kund har uppdaterats, och filen ligger kvar."));
        EXPECT_EQ(col("betvillk", "1010"), u("BAG"));
        EXPECT_TRUE(QFileInfo::exists(again));
    }
}

// A file read before the list of files read was kept is known by a copy in "Behandlade"
// beside the file read now, or in "Från BGC", of the same records in whatever form. Which
// company read it cannot be told from a copy, and the refusal says so.
TEST_F(MandateProcesses, AFileReadBeforeTheListIsKnownByItsCopyInEitherProcessedFolder)
{
    add({"1010", "Anna Ek", "MAG-V", "1010", ""});
    const QStringList lines = {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000001010", "03", "33")),
                               Stripped(AdviceEnd(1))};
    const QString other = path(u("Annan")) + QLatin1Char('/');
    const struct {
        const char* what;
        QString readIn;
        QString copyIn;
        QByteArray end;
        QString archive;   // where below "Behandlade" the user put the copy away
    } cases[] = {
        {"read in Från BGC, the copy in another folder", fromBgc(), other, "\r\n", {}},
        {"read in another folder, the copy beside it", other, other, "\r\n", {}},
        {"read in Från BGC, the copy beside it with LF line ends", fromBgc(), fromBgc(), "\n", {}},
        {"read in Från BGC and put away below Behandlade, the copy in another folder", fromBgc(), other, "\r\n",
         u("/2026/mars")},
        {"read in another folder and put away below its Behandlade, the copy beside it", other, other, "\r\n",
         u("/2026")},
    };
    app::TData& data = connectedData();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(u("UPDATE kund SET betvillk = 'MAG-V'"));
        EXPECT_EQ(data.BearbetaMedgivandesvar(put(c.readIn, u("svar.txt"), lines)), 1);
        ASSERT_EQ(col("betvillk", "1010"), u("30"));
        const QString folder = c.readIn + u("Behandlade") + c.archive;
        if (!c.archive.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::rename(c.readIn + u("Behandlade/svar.txt"), folder + u("/svar.txt")));
        }
        exec(u("UPDATE kund SET betvillk = 'BAG'"));
        ASSERT_TRUE(QFile::remove(readList()));
        const QString again = putBytes(c.copyIn, u("svar igen.txt"), lines, c.end);
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(again); }),
                  u("Filen \"svar igen.txt\" har redan lästs in (\"svar.txt\" i mappen \"%1\"; i vilket "
                    "företag går inte att avgöra) och har inte lästs in igen. Ingen kund har uppdaterats, och filen "
                    "ligger kvar.")
                      .arg(folder));
        EXPECT_EQ(col("betvillk", "1010"), u("BAG"));
        ASSERT_TRUE(QFile::remove(again));
        ASSERT_TRUE(QDir(c.readIn + u("Behandlade")).removeRecursively());
    }
}

// Mended: a mandate file put away by hand in a folder below "Behandlade" and read from
// there (an answer file after a "Ja", an internet-bank file, a web-form document) went on
// into a "Behandlade" made below that folder. Below "Behandlade" it is one of its files:
// it stays where it is, as the log says, on every road.
TEST_F(MandateProcesses, AMandateFileBelowBehandladeStaysWhereItIsOnEveryRoad)
{
    add({"1010", "Anna Ek", "MAG-V", "1010", ""});
    app::TData& data = connectedData();
    data.setCompareXmlMandate([&](const QDomElement& m) {
        this->data->LoadXmlMedgivande(m);
        return true;
    });
    // The answer file read once, then put away by the user.
    const QString archive = processed() + u("2026/");
    EXPECT_EQ(data.BearbetaMedgivandesvar(put(fromBgc(), u("MEDAVI.txt"),
                                              {Stripped(NewAdviceOpening()),
                                               Stripped(NewAdvice("0000000000001010", "03", "33")),
                                               Stripped(AdviceEnd(1))})),
              1);
    ASSERT_TRUE(QDir().mkpath(archive));
    ASSERT_TRUE(QFile::rename(processed() + u("MEDAVI.txt"), archive + u("MEDAVI.txt")));
    const QString xmlArchive = xmlFolder() + u("Behandlade/2026/");
    ASSERT_TRUE(QDir().mkpath(xmlArchive));
    testenv::WriteBytes(xmlArchive + u("webb.xml"), (u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement>")
                                                      + webMandate("1010", "", "Anna Ek", "0012345")
                                                      + u("</DocumentElement>"))
                                                         .toUtf8());

    const struct {
        const char* what;
        QString file;
        std::function<void(const QString&)> read;
    } roads[] = {
        {"answers, read again after a \"Ja\"", archive + u("MEDAVI.txt"),
         [&](const QString& f) {
             env->dialogs->pushMessage(platform::mrYes);
             data.BearbetaMedgivandesvar(f);
         }},
        {"internet-bank mandates",
         put(archive, u("EMEDGIV.txt"),
             {InetOpening(), InetMandate("0000000000005678", "3300000000001955", ""), InetName("Åsa Öberg", ""),
              InetPostal("21212", "Malmö"), InetEnd(3)}),
         [&](const QString& f) { data.LasInMedgivandeViaInternetbank(f, false); }},
        {"web-form mandates", xmlArchive + u("webb.xml"),
         [&](const QString& f) { data.ImporteraXmlMedgivanden({f}, false); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.what);
        log.clear();
        env->dialogs->messages.clear();
        r.read(r.file);
        EXPECT_TRUE(QFileInfo::exists(r.file));
        const QString folder = QFileInfo(r.file).absolutePath();
        EXPECT_FALSE(QFileInfo::exists(folder + u("/Behandlade")));
        EXPECT_TRUE(allTexts().contains(u("Filen \"%1\" ligger redan i mappen \"%2\" och ligger kvar där.")
                                            .arg(QFileInfo(r.file).fileName(), QDir::toNativeSeparators(folder))))
            << allTexts().join('\n').toStdString();
    }
    EXPECT_EQ(col("betvillk", "1010"), u("BAG"));
    EXPECT_FALSE(value(u("SELECT kundnr FROM kund WHERE namn = 'Åsa Öberg'")).toString().isEmpty());
    EXPECT_EQ(filesIn(xmlFolder() + u("Behandlade")), QStringList{u("MEDGINETB_240315_1.xml")});
}

// Mended: a list of files read whose last line had lost its line break (an editor's
// save, a copy cut short) lost that read, and the next read's line was glued onto it:
// copies of both were read again. Each line is read, and an appended one starts a line
// of its own.
TEST_F(MandateProcesses, AListOfFilesReadWithoutItsLastLineBreakKeepsEveryRead)
{
    add({"1010", "Anna Ek", "MAG-V", "1010", ""});
    add({"1022", "Bo Lind", "BAG-V", "1022", ""});
    const QStringList first = {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000001010", "03", "33")),
                               Stripped(AdviceEnd(1))};
    const QStringList second = {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000001022", "04", "32")),
                                Stripped(AdviceEnd(1))};
    app::TData& data = connectedData();
    EXPECT_EQ(data.BearbetaMedgivandesvar(put(fromBgc(), u("svar 1.txt"), first)), 1);
    QByteArray list = testenv::ReadBytes(readList());
    ASSERT_TRUE(list.endsWith('\n'));
    list.chop(1);
    testenv::WriteBytes(readList(), list);
    exec(u("UPDATE kund SET betvillk = 'BAG' WHERE kundnr = '1010'"));
    const auto refused = [&](const QStringList& lines, const char* name, const QByteArray& end) {
        const QString again = putBytes(fromBgc(), u("kopia.txt"), lines, end);
        EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(again); }),
                  u("Filen \"kopia.txt\" har redan lästs in 2024-03-15 10:00 (som \"%1\") och har inte lästs in igen. "
                    "Ingen kund har uppdaterats, och filen ligger kvar.")
                      .arg(u(name)));
        QFile::remove(again);
    };
    refused(first, "svar 1.txt", "\r\n");

    // The next lines are appended after it: the copy in another form is known by the
    // first line's last field.
    EXPECT_EQ(data.BearbetaMedgivandesvar(put(fromBgc(), u("svar 2.txt"), second)), 1);
    ASSERT_EQ(col("betvillk", "1022"), u("AG"));
    exec(u("UPDATE kund SET betvillk = 'BAG'"));
    refused(first, "svar 1.txt", "\n");
    refused(second, "svar 2.txt", "\r\n");
    EXPECT_EQ(col("betvillk", "1010"), u("BAG"));
    EXPECT_EQ(col("betvillk", "1022"), u("BAG"));
}

// The list of files read and the journals an earlier version wrote know a file by its
// bytes: they are still understood. Mended: a file that only another company sharing the
// files folder had read was refused to this one by its copy in "Behandlade", as read
// before; a read the list gives to another company is no read of this one.
TEST_F(MandateProcesses, AListAndAJournalOfAnEarlierVersionAreStillUnderstood)
{
    add({"1010", "Anna Ek", "MAG-V", "1010", ""});
    add({"1022", "Bo Lind", "BAG-V", "1022", ""});
    const QStringList lines = {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000001010", "03", "33")),
                               Stripped(NewAdvice("0000000000001022", "04", "32")), Stripped(AdviceEnd(2))};
    const QString file = put(fromBgc(), u("svar.txt"), lines);
    const QByteArray bytes = app::JournalFileIdentity(file);
    const auto listed = [&](const QString& aCompany) {
        testenv::WriteBytes(readList(), bytes + "\t2024-03-01 09:00\t" + aCompany.toUtf8() + "\tgammal.txt\n");
    };
    app::TData& data = connectedData();

    // Read here, as the earlier version listed it.
    listed(app::CompanyRecord(company()));
    EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }),
              u("Filen \"svar.txt\" har redan lästs in 2024-03-01 09:00 (som \"gammal.txt\") och har inte lästs in "
                "igen. Ingen kund har uppdaterats, och filen ligger kvar."));
    EXPECT_EQ(col("betvillk", "1010"), u("MAG-V"));

    // Read by another company, its copy in "Behandlade": no question here.
    QDir().mkpath(path(u("Annat")));
    listed(app::CompanyRecord(path(u("Annat"))));
    put(processed(), u("gammal.txt"), lines);
    env->dialogs->messages.clear();
    inject("AdkUpdate", 1);   // 1010's change refused: the read stops, its journal kept
    EXPECT_FALSE(adktest::raised([&] { data.BearbetaMedgivandesvar(file); }).isEmpty());
    EXPECT_TRUE(env->dialogs->messages.empty()) << env->dialogs->messages[0].text.toStdString();
    ASSERT_EQ(col("betvillk", "1022"), u("AG"));
    ASSERT_EQ(col("betvillk", "1010"), u("MAG-V"));

    // Its journal as the earlier version wrote it, and no read begun in the list: still
    // finished, writing only what is left; and a copy beside it is asked about.
    const app::TAnswerJournal journal = app::TAnswerJournal::Load(file);
    app::TAnswerJournal earlier =
        app::TAnswerJournal::Begin(file, bytes, journal.Company(), journal.Choices());
    earlier.Save();
    listed(app::CompanyRecord(path(u("Annat"))));
    exec(u("UPDATE kund SET betvillk = 'BAG' WHERE kundnr = '1022'"));
    const QString copy = put(fromBgc(), u("svar kopia.txt"), lines);
    EXPECT_EQ(adktest::raised([&] { data.BearbetaMedgivandesvar(copy); }),
              u("Filen \"svar kopia.txt\" har samma innehåll som \"%1\", vars inläsning avbröts, och har inte lästs "
                "in. Läs in den filen så slutförs den inläsningen. Ingen kund har uppdaterats, och filen ligger kvar.")
                  .arg(file));
    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 2);
    EXPECT_EQ(col("betvillk", "1010"), u("30"));
    EXPECT_EQ(col("betvillk", "1022"), u("BAG")) << "written by the stopped read and written again";
    EXPECT_FALSE(QFileInfo::exists(file + u(".inforing")));
}

// Mended: every extract rewrote an account or payer number the customer held in another
// form of the same ("8428,090737055" lost its zero, Swedbank's "83279,…" its fifth digit,
// "19840127-8711" its century and dash), logging each; and a record whose payer number no
// customer holds did not find the customer holding its personal number in the ten-digit
// form. What agrees stays as the customer wrote it, unlogged; what differs is written.
TEST_F(MandateProcesses, AnExtractRewritesOnlyWhatDiffersAndFindsEveryFormOfThePersonalNumber)
{
    const struct {
        Kund kund;
        const char* id12;
        const char* payer16;
        const char* account16;
        const char* anm2;   // afterwards
        const char* anm1;
    } cases[] = {
        {{"6001", "A", "BAG-V", "6001", "8428,090737055"}, "", "0000000000006001", "8428000090737055", "6001",
         "8428,090737055"},
        {{"6002", "B", "BAG-V", "6002", "83279,1234567890"}, "", "0000000000006002", "8327001234567890", "6002",
         "83279,1234567890"},
        {{"6003", "C", "BAG-V", "19840127-8711", "3300,8401278711"}, "198401278711", "0000198401278711",
         "3300008401278711", "19840127-8711", "3300,8401278711"},
        {{"6004", "D", "BAG-V", "", "", "640823-3234"}, "196408233234", "0000000000009999", "8327000012345678", "9999",
         "8327,12345678"},
        {{"6005", "E", "BAG-V", "6005", "1111,1"}, "", "0000000000006005", "8327000012345678", "6005", "8327,12345678"},
        {{"6006", "F", "BAG-V", "", "", "20120101-1234"}, "191201011234", "0000000000009998", "8327000012345678", "",
         ""},   // born a century before: not the customer
        // The customer's own form of the same account: blanks, a comma and Swedbank's
        // check digit; or no clearing number, which a request reads as 3300.
        {{"6007", "G", "BAG-V", "6007", "8327-9, 123 456 789-0"}, "", "0000000000006007", "8327001234567890", "6007",
         "8327-9, 123 456 789-0"},
        {{"6008", "H", "BAG-V", "6008", "8401278711"}, "", "0000000000006008", "3300008401278711", "6008",
         "8401278711"},
        {{"6009", "I", "BAG-V", "6009", "8327-9, 123 456 789-0"}, "", "0000000000006009", "8327001234567891", "6009",
         "8327,1234567891"},   // another account in the same form
        // An organisation number with the tax agency's "16", Bankgirot's "00".
        {{"6010", "J", "BAG-V", "", "", "16556328-6946"}, "005563286946", "0000000000009997", "8327000012345678",
         "9997", "8327,12345678"},
    };
    QStringList lines;
    for (const auto& c : cases) {
        add(c.kund);
        lines << Stripped(NewExtract(c.id12, c.payer16, c.account16));
    }
    const QString file = put(fromBgc(), QStringLiteral("UTDRAG.txt"), lines);
    app::TData& data = connectedData();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), int(lines.size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kund.kundnr);
        EXPECT_EQ(col("anm2", u(c.kund.kundnr)), u(c.anm2));
        EXPECT_EQ(col("anm1", u(c.kund.kundnr)), u(c.anm1));
        const bool rewritten = QByteArray(c.kund.anm1) != c.anm1;
        EXPECT_EQ(allTexts().filter(u("Uppdaterar kontonummer på kund \"%1\"").arg(u(c.kund.namn))).size(),
                  rewritten ? 1 : 0);
        EXPECT_EQ(allTexts().filter(u("Uppdaterar betalarnummer på kund \"%1\"").arg(u(c.kund.namn))).size(),
                  QByteArray(c.kund.anm2) != c.anm2 ? 1 : 0);
    }
    EXPECT_EQ(col("betvillk", "6004"), u("AG"));
    EXPECT_EQ(col("betvillk", "6006"), u("BAG-V"));
    EXPECT_EQ(col("betvillk", "6010"), u("AG"));
    EXPECT_FALSE(allTexts().join(u'\n').contains(u("Kunde inte hitta någon kund med betalarnummer \"9997\"")));
}

// The company's own Autogiro terms, as its invoices are selected by, are kept by an
// extract; a cancellation the user asked for stands.
TEST_F(MandateProcesses, AnExtractKeepsTheCompanysAutogiroTermsAndACancellationAskedFor)
{
    writeIni(QStringLiteral("AutoGiro"), u("Betalningsvillkor"), QStringLiteral("AUTO*"));
    const Kund kunder[] = {{"6001", "A", "AUTO1", "6001"}, {"6002", "B", "AG_M", "6002"}, {"6003", "C", "MAG", "6003"},
                           {"6004", "D", "BAG-V", "6004"}};
    QStringList lines;
    for (const Kund& k : kunder) {
        add(k);
        lines << Stripped(NewExtract("", QByteArray(12, '0').append(k.anm2).constData(), "8327000012345678"));
    }
    const QString file = put(fromBgc(), QStringLiteral("UTDRAG.txt"), lines);
    app::TData& data = connectedData();
    EXPECT_EQ(data.BearbetaMedgivandesvar(file), 4);
    EXPECT_EQ(col("betvillk", "6001"), u("AUTO1"));
    EXPECT_EQ(col("betvillk", "6002"), u("AG_M"));
    EXPECT_EQ(col("betvillk", "6003"), u("MAG"));
    EXPECT_EQ(col("betvillk", "6004"), u("AG"));
    EXPECT_EQ(texts(app::kLogWarning).filter(u("Bankgirot har kvar medgivandet")).size(), 1);
}

// An internet-bank mandate whose payer number is all zeros approves nobody: the customer
// its personal number finds keeps its terms and gets no empty payer number, the log and
// standard error name the record, and the file's other mandates are read as ever.
TEST_F(MandateProcesses, AnInternetBankMandateWithoutAPayerNumberApprovesNobody)
{
    add({"4001", "Anna Ek", "PAG", "", "", "750505-0042"});
    add({"4002", "Bo Lind", "PAG", "5678", ""});
    const QString file = put(fromBgc(), QStringLiteral("EMEDGIV.txt"),
                             {InetOpening(), InetMandate("0000000000000000", "8327000012345678", "197505050042"),
                              InetName("Anna Ek", ""), InetMandate("0000000000005678", "8327000000054321", ""),
                              InetName("Bo Lind", ""), InetEnd(4)});
    app::TData& data = connectedData();
    QStringList shown;
    data.setCompareXmlMandate([&](const QDomElement& m) {
        this->data->LoadXmlMedgivande(m);
        shown << this->data->XmlMedgivandenCD()->FieldByName(QStringLiteral("NamnAdress1"))->AsString();
        return true;
    });
    static QStringList* caught = nullptr;
    QStringList standardError;
    caught = &standardError;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { *caught << m; });
    const int leftOut = data.LasInMedgivandeViaInternetbank(file, true);
    qInstallMessageHandler(previous);

    EXPECT_EQ(leftOut, 1);
    EXPECT_EQ(shown, QStringList{u("Bo Lind")});
    EXPECT_EQ(col("betvillk", "4001"), u("PAG"));
    EXPECT_EQ(col("anm2", "4001"), QString());
    EXPECT_EQ(col("betvillk", "4002"), u("AG"));
    const QString named = u("Medgivandet på rad 2 (\"Anna Ek\", person-/organisationsnummer 197505050042) har inget "
                            "betalarnummer och har inte lästs in: en kund utan betalarnummer kan inte debiteras.");
    EXPECT_TRUE(texts(app::kLogError).contains(named)) << allTexts().join(u'\n').toStdString();
    EXPECT_TRUE(standardError.contains(named)) << standardError.join(u'\n').toStdString();
}

// Mended: approving an internet-bank mandate for a customer holding the same account
// dropped the account number's leading zero (9045,064849803 became 9045,64849803).
TEST_F(MandateProcesses, AnInternetBankApprovalKeepsTheCustomersFormOfTheSameAccountAndItsAutogiroTerms)
{
    add({"4001", "Anna Ek", "PAG", "1234", "9045,064849803"});
    add({"4002", "Bo Lind", "AG_KS", "5678", "9045,064849803"});
    const QString file = put(fromBgc(), QStringLiteral("EMEDGIV.txt"),
                             {InetOpening(), InetMandate("0000000000001234", "9045000064849803", ""),
                              InetName("Anna Ek", ""), InetMandate("0000000000005678", "9045000064849804", ""),
                              InetName("Bo Lind", ""), InetEnd(4)});
    app::TData& data = connectedData();
    data.setCompareXmlMandate([&](const QDomElement& m) {
        this->data->LoadXmlMedgivande(m);
        return true;
    });
    data.LasInMedgivandeViaInternetbank(file, true);
    EXPECT_EQ(col("anm1", "4001"), u("9045,064849803"));
    EXPECT_EQ(col("anm1", "4002"), u("9045,64849804")) << "another account is written";
    EXPECT_EQ(col("betvillk", "4001"), u("AG"));
    EXPECT_EQ(col("betvillk", "4002"), u("AG_KS")) << "Autogiro terms with their period stay";
}
