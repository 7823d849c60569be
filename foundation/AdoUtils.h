#pragma once
// Connection strings for the accounting program's data, and the database provider.
//
// The strings keep the texts users see and edit (the FoxPro provider over a company
// folder, SQL Server); SqlParamsFromConnStr turns one into what Qt SQL opens: the
// company's SQLite database file "company.db" in the folder the string names, opened
// read-only (the system only selects through SQL; changes go through the accounting
// program's API). "The provider is registered" means Qt's SQLite driver is present.
#include <QString>

namespace foundation {

// The database file of a company (and of the common-files folder) in its folder.
extern const QString kCompanyDatabaseFile;   // "company.db"

// The four templates, as users know them.
extern const QString kConnStrSqlServerIntegrated;
extern const QString kConnStrSqlServerLogin;
extern const QString kConnStrVfpOleDb;
extern const QString kConnStrVfpOdbc;

// The provider's installer, looked for beside the program: a shell script run with
// "/passive" in place of the Windows installer package "VFPOLEDBSetup.msi".
extern const QString kVfpOleDbInstaller;   // "VFPOLEDBSetup.sh"

// Replaces the value of the first "key=" found in the string, letters A-Z compared
// without case and the key found as a substring ("Source" finds "Data Source=").
// The value runs to the next ";" or the end. An absent key leaves the string as it is.
QString SetConnStrValue(const QString& connStr, const QString& key, const QString& value);

// From the given string, or when it is empty from the integrated-security or the
// login template: server, database and (without integrated security) user and password.
QString BuildSqlServerConnStr(const QString& connStr, const QString& server, const QString& database,
                              const QString& userId, const QString& password, bool integratedSecurity);

// kind 0: FoxPro provider, "Data Source" := source; 1: FoxPro over ODBC, "SourceDB" :=
// source; 2: SQL Server with integrated security, server and database from "Ftg.ini"
// section "DataSource" ("DBInstance", "DBName") in the folder source. An empty string
// starts from the kind's template. Other kinds return the string as given.
QString BuildAdminConnStr(const QString& connStr, const QString& source, int kind);

bool IsVfpOleDbRegistered();

// Runs kVfpOleDbInstaller from `folder` (the program's folder when empty) and waits for
// it with the event loop running; does nothing when the file is not there. The
// installer's exit code is not looked at.
enum class TInstallerRun { Ran, Missing, NotStarted };
TInstallerRun InstallVfpOleDbDriver(const QString& folder);

// Whether the folder could be made the current directory (it is a directory the
// process may enter). The current directory is never touched.
bool IsDirAccessible(const QString& folder);

// What Qt SQL opens for a connection string. A FoxPro string (either provider) gives
// the SQLite driver on kCompanyDatabaseFile in its folder, read-only with a busy
// timeout, so that a wrong folder can never create an empty database. Other strings
// (SQL Server) have no database here: driverName stays empty and error says why.
struct SqlConnectionParams {
    QString driverName;
    QString databaseName;
    QString connectOptions;
    bool readOnly = true;
    QString error;
    bool isValid() const { return !driverName.isEmpty(); }
};
SqlConnectionParams SqlParamsFromConnStr(const QString& connStr);

} // namespace foundation
