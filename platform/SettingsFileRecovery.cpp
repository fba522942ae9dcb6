#include "platform/SettingsFileRecovery.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace platform {

namespace {

// A free name beside the file; the time tells the user which start moved it.
QString keptName(const QString &file)
{
    const QString base = file + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    struct stat st
    {
    };
    for (int n = 2; ::lstat(QFile::encodeName(name).constData(), &st) == 0; ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

QString SettingsFileRecovery::whyUnreadable(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat st
    {
    };
    // stat, not lstat: a link to a good file (dotfiles kept elsewhere) is fine;
    // a dangling link is no file at all, and QSettings writes through it.
    if (::stat(path.constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder is in its place");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");

    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be opened (%1)").arg(f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("it cannot be read (%1)").arg(f.errorString());
    // Kairon never leaves an empty file behind (see UserDefaultsController),
    // so an empty one was cut short by something else.
    if (bytes.isEmpty())
        return QStringLiteral("it is empty");
    if (bytes.contains('\0'))
        return QStringLiteral("it holds binary data, not text");
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (utf8.hasError())
        return QStringLiteral("it is not UTF-8 text");
    // QSettings's own parser is the judge: what it calls malformed is what it
    // would drop on its next write.
    QSettings parsed(file, QSettings::IniFormat);
    (void)parsed.allKeys(); // sections are parsed, and judged, only when read
    if (parsed.status() == QSettings::FormatError)
        return QStringLiteral("it has lines that are not settings");
    if (parsed.status() == QSettings::AccessError)
        return QStringLiteral("it cannot be read");
    return {};
}

std::optional<SettingsFileRecovery::SetAside>
SettingsFileRecovery::setAsideIfUnreadable(const QString &file)
{
    const QString reason = whyUnreadable(file);
    if (reason.isEmpty())
        return std::nullopt;
    SetAside result { file, keptName(file), reason };
    // A rename keeps the bytes, the mode and the owner, and works for a folder too.
    if (std::rename(QFile::encodeName(file).constData(),
                    QFile::encodeName(result.keptAs).constData())
        != 0) {
        result.reason += QStringLiteral("; it could not be moved aside (%1)")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
        result.keptAs.clear();
    }
    return result;
}

} // namespace platform
