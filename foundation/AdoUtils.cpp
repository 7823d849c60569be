/*
 * Fills OLE DB-style connection string templates by replacing the values of named keys, and turns
 * a FoxPro string into the read-only SQLite file that Qt SQL opens. findValue locates a key
 * case-insensitively in the ASCII letters; SetConnStrValue edits the value and connStrValue reads
 * it. The builders start from the templates above and chain SetConnStrValue calls. The file also
 * runs the provider's installer script and checks whether a folder may be entered.
 */
#include "foundation/AdoUtils.h"

#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

const QString kCompanyDatabaseFile = QStringLiteral("company.db");

const QString kConnStrSqlServerIntegrated = QStringLiteral(
    "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=;Data Source=");
const QString kConnStrSqlServerLogin = QStringLiteral(
    "Provider=SQLOLEDB.1;Password=;Persist Security Info=False;User ID=;Initial Catalog=;Data Source=");
const QString kConnStrVfpOleDb = QStringLiteral(
    "Provider=VFPOLEDB.1;Data Source=;Password=\"\";Collating Sequence=SWEFIN;VARCHARMAPPING=True");
const QString kConnStrVfpOdbc = QStringLiteral(
    "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Visual FoxPro Tables;UID=;"
    "SourceDB=;SourceType=DBF;Exclusive=No;BackgroundFetch=Yes;Collate=SWEFIN;Null=Yes;Deleted=Yes;"
    "VARCHARMAPPING=True;\"");

const QString kVfpOleDbInstaller = QStringLiteral("VFPOLEDBSetup.sh");

namespace {

// Only A-Z are folded, as the connection strings are compared.
QString asciiLower(const QString& s)
{
    // The length never changes, so indices found in the lowered text are valid in the original.
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

// Where the value of "key=" starts and how long it is; -1 when the key is absent.
std::pair<qsizetype, qsizetype> findValue(const QString& connStr, const QString& key)
{
    // The key is matched as a substring, and the first match wins. "SourceDB=" is found inside the
    // quoted Extended Properties of the ODBC template, and "Source=" inside "Data Source=".
    const qsizetype at = asciiLower(connStr).indexOf(asciiLower(key) + QLatin1Char('='));
    if (at < 0)
        return {-1, 0};
    const qsizetype start = at + key.size() + 1;
    // The value ends at the next ';' even inside quotes, which lets the keys nested in Extended
    // Properties be set one by one.
    qsizetype end = connStr.indexOf(QLatin1Char(';'), start);
    if (end < 0)
        end = connStr.size();
    return {start, end - start};
}

QString connStrValue(const QString& connStr, const QString& key)
{
    const auto [start, len] = findValue(connStr, key);
    // An absent key gives a null string; "key=;" gives an empty one.
    return start < 0 ? QString() : connStr.mid(start, len);
}

} // namespace

QString SetConnStrValue(const QString& connStr, const QString& key, const QString& value)
{
    const auto [start, len] = findValue(connStr, key);
    // No key is ever added; only existing ones are set.
    if (start < 0)
        return connStr;
    QString out = connStr;
    out.replace(start, len, value);
    return out;
}

QString BuildSqlServerConnStr(const QString& connStr, const QString& server, const QString& database,
                              const QString& userId, const QString& password, bool integratedSecurity)
{
    QString s = connStr;
    if (s.isEmpty())
        s = integratedSecurity ? kConnStrSqlServerIntegrated : kConnStrSqlServerLogin;
    // "Source" matches "Data Source=", the server.
    s = SetConnStrValue(s, QStringLiteral("Source"), server);
    s = SetConnStrValue(s, QStringLiteral("Initial Catalog"), database);
    // The integrated template has no User ID or Password keys, so nothing would be set there
    // anyway.
    if (!integratedSecurity) {
        s = SetConnStrValue(s, QStringLiteral("User ID"), userId);
        s = SetConnStrValue(s, QStringLiteral("Password"), password);
    }
    return s;
}

QString BuildAdminConnStr(const QString& connStr, const QString& source, int kind)
{
    QString s = connStr;
    if (s.isEmpty()) {
        // An empty string with an unknown kind stays empty.
        switch (kind) {
        case 0: s = kConnStrVfpOleDb; break;
        case 1: s = kConnStrVfpOdbc; break;
        case 2: s = kConnStrSqlServerIntegrated; break;
        default: break;
        }
    }
    switch (kind) {
    case 0:
        return SetConnStrValue(s, QStringLiteral("Data Source"), source);
    case 1:
        return SetConnStrValue(s, QStringLiteral("SourceDB"), source);
    case 2: {
        // A missing Ftg.ini or key writes empty server and database values.
        const platform::IniFile ftg(platform::IncludeTrailingPathDelimiter(source) + QStringLiteral("Ftg.ini"));
        const QString server = ftg.ReadString(QStringLiteral("DataSource"), QStringLiteral("DBInstance"), QString());
        const QString database = ftg.ReadString(QStringLiteral("DataSource"), QStringLiteral("DBName"), QString());
        return BuildSqlServerConnStr(s, server, database, QString(), QString(), true);
    }
    default:
        return s;
    }
}

bool IsVfpOleDbRegistered()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

TInstallerRun InstallVfpOleDbDriver(const QString& folder)
{
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QString installer = platform::FindFileNoCase(dir, kVfpOleDbInstaller);
    if (!QFileInfo(installer).isFile())
        return TInstallerRun::Missing;
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    // The loop ends when the process finishes, or when it fails to start; other errors keep it
    // running until finished.
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    proc.start(QStringLiteral("/bin/sh"), {installer, QStringLiteral("/passive")});
    // A start that fails at once leaves the process NotRunning.
    if (proc.state() == QProcess::NotRunning)
        return TInstallerRun::NotStarted;
    // Without an application object, waitForFinished blocks with no timeout.
    if (QCoreApplication::instance())
        loop.exec();   // windows stay responsive while the installer runs
    else
        proc.waitForFinished(-1);
    // Ran is reported whatever exit code the script returned.
    return TInstallerRun::Ran;
}

bool IsDirAccessible(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // stat follows symbolic links. X_OK on a directory is search permission, checked with the
    // effective IDs because of AT_EACCESS.
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && ::faccessat(AT_FDCWD, path.constData(), X_OK, AT_EACCESS) == 0;
}

SqlConnectionParams SqlParamsFromConnStr(const QString& connStr)
{
    SqlConnectionParams p;
    // Prefixes are compared lowercased, so "VFPOLEDB.1" matches "vfpoledb".
    const QString provider = asciiLower(connStrValue(connStr, QStringLiteral("Provider")));
    QString folder;
    if (provider.startsWith(QLatin1String("vfpoledb")))
        folder = connStrValue(connStr, QStringLiteral("Data Source"));
    else if (provider.startsWith(QLatin1String("msdasql")))
        folder = connStrValue(connStr, QStringLiteral("SourceDB"));
    else if (provider.startsWith(QLatin1String("sqloledb"))) {
        p.error = QStringLiteral("Företag i SQL Server kan inte öppnas i den här versionen av programmet.");
        return p;
    } else {
        p.error = QStringLiteral("Okänd databasanslutning: %1").arg(connStr);
        return p;
    }
    if (folder.isEmpty()) {
        p.error = QStringLiteral("Anslutningen anger ingen företagsmapp: %1").arg(connStr);
        return p;
    }
    p.driverName = QStringLiteral("QSQLITE");
    // For example, a Data Source of "/data/ftg1" opens "/data/ftg1/company.db".
    p.databaseName = QDir(folder).filePath(kCompanyDatabaseFile);
    // Opened read-only, waiting up to 5000 ms while the file is locked.
    p.connectOptions = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
    p.readOnly = true;
    return p;
}

} // namespace foundation
