// Fields: their properties, stored forms and the conversions between value types.
#include "platform/DataSetPrivate.h"

#include "platform/Collation.h"
#include "platform/Format.h"

#include <cmath>
#include <limits>

namespace platform {

bool IsStringType(TFieldType t)
{
    // Memo types count as string types too.
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo || t == ftWideMemo;
}
bool IsMemoType(TFieldType t) { return t == ftMemo || t == ftWideMemo; }
bool IsIntegerType(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint; }
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency; }
bool IsDateTimeType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

namespace dataset_detail {

bool SameValue(const QVariant& a, const QVariant& b)
{
    // Two invalid values are the same, an invalid and a valid value never are, and otherwise
    // QVariant equality decides.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a == b;
}

int CompareValues(TFieldType t, const QVariant& a, const QVariant& b)
{
    // An invalid value sorts before every valid one. Strings go through CompareStrSv, large
    // integers are compared as 64-bit so no precision is lost, booleans put false first, and every
    // other type, dates and times too, compares as double.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid() ? 0 : (a.isValid() ? 1 : -1);
    if (IsStringType(t))
        return CompareStrSv(a.toString(), b.toString());
    if (t == ftLargeint) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (t == ftBoolean)
        return int(a.toBool()) - int(b.toBool());
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

QStringList SplitFieldNames(const QString& names)
{
    // Splits on ';', trims each part and drops empty ones: " a; ;b " gives a and b.
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'))) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

} // namespace dataset_detail

using dataset_detail::SameValue;

namespace {

struct Range {
    qint64 lo, hi;
};

// The allowed range for each integer type; ftLargeint and any other type get the full 64-bit
// range.
Range rangeOf(TFieldType t)
{
    switch (t) {
    case ftSmallint: return {-32768, 32767};
    case ftWord: return {0, 65535};
    case ftInteger: return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    default: return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

// "True"/"False" or any beginning of them, without regard to case.
std::optional<bool> parseBoolean(const QString& s)
{
    // Empty text matches nothing. Example: "t" and "TR" give true, "f" gives false, "x" gives no
    // value.
    if (s.isEmpty())
        return std::nullopt;
    if (QStringLiteral("True").startsWith(s, Qt::CaseInsensitive))
        return true;
    if (QStringLiteral("False").startsWith(s, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

// "hh:nn" or "hh:nn:ss" with the time separator.
std::optional<TDateTime> parseTime(const QString& text, const FormatSettings& fs)
{
    // Two or three parts split on the time separator, with seconds 0 when missing; each part is
    // range-checked, so "24:00" fails.
    const QStringList p = Trim(text).split(fs.timeSeparator);
    if (p.size() < 2 || p.size() > 3)
        return std::nullopt;
    const auto h = TryStrToInt(p[0]), m = TryStrToInt(p[1]);
    const auto s = p.size() == 3 ? TryStrToInt(p[2]) : std::optional<int>(0);
    if (!h || !m || !s || *h < 0 || *h > 23 || *m < 0 || *m > 59 || *s < 0 || *s > 59)
        return std::nullopt;
    return EncodeTime(*h, *m, *s, 0);
}

bool finite(double v) { return std::isfinite(v); }

} // namespace

// Only non-memo string types keep the size; every other type stores 0, which means no length limit
// in convertFromString.
TField::TField(TDataSet* ds, const QString& name, TFieldType type, int size)
    : m_dataSet(ds), m_name(name), m_type(type), m_size(IsStringType(type) && !IsMemoType(type) ? size : 0)
{
}

void TField::SetDisplayLabel(const QString& label)
{
    // This setter and the other layout setters below tell the dataset only when the value really
    // changes.
    if (label == m_label)
        return;
    m_label = label;
    m_dataSet->fieldLayoutChanged();
}

int TField::DisplayWidth() const
{
    // A positive explicit width wins; otherwise a default for the type is used, with sized strings
    // using their size and unsized ones 20.
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_type) {
    case ftString: case ftFixedChar: case ftWideString: return m_size > 0 ? m_size : 20;
    case ftMemo: case ftWideMemo: return 10;
    case ftSmallint: case ftWord: return 6;
    case ftInteger: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftFloat: case ftCurrency: return 10;
    case ftDate: return 10;
    case ftTime: return 10;
    case ftDateTime: case ftTimeStamp: return 18;
    default: return 10;
    }
}

void TField::SetDisplayWidth(int width)
{
    if (width == m_displayWidth)
        return;
    m_displayWidth = width;
    m_dataSet->fieldLayoutChanged();
}

void TField::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_dataSet->fieldLayoutChanged();
}

void TField::SetFixedChar(bool fixed)
{
    // Switches only between ftString and ftFixedChar; every other type stays unchanged.
    if (m_type == ftString && fixed)
        m_type = ftFixedChar;
    else if (m_type == ftFixedChar && !fixed)
        m_type = ftString;
}

const QVariant& TField::current() const
{
    // Values are read through the dataset by this field's index, not stored in the field.
    return m_dataSet->currentValue(m_index);
}

bool TField::IsNull() const { return !current().isValid(); }

void TField::Clear() { assign(QVariant()); }

// Each setter below ends here after conversion, and the dataset stores the result.
void TField::assign(QVariant v) { m_dataSet->setValue(*this, std::move(v)); }

[[noreturn]] void TField::accessError(const char* type) const
{
    throw EConvertError(QStringLiteral("Cannot access field '%1' as type %2").arg(DisplayName(), QLatin1String(type)));
}

QString TField::TextOf(const QVariant& v) const
{
    // A null value gives an empty string; date and time types are stored as doubles and formatted
    // according to their kind.
    if (!v.isValid())
        return {};
    switch (m_type) {
    case ftBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftFloat: case ftCurrency: return FloatToStr(v.toDouble());
    case ftDate: return DateToStr(v.toDouble());
    case ftTime: return TimeToStr(v.toDouble());
    case ftDateTime: case ftTimeStamp: return DateTimeToStr(v.toDouble());
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: return QString::number(v.toLongLong());
    default: return v.toString();
    }
}

QString TField::DisplayTextOf(const QVariant& v) const
{
    // Only currency differs from AsString, using a grouped format with two decimals.
    if (m_type == ftCurrency && v.isValid())
        return FormatFloat(QStringLiteral("# ##0.00"), v.toDouble());
    return TextOf(v);
}

QString TField::AsString() const { return TextOf(current()); }
QString TField::DisplayText() const { return DisplayTextOf(current()); }

qint64 TField::AsLargeInt() const
{
    const QVariant& v = current();
    // A null value reads as 0.
    if (!v.isValid())
        return 0;
    if (IsIntegerType(m_type))
        return v.toLongLong();
    if (m_type == ftBoolean)
        return v.toBool() ? 1 : 0;
    if (IsFloatType(m_type)) {
        const double d = v.toDouble();
        // Floats that are not finite or whose magnitude is 9.2e18 or more would not fit a qint64
        // and are refused; the rest are rounded by RoundHalfEven.
        if (!finite(d) || std::fabs(d) >= 9.2e18)
            throw EConvertError(QString::fromUtf8("%1 är inte ett giltigt heltal för fältet %2").arg(FloatToStr(d), DisplayName()));
        return RoundHalfEven(d);
    }
    if (IsStringType(m_type)) {
        if (const auto i = TryStrToInt64(v.toString()))
            return *i;
        throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt heltal för fältet %2").arg(v.toString(), DisplayName()));
    }
    // Date and time types, and any type not handled above, end here with an access error.
    accessError("Integer");
}

qint32 TField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    // Narrows the 64-bit result and throws rather than wrapping when it lies outside the 32-bit
    // range.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw EConvertError(QString::fromUtf8("%1 är inte ett giltigt heltal för fältet %2").arg(v).arg(DisplayName()));
    return qint32(v);
}

double TField::AsFloat() const
{
    const QVariant& v = current();
    if (!v.isValid())
        return 0.0;
    if (IsIntegerType(m_type))
        return double(v.toLongLong());
    if (m_type == ftBoolean)
        return v.toBool() ? 1.0 : 0.0;
    // Date and time values come back as their stored number.
    if (IsFloatType(m_type) || IsDateTimeType(m_type))
        return v.toDouble();
    // Any remaining type is tried as number text, so no access error is raised here.
    if (const auto d = TryStrToFloat(v.toString()))
        return *d;
    throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt decimaltal för fältet %2").arg(v.toString(), DisplayName()));
}

bool TField::AsBoolean() const
{
    const QVariant& v = current();
    if (!v.isValid())
        return false;
    if (m_type == ftBoolean)
        return v.toBool();
    if (IsIntegerType(m_type))
        return v.toLongLong() != 0;
    if (IsFloatType(m_type))
        return v.toDouble() != 0.0;
    if (IsStringType(m_type)) {
        const QString s = v.toString();
        // Empty text reads as false, whereas convertFromString stores null for empty text in a
        // boolean field.
        if (s.isEmpty())
            return false;
        if (const auto b = parseBoolean(s))
            return *b;
        throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt booleskt värde för fältet %2").arg(s, DisplayName()));
    }
    accessError("Boolean");
}

TDateTime TField::AsDateTime() const
{
    const QVariant& v = current();
    if (!v.isValid())
        return 0.0;
    // Float fields are taken as a TDateTime number directly, and integers after widening to
    // double.
    if (IsDateTimeType(m_type) || IsFloatType(m_type))
        return v.toDouble();
    if (IsIntegerType(m_type))
        return double(v.toLongLong());
    if (IsStringType(m_type)) {
        if (const auto d = TryStrToDateTime(v.toString()))
            return *d;
        throw EConvertError(QString::fromUtf8("'%1' är inte en giltig tidpunkt för fältet %2").arg(v.toString(), DisplayName()));
    }
    accessError("DateTime");
}

QVariant TField::AsVariant() const { return current(); }

QVariant TField::convertFromString(const QString& s) const
{
    if (IsStringType(m_type))
        return m_size > 0 && s.size() > m_size ? QVariant(s.left(m_size)) : QVariant(s);
    if (s.isEmpty())
        return {};
    const QString name = DisplayName();
    if (IsIntegerType(m_type)) {
        const auto i = TryStrToInt64(s);
        if (!i)
            throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt heltal för fältet %2").arg(s, name));
        // Integer text goes through convertFromInteger so the range limits of the field type
        // apply.
        return convertFromInteger(*i);
    }
    if (IsFloatType(m_type)) {
        const auto d = TryStrToFloat(s);
        if (!d)
            throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt decimaltal för fältet %2").arg(s, name));
        return *d;
    }
    if (m_type == ftBoolean) {
        const auto b = parseBoolean(s);
        if (!b)
            throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt booleskt värde för fältet %2").arg(s, name));
        return *b;
    }
    std::optional<TDateTime> d;
    const char* what = "ett giltigt datum";
    switch (m_type) {
    case ftDate: d = TryStrToDate(s); break;
    // Only times use the local parser with the format settings' separator.
    case ftTime: d = parseTime(s, formatSettings()); what = "en giltig tid"; break;
    default: d = TryStrToDateTime(s); what = "en giltig tidpunkt"; break;
    }
    if (!d)
        throw EConvertError(QString::fromUtf8("'%1' är inte %2 för fältet %3").arg(s, QString::fromUtf8(what), name));
    // convertFromDateTime reduces the value to its date or time part when the field needs one.
    return convertFromDateTime(*d);
}

QVariant TField::convertFromInteger(qint64 v) const
{
    if (IsIntegerType(m_type)) {
        const Range r = rangeOf(m_type);
        // Example: ftSmallint with 40000 throws, and so does ftWord with -1.
        if (v < r.lo || v > r.hi)
            throw EConvertError(QString::fromUtf8("%1 är inte ett giltigt värde för fältet %2. Värdet ska ligga mellan %3 och %4.")
                                    .arg(v).arg(DisplayName()).arg(r.lo).arg(r.hi));
        return m_type == ftLargeint ? QVariant(v) : QVariant(int(v));
    }
    if (m_type == ftBoolean)
        return v != 0;
    // An integer for a string field is stored as its text, truncated like any string.
    if (IsStringType(m_type))
        return convertFromString(QString::number(v));
    // Float and date-time types take the value as a double.
    return convertFromFloat(double(v));
}

QVariant TField::convertFromFloat(double v) const
{
    if (IsFloatType(m_type))
        return v;
    if (IsDateTimeType(m_type))
        return convertFromDateTime(v);
    if (IsStringType(m_type))
        return convertFromString(FloatToStr(v));
    if (m_type == ftBoolean)
        return v != 0.0;
    // Reached only for integer fields: values that cannot fit a qint64 are refused before
    // rounding, and convertFromInteger then checks the type's range.
    if (!finite(v) || std::fabs(v) >= 9.2e18)
        throw EConvertError(QString::fromUtf8("%1 är inte ett giltigt värde för fältet %2").arg(FloatToStr(v), DisplayName()));
    return convertFromInteger(RoundHalfEven(v));
}

QVariant TField::convertFromDateTime(TDateTime v) const
{
    switch (m_type) {
    case ftDate: return DateOf(v);
    case ftTime: return TimeOf(v);
    // Float and currency fields store the TDateTime number unchanged; integer and boolean fields
    // fall through to the access error.
    case ftDateTime: case ftTimeStamp: case ftFloat: case ftCurrency: return v;
    default: break;
    }
    if (IsStringType(m_type))
        return convertFromString(DateTimeToStr(v));
    accessError("DateTime");
}

void TField::SetAsString(const QString& v) { assign(convertFromString(v)); }
void TField::SetAsInteger(qint32 v) { assign(convertFromInteger(v)); }
void TField::SetAsLargeInt(qint64 v) { assign(convertFromInteger(v)); }
void TField::SetAsFloat(double v) { assign(convertFromFloat(v)); }
void TField::SetAsDateTime(TDateTime v) { assign(convertFromDateTime(v)); }

void TField::SetAsBoolean(bool v)
{
    // Date and time fields refuse booleans; numeric fields store 1 or 0 through the integer path
    // with its checks.
    if (IsDateTimeType(m_type))
        accessError("Boolean");
    if (IsStringType(m_type))
        assign(convertFromString(v ? QStringLiteral("True") : QStringLiteral("False")));
    else if (m_type == ftBoolean)
        assign(v);
    else
        assign(convertFromInteger(v ? 1 : 0));
}

void TField::SetAsVariant(const QVariant& v)
{
    // Null variants clear the field; the rest go by their type to the matching setter, so
    // conversions and range checks apply, and any other type goes through its text.
    if (!v.isValid() || v.isNull()) {
        Clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: SetAsBoolean(v.toBool()); break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::Char: case QMetaType::UChar:
        SetAsLargeInt(v.toLongLong());
        break;
    case QMetaType::ULongLong: case QMetaType::ULong:
        // Unsigned values above the qint64 maximum are refused, since toLongLong would turn them
        // negative.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw EConvertError(QString::fromUtf8("%1 är inte ett giltigt värde för fältet %2").arg(v.toULongLong()).arg(DisplayName()));
        SetAsLargeInt(v.toLongLong());
        break;
    case QMetaType::Double: case QMetaType::Float: SetAsFloat(v.toDouble()); break;
    case QMetaType::QDate: SetAsDateTime(FromQDate(v.toDate())); break;
    case QMetaType::QDateTime: SetAsDateTime(FromQDateTime(v.toDateTime())); break;
    default: SetAsString(v.toString()); break;
    }
}

QVariant TField::OldValue() const
{
    // While m_peek is set the current value is returned; in edit mode it is the copy Edit took, in
    // insert mode null, and otherwise the current value.
    if (m_dataSet->m_peek)
        return current();
    const TDataSetState st = m_dataSet->State();
    if (st == dsEdit && m_dataSet->m_oldValues)
        return m_dataSet->m_oldValues[m_index];
    if (st == dsInsert)
        return {};
    return current();
}

QVariant TField::NewValue() const { return current(); }

bool TField::Changed() const
{
    // In insert mode any non-null value counts as changed, and outside edit and insert nothing
    // does.
    switch (m_dataSet->State()) {
    case dsEdit: return !SameValue(OldValue(), current());
    case dsInsert: return current().isValid();
    default: return false;
    }
}

} // namespace platform
