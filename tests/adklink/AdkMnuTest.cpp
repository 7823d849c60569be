#include "adklink/AdkMnu.h"

#include <gtest/gtest.h>

using namespace adk;

namespace {

struct CommandLineCase {
    const char* what;
    QStringList args;
    QString companyFolder;
    int registerNo;
    QString uniqueID;
    QStringList params;
};

const CommandLineCase kCases[] = {
    {"the menu's line", {"/ftg", "/home/anna/Företag/AB", "/register", "1", "/id", "X42", "/fakturaunderlag"},
     "/home/anna/Företag/AB", 1, "X42", {"/fakturaunderlag="}},
    {"a folder with a blank, passed as two arguments",
     {"/ftg", "/home/anna/Mina", "Företag/AB", "/register", "3"}, "/home/anna/Mina Företag/AB", 3, "", {}},
    {"a switch and its value in one argument", {"/ftg /home/anna/AB", "/betalningar"}, "/home/anna/AB", -2, "",
     {"/betalningar="}},
    {"a top-level folder is a value, not a switch", {"/ftg", "/srv", "/medgivandesvar"}, "/srv", -2, "",
     {"/medgivandesvar="}},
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
        EXPECT_EQ(cl.CommonFiles(), QString());
        EXPECT_EQ(cl.Prg(), QString());
    }
}

TEST(AdkCommandLine, IndexOfComparesBeginningsWithoutCase)
{
    const TAdkCommandLine cl(QStringList{"/ftg", "/a", "/banken", "/fakturaunderlag", "/debug"});
    EXPECT_EQ(cl.IndexOf("/FAKTURAUNDERLAG"), 1);
    EXPECT_EQ(cl.IndexOf("/Banken"), 0);
    EXPECT_EQ(cl.IndexOf("/deb"), 2);
    EXPECT_EQ(cl.IndexOf("/medgivanden"), -1);
    EXPECT_EQ(cl.IndexOf("/banken=x"), -1);
}

TEST(AdkCommandLine, WholeLineAndTheOtherValueSwitches)
{
    const TAdkCommandLine cl(QStringLiteral("  /gemfiler /opt/visma/Gemensamma  /prg adm /ftg /home/a/AB /register $1F"));
    EXPECT_EQ(cl.CommonFiles(), "/opt/visma/Gemensamma");
    EXPECT_EQ(cl.Prg(), "adm");
    EXPECT_EQ(cl.CompanyFolder(), "/home/a/AB");
    EXPECT_EQ(cl.Register(), 31);
    EXPECT_TRUE(cl.Params().isEmpty());
}
