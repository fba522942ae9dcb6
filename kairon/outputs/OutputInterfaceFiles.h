#pragma once

#include "kairon/core/PreferencePaneController.h"

#include <QString>

// Interface files of the compiled-in outputs, among the application's resources.
namespace outputs {

// The file's path in the application's resources (it may not exist).
QString interfaceFilePath(const QString &fileName);

// The modal alert for a clock whose interface file cannot be loaded: the
// file's name, "Shucks!", and what to do. Logs why, too.
void showMissingInterfaceAlert(const QString &fileName, const QString &clockName,
                               const QString &why);

// A preference pane among the application's resources.
class ApplicationPaneController : public PreferencePaneController
{
public:
    using PreferencePaneController::PreferencePaneController;

protected:
    QString interfaceFilePath() const override
    {
        return outputs::interfaceFilePath(interfaceFile_);
    }
};

} // namespace outputs
