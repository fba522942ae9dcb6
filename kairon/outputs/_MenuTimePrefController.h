#pragma once

#include "kairon/outputs/OutputInterfaceFiles.h"

// Owner of the tray clock's preference pane; one per process.
class _MenuTimePrefController : public outputs::ApplicationPaneController
{
public:
    static constexpr const char *kInterfaceFile = "MenuTimePreference.ui";

    // The shared controller's pane; nullptr when the interface file fails to load.
    static QWidget *globalNib();
    static _MenuTimePrefController &shared();

private:
    _MenuTimePrefController()
        : ApplicationPaneController(kInterfaceFile)
    {
    }
};
