/*
 * Tests how GetWorkFolder chooses the folder for a settings file and records it as the "Prefs
 * Folder" entry, along with the helpers it builds on: write tests, instance names, application
 * subfolders, file-name cleaning and special folders. The main test is a table in which each row
 * uses Lies to place the file, sets the command line and CurrentInstanceName, and uses Expect to
 * name the kind of folder it expects, which is then turned into a path. The fixture points special
 * folders under special, and one test unsets AGX_SPECIAL_FOLDERS_ROOT to see real paths.
 */
#include "tests/foundation/EnvFixture.h"

using namespace foundation;
using testenv::readFile;
using testenv::writeFile;

namespace {
struct WorkFolder : testenv::StartupEnv {};

// Where a row puts the settings file: in the folder after /workfolder, beside the program, in
// both, as a folder of that name beside the program, or in the instance's subfolder beside the
// program.
enum class Lies { Nowhere, InSwitchFolder, InProgramFolder, InBoth, ProgramSubFolder, InInstanceBesideProgram };
// The kind of folder a row expects; the WithInstance kinds add the instance name as a subfolder.
enum class Expect { SwitchFolder, ProgramFolder, Default, DefaultWithInstance, SwitchWithInstance, ProgramWithInstance };
} // namespace

TEST_F(WorkFolder, ChosenFromCommandLineFilesAndInstance)
{
    struct Case {
        const char* name;
        QStringList args;   // "$D" stands for the data folder
        Lies file;
        QString instance;
        Expect expected;
    };
    // The rows show that the program folder wins only when it holds the file and the switch folder
    // does not; a dash, or a switch with no folder after it, means no switch; and the last pair
    // counts.
    const Case cases[] = {
        {"file in switch folder", {"/workfolder", "$D"}, Lies::InSwitchFolder, "", Expect::SwitchFolder},
        {"file only beside the program", {"/workfolder", "$D"}, Lies::InProgramFolder, "", Expect::ProgramFolder},
        {"file in both", {"/workfolder", "$D"}, Lies::InBoth, "", Expect::SwitchFolder},
        {"file nowhere", {"/workfolder", "$D"}, Lies::Nowhere, "", Expect::SwitchFolder},
        {"case ignored", {"/WorkFolder", "$D"}, Lies::InSwitchFolder, "", Expect::SwitchFolder},
        {"dash names no folder", {"-workfolder", "$D"}, Lies::InSwitchFolder, "", Expect::Default},
        {"switch as last argument", {"/workfolder"}, Lies::Nowhere, "", Expect::Default},
        {"last pair wins", {"/workfolder", "/elsewhere", "/workfolder", "$D"}, Lies::Nowhere, "", Expect::SwitchFolder},
        {"instance below default", {}, Lies::Nowhere, "Foo", Expect::DefaultWithInstance},
        // An instance's files are its own, whichever folder holds the base company's.
        {"instance below switch", {"/workfolder", "$D"}, Lies::Nowhere, "Foo", Expect::SwitchWithInstance},
        {"instance below switch holding base file", {"/workfolder", "$D"}, Lies::InSwitchFolder, "Foo",
         Expect::SwitchWithInstance},
        {"base file beside program is not the instance's", {"instance=Foo"}, Lies::InProgramFolder, "Foo",
         Expect::DefaultWithInstance},
        {"instance's file beside program", {"instance=Foo"}, Lies::InInstanceBesideProgram, "Foo",
         Expect::ProgramWithInstance},
        {"name of a folder beside program", {}, Lies::ProgramSubFolder, "", Expect::ProgramFolder},
    };
    const QString data = tmp.filePath("data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are rebuilt for every row so no file from the previous row changes the
        // choice.
        QDir(data).removeRecursively();
        QDir(progDir).removeRecursively();
        QDir().mkpath(data);
        QDir().mkpath(progDir);
        if (c.file == Lies::InSwitchFolder || c.file == Lies::InBoth)
            writeFile(data + "/AutoGiro.ini", "[General]\r\n");
        if (c.file == Lies::InProgramFolder || c.file == Lies::InBoth)
            writeFile(progDir + "/AutoGiro.ini", "[General]\r\n");
        if (c.file == Lies::ProgramSubFolder)
            QDir().mkpath(progDir + "/AutoGiro.ini");
        if (c.file == Lies::InInstanceBesideProgram)
            writeFile(progDir + "/" + c.instance + "/AutoGiro.ini", "[General]\r\n");

        QStringList cmd{exe};
        for (const QString& a : c.args)
            cmd << (a == "$D" ? data : a);
        SetCommandLine(cmd);
        CurrentInstanceName = c.instance;

        QString expected;
        switch (c.expected) {
        case Expect::SwitchFolder: expected = data + "/"; break;
        case Expect::ProgramFolder: expected = progDir + "/"; break;
        case Expect::Default: expected = appData(); break;
        case Expect::DefaultWithInstance: expected = appData() + c.instance + "/"; break;
        case Expect::SwitchWithInstance: expected = data + "/" + c.instance + "/"; break;
        case Expect::ProgramWithInstance: expected = progDir + "/" + c.instance + "/"; break;
        }
        // false means no write test, so the choice rests only on the files that exist.
        EXPECT_EQ(GetWorkFolder("AutoGiro.ini", false), expected);
        EXPECT_EQ(envValue("Prefs Folder"), expected);
    }
    EXPECT_FALSE(QFileInfo::exists(appData())) << "the work folder is never created here";
}

TEST_F(WorkFolder, EmptyNameAndWriteTest)
{
    const QString data = tmp.filePath("data");
    SetCommandLine({exe, "/workfolder", data + "/"});
    // With an empty file name the switch folder is kept even with the write test on, as there is
    // no file to make.
    EXPECT_EQ(GetWorkFolder("", true), data + "/");

    // The program folder is writable: the write test makes the file there and wins.
    EXPECT_EQ(GetWorkFolder("AutoGiro.ini", false), data + "/");
    EXPECT_EQ(GetWorkFolder("AutoGiro.ini", true), progDir + "/");
    // The write test leaves the file behind in the program folder.
    EXPECT_TRUE(QFileInfo::exists(progDir + "/AutoGiro.ini"));

    // A program folder that cannot hold the file leaves the base.
    SetCommandLine({tmp.filePath("gone/AutoGiro"), "/workfolder", data});
    // The program's own folder does not exist here, so the write test fails there and the switch
    // folder stays.
    EXPECT_EQ(GetWorkFolder("AutoGiro.ini", true), data + "/");
}

TEST_F(WorkFolder, CanWriteFileKeepsWhatIsThere)
{
    const QString fresh = tmp.filePath("fresh.txt");
    // A missing file is created and left in place.
    EXPECT_TRUE(CanWriteFile(fresh));
    EXPECT_TRUE(QFileInfo::exists(fresh));

    const QString existing = tmp.filePath("settings.ini");
    writeFile(existing, "[General]\r\nKey=1\r\n");
    EXPECT_TRUE(CanWriteFile(existing));
    // An existing file keeps its content byte for byte.
    EXPECT_EQ(readFile(existing), QByteArray("[General]\r\nKey=1\r\n"));

    // A missing parent folder, an empty name and a directory all give false.
    EXPECT_FALSE(CanWriteFile(tmp.filePath("missing/folder/x.txt")));
    EXPECT_FALSE(CanWriteFile(""));
    QDir().mkpath(tmp.filePath("adir"));
    EXPECT_FALSE(CanWriteFile(tmp.filePath("adir")));
}

TEST_F(WorkFolder, InstanceNameFromCommandLine)
{
    // The name follows "instance=" or "instance:", whose keyword ignores case and may have one
    // leading character such as a slash or dash but no longer prefix; the first match counts and
    // the name keeps its case.
    const std::pair<QStringList, QString> cases[] = {
        {{"/register", "instance=Kund AB"}, "Kund AB"},
        {{"instance=Foo"}, "Foo"},
        {{"/instance=Foo"}, "Foo"},
        {{"-instance:Foo"}, "Foo"},
        {{"/Instance=MixedCase"}, "MixedCase"},
        {{"xinstance=Foo"}, "Foo"},
        {{"myinstance=Foo"}, ""},
        {{"instance", "Foo"}, ""},                 // the name as its own argument is not read
        {{"instance=A", "instance=B"}, "A"},
        {{"myinstance=X", "/instance=Y"}, "Y"},
        {{"/register"}, ""},
        {{}, ""},
    };
    for (const auto& [args, expected] : cases) {
        SetCommandLine(QStringList{exe} + args);
        EXPECT_EQ(GetInstanceName(true), expected) << args.join(' ').toStdString();
    }

    SetCommandLine({exe, "instance=FromLine"});
    // false reads only the recorded Instance Name entry, not the command line.
    EXPECT_EQ(GetInstanceName(false), "");
    SetEnvInfo("Instance Name", "Kept");
    EXPECT_EQ(GetInstanceName(false), "Kept");
}

TEST_F(WorkFolder, ApplicationSubFolders)
{
    struct Case {
        QString company, product, title, expected;
    };
    // Company and product become nested folders; without a product the cleaned application title
    // is used with no trailing slash, and with neither only the cleaned title remains.
    const Case cases[] = {
        {"Mirelkovand", "AutoGiro", "Mirelkovand AutoGiro", "Mirelkovand/AutoGiro/"},
        {"", "AutoGiro", "x", "AutoGiro/"},
        {"Mirelkovand", "", "Mirelkovand AutoGiro", "Mirelkovand/Mirelkovand AutoGiro"},
        {"", "", "A:B/C*?", "ABC"},
    };
    const QString base = tmp.filePath("base") + "/";
    for (const Case& c : cases) {
        CompanyFolderName = c.company;
        ProductFolderName = c.product;
        QCoreApplication::setApplicationName(c.title);
        // false only builds the path, and true also creates it.
        EXPECT_EQ(AddAppSubFolders(base, false), base + c.expected);
        EXPECT_FALSE(QFileInfo::exists(base + c.expected));
        EXPECT_EQ(AddAppSubFolders(base, true), base + c.expected);
        EXPECT_TRUE(QFileInfo(base + c.expected).isDir()) << c.expected.toStdString();
    }
}

TEST_F(WorkFolder, ValidFileNames)
{
    // Characters not allowed in Windows file names and control characters are removed, while
    // non-ASCII letters, ampersands and trailing dots stay.
    const std::pair<QString, QString> cases[] = {
        {"a:b\"c/d\\e?f<g>h|i*j", "abcdefghij"},
        {"Mirelkovand AutoGiro", "Mirelkovand AutoGiro"},
        {QString("x\ty") + QChar(0x1F) + QChar(0) + "z", "xyz"},
        {QString::fromUtf8("Åkesson & Söner."), QString::fromUtf8("Åkesson & Söner.")},
        {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(MakeValidFileName(name), expected);
}

TEST_F(WorkFolder, SpecialFoldersUnderTheOverride)
{
    EXPECT_EQ(GetCommonAppDataFolder(), special + "/CommonAppData/");
    EXPECT_EQ(GetCommonDocumentsFolder(), special + "/CommonDocuments/");
    EXPECT_EQ(GetPersonalFolder(), special + "/Personal/");
    EXPECT_EQ(GetAppDataFolder(false), appData());

    // The path comes without a trailing slash, and the folder is created only when
    // CSIDL_FLAG_CREATE is given.
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL, false), special + "/Personal");
    EXPECT_FALSE(QFileInfo::exists(special + "/Personal"));
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL | CSIDL_FLAG_CREATE, false), special + "/Personal");
    EXPECT_TRUE(QFileInfo(special + "/Personal").isDir());
    // Adds the company and product subfolders and creates them.
    EXPECT_EQ(GetDocumentsAppFolder(true), special + "/CommonDocuments/Mirelkovand/AutoGiro/");
    EXPECT_TRUE(QFileInfo(special + "/CommonDocuments/Mirelkovand/AutoGiro").isDir());
}

TEST_F(WorkFolder, SpecialFoldersWithoutOverrideAreAlwaysAPath)
{
    env.set("AGX_SPECIAL_FOLDERS_ROOT", std::nullopt);
    // Every id, 0x7777 included, is expected to give a non-empty absolute path.
    for (int id : {CSIDL_COMMON_APPDATA, CSIDL_COMMON_DOCUMENTS, CSIDL_PERSONAL, 0x7777}) {
        const QString path = GetSpecialFolder(id, false);
        EXPECT_FALSE(path.isEmpty()) << id;
        EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();
        // Only the root may end in a slash.
        EXPECT_TRUE(path == "/" || !path.endsWith('/')) << path.toStdString();
    }
}

TEST_F(WorkFolder, LastPathComponent)
{
    // A trailing slash is ignored, and the root or empty text gives empty text.
    const std::pair<QString, QString> cases[] = {
        {"/home/a/Företag/", QString::fromUtf8("Företag")}, {"/home/a/b", "b"}, {"b", "b"}, {"/", ""}, {"", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(GetLastPathComponent(path), expected) << path.toStdString();
}
