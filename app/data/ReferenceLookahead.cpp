/*
 * Matches report references to rows of the oof table and runs those lookups ahead on worker
 * threads. RefNoLookupSql builds the query and MatchReference runs it, keeping the first row whose
 * column has the same comparison key as the reference; MatchOfRow turns that row into a
 * TRefNoMatch. TReferenceLookahead looks each distinct reference up once on one or two threads,
 * each with its own connection, which fill FMatches and FMade under FMutex. Take waits on FChanged
 * until its reference is made or the thread that owns it has ended.
 */
#include "app/data/ReferenceLookahead.h"

#include "app/data/AdoQuery.h"
#include "engine/BGCUtil.h"
#include "platform/SysUtils.h"

namespace app {

const QString kRefNoLookupColumn = QStringLiteral("referens");

// The text is trimmed first. In a numeric column the integer's own digits are compared, so "
// 0809001" and "809001" both give "809001". Text that does not read as an integer, and any text in
// other columns, is compared lower-cased.
QString RefNoLookupKey(const QString& aText, bool aNumeric)
{
    const QString text = platform::Trim(aText);
    if (aNumeric)
        if (const std::optional<qint64> n = bgc::TryReadInteger(text))
            return QString::number(*n);
    return text.toLower();
}

// Rows come in by doknr or by the caller's column, with doktyp ascending so 'F' rows precede 'O'
// rows. Because MatchReference keeps the first agreeing row, an invoice wins over an order with
// the same reference. A row found only through doknr must still pass the key test on the aliased
// column.
QStringList RefNoLookupSql(const QString& aColumn)
{
    return {QStringLiteral("select"), QStringLiteral("  doknr,"), QStringLiteral("  doktyp,"),
            QStringLiteral("  koppl_dok2,"), QStringLiteral("  %1 as %2").arg(aColumn, kRefNoLookupColumn),
            QStringLiteral("from"), QStringLiteral("  oof"), QStringLiteral("where"),
            QStringLiteral("  doktyp in ('O', 'F') and"), QStringLiteral("  ("),
            QStringLiteral("    doknr = :referens or"), QStringLiteral("    %1 = :varde").arg(aColumn),
            QStringLiteral("  )"), QStringLiteral("order by"), QStringLiteral("  doktyp asc")};
}

TRefNoMatch MatchOfRow(const platform::TClientDataSet& aRow)
{
    TRefNoMatch match;
    match.found = true;
    match.doknr = platform::Trim(aRow.FieldByName(QStringLiteral("doknr"))->AsString());
    match.doktyp = platform::Trim(aRow.FieldByName(QStringLiteral("doktyp"))->AsString());
    const platform::TField* invoiceOf = aRow.FieldByName(QStringLiteral("koppl_dok2"));
    // The link is read as a float and truncated; a null link gives 0, the value TRefNoMatch uses
    // for no invoice.
    match.invoice = invoiceOf->IsNull() ? 0 : qint64(invoiceOf->AsFloat());
    return match;
}

TRefNoMatch MatchReference(TADOQuery& q, const QString& aColumn, bool aNumeric, const QString& aRefNo)
{
    // Closing and setting the SQL anew lets one query serve every lookup in a thread's loop.
    q.Close();
    q.SetSQL(RefNoLookupSql(aColumn));
    q.SetParam(QStringLiteral("referens"), aRefNo, platform::ftWideString);
    // toLongLong gives 0 for a reference that is not a number; the key comparison below still
    // decides the match.
    if (aNumeric)
        q.SetParam(QStringLiteral("varde"), aRefNo.toLongLong(), platform::ftLargeint);
    else
        q.SetParam(QStringLiteral("varde"), aRefNo, platform::ftWideString);
    q.Open();
    TRefNoMatch match;
    const platform::TField* key = q.FieldByName(kRefNoLookupColumn);
    // The database comparison need not agree with the key on case or leading zeros, so rows are
    // filtered again; when none agrees, found stays false.
    const QString wanted = RefNoLookupKey(aRefNo, aNumeric);
    for (q.First(); !q.Eof(); q.Next())
        if (RefNoLookupKey(key->AsString(), aNumeric) == wanted) {
            match = MatchOfRow(q);
            break;
        }
    q.Close();
    return match;
}

TReferenceLookahead::TReferenceLookahead(const QString& aConnectionString, const QString& aColumn, bool aNumeric,
                                         const QStringList& aReferences)
    : FColumn(aColumn), FNumeric(aNumeric)
{
    // Duplicates are dropped, so references A, B, A give FReferences A, B with positions 0 and 1,
    // and each is looked up once.
    for (const QString& r : aReferences)
        if (!FPosition.contains(r)) {
            FPosition.insert(r, FReferences.size());
            FReferences << r;
        }
    // Sized before any thread starts, so threads only write existing slots by index.
    FMatches.resize(size_t(FReferences.size()));
    FMade.assign(size_t(FReferences.size()), 0);
    // One lookup costs about what the reading does with its answer: two of them stay ahead.
    const int threads = FReferences.size() > 1 ? 2 : 1;
    FEnded.assign(size_t(threads), 0);
    // Thread k takes indexes k, k+threads, ...; with two threads, even indexes go to thread 0 and
    // odd ones to thread 1.
    for (int k = 0; k < threads; ++k)
        try {
            FThreads.emplace_back([this, aConnectionString, k, threads] { run(aConnectionString, k, threads); });
        } catch (const std::exception&) {
            // No thread to be had: the caller looks its references up itself.
            FEnded[size_t(k)] = 1;
        }
}

// A lookup under way still finishes before its thread sees FStop, and joining all threads keeps
// the members alive while they are used.
TReferenceLookahead::~TReferenceLookahead()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    for (std::thread& t : FThreads)
        t.join();
}

std::optional<TRefNoMatch> TReferenceLookahead::Take(const QString& aColumn, bool aNumeric, const QString& aRefNo)
{
    // A different column or mode, or an unknown reference, returns nothing at once so the caller
    // looks it up itself.
    if (aColumn != FColumn || aNumeric != FNumeric)
        return std::nullopt;
    const auto at = FPosition.constFind(aRefNo);
    if (at == FPosition.constEnd())
        return std::nullopt;
    const size_t i = size_t(at.value());
    std::unique_lock<std::mutex> lock(FMutex);
    // The thread that makes it is i's place among them.
    const char& ended = FEnded[i % FEnded.size()];
    // End in run sets FEnded on every exit and notifies, so this wait ends even when the
    // connection fails or a lookup throws.
    FChanged.wait(lock, [&] { return FMade[i] || ended; });
    // A made match wins over an ended thread, which may have ended after making it.
    if (!FMade[i])
        return std::nullopt;
    return FMatches[i];
}

void TReferenceLookahead::run(const QString& aConnectionString, int aFirst, int aStep)
{
    // Whatever happens here, the caller waits no longer than to this point: a reference
    // this thread had not made by then will not come.
    struct End {
        TReferenceLookahead& self;
        int first;
        ~End()
        {
            {
                std::lock_guard<std::mutex> lock(self.FMutex);
                // Set under the lock before notifying, so a waiter testing its predicate cannot
                // miss it.
                self.FEnded[size_t(first)] = 1;
            }
            self.FChanged.notify_all();
        }
    } end{*this, aFirst};
    try {
        // A connection is used by the thread that opened it only; the query goes before it.
        TADOConnection connection(QStringLiteral("RefNoLookahead"));
        TADOQuery query;
        query.SetConnection(&connection);
        connection.SetConnectionString(aConnectionString);
        connection.Open();
        // An unopened connection makes nothing; End marks the thread ended.
        if (!connection.Connected())
            return;
        for (qsizetype i = aFirst; i < FReferences.size(); i += aStep) {
            {
                std::lock_guard<std::mutex> lock(FMutex);
                if (FStop)
                    break;
            }
            // The lookup runs outside the lock so Take and the other thread are not held up by the
            // database.
            TRefNoMatch match = MatchReference(query, FColumn, FNumeric, FReferences.at(i));
            {
                std::lock_guard<std::mutex> lock(FMutex);
                // Match and flag are written together under the lock, so Take never sees a match
                // marked made before it is stored.
                FMatches[size_t(i)] = std::move(match);
                FMade[size_t(i)] = 1;
            }
            FChanged.notify_all();
        }
    } catch (...) {
        // The caller looks the rest up itself, and so meets the failure.
    }
}

} // namespace app
