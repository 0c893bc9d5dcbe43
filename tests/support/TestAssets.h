#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A temporary assets root made of the shipped assets, installed while it lives. Files can be
// replaced or taken away without touching the source tree.
class TestAssets {
public:
    // Every shipped asset; with a list, of the pictures (.svg, .png) only those named by their
    // path without extension ("Entry/crest").
    explicit TestAssets(const std::optional<QStringList> &onlyPictures = std::nullopt);
    // A root with nothing of the shipped assets in it; files are added with Write.
    struct Empty { };
    explicit TestAssets(Empty);
    ~TestAssets();
    TestAssets(const TestAssets &) = delete;
    TestAssets &operator=(const TestAssets &) = delete;

    QString Path() const { return _dir.path(); }
    // A path under the root.
    QString FilePath(const QString &relativePath) const { return _dir.filePath(relativePath); }
    // Writes a file under the root (folders made, a shipped file replaced); false on failure.
    bool Write(const QString &relativePath, const QByteArray &content);
    bool Remove(const QString &relativePath);
    // Points the settings asset at a server address.
    bool SetApiBaseUrl(const QString &url);

    // The source tree's assets folder.
    static QString Shipped();
    // A file of tests/fixtures/ (a fatal failure when missing).
    static QByteArray Fixture(const QString &relativePath);

private:
    QTemporaryDir _dir;
    QString _previous;
};
