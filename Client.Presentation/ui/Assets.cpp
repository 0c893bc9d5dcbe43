/*
 * Turns asset names into files, and files into text, style sheets or pictures. Every lookup goes
 * through File, which checks the name, joins it to the folder from Root and tries the known
 * extensions. Found paths are remembered in a table behind a mutex, and finished pictures in Qt's
 * pixmap cache. Missing or unreadable assets come back as an empty path or nullopt, so callers
 * must be ready for both.
 */
#include "Assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPixmapCache>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#ifndef KV_SOURCE_ASSETS
#define KV_SOURCE_ASSETS ""
#endif

namespace {
QString g_override;

// The order is the preference: when a name exists as both .svg and .png, the .svg is used.
const char *const Extensions[]
    = { ".ui", ".qss", ".json", ".txt", ".svg", ".png", ".jpg", ".webp", ".wav", ".ogg", ".mp3" };

// "Classic/resource-1" passes, while "../x", "a//b", "/x" and "C:/x" do not. Refusing the colon
// also keeps out Qt resource paths, which start with ":/".
bool SafePath(const QString &path)
{
    // Asset paths are relative and stay inside the folder.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':')))
        return false;
    for (const auto &part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}
} // namespace

void Assets::SetRoot(const QString &dir)
{
    g_override = dir;
}

// Worked out again on each call, so a changed override or environment variable applies from the
// next lookup.
QString Assets::Root()
{
    if (!g_override.isEmpty())
        return g_override;
    const QString env = qEnvironmentVariable("KV_ASSETS_DIR");
    if (!env.isEmpty())
        return env;
    // applicationDirPath needs the application object, so a lookup made before it exists skips
    // this step.
    if (QCoreApplication::instance()) {
        const QString beside
            = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
        if (QFileInfo(beside).isDir())
            return beside;
    }
    return QString::fromUtf8(KV_SOURCE_ASSETS);
}

QString Assets::File(const QString &path)
{
    if (!SafePath(path))
        return {};
    const QDir root(Root());
    // The table is keyed by the full path, so after a change of folder the entries of the old one
    // no longer match.
    const QString base = root.filePath(path);
    // Where each path was found: a card of icons asks again and again; one look confirms it.
    static QHash<QString, QString> found;
    static QMutex guard; // pictures may be looked up off the UI thread
    {
        const QMutexLocker lock(&guard);
        if (const auto it = found.constFind(base); it != found.constEnd()) {
            // A remembered file may have been deleted since; its entry is dropped then and the
            // search runs again.
            if (QFileInfo(*it).isFile())
                return *it;
            found.erase(it);
        }
    }
    QString file;
    if (QFileInfo(base).isFile()) {
        file = base;
    } else {
        for (const char *ext : Extensions) {
            const QString candidate = base + QLatin1String(ext);
            if (QFileInfo(candidate).isFile()) {
                file = candidate;
                break;
            }
        }
    }
    // Misses are not remembered, so a file added later is found. The lock is not held during the
    // search: two threads may look for the same path at once and each store its result.
    if (!file.isEmpty()) {
        const QMutexLocker lock(&guard);
        found.insert(base, file);
    }
    return file;
}

std::optional<QString> Assets::Text(const QString &path)
{
    QFile f(File(path));
    // When nothing was found the QFile has no name, and that is tested before trying to open it.
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

QString Assets::SheetUrls(const QString &sheet)
{
    static const QRegularExpression asset(QStringLiteral("url\\(\\s*\"asset:([^\"]*)\"\\s*\\)"));
    QString out;
    qsizetype at = 0;
    auto it = asset.globalMatch(sheet);
    // A sheet without asset pictures is returned as it is, with no rebuilding.
    if (!it.hasNext())
        return sheet;
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the text between the previous match and this one; the part after the last match
        // is added once the loop ends.
        out += QStringView(sheet).mid(at, m.capturedStart() - at);
        const QString file = File(m.captured(1));
        // A quote or bracket in the folder's name would end the sheet's url early.
        const bool plain = !file.isEmpty() && !file.contains(QLatin1Char('"'))
            && !file.contains(QLatin1Char(')')) && !file.contains(QLatin1Char('\\'));
        out += plain ? QStringLiteral("url(\"%1\")").arg(file) : QStringLiteral("none");
        at = m.capturedEnd();
    }
    out += QStringView(sheet).mid(at);
    return out;
}

std::optional<QPixmap> Assets::Texture(const QString &path, QSize size)
{
    const QString file = File(path);
    if (file.isEmpty())
        return std::nullopt;
    const QFileInfo info(file);
    const QString key = file + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height()) + QLatin1Char('|')
        + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|')
        + QString::number(info.size());
    // Cards that show one icon a hundred times draw its SVG once; a changed file has a new key.
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    std::optional<QPixmap> made = Draw(file, size);
    // A failed drawing is not cached, so the next call tries the file again.
    if (made)
        QPixmapCache::insert(key, *made);
    return made;
}

std::optional<QPixmap> Assets::Draw(const QString &file, QSize size)
{
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer svg(file);
        if (!svg.isValid())
            return std::nullopt;
        // The default QSize is -1 by -1 and counts as empty, so the picture's own size is used, or
        // 64 by 64 when it has none.
        if (size.isEmpty())
            size = svg.defaultSize().isEmpty() ? QSize(64, 64) : svg.defaultSize();
        QPixmap pix(size);
        // A new pixmap holds undefined pixels, which would show wherever the drawing leaves gaps.
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        svg.render(&p);
        return pix;
    }
    QPixmap pix(file);
    if (pix.isNull())
        return std::nullopt;
    // The ratio is kept, so the result can be smaller than asked: a 200 by 100 picture at size 64
    // by 64 becomes 64 by 32.
    if (!size.isEmpty())
        pix = pix.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pix;
}
