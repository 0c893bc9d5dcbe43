#include "UiWatch.h"
#include "VirtualClock.h"
#include "ui/HeapTrim.h"

#include <QFile>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Resident bytes of this process.
qint64 Resident()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

} // namespace

// What a view freed between what stays goes back to the system once the trim's delay has
// passed, not before.
class TestHeapTrim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freedHeapGoesBackAfterTheDelay()
    {
#if defined(KV_TEST_ASAN) || !defined(__GLIBC__)
        QSKIP("glibc's allocator only");
#endif
        VirtualClock clock;
        constexpr int Blocks = 24 * 1024;
        constexpr size_t Bytes = 1000;
        std::vector<std::unique_ptr<char[]>> view;
        view.reserve(Blocks);
        for (int i = 0; i < Blocks; ++i) {
            view.emplace_back(new char[Bytes]);
            std::memset(view.back().get(), 1, Bytes);
        }
        // What stays, made after the view: the freed space lies below it, not at the heap's end.
        std::unique_ptr<char[]> stays(new char[Bytes]);
        std::memset(stays.get(), 2, Bytes);
        view.clear();
        const qint64 freed = Resident();
        QVERIFY(freed > 0);
        HeapTrim::Soon();
        HeapTrim::Soon();
        clock.Advance(HeapTrim::DelayMs - 1);
        QVERIFY2(Resident() > freed - 8 * 1024 * 1024, "trimmed before the delay");
        clock.Advance(1);
        const qint64 trimmed = Resident();
        QVERIFY2(trimmed < freed - 16 * 1024 * 1024,
            qPrintable(QStringLiteral("resident %1 MB, was %2 MB").arg(trimmed >> 20).arg(freed >> 20)));
        QCOMPARE(stays[Bytes - 1], char(2));
    }
};

QTEST_GUILESS_MAIN(TestHeapTrim)
#include "tst_heap_trim.moc"
