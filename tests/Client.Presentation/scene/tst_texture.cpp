// Stage pictures kept once at the size they are drawn at: parts of a large picture, the budget
// and what comes back after eviction.
#include "ImageDiff.h"
#include "TestAssets.h"
#include "scene/Texture.h"

#include <QImage>
#include <QtTest>

namespace {

// A sky over a hill with a sun: colours change across the whole picture, so a part taken from
// the wrong place or at the wrong scale shows.
const QByteArray Ground
    = "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='300' viewBox='0 0 400 300'>"
      "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'>"
      "<stop offset='0' stop-color='#1b1330'/><stop offset='1' stop-color='#f2b25c'/>"
      "</linearGradient></defs><rect width='400' height='300' fill='url(#g)'/>"
      "<circle cx='300' cy='80' r='40' fill='#ffe9a8'/>"
      "<path d='M0 220 L120 160 L260 210 L400 170 L400 300 L0 300 Z' fill='#2e1c33'/>"
      "</svg>";

const QByteArray Dot = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40' viewBox='0 0 40 40'>"
                       "<circle cx='20' cy='20' r='18' fill='#c04030'/></svg>";

} // namespace

class TestTexture : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        _budget = Texture::Budget();
        _assets = std::make_unique<TestAssets>(TestAssets::Empty {});
        QVERIFY(_assets->Write(QStringLiteral("Stage/ground.svg"), Ground));
        QVERIFY(_assets->Write(QStringLiteral("Stage/dot.svg"), Dot));
    }
    void cleanup()
    {
        Texture::SetBudget(_budget);
        _assets.reset();
    }

    // A part of a large picture holds the pixels of the whole picture there (a gradient may
    // differ by a level where its steps fall); a pan within
    // the part draws the same part, one past it makes a new part and lets the old one go.
    void seenPartsAreTheWholePicturesPixels()
    {
        const auto whole = Texture::Load(QStringLiteral("Stage/ground"));
        const auto parts = Texture::Load(QStringLiteral("Stage/ground"));
        QVERIFY(whole && parts);
        const QSize size(1600, 1200);
        const QImage all = whole->At(size);

        QRect at;
        const QImage first = parts->Seen(size, QRect(500, 300, 400, 300), 50, &at);
        QCOMPARE(at, QRect(450, 250, 500, 400));
        QVERIFY(MaxChannelDiff(first, all.copy(at)) <= 1);
        QCOMPARE(parts->KeptBytes(), size_t(first.sizeInBytes()));

        QRect again;
        const QImage panned = parts->Seen(size, QRect(530, 320, 400, 300), 50, &again);
        QCOMPARE(again, at);
        QCOMPARE(panned.constBits(), first.constBits());

        Texture::NextFrame();
        QRect moved;
        const QImage next = parts->Seen(size, QRect(1150, 850, 400, 300), 50, &moved);
        QCOMPARE(moved, QRect(1100, 800, 500, 400)); // clipped to the picture
        QVERIFY(MaxChannelDiff(next, all.copy(moved)) <= 1);
        QCOMPARE(parts->KeptBytes(), size_t(next.sizeInBytes()));

        QRect none;
        QVERIFY(parts->Seen(size, QRect(1700, 0, 50, 50), 10, &none).isNull());
        QVERIFY(none.isEmpty());
    }

    // Under a budget the least recently drawn pictures go; drawn again they are made again, the
    // same as before, and all of them together never keep more than the budget.
    void evictedPicturesComeBackTheSame()
    {
        const auto ground = Texture::Load(QStringLiteral("Stage/ground"));
        const auto dot = Texture::Load(QStringLiteral("Stage/dot"));
        QVERIFY(ground && dot);
        const QImage before = dot->At(QSize(120, 120));
        const size_t dotBytes = size_t(before.sizeInBytes());
        Texture::SetBudget(size_t(600 * 450 * 4) + dotBytes);
        QVERIFY(Texture::CachedBytes() <= Texture::Budget());

        for (int step = 0; step < 12; ++step) {
            Texture::NextFrame();
            ground->At(QSize(560 + 4 * step, 420 + 3 * step));
            QVERIFY2(Texture::CachedBytes() <= Texture::Budget(), qPrintable(QString::number(step)));
        }
        QCOMPARE(dot->KeptBytes(), size_t(0)); // the least recently drawn went first

        Texture::NextFrame();
        const QImage after = dot->At(QSize(120, 120));
        QCOMPARE(after, before);
        QCOMPARE(after.format(), before.format());
        QVERIFY(Texture::CachedBytes() <= Texture::Budget());
    }

private:
    std::unique_ptr<TestAssets> _assets;
    size_t _budget = 0;
};

QTEST_MAIN(TestTexture)
#include "tst_texture.moc"
