#include "tests/appdata/LockHolder.h"

#include "app/data/CompanyLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using app::ECompanyLocked;
using app::TCompanyLock;
using apptest::LockHolder;

namespace {

// What taking the lock of Folder answers: empty when taken, else the message.
std::optional<QString> refusal(const QString& folder)
{
    try {
        TCompanyLock lock(folder);
        return std::nullopt;
    } catch (const ECompanyLocked& e) {
        return e.message();
    }
}

} // namespace

TEST(CompanyLock, AnotherProcessHoldingItStopsARunUntilThatProcessIsKilled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString company = dir.filePath("Företag AB");
    ASSERT_TRUE(QDir().mkpath(company));
    EXPECT_EQ(refusal(company), std::nullopt) << "free at first";

    LockHolder other(company);
    ASSERT_TRUE(other.holding());
    const std::optional<QString> why = refusal(company);
    ASSERT_TRUE(why.has_value());
    EXPECT_EQ(*why, QString::fromUtf8("Ett annat AutoGiro arbetar redan med företaget i \"%1\". Ingenting har "
                                      "ändrats; försök igen när det är klart.")
                        .arg(company));

    // Killed without a chance to let go: the lock is free again, and the file left
    // behind locks nothing.
    other.kill();
    EXPECT_TRUE(QFile::exists(TCompanyLock::LockFileName(company)));
    EXPECT_EQ(refusal(company), std::nullopt);
}

TEST(CompanyLock, HeldUntilReleasedAlsoWithinOneProcessAndPerCompany)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("a"), second = dir.filePath("b");
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    {
        TCompanyLock held(first);
        EXPECT_TRUE(refusal(first).has_value());
        EXPECT_EQ(refusal(second), std::nullopt) << "another company is not locked";
    }
    EXPECT_EQ(refusal(first), std::nullopt) << "released with its object";

    // No folder to put the lock in: an error of its own, not a lock held by another.
    try {
        TCompanyLock lock(dir.filePath("saknas"));
        ADD_FAILURE() << "locked a folder that is not there";
    } catch (const ECompanyLocked&) {
        ADD_FAILURE() << "taken for a lock held by another";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().contains("AutoGiro.lock")) << e.message().toStdString();
    }
}
