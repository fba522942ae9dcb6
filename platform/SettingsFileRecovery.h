#pragma once

#include <QString>

#include <optional>

namespace platform {

// A settings file that QSettings cannot read as it stands (bad syntax, binary,
// empty, unreadable, a folder in its place) would be rewritten from what little
// it parsed on the next change, losing what the user wrote. Such a file is
// renamed beside itself before anything writes to that path.
class SettingsFileRecovery
{
public:
    struct SetAside
    {
        QString file; // the settings file's path
        QString keptAs; // where its bytes are now; empty when it could not be moved
        QString reason; // what was wrong, for the user
    };

    // Nothing for a readable file or none at all (a first start).
    static std::optional<SetAside> setAsideIfUnreadable(const QString &file);

    // Why the file cannot be read as settings; empty when it can (or is absent).
    static QString whyUnreadable(const QString &file);
};

} // namespace platform
