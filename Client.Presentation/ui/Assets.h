#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

// Assets by their path without extension ("Kavrolin/Theme", "Classic/resource-1"),
// looked up in the assets folder: $KV_ASSETS_DIR, else assets/ next to the executable,
// else the source tree's. Anything missing gives none, never a failure.
class Assets {
public:
    static QString Root();
    // Overrides the folder (tests); an empty text goes back to the usual lookup.
    static void SetRoot(const QString &dir);

    // The file behind an asset path, or empty. An exact name wins, then known extensions.
    static QString File(const QString &path);
    static bool Exists(const QString &path) { return !File(path).isEmpty(); }

    static std::optional<QString> Text(const QString &path);
    // A style sheet whose url("asset:PATH") pictures point at their files; a missing one is none.
    static QString SheetUrls(const QString &sheet);
    // A picture; vector pictures are drawn at size (or their own size when none is given).
    static std::optional<QPixmap> Texture(const QString &path, QSize size = {});

private:
    static std::optional<QPixmap> Draw(const QString &file, QSize size);
};
