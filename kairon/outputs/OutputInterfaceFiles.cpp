#include "kairon/outputs/OutputInterfaceFiles.h"

#include "platform/Bundle.h"
#include "platform/SystemLog.h"

#include <QMessageBox>

namespace outputs {

QString interfaceFilePath(const QString &fileName)
{
    return platform::Bundle::mainBundle().resourcePath() + QLatin1Char('/') + fileName;
}

void showMissingInterfaceAlert(const QString &fileName, const QString &clockName,
                               const QString &why)
{
    platform::systemLog(platform::LogPriority::Error,
                        QStringLiteral("Could not load %1: %2").arg(fileName, why));
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setWindowTitle(fileName);
    alert.setText(fileName);
    alert.setInformativeText(
        QStringLiteral("Could not load %1!\n\nPlease reinstall Kairon.").arg(clockName));
    alert.addButton(QStringLiteral("Shucks!"), QMessageBox::AcceptRole);
    alert.exec();
}

} // namespace outputs
