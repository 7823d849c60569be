#pragma once
// SQLite writes each frame of its write-ahead log as two pieces, the frame's header and
// then its page: a call that changes a dozen pages made two dozen system calls. Files
// opened through this VFS gather the log's pieces and write them in one call when the
// commit's last frame is complete. That write still comes before SQLite makes the commit
// visible to any other connection, and its failure is the failure of that frame's own
// write, so a commit that did not reach the file is never reported as made. Anything
// else done to the log (a read, a sync, its size) first writes what is gathered.
// Pieces are gathered only while the connection holds the log's write lock. What is left
// when the lock goes belongs to no commit (pages a transaction spilled and then rolled
// back) and is dropped: the next writer, on this VFS or SQLite's own, puts its frames at
// the same offsets, and those bytes must never be written over them.
// Every other file, and everything else, is SQLite's own default VFS.

namespace adkstandin {

// The VFS's name for sqlite3_open_v2, registered on first use; nullptr (the default
// VFS) when it cannot be registered.
const char* WalGatheringVfs();

} // namespace adkstandin
