#pragma once

#include "kairon/core/TimeDelta.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <memory>

class tsyncApp;
class tsyncInput;

// One request to set the system clock from an input, run in the background so
// the window keeps working while the authentication dialog is up or Clockset
// runs: pre-authorize the right, start Clockset with the input's delta and the
// authorization on its standard input, and report the outcome in a sheet.
// After Clockset's first run has installed its privileges (status 3) the
// request runs once more by itself, with a fresh delta.
class ClockSetting : public QObject
{
    Q_OBJECT
public:
    // Clockset's exit statuses.
    static constexpr int kClocksetSet = 0;
    static constexpr int kClocksetRepairStarted = 3;
    static constexpr int kClocksetFailed = 255;
    static constexpr const char *kClocksetName = "Clockset";

    ClockSetting(tsyncApp &controller, std::shared_ptr<tsyncInput> input);
    ~ClockSetting() override;

    void start();
    bool running() const { return running_; }

    // The delta taken the shorter way round a day, as the displays show it:
    // a source and a clock on either side of midnight differ by minutes, not
    // by a day. Exact, with both fields of one sign.
    static TimeDelta deltaToApply(TimeDelta delta);
    // "+00:00:02.500": how far the clock moved.
    static QString movedByText(TimeDelta delta);

signals:
    void finished();

private:
    void authorized(bool granted);
    void runClockset();
    void clocksetFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void clocksetFailedToStart();
    void reportSuccess(bool networkTimeOn);
    void reportFailure(const QString &informative);
    void finish();

    tsyncApp &controller_;
    std::shared_ptr<tsyncInput> input_;
    std::unique_ptr<QProcess> task_;
    TimeDelta applied_;
    bool repairRetried_ = false;
    bool running_ = false;
};
