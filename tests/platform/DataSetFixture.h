#pragma once
// A small dataset for the dataset tests: NR integer, NAMN text(20), BELOPP float,
// DATUM date, AKTIV Boolean.
#include "platform/DataSet.h"

#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline std::unique_ptr<platform::TClientDataSet> MakeDataSet(const std::vector<QVariantList>& rows = {})
{
    using namespace platform;
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetName(QStringLiteral("Test"));
    ds->AddField(QStringLiteral("NR"), ftInteger);
    ds->AddField(QStringLiteral("NAMN"), ftString, 20);
    ds->AddField(QStringLiteral("BELOPP"), ftFloat);
    ds->AddField(QStringLiteral("DATUM"), ftDate);
    ds->AddField(QStringLiteral("AKTIV"), ftBoolean);
    ds->CreateDataSet();
    for (const QVariantList& r : rows)
        ds->AppendRecord(r);
    if (!rows.empty())
        ds->First();
    return ds;
}

// The NR values of the visible records in cursor order; the cursor ends where it was.
inline std::vector<int> Numbers(platform::TClientDataSet& ds)
{
    std::vector<int> out;
    for (int i = 0; i < ds.RecordCount(); ++i)
        out.push_back(ds.ValueAt(i, 0).toInt());
    return out;
}

inline QStringList Names(platform::TClientDataSet& ds)
{
    QStringList out;
    for (int i = 0; i < ds.RecordCount(); ++i)
        out << ds.DisplayTextAt(i, 1);
    return out;
}
