// TClientDataSet: Locate and Lookup.
#include "platform/DataSetPrivate.h"

#include "platform/Collation.h"

#include <algorithm>

namespace platform {

using dataset_detail::CompareValues;
using dataset_detail::SplitFieldNames;

// ---------------------------------------------------------------------------------
// Locate and Lookup

TClientDataSet::KeySpec TClientDataSet::keySpec(const QString& keyFields, const QVariant& keyValues,
                                                TLocateOptions options) const
{
    // Builds one part per key field. A single name takes keyValues as it is; several names need a
    // list with exactly one value per name.
    KeySpec k;
    k.caseInsensitive = options.testFlag(loCaseInsensitive);
    k.partial = options.testFlag(loPartialKey);
    const QStringList names = SplitFieldNames(keyFields);
    if (names.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: No key fields given").arg(Name()));
    QVariantList values;
    if (names.size() == 1)
        values << keyValues;
    else
        values = keyValues.toList();
    if (values.size() != names.size())
        throw EDatabaseError(QStringLiteral("%1: %2 key fields but %3 values").arg(Name()).arg(names.size()).arg(values.size()));
    for (int i = 0; i < names.size(); ++i) {
        KeySpec::Part p;
        const TField* f = FieldByName(names[i]);
        p.field = f->Index();
        const QVariant& v = values[i];
        // A null or invalid key value means the record's field must be null.
        p.isNull = !v.isValid() || v.isNull();
        if (!p.isNull) {
            // A caller-given string is kept as text for partial matching; for other value types
            // the text comes later from the field's text form.
            p.text = v.typeId() == QMetaType::QString ? v.toString() : QString();
            if (IsStringType(f->DataType())) {
                p.text = v.toString();
                p.value = p.text;
            } else {
                // Convert through a scratch field so the value takes the field's stored form.
                try {
                    // A conversion error makes this part unusable instead of throwing, so it can
                    // only match by partial text.
                    TField scratch(const_cast<TClientDataSet*>(this), f->FieldName(), f->DataType(), f->Size());
                    if (v.typeId() == QMetaType::QString) {
                        p.value = scratch.convertFromString(v.toString());
                    } else if (v.typeId() == QMetaType::Bool) {
                        // A bool given for a non-Boolean field is stored as the integer 1 or 0.
                        p.value = f->DataType() == ftBoolean ? QVariant(v.toBool()) : scratch.convertFromInteger(v.toBool());
                    } else if (v.typeId() == QMetaType::QDate) {
                        p.value = scratch.convertFromDateTime(FromQDate(v.toDate()));
                    } else if (v.typeId() == QMetaType::QDateTime) {
                        p.value = scratch.convertFromDateTime(FromQDateTime(v.toDateTime()));
                    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                        p.value = scratch.convertFromFloat(v.toDouble());
                    } else {
                        p.value = scratch.convertFromInteger(v.toLongLong());
                    }
                    if (p.text.isEmpty())
                        p.text = f->TextOf(p.value);
                    p.usable = p.value.isValid();
                } catch (const EConvertError&) {
                    p.usable = false;
                }
            }
        }
        k.parts.push_back(std::move(p));
    }
    return k;
}

// Every part must hold. For text fields a null record value reads as empty text; for other fields
// a null record value never matches a non-null key.
bool TClientDataSet::matches(const Row* r, const KeySpec& k) const
{
    const Qt::CaseSensitivity cs = k.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const KeySpec::Part& p : k.parts) {
        const QVariant& v = r->v[size_t(p.field)];
        if (p.isNull) {
            if (v.isValid())
                return false;
            continue;
        }
        const TField* f = m_fieldList[size_t(p.field)];
        if (IsStringType(f->DataType())) {
            const QString s = v.toString();
            if (k.partial ? !s.startsWith(p.text, cs) : s.compare(p.text, cs) != 0)
                return false;
            continue;
        }
        if (!v.isValid())
            return false;
        // Partial keys on non-text fields compare the field's text form by prefix, not by value.
        if (k.partial) {
            if (!f->TextOf(v).startsWith(p.text, cs))
                return false;
            continue;
        }
        if (!p.usable || CompareValues(f->DataType(), v, p.value) != 0)
            return false;
    }
    return true;
}

// The first visible record from `from` on that matches; -1 when none.
int TClientDataSet::findRow(const KeySpec& k, int from) const
{
    const int n = int(m_visible.size());
    const KeySpec::Part& first = k.parts.front();
    // The binary search is used only when the first key field leads the index, that part is
    // non-null and usable, m_pending is false, and the search starts at 0.
    const bool indexed = !m_indexFields.empty() && m_indexFields.front() == first.field && !first.isNull
        && first.usable && !m_pending;
    if (indexed && from == 0) {
        const TField* f = m_fieldList[size_t(first.field)];
        const bool text = IsStringType(f->DataType());
        // A partial key on a non-text field cannot use the index, because text prefixes do not
        // follow the value order.
        if (text || !k.partial) {
            // The index orders texts by CompareStrSv, so every candidate lies in the run
            // that CompareTextSv finds equal to (or, partly, beginning with) the key.
            auto below = [&](const Row* r) {
                const QVariant& v = r->v[size_t(first.field)];
                if (text)
                    return CompareTextSv(v.toString(), first.text) < 0;
                return CompareValues(f->DataType(), v, first.value) < 0;
            };
            auto inRun = [&](const Row* r) {
                const QVariant& v = r->v[size_t(first.field)];
                if (text)
                    return k.partial ? StartsTextSv(first.text, v.toString()) : CompareTextSv(v.toString(), first.text) == 0;
                return CompareValues(f->DataType(), v, first.value) == 0;
            };
            // partition_point needs m_visible ordered so that below holds for a leading run; the
            // scan then checks the full key only within the run that matches the first field.
            auto it = std::partition_point(m_visible.begin(), m_visible.end(), below);
            for (; it != m_visible.end() && inRun(*it); ++it)
                if (matches(*it, k))
                    return int(it - m_visible.begin());
            return -1;
        }
    }
    for (int i = from; i < n; ++i)
        if (matches(m_visible[size_t(i)], k))
            return i;
    return -1;
}

bool TClientDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const KeySpec k = keySpec(keyFields, keyValues, options);
    int pos = findRow(k, 0);
    while (pos < 0) {
        const int before = int(m_visible.size());
        if (!fetchMoreKeepingCursor())
            break;
        // Without an index, only the newly fetched rows past the old count are searched. With an
        // index, the search restarts at 0, since new rows may sort anywhere. The loop ends when no
        // more rows can be fetched.
        pos = findRow(k, m_indexFields.empty() ? before : 0);
    }
    if (pos < 0)
        return false;
    // Scroll events fire only when a record was found; a failed Locate leaves the cursor and the
    // flags as they were.
    DoBeforeScroll();
    scrollTo(pos);
    m_bof = m_eof = false;
    DoAfterScroll();
    return true;
}

QVariant TClientDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    checkActive();
    CheckBrowseMode();
    // Uses no options, so keys match case-sensitively and in full. It searches only the rows
    // already loaded and never moves the cursor.
    const KeySpec k = keySpec(keyFields, keyValues, {});
    std::vector<int> result;
    for (const QString& n : SplitFieldNames(resultFields))
        result.push_back(FieldByName(n)->Index());
    const int pos = findRow(k, 0);
    if (pos < 0)
        return {};
    const Row* r = m_visible[size_t(pos)];
    // One result field returns its value directly; any other count, zero included, returns a list.
    // No match returns an invalid QVariant.
    if (result.size() == 1)
        return r->v[size_t(result.front())];
    QVariantList out;
    for (int f : result)
        out << r->v[size_t(f)];
    return out;
}

} // namespace platform
