#pragma once
// Copies the write-ahead log back into the database on a thread of its own, so that a
// call's commit does not wait for the copy and its two flushes to the disk. A commit still
// writes and keeps exactly what it did; only who copies it back, and when, changes.
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace adkstandin {

class Checkpointer {
public:
    // The log's growth after which the thread is asked to copy it back, and its size from
    // which the committing call copies it itself, after the thread's copy under way: the
    // log stays bounded (and it starts over) however busy the writer or the disk is, as the
    // thread's copy never catches up with a writer that keeps committing. In bytes,
    // whatever the database's page size. The thread copies often, so that little is left
    // when the committing call must copy.
    static constexpr long long kBackground = 1ll << 20;
    static constexpr long long kForeground = 40ll << 20;

    // Watches the commits of `db` (a database in WAL mode, at `path`). Without a
    // connection of its own the committing call copies back at kForeground, as before.
    Checkpointer(sqlite3* db, const std::string& path);
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    // Waits for a copy under way; the log is left for the closing checkpoint.
    ~Checkpointer();

private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int frames);
    void run();

    sqlite3* db_;
    sqlite3* own_ = nullptr;
    int background_ = 0; // kBackground and kForeground in frames of this database
    int foreground_ = 0;
    int askedAt_ = 0; // the log's frames when the thread was last asked (the writer's)
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stop_ = false;
    bool copying_ = false; // the thread holds the checkpoint lock, or is about to
    std::condition_variable copied_;
    std::thread thread_;
};

} // namespace adkstandin
