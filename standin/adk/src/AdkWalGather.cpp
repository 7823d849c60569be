#include "standin/adk/src/AdkWalGather.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace adkstandin {

namespace {

// A log frame's header; its bytes 4-7 (big-endian) are nonzero only in a commit's last frame.
constexpr int kFrameHeader = 24;
// A transaction too large for memory is written as it grows.
constexpr std::size_t kMaxGathered = std::size_t(1) << 20;

// The log's write lock is the first of the locks in the shared memory.
constexpr int kWriteLock = 0;

sqlite3_vfs* base = nullptr; // the default VFS, which does all the work

struct GatherFile {
    sqlite3_file file;            // must stay first: SQLite sees this
    sqlite3_file* real = nullptr; // the default VFS's file, in the memory after this one
    bool log = false;             // the write-ahead log: its writes are gathered
    // A database file: the name SQLite opened it by (its log's name leads back to it) and
    // the connection's log while that is open. A log: the connection's database file, on
    // whose shared memory the log's write lock is taken, and whether it is held.
    const char* name = nullptr;
    GatherFile* wal = nullptr;
    GatherFile* db = nullptr;
    bool writer = false;
    bool commitFrame = false;     // the header gathered last closes a commit
    sqlite3_int64 end = 0;        // where this connection's frames end (a restart begins again)
    std::string gathered;
    sqlite3_int64 gatheredAt = 0;
};

constexpr std::size_t realOffset = (sizeof(GatherFile) + 15) & ~std::size_t(15);

// The database files open through this VFS, for their logs to find (connections on
// several threads open and close files).
std::mutex openLock;
std::vector<GatherFile*> openDatabases;

GatherFile* self(sqlite3_file* f) { return reinterpret_cast<GatherFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return self(f)->real; }
const sqlite3_io_methods& io(sqlite3_file* f) { return *real(f)->pMethods; }

// Writes what is gathered. On failure it is dropped: SQLite has the error and the
// transaction the bytes belonged to does not count.
int flush(sqlite3_file* f)
{
    GatherFile* g = self(f);
    if (g->gathered.empty())
        return SQLITE_OK;
    const int rc = io(f).xWrite(g->real, g->gathered.data(), int(g->gathered.size()), g->gatheredAt);
    g->gathered.clear();
    g->commitFrame = false;
    return rc;
}

// What is gathered once the write lock is gone belongs to no commit (a commit's frames
// were written as its last one completed): a transaction that spilled pages into the log
// and rolled back. The next writer, this connection or another, puts its frames at the
// same offsets, so those bytes must never reach the file.
void drop(GatherFile* g)
{
    if (!g->gathered.empty()) {
        g->end = g->gatheredAt;
        g->gathered.clear();
    }
    g->commitFrame = false;
}

int xClose(sqlite3_file* f)
{
    GatherFile* g = self(f);
    {
        std::lock_guard<std::mutex> lock(openLock);
        if (g->db)
            g->db->wal = nullptr;
        if (g->wal) {
            drop(g->wal);
            g->wal->db = nullptr;
            g->wal->writer = false;
        }
        if (g->name)
            openDatabases.erase(std::remove(openDatabases.begin(), openDatabases.end(), g), openDatabases.end());
    }
    drop(g);
    const int rc = io(f).xClose(real(f));
    g->~GatherFile();
    return rc;
}

int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return io(f).xRead(real(f), buf, amount, offset);
}

int xWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    GatherFile* g = self(f);
    // Gathered only under the write lock, which ends every transaction's writes, committed
    // or not. A connection in exclusive locking mode takes no lock: its log is written as is.
    if (!g->writer)
        return io(f).xWrite(g->real, buf, amount, offset);
    const auto* bytes = static_cast<const unsigned char*>(buf);
    // The log's own header (a new or restarted log), or a frame rewritten in place:
    // written at once, after what is gathered.
    if (offset == 0 || offset < g->end) {
        if (const int rc = flush(f); rc != SQLITE_OK)
            return rc;
        const int rc = io(f).xWrite(g->real, buf, amount, offset);
        if (rc == SQLITE_OK && (offset == 0 || offset + amount > g->end))
            g->end = offset + amount;
        return rc;
    }
    if (!g->gathered.empty() && offset != g->gatheredAt + sqlite3_int64(g->gathered.size()))
        if (const int rc = flush(f); rc != SQLITE_OK)
            return rc;
    if (g->gathered.empty())
        g->gatheredAt = offset;
    const bool closesCommit = g->commitFrame;
    g->commitFrame = amount == kFrameHeader && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    try {
        g->gathered.append(reinterpret_cast<const char*>(bytes), std::size_t(amount));
    } catch (const std::bad_alloc&) {
        g->gathered.clear();
        g->commitFrame = false;
        return SQLITE_IOERR_NOMEM;
    }
    g->end = offset + amount;
    // The page after a commit's header is the last piece of the commit.
    if (closesCommit || g->gathered.size() >= kMaxGathered)
        return flush(f);
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    if (size < self(f)->end)
        self(f)->end = size;
    return io(f).xTruncate(real(f), size);
}

int xSync(sqlite3_file* f, int flags)
{
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return io(f).xSync(real(f), flags);
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return io(f).xFileSize(real(f), size);
}

int xLock(sqlite3_file* f, int lock) { return io(f).xLock(real(f), lock); }
int xUnlock(sqlite3_file* f, int lock) { return io(f).xUnlock(real(f), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return io(f).xCheckReservedLock(real(f), out); }

int xFileControl(sqlite3_file* f, int op, void* arg)
{
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return io(f).xFileControl(real(f), op, arg);
}

int xSectorSize(sqlite3_file* f) { return io(f).xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return io(f).xDeviceCharacteristics(real(f)); }

// The shared memory is the database file's. Its first lock is the log's write lock:
// the log gathers while its connection holds it, and drops what is left when it goes.
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return io(f).xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    GatherFile* wal = offset == kWriteLock ? self(f)->wal : nullptr;
    if (wal && (flags & SQLITE_SHM_UNLOCK)) {
        drop(wal);
        wal->writer = false;
    }
    const int rc = io(f).xShmLock(real(f), offset, n, flags);
    if (wal && rc == SQLITE_OK && flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE))
        wal->writer = true;
    return rc;
}
void xShmBarrier(sqlite3_file* f)
{
    io(f).xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return io(f).xShmUnmap(real(f), deleteFlag);
}

int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return io(f).xFetch(real(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) { return io(f).xUnfetch(real(f), offset, page); }

// One table per version of the default VFS's files: SQLite looks at the version to know
// which calls a file has.
sqlite3_io_methods methods[4];

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* g = new (f) GatherFile;
    g->file.pMethods = nullptr;
    g->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + realOffset);
    g->real->pMethods = nullptr;
    g->log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = base->xOpen(base, name, g->real, flags, outFlags);
    if (rc != SQLITE_OK || !g->real->pMethods) {
        if (g->real->pMethods)
            g->real->pMethods->xClose(g->real);
        g->~GatherFile();
        f->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    const int version = g->real->pMethods->iVersion;
    g->file.pMethods = &methods[version < 1 ? 1 : version > 3 ? 3 : version];
    // A log SQLite opens is named after its database file, whose name leads back to the
    // very name that file was opened by: the connection's own, among several on one file.
    // A log whose database file is not found is never gathered.
    std::lock_guard<std::mutex> lock(openLock);
    if ((flags & SQLITE_OPEN_MAIN_DB) && name) {
        try {
            openDatabases.push_back(g);
            g->name = name;
        } catch (const std::bad_alloc&) {
        }
    } else if (g->log && name) {
        const char* database = sqlite3_filename_database(name);
        const auto it = std::find_if(openDatabases.begin(), openDatabases.end(),
                                     [&](const GatherFile* d) { return d->name == database && !d->wal; });
        if (it != openDatabases.end()) {
            g->db = *it;
            (*it)->wal = g;
        }
    }
    return SQLITE_OK;
}

// Everything but opening a file is the default VFS's, called as itself.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return base->xDelete(base, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return base->xAccess(base, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return base->xFullPathname(base, name, n, out); }
void* xDlOpen(sqlite3_vfs*, const char* name) { return base->xDlOpen(base, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { base->xDlError(base, n, out); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return base->xDlSym(base, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { base->xDlClose(base, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return base->xRandomness(base, n, out); }
int xSleep(sqlite3_vfs*, int us) { return base->xSleep(base, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return base->xCurrentTime(base, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return base->xGetLastError ? base->xGetLastError(base, n, out) : 0; }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return base->xCurrentTimeInt64(base, out); }
int xSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr p) { return base->xSetSystemCall(base, name, p); }
sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* name) { return base->xGetSystemCall(base, name); }
const char* xNextSystemCall(sqlite3_vfs*, const char* name) { return base->xNextSystemCall(base, name); }

sqlite3_vfs vfs{};

const char* registerVfs()
{
    if (sqlite3_initialize() != SQLITE_OK)
        return nullptr;
    base = sqlite3_vfs_find(nullptr);
    // The calls used beyond version 1 must be there.
    if (!base || base->iVersion < 3)
        return nullptr;
    for (int v = 1; v <= 3; ++v) {
        sqlite3_io_methods& m = methods[v];
        m.iVersion = v;
        m.xClose = xClose;
        m.xRead = xRead;
        m.xWrite = xWrite;
        m.xTruncate = xTruncate;
        m.xSync = xSync;
        m.xFileSize = xFileSize;
        m.xLock = xLock;
        m.xUnlock = xUnlock;
        m.xCheckReservedLock = xCheckReservedLock;
        m.xFileControl = xFileControl;
        m.xSectorSize = xSectorSize;
        m.xDeviceCharacteristics = xDeviceCharacteristics;
        if (v >= 2) {
            m.xShmMap = xShmMap;
            m.xShmLock = xShmLock;
            m.xShmBarrier = xShmBarrier;
            m.xShmUnmap = xShmUnmap;
        }
        if (v >= 3) {
            m.xFetch = xFetch;
            m.xUnfetch = xUnfetch;
        }
    }
    vfs.iVersion = 3;
    vfs.szOsFile = int(realOffset) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    // Each loaded copy of the library registers its own, under its own name.
    static char name[48];
    std::snprintf(name, sizeof name, "adk-wal-gather-%p", static_cast<void*>(&vfs));
    vfs.zName = name;
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = xDlOpen;
    vfs.xDlError = xDlError;
    vfs.xDlSym = xDlSym;
    vfs.xDlClose = xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    vfs.xSetSystemCall = xSetSystemCall;
    vfs.xGetSystemCall = xGetSystemCall;
    vfs.xNextSystemCall = xNextSystemCall;
    // Not the default: the application's own connection stays on SQLite's VFS.
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK)
        return nullptr;
    return vfs.zName;
}

} // namespace

const char* WalGatheringVfs()
{
    // SQLite outlives this library, which may be unloaded and loaded again: its VFS goes
    // with it, or SQLite would walk into memory no longer there.
    static const struct Registration {
        const char* name = registerVfs();
        ~Registration()
        {
            if (name)
                sqlite3_vfs_unregister(&vfs);
        }
    } registration;
    return registration.name;
}

} // namespace adkstandin
