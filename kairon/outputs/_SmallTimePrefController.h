#pragma once

#include "kairon/outputs/OutputInterfaceFiles.h"

// Owner of the small clock's preference pane; one per process.
class _SmallTimePrefController : public outputs::ApplicationPaneController
{
public:
    static constexpr const char *kInterfaceFile = "smallTimePreference.ui";

    // The shared controller's pane; nullptr when the interface file fails to load.
    static QWidget *globalNib();
    static _SmallTimePrefController &shared();

private:
    _SmallTimePrefController()
        : ApplicationPaneController(kInterfaceFile)
    {
    }
};
