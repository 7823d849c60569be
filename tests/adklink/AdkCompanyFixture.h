#pragma once
// A demo installation of the accounting program's stand-in in a temporary folder, found
// the way the application finds it (the registry store, AGX_SPECIAL_FOLDERS_ROOT, the
// program's own folder), a Qt SQL view of its company to check what the API wrote, and
// the stand-in's fault-injection hook.
#include "standin/adk/src/AdkDemo.h"
#include "adklink/AdkLib.h"
#include "adklink/AdkVCL.h"
#include "foundation/AppStartup.h"
#include "platform/FileVersion.h"
#include "platform/FormatSettings.h"
#include "foundation/WinUtil.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>

namespace adktest {

inline QString fromStd(const std::string& s) { return QFile::decodeName(s.c_str()); }

// The message of whatever a call raises; "no exception" when it raises nothing.
inline QString raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const platform::Exception& e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

class AdkCompany : public ::testing::Test {
protected:
    static constexpr std::int32_t kToday = 20240315;

    void SetUp() override
    {
        platform::setFormatSettings(platform::FormatSettings::swedish());
        foundation::ClearEnvInfo();
        ASSERT_TRUE(m_dir.isValid());
        adkstandin::DemoOptions o;
        o.target = QFile::encodeName(m_dir.filePath(QStringLiteral("demo"))).toStdString();
        o.library = AGX_ADK_DLL;
        o.invoices = 30;
        o.customers = 12;
        o.today = kToday;
        demo = adkstandin::BuildDemoInstallation(o);
        qputenv("AGX_REGISTRY_DIR", QFile::encodeName(fromStd(demo.registryFolder)));
        qputenv("AGX_SPECIAL_FOLDERS_ROOT", QFile::encodeName(m_dir.filePath(QStringLiteral("special"))));
        // The program lies in a folder of its own, without an override file.
        QDir().mkpath(m_dir.filePath(QStringLiteral("app")));
        foundation::SetCommandLine({m_dir.filePath(QStringLiteral("app/autogiro"))});
    }

    void TearDown() override
    {
        db.reset();
        if (adk::AdkDllLoaded())
            adk::UnloadAdkDll();
        if (m_sql) {
            QSqlDatabase::database(*m_sql).close();
            QSqlDatabase::removeDatabase(*m_sql);
        }
        qunsetenv("AGX_REGISTRY_DIR");
        qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
        foundation::SetCommandLine({});
        foundation::ClearEnvInfo();
        platform::setFormatSettings(platform::FormatSettings::swedish());
    }

    QString installation() const { return fromStd(demo.installation); }
    QString commonFiles() const { return fromStd(demo.commonFiles); }
    QString company() const { return fromStd(demo.company); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A database on the demo company, not yet connected.
    adk::TAdkDatabase& database()
    {
        if (!db) {
            db = std::make_unique<adk::TAdkDatabase>(&owner);
            db->SetName(QStringLiteral("AdkDatabase1"));
            db->SetCompanyPath(company());
        }
        return *db;
    }
    adk::TAdkDatabase& connected()
    {
        database().SetConnected(true);
        EXPECT_TRUE(db->Connected());
        return *db;
    }

    // A data set of the owner (so bound to the database), named, on a table.
    std::unique_ptr<adk::TAdkDataSet> dataSet(adk::TAdkTable table, const QString& name = QStringLiteral("AdkTable1"))
    {
        database();
        auto ds = std::make_unique<adk::TAdkDataSet>(&owner);
        ds->SetName(name);
        ds->SetAdkTable(table);
        return ds;
    }
    std::unique_ptr<adk::TAdkDataSet> opened(adk::TAdkTable table, const QString& name = QStringLiteral("AdkTable1"))
    {
        auto ds = dataSet(table, name);
        EXPECT_TRUE(ds->MakeOpen());
        return ds;
    }

    // The next call of `function` in the loaded library answers `code`.
    void inject(const char* function, std::int32_t code)
    {
        const QString file = m_library.isEmpty() ? installation() + QStringLiteral("/Adk.dll") : m_library;
        void* h = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(h, nullptr) << "not loaded: " << file.toStdString();
        auto hook = reinterpret_cast<PFN_AdkStandinInjectError>(dlsym(h, "AdkStandinInjectError"));
        ASSERT_NE(hook, nullptr);
        hook(function, code);
        dlclose(h);
    }
    // The library the binding loads when it is not the demo's own.
    void useLibraryIn(const QString& folder) { m_library = folder + QStringLiteral("/Adk.dll"); }

    // The demo's library copied to `folder` and stamped with `version`.
    QString libraryCopy(const QString& folder, const platform::FileVersion& version)
    {
        const QString dir = path(folder);
        QDir().mkpath(dir);
        EXPECT_TRUE(QFile::copy(installation() + QStringLiteral("/Adk.dll"), dir + QStringLiteral("/Adk.dll")));
        EXPECT_TRUE(platform::WriteFileVersion(dir + QStringLiteral("/Adk.dll"), version));
        return dir;
    }

    // The company's database as the application reads it over SQL.
    QSqlDatabase sql()
    {
        if (!m_sql) {
            m_sql = QUuid::createUuid().toString();
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), *m_sql);
            d.setDatabaseName(company() + QStringLiteral("/company.db"));
            EXPECT_TRUE(d.open()) << d.lastError().text().toStdString();
        }
        return QSqlDatabase::database(*m_sql);
    }
    QVariantList column(const QString& text, const QVariantList& binds = {})
    {
        QSqlQuery q(sql());
        EXPECT_TRUE(q.prepare(text)) << q.lastError().text().toStdString();
        for (const QVariant& b : binds)
            q.addBindValue(b);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " " << text.toStdString();
        QVariantList out;
        while (q.next())
            out << q.value(0);
        return out;
    }
    QVariant value(const QString& text, const QVariantList& binds = {})
    {
        const QVariantList c = column(text, binds);
        return c.isEmpty() ? QVariant() : c.front();
    }
    void exec(const QString& text, const QVariantList& binds = {})
    {
        QSqlQuery q(sql());
        q.prepare(text);
        for (const QVariant& b : binds)
            q.addBindValue(b);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    adkstandin::DemoInstallation demo;
    QObject owner;
    std::unique_ptr<adk::TAdkDatabase> db;

private:
    QTemporaryDir m_dir;
    std::optional<QString> m_sql;
    QString m_library;
};

} // namespace adktest
