#include "kairon/core/tsyncMainApp.h"
#include "kairon/outputs/HotKeyController.h"
#include "orrery/TCMDTime.h"
#include "platform/UserDefaultsController.h"
#include "platform/hotkeys/HotKeyModifiers.h"
#include "platform/hotkeys/UsKeyboardLayout.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>
#include <xcb/xproto.h>

namespace {

platform::UserDefaultsController &defaults()
{
    return platform::UserDefaultsController::sharedUserDefaultsController();
}

void set(const QString &keyPath, const QVariant &value)
{
    defaults().setValueForKeyPath(value, keyPath);
}

// A fresh user with the typist stopped (no X server is needed).
class HotKeyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
        defaults().reopen();
        tsyncMainApp::initialize(); // the registered defaults
        typist = HotKeyController::init();
    }
    void TearDown() override { typist.reset(); }

    void setTime(uint32_t h, uint32_t m, uint32_t s, uint32_t f, uint32_t fps, bool df)
    {
        auto time = TCMDTime::initWithHour(h, m, s, f, fps, df);
        ASSERT_TRUE(time);
        typist->updateTime(time, {}, QString(), 30, true, kStatusReliable);
    }

    QTemporaryDir configHome;
    std::shared_ptr<HotKeyController> typist;
};

} // namespace

namespace platform {
void PrintTo(const TypedKey &key, std::ostream *os)
{
    *os << (key.shift ? "Shift+" : "") << key.virtualKeyCode;
}
} // namespace platform

namespace {

struct KeyRow
{
    int code;
    char plain;
    char shifted; // 0: none
};

const KeyRow kUsLayout[] = {
    { 0, 'a', 'A' },    { 1, 's', 'S' },   { 2, 'd', 'D' },    { 3, 'f', 'F' },   { 4, 'h', 'H' },
    { 5, 'g', 'G' },    { 6, 'z', 'Z' },   { 7, 'x', 'X' },    { 8, 'c', 'C' },   { 9, 'v', 'V' },
    { 11, 'b', 'B' },   { 12, 'q', 'Q' },  { 13, 'w', 'W' },   { 14, 'e', 'E' },  { 15, 'r', 'R' },
    { 16, 'y', 'Y' },   { 17, 't', 'T' },  { 18, '1', '!' },   { 19, '2', '@' },  { 20, '3', '#' },
    { 21, '4', '$' },   { 22, '6', '^' },  { 23, '5', '%' },   { 24, '=', '+' },  { 25, '9', '(' },
    { 26, '7', '&' },   { 27, '-', '_' },  { 28, '8', '*' },   { 29, '0', ')' },  { 30, ']', '}' },
    { 31, 'o', 'O' },   { 32, 'u', 'U' },  { 33, '[', '{' },   { 34, 'i', 'I' },  { 35, 'p', 'P' },
    { 36, '\n', '\r' }, { 37, 'l', 'L' },  { 38, 'j', 'J' },   { 39, '\'', '"' }, { 40, 'k', 'K' },
    { 41, ';', ':' },   { 42, '\\', '|' }, { 43, ',', '<' },   { 44, '/', '?' },  { 45, 'n', 'N' },
    { 46, 'm', 'M' },   { 47, '.', '>' },  { 48, '\t', '\a' }, { 49, ' ', 0 },    { 50, '`', '~' },
};

TEST(HotKeyKeyTable, EveryRowBothWays)
{
    for (const KeyRow &row : kUsLayout) {
        int code = -1;
        bool shift = true;
        HotKeyController::getKeyCode(row.plain, code, shift);
        EXPECT_EQ(code, row.code) << "character " << int(row.plain);
        EXPECT_FALSE(shift) << "character " << int(row.plain);
        if (!row.shifted)
            continue;
        shift = false;
        HotKeyController::getKeyCode(row.shifted, code, shift);
        EXPECT_EQ(code, row.code) << "character " << int(row.shifted);
        EXPECT_TRUE(shift) << "character " << int(row.shifted);
    }
}

TEST(HotKeyKeyTable, EveryOtherCharacterIsAPlainSpace)
{
    std::set<unsigned char> named;
    for (const KeyRow &row : kUsLayout) {
        named.insert(static_cast<unsigned char>(row.plain));
        if (row.shifted)
            named.insert(static_cast<unsigned char>(row.shifted));
    }
    int others = 0;
    for (int c = 0; c < 256; ++c) {
        if (named.count(static_cast<unsigned char>(c)))
            continue;
        ++others;
        int code = -1;
        bool shift = true;
        HotKeyController::getKeyCode(static_cast<char>(c), code, shift);
        EXPECT_EQ(code, 49) << "character " << c;
        EXPECT_FALSE(shift) << "character " << c;
    }
    EXPECT_EQ(others, 256 - 99); // backspace (8) and delete (127) among them
}

// Each key of the table is the X key whose unshifted keysym is the plain
// character (Return and Tab for the two control keys).
TEST(HotKeyKeyTable, EveryKeyHasItsXKeysym)
{
    for (const KeyRow &row : kUsLayout) {
        const uint32_t expected = row.plain == '\n' ? 0xff0d
            : row.plain == '\t'                     ? 0xff09
                                                    : uint32_t(row.plain);
        EXPECT_EQ(platform::keysymForVirtualKeyCode(row.code), expected) << "key " << row.code;
    }
    EXPECT_EQ(platform::keysymForVirtualKeyCode(platform::kVirtualKeyShift), 0xffe1u); // Shift_L
    for (int code : { -1, 10, 51, 55, 57, 1000 })
        EXPECT_EQ(platform::keysymForVirtualKeyCode(code), 0u) << "key " << code;
}

TEST(HotKeyModifierMask, CommandShiftOptionAndTheirXModifiers)
{
    struct Case
    {
        bool cmd, alt, shift;
        uint32_t mask;
        uint16_t x11;
    };
    const Case cases[] = {
        { false, false, false, 0, 0 },
        { true, false, false, 256, XCB_MOD_MASK_CONTROL },
        { false, false, true, 512, XCB_MOD_MASK_SHIFT },
        { false, true, false, 2048, XCB_MOD_MASK_1 },
        { true, true, false, 2304, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 },
        { true, true, true, 2816, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT },
    };
    for (const Case &c : cases) {
        const uint32_t mask = HotKeyController::modifierMask(c.cmd, c.alt, c.shift);
        EXPECT_EQ(mask, c.mask) << c.cmd << c.alt << c.shift;
        EXPECT_EQ(platform::x11ModifierMask(mask), c.x11) << mask;
    }
}

TEST_F(HotKeyTest, FormatLanguage)
{
    setTime(1, 2, 3, 4, 30, false);
    struct Case
    {
        const char *format;
        const char *typed;
    };
    const Case cases[] = {
        { "%n%H:%M:%S%t", "\n01:02:03\a" }, // the default: frames are not typed
        { "%H:%M:%S:%F", "01:02:03:04" },
        { "%h:%m:%s:%f", "01:02:03:04" },
        { "%%", "%" },
        { "%x", "x" },
        { "ab%", "ab" },
        { "%~", "\b" },
        { "%n%N%t%T", "\n\r\a\t" },
        { "[%H]{%F}", "[01]{04}" },
        { "100%% %", "100% " },
    };
    for (const Case &c : cases) {
        set(hotkey_formatKVO, QString::fromLatin1(c.format));
        EXPECT_EQ(typist->getFormattedTime(), QString::fromLatin1(c.typed)) << c.format;
    }
}

TEST_F(HotKeyTest, DefaultFormatFromTheRegisteredDefaults)
{
    EXPECT_EQ(typist->format(), QStringLiteral("%n%H:%M:%S%t"));
}

TEST_F(HotKeyTest, NothingToTypeWithoutATimeOrAFormat)
{
    EXPECT_EQ(typist->getFormattedTime(), QString()); // no time yet
    setTime(1, 2, 3, 4, 30, false);
    set(hotkey_formatKVO, QString());
    EXPECT_EQ(typist->getFormattedTime(), QString());
}

// The typed keys of the default format: Return, digits, Shift with key 41
// for the colon, Shift-Tab for the bell.
TEST_F(HotKeyTest, KeysOfTheDefaultFormat)
{
    setTime(1, 2, 3, 4, 30, false);
    using K = platform::TypedKey;
    const std::vector<K> expected = {
        { 36, false }, { 29, false }, { 18, false }, { 41, true },  { 29, false },
        { 19, false }, { 41, true },  { 29, false }, { 20, false }, { 48, true },
    };
    EXPECT_EQ(HotKeyController::keysForText(typist->getFormattedTime()), expected);
    // Beyond ASCII: one space per character.
    EXPECT_EQ(HotKeyController::keysForText(QStringLiteral("é😀")),
              (std::vector<K> { { 49, false }, { 49, false } }));
}

TEST_F(HotKeyTest, OffsetCarriesAtTheTimesOwnRate)
{
    struct Case
    {
        const char *what;
        uint32_t fps;
        bool df;
        uint32_t h, m, s, f;
        bool plus;
        int oh, om, os, of;
        const char *typed;
    };
    const Case cases[] = {
        { "24: frame into second", 24, false, 10, 0, 0, 23, true, 0, 0, 0, 1, "10:00:01:00" },
        { "24: back over a second", 24, false, 10, 0, 1, 0, false, 0, 0, 0, 1, "10:00:00:23" },
        { "24: over midnight", 24, false, 23, 59, 59, 23, true, 0, 0, 0, 1, "00:00:00:00" },
        { "24: back over midnight", 24, false, 0, 0, 0, 0, false, 0, 0, 0, 1, "23:59:59:23" },
        { "25: minute", 25, false, 10, 59, 59, 24, true, 0, 0, 0, 1, "11:00:00:00" },
        { "25: back over an hour", 25, false, 11, 0, 0, 0, false, 0, 0, 0, 1, "10:59:59:24" },
        { "25: hours over midnight", 25, false, 22, 0, 0, 0, true, 3, 0, 0, 0, "01:00:00:00" },
        { "25: hours back over midnight", 25, false, 1, 30, 0, 0, false, 2, 0, 0, 0,
          "23:30:00:00" },
        { "30: seconds into a minute", 30, false, 12, 34, 56, 7, true, 0, 0, 4, 0, "12:35:00:07" },
        { "30: all four fields", 30, false, 1, 2, 3, 4, true, 1, 1, 1, 1, "02:03:04:05" },
        { "30: all four back", 30, false, 1, 2, 3, 4, false, 1, 2, 3, 5, "23:59:59:29" },
        { "30df: into a dropping minute", 30, true, 0, 0, 59, 29, true, 0, 0, 0, 1, "00:01:00:02" },
        { "30df: back out of it", 30, true, 0, 1, 0, 2, false, 0, 0, 0, 1, "00:00:59:29" },
        { "30df: into a tenth minute", 30, true, 0, 9, 59, 29, true, 0, 0, 0, 1, "00:10:00:00" },
        { "30df: a whole hour", 30, true, 0, 30, 0, 0, true, 1, 0, 0, 0, "01:30:00:00" },
        { "30df: ten minutes back", 30, true, 1, 5, 0, 2, false, 0, 10, 0, 0, "00:55:00:02" },
        { "30df: over midnight", 30, true, 23, 59, 59, 29, true, 0, 0, 0, 1, "00:00:00:00" },
        { "30df: back over midnight", 30, true, 0, 0, 0, 0, false, 0, 0, 0, 1, "23:59:59:29" },
    };
    set(hotkey_formatKVO, QStringLiteral("%H:%M:%S:%F"));
    for (const Case &c : cases) {
        setTime(c.h, c.m, c.s, c.f, c.fps, c.df);
        set(hotkey_offset_plus, c.plus);
        set(hotkey_offset_hour, c.oh);
        set(hotkey_offset_minute, c.om);
        set(hotkey_offset_second, c.os);
        set(hotkey_offset_frame, c.of);
        EXPECT_EQ(typist->getFormattedTime(), QString::fromLatin1(c.typed)) << c.what;
    }
}

TEST_F(HotKeyTest, StrokeSelectsTheKeyWhateverItsCase)
{
    struct Case
    {
        QVariant stroke;
        int code;
    };
    const Case cases[] = {
        { QStringLiteral("t"), 17 }, { QStringLiteral("T"), 17 }, { QStringLiteral("tq"), 17 },
        { QStringLiteral("{"), 33 }, { QStringLiteral(""), 49 },  { QVariant(), 49 },
        { QStringLiteral("é"), 49 },
    };
    for (const Case &c : cases) {
        set(hotkey_StrokeKVO, c.stroke);
        EXPECT_EQ(typist->hotKey1Code(), c.code) << c.stroke.toString().toStdString();
    }
}

// No X server (here: no GUI at all): said once, and nothing else breaks.
TEST_F(HotKeyTest, WithoutAnXServerItSaysWhyOnce)
{
    setTime(1, 2, 3, 4, 30, false);
    testing::internal::CaptureStderr();
    set(hotkeyClockStartKVO, true);
    set(hotkey_StrokeKVO, QStringLiteral("k"));
    set(hotkeyClockStartKVO, false);
    set(hotkeyClockStartKVO, true);
    typist->printTime1();
    typist->printTime1();
    const std::string log = testing::internal::GetCapturedStderr();
    set(hotkeyClockStartKVO, false);
    auto count = [&log](const char *what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("The global hot key cannot work: Kairon does not run on an X server"), 1u)
        << log;
    EXPECT_EQ(count("The hot key cannot type: Kairon does not run on an X server"), 1u) << log;
    EXPECT_EQ(typist->hotKey1Ref(), 0u);
}

TEST_F(HotKeyTest, ModifiersAndOffsetFollowTheirSettings)
{
    set(hotkey_appleKVO, true);
    set(hotkey_altKVO, QStringLiteral("1"));
    EXPECT_TRUE(typist->useApple());
    EXPECT_TRUE(typist->useAlt());
    EXPECT_FALSE(typist->useShift());
    set(hotkey_appleKVO, false);
    set(hotkey_shiftKVO, 1);
    EXPECT_FALSE(typist->useApple());
    EXPECT_TRUE(typist->useShift());
}

} // namespace
