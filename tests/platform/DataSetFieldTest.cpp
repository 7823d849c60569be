/*
 * Tests TField conversions in a TClientDataSet. Text goes in and out per field type with comma
 * decimals. Failed conversions raise EConvertError with a Swedish message that names the field by
 * its display label, and they leave the earlier value in place. The typed accessors convert
 * between types, and the field properties have defaults. Each case builds a fresh OneField, so a
 * failure cannot carry into the next case.
 */
#include "platform/DataSet.h"

#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// One field F of the given type in a dataset whose single record is in insert state.
struct OneField {
    // Append places a new record in insert state, so F can be written without calling Edit.
    OneField(TFieldType type, int size = 0)
    {
        ds.AddField(QStringLiteral("F"), type, size);
        ds.CreateDataSet();
        ds.Append();
        f = ds.Fields(0);
    }
    TClientDataSet ds;
    TField* f = nullptr;
};

} // namespace

TEST(DataSetField, TextIsConvertedByTheFieldTypeWithTheFormatSettings)
{
    // out is the text read back, and null tells whether the field is null after the text is set.
    struct Case { TFieldType type; int size; const char* in; const char* out; bool null; };
    const std::vector<Case> cases = {
        {ftInteger, 0, "42", "42", false},
        {ftInteger, 0, " 7", "7", false},
        {ftInteger, 0, "", "", true},
        {ftLargeint, 0, "9000000000", "9000000000", false},
        {ftFloat, 0, "1,5", "1,5", false},
        {ftFloat, 0, "-0,25", "-0,25", false},
        {ftCurrency, 0, "1234,5", "1234,5", false},
        {ftBoolean, 0, "t", "True", false},
        {ftBoolean, 0, "FALSE", "False", false},
        {ftBoolean, 0, "", "", true},
        {ftDate, 0, "2024-03-01", "2024-03-01", false},
        {ftDateTime, 0, "2024-03-01 13:45:10", "2024-03-01 13:45:10", false},
        {ftDateTime, 0, "2024-03-01", "2024-03-01", false},
        {ftTime, 0, "13:45", "13:45:00", false},
        {ftString, 3, "abcdef", "abc", false},
        {ftString, 10, "", "", false},          // an empty text is a value, not null
        {ftFixedChar, 1, "xy", "x", false},
        {ftMemo, 0, "rad 1\r\nrad 2", "rad 1\r\nrad 2", false},
    };
    // Text longer than the size is cut, a blank integer becomes null, a leading space is accepted,
    // and a time without seconds reads back with :00.
    for (const Case& c : cases) {
        OneField t(c.type, c.size);
        t.f->SetAsString(QString::fromUtf8(c.in));
        EXPECT_EQ(t.f->AsString(), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(t.f->IsNull(), c.null) << c.in;
    }
}

// The messages reach the user in error boxes: Swedish, naming the field by its label.
TEST(DataSetField, TextThatDoesNotConvertRaisesNamingTextAndField)
{
    struct Case { TFieldType type; const char* in; const char* message; };
    const std::vector<Case> cases = {
        {ftInteger, "12ab", "'12ab' är inte ett giltigt heltal för fältet Kurs"},
        {ftInteger, "3000000000", "3000000000 är inte ett giltigt värde för fältet Kurs. Värdet ska ligga mellan -2147483648 och 2147483647."},
        {ftSmallint, "40000", "40000 är inte ett giltigt värde för fältet Kurs. Värdet ska ligga mellan -32768 och 32767."},
        {ftWord, "-1", "-1 är inte ett giltigt värde för fältet Kurs. Värdet ska ligga mellan 0 och 65535."},
        {ftFloat, "1.5", "'1.5' är inte ett giltigt decimaltal för fältet Kurs"},
        {ftBoolean, "ja", "'ja' är inte ett giltigt booleskt värde för fältet Kurs"},
        {ftDate, "2024-02-30", "'2024-02-30' är inte ett giltigt datum för fältet Kurs"},
        {ftTime, "25:00", "'25:00' är inte en giltig tid för fältet Kurs"},
        {ftDateTime, "i morgon", "'i morgon' är inte en giltig tidpunkt för fältet Kurs"},
    };
    for (const Case& c : cases) {
        OneField t(c.type);
        t.f->SetDisplayLabel(QStringLiteral("Kurs"));
        // The value 1 gives before a content that the failed SetAsString must leave intact.
        t.f->SetAsVariant(QVariant(1));   // a value that must survive the failure
        const QString before = t.f->AsString();
        try {
            t.f->SetAsString(QString::fromUtf8(c.in));
            ADD_FAILURE() << "no error for " << c.in;
        } catch (const EConvertError& e) {
            // Parse errors quote the text, while range errors leave it unquoted and state the
            // limits of the field type.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(t.f->AsString(), before) << c.in;
    }

    // Reading a text field as a number; a field without a label is named by its name.
    OneField text(ftString, 10);
    text.f->SetAsString(QStringLiteral("abc"));
    // Reading through a typed accessor fails the same way, and because F has no label the message
    // uses its name.
    for (const auto& [read, message] : std::vector<std::pair<std::function<void()>, const char*>>{
             {[&] { text.f->AsInteger(); }, "'abc' är inte ett giltigt heltal för fältet F"},
             {[&] { text.f->AsFloat(); }, "'abc' är inte ett giltigt decimaltal för fältet F"},
             {[&] { text.f->AsBoolean(); }, "'abc' är inte ett giltigt booleskt värde för fältet F"},
             {[&] { text.f->AsDateTime(); }, "'abc' är inte en giltig tidpunkt för fältet F"},
         }) {
        try {
            read();
            ADD_FAILURE() << message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
    }
}

TEST(DataSetField, TypedAccessorsConvertBetweenTypes)
{
    {
        OneField t(ftString, 20);
        t.f->SetAsString(QStringLiteral("12"));
        EXPECT_EQ(t.f->AsInteger(), 12);
        EXPECT_EQ(t.f->AsLargeInt(), 12);
        t.f->SetAsString(QStringLiteral("1,25"));
        EXPECT_DOUBLE_EQ(t.f->AsFloat(), 1.25);
        EXPECT_THROW(t.f->AsInteger(), EConvertError);
        t.f->SetAsString(QStringLiteral("2024-01-02"));
        EXPECT_DOUBLE_EQ(t.f->AsDateTime(), EncodeDate(2024, 1, 2));
        t.f->SetAsInteger(5);
        EXPECT_EQ(t.f->AsString(), QStringLiteral("5"));
        t.f->SetAsBoolean(true);
        EXPECT_EQ(t.f->AsString(), QStringLiteral("True"));
        EXPECT_TRUE(t.f->AsBoolean());
        t.f->SetAsFloat(2.5);
        EXPECT_EQ(t.f->AsString(), QStringLiteral("2,5"));
    }
    {
        OneField t(ftFloat);
        // Halves round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and 2.4999 gives 2.
        for (auto [v, i] : std::vector<std::pair<double, int>>{{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}}) {
            t.f->SetAsFloat(v);
            EXPECT_EQ(t.f->AsInteger(), i) << v;
        }
    }
    {
        OneField t(ftInteger);
        t.f->SetAsFloat(2.5);   // halves to even, as every amount in the system
        EXPECT_EQ(t.f->AsInteger(), 2);
        t.f->SetAsBoolean(true);
        EXPECT_EQ(t.f->AsInteger(), 1);
        // An integer field refuses a date-time value.
        EXPECT_THROW(t.f->SetAsDateTime(EncodeDate(2024, 1, 1)), EConvertError);
    }
    {
        OneField t(ftDate);
        t.f->SetAsDateTime(EncodeDate(2024, 5, 6) + EncodeTime(13, 0, 0, 0));
        EXPECT_DOUBLE_EQ(t.f->AsDateTime(), EncodeDate(2024, 5, 6));   // a date keeps no time
        // AsFloat gives the same day number as AsDateTime, but AsInteger is refused with an
        // English access message.
        EXPECT_DOUBLE_EQ(t.f->AsFloat(), EncodeDate(2024, 5, 6));
        try {
            t.f->AsInteger();
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot access field 'F' as type Integer"));
        }
        t.f->SetAsVariant(QDate(2023, 12, 24));
        EXPECT_EQ(t.f->AsString(), QStringLiteral("2023-12-24"));
        // An empty QVariant makes the field null.
        t.f->SetAsVariant(QVariant());
        EXPECT_TRUE(t.f->IsNull());
    }
    {
        OneField t(ftBoolean);
        EXPECT_FALSE(t.f->AsBoolean());    // null reads as false, 0, ""
        EXPECT_EQ(t.f->AsInteger(), 0);
        EXPECT_EQ(t.f->AsString(), QString());
        t.f->SetAsVariant(QVariant(1));
        EXPECT_TRUE(t.f->AsBoolean());
        // Stored from integer 1, the value reads back as Boolean true, so the field keeps its own
        // type.
        EXPECT_EQ(t.f->AsVariant(), QVariant(true));
    }
    {
        OneField t(ftCurrency);
        t.f->SetAsFloat(1234.5);
        EXPECT_EQ(t.f->AsString(), QStringLiteral("1234,5"));
        // AsString keeps the bare value with a comma, while DisplayText groups thousands with a
        // space and shows two decimals.
        EXPECT_EQ(t.f->DisplayText(), QStringLiteral("1 234,50"));
    }
}

TEST(DataSetField, PropertiesHaveSensibleDefaults)
{
    TClientDataSet ds;
    TField* s = ds.AddField(QStringLiteral("Namn"), ftWideString, 100);
    TField* i = ds.AddField(QStringLiteral("Idx"), ftInteger);
    TField* m = ds.AddField(QStringLiteral("Info"), ftWideMemo, 50);
    EXPECT_EQ(s->DisplayLabel(), QStringLiteral("Namn"));
    s->SetDisplayLabel(QStringLiteral("Företag"));
    EXPECT_EQ(s->DisplayLabel(), QStringLiteral("Företag"));
    EXPECT_EQ(s->FieldName(), QStringLiteral("Namn"));
    EXPECT_EQ(s->Size(), 100);
    // The display width defaults to the size, but the memo field reports size 0 despite the 50
    // given.
    EXPECT_EQ(s->DisplayWidth(), 100);
    EXPECT_EQ(m->Size(), 0);
    // Index counts from 0 in the order fields were added.
    EXPECT_EQ(i->Index(), 1);
    EXPECT_TRUE(i->Visible());
    EXPECT_EQ(i->Tag(), 0);
    s->SetFixedChar(true);
    EXPECT_EQ(s->DataType(), ftWideString);   // only plain strings become fixed-char
    TField* c = ds.AddField(QStringLiteral("Typ"), ftString, 1);
    c->SetFixedChar(true);
    EXPECT_TRUE(c->FixedChar());
    // A plain ftString of size 1 becomes ftFixedChar when marked fixed.
    EXPECT_EQ(c->DataType(), ftFixedChar);
}
