#pragma once

#include "kairon/core/PluginManager.h"
#include "kairon/core/tsyncMainApp.h"
#include "orrery/TCMDTime.h"
#include "platform/Bundle.h"
#include "platform/UserDefaultsController.h"
#include "tools/testsupport/BuildTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace clockstest {

inline platform::UserDefaultsController &defaults()
{
    return platform::UserDefaultsController::sharedUserDefaultsController();
}

inline void setDefault(const QString &key, const QVariant &value)
{
    defaults().setValueForKeyPath(value, QStringLiteral("values.") + key);
}

inline std::shared_ptr<const TCMDTime> label(uint32_t h, uint32_t m, uint32_t s, uint32_t f)
{
    return TCMDTime::initWithHour(h, m, s, f, 30, false);
}

// A fresh user and the build tree as the installed tree; the clocks' own
// interface files are read from there.
class ClocksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
        defaults().reopen();
        platform::Bundle::setMainBundleRoot(testsupport::buildRoot());
        AbstractPluginManager::setSharedManager(std::make_shared<PluginManager>());
    }
    void TearDown() override
    {
        AbstractPluginManager::setSharedManager(std::make_shared<PluginManager>());
        platform::Bundle::setMainBundleRoot(testsupport::buildRoot());
    }

    // A copy of the application's resources without `missing`, made the
    // application's tree.
    void useResourcesWithout(const QString &missing)
    {
        ASSERT_TRUE(tree.isValid());
        const QString from = testsupport::buildRoot() + QStringLiteral("/share/kairon");
        const QString to = tree.path() + QStringLiteral("/share/kairon");
        ASSERT_TRUE(QDir().mkpath(to));
        for (const QString &name : QDir(from).entryList(QDir::Files)) {
            if (name != missing) {
                ASSERT_TRUE(
                    QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name));
            }
        }
        platform::Bundle::setMainBundleRoot(tree.path());
    }

    QTemporaryDir configHome;
    QTemporaryDir tree;
};

// Answers every modal alert that comes up while `action` runs with its only
// button, and returns what each said: "text|informative|button".
template<class Action> QStringList answerAlerts(Action action)
{
    QStringList seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        const auto buttons = box->buttons();
        seen << box->text() + QLatin1Char('|') + box->informativeText() + QLatin1Char('|')
                + (buttons.size() == 1 ? buttons.first()->text()
                                       : QStringLiteral("<%1 buttons>").arg(buttons.size()));
        if (!buttons.isEmpty())
            buttons.first()->click();
    });
    poll.start();
    action();
    return seen;
}

} // namespace clockstest
