// "Fakturera" with payment notices on, killed as its payment order takes its name: the
// order's own name was taken, the run recorded the next free one and was killed before the
// order took it. The name became free again, so the next run publishes the order under its
// own: the notices' journal follows, and every notice of the order is sent once.
#include "tests/appui/InterruptedRunFixture.h"

namespace {

class PublishedNotices : public InterruptedRun {};

} // namespace

TEST_F(PublishedNotices, AnOrderKilledAsItTookItsNameHasEveryNoticeSentOnce)
{
    makeDemo("namn");
    SmtpServer server;
    mailNotices(server.port());
    const QString hold = m_dir.filePath("sparad");
    const auto held = startWith({"/nosplash", "/workfolder", m_work, "/ftg", m_company, "/fakturaunderlag"},
                                {{"AGX_FAULT_HOLD_AFTER_UNFINISHED_SAVE", hold}, {"AGX_FAULT_KILL_BEFORE_PUBLISH", "2"}});
    ASSERT_TRUE(heldAt(*held, hold));
    const QStringList unfinished = QDir(toBgc()).entryList({"*.ofullbordad"}, QDir::Files);
    ASSERT_EQ(unfinished.size(), 1);
    const QString own = unfinished[0].chopped(QString(".ofullbordad").size());
    // A file put under the order's own name meanwhile.
    testenv::WriteBytes(toBgc() + own, "annan fil\r\n");
    EXPECT_TRUE(release(*held, {hold}).killed);
    EXPECT_TRUE(server.messages().isEmpty());
    ASSERT_TRUE(QFile::remove(toBgc() + own));

    const Outcome next = run();
    EXPECT_FALSE(next.killed);
    EXPECT_EQ(next.status, 0) << log().toStdString();
    EXPECT_EQ(files(), QStringList({own}));
    const QStringList inFile = invoicesIn(own);
    ASSERT_GE(inFile.size(), 6);
    EXPECT_EQ(newlyPrinted(), sorted(inFile));
    EXPECT_EQ(noticed(server), inFile) << log().toStdString();
    EXPECT_EQ(QDir(m_demo + "/files/e-aviseringar").entryList({"*.aviseringar"}, QDir::Files), QStringList())
        << "nothing left to send";
}
