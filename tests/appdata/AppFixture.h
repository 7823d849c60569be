#pragma once
// The data module in a test: special folders, registry and program file inside a
// temporary folder, scripted dialogs, a fixed clock, the log kept as rows; either with
// no accounting program at all, or with a demo installation whose company the INI file
// names.
#include "tests/adklink/AdkCompanyFixture.h"

#include "foundation/AppStartup.h"
#include "platform/DateTime.h"
#include "platform/DialogService.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "foundation/WinUtil.h"
#include "app/data/dmMain.h"
#include "engine/BGCAdkBankGiro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <tuple>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace apptest {

inline QString u(const char* s) { return QString::fromUtf8(s); }

// The invoices a payment order's lines debit or credit, in order and each once: a split
// invoice whose payments do not divide evenly has two records.
inline QStringList invoicesOfPaymentOrder(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines) {
        const QString nr = QString::number(bgc::InvoiceNumberOfRecord(l));
        if (nr != QLatin1String("0") && (out.isEmpty() || out.constLast() != nr))
            out << nr;
    }
    return out;
}

using Booked = std::tuple<int, QString, qint64>;   // invoice, date yyyy-MM-dd, öre

// The approved debits and payouts of Bankgirot's payment report: what booking must put
// into the company (a payout as a negative payment).
inline std::multiset<Booked> approvedPayments(const QStringList& report)
{
    std::multiset<Booked> out;
    for (const QString& l : report)
        if ((l.startsWith(QLatin1String("82")) || l.startsWith(QLatin1String("32"))) && l.mid(79, 1) == QLatin1String("0")) {
            const QString d = l.mid(2, 8);
            const qint64 ore = l.mid(31, 12).toLongLong();
            out.insert({l.mid(53, 16).trimmed().toInt(), d.left(4) + '-' + d.mid(4, 2) + '-' + d.mid(6, 2),
                        l.startsWith(QLatin1String("32")) ? -ore : ore});
        }
    return out;
}

struct Logged {
    int icon;
    bool updateLast;
    QString text;
};

// 15 March 2024, 10:00: the day the demo company is built around.
inline platform::TDateTime testNow() { return platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(10, 0, 0, 0); }

// What every data module of a test shares; restored when it goes.
class AppEnvironment {
public:
    // The program lies in `programFolder` as "AutoGiro", so its INI file is "AutoGiro.ini".
    explicit AppEnvironment(const QString& programFolder)
    {
        platform::setFormatSettings(platform::FormatSettings::swedish());
        foundation::CompanyFolderName = QStringLiteral("Mirelkovand");
        foundation::ProductFolderName = QStringLiteral("AutoGiro");
        foundation::CurrentInstanceName.clear();
        QDir().mkpath(programFolder);
        foundation::SetCommandLine({programFolder + QStringLiteral("/AutoGiro")});
        platform::SetClock([] { return testNow(); });
        platform::setDialogService(dialogs);
    }
    ~AppEnvironment()
    {
        platform::setDialogService(nullptr);
        platform::SetClock({});
        foundation::CurrentInstanceName.clear();
        foundation::CompanyFolderName.clear();
        foundation::ProductFolderName.clear();
        foundation::SetCommandLine({});
        foundation::ClearEnvInfo();
    }
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    std::shared_ptr<platform::ScriptedDialogService> dialogs = std::make_shared<platform::ScriptedDialogService>();
};

// The parts of a test that hold a data module.
class DataHolder {
public:
    virtual ~DataHolder() = default;

    // A new data module (the previous one is freed first), its log hooked.
    app::TData& create()
    {
        data.reset();
        data = std::make_unique<app::TData>();
        hook();
        return *data;
    }
    app::TData& d()
    {
        if (!data)
            create();
        return *data;
    }
    void hook()
    {
        data->setOnLogMessage([this](QObject*, int icon, bool updateLast, const QString& msg) {
            log.push_back({icon, updateLast, msg});
        });
    }

    // The base work folder, with a trailing delimiter.
    static QString workFolder()
    {
        const QString saved = foundation::CurrentInstanceName;
        foundation::CurrentInstanceName.clear();
        const QString folder = foundation::GetWorkFolder(QStringLiteral("AutoGiro.ini"));
        foundation::CurrentInstanceName = saved;
        return folder;
    }
    static QString iniFile(const QString& instance = QString())
    {
        return workFolder() + (instance.isEmpty() ? QString() : instance + QLatin1Char('/'))
               + QStringLiteral("AutoGiro.ini");
    }
    static void writeIni(const QString& section, const QString& key, const QString& value,
                         const QString& instance = QString())
    {
        QDir().mkpath(QFileInfo(iniFile(instance)).path());
        // As the program saves it: its owner's alone (a file others can read is a case of its own).
        platform::IniFile(iniFile(instance), platform::IniFile::Mode::WriteThrough, platform::FileAccess::OwnerOnly)
            .WriteString(section, key, value);
    }
    static QString readIni(const QString& section, const QString& key, const QString& instance = QString())
    {
        return platform::IniFile(iniFile(instance)).ReadString(section, key, QStringLiteral("<none>"));
    }

    QStringList texts(int icon) const
    {
        QStringList out;
        for (const Logged& l : log)
            if (l.icon == icon)
                out << l.text;
        return out;
    }
    QStringList allTexts() const
    {
        QStringList out;
        for (const Logged& l : log)
            out << l.text;
        return out;
    }

    std::unique_ptr<app::TData> data;
    std::vector<Logged> log;
};

// No accounting program installed.
class SettingsTest : public ::testing::Test, public DataHolder {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        foundation::ClearEnvInfo();
        qputenv("AGX_SPECIAL_FOLDERS_ROOT", QFile::encodeName(path(QStringLiteral("special"))));
        qputenv("AGX_REGISTRY_DIR", QFile::encodeName(path(QStringLiteral("registry"))));
        env = std::make_unique<AppEnvironment>(path(QStringLiteral("app")));
    }
    void TearDown() override
    {
        data.reset();
        env.reset();
        qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
        qunsetenv("AGX_REGISTRY_DIR");
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::unique_ptr<AppEnvironment> env;

private:
    QTemporaryDir m_dir;
};

// A demo installation of the accounting program, named by the base INI file: its company,
// its API folder, a files folder, a bankgiro number, a private customer number and the
// payer number in the customer's "Anmärkning 2".
class DemoTest : public adktest::AdkCompany, public DataHolder {
protected:
    void SetUp() override
    {
        AdkCompany::SetUp();
        env = std::make_unique<AppEnvironment>(path(QStringLiteral("app")));
        writeIni(QStringLiteral("Folders"), QStringLiteral("Admin Foretag"), company());
        writeIni(QStringLiteral("Folders"), QStringLiteral("Adk"), installation());
        writeIni(QStringLiteral("Folders"), QStringLiteral("Filer"), filesRoot());
        writeIni(QStringLiteral("AutoGiro"), QStringLiteral("BankGironr"), QStringLiteral("5050-1055"));
        writeIni(QStringLiteral("AutoGiro"), QStringLiteral("Kundnr Privat"), QStringLiteral("123456"));
        writeIni(QStringLiteral("AutoGiro"), u("Betalarnrfält"), QStringLiteral("2"));
    }
    void TearDown() override
    {
        data.reset();
        env.reset();
        AdkCompany::TearDown();
    }

    // A column of the company's database as texts.
    QStringList strings(const QString& sql)
    {
        QStringList out;
        for (const QVariant& v : column(sql))
            out << v.toString();
        return out;
    }

    QString filesRoot() const { return path(QStringLiteral("files")) + QLatin1Char('/'); }
    QString toBgc() const { return filesRoot() + QStringLiteral("Till BGC/"); }
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    std::unique_ptr<AppEnvironment> env;
};

} // namespace apptest
