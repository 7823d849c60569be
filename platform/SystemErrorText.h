#pragma once
// The system errors a user can act on, in the program's language (UTF-8). Plain C++, so
// that the accounting program's stand-in, which has no Qt, words them the same way.
#include <cerrno>

namespace platform {

// The Swedish text of errno `code`, or nullptr where the system's own wording must do.
inline const char* SwedishSystemErrorText(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT: return "Disken är full.";
    case EFBIG: return "Filen blir större än vad som tillåts.";
    case EACCES:
    case EPERM: return "Åtkomst nekad.";
    case EROFS: return "Disken är skrivskyddad.";
    case ENOENT: return "Mappen finns inte.";
    case ENOTDIR: return "En del av sökvägen är ingen mapp.";
    case EISDIR: return "Det finns en mapp med det namnet.";
    case ENAMETOOLONG: return "Namnet är för långt.";
    case EIO: return "Disken kunde inte läsas eller skrivas (I/O-fel).";
    case EMFILE:
    case ENFILE: return "För många öppna filer.";
    default: return nullptr;
    }
}

} // namespace platform
