#pragma once

#include "kairon/outputs/OutputInterfaceFiles.h"

// Owner of the large clock's preference pane; one per process.
class _LargeTimePrefController : public outputs::ApplicationPaneController
{
public:
    static constexpr const char *kInterfaceFile = "largeTimePreference.ui";

    // The shared controller's pane; nullptr when the interface file fails to load.
    static QWidget *globalNib();
    static _LargeTimePrefController &shared();

private:
    _LargeTimePrefController()
        : ApplicationPaneController(kInterfaceFile)
    {
    }
};
