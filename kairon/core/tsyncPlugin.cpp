#include "kairon/core/tsyncPlugin.h"

#include "kairon/core/PluginManager.h"

// Out of line so the contracts' type information lives once, in the plug-in
// interface library that the host and every bundle share.
tsyncPlugin::~tsyncPlugin() = default;

AbstractPluginManager::~AbstractPluginManager() = default;
