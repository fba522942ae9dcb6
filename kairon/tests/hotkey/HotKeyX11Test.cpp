// The typist against a real X server (run under Xvfb): the grabs it holds,
// as another X client sees them, follow its settings and its preference
// pane; a combination another client holds is reported; a typing target in
// a second process receives the time once per press, also after off and on.
#include "kairon/core/tsyncMainApp.h"
#include "kairon/outputs/HotKeyController.h"
#include "kairon/outputs/_HKTimePrefController.h"
#include "orrery/TCMDTime.h"
#include "platform/Bundle.h"
#include "platform/UserDefaultsController.h"
#include "platform/hotkeys/X11Session.h"
#include "tools/testsupport/BuildTree.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

platform::UserDefaultsController &defaults()
{
    return platform::UserDefaultsController::sharedUserDefaultsController();
}

void set(const QString &keyPath, const QVariant &value)
{
    defaults().setValueForKeyPath(value, keyPath);
}

constexpr uint32_t kKeysymT = 't', kKeysymG = 'g', kKeysymK = 'k';
constexpr uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// Another X client, which tries the grabs the typist should (not) hold.
class OtherClient
{
public:
    OtherClient()
        : connection_(xcb_connect(nullptr, nullptr))
    {
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    bool ok() const { return xcb_connection_has_error(connection_) == 0; }
    xcb_window_t root() const
    {
        return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    uint16_t numLock() const { return platform::X11Session::numLockMask(connection_); }

    // Grabs and keeps the combination; false when someone else holds it.
    bool grab(uint32_t keysym, uint16_t modifiers)
    {
        const xcb_keycode_t code = platform::X11Session::keycodeForKeysym(connection_, keysym);
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(connection_,
                              xcb_grab_key_checked(connection_, 1, root(), modifiers, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            &std::free);
        return !error;
    }
    void ungrab(uint32_t keysym, uint16_t modifiers)
    {
        xcb_ungrab_key(connection_, platform::X11Session::keycodeForKeysym(connection_, keysym),
                       root(), modifiers);
        xcb_flush(connection_);
    }
    // Whether another client (the typist) holds the combination.
    bool heldElsewhere(uint32_t keysym, uint16_t modifiers)
    {
        if (!grab(keysym, modifiers))
            return true;
        ungrab(keysym, modifiers);
        return false;
    }
    // Held elsewhere in every state of NumLock and CapsLock.
    bool heldInEveryLockState(uint32_t keysym, uint16_t modifiers)
    {
        const uint16_t numLock = this->numLock();
        for (uint16_t locks : { uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                uint16_t(numLock | XCB_MOD_MASK_LOCK) })
            if (!heldElsewhere(keysym, uint16_t(modifiers | locks)))
                return false;
        return true;
    }

private:
    xcb_connection_t *connection_;
};

class HotKeyX11Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configHome.isValid());
        ASSERT_TRUE(other.ok());
        ASSERT_NE(platform::X11Session::connection(), nullptr) << "needs an X server";
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
        defaults().reopen();
        platform::Bundle::setMainBundleRoot(testsupport::buildRoot());
        set(hotkey_StrokeKVO, QStringLiteral("t"));
        set(hotkey_appleKVO, true);
        set(hotkey_altKVO, true);
        set(hotkey_formatKVO, QStringLiteral("<%H:%M:%S:%F>"));
        // One typist per process, as in Kairon: the application's listener
        // list keeps every typist that ever started.
        static const std::shared_ptr<HotKeyController> shared = HotKeyController::init();
        typist = shared;
        typist->observeValueForKeyPath(QString(), nullptr, {}, nullptr);
    }
    void TearDown() override { set(hotkeyClockStartKVO, false); }

    QTemporaryDir configHome;
    OtherClient other;
    std::shared_ptr<HotKeyController> typist;
};

TEST_F(HotKeyX11Test, RunningHoldsTheKeyInEveryLockStateAndStoppedNothing)
{
    ASSERT_NE(other.numLock(), 0) << "the test server has no NumLock key";
    EXPECT_FALSE(other.heldElsewhere(kKeysymT, kCtrlAlt));
    set(hotkeyClockStartKVO, true);
    EXPECT_NE(typist->hotKey1Ref(), 0u);
    EXPECT_TRUE(other.heldInEveryLockState(kKeysymT, kCtrlAlt));
    EXPECT_FALSE(other.heldElsewhere(kKeysymT, XCB_MOD_MASK_CONTROL)); // exactly those modifiers

    set(hotkeyClockStartKVO, false);
    EXPECT_EQ(typist->hotKey1Ref(), 0u);
    EXPECT_FALSE(other.heldElsewhere(kKeysymT, kCtrlAlt));
    // Changes while stopped are kept, not registered.
    set(hotkey_StrokeKVO, QStringLiteral("G"));
    set(hotkey_altKVO, false);
    EXPECT_FALSE(other.heldElsewhere(kKeysymG, XCB_MOD_MASK_CONTROL));
    set(hotkeyClockStartKVO, true);
    EXPECT_TRUE(other.heldInEveryLockState(kKeysymG, XCB_MOD_MASK_CONTROL));
    EXPECT_FALSE(other.heldElsewhere(kKeysymT, kCtrlAlt));
}

TEST_F(HotKeyX11Test, BareKeyIsGrabbedWithoutModifiers)
{
    set(hotkey_appleKVO, false);
    set(hotkey_altKVO, false);
    set(hotkeyClockStartKVO, true);
    EXPECT_TRUE(other.heldInEveryLockState(kKeysymT, 0));
}

TEST_F(HotKeyX11Test, ThePaneMovesTheGrab)
{
    set(hotkeyClockStartKVO, true);
    QWidget *pane = _HKTimePrefController::globalNib();
    ASSERT_NE(pane, nullptr);
    QLineEdit *field = _HKTimePrefController::shared().hotkey();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("t"));

    // Typing a character replaces the key at once.
    field->setFocus();
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("g"));
    EXPECT_EQ(field->text(), QStringLiteral("g"));
    EXPECT_EQ(defaults().stringValueForKeyPath(hotkey_StrokeKVO), QStringLiteral("g"));
    EXPECT_TRUE(other.heldInEveryLockState(kKeysymG, kCtrlAlt));
    EXPECT_FALSE(other.heldElsewhere(kKeysymT, kCtrlAlt));

    // A modifier switch of the pane moves it too.
    auto *shift = pane->findChild<QCheckBox *>(QStringLiteral("modifierShift"));
    ASSERT_NE(shift, nullptr);
    shift->click();
    EXPECT_TRUE(other.heldInEveryLockState(kKeysymG, kCtrlAlt | XCB_MOD_MASK_SHIFT));
    EXPECT_FALSE(other.heldElsewhere(kKeysymG, kCtrlAlt));
    shift->click();

    // Each character typed replaces the one before.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("xyk"));
    EXPECT_EQ(field->text(), QStringLiteral("k"));
    EXPECT_EQ(defaults().stringValueForKeyPath(hotkey_StrokeKVO), QStringLiteral("k"));

    // Apply commits an edited format.
    QLineEdit *format = _HKTimePrefController::shared().format();
    ASSERT_NE(format, nullptr);
    format->setText(QStringLiteral("%H%M"));
    auto *apply = pane->findChild<QAbstractButton *>(QStringLiteral("applyButton"));
    ASSERT_NE(apply, nullptr);
    apply->click();
    EXPECT_EQ(typist->format(), QStringLiteral("%H%M"));
}

TEST_F(HotKeyX11Test, ACombinationAnotherClientHoldsIsReported)
{
    ASSERT_TRUE(other.grab(kKeysymK, kCtrlAlt));
    set(hotkey_StrokeKVO, QStringLiteral("k"));
    testing::internal::CaptureStderr();
    set(hotkeyClockStartKVO, true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Cannot register the hot key Control+Alt+K: another program already uses "
                       "it"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("NumLock on)"), std::string::npos) << log; // those states were free
    // The states the other client left free are still the typist's.
    EXPECT_NE(typist->hotKey1Ref(), 0u);
    EXPECT_TRUE(other.heldElsewhere(kKeysymK, kCtrlAlt | other.numLock()));
    other.ungrab(kKeysymK, kCtrlAlt);
}

// A line edit in another process, reporting its text.
class TypingTarget
{
public:
    TypingTarget()
    {
        process_.setProgram(testsupport::buildRoot()
                            + QStringLiteral("/tests/hotkey_typing_target"));
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
                if (line == QLatin1String("ready"))
                    ready_ = true;
                else if (line.startsWith(QLatin1String("text ")))
                    text_ = line.mid(5);
                else if (line.startsWith(QLatin1String("key ")))
                    keys_ << line.mid(4);
            }
        });
        process_.start();
    }
    ~TypingTarget()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool waitReady()
    {
        return QTest::qWaitFor([this] { return ready_; }, 10000);
    }
    const QString &text() const { return text_; }
    const QStringList &keys() const { return keys_; }
    // Waits for the text, then a little longer for anything that follows it.
    QString settledText(const QString &expected)
    {
        (void)QTest::qWaitFor([&] { return text_ == expected; }, 3000);
        QTest::qWait(400);
        return text_;
    }

private:
    QProcess process_;
    bool ready_ = false;
    QString text_;
    QStringList keys_;
};

int xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

TEST_F(HotKeyX11Test, TypesOncePerPressAlsoAfterOffAndOn)
{
    typist->updateTime(TCMDTime::initWithHour(23, 59, 58, 29, 30, true), {}, QString(), 30, true,
                       kStatusReliable);
    set(hotkey_offset_plus, true);
    set(hotkey_offset_frame, 1);
    const QString once = QStringLiteral("<23:59:59:00>");
    set(hotkeyClockStartKVO, true);

    TypingTarget target;
    ASSERT_TRUE(target.waitReady());
    ASSERT_EQ(xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                        QStringLiteral("--name"), QStringLiteral("^Kairon typing target$"),
                        QStringLiteral("windowfocus"), QStringLiteral("--sync") }),
              0);
    const QStringList press = { QStringLiteral("key"), QStringLiteral("ctrl+alt+t") };

    xdotool(press);
    EXPECT_EQ(target.settledText(once), once);

    set(hotkeyClockStartKVO, false);
    xdotool(press);
    EXPECT_EQ(target.settledText(once), once) << "typed while switched off";

    set(hotkeyClockStartKVO, true);
    xdotool(press);
    EXPECT_EQ(target.settledText(once + once), once + once);
    xdotool(press);
    EXPECT_EQ(target.settledText(once + once + once), once + once + once);
}

// The default format: Return, the time without frames, Shift-Tab.
TEST_F(HotKeyX11Test, TheDefaultFormatTypesReturnTimeAndShiftTab)
{
    set(hotkey_formatKVO, QStringLiteral("%n%H:%M:%S%t"));
    typist->updateTime(TCMDTime::initWithHour(9, 8, 7, 6, 25, false), {}, QString(), 30, true,
                       kStatusReliable);
    set(hotkeyClockStartKVO, true);
    TypingTarget target;
    ASSERT_TRUE(target.waitReady());
    ASSERT_EQ(xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                        QStringLiteral("--name"), QStringLiteral("^Kairon typing target$"),
                        QStringLiteral("windowfocus"), QStringLiteral("--sync") }),
              0);
    xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+t") });
    EXPECT_EQ(target.settledText(QStringLiteral("09:08:07")), QStringLiteral("09:08:07"));
    const QStringList expected
        = { QStringLiteral("Key_Return"), QStringLiteral("Key_0"), QStringLiteral("Key_9"),
            QStringLiteral("Key_Colon"),  QStringLiteral("Key_0"), QStringLiteral("Key_8"),
            QStringLiteral("Key_Colon"),  QStringLiteral("Key_0"), QStringLiteral("Key_7"),
            QStringLiteral("Key_Backtab") };
    // The target may also see the modifiers of the hot key itself.
    QStringList typed = target.keys();
    typed.removeIf([](const QString &key) {
        return key == QLatin1String("Key_Control") || key == QLatin1String("Key_Alt")
            || key == QLatin1String("Key_Shift");
    });
    EXPECT_EQ(typed, expected);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    tsyncMainApp app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
