#pragma once

#include "kairon/core/GlobalHotKeyListener.h"
#include "kairon/core/PluginClass.h"
#include "kairon/core/tsyncOutput.h"
#include "platform/KeyValueObserver.h"
#include "platform/hotkeys/GlobalHotKeys.h"
#include "platform/hotkeys/KeyboardTypist.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TCMDTime;

// Key paths the typist follows.
extern const QString hotkeyClockStartKVO;
extern const QString hotkey_StrokeKVO;
extern const QString hotkey_appleKVO;
extern const QString hotkey_shiftKVO;
extern const QString hotkey_altKVO;
extern const QString hotkey_formatKVO;
extern const QString hotkey_offset_plus;
extern const QString hotkey_offset_hour;
extern const QString hotkey_offset_minute;
extern const QString hotkey_offset_second;
extern const QString hotkey_offset_frame;

// The hot-key time typist: keeps the latest time handed to the outputs and,
// on each press of its global hot key, types it, laid out by the format and
// shifted by the offset, into the focused window.
class HotKeyController : public tsyncOutput,
                         public GlobalHotKeyListener,
                         public platform::KeyValueObserver,
                         public std::enable_shared_from_this<HotKeyController>
{
public:
    static const QString kName;

    // Registers the transformer, observes the settings and applies them all,
    // which leaves the typist running or stopped as useHotKeyPlugin says.
    static std::shared_ptr<HotKeyController> init();
    ~HotKeyController() override;
    HotKeyController(const HotKeyController &) = delete;
    HotKeyController &operator=(const HotKeyController &) = delete;

    QString name() const override { return kName; }
    void start(QObject *sender) override;
    void stop(QObject *sender) override;
    void updateTime(std::shared_ptr<const TCMDTime> time, TimeDelta offset, const QString &name,
                    int32_t offsetFraction, bool showFrames, StatusLevel status) override;
    void hotKeyEvent(const SystemDefinedEvent &event) override;
    void observeValueForKeyPath(const QString &keyPath, QObject *object, const QVariantMap &change,
                                void *context) override;

    void setupHotKey();
    void setupHotKey(int32_t keyCode, bool cmd, bool alt, bool shift);
    void printTime1();
    void printChar(char c);
    // The text to type; empty without a time or a format.
    QString getFormattedTime() const;

    // The US-layout virtual key code of a character and whether Shift is
    // needed; every character the table does not name is the space bar.
    static void getKeyCode(char c, int &keyCode, bool &shift);
    // The hot key's modifier mask: Command 256, Shift 512, Option 2048.
    static uint32_t modifierMask(bool cmd, bool alt, bool shift);
    // The keys that type a text, one per character (code point).
    static std::vector<platform::TypedKey> keysForText(const QString &text);

    int32_t hotKey1Code() const { return hotKey1Code_; }
    platform::GlobalHotKeys::HotKeyRef hotKey1Ref() const { return hotKey1Ref_; }
    bool useApple() const { return useApple_; }
    bool useShift() const { return useShift_; }
    bool useAlt() const { return useAlt_; }
    const QString &format() const { return format_; }
    const std::shared_ptr<const TCMDTime> &currentTime() const { return currentTime_; }

private:
    HotKeyController();
    void applySetting(const QString &keyPath, bool all);

    int32_t hotKey1Code_ = 49;
    platform::GlobalHotKeys::HotKeyRef hotKey1Ref_ = 0;
    bool useApple_ = false;
    bool useShift_ = false;
    bool useAlt_ = false;
    QString format_;
    std::shared_ptr<const TCMDTime> currentTime_;
    bool isPlusOffset_ = false;
    int32_t offsetHour_ = 0;
    int32_t offsetMinute_ = 0;
    int32_t offsetSecond_ = 0;
    int32_t offsetFrame_ = 0;
};

class HotKeyControllerClass : public PluginClassFor<HotKeyController>
{
public:
    QString className() const override { return QStringLiteral("HotKeyController"); }
    QString pluginName() const override { return HotKeyController::kName; }
    QWidget *preferenceView() override;
    void initializePluginWithManager(PluginManager *manager) override;
};
