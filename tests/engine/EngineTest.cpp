/*
 * Tests for TBankGiroObject: its starting state, how it stores a bankgiro number, how its logging
 * calls reach a handler or raise, and how its builders and readers map record structs to and from
 * 80-column lines. Probe re-exports protected members through using-declarations, so tests can
 * check state that has no public accessor. Builder tests pin the clock with ClockGuard so the
 * write date in opening records is fixed. Expected lines come from Compose, which places texts at
 * 1-based columns, so each builder is checked against its columns rather than against its own
 * output.
 */
#include "tests/engine/BankFileTestUtil.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace bgc;
using namespace bankfiletest;
using platform::EncodeDate;

namespace {

// Opens the engine's protected state to the tests.
class Probe : public TBankGiroObject {
public:
    using TBankGiroObject::Dest;
    using TBankGiroObject::FDateAdjustment;
    using TBankGiroObject::FFOppningspost;
    using TBankGiroObject::FFSlutpost;
    using TBankGiroObject::FKundInbet;
    using TBankGiroObject::FTSlutpost;
};

// Holds one OnLogMsg call's four arguments, so assertions can run after the call returns.
struct LoggedMessage {
    int type;
    bool updateLast;
    QString msg;
    platform::FmtArgs args;
};

} // namespace

TEST(Engine, StartsWithItsDefaults)
{
    Probe e;
    // The currency starts as three blanks, not as an empty string.
    EXPECT_EQ(e.Valuta(), S("   "));
    EXPECT_EQ(e.Valutakurs(), 1.0);
    EXPECT_EQ(e.FileLayoutVersion(), agvAutogiro);
    EXPECT_EQ(e.Filtyp(), sftAutoGiro);
    EXPECT_TRUE(e.BGNo().isEmpty());
    EXPECT_EQ(e.BGCCustNo(), 0);
    EXPECT_EQ(e.BGCCustNoCompany(), 0);
    // All six string lists the engine exposes must start empty.
    for (QStringList* list : {&e.TUnderlag(), &e.TUnderlagForetag(), &e.TMedgivanden(), &e.TMedgivandenForetag(),
                              &e.TAndradeBetalarnummer(), &e.Logg()})
        EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(e.FKundInbet.empty());
    EXPECT_EQ(e.Dest, nullptr);
    EXPECT_FALSE(e.FDateAdjustment.adjust);
    EXPECT_EQ(e.FDateAdjustment.newdate, 0.0);
    EXPECT_FALSE(e.FFOppningspost.inlast);
    EXPECT_FALSE(e.FFSlutpost.inlast);
    // No event handler is set on a fresh engine, so each handler accessor tests false.
    EXPECT_FALSE(e.OnLogMsg());
    EXPECT_FALSE(e.OnProgress());
    EXPECT_FALSE(e.OnConvertRefNo());
    EXPECT_FALSE(e.OnAskForDate());
    EXPECT_FALSE(e.OnCleanupHandelsbankenRef());
    EXPECT_FALSE(e.OnConvertedToAvprick());
}

TEST(Engine, BankgiroNumberKeepsOnlyDigits)
{
    // Each case pairs an input with the digits-only value that setBGNo should store.
    struct Case { const char* text; const char* stored; };
    const std::vector<Case> cases = {
        {"5050-1055", "50501055"}, {"", ""}, {"abc-", ""}, {" 123 4567 ", "1234567"}, {"BG 991-2346", "9912346"},
    };
    TBankGiroObject e;
    // One engine is reused across the cases, so the second case also shows that setBGNo replaces
    // the stored number: "" after "5050-1055" gives "".
    for (const auto& c : cases) {
        e.setBGNo(S(c.text));
        EXPECT_EQ(e.BGNo(), S(c.stored)) << c.text;
    }
}

TEST(Engine, LogPassesTheMessageUnformattedAndRaisesOnRequest)
{
    TBankGiroObject e;
    const QString msg = S("Täckning saknas för \"%s\", %d.");
    const platform::FmtArgs args = {S("4711"), 12};
    const QString formatted = S("Täckning saknas för \"4711\", 12.");

    // No handler, no raise: the message is lost quietly.
    EXPECT_NO_THROW(e.Log(kLogError, false, msg, args, false));

    // No handler, raise: the formatted message all the same.
    try {
        // With no handler and the raise flag set, Log still formats the message and throws it as
        // platform::Exception.
        e.Log(kLogError, false, msg, args, true);
        FAIL() << "no exception";
    } catch (const platform::Exception& ex) {
        EXPECT_EQ(ex.message(), formatted);
    }

    std::vector<LoggedMessage> logged;
    // The handler gets the message and its arguments unformatted, and formatting is left to it.
    e.setOnLogMsg([&](int type, bool updateLast, const QString& m, const platform::FmtArgs& a) {
        logged.push_back({type, updateLast, m, a});
    });
    e.Log(kLogWarning, true, msg, args, false);
    ASSERT_EQ(logged.size(), 1u);
    // kLogWarning reaches the handler as the integer 2.
    EXPECT_EQ(logged[0].type, 2);
    EXPECT_TRUE(logged[0].updateLast);
    EXPECT_EQ(logged[0].msg, msg);
    ASSERT_EQ(logged[0].args.size(), 2u);
    EXPECT_EQ(logged[0].args[0].toString(), S("4711"));
    EXPECT_EQ(logged[0].args[1].toInteger(), 12);

    // With a handler and the raise flag: logged first, then raised.
    try {
        e.Log(kLogError, false, msg, args, true);
        FAIL() << "no exception";
    } catch (const platform::Exception& ex) {
        EXPECT_EQ(ex.message(), formatted);
    }
    EXPECT_EQ(logged.size(), 2u);
}

TEST(Engine, NamedLogHelpersSayWhatTheFlagsSaid)
{
    TBankGiroObject e;
    std::vector<LoggedMessage> logged;
    e.setOnLogMsg([&](TAGLogType type, bool updateLast, const QString& m, const platform::FmtArgs& a) {
        logged.push_back({type, updateLast, m, a});
    });
    // LogMsg sends updateLast false, LogUpdateLast sends true, and LogAndRaise raises even at
    // warning level.
    e.LogMsg(kLogInfo, S("Rad %d"), {1});
    e.LogUpdateLast(kLogDone, S("Klar"));
    EXPECT_THROW(e.LogAndRaise(kLogWarning, S("Rad %d"), {3}), platform::Exception);
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].type, kLogInfo);
    EXPECT_FALSE(logged[0].updateLast);
    EXPECT_EQ(logged[1].type, kLogDone);
    EXPECT_TRUE(logged[1].updateLast);
    EXPECT_EQ(logged[2].type, kLogWarning);
    EXPECT_FALSE(logged[2].updateLast);

    // A descendant whose Log does not raise still stops the caller that asked to raise.
    struct Quiet : TBankGiroObject {
        void Log(TAGLogType, bool, const QString&, const platform::FmtArgs&, bool) override {}
    } quiet;
    EXPECT_THROW(quiet.LogAndRaise(kLogError, S("Stopp")), platform::Exception);
}

TEST(Engine, LogWithAMismatchedFormatRaisesTheConversionError)
{
    TBankGiroObject e;
    int calls = 0;
    e.setOnLogMsg([&](int, bool, const QString&, const platform::FmtArgs&) { ++calls; });
    // Formatting is the receiver's, so without the raise flag the engine does not format.
    EXPECT_NO_THROW(e.Log(kLogError, false, S("Rad %d"), {S("tre")}, false));
    // A %d given a string argument fails when the raise flag forces formatting, and so does a
    // format that asks for more arguments than it is given.
    EXPECT_THROW(e.Log(kLogError, false, S("Rad %d"), {S("tre")}, true), platform::EConvertError);
    EXPECT_THROW(e.Log(kLogError, false, S("Rad %s och %s"), {S("tre")}, true), platform::EConvertError);
    // The handler runs on all three calls, including the two that then throw, so the handler is
    // called before formatting.
    EXPECT_EQ(calls, 3);
}

TEST(Engine, BuildersWriteEveryColumnOfTheirRecord)
{
    // Only the day of the pinned time shows up: the opening records expect 20240315, and the
    // half-day fraction is dropped.
    const ClockGuard clock(EncodeDate(2024, 3, 15) + 0.5);
    TBankGiroObject e;
    e.setBGNo(S("5050-1055"));
    e.setBGCCustNo(123456);
    e.setBGCCustNoCompany(654321);
    const double due = EncodeDate(2024, 3, 28);

    // Builders are held as lambdas, so each one runs in the loop, in list order, against the same
    // configured engine.
    struct Case {
        const char* name;
        std::function<QString()> build;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"opening", [&] { return e.TOppningspost(false); },
         Compose({{1, "01"}, {3, "20240315"}, {11, "AUTOGIRO"}, {63, "123456"}, {69, "0050501055"}})},
        {"opening of the company file", [&] { return e.TOppningspost(true); },
         Compose({{1, "01"}, {3, "20240315"}, {11, "AUTOGIRO"}, {63, "654321"}, {69, "0050501055"}})},
        {"cancel mandate",
         [&] {
             TTMakuleraMedgivandeKT03 r;
             r.betalarnummer = S("0000000000004711");
             r.kundnr = S("K1");
             r.kundnamn = S("Kund Ett");
             return e.TMakuleraMedgivande(r);
         },
         Compose({{1, "03"}, {3, "0050501055"}, {13, "0000000000004711"}})},
        {"new mandate",
         [&] {
             TTInlaggMedgivandeTK04 r;
             r.betalarnummer = S("0000000000019123");
             r.kontonr = S("0000000000123456");
             // The hyphen in the personal number is not written: the record holds 191212121212 at
             // column 45.
             r.personorgnr = S("19121212-1212");
             r.kundnr = S("K1");
             return e.TInlaggMedgivande(r);
         },
         Compose({{1, "04"}, {3, "0050501055"}, {13, "0000000000019123"}, {29, "0000000000123456"},
                  {45, "191212121212"}})},
        {"new mandate of a payer with a bankgiro number",
         [&] {
             TTInlaggMedgivandeTK04 r;
             r.betalarnummer = S("0000000000019123");
             r.kontonr = S("0000000000123456");
             r.personorgnr = S("191212121212");
             // With harbg set, the record carries only the code, payee bankgiro and payer number;
             // the account and personal-number columns stay blank.
             r.harbg = true;
             return e.TInlaggMedgivande(r);
         },
         Compose({{1, "04"}, {3, "0050501055"}, {13, "0000000000019123"}})},
        {"change of payer number",
         [&] {
             // The old payer number "123" is written as given, and the new one is zero-padded to
             // 16 digits ("0000000000004567").
             TTAndraBetalarnummerTK05 r;
             r.betalarnummer = S("123");
             r.nyttbetalarnummer = S("4567");
             return e.TAndraBetalarnummer(r);
         },
         Compose({{1, "05"}, {3, "0050501055"}, {13, "123"}, {29, "0050501055"}, {39, "0000000000004567"}})},
        {"change to a payer number written with a hyphen",
         [&] {
             // The hyphen stays in the old payer number ("12-3"), but the new number keeps only
             // its digits.
             TTAndraBetalarnummerTK05 r;
             r.betalarnummer = S("12-3");
             r.nyttbetalarnummer = S("45-67");
             return e.TAndraBetalarnummer(r);
         },
         Compose({{1, "05"}, {3, "0050501055"}, {13, "12-3"}, {29, "0050501055"}, {39, "0000000000004567"}})},
        {"monthly debit",
         [&] {
             // Monthly period code gives "1" at column 11, and the count 4 becomes "004". Payer
             // "19-123" becomes 19123 padded to 16 digits, 123450 öre becomes the 12-digit
             // "000000123450", and the reference is cut to its first 16 characters, "Faktura 1001
             // med".
             TTInbetalningTK82 r;
             r.forfallodag = due;
             r.periodkod = pkManad;
             r.antaluppdrag = 4;
             r.betalarnummer = S("19-123");
             r.belopp = TOre(123450);
             r.betalningsreferens = S("Faktura 1001 med lång text");
             return e.TFakturera(r);
         },
         Compose({{1, "82"}, {3, "20240328"}, {11, "1"}, {12, "004"}, {16, "0000000000019123"},
                  {32, "000000123450"}, {44, "0050501055"}, {54, "Faktura 1001 med"}})},
        {"monthly credit",
         [&] {
             // In a credit, the count 4 is written as "4", not zero-padded as in the debit.
             TTUtbetalningTK32 r;
             r.forfallodag = due;
             r.periodkod = pkManad;
             r.antaluppdrag = 4;
             r.betalarnummer = S("19-123");
             r.belopp = TOre(123450);
             r.betalningsreferens = S("1001");
             return e.TKreditera(r);
         },
         Compose({{1, "32"}, {3, "20240328"}, {11, "1"}, {12, "4"}, {16, "0000000000019123"},
                  {32, "000000123450"}, {44, "0050501055"}, {54, "1001"}})},
        {"single debit",
         [&] {
             // The single-payment code writes "0" and leaves the count blank even though
             // antaluppdrag is 4; "abc" has no digits, so the payer number is 16 zeros.
             TTInbetalningTK82 r;
             r.forfallodag = due;
             r.periodkod = pkEngang;
             r.antaluppdrag = 4;
             r.betalarnummer = S("abc");
             r.belopp = TOre(12);
             return e.TFakturera(r);
         },
         Compose({{1, "82"}, {3, "20240328"}, {11, "0"}, {16, "0000000000000000"}, {32, "000000000012"},
                  {44, "0050501055"}})},
        {"debit until further notice",
         [&] {
             // Until-further-notice leaves both the period column and the count blank.
             TTInbetalningTK82 r;
             r.forfallodag = due;
             r.periodkod = pkTillsvidare;
             r.antaluppdrag = 4;
             r.betalarnummer = S("4711");
             r.belopp = TOre(268);
             return e.TFakturera(r);
         },
         Compose({{1, "82"}, {3, "20240328"}, {16, "0000000000004711"}, {32, "000000000268"}, {44, "0050501055"}})},
        {"yearly credit at month end",
         [&] {
             // The year-end period writes "8", and the count 120 fits its three columns exactly.
             TTUtbetalningTK32 r;
             r.forfallodag = due;
             r.periodkod = pkArslut;
             r.antaluppdrag = 120;
             r.betalarnummer = S("4711");
             r.belopp = TOre(1000);
             return e.TKreditera(r);
         },
         Compose({{1, "32"}, {3, "20240328"}, {11, "8"}, {12, "120"}, {16, "0000000000004711"},
                  {32, "000000001000"}, {44, "0050501055"}})},
        {"record with code 29", [&] { return e.TSlutpost(); },
         Compose({{1, "29"}, {3, "50501055"}, {13, "00000000"}, {21, "000000000000"}})},
    };
    // Debits are built before TSlutpost in this loop, yet its record expects only zeros at columns
    // 13 and 21, and it writes the bankgiro at column 3 unpadded.
    for (const auto& c : cases) {
        const QString line = c.build();
        // Width is checked on its own so that a wrong length is reported apart from wrong content.
        EXPECT_EQ(line.size(), kRecordWidth) << c.name;
        EXPECT_EQ(line, c.expected) << c.name;
    }
}

TEST(Engine, BuildersLeaveCodeAndPayeeInTheRecord)
{
    TBankGiroObject e;
    e.setBGNo(S("991-2346"));
    TTMakuleraMedgivandeKT03 k03;
    TTInlaggMedgivandeTK04 k04;
    TTAndraBetalarnummerTK05 k05;
    TTInbetalningTK82 k82;
    TTUtbetalningTK32 k32;
    // Builders write into the struct they are passed: each default-constructed record comes back
    // with its transaction code and the payee bankgiro.
    e.TMakuleraMedgivande(k03);
    e.TInlaggMedgivande(k04);
    e.TAndraBetalarnummer(k05);
    e.TFakturera(k82);
    e.TKreditera(k32);
    // The struct holds the stored digits-only bankgiro unpadded, while the written line zero-pads
    // it to 10.
    const QString bg = S("9912346");
    EXPECT_EQ(k03.tk, 3);
    EXPECT_EQ(k03.mottagarensbg, bg);
    EXPECT_EQ(k04.tk, 4);
    EXPECT_EQ(k04.mottagarensbg, bg);
    EXPECT_EQ(k05.tk, 5);
    EXPECT_EQ(k05.mottagarensbg, bg);
    EXPECT_EQ(k82.tk, 82);
    EXPECT_EQ(k82.mottagarensbg, bg);
    EXPECT_EQ(k32.tk, 32);
    EXPECT_EQ(k32.mottagarensbg, bg);

    Probe p;
    p.setBGNo(S("5050-1055"));
    // TSlutpost takes no record, so its fields are checked in the protected FTSlutpost through
    // Probe.
    p.TSlutpost();
    EXPECT_EQ(p.FTSlutpost.tk, 29);
    EXPECT_EQ(p.FTSlutpost.mottagarensbg, S("50501055"));
}

TEST(Engine, ReadersOfTheEngine)
{
    TBankGiroObject e;
    const QString extract = Compose({{1, "0050501055"}, {23, "0000000000001234"}, {58, "1"}, {59, "05000"},
                                     {64, "A300000012345678"}, {80, "9"}});
    e.setFileLayoutVersion(agvAutogiro);
    // The old layout reads the account from columns 64-79, including the "A" at 64, and the
    // maximum amount "05000" as 5000.
    EXPECT_EQ(e.FMedgivandeutdrag(extract).kontonummer, S("A300000012345678"));
    EXPECT_EQ(e.FMedgivandeutdrag(extract).maxbelopp, 5000);
    e.setFileLayoutVersion(agvAutogiro2009);
    // The 2009 layout reads the account from 65-80, which drops the "A" and picks up the "9" at
    // column 80, and it has no maximum amount.
    EXPECT_EQ(e.FMedgivandeutdrag(extract).kontonummer, S("300000012345678") + S("9"));
    EXPECT_EQ(e.FMedgivandeutdrag(extract).maxbelopp, 0);

    const TFInbetalningspostTK82 debit = e.FInbetalning(Compose({{1, "82"}, {32, "002147483648"}}));
    EXPECT_TRUE(debit.ok);
    // An amount above the 32-bit range, 2147483648, is read without loss.
    EXPECT_EQ(debit.belopp, TOre(2147483648LL));
    const TFUtbetalningspostTK32 payout = e.FUtbetalning(Compose({{1, "32"}, {32, "            "}}));
    // A blank amount field clears both ok and beloppok.
    EXPECT_FALSE(payout.ok);
    EXPECT_FALSE(payout.beloppok);

    try {
        // A semicolon-separated header line makes FHandelsbanken raise a platform::Exception with
        // a fixed message.
        e.FHandelsbanken(S("Kontohavare;Konto;BIC/IBAN;Valuta;"));
        FAIL() << "no exception";
    } catch (const platform::Exception& ex) {
        EXPECT_EQ(ex.message(), S("Hantering av Handelsbankens filer är inte komplett."));
    }
}
