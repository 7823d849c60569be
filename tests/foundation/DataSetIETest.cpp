/*
 * Tests the dataset import and export functions. One record is written to an INI section and read
 * back, and whole datasets are saved to delimited text lines or files and loaded again. The INI
 * tests use a settings record with one field of each type, whose values and expected file bytes
 * are kept once in kSettingsValues and kSettingsFile. The text tests use a three-field company
 * list whose display labels differ from the field names. Each fixture owns a temporary directory,
 * so every test writes its own file.
 */
#include "foundation/DataSetIE.h"

#include "platform/Ansi.h"
#include "platform/DataSet.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "foundation/StrUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace foundation;
using namespace platform;

// Lets gtest print a QString as quoted text in its failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The source literals are UTF-8; fromUtf8 keeps their non-ASCII letters.
QString u(const char* s) { return QString::fromUtf8(s); }

// Gives an empty array when the file cannot be opened, so a file that was never created compares
// as empty.
QByteArray readBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT in a void helper only leaves this helper, not the calling test.
void writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const TDateTime kDate = EncodeDate(2024, 1, 5);
const TDateTime kTime = EncodeTime(13, 45, 30, 0);

// One field of every type, as a settings record has them.
std::unique_ptr<TClientDataSet> settingsDataSet()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetName(QStringLiteral("Inst"));
    ds->AddField(u("Kundnr Företag"), ftString, 30);
    ds->AddField(QStringLiteral("Bred"), ftWideString, 30);
    ds->AddField(QStringLiteral("Fast"), ftFixedChar, 4);
    ds->AddField(QStringLiteral("Litet"), ftSmallint);
    ds->AddField(QStringLiteral("Antal"), ftInteger);
    ds->AddField(QStringLiteral("Ord"), ftWord);
    ds->AddField(QStringLiteral("Stort"), ftLargeint);
    ds->AddField(QStringLiteral("Aktiv"), ftBoolean);
    ds->AddField(QStringLiteral("Belopp"), ftFloat);
    ds->AddField(QStringLiteral("Pris"), ftCurrency);
    ds->AddField(QStringLiteral("Datum"), ftDate);
    ds->AddField(QStringLiteral("Tid"), ftTime);
    ds->AddField(u("Stämpel"), ftDateTime);
    ds->AddField(QStringLiteral("TS"), ftTimeStamp);
    ds->AddField(QStringLiteral("Text"), ftMemo);
    ds->AddField(QStringLiteral("Brev"), ftWideMemo);
    ds->CreateDataSet();
    return ds;
}

// Index 1 holds characters with no ANSI form, index 4 is Antal, and the two memos at 14 and 15
// hold line breaks, a tab, quotes and a backslash.
const QVariantList kSettingsValues = {
    u("Åke Öst – 5 €"), u("漢字 ok"), u("AB"), -12, 123456, 65535, qint64(9000000000LL), true, 1234.5, 99.25,
    kDate, kTime, kDate + kTime, kDate + kTime, u("rad 1\r\nrad 2\t\"citat\" C:\\temp"), u("ett\ntvå"),
};

// The exact bytes a write of kSettingsValues must give. Lines end in CR LF, a boolean is written
// as 1, and floats use a comma as decimal separator. Memo control characters, quotes and
// backslashes are escaped with backslashes so each value stays on one line.
const QByteArray kSettingsFile =
    "[Inst]\r\n"
    "Kundnr F\xF6retag=\xC5ke \xD6st \x96 5 \x80\r\n"
    "Bred=?? ok\r\n"
    "Fast=AB\r\n"
    "Litet=-12\r\n"
    "Antal=123456\r\n"
    "Ord=65535\r\n"
    "Stort=9000000000\r\n"
    "Aktiv=1\r\n"
    "Belopp=1234,5\r\n"
    "Pris=99,25\r\n"
    "Datum=2024-01-05\r\n"
    "Tid=13:45:30\r\n"
    "St\xE4mpel=2024-01-05 13:45:30\r\n"
    "TS=2024-01-05 13:45:30\r\n"
    "Text=rad 1\\r\\nrad 2\\t\\\"citat\\\" C:\\\\temp\r\n"
    "Brev=ett\\ntv\xE5\r\n";

// The current record's values in field order, comparable to kSettingsValues.
QVariantList currentValues(const TDataSet& ds)
{
    QVariantList out;
    for (const TField* f : ds.FieldList())
        out << f->AsVariant();
    return out;
}

class DataSetIniTest : public ::testing::Test {
protected:
    // The directory is declared before the path, so it exists when the path's initializer asks it
    // for a file name.
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("AutoGiro.ini"));
};

class DataSetTextTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("foretag.dat"));
};

// The company list: name, number, instance; the display labels differ from the names.
std::unique_ptr<TClientDataSet> companyList()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetName(QStringLiteral("Foretagslista"));
    ds->AddField(QStringLiteral("Namn"), ftWideString, 100)->SetDisplayLabel(QStringLiteral("Företagsnamn"));
    ds->AddField(QStringLiteral("Idx"), ftInteger);
    ds->AddField(QStringLiteral("Instans"), ftString, 100)->SetDisplayLabel(QStringLiteral("Mapp"));
    ds->CreateDataSet();
    return ds;
}

// Display texts of one field for every record, read by record index.
QStringList column(TDataSet& ds, int field)
{
    QStringList out;
    for (int i = 0; i < ds.RecordCount(); ++i)
        out << ds.DisplayTextAt(i, field);
    return out;
}

} // namespace

// ---------------------------------------------------------------- INI sections

TEST_F(DataSetIniTest, EveryFieldTypeRoundTripsThroughOneSection)
{
    auto out = settingsDataSet();
    out->AppendRecord(kSettingsValues);
    ASSERT_TRUE(WriteRecordToIni(*out, ini, QStringLiteral("Inst"), false));
    // The whole file must match byte for byte, not just the values read back.
    EXPECT_EQ(readBytes(ini).toStdString(), kSettingsFile.toStdString());

    // An empty dataset gets one record, posted.
    auto in = settingsDataSet();
    // The section is given in another case and still found.
    ASSERT_TRUE(ReadRecordFromIni(*in, ini, QStringLiteral("INST"), false));
    EXPECT_EQ(in->State(), dsBrowse);
    ASSERT_EQ(in->RecordCount(), 1);
    QVariantList expected = kSettingsValues;
    expected[1] = u("?? ok");   // no ANSI form of those characters
    EXPECT_EQ(currentValues(*in), expected);

    // A record that is there is overwritten in place, not added to.
    ASSERT_TRUE(ReadRecordFromIni(*in, ini, QStringLiteral("Inst"), false));
    EXPECT_EQ(in->RecordCount(), 1);
    EXPECT_EQ(currentValues(*in), expected);
}

TEST_F(DataSetIniTest, WritingReplacesKeysAndKeepsTheRestOfTheFile)
{
    // The file has a comment line, the key in lower case, an extra key and a second section.
    writeBytes(ini, "; inst\xE4llningar\r\n[Inst]\r\nantal=7\r\nAnnat=kvar\r\n[Mail]\r\nServer=smtp\r\n");
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetName(QStringLiteral("Inst"));
    ds->AddField(QStringLiteral("Antal"), ftInteger);
    ds->AddField(u("Kundnr Företag"), ftString, 20);
    ds->CreateDataSet();
    ds->AppendRecord({42, u("K-1")});
    // Writing finds the section in any case. It replaces antal's value in place, keeps Annat, and
    // adds the new key at the end of the section, before [Mail].
    WriteRecordToIni(*ds, ini, QStringLiteral("inst"));
    EXPECT_EQ(readBytes(ini), QByteArray("; inst\xE4llningar\r\n[Inst]\r\nantal=42\r\nAnnat=kvar\r\n"
                                         "Kundnr F\xF6retag=K-1\r\n[Mail]\r\nServer=smtp\r\n"));
}

TEST_F(DataSetIniTest, DisplayLabelsNameTheKeysWhenAsked)
{
    auto ds = settingsDataSet();
    ds->FieldByName(QStringLiteral("Antal"))->SetDisplayLabel(u("Antal dagar före"));
    ds->AppendRecord(kSettingsValues);
    // With the last argument true, each key is the field's display label, so Antal is stored only
    // under its label.
    WriteRecordToIni(*ds, ini, QStringLiteral("Inst"), true);
    const IniFile file(ini);
    EXPECT_EQ(file.ReadString(QStringLiteral("Inst"), u("Antal dagar före"), {}), QStringLiteral("123456"));
    EXPECT_FALSE(file.ValueExists(QStringLiteral("Inst"), QStringLiteral("Antal")));

    auto in = settingsDataSet();
    in->FieldByName(QStringLiteral("Antal"))->SetDisplayLabel(u("Antal dagar före"));
    ReadRecordFromIni(*in, ini, QStringLiteral("Inst"), true);
    EXPECT_EQ(in->FieldByName(QStringLiteral("Antal"))->AsInteger(), 123456);
    // Read by field name, the key under its label is not found.
    auto byName = settingsDataSet();
    // Read by field name, only Antal's key is missing. Antal stays null while the other fields,
    // such as Litet, are read.
    ReadRecordFromIni(*byName, ini, QStringLiteral("Inst"), false);
    EXPECT_TRUE(byName->FieldByName(QStringLiteral("Antal"))->IsNull());
    EXPECT_EQ(byName->FieldByName(QStringLiteral("Litet"))->AsInteger(), -12);
}

TEST_F(DataSetIniTest, NullIsWrittenEmptyAndEmptyOrMissingNeverClearsAField)
{
    auto out = settingsDataSet();
    out->Append();
    out->FieldByName(QStringLiteral("Antal"))->SetAsInteger(5);
    out->Post();
    // Only Antal has a value; every null field is written as an empty "Key=" line.
    WriteRecordToIni(*out, ini, QStringLiteral("Inst"));
    const QByteArray bytes = readBytes(ini);
    EXPECT_TRUE(bytes.contains("\r\nAktiv=\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\r\nDatum=\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nText=\r\n"));

    // A record holding values keeps every one the file has no value for.
    auto in = settingsDataSet();
    in->AppendRecord(kSettingsValues);
    // The read below meets empty keys and one missing key. Neither clears a field, so only Antal
    // changes, to 5.
    IniFile(ini).DeleteKey(QStringLiteral("Inst"), QStringLiteral("Belopp"));
    ReadRecordFromIni(*in, ini, QStringLiteral("Inst"));
    QVariantList expected = kSettingsValues;
    expected[4] = 5;
    EXPECT_EQ(currentValues(*in), expected);
}

TEST_F(DataSetIniTest, ValuesAFieldCannotTakeLeaveItAsItWas)
{
    // Each case starts from a posted record holding before, reads a file with one key, and expects
    // after.
    struct Case { const char* field; const char* value; QVariant before; QVariant after; };
    // Examples: "$1F" is read as hexadecimal 31. 70000 is out of Smallint range, -1 is out of Word
    // range, and the last value is one past the Largeint maximum. Any nonzero number is true, but
    // "True" is not accepted. A date-time text sets a date field's date, and "ABCDEF" is cut to
    // the fixed size of 4.
    const Case cases[] = {
        {"Antal", "abc", 7, 7},
        {"Antal", "$1F", 7, 31},
        {"Antal", "12x", QVariant(), QVariant()},
        {"Litet", "70000", 3, 3},
        {"Ord", "-1", 3, 3},
        {"Stort", "9223372036854775808", qint64(1), qint64(1)},
        {"Aktiv", "0", true, false},
        {"Aktiv", "5", false, true},
        {"Aktiv", "-1", false, true},
        {"Aktiv", "True", false, false},     // the file holds numbers
        {"Aktiv", "ja", QVariant(), QVariant()},
        {"Belopp", "1.5", 2.0, 2.0},         // the locale's decimal separator is the comma
        {"Belopp", "1,25", 2.0, 1.25},
        {"Belopp", "x", QVariant(), QVariant()},
        {"Datum", "2024-02-30", kDate, kDate},
        {"Datum", "2024-02-29 10:00", kDate, EncodeDate(2024, 2, 29)},
        {"Tid", "25:00", kTime, kTime},
        {"Tid", "07:05", kTime, EncodeTime(7, 5, 0, 0)},
        {"St\xC3\xA4mpel", "igår", kDate, kDate},
        {"Kundnr F\xC3\xB6retag", "   ", u("x"), u("x")},   // blanks around a value are no value
        {"Fast", "ABCDEF", u("x"), u("ABCD")},
    };
    for (const auto& c : cases) {
        const QString field = u(c.field);
        auto ds = settingsDataSet();
        ds->Append();
        ds->FieldByName(field)->SetAsVariant(c.before);
        ds->Post();
        // The key and value are written through StringToAnsi, as the writer does, so the key
        // matches the field name when read.
        writeBytes(ini, "[Inst]\r\n" + StringToAnsi(field) + "=" + StringToAnsi(u(c.value)) + "\r\n");
        // A value a field cannot take is passed over, not thrown.
        EXPECT_NO_THROW(ReadRecordFromIni(*ds, ini, QStringLiteral("Inst"))) << c.field << " " << c.value;
        EXPECT_EQ(ds->FieldByName(field)->AsVariant(), c.after) << c.field << " " << c.value;
        EXPECT_EQ(ds->State(), dsBrowse);
    }
}

TEST_F(DataSetIniTest, MissingFileKeepsTheRecordAndWritingCreatesIt)
{
    auto ds = settingsDataSet();
    ds->AppendRecord(kSettingsValues);
    // With no file the read still succeeds, leaves the record as it was and creates no file.
    ASSERT_TRUE(ReadRecordFromIni(*ds, ini, QStringLiteral("Inst")));
    EXPECT_EQ(currentValues(*ds), kSettingsValues);
    EXPECT_FALSE(QFile::exists(ini));

    // An empty dataset gets an empty record.
    auto empty = settingsDataSet();
    ReadRecordFromIni(*empty, ini, QStringLiteral("Inst"));
    EXPECT_EQ(empty->RecordCount(), 1);

    // Writing creates the file with the same bytes as the first test.
    WriteRecordToIni(*ds, ini, QStringLiteral("Inst"));
    EXPECT_EQ(readBytes(ini), kSettingsFile);
}

TEST_F(DataSetIniTest, ARecordIsSavedWholeOrNotAtAll)
{
    writeBytes(ini, "[Inst]\r\nAntal=1\r\n");
    auto ds = settingsDataSet();
    QVariantList values = kSettingsValues;
    values[0] = u("två\r\nrader");   // a plain text field cannot hold a line break in the file
    ds->AppendRecord(values);
    // A line break in a plain string field fails the write before anything reaches the file, so
    // the old content stays.
    EXPECT_THROW(WriteRecordToIni(*ds, ini, QStringLiteral("Inst")), Exception);
    EXPECT_EQ(readBytes(ini), QByteArray("[Inst]\r\nAntal=1\r\n"));

    // A folder that cannot be written: the error reaches the caller.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // A directory stands where the file should be, so the file cannot be opened for writing.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x.ini")));
    ds->Edit();
    ds->Fields(0)->SetAsString(u("ok"));
    ds->Post();
    EXPECT_THROW(WriteRecordToIni(*ds, blocked + QStringLiteral("/x.ini"), QStringLiteral("Inst")), Exception);
}

TEST_F(DataSetIniTest, AFailedReadLeavesNoRecordHalfFilled)
{
    writeBytes(ini, "[Inst]\r\nAntal=9\r\n");
    auto ds = settingsDataSet();
    // A post that throws must not leave the dataset in insert or edit state.
    ds->BeforePost = [](TDataSet&) { throw Exception(QStringLiteral("nej")); };
    EXPECT_THROW(ReadRecordFromIni(*ds, ini, QStringLiteral("Inst")), Exception);
    EXPECT_EQ(ds->State(), dsBrowse);
    // On an empty dataset the inserted record is dropped.
    EXPECT_EQ(ds->RecordCount(), 0);

    ds->BeforePost = nullptr;
    ds->AppendRecord({u("kvar")});
    ds->BeforePost = [](TDataSet&) { throw Exception(QStringLiteral("nej")); };
    EXPECT_THROW(ReadRecordFromIni(*ds, ini, QStringLiteral("Inst")), Exception);
    EXPECT_EQ(ds->State(), dsBrowse);
    // On an existing record the file's value is undone while the record's own values stay.
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("Antal"))->IsNull());
    EXPECT_EQ(ds->Fields(0)->AsString(), u("kvar"));
}

TEST_F(DataSetIniTest, ARecordAlreadyBeingEditedIsFilledAndPosted)
{
    writeBytes(ini, "[Inst]\r\nAntal=9\r\n");
    auto ds = settingsDataSet();
    ds->AppendRecord({u("a")});
    // An edit already open is not cancelled: its pending value "b" stays, Antal is added, and both
    // are posted without a new record.
    ds->Edit();
    ds->Fields(0)->SetAsString(u("b"));
    ReadRecordFromIni(*ds, ini, QStringLiteral("Inst"));
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->Fields(0)->AsString(), u("b"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Antal"))->AsInteger(), 9);
    EXPECT_EQ(ds->RecordCount(), 1);
}

// ---------------------------------------------------------------- delimited text

TEST_F(DataSetTextTest, SavingWritesOneLinePerRecordWithCrLf)
{
    auto ds = companyList();
    ds->AppendRecord({u("Åkeri AB"), 1, u("akeri")});
    ds->AppendRecord({u("Öst & Co"), QVariant(), u("ost")});
    ds->First();
    // The file uses the tab separator, a header of field names and CR LF line ends. A null Idx is
    // written as an empty column.
    ASSERT_TRUE(SaveDataSetToTextFile(*ds, file, QLatin1Char('\t'), true));
    EXPECT_EQ(readBytes(file), QByteArray("Namn\tIdx\tInstans\r\n"
                                          "\xC5keri AB\t1\takeri\r\n"
                                          "\xD6st & Co\t\tost\r\n"));
    // Saving leaves the dataset past its last record.
    EXPECT_TRUE(ds->Eof());

    QStringList lines{QStringLiteral("old")};
    // Both records are written though the dataset stands at Eof, and the list's old content is
    // replaced. With the header false there is no header line.
    SaveDataSetToStrings(*ds, lines, QLatin1Char(';'), false, true);
    EXPECT_EQ(lines, (QStringList{u("Åkeri AB;1;akeri"), u("Öst & Co;;ost")}));
    // With both flags true the header line uses display labels.
    SaveDataSetToStrings(*ds, lines, QLatin1Char(';'), true, true);
    EXPECT_EQ(lines.first(), u("Företagsnamn;Idx;Mapp"));
}

TEST_F(DataSetTextTest, HiddenFieldsAreLeftOutWithoutAnEmptyFirstColumn)
{
    auto ds = companyList();
    ds->AppendRecord({u("A"), 1, u("a")});
    ds->AppendRecord({u("B"), 2, u("b")});
    struct Case { bool name, idx, inst; QStringList lines; };
    // With only Instans visible, no empty column is left for the hidden ones. With every field
    // hidden, each line is empty, the header too.
    const Case cases[] = {
        {false, true, true, {"Idx\tInstans", "1\ta", "2\tb"}},
        {true, false, true, {"Namn\tInstans", "A\ta", "B\tb"}},
        {false, false, true, {"Instans", "a", "b"}},
        {false, false, false, {"", "", ""}},
    };
    for (const auto& c : cases) {
        ds->Fields(0)->SetVisible(c.name);
        ds->Fields(1)->SetVisible(c.idx);
        ds->Fields(2)->SetVisible(c.inst);
        QStringList lines;
        // The last argument true writes visible fields only.
        SaveDataSetToStrings(*ds, lines, QLatin1Char('\t'), true, false, true);
        EXPECT_EQ(lines, c.lines) << c.lines.first().toStdString();
        // Without VisibleOnly every field is written.
        SaveDataSetToStrings(*ds, lines, QLatin1Char('\t'), true);
        EXPECT_EQ(lines.first(), QStringLiteral("Namn\tIdx\tInstans"));
    }
}

TEST_F(DataSetTextTest, EveryFieldTypeRoundTripsThroughOneLine)
{
    auto out = settingsDataSet();
    out->AppendRecord(kSettingsValues);
    // The second record has every field null.
    out->Append();   // all null
    out->Post();
    QStringList lines;
    SaveDataSetToStrings(*out, lines, QLatin1Char('\t'), true);
    ASSERT_EQ(lines.size(), 3);
    // Tabs and line breaks of memos are escaped, so the line keeps its columns.
    EXPECT_EQ(GetDelimitedField(lines[1], QLatin1Char('\t'), 14), u("rad 1\\r\\nrad 2\\t\\\"citat\\\" C:\\\\temp"));
    // A boolean is written as True in text, unlike the 1 in an INI file.
    EXPECT_EQ(GetDelimitedField(lines[1], QLatin1Char('\t'), 7), u("True"));
    // Sixteen empty columns are joined by fifteen tabs.
    EXPECT_EQ(lines[2], QString(15, QLatin1Char('\t')));

    SaveLinesToFile(file, lines);
    auto in = settingsDataSet();
    ASSERT_TRUE(LoadDataSetFromTextFile(in.get(), file, QLatin1Char('\t'), true));
    ASSERT_EQ(in->RecordCount(), 2);
    // After loading, the first loaded record is current.
    EXPECT_EQ(in->RecNo(), 1);
    QVariantList expected = kSettingsValues;
    // The file round trip loses characters with no ANSI form, as the INI one does.
    expected[1] = u("?? ok");
    EXPECT_EQ(currentValues(*in), expected);
    in->Next();
    for (const TField* f : in->FieldList())
        EXPECT_TRUE(f->IsNull() || f->AsString().isEmpty()) << f->FieldName().toStdString();
}

TEST_F(DataSetTextTest, HeaderColumnsFindFieldsByNameOrLabelInAnyCase)
{
    auto ds = companyList();
    // Header columns match a field by name or label in any case: MAPP finds Instans by label and
    // namn finds Namn. The unknown column is skipped, and the empty one stops the header.
    const QStringList lines = {
        u("MAPP\tokänd\tnamn\t\tidx"),   // the empty column ends the header: idx is never read
        u(" inst1 \tzzz\tFöretag 1\t\t7"),
        u("inst2\tzzz\tFöretag 2"),
        u("inst3"),
        u("inst4\tzzz\tFöretag 4\textra\t8\tmore"),
    };
    ASSERT_TRUE(LoadDataSetFromStrings(ds.get(), lines, QLatin1Char('\t'), true));
    EXPECT_EQ(ds->RecNo(), 1);
    // Values are loaded as they stand, spaces kept. A short line leaves the remaining fields
    // empty, and extra columns are ignored.
    EXPECT_EQ(column(*ds, 2), (QStringList{u(" inst1 "), u("inst2"), u("inst3"), u("inst4")}));
    EXPECT_EQ(column(*ds, 0), (QStringList{u("Företag 1"), u("Företag 2"), u(""), u("Företag 4")}));
    EXPECT_EQ(column(*ds, 1), (QStringList{u(""), u(""), u(""), u("")}));
}

TEST_F(DataSetTextTest, AColumnNamingTwoFieldsFillsBothAndShiftsNothing)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->AddField(QStringLiteral("Kod"), ftString, 10);
    ds->AddField(QStringLiteral("Kopia"), ftString, 10)->SetDisplayLabel(QStringLiteral("KOD"));
    ds->AddField(QStringLiteral("Namn"), ftString, 10);
    ds->CreateDataSet();
    // "Kod" matches Kod by name and Kopia by label, so both get k1, and Namn still gets the second
    // column.
    LoadDataSetFromStrings(ds.get(), {u("Kod\tNamn"), u("k1\tn1")}, QLatin1Char('\t'), true);
    EXPECT_EQ(currentValues(*ds), (QVariantList{u("k1"), u("k1"), u("n1")}));
}

TEST_F(DataSetTextTest, WithoutHeaderAnOpenDatasetTakesColumnsInFieldOrder)
{
    auto ds = companyList();
    ds->AppendRecord({u("Före"), 0, u("f")});
    // Without a header the columns go to the fields in order. The fifth line's fourth column has
    // no field and is dropped.
    ASSERT_TRUE(LoadDataSetFromStrings(ds.get(), {u("Instans\t1"), u("B\t\tb\tx"), u("\\n")}, QLatin1Char('\t'), false));
    // The records already there stay; every line is data, the first one too.
    EXPECT_EQ(column(*ds, 0), (QStringList{u("Före"), u("Instans"), u("B"), u("\\n")}));
    EXPECT_EQ(column(*ds, 1), (QStringList{u("0"), u("1"), u(""), u("")}));
    EXPECT_EQ(column(*ds, 2), (QStringList{u("f"), u(""), u("b"), u("")}));
    // Loading returns to the first record, including the one that was already there.
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST_F(DataSetTextTest, ABadValueEndsTheLoadWithoutAHalfRecord)
{
    auto ds = companyList();
    const QStringList lines = {u("Namn\tIdx\tInstans"), u("A\t1\ta"), u("B\tett\tb"), u("C\t3\tc")};
    try {
        // "ett" is no integer: load stops with an error naming the value. B is dropped, and C is
        // never read.
        LoadDataSetFromStrings(ds.get(), lines, QLatin1Char('\t'), true);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ett"))) << e.message().toStdString();
    }
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(column(*ds, 0), QStringList{u("A")});

    // A record the dataset refuses on post is dropped the same way.
    ds->FieldByName(QStringLiteral("Instans"))->SetRequired(true);
    // Instans is missing from this header, so the required field fails the post and D is dropped
    // the same way.
    EXPECT_THROW(LoadDataSetFromStrings(ds.get(), {u("Namn\tIdx"), u("D\t4")}, QLatin1Char('\t'), true),
                 EDatabaseError);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_F(DataSetTextTest, AClosedDatasetIsBuiltFromTheFirstLine)
{
    TClientDataSet ds;
    ds.AddField(QStringLiteral("Gammal"), ftInteger);
    // The closed dataset's old field is replaced by fields named from the trimmed header texts, as
    // 255-character strings. The blank third column stops the names, so Kvar is never a field.
    ASSERT_TRUE(LoadDataSetFromStrings(&ds, {u(" Kund nr \tNamn\t \tKvar"), u("1\tAnna\tx\ty")}, QLatin1Char('\t'), false));
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.FieldCount(), 2);   // the blank column ends the names
    EXPECT_EQ(ds.Fields(0)->FieldName(), QStringLiteral("Kund nr"));
    EXPECT_EQ(ds.Fields(0)->DataType(), ftString);
    EXPECT_EQ(ds.Fields(0)->Size(), 255);
    EXPECT_EQ(column(ds, 0), (QStringList{u(" Kund nr "), u("1")}));   // the first line is a record too
    EXPECT_EQ(column(ds, 1), (QStringList{u("Namn"), u("Anna")}));

    // With a header the untrimmed columns become the display labels and are not loaded.
    ds.Close();
    // With a header the trimmed texts name the fields, and the texts as written become the display
    // labels.
    ASSERT_TRUE(LoadDataSetFromStrings(&ds, {u(" Kund nr \tNamn"), u("2\tBo")}, QLatin1Char('\t'), true));
    EXPECT_EQ(ds.Fields(0)->FieldName(), QStringLiteral("Kund nr"));
    EXPECT_EQ(ds.Fields(0)->DisplayLabel(), QStringLiteral(" Kund nr "));
    EXPECT_EQ(column(ds, 0), QStringList{u("2")});
}

TEST_F(DataSetTextTest, NothingToLoadChangesNothing)
{
    auto ds = companyList();
    ds->AppendRecord({u("A"), 1, u("a")});
    // An empty list, a missing file and an empty file all return false and load nothing.
    EXPECT_FALSE(LoadDataSetFromStrings(ds.get(), {}, QLatin1Char('\t'), true));
    EXPECT_FALSE(LoadDataSetFromTextFile(ds.get(), file, QLatin1Char('\t'), true));
    writeBytes(file, "");
    EXPECT_FALSE(LoadDataSetFromTextFile(ds.get(), file, QLatin1Char('\t'), true));
    EXPECT_EQ(ds->RecordCount(), 1);

    // A header alone loads no records.
    EXPECT_TRUE(LoadDataSetFromStrings(ds.get(), {u("Namn\tIdx\tInstans")}, QLatin1Char('\t'), true));
    EXPECT_EQ(ds->RecordCount(), 1);

    // A closed dataset cannot be built from an empty first line.
    TClientDataSet closed;
    closed.AddField(QStringLiteral("A"), ftString, 5);
    // A closed dataset cannot be built from an empty first line, so it stays closed and keeps its
    // old field.
    EXPECT_THROW(LoadDataSetFromStrings(&closed, {u(""), u("x")}, QLatin1Char('\t'), false), EDatabaseError);
    EXPECT_FALSE(closed.Active());
    EXPECT_EQ(closed.FieldCount(), 1);
}

TEST_F(DataSetTextTest, FilesAreReadAsAnsiOrByTheirByteOrderMark)
{
    auto ds = companyList();
    // Without a byte order mark the file is read as ANSI.
    writeBytes(file, "Namn\tInstans\r\n\xC5keri \x96 AB\takeri\r\n");
    ASSERT_TRUE(LoadDataSetFromTextFile(ds.get(), file, QLatin1Char('\t'), true));
    // With a UTF-8 byte order mark the file is read as UTF-8, and bare LF line ends split lines as
    // well. Both loads append, giving two records.
    writeBytes(file, "\xEF\xBB\xBFNamn\tInstans\nÖst € AB\tost\n");
    ASSERT_TRUE(LoadDataSetFromTextFile(ds.get(), file, QLatin1Char('\t'), true));
    EXPECT_EQ(column(*ds, 0), (QStringList{u("Åkeri – AB"), u("Öst € AB")}));
    EXPECT_EQ(column(*ds, 2), (QStringList{u("akeri"), u("ost")}));
}

TEST_F(DataSetTextTest, LoadingWithoutADatasetUsesTheSpareOne)
{
    // With no dataset the load uses a spare dataset built from the header.
    EXPECT_TRUE(LoadDataSetFromStrings(nullptr, {u("A\tB"), u("1\t2"), u("3\t4")}, QLatin1Char('\t'), true));
    TClientDataSet* spare = CreateDataSetFromHeader(nullptr, QStringLiteral("X"), QLatin1Char('\t'));
    ASSERT_NE(spare, nullptr);
    // Each call without a dataset returns the same spare dataset, rebuilt from the new header,
    // here with two fields and no records.
    EXPECT_EQ(CreateDataSetFromHeader(nullptr, QStringLiteral("Y\tZ"), QLatin1Char('\t')), spare);
    EXPECT_EQ(spare->FieldCount(), 2);
    EXPECT_TRUE(spare->IsEmpty());
    // An empty header changes nothing, also not a missing dataset.
    EXPECT_EQ(CreateDataSetFromHeader(nullptr, QString(), QLatin1Char('\t')), nullptr);
    EXPECT_THROW(LoadDataSetFromStrings(nullptr, {u(""), u("1")}, QLatin1Char('\t'), false), EDatabaseError);
}

TEST_F(DataSetTextTest, RebuildingFromAHeaderDropsTheOldFieldsAndRecords)
{
    auto ds = companyList();
    ds->AppendRecord({u("A"), 1, u("a")});
    // An empty header returns the dataset untouched, fields and all.
    EXPECT_EQ(CreateDataSetFromHeader(ds.get(), QString(), QLatin1Char('\t')), ds.get());
    EXPECT_EQ(ds->FieldCount(), 3);

    // A new header drops the old fields and records and leaves the dataset open and empty, split
    // here on ';'.
    EXPECT_EQ(CreateDataSetFromHeader(ds.get(), u("Ett;Två"), QLatin1Char(';')), ds.get());
    EXPECT_TRUE(ds->Active());
    EXPECT_TRUE(ds->IsEmpty());
    ASSERT_EQ(ds->FieldCount(), 2);
    EXPECT_EQ(ds->Fields(1)->FieldName(), u("Två"));

    // Names that differ only in case, or a blank name, are refused.
    EXPECT_THROW(CreateDataSetFromHeader(ds.get(), u("A\ta"), QLatin1Char('\t')), EDatabaseError);
    EXPECT_THROW(CreateDataSetFromHeader(ds.get(), u(" \tA"), QLatin1Char('\t')), EDatabaseError);
}

TEST_F(DataSetTextTest, TheCompanyListSurvivesASaveAndLoad)
{
    auto out = companyList();
    out->SetIndexFieldNames(QStringLiteral("Namn"));
    out->AppendRecord({u("Bas"), 0, u("")});
    out->AppendRecord({u("Öst AB"), QVariant(), u("ost")});
    out->AppendRecord({u("Åkeri AB"), 3, u("akeri")});
    // The filter leaves out Bas; the index on Namn orders the rest.
    out->SetFilter(QStringLiteral("Instans <> ''"));
    out->SetFiltered(true);
    SaveDataSetToTextFile(*out, file, QLatin1Char('\t'), true);
    // Only filtered records are saved, in index order.
    EXPECT_EQ(readBytes(file), QByteArray("Namn\tIdx\tInstans\r\n\xC5keri AB\t3\takeri\r\n\xD6st AB\t\tost\r\n"));

    auto in = companyList();
    in->SetIndexFieldNames(QStringLiteral("Namn"));
    in->AppendRecord({u("Bas"), 0, u("")});
    // The loaded records join Bas in index order, and the null Idx comes back empty.
    LoadDataSetFromTextFile(in.get(), file, QLatin1Char('\t'), true);
    EXPECT_EQ(column(*in, 0), (QStringList{u("Bas"), u("Åkeri AB"), u("Öst AB")}));
    EXPECT_EQ(column(*in, 1), (QStringList{u("0"), u("3"), u("")}));
}
