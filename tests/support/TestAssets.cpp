/*
 * Fills a temporary folder with links to the shipped assets, or leaves it empty, and makes it the
 * assets root until the object is destroyed. The root found at construction is put back then, so
 * overlapping instances must end in reverse order. Writing and removing act on the folder's own
 * entries.
 */
#include "TestAssets.h"

#include "ui/Assets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TestAssets::TestAssets(const std::optional<QStringList> &onlyPictures)
{
    const QDir source(Shipped());
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = source.relativeFilePath(file);
        const QFileInfo info(rel);
        const bool picture = info.suffix() == QLatin1String("svg") || info.suffix() == QLatin1String("png");
        if (picture && onlyPictures) {
            // "Entry/crest.svg" gives "Entry/crest"; a file at the top has the path ".", so
            // "crest.svg" gives just "crest".
            const QString stem = info.path() == QLatin1String(".")
                ? info.completeBaseName()
                : info.path() + u'/' + info.completeBaseName();
            if (!onlyPictures->contains(stem))
                continue;
        }
        const QString to = _dir.filePath(rel);
        // Linking does not create missing folders.
        QDir().mkpath(QFileInfo(to).path());
        QFile::link(file, to);
    }
    _previous = Assets::Root();
    Assets::SetRoot(_dir.path());
}

TestAssets::TestAssets(Empty)
{
    _previous = Assets::Root();
    Assets::SetRoot(_dir.path());
}

TestAssets::~TestAssets()
{
    Assets::SetRoot(_previous);
}

bool TestAssets::Write(const QString &relativePath, const QByteArray &content)
{
    const QString to = _dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(to).path());
    // Opening a link for writing would follow it and overwrite its target. The result is ignored
    // because there may be nothing to remove.
    QFile::remove(to); // a link to the shipped file
    QFile f(to);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

bool TestAssets::Remove(const QString &relativePath)
{
    return QFile::remove(_dir.filePath(relativePath));
}

bool TestAssets::SetApiBaseUrl(const QString &url)
{
    return Write(QStringLiteral("Kavrolin/client-settings.json"),
        QStringLiteral("{\"apiBaseUrl\": \"%1\"}").arg(url).toUtf8());
}

QString TestAssets::Shipped()
{
    return QStringLiteral(KV_ASSETS);
}

QByteArray TestAssets::Fixture(const QString &relativePath)
{
    QFile file(QStringLiteral(KV_FIXTURES "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relativePath));
    return file.readAll();
}
