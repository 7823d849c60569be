#include "standin/adk/src/AdkCheckpointer.h"

#include <algorithm>

namespace adkstandin {

Checkpointer::Checkpointer(sqlite3* db, const std::string& path) : db_(db)
{
    long long page = 4096;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        page = std::max<long long>(512, sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    // A frame is the page and its 24-byte header.
    background_ = int(kBackground / (page + 24));
    foreground_ = int(kForeground / (page + 24));
    // Copying back never waits for a lock: a writer or reader in the way is passed by and
    // the frames are copied the next time.
    // The connection is in WAL mode once it has read: a checkpoint alone would not read.
    if (sqlite3_open_v2(path.c_str(), &own_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
        || sqlite3_exec(own_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(own_);
        own_ = nullptr;
    }
    // Replaces SQLite's own automatic checkpoint (the same hook).
    sqlite3_wal_hook(db_, &Checkpointer::onCommit, this);
    if (own_)
        thread_ = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer()
{
    sqlite3_wal_hook(db_, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    sqlite3_close_v2(own_);
}

int Checkpointer::onCommit(void* self, sqlite3* db, const char* schema, int frames)
{
    auto* c = static_cast<Checkpointer*>(self);
    if (frames < c->askedAt_)
        c->askedAt_ = 0; // the log has started over
    if (frames >= c->foreground_) {
        // The thread's copy holds the checkpoint lock and makes this one give way. Its
        // flush to a busy disk may take seconds, in which the calls went on writing past
        // the bound: at the bound the call waits for that copy, then copies the rest.
        if (sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_BUSY
            && c->own_) {
            {
                std::unique_lock<std::mutex> lock(c->mutex_);
                c->copied_.wait(lock, [c] { return !c->copying_; });
            }
            // Still busy: another connection copies, and the next commit tries again.
            sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    } else if (c->own_ && frames >= c->askedAt_ + c->background_) {
        // Once per further kBackground of log: a copy per commit would force the disk
        // with every one.
        c->askedAt_ = frames;
        {
            std::lock_guard<std::mutex> lock(c->mutex_);
            c->wanted_ = true;
        }
        c->wake_.notify_one();
    }
    return SQLITE_OK;
}

void Checkpointer::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return wanted_ || stop_; });
        if (stop_)
            return;
        wanted_ = false;
        copying_ = true;
        lock.unlock();
        sqlite3_wal_checkpoint_v2(own_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        copying_ = false;
        copied_.notify_all();
    }
}

} // namespace adkstandin
