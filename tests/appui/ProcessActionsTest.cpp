// Every process of the main window as a user runs it on the demo company: from its menu
// item or its tile, at a screen, so that each real dialog is built and shown (the file
// dialog answered with a typed name, the interval and currency dialogs filled in, the
// mandate comparison approved, questions answered); and what the company and the folders
// hold afterwards.
#include "tests/appdata/AppFixture.h"
#include "tests/FileTestUtil.h"
#include "tests/appui/ModalDialogs.h"
#include "tests/engine/MandateLayouts.h"
#include "tests/engine/ReportFiles.h"

#include "app/data/CompanyLock.h"
#include "engine/BGCMoney.h"
#include "app/ui/LogView.h"
#include "app/ui/ShortcutsView.h"
#include "app/ui/frmCompareXmlCustInfo.h"
#include "app/ui/frmEnterIntervalDialog.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmPrefs.h"
#include "app/ui/frmValutaOmvandling.h"
#include "platform/Ansi.h"
#include "standin/bgc/BgcAnswer.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace apptest;

namespace {

// A Bankgirot BgMax file of one payment; order 100001 of the demo is invoice 1001.
QStringList DemoBgMax()
{
    using reportfiles::ComposeRecord;
    return {
        ComposeRecord({{1, "01"}, {3, "BGMAX"}, {23, "01"}, {25, "20240315101112123456"}, {45, "P"}}),
        ComposeRecord({{1, "05"}, {3, "0050501055"}, {23, "SEK"}}),
        ComposeRecord({{1, "20"}, {3, "0012345678"}, {13, "W100001"}, {38, "000000000000015000"}, {56, "2"},
                       {57, "0"}, {58, "000000000001"}}),
        ComposeRecord({{1, "15"}, {3, "00000000000000000000000099601234567"}, {38, "20240315"}, {46, "00001"},
                       {51, "000000000000015000"}, {69, "SEK"}, {72, "00000001"}}),
        ComposeRecord({{1, "70"}, {3, "00000001"}, {11, "00000000"}, {19, "00000000"}, {27, "00000001"}}),
    };
}

struct ActionCase;

// The program's window on the demo company, at a screen.
class AtTheScreen : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        // How the company's order numbers show in a BgMax reference.
        writeIni("BGMAX", "Ordernr RegExp", "W(\\d+)");
        QApplication::setQuitOnLastWindowClosed(false);
        foundation::InitStartupEnvironment({path("app") + "/AutoGiro"});
        foundation::ProductFolderName = "AutoGiro";
        platform::setFormatSettings(platform::FormatSettings::swedish());
        platform::setDialogService(person);
        create();
        form = std::make_unique<app::TMainForm>(data.get(), app::DataLinks(*data));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        QApplication::setQuitOnLastWindowClosed(true);
        foundation::FinalizeStartupEnvironment();
        DemoTest::TearDown();
    }

    QAction* action(const char* name) const
    {
        auto* a = form->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // A menu item is triggered; a tile is clicked where the view shows it.
    void run(const char* name)
    {
        QAction* a = action(name);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled()) << name;
        app::TShortcutsView& view = *form->ShortcutsView();
        for (int i = 0; i < view.TileCount(); ++i)
            if (view.TileAction(i) == a) {
                form->Pages()->setCurrentWidget(form->ShortcutsTab());
                view.scrollToItem(view.TileItem(i));
                const QPoint at = view.visualItemRect(view.TileItem(i)).center();
                QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
                return;
            }
        a->trigger();
    }

    // Acts on the window's own dialog of type D once the process shows it; the test fails
    // when it never does.
    template <class D>
    void onceShown(std::function<void(D&)> act)
    {
        shown.push_back(std::make_shared<bool>(false));
        whenShown<D>(std::move(act), shown.back().get(), PersonAtScreen::kWaitMs);
    }
    void expectEveryDialogShown() const
    {
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(*shown[i]) << "dialog " << i << " was not shown";
        EXPECT_TRUE(person->allAnswered());
    }
    // Every dialog shown and answered, no error shown, the window free for the next process.
    void expectRanCleanly() const
    {
        expectEveryDialogShown();
        for (const platform::MessageRequest& m : person->messages)
            EXPECT_NE(m.type, platform::MsgDlgType::mtError) << m.text.toStdString();
        EXPECT_FALSE(form->WorkingGuard());
        EXPECT_EQ(form->StatusText(0), "") << "what the process was doing is over";
    }
    // The log's rows, top to bottom.
    QStringList logRows() const
    {
        QStringList rows;
        for (int r = 0; r < form->LogView()->RowCount(); ++r)
            rows << form->LogView()->MessageText(r);
        return rows;
    }

    QString fromBgc() const { return filesRoot() + u("Från BGC/"); }
    QString toAdmin() const { return filesRoot() + u("Till Admin/"); }
    QString xmlFolder() const { return filesRoot() + u("Hämtade medgivanden/"); }
    QString write(const QString& file, const QStringList& lines)
    {
        QDir().mkpath(QFileInfo(file).path());
        platform::SaveLinesToFile(file, lines);
        return file;
    }
    // Gone from its folder and kept in "Behandlade" beside it.
    static bool processed(const QString& file)
    {
        const QFileInfo f(file);
        const QStringList kept =
            QDir(f.path() + "/Behandlade").entryList({f.completeBaseName() + "*"}, QDir::Files);
        return !f.exists() && !kept.isEmpty();
    }
    QStringList unprintedAutogiro(const QString& condition = "1 = 1")
    {
        return strings("select f.doknr from oof f, kund k where f.doktyp = 'F' and f.ej_klar = 0 and "
                       "f.makul = 0 and k.kundnr = f.kundnr and f.utsk = 0 and f.betvillk like 'AG%' and "
                       + condition + " order by f.doknr");
    }
    QStringList printed(const QStringList& invoices)
    {
        return strings("select doknr from oof where doktyp = 'F' and utsk = 1 and doknr in ('" + invoices.join("','")
                       + "') order by doknr");
    }
    QString order() const { return toBgc() + "BET_240315_1.txt"; }
    QStringList invoicesInOrder() const
    {
        return invoicesOfPaymentOrder(platform::LoadLinesFromFile(order()));
    }
    QString col(const char* column, const QString& kundnr)
    {
        return value(QStringLiteral("SELECT %1 FROM kund WHERE kundnr = ?").arg(QLatin1String(column)), {kundnr})
            .toString();
    }
    int payments() { return value("SELECT count(*) FROM kundinbet").toInt(); }

    // The unprinted invoices placed in a payment order through "Fakturera", and Bankgirot's
    // report of that order in "Från BGC": the first debit refused for want of cover.
    QString reportOfAnOrder()
    {
        run("SkapaAutoGiroUnderl");
        EXPECT_TRUE(QFileInfo::exists(order()));
        const QStringList lines = platform::LoadLinesFromFile(order());
        QHash<QString, QChar> refused;
        for (const QString& l : lines)
            if (l.startsWith("82")) {
                refused.insert(l.mid(53, 16).trimmed(), QLatin1Char('1'));
                break;
            }
        const QString file = fromBgc() + "Betalningsspecifikation_20240315.txt";
        write(file, bgcstandin::PaymentReport(lines, refused, QDateTime(QDate(2024, 3, 15), QTime(6, 15))));
        return file;
    }
    // The currency dialog, used as it opens: on the company's own currencies.
    void useTheOfferedRate()
    {
        onceShown<app::TValutaOmvandlingDialog>([](app::TValutaOmvandlingDialog& d) {
            auto* list = control<QComboBox>(d, "ValutaCB");
            EXPECT_GT(list->count(), 1) << "the currencies of the accounting program";
            EXPECT_EQ(list->currentText(), u("Sverige"));
            EXPECT_EQ(control<QLineEdit>(d, "KursEdit")->text(), "1");
            control<QPushButton>(d, "AnvandBtn")->click();
        });
    }
    void approveTheMandate()
    {
        onceShown<app::TCompareCustWXmlInfoDialog>(
            [](app::TCompareCustWXmlInfoDialog& d) { control<QPushButton>(d, "GodkannBtn")->click(); });
    }
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // "Ange intervall": the kind chosen, the two ends typed, "Fortsätt".
    void fillInInterval(const char* kind, const QString& from, const QString& to)
    {
        onceShown<app::TEnterIntervalDialog>([kind, from, to](app::TEnterIntervalDialog& d) {
            control<QRadioButton>(d, kind)->click();
            type(control<QLineEdit>(d, "FromEdit"), from);
            type(control<QLineEdit>(d, "ToEdit"), to);
            control<QPushButton>(d, "FortsattBtn")->click();
        });
    }

    std::shared_ptr<PersonAtScreen> person = std::make_shared<PersonAtScreen>();
    std::unique_ptr<app::TMainForm> form;
    std::vector<std::shared_ptr<bool>> shown;
};

class ProcessActions : public AtTheScreen, public ::testing::WithParamInterface<ActionCase> {
public:
    // --- What a user does, and what must come of it --------------------------------------
    void invoiceTheUnprinted(const char* action);
    void invoiceAnInterval(const char* action);
    void invoiceDueDates(const char* action);
    void invoiceFromAFile(const char* action);
    void readPayments(const char* action);
    void convertPayments(const char* action);
    void checkReferences(const char* action);
    void requestMandates(const char* action);
    void readMandateAnswers(const char* action);
    void readInternetBankMandates(const char* action);
    void readWebPageMandates(const char* action);
};

struct ActionCase {
    const char* name;
    const char* action;   // the menu item's or the tile's
    void (ProcessActions::*use)(const char* action);
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.action; }


QSet<QString> setOf(const QStringList& l) { return QSet<QString>(l.begin(), l.end()); }

void ProcessActions::invoiceTheUnprinted(const char* action)
{
    const QStringList due = unprintedAutogiro();
    ASSERT_FALSE(due.isEmpty());
    run(action);
    expectRanCleanly();
    ASSERT_TRUE(QFileInfo::exists(order()));
    const QStringList placed = invoicesInOrder();
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_TRUE(setOf(due).contains(setOf(placed)));
    EXPECT_EQ(setOf(printed(placed)), setOf(placed));
    EXPECT_EQ(person->beeps.back(), platform::MsgDlgType::mtInformation);
}

void ProcessActions::invoiceAnInterval(const char* action)
{
    exec("UPDATE oof SET utsk = 0");
    const QStringList due = unprintedAutogiro();
    ASSERT_GE(due.size(), 3);
    const QString from = due[0], to = due[1];
    const QStringList expected = unprintedAutogiro("f.doknr between " + from + " and " + to);
    fillInInterval("InvNoRB", from, to);
    run(action);
    expectRanCleanly();
    ASSERT_TRUE(QFileInfo::exists(order()));
    EXPECT_EQ(setOf(invoicesInOrder()), setOf(QStringList{from, to}));
    EXPECT_EQ(setOf(expected), setOf(QStringList{from, to}));
    EXPECT_EQ(setOf(printed(due)), setOf(QStringList{from, to}));
}

void ProcessActions::invoiceDueDates(const char* action)
{
    const QString day = value("select min(f.datum2) from oof f, kund k where f.doktyp = 'F' and f.ej_klar = 0 and "
                              "f.makul = 0 and k.kundnr = f.kundnr and f.utsk = 0 and f.betvillk like 'AG%'")
                            .toString();
    ASSERT_FALSE(day.isEmpty());
    const QStringList expected = unprintedAutogiro("f.datum2 = '" + day + "'");
    fillInInterval("DueDateRB", day, day);
    run(action);
    expectRanCleanly();
    ASSERT_TRUE(QFileInfo::exists(order()));
    EXPECT_EQ(setOf(invoicesInOrder()), setOf(expected));
    EXPECT_EQ(setOf(printed(expected)), setOf(expected));
}

void ProcessActions::invoiceFromAFile(const char* action)
{
    const QStringList due = unprintedAutogiro();
    ASSERT_GE(due.size(), 3);
    const QString file = write(path("fakturor.txt"), {due[2] + "\tx", due[0]});
    person->pushFiles({file});
    run(action);
    expectRanCleanly();
    ASSERT_EQ(person->fileRequests.size(), 1u);
    EXPECT_TRUE(person->fileRequests[0].filter.contains("*.txt"));
    ASSERT_TRUE(QFileInfo::exists(order()));
    EXPECT_EQ(setOf(invoicesInOrder()), setOf(QStringList{due[0], due[2]}));
    EXPECT_EQ(setOf(printed(due)), setOf(QStringList{due[0], due[2]}));
}

void ProcessActions::readPayments(const char* action)
{
    const QString report = reportOfAnOrder();
    const QStringList placed = invoicesInOrder();
    ASSERT_GE(placed.size(), 2);
    const int before = payments();
    person->pushFiles({report});
    useTheOfferedRate();
    run(action);
    expectRanCleanly();
    EXPECT_EQ(QDir(person->fileRequests.back().folder), QDir(fromBgc()));
    EXPECT_TRUE(processed(report));
    // The refused first debit is not booked; every other debit and payout is, once.
    const QStringList booked = strings("select faktnr from kundinbet order by inbetnr").mid(before);
    EXPECT_EQ(setOf(booked), setOf(placed.mid(1)));
    EXPECT_EQ(payments() - before, platform::LoadLinesFromFile(order()).filter(QRegularExpression("^(82|32)")).size() - 1);
    EXPECT_FALSE(QFileInfo::exists(toAdmin() + QFileInfo(report).fileName()));
}

void ProcessActions::convertPayments(const char* action)
{
    const QString report = reportOfAnOrder();
    const int before = payments();
    person->pushFiles({report});
    useTheOfferedRate();
    run(action);
    expectRanCleanly();
    EXPECT_TRUE(processed(report));
    const QStringList converted = platform::LoadLinesFromFile(toAdmin() + QFileInfo(report).fileName());
    EXPECT_FALSE(converted.isEmpty());
    EXPECT_EQ(payments(), before) << "converted, not booked";
}

void ProcessActions::checkReferences(const char* action)
{
    const QString file = write(fromBgc() + "bgmax.txt", DemoBgMax());
    person->pushFiles({file});
    run(action);
    expectRanCleanly();
    EXPECT_TRUE(processed(file));
    const QStringList checked = platform::LoadLinesFromFile(toAdmin() + "bgmax.txt");
    ASSERT_EQ(checked.size(), 5);
    EXPECT_EQ(platform::Columns(checked[2], 13, 37), QString("1001").leftJustified(25));
}

void ProcessActions::requestMandates(const char* action)
{
    exec("UPDATE kund SET anm2 = kundnr, pgiro = '12345-6' WHERE betvillk IN ('BAG', 'MAG')");
    const QStringList requested = strings("select kundnr from kund where betvillk in ('BAG', 'MAG') order by kundnr");
    ASSERT_FALSE(requested.isEmpty());
    run(action);
    expectRanCleanly();
    ASSERT_EQ(filesIn(toBgc()), QStringList({"MEDG_240315_1.txt"}));
    EXPECT_EQ(platform::LoadLinesFromFile(toBgc() + "MEDG_240315_1.txt").size(), requested.size() + 1);
    EXPECT_EQ(strings("select kundnr from kund where betvillk in ('BAG-V', 'MAG-V') order by kundnr"), requested);
}

void ProcessActions::readMandateAnswers(const char* action)
{
    const QString kundnr = strings("select kundnr from kund where betvillk = 'BAG' order by kundnr").value(0);
    ASSERT_FALSE(kundnr.isEmpty());
    exec("UPDATE kund SET anm2 = kundnr, betvillk = 'BAG-V' WHERE kundnr = ?", {kundnr});
    const QByteArray payer = kundnr.rightJustified(16, '0').toLatin1();
    const QString file = write(fromBgc() + "MEDAVI.txt", {mandatelayout::NewAdviceOpening(),
                                                          mandatelayout::NewAdvice(payer.constData(), "04", "32"),
                                                          mandatelayout::AdviceEnd(1)});
    person->pushFiles({file});
    run(action);
    expectRanCleanly();
    EXPECT_EQ(col("betvillk", kundnr), "AG");
    EXPECT_TRUE(processed(file));
}

void ProcessActions::readInternetBankMandates(const char* action)
{
    using namespace mandatelayout;
    const QString file =
        write(fromBgc() + "EMEDGIV.txt", {InetOpening(), InetMandate("0000000000005678", "3300000000001955", ""),
                                          InetName("Åsa Öberg", ""), InetPostal("21212", "Malmö"), InetEnd(3)});
    person->pushFiles({file});
    person->pushMessage(platform::mrNo);   // not yet approved in Bankgirot's online service
    approveTheMandate();
    run(action);
    expectRanCleanly();
    const QString created = value(u("SELECT kundnr FROM kund WHERE namn = 'Åsa Öberg'")).toString();
    ASSERT_FALSE(created.isEmpty());
    EXPECT_EQ(col("ort", created), u("Malmö"));
    EXPECT_EQ(col("betvillk", created), "BAG");
    EXPECT_TRUE(processed(file));
}

void ProcessActions::readWebPageMandates(const char* action)
{
    exec("INSERT INTO kund (kundnr, namn, betvillk, anm2) VALUES ('4001', 'Anna Ek', 'PAG', '4001')");
    const QString file = write(
        xmlFolder() + "webb.xml",
        {u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement><MedgivandeViaHemsida>"
           "<Betalarnummer_x002F_Kundnummer>4001</Betalarnummer_x002F_Kundnummer>"
           "<Clearingnr>8327</Clearingnr><Kontonr>12345</Kontonr>"
           "</MedgivandeViaHemsida></DocumentElement>")});
    person->pushFiles({file});
    person->pushMessage(platform::mrYes);   // approved in Bankgirot's online service
    approveTheMandate();
    run(action);
    expectRanCleanly();
    EXPECT_EQ(QDir(person->fileRequests.back().folder), QDir(xmlFolder()));
    EXPECT_EQ(col("betvillk", "4001"), "AG");
    EXPECT_EQ(col("anm1", "4001"), "8327,12345");
    EXPECT_TRUE(processed(file));
}

// Each item of "Åtgärder" that runs a process, and each tile.
const ActionCase kCases[] = {
    {"Fakturera", "SkapaAutoGiroUnderl", &ProcessActions::invoiceTheUnprinted},
    {"FaktureraTile", "SkapaAutogirounderlagGenvag", &ProcessActions::invoiceTheUnprinted},
    {"FaktureraIntervallAvFakturanummer", "CreateAGFromIntervalA", &ProcessActions::invoiceAnInterval},
    {"FaktureraIntervallAvForfallodagar", "CreateAGFromIntervalA", &ProcessActions::invoiceDueDates},
    {"FaktureraFranFil", "SkapaUnderlagFranFilA", &ProcessActions::invoiceFromAFile},
    {"LasInBetalningar", "HandleAGReport", &ProcessActions::readPayments},
    {"LasInBetalningarTile", "LasInAutogirorapportGenvag", &ProcessActions::readPayments},
    {"KonverteraTillAutomatiskAvprickning", "KonvAutoGiro", &ProcessActions::convertPayments},
    {"KontrolleraReferenserIFil", "WashRefsInFile", &ProcessActions::checkReferences},
    {"BegarAutogiro", "SkapaMedgivandeunderlag", &ProcessActions::requestMandates},
    {"BegarAutogiroTile", "SkapaMedgivandenGenvag", &ProcessActions::requestMandates},
    {"Medgivandesvar", "LasInMedgivandesvar", &ProcessActions::readMandateAnswers},
    {"MedgivandesvarTile", "LasInMedgivandesvarGenvag", &ProcessActions::readMandateAnswers},
    {"MedgivandeViaInternetbank", "LasInMedgivandeViaInetbankA", &ProcessActions::readInternetBankMandates},
    {"MedgivandeViaInternetbankTile", "LasInMedgivandeViaInetbankGenvag", &ProcessActions::readInternetBankMandates},
    {"MedgivandeViaHemsida", "LasInXmlMedgivandeA", &ProcessActions::readWebPageMandates},
    {"MedgivandeViaHemsidaTile", "HamtaMedgivandeFranNatetGenvag", &ProcessActions::readWebPageMandates},
};

} // namespace

TEST_P(ProcessActions, RunsThroughItsOwnDialogs)
{
    (this->*GetParam().use)(GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, ProcessActions, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// The currency dialog that reading a report shows opens the company's currency table
// through the data module's query, handed to it as a plain dataset.
TEST_F(AtTheScreen, TheCurrencyDialogOffersTheCompanysCurrencies)
{
    ASSERT_TRUE(data->ConnectToAdmin({}, {}, {}));
    data->BeginReportRun();
    ASSERT_FALSE(data->ValutorQ()->Active());
    QStringList offered;
    onceShown<app::TValutaOmvandlingDialog>([&offered](app::TValutaOmvandlingDialog& d) {
        auto* list = control<QComboBox>(d, "ValutaCB");
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemText(i);
        control<QPushButton>(d, "AnvandBtn")->click();
    });
    ASSERT_TRUE(data->CurrencyDialog);
    EXPECT_TRUE(data->CurrencyDialog("SEK"));   // the window's own
    expectRanCleanly();
    EXPECT_EQ(offered, QStringList({"Danmark", u("Euroområdet"), "Norge", "Storbritannien", "Sverige", "USA"}))
        << "the ISO currencies, by country";
    EXPECT_EQ(data->ValutaOmvCD()->FieldByName("Kurs")->AsFloat(), 1.0);
    data->EndReportRun();
    data->DisconnectFromAdmin();
}

// An exception that leaves an event handler is shown, and the program goes on: the help
// of the settings dialog without a help file, by its button, by Alt+H and by F1, and the
// main window's F1.
TEST_F(AtTheScreen, AFailureInAnEventHandlerIsShownAndTheProgramGoesOn)
{
    const QString savedHelp = foundation::ApplicationHelpFile;
    foundation::ApplicationHelpFile = "AutoGiro.chm";
    const QString noHelp = u("Det finns ingen hjälpfil [AutoGiro.chm].");
    QStringList opened;
    form->ShellOpen = [&opened](const QString& document) {
        opened << document;
        return 0;
    };

    int asked = 0;
    // The offscreen platform gives the focus back to no window when a box closes.
    const auto activate = [](QWidget& w) {
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    };
    onceShown<app::TPrefsDialog>([&](app::TPrefsDialog& d) {
        // A button's Alt letter clicks it once its pressed look has shown.
        const auto failedOnce = [&](const char* how) {
            ++asked;
            (void)QTest::qWaitFor([&] { return person->messages.size() == size_t(asked); }, 2000);
            ASSERT_EQ(person->messages.size(), size_t(asked)) << how;
            EXPECT_EQ(person->messages.back().text, noHelp) << how;
            EXPECT_EQ(person->messages.back().type, platform::MsgDlgType::mtError) << how;
            EXPECT_TRUE(d.isVisible()) << how;
        };
        activate(d);
        QTest::mouseClick(control<QPushButton>(d, "HelpBtn"), Qt::LeftButton);
        failedOnce("the button");
        activate(d);
        QTest::keyClick(&d, Qt::Key_H, Qt::AltModifier);
        failedOnce("Alt+H");
        activate(d);
        QTest::keyClick(&d, Qt::Key_F1);
        failedOnce("F1");
        control<QPushButton>(d, "CancelBtn")->click();
    });
    run("EditPrefs");
    expectEveryDialogShown();
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(form->WorkingGuard());

    // The window goes on: F1 there fails the same way, and opens the help once there is one.
    activate(*form);
    QTest::keyClick(form.get(), Qt::Key_F1);
    ASSERT_EQ(person->messages.size(), 4u);
    EXPECT_EQ(person->messages.back().text, noHelp);
    QFile help(path("app/AutoGiro.chm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    activate(*form);
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_EQ(person->messages.size(), 4u);
    EXPECT_EQ(opened, QStringList{help.fileName()});
    foundation::ApplicationHelpFile = savedHelp;
}

// An action that ends in an error box has every row it showed in the log file, the
// error's too, by the time the box is answered: "Konvertera" of an empty file, and a
// BgMax file read as Bankgirot's report.
TEST_F(AtTheScreen, AnActionEndingInAnErrorBoxLeavesEveryRowInTheLogFile)
{
    const struct {
        const char* action;
        const char* file;
        QStringList lines;
    } cases[] = {
        {"KonvAutoGiro", "tom.txt", {}},
        {"HandleAGReport", "bgmax.txt", DemoBgMax()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        person->messages.clear();
        person->pushFiles({write(fromBgc() + c.file, c.lines)});
        // The file as it stands while the box is open, with the rows the window shows then.
        QStringList lines, shown;
        person->whileOpen = [&](const platform::MessageRequest& r) {
            if (r.type != platform::MsgDlgType::mtError)
                return;
            QFile f(data->LogFileName());
            lines = f.open(QIODevice::ReadOnly) ? platform::SplitLines(platform::AnsiToString(f.readAll()))
                                                : QStringList{QStringLiteral("(no log file)")};
            const app::TLogView& view = *form->LogView();
            shown.clear();
            for (int r = 0; r < view.RowCount(); ++r)
                shown << view.TimeText(r) + "\t" + view.MessageText(r);
        };
        run(c.action);
        person->whileOpen = nullptr;
        expectEveryDialogShown();
        ASSERT_FALSE(person->messages.empty());
        EXPECT_EQ(person->messages.back().type, platform::MsgDlgType::mtError);
        const QString error = app::LogRowText(person->messages.back().text);
        EXPECT_TRUE(logRows().contains(error)) << logRows().join("\n").toStdString();

        ASSERT_FALSE(shown.isEmpty()) << "the error box was not open";
        EXPECT_TRUE(shown.last().endsWith("\t" + error)) << shown.join("\n").toStdString();
        ASSERT_GE(lines.size(), shown.size()) << lines.join("\n").toStdString();
        EXPECT_EQ(lines.mid(lines.size() - shown.size()), shown);
    }
}

// A company whose file cannot be read is told with its cause once at start-up, when the
// window can log it, and once by an action on it, never as a folder out of reach.
TEST_F(AtTheScreen, ACompanyThatCannotBeOpenedIsToldOnceWithItsCause)
{
    form.reset();
    data->DisconnectFromAdmin();
    for (const char* file : {"company.db", "company.db-wal", "company.db-shm"})
        QFile::remove(company() + "/" + file);
    QFile damaged(company() + "/company.db");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("inte en databas\r\n");
    damaged.close();
    const QString error = u("Ett fel uppstod när programmet skulle ansluta till Visma Integration: Visma Integration "
                            "felkod 112:  Databasfel: company.db kan inte läsas: Filen är ingen databas.");
    const auto told = [&] {
        int n = 0;
        for (const platform::MessageRequest& m : person->messages)
            n += m.text == error ? 1 : 0;
        return n;
    };
    person->messages.clear();
    data->LoadSettings();
    EXPECT_EQ(told(), 0) << "not before the window can log it";

    form = std::make_unique<app::TMainForm>(data.get(), app::DataLinks(*data));
    form->show();
    for (int i = 0; i < 500 && told() == 0; ++i)
        QTest::qWait(10);
    QTest::qWait(50);
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(logRows().filter(app::LogRowText(error)).size(), 1) << logRows().join("\n").toStdString();

    person->messages.clear();
    run("SkapaAutoGiroUnderl");
    expectEveryDialogShown();
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(person->messages.size(), 1u) << person->messages.back().text.toStdString();
    EXPECT_EQ(logRows().filter(app::LogRowText(error)).size(), 2) << logRows().join("\n").toStdString();
    EXPECT_TRUE(logRows().filter(u("komma åt mappen")).isEmpty()) << logRows().join("\n").toStdString();
    EXPECT_FALSE(form->WorkingGuard());
}

// A line of an invoice-number file that is no number stops the run in an error box, in
// Swedish and naming the field; the log keeps it too, and nothing is written.
TEST_F(AtTheScreen, AnInvoiceNumberThatIsNoNumberIsShownAndLogged)
{
    const QStringList due = unprintedAutogiro();
    ASSERT_FALSE(due.isEmpty());
    person->pushFiles({write(path("fakturor.txt"), {due[0], "abc"})});
    run("SkapaUnderlagFranFilA");
    expectEveryDialogShown();
    const QString why = u("'abc' är inte ett giltigt heltal för fältet Fakturanr");
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_EQ(person->messages[0].text, why);
    EXPECT_EQ(logRows().filter(why).size(), 1) << logRows().join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(order()));
    EXPECT_TRUE(printed(due).isEmpty());
    EXPECT_FALSE(form->WorkingGuard());
}

// "Kontrollera referenser i fil" checks one file per run: with several chosen, the first
// is checked and the others are named in the log as not checked, and stay where they are.
// Mended: they were named above the run's heading, and the log ended with the check's
// success; it ends with them, as warnings.
TEST_F(AtTheScreen, CheckingReferencesChecksTheFirstFileAndNamesTheOthers)
{
    const QStringList bgmax = DemoBgMax();
    const QString first = write(fromBgc() + "bgmax1.txt", bgmax);
    const QString second = write(fromBgc() + "bgmax2.txt", bgmax);
    const QString third = write(fromBgc() + "bgmax3.txt", bgmax);
    person->pushFiles({first, second, third});
    run("WashRefsInFile");
    expectRanCleanly();
    EXPECT_TRUE(processed(first));
    EXPECT_TRUE(QFileInfo::exists(toAdmin() + "bgmax1.txt"));
    for (const QString& other : {second, third}) {
        EXPECT_TRUE(QFileInfo::exists(other));
        EXPECT_FALSE(QFileInfo::exists(toAdmin() + QFileInfo(other).fileName()));
        EXPECT_EQ(logRows().filter(u("Filen \"%1\" kontrollerades inte").arg(other)).size(), 1)
            << logRows().join("\n").toStdString();
    }
    EXPECT_EQ(person->beeps.back(), platform::MsgDlgType::mtWarning) << "not every file given was checked";
    const QStringList rows = logRows();
    const int heading = rows.indexOf(u("--- Kontrollerar referenser ---"));
    ASSERT_GE(heading, 0) << rows.join("\n").toStdString();
    const QStringList last = rows.mid(rows.size() - 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(last[i].startsWith(u("Filen \"%1\" kontrollerades inte").arg(i == 0 ? second : third)))
            << rows.join("\n").toStdString();
    for (int r = rows.size() - 2; r < rows.size(); ++r)
        EXPECT_EQ(form->LogView()->ImageIndex(r), app::kLogWarning);
}

// Names typed key by key in the file dialog, as a person types them, each reach the
// action: of three typed for "Kontrollera referenser i fil", the first is checked and the
// two others are named as not checked. Mended: the dialog answered one of them, and the
// others were neither checked nor named.
TEST_F(AtTheScreen, EveryFileNameTypedInTheDialogReachesTheAction)
{
    const QStringList bgmax = DemoBgMax();
    const QString first = write(fromBgc() + "z3.txt", bgmax);
    const QString others[] = {write(fromBgc() + "a1.txt", bgmax), write(fromBgc() + "m2.txt", bgmax)};
    person->typesNames = true;
    person->pushFiles({first, others[0], others[1]});
    run("WashRefsInFile");
    expectRanCleanly();
    EXPECT_TRUE(processed(first));
    for (const QString& other : others) {
        EXPECT_TRUE(QFileInfo::exists(other));
        EXPECT_EQ(logRows().filter(u("Filen \"%1\" kontrollerades inte").arg(other)).size(), 1)
            << logRows().join("\n").toStdString();
    }
}

// The bank-file actions share one open dialog. Mended: it proposed the file last chosen,
// its full name joined to the next action's folder, so that "Läs in medgivandesvar"
// opened outside "Från BGC" with the payment report just read in its name field. Each
// opening starts in "Från BGC", lists what lies there and proposes no name, also after a
// file chosen in another folder.
TEST_F(AtTheScreen, EachBankFileActionOpensInFranBgcWithNoNameCarriedOver)
{
    person->readListings = true;
    const QString report = reportOfAnOrder();
    person->pushFiles({report});
    useTheOfferedRate();
    run("HandleAGReport");
    expectRanCleanly();
    ASSERT_TRUE(processed(report));

    const QString kundnr = strings("select kundnr from kund where betvillk = 'BAG' order by kundnr").value(0);
    ASSERT_FALSE(kundnr.isEmpty());
    exec("UPDATE kund SET anm2 = kundnr, betvillk = 'BAG-V' WHERE kundnr = ?", {kundnr});
    const QByteArray payer = kundnr.rightJustified(16, '0').toLatin1();
    const QString answers = write(fromBgc() + "MEDAVI.txt", {mandatelayout::NewAdviceOpening(),
                                                             mandatelayout::NewAdvice(payer.constData(), "04", "32"),
                                                             mandatelayout::AdviceEnd(1)});
    person->pushFiles({answers});
    run("LasInMedgivandesvar");
    expectRanCleanly();
    EXPECT_EQ(col("betvillk", kundnr), "AG");

    // A file from elsewhere, then the payments again (cancelled once seen).
    const QString elsewhere = write(path("annan/bgmax.txt"), DemoBgMax());
    person->pushFiles({elsewhere});
    run("WashRefsInFile");
    expectRanCleanly();
    person->pushFiles({});
    run("HandleAGReport");
    expectRanCleanly();

    const struct {
        const char* action;
        QString listed;   // lies in "Från BGC" as the dialog opens
    } openings[] = {
        {"Läs in betalningar", QFileInfo(report).fileName()},
        {"Läs in medgivandesvar", "MEDAVI.txt"},
        {"Kontrollera referenser i fil", "Behandlade"},
        {"Läs in betalningar after a file from elsewhere", "Behandlade"},
    };
    ASSERT_EQ(person->fileDialogsSeen.size(), std::size(openings));
    for (size_t i = 0; i < std::size(openings); ++i) {
        SCOPED_TRACE(openings[i].action);
        const PersonAtScreen::FileDialogSeen& seen = person->fileDialogsSeen[i];
        EXPECT_EQ(QDir(seen.folder), QDir(fromBgc())) << seen.folder.toStdString();
        EXPECT_EQ(seen.typedName, "") << "no name carried over";
        EXPECT_TRUE(seen.listed.contains(openings[i].listed)) << seen.listed.join('|').toStdString();
    }
}

// Mended: "Läs in medgivandesvar" with answers that found no customer, or no single one,
// ended as done. The file still goes to "Behandlade", the customer that was found gets
// its answer, and the last row counts what went onto a customer and what did not, as a
// warning; the run ends with the warning beep.
TEST_F(AtTheScreen, AnswersNoSingleCustomerTookEndTheReadWithAWarning)
{
    const QStringList waiting = strings("select kundnr from kund where betvillk = 'BAG' order by kundnr");
    ASSERT_FALSE(waiting.isEmpty());
    const QString kundnr = waiting[0];
    exec("UPDATE kund SET anm2 = kundnr");
    exec("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = ?", {kundnr});
    ASSERT_TRUE(strings("select kundnr from kund where anm2 = '9999999'").isEmpty());
    const QByteArray payer = kundnr.rightJustified(16, '0').toLatin1();
    const QString file = write(fromBgc() + "MEDAVI.txt",
                               {mandatelayout::Stripped(mandatelayout::NewAdviceOpening()),
                                mandatelayout::Stripped(mandatelayout::NewAdvice(payer.constData(), "04", "32")),
                                mandatelayout::Stripped(mandatelayout::NewAdvice("0000000009999999", "03", "33")),
                                mandatelayout::Stripped(mandatelayout::AdviceEnd(2))});
    person->pushFiles({file});
    run("LasInMedgivandesvar");
    expectRanCleanly();
    EXPECT_EQ(col("betvillk", kundnr), "AG");
    EXPECT_TRUE(processed(file));
    const QStringList rows = logRows();
    EXPECT_TRUE(rows.contains(u("Kunde inte hitta någon kund med betalarnummer \"9999999\".")))
        << rows.join("\n").toStdString();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.back(), u("Filen \"MEDAVI.txt\" har lästs in i Mirelkovand AutoGiro, men inte alla poster i den har "
                             "förts in på en kund. Införda poster: 1. Poster utan kund: 1."));
    EXPECT_EQ(person->beeps.back(), platform::MsgDlgType::mtWarning) << "less was written than given";
}

// Mended: a file whose error its reading logged, and which the process then reported
// inside its own text, had the error twice in the log. Each error ends the run in one box
// and stands once in the log, also one that only the process logged.
TEST_F(AtTheScreen, AFileThatEndsTheRunHasItsErrorOnceInTheLog)
{
    using namespace mandatelayout;
    struct Case {
        const char* action;
        std::function<QString()> file;
        const char* why;
    } cases[] = {
        {"LasInMedgivandesvar",
         [this] {
             return write(fromBgc() + "MEDAVI.txt",
                            {Stripped(NewAdviceOpening()), Stripped(NewAdvice("0000000000001234", "04", "32"))});
         },
         "Medgivandesvarfilen saknar slutpost och är troligen inte komplett. Ingen kund har uppdaterats."},
        {"HandleAGReport",
         [this] {
             const QString report = reportOfAnOrder();
             QStringList lines = platform::LoadLinesFromFile(report);
             lines.removeLast();
             useTheOfferedRate();
             return write(report, lines);
         },
         "Rapporten saknar slutpost (transaktionskod 09) och kan vara avkortad."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString file = c.file();
        const int rowsBefore = form->LogView()->RowCount();
        person->messages.clear();
        person->pushFiles({file});
        run(c.action);
        expectEveryDialogShown();
        ASSERT_EQ(person->messages.size(), 1u);
        EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
        EXPECT_TRUE(person->messages[0].text.contains(u(c.why))) << person->messages[0].text.toStdString();
        const QStringList rows = logRows().mid(rowsBefore);
        EXPECT_EQ(rows.filter(u(c.why)).size(), 1) << rows.join("\n").toStdString();
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_FALSE(form->WorkingGuard());
    }
}

// Mended: an interval that begins after its end selected nothing, and the run said only
// "Inga Autogiro fakturor fanns att behandla.". The dialog now says so and stays open.
TEST_F(AtTheScreen, AnIntervalThatBeginsAfterItsEndIsRefusedInTheDialog)
{
    const QStringList due = unprintedAutogiro();
    ASSERT_GE(due.size(), 2);
    bool stayedOpen = false;
    onceShown<app::TEnterIntervalDialog>([&](app::TEnterIntervalDialog& d) {
        control<QRadioButton>(d, "InvNoRB")->click();
        type(control<QLineEdit>(d, "FromEdit"), due[1]);
        type(control<QLineEdit>(d, "ToEdit"), due[0]);
        control<QPushButton>(d, "FortsattBtn")->click();
        stayedOpen = d.isVisible();
        control<QPushButton>(d, "AvbrytBtn")->click();
    });
    run("CreateAGFromIntervalA");
    expectEveryDialogShown();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_EQ(person->messages[0].text,
              u("Intervallet börjar efter sitt slut: \"Från och med\" (%1) kommer efter \"Till och med\" (%2).")
                  .arg(due[1], due[0]));
    EXPECT_TRUE(logRows().filter(u("Inga Autogiro fakturor")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(order()));
    EXPECT_TRUE(printed(due).isEmpty());
    EXPECT_EQ(form->StatusText(0), "");
}

// A save killed in "Till Admin" or "Hämtade medgivanden" leaves its copy under a hidden
// name marked as the company's. The company's next "Kontrollera referenser i fil" or
// internet-bank read removes it there, saying so; a copy another machine's run of a company
// of the same folder left stays.
TEST_F(ProcessActions, SideCopiesAKilledSaveLeftOutsideTillBgcAreRemovedByTheRoadsNextRun)
{
    const QString ours = app::TCompanyLock::SideCopyTag(company());
    qputenv("AGX_MACHINE_ID", "annan-dator");
    const QString theirs = app::TCompanyLock::SideCopyTag(company());
    qunsetenv("AGX_MACHINE_ID");
    ASSERT_NE(ours, theirs);
    const struct {
        const char* what;
        QString folder;
        QString target;
        void (ProcessActions::*use)(const char* action);
        const char* action;
    } cases[] = {
        {"a checked file", toAdmin(), "bgmax.txt", &ProcessActions::checkReferences, "WashRefsInFile"},
        {"internet-bank mandates as XML", xmlFolder(), "MEDGINETB_240315_1.xml",
         &ProcessActions::readInternetBankMandates, "LasInMedgivandeViaInetbankA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString left = ".~" + c.target + "." + ours + ".k1.tmp";
        const QString kept = ".~" + c.target + "." + theirs + ".k2.tmp";
        write(c.folder + left, {"avbruten"});
        write(c.folder + kept, {"annan dator"});
        (this->*c.use)(c.action);
        EXPECT_FALSE(QFileInfo::exists(c.folder + left));
        EXPECT_TRUE(QFileInfo::exists(c.folder + kept));
        EXPECT_TRUE(logRows().contains(u("Filen \"%1\" i mappen \"%2\" blev kvar efter en avbruten körning och har "
                                         "tagits bort.")
                                           .arg(left, QDir(c.folder).dirName())))
            << logRows().join('\n').toStdString();
    }
}

// A converted report's file left "Till Admin" when the accounting program imported it.
// Converting the same report again would reconcile its payments twice: the user is asked,
// "Nej" (the default) leaves it where it is and ends the run incomplete, "Ja" converts it.
// So too when the report is chosen where it lies in "Behandlade": converted, it stays there,
// and no "Behandlade" is made below it.
TEST_F(ProcessActions, AReportConvertedBeforeIsConvertedAgainOnlyWhenTheUserSaysSo)
{
    convertPayments("KonvAutoGiro");
    const QString report = fromBgc() + "Betalningsspecifikation_20240315.txt";
    const QString output = toAdmin() + QFileInfo(report).fileName();
    ASSERT_TRUE(QFileInfo::exists(output));
    ASSERT_TRUE(QFile::remove(output));   // imported
    const QString processedFolder = fromBgc() + "Behandlade/";
    const QStringList kept = QDir(processedFolder).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    ASSERT_TRUE(QFile::copy(processedFolder + kept[0], report));

    const struct {
        const char* what;
        QString file;
        int answer;
    } cases[] = {
        // First, while no other file there has its content.
        {"chosen in Behandlade, no", processedFolder + kept[0], platform::mrNo},
        {"chosen in Behandlade, yes", processedFolder + kept[0], platform::mrYes},
        {"copied back, no", report, platform::mrNo},
        {"copied back, yes", report, platform::mrYes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool inProcessed = c.file.startsWith(processedFolder);
        const QString converted = toAdmin() + QFileInfo(c.file).fileName();
        person->messages.clear();
        person->pushFiles({c.file});
        person->pushMessage(c.answer);
        // Converted although the user said no, the rate would be asked: refuse it there.
        bool rateAsked = false;
        QTimer refuseTheRate;
        refuseTheRate.callOnTimeout([&rateAsked] {
            if (auto* d = qobject_cast<app::TValutaOmvandlingDialog*>(QApplication::activeModalWidget())) {
                rateAsked = true;
                d->reject();
            }
        });
        if (c.answer == platform::mrYes) {
            useTheOfferedRate();
            // A later second: the copy moved to "Behandlade" takes a name of its own.
            platform::SetClock([] { return testNow() + 1.0 / 86400; });
        } else {
            refuseTheRate.start(10);
        }
        run("KonvAutoGiro");
        refuseTheRate.stop();
        EXPECT_FALSE(rateAsked) << "converted after \"Nej\"";
        expectEveryDialogShown();
        ASSERT_FALSE(person->messages.empty());
        EXPECT_TRUE(person->messages[0].text.contains(u("har redan lästs in eller konverterats")))
            << person->messages[0].text.toStdString();
        EXPECT_TRUE(person->messages[0].text.contains(kept[0]));
        EXPECT_EQ(person->messages[0].defaultButton, std::optional(platform::mbNo));
        EXPECT_FALSE(form->WorkingGuard());
        EXPECT_FALSE(QFileInfo::exists(processedFolder + "Behandlade"));
        if (c.answer == platform::mrNo) {
            EXPECT_TRUE(QFileInfo::exists(c.file));
            EXPECT_FALSE(QFileInfo::exists(converted));
            EXPECT_EQ(person->beeps.back(), platform::MsgDlgType::mtWarning) << "no success";
        } else {
            EXPECT_EQ(QFileInfo::exists(c.file), inProcessed);
            EXPECT_TRUE(QFileInfo::exists(converted));
            EXPECT_EQ(QDir(processedFolder).entryList(QDir::Files).size(), inProcessed ? 1 : 2);
        }
    }
    EXPECT_TRUE(logRows().contains(u("Filen \"%1\" ligger redan i mappen \"%2\" och ligger kvar där.")
                                       .arg(kept[0], QDir::toNativeSeparators(QDir::cleanPath(processedFolder)))))
        << logRows().join('\n').toStdString();
}

// Mended: a report converted (its reconciliation file waiting in "Till Admin") and then
// read with "Läs in betalningar" from "Behandlade", or from a copy under another name,
// had every payment booked without a question: the accounting program then held each
// twice. Booked only when the user says so, asked (default "Nej") naming where it was
// converted; "Nej" books nothing, leaves the file and ends the run with the warning beep.
// Once booked, reading it again asks one question: the company's, which names it too.
TEST_F(ProcessActions, AReportConvertedBeforeIsBookedOnlyWhenTheUserSaysSo)
{
    convertPayments("KonvAutoGiro");
    const QString processedFolder = fromBgc() + "Behandlade/";
    const QStringList kept = QDir(processedFolder).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    ASSERT_TRUE(QFileInfo::exists(toAdmin() + "Betalningsspecifikation_20240315.txt")) << "waiting to be reconciled";
    const QString copy = path("Hämtat") + "/inbetalningar mars.txt";
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(processedFolder + kept[0], copy));
    const int before = payments();
    const qsizetype debits =
        approvedPayments(platform::LoadLinesFromFile(processedFolder + kept[0])).size();
    ASSERT_GT(debits, 0);

    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(processedFolder));
    const QString ofTheCopy = u("en fil med samma innehåll finns i mappen \"%1\" (\"%2\")").arg(folder, kept[0]);
    const struct {
        const char* what;
        QString file;
        QString named;
        int answer;
    } cases[] = {
        {"chosen in Behandlade, no", processedFolder + kept[0], u("den ligger i mappen \"%1\"").arg(folder),
         platform::mrNo},
        {"a copy under another name, no", copy, ofTheCopy, platform::mrNo},
        {"a copy under another name, yes", copy, ofTheCopy, platform::mrYes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        person->messages.clear();
        person->pushFiles({c.file});
        useTheOfferedRate();
        person->pushMessage(c.answer);
        run("HandleAGReport");
        expectEveryDialogShown();
        ASSERT_FALSE(person->messages.empty());
        const platform::MessageRequest& asked = person->messages[0];
        EXPECT_TRUE(asked.text.startsWith(u("Filen \"%1\" har redan lästs in eller konverterats: %2.").arg(c.file, c.named)))
            << asked.text.toStdString();
        EXPECT_EQ(asked.defaultButton, std::optional(platform::mbNo));
        EXPECT_FALSE(form->WorkingGuard());
        if (c.answer == platform::mrNo) {
            EXPECT_EQ(payments(), before) << "booked after \"Nej\"";
            EXPECT_TRUE(QFileInfo::exists(c.file));
            EXPECT_EQ(person->beeps.back(), platform::MsgDlgType::mtWarning) << "no success";
        } else {
            EXPECT_EQ(payments(), before + debits);
            EXPECT_TRUE(processed(c.file));
        }
    }

    // Booked now: chosen in "Behandlade" again, one question, the company's, naming it.
    person->messages.clear();
    person->pushFiles({processedFolder + kept[0]});
    useTheOfferedRate();
    person->pushMessage(platform::mrNo);
    run("HandleAGReport");
    expectEveryDialogShown();
    QStringList questions;
    for (const platform::MessageRequest& m : person->messages)
        if (m.text.contains(u("Det finns betalningar i den här filen"))
            || m.text.contains(u("har redan lästs in eller konverterats:")))
            questions << m.text;
    ASSERT_EQ(questions.size(), 1) << questions.join("\n").toStdString();
    EXPECT_TRUE(questions[0].contains(u("Det finns betalningar i den här filen"))) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(u("Filen har också lästs in eller konverterats förut: den ligger")));
    EXPECT_EQ(payments(), before + debits);
    EXPECT_FALSE(QFileInfo::exists(processedFolder + "Behandlade"));
}

// Mended: an answer file read again under another name (copied back from "Behandlade",
// renamed) wrote every answer again without a word, undoing what the user had done since:
// here the cancellation requested after the approval. A file whose content was read is
// read again only when the user says so, asked naming when it was read and as what; "Nej"
// leaves the file and the customer and ends the run with the warning beep; "Ja" reads it
// as any file, from whichever folder (its approval no longer undoes a cancellation).
TEST_F(ProcessActions, AMandateFileReadBeforeUnderAnotherNameIsReadAgainOnlyWhenTheUserSaysSo)
{
    const QString kundnr = strings("select kundnr from kund where betvillk = 'BAG' order by kundnr").value(0);
    ASSERT_FALSE(kundnr.isEmpty());
    exec("UPDATE kund SET anm2 = kundnr, betvillk = 'BAG-V' WHERE kundnr = ?", {kundnr});
    const QByteArray payer = kundnr.rightJustified(16, '0').toLatin1();
    const QStringList answers = {mandatelayout::Stripped(mandatelayout::NewAdviceOpening()),
                                 mandatelayout::Stripped(mandatelayout::NewAdvice(payer.constData(), "04", "32")),
                                 mandatelayout::Stripped(mandatelayout::AdviceEnd(1))};
    const QString file = write(fromBgc() + "MEDAVI.txt", answers);
    person->pushFiles({file});
    run("LasInMedgivandesvar");
    expectRanCleanly();
    ASSERT_EQ(col("betvillk", kundnr), "AG");
    exec("UPDATE kund SET betvillk = 'MAG' WHERE kundnr = ?", {kundnr});   // a cancellation to request

    const QString renamed = fromBgc() + "MEDAVI kopia.txt";
    ASSERT_TRUE(QFile::copy(fromBgc() + "Behandlade/MEDAVI.txt", renamed));
    const QString elsewhere = path("Hämtade") + "/svar.txt";
    write(elsewhere, answers);
    const struct {
        const char* what;
        QString file;
        int answer;
    } reads[] = {{"renamed beside it, no", renamed, platform::mrNo}, {"in another folder, yes", elsewhere, platform::mrYes}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.what);
        person->messages.clear();
        person->pushFiles({r.file});
        person->pushMessage(r.answer);
        run("LasInMedgivandesvar");
        expectEveryDialogShown();
        ASSERT_FALSE(person->messages.empty());
        EXPECT_EQ(person->messages[0].text,
                  u("Filen \"%1\" har redan lästs in 2024-03-15 10:00 (som \"MEDAVI.txt\"). Läses den in igen förs dess "
                    "medgivanden in på kunderna en gång till, och det som har ändrats på dem sedan dess kan gå "
                    "förlorat.\r\n\r\nVill du ändå läsa in filen?")
                      .arg(r.file));
        EXPECT_EQ(person->messages[0].defaultButton, std::optional(platform::mbNo));
        EXPECT_FALSE(form->WorkingGuard());
        if (r.answer == platform::mrNo) {
            EXPECT_EQ(col("betvillk", kundnr), "MAG") << "the user's cancellation is gone";
            EXPECT_TRUE(QFileInfo::exists(r.file));
            EXPECT_NE(person->beeps.back(), platform::MsgDlgType::mtInformation) << "no success";
            EXPECT_TRUE(logRows().contains(u("Filen \"MEDAVI kopia.txt\" har redan lästs in 2024-03-15 10:00 (som "
                                             "\"MEDAVI.txt\") och har inte lästs in igen. Ingen kund har uppdaterats, "
                                             "och filen ligger kvar.")))
                << logRows().join("\n").toStdString();
        } else {
            // Read again, the approval still leaves a cancellation asked for as it stands.
            EXPECT_EQ(col("betvillk", kundnr), "MAG");
            EXPECT_TRUE(logRows().join("\n").contains(u("Bankgirot har kvar medgivandet")))
                << logRows().join("\n").toStdString();
            EXPECT_TRUE(processed(r.file));
        }
    }
}

// ---- Several files chosen at once, one of them broken ------------------------------------

// Mended: among answer files chosen at once, one whose end record counts more answers than
// it holds stopped the run with the engine's text alone, naming no file and saying that no
// customer was updated, after the file before it had updated one. The stop names the file,
// says of it what was not written, which file was read whole before it and which was not
// read; the log's row says the same; the first file's answer stands, the broken file and
// the one after it stay, their customers as they were.
TEST_F(ProcessActions, AnAnswerFileThatStopsSeveralIsNamedWithWhatWasReadBeforeIt)
{
    using namespace mandatelayout;
    const QStringList kundnr = strings("select kundnr from kund order by kundnr").mid(0, 3);
    ASSERT_EQ(kundnr.size(), 3);
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        exec("UPDATE kund SET anm2 = kundnr, betvillk = 'BAG-V' WHERE kundnr = ?", {kundnr[i]});
        const QByteArray payer = kundnr[i].rightJustified(16, '0').toLatin1();
        files << write(fromBgc() + QStringLiteral("svar%1.txt").arg(i + 1),
                       {Stripped(NewAdviceOpening()), Stripped(NewAdvice(payer.constData(), "04", "32")),
                        Stripped(AdviceEnd(i == 1 ? 5 : 1))});
    }
    person->pushFiles(files);
    run("LasInMedgivandesvar");
    expectEveryDialogShown();
    const QString stop = u("Filen \"svar2.txt\" kunde inte läsas in: ConvertFile(): Fel uppstod: Slutposten på rad 3 i "
                           "medgivandesvarfilen anger 5 medgivandesvar men filen innehåller 1. Ingen kund har "
                           "uppdaterats från filen \"svar2.txt\".\r\nFilen \"svar1.txt\" har lästs in helt före den. "
                           "Filen \"svar3.txt\" har inte lästs.");
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_EQ(person->messages[0].text, stop);
    EXPECT_EQ(logRows().filter(app::LogRowText(stop)).size(), 1) << logRows().join("\n").toStdString();
    EXPECT_TRUE(logRows().filter(u("Ingen kund har uppdaterats.")).isEmpty()) << logRows().join("\n").toStdString();
    EXPECT_EQ(col("betvillk", kundnr[0]), "AG");
    EXPECT_EQ(col("betvillk", kundnr[1]), "BAG-V");
    EXPECT_EQ(col("betvillk", kundnr[2]), "BAG-V");
    EXPECT_TRUE(processed(files[0]));
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    EXPECT_TRUE(QFileInfo::exists(files[2]));
    EXPECT_FALSE(form->WorkingGuard());
}

// Mended: two reports chosen at once, one with a section whose count is wrong: the stop
// named no file and said nothing of the other. It names the file, which was read (or
// converted) before it, which was not read; the payments of the one read before it are
// booked once, the broken one and the one after it stay where they are.
TEST_F(ProcessActions, AReportThatStopsSeveralIsNamedWithWhatWasReadBeforeIt)
{
    run("SkapaAutoGiroUnderl");
    const QStringList order = platform::LoadLinesFromFile(this->order());
    const QStringList debits = order.filter(QRegularExpression("^82"));
    ASSERT_GE(debits.size(), 2);
    const QStringList halves[2] = {QStringList{order.first()} + debits.mid(0, debits.size() / 2),
                                   QStringList{order.first()} + debits.mid(debits.size() / 2)};
    const struct {
        const char* what;
        bool convert;
        int broken;   // the file whose first section counts one payment more than it holds
        const char* stop;
    } cases[] = {
        {"read, the first broken", false, 0,
         "Filen \"rapport1.txt\" kunde inte läsas in: ConvertFile(): Fel uppstod: Avsnittet på rad 2 (transaktionskod "
         "15) anger %1 betalningar på %2 kr, men avsnittets poster är %3 betalningar på %2 kr. Filen har inte lästs "
         "in.\r\nFilen \"rapport2.txt\" har inte lästs."},
        {"read, the second broken", false, 1,
         "Filen \"rapport2.txt\" kunde inte läsas in: ConvertFile(): Fel uppstod: Avsnittet på rad 2 (transaktionskod "
         "15) anger %1 betalningar på %2 kr, men avsnittets poster är %3 betalningar på %2 kr. Filen har inte lästs "
         "in.\r\nFilen \"rapport1.txt\" har lästs in och bokförts före den."},
        {"converted, the second broken", true, 1,
         "Filen \"rapport2.txt\" kunde inte konverteras: ConvertFile(): Fel uppstod: Avsnittet på rad 2 "
         "(transaktionskod 15) anger %1 betalningar på %2 kr, men avsnittets poster är %3 betalningar på %2 kr. Filen "
         "har inte konverterats.\r\nFilen \"rapport1.txt\" har konverterats före den."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written at another time for each case: no report is the copy of one read before.
        const QDateTime written(QDate(2024, 3, 15), QTime(6, int(&c - cases)));
        QStringList files;
        QString stated, held, sum;
        for (int i = 0; i < 2; ++i) {
            QStringList report = bgcstandin::PaymentReport(halves[i], {}, written);
            if (i == c.broken) {
                const qsizetype at = report.indexOf(QRegularExpression("15.*"));
                ASSERT_EQ(at, 1);
                const qint64 count = report[at].mid(71, 8).toLongLong();
                report[at].replace(71, 8, QString::number(count + 1).rightJustified(8, '0'));
                stated = QString::number(count + 1);
                held = QString::number(count);
                sum = platform::Trim(bgc::TOre(report[at].mid(50, 18).toLongLong()).Format("# ##0.00"));
            }
            files << write(fromBgc() + QStringLiteral("rapport%1.txt").arg(i + 1), report);
        }
        const int before = payments();
        const std::multiset<Booked> first = approvedPayments(platform::LoadLinesFromFile(files[0]));
        person->messages.clear();
        person->pushFiles(files);
        // The rate, once for both files.
        onceShown<app::TValutaOmvandlingDialog>([](app::TValutaOmvandlingDialog& d) {
            control<QCheckBox>(d, "AnvandPaAllaCB")->click();
            control<QPushButton>(d, "AnvandBtn")->click();
        });
        run(c.convert ? "KonvAutoGiro" : "HandleAGReport");
        expectEveryDialogShown();
        const QString stop = u(c.stop).arg(stated, sum, held);
        ASSERT_EQ(person->messages.size(), 1u);
        EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
        EXPECT_EQ(person->messages[0].text, stop);
        EXPECT_EQ(logRows().filter(app::LogRowText(stop)).size(), 1) << logRows().join("\n").toStdString();
        EXPECT_TRUE(logRows().filter(QRegularExpression("^ConvertFile")).isEmpty()) << "the row naming no file";
        const bool firstDone = c.broken == 1;
        EXPECT_EQ(payments() - before, firstDone && !c.convert ? int(first.size()) : 0);
        EXPECT_EQ(QFileInfo::exists(toAdmin() + "rapport1.txt"), firstDone && c.convert);
        EXPECT_EQ(QFileInfo::exists(files[0]), !firstDone);
        EXPECT_TRUE(QFileInfo::exists(files[1]));
        EXPECT_FALSE(QFileInfo::exists(toAdmin() + "rapport2.txt"));
        EXPECT_FALSE(form->WorkingGuard());
        for (const QString& f : files)
            QFile::remove(f);
        QFile::remove(toAdmin() + "rapport1.txt");
    }
}

// Two reports chosen at once, the second beside a damaged record of a stopped booking
// (`.bokforing`): the stop says that no payment of that file was booked, not that none
// was, since the first file's were; and that the first was read and booked before it.
TEST_F(ProcessActions, ADamagedBookingRecordStopsSeveralSayingItOfItsOwnFile)
{
    run("SkapaAutoGiroUnderl");
    const QStringList order = platform::LoadLinesFromFile(this->order());
    const QStringList debits = order.filter(QRegularExpression("^82"));
    ASSERT_GE(debits.size(), 2);
    QStringList files;
    for (int i = 0; i < 2; ++i)
        files << write(fromBgc() + QStringLiteral("rapport%1.txt").arg(i + 1),
                       bgcstandin::PaymentReport(QStringList{order.first()} + debits.mid(i * (debits.size() / 2),
                                                                                          debits.size() / 2),
                                                 {}, QDateTime(QDate(2024, 3, 15), QTime(6, 15))));
    testenv::WriteBytes(files[1] + ".bokforing", "inget som en inläsning skriver\n");
    const int before = payments();
    const std::multiset<Booked> first = approvedPayments(platform::LoadLinesFromFile(files[0]));
    person->messages.clear();
    person->pushFiles(files);
    useTheOfferedRate();
    run("HandleAGReport");
    expectEveryDialogShown();
    const QString stop = u("Filen \"rapport2.txt\" kunde inte läsas in: Filen \"%1.bokforing\" med en avbruten "
                           "inläsning av inbetalningar kan inte läsas (rad 1). Ingen inbetalning från filen "
                           "\"rapport2.txt\" har bokförts.\r\nFilen \"rapport1.txt\" har lästs in och bokförts före den.")
                             .arg(files[1]);
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_EQ(person->messages[0].text, stop);
    EXPECT_EQ(logRows().filter(app::LogRowText(stop)).size(), 1) << logRows().join("\n").toStdString();
    EXPECT_EQ(payments() - before, int(first.size()));
    EXPECT_TRUE(processed(files[0]));
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    EXPECT_TRUE(QFileInfo::exists(files[1] + ".bokforing"));
    EXPECT_FALSE(form->WorkingGuard());
}

// Internet-bank mandate files chosen at once, the second counting more records than it
// holds: every file is checked before the question about Bankgirot's online service, so
// the stop comes before anything is read; it names the broken file and says that the one
// before it was checked and not read. Both files stay.
TEST_F(ProcessActions, AnInternetBankFileThatStopsSeveralIsNamedWithWhatWasReadBeforeIt)
{
    using namespace mandatelayout;
    QStringList files;
    for (int i = 0; i < 2; ++i)
        files << write(fromBgc() + QStringLiteral("EMEDGIV%1.txt").arg(i + 1),
                       {Stripped(InetOpening()),
                        Stripped(InetMandate(i == 0 ? "0000000000005678" : "0000000000005679", "3300000000001955", "")),
                        Stripped(InetName(i == 0 ? "Åsa Öberg" : "Per Ek", "")), Stripped(InetPostal("21212", "Malmö")),
                        Stripped(InetEnd(i == 0 ? 3 : 5))});
    person->pushFiles(files);
    run("LasInMedgivandeViaInetbankA");
    const platform::MessageRequest* error = nullptr;
    for (const platform::MessageRequest& m : person->messages)
        if (m.type == platform::MsgDlgType::mtError)
            error = &m;
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text.startsWith(u("Filen \"EMEDGIV2.txt\" kunde inte läsas in: "))) << error->text.toStdString();
    EXPECT_TRUE(error->text.endsWith(
        u(" Filen har inte lästs in.\r\nFilen \"EMEDGIV1.txt\" har kontrollerats före den men inte lästs in.")))
        << error->text.toStdString();
    for (const platform::MessageRequest& m : person->messages)
        EXPECT_FALSE(m.text.contains(u("BGC Online"))) << "asked before the files were checked";
    EXPECT_EQ(logRows().filter(app::LogRowText(error->text)).size(), 1) << logRows().join("\n").toStdString();
    EXPECT_TRUE(value(u("SELECT kundnr FROM kund WHERE namn = 'Åsa Öberg'")).toString().isEmpty());
    EXPECT_TRUE(value(u("SELECT kundnr FROM kund WHERE namn = 'Per Ek'")).toString().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(files[0]));
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    EXPECT_FALSE(form->WorkingGuard());
}
