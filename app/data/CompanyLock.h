#pragma once
// One process at a time works on a company's marks and files. Every process that pairs
// a file with marks in the accounting company holds a TCompanyLock from before it
// connects until it has disconnected:
//
//   const TCompanyLock lock(companyFolder);   // raises ECompanyLocked: another run has it
//   ... connect, select, write the file, mark, disconnect ...
//
// The lock is an flock on "AutoGiro.lock" in the company folder, so the kernel releases
// it when its process ends, however it ends: a killed run never leaves a company locked.
// Two locks of one company conflict also within one process.
#include "platform/SysUtils.h"

#include <QString>

namespace app {

// Another run holds the company.
class ECompanyLocked : public platform::Exception {
public:
    using Exception::Exception;
};

class TCompanyLock {
public:
    // Takes the lock of the company in Folder at once or raises ECompanyLocked; raises
    // platform::Exception when the lock file cannot be opened.
    explicit TCompanyLock(const QString& Folder);
    ~TCompanyLock();
    TCompanyLock(const TCompanyLock&) = delete;
    TCompanyLock& operator=(const TCompanyLock&) = delete;

    // "AutoGiro.lock" in Folder.
    static QString LockFileName(const QString& Folder);
    // The mark of the side copies saved while the company in Folder is locked.
    static QString SideCopyTag(const QString& Folder);

private:
    int FHandle = -1;
    QString FTagBefore;
};

} // namespace app
