// The game guide book on the test host: one read per opening, tabs and sub-tabs drawn from the
// held book, the medal countdown, failures.
#include "ScreenRig.h"
#include "FakeScreenHost.h"
#include "Screenshot.h"

#include <QFile>
#include "ui/Image.h"

#include "player/CodexScreen.h"
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Scale.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace {

// Ids 1 to 3 take their name from the list by position, so id 1 gives names[0]; an id outside that
// range falls back to one fixed name instead of reading past the list.
QJsonObject Troop(qint64 id, double speed)
{
    static const QStringList names { QStringLiteral("جنديّ المشاة"), QStringLiteral("حامل الرمح"),
        QStringLiteral("محارب الفأس") };
    const QString name = id >= 1 && id <= names.size() ? names[id - 1] : QStringLiteral("فارس الصحراء");
    return QJsonObject { { "id", id }, { "name", name }, { "attack", 40 }, { "speed", speed },
        { "cost", QJsonArray { 120, 100, 150, 30 } }, { "trainingSeconds", 1600 }, { "requires", "الثكنة" } };
}

// The book holds references that lead nowhere on purpose: the first tribe lists troop 99 and the
// group lists building 11, and neither is described. Two pages belong to awards, one to rules and
// none to any other section, which the page tests count on.
QByteArray Book(qint64 nextMedals = -1)
{
    QJsonObject book {
        { "tribes",
            QJsonArray {
                QJsonObject { { "id", 1 }, { "name", "الرومان" }, { "troops", QJsonArray { 1, 99, 2 } } },
                QJsonObject { { "id", 2 }, { "name", "الجرمان" }, { "troops", QJsonArray { 3 } } } } },
        { "groups",
            QJsonArray { QJsonObject { { "title", "الموارد" }, { "items", QJsonArray { 10, 11 } } } } },
        { "troops", QJsonArray { Troop(1, 5.25), Troop(2, 6), Troop(3, 5.5) } },
        { "buildings",
            QJsonArray { QJsonObject { { "id", 10 }, { "name", "المخزن" }, { "description", "يحفظ" },
                { "cost", QJsonArray { 130, 160, 90, 40 } }, { "people", 1 }, { "buildSeconds", 2000 } } } },
        { "pages",
            QJsonArray { QJsonObject {
                             { "section", "awards" }, { "title", "<b>الأوسمة</b>" }, { "body", "كلّ أسبوع" } },
                QJsonObject { { "section", "awards" }, { "title", "الثاني" }, { "body", "نص" } },
                QJsonObject { { "section", "rules" }, { "title", "حساب واحد" }, { "body", "نص" } } } },
    };
    // Zero is a real count that has run out, so the field is left out only for a negative value.
    // The default of -1 therefore gives a book without a medal banner.
    if (nextMedals >= 0)
        book["nextMedalsSeconds"] = nextMedals;
    return QJsonDocument(book).toJson(QJsonDocument::Compact);
}

struct Fix : HostRig {
    // Owned, so a test can delete the screen while its work runs.
    std::unique_ptr<CodexScreen> owned = std::make_unique<CodexScreen>(&host);
    // An alias of the owned screen, so it dangles once owned is reset; a test that deletes the
    // screen must not use codex afterwards.
    CodexScreen &codex = *owned;

    // The clock starts from a fixed moment, so countdowns depend only on the time a test lets pass
    // through Settle.
    Fix() { time.SetRealtimeMs(1'700'000'000'000); }

    // Opens the book on a tab with the reply given, and lets it draw.
    void OpenBook(int tab, int sub, const QByteArray &book = Book())
    {
        // The reply is queued before Open, so that it is waiting when the screen sends its read.
        http.Queue(200, book);
        codex.Open(tab, sub);
        Settle();
    }
    // The bar between the texts marks where one label ends and the next begins, so a search for
    // "|text|" matches a whole label rather than part of one. It needs a label on each side, since
    // the first and last texts have a bar on one side only.
    QString Text(QWidget *scope) const
    {
        QStringList texts;
        for (auto *l : scope->findChildren<QLabel *>())
            texts << l->text();
        return texts.join(QLatin1Char('|'));
    }
    QString MedalText() const
    {
        QWidget *banner = W(QStringLiteral("help-medals-next"));
        if (!banner)
            return QStringLiteral("<none>");
        for (auto *l : banner->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                return l->text();
        return QString();
    }
    void Press(const QString &name)
    {
        // The cast gives null both for a missing widget and for one that is not a button, so the
        // one check covers both before the click.
        auto *b = qobject_cast<QAbstractButton *>(W(name));
        QVERIFY2(b, qPrintable(name));
        b->click();
        Settle();
    }
    // Picks rail entry i (the rail's buttons in order).
    void Pick(int i)
    {
        QWidget *body = W(QStringLiteral("codex-body"));
        QVERIFY(body);
        // Rail entries are told apart by having no object name, while sub-tabs and other named
        // buttons are passed over. Another unnamed button in the body would shift every index
        // after it, here and in the rail test.
        QList<QAbstractButton *> entries;
        for (auto *b : body->findChildren<QAbstractButton *>())
            if (b->objectName().isEmpty())
                entries << b;
        QVERIFY(i < entries.size());
        entries[i]->click();
        Settle();
    }
};

} // namespace

class CodexTest : public QObject {
    Q_OBJECT
private slots:
    // Every rail entry shows its tab's picture; the medal banner keeps 12 between its icon and words.
    void railPicturesAndTheMedalBanner()
    {
        Fix f;
        // Tab 3 is the awards tab, and a count of 3600 makes the book carry the banner measured
        // below.
        f.OpenBook(3, 0, Book(3600));
        f.host.RootBox()->resize(Screenshot::Phone);
        f.Settle(400);
        QWidget *body = f.W(QStringLiteral("codex-body"));
        QVERIFY(body);
        QList<QAbstractButton *> entries;
        for (auto *b : body->findChildren<QAbstractButton *>())
            if (b->objectName().isEmpty())
                entries << b;
        // Checked before the loop, because the same index is used for the entries and for
        // HelpTabs; equal sizes keep both in range.
        QCOMPARE(entries.size(), CodexScreen::HelpTabs.size());
        for (int i = 0; i < entries.size(); ++i) {
            auto *icon = entries[i]->findChild<Image *>();
            QVERIFY2(icon && icon->HasPicture(), qPrintable(CodexScreen::HelpTabs[i].title));
        }
        QWidget *banner = f.W(QStringLiteral("help-medals-next"));
        QVERIFY(banner);
        auto *icon = banner->findChild<Image *>();
        QLabel *words = nullptr;
        // The loop has no break, so the last label with text is the one measured.
        for (auto *l : banner->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                words = l;
        // x() counts from the parent widget, so the gap below has meaning only while icon and
        // words share a parent. An icon at 300 with words ending at 288 leaves 12, which just
        // passes.
        QVERIFY(icon && words);
        // Right to left: the icon on the right, the words left of it.
        QVERIFY2(icon->x() - (words->x() + words->width()) >= 12,
            qPrintable(QString::number(icon->x() - (words->x() + words->width()))));
    }

    // The sample world's book, each tab the troops and awards pictures leave out.
    void sampleBookPictures()
    {
        // KV_FIXTURES has to be a string literal given by the build, since QStringLiteral accepts
        // nothing else.
        QFile file(QStringLiteral(KV_FIXTURES) + QStringLiteral("/sample-world/help.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        Fix f;
        f.OpenBook(1, 0, file.readAll());
        f.Settle(400);
        const struct {
            int tab;
            const char *name;
        } tabs[] = { { 1, "codex-buildings" }, { 2, "codex-plus" }, { 4, "codex-rules" }, { 5, "codex-faq" },
            { 6, "codex-servers" } };
        for (const auto &t : tabs) {
            // The book was opened on tab 1, so only the later tabs need a press on the rail.
            if (t.tab != 1)
                f.Pick(t.tab);
            // Pins the rule Pick relies on: the position of a rail entry is its tab number.
            QCOMPARE(f.codex.Tab(), t.tab);
            QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QString::fromLatin1(t.name)));
        }
        // Five tabs were drawn and one read was made, so changing tabs draws from the book already
        // held.
        QCOMPARE(f.Sent(QStringLiteral("help")), 1);
    }

    void onceAnOpening()
    {
        Fix f;
        f.OpenBook(0, 0);
        QCOMPARE(f.host.SheetScreenName(), std::optional<QString>(QStringLiteral("codex")));
        QVERIFY(f.W(QStringLiteral("help-tribe-1")));
        // The missing troop 99 is skipped, the others in their order.
        QVERIFY(f.W(QStringLiteral("help-troop-1")));
        QVERIFY(f.W(QStringLiteral("help-troop-2")));
        QVERIFY(!f.W(QStringLiteral("help-troop-99")));
        // Equal heights pass too, so the two cards may stand side by side in one row or one under
        // the other.
        QVERIFY(f.W(QStringLiteral("help-troop-1"))->y() <= f.W(QStringLiteral("help-troop-2"))->y());
        QVERIFY(Classes::Has(f.W(QStringLiteral("help-sub-0")), QStringLiteral("selected")));
        QCOMPARE(
            qobject_cast<QLabel *>(f.W(QStringLiteral("codex-subtitle")))->text(), QStringLiteral("القوات"));
        f.Settle(400); // the sheet's pop-in
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("codex-troops")));

        // The second sub-tab stands for the second tribe, whose list holds troop 3 alone.
        f.Press(QStringLiteral("help-sub-1"));
        QVERIFY(f.W(QStringLiteral("help-tribe-2")));
        QVERIFY(f.W(QStringLiteral("help-troop-3")));
        f.Pick(1);
        QCOMPARE(f.codex.Tab(), 1);
        QVERIFY(f.W(QStringLiteral("help-building-10")));
        // The group names building 11 but the book doesn't describe it, so it gets no card, just
        // as troop 99 gets none.
        QVERIFY(!f.W(QStringLiteral("help-building-11")));
        // Sub-tab 1 was chosen before leaving this tab, yet troop 1 of the first tribe is back:
        // picking a tab on the rail starts at its first sub-tab.
        f.Pick(0);
        QVERIFY(f.W(QStringLiteral("help-troop-1")));
        QCOMPARE(f.Sent(QStringLiteral("help")), 1);

        // Closed and opened again: a new read.
        f.host.CloseSheetScreen();
        f.Settle();
        f.OpenBook(0, 0);
        QCOMPARE(f.Sent(QStringLiteral("help")), 2);
    }

    // A troop's stat tiles elide a value only where it cannot fit the tile: a tile's margin lies
    // outside its 126, so its text has the 114 inside the padding ("5.25 حقل/س" in bold 24 needs
    // more than that; "6 حقل/س" fits).
    void tilesElideOnlyWhatCannotFit()
    {
        Fix f;
        f.OpenBook(0, 0);
        // The scale is set through static calls and outlives this fixture, so the old value is
        // kept and put back after the loop.
        const double before = Scale::Current();
        // Texts that were shown in full at any size. Without it the test would also pass if no
        // label had been looked at, or if each one had been elided.
        QStringList whole;
        for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
            // The scale follows the size and is set before the grab, so the widths read below
            // belong to this size.
            Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
            Screenshot::Grab(f.host.RootBox(), size);
            for (const QString &troop : { QStringLiteral("help-troop-1"), QStringLiteral("help-troop-2") }) {
                QWidget *card = f.W(troop);
                QVERIFY(card);
                for (auto *label : card->findChildren<Label *>()) {
                    // A wrapping label breaks its text over lines, so one line's width says
                    // nothing about it, and a blank one has nothing to elide.
                    if (label->wordWrap() || label->text().isEmpty())
                        continue;
                    const int room = label->contentsRect().width();
                    const int needs = label->fontMetrics().horizontalAdvance(label->text());
                    // Eliding is accepted only when the full text is wider than the room. With 114
                    // of room, a text of 120 may be cut, while one of 110 or of exactly 114 must
                    // be shown whole.
                    if (label->ShownText() == label->text())
                        whole << label->text();
                    else
                        QVERIFY2(needs > room,
                            qPrintable(QStringLiteral("%1 elided in %2 of %3 at %4x%5")
                                           .arg(label->text())
                                           .arg(room)
                                           .arg(needs)
                                           .arg(size.width())
                                           .arg(size.height())));
                }
            }
        }
        Scale::SetCurrent(before);
        QVERIFY(whole.contains(QStringLiteral("6 حقل/س")));
    }

    void speeds()
    {
        Fix f;
        f.OpenBook(0, 0);
        QVERIFY(f.Text(f.W("help-troop-1")).contains(QStringLiteral("5.25 حقل/س")));
        // The bars pin the whole label: without them a label reading "16 حقل/س" would match as
        // well. The value 6 must appear without decimals, while 5.25 and 5.5 keep theirs.
        QVERIFY(f.Text(f.W("help-troop-2")).contains(QStringLiteral("|6 حقل/س|")));
        f.Press(QStringLiteral("help-sub-1"));
        QVERIFY(f.Text(f.W("help-troop-3")).contains(QStringLiteral("5.5 حقل/س")));
        // Changing the sub-tab takes away the first tribe's cards rather than adding to them.
        QVERIFY(!f.W(QStringLiteral("help-troop-1")));
    }

    // The book has two tribes, so the valid sub-tabs are 0 and 1. Opening at 5 still draws the
    // sub-tab buttons but no tribe below them; the number is not pulled back to a valid one.
    void subTabOutsideTheList()
    {
        Fix f;
        f.OpenBook(0, 5);
        QVERIFY(f.W(QStringLiteral("help-sub-0")));
        QVERIFY(!f.W(QStringLiteral("help-tribe-1")));
        QVERIFY(!f.W(QStringLiteral("help-troop-1")));
    }

    void pages()
    {
        Fix f;
        f.OpenBook(4, 0);
        // The rules page is third in the book and still gets number 0, because pages are numbered
        // within their section.
        QVERIFY(f.W(QStringLiteral("help-page-0")));
        QVERIFY(!f.W(QStringLiteral("help-page-1")));
        f.Pick(5);
        QVERIFY(!f.W(QStringLiteral("help-page-0")));
        // Tab 5 has no pages in this book, so its body shows a sentence saying so instead of
        // staying blank.
        QVERIFY(f.Text(f.W("codex-body")).contains(QStringLiteral("لا شيء في هذا الباب بعد.")));
        f.Pick(3);
        QVERIFY(f.W(QStringLiteral("help-page-1")));
        // The title's tags reach the label as they stand in the book, neither stripped nor
        // escaped.
        QVERIFY(f.Text(f.W("help-page-0")).contains(QStringLiteral("<b>الأوسمة</b>")));
        // The awards tab is open, but this book carries no count, so there is no banner.
        QCOMPARE(f.MedalText(), QStringLiteral("<none>"));
        QCOMPARE(f.Sent(QStringLiteral("help")), 1);
    }

    void medalCountdown_data()
    {
        QTest::addColumn<qint64>("next");
        QTest::addColumn<int>("readBeforeMs");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("afterTwoSeconds");
        QTest::newRow("at zero") << qint64(0) << 0 << QStringLiteral("0:00:00") << QStringLiteral("0:00:00");
        // 100 seconds less the 30 that passed since the read leave 70, shown as 0:01:10; two
        // seconds later 68 are left, shown as 0:01:08.
        QTest::newRow("read 30 s before")
            << qint64(100) << 30000 << QStringLiteral("0:01:10") << QStringLiteral("0:01:08");
        // 10 seconds less 60 would be 50 below zero; the display stops at 0:00:00 and stays there.
        QTest::newRow("older than its count")
            << qint64(10) << 60000 << QStringLiteral("0:00:00") << QStringLiteral("0:00:00");
    }
    void medalCountdown()
    {
        QFETCH(qint64, next);
        QFETCH(int, readBeforeMs);
        QFETCH(QString, first);
        QFETCH(QString, afterTwoSeconds);
        Fix f;
        // Opened on another tab, so that the book can age before the awards are first drawn. The
        // count must run from the moment of the read, not from the moment the banner appears.
        f.OpenBook(2, 0, Book(next));
        f.Settle(readBeforeMs);
        f.Pick(3);
        const QString prefix = QStringLiteral("التوزيع القادم للأوسمة بعد ");
        QCOMPARE(f.MedalText(), prefix + first);
        // Its own timer, not a clock of the host (a village redraw drops those).
        QVERIFY(f.host.Clocks().empty());
        f.Settle(2000);
        QCOMPARE(f.MedalText(), prefix + afterTwoSeconds);
        QCOMPARE(f.Sent(QStringLiteral("help")), 1);
        if (next == 100) {
            f.Settle(400);
            QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("codex-awards")));
        }
    }

    // A failed read with the sheet still open closes it and shows one toast.
    void failureWhileOpen()
    {
        Fix f;
        f.http.Queue(404, R"({"code":"not_found","message":"x"})");
        f.codex.Open(0, 0);
        f.Settle();
        QCOMPARE(f.host.Toasts.size(), 1);
        QCOMPARE(f.host.SheetScreenName(), std::nullopt);
    }

    void failureAfterClose()
    {
        Fix f;
        // The held reply keeps the read in flight until Set is called, which fixes the order: the
        // sheet closes first, the failure comes after. A failure nobody is waiting for must stay
        // silent.
        auto held = f.http.HoldNext();
        f.codex.Open(0, 0);
        f.Settle();
        f.host.CloseSheetScreen();
        f.Settle();
        held.Set(HttpReply { 500, {} });
        f.Settle();
        QVERIFY(f.host.Toasts.isEmpty());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void closedWhileReading()
    {
        Fix f;
        auto held = f.http.HoldNext();
        f.codex.Open(0, 0);
        f.Settle();
        f.host.CloseSheetScreen();
        f.Settle();
        // A good book that arrives after closing must not draw or bring the sheet back.
        held.Set(HttpReply { 200, Book() });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("codex-body")));
        QVERIFY(!f.W(QStringLiteral("help-troop-1")));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void screenGoneWhileReading_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("read") << 200;
        QTest::newRow("failed") << 500;
    }
    // Both outcomes are run because a late book and a late failure end differently on a living
    // screen: one draws, the other shows a toast.
    void screenGoneWhileReading()
    {
        QFETCH(int, status);
        Fix f;
        auto held = f.http.HoldNext();
        f.codex.Open(0, 0);
        f.Settle();
        QVERIFY(f.W(QStringLiteral("codex-body")));
        // Only the screen goes; the host and the HTTP fake belong to the rig and live on, so the
        // reply can still be delivered.
        f.owned.reset();
        held.Set(HttpReply { status, status == 200 ? Book() : QByteArray() });
        f.Settle();
        // The late book is dropped: nothing drawn, no toast, the sheet left as it was.
        QVERIFY(!f.W(QStringLiteral("help-troop-1")));
        QVERIFY(f.host.Toasts.isEmpty());
        QVERIFY(f.W(QStringLiteral("codex-body")));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void noRefreshOn401()
    {
        Fix f;
        // Signed in first, so that the rig has a session and the count of zero refreshes below is
        // not owed to its absence.
        f.SignIn();
        f.http.Queue(401, {});
        f.codex.Open(0, 0);
        f.Settle();
        QCOMPARE(f.Sent(QStringLiteral("auth/refresh")), 0);
        QCOMPARE(f.host.Toasts.size(), 1);
        QCOMPARE(f.host.SheetScreenName(), std::nullopt);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc file has to be included here, after
// the class.
QTEST_MAIN(CodexTest)
#include "tst_codex.moc"
