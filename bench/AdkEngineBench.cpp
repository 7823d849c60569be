// The engine on a demo company of the accounting program's stand-in: payment orders for
// every finished invoice of a company with 10 000 and 100 000 invoices (each invoice
// found through the API), the same followed by marking each placed invoice printed (as a
// saved order's invoices are marked: found again and written back, one write each), and a
// payment report of as many debits read, checked against the payments already booked and
// booked. The run's log is formatted as the application formats it.
#include "standin/adk/src/AdkDemo.h"
#include "foundation/AppStartup.h"
#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCRecords.h"
#include "tests/engine/ReportFiles.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// The demo's day as a yyyymmdd number, given to every built company; main sets the clock to the
// same day.
constexpr std::int32_t kToday = 20240315;

// One demo company per size, connected, with its invoice selection; built on first use.
struct Company {
    // Temporary folder that holds the built demo installation; whether it is removed at exit is
    // decided in company().
    QTemporaryDir dir;
    adkstandin::DemoInstallation demo;
    // Passed as owner to the database and to the bank giro object that company() creates.
    QObject owner;
    // Null until company() builds the company; after that it is dereferenced without checks.
    adk::TAdkDatabase* db = nullptr;
    std::unique_ptr<bgc::TAdkBankGiro> bg;
    // The invoice selection loaded once by LoadSelection and used by both the payment orders and
    // the report.
    platform::TClientDataSet invoices;
    // Name of a separate Qt SQLite connection to the company's database file, used to reset tables
    // between iterations without the API.
    QString sqlName;
    // Running total of characters over every formatted log message of the bank giro object.
    qint64 logged = 0;

    // Looks the connection up by name on each call, so it is valid only after company() has added
    // it.
    QSqlDatabase sql() const { return QSqlDatabase::database(sqlName); }
    // Any SQL failure ends the process through qFatal, so no timed step runs on a table that was
    // only partly reset.
    void exec(const QString& text) const
    {
        QSqlQuery q(sql());
        if (!q.exec(text))
            qFatal("%s", qPrintable(q.lastError().text()));
    }
};

// Rebuilds the selection the application uses from a direct SQL query, with columns by position:
// names[i] and types[i] must stay aligned with the i-th column of the select list.
void LoadSelection(Company& c)
{
    // Every finished invoice with its customer, by number, as the number-interval
    // selection over all payment terms gives it.
    QSqlQuery q(c.sql());
    // Each row is read once and in order, so the query need not keep earlier rows.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select f.doknr, f.datum1 fakturadatum, f.datum2 forfallodag, f.totalt, "
                               "f.fkttyp as fakturatyp, f.betvillk, f.saldo, f.h_skvhus, k.kundnr, k.namn, k.bgiro, "
                               "k.pgiro, k.anm1, k.anm2, k.orgnr from oof f, kund k where f.doktyp = 'F' and "
                               "f.ej_klar = 0 and f.makul = 0 and k.kundnr = f.kundnr order by f.doknr, k.bgiro, "
                               "k.pgiro")))
        qFatal("%s", qPrintable(q.lastError().text()));
    platform::TClientDataSet& ds = c.invoices;
    const char* names[] = {"doknr", "fakturadatum", "forfallodag", "totalt", "fakturatyp", "betvillk", "saldo",
                           "h_skvhus", "kundnr", "namn", "bgiro", "pgiro", "anm1", "anm2", "orgnr"};
    const platform::TFieldType types[] = {platform::ftInteger, platform::ftDate, platform::ftDate, platform::ftFloat,
                                          platform::ftString, platform::ftString, platform::ftFloat,
                                          platform::ftBoolean, platform::ftString, platform::ftString,
                                          platform::ftString, platform::ftString, platform::ftString,
                                          platform::ftString, platform::ftString};
    // String fields get width 60 and all other fields 0; the count 15 must match both arrays and
    // the select list.
    for (int i = 0; i < 15; ++i)
        ds.AddField(QString::fromLatin1(names[i]), types[i], platform::IsStringType(types[i]) ? 60 : 0);
    // The data set is created only after all fields are added, and before any record is appended.
    ds.CreateDataSet();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < 15; ++i) {
            QVariant v = q.value(i);
            // The date columns come back as text and are parsed as yyyy-mm-dd; any other form
            // gives an invalid QDate.
            if (types[i] == platform::ftDate)
                v = QDate::fromString(v.toString(), Qt::ISODate);
            else if (types[i] == platform::ftBoolean)
                v = v.toInt() != 0;
            row << v;
        }
        ds.AppendRecord(row);
    }
}

// Each Company is created once per invoice count and lives in the static map until exit, so
// pointers to it, such as the log callback's self, stay valid for the whole run.
Company& company(int invoices)
{
    static std::map<int, std::unique_ptr<Company>> companies;
    // The API keeps one company open at a time.
    for (auto& [n, other] : companies)
        if (n != invoices && other->db->Connected())
            other->db->SetConnected(false);
    // operator[] inserts an empty pointer on first use, which the check below turns into a newly
    // built company.
    auto& c = companies[invoices];
    // A company built by an earlier benchmark is reconnected with its own registry folder in the
    // environment, set before connecting as on the first build.
    if (c && !c->db->Connected()) {
        qputenv("AGX_REGISTRY_DIR", QFile::encodeName(QString::fromStdString(c->demo.registryFolder)));
        c->db->SetConnected(true);
    }
    if (!c) {
        c = std::make_unique<Company>();
        // A profiler resolves the library's symbols after the run only from a kept copy.
        c->dir.setAutoRemove(qEnvironmentVariableIsEmpty("AGX_BENCH_KEEP"));
        adkstandin::DemoOptions o;
        o.target = QFile::encodeName(c->dir.filePath(QStringLiteral("demo"))).toStdString();
        o.library = AGX_ADK_DLL;
        o.invoices = invoices;
        o.today = kToday;
        c->demo = adkstandin::BuildDemoInstallation(o);
        // Must come before SetConnected below, so the connection finds this demo's registry and
        // not another company's.
        qputenv("AGX_REGISTRY_DIR", QFile::encodeName(QString::fromStdString(c->demo.registryFolder)));

        c->db = new adk::TAdkDatabase(&c->owner);
        c->db->SetCompanyPath(QFile::decodeName(c->demo.company.c_str()));
        c->db->SetConnected(true);
        c->bg = std::make_unique<bgc::TAdkBankGiro>(&c->owner);
        bgc::TAdkBankGiro& bg = *c->bg;
        bg.setAdkDatabase(c->db);
        bg.setBGNo(QStringLiteral("5050-1055"));
        bg.setFileLayoutVersion(bgc::agvAutogiro2009);
        bg.setBGCCustNo(123456);
        bg.setBetalarnrFaltnamn(QStringLiteral("anm2"));
        bg.setBetalarnrFaltBeskrivning(QStringLiteral("Anmärkning 2"));
        bg.setKundInbetBetKod(QStringLiteral("BG"));
        Company* self = c.get();
        // Each message is formatted as the application would format it, and only its length is
        // kept.
        bg.setOnLogMsg([self](int, bool, const QString& msg, const platform::FmtArgs& args) {
            self->logged += platform::Format(msg, args).size();
        });

        // One connection name per size, for example "bench10000", so the two companies'
        // connections can exist side by side.
        c->sqlName = QStringLiteral("bench%1").arg(invoices);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->sqlName);
        d.setDatabaseName(QFile::decodeName(c->demo.company.c_str()) + QStringLiteral("/company.db"));
        if (!d.open())
            qFatal("%s", qPrintable(d.lastError().text()));
        // Needs the SQL connection opened just above.
        LoadSelection(*c);
    }
    return *c;
}

void PaymentOrders(benchmark::State& state, bool mark)
{
    // The benchmark argument is the invoice count, either 10000 or 100000.
    Company& c = company(int(state.range(0)));
    bgc::TAdkBankGiro& bg = *c.bg;
    // Set on every call because the same bank giro object serves both PaymentOrders variants.
    bg.setFakturor(&c.invoices);
    bg.setMarkeraFakturaUtsk(mark);
    const int n = c.invoices.RecordCount();
    int placed = 0;
    std::size_t marked = 0;
    for (auto _ : state) {
        // The reset below is untimed, so the timings cover only building the orders and marking
        // the invoices.
        state.PauseTiming();
        if (mark)
            c.exec(QStringLiteral("UPDATE oof SET utsk = 0"));
        // Rewinds the selection and empties the previous orders, so each iteration builds the same
        // orders from the start.
        c.invoices.First();
        bg.TUnderlag().clear();
        state.ResumeTiming();
        placed = bg.TSkapaUnderlag();
        if (mark) {
            std::vector<int> toMark;
            // Only placed invoices flagged for marking are collected, in the order they were
            // placed.
            for (const bgc::TLagdFaktura& f : bg.LagdaFakturor())
                if (f.markera)
                    toMark.push_back(f.doknr);
            // A non-empty result lists invoices that were not marked, and it ends the run.
            if (!bg.MarkeraUtskrivna(toMark, {}, nullptr).empty())
                qFatal("an invoice was not marked printed");
            marked = toMark.size();
        }
    }
    // These counters show the values of the last iteration.
    state.counters["invoices"] = n;
    state.counters["placed"] = placed;
    if (mark)
        state.counters["marked"] = double(marked);
    // A per-iteration-invariant rate multiplies the value by the iteration count and divides it by
    // the total time, and kInvert turns the result around: with 10000 invoices (value 10), 2
    // iterations and 1.0 s in total, 10·2/1.0 = 20 per second becomes 0.05 s per 1000 invoices.
    state.counters["s_per_1000"] = benchmark::Counter(n / 1000.0, benchmark::Counter::kIsIterationInvariantRate
                                                                      | benchmark::Counter::kInvert);
}

void BM_PaymentOrders(benchmark::State& state) { PaymentOrders(state, false); }
void BM_PaymentOrdersMarkedPrinted(benchmark::State& state) { PaymentOrders(state, true); }

// A report of one approved debit per invoice, on 20 March 2024.
QStringList Report(const Company& c)
{
    QStringList lines;
    // Walking the set only moves its cursor, which Report needs while taking the company as const;
    // the cursor is left at Eof afterwards.
    platform::TClientDataSet& ds = const_cast<platform::TClientDataSet&>(c.invoices);
    const platform::TField* nr = ds.FieldByName(QStringLiteral("doknr"));
    const platform::TField* saldo = ds.FieldByName(QStringLiteral("saldo"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // SetTextPart positions are 1-based and inclusive at both ends: 1 to 10 holds the 10
        // characters of "8220240320".
        QString l = bgc::BlankRecord();
        l = bgc::SetTextPart(l, QStringLiteral("8220240320"), 1, 10);
        l = bgc::SetTextPart(l, QStringLiteral("0000197001011234"), 16, 31);
        // The absolute balance in hundredths, zero-padded to 12 digits: a saldo of -1250.50
        // becomes 125050, written as "000000125050".
        l = bgc::SetTextPart(l, bgc::ZeroPad(12, qint64(std::llround(std::fabs(saldo->AsFloat()) * 100))), 32, 43);
        l = bgc::SetTextPart(l, QStringLiteral("0005555555"), 44, 53);
        // The invoice number becomes the reference at positions 54 to 69, which the convert
        // handler in BM_ReportReadAndBooked trims.
        l = bgc::SetTextPart(l, nr->AsString(), 54, 69);
        l = bgc::SetTextPart(l, QStringLiteral("0"), 80, 80);
        lines << l;
    }
    // In the current layout, whose end record can count this many.
    return reportfiles::New(lines);
}

void BM_ReportReadAndBooked(benchmark::State& state)
{
    Company& c = company(int(state.range(0)));
    bgc::TAdkBankGiro& bg = *c.bg;
    // The report is built once, outside the timed loop, and copied at the start of each iteration.
    const QStringList report = Report(c);
    const int n = int(report.size()) - 3;  // less the opening, section and end records
    // Trims each reference and treats it as an invoice.
    const auto convert = [](bgc::TAGSrcFileType, QString& ref, bgc::TAGConvertResult& r) {
        ref = ref.trimmed();
        r = bgc::crInvoice;
    };
    bool found = false;
    using Clock = std::chrono::steady_clock;
    // Seconds spent on each step, summed over all iterations.
    double read = 0, check = 0, book = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Removes the payments booked by the previous iteration, so each iteration starts with
        // none booked.
        c.exec(QStringLiteral("DELETE FROM kundinbet"));
        // A fresh copy, because the read takes the lines by non-const reference.
        QStringList lines = report;
        const bgc::TAGLogEvent logger = bg.OnLogMsg();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        bg.FLasInBGCRapport(lines, {.LogMsgProc = logger, .ConvertRefNoProc = convert});
        const auto t1 = Clock::now();
        // The check is timed on its own, between reading and booking.
        found = bg.FinnsNagonBetalning();
        const auto t2 = Clock::now();
        bg.SkrivBetalningarTillAdmin();
        const auto t3 = Clock::now();
        read += std::chrono::duration<double>(t1 - t0).count();
        check += std::chrono::duration<double>(t2 - t1).count();
        book += std::chrono::duration<double>(t3 - t2).count();
    }
    // Turns the summed seconds into seconds per 1000 records per iteration: for 10000 records and
    // 2 iterations, 1000/10000/2 = 0.05, so 4 s of reading shows as 0.2.
    const double per1000 = 1000.0 / n / double(state.iterations());
    state.counters["records"] = n;
    state.counters["found"] = found;
    state.counters["read_s_per_1000"] = read * per1000;
    state.counters["check_s_per_1000"] = check * per1000;
    state.counters["book_s_per_1000"] = book * per1000;
    state.counters["s_per_1000"] = benchmark::Counter(n / 1000.0, benchmark::Counter::kIsIterationInvariantRate
                                                                      | benchmark::Counter::kInvert);
}

} // namespace

// Wall-clock time: writing to the company waits for the file system as well.
BENCHMARK(BM_PaymentOrders)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PaymentOrdersMarkedPrinted)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
// Each benchmark runs two fixed iterations per size; the second one also measures the untimed
// reset.
BENCHMARK(BM_ReportReadAndBooked)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Gives the application setup a folder under the system temp folder as its command line.
    foundation::SetCommandLine({QDir::temp().filePath(QStringLiteral("autogiro-bench"))});
    // The demo's recurring invoices are due 6 to 12 months after its day.
    platform::SetClock([] { return platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(10, 0, 0, 0); });
    // Removes the benchmark library's own flags from argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
