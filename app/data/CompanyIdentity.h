#pragma once
// A company is its folder, however the folder's path is written: a symbolic link, "..",
// a trailing slash or a bind mount reach the same company. Every record that says whose
// a file is (an unfinished file's company, a booking or notice journal) and every
// comparison of two company folders goes through here.
//
// A record names this machine and the folder itself (its device and inode, and its
// canonical path): companies on several machines sharing a files folder may have folders
// of the same local path, and are never taken for each other. A record written before
// companies were recorded this way is the folder's path as text; it is still recognised
// as the company that path reaches on this machine.
#include <QString>

namespace app {

// What a record written now carries for the company in aFolder; one line, no tabs.
QString CompanyRecord(const QString& aFolder);

// Whether aRecord (a record as CompanyRecord writes it, or a folder's path as written
// before) names the company in aFolder on this machine.
bool IsRecordOfCompany(const QString& aRecord, const QString& aFolder);

// Whether two folders, each as written, are one company.
inline bool SameCompanyFolder(const QString& aFolder, const QString& aOther)
{
    return IsRecordOfCompany(aOther, aFolder);
}

// The folder a record names, for messages; with the machine named when it is another.
QString CompanyRecordText(const QString& aRecord);

// The mark of the side copies saved by runs of the company in aFolder on this machine
// (platform/SaveFile.h): the same for every spelling of the folder.
QString CompanySideCopyTag(const QString& aFolder);

// This machine as records name it. The test switch AGX_MACHINE_ID stands for another
// machine sharing the files folder.
QString ThisMachine();

} // namespace app
