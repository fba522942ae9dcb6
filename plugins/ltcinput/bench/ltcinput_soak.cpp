// A long run of the application with twelve Audio LTC inputs on a private
// PipeWire, while the devices come and go and readers are killed: four
// three-channel LTC sources; every minute one of them goes away and comes
// back 15 s later under the same name; every 15 to 45 s a random reader gets
// SIGKILL. Prints, at the start and every report interval, the process's
// resident memory, open descriptors, threads, zombie children, readers, and
// per input the share of the time its source was present in which its row
// in the main window showed the green light.
//
//   ltcinput_soak [--minutes N] [--report-minutes N] [--seed N]
#include "kairon/core/tsyncMainApp.h"
#include "kairon/windows/InputListModel.h"
#include "kairon/windows/mainWindow.h"
#include "plugins/ltcinput/tests/InputHost.h"
#include "tools/testsupport/LtcSourceProcess.h"
#include "tools/testsupport/PrivatePipeWire.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr int kSources = 4;
constexpr int kChannelsPerSource = 3;
constexpr auto kSampleEvery = 100ms;
constexpr auto kSourceAway = 15s;
constexpr auto kSourceCycle = 60s;

struct Options
{
    double minutes = 60;
    double reportMinutes = 10;
    unsigned seed = 1;
};

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::puts("Usage: ltcinput_soak [--minutes N] [--report-minutes N] [--seed N]\n"
                      "Runs the application with twelve Audio LTC inputs on a private PipeWire\n"
                      "while sources come and go and readers are killed, and prints memory,\n"
                      "descriptors, threads, zombies and green time per input (60 and 10 min).");
            std::exit(0);
        }
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--minutes"))
            o.minutes = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--report-minutes"))
            o.reportMinutes = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed"))
            o.seed = unsigned(std::atoi(argv[++i]));
    }
    return o;
}

long statusField(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// Children of this process in state Z, whatever their program.
int zombieChildren()
{
    int zombies = 0;
    const QString self = QString::number(::getpid());
    for (const QString &entry :
         QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = f.readAll();
        const int close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1() && fields[0] == "Z")
            ++zombies;
    }
    return zombies;
}

QString sourceName(int i)
{
    return QStringLiteral("Soak %1").arg(QChar('A' + i));
}

struct InputTally
{
    int source = 0;
    double presentSeconds = 0;
    double greenSeconds = 0;
    double intervalPresent = 0;
    double intervalGreen = 0;
};

class Soak
{
public:
    Soak(const Options &options, testsupport::PrivatePipeWire &pipewire)
        : options_(options)
        , pipewire_(pipewire)
        , random_(options.seed)
    {
    }

    bool startSources()
    {
        for (int i = 0; i < kSources; ++i)
            if (!startSource(i))
                return false;
        return true;
    }

    void run(mainWindow *window)
    {
        window_ = window;
        start_ = steady_clock::now();
        lastSample_ = start_;
        report();
        QTimer sample, cycle, report, end;
        QObject::connect(&sample, &QTimer::timeout, [this] { takeSample(); });
        sample.start(int(kSampleEvery.count()));
        QObject::connect(&cycle, &QTimer::timeout, [this] { cycleSource(); });
        cycle.start(int(duration_cast<milliseconds>(kSourceCycle).count()));
        QObject::connect(&report, &QTimer::timeout, [this] { this->report(); });
        report.start(int(options_.reportMinutes * 60000));
        scheduleKill();
        // The last figures while everything still runs; quitting stops the readers.
        QTimer::singleShot(int(options_.minutes * 60000) + 200, qApp, [this] {
            summary();
            qApp->quit();
        });
        qApp->exec();
    }

private:
    bool startSource(int i)
    {
        sources_[i] = std::make_unique<testsupport::LtcSourceProcess>(
            pipewire_,
            std::vector<std::string> { "--name", sourceName(i).toStdString(), "--channels",
                                       std::to_string(kChannelsPerSource), "--other", "ltc",
                                       "--fps", "30" });
        if (!sources_[i]->ready()) {
            std::fprintf(stderr, "source %d: %s\n", i, sources_[i]->error().c_str());
            return false;
        }
        return true;
    }

    void cycleSource()
    {
        const int i = nextAway_++ % kSources;
        std::printf("%7.1f s  %s goes away for %lld s\n", elapsed(), qPrintable(sourceName(i)),
                    (long long)kSourceAway.count());
        sources_[i]->stop();
        sources_[i].reset();
        QTimer::singleShot(int(duration_cast<milliseconds>(kSourceAway).count()), [this, i] {
            std::printf("%7.1f s  %s comes back\n", elapsed(), qPrintable(sourceName(i)));
            std::fflush(stdout);
            if (!startSource(i))
                std::printf("%7.1f s  %s could not be started again\n", elapsed(),
                            qPrintable(sourceName(i)));
        });
        std::fflush(stdout);
    }

    void scheduleKill()
    {
        std::uniform_int_distribution<int> wait(15000, 45000);
        QTimer::singleShot(wait(random_), [this] {
            std::vector<pid_t> readers = ltctest::sondeoChildren();
            if (!readers.empty()) {
                std::uniform_int_distribution<size_t> pick(0, readers.size() - 1);
                const pid_t victim = readers[pick(random_)];
                ::kill(victim, SIGKILL);
                ++kills_;
            }
            scheduleKill();
        });
    }

    void takeSample()
    {
        const auto now = steady_clock::now();
        const double dt = duration<double>(now - lastSample_).count();
        lastSample_ = now;
        InputListModel *model = window_->model();
        const qint64 green = window_->greenLight().cacheKey();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text
                = model->data(model->index(row, InputListModel::TextColumn)).toString();
            if (!text.startsWith(QStringLiteral("Soak ")))
                continue;
            const QString name = text.section(QStringLiteral(")"), 0, 0) + QStringLiteral(")");
            InputTally &tally = tallies_[name];
            tally.source = text.at(5).unicode() - 'A';
            if (tally.source < 0 || tally.source >= kSources || !sources_[tally.source])
                continue;
            const bool isGreen = qvariant_cast<QPixmap>(
                                     model->data(model->index(row, InputListModel::StatusColumn),
                                                 Qt::DecorationRole))
                                     .cacheKey()
                == green;
            tally.presentSeconds += dt;
            tally.intervalPresent += dt;
            if (isGreen) {
                tally.greenSeconds += dt;
                tally.intervalGreen += dt;
            }
        }
    }

    void report()
    {
        const long rss = statusField("VmRSS:");
        const long threads = statusField("Threads:");
        const int fds = openDescriptors();
        const int zombies = zombieChildren();
        const size_t readers = ltctest::sondeoChildren().size();
        const size_t watchers = ltctest::sondeoWatchers().size();
        std::printf("\n== %5.1f min: RSS %ld kB, descriptors %d, threads %ld, zombies %d, readers "
                    "%zu, watchers %zu, readers killed %d\n",
                    elapsed() / 60, rss, fds, threads, zombies, readers, watchers, kills_);
        samples_.push_back({ rss, fds, threads, zombies });
        for (auto &[name, tally] : tallies_) {
            std::printf("   %-18s green %5.1f %% of %6.0f s present (this interval %5.1f %%)\n",
                        qPrintable(name), percent(tally.greenSeconds, tally.presentSeconds),
                        tally.presentSeconds, percent(tally.intervalGreen, tally.intervalPresent));
            tally.intervalGreen = tally.intervalPresent = 0;
        }
        std::fflush(stdout);
    }

    void summary()
    {
        report();
        std::printf("\n== summary after %.1f min, %d readers killed, %d source departures\n",
                    elapsed() / 60, kills_, nextAway_);
        if (samples_.size() > 2) {
            const Sample &base = samples_[1]; // after the first interval
            const Sample &last = samples_.back();
            std::printf("   growth since the first report interval: RSS %+ld kB, descriptors %+d, "
                        "threads %+ld\n",
                        last.rss - base.rss, last.fds - base.fds, last.threads - base.threads);
        }
        int zombies = 0;
        for (const Sample &sample : samples_)
            zombies = std::max(zombies, sample.zombies);
        std::printf("   most zombie children at a report: %d\n", zombies);
        double worst = 100;
        for (const auto &[name, tally] : tallies_)
            worst = std::min(worst, percent(tally.greenSeconds, tally.presentSeconds));
        std::printf("   lowest green share of an input while its source was present: %.1f %%\n",
                    worst);
        std::fflush(stdout);
    }

    static double percent(double part, double whole) { return whole > 0 ? 100 * part / whole : 0; }
    double elapsed() const { return duration<double>(steady_clock::now() - start_).count(); }

    struct Sample
    {
        long rss;
        int fds;
        long threads;
        int zombies;
    };

    Options options_;
    testsupport::PrivatePipeWire &pipewire_;
    mainWindow *window_ = nullptr;
    std::mt19937 random_;
    std::unique_ptr<testsupport::LtcSourceProcess> sources_[kSources];
    std::map<QString, InputTally> tallies_;
    std::vector<Sample> samples_;
    steady_clock::time_point start_;
    steady_clock::time_point lastSample_;
    int nextAway_ = 0;
    int kills_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    testsupport::PrivatePipeWire pipewire;
    if (!pipewire.ready()) {
        std::fprintf(stderr, "private PipeWire: %s\n", pipewire.error().c_str());
        return 1;
    }
    tsyncMainApp app(argc, argv);
    QString error;
    if (!app.loadMainInterface(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Soak soak(options, pipewire);
    // The sources exist before the launch, as on a machine already wired.
    if (!soak.startSources())
        return 1;
    app.finishLaunching();
    if (!app.mainWindowController()) {
        std::fprintf(stderr, "no main window\n");
        return 1;
    }
    soak.run(app.mainWindowController());
    return 0;
}
