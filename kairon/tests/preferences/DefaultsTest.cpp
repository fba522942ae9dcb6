#include "SettingsSandbox.h"
#include "TestPrinters.h"

#include "kairon/core/Defaults.h"
#include "kairon/windows/PlusMinusValueTransformer.h"
#include "kairon/windows/preferenceController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString path(const char *key)
{
    return defaults::keyPath(QLatin1String(key));
}

TEST(DefaultsTest, RegisteredInOrderWithTheirTypes)
{
    const std::vector<std::pair<const char *, QVariant>> expected = {
        { "ConstantTimeEnabled", false },
        { "ConstantTimeValue_HR", 0 },
        { "ConstantTimeValue_MN", 0 },
        { "ConstantTimeValue_SC", 0 },
        { "ConstantTimeValue_FR", 0 },
        { "syncOffsetFPS", QStringLiteral("30") },
        { "syncRefreshFPS", 13 },
        { "activeRefreshFPS", 30 },
        { "systemTime_framerate", 30 },
        { "hotKey_format", QStringLiteral("%n%H:%M:%S%t") },
        { "offsetClock_frames", true },
        { "clockShowClock", false },
        { "clockShowLargeClock", false },
        { "autoselectTime", true },
        { "autoselectTime_keepSearching", true },
        { "autoselectTime_allowSystem", true },
        { "audioLTC_compensation", true },
        { "audioLTC_inputLatency", 0.0 },
    };
    const auto &table = defaults::registeredDefaults();
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].first, QLatin1String(expected[i].first)) << "entry " << i;
        EXPECT_EQ(table[i].second.typeId(), expected[i].second.typeId()) << expected[i].first;
        EXPECT_EQ(table[i].second, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(preference_syncOffsetFPS, QStringLiteral("syncOffsetFPS"));
    EXPECT_EQ(preference_syncRefreshFPS, QStringLiteral("syncRefreshFPS"));
    EXPECT_EQ(preference_activeRefreshFPS, QStringLiteral("activeRefreshFPS"));
}

TEST(DefaultsTest, FreshUserReadsTheDefaults)
{
    SettingsSandbox sandbox;
    preferenceController::initialize(); // a second run is harmless
    auto &d = SettingsSandbox::defaults();
    EXPECT_EQ(d.intValueForKeyPath(path("syncRefreshFPS")), 13);
    EXPECT_EQ(d.intValueForKeyPath(path("activeRefreshFPS")), 30);
    EXPECT_EQ(d.intValueForKeyPath(path("syncOffsetFPS")), 30);
    EXPECT_EQ(d.stringValueForKeyPath(path("hotKey_format")), QStringLiteral("%n%H:%M:%S%t"));
    EXPECT_TRUE(d.boolValueForKeyPath(path("autoselectTime")));
    EXPECT_FALSE(d.boolValueForKeyPath(path("ConstantTimeEnabled")));
    // Read without a registered default: nothing, taken as false or empty.
    EXPECT_FALSE(d.boolValueForKeyPath(path("useHotKeyPlugin")));
    EXPECT_EQ(d.stringValueForKeyPath(path("hotKey_stroke")), QString());
    EXPECT_EQ(d.doubleValueForKeyPath(path("activeClock_transparency")), 0.0);
    // Reverting a control goes back to the same values.
    EXPECT_EQ(d.initialValues(), defaults::registeredDefaultsMap());
}

// Run only as the child of ValuesSurviveARestart: prints what it reads.
TEST(DefaultsChild, DISABLED_PrintSettings)
{
    SettingsSandbox::defaults().reopen();
    auto &d = SettingsSandbox::defaults();
    std::printf("syncRefreshFPS=%d useHotKeyPlugin=%d hotKey_stroke=%s activeRefreshFPS=%d\n",
                d.intValueForKeyPath(path("syncRefreshFPS")),
                d.boolValueForKeyPath(path("useHotKeyPlugin")),
                qPrintable(d.stringValueForKeyPath(path("hotKey_stroke"))),
                d.intValueForKeyPath(path("activeRefreshFPS")));
}

TEST(DefaultsTest, ValuesSurviveARestart)
{
    SettingsSandbox sandbox;
    auto &d = SettingsSandbox::defaults();
    d.setValueForKeyPath(20, path("syncRefreshFPS"));
    d.setValueForKeyPath(true, path("useHotKeyPlugin"));
    d.setValueForKeyPath(QStringLiteral("T"), path("hotKey_stroke"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox.configHome());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--gtest_filter=DefaultsChild.DISABLED_PrintSettings"),
                  QStringLiteral("--gtest_also_run_disabled_tests") });
    ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(
        QStringLiteral("syncRefreshFPS=20 useHotKeyPlugin=1 hotKey_stroke=T activeRefreshFPS=30")))
        << out.toStdString();
}

struct MalformedCase
{
    const char *what;
    QByteArray contents;
};

class MalformedSettingsTest : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedSettingsTest, ReadsFallBackToTheDefaultsAndTheWindowOpens)
{
    SettingsSandbox sandbox;
    ASSERT_TRUE(QDir().mkpath(sandbox.configHome() + QStringLiteral("/Kairon")));
    QFile file(sandbox.settingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().contents);
    file.close();
    SettingsSandbox::defaults().reopen();

    auto &d = SettingsSandbox::defaults();
    for (const auto &[key, value] : defaults::registeredDefaults()) {
        EXPECT_EQ(d.valueForKeyPath(defaults::keyPath(key)), value) << key.toStdString();
    }
    EXPECT_FALSE(d.boolValueForKeyPath(path("useHotKeyPlugin")));

    // The General pane binds to whatever is stored without trouble.
    preferenceController controller;
    controller.showPreferences(nullptr);
    ASSERT_TRUE(controller.isPrefLoaded());
    EXPECT_TRUE(controller.preferenceWindow()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedSettingsTest,
    testing::Values(
        MalformedCase { "Empty", QByteArray() },
        MalformedCase { "JunkLines", QByteArray("junk without equals\n[[[\n=\n]]] = [\n;;\n") },
        MalformedCase { "Binary", QByteArray("\x00\xff\xfe[General\x00]\n\x01=\x02\n", 16) },
        MalformedCase { "RateIsText",
                        QByteArray("[General]\nsyncRefreshFPS=abc\nautoselectTime=\n") }),
    [](const testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.what); });

TEST(PlusMinusValueTransformerTest, SignOfABooleanSetting)
{
    const PlusMinusValueTransformer transformer;
    const std::vector<std::pair<QVariant, QString>> cases = {
        { QVariant(true), "+" },
        { QVariant(false), "-" },
        { QVariant(), "-" }, // absent
        { QVariant(1), "+" },
        { QVariant(0), "-" },
        { QVariant(QStringLiteral("true")), "+" }, // as read back from the settings file
        { QVariant(QStringLiteral("false")), "-" },
    };
    for (const auto &[value, sign] : cases)
        EXPECT_EQ(transformer.transformedValue(value).toString(), sign)
            << value.toString().toStdString();
    EXPECT_FALSE(transformer.allowsReverseTransformation());
}

} // namespace
