/*
 * Checks a file as a whole before any of its records is read: a Bankgirot autogiro payment report,
 * a mandate advice or extract, or a file of internet-bank mandates. The report check runs in a
 * Checker that finds and classifies the opening record, then walks the lines by their two-digit
 * transaction code. It adds the payments up per section and in total and compares them with the
 * end record. A structural fault throws through fail. A payment line that cannot be read is logged
 * and its index is returned so the reader passes over it. The mandate checks return a TFileProblem
 * instead of throwing, and every check shares the same column, digit and padding helpers.
 */
#include "engine/BGCReportCheck.h"

#include "engine/BGCLayouts.h"
#include "engine/BGCRecords.h"
#include "engine/BGCUtil.h"
#include "foundation/StrUtil.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <QStringView>
#include <optional>

namespace bgc {

namespace {

using platform::FmtArgs;

// Columns are 1-based and inclusive. A field that starts past the line's end gives an empty view,
// and one the line ends inside is cut at the end. Example: field 3-10 on a 6-character line gives
// mid(2, 4), columns 3 to 6.
QStringView Field(QStringView line, const TRecordField& f)
{
    if (f.first > line.size())
        return {};
    return line.mid(f.first - 1, std::min<qsizetype>(f.last, line.size()) - f.first + 1);
}

// A bank record's number: the field's full width of the digits 0 to 9, no sign, no blank.
std::optional<qint64> Digits(QStringView line, const TRecordField& f)
{
    // A field cut short by the line's end has fewer characters than its width, so it is never a
    // number.
    const QStringView v = Field(line, f);
    if (v.size() != f.width())
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : v) {
        // The unsigned subtraction makes any character below '0' wrap to a huge value, so the
        // single test below rejects characters on both sides of the digit range.
        const unsigned d = unsigned(c.unicode()) - u'0';
        if (d > 9)
            return std::nullopt;
        n = n * 10 + d;  // at most eighteen digits
    }
    return n;
}

// Reads the field as yyyymmdd: v / 10000 is the year, v / 100 % 100 the month and v % 100 the day.
// Example: 12345678 gives month 56, which TryEncodeDate refuses.
bool IsDate(QStringView line, const TRecordField& f)
{
    const std::optional<qint64> v = Digits(line, f);
    return v && platform::TryEncodeDate(int(*v / 10000), int(*v / 100 % 100), int(*v % 100)).has_value();
}

// The transaction code: two digits, or -1.
int Code(QStringView line)
{
    // Example: "01..." gives 1 and "82..." gives 82, while "A1" or a one-character line gives -1,
    // which no case in the callers' switches matches.
    if (line.size() < 2 || line[0] < u'0' || line[0] > u'9' || line[1] < u'0' || line[1] > u'9')
        return -1;
    return (line[0].unicode() - u'0') * 10 + (line[1].unicode() - u'0');
}

// Blank lines (an editor's last line, a DOS end-of-file mark) belong to no record.
bool IsBlank(QStringView line)
{
    // An empty line has no characters to disprove it and counts as blank.
    for (QChar c : line)
        if (c != u' ' && c != u'\t' && c != QChar(0x1A))
            return false;
    return true;
}

// The record's own columns: blanks or tabs an editor or a transfer added after column 80
// are no part of it.
qsizetype RecordWidth(QStringView line)
{
    // Only characters past kRecordWidth are trimmed. Example: 85 characters ending in 5 blanks
    // give kRecordWidth, but 90 characters with only 3 trailing blanks give 87, and the line is
    // then too wide. Blanks inside the record's width still count toward its length.
    qsizetype n = line.size();
    while (n > kRecordWidth && (line[n - 1] == u' ' || line[n - 1] == u'\t'))
        --n;
    return n;
}

// Used only in messages, so sums read the same in every complaint about a report.
QString Amount(TOre v) { return platform::Trim(v.Format(QStringLiteral("# ##0.00"))); }

// A message's format and its arguments are kept apart, so a caller can format it into a larger
// message and the file's own text never becomes part of a format string.
struct Problem {
    QString text;
    FmtArgs args;
};

// The field's full width of digits, or only blanks (a field Bankgirot leaves empty).
bool DigitsOrBlank(QStringView line, const TRecordField& f)
{
    // A blank field must still fill its full width. Field is called twice because the view is not
    // kept.
    return Digits(line, f) || (Field(line, f).size() == f.width() && Field(line, f).trimmed().isEmpty());
}

// Six digits, yymmdd, with the year taken as 2000 + yy.
bool IsShortDate(QStringView line, const TRecordField& f)  // "yymmdd", this century
{
    const std::optional<qint64> v = Digits(line, f);
    return v && platform::TryEncodeDate(2000 + int(*v / 10000), int(*v / 100 % 100), int(*v % 100)).has_value();
}

// Bankgirot writes zeros or blanks where a record has no date.
bool IsNoDate(QStringView line, const TRecordField& f)
{
    // An empty field, one lying past the line's end, also counts as no date, and so does any mix
    // of zeros and blanks.
    const QStringView v = Field(line, f);
    for (QChar c : v)
        if (c != u'0' && c != u' ')
            return false;
    return true;
}

// The field's text is quoted as it stands, with its columns, so the user can find it in the file.
Problem NoNumber(QStringView line, const TRecordField& f)
{
    return {QStringLiteral("\"%s\" i kolumn %d-%d är inget tal"), {Field(line, f).toString(), f.first, f.last}};
}

Problem NoDate(QStringView line, const TRecordField& f)
{
    return {QStringLiteral("\"%s\" i kolumn %d-%d är inget datum"), {Field(line, f).toString(), f.first, f.last}};
}

// Bankgirot strips a record's trailing blanks: a shorter line reads as filled with blanks
// to column 80.
QString Padded(QStringView line)
{
    // Trailing blanks past the record width go first. A line still wider than kRecordWidth stays
    // wider, and Breaks rejects such a line before it pads.
    QString p = line.left(RecordWidth(line)).toString();
    if (p.size() < kRecordWidth)
        p.append(QString(kRecordWidth - p.size(), u' '));
    return p;
}

// What a record's columns must hold: numbers that must be there, numbers that may be
// blank, dates that must be there, dates that may be left out (zeros or blanks).
struct RecordRule {
    // Has no default, so the first brace list of each rule fills it, and {} gives a rule with no
    // required numbers.
    std::initializer_list<TRecordField> numbers;
    std::initializer_list<TRecordField> optionalNumbers = {};
    std::initializer_list<TRecordField> dates = {};
    std::initializer_list<TRecordField> optionalDates = {};
};

// Why the record cannot be read, judged on the record filled with blanks to column 80; a
// field the line ends inside or before is named by the line's length.
std::optional<Problem> Breaks(QStringView line, const RecordRule& r)
{
    // The width is taken before padding, so a too-long line is reported with its real length.
    const qsizetype width = RecordWidth(line);
    if (width > kRecordWidth)
        return Problem{QStringLiteral("den är %d tecken lång, längre än 80"), {qint64(width)}};
    const QString padded = Padded(line);
    // Padding turns a missing field into blanks, which would read as "not a number". When the real
    // line ends before the field's last column, the length is named instead. Example: a
    // 60-character line with a required number in columns 61-72 gives "den är 60 tecken lång och
    // når inte kolumn 72".
    const auto broken = [&](const TRecordField& f, Problem (*what)(QStringView, const TRecordField&)) {
        if (width < f.last)
            return Problem{QStringLiteral("den är %d tecken lång och når inte kolumn %d"), {qint64(width), f.last}};
        return what(padded, f);
    };
    for (const TRecordField& f : r.numbers)
        if (!Digits(padded, f))
            return broken(f, NoNumber);
    // An optional field past a short line's end is blank after padding and passes, so a line may
    // stop before its optional fields.
    for (const TRecordField& f : r.optionalNumbers)
        if (!DigitsOrBlank(padded, f))
            return broken(f, NoNumber);
    for (const TRecordField& f : r.dates)
        if (!IsDate(padded, f))
            return broken(f, NoDate);
    for (const TRecordField& f : r.optionalDates) {
        // A six-column date is read as yymmdd and a wider one as yyyymmdd. A field of zeros or
        // blanks is accepted as no date.
        const bool ok = f.width() == 6 ? IsShortDate(padded, f) : IsDate(padded, f);
        if (!ok && !IsNoDate(padded, f))
            return broken(f, NoDate);
    }
    return std::nullopt;
}

std::optional<Problem> UnreadablePayment(QStringView line, TAGFileLayoutVersion layout)
{
    using L = layout::Betalningspost;
    if (auto p = Breaks(line, {{L::belopp, L::bankgironummer}, {}, {L::betalningsdag}}))
        return p;
    // The new layout writes a status on every payment ("0" when it was paid), so a shorter
    // line was cut. The old one leaves a paid one's status blank and Bankgirot strips the
    // trailing blanks: such a line ends on a character of its reference or before. Any
    // other shorter line may have lost a refusal's status.
    const qsizetype width = RecordWidth(line);
    // Breaks has passed, so the line reaches the amount's columns and width is at least one. A
    // line still ending in a blank was not stripped by Bankgirot, so stripping cannot explain why
    // it is short.
    const bool stripped = layout != agvAutogiro2009 && width <= L::referens.last && line[width - 1] != u' ';
    // Example: an old-layout line ending on a letter of its reference is accepted, its status then
    // reads as blank, and the payment counts as approved.
    if (width < L::status.last && !stripped)
        return Problem{QStringLiteral("den är %d tecken lång och når inte kolumn %d"), {qint64(width), L::status.last}};
    return std::nullopt;
}

std::optional<Problem> UnreadableRefund(QStringView line)
{
    using L = layout::Aterbetalningspost2009;
    // A refund needs its amount and reason code as numbers, and both its payment day and refund
    // day as dates.
    return Breaks(line, {{L::belopp, L::orsakskod}, {}, {L::betalningsdag, L::aterbetalningsdag}});
}

std::optional<Problem> UnreadableSection(QStringView line)
{
    using L = layout::Avsnittspost2009;
    // The section record's amount and count are what closeSection later compares with its records.
    return Breaks(line, {{L::belopp, L::antal}, {}, {L::betalningsdag}});
}

std::optional<Problem> UnreadableEnd(QStringView line, TAGFileLayoutVersion layout)
{
    // The new layout's end record holds only counts. The old one also holds the sums of debits and
    // payouts, which checkEnd compares to the öre.
    if (layout == agvAutogiro2009) {
        using L = layout::Slutpost2009;
        return Breaks(line, {{L::antalinsattningar, L::antalinbetalningar, L::antaluttag, L::antalutbetalningar,
                              L::antalaterbetalningsuttag, L::antalaterbetalningar},
                             {},
                             {L::skrivdag}});
    }
    using L = layout::Slutpost;
    return Breaks(line, {{L::summautbetalningar, L::antalutbetalningar, L::antalinbetalningar, L::summainbetalningar},
                         {},
                         {L::skrivdag}});
}

// A section of the new layout (TK 15, 16 or 17) with what its records add up to.
struct Section {
    int code = 0;
    qsizetype line = -1;
    qint64 statedCount = 0;
    TOre statedSum;
    qint64 count = 0;
    TOre sum;
};

// The records a report holds, counted as its end record counts them.
struct Tally {
    // Indexed by transaction code minus 15.
    qint64 sections[3] = {0, 0, 0};  // TK 15, 16, 17
    qint64 debits = 0, payouts = 0, refunds = 0;
    // Stopped payments are counted apart because the end record may or may not include them.
    // checkEnd accepts either count.
    qint64 stoppedDebits = 0, stoppedPayouts = 0;  // new layout: stopped, not in the sums
    TOre debitSum, payoutSum;
};

// Holds references to the lines and the log event, so it must not outlive them. CheckReport builds
// and runs it in one expression. run is meant to be called once on a fresh Checker.
class Checker {
public:
    Checker(const QStringList& lines, TReportUse use, const TAGLogEvent& log) : L(lines), use(use), log(log) {}

    std::vector<qsizetype> run();

private:
    const QStringList& L;
    const TReportUse use;
    const TAGLogEvent& log;
    TOpening opening;
    // Indices of lines the reader must pass over. They are pushed in loop order, so they ascend,
    // which RunFileLines's single forward iterator needs.
    std::vector<qsizetype> skipped;
    std::optional<Section> section;
    Tally tally;

    // The suffix tells the user which use of the file was stopped.
    QString stop() const
    {
        return use == TReportUse::Reading ? QStringLiteral(" Filen har inte lästs in.")
                                          : QStringLiteral(" Filen har inte konverterats.");
    }
    // Every structural fault ends the check here. The caller receives no list of skipped lines, so
    // nothing of the report is read or converted.
    [[noreturn]] void fail(const QString& text, const FmtArgs& args) const
    {
        throw platform::Exception(platform::Format(text + stop(), args));
    }
    void unreadable(qsizetype i, const Problem& p);
    void notBooked(qsizetype i, int code);
    void closeSection();
    void payment(qsizetype i, int code);
    void checkEnd(qsizetype i);
};

// A conversion must carry every record, so there an unreadable line stops the whole file. When
// reading, only that line is logged and passed over.
void Checker::unreadable(qsizetype i, const Problem& p)
{
    const QStringView line = L.at(i);
    // The file's own text travels as an argument, never inside the format.
    const QString text =
        QStringLiteral("Posten på rad %d (transaktionskod \"%s\", betalarnummer \"%s\") kan inte läsas: %s.");
    // The payer number is cut from the payment layout's columns whatever the record is, and the
    // line number is 1-based.
    const FmtArgs args = {qint64(i + 1), line.left(2).toString(),
                          Field(line, layout::Betalningspost::betalarnummer).toString(),
                          platform::Format(p.text, p.args)};
    if (use == TReportUse::Converting)
        fail(text, args);
    if (log)
        log(kLogError, false, text + QStringLiteral(" Den har inte lästs in."), args);
    skipped.push_back(i);
}

// Logs the line as not used and adds it to the skipped list, so the reader never sees it.
void Checker::notBooked(qsizetype i, int code)
{
    if (log)
        log(kLogWarning, false,
            use == TReportUse::Reading
                ? QStringLiteral("Posten på rad %d har transaktionskod \"%s\", som programmet inte läser in. "
                                 "Den har inte bokförts.")
                : QStringLiteral("Posten på rad %d har transaktionskod \"%s\", som programmet inte läser in. "
                                 "Den har inte konverterats."),
            {qint64(i + 1), code >= 0 ? QString::number(code).rightJustified(2, u'0') : L.at(i).left(2)});
    skipped.push_back(i);
}

// Called when a new section opens and at the end record. Without a section, as in the old layout,
// there is nothing to compare.
void Checker::closeSection()
{
    if (!section)
        return;
    const Section& s = *section;
    if (s.count != s.statedCount || s.sum != s.statedSum)
        fail(QStringLiteral("Avsnittet på rad %d (transaktionskod %d) anger %d betalningar på %s kr, men "
                            "avsnittets poster är %d betalningar på %s kr."),
             {qint64(s.line + 1), s.code, s.statedCount, Amount(s.statedSum), s.count, Amount(s.sum)});
    section.reset();
}

// Takes codes 82 and 32 in both layouts, and 77 in the new one.
void Checker::payment(qsizetype i, int code)
{
    const QStringView line = L.at(i);
    const bool isNew = opening.layout == agvAutogiro2009;
    // The section a record of the new layout must stand in.
    const int sectionCode = code == 82 ? 15 : code == 32 ? 16 : 17;
    // Past this check a new-layout record always has a section, and the section-> uses below rely
    // on that. A refund reaches this function only in the new layout.
    if (isNew && (!section || section->code != sectionCode))
        fail(QStringLiteral("Posten på rad %d (transaktionskod %d) står inte i ett avsnitt med "
                            "transaktionskod %d."),
             {qint64(i + 1), code, sectionCode});

    // A refund is checked and counted toward its section and the end record, then passed over,
    // because the reader has no reader for code 77.
    if (code == 77) {
        if (const auto p = UnreadableRefund(line)) {
            unreadable(i, *p);
            return;
        }
        ++tally.refunds;
        ++section->count;
        // Breaks passed, so the line reaches the amount's last column and the unpadded line yields
        // the same digits as the padded one.
        section->sum += TOre(*Digits(line, layout::Aterbetalningspost2009::belopp));
        notBooked(i, code);
        return;
    }
    if (const auto p = UnreadablePayment(line, opening.layout)) {
        unreadable(i, *p);
        return;
    }
    const TOre amount(*Digits(line, layout::Betalningspost::belopp));
    const QStringView status = Field(line, layout::Betalningspost::status).trimmed();
    // A blank status, as the old layout writes for a paid payment, also counts as approved.
    const bool approved = status.isEmpty() || status == u"0";
    // The new layout sums only what was paid; whether its end record counts the stopped
    // payments among the records is taken either way (the sections' sums still hold every
    // paid record to the öre). The old layout counts and sums every record.
    if (isNew && !approved) {
        // A stopped payment leaves the section's sum and the totals untouched and is counted only
        // as stopped.
        ++(code == 82 ? tally.stoppedDebits : tally.stoppedPayouts);
        return;
    }
    if (isNew) {
        ++section->count;
        section->sum += amount;
    }
    // Code 82 is a debit. Anything else reaching here is 32, a payout.
    if (code == 82) {
        ++tally.debits;
        tally.debitSum += amount;
    } else {
        ++tally.payouts;
        tally.payoutSum += amount;
    }
}

void Checker::checkEnd(qsizetype i)
{
    const QStringView line = L.at(i);
    // The end record must be readable before its figures can be compared.
    if (const auto p = UnreadableEnd(line, opening.layout))
        fail(QStringLiteral("Slutposten på rad %d kan inte läsas: %s."),
             {qint64(i + 1), platform::Format(p->text, p->args)});
    // The last section closes here, since no new section record follows it.
    closeSection();

    struct Figure {
        const char* what;
        qint64 stated;
        qint64 found;
        bool amount;
        // Example: with 10 paid debits and 2 stopped, an end record stating 10 or 12 passes, while
        // 11 fails.
        qint64 alsoStopped = 0;   // the stated count may include these
    };
    std::vector<Figure> figures;
    if (opening.layout == agvAutogiro2009) {
        using E = layout::Slutpost2009;
        figures = {
            {"insättningsavsnitt (15)", *Digits(line, E::antalinsattningar), tally.sections[0], false},
            {"inbetalningar (82)", *Digits(line, E::antalinbetalningar), tally.debits, false, tally.stoppedDebits},
            {"uttagsavsnitt (16)", *Digits(line, E::antaluttag), tally.sections[1], false},
            {"utbetalningar (32)", *Digits(line, E::antalutbetalningar), tally.payouts, false, tally.stoppedPayouts},
            {"återbetalningsavsnitt (17)", *Digits(line, E::antalaterbetalningsuttag), tally.sections[2], false},
            {"återbetalningar (77)", *Digits(line, E::antalaterbetalningar), tally.refunds, false},
        };
    } else {
        using E = layout::Slutpost;
        // Sums are compared in öre, so the end record's digits are taken as a whole number of öre.
        figures = {
            {"inbetalningar (82)", *Digits(line, E::antalinbetalningar), tally.debits, false},
            {"summa inbetalningar", *Digits(line, E::summainbetalningar), tally.debitSum.Ore(), true},
            {"utbetalningar (32)", *Digits(line, E::antalutbetalningar), tally.payouts, false},
            {"summa utbetalningar", *Digits(line, E::summautbetalningar), tally.payoutSum.Ore(), true},
        };
    }
    // Every figure that differs is collected, so one message names them all rather than only the
    // first.
    QStringList differs;
    for (const Figure& f : figures)
        if (f.stated != f.found && f.stated != f.found + f.alsoStopped)
            differs << platform::Format(QStringLiteral("%s %s enligt slutposten, %s i filen"),
                                        {QString::fromUtf8(f.what),
                                         f.amount ? Amount(TOre(f.stated)) : QString::number(f.stated),
                                         f.amount ? Amount(TOre(f.found)) : QString::number(f.found)});
    if (!differs.isEmpty())
        fail(QStringLiteral("Slutposten på rad %d stämmer inte med filens poster: %s."),
             {qint64(i + 1), differs.join(QStringLiteral("; "))});
}

std::vector<qsizetype> Checker::run()
{
    const qsizetype n = L.size();
    qsizetype i = 0;
    // Blank lines before the opening record are allowed and ignored.
    while (i < n && IsBlank(L.at(i)))
        ++i;
    if (i == n || Code(L.at(i)) != 1)
        fail(QStringLiteral("Filen är ingen betalningsrapport från Bankgirot: den börjar inte med en "
                             "öppningspost (transaktionskod 01)."),
             {});
    // fail never returns, so no case below falls through to the next.
    opening = ReadOpening(L.at(i));
    switch (opening.kind) {
    case TOpeningKind::Report:
        break;
    case TOpeningKind::ToBank:
        fail(QStringLiteral("Filen är ett underlag till Bankgirot, ingen betalningsrapport från Bankgirot."), {});
    case TOpeningKind::FromBankOther:
        fail(QStringLiteral("Filen är ingen betalningsrapport utan \"%s\" från Bankgirot."), {opening.name});
    case TOpeningKind::None:
        fail(QStringLiteral("Öppningsposten på rad %d följer ingen av Bankgirots layouter."), {qint64(i + 1)});
    }
    const qsizetype openingLine = i;
    const bool isNew = opening.layout == agvAutogiro2009;
    {
        using N = layout::Oppningspost2009;
        using O = layout::OppningspostFranBankgirot;
        // The opening's bankgiro number and write date sit in different columns in the two
        // layouts, so the rule follows the layout that ReadOpening found.
        const auto p = isNew ? Breaks(L.at(i), {{N::bankgironummer}, {}, {N::skrivdag}})
                             : Breaks(L.at(i), {{O::bankgironummer}, {}, {O::skrivdag}});
        if (p)
            fail(QStringLiteral("Öppningsposten på rad %d kan inte läsas: %s."),
                 {qint64(i + 1), platform::Format(p->text, p->args)});
    }

    for (++i; i < n; ++i) {
        const QStringView line = L.at(i);
        if (IsBlank(line))
            continue;
        // Wider than a record: an indented line, or text decoded in the wrong encoding.
        if (RecordWidth(line) > kRecordWidth) {
            // A too-wide line goes through unreadable before its code is read: conversion stops,
            // and reading skips the line.
            unreadable(i, {QStringLiteral("den är %d tecken lång, längre än 80"), {qint64(RecordWidth(line))}});
            continue;
        }
        const int code = Code(line);
        switch (code) {
        case 1:
            // A second opening record means two reports in one file, which the end-record
            // comparison could not tell apart.
            fail(QStringLiteral("Filen har en ny öppningspost på rad %d innan rapporten som börjar på rad %d "
                                "har sin slutpost. Varje rapport ska läsas från en egen fil."),
                 {qint64(i + 1), qint64(openingLine + 1)});
        // The end record is the only way out of the loop with a result. Any non-blank line after
        // it fails the file.
        case 9: {
            checkEnd(i);
            for (qsizetype j = i + 1; j < n; ++j)
                if (!IsBlank(L.at(j)))
                    fail(QStringLiteral("Filen fortsätter på rad %d efter slutposten på rad %d. Varje rapport "
                                        "ska läsas från en egen fil."),
                         {qint64(j + 1), qint64(i + 1)});
            return std::move(skipped);
        }
        // Section records exist only in the new layout. In the old one, codes 15-17 fall through
        // to notBooked.
        case 15:
        case 16:
        case 17:
            if (isNew) {
                closeSection();
                if (const auto p = UnreadableSection(line))
                    fail(QStringLiteral("Avsnittsposten på rad %d kan inte läsas: %s."),
                         {qint64(i + 1), platform::Format(p->text, p->args)});
                using S = layout::Avsnittspost2009;
                // UnreadableSection has passed, so both Digits reads hold values.
                section = Section{code, i, *Digits(line, S::antal), TOre(*Digits(line, S::belopp)), 0, TOre()};
                ++tally.sections[code - 15];
                continue;
            }
            break;
        case 82:
        case 32:
            payment(i, code);
            continue;
        case 77:
            if (isNew) {
                payment(i, code);
                continue;
            }
            break;
        default:
            break;
        }
        // Every code not handled above, including -1, is logged and passed over, so the reader
        // never sees it.
        notBooked(i, code);
    }
    // Reached only when the lines run out without an end record.
    fail(QStringLiteral("Rapporten saknar slutpost (transaktionskod 09) och kan vara avkortad."), {});
}

} // namespace

// A non-01 line, or one in neither layout, is returned default-constructed.
TOpening ReadOpening(const QString& Line)
{
    TOpening o;
    if (Code(Line) != 1)
        return o;
    // The new layout is recognised by the text "AUTOGIRO" in its autogiro columns. It is a payment
    // report only when its layout name is exactly "BET. SPEC & STOPP TK".
    if (GetTextPart(Line, layout::Oppningspost2009::autogiro) == QLatin1String("AUTOGIRO")) {
        using L = layout::Oppningspost2009;
        o.layout = agvAutogiro2009;
        o.name = platform::Trim(GetTextPart(Line, L::layoutnamn));
        o.skrivdag = GetTextPart(Line, L::skrivdag);
        o.bankgiro = GetTextPart(Line, L::bankgironummer);
        o.kind = o.name == QLatin1String("BET. SPEC & STOPP TK") ? TOpeningKind::Report : TOpeningKind::FromBankOther;
        return o;
    }
    using L = layout::OppningspostFranBankgirot;
    // The old layout carries "AUTOGIRO" in its layout-name columns instead.
    if (GetTextPart(Line, L::layoutnamn) != QLatin1String("AUTOGIRO"))
        return o;
    o.layout = agvAutogiro;
    o.skrivdag = GetTextPart(Line, L::skrivdag);
    o.bankgiro = GetTextPart(Line, L::bankgironummer);
    // A blank clearing number marks the file as one sent to Bankgirot rather than one from it.
    if (platform::Trim(GetTextPart(Line, L::clearingnummer)).isEmpty()) {
        o.kind = TOpeningKind::ToBank;
        return o;
    }
    o.name = platform::Trim(GetTextPart(Line, L::innehall));
    // A non-empty content name marks some other file from Bankgirot, and that name is quoted in
    // run's message.
    o.kind = o.name.isEmpty() ? TOpeningKind::Report : TOpeningKind::FromBankOther;
    return o;
}

// Returns the ascending indices of the lines to pass over, or throws through Checker::fail.
std::vector<qsizetype> CheckReport(const QStringList& Lines, TReportUse Use, const TAGLogEvent& Log)
{
    return Checker(Lines, Use, Log).run();
}

} // namespace bgc

// ---- Mandate files ----------------------------------------------------------------------

namespace bgc {

namespace {

// Both layouts need the same numbers. Only the old one has a validity date, which may be zeros or
// blanks.
std::optional<Problem> BreaksAnswer(QStringView line, TAGFileLayoutVersion layout)
{
    using L = layout::Medgivandesvar;
    // Bankgirot leaves the action date and the old layout's validity date as zeros or
    // blanks where they do not apply.
    if (layout == agvAutogiro2009)
        return Breaks(line, {{L::bankgironummer, L::betalarnummer, L::kommentarskod},
                             {L::kontonummer, L::personorgnr, L::infokod}, {}, {L::atgardsdatum}});
    return Breaks(line, {{L::bankgironummer, L::betalarnummer, L::kommentarskod},
                         {L::kontonummer, L::personorgnr, L::infokod}, {}, {L::atgardsdatum, L::valideringsdatum}});
}

// The new-layout extract has fewer optional numbers. Both require the date of new registration and
// allow no change date.
std::optional<Problem> BreaksExtract(QStringView line, TAGFileLayoutVersion layout)
{
    if (layout == agvAutogiro2009) {
        using L = layout::Medgivandeutdrag2009;
        return Breaks(line, {{L::bankgironummer, L::betalarnummer, L::status},
                             {L::personorgnr, L::kontonummer}, {L::datumnyupplagg}, {L::andringsdatum}});
    }
    using L = layout::Medgivandeutdrag;
    return Breaks(line, {{L::bankgironummer, L::betalarnummer, L::status},
                         {L::personorgnr, L::kontonummer, L::maxbelopp, L::status2}, {L::datumnyupplagg},
                         {L::andringsdatum}});
}

QString LayoutName(TAGFileLayoutVersion layout)
{
    // Used in messages about an extract that mixes layouts.
    return layout == agvAutogiro2009 ? QStringLiteral("nya") : QStringLiteral("gamla");
}

// Any layout other than agvAutogiro2009 maps to agvAutogiro2009.
TAGFileLayoutVersion Other(TAGFileLayoutVersion layout)
{
    return layout == agvAutogiro2009 ? agvAutogiro : agvAutogiro2009;
}

// The record at index i cannot be read; `what` names it ("Öppningsposten", "Slutposten").
TFileProblem At(qsizetype i, const Problem& p, const char* what = "Posten")
{
    // The line number is 1-based, and the problem's own message is formatted into this one.
    return {QString::fromUtf8(what) + QStringLiteral(" på rad %d kan inte läsas: %s."),
            {qint64(i + 1), platform::Format(p.text, p.args)}};
}

// Wider than a record: an indented line, or text decoded in the wrong encoding.
std::optional<Problem> TooWide(QStringView line)
{
    if (RecordWidth(line) > kRecordWidth)
        return Problem{QStringLiteral("den är %d tecken lång, längre än 80"), {qint64(RecordWidth(line))}};
    return std::nullopt;
}

TFileProblem ForeignCode(qsizetype i, QStringView line, const char* file)
{
    // The code is shown as the line's first two characters, as written.
    return {QStringLiteral("Posten på rad %d har transaktionskod \"%s\", som inte finns i %s."),
            {qint64(i + 1), line.left(2).toString(), QString::fromUtf8(file)}};
}

// The payee's bankgiro number of an opening record of a mandate answer file or an
// internet-bank file, as written.
QString OpeningPayee(const QString& line)
{
    // A code-51 line is an internet-bank opening. Otherwise the AUTOGIRO marker chooses between
    // the new layout and the old answer-file layout.
    if (Code(line) == 51)
        return GetTextPart(line, layout::MedgivInetbankOppningspost::bankgironummer);
    if (GetTextPart(line, layout::Oppningspost2009::autogiro) == QLatin1String("AUTOGIRO"))
        return GetTextPart(line, layout::Oppningspost2009::bankgironummer);
    return GetTextPart(line, layout::OppningspostMedgivandesvar::bankgironummer);
}

// The lines after the end record at index `end`: blank, or the file stops. In a file whose
// sections open with the code `opening`, another section is said to be one, with the
// bankgiro numbers of them all: Bankgirot writes one section per payee.
std::optional<TFileProblem> AfterEnd(const QStringList& lines, qsizetype end, int opening = -1)
{
    // With no opening code (-1), any non-blank line after the end record is reported as a
    // continuation.
    for (qsizetype j = end + 1; j < lines.size(); ++j) {
        if (IsBlank(lines.at(j)))
            continue;
        if (opening >= 0 && Code(lines.at(j)) == opening) {
            // Gathers the distinct payees of every opening record in the whole file, compared
            // through BankgiroText, so numbers written with and without leading zeros count as
            // one.
            QStringList payees;
            for (const QString& line : lines)
                if (Code(line) == opening && !payees.contains(BankgiroText(OpeningPayee(line))))
                    payees << BankgiroText(OpeningPayee(line));
            // The singular message is used when every section names the same bankgiro number.
            return TFileProblem{payees.size() == 1
                                    ? QStringLiteral("Filen innehåller flera avsnitt, alla för bankgironummer %s. Den "
                                                     "kan bara läsas in med ett avsnitt.")
                                    : QStringLiteral("Filen innehåller flera avsnitt, ett för vart och ett av "
                                                     "bankgironumren %s. Den kan bara läsas in med ett avsnitt."),
                                {foundation::ListText(payees)}};
        }
        return TFileProblem{QStringLiteral("Filen fortsätter på rad %d efter slutposten på rad %d."),
                            {qint64(j + 1), qint64(end + 1)}};
    }
    return std::nullopt;
}

qsizetype FirstRecord(const QStringList& lines, qsizetype from)
{
    // Returns lines.size() when there are only blank lines from `from` on.
    while (from < lines.size() && IsBlank(lines.at(from)))
        ++from;
    return from;
}

std::optional<TFileProblem> CheckExtract(const QStringList& L, qsizetype from, TAGFileLayoutVersion fallback,
                                         TMandateFile& file)
{
    // Extract records have transaction code 00 and no opening or end record.
    file.extract = true;
    // The layout is the first record's that reads in one layout only.
    file.layout = fallback;
    // Records that fit both layouts or neither cannot decide. If every record is such, the
    // fallback layout stays.
    for (qsizetype i = from; i < L.size(); ++i) {
        const QStringView line = L.at(i);
        if (IsBlank(line) || Code(line) != 0)
            continue;
        const bool fitsNew = !BreaksExtract(line, agvAutogiro2009);
        const bool fitsOld = !BreaksExtract(line, agvAutogiro);
        if (fitsNew != fitsOld) {
            file.layout = fitsNew ? agvAutogiro2009 : agvAutogiro;
            break;
        }
    }
    // Index of the first record accepted in the chosen layout, named when a later record follows
    // the other layout.
    qsizetype firstOfLayout = -1;
    for (qsizetype i = from; i < L.size(); ++i) {
        const QStringView line = L.at(i);
        if (IsBlank(line))
            continue;
        if (const auto p = TooWide(line))
            return At(i, *p);
        if (Code(line) != 0)
            return ForeignCode(i, line, "ett medgivandeutdrag");
        if (const auto p = BreaksExtract(line, file.layout)) {
            // A record that fails the chosen layout but fits the other is reported as mixing
            // layouts, not as unreadable.
            if (!BreaksExtract(line, Other(file.layout)))
                return TFileProblem{
                    QStringLiteral("Posten på rad %d följer medgivandeutdragets %s layout, men posten på rad %d "
                                   "den %s. Ett utdrag kan inte blanda layouterna."),
                    {qint64(i + 1), LayoutName(Other(file.layout)), qint64(firstOfLayout + 1), LayoutName(file.layout)}};
            return At(i, *p);
        }
        if (firstOfLayout < 0)
            firstOfLayout = i;
        ++file.records;
    }
    return std::nullopt;
}

std::optional<TFileProblem> CheckAdvice(const QStringList& L, qsizetype opening, TMandateFile& file)
{
    const QStringView first = L.at(opening);
    // The new layout is told by its AUTOGIRO marker. Any other opening is read in the old
    // answer-file layout.
    const bool isNew = GetTextPart(L.at(opening), layout::Oppningspost2009::autogiro) == QLatin1String("AUTOGIRO");
    file.layout = isNew ? agvAutogiro2009 : agvAutogiro;
    // Kept as written, not passed through BankgiroText.
    file.bankgiro = OpeningPayee(L.at(opening));
    {
        using N = layout::Oppningspost2009;
        using O = layout::OppningspostMedgivandesvar;
        const auto p = isNew ? Breaks(first, {{N::bankgironummer}, {}, {N::skrivdag}})
                             : Breaks(first, {{O::bankgironummer}, {}, {O::skrivdag}});
        if (p)
            return At(opening, *p, "Öppningsposten");
    }
    for (qsizetype i = opening + 1; i < L.size(); ++i) {
        const QStringView line = L.at(i);
        if (IsBlank(line))
            continue;
        if (const auto p = TooWide(line))
            return At(i, *p);
        const int code = Code(line);
        switch (code) {
        // Codes 03 and 73 are the mandate answers, and only they are counted for the end record.
        case 3:
        case 73:
            if (const auto p = BreaksAnswer(line, file.layout))
                return At(i, *p);
            ++file.records;
            break;
        case 9: {
            using E = layout::SlutpostMedgivandesvar;
            if (const auto p = Breaks(line, {{E::antalposter}, {}, {E::skrivdag}}))
                return At(i, *p, "Slutposten");
            const qint64 stated = *Digits(line, E::antalposter);
            // The end record's count must equal the answers read, since no other record here is
            // counted.
            if (stated != file.records)
                return TFileProblem{QStringLiteral("Slutposten på rad %d i medgivandesvarfilen anger %d medgivandesvar "
                                                   "men filen innehåller %d."),
                                    {qint64(i + 1), stated, qint64(file.records)}};
            // Opening code 1 makes a further opening after the end record read as another section
            // for a payee.
            return AfterEnd(L, i, 1);
        }
        // These codes are accepted without a check and are left out of the count.
        case 11:
        case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29:
            break;  // records the program has never read
        case 0:
            return TFileProblem{QStringLiteral("Posten på rad %d saknar transaktionskod. En sådan post hör till ett "
                                               "medgivandeutdrag, inte till en medgivandeavisering."),
                                {qint64(i + 1)}};
        case 1:
            return TFileProblem{QStringLiteral("Filen har en ny öppningspost på rad %d innan medgivandeaviseringen "
                                               "som börjar på rad %d har sin slutpost."),
                                {qint64(i + 1), qint64(opening + 1)}};
        default:
            return ForeignCode(i, line, "en medgivandeavisering");
        }
    }
    return TFileProblem{QStringLiteral("Medgivandesvarfilen saknar slutpost och är troligen inte komplett."), {}};
}

} // namespace

std::optional<TFileProblem> CheckMandateFile(const QStringList& Lines, TAGFileLayoutVersion Fallback,
                                             TMandateFile& File)
{
    // File is reset first, so nothing from an earlier call remains. An empty or blank file returns
    // no problem and leaves File as reset.
    File = {};
    const qsizetype i = FirstRecord(Lines, 0);
    if (i == Lines.size())
        return std::nullopt;
    const QStringView first = Lines.at(i);
    // The first record's code decides the kind: 00 starts an extract and 01 an advice.
    switch (Code(first)) {
    case 0:
        return CheckExtract(Lines, i, Fallback, File);
    case 1:
        if (IsMandateAdviceOpening(Lines.at(i)))
            return CheckAdvice(Lines, i, File);
        return TFileProblem{QStringLiteral("Öppningsposten på rad %d är inte Bankgirots öppningspost för "
                                           "medgivandesvar (AG-MEDAVI)."),
                            {qint64(i + 1)}};
    // An answer record with no opening before it means the start of the file is missing.
    case 3:
    case 73:
        return TFileProblem{QStringLiteral("Filen saknar öppningspost: den börjar med ett medgivandesvar på rad %d "
                                           "och är troligen inte komplett."),
                            {qint64(i + 1)}};
    default:
        return ForeignCode(i, first, "en medgivandeavisering eller ett medgivandeutdrag");
    }
}

std::optional<TFileProblem> CheckInetbankFile(const QStringList& Lines)
{
    const QStringList& L = Lines;
    const qsizetype opening = FirstRecord(L, 0);
    // Unlike a mandate file, an empty file is a problem here.
    if (opening == L.size() || Code(L.at(opening)) != 51)
        return TFileProblem{QStringLiteral("Filen med medgivanden via Internetbank börjar inte med en öppningspost "
                                           "(transaktionskod 51)."),
                            {}};
    {
        using O = layout::MedgivInetbankOppningspost;
        if (const auto p = Breaks(L.at(opening), {{O::clearingnummer, O::bankgironummer}, {}, {O::skrivdag}}))
            return At(opening, *p, "Öppningsposten");
    }
    // Counts records with codes 52 to 56.
    qsizetype records = 0;  // 52 to 56, as the end record counts them
    // Set by the first 52, so a record of codes 53-56 standing before any 52 is refused.
    bool mandate = false;
    for (qsizetype i = opening + 1; i < L.size(); ++i) {
        const QStringView line = L.at(i);
        if (IsBlank(line))
            continue;
        if (const auto p = TooWide(line))
            return At(i, *p);
        const int code = Code(line);
        std::optional<Problem> p;
        switch (code) {
        case 52: {
            using M = layout::MedgivInetbankPost1;
            p = Breaks(line, {{M::bankgironummer, M::betalarnummer, M::kontonummer},
                              {M::personorgnr, M::meddelandetyp}});
            mandate = true;
            break;
        }
        case 53:   // free text: a name or a message ends where its text ends
        case 54:
        case 55:
            // An empty rule checks only that the line is no wider than a record.
            p = Breaks(line, {});
            break;
        case 56:
            // The postal code may be blank. Nothing else on the line is checked.
            p = Breaks(line, {{}, {layout::MedgivInetbankPostadress::postnr}});
            break;
        case 59: {
            using E = layout::MedgivInetbankSlutpost;
            if (const auto q = Breaks(line, {{E::clearingnummer, E::antalposter}, {}, {E::skrivdag}}))
                return At(i, *q, "Slutposten");
            const qint64 stated = *Digits(line, E::antalposter);
            if (stated != records)
                return TFileProblem{QStringLiteral("Slutposten på rad %d i filen med medgivanden via Internetbank "
                                                   "anger %d poster (transaktionskod 52-56) men filen innehåller %d."),
                                    {qint64(i + 1), stated, qint64(records)}};
            // Opening code 51 makes a further opening after the end record read as another
            // section.
            return AfterEnd(L, i, 51);
        }
        case 51:
            return TFileProblem{QStringLiteral("Filen har en ny öppningspost på rad %d innan filen som börjar på rad "
                                               "%d har sin slutpost."),
                                {qint64(i + 1), qint64(opening + 1)}};
        default:
            return ForeignCode(i, line, "en fil med medgivanden via Internetbank");
        }
        // Problems from codes 52 to 56 are reported only after the switch, so each case merely
        // sets p.
        if (p)
            return At(i, *p);
        // A 52 has already set mandate, so this rejects only 53-56 records read before any 52.
        if (!mandate)
            return TFileProblem{QStringLiteral("Posten på rad %d (transaktionskod %d) hör inte till något medgivande: "
                                               "ingen post med transaktionskod 52 går före den."),
                                {qint64(i + 1), code}};
        ++records;
    }
    return TFileProblem{QStringLiteral("Filen med medgivanden via Internetbank saknar slutpost och är troligen inte "
                                       "komplett."),
                        {}};
}

QStringList MandateFilePayees(const QStringList& Lines)
{
    // Returns no payees for a file of blank lines or one of unknown kind.
    const qsizetype first = FirstRecord(Lines, 0);
    if (first == Lines.size())
        return {};
    QStringList payees;
    switch (Code(Lines.at(first))) {
    case 0:
        // An extract can hold several payees: each 00 record's bankgiro number as written, in the
        // order first met.
        for (qsizetype i = first; i < Lines.size(); ++i)
            if (!IsBlank(Lines.at(i)) && Code(Lines.at(i)) == 0) {
                const QString payee = GetTextPart(Lines.at(i), layout::Medgivandeutdrag::bankgironummer);
                // Duplicates are matched on the text as written, not through BankgiroText.
                if (!payees.contains(payee))
                    payees << payee;
            }
        return payees;
    case 1:
        if (!IsMandateAdviceOpening(Lines.at(first)))
            return {};
        // An advice or an internet-bank file names its payee once, in its opening record.
        [[fallthrough]];
    case 51:
        return {OpeningPayee(Lines.at(first))};
    default:
        return {};
    }
}

// Works on what DigitsOnly leaves, strips leading zeros but keeps at least one digit, and puts a
// dash before the last four. Example: "0001234567" gives "1234567" and then "123-4567", while
// "0000" gives "0".
QString BankgiroText(const QString& aNumber)
{
    QString digits = DigitsOnly(aNumber);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    return digits.size() > 4 ? digits.left(digits.size() - 4) + QLatin1Char('-') + digits.right(4) : digits;
}

} // namespace bgc
