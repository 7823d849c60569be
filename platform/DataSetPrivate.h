#pragma once
// Parts of the dataset shared by its source files; not for users.
#include "platform/DataSet.h"

namespace platform {

struct TClientDataSet::Row {
    quint64 id = 0;    // the bookmark
    quint64 seq = 0;   // place in the order records were added, while an index is set
    std::unique_ptr<QVariant[]> v;
};

// A compiled filter expression, evaluated on a record's values.
struct TClientDataSet::FilterNode {
    std::function<bool(const QVariant* row)> eval;
};

// The criteria of a Locate or Lookup.
struct TClientDataSet::KeySpec {
    struct Part {
        int field = -1;
        bool isNull = false;      // matches null values only
        bool usable = true;       // false: the value cannot be one of the field's values
        QVariant value;           // converted to the field's stored form
        QString text;             // for text comparison
    };
    std::vector<Part> parts;
    bool caseInsensitive = false;
    bool partial = false;
};

class TClientDataSet::MasterLink : public TDataLink {
public:
    MasterLink(TClientDataSet& detail) : TDataLink(false), m_detail(detail) {}

protected:
    void ActiveChanged() override { m_detail.masterChanged(); }
    void DataSetChanged() override { m_detail.masterChanged(); }
    void DataSetScrolled() override { m_detail.masterChanged(); }
    void RecordChanged(TField* f) override;
    void RowInserted(int) override { m_detail.masterChanged(); }
    void RowDeleted(int) override { m_detail.masterChanged(); }
    void RowMoved(int, int) override {}   // the same record stays current

private:
    TClientDataSet& m_detail;
};

namespace dataset_detail {

// Null equals only null; otherwise values of one field's stored form.
bool SameValue(const QVariant& a, const QVariant& b);
// Index order of two stored values of a field of type t: nulls first, texts in
// Swedish order, lower case before upper case.
int CompareValues(TFieldType t, const QVariant& a, const QVariant& b);
// Splits "A;B" into trimmed names (empty parts dropped).
QStringList SplitFieldNames(const QString& names);

// Restores a flag or value on every way out.
template <typename T>
class Restore {
public:
    Restore(T& ref, T value) : m_ref(ref), m_old(ref) { m_ref = value; }
    ~Restore() { m_ref = m_old; }

private:
    T& m_ref;
    T m_old;
};

} // namespace dataset_detail

} // namespace platform
