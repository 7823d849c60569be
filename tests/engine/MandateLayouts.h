#pragma once
// Mandate records as Bankgirot's Autogiro manual lays them out, column by column, for the
// current ("new") layout and the old one: the files Bankgirot sends (mandate advice,
// mandate extract, internet-bank mandates, the report of cancelled and changed payments)
// and the request file the company sends. Written from the manual, not from the engine's
// own builders, so that a test compares the two.
#include <QString>
#include <initializer_list>

namespace mandatelayout {

struct Field {
    int first;
    const char* text;
};

// An 80-column record of blanks with each text written from its column on.
inline QString Compose(std::initializer_list<Field> fields)
{
    QString line(80, QLatin1Char(' '));
    for (const Field& f : fields) {
        const QString t = QString::fromUtf8(f.text);
        line.replace(f.first - 1, t.size(), t);
    }
    return line;
}

// The record as Bankgirot publishes it: its trailing blanks stripped.
inline QString Stripped(QString line)
{
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

constexpr const char* kDate = "20240315";
constexpr const char* kBg = "0050501055";      // payee bankgiro 5050-1055, zero-padded
constexpr const char* kCustNo = "123456";      // Bankgirot's customer number

// ---- Mandate advice (answers to a request file) ----------------------------------------

// Current layout: TK 01 1-2, "AUTOGIRO" 3-10, write date 25-32, "AG-MEDAVI" 45-64,
// customer number 65-70, payee bankgiro 71-80.
inline QString NewAdviceOpening()
{
    return Compose({{1, "01"}, {3, "AUTOGIRO"}, {25, kDate}, {45, "AG-MEDAVI"}, {65, kCustNo}, {71, kBg}});
}
// Old layout: write date 3-10, clearing "9900" 11-14, payee bankgiro 15-24, "AG-MEDAVI" 25-33.
inline QString OldAdviceOpening()
{
    return Compose({{1, "01"}, {3, kDate}, {11, "9900"}, {15, kBg}, {25, "AG-MEDAVI"}});
}
// TK 73, both layouts: payee bankgiro 3-12, payer number 13-28, account 29-44 (clearing
// number and account number), personal/organisation number 45-56, information code 62-63,
// comment code 64-65, date of the change 66-73. The old layout also fills 57-61 with
// zeros and carries the date the mandate is valid from (yymmdd) in 74-79.
inline QString NewAdvice(const char* payer16, const char* info, const char* comment, const char* account16 = "",
                         const char* id12 = "")
{
    return Compose({{1, "73"}, {3, kBg}, {13, payer16}, {29, account16}, {45, id12}, {62, info}, {64, comment},
                    {66, kDate}});
}
inline QString OldAdvice(const char* payer16, const char* info, const char* comment, const char* account16 = "",
                         const char* id12 = "", const char* action8 = kDate, const char* valid6 = "240318")
{
    return Compose({{1, "73"}, {3, kBg}, {13, payer16}, {29, account16}, {45, id12}, {57, "00000"}, {62, info},
                    {64, comment}, {66, action8}, {74, valid6}});
}
// TK 09, both layouts: write date 3-10, "9900" 11-14, the number of TK 73 records 15-21.
inline QString AdviceEnd(int count)
{
    const QString n = QStringLiteral("%1").arg(count, 7, 10, QLatin1Char('0'));
    const QByteArray b = n.toLatin1();
    return Compose({{1, "09"}, {3, kDate}, {11, "9900"}, {15, b.constData()}});
}

// ---- Mandate extract (one line per mandate in force, no transaction code) ---------------

// Current layout: payee bankgiro 1-10, personal number 11-22, payer number 23-38, mandate
// type 39, year of the latest activity 40-41, created 42-49, changed 50-57, status 58,
// account 65-80 (blank for a payer debited through its bankgiro number). Status 1 is
// approved for Autogiro, 2 under inquiry.
inline QString NewExtract(const char* id12, const char* payer16, const char* account16, const char* status = "1",
                          const char* changed8 = kDate)
{
    return Compose({{1, kBg}, {11, id12}, {23, payer16}, {39, "1"}, {40, "24"}, {42, "20200101"}, {50, changed8},
                    {58, status}, {65, account16}});
}
// Old layout: the activity year is one character (40), created 41-48, changed 49-56,
// status 57 (as above), a second status 58 (0: the mandate is OK), maximum amount in
// hundreds of kronor 59-63, account 64-79.
inline QString OldExtract(const char* id12, const char* payer16, const char* account16, const char* status = "1",
                          const char* status2 = "0", const char* changed8 = kDate)
{
    return Compose({{1, kBg}, {11, id12}, {23, payer16}, {39, "1"}, {40, "4"}, {41, "20200101"}, {49, changed8},
                    {57, status}, {58, status2}, {59, "00000"}, {64, account16}});
}

// ---- Files to Bankgirot ---------------------------------------------------------------

// TK 01: write date 3-10, "AUTOGIRO" 11-18, blank 19-62, customer number 63-68, payee
// bankgiro 69-78.
inline QString RequestOpening()
{
    return Compose({{1, "01"}, {3, kDate}, {11, "AUTOGIRO"}, {63, kCustNo}, {69, kBg}});
}
// TK 04 new mandate: payee bankgiro 3-12, payer number 13-28, account 29-44, personal
// number 45-56, the rest blank.
inline QString RequestNew(const char* payer16, const char* account16, const char* id12)
{
    return Compose({{1, "04"}, {3, kBg}, {13, payer16}, {29, account16}, {45, id12}});
}
// TK 03 cancellation: payee bankgiro 3-12, payer number 13-28.
inline QString RequestCancel(const char* payer16) { return Compose({{1, "03"}, {3, kBg}, {13, payer16}}); }
// TK 05 change of payer number: old bankgiro 3-12, old payer number 13-28, new bankgiro
// 29-38, new payer number 39-54.
inline QString RequestChange(const char* old16, const char* new16)
{
    return Compose({{1, "05"}, {3, kBg}, {13, old16}, {29, kBg}, {39, new16}});
}

// ---- Report of cancelled and changed payments (current layout) --------------------------

inline QString AmendmentOpening()
{
    return Compose({{1, "01"}, {3, "AUTOGIRO"}, {25, kDate}, {45, "MAKULERING/ÄNDRING"}, {65, kCustNo}, {71, kBg}});
}
// TK 03: every payment of a payer cancelled: date 3-10, payer number 11-26.
inline QString AmendmentCancelAll(const char* payer16) { return Compose({{1, "03"}, {3, kDate}, {11, payer16}}); }

// ---- Internet-bank mandates (TK 51-56, 59) -----------------------------------------------

inline QString InetOpening()
{
    return Compose({{1, "51"}, {3, kDate}, {11, "9900"}, {15, kBg}, {25, "AG-EMEDGIV"}});
}
// TK 52: payee bankgiro 3-12, payer number 13-28, account 29-44, personal number 45-56,
// message type 62.
inline QString InetMandate(const char* payer16, const char* account16, const char* id12, const char* type = "0")
{
    return Compose({{1, "52"}, {3, kBg}, {13, payer16}, {29, account16}, {45, id12}, {62, type}});
}
inline QString InetInfo(const char* text) { return Compose({{1, "53"}, {3, text}}); }
inline QString InetName(const char* n1, const char* n2) { return Compose({{1, "54"}, {3, n1}, {39, n2}}); }
inline QString InetAddress(const char* a1, const char* a2) { return Compose({{1, "55"}, {3, a1}, {39, a2}}); }
inline QString InetPostal(const char* postnr, const char* ort) { return Compose({{1, "56"}, {3, postnr}, {8, ort}}); }
// TK 59: write date 3-10, "9900" 11-14, the number of records TK 52 to 56 in 15-21.
inline QString InetEnd(int count)
{
    const QByteArray n = QStringLiteral("%1").arg(count, 7, 10, QLatin1Char('0')).toLatin1();
    return Compose({{1, "59"}, {3, kDate}, {11, "9900"}, {15, n.constData()}});
}

} // namespace mandatelayout
