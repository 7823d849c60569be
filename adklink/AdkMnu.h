#pragma once
// The accounting program's integration menu: the command line it passes to the program
// ("/ftg %F /register %R /id %U " and a task switch, %F, %R and %U filled in by the
// accounting program).
//
// The accounting program lives on Windows, where a switch starts at every "/". Here a
// path holds "/" itself, so the line is read per argument: an argument is a switch when
// it begins with one of KnownSwitches() (case ignored) and holds no other "/" before
// its first blank; the switch's value is the rest of that argument after its first
// blank and the arguments up to the next switch, joined with single blanks. A path is
// thus never cut at its "/". Arguments before the first switch belong to none. The
// program's own switches in their other spellings ("-debug", "instance=Kund") end the
// switch before them and belong to no switch themselves.
#include <QString>
#include <QStringList>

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

} // namespace adk
