// Pictures drawn at their shown size, rendered at once or ahead on another thread.
#include "ImageDiff.h"
#include "TestAssets.h"
#include "kit/Picture.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

// A gradient sky and a hill, like the entry scene.
const QByteArray Art
    = "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='200' viewBox='0 0 400 200'>"
      "<defs><linearGradient id='g' x1='0' y1='0' x2='0' y2='1'>"
      "<stop offset='0' stop-color='#1b1330'/><stop offset='1' stop-color='#f2b25c'/>"
      "</linearGradient></defs><rect width='400' height='200' fill='url(#g)'/>"
      "<path d='M0 150 L120 90 L260 140 L400 100 L400 200 L0 200 Z' fill='#2e1c33' opacity='0.8'/>"
      "</svg>";

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        _assets = std::make_unique<TestAssets>(TestAssets::Empty {});
        QVERIFY(_assets->Write(QStringLiteral("Entry/art.svg"), Art));
    }
    void cleanup() { _assets.reset(); }

    // A picture prepared ahead gives the pixels it would give at once, at the prepared size and
    // at any other; one dropped while it is being prepared goes cleanly.
    void preparedPicturesMatchThoseDrawnAtOnce()
    {
        const auto once = Picture::Load(QStringLiteral("Entry/art"));
        const auto ahead = Picture::Load(QStringLiteral("Entry/art"));
        QVERIFY(once && ahead);
        QCOMPARE(ahead->Size(), QSizeF(400, 200));
        const QSize size(331, 173);
        const QSize other(120, 61);
        ahead->Prepare(size);
        ahead->Prepare(size); // the same size again: the one on the way serves
        QCOMPARE(ahead->At(other).toImage(), once->At(other).toImage());
        QCOMPARE(ahead->At(size).toImage(), once->At(size).toImage());
        QCOMPARE(ahead->At(size).size(), size);
        ahead->Prepare(other); // a new size waits for nothing and replaces the cached one
        QCOMPARE(ahead->At(other).toImage(), once->At(other).toImage());

        auto dropped = Picture::Load(QStringLiteral("Entry/art"));
        dropped->Prepare(QSize(2000, 1000));
        dropped.reset();

        auto empty = Picture::Load(QStringLiteral("Entry/art"));
        empty->Prepare(QSize());
        QVERIFY(empty->At(QSize()).isNull());
    }

    // A window of a picture holds the pixels of the whole picture there (a gradient may differ by
    // a level where its steps fall), prepared ahead or drawn at once; one past the picture's edge is clipped
    // to it, one outside it is nothing.
    void windowsHoldTheWholePicturesPixels()
    {
        const auto whole = Picture::Load(QStringLiteral("Entry/art"));
        const auto part = Picture::Load(QStringLiteral("Entry/art"));
        QVERIFY(whole && part);
        const QSize size(1200, 600);
        const QImage all = whole->At(size).toImage();
        const QRect window(310, 120, 400, 380);
        part->Prepare(size, window);
        QVERIFY(MaxChannelDiff(part->Part(size, window).toImage(), all.copy(window)) <= 1);
        QCOMPARE(part->Part(size, window).size(), window.size());
        QVERIFY(MaxChannelDiff(
                    part->Part(size, QRect(1000, 500, 400, 400)).toImage(), all.copy(1000, 500, 200, 100))
            <= 1);
        QVERIFY(part->Part(size, QRect(1300, 0, 50, 50)).isNull());
        // The whole picture after a window is drawn whole again.
        QCOMPARE(part->At(size).toImage(), all);
    }

    // A picture that covers every pixel is drawn opaque; one with a see-through pixel anywhere,
    // the last line's last one too, keeps it see-through, prepared ahead or drawn at once.
    void seeThroughPixelsStaySeeThrough_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QPoint>("clear"); // a see-through pixel at 400x200, or none
        const auto svg = [](const char *shape) {
            return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='400' height='200' "
                              "viewBox='0 0 400 200'>")
                + shape + "</svg>";
        };
        QTest::newRow("covered") << Art << QPoint(-1, -1);
        QTest::newRow("last pixel clear") << svg("<rect width='400' height='199' fill='#2e1c33'/>"
                                                 "<rect y='199' width='399' height='1' fill='#2e1c33'/>")
                                          << QPoint(399, 199);
        QTest::newRow("first line clear")
            << svg("<rect y='1' width='400' height='199' fill='#2e1c33'/>") << QPoint(0, 0);
        QTest::newRow("half clear") << svg(
            "<rect y='0' width='400' height='199' fill='#2e1c33' opacity='0.5'/>")
                                    << QPoint(200, 100);
    }
    void seeThroughPixelsStaySeeThrough()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QPoint, clear);
        QVERIFY(_assets->Write(QStringLiteral("Entry/spot.svg"), svg));
        const QSize size(400, 200);
        const auto once = Picture::Load(QStringLiteral("Entry/spot"));
        const auto ahead = Picture::Load(QStringLiteral("Entry/spot"));
        QVERIFY(once && ahead);
        ahead->Prepare(size);
        for (const QPixmap &drawn : { once->At(size), ahead->At(size) }) {
            QCOMPARE(drawn.hasAlphaChannel(), clear.x() >= 0);
            if (clear.x() >= 0)
                QVERIFY(drawn.toImage().pixelColor(clear).alpha() < 255);
        }
    }

    // A bitmap is scaled when drawn; preparing it does nothing.
    void bitmapsNeedNoPreparing()
    {
        QImage dot(4, 4, QImage::Format_ARGB32);
        dot.fill(QColor(255, 0, 0));
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        QVERIFY(dot.save(&out, "PNG"));
        QVERIFY(_assets->Write(QStringLiteral("Entry/dot.png"), png));
        const auto picture = Picture::Load(QStringLiteral("Entry/dot"));
        QVERIFY(picture);
        picture->Prepare(QSize(8, 8));
        const QImage drawn = picture->At(QSize(8, 8)).toImage();
        QCOMPARE(drawn.size(), QSize(8, 8));
        QCOMPARE(drawn.pixelColor(4, 4), QColor(255, 0, 0));
        QCOMPARE(picture->Part(QSize(8, 8), QRect(2, 2, 4, 4)).toImage(), drawn.copy(2, 2, 4, 4));
    }

private:
    std::unique_ptr<TestAssets> _assets;
};

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
