// The file viewer's catalogue of record layouts: its layouts, the fields of the current
// layout only, and fields that cover each record's 80 columns without gap or overlap.
#include "app/data/FilLayouter.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace app;
using platform::TClientDataSet;

namespace {

// Each test builds its own pair of datasets with CreateFilLayouter; moving the layouts cursor
// changes which rows the fields dataset holds, so field() and number() always read whichever
// fields row is current.
struct Catalogue {
    Catalogue() { CreateFilLayouter(layouts, fields); }
    TClientDataSet layouts;
    TClientDataSet fields;

    QString field(const char* name) const { return fields.FieldByName(QString::fromLatin1(name))->AsString(); }
    int number(const char* name) const { return fields.FieldByName(QString::fromLatin1(name))->AsInteger(); }
};

} // namespace

TEST(FilLayouter, HoldsTheLayoutsInOrder)
{
    Catalogue c;
    QStringList rows;
    // The walk runs from First to Eof, so the list keeps the dataset's own order and the
    // comparison fails if layouts are reordered.
    for (c.layouts.First(); !c.layouts.Eof(); c.layouts.Next())
        rows << c.layouts.FieldByName("Layout")->AsString() + " " + c.layouts.FieldByName("Name")->AsString();
    EXPECT_EQ(rows, QStringList({QString::fromUtf8("FA -> BGC - Medgivanden"), QString::fromUtf8("FB -> BGC - Betalningsunderlag"),
                                 QString::fromUtf8("FC -> BGC - Makulering/ändring av uppdrag"),
                                 QString::fromUtf8("FD <- BGC - Redovisning av utförda och avvisade betalningar"),
                                 QString::fromUtf8("FE <- BGC - Medgivandeavisering"),
                                 QString::fromUtf8("FF <- BGC - Fellista/registerkontroll"),
                                 QString::fromUtf8("FG <- BGC - Redovisning av makulerade/ändrade medgivanden"),
                                 QString::fromUtf8("PB -> BGC - Betalningsunderlag")}));
}

TEST(FilLayouter, FieldsFollowTheCurrentLayoutAndTileEachRecord)
{
    Catalogue c;
    // A count of 0 means the layout has no field rows, so the inner loop never runs and nothing
    // about columns is checked for it; QMap visits the keys in sorted order.
    const QMap<QString, int> expectedRows = {{"FA", 8}, {"FB", 17}, {"FC", 0}, {"FD", 0},
                                             {"FE", 10}, {"FF", 0}, {"FG", 0}, {"PB", 17}};
    for (auto it = expectedRows.begin(); it != expectedRows.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Locate moves the current layout, and the fields dataset must follow it; ASSERT ends the
        // test if a layout is missing.
        ASSERT_TRUE(c.layouts.Locate("Layout", it.key()));
        EXPECT_EQ(c.fields.RecordCount(), it.value());
        // Within each record type the fields follow each other from column 1 to 80.
        QMap<QString, int> nextColumn;
        for (c.fields.First(); !c.fields.Eof(); c.fields.Next()) {
            EXPECT_EQ(c.field("Layout"), it.key());
            const QString type = c.field("RowType");
            // The first field of each row type must start at column 1 (the default of value);
            // after a field spanning 1-2, the next one of that type must start at 3.
            EXPECT_EQ(c.number("StartPos"), nextColumn.value(type, 1)) << type.toStdString() << " " << c.field("Name").toStdString();
            EXPECT_LE(c.number("StartPos"), c.number("EndPos"));
            // A field ending at 80 leaves 81 here, the value the final check expects.
            nextColumn[type] = c.number("EndPos") + 1;
        }
        // Every row type seen must end exactly at column 80, so a type that stops short or runs
        // past 80 fails here.
        for (auto end = nextColumn.begin(); end != nextColumn.end(); ++end)
            EXPECT_EQ(end.value(), 81) << end.key().toStdString();
    }
}

TEST(FilLayouter, FieldsHaveTheirNamesPositionsAndDescriptions)
{
    Catalogue c;
    // Positions are 1-based and inclusive, and descriptions must match exactly, including the
    // embedded CR LF.
    const struct {
        const char* layout;
        const char* rowType;
        int start;
        int end;
        const char* name;
        const char* description;
    } cases[] = {
        {"FB", "82", 32, 43, "Belopp", "Belopp, högerställt och nollutfyllt. De två sista siffrorna anger ören."},
        {"FB", "82", 12, 14, "Blanka periodkod = 0",
         "Blanka om periodkoden är 0. Vid självförnyande uppdrag kan antal gånger anges, högerställt,\r\nnollutfyllt. "
         "Lämnas fältet blankt med periodkod 1-8 gäller transaktionen tills den makuleras."},
        {"FB", "01", 69, 78, "Bankgironummer", "Högerställt och nollutfyllt"},
        {"FE", "73", 66, 73, "Åtgärdsdatum", ""},
        {"FA", "04", 77, 78, "Svar på nyinlägg", "Om nyinlägg via internetbank skall avvisas \"AV\"."},
        {"PB", "82", 44, 53, "Bet.mot. bankgiro", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(c.layouts.Locate("Layout", QString::fromLatin1(k.layout)));
        // Locate with two key fields searches only the current layout's fields, so the same row
        // type and start column can exist in another layout, as FB and PB show.
        ASSERT_TRUE(c.fields.Locate("RowType;StartPos", QVariantList{QString::fromLatin1(k.rowType), k.start}));
        EXPECT_EQ(c.number("EndPos"), k.end);
        EXPECT_EQ(c.field("Name"), QString::fromUtf8(k.name));
        EXPECT_EQ(c.field("Description"), QString::fromUtf8(k.description));
    }
}
