#pragma once
// SQL over the accounting company's tables: a connection named by a connection string
// (foundation::SqlParamsFromConnStr says what Qt SQL opens for it) and a query whose rows
// are read into an in-memory dataset when it opens. Parameters are always bound, never
// formatted into the text; a date parameter is bound as a date (QDate), since SQLite
// compares the stored "yyyy-mm-dd" texts with what is bound.
#include "platform/DataSet.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlQuery;

namespace app {

class TADOQuery;

class TADOConnection : public QObject {
    Q_OBJECT
public:
    // aName names the Qt SQL connection; the object's address is added, so that every
    // connection object has one of its own.
    explicit TADOConnection(const QString& aName, QObject* owner = nullptr);
    ~TADOConnection() override;

    QString ConnectionString() const { return FConnectionString; }
    // Closes the connection first when the text changes.
    void SetConnectionString(const QString& Value);

    // Raises platform::Exception when the string names nothing that can be opened here
    // (a SQL Server company); a database that cannot be opened leaves the connection
    // closed, with why in LastError (in Swedish, naming the file), which a query run on
    // it then raises.
    void Open();
    // Closes every query on the connection first.
    void Close();
    bool Connected() const;
    QString LastError() const { return FLastError; }
    QString SqlConnectionName() const { return FSqlName; }
    QSqlDatabase Database() const;

private:
    friend class TADOQuery;
    QString FConnectionString;
    QString FSqlName;
    QString FLastError;
    std::vector<TADOQuery*> FQueries;
};

class TADOQuery : public platform::TClientDataSet {
    Q_OBJECT
public:
    explicit TADOQuery(QObject* owner = nullptr);
    ~TADOQuery() override;

    TADOConnection* Connection() const { return FConnection; }
    void SetConnection(TADOConnection* Value);

    QStringList SQL() const { return FSQL; }
    // Closes the query and finds its parameters (":name" outside quotes), keeping the
    // values of those that remain.
    void SetSQL(const QStringList& Value);
    QString SQLText() const;

    // A parameter by name, without regard to case; raises when the text has none.
    // TDateTime values of a date parameter are bound as QDate.
    void SetParam(const QString& aName, const QVariant& aValue, platform::TFieldType aType = platform::ftUnknown);
    QVariant ParamValue(const QString& aName) const;
    QStringList ParamNames() const;

    // The fields, in this order, that the rows fill; each takes the result column of its
    // name (without regard to case), and a field no column names raises when the query
    // opens. Without them every result column becomes a field of the type its value has.
    void AddFieldDef(const QString& aName, platform::TFieldType aType, int aSize = 0);

    // Runs the text with the parameters bound and holds its rows, the first current.
    // Raises platform::EDatabaseError when the query fails or the connection is not open:
    // the cause in Swedish, with the database file when the file is what failed.
    void Open() override;

protected:
    void DoBeforeOpen() override;
    void DoAfterOpen() override;

private:
    friend class TADOConnection;
    struct Param {
        QString name;
        QVariant value;
        platform::TFieldType type = platform::ftUnknown;
    };
    struct FieldDef {
        QString name;
        platform::TFieldType type;
        int size;
    };
    class Result;

    Param* findParam(const QString& aName);
    const Param* findParam(const QString& aName) const;
    void execute();
    void fillRows();
    void dropPrepared();

    TADOConnection* FConnection = nullptr;
    QStringList FSQL;
    std::vector<Param> FParams;
    std::vector<FieldDef> FFieldDefs;
    std::unique_ptr<QSqlQuery> FPrepared;   // the text last run, kept prepared until it or the connection changes
    std::unique_ptr<Result> FResult;   // between running the text and reading its rows; uses FPrepared
};

// The parameter names of an SQL text in order of first appearance: ":name" outside
// quoted texts and not part of "::".
QStringList SqlParamNames(const QString& aSql);

} // namespace app
