// The player card, its medals and the card editor on the test host.
#include "ProfileFixture.h"
#include "Screenshot.h"
#include "TestAssets.h"

#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <QFocusEvent>
#include <QLayout>
#include <QMouseEvent>

using namespace profiletest;

namespace {

// The widgets a layout holds, in its order.
QList<QWidget *> Items(QWidget *box)
{
    // A null box, or one without a layout, gives an empty list, so callers see a size of 0 instead
    // of a crash. Spacers and nested layouts have no widget behind them and are skipped, which
    // makes the sizes below counts of widgets alone.
    QList<QWidget *> items;
    if (!box || !box->layout())
        return items;
    for (int i = 0; i < box->layout()->count(); ++i)
        if (QWidget *w = box->layout()->itemAt(i)->widget())
            items << w;
    return items;
}

// Sends a left press and release straight to the widget at its centre, for targets that are not
// buttons and so have no click(). A failed QVERIFY in here returns from Tap but not from the
// calling test, which carries on to its next line.
void Tap(QWidget *w)
{
    QVERIFY(w);
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &press);
    // The held-buttons argument is empty on the release because the left button is already up by
    // then; the press above names it in both places.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(w, &release);
}

// Escapes and wraps the plain text the same way a rich text tooltip would be built, so the
// expected value can be compared as an exact string.
QString Tooltip(const QString &plain)
{
    return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}

// Twice as wide as high, which medalPictures depends on: a height of 112 must give a width of 224.
const QByteArray Svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                       "<rect width='200' height='100' fill='#c90'/></svg>";

// Builds a card whose values each force a branch: markup in the house, a second description of
// nothing but blanks, and medals with a week and rank, with a category, and with neither. The
// villages arrive unsorted: the capital is last with the smallest population, 50, yet must come
// first, then 1003 with 214. Villages 1002 and 1004 tie at 96, so the sort has to be stable to
// leave 1002 ahead.
QJsonObject FullCard()
{
    return Card({ { "rank", 2 }, { "population", 1250 }, { "villagesCount", 3 }, { "age", 29 },
        { "gender", 2 }, { "house", "<b>الإسكندرية</b>" }, { "allianceId", 5 }, { "allianceName", "فرسان" },
        { "description1",
            "أهلًا [#0] بكم\r\n\r\nوسامي [#7] في الأسبوع الثالث من جولة طويلة مع الحلفاء والأصدقاء في "
            "الوادي" },
        { "description2", " \t " },
        { "medals",
            QJsonArray { Medal(7, { { "rank", 1 }, { "week", 3 }, { "points", 1250 }, { "image", "t1_1" } }),
                Medal(8, { { "category", 2 } }), Medal(9) } },
        { "villages",
            QJsonArray { QJsonObject { { "id", 1002 }, { "name", "ب" }, { "population", 96 }, { "x", 14 },
                             { "y", -5 } },
                QJsonObject { { "id", 1003 }, { "name", "ج" }, { "population", 214 } },
                QJsonObject { { "id", 1004 }, { "name", "د" }, { "population", 96 } },
                QJsonObject {
                    { "id", 1001 }, { "name", "أ" }, { "population", 50 }, { "isCapital", true } } } } });
}

} // namespace

class ProfileCardTest : public QObject {
    Q_OBJECT
private slots:
    void ownCard()
    {
        Fix f;
        // Opened with no id given, which ends in a read of profile/0, the address used for the
        // player's own card.
        f.OpenCard(FullCard());
        QCOMPARE(f.host.Calls.first(), QStringLiteral("ShowDrawer "));
        QCOMPARE(f.Sent(QStringLiteral("profile/0")), 1);
        QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("بطاقة العضوية"));
        QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("بطاقتي"));

        QWidget *head = f.W(QStringLiteral("profile-head"));
        QVERIFY(head);
        QCOMPARE(Fix::Texts(head, QStringLiteral("profile-name")), QStringList { "demo" });
        QCOMPARE(Fix::Texts(head, QStringLiteral("profile-tribe")), QStringList { "قبيلة الرومان" });
        QVERIFY(Element::QClass(head, QStringLiteral("profile-banner-shade")));
        QCOMPARE(Fix::Texts(head, QStringLiteral("mine")), QStringList { "بطاقتي" });
        QVERIFY(Element::QClass(head, QStringLiteral("danger")) == nullptr);
        // Rank 2 counts as a top rank; anotherPlayersCard checks the other side with rank 0.
        QVERIFY(Classes::Has(Element::QClass(head, QStringLiteral("profile-rank")), QStringLiteral("top")));
        QCOMPARE(Fix::Texts(head, QStringLiteral("profile-rank-number")), QStringList { "2" });
        auto *alliance = f.W<QAbstractButton>(QStringLiteral("profile-alliance"));
        QVERIFY(alliance);
        QCOMPARE(Button::CaptionOf(alliance), QStringLiteral("التحالف: فرسان"));
        alliance->click();
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenAlliance 5"));

        QCOMPARE(Fix::Names(f.W(QStringLiteral("profile-actions"))),
            (QStringList { "profile-edit", "profile-settings" }));
        QVERIFY(Classes::Has(f.W(QStringLiteral("profile-settings")), QStringLiteral("quiet")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("profile-edit")), QStringLiteral("quiet")));
        // Population 1250 must come out grouped as 1,250. The reply says villagesCount is 3 while
        // its list holds four villages, so a count taken from the list would show a 4 here and
        // fail.
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("profile-stats")), QStringLiteral("profile-stat-value")),
            (QStringList { "2", "1,250", "3", "3" }));

        QWidget *about = f.W(QStringLiteral("profile-about"));
        QCOMPARE(Fix::Texts(about, QStringLiteral("line-name")),
            (QStringList { "العمر", "الجنس", "الموقع", "التسجيل" }));
        QCOMPARE(Fix::Texts(about, QStringLiteral("line-value")),
            (QStringList { "29", "أنثى", "<b>الإسكندرية</b>", "2026-12-14" }));
        // QLabel guesses the format by default and would turn the house into bold text. Plain text
        // keeps the tags visible as typed.
        for (auto *value : Element::QAllClass(about, QStringLiteral("line-value")))
            QCOMPARE(qobject_cast<QLabel *>(value)->textFormat(), Qt::PlainText);

        // The first description shows, the blank second one does not.
        QVERIFY(f.W(QStringLiteral("profile-desc1-card")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("profile-desc1-card")), QStringLiteral("profile-parchment")));
        QVERIFY(!f.W(QStringLiteral("profile-desc2-card")));
        // Two lines with an empty one between them make three rows: the text is split at each line
        // break and the empty row is kept as a gap.
        QCOMPARE(Items(f.W(QStringLiteral("profile-desc1"))).size(), 3);

        // The medal cabinet, in the reply's order.
        QWidget *grid
            = Element::QClass(f.W(QStringLiteral("profile-medals")), QStringLiteral("profile-medals-grid"));
        QCOMPARE(Fix::Names(grid), (QStringList { "medal-7", "medal-8", "medal-9" }));
        QWidget *seven = f.W(QStringLiteral("medal-7"));
        QVERIFY(Classes::Has(seven, QStringLiteral("gold")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("medal-8")), QStringLiteral("gold")));
        // The tooltip joins title, week, rank and points, while the line on the tile itself leaves
        // out the title and the points.
        QCOMPARE(seven->toolTip(), Tooltip(QStringLiteral("وسام 7  ·  الأسبوع 3  ·  المركز 1  ·  1,250")));
        QCOMPARE(
            Fix::Texts(seven, QStringLiteral("medal-tile-meta")), QStringList { "الأسبوع 3  ·  المركز 1" });
        // A medal of category 2 shows the ribbon wording in place of week and rank.
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("medal-8")), QStringLiteral("medal-tile-meta")),
            QStringList { "شريط إنجاز" });
        // An empty list, not a list with one empty string: a medal with nothing to say must get no
        // such label at all.
        QCOMPARE(
            Fix::Texts(f.W(QStringLiteral("medal-9")), QStringLiteral("medal-tile-meta")), QStringList());
        QCOMPARE(Fix::Texts(seven, QStringLiteral("medal-tile-code")), QStringList { "[#7]" });
        auto *picture = qobject_cast<Image *>(Element::QClass(seven, QStringLiteral("medal-image")));
        QVERIFY(picture);
        QCOMPARE(picture->Source(), QStringLiteral("Classic/medals/t1_1"));
        Tap(seven);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("وسام 7  ·  الأسبوع 3  ·  المركز 1  ·  1,250"));

        // The capital first, then by population; equals keep the reply's order.
        QCOMPARE(Fix::Names(f.W(QStringLiteral("profile-villages"))),
            (QStringList { "profile-village-1001", "profile-village-1003", "profile-village-1002",
                "profile-village-1004" }));
        QWidget *capital = f.W(QStringLiteral("profile-village-1001"));
        QVERIFY(Classes::Has(capital, QStringLiteral("capital")));
        QCOMPARE(Fix::Texts(capital, QStringLiteral("mine")), QStringList { "العاصمة" });
        QWidget *second = f.W(QStringLiteral("profile-village-1002"));
        QCOMPARE(Fix::Texts(second, QStringLiteral("profile-village-pop")), QStringList { "96 نسمة" });
        QCOMPARE(Fix::Texts(second, QStringLiteral("profile-village-coords")), QStringList { "(14|-5)" });
        // The surrounding text is Arabic. Without a fixed left-to-right direction the brackets,
        // the bar and the minus sign of (14|-5) could be reordered on screen.
        QCOMPARE(Element::QClass(second, QStringLiteral("profile-village-coords"))->layoutDirection(),
            Qt::LeftToRight);
        Tap(second);
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenMap - - 1002"));

        // The reply has to be queued before the press, since the press opens the settings panel
        // and starts its read.
        f.http.Queue(200, Json(FullCard()));
        f.Press(QStringLiteral("profile-settings"));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("profile-settings"));
        QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("الإعدادات"));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void screenshots()
    {
        Fix f;
        // The root gets a size and is shown before the card opens, so the card is laid out at real
        // dimensions before it is captured.
        f.host.RootBox()->resize(1080, 1920);
        f.host.RootBox()->show();
        f.OpenCard(FullCard());
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("profile-card")));

        f.http.Queue(200, Json(FullCard()));
        f.Press(QStringLiteral("profile-edit"));
        // Confirms that the form has been built, so a picture of a panel still loading cannot pass
        // as the editor.
        QVERIFY(f.W(QStringLiteral("edit-save")));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("profile-editor")));
    }

    // Another player's card, with values that stand for nothing to show: rank 0, age 0 and a
    // gender outside the known range. Their rows must vanish, which leaves the registration date
    // as the one line under the about section.
    void anotherPlayersCard()
    {
        Fix f;
        f.OpenCard(Card({ { "id", 88 }, { "name", "Layla" }, { "mine", false }, { "blocked", true },
                       { "rank", 0 }, { "gender", 5 }, { "age", 0 } }),
            88);
        QCOMPARE(f.Sent(QStringLiteral("profile/88")), 1);
        QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("Layla"));
        QWidget *head = f.W(QStringLiteral("profile-head"));
        QCOMPARE(Fix::Texts(head, QStringLiteral("muted")), QStringList { "بلا تحالف" });
        QCOMPARE(Fix::Texts(head, QStringLiteral("danger")), QStringList { "موقوف" });
        QCOMPARE(Fix::Texts(head, QStringLiteral("mine")), QStringList());
        // Rank 0 is drawn as a dash in the head, while the first figure of the stats below prints
        // the plain 0.
        QCOMPARE(Fix::Texts(head, QStringLiteral("profile-rank-number")), QStringList { "-" });
        QVERIFY(!Classes::Has(Element::QClass(head, QStringLiteral("profile-rank")), QStringLiteral("top")));
        QCOMPARE(
            Fix::Texts(f.W(QStringLiteral("profile-stats")), QStringLiteral("profile-stat-value")).first(),
            QStringLiteral("0"));
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("profile-about")), QStringLiteral("line-name")),
            QStringList { "التسجيل" });
        // The sentence for an empty cabinet speaks of the player in the third person here;
        // emptyOwnCabinetAndBackSteps expects different words for one's own card.
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("profile-medals")), QStringLiteral("option-desc")),
            QStringList { "لم ينل وسامًا بعد." });
        QCOMPARE(Fix::Names(f.W(QStringLiteral("profile-actions"))), QStringList { "profile-write" });
        f.Press(QStringLiteral("profile-write"));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("Write Layla"));
        // A draft must exist but hold neither subject nor body, so the message starts with just
        // its recipient filled in.
        QVERIFY(f.host.LastDraft && !f.host.LastDraft->Subject && !f.host.LastDraft->Body);

        // Back from any card closes the sheet.
        QVERIFY(f.screen.Back());
        QVERIFY(f.host.WorkPanel().isEmpty());
        // With no panel left open, Back returns false to report that it had nothing to do.
        QVERIFY(!f.screen.Back());
    }

    // Back has two steps: from the editor it returns to the card, and from the card it closes the
    // sheet, which anotherPlayersCard checks.
    void emptyOwnCabinetAndBackSteps()
    {
        Fix f;
        f.OpenCard(Card());
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("profile-medals")), QStringLiteral("option-desc")),
            QStringList { "لم تنل وسامًا بعد. تُوزَّع الأوسمة كلّ أسبوع على الأوائل." });
        f.http.Queue(200, Json(Card()));
        f.Press(QStringLiteral("profile-edit"));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("profile-edit"));
        // Going back reads the card again instead of reusing the earlier one, so a further reply
        // must be waiting before Back is called.
        f.http.Queue(200, Json(Card()));
        QVERIFY(f.screen.Back());
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("profile"));
        QCOMPARE(f.host.Loads.last(), QStringLiteral("profile 0"));
    }

    void failedRead()
    {
        Fix f;
        f.http.Queue(500, "{}");
        f.screen.Open(0);
        f.Settle();
        QVERIFY(!f.Text(QStringLiteral("work-loading")).isEmpty());
        // The check above would also pass while the panel still waits. This one proves that the
        // waiting text was replaced once the read failed.
        QVERIFY(f.Text(QStringLiteral("work-loading")) != QStringLiteral("لحظة…"));
        QVERIFY(!f.W(QStringLiteral("profile-head")));
    }

    void medalTokens()
    {
        // No protection picture is set, yet [#0] must still resolve to the tnd picture below.
        ProfileResponse p;
        MedalState seven;
        seven.Code = 7;
        seven.Title = QStringLiteral("سبعة");
        seven.Image = QStringLiteral("t1_1");
        p.Medals = { seven };
        // The returned widget is owned here. Its rows are children and die with it, so pointers
        // taken from one box are invalid after the next reset.
        std::unique_ptr<QWidget> box(ProfileScreen::Described(
            QStringLiteral("d"), QStringLiteral("a [#0] b [#7] [#99] [#1234567890]"), p));
        const auto rows = Items(box.get());
        QCOMPARE(rows.size(), 1);
        const auto items = Items(rows[0]);
        // One line of text becomes five items: words, picture, words, picture, words. The codes 99
        // and 1234567890 match no medal, so they stay as typed and join the space before them in a
        // single last label instead of adding items.
        QCOMPARE(items.size(), 5);
        QCOMPARE(qobject_cast<QLabel *>(items[0])->text(), QStringLiteral("a "));
        auto *badge = qobject_cast<Image *>(items[1]);
        QVERIFY(badge);
        QCOMPARE(badge->Source(), QStringLiteral("Classic/medals/tnd"));
        QCOMPARE(badge->toolTip(), Tooltip(QStringLiteral("حماية المبتدئين")));
        QCOMPARE(qobject_cast<QLabel *>(items[2])->text(), QStringLiteral(" b "));
        QCOMPARE(qobject_cast<Image *>(items[3])->Source(), QStringLiteral("Classic/medals/t1_1"));
        QCOMPARE(qobject_cast<QLabel *>(items[4])->text(), QStringLiteral(" [#99] [#1234567890]"));
        QVERIFY(Classes::Has(items[4], QStringLiteral("message-body")));

        // Empty lines stay; a token alone leaves no empty words.
        box.reset(ProfileScreen::Described(QStringLiteral("d"), QStringLiteral("x\r\n\r\ny\n[#7]"), p));
        const auto lines = Items(box.get());
        // The text breaks into "x", an empty line, "y" and the token, so both kinds of line ending
        // must be understood and neither may leave an extra row.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(Items(lines[1]).size(), 0);
        QCOMPARE(Items(lines[3]).size(), 1);

        // A protection picture that is not a safe name is drawn, never loaded.
        p.Protection = QStringLiteral("../medals/tnd");
        box.reset(ProfileScreen::Described(QStringLiteral("d"), QStringLiteral("[#0]"), p));
        QWidget *drawn = Items(Items(box.get())[0])[0];
        QVERIFY(!qobject_cast<Image *>(drawn));
        QVERIFY(Classes::Has(drawn, QStringLiteral("medal-image")));
    }

    void drawnMedals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("ring");
        QTest::addColumn<QString>("label");
        // The expected colours are made with the same helper and components, since QColor compares
        // exact stored values, not nearness.
        const QColor silver = UiKit::Rgba(0.8, 0.82, 0.86, 1);
        const QColor blue = UiKit::Rgba(0.55, 0.8, 1, 1);
        // The label is whatever follows the first underscore: "g_1_x" gives "1_x", while "abc" and
        // "abc_" give nothing. The ring depends on the part before it: "t2x_y" is blue, but
        // without that x, "t2_y" is gold. The name "../x" is treated like the empty one, with a
        // gold ring and no label.
        QTest::newRow("abc") << "abc" << silver << "";
        QTest::newRow("t2x_y") << "t2x_y" << blue << "y";
        QTest::newRow("t2_y") << "t2_y" << UiKit::StoreGold << "y";
        QTest::newRow("empty") << "" << UiKit::StoreGold << "";
        QTest::newRow("t") << "t" << UiKit::StoreGold << "";
        QTest::newRow("g_1_x") << "g_1_x" << UiKit::StoreGold << "1_x";
        QTest::newRow("abc_") << "abc_" << silver << "";
        QTest::newRow("../x") << "../x" << UiKit::StoreGold << "";
    }
    void drawnMedals()
    {
        QFETCH(QString, name);
        QFETCH(QColor, ring);
        QFETCH(QString, label);
        QCOMPARE(ProfileScreen::DrawnRing(name), ring);
        QCOMPARE(ProfileScreen::DrawnLabel(name), label);
    }

    void medalPictures()
    {
        TestAssets assets(QStringList {});
        // Puts a file in the first folder, but not the one asked for, so the search has to go on
        // to the second folder instead of stopping here.
        QVERIFY(assets.Write(QStringLiteral("Classic/x.svg"), Svg));
        QVERIFY(assets.Write(QStringLiteral("Kavrolin/medals/wide.svg"), Svg));
        // The second folder, at the texture's aspect.
        std::unique_ptr<QWidget> wide(
            ProfileScreen::MedalImage(QStringLiteral("wide"), QStringLiteral("t"), 112));
        auto *image = qobject_cast<Image *>(wide.get());
        QVERIFY(image);
        QCOMPARE(image->Source(), QStringLiteral("Kavrolin/medals/wide"));
        QCOMPARE(image->minimumSize(), QSize(4 + 224 + 4, 112)); // its margins of 4 outside its box
        // A drawn medal is 0.8 of the height.
        std::unique_ptr<QWidget> drawn(
            ProfileScreen::MedalImage(QStringLiteral("none"), QStringLiteral("t"), 100));
        // A height of 100 gives a square of 80, and the side margins of 4 make it 88 wide. The
        // height gets no margin added.
        QCOMPARE(drawn->minimumSize(), QSize(4 + 80 + 4, 80));
    }

    void editorDrawsAndSaves()
    {
        Fix f;
        f.OpenPanel(QStringLiteral("profile-edit"), QStringLiteral("تعديل البطاقة"),
            Card({ { "birthYear", 1990 }, { "birthMonth", 0 }, { "gender", 5 }, { "house", "بيت" },
                { "villageName", "قرية" }, { "description1", "text  " }, { "description2", "" },
                { "medals", QJsonArray { Medal(5) } } }));
        QCOMPARE(f.Sent(QStringLiteral("profile/0")), 1);
        QVERIFY(f.W(QStringLiteral("edit-preview")));
        QCOMPARE(f.W<TextField>(QStringLiteral("edit-year"))->Value(), QStringLiteral("1990"));
        // A month of 0 means not given and shows as an empty field; saving turns an empty field
        // back into 0.
        QCOMPARE(f.W<TextField>(QStringLiteral("edit-month"))->Value(), QString());
        QCOMPARE(f.W<TextField>(QStringLiteral("edit-year"))->MaxLength(), 4);
        QCOMPARE(f.W<TextField>(QStringLiteral("edit-house"))->MaxLength(), 50);
        QCOMPARE(f.W<TextField>(QStringLiteral("edit-desc1"))->MaxLength(), 2000);
        QVERIFY(f.W<TextField>(QStringLiteral("edit-desc1"))->Multiline());
        // A gender outside 0-2 selects nothing.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!Classes::Has(f.W(QStringLiteral("edit-gender-%1").arg(i)), QStringLiteral("selected")));
        // The reply lists medal 5 alone, but the token for 0 is offered ahead of it, as protection
        // is not one of the player's medals.
        QCOMPARE(Fix::Names(Element::QClass(
                     f.W(QStringLiteral("edit-medals")), QStringLiteral("profile-medals-grid"))),
            (QStringList { "medal-insert-0", "medal-insert-5" }));

        // Inserting goes to the first description, then to the one that had the focus last.
        Tap(f.W(QStringLiteral("medal-insert-5")));
        // The two trailing blanks of "text  " shrink to the one space before the token. In the
        // empty second description below, the token goes in with no space in front.
        QCOMPARE(f.W<TextField>(QStringLiteral("edit-desc1"))->Value(), QStringLiteral("text [#5]"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُدرج [#5] في كلمة اللاعب، احفظ البطاقة لتظهر."));
        QFocusEvent focus(QEvent::FocusIn);
        // The event goes directly to the inner editor because real keyboard focus needs an active
        // window, which this test never shows.
        QCoreApplication::sendEvent(f.W<TextField>(QStringLiteral("edit-desc2"))->Editor(), &focus);
        Tap(f.W(QStringLiteral("medal-insert-0")));
        QCOMPARE(f.W<TextField>(QStringLiteral("edit-desc2"))->Value(), QStringLiteral("[#0]"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُدرج [#0] في الكلمة الأخرى، احفظ البطاقة لتظهر."));

        // Arabic digits must be read as the number 1990, while letters and an empty field both
        // become 0.
        f.W<TextField>(QStringLiteral("edit-year"))->SetValue(QStringLiteral("١٩٩٠"));
        f.W<TextField>(QStringLiteral("edit-month"))->SetValue(QStringLiteral("ab"));
        f.W<TextField>(QStringLiteral("edit-day"))->SetValue(QString());
        // Replies are used in order: the first answers the save, the second the read of the card
        // that follows it.
        f.http.Queue(200, "{}");
        f.http.Queue(200, Json(Card()));
        f.Press(QStringLiteral("edit-save"));
        const QJsonObject sent = f.LastBody(QStringLiteral("profile"));
        QCOMPARE(f.LastMethod(QStringLiteral("profile")), QStringLiteral("PUT"));
        // Comparing the whole object catches extra and missing fields alike. Gender 5 selected no
        // button but is still sent back as 5, so saving does not overwrite a value the form cannot
        // show.
        QCOMPARE(sent,
            (QJsonObject { { "birthYear", 1990 }, { "birthMonth", 0 }, { "birthDay", 0 }, { "gender", 5 },
                { "house", "بيت" }, { "description1", "text [#5]" }, { "description2", "[#0]" },
                { "villageName", "قرية" } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("حُفظت البطاقة."));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("profile"));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("ReadVillageAsync"));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void editorGenderAndBigNumbers()
    {
        Fix f;
        f.OpenPanel(
            QStringLiteral("profile-edit"), QStringLiteral("تعديل البطاقة"), Card({ { "gender", 0 } }));
        QVERIFY(Classes::Has(f.W(QStringLiteral("edit-gender-0")), QStringLiteral("selected")));
        f.Press(QStringLiteral("edit-gender-2"));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("edit-gender-0")), QStringLiteral("selected")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("edit-gender-2")), QStringLiteral("selected")));
        // Neither 9999 nor -9 is a sensible date part, but the form passes both on unchanged and
        // leaves the verdict to the server, whose message becomes the toast.
        f.W<TextField>(QStringLiteral("edit-year"))->SetValue(QStringLiteral("9999"));
        f.W<TextField>(QStringLiteral("edit-day"))->SetValue(QStringLiteral("-9"));
        f.http.Queue(422, R"({"code":"bad_birth","message":"تاريخ غير صالح."})");
        f.Press(QStringLiteral("edit-save"));
        const QJsonObject sent = f.LastBody(QStringLiteral("profile"));
        QCOMPARE(sent["gender"].toInt(), 2);
        QCOMPARE(sent["birthYear"].toInt(), 9999);
        QCOMPARE(sent["birthDay"].toInt(), -9);
        // A failure keeps the form and enables the button again.
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("تاريخ غير صالح."));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("edit-save"))->isEnabled());
        QCOMPARE(f.W<TextField>(QStringLiteral("edit-year"))->Value(), QStringLiteral("9999"));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("profile-edit"));
        // A refused save changed nothing, so the village must not be read again.
        QVERIFY(!f.host.Calls.contains(QStringLiteral("ReadVillageAsync")));
    }

    void leavingTheEditorBeforeTheReply()
    {
        Fix f;
        f.OpenPanel(QStringLiteral("profile-edit"), QStringLiteral("تعديل البطاقة"), Card());
        // Holding applies to the next request, so it has to come before the press. The save then
        // stays unanswered until the test sets its reply.
        auto held = f.http.HoldNext();
        f.Press(QStringLiteral("edit-save"));
        // The button is off while the save runs, so a second press cannot send it twice.
        QVERIFY(!f.W<QAbstractButton>(QStringLiteral("edit-save"))->isEnabled());
        f.host.CloseWork();
        // Counted after closing, so any later increase could come from the late reply alone.
        const int loads = f.host.Loads.size();
        held.Set(HttpReply { 200, "{}" });
        f.Settle();
        // The save succeeded, but its form is gone: no toast, no panel load and no village read
        // may follow.
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.host.Loads.size(), loads);
        QVERIFY(!f.host.Calls.contains(QStringLiteral("ReadVillageAsync")));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void panelsLeftWhileTheirReadRuns()
    {
        Fix f;
        auto held = f.http.HoldNext();
        f.screen.Open(88);
        // Settling first lets the read begin, so closing really happens while it is under way.
        f.Settle();
        f.host.CloseWork();
        held.Set(HttpReply { 200, Json(Card({ { "mine", false } })) });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("profile-head")));
        QCOMPARE(f.host.Toasts, QStringList());

        // The editor's read answers after the page moved to the settings.
        auto editor = f.http.HoldNext();
        // Opened through the host because OpenPanel takes a reply for its panel, and here the
        // reply must stay held.
        f.host.OpenWork(QStringLiteral("profile-edit"), 0, QStringLiteral("تعديل البطاقة"));
        f.Settle();
        // The settings read is answered while the editor's is still pending, so the older request
        // finishes last. Its reply must not draw the editor over the settings.
        f.OpenPanel(QStringLiteral("profile-settings"), QStringLiteral("الإعدادات"), QJsonObject {});
        editor.Set(HttpReply { 200, Json(Card()) });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("edit-preview")));
        QVERIFY(f.W(QStringLiteral("settings-sound")));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(ProfileCardTest)
#include "tst_profile_card.moc"
