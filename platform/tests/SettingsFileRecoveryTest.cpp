#include "DefaultsFixture.h"

#include "platform/SettingsFileRecovery.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::UserDefaultsController;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Root reads and renames whatever the modes say: as root, a test of modes
// runs again in a child as nobody. Empty when it passed there.
std::string rerunAsNobody()
{
    const auto *unitTest = testing::UnitTest::GetInstance();
    const std::string self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toStdString();
    const std::string test = std::string(unitTest->current_test_suite()->name()) + "."
        + unitTest->current_test_info()->name();
    const std::string log = "/tmp/" + test + "-as-nobody.log";
    // A filter that matches nothing passes too: the child must report its test.
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp "
                                "TMPDIR=/tmp '"
        + self + "' --gtest_filter=" + test + " > " + log + " 2>&1 && grep -q 'PASSED  ] 1 test' "
        + log;
    if (std::system(command.c_str()) != 0)
        return "failed as nobody; see " + log;
    std::remove(log.c_str());
    return {};
}

class SettingsRecoveryTest : public DefaultsTest
{
protected:
    QString folder() const { return configHome.path() + QStringLiteral("/Kairon"); }

    // Puts a broken file in place without opening it through the controller.
    void placeFile(const QByteArray &contents)
    {
        QDir().mkpath(folder());
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
    }

    void expectDefaults()
    {
        EXPECT_EQ(controller().intValueForKeyPath(QStringLiteral("values.testRate")), 30);
        EXPECT_EQ(controller().intValueForKeyPath(QStringLiteral("values.testCount")), 13);
        EXPECT_TRUE(controller().boolValueForKeyPath(QStringLiteral("values.testOn")));
        EXPECT_FALSE(controller().boolValueForKeyPath(QStringLiteral("values.testFlag")));
    }
};

// Every kind of file QSettings would misread or rewrite is moved aside whole,
// the user's bytes stay as they were, Kairon reads the defaults, and the
// next change starts a fresh file beside the kept one.
TEST_F(SettingsRecoveryTest, AnUnreadableFileIsKeptBesideItselfAndTheDefaultsApply)
{
    struct Case
    {
        const char *what;
        QByteArray contents; // written as the settings file
        bool folderInPlace = false;
    };
    static const char binary[] = "\x00\xff\xfe\x00[General]\ntestCount=99\n";
    const Case cases[] = {
        // A forgotten "=" in a hand edit; the good lines must not be applied
        // half-way or dropped by the next write.
        { "bad syntax", "[General]\ntestCount 99\ntestRate=25\n" },
        { "random bytes", QByteArray(binary, sizeof binary - 1) },
        { "not UTF-8", "[General]\ntestRate=25\ntestFormat=\xe9t\xe9\n" },
        { "empty", "" },
        { "a folder in its place", "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        if (c.folderInPlace) {
            ASSERT_TRUE(QDir().mkpath(settingsFile() + QStringLiteral("/inside")));
        } else {
            placeFile(c.contents);
        }
        controller().reopen();

        expectDefaults();
        const auto notice = controller().takeSetAsideNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->file, settingsFile());
        EXPECT_FALSE(notice->reason.isEmpty());
        ASSERT_FALSE(notice->keptAs.isEmpty());
        EXPECT_EQ(QFileInfo(notice->keptAs).absolutePath(), folder()) << "kept beside the file";
        if (c.folderInPlace)
            EXPECT_TRUE(QFileInfo(notice->keptAs + QStringLiteral("/inside")).isDir());
        else
            EXPECT_EQ(readAll(notice->keptAs), c.contents);
        EXPECT_FALSE(controller().takeSetAsideNotice()) << "the user is told once";

        controller().setValueForKeyPath(24, QStringLiteral("values.testRate"));
        controller().reopen();
        EXPECT_EQ(controller().intValueForKeyPath(QStringLiteral("values.testRate")), 24);
        EXPECT_FALSE(controller().takeSetAsideNotice()) << "the fresh file reads well";
        if (c.folderInPlace)
            EXPECT_TRUE(QFileInfo(notice->keptAs + QStringLiteral("/inside")).isDir());
        else
            EXPECT_EQ(readAll(notice->keptAs), c.contents) << "the kept bytes are never written";
    }
}

TEST_F(SettingsRecoveryTest, AFileWithoutReadPermissionIsKeptAside)
{
    if (geteuid() == 0) {
        EXPECT_EQ(rerunAsNobody(), "");
        return;
    }
    placeFile("[General]\ntestRate=25\n");
    ASSERT_EQ(::chmod(QFile::encodeName(settingsFile()).constData(), 0), 0);
    controller().reopen();
    expectDefaults();
    const auto notice = controller().takeSetAsideNotice();
    ASSERT_TRUE(notice);
    ASSERT_FALSE(notice->keptAs.isEmpty());
    EXPECT_EQ(QFileInfo(notice->keptAs).permissions() & QFile::ReadOwner, 0) << "kept as it was";
}

// Readable files, a first start and Kairon's own files are left alone.
TEST_F(SettingsRecoveryTest, GoodFilesAndAFirstStartAreLeftAlone)
{
    struct Case
    {
        const char *what;
        QByteArray contents;
    };
    const Case cases[] = {
        { "values", "[General]\ntestRate=25\n" },
        { "comments and blank lines", "; mine\n\n[General]\n; rate\ntestRate=25\n" },
        { "another group only", "[Elsewhere]\ntestRate=99\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        placeFile(c.contents);
        controller().reopen();
        EXPECT_FALSE(controller().takeSetAsideNotice());
        EXPECT_EQ(readAll(settingsFile()), c.contents);
    }

    QDir(folder()).removeRecursively();
    controller().reopen();
    EXPECT_FALSE(controller().takeSetAsideNotice()) << "no file is a first start, not damage";
    expectDefaults();
}

// QSettings leaves an empty file once every value is back to its default;
// that must not pass for damage at the next start.
TEST_F(SettingsRecoveryTest, SettingEverythingBackToItsDefaultLeavesNoEmptyFile)
{
    controller().setValueForKeyPath(24, QStringLiteral("values.testRate"));
    ASSERT_TRUE(QFileInfo::exists(settingsFile()));
    controller().setValueForKeyPath(QVariant(), QStringLiteral("values.testRate"));
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
    controller().reopen();
    EXPECT_FALSE(controller().takeSetAsideNotice());
    expectDefaults();
}

// When the broken file cannot be moved (its folder is read-only), Kairon
// still runs on the defaults and never writes over it.
TEST_F(SettingsRecoveryTest, ABrokenFileThatCannotBeMovedIsNeverWritten)
{
    if (geteuid() == 0) {
        EXPECT_EQ(rerunAsNobody(), "");
        return;
    }
    const QByteArray contents = "[General]\ntestCount 99\ntestRate=25\n";
    placeFile(contents);
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0555), 0);
    controller().reopen();
    const auto notice = controller().takeSetAsideNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->keptAs.isEmpty());
    expectDefaults();
    controller().setValueForKeyPath(24, QStringLiteral("values.testRate"));
    EXPECT_EQ(controller().intValueForKeyPath(QStringLiteral("values.testRate")), 24)
        << "kept in memory";
    EXPECT_EQ(readAll(settingsFile()), contents);
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
}

} // namespace
