#include "app/data/ReferenceLookahead.h"

#include "app/data/AdoQuery.h"
#include "foundation/AdoUtils.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using app::TRefNoMatch;
using app::TReferenceLookahead;

namespace app {
void PrintTo(const TRefNoMatch& m, std::ostream* os)
{
    *os << (m.found ? "found " : "not found ") << m.doktyp.toStdString() << ' ' << m.doknr.toStdString() << " -> "
        << m.invoice;
}
} // namespace app

namespace {

class ReferenceLookahead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lookaheadtest");
            db.setDatabaseName(dir.filePath("company.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("PRAGMA journal_mode=WAL"));
            ASSERT_TRUE(q.exec("create table oof (id INTEGER PRIMARY KEY, doktyp TEXT, doknr INTEGER, koppl_dok2 "
                               "INTEGER, erorder TEXT COLLATE NOCASE)"));
            // Invoices 1001-1003; order 100001 made into invoice 1001, order 100002 not
            // invoiced, order 100003 whose invoice number is null; an offer is no order.
            ASSERT_TRUE(q.exec("insert into oof (doktyp, doknr, koppl_dok2, erorder) values "
                               "('F', 1001, 0, 'A-1'), ('F', 1002, 0, ''), ('F', 1003, 0, ''), "
                               "('O', 100001, 1001, 'B-7'), ('O', 100002, 0, ''), ('O', 100003, NULL, ''), "
                               "('A', 5000, 0, '')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("lookaheadtest");
        connection = foundation::BuildAdminConnStr(QString(), dir.path(), 0);
        conn.SetConnectionString(connection);
        conn.Open();
        ASSERT_TRUE(conn.Connected()) << conn.LastError().toStdString();
        query.SetConnection(&conn);
    }

    QTemporaryDir dir;
    QString connection;
    app::TADOConnection conn{"Test"};
    app::TADOQuery query;
};

} // namespace

// What runs ahead on its own connection is what the query finds on the caller's, reference
// by reference, a reference met twice included.
TEST_F(ReferenceLookahead, FindsWhatTheLookupFindsOnTheCallersConnection)
{
    const struct {
        const char* ref;
        TRefNoMatch expected;
    } cases[] = {
        {"1002", {true, "1002", "F", 0}},
        {"0001002", {true, "1002", "F", 0}},
        {"100001", {true, "100001", "O", 1001}},
        {"100002", {true, "100002", "O", 0}},
        {"100003", {true, "100003", "O", 0}},
        {"5000", {}},
        {"999999", {}},
    };
    QStringList refs;
    for (const auto& c : cases)
        refs << c.ref;
    refs << "1002";
    TReferenceLookahead ahead(connection, "doknr", true, refs);
    for (const auto& c : cases) {
        const std::optional<TRefNoMatch> taken = ahead.Take("doknr", true, c.ref);
        ASSERT_TRUE(taken.has_value()) << c.ref;
        EXPECT_EQ(*taken, c.expected) << c.ref;
        EXPECT_EQ(app::MatchReference(query, "doknr", true, c.ref), c.expected) << c.ref;
    }
    EXPECT_EQ(ahead.Take("doknr", true, "1002"), std::optional<TRefNoMatch>(TRefNoMatch{true, "1002", "F", 0}));

    // A text column is matched by its text, letter case aside.
    TReferenceLookahead byText(connection, "erorder", false, {"b-7", "A-1", "C-9"});
    EXPECT_EQ(byText.Take("erorder", false, "b-7"), std::optional<TRefNoMatch>(TRefNoMatch{true, "100001", "O", 1001}));
    EXPECT_EQ(byText.Take("erorder", false, "A-1"), std::optional<TRefNoMatch>(TRefNoMatch{true, "1001", "F", 0}));
    EXPECT_EQ(byText.Take("erorder", false, "C-9"), std::optional<TRefNoMatch>(TRefNoMatch{}));
}

// What it was not asked for, it does not answer: the caller looks that up itself.
TEST_F(ReferenceLookahead, AnswersOnlyWhatItWasAskedFor)
{
    TReferenceLookahead ahead(connection, "doknr", true, {"1001"});
    EXPECT_FALSE(ahead.Take("doknr", true, "1003").has_value());
    EXPECT_FALSE(ahead.Take("erorder", true, "1001").has_value());
    EXPECT_FALSE(ahead.Take("doknr", false, "1001").has_value());
    EXPECT_TRUE(ahead.Take("doknr", true, "1001").has_value());
}

// A lookup that fails ends the run ahead without a word and without keeping the caller
// waiting: the caller's own lookup then meets the failure.
TEST_F(ReferenceLookahead, AFailingLookupLeavesTheReferencesToTheCaller)
{
    {
        TReferenceLookahead ahead(connection, "no_such_column", true, {"1001", "1002"});
        EXPECT_FALSE(ahead.Take("no_such_column", true, "1001").has_value());
        EXPECT_FALSE(ahead.Take("no_such_column", true, "1002").has_value());
        EXPECT_THROW(app::MatchReference(query, "no_such_column", true, "1001"), platform::Exception);
    }
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    TReferenceLookahead nowhere(foundation::BuildAdminConnStr(QString(), empty.path(), 0), "doknr", true, {"1001"});
    EXPECT_FALSE(nowhere.Take("doknr", true, "1001").has_value());
}
