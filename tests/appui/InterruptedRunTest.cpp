// The program "AutoGiro" itself, run from the command line on a demo company built by
// scripts/demo and killed at chosen points of "Fakturera", "Begär autogiro" and "Läs in
// betalningar": whatever stops it, the invoices marked printed are exactly those of the
// published payment orders, each of them gets its payment notice once, the customers waiting
// for an answer are those of the published request files, and a report's payments are booked
// once, when the next run has finished what the killed one left. And run on a damaged mandate
// answer file, which it refuses without touching the company.
#include "tests/appui/InterruptedRunFixture.h"

#include "app/data/CompanyIdentity.h"

TEST_F(InterruptedRun, KilledAtAnyPointTheNextRunFinishesTheFileAndMarksAgree)
{
    // A kill right after the whole file was saved, after some of the marks and after the
    // last of them; the last two strike the next run while it finishes the file.
    struct Step {
        const char* fault;
        int at;               // -1: the marks the file still lacks
        int markedAfter;      // of the file's invoices; -1: all of them
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"after the save", {{"AGX_FAULT_KILL_AFTER_UNFINISHED_SAVE", 1, 0}}},
        {"after marks, then while finishing",
         {{"AGX_FAULT_KILL_AFTER_MARKS", 3, 3}, {"AGX_FAULT_KILL_AFTER_MARKS", 2, 5}, {"AGX_FAULT_KILL_AFTER_MARKS", -1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("demo%1").arg(&c - cases));
        QString unfinished;
        QStringList inFile;
        for (const Step& s : c.steps) {
            const int at = s.at >= 0 ? s.at : int(inFile.size() - newlyPrinted().size());
            const Outcome o = run(s.fault, at);
            EXPECT_TRUE(o.killed);
            // Only the unfinished file, whole, and its company; of its invoices the first
            // ones marked.
            ASSERT_EQ(files().size(), 2);
            ASSERT_TRUE(files()[0].endsWith(".txt.ofullbordad")) << files()[0].toStdString();
            EXPECT_EQ(files()[1], files()[0] + ".foretag");
            if (unfinished.isEmpty()) {
                unfinished = files()[0];
                inFile = invoicesIn(unfinished);
                ASSERT_GE(inFile.size(), 6);
            }
            EXPECT_EQ(files()[0], unfinished);
            EXPECT_EQ(invoicesIn(unfinished), inFile);
            const int marked = s.markedAfter >= 0 ? s.markedAfter : int(inFile.size());
            EXPECT_EQ(newlyPrinted(), sorted(inFile.mid(0, marked)));
        }

        // The next run finishes it first and finds nothing else.
        const Outcome o = run();
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0);
        const QString published = unfinished.chopped(QString(".ofullbordad").size());
        EXPECT_EQ(files(), QStringList({published}));
        EXPECT_EQ(invoicesIn(published), inFile);
        EXPECT_EQ(newlyPrinted(), sorted(inFile));
        EXPECT_TRUE(log().contains(u("Betalningsunderlaget \"%1\" från en avbruten körning har slutförts med %2 fakturor "
                                     "och ligger i mappen \"Till BGC\".")
                                       .arg(published)
                                       .arg(inFile.size())))
            << log().toStdString();
        EXPECT_TRUE(log().contains(u("Inga Autogiro fakturor fanns att behandla.")));
    }
}

TEST_F(InterruptedRun, BegarAutogiroKilledAtAnyPointRequestsEveryCustomerOnce)
{
    // As for "Fakturera": a kill after the save, after some of the moves and after the
    // last of them, the last two striking the next run while it finishes the file.
    struct Step {
        const char* fault;
        int at;           // -1: the moves the file still lacks
        int movedAfter;   // of the file's customers; -1: all of them
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"after the save", {{"AGX_FAULT_KILL_AFTER_UNFINISHED_SAVE", 1, 0}}},
        {"after moves, then while finishing",
         {{"AGX_FAULT_KILL_AFTER_MARKS", 3, 3}, {"AGX_FAULT_KILL_AFTER_MARKS", 2, 5}, {"AGX_FAULT_KILL_AFTER_MARKS", -1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("mandates%1").arg(&c - cases));
        // Every customer asks for a new mandate or the cancellation of one; those the
        // demo gave no payer number or account stay out of the file.
        QSqlQuery(QSqlDatabase::database(m_sql))
            .exec("UPDATE kund SET betvillk = CASE WHEN kundnr <= '1010' THEN 'BAG' ELSE 'MAG' END");
        QString unfinished;
        QStringList inFile;
        for (const Step& s : c.steps) {
            const int at = s.at >= 0 ? s.at : int(inFile.size() - waiting().size());
            const Outcome o = run(s.fault, at, "/medgivanden");
            EXPECT_TRUE(o.killed);
            ASSERT_EQ(files().size(), 2);
            ASSERT_TRUE(files()[0].startsWith("MEDG_") && files()[0].endsWith(".txt.ofullbordad"))
                << files()[0].toStdString();
            EXPECT_EQ(files()[1], files()[0] + ".foretag");
            if (unfinished.isEmpty()) {
                unfinished = files()[0];
                inFile = customersIn(unfinished);
                ASSERT_GE(inFile.size(), 6);
                ASSERT_FALSE(inFile.contains("?"));
            }
            EXPECT_EQ(files()[0], unfinished);
            EXPECT_EQ(customersIn(unfinished), inFile);
            EXPECT_EQ(waiting(), inFile.mid(0, s.movedAfter >= 0 ? s.movedAfter : int(inFile.size())));
        }

        // The next run finishes it first and requests nobody again.
        const Outcome o = run(nullptr, 0, "/medgivanden");
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0);
        const QString published = unfinished.chopped(QString(".ofullbordad").size());
        EXPECT_EQ(files(), QStringList({published}));
        EXPECT_EQ(customersIn(published), inFile);
        EXPECT_EQ(waiting(), inFile);
        EXPECT_TRUE(log().contains(u("Medgivandefilen \"%1\" från en avbruten körning har slutförts med %2 medgivanden "
                                     "och ligger i mappen \"Till BGC\".")
                                       .arg(published)
                                       .arg(inFile.size())))
            << log().toStdString();
        EXPECT_TRUE(log().contains(u("Inga nya eller makulerade medgivanden fanns att behandla.")));
    }
}

// Two companies whose settings name the same files folder: the file the first company's
// killed run left unfinished is its own. The second company's run leaves it as it is,
// marks and moves nothing by its numbers and writes its own file under the next free
// name; the first company's next run finishes it.
TEST_F(InterruptedRun, AnotherCompanySharingTheFilesFolderLeavesAnUnfinishedFileAlone)
{
    const struct {
        const char* what;
        const char* process;
        const char* fault;
        int at;
        const char* logged;   // the first company's finished file
    } roads[] = {
        {"payment order", "/fakturaunderlag", "AGX_FAULT_KILL_AFTER_UNFINISHED_SAVE", 1,
         "Betalningsunderlaget \"%1\" från en avbruten körning har slutförts"},
        {"mandate request", "/medgivanden", "AGX_FAULT_KILL_AFTER_MARKS", 3,
         "Medgivandefilen \"%1\" från en avbruten körning har slutförts"},
    };
    using testenv::ReadBytes;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        const bool order = QByteArray(road.process) == "/fakturaunderlag";
        const QString n = QString::number(&road - roads);
        makeDemo("ett" + n);
        const QString otherWork = buildDemo("andra" + n);
        platform::IniFile otherIni(otherWork + "/AutoGiro.ini");
        const QString otherCompany = otherIni.ReadString("Folders", "Admin Foretag", {});
        ASSERT_FALSE(otherCompany.isEmpty());
        ASSERT_NE(otherCompany, m_company);
        otherIni.WriteString("Folders", "Filer", m_demo + "/files/");
        const QString other = "andra" + n;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", other);
            db.setDatabaseName(otherCompany + "/company.db");
            ASSERT_TRUE(db.open());
        }
        struct Close {
            QString name;
            ~Close()
            {
                QSqlDatabase::database(name).close();
                QSqlDatabase::removeDatabase(name);
            }
        } close{other};
        if (!order)
            for (const QString& c : {m_sql, other})
                QSqlQuery(QSqlDatabase::database(c))
                    .exec("UPDATE kund SET betvillk = CASE WHEN kundnr <= '1010' THEN 'BAG' ELSE 'MAG' END");
        // What a company has done by a file: invoices marked printed, customers waiting.
        const auto done = [&](const QString& connection) {
            return order ? printed(connection) : waiting(connection);
        };
        const auto doneBy = [&](const QString& file, const QString& connection) {
            return sorted(order ? invoicesIn(file) : customersIn(file, connection));
        };
        const QStringList otherBefore = done(other);

        ASSERT_TRUE(run(road.fault, road.at, road.process).killed);
        ASSERT_EQ(files().size(), 2);
        const QString unfinished = files()[0];
        ASSERT_TRUE(unfinished.endsWith(".txt.ofullbordad")) << unfinished.toStdString();
        ASSERT_EQ(files()[1], unfinished + ".foretag");
        const QByteArray content = ReadBytes(toBgc() + unfinished);
        const QByteArray company = ReadBytes(toBgc() + files()[1]);
        const QStringList firstKilled = done(m_sql);

        const Outcome o = runWith({"/nosplash", "/workfolder", otherWork, "/ftg", otherCompany, road.process});
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0);
        const QString published = unfinished.chopped(QString(".ofullbordad").size());
        QStringList others = files();
        others.removeAll(unfinished);
        others.removeAll(unfinished + ".foretag");
        ASSERT_EQ(others.size(), 1) << files().join(' ').toStdString();
        const QString otherFile = others[0];
        EXPECT_TRUE(otherFile.endsWith(".txt") && otherFile != published) << otherFile.toStdString();
        EXPECT_EQ(ReadBytes(toBgc() + unfinished), content);
        EXPECT_EQ(ReadBytes(toBgc() + unfinished + ".foretag"), company);
        EXPECT_EQ(done(m_sql), firstKilled);
        QStringList otherDone = done(other);
        for (const QString& before : otherBefore)
            otherDone.removeOne(before);
        EXPECT_EQ(sorted(otherDone), doneBy(otherFile, other)) << "by its own file only";
        EXPECT_FALSE(otherDone.isEmpty());
        const QString otherLog = platform::AnsiToString(ReadBytes(otherWork + "/AutoGiro.log"));
        EXPECT_TRUE(otherLog.contains(u("Filen \"%1\" i mappen \"Till BGC\" från en avbruten körning hör till företaget i "
                                        "mappen \"%2\" och lämnas orörd.")
                                          .arg(unfinished, m_company)))
            << otherLog.toStdString();

        const QStringList otherAfter = done(other);
        const Outcome next = run(nullptr, 0, road.process);
        EXPECT_FALSE(next.killed);
        EXPECT_EQ(next.status, 0);
        QStringList expected{published, otherFile};
        expected.sort();
        EXPECT_EQ(files(), expected);
        EXPECT_EQ(sorted(order ? newlyPrinted() : done(m_sql)), doneBy(published, m_sql));
        EXPECT_EQ(done(other), otherAfter);
        EXPECT_TRUE(log().contains(u(road.logged).arg(published))) << log().toStdString();
    }
}

// Two companies whose settings name the same files folder invoice (or request mandates)
// at the same time, each choosing its file's number before the other has saved anything:
// one is held between choosing and saving while the other runs whole, or both are held
// there and the second, let on to its save and held again, saves first. Each run ends
// well with a file of its own, and what each company marked is exactly what its file holds.
TEST_F(InterruptedRun, TwoCompaniesSharingTheFilesFolderAtOnceEachPublishTheirOwnFile)
{
    const struct {
        const char* what;
        const char* process;
        bool bothChoose;   // the second chose the number too, and saved first
    } cases[] = {
        {"payment order, the other runs whole", "/fakturaunderlag", false},
        {"payment order, the other saves first", "/fakturaunderlag", true},
        {"mandate request, the other runs whole", "/medgivanden", false},
        {"mandate request, the other saves first", "/medgivanden", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool order = QByteArray(c.process) == "/fakturaunderlag";
        const QString n = QString::number(&c - cases);
        makeDemo("forsta" + n);
        const QString other = "andra" + n;
        const auto [otherWork, otherCompany] = sharingDemo(other);
        if (!order)
            for (const QString& connection : {m_sql, other})
                QSqlQuery(QSqlDatabase::database(connection))
                    .exec("UPDATE kund SET betvillk = CASE WHEN kundnr <= '1010' THEN 'BAG' ELSE 'MAG' END");
        const auto done = [&](const QString& connection) { return order ? printed(connection) : waiting(connection); };
        struct Run {
            QString connection, work, company;
            QStringList before;
            Outcome end{};
        } runs[] = {{m_sql, m_work, m_company, done(m_sql)}, {other, otherWork, otherCompany, done(other)}};

        const QString halt = m_dir.filePath("halt" + n);
        const QString firstChose = halt + "-1", secondChose = halt + "-2", secondSaved = halt + "-2s";
        const auto start = [&](const Run& r, const QList<std::pair<const char*, QString>>& holds) {
            return startWith({"/nosplash", "/workfolder", r.work, "/ftg", r.company, c.process}, holds);
        };
        const auto first = start(runs[0], {{"AGX_FAULT_HOLD_AFTER_NAME", firstChose}});
        ASSERT_TRUE(heldAt(*first, firstChose));
        if (c.bothChoose) {
            const auto second = start(runs[1], {{"AGX_FAULT_HOLD_AFTER_NAME", secondChose},
                                                {"AGX_FAULT_HOLD_AFTER_UNFINISHED_SAVE", secondSaved}});
            ASSERT_TRUE(heldAt(*second, secondChose));
            QFile::remove(secondChose);
            ASSERT_TRUE(heldAt(*second, secondSaved));
            runs[0].end = release(*first, {firstChose});
            // The first chose the held run's number and went on to another: the held run's
            // unfinished file still has its record, naming its own company alone.
            const QStringList unfinished = QDir(toBgc()).entryList({"*.ofullbordad"}, QDir::Files);
            ASSERT_EQ(unfinished.size(), 1);
            const QString record = QString::fromUtf8(testenv::ReadBytes(toBgc() + unfinished[0] + ".foretag")).trimmed();
            EXPECT_TRUE(app::IsRecordOfCompany(record, runs[1].company)) << record.toStdString();
            EXPECT_FALSE(app::IsRecordOfCompany(record, runs[0].company)) << record.toStdString();
            runs[1].end = release(*second, {secondChose, secondSaved});
        } else {
            runs[1].end = release(*start(runs[1], {}), {});
            runs[0].end = release(*first, {firstChose});
        }

        const QRegularExpression ready(order ? u("Betalningsunderlag \"(BET_[^\"]+)\" ligger i mappen")
                                             : u("Medgivanden för Autogiro: \"(MEDG_[^\"]+)\" ligger i mappen"));
        QStringList published;
        for (const Run& r : runs) {
            SCOPED_TRACE(r.company.toStdString());
            EXPECT_FALSE(r.end.killed);
            const QString log = platform::AnsiToString(testenv::ReadBytes(r.work + "/AutoGiro.log"));
            EXPECT_EQ(r.end.status, 0) << log.toStdString();
            const QString file = ready.match(log).captured(1);
            EXPECT_FALSE(file.isEmpty()) << log.toStdString();
            if (file.isEmpty())
                continue;
            published << file;
            QStringList marked = done(r.connection);
            for (const QString& before : r.before)
                marked.removeOne(before);
            EXPECT_FALSE(marked.isEmpty());
            EXPECT_EQ(sorted(marked), sorted(order ? invoicesIn(file) : customersIn(file, r.connection)))
                << "marked exactly by its own file";
        }
        published.sort();
        EXPECT_EQ(files(), published) << "one file each, nothing unfinished";
    }
}

// "Läs in betalningar" of the demo's report killed while it books: before the first
// booking, between a booking and its record (then again while the next read finishes it),
// and after the last booking. The read that ends books what is missing, without asking,
// so that every approved payment is booked once and the file goes to "Behandlade". Each
// killed run leaves the row of every booking it made in the log file, the last one too.
TEST_F(InterruptedRun, AReportKilledWhileItsPaymentsAreBookedIsBookedOnceByTheNextRead)
{
    const struct {
        const char* what;
        std::vector<int> kills;   // bookings made by each killed run; -1: those still missing
    } cases[] = {
        {"before the first booking", {0}},
        {"between a booking and its record, then while finishing", {4, 3}},
        {"after the last booking", {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("report%1").arg(&c - cases));
        const QString report = demoReport();
        ASSERT_FALSE(report.isEmpty());
        const std::multiset<Booked> approved = approvedPayments(platform::LoadLinesFromFile(report));
        ASSERT_GE(approved.size(), 10u);
        const int before = lastPayment();

        size_t booked = 0;
        for (const int kill : c.kills) {
            const int at = kill >= 0 ? kill : int(approved.size() - booked);
            const qsizetype logBefore = log().size();
            const Outcome o = run("AGX_FAULT_KILL_AFTER_BOOKINGS", at, "/betalningar", report);
            EXPECT_TRUE(o.killed);
            const QStringList rows = log().mid(logBefore).split("\r\n", Qt::SkipEmptyParts);
            EXPECT_EQ(rows.filter(u("\tInbetalning gjort för \"")).size(), at) << rows.join('\n').toStdString();
            if (at > 0) {
                EXPECT_TRUE(rows.value(rows.size() - 1).contains(u("Inbetalning gjort för"))) << "the run's last row";
            }
            booked += size_t(at);
            EXPECT_EQ(bookedSince(before).size(), booked);
            EXPECT_TRUE(QFileInfo::exists(report));
            EXPECT_TRUE(QFileInfo::exists(report + ".bokforing"));
        }

        const Outcome o = run(nullptr, 0, "/betalningar", report);
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0) << log().toStdString();
        EXPECT_EQ(bookedSince(before), approved);
        EXPECT_FALSE(QFileInfo::exists(report));
        EXPECT_FALSE(QFileInfo::exists(report + ".bokforing"));
        EXPECT_EQ(QDir(fromBgc() + "Behandlade").entryList(QDir::Files).size(), 1);
        EXPECT_FALSE(log().contains(u("Det finns betalningar i den här filen")));
        EXPECT_EQ(log().contains(u("bokfördes innan inläsningen avbröts och bokförs inte igen.")), c.kills.front() != 0);
    }
}

// A read that finishes a killed one finds a payment booked but not recorded and is itself
// killed once that payment's row is written, before its record: the row stands in the log
// file. The read after it books every approved payment once; the row may stand twice.
TEST_F(InterruptedRun, AFinishingReadKilledAsItRecordsAPaymentFoundBookedLeavesItsRow)
{
    makeDemo(QStringLiteral("found"));
    const QString report = demoReport();
    ASSERT_FALSE(report.isEmpty());
    const std::multiset<Booked> approved = approvedPayments(platform::LoadLinesFromFile(report));
    const int before = lastPayment();

    ASSERT_TRUE(run("AGX_FAULT_KILL_AFTER_BOOKINGS", 4, "/betalningar", report).killed);
    const QStringList booked = log().split("\r\n", Qt::SkipEmptyParts).filter(u("\tInbetalning gjort för \""));
    ASSERT_EQ(booked.size(), 4);
    // The last booking made, not recorded: Inbetalning gjort för "<invoice>", belopp: <amount>
    const QString unrecorded = booked.last().section('"', 1, 1);
    const QString amount = booked.last().section(u("belopp: "), 1);
    const QString row = u("Inbetalningen för \"%1\", belopp: %2, bokfördes innan inläsningen avbröts och bokförs inte igen.")
                            .arg(unrecorded, amount);

    const qsizetype logBefore = log().size();
    EXPECT_TRUE(run("AGX_FAULT_KILL_AFTER_FOUND_BOOKED", 1, "/betalningar", report).killed);
    EXPECT_TRUE(log().mid(logBefore).contains(row)) << log().mid(logBefore).toStdString();
    EXPECT_EQ(bookedSince(before).size(), 4u);

    const Outcome o = run(nullptr, 0, "/betalningar", report);
    EXPECT_FALSE(o.killed);
    EXPECT_EQ(o.status, 0) << log().toStdString();
    EXPECT_EQ(bookedSince(before), approved);
    EXPECT_FALSE(QFileInfo::exists(report + ".bokforing"));
    EXPECT_GE(log().count(row), 1);
}

// Killed while its notices go out, or before its order is published: the next run sends
// every notice of the order that the killed one did not, none twice. The notice the server
// took just before the kill, before the run could record it, is not sent again: the log
// names it. One whose text had gone all but its end never reached anyone: the next run
// sends it.
TEST_F(InterruptedRun, KilledAroundTheNoticesTheNextRunSendsTheRestAndNoneTwice)
{
    const struct {
        const char* what;
        const char* fault;
        int at;
        int sentBeforeKill;
        bool lastMaybeSent;   // the last notice the killed run sent is not sent again
    } cases[] = {
        {"while mailing", "AGX_FAULT_KILL_AFTER_NOTICES", 2, 2, true},
        {"before the order was published", "AGX_FAULT_KILL_AFTER_UNFINISHED_SAVE", 1, 0, false},
        {"before the end of a notice's text", "AGX_FAULT_KILL_BEFORE_MAIL_END", 3, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("notices%1").arg(&c - cases));
        SmtpServer server;
        mailNotices(server.port());

        const Outcome killed = run(c.fault, c.at);
        EXPECT_TRUE(killed.killed);
        EXPECT_EQ(noticed(server).size(), c.sentBeforeKill) << server.errors().toStdString();

        const Outcome next = run();
        EXPECT_FALSE(next.killed);
        EXPECT_EQ(next.status, 0);
        const QString order = published();
        ASSERT_FALSE(order.isEmpty()) << files().join(' ').toStdString();
        const QStringList inFile = invoicesIn(order);
        ASSERT_GE(inFile.size(), 6);
        EXPECT_EQ(newlyPrinted(), sorted(inFile));
        EXPECT_EQ(noticed(server), inFile) << "each invoice of the order once, in its order";
        if (c.lastMaybeSent) {
            EXPECT_TRUE(log().contains(u("E-aviseringen för faktura \"%1\" kan ha skickats när programmet avbröts och "
                                         "skickas inte igen.")
                                           .arg(inFile[c.sentBeforeKill - 1])))
                << log().toStdString();
        } else {
            EXPECT_FALSE(log().contains(u("kan ha skickats"))) << log().toStdString();
        }
        EXPECT_EQ(QDir(m_demo + "/files/e-aviseringar").entryList({"*.aviseringar"}, QDir::Files), QStringList())
            << "nothing left to send";
    }
}

// Killed while it connects to the server for a notice, before anything of that notice
// reached the server: the next run sends that notice too, and none twice.
TEST_F(InterruptedRun, KilledWhileConnectingForANoticeTheNextRunSendsIt)
{
    makeDemo("connecting");
    auto server = std::make_unique<SmtpServer>("silent-from-3");
    mailNotices(server->port());
    const std::unique_ptr<QProcess> p = start();
    QElapsedTimer clock;
    clock.start();
    while (server->connections() < 3 && clock.elapsed() < 120000 && !p->waitForFinished(20)) {
    }
    ASSERT_EQ(server->connections(), 3);
    p->kill();
    ASSERT_TRUE(p->waitForFinished(10000));
    QStringList sent = noticed(*server);
    EXPECT_EQ(sent.size(), 2);

    sent += nextRunOnANewServer(server);
    const QStringList inFile = invoicesIn(published());
    ASSERT_GE(inFile.size(), 6);
    EXPECT_EQ(sent, inFile) << "each invoice of the order once, in its order";
    EXPECT_FALSE(log().contains(u("kan ha skickats"))) << log().toStdString();
}

// Two companies whose settings name the same files folder invoice at the same time, with
// the same invoice numbers and notices on: one is held between saving its notices and
// mailing them while the other runs whole, and then goes on, or is killed there and run
// again. Every customer receives its own company's notice of each invoice, once.
TEST_F(InterruptedRun, TwoCompaniesSharingTheFilesFolderEachMailTheirOwnNotices)
{
    const struct {
        const char* what;
        bool killed;   // the held run is killed and the company's next run sends its notices
    } cases[] = {
        {"the held run goes on", false},
        {"the held run is killed and run again", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString n = QString::number(&c - cases);
        makeDemo("aviserar" + n);
        const QString other = "byra" + n;
        const auto [otherWork, otherCompany] = sharingDemo(other);
        // The other company's invoices have the same numbers, to other names and addresses.
        QSqlQuery(QSqlDatabase::database(other))
            .exec(u("UPDATE oof SET namn = 'Byrå ' || namn, postadr = 'Andra vägen ' || doknr"));
        SmtpServer server, otherServer;
        mailNotices(server.port());
        mailNotices(otherServer.port(), otherWork, other);

        const QString hold = m_dir.filePath("notices" + n);
        const auto held = startWith({"/nosplash", "/workfolder", m_work, "/ftg", m_company, "/fakturaunderlag"},
                                    {{"AGX_FAULT_HOLD_AFTER_NOTICES_SAVED", hold}});
        ASSERT_TRUE(heldAt(*held, hold));
        const Outcome whole = runWith({"/nosplash", "/workfolder", otherWork, "/ftg", otherCompany, "/fakturaunderlag"});
        EXPECT_FALSE(whole.killed);
        EXPECT_EQ(whole.status, 0);
        EXPECT_TRUE(server.messages().isEmpty()) << "still held";
        Outcome end{};
        if (c.killed) {
            held->kill();
            ASSERT_TRUE(held->waitForFinished(10000));
            QFile::remove(hold);
            EXPECT_TRUE(server.messages().isEmpty());
            end = run();
        } else {
            end = release(*held, {hold});
        }
        EXPECT_FALSE(end.killed);
        EXPECT_EQ(end.status, 0) << log().toStdString();

        // The other company's order by its log, the held one's beside it (a killed run
        // writes no log).
        const QString otherLog = platform::AnsiToString(testenv::ReadBytes(otherWork + "/AutoGiro.log"));
        const QString otherOrder =
            QRegularExpression(u("Betalningsunderlag \"(BET_[^\"]+)\" ligger i mappen")).match(otherLog).captured(1);
        ASSERT_FALSE(otherOrder.isEmpty()) << otherLog.toStdString();
        QStringList orders = files();
        ASSERT_TRUE(orders.removeOne(otherOrder));
        ASSERT_EQ(orders.size(), 1) << orders.join(' ').toStdString();
        const struct {
            const SmtpServer& server;
            QString connection, order;
        } companies[] = {{server, m_sql, orders[0]}, {otherServer, other, otherOrder}};
        QList<QStringList> ordered;
        for (const auto& co : companies) {
            SCOPED_TRACE(co.connection.toStdString());
            ordered << invoicesIn(co.order);
            ASSERT_GE(ordered.last().size(), 6);
            EXPECT_EQ(noticed(co.server), ordered.last()) << "each invoice of its order once";
            for (const QJsonObject& m : co.server.messages()) {
                const QJsonArray parts = partsOf(m);
                ASSERT_EQ(parts.size(), 2);
                const QString nr = parts[1].toObject()["filename"].toString().remove("Inv").remove(".html");
                QSqlQuery q(QSqlDatabase::database(co.connection));
                q.prepare("SELECT kundnr, namn, postadr FROM oof WHERE doktyp = 'F' AND doknr = ?");
                q.addBindValue(nr);
                ASSERT_TRUE(q.exec() && q.next()) << nr.toStdString();
                const QString own = u("Faktura %1 till %2, %3")
                                        .arg(nr, q.value(1).toString().toHtmlEscaped(), q.value(2).toString().toHtmlEscaped());
                EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"kund" + q.value(0).toString() + "@example.se"}));
                for (const auto& part : parts)
                    EXPECT_TRUE(part.toObject()["text"].toString().contains(own))
                        << own.toStdString() << "\n" << part.toObject()["text"].toString().toStdString();
            }
        }
        EXPECT_TRUE(QSet<QString>(ordered[0].begin(), ordered[0].end())
                        .intersects(QSet<QString>(ordered[1].begin(), ordered[1].end())))
            << "the same invoice numbers in both orders";
    }
}

// Killed beside a file it writes: between a copy's writing and its rename into place, or
// between publishing a file (or moving a report) and removing what lay beside it. The
// next run of the same road removes what the kill left, says so, and does its work.
TEST_F(InterruptedRun, KilledBesideAFileTheNextRunOfTheRoadRemovesWhatWasLeft)
{
    const struct {
        const char* what;
        const char* process;
        const char* fault;
        const char* folder;   // below the files folder
        const char* left;     // what the kill leaves there
        bool notices;
    } cases[] = {
        {"a notice's copy", "/fakturaunderlag", "AGX_FAULT_KILL_BEFORE_RENAME", "e-aviseringar", ".~Inv*.tmp", true},
        {"a payment order's company record", "/fakturaunderlag", "AGX_FAULT_KILL_AFTER_PUBLISH", "Till BGC",
         "BET_*.foretag", false},
        {"a request file's company record", "/medgivanden", "AGX_FAULT_KILL_AFTER_PUBLISH", "Till BGC", "MEDG_*.foretag",
         false},
        {"a booking journal's copy", "/betalningar", "AGX_FAULT_KILL_BEFORE_RENAME", "Från BGC", ".~*.bokforing.*.tmp",
         false},
        {"the journal of a moved report", "/betalningar", "AGX_FAULT_KILL_AFTER_REPORT_MOVE", "Från BGC", "*.bokforing",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("beside%1").arg(&c - cases));
        std::unique_ptr<SmtpServer> server;
        if (c.notices) {
            server = std::make_unique<SmtpServer>();
            mailNotices(server->port());
        }
        const bool reading = QByteArray(c.process) == "/betalningar";
        if (QByteArray(c.process) == "/medgivanden")
            exec("UPDATE kund SET betvillk = CASE WHEN kundnr <= '1010' THEN 'BAG' ELSE 'MAG' END");
        QString report;
        if (reading) {
            report = demoReport();
            ASSERT_FALSE(report.isEmpty());
        }
        QDir folder(m_demo + "/files/" + u(c.folder));
        const auto left = [&] { return folder.entryList({u(c.left)}, QDir::Files | QDir::Hidden); };

        EXPECT_TRUE(run(c.fault, 1, c.process, report).killed);
        // A notice is saved in its order's own folder.
        if (c.notices) {
            const QStringList own = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            ASSERT_EQ(own.size(), 1) << own.join(' ').toStdString();
            folder.cd(own[0]);
        }
        const QStringList leftovers = left();
        EXPECT_EQ(leftovers.size(), 1) << folder.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        if (leftovers.size() != 1)
            continue;
        EXPECT_FALSE(leftovers[0].endsWith(".txt")) << "never taken for a bank file";

        // The next run; a moved report's road goes on with another report of the folder.
        if (reading && !QFileInfo::exists(report)) {
            const QStringList moved = QDir(fromBgc() + "Behandlade").entryList(QDir::Files);
            ASSERT_EQ(moved.size(), 1);
            report = fromBgc() + "kopia.txt";
            ASSERT_TRUE(QFile::copy(fromBgc() + "Behandlade/" + moved[0], report));
        }
        const Outcome next = run(nullptr, 0, c.process, report);
        EXPECT_FALSE(next.killed);
        EXPECT_EQ(left(), QStringList());
        EXPECT_TRUE(log().contains(u("Filen \"%1\" i mappen \"%2\" blev kvar efter en avbruten körning").arg(leftovers[0], folder.dirName())))
            << log().toStdString();
        if (!reading) {
            EXPECT_EQ(next.status, 0) << log().toStdString();
            const QString order = published();
            ASSERT_FALSE(order.isEmpty());
            EXPECT_EQ(files(), QStringList({order})) << "nothing beside the published file";
        }
        if (c.notices) {
            EXPECT_EQ(noticed(*server), invoicesIn(published()));
        }
    }
}

// A payment order whose log file cannot be written (here a folder has its name): nothing
// is marked that the log could not name, so the run stops before its first mark, says
// why once (the file and the cause) and fails; no file goes to the bank and no notice is
// sent. Once the log can be written, the next run finishes the order and names each
// invoice it marks, since the log of the stopped run names none.
TEST_F(InterruptedRun, ARunWhoseLogCannotBeWrittenStopsBeforeItsFirstMark)
{
    makeDemo("nolog");
    SmtpServer server;
    mailNotices(server.port());
    runStoppedByTheLog("/fakturaunderlag");
    EXPECT_TRUE(published().isEmpty());
    EXPECT_TRUE(newlyPrinted().isEmpty());
    EXPECT_TRUE(noticed(server).isEmpty());

    const Outcome next = run();
    EXPECT_EQ(next.status, 0) << log().toStdString();
    const QString order = published();
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(newlyPrinted(), sorted(invoicesIn(order)));
    EXPECT_EQ(noticed(server), invoicesIn(order));
    for (const QString& nr : invoicesIn(order))
        EXPECT_EQ(log().count(u("\tFakturanr \"%1\" från en avbruten körning har markerats som utskriven.\r\n").arg(nr)), 1)
            << nr.toStdString() << "\n" << log().toStdString();
}

// The mandate runs whose log file cannot be written (a folder has its name): no customer
// changes that the log could not name. "Begär autogiro" and "Läs in medgivandesvar" stop
// before their first change, say why once and fail; the answer file stays. Once the log
// can be written, the next run of each does the work.
TEST_F(InterruptedRun, MandateRunsWhoseLogCannotBeWrittenChangeNoCustomer)
{
    for (const char* process : {"/medgivanden", "/medgivandesvar"}) {
        SCOPED_TRACE(process);
        makeDemo(QStringLiteral("nolog%1").arg(QString::fromLatin1(process + 1)));
        const QStringList nr = firstCustomers(3);
        ASSERT_EQ(nr.size(), 3);
        QString file;
        if (QByteArray(process) == "/medgivanden") {
            exec("UPDATE kund SET betvillk = 'BAG'");
        } else {
            exec("UPDATE kund SET anm2 = kundnr");
            exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr IN ('%1', '%2', '%3')")
                     .arg(nr[0], nr[1], nr[2]));
            QStringList lines = {mandatelayout::Stripped(mandatelayout::NewAdviceOpening())};
            for (const QString& n : nr)
                lines << mandatelayout::Stripped(
                    mandatelayout::NewAdvice(n.rightJustified(16, u'0').toLatin1().constData(), "04", "32"));
            lines << mandatelayout::Stripped(mandatelayout::AdviceEnd(3));
            file = fromBgc() + u("MEDAVI.txt");
            platform::SaveLinesToFile(file, lines);
        }
        const QStringList before = customers();
        runStoppedByTheLog(QString::fromLatin1(process), file);
        EXPECT_EQ(customers(), before);
        EXPECT_TRUE(file.isEmpty() || QFileInfo::exists(file));

        EXPECT_EQ(run(nullptr, 0, process, file).status, 0) << log().toStdString();
        EXPECT_NE(customers(), before);
        EXPECT_TRUE(waiting().isEmpty() == !file.isEmpty()) << waiting().join(' ').toStdString();
    }
}

// A server that takes the connection and never answers, and one that takes the message
// whole and keeps it but never answers it: the order is published within seconds, the run
// ends within two minutes after one try, and the next run sends what waited. The kept
// notice may have reached its customer: the log names it and it is not sent again.
class SilentServer : public InterruptedRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(SilentServer, HoldsNeitherTheOrderNorTheRun)
{
    makeDemo("demo");
    auto server = std::make_unique<SmtpServer>(QString::fromLatin1(GetParam()));
    mailNotices(server->port());

    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<QProcess> p = start();
    qint64 publishedAfter = -1;
    while (!p->waitForFinished(100) && clock.elapsed() < 180000)
        if (publishedAfter < 0 && !published().isEmpty())
            publishedAfter = clock.elapsed();
    const qint64 endedAfter = clock.elapsed();
    ASSERT_EQ(p->state(), QProcess::NotRunning);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_GE(publishedAfter, 0);
    EXPECT_LT(publishedAfter, 15000);
    EXPECT_LT(endedAfter, 120000);
    EXPECT_EQ(server->connections(), 1) << "no notice tried after the first";
    const bool kept = QByteArray(GetParam()) == "stall";
    QStringList sent = noticed(*server);
    EXPECT_EQ(sent.size(), kept ? 1 : 0);

    const QStringList inFile = invoicesIn(published());
    ASSERT_GE(inFile.size(), 6);
    EXPECT_EQ(newlyPrinted(), sorted(inFile));
    EXPECT_TRUE(log().contains(u("E-postservern svarade inte. %1 e-aviseringar skickas vid nästa fakturering.")
                                   .arg(inFile.size() - sent.size())))
        << log().toStdString();
    EXPECT_EQ(log().contains(u("E-aviseringen för faktura \"%1\" kan ha skickats till \"kund").arg(inFile[0])), kept)
        << log().toStdString();

    sent += nextRunOnANewServer(server);
    EXPECT_EQ(sent, inFile) << "each invoice of the order once, in its order";
}

// Killed while the server holds a notice's whole text and its final "." unanswered: the
// notice may have reached its customer (here it did), so the next run names it and sends
// only the rest.
TEST_F(InterruptedRun, KilledWhileTheServerHoldsANoticesEndTheNextRunDoesNotSendItAgain)
{
    makeDemo("held");
    auto server = std::make_unique<SmtpServer>("stall");
    mailNotices(server->port());
    const std::unique_ptr<QProcess> p = start();
    QElapsedTimer clock;
    clock.start();
    while (server->messages().isEmpty() && clock.elapsed() < 120000 && !p->waitForFinished(20)) {
    }
    ASSERT_EQ(server->messages().size(), 1);
    p->kill();
    ASSERT_TRUE(p->waitForFinished(10000));
    QStringList sent = noticed(*server);

    sent += nextRunOnANewServer(server);
    const QStringList inFile = invoicesIn(published());
    ASSERT_GE(inFile.size(), 6);
    EXPECT_EQ(sent, inFile) << "each invoice of the order once, in its order";
    EXPECT_TRUE(log().contains(u("E-aviseringen för faktura \"%1\" kan ha skickats när programmet avbröts och "
                                 "skickas inte igen.")
                                   .arg(inFile[0])))
        << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Notices, SilentServer, ::testing::Values("silent", "stall"));

// An instance chosen on the command line under a work folder named there invoices its
// own company, with its own settings and log, and leaves the base company alone.
TEST_F(InterruptedRun, AnInstanceUnderAWorkFolderInvoicesItsOwnCompany)
{
    makeDemo("bas");
    const QString other = buildDemo("andra");
    const QString otherCompany = platform::IniFile(other + "/AutoGiro.ini").ReadString("Folders", "Admin Foretag", {});
    ASSERT_FALSE(otherCompany.isEmpty());
    ASSERT_NE(otherCompany, m_company);
    QDir().mkpath(m_work + "/Andra");
    ASSERT_TRUE(QFile::copy(other + "/AutoGiro.ini", m_work + "/Andra/AutoGiro.ini"));
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray baseSettings = bytes(m_work + "/AutoGiro.ini");

    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "andra");
    db.setDatabaseName(otherCompany + "/company.db");
    ASSERT_TRUE(db.open());
    const auto printedThere = [&] {
        QSqlQuery q(db);
        q.exec("SELECT count(*) FROM oof WHERE doktyp = 'F' AND utsk = 1");
        return q.next() ? q.value(0).toInt() : -1;
    };
    const int before = printedThere();

    const Outcome o = runWith({"/nosplash", "/workfolder", m_work, "instance=Andra", "/fakturaunderlag"});
    EXPECT_FALSE(o.killed);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(newlyPrinted().isEmpty()) << "the base company is left alone";
    EXPECT_TRUE(files().isEmpty());
    const QStringList orders = QDir(QFileInfo(other).path() + "/files/Till BGC").entryList(QDir::Files);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_GT(printedThere(), before);
    EXPECT_EQ(bytes(m_work + "/AutoGiro.ini"), baseSettings);
    EXPECT_TRUE(platform::AnsiToString(bytes(m_work + "/Andra/AutoGiro.log")).contains(orders[0]));
    EXPECT_FALSE(QFileInfo::exists(m_work + "/AutoGiro.log"));
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("andra");
}

// "Läs in medgivandesvar" from the command line on a damaged answer file: an extract line
// among the answers once approved a customer who had asked for nothing and overwrote its
// account. The run fails, names the line in its log, leaves the file where it is and every
// customer of the company as it was.
TEST_F(InterruptedRun, ADamagedMandateAnswerFileLeavesTheCompanyAsItWas)
{
    makeDemo(QStringLiteral("answers"));
    QSqlQuery q(QSqlDatabase::database(m_sql));
    const QStringList nr = firstCustomers(2);
    ASSERT_EQ(nr.size(), 2);
    // The first waits for its mandate; the payer number field ("Anmärkning 2") is the number.
    exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
    exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = '%1'").arg(nr[0]));
    exec(QStringLiteral("UPDATE kund SET betvillk = '30', anm1 = '8327,12345' WHERE kundnr = '%1'").arg(nr[1]));
    const QStringList before = customers();

    const QByteArray first = nr[0].rightJustified(16, u'0').toLatin1();
    const QByteArray second = nr[1].rightJustified(16, u'0').toLatin1();
    const QString file = m_demo + u("/files/Från BGC/MEDAVI.txt");
    platform::SaveLinesToFile(file, {mandatelayout::NewAdviceOpening(),
                                     mandatelayout::NewAdvice(first.constData(), "04", "32"),
                                     mandatelayout::NewExtract("194001011230", second.constData(), "0000330012345678"),
                                     mandatelayout::AdviceEnd(1)});
    const Outcome o = run(nullptr, 0, "/medgivandesvar", file);
    EXPECT_FALSE(o.killed);
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(customers(), before);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(m_demo + u("/files/Från BGC/Behandlade/MEDAVI.txt")));
    EXPECT_TRUE(log().contains(u("Posten på rad 3 saknar transaktionskod. En sådan post hör till ett medgivandeutdrag, "
                                 "inte till en medgivandeavisering. Ingen kund har uppdaterats.")))
        << log().toStdString();

    // The same file without the foreign line is read: the first customer gets its mandate.
    platform::SaveLinesToFile(file, {mandatelayout::NewAdviceOpening(),
                                     mandatelayout::NewAdvice(first.constData(), "04", "32"),
                                     mandatelayout::AdviceEnd(1)});
    EXPECT_EQ(run(nullptr, 0, "/medgivandesvar", file).status, 0);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT betvillk FROM kund WHERE kundnr = '%1'").arg(nr[0])) && q.next());
    EXPECT_NE(q.value(0).toString(), QStringLiteral("BAG-V"));
    EXPECT_TRUE(QFileInfo::exists(m_demo + u("/files/Från BGC/Behandlade/MEDAVI.txt")));
}

// "Läs in medgivandesvar" from the command line when the accounting program refuses to
// change a customer: the others get their answers, the run fails naming it, and the file
// stays in "Från BGC" until a run that writes every answer moves it.
TEST_F(InterruptedRun, AMandateAnswerTheCompanyRefusesKeepsItsFileAndFailsTheRun)
{
    makeDemo(QStringLiteral("refused"));
    const QStringList nr = firstCustomers(2);
    ASSERT_EQ(nr.size(), 2);
    exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
    exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr IN ('%1', '%2')").arg(nr[0], nr[1]));
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON kund WHEN OLD.kundnr = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'Kunden är låst'); END").arg(nr[1]));
    const auto terms = [&](const QString& kundnr) {
        QSqlQuery t(QSqlDatabase::database(m_sql));
        EXPECT_TRUE(t.exec(QStringLiteral("SELECT betvillk FROM kund WHERE kundnr = '%1'").arg(kundnr)) && t.next());
        return t.value(0).toString();
    };
    // As Bankgirot writes it: the trailing blanks stripped.
    QStringList lines;
    for (const QString& l : {mandatelayout::NewAdviceOpening(),
                             mandatelayout::NewAdvice(nr[0].rightJustified(16, u'0').toLatin1().constData(), "04", "32"),
                             mandatelayout::NewAdvice(nr[1].rightJustified(16, u'0').toLatin1().constData(), "04", "32"),
                             mandatelayout::AdviceEnd(2)})
        lines << mandatelayout::Stripped(l);
    const QString file = m_demo + u("/files/Från BGC/MEDAVI.txt");
    platform::SaveLinesToFile(file, lines);
    const QString processed = m_demo + u("/files/Från BGC/Behandlade/MEDAVI.txt");

    const Outcome o = run(nullptr, 0, "/medgivandesvar", file);
    EXPECT_FALSE(o.killed);
    EXPECT_NE(o.status, 0);
    EXPECT_NE(terms(nr[0]), QStringLiteral("BAG-V"));
    EXPECT_EQ(terms(nr[1]), QStringLiteral("BAG-V"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(processed));
    EXPECT_TRUE(log().contains(u("Kunden %1 kunde inte uppdateras med sitt medgivandesvar. Läs in filen igen när "
                                 "felet är åtgärdat.").arg(nr[1])))
        << log().toStdString();

    exec(QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_EQ(run(nullptr, 0, "/medgivandesvar", file).status, 0);
    EXPECT_EQ(terms(nr[1]), terms(nr[0]));
    EXPECT_TRUE(QFileInfo::exists(processed));
}

// Mended: "Läs in medgivandesvar" from the command line with an answer no customer holds,
// and one that two customers hold with neither waiting, ended with exit status 0. The
// file goes to "Behandlade" all the same (the log names each record, and an answer sets a
// state), the customer found gets its answer, and the run fails with a last line counting
// what went onto a customer and what did not.
TEST_F(InterruptedRun, MandateAnswersNoSingleCustomerTookFailTheRun)
{
    makeDemo(QStringLiteral("unmatched"));
    QSqlQuery q(QSqlDatabase::database(m_sql));
    const QStringList nr = firstCustomers(3);
    ASSERT_EQ(nr.size(), 3);
    exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
    exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = '%1'").arg(nr[0]));
    // The second and third share a payer number, and neither waits for an answer.
    exec(QStringLiteral("UPDATE kund SET betvillk = 'AG', anm2 = '%1' WHERE kundnr IN ('%1', '%2')").arg(nr[1], nr[2]));
    ASSERT_TRUE(q.exec("SELECT count(*) FROM kund WHERE anm2 = '99999999'") && q.next());
    ASSERT_EQ(q.value(0).toInt(), 0);
    q.finish();   // an open selection would keep reading the company as it was
    const auto terms = [&](const QString& kundnr) {
        QSqlQuery t(QSqlDatabase::database(m_sql));
        EXPECT_TRUE(t.exec(QStringLiteral("SELECT betvillk FROM kund WHERE kundnr = '%1'").arg(kundnr)) && t.next());
        return t.value(0).toString();
    };
    QStringList lines;
    for (const QString& l : {mandatelayout::NewAdviceOpening(),
                             mandatelayout::NewAdvice(nr[0].rightJustified(16, u'0').toLatin1().constData(), "04", "32"),
                             mandatelayout::NewAdvice("0000000099999999", "04", "32"),
                             mandatelayout::NewAdvice(nr[1].rightJustified(16, u'0').toLatin1().constData(), "03", "33"),
                             mandatelayout::AdviceEnd(3)})
        lines << mandatelayout::Stripped(l);
    const QString file = m_demo + u("/files/Från BGC/MEDAVI.txt");
    platform::SaveLinesToFile(file, lines);

    const Outcome o = run(nullptr, 0, "/medgivandesvar", file);
    EXPECT_FALSE(o.killed);
    EXPECT_NE(o.status, 0);
    EXPECT_NE(terms(nr[0]), QStringLiteral("BAG-V"));
    EXPECT_EQ(terms(nr[1]), QStringLiteral("AG"));
    EXPECT_EQ(terms(nr[2]), QStringLiteral("AG"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(m_demo + u("/files/Från BGC/Behandlade/MEDAVI.txt")));
    const QString text = log();
    EXPECT_TRUE(text.contains(u("Kunde inte hitta någon kund med betalarnummer \"99999999\"."))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("Flera kunder har betalarnummer \"%1\"").arg(nr[1]))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("Filen \"MEDAVI.txt\" har lästs in i Mirelkovand AutoGiro, men inte alla poster i den "
                                "har förts in på en kund. Införda poster: 1. Poster utan kund: 1. Poster med flera "
                                "möjliga kunder: 1.")))
        << text.toStdString();
}

// "Läs in medgivandesvar" killed while it writes the answers (before the first, between a
// change and its record, after the last): the next read writes the rest onto the
// customers the killed read chose, and ends as an uninterrupted read would. Meanwhile a
// customer sharing the first answer's payer number has come to wait: chosen again, it
// would take that answer.
TEST_F(InterruptedRun, AMandateAnswerReadKilledPartWayIsFinishedOntoTheCustomersItChose)
{
    for (const int kill : {1, 3}) {
        SCOPED_TRACE(kill);
        makeDemo(QStringLiteral("answers%1").arg(kill));
        const QStringList nr = firstCustomers(4);
        ASSERT_EQ(nr.size(), 4);
        exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
        exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr IN ('%1', '%2', '%3')").arg(nr[0], nr[1], nr[2]));
        exec(QStringLiteral("UPDATE kund SET betvillk = 'AG', anm2 = '%1' WHERE kundnr = '%2'").arg(nr[0], nr[3]));
        const auto terms = [&](const QString& kundnr) {
            QSqlQuery t(QSqlDatabase::database(m_sql));
            EXPECT_TRUE(t.exec(QStringLiteral("SELECT betvillk FROM kund WHERE kundnr = '%1'").arg(kundnr)) && t.next());
            return t.value(0).toString();
        };
        QStringList lines = {mandatelayout::Stripped(mandatelayout::NewAdviceOpening())};
        for (int i = 0; i < 3; ++i)
            lines << mandatelayout::Stripped(
                mandatelayout::NewAdvice(nr[i].rightJustified(16, u'0').toLatin1().constData(), "04", "32"));
        lines << mandatelayout::Stripped(mandatelayout::AdviceEnd(3));
        const QString file = fromBgc() + u("MEDAVI.txt");
        platform::SaveLinesToFile(file, lines);

        const Outcome killed = run("AGX_FAULT_KILL_AFTER_ANSWERS", kill, "/medgivandesvar", file);
        EXPECT_TRUE(killed.killed);
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(QFileInfo::exists(file + ".inforing"));
        for (int i = 0; i < kill; ++i)
            EXPECT_NE(terms(nr[i]), QStringLiteral("BAG-V")) << i;

        exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = '%1'").arg(nr[3]));
        const Outcome o = run(nullptr, 0, "/medgivandesvar", file);
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0) << log().toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(terms(nr[i]), terms(nr[0])) << i;
        EXPECT_NE(terms(nr[0]), QStringLiteral("BAG-V"));
        EXPECT_EQ(terms(nr[3]), QStringLiteral("BAG-V")) << "approved from another customer's answer";
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(QFileInfo::exists(file + ".inforing"));
        EXPECT_TRUE(QFileInfo::exists(fromBgc() + u("Behandlade/MEDAVI.txt")));
        EXPECT_FALSE(log().contains(u("Flera kunder"))) << log().toStdString();
    }
}

// "Läs in medgivandesvar" killed part-way, its file then replaced by another of the name:
// the customers the killed read chose are not those of the new content. The next run
// changes nothing, keeps the file and what the killed read chose, and fails saying the file
// changed since, in the log and on standard error.
TEST_F(InterruptedRun, AMandateAnswerFileChangedAfterAKilledReadIsRefusedSayingSo)
{
    makeDemo(QStringLiteral("changed"));
    const QStringList nr = firstCustomers(3);
    ASSERT_EQ(nr.size(), 3);
    exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
    exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr IN ('%1', '%2', '%3')").arg(nr[0], nr[1], nr[2]));
    const QString file = fromBgc() + u("MEDAVI.txt");
    const auto write = [&](int records) {
        QStringList lines = {mandatelayout::Stripped(mandatelayout::NewAdviceOpening())};
        for (int i = 0; i < records; ++i)
            lines << mandatelayout::Stripped(
                mandatelayout::NewAdvice(nr[i].rightJustified(16, u'0').toLatin1().constData(), "04", "32"));
        lines << mandatelayout::Stripped(mandatelayout::AdviceEnd(records));
        platform::SaveLinesToFile(file, lines);
    };
    write(3);
    ASSERT_TRUE(run("AGX_FAULT_KILL_AFTER_ANSWERS", 1, "/medgivandesvar", file).killed);
    write(2);
    const QStringList before = customers();
    const std::unique_ptr<QProcess> p =
        start(nullptr, 0, {"/nosplash", "/workfolder", m_work, "/ftg", m_company, "/medgivandesvar"}, file);
    ASSERT_TRUE(p->waitForFinished(180000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_EQ(customers(), before);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(file + u(".inforing")));
    EXPECT_FALSE(QFileInfo::exists(fromBgc() + u("Behandlade/MEDAVI.txt")));
    const QString why = u("Filen \"%1\" har ändrats sedan en inläsning av den avbröts, och 3 av posterna från den "
                          "inläsningen har inte förts in.")
                            .arg(QDir::toNativeSeparators(file));
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_TRUE(err.contains(why)) << err.toStdString();
    EXPECT_TRUE(log().contains(why)) << log().toStdString();
}

// Mended: "Läs in medgivandesvar" killed after its second answer (a cancellation and an
// approval written, a second approval not), and the user then asking for a new mandate
// for the cancelled customer by hand: a copy of the file under another name was read as
// new, writing every answer again (the cancellation over the request), and the original's
// read, finished afterwards, wrote its rest once more. The copy is refused naming the
// killed read, in the log and on standard error, and changes nothing; the original's
// read then writes only what the killed one left. A copy in "Från BGC" of a file read in
// a folder of its own is led to the killed read by the list of files read alone.
TEST_F(InterruptedRun, ACopyOfAFileWhoseReadWasKilledIsNotReadAsNew)
{
    const struct {
        const char* what;
        const char* folder;   // of the file read, below the demo; none: "Från BGC"
    } cases[] = {{"the copy beside the file", nullptr}, {"the file in a folder of its own", "Svar"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("copy%1").arg(&c - cases));
        const QStringList nr = firstCustomers(3);
        ASSERT_EQ(nr.size(), 3);
        exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
        exec(QStringLiteral("UPDATE kund SET betvillk = 'MAG-V' WHERE kundnr = '%1'").arg(nr[0]));
        exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr IN ('%1', '%2')").arg(nr[1], nr[2]));
        const auto terms = [&](const QString& kundnr) {
            QSqlQuery t(QSqlDatabase::database(m_sql));
            EXPECT_TRUE(t.exec(QStringLiteral("SELECT betvillk FROM kund WHERE kundnr = '%1'").arg(kundnr)) && t.next());
            return t.value(0).toString();
        };
        const auto payer = [&](int i) { return nr[i].rightJustified(16, u'0').toLatin1(); };
        QStringList lines;
        for (const QString& l : {mandatelayout::NewAdviceOpening(),
                                 mandatelayout::NewAdvice(payer(0).constData(), "03", "33"),
                                 mandatelayout::NewAdvice(payer(1).constData(), "04", "32"),
                                 mandatelayout::NewAdvice(payer(2).constData(), "04", "32"), mandatelayout::AdviceEnd(3)})
            lines << mandatelayout::Stripped(l);
        const QString folder = c.folder ? m_demo + QLatin1Char('/') + u(c.folder) + QLatin1Char('/') : fromBgc();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + u("MEDAVI.txt");
        platform::SaveLinesToFile(file, lines);

        ASSERT_TRUE(run("AGX_FAULT_KILL_AFTER_ANSWERS", 2, "/medgivandesvar", file).killed);
        ASSERT_TRUE(QFileInfo::exists(file + u(".inforing")));
        ASSERT_NE(terms(nr[0]), QStringLiteral("MAG-V"));
        ASSERT_NE(terms(nr[1]), QStringLiteral("BAG-V"));
        ASSERT_EQ(terms(nr[2]), QStringLiteral("BAG-V"));
        exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG' WHERE kundnr = '%1'").arg(nr[0]));

        const QString copy = fromBgc() + u("svar 2.txt");
        ASSERT_TRUE(QFile::copy(file, copy));
        const std::unique_ptr<QProcess> p =
            start(nullptr, 0, {"/nosplash", "/workfolder", m_work, "/ftg", m_company, "/medgivandesvar"}, copy);
        ASSERT_TRUE(p->waitForFinished(180000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p->exitCode(), 0);
        EXPECT_EQ(terms(nr[0]), QStringLiteral("BAG")) << "the request asked for by hand is undone";
        EXPECT_EQ(terms(nr[2]), QStringLiteral("BAG-V"));
        EXPECT_TRUE(QFileInfo::exists(copy));
        const QString why = u("Filen \"svar 2.txt\" har samma innehåll som \"%1\", vars inläsning avbröts, och har inte "
                              "lästs in. Läs in den filen så slutförs den inläsningen.")
                                .arg(QDir::toNativeSeparators(file));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        EXPECT_TRUE(err.contains(why)) << err.toStdString();
        EXPECT_TRUE(log().contains(why)) << log().toStdString();

        const Outcome o = run(nullptr, 0, "/medgivandesvar", file);
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0) << log().toStdString();
        EXPECT_EQ(terms(nr[0]), QStringLiteral("BAG")) << "written by the killed read and written again";
        EXPECT_EQ(terms(nr[2]), terms(nr[1]));
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(QFileInfo::exists(file + u(".inforing")));
    }
}

// Mended: an answer file read once and read again from the command line under another
// name (copied back from "Behandlade") approved its customer again, undoing the
// cancellation requested since, and ended with exit status 0. Without a display the
// question's default holds: nothing changes, the file stays, and the run fails saying
// why, in the log and on standard error.
TEST_F(InterruptedRun, AMandateFileReadBeforeIsNotReadAgainWithoutAPerson)
{
    makeDemo(QStringLiteral("again"));
    const QStringList nr = firstCustomers(1);
    ASSERT_EQ(nr.size(), 1);
    exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
    exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = '%1'").arg(nr[0]));
    const auto terms = [&] {
        QSqlQuery t(QSqlDatabase::database(m_sql));
        EXPECT_TRUE(t.exec(QStringLiteral("SELECT betvillk FROM kund WHERE kundnr = '%1'").arg(nr[0])) && t.next());
        return t.value(0).toString();
    };
    QStringList lines;
    for (const QString& l : {mandatelayout::NewAdviceOpening(),
                             mandatelayout::NewAdvice(nr[0].rightJustified(16, u'0').toLatin1().constData(), "04", "32"),
                             mandatelayout::AdviceEnd(1)})
        lines << mandatelayout::Stripped(l);
    const QString file = fromBgc() + u("MEDAVI.txt");
    platform::SaveLinesToFile(file, lines);
    ASSERT_EQ(run(nullptr, 0, "/medgivandesvar", file).status, 0) << log().toStdString();
    ASSERT_EQ(terms(), QStringLiteral("AG"));
    exec(QStringLiteral("UPDATE kund SET betvillk = 'MAG' WHERE kundnr = '%1'").arg(nr[0]));

    const QString copy = fromBgc() + u("svar 2.txt");
    ASSERT_TRUE(QFile::copy(fromBgc() + u("Behandlade/MEDAVI.txt"), copy));
    const std::unique_ptr<QProcess> p =
        start(nullptr, 0, {"/nosplash", "/workfolder", m_work, "/ftg", m_company, "/medgivandesvar"}, copy);
    ASSERT_TRUE(p->waitForFinished(180000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_EQ(terms(), QStringLiteral("MAG")) << "the user's cancellation is gone";
    EXPECT_TRUE(QFileInfo::exists(copy));
    const QRegularExpression why(u("Filen \"svar 2.txt\" har redan lästs in \\d{4}-\\d\\d-\\d\\d [^(]+ \\(som "
                                   "\"MEDAVI.txt\"\\) och har inte lästs in igen. Ingen kund har uppdaterats, och filen "
                                   "ligger kvar."));
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_TRUE(why.match(err).hasMatch()) << err.toStdString();
    EXPECT_TRUE(why.match(log()).hasMatch()) << log().toStdString();
}

// Without a display and without a file named for its dialog, a read switch reads nothing:
// it says so on standard error (with the dialog's caption) and in the log, and fails.
TEST_F(InterruptedRun, AReadSwitchWithoutAChosenFileSaysSoAndFails)
{
    makeDemo(QStringLiteral("nofile"));
    m_env.remove("AGX_DIALOG_FILES");
    const struct {
        const char* process;
        const char* action;
    } cases[] = {{"/betalningar", "Läs in betalningar"}, {"/medgivandesvar", "Läs in medgivandesvar"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        const QStringList before = QDir(fromBgc()).entryList(QDir::Files);
        const std::unique_ptr<QProcess> p = start(nullptr, 0, {"/nosplash", "/workfolder", m_work, "/ftg", m_company,
                                                               QString::fromLatin1(c.process)});
        ASSERT_TRUE(p->waitForFinished(180000));
        EXPECT_EQ(p->exitCode(), 1);
        const QString err = QString::fromUtf8(p->readAllStandardError());
        const QString text =
            u("Ingen fil valdes: \"%1\" (%2) har inte läst in något.").arg(u(c.action), QString::fromLatin1(c.process));
        EXPECT_TRUE(err.contains(u("[Öppna] -> (avbrutet)"))) << err.toStdString();
        EXPECT_TRUE(err.contains(text)) << err.toStdString();
        EXPECT_TRUE(log().contains(text)) << log().toStdString();
        EXPECT_EQ(QDir(fromBgc()).entryList(QDir::Files), before);
    }
}

// After a run, the company's database file holds what the run wrote: a copy of it alone
// (a backup of the company folder's file) shows the invoices marked printed and the
// payments booked, each with its invoice's customer and amount, and the invoices paid.
TEST_F(InterruptedRun, AfterARunTheCompanysDatabaseFileAloneHoldsWhatItWrote)
{
    makeDemo(QStringLiteral("backup"));
    const QString report = demoReport();
    ASSERT_FALSE(report.isEmpty());
    const std::multiset<Booked> approved = approvedPayments(platform::LoadLinesFromFile(report));
    const int paidBefore = lastPayment();
    closeCompany();   // the runs are the company's only users

    Outcome o = run();
    ASSERT_EQ(o.status, 0) << log().toStdString();
    ASSERT_EQ(files().size(), 1);
    const QStringList ordered = invoicesIn(files().first());
    o = run(nullptr, 0, "/betalningar", report);
    ASSERT_EQ(o.status, 0) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_company + "/company.db-wal"));

    const QString copy = m_dir.filePath("copy.db");
    ASSERT_TRUE(QFile::copy(m_company + "/company.db", copy));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
        db.setDatabaseName(copy);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        ASSERT_TRUE(db.open());
        const auto column = [&](const QString& sql) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            QStringList out;
            while (q.next())
                out << q.value(0).toString();
            return out;
        };
        const QStringList printed = column("SELECT doknr FROM oof WHERE doktyp = 'F' AND utsk = 1");
        for (const QString& invoice : ordered)
            EXPECT_TRUE(printed.contains(invoice)) << invoice.toStdString();
        const QString booked = QStringLiteral(" FROM kundinbet k JOIN oof f ON f.doktyp = 'F' AND f.doknr = k.faktnr "
                                              "WHERE k.inbetnr > %1")
                                   .arg(paidBefore);
        EXPECT_EQ(column("SELECT count(*)" + booked).value(0).toInt(), int(approved.size()));
        EXPECT_EQ(column("SELECT count(*)" + booked + " AND (k.kundnr <> f.kundnr OR k.belopp <> k.beloppinh)"),
                  QStringList{"0"});
        EXPECT_GT(column("SELECT count(DISTINCT f.doknr)" + booked + " AND f.saldo = 0").value(0).toInt(), 0)
            << "paid invoices have no balance left";
    }
    QSqlDatabase::removeDatabase("copy");
}

// The company's folder on a small file system of its own, in a mount namespace of the
// program's own: a copy of the company is put there with `$3` KB left free, the program
// (the rest of the arguments) runs on it, and what it wrote is copied back to the folder.
// Status 97 when mounting is not allowed.
const char* const kOnSmallDisk = R"(
company=$1; side=$2; free=$3; shift 3
mount --bind "$company" "$side" || exit 97
size=$(( $(du -sk "$side" | cut -f1) + 1024 ))
mount -t tmpfs -o size=${size}k tmpfs "$company" || exit 97
cp -a "$side"/. "$company"/ || exit 98
avail=$(df -k --output=avail "$company" | tail -1)
[ $(( avail - free )) -le 0 ] || dd if=/dev/zero of="$company/fyllnad" bs=1k count=$(( avail - free )) 2>/dev/null
"$@"; status=$?
rm -f "$company/fyllnad"
cp -a "$company"/. "$side"/ || exit 98
exit $status
)";

// A company on a full disk, and one whose disk fills while a report's payments are
// booked: the cause is told in Swedish and once, as neither a folder out of reach nor
// SQLite's English; the payments left are named with it and booked by the next read.
TEST_F(InterruptedRun, AFullDiskIsToldOnceAndInSwedish)
{
    if (!ownMountNamespace())
        GTEST_SKIP() << "no mount namespace of its own can be made here";
    makeDemo("full");
    const QString report = demoReport();
    ASSERT_FALSE(report.isEmpty());
    const std::multiset<Booked> approved = approvedPayments(platform::LoadLinesFromFile(report));
    ASSERT_GE(approved.size(), 10u);
    const int before = lastPayment();
    const QStringList printedBefore = printed();
    // While the program runs on the copy, nothing else holds the company's file.
    const QString connection = m_sql;
    QSqlDatabase::database(connection).close();

    const QString side = m_dir.filePath("side");
    ASSERT_TRUE(QDir().mkpath(side));
    struct Run {
        int status;
        QString output;   // what the program wrote out: its messages without a display
        QStringList rows; // the rows it added to its log file
    };
    const auto onSmallDisk = [&](int freeKb, const char* process) {
        const qsizetype logBefore = log().size();
        QProcess p;
        QProcessEnvironment e = m_env;
        e.insert("AGX_DIALOG_FILES", report);
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("unshare", {"-m", "--propagation", "private", "bash", "-c", kOnSmallDisk, "bash", m_company, side,
                            QString::number(freeKb), QStringLiteral(AGX_AUTOGIRO), "/nosplash", "/workfolder", m_work,
                            "/ftg", m_company, QString::fromLatin1(process)});
        EXPECT_TRUE(p.waitForFinished(180000));
        return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll()),
                   log().mid(logBefore).split("\r\n", Qt::SkipEmptyParts)};
    };
    const QString full = u("Visma Integration felkod 112:  Databasfel: Disken är full.");
    const auto expectSwedish = [](const Run& r) {
        for (const char* english : {"disk I/O error", "database or disk is full", "No space left"})
            EXPECT_FALSE(r.output.contains(QString::fromLatin1(english))
                         || r.rows.join('\n').contains(QString::fromLatin1(english)))
                << english;
        EXPECT_TRUE(r.rows.filter(u("komma åt mappen")).isEmpty()) << r.rows.join('\n').toStdString();
    };

    {
        SCOPED_TRACE("the company on a full disk");
        const Run r = onSmallDisk(0, "/fakturaunderlag");
        if (r.status == 97)
            GTEST_SKIP() << "no file system can be mounted here: " << r.output.toStdString();
        EXPECT_EQ(r.status, 1) << r.output.toStdString();
        expectSwedish(r);
        const QString connect = u("Ett fel uppstod när programmet skulle ansluta till Visma Integration: Visma "
                                  "Integration felkod 112:  Databasfel: company.db kan inte läsas: Disken är full.");
        EXPECT_EQ(r.output.count(u("Disken är full.")), 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(connect)) << r.output.toStdString();
        ASSERT_EQ(r.rows.filter(u("Disken är full.")).size(), 1) << r.rows.join('\n').toStdString();
        EXPECT_TRUE(r.rows.filter(u("Disken är full.")).front().endsWith('\t' + connect))
            << r.rows.join('\n').toStdString();
    }
    {
        SCOPED_TRACE("a disk that fills while the payments are booked");
        const Run r = onSmallDisk(64, "/betalningar");
        EXPECT_EQ(r.status, 1) << r.output.toStdString();
        expectSwedish(r);
        // The refusal itself once, and the payments left named with it.
        EXPECT_EQ(r.rows.filter(QRegularExpression("\t" + QRegularExpression::escape(full) + "$")).size(), 1)
            << r.rows.join('\n').toStdString();
        const QStringList left = r.rows.filter(u("har inte bokförts"));
        ASSERT_EQ(left.size(), 1) << r.rows.join('\n').toStdString();
        EXPECT_TRUE(left.front().contains(u("Orsak: ") + full + u(" Filen ligger kvar"))) << left.front().toStdString();
        EXPECT_EQ(r.output.count(full), 1) << "only the box naming the payments left" << r.output.toStdString();
        EXPECT_TRUE(QFileInfo::exists(report));
    }

    ASSERT_TRUE(QSqlDatabase::database(connection).open());
    EXPECT_EQ(printed(), printedBefore);
    EXPECT_LT(bookedSince(before).size(), approved.size());
    const Outcome o = run(nullptr, 0, "/betalningar", report);
    EXPECT_EQ(o.status, 0) << log().toStdString();
    EXPECT_EQ(bookedSince(before), approved);
}

// The work folder, and so the log, on a small file system of its own, in a mount
// namespace of the program's own: the program (the rest of the arguments) runs with it
// until the run holds before its first booking (it creates the file `$3`), the disk is
// then filled but for a page (a page and what the log's last page has left: a hundred
// rows or so), and the run goes on. What it wrote is copied back to the folder.
// Status 97 when mounting is not allowed.
const char* const kLogOnSmallDisk = R"(
work=$1; side=$2; hold=$3; shift 3
mount --bind "$work" "$side" || exit 97
mount -t tmpfs -o size=$(( $(du -sk "$side" | cut -f1) + 1024 ))k tmpfs "$work" || exit 97
cp -a "$side"/. "$work"/ || exit 98
"$@" & run=$!
while [ ! -e "$hold" ] && kill -0 $run 2>/dev/null; do sleep 0.02; done
if [ -e "$hold" ]; then
    dd if=/dev/zero of="$work/fyllnad" bs=4k 2>/dev/null
    truncate -s -4K "$work/fyllnad"
    rm -f "$hold"
fi
wait $run; status=$?
rm -f "$work/fyllnad"
cp -a "$work"/. "$side"/ || exit 98
exit $status
)";

// The invoice and öre of each payment the log names as booked ("Inbetalning gjort för
// "1001", belopp: 1 250,00").
std::multiset<std::pair<int, qint64>> paymentsNamed(const QString& log)
{
    static const QRegularExpression row(u("\tInbetalning gjort för \"(\\d+)\", belopp: (-?[0-9 \u00a0]+),(\\d\\d)\r$"),
                                        QRegularExpression::MultilineOption);
    std::multiset<std::pair<int, qint64>> out;
    for (auto it = row.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString kronor = m.captured(2);
        kronor.remove(' ').remove(QChar(0xa0));
        const qint64 ore = kronor.toLongLong() * 100 + (kronor.startsWith('-') ? -1 : 1) * m.captured(3).toLongLong();
        out.insert({m.captured(1).toInt(), ore});
    }
    return out;
}

// A read whose disk for the log fills while its payments are booked (the company and
// the files elsewhere, with room): the run stops before the next payment once a row
// cannot be written, says so with the file and the cause, and fails; the report stays.
// The next read, with room, writes the rows the log lacked, books the rest, and ends as
// an uninterrupted read would: every payment booked once and named once in the log.
TEST_F(InterruptedRun, AReadWhoseLogFillsItsDiskStopsBeforeTheNextPaymentAndTheNextReadNamesIt)
{
    if (!ownMountNamespace())
        GTEST_SKIP() << "no mount namespace of its own can be made here";
    makeDemo("fullog", 600, 150);
    const QString report = demoReport();
    ASSERT_FALSE(report.isEmpty());
    const std::multiset<Booked> approved = approvedPayments(platform::LoadLinesFromFile(report));
    ASSERT_GE(approved.size(), 300u) << "more payments than a page of the log names";
    std::multiset<std::pair<int, qint64>> approvedNamed;
    for (const auto& [invoice, day, ore] : approved)
        approvedNamed.insert({invoice, ore});
    const int before = lastPayment();

    const QString side = m_dir.filePath("side");
    const QString hold = m_dir.filePath("hold");
    ASSERT_TRUE(QDir().mkpath(side));
    QProcess p;
    QProcessEnvironment e = m_env;
    e.insert("AGX_DIALOG_FILES", report);
    e.insert("AGX_FAULT_HOLD_BEFORE_BOOKINGS", hold);
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("unshare", {"-m", "--propagation", "private", "bash", "-c", kLogOnSmallDisk, "bash", m_work, side, hold,
                        QStringLiteral(AGX_AUTOGIRO), "/nosplash", "/workfolder", m_work, "/ftg", m_company,
                        "/betalningar"});
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString output = QString::fromUtf8(p.readAll());
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    if (p.exitCode() == 97)
        GTEST_SKIP() << "no file system can be mounted here: " << output.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << output.toStdString();
    EXPECT_EQ(output.count(u("Kan inte skriva filen ") + m_work + u("/AutoGiro.log.")), 1) << output.toStdString();
    EXPECT_EQ(output.count(u("Disken är full.")), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(u("Loggfilen kan inte skrivas, så körningen avbryts innan något mer ändras i Visma "
                                  "Administration.")))
        << output.toStdString();
    const std::size_t bookedFirst = bookedSince(before).size();
    EXPECT_GT(bookedFirst, 0u);
    EXPECT_LT(bookedFirst + 100, approved.size()) << "stopped at the first row the log could not take";
    EXPECT_TRUE(QFileInfo::exists(report)) << "a report whose rest can still be booked stays where it is";
    const std::multiset<std::pair<int, qint64>> namedFirst = paymentsNamed(log());
    EXPECT_EQ(namedFirst.size() + 1, bookedFirst) << "the payment whose row could not be written, and no other";

    const Outcome o = run(nullptr, 0, "/betalningar", report);
    EXPECT_EQ(o.status, 0) << log().toStdString();
    EXPECT_EQ(bookedSince(before), approved);
    EXPECT_EQ(paymentsNamed(log()), approvedNamed) << "each payment named once";
    EXPECT_FALSE(QFileInfo::exists(report));
    EXPECT_TRUE(log().contains(u("bokfördes när loggfilen inte kunde skrivas, och dess rad kan saknas i loggfilen:")))
        << log().toStdString();
}
