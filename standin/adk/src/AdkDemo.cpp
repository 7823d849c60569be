/*
 * Builds a complete demo installation in a target folder: folders, a copy of the library, two
 * SQLite databases, ini files and a dBase table. Demo holds one random generator seeded from the
 * options, the day that counts as today, and the customers it generated. company() fills the
 * company database in a fixed order. Currencies and the lookup tables come first, then customers,
 * then orders and invoices, which draw on the customers list that customers() left behind. Each
 * database is built under a temporary name and renamed into place only when it is complete.
 */
#include "standin/adk/src/AdkDemo.h"

#include "standin/adk/src/AdkCatalogue.h"
#include "standin/adk/src/AdkDates.h"
#include "standin/adk/src/AdkDbf.h"
#include "standin/adk/src/AdkDb.h"
#include "standin/adk/src/AdkIni.h"
#include "standin/adk/src/AdkSchema.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <variant>

namespace adkstandin {

namespace {

namespace fs = std::filesystem;

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// A prepared INSERT of the given columns.
class Inserter {
public:
    // Column names are double-quoted; three columns give "INSERT INTO "t" ("a", "b", "c") VALUES
    // (?, ?, ?)".
    Inserter(Database& db, const std::string& table, std::initializer_list<const char*> columns) : db_(db)
    {
        std::string cols, marks;
        for (const char* c : columns) {
            cols += (cols.empty() ? "\"" : ", \"") + std::string(c) + "\"";
            marks += marks.empty() ? "?" : ", ?";
        }
        sql_ = "INSERT INTO \"" + table + "\" (" + cols + ") VALUES (" + marks + ")";
    }

    // Binds the values to parameters 1, 2, … in the order given; a null alternative binds NULL. It
    // returns the new row's rowid, which documents() uses to link rows to their head. The SQL text
    // is the same on every call, so Database::prepare reuses one cached statement.
    std::int64_t operator()(std::initializer_list<Value> values)
    {
        Stmt st = db_.prepare(sql_);
        int i = 1;
        for (const Value& v : values) {
            if (std::holds_alternative<std::int64_t>(v))
                st.bind(i, std::get<std::int64_t>(v));
            else if (std::holds_alternative<double>(v))
                st.bind(i, std::get<double>(v));
            else if (std::holds_alternative<std::string>(v))
                st.bind(i, std::get<std::string>(v));
            else
                st.bindNull(i);
            ++i;
        }
        st.run();
        return db_.lastInsertId();
    }

private:
    Database& db_;
    std::string sql_;
};

// Zero means no date and is stored as NULL, following the library's date rule.
Value date(std::int32_t yyyymmdd)
{
    return yyyymmdd ? Value(DateText(yyyymmdd)) : Value(nullptr);
}

double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// The Luhn check digit of a string of digits.
char luhn(const std::string& digits)
{
    // Walking from the rightmost digit, that digit is doubled first, because the check digit will
    // follow it; "12" sums 4 + 1 = 5 and gives '5'.
    int sum = 0;
    bool twice = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, twice = !twice) {
        int d = (*it - '0') * (twice ? 2 : 1);
        sum += d > 9 ? d - 9 : d;
    }
    return char('0' + (10 - sum % 10) % 10);
}

// Zero-fills on the left to `width` and never cuts: pad(7, 2) is "07", pad(123, 2) is "123".
std::string pad(std::uint64_t v, int width)
{
    std::string s = std::to_string(v);
    return s.size() < std::size_t(width) ? std::string(std::size_t(width) - s.size(), '0') + s : s;
}

// Keeps letters and digits in lower case and folds each two-byte sequence that starts with 0xC3 to
// one plain letter, or 'x' if the second byte is not listed. A blank becomes '.' unless it comes
// first or follows another '.', and every other character is dropped. "El-installationer AB" gives
// "elinstallationer.ab", and "X & Y" gives "x.y".
std::string ascii(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == 0xC3 && i + 1 < utf8.size()) {
            const unsigned char n = static_cast<unsigned char>(utf8[++i]);
            out += (n == 0xA5 || n == 0xA4 || n == 0x85 || n == 0x84) ? 'a' : (n == 0xB6 || n == 0x96) ? 'o' : (n == 0xA9) ? 'e' : 'x';
        } else if (std::isalnum(c)) {
            out += char(std::tolower(c));
        } else if (c == ' ' && !out.empty() && out.back() != '.') {
            out += '.';
        }
    }
    return out;
}

const char* const kFirstNames[] = {"Anna", "Erik", "Maria", "Lars", "Karin", "Anders", "Eva", "Johan", "Kristina", "Per",
                                   "Lena", "Mikael", "Sara", "Björn", "Åsa", "Göran", "Elin", "Nils", "Ingrid", "Oskar"};
const char* const kLastNames[] = {"Andersson", "Johansson", "Karlsson", "Nilsson", "Eriksson", "Larsson", "Olsson",
                                  "Persson", "Svensson", "Gustafsson", "Pettersson", "Jonsson", "Jansson", "Hansson",
                                  "Bengtsson", "Jönsson", "Lindberg", "Öberg", "Åkesson", "Lindström"};
const char* const kTrades[] = {"Bygg AB", "Konsult AB", "Måleri & Kakel AB", "Trädgård HB", "Städ & Service AB",
                               "El-installationer AB", "Redovisning AB", "Café & Bageri HB"};
const char* const kStreets[] = {"Storgatan", "Kyrkogatan", "Skolvägen", "Björkvägen", "Ringvägen", "Ängsvägen",
                                "Järnvägsgatan", "Parkvägen", "Östra Långgatan", "Sjövägen"};
struct Town {
    const char* name;
    int zip;
};
// Only the three-digit start of a postcode; customers() appends two random digits, so 114 and 7
// give "114 07".
const Town kTowns[] = {{"Stockholm", 114}, {"Göteborg", 411}, {"Malmö", 211}, {"Uppsala", 753}, {"Västerås", 722},
                       {"Örebro", 702},    {"Linköping", 582}, {"Umeå", 903}, {"Luleå", 972},  {"Jönköping", 553}};

struct Article {
    const char* number;
    const char* name;
    const char* unit;
    double price;
    double vat;
};
const Article kArticles[] = {{"100", "Konsulttimme", "tim", 950.0, 25},   {"110", "Servicetimme", "tim", 650.0, 25},
                             {"200", "Serviceavtal, månad", "st", 1250.0, 25}, {"210", "Licensavgift", "st", 399.0, 25},
                             {"300", "Förbrukningsmaterial", "kg", 85.5, 25}, {"400", "Installationskabel", "m", 12.9, 25},
                             {"500", "Handbok", "st", 245.0, 6}};

struct Term {
    const char* code;
    const char* text;
    const char* days;
};
// The company's payment terms: the common ones, the Autogiro ones and those the mandate
// processes move customers through. AG10, AG20 and AG30 are left for the application to add.
const Term kTerms[] = {{"10", "Netto 10 dagar", "10"},
                       {"20", "Netto 20 dagar", "20"},
                       {"30", "Netto 30 dagar", "30"},
                       {"AG", "Autogiro", "30"},
                       {"AG_M", "Autogiro månad", ""},
                       {"AG_MS", "Autogiro månadslut", ""},
                       {"AG_K", "Autogiro kvartal", ""},
                       {"AG_KS", "Autogiro kvartalslut", ""},
                       {"AG_H", "Autogiro halvår", ""},
                       {"AG_HS", "Autogiro halvårslut", ""},
                       {"BAG", "Begär Autogiro", ""},
                       {"BAG-V", "Väntar på svar från BGC", ""},
                       {"MAG", "Makulera Autogiro", ""},
                       {"MAG-V", "Väntar på svar från BGC", ""},
                       {"PAG", "Problem Autogiro", ""}};

// Months from the invoice's day to its due date for the recurring terms.
int recurringMonths(const std::string& term)
{
    // For these terms, documents() sets the due date this many months after today, not after the
    // invoice day.
    if (term == "AG_M" || term == "AG_MS")
        return 6;
    if (term == "AG_K" || term == "AG_KS")
        return 9;
    if (term == "AG_H" || term == "AG_HS")
        return 12;
    return 0;
}

struct Customer {
    std::string number, name, address, zip, town, term;
};

class Demo {
public:
    // A zero today in the options means the real local date.
    Demo(const DemoOptions& o) : opt_(o), rnd_(o.seed), today_(o.today ? o.today : Today()) {}

    void currencies(Database& db)
    {
        Inserter ins(db, "valuta", {"valutakod", "land", "koep", "salj", "enhet", "iso", "tidstampel"});
        const std::string now = DateTimeText(NowSeconds());
        struct C {
            const char* code;
            const char* land;
            double buy, sell, unit;
            int iso;
        };
        const C list[] = {{"SEK", "Sverige", 1.0, 1.0, 1, 1},        {"EUR", "Euroområdet", 11.42, 11.58, 1, 1},
                          {"USD", "USA", 10.55, 10.75, 1, 1},         {"NOK", "Norge", 0.98, 1.01, 1, 1},
                          {"DKK", "Danmark", 1.53, 1.56, 1, 1},       {"GBP", "Storbritannien", 13.25, 13.55, 1, 1},
                          {"DEM", "Tyskland (före euron)", 5.80, 5.95, 1, 0}};
        for (const C& c : list)
            ins({std::string(c.code), std::string(c.land), c.buy, c.sell, c.unit, std::int64_t(c.iso), now});
    }

    void company(Database& db)
    {
        const std::string now = DateTimeText(NowSeconds());
        Inserter prm(db, "prm", {"namn", "postadr", "postnr", "ort", "landskod", "tel", "bgiro", "orgnr", "momsregnr",
                                 "epost", "valuta", "sprak", "l_betvillk", "aki_bgbets", "mod_streckkod",
                                 "mod_skattered"});
        // The organisation number is "556677-889" plus its check digit. The VAT number wraps the
        // same ten digits in "SE" … "01".
        const std::string org = "556677889";
        prm({std::string("Demoföretaget AB"), std::string("Storgatan 1"), std::string("111 22"), std::string("Stockholm"),
             std::string("SE"), std::string("08-123 456 70"), bankgiro(555123), org.substr(0, 6) + "-" + org.substr(6) + luhn(org),
             "SE" + org + luhn(org) + "01", std::string("info@example.se"), std::string("SEK"), std::string("SV"),
             std::string("30"), std::string("BG"), std::int64_t(1), std::int64_t(1)});
        db.exec("INSERT INTO prm2 DEFAULT VALUES");
        db.exec("INSERT INTO prm3 DEFAULT VALUES");

        Inserter terms(db, "betvillk", {"kod", "text", "dagar", "tidstampel"});
        for (const Term& t : kTerms)
            terms({std::string(t.code), std::string(t.text), std::string(t.days), now});
        Inserter methods(db, "betsatt", {"kod", "text", "konto", "tidstampel"});
        methods({std::string("BG"), std::string("Bankgiro"), std::string("1930"), now});
        methods({std::string("PG"), std::string("Plusgiro"), std::string("1920"), now});
        methods({std::string("KONT"), std::string("Kontant"), std::string("1910"), now});
        Inserter units(db, "enhet", {"enhetskod", "inhemsk", "enhet", "decimaler", "isoenhet", "tidstampel"});
        units({std::string("st"), std::int64_t(1), std::string("Styck"), 0.0, std::string("H87"), now});
        units({std::string("tim"), std::int64_t(1), std::string("Timme"), 2.0, std::string("HUR"), now});
        units({std::string("kg"), std::int64_t(1), std::string("Kilogram"), 3.0, std::string("KGM"), now});
        units({std::string("m"), std::int64_t(1), std::string("Meter"), 2.0, std::string("MTR"), now});
        Inserter arts(db, "art", {"artnr", "benamning", "enhet", "pris", "momsproc", "tidstampel"});
        for (const Article& a : kArticles)
            arts({std::string(a.number), std::string(a.name), std::string(a.unit), a.price, a.vat, now});
        currencies(db);
        customers(db, now);
        documents(db, now);
    }

private:
    // A number in 0 … n-1 from the seeded generator, so the same seed and today give the same
    // data. n must be positive.
    int pick(int n) { return int(rnd_() % std::uint32_t(n)); }

    // Appends a check digit, then puts a hyphen before the last four characters: 555123 gives
    // "555-1239".
    std::string bankgiro(int base)
    {
        const std::string d = std::to_string(base);
        const std::string all = d + luhn(d);
        return all.substr(0, all.size() - 4) + "-" + all.substr(all.size() - 4);
    }

    void customers(Database& db, const std::string& now)
    {
        Inserter ins(db, "kund", {"kundnr", "namn", "kortnamn", "postadr", "postnr", "ort", "land", "tel", "bgiro", "pgiro",
                                  "orgnr", "betvillk", "anm1", "anm2", "epost", "valuta", "tidstampel"});
        // The first customers take every Autogiro term once, so that each one has invoices.
        static const char* const kFirst[] = {"AG", "AG_M", "AG_K", "AG_H", "AG_MS", "AG_KS", "AG_HS", "30", "BAG", "MAG"};
        static const char* const kLater[] = {"AG", "AG", "AG", "AG", "AG_M", "AG_M", "AG_K", "AG_H", "AG_MS", "AG_KS",
                                             "AG_HS", "30", "30", "10", "BAG", "MAG", "BAG-V", "PAG"};
        // Every fourth customer (i % 4 == 3) is a firm; the rest are persons.
        for (int i = 0; i < opt_.customers; ++i) {
            Customer c;
            c.number = std::to_string(1001 + i);
            const bool firm = i % 4 == 3;
            const std::string first = kFirstNames[pick(20)], last = kLastNames[pick(20)];
            c.name = firm ? last + " " + kTrades[pick(8)] : first + " " + last;
            const Town& town = kTowns[pick(10)];
            c.address = std::string(kStreets[pick(10)]) + " " + std::to_string(1 + pick(60));
            c.zip = std::to_string(town.zip) + " " + pad(std::uint64_t(pick(100)), 2);
            c.town = town.name;
            // With ten or more customers, each of kFirst's terms is used once; later customers
            // draw from kLater, where "AG" is more common.
            c.term = i < 10 ? kFirst[i] : kLater[pick(18)];
            std::string org;
            if (firm) {
                // A firm's number is "55" plus seven random digits, with a hyphen after six digits
                // and a check digit over the nine digits.
                const std::string d = "55" + pad(std::uint64_t(pick(10000000)), 7);
                org = d.substr(0, 6) + "-" + d.substr(6) + luhn(d);
            } else {
                // A person's number is century, yymmdd, a hyphen, three digits and a check digit.
                // The check digit is computed over yymmddnnn only, so 1975-03-14 with 42 gives
                // "19750314-042" plus the digit. Days stop at 28, so every month is valid.
                const int y = 1940 + pick(60), m = 1 + pick(12), day = 1 + pick(28);
                const std::string d = pad(std::uint64_t(y % 100), 2) + pad(std::uint64_t(m), 2) + pad(std::uint64_t(day), 2)
                                      + pad(std::uint64_t(pick(1000)), 3);
                org = pad(std::uint64_t(y / 100), 2) + d.substr(0, 6) + "-" + d.substr(6) + luhn(d);
            }
            // Account (clearing number, account) in ANM1 and a payer number in ANM2, both missing
            // for some customers; a bankgiro number for some firms and a plusgiro number for some others.
            const std::string account = i % 7 == 5 ? "" : pad(std::uint64_t(8000 + pick(2000)), 4) + "," + pad(std::uint64_t(pick(100000000)), 9);
            std::string payer;
            // The payer number is the organisation number without its hyphen, left out for every
            // customer with i % 9 == 4.
            if (i % 9 != 4)
                for (char ch : org)
                    if (ch != '-')
                        payer += ch;
            // Half of the firms get a bankgiro number: firms have i % 4 == 3, and only those with
            // i % 8 == 3 qualify.
            const std::string bg = firm && i % 8 == 3 ? bankgiro(5000000 + pick(4000000)) : "";
            std::string pg;
            if (!firm && i % 10 == 6) {
                const std::string d = std::to_string(10000 + pick(89999));
                pg = d + "-" + luhn(d);
            }
            // Addresses derive from the name, so two customers can share one; seven in ten
            // customers get one.
            const std::string mail = i % 10 < 7 ? ascii(c.name) + "@example.se" : "";
            // The short name is the surname folded by ascii and cut to 10 characters.
            ins({c.number, c.name, ascii(last).substr(0, 10), c.address, c.zip, c.town, std::string("Sverige"),
                 "0" + std::to_string(10 + pick(80)) + "-" + std::to_string(100000 + pick(900000)), bg, pg, org, c.term,
                 account, payer, mail, std::string("SEK"), now});
            customers_.push_back(std::move(c));
        }
    }

    void documents(Database& db, const std::string& now)
    {
        if (opt_.invoices == 0)
            return;
        Inserter head(db, "oof",
                      {"doktyp", "doknr", "koppl_dok1", "koppl_dok2", "ej_klar", "utsk", "makul", "datum1", "datum2",
                       "fkttyp", "kundnr", "namn", "postadr", "postnr", "ort", "land", "erorder", "valuta", "valkurs",
                       "betvillk", "moms1", "totalt", "saldo", "totexmoms", "totmoms", "ocrnr", "h_skvhus", "h_skattred",
                       "senbetdat", "tidstampel"});
        Inserter row(db, "oor", {"doktyp", "huvud_id", "pos", "artnr", "text", "levant", "bestant", "pris", "summa",
                                 "enhet", "momskod", "radtyp", "radnr"});
        Inserter paid(db, "kundinbet", {"kundnr", "faktnr", "datum", "belopp", "betsatt", "beloppinh", "inbetnr", "tidstampel"});

        // Customer indexes grouped by the seven Autogiro terms in kAg order, so that invoice i < 7
        // can go to a customer of term kAg[i].
        std::vector<std::size_t> byTerm[7];
        static const char* const kAg[] = {"AG", "AG_M", "AG_K", "AG_H", "AG_MS", "AG_KS", "AG_HS"};
        for (std::size_t k = 0; k < customers_.size(); ++k)
            for (int t = 0; t < 7; ++t)
                if (customers_[k].term == kAg[t])
                    byTerm[t].push_back(k);

        // Orders, some of them invoiced: their invoice numbers come from the first invoices.
        const int orders = std::max(1, std::min(2000, opt_.invoices / 20));
        std::vector<std::int64_t> orderOfInvoice(std::size_t(opt_.invoices), 0);
        for (int k = 0; k < orders; ++k) {
            const Customer& c = customers_[std::size_t(pick(int(customers_.size())))];
            const std::int64_t number = 100001 + k;
            // The k < invoices test keeps the index inside orderOfInvoice when there are fewer
            // invoices than orders.
            const std::int64_t invoice = k % 2 == 0 && k < opt_.invoices ? 1001 + k : 0;
            if (invoice)
                orderOfInvoice[std::size_t(k)] = number;
            const std::int32_t day = AddDays(today_, -pick(60));
            const Article& a = kArticles[pick(7)];
            // For two consultant hours, the sum is 1900, the total with 25 % VAT is 2375, and 475
            // goes in as VAT.
            const double qty = 1 + pick(5), sum = round2(qty * a.price), total = round2(sum * (1 + a.vat / 100));
            // An order is marked printed, carries a balance of 0 and has no last payment date. Its
            // second date is 30 days after its first.
            const std::int64_t id = head({std::string("O"), number, std::int64_t(0), invoice, std::int64_t(0),
                                          std::int64_t(1), std::int64_t(0), date(day), date(AddDays(day, 30)),
                                          std::string(""), c.number, c.name, c.address, c.zip, c.town, std::string("Sverige"),
                                          "W" + std::to_string(5000 + k), std::string("SEK"), 1.0, std::string("30"),
                                          round2(total - sum), total, 0.0, sum, round2(total - sum), std::string(""),
                                          std::int64_t(0), 0.0, nullptr, now});
            row({std::string("O"), id, std::int64_t(1), std::string(a.number), std::string(a.name), qty, qty, a.price, sum,
                 std::string(a.unit), std::string("1"), std::string(""), std::int64_t(1)});
        }

        std::int64_t payments = 0;
        for (int i = 0; i < opt_.invoices; ++i) {
            // The first invoices go to one customer of each Autogiro term.
            std::size_t ci = std::size_t(pick(int(customers_.size())));
            // The front of each group is the customer with the lowest index, which with ten or
            // more customers is one of the first ten.
            if (i < 7 && !byTerm[i].empty())
                ci = byTerm[i].front();
            const Customer& c = customers_[ci];
            const std::int64_t number = 1001 + i;
            // Only "AG" and the "AG_" terms keep their own term; customers on "30", "10" or a
            // mandate-process term are invoiced on "30".
            const bool isAg = c.term == "AG" || c.term.rfind("AG_", 0) == 0;
            const std::string term = isAg ? c.term : "30";
            // Every twentieth invoice (i % 20 == 13) is a credit note: its quantities and sums are
            // negative, and it is never paid or tax-reduced.
            const bool credit = i % 20 == 13;
            const std::int32_t day = AddDays(today_, -pick(45));
            const int months = recurringMonths(term);
            // For 6, 9 or 12 months, the due date lies that many months after today, plus up to 19
            // days; otherwise it is 30 days after the invoice day.
            const std::int32_t due = months ? AddDays(AddMonths(today_, months), pick(20)) : AddDays(day, 30);

            // One to three article rows, now and then a text row.
            struct R {
                const Article* a;
                double qty, sum;
            };
            R rows[3];
            const int n = 1 + pick(3);
            double net = 0, vat = 0;
            for (int k = 0; k < n; ++k) {
                const Article& a = kArticles[pick(7)];
                // Hourly articles go in half hours from 0.5 to 8; other articles go in whole units
                // from 1 to 10.
                const double qty = a.unit == std::string("tim") ? 0.5 * (1 + pick(16)) : double(1 + pick(10));
                const double sum = round2(qty * a.price) * (credit ? -1 : 1);
                rows[k] = {&a, qty * (credit ? -1 : 1), sum};
                net += sum;
                // VAT is rounded per row and then summed, and net is the sum of the rounded row
                // sums.
                vat += round2(sum * a.vat / 100);
            }
            const double total = round2(net + vat);
            const bool isPaid = !credit && i % 13 == 5;
            const bool printed = isPaid || i % 7 == 2;
            const bool taxReduction = !credit && i % 30 == 11;
            // A paid invoice counts as paid on its due date, or today if that comes earlier.
            const std::int32_t paidOn = std::min(due, today_);
            // A paid invoice has a balance of 0, and its OCR number is the invoice number as text.
            // A tax-reduced one claims 30 % of its total.
            const std::int64_t id =
                head({std::string("F"), number, orderOfInvoice[std::size_t(i)], std::int64_t(0), std::int64_t(i % 50 == 17),
                      std::int64_t(printed), std::int64_t(i % 100 == 37), date(day), date(due),
                      std::string(credit ? "K" : "F"), c.number, c.name, c.address, c.zip, c.town, std::string("Sverige"),
                      std::string(""), std::string("SEK"), 1.0, term, round2(vat), total, isPaid ? 0.0 : total, round2(net),
                      round2(vat), std::to_string(number), std::int64_t(taxReduction), taxReduction ? round2(total * 0.3) : 0.0,
                      isPaid ? date(paidOn) : Value(nullptr), now});
            int pos = 1;
            // Article rows are numbered from 1; pos ends one past the last of them, which is where
            // the optional text row goes.
            for (int k = 0; k < n; ++k, ++pos)
                row({std::string("F"), id, std::int64_t(pos), std::string(rows[k].a->number), std::string(rows[k].a->name),
                     rows[k].qty, rows[k].qty, rows[k].a->price, rows[k].sum, std::string(rows[k].a->unit),
                     std::string(rows[k].a->vat == 6 ? "3" : "1"), std::string(""), std::int64_t(pos)});
            // The text row has radtyp "T", no article and zero amounts.
            if (i % 5 == 1)
                row({std::string("F"), id, std::int64_t(pos), std::string(""), std::string("Tack för att du betalar med Autogiro!"),
                     0.0, 0.0, 0.0, 0.0, std::string(""), std::string(""), std::string("T"), std::int64_t(pos)});
            // Payment numbers count from 1 across all paid invoices, in invoice order.
            if (isPaid)
                paid({c.number, number, date(paidOn), total, std::string("BG"), total, ++payments, now});
        }
    }

    DemoOptions opt_;
    std::mt19937 rnd_;
    std::int32_t today_;
    std::vector<Customer> customers_;
};

// Builds a database beside `file` and renames it into place when it is complete.
void buildDatabase(const fs::path& file, const std::function<bool(const std::string&)>& tables,
                   const std::function<void(Database&)>& fill)
{
    // Any leftover temporary file from an earlier attempt is removed first, so the database starts
    // empty.
    const fs::path tmp = file.string() + ".tmp";
    std::error_code ec;
    fs::remove(tmp, ec);
    try {
        Database db(tmp.string(), true);
        // A call changes a few dozen bytes in each of a dozen B-trees, and every page it
        // touches is written whole to the log: small pages keep a booking's writes small.
        db.exec("PRAGMA page_size=1024");
        // No journal and no syncing while the file is built: on any failure the temporary file is
        // deleted, not recovered.
        db.exec("PRAGMA journal_mode=OFF");
        db.exec("PRAGMA synchronous=OFF");
        for (const auto& sql : SchemaStatements(TheCatalogue(), tables))
            db.exec(sql);
        db.exec("BEGIN");
        fill(db);
        db.exec("COMMIT");
        // The mode is switched only after the data is committed, so the finished file opens in WAL
        // mode.
        db.exec("PRAGMA journal_mode=WAL");
    } catch (const std::exception& e) {
        fs::remove(tmp, ec);
        throw std::runtime_error("Kunde inte skapa databasen \"" + file.string() + "\": " + e.what());
    }
    // The file is renamed only after the Database is closed at the end of the try block.
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw std::runtime_error("Kunde inte skapa databasen \"" + file.string() + "\".");
    }
}

void makeFolder(const fs::path& p)
{
    std::error_code ec;
    fs::create_directories(p, ec);
    // create_directories reports no error for a folder that already exists, so is_directory also
    // catches a path that exists as a plain file.
    if (ec || !fs::is_directory(p))
        throw std::runtime_error("Kunde inte skapa mappen \"" + p.string() + "\".");
}

} // namespace

DemoInstallation BuildDemoInstallation(const DemoOptions& o)
{
    // These limits come before any folder is created, so a rejected call leaves the disk
    // untouched.
    if (o.invoices < 0 || o.invoices > 5000000)
        throw std::runtime_error("Antalet fakturor måste vara 0 till 5 000 000.");
    if (o.customers < 1 || o.customers > 1000000)
        throw std::runtime_error("Antalet kunder måste vara 1 till 1 000 000.");
    if (o.target.empty())
        throw std::runtime_error("Ange mappen där demoinstallationen ska skapas.");
    std::error_code ec;
    if (!fs::is_regular_file(o.library, ec))
        throw std::runtime_error("Hittar inte biblioteket \"" + o.library + "\".");

    const fs::path root = fs::absolute(fs::path(o.target), ec);
    const fs::path install = root / "Program", common = root / "Gemensamma filer", companies = root / "Företag",
                   company = companies / "Demoföretaget", registry = root / "Register";
    // An existing company or common database means an earlier installation, and it is never
    // overwritten.
    if (fs::exists(company / kCompanyDatabase, ec) || fs::exists(common / kCompanyDatabase, ec))
        throw std::runtime_error("Mappen \"" + root.string() + "\" innehåller redan en demoinstallation.");
    for (const auto& p : {install, common, company, registry})
        makeFolder(p);

    // The library, copied whole before it takes its name.
    const fs::path dll = install / "Adk.dll", dllTmp = install / "Adk.dll.tmp";
    // Copying to a temporary name and then renaming means Adk.dll appears only once it is
    // complete; a failure in either step deletes the temporary copy.
    fs::copy_file(o.library, dllTmp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(dllTmp, dll, ec);
    if (ec) {
        fs::remove(dllTmp, ec);
        throw std::runtime_error("Kunde inte kopiera biblioteket till \"" + dll.string() + "\".");
    }

    Demo demo(o);
    // The common database gets only the currency table. currencies() draws no random numbers, so
    // calling it first leaves the generator unchanged for company().
    buildDatabase(common / kCompanyDatabase, [](const std::string& t) { return t == "valuta"; },
                  [&](Database& db) { demo.currencies(db); });
    buildDatabase(company / kCompanyDatabase, {}, [&](Database& db) { demo.company(db); });

    const std::string installText = install.string(), commonText = common.string(), companiesText = companies.string(),
                      companyText = company.string();
    // The same entries go into Adk.ini and, with a default value first, into the registry file.
    const std::vector<std::pair<std::string, std::string>> entry = {
        {"Path", installText},     {"InstallType", "Standard"}, {"AdmIni", commonText},
        {"InstallOS", "Linux"},    {"AdkDll", installText},     {"CommonFiles", commonText},
        {"DefaultCompanyPath", companiesText}, {"CommonApp", root.string()}};
    WriteIniFile((company / "Ftg.ini").string(),
                 {{"Company", {{"Exclusive", "0"}, {"CurrencyClient", "0"}, {"CurrencySupplier", "0"}}},
                  {"Byggtjanst", {{"Active", "0"}}},
                  {"DataSource", {{"DisplayName", "Demoföretaget AB"}, {"DisplayVersion", "19.0"}}},
                  {"Standin", {{"Edition", "1"}, {"ProgramName", "Visma Administration 2000"}}}});
    // The older kind of company keeps its name in a dBase table; the company search
    // finds a company by either file.
    WritePrmDbf((company / "prm.dbf").string(), {.version = "19.00", .name = "Demoföretaget AB"});
    WriteIniFile((common / "SPCSAdm.ini").string(), {{"Prog", {{"ADMPath", installText}}}, {"Company", {{"Path", companyText}}}});
    auto withDefault = entry;
    // "@" holds the key's default value, here the program's full path.
    withDefault.insert(withDefault.begin(), {"@", (install / "SPCSAdm.exe").string()});
    WriteIniFile((registry / "HKEY_LOCAL_MACHINE.ini").string(),
                 {{"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SpcsAdm.exe", withDefault}});
    WriteIniFile((root / "Adk.ini").string(), {{"SpcsAdm.exe", entry}, {"Adk", {{"Path", installText}}}});

    // The paths in declaration order: program, common files, companies, company, registry, and
    // Adk.ini.
    return {installText, commonText, companiesText, companyText, registry.string(), (root / "Adk.ini").string()};
}

} // namespace adkstandin
