#pragma once
// SQLite's errors told by their cause in the program's language (UTF-8): the same words
// for the accounting program's stand-in (no Qt) and the program's own SQL.
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <sqlite3.h>
#include <string>

namespace platform {

// The Swedish text of SQLite's result `code` (primary or extended). `systemError` is the
// errno behind it where known (0 otherwise); `english`, SQLite's own text, is kept only
// where no cause a user can act on is known.
inline std::string SwedishSqliteErrorText(int code, int systemError, const std::string& english)
{
    // A trigger's refusal is worded by whoever wrote the trigger.
    if (code == SQLITE_CONSTRAINT_TRIGGER)
        return english;
    const char* cause = systemError ? SwedishSystemErrorText(systemError) : nullptr;
    switch (code & 0xff) {
    case SQLITE_FULL: return "Disken är full.";
    case SQLITE_IOERR:
        return cause ? cause : "Databasfilen kunde inte läsas eller skrivas (I/O-fel " + std::to_string(code) + ").";
    case SQLITE_CANTOPEN:
        // The database file itself missing is no missing folder.
        if (systemError == ENOENT)
            return "Databasfilen finns inte.";
        return std::string("Databasfilen kan inte öppnas.") + (cause ? std::string(" ") + cause : "");
    case SQLITE_PERM:
    case SQLITE_AUTH: return "Åtkomst nekad.";
    case SQLITE_READONLY: return "Databasen är skrivskyddad.";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL: return "Databasen används av ett annat program.";
    case SQLITE_CORRUPT: return "Databasfilen är skadad.";
    case SQLITE_NOTADB: return "Filen är ingen databas.";
    case SQLITE_NOMEM: return "Minnet räcker inte.";
    case SQLITE_TOOBIG: return "Värdet är för stort.";
    case SQLITE_CONSTRAINT: return "Posten strider mot en regel i databasen.";
    // A statement the database cannot run: no user can act on it, the detail is for support.
    case SQLITE_ERROR: return "Frågan passar inte databasen (" + english + ").";
    default: return "Okänt databasfel " + std::to_string(code) + " (" + english + ").";
    }
}

} // namespace platform
