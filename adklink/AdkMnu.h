#pragma once
// The accounting program's integration menu: the entries the program puts into its menu
// file ("DynamicMenu.xml"), and the command line such an entry passes to the program
// ("/ftg %F /register %R /id %U " and a task switch, %F, %R and %U filled in by the
// accounting program).
//
// The accounting program lives on Windows, where a switch starts at every "/". Here a
// path holds "/" itself, so the line is read per argument: an argument is a switch when
// it begins with "/" and holds no other "/" before its first blank (one that none of
// KnownSwitches() begins, case ignored, is a value when it is the first word after a
// switch that takes a folder, name or number and has none yet: a folder right below the
// root); the switch's value is the rest of that argument after its first blank and the
// arguments up to the next switch, joined with single blanks. A path is thus never cut at
// its "/", and an unknown switch never joins the value before it. Arguments before the
// first switch belong to none. The program's own switches in their other spellings
// ("-debug", "instance=Kund") end the switch before them and belong to no switch
// themselves.
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <memory>

namespace adk {

// The switches the program knows: the integration menu's values, its task switches and
// the program's own start-up switches.
const QStringList& KnownSwitches();

class TAdkCommandLine {
public:
    TAdkCommandLine();
    // A whole line; split into arguments at blanks.
    explicit TAdkCommandLine(const QString& aCmdLine);
    // The arguments (without the program file) in their order.
    explicit TAdkCommandLine(const QStringList& aCmdLines);
    virtual ~TAdkCommandLine() = default;

    // Every switch but "/register", "/prg", "/gemfiler", "/ftg" and "/id": switch, "=",
    // value; in order of appearance.
    const QStringList& Params() const { return FParams; }
    QStringList& Params() { return FParams; }
    // -2 without "/register", -1 when its value is no whole number.
    int Register() const { return FRegister; }
    const QString& CompanyFolder() const { return FCompanyFolder; }   // "/ftg"
    const QString& CommonFiles() const { return FCommonFiles; }       // "/gemfiler"
    const QString& UniqueID() const { return FUniqueID; }             // "/id"
    const QString& Prg() const { return FPrg; }                       // "/prg"

    // The first line of Params that begins with aParam, case ignored; -1 when none.
    int IndexOf(const QString& aParam) const;

    // Adds what Args holds; a known value switch given twice keeps the later value.
    virtual void ParseCommandLine(const QStringList& Args);

private:
    void takeSwitch(const QString& name, const QString& value);

    QStringList FParams;
    int FRegister = -2;
    QString FCompanyFolder;
    QString FCommonFiles;
    QString FUniqueID;
    QString FPrg;
};

// Adds, finds and removes the program's entries in the accounting program's menu file:
//   <DynamicMenuSetup>
//     <Menu Name="<Category>" meta_company="<Company>">
//       <MenuItem Path="<Command>" Parameters="<Parameters>" meta_app="<ApplicationName>"
//                 meta_company="<Company>"><Title></MenuItem>
// Names and texts compare exactly. A file the installer creates declares ISO-8859-1; an
// existing file keeps its declaration and is written back in that encoding (a character
// the encoding lacks as a character reference). The file is replaced whole, never left
// half-written.
class TAdkMenuInstaller {
public:
    TAdkMenuInstaller();
    virtual ~TAdkMenuInstaller();
    TAdkMenuInstaller(const TAdkMenuInstaller&) = delete;
    TAdkMenuInstaller& operator=(const TAdkMenuInstaller&) = delete;

    // The sub-menu ("Menu" element) of the entries; empty: they lie under the root.
    const QString& Category() const { return FCategory; }
    void SetCategory(const QString& v) { FCategory = v; }
    // "meta_company"; empty: not written.
    const QString& Company() const { return FCompany; }
    void SetCompany(const QString& v) { FCompany = v; }
    // "meta_app"; empty: Title is written instead.
    const QString& ApplicationName() const { return FMetaName; }
    void SetApplicationName(const QString& v) { FMetaName = v; }
    // The entry: its caption, the program it starts ("Path") and its arguments.
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& v) { FTitle = v; }
    const QString& Command() const { return FCommand; }
    void SetCommand(const QString& v) { FCommand = v; }
    const QString& Parameters() const { return FParams; }
    void SetParameters(const QString& v) { FParams = v; }
    // Stores the name and, when the file exists, loads it (raising as loading does).
    const QString& MenuFileName() const { return FMenuFile; }
    void SetMenuFileName(const QString& v);

    // "DynamicMenu.xml" in "SPCS/SPCS Administration/Gemensamma filer" of the shared
    // application data when that folder exists; else the empty text.
    static QString FindIntegrationFile();
    // The menu file the user chooses; empty when cancelled.
    static QString AskForFilename();

    // Whether the loaded menu holds the entry Title (in Category when set); false when no
    // menu file was loaded.
    bool CheckIfPresent();
    // Adds the entry, or updates the one with the same title, and saves the file (a
    // missing file is created).
    void InstallToVismaIntegrationMenu(const QString& FileName);
    // Removes the entry (when its marks are this program's and company's), or with
    // aRemoveSubMenu the whole Category when its "meta_company" is Company, and saves.
    // Whether it removed anything: a sub-menu or entry of that name that is not the
    // program's stays.
    bool RemoveFromVismaIntegrationMenu(const QString& FileName, bool aRemoveSubMenu);

    // The document as it stands (null before the first load).
    const QDomDocument* Document() const { return FXdoc.get(); }

private:
    void LoadMenuFile(const QString& FileName);
    void SaveMenuFile(const QString& FileName);
    bool UpdateMenu(bool Remove, bool aRemoveSubMenu);   // whether it changed the document
    void activate();
    void deactivate();
    QDomElement rootElement();
    QDomElement FindMenu(const QDomNode& Parent) const;
    QDomElement FindItem(const QDomNode& Parent) const;

    QString FCategory;
    QString FCompany;
    QString FMetaName;
    QString FTitle;
    QString FCommand;
    QString FParams;
    QString FMenuFile;
    std::unique_ptr<QDomDocument> FXdoc;
    QString FDocFileName;   // the file an activation parses; empty: a new document
    bool FActive = false;
};

} // namespace adk
