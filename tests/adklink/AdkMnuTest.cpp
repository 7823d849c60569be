/*
 * Tests TAdkCommandLine, which reads program arguments, given as a list or as one whole line, into
 * a company folder, register number, unique ID, program and common-files values, plus a Params
 * list holding every other switch as "switch=value". One table of cases checks every accessor for
 * each argument list. Further tests cover the IndexOf lookup, the whole-line constructor, and each
 * switch the program reads placed between a folder of two arguments and later switches. The last
 * test sets the global command line for foundation::FindCmdLineSwitch and clears it afterwards.
 */
#include "adklink/AdkMnu.h"
#include "foundation/AppStartup.h"

#include <gtest/gtest.h>

using namespace adk;

namespace {

struct CommandLineCase {
    const char* what;
    QStringList args;
    QString companyFolder;
    // Expected -2 whenever no /register switch appears, and -1 when it has no value or one that is
    // not a number.
    int registerNo;
    QString uniqueID;
    // Expected Params in argument order; a switch with no value still gets its '=', as in
    // "/betalningar=".
    QStringList params;
};

// The rows show these rules. A plain argument such as "Företag/AB" or "nosplash" joins the current
// value with one blank. The first argument after a value switch is its value even when it begins
// with '/', as "/srv" does. Value switches match case-sensitively but by prefix, so "/Ftg" is
// unknown and "/idnr" sets the ID. A repeated switch keeps the later value, and values lose
// surrounding blanks and control characters.
const CommandLineCase kCases[] = {
    {"the menu's line", {"/ftg", "/home/anna/Företag/AB", "/register", "1", "/id", "X42", "/fakturaunderlag"},
     "/home/anna/Företag/AB", 1, "X42", {"/fakturaunderlag="}},
    {"a folder with a blank, passed as two arguments",
     {"/ftg", "/home/anna/Mina", "Företag/AB", "/register", "3"}, "/home/anna/Mina Företag/AB", 3, "", {}},
    {"a switch and its value in one argument", {"/ftg /home/anna/AB", "/betalningar"}, "/home/anna/AB", -2, "",
     {"/betalningar="}},
    {"a top-level folder is a value, not a switch", {"/ftg", "/srv", "/medgivandesvar"}, "/srv", -2, "",
     {"/medgivandesvar="}},
    {"an unknown switch after the company keeps its own place",
     {"/ftg", "/home/anna/AB", "/xyz", "/fakturaunderlag"}, "/home/anna/AB", -2, "", {"/xyz=", "/fakturaunderlag="}},
    {"an unknown switch with a value, after a folder of two arguments",
     {"/ftg", "/home/anna/Mina", "Företag", "/xyz", "1", "/id", "X42"}, "/home/anna/Mina Företag", -2, "X42",
     {"/xyz=1"}},
    {"an unknown switch after a task switch", {"/fakturaunderlag", "/xyz", "/ftg", "/srv"}, "/srv", -2, "",
     {"/fakturaunderlag=", "/xyz="}},
    {"an unknown switch in one argument with the company",
     {"/ftg /home/anna/AB", "/xyz"}, "/home/anna/AB", -2, "", {"/xyz="}},
    {"a value that is no number", {"/register", "abc"}, "", -1, "", {}},
    {"a register switch without a value", {"/register"}, "", -1, "", {}},
    {"another case is no value switch", {"/Ftg", "/home/x"}, "", -2, "", {"/Ftg=/home/x"}},
    {"a longer name counts as the switch it begins with", {"/idnr", "5"}, "", -2, "5", {}},
    {"the program's own arguments",
     {"instance=Test", "/workfolder", "/data/ag", "/ftg", "/home/a/AB", "nosplash", "/banken"}, "/home/a/AB nosplash",
     -2, "", {"/workfolder=/data/ag", "/banken="}},
    {"a switch given twice keeps the later value", {"/id", "A", "/id", "B"}, "", -2, "B", {}},
    {"blanks and control characters around a value", {"/id", " X42\t", ""}, "", -2, "X42", {}},
    {"no arguments", {}, "", -2, "", {}},
};

} // namespace

TEST(AdkCommandLine, ArgumentTable)
{
    for (const CommandLineCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const TAdkCommandLine cl(c.args);
        EXPECT_EQ(cl.CompanyFolder(), c.companyFolder);
        EXPECT_EQ(cl.Register(), c.registerNo);
        EXPECT_EQ(cl.UniqueID(), c.uniqueID);
        EXPECT_EQ(cl.Params(), c.params);
        // No row uses /gemfiler or /prg, so both stay empty.
        EXPECT_EQ(cl.CommonFiles(), QString());
        EXPECT_EQ(cl.Prg(), QString());
    }
}

TEST(AdkCommandLine, IndexOfComparesBeginningsWithoutCase)
{
    // Params is "/banken=", "/fakturaunderlag=", "/debug=" here, and IndexOf gives positions in
    // it. The query is matched, ignoring case, against the start of each entry, so "/deb" finds 2
    // and "/banken=x" finds nothing.
    const TAdkCommandLine cl(QStringList{"/ftg", "/a", "/banken", "/fakturaunderlag", "/debug"});
    EXPECT_EQ(cl.IndexOf("/FAKTURAUNDERLAG"), 1);
    EXPECT_EQ(cl.IndexOf("/Banken"), 0);
    EXPECT_EQ(cl.IndexOf("/deb"), 2);
    EXPECT_EQ(cl.IndexOf("/medgivanden"), -1);
    EXPECT_EQ(cl.IndexOf("/banken=x"), -1);
}

TEST(AdkCommandLine, WholeLineAndTheOtherValueSwitches)
{
    // The line is split on runs of blanks, leading ones included. "$1F" is read as hexadecimal:
    // 1×16 + 15 = 31.
    const TAdkCommandLine cl(QStringLiteral("  /gemfiler /opt/visma/Gemensamma  /prg adm /ftg /home/a/AB /register $1F"));
    EXPECT_EQ(cl.CommonFiles(), "/opt/visma/Gemensamma");
    EXPECT_EQ(cl.Prg(), "adm");
    EXPECT_EQ(cl.CompanyFolder(), "/home/a/AB");
    EXPECT_EQ(cl.Register(), 31);
    EXPECT_TRUE(cl.Params().isEmpty());
}

// Every switch the program reads anywhere, as the program reads it, between a company
// folder of two arguments and another value switch: neither value takes it in, and a
// task switch after it still runs.
TEST(AdkCommandLine, EverySwitchTheProgramReadsStandsBetweenTwoValues)
{
    // Each row holds the switches put between the folder and the trailing "/id X42
    // /fakturaunderlag", the Params line they add, and the flag FindCmdLineSwitch must find.
    const struct {
        QStringList args;
        QString param;        // its line in Params; empty: none
        QString flag;         // read by FindCmdLineSwitch; empty: not a flag
    } cases[] = {
        {{"/register", "7"}, "", ""},
        {{"/prg", "adm"}, "", ""},
        {{"/gemfiler", "/opt/Gemensamma filer"}, "", ""},
        {{"/banken"}, "/banken=", ""},
        {{"/betalningar"}, "/betalningar=", ""},
        {{"/medgivanden"}, "/medgivanden=", ""},
        {{"/medgivandesvar"}, "/medgivandesvar=", ""},
        {{"/workfolder", "/data/ag"}, "/workfolder=/data/ag", ""},
        {{"/instance=Kund"}, "/instance=Kund=", ""},
        {{"instance=Kund"}, "", ""},
        {{"-instance=Kund"}, "", ""},
        {{"/nosplash"}, "/nosplash=", "nosplash"},
        {{"-nosplash"}, "", "nosplash"},
        {{"/beta"}, "/beta=", "beta"},
        {{"-beta"}, "", "beta"},
        {{"/debug"}, "/debug=", "debug"},
        {{"-DEBUG"}, "", "debug"},
        {{"/adklog"}, "/adklog=", "adklog"},
        {{"-adklog"}, "", "adklog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Had any argument of the row joined the two-argument folder, CompanyFolder would differ.
        // The trailing /id and task switch show that reading goes on after the row.
        const QStringList args =
            QStringList{"/ftg", "/home/a/Mina", "Företag"} + c.args + QStringList{"/id", "X42", "/fakturaunderlag"};
        const TAdkCommandLine cl(args);
        EXPECT_EQ(cl.CompanyFolder(), "/home/a/Mina Företag");
        EXPECT_EQ(cl.UniqueID(), "X42");
        // Switches beginning with '-' and a bare "instance=Kund" add no line, while
        // "/instance=Kund" is kept whole as a name with an empty value.
        QStringList params = c.param.isEmpty() ? QStringList() : QStringList{c.param};
        params << "/fakturaunderlag=";
        EXPECT_EQ(cl.Params(), params);
        if (c.args.first() == "/register") {
            EXPECT_EQ(cl.Register(), 7);
        }
        if (c.args.first() == "/prg") {
            EXPECT_EQ(cl.Prg(), "adm");
        }
        if (c.args.first() == "/gemfiler") {
            EXPECT_EQ(cl.CommonFiles(), "/opt/Gemensamma filer");
        }
        if (!c.flag.isEmpty()) {
            // The global command line starts with the program name. The expected flags show that
            // '/' or '-' and any case are accepted, as "-DEBUG" is for "debug".
            foundation::SetCommandLine(QStringList{"AutoGiro"} + args);
            EXPECT_TRUE(foundation::FindCmdLineSwitch(c.flag));
            // Cleared so later tests do not see these arguments.
            foundation::SetCommandLine({});
        }
    }
}
