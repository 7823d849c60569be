/*
 * Checks the table catalogue and the behaviour that tables get through the adk function table.
 * TheCatalogue gives each table an SQL name, a document type that separates tables sharing one SQL
 * table, field columns and kinds, sort orders with key fields, and timestamp and row links.
 * ParseCatalogue is tested for the errors its text format reports, and SchemaStatements for the
 * SQL it emits. The StandinTest fixture is used to open every table, name and type every field,
 * and free the data.
 */
#include "standin/adk/src/AdkCatalogue.h"
#include "standin/adk/src/AdkSchema.h"
#include "tests/standin/StandinFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace adkstandin;
using namespace standintest;

TEST(StandinCatalogue, TablesTheApplicationReadsBySqlHaveTheirNames)
{
    const Catalogue& cat = TheCatalogue();
    // Table numbers run from 0 to 84 without gaps, which is what the CreateData checks at the end
    // of this file rely on.
    ASSERT_EQ(cat.tables.size(), 85u);
    struct Case {
        int table;
        const char* sql;
        const char* docType;
        int maxField;
        int timestamp;
    };
    // Orders and invoices share the SQL table oof and differ only by docType O or F. A timestamp
    // of -1 means the table has none, and table 84 has the single field 0.
    const Case cases[] = {{tKunder, "kund", "", 135, 94},       {tOrder, "oof", "O", 149, 137},
                          {tFakturor, "oof", "F", 149, 137},     {tFakturarader, "oor", "F", 51, -1},
                          {tBetvillk, "betvillk", "", 3, 3},     {tValutor, "valuta", "", 6, 6},
                          {tInstallningar, "prm", "", 80, -1},   {tBetalsatt, "betsatt", "", 3, 3},
                          {tKundinbet, "kundinbet", "", 38, 38}, {84, "prm3", "", 0, -1}};
    for (const Case& c : cases) {
        const TableDef* t = cat.table(c.table);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->sqlTable, c.sql) << c.table;
        EXPECT_EQ(t->docType, c.docType) << c.table;
        EXPECT_EQ(t->maxField, c.maxField) << c.table;
        EXPECT_EQ(t->timestampField, c.timestamp) << c.table;
    }
    // Invoices own their rows in field 103 and count them in 104; agreements in 82 and 83.
    EXPECT_EQ(cat.table(tFakturor)->rowTable, tFakturarader);
    EXPECT_EQ(cat.table(tFakturor)->rowsField, 103);
    EXPECT_EQ(cat.table(tFakturor)->rowCountField, 104);
    // The link is kept in both directions: the row table names the invoice table as its master.
    EXPECT_EQ(cat.table(tFakturarader)->masterTable, tFakturor);
    EXPECT_EQ(cat.table(tAvtal)->rowsField, 82);
    // Field 83 exists on agreements but has no name; the every-table test below expects
    // GetFieldName to report such fields with code 139.
    EXPECT_TRUE(cat.table(tAvtal)->field(83)->unnamed);
}

TEST(StandinCatalogue, FieldsCarryTheColumnNamesOfTheApplicationsSelections)
{
    struct Case {
        int table, field;
        const char* column;
        FieldKind kind;
    };
    // Each case ties a field number to the SQL column used by the application's selections and to
    // its kind; kundnr is a String while doknr is Whole.
    const Case cases[] = {
        {tKunder, 0, "kundnr", FieldKind::String},      {tKunder, 23, "bgiro", FieldKind::String},
        {tKunder, 24, "pgiro", FieldKind::String},      {tKunder, 25, "orgnr", FieldKind::String},
        {tKunder, 30, "betvillk", FieldKind::String},   {tKunder, 46, "anm1", FieldKind::String},
        {tKunder, 62, "epost", FieldKind::String},      {tKunder, 75, "levtel3", FieldKind::String},
        {tFakturor, 0, "doknr", FieldKind::Whole},      {tFakturor, 6, "utsk", FieldKind::Bool},
        {tFakturor, 8, "datum1", FieldKind::Date},      {tFakturor, 9, "datum2", FieldKind::Date},
        {tFakturor, 13, "fkttyp", FieldKind::String},   {tFakturor, 14, "kundnr", FieldKind::String},
        {tFakturor, 46, "betvillk", FieldKind::String}, {tFakturor, 61, "totalt", FieldKind::Float},
        {tFakturor, 62, "saldo", FieldKind::Float},     {tFakturor, 127, "h_skvhus", FieldKind::Bool},
        {tFakturor, 130, "h_skattred", FieldKind::Float}, {tFakturor, 136, "koppl_dok2", FieldKind::Whole},
        {tKundinbet, 1, "faktnr", FieldKind::Whole},    {tKundinbet, 2, "datum", FieldKind::Date},
        {tKundinbet, 19, "beloppinh", FieldKind::Float}, {tInstallningar, 50, "l_betvillk", FieldKind::String},
        {tInstallningar, 51, "aki_bgbets", FieldKind::String}, {tInstallningar, 74, "mod_streckkod", FieldKind::Bool},
        {24, 4, "decimaler", FieldKind::Float},         {tValutor, 2, "koep", FieldKind::Float},
    };
    for (const Case& c : cases) {
        const FieldDef* f = TheCatalogue().table(c.table)->field(c.field);
        ASSERT_NE(f, nullptr) << c.table << "/" << c.field;
        EXPECT_EQ(f->column, c.column) << c.table << "/" << c.field;
        EXPECT_EQ(f->kind, c.kind) << c.table << "/" << c.field;
    }
}

TEST(StandinCatalogue, SortOrdersNameTheirKeyFields)
{
    struct Case {
        int table, sort, key;
    };
    // asKundnr 0, asKundNamn 1, asKundEpost 240, asFakturaNr 12, asFakturaEjUtskrivenKundnr 71,
    // asKundInbetFaktura 161, asBetvillkKod 30, asBetalsatt 129, asTidstampel 220, asAvtalnr 219.
    const Case cases[] = {{tKunder, 0, 0},    {tKunder, 1, 1},      {tKunder, 240, 62},    {tKunder, 220, 94},
                          {tFakturor, 12, 0}, {tFakturor, 71, 14},  {tFakturor, 220, 137}, {tKundinbet, 161, 1},
                          {tBetvillk, 30, 0}, {tBetalsatt, 129, 0}, {tAvtal, 0, 5},        {tAvtal, 219, 0}};
    for (const Case& c : cases) {
        // Sort 220 keys on each table's timestamp field, 94 for customers and 137 for invoices,
        // matching the timestamp numbers checked above. Agreement sort 0 keys on field 5 rather
        // than field 0.
        const SortDef* s = TheCatalogue().table(c.table)->sort(c.sort);
        ASSERT_NE(s, nullptr) << c.table << "/" << c.sort;
        EXPECT_EQ(s->keyField, c.key) << c.table << "/" << c.sort;
    }
    // A sort number the table does not define gives nullptr rather than some fallback order.
    EXPECT_EQ(TheCatalogue().table(tKunder)->sort(12), nullptr);
    EXPECT_EQ(TheCatalogue().table(tFakturor)->sorts.front().number, 12); // the default
}

TEST(StandinCatalogue, FaultsNameTheirLine)
{
    // The text has fields blocks of number, column and type lines closed by end, and table lines
    // with number, SQL name and key=value options; this minimal text must parse.
    const std::string fine = "fields f\n0 A S10\nend\ntable 0 t fields=f max=1\n";
    EXPECT_NO_THROW(ParseCatalogue(fine));
    // Each needle must appear in the thrown message, and an empty needle marks text that must
    // parse. Messages count lines from 1, tables must be numbered from 0 without gaps, and two
    // tables sharing an SQL name must have the same fields. A rows option whose first number names
    // no table fails, while one naming an existing table passes.
    const struct {
        const char* text;
        const char* needle;
    } cases[] = {
        {"table 0 t max=1\ntable 2 u max=1\n", "without gaps"},
        {"table 0 t\n", "line 1: table needs max"},
        {"fields f\n0 A Q\nend\ntable 0 t fields=f max=1\n", "line 2: unknown type Q"},
        {"fields f\n5 A S10\nend\ntable 0 t fields=f max=1\n", "beyond max"},
        {"fields f\n0 A S0\nend\n", "string length"},
        {"table 0 t max=1 sorts=3:7\n", "sort key 7"},
        {"table 0 t max=1 ts=1\n", ""}, // a missing timestamp field becomes TIDSTAMPEL
        {"fields f\n0 A S10\n1 a S10\nend\ntable 0 t fields=f max=1\n", "column a twice"},
        {"fields f\n0 A S10\nend\ntable 0 t max=1\ntable 1 t fields=f max=1\n", "share t but differ"},
        {"table 0 t max=3 rows=1:2:3\ntable 1 r max=1\n", ""},
        {"table 0 t max=3 rows=5:2:3\n", "no usable row table"},
        {"fields f\n0 A S10\n", "has no end"},
    };
    for (const auto& c : cases) {
        // An empty needle starts with the terminator, so this branch expects the text to be
        // accepted.
        if (!*c.needle) {
            EXPECT_NO_THROW(ParseCatalogue(c.text)) << c.text;
            continue;
        }
        try {
            ParseCatalogue(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            // Matching a substring lets messages carry extra context, such as the line number,
            // without breaking the check.
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
        }
    }
}

TEST(StandinCatalogue, SchemaIndexesKeysAndSortOrders)
{
    std::string all;
    // The filter keeps only oof and oor, so no statement for kund may appear. Joining the
    // statements with newlines lets single find calls search them all.
    for (const auto& s : SchemaStatements(TheCatalogue(), [](const std::string& t) { return t == "oof" || t == "oor"; }))
        all += s + "\n";
    // oof starts with doktyp because orders and invoices share it. Its unique index on (doktyp,
    // doknr) lets an order and an invoice carry the same number, and oor rows are indexed by their
    // head and position.
    EXPECT_NE(all.find("CREATE TABLE IF NOT EXISTS \"oof\" (id INTEGER PRIMARY KEY, doktyp TEXT NOT NULL"), std::string::npos);
    EXPECT_NE(all.find("UNIQUE INDEX IF NOT EXISTS \"ux_oof_doknr\" ON \"oof\" (doktyp, \"doknr\")"), std::string::npos);
    EXPECT_NE(all.find("ON \"oof\" (doktyp, \"kundnr\")"), std::string::npos);
    EXPECT_NE(all.find("ON \"oor\" (huvud_id, pos)"), std::string::npos);
    EXPECT_EQ(all.find("\"kund\""), std::string::npos);
    EXPECT_EQ(all.find("\"antalrader\""), std::string::npos); // counted, not stored
}

class StandinEveryTable : public StandinTest {};

TEST_F(StandinEveryTable, OpensWithNamedTypedFields)
{
    // Every catalogue table is opened through the adk calls. First is checked against the tables
    // the demo company fills, then each field is asked for its name and type.
    for (const TableDef& t : TheCatalogue().tables) {
        AdkPtr d = data(t.number);
        ASSERT_NE(d, nullptr);
        // The demo fills customers, articles, orders, invoices and their rows, terms, currencies,
        // units, settings, payment methods and payments; every other table opens empty.
        static const std::set<int> filled{0, 1, 2, 3, 6, 7, 15, 17, 24, 27, 39, 58, 62, 84};
        EXPECT_EQ(rc(adk->First, d), filled.count(t.number) ? 0 : 78) << t.number;
        for (int f = 0; f <= t.maxField; ++f) {
            // 201 bytes hold the 200 characters passed as the limit plus the terminator;
            // GetFieldName writes through p.
            char buf[201];
            char* p = buf;
            AdkErrorRec e{};
            adk->GetFieldName(&e, t.number, f, &p, 200);
            // Unnamed fields answer 139 and named ones 0. The type must still equal the
            // catalogue's apiType for every field from 0 to maxField.
            EXPECT_EQ(e.lRc, t.fields[std::size_t(f)].unnamed ? 139 : 0) << t.number << "/" << f;
            int32_t type = -1;
            adk->GetType(&e, d, f, &type);
            EXPECT_EQ(e.lRc, 0);
            EXPECT_EQ(type, t.fields[std::size_t(f)].apiType());
        }
        char buf[201];
        char* p = buf;
        AdkErrorRec e{};
        // One past maxField is out of range and must give 104. DeleteStruct must then succeed on
        // the data before the next table is opened.
        adk->GetFieldName(&e, t.number, t.maxField + 1, &p, 200);
        EXPECT_EQ(e.lRc, 104);
        adk->DeleteStruct(&e, d);
        EXPECT_EQ(e.lRc, 0);
    }
    // 85 is one past the last table number and -1 is below the first, so neither creates data.
    EXPECT_EQ(adk->CreateData(85), nullptr);
    EXPECT_EQ(adk->CreateData(-1), nullptr);
}
