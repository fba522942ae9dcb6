// Channel discovery: "Sondeo -d" lists one line per input channel.
#include "plugins/ltcinput/SMPTETimeIn.h"

#include "platform/SystemLog.h"
#include "sondeo/protocol/LineProtocol.h"

SMPTETimeIn::DeviceList SMPTETimeIn::getAllDevicesInit()
{
    SMPTETimeIn discovery;
    discovery.allAudioIns_.reserve(2);
    platform::systemLog(platform::LogPriority::Debug,
                        QStringLiteral("SMPTETimeIn(findDevicesExtension) init 3"));
    discovery.getDevices();
    platform::systemLog(platform::LogPriority::Debug,
                        QStringLiteral("SMPTETimeIn(findDevicesExtension) init 4"));
    return std::move(discovery.allAudioIns_);
}

void SMPTETimeIn::getDevices()
{
    if (cpid_.load() != 0)
        return;
    if (!runSondeo({ "-d" }, false))
        return;
    TClistener(false);
}

void SMPTETimeIn::processTCDeviceLine(std::string_view line)
{
    QString shown = QString::fromUtf8(line.data(), qsizetype(line.size()));
    while (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    platform::systemLog(platform::LogPriority::Debug,
                        QStringLiteral("processTCLine<%1> %2").arg(line.size()).arg(shown));
    if (line.size() <= 7)
        return;

    // ">device <name>\t<device>\t<channel>\n"
    const size_t t = line.find('\t', sondeo::protocol::kDevicePrefix.size());
    if (t != std::string_view::npos)
        platform::systemLog(platform::LogPriority::Debug,
                            QStringLiteral("i %1").arg(qint64(t) - 1));
    const auto fields = sondeo::protocol::parseDeviceLine(line);
    if (!fields) {
        platform::systemLog(platform::LogPriority::Warning,
                            QStringLiteral("ignored a line that is no device line: %1").arg(shown));
        return;
    }
    const int32_t device = fields->device;
    const int32_t side = fields->channel;
    device_ = device;
    side_ = side;
    allAudioIns_.push_back(std::make_shared<audioDeviceDescription>(
        device, side, QString::fromStdString(fields->name)));
}
