#pragma once
// Finding the accounting program's companies below a folder, without windows: the walk
// of the company search dialog, reading a company's "prm.dbf" (a dBase table) or
// "Ftg.ini", and the rule that splits a company folder into the folder that holds the
// companies and the company's own part (a plain folder, or a numbered bureau folder
// with a "bokf" folder below it).
//
//   TSPCSCompanyWalk walk;
//   walk.IncludeSubDirectories = true;
//   walk.AbortRequested = [&] { return cancelled; };
//   walk.WalkFolder(root);        // walk.Companies in walking order, walk.Problems
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace adk {

// Path texts: "\" and "/" both separate. The parent is the text up to and including the
// last separator (empty without one); the last component is the text after it.
QString CompanyParentPath(const QString& Path);
QString CompanyLastComponent(const QString& Path);

struct TCompanyPathSplit {
    QString Root;          // the folder holding the companies, with its trailing separator
    int BureauNumber = 0;  // 0: no bureau
};
// D:\Data\Ftg1 -> D:\Data\, 0; D:\Data\1234\bokf\Ftg1 and D:\Data\1234\bokf\admin\Ftg1
// -> D:\Data\, 1234; D:\Data\admin\Ftg1 -> D:\Data\admin\; D:\Data\Kunder\bokf\Ftg1 ->
// D:\Data\Kunder\bokf\.
TCompanyPathSplit SplitCompanyPath(const QString& Folder);

// One company as found. Texts are as stored (Windows-1252 decoded), not yet cut to the
// sizes of the dialog's fields.
struct TSPCSCompany {
    QString Program;                  // prm.dbf "prg"; empty for Ftg.ini
    QString Programtype;              // "prg_type", or [DataSource] DisplayVariant
    std::optional<double> Version;    // "version", or [DataSource] DisplayVersion
    std::optional<bool> Opened;       // "opened"; none for Ftg.ini
    QString Name;                     // "namn", or [DataSource] DisplayName
    QString Path;                     // SplitCompanyPath's root
    QString SubFolder;                // the folder's last component, or the bureau number
    int BureauID = 0;                 // 0: none
    QString FullPath;                 // the company folder, without a trailing separator
};

// The first record of a company's "prm.dbf", read-only. Raises platform::Exception
// naming the file when it cannot be opened or read, holds no record or lacks one of the
// fields "prg", "prg_type", "version", "opened" and "namn".
TSPCSCompany ReadPrmDbf(const QString& FileName);
// [DataSource] of a company's "Ftg.ini": DisplayVariant, DisplayVersion (a "." is the
// decimal point whatever the locale; a text that is no number leaves Version empty),
// DisplayName. Missing keys read as empty texts.
TSPCSCompany ReadFtgIni(const QString& FileName);

class TSPCSCompanyWalk {
public:
    // Without it only the root and its direct sub-folders are examined.
    bool IncludeSubDirectories = false;
    // Asked on entering each folder; true ends the walk at once, with what was found so far.
    std::function<bool()> AbortRequested;

    // Companies in walking order: a folder's entries sorted by name without regard to
    // case, a sub-folder walked before the company files that sort after it. A folder
    // holding both company files is one company, read from "Ftg.ini" (it sorts first)
    // unless that cannot be read.
    std::vector<TSPCSCompany> Companies;
    // A folder that could not be listed and a company file that could not be read are
    // skipped and reported here, one line each; the walk goes on.
    QStringList Problems;

    // Walks Folder (the root counts as a company folder too; one that does not exist gives
    // nothing, and no problem). The window's messages are
    // handled through the message pump for every entry. A folder reached a second time
    // (a link into a loop, or two links to one folder) is not walked again.
    void WalkFolder(const QString& Folder);

private:
    void walk(const QString& Folder, int Depth);
    // False when the file could not be read (reported in Problems).
    bool addCompany(const QString& Folder, const QString& FileName, bool FromDbf);

    std::set<std::pair<unsigned long, unsigned long>> m_visited;   // device, inode
    bool m_aborted = false;
};

} // namespace adk
