/*
 * Runs SQL through Qt SQL and loads the result rows into the in-memory dataset. TADOConnection
 * owns one named Qt SQL connection and keeps a list of the queries set on it, so closing or
 * destroying it first closes those queries and drops their prepared statements. TADOQuery finds
 * its ":name" parameters when its text is set, prepares the text on its first run and only binds
 * values on later runs. Open runs the text, builds the fields from the result or from the field
 * definitions, and then lets the base dataset open, with the row reading done in DoAfterOpen. A
 * row-reading failure is held until the base open returns, then rethrown after the dataset closes.
 */
#include "app/data/AdoQuery.h"

#include "foundation/AdoUtils.h"
#include "platform/DateTime.h"
#include "platform/SqliteErrorText.h"
#include "platform/SysUtils.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <sqlite3.h>

namespace app {

using platform::EDatabaseError;
using platform::TField;
using platform::TFieldType;

// --- Parameter names ------------------------------------------------------------------

QStringList SqlParamNames(const QString& aSql)
{
    QStringList names;
    const auto isStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    const auto isPart = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    const qsizetype n = aSql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = aSql[i];
        // Quoted text is skipped whole, so ':x' in a literal is not a parameter. Example: "a =
        // :Kund AND b = ':x' AND c::int AND :kund" gives only ["Kund"], because the literal and
        // the "::" cast are skipped and ":kund" repeats a name without regard to case.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside a text is a quote of the text.
            for (++i; i < n; ++i)
                if (aSql[i] == c) {
                    // A doubled quote steps over both characters and stays inside the text. An
                    // unterminated quote runs i to n, which ends the scan.
                    if (i + 1 < n && aSql[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            // i rests on the closing quote, and the loop's ++i moves past it.
            continue;
        }
        if (c != QLatin1Char(':'))
            continue;
        // Skipping the second colon of "::" keeps it from being read as the start of a parameter.
        if (i + 1 < n && aSql[i + 1] == QLatin1Char(':')) {
            ++i;
            continue;
        }
        // A colon at the end, or one followed by a digit, a space or punctuation (":1", "a : b"),
        // is not a parameter.
        if (i + 1 >= n || !isStart(aSql[i + 1]))
            continue;
        qsizetype end = i + 2;
        while (end < n && isPart(aSql[end]))
            ++end;
        const QString name = aSql.mid(i + 1, end - i - 1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
        // end is the first character after the name, and the loop's ++i resumes there.
        i = end - 1;
    }
    return names;
}

// --- Errors ---------------------------------------------------------------------------

namespace {

// SQLite's failure told by its cause in Swedish, as the accounting program tells its own,
// with the database file where the file is what failed; Qt's text ("Kunde inte köra
// frågesats") and SQLite's English say nothing a user can act on. A failure Qt raises
// itself, without SQLite's code, keeps Qt's text.
QString databaseErrorText(const QSqlDatabase& db, const QSqlError& e, bool opening)
{
    // A native code that is not a number means Qt raised the error itself, so Qt's text is kept.
    bool fromSqlite = false;
    const int code = e.nativeErrorCode().toInt(&fromSqlite);
    if (!fromSqlite || code == SQLITE_OK || db.driverName() != QLatin1String("QSQLITE"))
        return e.text();
    int systemError = 0;
    // For the QSQLITE driver the handle wraps a sqlite3*, from which the operating system's errno
    // of the last failure is read.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
            systemError = sqlite3_system_errno(h);
    // A failed open leaves no connection to ask: a file that is not there says why.
    if (opening && !systemError && (code & 0xff) == SQLITE_CANTOPEN && !QFileInfo::exists(db.databaseName()))
        systemError = ENOENT;
    const QString cause = QString::fromStdString(
        platform::SwedishSqliteErrorText(code, systemError, e.databaseText().toStdString()));
    // The low byte is the primary SQLite code, so extended codes such as SQLITE_IOERR_READ fall
    // under SQLITE_IOERR. These file-level failures get the database path, and "opening" picks the
    // wording.
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QString::fromUtf8(opening ? "Databasen \"%1\" kan inte öppnas: %2" : "Databasen \"%1\" kan inte läsas: %2")
            .arg(QDir::toNativeSeparators(db.databaseName()), cause);
    default: return cause;
    }
}

} // namespace

// --- TADOConnection -------------------------------------------------------------------

TADOConnection::TADOConnection(const QString& aName, QObject* owner)
    : QObject(owner),
      FSqlName(QStringLiteral("%1_%2").arg(aName).arg(quintptr(this), 0, 16))
{
    // Only the Qt SQL connection name carries the address; the object name stays aName.
    setObjectName(aName);
}

TADOConnection::~TADOConnection()
{
    Close();
    // Queries that outlive the connection get a null connection, so they never reach a deleted
    // object.
    for (TADOQuery* q : FQueries)
        q->FConnection = nullptr;
    FQueries.clear();
    // The name is removed only after Close has dropped every query's prepared statement on it.
    if (QSqlDatabase::contains(FSqlName))
        QSqlDatabase::removeDatabase(FSqlName);
}

void TADOConnection::SetConnectionString(const QString& Value)
{
    // Setting the same text leaves an open connection open.
    if (Value == FConnectionString)
        return;
    Close();
    FConnectionString = Value;
}

QSqlDatabase TADOConnection::Database() const
{
    // Passing false returns the registered connection without trying to open it.
    return QSqlDatabase::contains(FSqlName) ? QSqlDatabase::database(FSqlName, false) : QSqlDatabase();
}

bool TADOConnection::Connected() const
{
    return QSqlDatabase::contains(FSqlName) && QSqlDatabase::database(FSqlName, false).isOpen();
}

void TADOConnection::Open()
{
    if (Connected())
        return;
    // Cleared first, so LastError only ever tells about the latest attempt.
    FLastError.clear();
    const foundation::SqlConnectionParams p = foundation::SqlParamsFromConnStr(FConnectionString);
    if (!p.isValid())
        throw platform::Exception(p.error);
    {
        // When the driver changes, the old registration is removed. The local handle is emptied
        // and scoped first, so no copy of the old connection is alive when it is removed.
        QSqlDatabase db = Database();
        if (db.isValid() && db.driverName() != p.driverName) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FSqlName);
        }
    }
    QSqlDatabase db = QSqlDatabase::contains(FSqlName) ? QSqlDatabase::database(FSqlName, false)
                                                       : QSqlDatabase::addDatabase(p.driverName, FSqlName);
    db.setDatabaseName(p.databaseName);
    db.setConnectOptions(p.connectOptions);
    // A failed open does not throw. The connection stays closed and the text waits in LastError
    // until a query runs on it.
    if (!db.open())
        FLastError = databaseErrorText(db, db.lastError(), true);
}

void TADOConnection::Close()
{
    // A statement prepared on the database must not outlive its connection.
    for (TADOQuery* q : FQueries) {
        q->Close();
        q->dropPrepared();
    }
    if (QSqlDatabase::contains(FSqlName)) {
        QSqlDatabase db = QSqlDatabase::database(FSqlName, false);
        db.close();
    }
}

// --- TADOQuery ------------------------------------------------------------------------

class TADOQuery::Result {
public:
    // Result refers to the query in FPrepared, so it must always be released before FPrepared.
    explicit Result(QSqlQuery& q) : query(q) {}
    // The statement stays prepared for the next run; its read of the database ends here,
    // so that the next run sees what was written since.
    ~Result() { query.finish(); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    QSqlQuery& query;
    // Filled by fillRows in field order; every entry is a valid column, because a missing one
    // throws first.
    std::vector<int> columns;   // per field: the result column, -1 for none
    // Holds an error from DoAfterOpen so that Open can rethrow it once the base open has finished.
    std::exception_ptr failure;
};

TADOQuery::TADOQuery(QObject* owner) : TClientDataSet(owner) {}

TADOQuery::~TADOQuery()
{
    SetConnection(nullptr);
}

void TADOQuery::dropPrepared()
{
    // FResult goes first, because it refers to FPrepared.
    FResult.reset();
    FPrepared.reset();
}

void TADOQuery::SetConnection(TADOConnection* Value)
{
    if (Value == FConnection)
        return;
    // The prepared statement belongs to the old database, so it is dropped before switching.
    Close();
    dropPrepared();
    // Unregistering from the old connection and registering with the new one lets the connection's
    // Close and destructor reach every query set on it.
    if (FConnection) {
        auto& qs = FConnection->FQueries;
        qs.erase(std::remove(qs.begin(), qs.end(), this), qs.end());
    }
    FConnection = Value;
    if (FConnection)
        FConnection->FQueries.push_back(this);
}

void TADOQuery::SetSQL(const QStringList& Value)
{
    // Closes even when the text is unchanged, so the next Open runs it afresh.
    Close();
    // A lookup per reference sets the same text each time: it stays prepared, and its
    // parameters keep their values.
    if (Value == FSQL)
        return;
    dropPrepared();
    FSQL = Value;
    // Parameters are rebuilt from the new text. A name still present keeps its value and type by
    // case-insensitive match; a new name starts with an invalid value, which binds as null.
    std::vector<Param> params;
    for (const QString& name : SqlParamNames(SQLText())) {
        Param p;
        p.name = name;
        if (const Param* old = findParam(name)) {
            p.value = old->value;
            p.type = old->type;
        }
        params.push_back(p);
    }
    FParams = std::move(params);
}

QString TADOQuery::SQLText() const
{
    // One line per line of the text, each ended as the component's text would be.
    QString s;
    // Each line ends in '\n', so ["SELECT *", "FROM t"] becomes "SELECT *\nFROM t\n", which is the
    // text that is prepared.
    for (const QString& l : FSQL) {
        s += l;
        s += QLatin1Char('\n');
    }
    return s;
}

TADOQuery::Param* TADOQuery::findParam(const QString& aName)
{
    for (Param& p : FParams)
        if (p.name.compare(aName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TADOQuery::Param* TADOQuery::findParam(const QString& aName) const
{
    return const_cast<TADOQuery*>(this)->findParam(aName);
}

void TADOQuery::SetParam(const QString& aName, const QVariant& aValue, TFieldType aType)
{
    Param* p = findParam(aName);
    if (!p)
        throw EDatabaseError(QStringLiteral("%1: Parameter '%2' not found").arg(Name(), aName));
    p->value = aValue;
    // ftUnknown keeps the type that was set before.
    if (aType != platform::ftUnknown)
        p->type = aType;
}

QVariant TADOQuery::ParamValue(const QString& aName) const
{
    const Param* p = findParam(aName);
    return p ? p->value : QVariant();
}

QStringList TADOQuery::ParamNames() const
{
    QStringList out;
    for (const Param& p : FParams)
        out << p.name;
    return out;
}

void TADOQuery::AddFieldDef(const QString& aName, TFieldType aType, int aSize)
{
    FFieldDefs.push_back({aName, aType, aSize});
}

namespace {

QVariant bindable(const QVariant& v, TFieldType type)
{
    // An invalid value binds as null.
    if (!v.isValid())
        return v;
    // A date-time would be bound as "yyyy-MM-ddTHH:mm:ss", which sorts below a stored
    // "yyyy-mm-dd" of the same day.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // For a date-typed parameter, a value that is not a QDate is taken as a TDateTime number, and
    // floor drops the time of day, so 45000.75 binds as day 45000.
    if (platform::IsDateTimeType(type) && v.metaType().id() != QMetaType::QDate)
        return platform::ToQDate(std::floor(v.toDouble()));
    return v;
}

TFieldType fieldTypeOf(QMetaType t)
{
    // Any other type, text included, becomes ftWideString.
    switch (t.id()) {
    case QMetaType::Bool: return platform::ftBoolean;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: return platform::ftInteger;
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long:
        return platform::ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return platform::ftFloat;
    case QMetaType::QDate: return platform::ftDate;
    case QMetaType::QDateTime: return platform::ftDateTime;
    case QMetaType::QTime: return platform::ftTime;
    default: return platform::ftWideString;
    }
}

// SQLite keeps dates and time stamps as texts "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss".
platform::TDateTime dateTimeOf(const QVariant& v, const TField& f)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate: return platform::FromQDate(v.toDate());
    case QMetaType::QDateTime: return platform::FromQDateTime(v.toDateTime());
    // A number is taken to be a TDateTime already.
    case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong: return v.toDouble();
    default: break;
    }
    const QString s = v.toString().trimmed();
    // Ten characters is the "yyyy-mm-dd" date form. Anything else is tried as "yyyy-MM-dd
    // HH:mm:ss" first, then as ISO with a 'T'.
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            return platform::FromQDate(d);
    } else {
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        if (dt.isValid())
            return platform::FromQDateTime(dt);
    }
    // A text matching none of the forms throws, naming the field.
    throw platform::EConvertError(
        QString::fromUtf8("'%1' är inte en giltig tidpunkt för fältet %2").arg(s, f.DisplayName()));
}

void assignValue(TField& f, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return;   // a new record's fields are null
    // The value is chosen by the field's type, not by the variant's type.
    const TFieldType t = f.DataType();
    if (platform::IsStringType(t))
        f.SetAsString(v.toString());
    else if (platform::IsDateTimeType(t)) {
        // An empty text in a date field leaves the field null instead of failing to convert.
        if (v.metaType().id() == QMetaType::QString && v.toString().isEmpty())
            return;
        f.SetAsDateTime(dateTimeOf(v, f));
    } else if (t == platform::ftBoolean) {
        // A boolean given as text goes through the field's own string conversion.
        if (v.metaType().id() == QMetaType::QString)
            f.SetAsString(v.toString());
        else
            f.SetAsBoolean(v.toLongLong() != 0);
    } else if (platform::IsIntegerType(t) && v.metaType().id() != QMetaType::QString)
        f.SetAsLargeInt(v.toLongLong());
    else if (platform::IsFloatType(t) && v.metaType().id() != QMetaType::QString)
        f.SetAsFloat(v.toDouble());
    else
        f.SetAsString(v.toString());
}

} // namespace

void TADOQuery::execute()
{
    // When an open has failed, its recorded cause is raised here instead of the generic message.
    if (!FConnection || !FConnection->Connected())
        throw EDatabaseError(FConnection && !FConnection->LastError().isEmpty()
                                 ? FConnection->LastError()
                                 : QString::fromUtf8("Anslutningen till databasen är inte öppen."));
    // The same text runs again and again (a lookup per reference of a report): it is
    // prepared once and only bound anew.
    if (!FPrepared) {
        auto prepared = std::make_unique<QSqlQuery>(FConnection->Database());
        // Forward-only is enough, because the rows are copied once into the dataset.
        prepared->setForwardOnly(true);
        if (!prepared->prepare(SQLText()))
            throw EDatabaseError(databaseErrorText(FConnection->Database(), prepared->lastError(), false));
        FPrepared = std::move(prepared);
    }
    // Created before binding, so a failing exec releases the Result and finishes the statement.
    auto r = std::make_unique<Result>(*FPrepared);
    QSqlQuery& q = r->query;
    for (const Param& p : FParams)
        q.bindValue(QLatin1Char(':') + p.name, bindable(p.value, p.type));
    if (!q.exec())
        throw EDatabaseError(databaseErrorText(FConnection->Database(), q.lastError(), false));
    FResult = std::move(r);
}

void TADOQuery::Open()
{
    if (Active())
        return;
    // Any result left from an earlier, interrupted open is dropped before running again.
    FResult.reset();
    if (FFieldDefs.empty()) {
        // The fields are those of the result.
        execute();
        const QSqlRecord rec = FResult->query.record();
        const std::vector<TField*>& fields = FieldList();
        // Existing fields are kept when their count, names and types match the result; otherwise
        // all are rebuilt in column order.
        bool same = int(fields.size()) == rec.count();
        for (int i = 0; same && i < rec.count(); ++i)
            same = fields[size_t(i)]->FieldName() == rec.fieldName(i)
                   && fields[size_t(i)]->DataType() == fieldTypeOf(rec.field(i).metaType());
        if (!same) {
            ClearFields();
            for (int i = 0; i < rec.count(); ++i)
                AddField(rec.fieldName(i), fieldTypeOf(rec.field(i).metaType()));
        }
    } else if (FieldCount() == 0) {
        for (const FieldDef& d : FFieldDefs)
            AddField(d.name, d.type, d.size);
    }
    // DoBeforeOpen runs the text if it has not run yet, and DoAfterOpen reads its rows.
    try {
        TClientDataSet::Open();
    } catch (...) {
        // On failure the result is released, so the statement's read ends.
        FResult.reset();
        throw;
    }
    // A row-reading error was caught so the base open could finish. Here the dataset is closed
    // before the error is rethrown, so it never stays open with partial rows.
    std::exception_ptr failure = FResult ? FResult->failure : nullptr;
    FResult.reset();
    if (failure) {
        Close();
        std::rethrow_exception(failure);
    }
}

void TADOQuery::DoBeforeOpen()
{
    if (!FResult)
        execute();
    TClientDataSet::DoBeforeOpen();
}

void TADOQuery::DoAfterOpen()
{
    try {
        fillRows();
    } catch (...) {
        if (FResult)
            FResult->failure = std::current_exception();
    }
    TClientDataSet::DoAfterOpen();
}

void TADOQuery::fillRows()
{
    if (!FResult)
        return;
    QSqlQuery& q = FResult->query;
    const QSqlRecord rec = q.record();
    std::vector<int>& columns = FResult->columns;
    // Columns are resolved by name before any row, so a missing column throws with no row added.
    columns.clear();
    for (TField* f : FieldList()) {
        const int c = rec.indexOf(f->FieldName());
        if (c < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), f->FieldName()));
        columns.push_back(c);
    }
    const std::vector<TField*>& fields = FieldList();
    // EnableControls runs from the guard's destructor, even when a row throws.
    DisableControls();
    struct Enable {
        TClientDataSet& ds;
        ~Enable() { ds.EnableControls(); }
    } enable{*this};
    while (q.next()) {
        AppendRecordSilently([&] {
            for (size_t i = 0; i < fields.size(); ++i)
                assignValue(*fields[i], q.value(columns[i]));
        });
    }
    // next() returns false both at the end and on an error; this check tells the two apart.
    if (q.lastError().isValid())
        throw EDatabaseError(databaseErrorText(FConnection->Database(), q.lastError(), false));
}

} // namespace app
