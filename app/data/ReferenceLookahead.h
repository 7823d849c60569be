#pragma once
// A report's references matched to orders and invoices: the one lookup SQL, and the
// lookups of a whole file run ahead on connections of their own while the file is read.
#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {
class TClientDataSet;
}

namespace app {

class TADOQuery;

// The row a reference was matched to; `found` false when no order or invoice holds it.
struct TRefNoMatch {
    bool found = false;
    QString doknr;         // trimmed
    QString doktyp;        // trimmed: "F" invoice, "O" order
    qint64 invoice = 0;    // an order's invoice (koppl_dok2), 0 when it has none
    bool operator==(const TRefNoMatch&) const = default;
};

// The name the lookups give the column a reference is matched in.
extern const QString kRefNoLookupColumn;

// A reference as a lookup compares it: in a number column the number it writes, so that
// "0809001" is the invoice 809001; elsewhere the text, letter case aside.
QString RefNoLookupKey(const QString& aText, bool aNumeric);

// The lookup text of a reference in aColumn of the order table (a name the caller has
// checked), its value bound as ":referens" and ":varde".
QStringList RefNoLookupSql(const QString& aColumn);

// The match a lookup query's current row stands for (both lookups' rows have doknr,
// doktyp and koppl_dok2).
TRefNoMatch MatchOfRow(const platform::TClientDataSet& aRow);

// Looks aRefNo up with aQuery on its connection: a number column (aNumeric) is matched by
// the number the reference writes. Raises what the query raises; the query is left with
// the lookup's text.
TRefNoMatch MatchReference(TADOQuery& aQuery, const QString& aColumn, bool aNumeric, const QString& aRefNo);

// Looks the references up in their order on connections of its own to the database the
// connection string names, while the caller goes on; the caller takes each one's match
// as it comes to it. Nothing is written, and nothing is told: a lookup that fails ends
// the run ahead, and the caller, finding no match there, looks the reference up itself
// and meets the failure as it would have.
class TReferenceLookahead {
public:
    TReferenceLookahead(const QString& aConnectionString, const QString& aColumn, bool aNumeric,
                        const QStringList& aReferences);
    // Stops the lookups not yet made and waits for those under way.
    ~TReferenceLookahead();
    TReferenceLookahead(const TReferenceLookahead&) = delete;
    TReferenceLookahead& operator=(const TReferenceLookahead&) = delete;

    // The match of aRefNo, waiting for it when it is on its way; nothing when it was not
    // asked for here (another column, another reference) or could not be made.
    std::optional<TRefNoMatch> Take(const QString& aColumn, bool aNumeric, const QString& aRefNo);

private:
    // Makes the matches of references aFirst, aFirst + aStep, ... in turn.
    void run(const QString& aConnectionString, int aFirst, int aStep);

    const QString FColumn;
    const bool FNumeric;
    QStringList FReferences;              // each once, in the order of the file
    QHash<QString, qsizetype> FPosition;  // a reference's place in FReferences
    std::vector<TRefNoMatch> FMatches;    // those FMade says are made
    std::vector<char> FMade;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<char> FEnded;             // per thread: it makes no more matches
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

} // namespace app
