/*
 * Tests TAdkMenuInstaller, which adds, finds and removes entries in the accounting program's XML
 * integration menu file. Helpers install the program's six entries under one category menu and
 * read files back as bytes. They also pick out the declared encoding and flatten the DOM into an
 * outline string, so one expectation compares a whole document. Tests cover a new Latin-1 file,
 * in-place updates that keep other content, case-sensitive menu names, CheckIfPresent, removal
 * guarded by company and application marks, and entries under the root. Others cover characters an
 * encoding lacks, load and save failures, locating the file, and asking the user for one.
 */
#include "adklink/AdkMnu.h"

#include "platform/DialogService.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace adk;

namespace {

// Decodes a UTF-8 literal, since titles and names contain non-ASCII letters.
QString u(const char* s) { return QString::fromUtf8(s); }

// The program's six entries as the settings dialog installs them.
struct Entry {
    const char* title;
    const char* task;
};
// The first entry's task is empty, so its parameters end in a space after "%U".
const Entry kEntries[] = {
    {"Starta AutoGiro", ""},
    {"Skapa fakturaunderlag", "/fakturaunderlag"},
    {"Läs in betalningar", "/betalningar"},
    {"Begär medgivanden", "/medgivanden"},
    {"Läs in medgivanden", "/medgivandesvar"},
    {"Gå till bankens hemsida", "/banken"},
};

class MenuInstallerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file(const char* name = "DynamicMenu.xml") const { return dir.filePath(QLatin1String(name)); }

    // Category, company and application name; the last two are written as meta_company and
    // meta_app, which removal checks.
    static void ours(TAdkMenuInstaller& vmi)
    {
        vmi.SetCategory(u("Mirelkovand AutoGiro"));
        vmi.SetCompany(u("Mirelkovand"));
        vmi.SetApplicationName(u("AutoGiro"));
    }
    // One installer serves all six entries; only title, command and parameters change between
    // calls, and each call rewrites the whole file.
    static void installAll(const QString& fileName, const QString& command = u("/opt/AutoGiro/AutoGiro"))
    {
        TAdkMenuInstaller vmi;
        ours(vmi);
        for (const Entry& e : kEntries) {
            vmi.SetTitle(u(e.title));
            vmi.SetCommand(command);
            vmi.SetParameters(u("/ftg %F /register %R /id %U ") + u(e.task));
            vmi.InstallToVismaIntegrationMenu(fileName);
        }
    }

    // The encoding the file's XML declaration names; "-" without a declaration.
    static QString declared(const QByteArray& content)
    {
        if (!content.startsWith("<?xml"))
            return "-";
        const QString decl = QString::fromLatin1(content.left(content.indexOf("?>")));
        const qsizetype at = decl.indexOf("encoding=");
        return at < 0 ? QString() : decl.mid(at + 10).chopped(1);
    }
    // A file that cannot be opened reads as an empty array, so a missing file compares as empty.
    static QByteArray bytes(const QString& fileName)
    {
        QFile f(fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& fileName, const QByteArray& content)
    {
        QFile f(fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Elements as "Name[attr=value,...]'text'{children}", attributes in name order;
    // other nodes are left out.
    static QString outline(const QDomElement& e)
    {
        QStringList attrs;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attrs << map.item(i).nodeName() + '=' + map.item(i).nodeValue();
        // Sorted so the order of attributes in the file does not matter; upper-case names sort
        // before lower-case ones, as Path before meta_app.
        attrs.sort();
        QString text;
        QStringList children;
        for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isText())
                text += n.nodeValue();
            else if (n.isElement())
                children << outline(n.toElement());
        }
        QString out = e.tagName();
        if (!attrs.isEmpty())
            out += '[' + attrs.join(',') + ']';
        if (!text.isEmpty())
            out += '\'' + text + '\'';
        if (!children.isEmpty())
            out += '{' + children.join(',') + '}';
        return out;
    }
    // A file that does not parse is a non-fatal failure, and the outline of the resulting null
    // element is empty.
    static QString outlineOf(const QString& fileName)
    {
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(bytes(fileName))) << fileName.toStdString();
        return outline(doc.documentElement());
    }
    // The outline one installed entry should have, with attributes in sorted order.
    static QString item(const Entry& e, const QString& command = u("/opt/AutoGiro/AutoGiro"))
    {
        return u("MenuItem[Parameters=/ftg %F /register %R /id %U ") + u(e.task) + ",Path=" + command
               + ",meta_app=AutoGiro,meta_company=Mirelkovand]'" + u(e.title) + "'";
    }
    static QString ourMenu(const QStringList& items)
    {
        return u("Menu[Name=Mirelkovand AutoGiro,meta_company=Mirelkovand]{") + items.join(',') + '}';
    }
    static QStringList allItems(const QString& command = u("/opt/AutoGiro/AutoGiro"))
    {
        QStringList items;
        for (const Entry& e : kEntries)
            items << item(e, command);
        return items;
    }

    QTemporaryDir dir;
};

// A new file gets a Latin-1 declaration and stores "ä" as the single byte E4. A second install
// leaves six entries, not twelve, because each title is found and updated.
TEST_F(MenuInstallerTest, TheSixEntriesGoIntoOneSubMenuOfANewLatin1File)
{
    installAll(file());
    const QByteArray written = bytes(file());
    EXPECT_EQ(declared(written), "ISO-8859-1");
    EXPECT_TRUE(written.contains("L\xE4s in betalningar"));   // Latin-1, not UTF-8
    EXPECT_EQ(outlineOf(file()), "DynamicMenuSetup{" + ourMenu(allItems()) + "}");

    // Again: the same menu.
    installAll(file());
    EXPECT_EQ(outlineOf(file()), "DynamicMenuSetup{" + ourMenu(allItems()) + "}");
}

// The file holds another program's menu, a comment, a lower-case "menu" with our name and our
// Menu. Our Menu contains an unrelated element and an old entry for one of the titles.
TEST_F(MenuInstallerTest, AnEntryWithTheTitleIsUpdatedInPlaceAndOthersAreKept)
{
    write(file(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<DynamicMenuSetup>\n"
                  "  <!-- from another program -->\n"
                  "  <Menu Name=\"Annat\"><MenuItem Path=\"/x\">Annat program</MenuItem></Menu>\n"
                  "  <menu Name=\"Mirelkovand AutoGiro\"/>\n"
                  "  <Menu Name=\"Mirelkovand AutoGiro\" meta_company=\"Mirelkovand\">\n"
                  "    <Other/>\n"
                  "    <MenuItem Path=\"/old\" Parameters=\"\" meta_app=\"AutoGiro\" meta_company=\"Mirelkovand\">"
                  "Skapa fakturaunderlag</MenuItem>\n"
                  "  </Menu>\n"
                  "</DynamicMenuSetup>\n");
    installAll(file(), u("/ny/AutoGiro"));

    // allItems gives the six in order; inserting "Other" at 0 and moving index 2 to 1 gives Other,
    // Skapa, Starta, Läs, …: the old entry keeps its place and new ones follow.
    QStringList items = allItems(u("/ny/AutoGiro"));
    items.insert(0, "Other");
    items.move(2, 1);   // "Skapa fakturaunderlag" keeps its place before the new ones
    EXPECT_EQ(outlineOf(file()), "DynamicMenuSetup{Menu[Name=Annat]{MenuItem[Path=/x]'Annat program'},"
                                 "menu[Name=Mirelkovand AutoGiro],"
                                     + ourMenu(items) + "}");
    const QByteArray written = bytes(file());
    // The file keeps its own declaration and UTF-8 bytes, and the comment survives.
    EXPECT_EQ(declared(written), "UTF-8");
    EXPECT_TRUE(written.contains("L\xC3\xA4s in betalningar"));   // the file's own UTF-8
    EXPECT_TRUE(written.contains("<!-- from another program -->"));
}

// The lower-case "menu" is not matched, so a new Menu is appended after it. Path and Parameters
// are empty because command and parameters were never set.
TEST_F(MenuInstallerTest, ASubMenuNamedInAnotherCaseIsNotOurs)
{
    write(file(), "<DynamicMenuSetup><menu Name=\"Mirelkovand AutoGiro\" meta_company=\"Mirelkovand\"/>"
                  "</DynamicMenuSetup>");
    TAdkMenuInstaller vmi;
    ours(vmi);
    vmi.SetTitle(u("Starta AutoGiro"));
    vmi.SetMenuFileName(file());
    EXPECT_FALSE(vmi.CheckIfPresent());
    vmi.InstallToVismaIntegrationMenu(file());
    EXPECT_EQ(outlineOf(file()),
              "DynamicMenuSetup{menu[Name=Mirelkovand AutoGiro,meta_company=Mirelkovand],"
              "Menu[Name=Mirelkovand AutoGiro,meta_company=Mirelkovand]{"
              "MenuItem[Parameters=,Path=,meta_app=AutoGiro,meta_company=Mirelkovand]'Starta AutoGiro'}}");
    // Without a declaration the file stays UTF-8, the reading of XML without one.
    EXPECT_EQ(declared(bytes(file())), "-");
}

// CheckIfPresent needs a loaded document; SetMenuFileName on a missing file loads nothing and
// raises no error.
TEST_F(MenuInstallerTest, CheckIfPresentLooksForTheTitleInTheCategory)
{
    TAdkMenuInstaller vmi;
    ours(vmi);
    vmi.SetTitle(u("Starta AutoGiro"));
    EXPECT_FALSE(vmi.CheckIfPresent());   // no menu file loaded
    vmi.SetMenuFileName(file());          // not there: nothing loaded
    EXPECT_FALSE(vmi.CheckIfPresent());

    installAll(file());
    vmi.SetMenuFileName(file());
    EXPECT_TRUE(vmi.CheckIfPresent());
    vmi.SetTitle(u("Finns inte"));
    EXPECT_FALSE(vmi.CheckIfPresent());
    vmi.SetTitle(u("Starta AutoGiro"));
    vmi.SetCategory(u("Annan meny"));
    EXPECT_FALSE(vmi.CheckIfPresent());
    // The marks are not looked at.
    vmi.SetCategory(u("Mirelkovand AutoGiro"));
    vmi.SetCompany(u("Annat"));
    vmi.SetApplicationName(u("Annat"));
    EXPECT_TRUE(vmi.CheckIfPresent());

    // After an install the document is that of the file written.
    TAdkMenuInstaller fresh;
    // An install keeps the document it wrote, so CheckIfPresent works here without
    // SetMenuFileName.
    ours(fresh);
    fresh.SetTitle(u("Starta AutoGiro"));
    fresh.InstallToVismaIntegrationMenu(file("other.xml"));
    EXPECT_TRUE(fresh.CheckIfPresent());
}

// The sub-menu goes only when its meta_company equals the installer's company. A missing attribute
// does not match an empty company, while an empty attribute does.
TEST_F(MenuInstallerTest, RemovingTakesOnlyWhatCarriesOurMarks)
{
    struct Case {
        const char* what;
        const char* menuMarks;   // attributes of our category's Menu
        const char* company;     // the installer's Company
        bool subMenu;
        bool menuRemoved;
    };
    const Case cases[] = {
        {"our company's sub-menu", " meta_company=\"Mirelkovand\"", "Mirelkovand", true, true},
        {"another company's sub-menu", " meta_company=\"Annat\"", "Mirelkovand", true, false},
        {"a sub-menu without mark, no company", "", "", true, false},
        {"an empty mark, no company", " meta_company=\"\"", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(file(), QByteArray("<DynamicMenuSetup><Menu Name=\"Mirelkovand AutoGiro\"") + c.menuMarks
                          + "><MenuItem>Starta AutoGiro</MenuItem></Menu><Menu Name=\"Annat\"/></DynamicMenuSetup>");
        TAdkMenuInstaller vmi;
        ours(vmi);
        vmi.SetCompany(u(c.company));
        vmi.SetTitle(u("Starta AutoGiro"));
        // The result tells whether anything was removed; the other program's menu survives in each
        // case.
        EXPECT_EQ(vmi.RemoveFromVismaIntegrationMenu(file(), c.subMenu), c.menuRemoved);
        EXPECT_EQ(outlineOf(file()).contains("Mirelkovand AutoGiro"), !c.menuRemoved);
        EXPECT_TRUE(outlineOf(file()).contains("Menu[Name=Annat]"));
    }
}

// Removing one entry needs both meta_company and meta_app to match, so the wrong application name
// leaves the file as it was.
TEST_F(MenuInstallerTest, RemovingOneEntryNeedsBothMarks)
{
    installAll(file());
    TAdkMenuInstaller vmi;
    ours(vmi);
    vmi.SetTitle(u("Läs in betalningar"));
    vmi.SetApplicationName(u("Annat"));
    EXPECT_FALSE(vmi.RemoveFromVismaIntegrationMenu(file(), false));
    EXPECT_EQ(outlineOf(file()), "DynamicMenuSetup{" + ourMenu(allItems()) + "}");

    vmi.SetApplicationName(u("AutoGiro"));
    EXPECT_TRUE(vmi.RemoveFromVismaIntegrationMenu(file(), false));
    QStringList items = allItems();
    // Index 2 is "Läs in betalningar", the one entry removed.
    items.removeAt(2);
    EXPECT_EQ(outlineOf(file()), "DynamicMenuSetup{" + ourMenu(items) + "}");

    // A category that is not there: nothing is added, the file is written all the same.
    QFile::remove(file());
    EXPECT_FALSE(vmi.RemoveFromVismaIntegrationMenu(file(), true));
    EXPECT_EQ(outlineOf(file()), "DynamicMenuSetup");
}

// Without a category the entry goes straight under the root. meta_app falls back to the title, and
// no meta_company attribute is written.
TEST_F(MenuInstallerTest, WithoutCategoryAndApplicationNameTheEntryLiesUnderTheRoot)
{
    TAdkMenuInstaller vmi;
    vmi.SetTitle(u("Starta"));
    vmi.SetCommand(u("/p"));
    vmi.InstallToVismaIntegrationMenu(file());
    EXPECT_EQ(outlineOf(file()), "DynamicMenuSetup{MenuItem[Parameters=,Path=/p,meta_app=Starta]'Starta'}");
}

// A character the declared encoding cannot hold becomes a numeric reference: "€" has no Latin-1
// byte and turns into &#x20AC;. windows-1252 stores it as byte 0x80, and UTF-8 as three bytes. The
// declaration is kept as written.
TEST_F(MenuInstallerTest, CharactersTheFilesEncodingLacksAreWrittenAsReferences)
{
    struct Case {
        const char* what;
        const char* encoding;
        QByteArray euro;   // how "€" stands in the file
    };
    const Case cases[] = {
        {"Latin-1", "ISO-8859-1", "&#x20AC;"},
        {"Windows-1252", "windows-1252", "\x80"},
        {"UTF-8", "UTF-8", "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(file(), "<?xml version=\"1.0\" encoding=\"" + QByteArray(c.encoding) + "\"?><DynamicMenuSetup/>");
        TAdkMenuInstaller vmi;
        vmi.SetTitle(u("Pris i € – Gå"));
        vmi.InstallToVismaIntegrationMenu(file());
        const QByteArray written = bytes(file());
        EXPECT_EQ(declared(written), c.encoding);
        EXPECT_TRUE(written.contains(c.euro)) << written.constData();

        vmi.SetMenuFileName(file());
        // The reference decodes on reading, so the title still matches.
        EXPECT_TRUE(vmi.CheckIfPresent());   // reads back as written
    }
}

// A file that does not parse makes the install throw with the load prefix and leaves its bytes
// untouched; SetMenuFileName throws on it too.
TEST_F(MenuInstallerTest, AFileThatCannotBeLoadedOrSavedIsReportedAndLeftAlone)
{
    const QByteArray broken = "<DynamicMenuSetup><Menu></DynamicMenuSetup>";
    write(file(), broken);
    TAdkMenuInstaller vmi;
    vmi.SetTitle(u("Starta AutoGiro"));
    try {
        vmi.InstallToVismaIntegrationMenu(file());
        FAIL() << "no error";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(u("Kunde inte ladda in integrationsmeny: "))) << e.message().toStdString();
    }
    EXPECT_EQ(bytes(file()), broken);
    EXPECT_THROW(vmi.SetMenuFileName(file()), platform::Exception);

    try {
        // Saving into a folder that does not exist throws, and the folder is not created.
        vmi.InstallToVismaIntegrationMenu(dir.filePath("saknas/DynamicMenu.xml"));
        FAIL() << "no error";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(u("Misslyckades att spara resultat: "))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("saknas")));
}

// AGX_SPECIAL_FOLDERS_ROOT redirects the special folders. A menu file one level above the common
// files folder is not found, but once that folder exists its path is returned, file or not.
TEST_F(MenuInstallerTest, TheMenuFileIsFoundOnlyInTheAccountingProgramsCommonFiles)
{
    qputenv("AGX_SPECIAL_FOLDERS_ROOT", QFile::encodeName(dir.filePath("special")));
    const QString common = dir.filePath("special/CommonAppData/SPCS/SPCS Administration/Gemensamma filer");
    QDir().mkpath(dir.filePath("special/CommonAppData/SPCS/SPCS Administration"));
    write(dir.filePath("special/CommonAppData/SPCS/SPCS Administration/DynamicMenu.xml"), "<DynamicMenuSetup/>");
    EXPECT_EQ(TAdkMenuInstaller::FindIntegrationFile(), "");

    QDir().mkpath(common);
    EXPECT_EQ(TAdkMenuInstaller::FindIntegrationFile(), common + "/DynamicMenu.xml");   // also before it exists
    qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
}

// The scripted service answers file requests in order, and an empty answer gives an empty name.
// Each call records one Open request with the XML filter.
TEST_F(MenuInstallerTest, TheUserChoosesAnXmlFileOrNone)
{
    auto answers = std::make_shared<platform::ScriptedDialogService>();
    platform::setDialogService(answers);
    answers->pushFiles({file("vald.xml")});
    EXPECT_EQ(TAdkMenuInstaller::AskForFilename(), file("vald.xml"));
    answers->pushFiles({});
    EXPECT_EQ(TAdkMenuInstaller::AskForFilename(), "");
    ASSERT_EQ(answers->fileRequests.size(), 2u);
    EXPECT_EQ(answers->fileRequests[0].kind, platform::FileRequest::Open);
    EXPECT_EQ(answers->fileRequests[0].filter, "XML-filer (*.xml)");
    platform::setDialogService(nullptr);
}

} // namespace
