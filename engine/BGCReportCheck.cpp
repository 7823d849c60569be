#include "engine/BGCReportCheck.h"

#include "engine/BGCLayouts.h"
#include "engine/BGCRecords.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <QStringView>
#include <optional>

namespace bgc {

namespace {

using platform::FmtArgs;

QStringView Field(QStringView line, const TRecordField& f)
{
    if (f.first > line.size())
        return {};
    return line.mid(f.first - 1, std::min<qsizetype>(f.last, line.size()) - f.first + 1);
}

// A bank record's number: the field's full width of the digits 0 to 9, no sign, no blank.
std::optional<qint64> Digits(QStringView line, const TRecordField& f)
{
    const QStringView v = Field(line, f);
    if (v.size() != f.width())
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : v) {
        const unsigned d = unsigned(c.unicode()) - u'0';
        if (d > 9)
            return std::nullopt;
        n = n * 10 + d;  // at most eighteen digits
    }
    return n;
}

bool IsDate(QStringView line, const TRecordField& f)
{
    const std::optional<qint64> v = Digits(line, f);
    return v && platform::TryEncodeDate(int(*v / 10000), int(*v / 100 % 100), int(*v % 100)).has_value();
}

// The transaction code: two digits, or -1.
int Code(QStringView line)
{
    if (line.size() < 2 || line[0] < u'0' || line[0] > u'9' || line[1] < u'0' || line[1] > u'9')
        return -1;
    return (line[0].unicode() - u'0') * 10 + (line[1].unicode() - u'0');
}

// Blank lines (an editor's last line, a DOS end-of-file mark) belong to no record.
bool IsBlank(QStringView line)
{
    for (QChar c : line)
        if (c != u' ' && c != u'\t' && c != QChar(0x1A))
            return false;
    return true;
}

// The record's own columns: blanks an editor added after column 80 do not count.
qsizetype RecordWidth(QStringView line)
{
    qsizetype n = line.size();
    while (n > kRecordWidth && line[n - 1] == u' ')
        --n;
    return n;
}

QString Amount(TOre v) { return platform::Trim(v.Format(QStringLiteral("# ##0.00"))); }

struct Problem {
    QString text;
    FmtArgs args;
};

// Why a record of a payment report cannot be read; nothing when it can. Width is the last
// column the record's fields reach.
std::optional<Problem> Unreadable(QStringView line, int width, std::initializer_list<TRecordField> dates,
                                  std::initializer_list<TRecordField> numbers)
{
    const qsizetype w = RecordWidth(line);
    if (w > kRecordWidth)
        return Problem{QStringLiteral("den är %d tecken lång, längre än 80"), {qint64(w)}};
    if (w < width)
        return Problem{QStringLiteral("den är %d tecken lång och når inte kolumn %d"), {qint64(w), width}};
    for (const TRecordField& f : numbers)
        if (!Digits(line, f))
            return Problem{QStringLiteral("\"%s\" i kolumn %d-%d är inget tal"),
                           {Field(line, f).toString(), f.first, f.last}};
    for (const TRecordField& f : dates)
        if (!IsDate(line, f))
            return Problem{QStringLiteral("\"%s\" i kolumn %d-%d är inget datum"),
                           {Field(line, f).toString(), f.first, f.last}};
    return std::nullopt;
}

std::optional<Problem> UnreadablePayment(QStringView line)
{
    using L = layout::Betalningspost;
    return Unreadable(line, L::status.last, {L::betalningsdag}, {L::belopp});
}

std::optional<Problem> UnreadableRefund(QStringView line)
{
    using L = layout::Aterbetalningspost2009;
    return Unreadable(line, L::orsakskod.last, {L::betalningsdag, L::aterbetalningsdag}, {L::belopp});
}

std::optional<Problem> UnreadableSection(QStringView line)
{
    using L = layout::Avsnittspost2009;
    return Unreadable(line, L::antal.last, {L::betalningsdag}, {L::belopp, L::antal});
}

std::optional<Problem> UnreadableEnd(QStringView line, TAGFileLayoutVersion layout)
{
    if (layout == agvAutogiro2009) {
        using L = layout::Slutpost2009;
        return Unreadable(line, L::antalaterbetalningar.last, {L::skrivdag},
                          {L::antalinsattningar, L::antalinbetalningar, L::antaluttag, L::antalutbetalningar,
                           L::antalaterbetalningsuttag, L::antalaterbetalningar});
    }
    using L = layout::Slutpost;
    return Unreadable(line, L::summainbetalningar.last, {L::skrivdag},
                      {L::summautbetalningar, L::antalutbetalningar, L::antalinbetalningar, L::summainbetalningar});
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
    qint64 sections[3] = {0, 0, 0};  // TK 15, 16, 17
    qint64 debits = 0, payouts = 0, refunds = 0;
    qint64 stoppedDebits = 0, stoppedPayouts = 0;  // new layout: stopped, not in the sums
    TOre debitSum, payoutSum;
};

class Checker {
public:
    Checker(const QStringList& lines, TReportUse use, const TAGLogEvent& log) : L(lines), use(use), log(log) {}

    std::vector<qsizetype> run();

private:
    const QStringList& L;
    const TReportUse use;
    const TAGLogEvent& log;
    TOpening opening;
    std::vector<qsizetype> skipped;
    std::optional<Section> section;
    Tally tally;

    QString stop() const
    {
        return use == TReportUse::Reading ? QStringLiteral(" Filen har inte lästs in.")
                                          : QStringLiteral(" Filen har inte konverterats.");
    }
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

void Checker::unreadable(qsizetype i, const Problem& p)
{
    const QStringView line = L.at(i);
    // The file's own text travels as an argument, never inside the format.
    const QString text =
        QStringLiteral("Posten på rad %d (transaktionskod \"%s\", betalarnummer \"%s\") kan inte läsas: %s.");
    const FmtArgs args = {qint64(i + 1), line.left(2).toString(),
                          Field(line, layout::Betalningspost::betalarnummer).toString(),
                          platform::Format(p.text, p.args)};
    if (use == TReportUse::Converting)
        fail(text, args);
    if (log)
        log(kLogError, false, text + QStringLiteral(" Den har inte lästs in."), args);
    skipped.push_back(i);
}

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

void Checker::payment(qsizetype i, int code)
{
    const QStringView line = L.at(i);
    const bool isNew = opening.layout == agvAutogiro2009;
    // The section a record of the new layout must stand in.
    const int sectionCode = code == 82 ? 15 : code == 32 ? 16 : 17;
    if (isNew && (!section || section->code != sectionCode))
        fail(QStringLiteral("Posten på rad %d (transaktionskod %d) står inte i ett avsnitt med "
                            "transaktionskod %d."),
             {qint64(i + 1), code, sectionCode});

    if (code == 77) {
        if (const auto p = UnreadableRefund(line)) {
            unreadable(i, *p);
            return;
        }
        ++tally.refunds;
        ++section->count;
        section->sum += TOre(*Digits(line, layout::Aterbetalningspost2009::belopp));
        notBooked(i, code);
        return;
    }
    if (const auto p = UnreadablePayment(line)) {
        unreadable(i, *p);
        return;
    }
    const TOre amount(*Digits(line, layout::Betalningspost::belopp));
    const QStringView status = Field(line, layout::Betalningspost::status).trimmed();
    const bool approved = status.isEmpty() || status == u"0";
    // The new layout sums only what was paid; whether its end record counts the stopped
    // payments among the records is taken either way (the sections' sums still hold every
    // paid record to the öre). The old layout counts and sums every record.
    if (isNew && !approved) {
        ++(code == 82 ? tally.stoppedDebits : tally.stoppedPayouts);
        return;
    }
    if (isNew) {
        ++section->count;
        section->sum += amount;
    }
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
    if (const auto p = UnreadableEnd(line, opening.layout))
        fail(QStringLiteral("Slutposten på rad %d kan inte läsas: %s."),
             {qint64(i + 1), platform::Format(p->text, p->args)});
    closeSection();

    struct Figure {
        const char* what;
        qint64 stated;
        qint64 found;
        bool amount;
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
        figures = {
            {"inbetalningar (82)", *Digits(line, E::antalinbetalningar), tally.debits, false},
            {"summa inbetalningar", *Digits(line, E::summainbetalningar), tally.debitSum.Ore(), true},
            {"utbetalningar (32)", *Digits(line, E::antalutbetalningar), tally.payouts, false},
            {"summa utbetalningar", *Digits(line, E::summautbetalningar), tally.payoutSum.Ore(), true},
        };
    }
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
    while (i < n && IsBlank(L.at(i)))
        ++i;
    if (i == n || Code(L.at(i)) != 1)
        fail(QStringLiteral("Filen är ingen betalningsrapport från Bankgirot: den börjar inte med en "
                             "öppningspost (transaktionskod 01)."),
             {});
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
        const auto p = isNew ? Unreadable(L.at(i), N::bankgironummer.last, {N::skrivdag}, {N::bankgironummer})
                             : Unreadable(L.at(i), O::bankgironummer.last, {O::skrivdag}, {O::bankgironummer});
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
            unreadable(i, {QStringLiteral("den är %d tecken lång, längre än 80"), {qint64(RecordWidth(line))}});
            continue;
        }
        const int code = Code(line);
        switch (code) {
        case 1:
            fail(QStringLiteral("Filen har en ny öppningspost på rad %d innan rapporten som börjar på rad %d "
                                "har sin slutpost. Varje rapport ska läsas från en egen fil."),
                 {qint64(i + 1), qint64(openingLine + 1)});
        case 9: {
            checkEnd(i);
            for (qsizetype j = i + 1; j < n; ++j)
                if (!IsBlank(L.at(j)))
                    fail(QStringLiteral("Filen fortsätter på rad %d efter slutposten på rad %d. Varje rapport "
                                        "ska läsas från en egen fil."),
                         {qint64(j + 1), qint64(i + 1)});
            return std::move(skipped);
        }
        case 15:
        case 16:
        case 17:
            if (isNew) {
                closeSection();
                if (const auto p = UnreadableSection(line))
                    fail(QStringLiteral("Avsnittsposten på rad %d kan inte läsas: %s."),
                         {qint64(i + 1), platform::Format(p->text, p->args)});
                using S = layout::Avsnittspost2009;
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
        notBooked(i, code);
    }
    fail(QStringLiteral("Rapporten saknar slutpost (transaktionskod 09) och kan vara avkortad."), {});
}

} // namespace

TOpening ReadOpening(const QString& Line)
{
    TOpening o;
    if (Code(Line) != 1)
        return o;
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
    if (GetTextPart(Line, L::layoutnamn) != QLatin1String("AUTOGIRO"))
        return o;
    o.layout = agvAutogiro;
    o.skrivdag = GetTextPart(Line, L::skrivdag);
    o.bankgiro = GetTextPart(Line, L::bankgironummer);
    if (platform::Trim(GetTextPart(Line, L::clearingnummer)).isEmpty()) {
        o.kind = TOpeningKind::ToBank;
        return o;
    }
    o.name = platform::Trim(GetTextPart(Line, L::innehall));
    o.kind = o.name.isEmpty() ? TOpeningKind::Report : TOpeningKind::FromBankOther;
    return o;
}

std::vector<qsizetype> CheckReport(const QStringList& Lines, TReportUse Use, const TAGLogEvent& Log)
{
    return Checker(Lines, Use, Log).run();
}

} // namespace bgc
