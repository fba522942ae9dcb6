#include "kairon/outputs/HotKeyController.h"

#include "kairon/core/PluginManager.h"
#include "kairon/core/SystemDefinedEvent.h"
#include "kairon/core/tsyncMainApp.h"
#include "kairon/outputs/_HKTimePrefController.h"
#include "kairon/windows/PlusMinusValueTransformer.h"
#include "orrery/TCMDTime.h"
#include "platform/ClassRegistry.h"
#include "platform/UserDefaultsController.h"
#include "platform/hotkeys/HotKeyModifiers.h"

#include <array>

static platform::ClassRegistration<HotKeyControllerClass> registration;

const QString hotkeyClockStartKVO = QStringLiteral("values.useHotKeyPlugin");
const QString hotkey_StrokeKVO = QStringLiteral("values.hotKey_stroke");
const QString hotkey_appleKVO = QStringLiteral("values.hotKey_modifierAPPLE");
const QString hotkey_shiftKVO = QStringLiteral("values.hotKey_modifierSHIFT");
const QString hotkey_altKVO = QStringLiteral("values.hotKey_modifierALT");
const QString hotkey_formatKVO = QStringLiteral("values.hotKey_format");
const QString hotkey_offset_plus = QStringLiteral("values.hotKey_offsetPlus");
const QString hotkey_offset_hour = QStringLiteral("values.hotKey_offsetHour");
const QString hotkey_offset_minute = QStringLiteral("values.hotKey_offsetMinute");
const QString hotkey_offset_second = QStringLiteral("values.hotKey_offsetSecond");
const QString hotkey_offset_frame = QStringLiteral("values.hotKey_offsetFrame");

const QString HotKeyController::kName = QStringLiteral("Hotkey");

namespace {

constexpr int kSpaceKey = 49;

struct KeyRow
{
    int code;
    char plain;
    char shifted; // 0: none
};

// The US (ANSI) layout: each key with the character it types without and
// with Shift.
constexpr std::array<KeyRow, 50> kKeyTable = { {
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
} };

platform::UserDefaultsController &defaults()
{
    return platform::UserDefaultsController::sharedUserDefaultsController();
}

const std::array<const QString *, 11> &observedKeyPaths()
{
    static const std::array<const QString *, 11> paths = {
        &hotkeyClockStartKVO,  &hotkey_StrokeKVO,     &hotkey_appleKVO,     &hotkey_shiftKVO,
        &hotkey_altKVO,        &hotkey_formatKVO,     &hotkey_offset_plus,  &hotkey_offset_hour,
        &hotkey_offset_minute, &hotkey_offset_second, &hotkey_offset_frame,
    };
    return paths;
}

// Frames from 00:00:00:00 to the label hour:minute:second:frame at the rate,
// skipping the labels drop-frame numbering leaves out, so that a whole-hour
// or ten-minute offset moves a drop-frame label by exactly that.
int64_t offsetInFrames(int64_t hour, int64_t minute, int64_t second, int64_t frame,
                       const TCMDTime &time)
{
    const int64_t fps = time.fps();
    const int64_t dropped = time.isDropFrame() ? fps / 15 : 0;
    const int64_t minutes = hour * 60 + minute;
    return (minutes * 60 + second) * fps + frame - dropped * (minutes - minutes / 10);
}

QString twoDigits(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::shared_ptr<HotKeyController> HotKeyController::init()
{
    std::shared_ptr<HotKeyController> controller(new HotKeyController());
    for (const QString *keyPath : observedKeyPaths())
        defaults().addObserver(controller.get(), *keyPath,
                               platform::UserDefaultsController::New
                                   | platform::UserDefaultsController::Old);
    controller->observeValueForKeyPath(QString(), nullptr, {}, nullptr);
    return controller;
}

HotKeyController::HotKeyController()
{
    platform::ValueTransformer::setValueTransformer(std::make_shared<PlusMinusValueTransformer>(),
                                                    QStringLiteral("PlusMinusValueTransformer"));
}

HotKeyController::~HotKeyController()
{
    if (hotKey1Ref_)
        platform::GlobalHotKeys::shared().unregisterEventHotKey(hotKey1Ref_);
}

void HotKeyController::observeValueForKeyPath(const QString &keyPath, QObject *,
                                              const QVariantMap &, void *)
{
    const bool all = keyPath.isEmpty();
    for (const QString *path : observedKeyPaths())
        if (*path != hotkeyClockStartKVO && (all || keyPath == *path))
            applySetting(*path, all);
    // Last, so that starting registers the configured key, not a stale one.
    if (all || keyPath == hotkeyClockStartKVO) {
        if (defaults().intValueForKeyPath(hotkeyClockStartKVO) != 0)
            start(nullptr);
        else
            stop(nullptr);
    }
}

void HotKeyController::applySetting(const QString &keyPath, bool all)
{
    bool changesKey = false;
    if (keyPath == hotkey_appleKVO) {
        useApple_ = defaults().intValueForKeyPath(keyPath) != 0;
        changesKey = true;
    } else if (keyPath == hotkey_shiftKVO) {
        useShift_ = defaults().intValueForKeyPath(keyPath) != 0;
        changesKey = true;
    } else if (keyPath == hotkey_altKVO) {
        useAlt_ = defaults().intValueForKeyPath(keyPath) != 0;
        changesKey = true;
    } else if (keyPath == hotkey_formatKVO) {
        format_ = defaults().stringValueForKeyPath(keyPath);
        changesKey = true;
    } else if (keyPath == hotkey_StrokeKVO) {
        const QString stroke = defaults().stringValueForKeyPath(keyPath);
        int code = kSpaceKey;
        bool shift = false;
        if (!stroke.isEmpty()) {
            const char32_t first = stroke.toUcs4().value(0);
            getKeyCode(first < 0x80 ? char(first) : '\0', code, shift);
        }
        hotKey1Code_ = code;
        changesKey = true;
    } else if (keyPath == hotkey_offset_plus) {
        isPlusOffset_ = defaults().boolValueForKeyPath(keyPath);
    } else if (keyPath == hotkey_offset_hour) {
        offsetHour_ = defaults().intValueForKeyPath(keyPath);
    } else if (keyPath == hotkey_offset_minute) {
        offsetMinute_ = defaults().intValueForKeyPath(keyPath);
    } else if (keyPath == hotkey_offset_second) {
        offsetSecond_ = defaults().intValueForKeyPath(keyPath);
    } else if (keyPath == hotkey_offset_frame) {
        offsetFrame_ = defaults().intValueForKeyPath(keyPath);
    }
    // When everything is applied, starting registers the key once.
    if (changesKey && !all && defaults().intValueForKeyPath(hotkeyClockStartKVO) != 0)
        setupHotKey();
}

void HotKeyController::start(QObject *)
{
    if (auto *app = tsyncMainApp::sharedApplication())
        app->addGlobalHotKeyListener(shared_from_this());
    setupHotKey();
}

void HotKeyController::stop(QObject *)
{
    platform::GlobalHotKeys::shared().unregisterEventHotKey(hotKey1Ref_);
    hotKey1Ref_ = 0;
}

void HotKeyController::updateTime(std::shared_ptr<const TCMDTime> time, TimeDelta, const QString &,
                                  int32_t, bool, StatusLevel)
{
    currentTime_ = std::move(time);
}

void HotKeyController::setupHotKey()
{
    setupHotKey(hotKey1Code_, useApple_, useAlt_, useShift_);
}

uint32_t HotKeyController::modifierMask(bool cmd, bool alt, bool shift)
{
    return (cmd ? platform::HotKeyModifiers::kCommand : 0)
        + (shift ? platform::HotKeyModifiers::kShift : 0)
        + (alt ? platform::HotKeyModifiers::kOption : 0);
}

void HotKeyController::setupHotKey(int32_t keyCode, bool cmd, bool alt, bool shift)
{
    auto &hotKeys = platform::GlobalHotKeys::shared();
    if (hotKey1Ref_)
        hotKeys.unregisterEventHotKey(hotKey1Ref_);
    hotKey1Ref_ = hotKeys.registerEventHotKey(keyCode, modifierMask(cmd, alt, shift));
}

void HotKeyController::hotKeyEvent(const SystemDefinedEvent &event)
{
    if (event.eventType() == SystemDefinedEvent::kSystemDefined
        && event.subtype() == SystemDefinedEvent::kHotKeyPressed)
        printTime1();
}

void HotKeyController::printTime1()
{
    const QString text = getFormattedTime();
    if (!text.isEmpty())
        platform::KeyboardTypist::shared().typeKeys(keysForText(text));
}

void HotKeyController::printChar(char c)
{
    platform::TypedKey key;
    getKeyCode(c, key.virtualKeyCode, key.shift);
    platform::KeyboardTypist::shared().typeKeys({ key });
}

std::vector<platform::TypedKey> HotKeyController::keysForText(const QString &text)
{
    std::vector<platform::TypedKey> keys;
    for (char32_t c : text.toUcs4()) {
        platform::TypedKey key;
        // Outside 7-bit ASCII every character is the space bar anyway.
        getKeyCode(c < 0x80 ? char(c) : '\0', key.virtualKeyCode, key.shift);
        keys.push_back(key);
    }
    return keys;
}

void HotKeyController::getKeyCode(char c, int &keyCode, bool &shift)
{
    for (const KeyRow &row : kKeyTable) {
        if (row.plain == c) {
            keyCode = row.code;
            shift = false;
            return;
        }
        if (row.shifted != 0 && row.shifted == c) {
            keyCode = row.code;
            shift = true;
            return;
        }
    }
    keyCode = kSpaceKey;
    shift = false;
}

QString HotKeyController::getFormattedTime() const
{
    if (format_.isEmpty() || !currentTime_)
        return {};
    std::shared_ptr<const TCMDTime> shifted = currentTime_;
    // A placeholder without a rate has no frame arithmetic: typed unshifted.
    if (currentTime_->fps() > 0) {
        const int64_t frames = offsetInFrames(offsetHour_, offsetMinute_, offsetSecond_,
                                              offsetFrame_, *currentTime_);
        shifted = currentTime_->timeAddingFrames(isPlusOffset_ ? frames : -frames);
    }

    QString out;
    for (qsizetype i = 0; i < format_.size(); ++i) {
        const QChar c = format_.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= format_.size())
            break; // a trailing % types nothing
        const QChar escape = format_.at(i);
        switch (escape.unicode()) {
        case 'H':
        case 'h':
            out += twoDigits(shifted->hour());
            break;
        case 'M':
        case 'm':
            out += twoDigits(shifted->minute());
            break;
        case 'S':
        case 's':
            out += twoDigits(shifted->second());
            break;
        case 'F':
        case 'f':
            out += twoDigits(shifted->frame());
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'N':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\a');
            break;
        case 'T':
            out += QLatin1Char('\t');
            break;
        case '~':
            out += QLatin1Char('\b');
            break;
        default: // %% and % before any other character: that character
            out += escape;
            break;
        }
    }
    return out;
}

QWidget *HotKeyControllerClass::preferenceView()
{
    return _HKTimePrefController::globalNib();
}

void HotKeyControllerClass::initializePluginWithManager(PluginManager *manager)
{
    auto controller = HotKeyController::init();
    if (manager)
        manager->addPluginInstance(controller);
}
