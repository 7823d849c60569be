/*
 * Moves dataset records to and from INI sections and delimited lines. readField converts an INI
 * value into a field, iniValueOf and textValueOf convert a field into text, and keyOf picks the
 * display label or field name as key or header. Loading without an open dataset builds one from
 * the header line through CreateDataSetFromHeader, falling back to one shared spare dataset. Bulk
 * loads and saves run inside a ControlsDisabled guard.
 */
#include "foundation/DataSetIE.h"

#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "foundation/StrUtil.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <memory>
#include <vector>

namespace foundation {

using namespace platform;

namespace {

QString keyOf(const TField& f, bool useDisplayLabels)
{
    return useDisplayLabels ? f.DisplayLabel() : f.FieldName();
}

// Views of the dataset hear one change at the end instead of one per record.
class ControlsDisabled {
public:
    // Disabling in the constructor and enabling in the destructor pairs the two calls even when a
    // load or save throws; copying is deleted so that no second enable can happen.
    explicit ControlsDisabled(TDataSet& ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~ControlsDisabled() { m_ds.EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    TDataSet& m_ds;
};

TClientDataSet& spareDataSet()
{
    // The spare dataset is created on first use and kept for the run. Every call given no dataset
    // reuses and rebuilds this one, so a pointer returned earlier sees its fields replaced.
    static const std::unique_ptr<TClientDataSet> spare = [] {
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetName(QStringLiteral("DataSetIE"));
        return ds;
    }();
    return *spare;
}

// A value the field cannot take leaves it as it was, null included.
void readField(TField& f, const QString& S)
{
    const TFieldType t = f.DataType();
    try {
        if (IsIntegerType(t)) {
            if (const auto v = TryStrToInt64(S))
                f.SetAsLargeInt(*v);
        } else if (t == ftBoolean) {
            // Booleans are read as integers: "0" gives False and any other integer gives True,
            // while text such as "true" leaves the field unchanged.
            if (const auto v = TryStrToInt64(S))
                f.SetAsBoolean(*v != 0);
        } else if (IsFloatType(t)) {
            if (const auto v = TryStrToFloat(S))
                f.SetAsFloat(*v);
        } else if (IsDateTimeType(t)) {
            if (const auto v = TryStrToDateTime(S))
                f.SetAsDateTime(*v);
        } else if (IsMemoType(t)) {
            f.SetAsString(UnescapeCString(S));
        } else {
            f.SetAsString(S);
        }
    } catch (const EConvertError&) {
        // Out of the field's range.
    }
}

QString iniValueOf(const TField& f)
{
    // Null is written as empty text, which ReadRecordFromIni skips, so reading the section back
    // leaves such a field as it was rather than making it null.
    if (f.IsNull())
        return QString();
    const TFieldType t = f.DataType();
    if (IsIntegerType(t))
        return QString::number(f.AsLargeInt());
    if (t == ftBoolean)
        return f.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    if (IsMemoType(t))
        return EscapeCString(f.AsString());
    return f.AsString();
}

QString textValueOf(const TField& f)
{
    return IsMemoType(f.DataType()) ? EscapeCString(f.AsString()) : f.AsString();
}

} // namespace

bool ReadRecordFromIni(TDataSet& DataSet, const QString& IniFileName, const QString& Section, bool UseDisplayLabels)
{
    const IniFile ini(IniFileName, IniFile::Mode::Buffered);
    // A record the caller already had in edit or insert state is also filled and posted, but it is
    // never cancelled here on failure.
    const bool wasEditing = DataSet.Editing();
    if (!wasEditing) {
        if (DataSet.IsEmpty())
            DataSet.Append();
        else
            DataSet.Edit();
    }
    try {
        for (TField* f : DataSet.FieldList()) {
            // A missing key or an empty value never clears a field.
            const QString S = ini.ReadString(Section, keyOf(*f, UseDisplayLabels), QString());
            if (!S.isEmpty())
                readField(*f, S);
        }
        if (DataSet.Editing())
            DataSet.Post();
    } catch (...) {
        if (!wasEditing && DataSet.Editing())
            DataSet.Cancel();
        throw;
    }
    return true;
}

bool WriteRecordToIni(TDataSet& DataSet, const QString& IniFileName, const QString& Section, bool UseDisplayLabels,
                      FileAccess Access)
{
    IniFile ini(IniFileName, IniFile::Mode::Buffered, Access);
    for (const TField* f : DataSet.FieldList())
        ini.WriteString(Section, keyOf(*f, UseDisplayLabels), iniValueOf(*f));
    // The buffered file is written in one save, after every key is set.
    ini.UpdateFile();
    return true;
}

TClientDataSet* CreateDataSetFromHeader(TClientDataSet* DataSet, const QString& Header, QChar Delimiter)
{
    if (Header.isEmpty())
        return DataSet;
    TClientDataSet* ds = DataSet ? DataSet : &spareDataSet();
    if (ds->Active())
        ds->Close();
    ds->ClearFields();
    for (const QString& column : Header.split(Delimiter)) {
        const QString name = Trim(column);
        // Stops at the first column that is empty after trimming: "A; B;;C" gives fields A and B
        // only.
        if (name.isEmpty())
            break;
        ds->AddField(name, ftString, 255);
    }
    ds->CreateDataSet();
    return ds;
}

bool LoadDataSetFromStrings(TDataSet* DataSet, const QStringList& Lines, QChar Delimiter, bool HasHeader)
{
    if (Lines.isEmpty())
        return false;
    const QString& header = Lines.first();

    // The fields that take each column's values: usually one, none for a column that
    // names no field, several when a column names more than one field.
    std::vector<std::vector<TField*>> columns;
    TDataSet* ds = DataSet;
    if (!ds || !ds->Active()) {
        if (header.isEmpty())
            throw EDatabaseError(QStringLiteral("Första raden är tom: det finns inga kolumner att läsa in."));
        ds = CreateDataSetFromHeader(ds, header, Delimiter);
        // Display labels come from the untrimmed columns, picked by field index; they line up
        // because CreateDataSetFromHeader added the fields in column order.
        const QStringList labels = HasHeader ? header.split(Delimiter) : QStringList();
        for (TField* f : ds->FieldList()) {
            if (HasHeader)
                f->SetDisplayLabel(labels.at(f->Index()));
            columns.push_back({f});
        }
    } else if (!HasHeader) {
        for (TField* f : ds->FieldList())
            columns.push_back({f});
    } else {
        // Each untrimmed column up to the first empty one becomes one entry of columns, so value i
        // of a data line feeds entry i. For example, header "Namn;X;Ort" with fields Namn and Ort
        // gives [Namn], [], [Ort].
        for (const QString& column : header.split(Delimiter)) {
            if (column.isEmpty())
                break;
            std::vector<TField*> fields;
            for (TField* f : ds->FieldList()) {
                if (SameText(f->DisplayLabel(), column) || SameText(f->FieldName(), column))
                    fields.push_back(f);
            }
            columns.push_back(std::move(fields));
        }
    }

    // The guard lives to the end of the function, so First() below also runs with controls
    // disabled.
    ControlsDisabled quiet(*ds);
    // Without HasHeader the header line is also read as the first data record.
    for (qsizetype n = HasHeader ? 1 : 0; n < Lines.size(); ++n) {
        const QStringList values = Lines.at(n).split(Delimiter);
        ds->Append();
        try {
            bool anySet = false;
            for (size_t i = 0; i < columns.size(); ++i) {
                for (TField* f : columns[i]) {
                    // A line with fewer values than columns gives empty text for the rest: with
                    // the example above, "a;b" sets Namn to "a" and Ort to empty.
                    const QString v = qsizetype(i) < values.size() ? values.at(qsizetype(i)) : QString();
                    f->SetAsString(IsMemoType(f->DataType()) ? UnescapeCString(v) : v);
                    anySet = true;
                }
            }
            // A record that no column filled is cancelled, so an open dataset whose fields match
            // no header column gains no empty records.
            if (anySet)
                ds->Post();
            else
                ds->Cancel();
        } catch (...) {
            // No half-filled record stays behind a value that would not convert.
            if (ds->State() == dsInsert)
                ds->Cancel();
            throw;
        }
    }
    ds->First();
    return true;
}

bool LoadDataSetFromTextFile(TDataSet* DataSet, const QString& FileName, QChar Delimiter, bool HasHeader)
{
    const QStringList lines = QFileInfo::exists(FileName) ? LoadLinesFromFile(FileName) : QStringList();
    return LoadDataSetFromStrings(DataSet, lines, Delimiter, HasHeader);
}

bool SaveDataSetToStrings(TDataSet& DataSet, QStringList& Lines, QChar Delimiter, bool WriteHeader,
                          bool UseDisplayLabels, bool VisibleOnly)
{
    Lines.clear();
    std::vector<const TField*> taken;
    for (const TField* f : DataSet.FieldList()) {
        if (!VisibleOnly || f->Visible())
            taken.push_back(f);
    }
    // The delimiter goes between the fields taken, so a line never starts with one
    // when the first field is hidden.
    auto line = [&](auto text) {
        QString s;
        for (size_t i = 0; i < taken.size(); ++i) {
            if (i > 0)
                s += Delimiter;
            s += text(*taken[i]);
        }
        return s;
    };
    // Reserves room for the header and every record, even when no header is written.
    Lines.reserve(DataSet.RecordCount() + 1);
    if (WriteHeader)
        Lines << line([&](const TField& f) { return keyOf(f, UseDisplayLabels); });
    ControlsDisabled quiet(DataSet);
    // Starts from the first record wherever the cursor was; the loop leaves the cursor at Eof.
    DataSet.First();
    while (!DataSet.Eof()) {
        Lines << line(textValueOf);
        DataSet.Next();
    }
    return true;
}

bool SaveDataSetToTextFile(TDataSet& DataSet, const QString& FileName, QChar Delimiter, bool WriteHeader,
                           bool UseDisplayLabels, bool VisibleOnly)
{
    QStringList lines;
    SaveDataSetToStrings(DataSet, lines, Delimiter, WriteHeader, UseDisplayLabels, VisibleOnly);
    SaveLinesToFile(FileName, lines);
    return true;
}

} // namespace foundation
