#pragma once

// What the benchmarks that run the client as a process share: its memory and CPU time from
// /proc, waiting on the event loop, and a copy of the assets pointed at a local server.

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace kvbench {

// A field of /proc/PID/status ("VmHWM", "VmRSS") in KB, or -1.
inline long StatusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline long PeakKb(qint64 pid)
{
    return StatusKb(pid, "VmHWM");
}

// User plus system CPU seconds the process has used, all its threads, or -1.
inline double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces: the fields start after its closing parenthesis.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // After the name: state is field 3, utime field 14, stime field 15.
    if (fields.size() < 13)
        return -1;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

inline void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <class T> double Median(std::vector<T> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
}

// A copy of the assets whose settings point at baseUrl.
inline bool CopyAssets(const QString &from, const QString &to, const QString &baseUrl)
{
    QDir source(from);
    if (!source.exists())
        return false;
    const auto entries = source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QDir().mkpath(to);
    for (const QFileInfo &entry : entries) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir()) {
            if (!CopyAssets(entry.filePath(), target, baseUrl))
                return false;
        } else if (entry.fileName() == QLatin1String("client-settings.json")) {
            QFile settings(target);
            if (!settings.open(QIODevice::WriteOnly))
                return false;
            settings.write("{\"apiBaseUrl\": \"" + baseUrl.toUtf8() + "\"}\n");
        } else if (!QFile::copy(entry.filePath(), target)) {
            return false;
        }
    }
    return true;
}

} // namespace kvbench
