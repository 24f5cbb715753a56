#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace stagora::testing {

// Writes a fixture file whole and returns its path; a test cannot go on without it.
inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

} // namespace stagora::testing
