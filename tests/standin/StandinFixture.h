#pragma once
// Loads a copy of the stand-in library from a demo installation in a temporary folder,
// as the application does: dlopen of "<installation>/Adk.dll" and its plain exports.
#include "standin/adk/src/AdkDemo.h"
#include "standin/adk/include/adk_api.h"

#include "platform/Ansi.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <string>

namespace standintest {

// Table, sort-order and field numbers the tests use.
enum : int32_t { tKunder = 0, tArtiklar = 1, tOrder = 2, tFakturor = 6, tFakturarader = 7, tBetvillk = 15, tValutor = 17,
                 tInstallningar = 27, tBetalsatt = 39, tKundinbet = 62, tAvtal = 74 };
enum : int32_t { sKundnr = 0, sKundNamn = 1, sFakturaNr = 12, sKundInbetFaktura = 161 };

// Every pointer stays null if dlopen fails or the name is not exported, so callers check lib
// before using them.
struct Adk {
    void* lib = nullptr;
    PFN_AdkOpen Open = nullptr;
    PFN_AdkOpenEx OpenEx = nullptr;
    PFN_AdkOpen2 Open2 = nullptr;
    PFN_AdkClose Close = nullptr;
    PFN_AdkCreateData CreateData = nullptr;
    PFN_AdkCreateDataRow CreateDataRow = nullptr;
    PFN_AdkGetDataRow GetDataRow = nullptr;
    PFN_AdkResetStruct ResetStruct = nullptr;
    PFN_AdkDeleteStruct DeleteStruct = nullptr;
    PFN_AdkLongToDate LongToDate = nullptr;
    PFN_AdkDateToLong DateToLong = nullptr;
    PFN_AdkLongToDateTime LongToDateTime = nullptr;
    PFN_AdkDateTimeToLong DateTimeToLong = nullptr;
    PFN_AdkGetStr GetStr = nullptr;
    PFN_AdkGetBool GetBool = nullptr;
    PFN_AdkGetData GetData = nullptr;
    PFN_AdkGetDouble GetDouble = nullptr;
    PFN_AdkGetDate GetDate = nullptr;
    PFN_AdkSetStr SetStr = nullptr;
    PFN_AdkSetBool SetBool = nullptr;
    PFN_AdkSetData SetData = nullptr;
    PFN_AdkSetDouble SetDouble = nullptr;
    PFN_AdkSetDate SetDate = nullptr;
    PFN_AdkGetType GetType = nullptr;
    PFN_AdkGetLength GetLength = nullptr;
    PFN_AdkIsReadWrite IsReadWrite = nullptr;
    PFN_AdkDataOp Add = nullptr, Update = nullptr, First = nullptr, Last = nullptr, Delete = nullptr, Find = nullptr,
                  Next = nullptr, Previous = nullptr;
    PFN_AdkDataOpEx FindEx = nullptr, NextEx = nullptr, FirstEx = nullptr, Find2 = nullptr;
    PFN_AdkDeleteRow DeleteRow = nullptr;
    PFN_AdkGetErrorText GetErrorText = nullptr;
    PFN_AdkSetSortOrder SetSortOrder = nullptr;
    PFN_AdkGetFieldName GetFieldName = nullptr;
    PFN_AdkGetAdmSize GetAdmSize = nullptr, GetAdmSizeEx = nullptr;
    PFN_AdkGetVariant GetVariant = nullptr;
    PFN_AdkGetVatpercentOnArticle GetVatpercentOnArticle = nullptr;
    PFN_AdkGetCustomerPrice GetCustomerPrice = nullptr;
    PFN_AdkGetTimestampField GetTimestampField = nullptr;
    PFN_AdkGetVersion GetVersion = nullptr;
    PFN_AdkSetFilter SetFilter = nullptr;
    PFN_AdkStandinInjectError InjectError = nullptr;

    explicit Adk(const QString& file)
    {
        // RTLD_NOW resolves all symbols at load, so a broken library fails here. RTLD_LOCAL keeps
        // the symbols of each loaded copy apart.
        lib = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        // Deduces the pointer type from the member it assigns and casts dlsym's result to it. A
        // missing name leaves null.
        auto get = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)); };
        get(Open, "AdkOpen"), get(OpenEx, "AdkOpenEx"), get(Open2, "AdkOpen2"), get(Close, "AdkClose");
        get(CreateData, "AdkCreateData"), get(CreateDataRow, "AdkCreateDataRow"), get(GetDataRow, "AdkGetDataRow");
        get(ResetStruct, "AdkResetStruct"), get(DeleteStruct, "AdkDeleteStruct");
        get(LongToDate, "AdkLongToDate"), get(DateToLong, "AdkDateToLong");
        get(LongToDateTime, "AdkLongToDateTime"), get(DateTimeToLong, "AdkDateTimeToLong");
        get(GetStr, "AdkGetStr"), get(GetBool, "AdkGetBool"), get(GetData, "AdkGetData"), get(GetDouble, "AdkGetDouble");
        get(GetDate, "AdkGetDate"), get(SetStr, "AdkSetStr"), get(SetBool, "AdkSetBool"), get(SetData, "AdkSetData");
        get(SetDouble, "AdkSetDouble"), get(SetDate, "AdkSetDate"), get(GetType, "AdkGetType");
        get(GetLength, "AdkGetLength"), get(IsReadWrite, "AdkIsReadWrite");
        get(Add, "AdkAdd"), get(Update, "AdkUpdate"), get(First, "AdkFirst"), get(Last, "AdkLast");
        get(Delete, "AdkDelete"), get(Find, "AdkFind"), get(Next, "AdkNext"), get(Previous, "AdkPrevious");
        get(FindEx, "AdkFindEx"), get(NextEx, "AdkNextEx"), get(FirstEx, "AdkFirstEx"), get(Find2, "AdkFind2");
        get(DeleteRow, "AdkDeleteRow"), get(GetErrorText, "AdkGetErrorText"), get(SetSortOrder, "AdkSetSortOrder");
        get(GetFieldName, "AdkGetFieldName"), get(GetAdmSize, "AdkGetAdmSize"), get(GetAdmSizeEx, "AdkGetAdmSizeEx");
        get(GetVariant, "AdkGetVariant"), get(GetVatpercentOnArticle, "AdkGetVatpercentOnArticle");
        get(GetCustomerPrice, "AdkGetCustomerPrice"), get(GetTimestampField, "AdkGetTimestampField");
        get(GetVersion, "AdkGetVersion"), get(SetFilter, "AdkSetFilter"), get(InjectError, "AdkStandinInjectError");
    }
    // Close runs before dlclose because its code lives in the library being unloaded.
    ~Adk()
    {
        if (lib) {
            Close();
            dlclose(lib);
        }
    }
    // With no copies, only one owner calls Close and dlclose.
    Adk(const Adk&) = delete;
    Adk& operator=(const Adk&) = delete;
};

// A Qt SQL connection to a company database, as the application opens one.
class Sql {
public:
    // A UUID gives each object its own connection name, so several Sql objects can be open at once
    // in Qt's registry.
    explicit Sql(const QString& file) : name_(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(file);
        // EXPECT rather than ASSERT because a constructor cannot return from the test; the failure
        // is reported and the test goes on.
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~Sql()
    {
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_); }

    // The first column of every row; fails the test on an SQL error.
    QVariantList column(const QString& sql, const QVariantList& binds = {}) const
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
        // Bind values are added in order, filling positional or named placeholders by position.
        for (const QVariant& b : binds)
            q.addBindValue(b);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
        QVariantList out;
        while (q.next())
            out << q.value(0);
        return out;
    }
    QVariant value(const QString& sql, const QVariantList& binds = {}) const
    {
        const QVariantList c = column(sql, binds);
        // Gives an invalid QVariant when there are no rows, which callers can test with isValid.
        return c.isEmpty() ? QVariant() : c.front();
    }
    bool exec(const QString& sql, const QVariantList& binds = {}) const
    {
        QSqlQuery q(db());
        // A failed prepare surfaces as a failed exec below.
        q.prepare(sql);
        for (const QVariant& b : binds)
            q.addBindValue(b);
        const bool ok = q.exec();
        EXPECT_TRUE(ok) << q.lastError().text().toStdString();
        return ok;
    }

private:
    QString name_;
};

inline QByteArray ansi(const QString& s)
{
    // Converts to the 8-bit encoding the library's string calls take and give.
    return platform::StringToAnsi(s);
}

// A demo installation (fixed day, few rows) with its library loaded and the company open.
class StandinTest : public ::testing::Test {
protected:
    // The demo's fixed day, as a yyyymmdd number.
    static constexpr int32_t kToday = 20240315;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        adkstandin::DemoOptions o;
        o.target = QFile::encodeName(dir.filePath("demo")).toStdString();
        // AGX_ADK_DLL is the built library, which the demo puts into its installation.
        o.library = AGX_ADK_DLL;
        // 40 invoices and 12 customers; SqlTest's minimums of 40 and 12 rows rest on these counts.
        o.invoices = 40;
        o.customers = 12;
        o.today = kToday;
        demo = adkstandin::BuildDemoInstallation(o);
        adk = std::make_unique<Adk>(path(demo.installation) + "/Adk.dll");
        ASSERT_NE(adk->lib, nullptr) << dlerror();
        // A failing ASSERT in SetUp stops the test before its body runs.
        ASSERT_EQ(open(), 0);
    }

    static QString path(const std::string& s) { return QFile::decodeName(s.c_str()); }
    QString companyDb() const { return path(demo.company) + "/company.db"; }

    int32_t open()
    {
        AdkErrorRec e{};
        // Both paths are converted to the library's encoding; only the result code is returned.
        adk->Open(&e, ansi(path(demo.commonFiles)).constData(), ansi(path(demo.company)).constData());
        return e.lRc;
    }

    // The result code of an operation on a data handle.
    int32_t rc(PFN_AdkDataOp op, AdkPtr d)
    {
        AdkErrorRec e{};
        op(&e, d);
        return e.lRc;
    }
    int32_t rc(PFN_AdkDataOpEx op, AdkPtr d, int32_t rows)
    {
        AdkErrorRec e{};
        op(&e, d, rows);
        return e.lRc;
    }

    QString str(AdkPtr d, int32_t field, int32_t* code = nullptr)
    {
        // Starting with "#" shows a call that wrote nothing as "#" rather than an empty string.
        // The 200-byte limit leaves room for the terminator in 201.
        char buf[201] = "#";
        char* p = buf;
        AdkErrorRec e{};
        adk->GetStr(&e, d, field, &p, 200);
        // With a code pointer, the caller judges the failure; without one, any nonzero code fails
        // the test.
        if (code)
            *code = e.lRc;
        else
            EXPECT_EQ(e.lRc, 0) << "GetStr field " << field;
        return platform::AnsiToString(buf, qsizetype(strlen(buf)));
    }
    double num(AdkPtr d, int32_t field)
    {
        // -1 is returned if the call writes nothing.
        double v = -1;
        AdkErrorRec e{};
        adk->GetDouble(&e, d, field, &v);
        EXPECT_EQ(e.lRc, 0) << "GetDouble field " << field;
        return v;
    }
    bool flag(AdkPtr d, int32_t field)
    {
        int32_t v = -1;
        AdkErrorRec e{};
        adk->GetBool(&e, d, field, &v);
        EXPECT_EQ(e.lRc, 0) << "GetBool field " << field;
        // Any value other than 1 counts as false.
        return v == 1;
    }
    int32_t date(AdkPtr d, int32_t field)
    {
        int32_t v = -1;
        AdkErrorRec e{};
        adk->GetDate(&e, d, field, &v);
        EXPECT_EQ(e.lRc, 0) << "GetDate field " << field;
        return v;
    }
    int32_t setStr(AdkPtr d, int32_t field, const QString& v)
    {
        AdkErrorRec e{};
        adk->SetStr(&e, d, field, ansi(v).constData());
        return e.lRc;
    }
    int32_t setNum(AdkPtr d, int32_t field, double v)
    {
        AdkErrorRec e{};
        adk->SetDouble(&e, d, field, v);
        return e.lRc;
    }
    int32_t filter(AdkPtr d, int32_t field, const QString& text)
    {
        AdkErrorRec e{};
        adk->SetFilter(&e, d, field, ansi(text).constData(), 0);
        return e.lRc;
    }
    int32_t sortOrder(AdkPtr d, int32_t n)
    {
        AdkErrorRec e{};
        adk->SetSortOrder(&e, d, n);
        return e.lRc;
    }
    // Positions on the row whose key (under the current sort order) is `key`.
    int32_t findKey(AdkPtr d, int32_t keyField, const QString& key, int32_t rows = 0)
    {
        AdkErrorRec e{};
        // Clearing the handle first means only the key field is set when FindEx runs. rows is
        // passed as FindEx's third argument.
        adk->ResetStruct(&e, d);
        EXPECT_EQ(setStr(d, keyField, key), 0);
        return rc(adk->FindEx, d, rows);
    }
    QString errorText(const AdkErrorRec& r, int32_t kind)
    {
        char buf[101] = "#";
        char* p = buf;
        // GetErrorText takes a non-const record, so a copy keeps the caller's record unchanged.
        AdkErrorRec copy = r;
        adk->GetErrorText(&copy, kind, &p, 100);
        return platform::AnsiToString(buf, qsizetype(strlen(buf)));
    }
    AdkPtr data(int32_t table)
    {
        // A failed creation is reported but still returned as null.
        AdkPtr d = adk->CreateData(table);
        EXPECT_NE(d, nullptr) << "table " << table;
        return d;
    }

    // Members are destroyed in reverse order, so the library is closed and unloaded before the
    // folder it came from is removed.
    QTemporaryDir dir;
    adkstandin::DemoInstallation demo;
    std::unique_ptr<Adk> adk;
};

} // namespace standintest
