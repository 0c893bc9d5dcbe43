// The store's tabs: offers and production, resources and protection, gold transfer, coupon
// and invitations, on the test host over the real client.
#include "StoreFixture.h"

#include "FakePlatform.h"
#include "RunRecorder.h"
#include "Screenshot.h"
#include "kit/SocialSignIn.h"
#include "kit/UiKit.h"
#include "platform/DeepLinks.h"
#include "ui/FlowLayout.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Scale.h"

#include <QMap>
#include <QSet>

namespace {

// Builds one entry for the boosts array of a store answer: 25 gold, zero days and zero seconds
// left. With nothing left to count, even an active boost has no countdown to draw. A test that
// needs one must overwrite remainingSeconds in the returned object.
QJsonObject Boost(int action, bool active = false)
{
    // Named by the resource the bonus raises; an action outside 30 to 33 by its number.
    static const QStringList names { QStringLiteral("خشب وفير"), QStringLiteral("طين وفير"),
        QStringLiteral("حديد وفير"), QStringLiteral("قمح وفير") };
    // The list starts at action 30, so 31 reads index 1. An index outside the list, such as 28 -
    // 30 = -2 or 40 - 30 = 10, makes QStringList::value return the numbered fallback instead of
    // failing.
    return QJsonObject { { "action", action },
        { "name", names.value(action - 30, QStringLiteral("مكافأة %1").arg(action)) },
        { "text", "نصف الإنتاج فوقه في هذه القرية" }, { "cost", 25 }, { "days", 0 },
        { "remainingSeconds", 0 }, { "active", active }, { "auto", false } };
}

// The icon class shown in a card's disc.
QString CardIcon(QWidget *card)
{
    // Searches the card at any depth and takes the first icon class it meets. The gold icon is
    // passed over, so a card that also holds a gold image still answers with its own icon.
    for (auto *image : card->findChildren<Image *>())
        for (const QString &cls : Classes::List(image))
            if (cls.startsWith(QLatin1String("icon-")) && cls != QLatin1String("icon-gold"))
                return cls;
    // A card without an icon gives an empty string, which fails a comparison with an expected
    // class instead of crashing the test.
    return {};
}

// Collects the object names under scope that begin with the prefix, at any depth. Comparing the
// whole list with an expected one also catches cards that should not have been drawn, which
// looking up a single name would miss.
QStringList Named(QWidget *scope, const QString &prefix)
{
    QStringList out;
    // f.W gives null for a widget that is not there, and callers pass its result straight in, so
    // null has to be accepted here.
    if (!scope)
        return out;
    for (auto *w : scope->findChildren<QWidget *>())
        if (w->objectName().startsWith(prefix))
            out << w->objectName();
    // Sorted as text, so the expected lists do not depend on the order in which the widgets were
    // created. By this order a name ending in 10 comes before one ending in 2.
    out.sort();
    return out;
}

} // namespace

// Qt Test runs each private slot here as a test, except those ending in _data, which fill the
// table for the slot of the same name. A test makes its own StoreFix, sets the answers for the
// requests it expects, opens a tab, works it through the fixture's widgets, and then checks
// widgets, request bodies, toasts and read counts. An answer must be set before the Open, Show or
// press that leads to its request, or the screen is built from the previous one.
class StoreTabsTest : public QObject {
    Q_OBJECT

private slots:
    // ---- offers and production ----

    void features_go_to_their_tab_by_action()
    {
        StoreFix f;
        QJsonArray features;
        // Of these five actions one belongs to the offers tab and one to production. 7, 5 and -1
        // must get a feature card on neither, which the exact lists below prove.
        for (int action : { 0, 2, 7, 5, -1 })
            features.append(StoreFix::Feature(action));
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "features", features } }));
        f.Open(QStringLiteral("balance"));
        QCOMPARE(Named(f.W(QStringLiteral("store-list")), QStringLiteral("plus-feature-")),
            QStringList { QStringLiteral("plus-feature-0") });
        // The icon follows from the action: the test data for action 0 says nothing of a castle,
        // nor that for action 2 of clay.
        QCOMPARE(CardIcon(f.W(QStringLiteral("plus-feature-0"))), QStringLiteral("icon-castle"));
        f.Press(QStringLiteral("plus-tab-production"));
        QCOMPARE(Named(f.W(QStringLiteral("store-list")), QStringLiteral("plus-feature-")),
            QStringList { QStringLiteral("plus-feature-2") });
        QCOMPARE(CardIcon(f.W(QStringLiteral("plus-feature-2"))), QStringLiteral("icon-clay"));
        // An empty list keeps the heading.
        f.Answer(StoreFix::Read, StoreFix::StoreJson());
        f.Press(QStringLiteral("plus-tab-balance"));
        // Reads the store again while the screen stays open, so the answer without features
        // replaces the cards already drawn.
        f.host.Run([&f] { return f.store.LoadStoreAsync(); });
        f.Pump();
        QVERIFY(f.Texts(f.W(QStringLiteral("store-list"))).contains(QStringLiteral("الحساب")));
    }

    // Only the icon is held within range. The name in the prompt, the request and the toast keep
    // the real action number, so an unlisted boost can still be bought as itself.
    void boosts_hold_their_icon_within_range_and_send_their_own_action()
    {
        StoreFix f;
        QJsonArray boosts { Boost(28), Boost(40), Boost(30, true) };
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "boosts", boosts } }));
        f.Open(QStringLiteral("production"));
        // 28 lies below the four listed boosts and takes the first icon; 40 lies above them and
        // takes the last. An unchecked index would be -2 or 10.
        QCOMPARE(CardIcon(f.W(QStringLiteral("plus-boost-28"))), QStringLiteral("icon-wood"));
        QCOMPARE(CardIcon(f.W(QStringLiteral("plus-boost-40"))), QStringLiteral("icon-crop"));
        // The active one has its ribbon and tag, no price and no countdown or switch.
        QWidget *active = f.W(QStringLiteral("plus-boost-30"));
        QVERIFY(Classes::Has(active, QStringLiteral("unread")));
        // f.W returns null when no widget has the name, so comparing with nullptr is how these
        // tests state that something is not drawn.
        QCOMPARE(f.W(QStringLiteral("plus-buy-30")), nullptr);
        QCOMPARE(f.Texts(active).count(QStringLiteral("مفعَّل")), 2);
        // Both searches cover the whole list, so they also show that the two inactive boosts have
        // neither switch nor countdown.
        QVERIFY(Named(f.W(QStringLiteral("store-list")), QStringLiteral("plus-auto-")).isEmpty());
        QVERIFY(Named(f.W(QStringLiteral("store-list")), QStringLiteral("plus-left-")).isEmpty());
        // The store's answer is left unchanged, so both boosts are still inactive and for sale
        // when the second round begins.
        for (int action : { 28, 40 }) {
            f.Press(QStringLiteral("plus-buy-%1").arg(action));
            QCOMPARE(f.Text(QStringLiteral("store-ask-title")), Boost(action)["name"].toString());
            f.Press(QStringLiteral("store-ask-yes"));
            // The gold field is sent even here, as 0. It carries an amount when resources are
            // bought, where the buyer chooses how much to spend.
            QCOMPARE(f.LastBody(StoreFix::BuyPath),
                QJsonObject({ { "villageId", 1001 }, { "action", action }, { "gold", 0 } }));
            QCOMPARE(f.host.Toasts.last(),
                QStringLiteral("فُعِّل ") + Boost(action)["name"].toString() + QLatin1Char('.'));
        }
    }

    void finishing_troops_only_when_offered()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        // The fixture's default answer offers the purchase of action 5 but not that of action 7,
        // so the finishTroopsOn flag set further down is what brings the troops card in.
        QVERIFY(f.W(QStringLiteral("plus-buy-5")));
        QCOMPARE(f.W(QStringLiteral("plus-buy-7")), nullptr);
        QCOMPARE(f.W(QStringLiteral("plus-finish-troops")), nullptr);
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "finishTroopsOn", true }, { "goldClub", true } }));
        // Show on a screen that is already open reads the store again, which is how the new flags
        // reach the cards without a Close.
        f.store.Show();
        f.Pump();
        QVERIFY(f.W(QStringLiteral("plus-buy-7")));
        f.Press(QStringLiteral("plus-buy-7"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-title")), QStringLiteral("إنهاء التدريب"));
        // The confirming button names the deed itself, so its text differs from one purchase to
        // the next.
        QCOMPARE(f.Text(QStringLiteral("store-ask-yes")), QStringLiteral("إنهاء الآن"));
        // The club active: the tag, no price.
        QCOMPARE(f.W(QStringLiteral("plus-buy-9")), nullptr);
        QVERIFY(f.Texts(f.W(QStringLiteral("plus-club"))).contains(QStringLiteral("مفعَّل طوال الجولة")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("plus-club")), QStringLiteral("unread")));
    }

    void an_active_feature_with_its_countdown_and_switch()
    {
        StoreFix f;
        // Active, with automatic extension on and 3600 seconds left. The switch and the countdown
        // checked below come from the last two values.
        QJsonObject feature = StoreFix::Feature(0, true, true, 3600);
        // Large enough to show that the day count is written without a thousands separator, as
        // 1500, while gold amounts are grouped, as 1,000.
        feature["days"] = 1500;
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "features", QJsonArray { feature } } }));
        f.Open(QStringLiteral("balance"));
        QWidget *card = f.W(QStringLiteral("plus-feature-0"));
        QVERIFY(Classes::Has(card, QStringLiteral("unread")));
        QVERIFY(f.Texts(card).contains(QStringLiteral("1500 أيام · قوائم وتسهيلات اللاعب المتقدّم")));
        // The buy button stays on an active feature, but its verb turns from activating to
        // extending.
        QCOMPARE(Element::Q<QLabel>(f.W(QStringLiteral("plus-buy-0")), QStringLiteral("price-verb"))->text(),
            QStringLiteral("تمديد"));
        QCOMPARE(f.Text(QStringLiteral("plus-left-0")), QStringLiteral("متبقٍّ 1:00:00"));
        QWidget *left = f.W(QStringLiteral("plus-left-0"));
        QWidget *price = f.W(QStringLiteral("plus-buy-0"));
        QWidget *toggle = f.W(QStringLiteral("plus-auto-0"));
        // Countdown, price and switch must be direct neighbours in this order. A widget put
        // between them breaks one of the two sums.
        QCOMPARE(Element::IndexOf(left) + 1, Element::IndexOf(price));
        QCOMPARE(Element::IndexOf(price) + 1, Element::IndexOf(toggle));
        QCOMPARE(f.Text(QStringLiteral("plus-auto-0")), QStringLiteral("✓ التمديد التلقائيّ مفعَّل"));
        // The clock is the fixture's own and moves in milliseconds, so 1000 takes one second off:
        // 3600 becomes 3599, shown as 0:59:59.
        f.time.Advance(1000);
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("plus-left-0")), QStringLiteral("متبقٍّ 0:59:59"));

        // A copy of the same feature with the switch off, set before the press because the screen
        // reads the store again after the request and draws the switch from that answer.
        QJsonObject off = feature;
        off["auto"] = false;
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "features", QJsonArray { off } } }));
        f.Press(QStringLiteral("plus-auto-0"));
        QCOMPARE(
            f.LastBody(QStringLiteral("POST plus/auto")), QJsonObject({ { "action", 0 }, { "on", false } }));
        QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("أُوقف التمديد التلقائيّ.") });
        // One read for opening and one after the switch. Changing the switch spends nothing and
        // alters nothing in the village, so the village is not read.
        QCOMPARE(f.Count(StoreFix::Read), 2);
        QCOMPARE(f.VillageReads(), 0);
        QCOMPARE(f.Text(QStringLiteral("plus-auto-0")), QStringLiteral("التمديد التلقائيّ معطَّل"));
        // The request carries the opposite of the state drawn. The last read said off, so this
        // press asks for on. The stored answer still says off, so what is checked afterwards is
        // the request and the toast, not the label.
        f.Press(QStringLiteral("plus-auto-0"));
        QCOMPARE(
            f.LastBody(QStringLiteral("POST plus/auto")), QJsonObject({ { "action", 0 }, { "on", true } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("سيُمدَّد تلقائيًّا ما دام ذهبك يكفي."));

        f.Press(QStringLiteral("plus-buy-0"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-title")), QStringLiteral("قائمة المزارع"));
        f.Press(QStringLiteral("store-ask-yes"));
        // The same purchase on an active feature reports an extension, where an inactive one
        // reports an activation.
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("مُدِّدت قائمة المزارع."));
    }

    void the_offers_and_production_tabs_look()
    {
        StoreFix f;
        // Action 0 appears twice on purpose, once active with a countdown and once for sale, so
        // both states of the card stand side by side in the picture.
        QJsonArray features { StoreFix::Feature(0, true, true, 7200), StoreFix::Feature(0),
            StoreFix::Feature(1), StoreFix::Feature(3, true, false, 86400), StoreFix::Feature(4) };
        QJsonArray boosts { Boost(30, true), Boost(31), Boost(32), Boost(33) };
        f.Answer(StoreFix::Read,
            StoreFix::StoreJson(
                { { "features", features }, { "boosts", boosts }, { "finishTroopsOn", true } }));
        // Sized before opening, so the cards are laid out for the phone from the start.
        f.host.RootBox()->resize(1080, 1920);
        f.Open(QStringLiteral("balance"));
        f.time.Advance(20);
        f.Pump();
        // Passes when the helper reports success. No text or widget is checked here, so a change
        // in looks has to be judged from the saved pictures.
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("store-offers")));
        f.Press(QStringLiteral("plus-tab-production"));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("store-production")));
    }

    void a_row_of_cards_fills_its_width_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QSize>("size");
        // Three sizes by two tabs give six rows, each named by its tab and size so that a failure
        // tells which layout broke.
        for (QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape })
            for (const char *tab : { "balance", "production" })
                QTest::addRow("%s %dx%d", tab, size.width(), size.height())
                    << QString::fromLatin1(tab) << size;
    }
    // The cards of a grid are of one width and a full row of them spans the grid.
    void a_row_of_cards_fills_its_width()
    {
        QFETCH(QString, tab);
        QFETCH(QSize, size);
        StoreFix f;
        // Repeated and varied actions give the grids enough cards to wrap on narrow sizes. The
        // active first one adds a card of different content, which must still be as wide as the
        // others.
        QJsonArray features { StoreFix::Feature(0, true), StoreFix::Feature(0), StoreFix::Feature(0),
            StoreFix::Feature(1), StoreFix::Feature(2), StoreFix::Feature(3), StoreFix::Feature(4) };
        QJsonArray boosts { Boost(30, true), Boost(31), Boost(32), Boost(33) };
        f.Answer(StoreFix::Read,
            StoreFix::StoreJson(
                { { "features", features }, { "boosts", boosts }, { "finishTroopsOn", true } }));
        // Set before the screen is opened, because the cards take their sizes from the current
        // scale and the minimum width at the end of the test is worked out with the same one.
        Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
        f.host.RootBox()->resize(size);
        f.Open(tab);
        f.Pump();
        // A set, because each grid is met once for every card in it.
        QSet<QWidget *> grids;
        // A grid is recognised by its layout and not by its name: it is the parent, laid out by a
        // FlowLayout, of a widget named with the plus- prefix. A parent without a layout is
        // skipped, since qobject_cast of null gives null.
        for (auto *card : f.W(QStringLiteral("store-list"))->findChildren<QWidget *>())
            if (qobject_cast<FlowLayout *>(card->parentWidget()->layout())
                && card->objectName().startsWith(QStringLiteral("plus-")))
                grids << card->parentWidget();
        // Without this the loop below could run over nothing and pass.
        QVERIFY(grids.size() >= 2);
        for (QWidget *grid : grids) {
            // Direct children only. The labels and buttons inside the cards have widths and
            // positions of their own and would spoil the rows.
            const auto cards = grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            // Used in the failure message alone; the span is measured from the cards' own edges,
            // which already take in the gaps between them.
            const int gap = grid->layout()->spacing();
            // The area within the grid's margins, which is what the cards have to fill.
            const int width = grid->contentsRect().width();
            // Cards with the same top edge form a row. QMap keeps its keys in order, so the first
            // entry is the topmost row.
            QMap<int, QList<QWidget *>> rows;
            for (QWidget *card : cards) {
                // One pixel of difference is allowed, for a width that does not divide evenly
                // among the cards.
                QVERIFY2(qAbs(card->width() - cards.first()->width()) <= 1, qPrintable(card->objectName()));
                rows[card->y()] << card;
            }
            const QList<QWidget *> first = rows.first();
            // Start values that the first card replaces whatever its position.
            int left = INT_MAX, right = 0;
            for (QWidget *card : first) {
                left = qMin(left, card->geometry().left());
                // QRect::right is the last pixel inside, not the one after it, hence the + 1 in
                // the check below. Two cards over pixels 0 to 99 and 110 to 209 span 209 - 0 + 1 =
                // 210.
                right = qMax(right, card->geometry().right());
            }
            // A full row leaves at most a pixel a card of rounding.
            if (rows.size() > 1 || first.size() == cards.size())
                QVERIFY2(right - left + 1 >= width - int(first.size()),
                    qPrintable(QStringLiteral("%1 cards span %2 of %3 (gap %4)")
                                   .arg(first.size())
                                   .arg(right - left + 1)
                                   .arg(width)
                                   .arg(gap)));
            // A card keeps at least the card's width.
            QVERIFY(first.first()->width() >= Scale::Px(StoreScreen::CardWidth) - 1 || first.size() == 1);
        }
    }

    // ---- resources ----

    void the_resource_amount_is_read_from_the_field()
    {
        QFETCH(QString, typed);
        QFETCH(QString, each);
        QFETCH(QString, price);
        // The amount the store remembers, which differs from the price shown: an unreadable field
        // is priced at 0, yet 1 is kept.
        QFETCH(qint64, kept);
        StoreFix f;
        f.Open(QStringLiteral("resources"));
        f.Type(QStringLiteral("plus-gold"), typed);
        // The four resources share one rate, 1500 for each gold in the default answer: 12 gold
        // gives 18000, shown as 18K.
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(f.Text(QStringLiteral("plus-resource-%1").arg(i)), each);
        auto *buy = f.W(QStringLiteral("plus-buy-1997"));
        QCOMPARE(Element::Q<QLabel>(buy, QStringLiteral("price-amount"))->text(), price);
        QCOMPARE(Element::Q<QLabel>(buy, QStringLiteral("price-verb"))->text(), QStringLiteral("شراء"));
        // Rebuilt, not stacked.
        QCOMPARE(buy->findChildren<QLabel *>(QStringLiteral("price-amount")).size(), 1);
        // The kept amount does not fall below 1, so the field has a usable amount to show when the
        // tab is opened again.
        QCOMPARE(f.store.ResourcesGold(), kept);
        f.Press(QStringLiteral("plus-buy-1997"));
        // The default answer holds 250 gold. The prompt opens for an amount of 0 as well and then
        // says that all 250 remain.
        QCOMPARE(f.Text(QStringLiteral("store-ask-detail")),
            QStringLiteral("الثمن ") + price + QStringLiteral(" ذهب · يبقى لك ")
                + UiKit::N(250 - price.toLongLong()));
    }
    // The first three rows are text that is no valid amount and must read as 0. The others check
    // that Arabic digits count as digits, and an amount large enough for the short form yet within
    // the 250 gold.
    void the_resource_amount_is_read_from_the_field_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("each");
        QTest::addColumn<QString>("price");
        QTest::addColumn<qint64>("kept");
        QTest::newRow("empty") << ""
                               << "0"
                               << "0" << qint64(1);
        QTest::newRow("not a number") << "abc"
                                      << "0"
                                      << "0" << qint64(1);
        QTest::newRow("negative") << "-5"
                                  << "0"
                                  << "0" << qint64(1);
        QTest::newRow("arabic digits") << QStringLiteral("١٢") << "18K"
                                       << "12" << qint64(12);
        QTest::newRow("large") << "200"
                               << "300K"
                               << "200" << qint64(200);
    }

    void steps_and_presets_write_the_field()
    {
        QFETCH(QString, start);
        QFETCH(QString, button);
        QFETCH(QString, result);
        StoreFix f;
        f.Open(QStringLiteral("resources"));
        // A store that has not been used yet begins at 1 gold.
        QCOMPARE(f.Text(QStringLiteral("plus-gold")), QStringLiteral("1"));
        // Typed as it stands, unreadable text included, so the button has to make sense of
        // whatever the field holds.
        f.Type(QStringLiteral("plus-gold"), start);
        f.Press(button);
        QCOMPARE(f.Text(QStringLiteral("plus-gold")), result);
        // Checks that a button updates the resource amounts as typing does. The largest row gives
        // 999999999 * 1500 = 1499999998500, well within 64 bits.
        QCOMPARE(f.Text(QStringLiteral("plus-resource-1")), UiKit::Short(double(result.toLongLong() * 1500)));
    }
    void steps_and_presets_write_the_field_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("result");
        QTest::newRow("more") << "4"
                              << "plus-gold-more"
                              << "5";
        // A field that cannot be read counts as 0, so one step up gives 1. The next row expects
        // the same of letters.
        QTest::newRow("more on empty") << ""
                                       << "plus-gold-more"
                                       << "1";
        QTest::newRow("more on text") << "x"
                                      << "plus-gold-more"
                                      << "1";
        // One more would make ten digits, so the step leaves the amount as it is.
        QTest::newRow("more stops at nine digits") << "999999999"
                                                   << "plus-gold-more"
                                                   << "999999999";
        QTest::newRow("less") << "4"
                              << "plus-gold-less"
                              << "3";
        QTest::newRow("less stops at 1") << "1"
                                         << "plus-gold-less"
                                         << "1";
        // The lower limit holds from below too: the result is 1 and not -10.
        QTest::newRow("less on negative") << "-9"
                                          << "plus-gold-less"
                                          << "1";
        // A preset replaces the amount and does not add to it: 7 becomes 50, not 57.
        QTest::newRow("preset 50") << "7"
                                   << "plus-gold-50"
                                   << "50";
        QTest::newRow("preset 1") << "7"
                                  << "plus-gold-1"
                                  << "1";
    }

    void the_amount_survives_a_reopen_and_the_purchase_says_what_comes()
    {
        StoreFix f;
        // A rate other than the default 1500, to prove that the text and the sums use the rate
        // from the answer.
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "resourcesPerGold", 250 } }));
        f.Open(QStringLiteral("resources"));
        QVERIFY(f.Texts(f.W(QStringLiteral("plus-resources")))
                    .contains(QStringLiteral(
                        "كلّ ذهبة = 250 من كلّ مورد، يحملها تاجر إلى هذه القرية (لا تتجاوز مخازنها).")));
        f.Type(QStringLiteral("plus-gold"), QStringLiteral("12"));
        // The amount lives in the store object and not in the field, so it outlasts the widgets
        // that Close takes down.
        f.store.Close();
        f.Open(QStringLiteral("resources"));
        QCOMPARE(f.Text(QStringLiteral("plus-gold")), QStringLiteral("12"));
        // 12 * 250 = 3000, in the short form. The prompt below writes its sum out in full instead:
        // 10 * 250 is shown as 2,500.
        QCOMPARE(f.Text(QStringLiteral("plus-resource-3")), QStringLiteral("3K"));
        f.Press(QStringLiteral("plus-gold-10"));
        f.Press(QStringLiteral("plus-buy-1997"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-title")), QStringLiteral("شراء الموارد"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-yes")), QStringLiteral("ستصلك 2,500 من كلّ مورد"));
        // The village changes while the prompt is up. The purchase goes to the village that is
        // current when it is confirmed, not to the one where the prompt was opened.
        f.host.SetVillageId(1002);
        // The read that follows the purchase asks for the new village, so that request needs an
        // answer of its own.
        f.Answer(QStringLiteral("GET plus?villageId=1002"), StoreFix::StoreJson());
        f.Press(QStringLiteral("store-ask-yes"));
        QCOMPARE(f.LastBody(StoreFix::BuyPath),
            QJsonObject({ { "villageId", 1002 }, { "action", 1997 }, { "gold", 10 } }));
        QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("التاجر في الطريق بالموارد.") });
        // Buying resources also reads the village again, unlike turning the automatic extension on
        // or off.
        QCOMPARE(f.VillageReads(), 1);
    }

    void a_huge_rate_saturates()
    {
        // The rate is 2 to the power 62. Multiplied by 999999999 or by 3 and left to wrap in 64
        // bits, it would come out as minus 2 to the power 62, so both amounts would show a broken
        // limit.
        StoreFix f;
        f.Answer(StoreFix::Read,
            StoreFix::StoreJson({ { "resourcesPerGold", qint64(4'611'686'018'427'387'904) } }));
        f.Open(QStringLiteral("resources"));
        f.Type(QStringLiteral("plus-gold"), QStringLiteral("999999999"));
        // U+2212 is the minus sign the store writes before negative amounts, so its absence means
        // the product did not wrap below zero.
        QVERIFY(!f.Text(QStringLiteral("plus-resource-1")).startsWith(QChar(0x2212)));
        f.Answer(StoreFix::Read,
            StoreFix::StoreJson({ { "gold", qint64(1) << 62 }, { "resourcesPerGold", qint64(1) << 62 } }));
        f.store.Show();
        f.Pump();
        // Three times 2 to the power 62 is just over the largest qint64. The prompt must therefore
        // name exactly that largest value, which is stricter than the sign check above.
        f.Type(QStringLiteral("plus-gold"), QStringLiteral("3"));
        f.Press(QStringLiteral("plus-buy-1997"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-yes")),
            QStringLiteral("ستصلك ") + UiKit::N(std::numeric_limits<qint64>::max())
                + QStringLiteral(" من كلّ مورد"));
    }

    void the_resources_tab_looks()
    {
        StoreFix f;
        f.host.RootBox()->resize(1080, 1920);
        f.Open(QStringLiteral("resources"));
        f.time.Advance(20);
        // More than the 250 gold of the default answer, so the picture shows an amount the player
        // cannot pay.
        f.Type(QStringLiteral("plus-gold"), QStringLiteral("300"));
        f.Pump();
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("store-resources")));
    }

    // ---- protection ----

    void protection_states()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, buyOn);
        QFETCH(bool, cancelOn);
        // Given in seconds and shown in whole hours, rounded down: 43200 gives 12, 5400 gives 1
        // and 3000 gives 0.
        QFETCH(qint64, period);
        QFETCH(QString, state);
        QFETCH(QString, buyVerb);
        QFETCH(bool, cancelEnabled);
        QFETCH(QString, hours);
        StoreFix f;
        f.Answer(StoreFix::Read,
            StoreFix::StoreJson({ { "protectionSeconds", seconds }, { "protectionBuyOn", buyOn },
                { "protectionCancelOn", cancelOn }, { "protectionPeriod", period } }));
        f.Open(QStringLiteral("protection"));
        QCOMPARE(f.Text(QStringLiteral("protection-state")), state);
        auto *buy = f.W<QAbstractButton>(QStringLiteral("protection-buy"));
        QCOMPARE(Element::Q<QLabel>(buy, QStringLiteral("price-verb"))->text(), buyVerb);
        // The price stays on the button even when buying is closed; the verb and the disabled
        // state tell the difference.
        QCOMPARE(Element::Q<QLabel>(buy, QStringLiteral("price-amount"))->text(), QStringLiteral("5"));
        QCOMPARE(buy->isEnabled(), buyOn);
        // Cancelling needs both the server's leave and a protection that is running. The first row
        // has the leave but no seconds left, so its button is disabled.
        QCOMPARE(f.W<QAbstractButton>(QStringLiteral("protection-cancel"))->isEnabled(), cancelEnabled);
        // The label follows the server's flag alone. A player without protection sees the ordinary
        // text on a disabled button, not the locked one.
        QCOMPARE(f.Text(QStringLiteral("protection-cancel")),
            cancelOn ? QStringLiteral("إلغاء الحماية") : QStringLiteral("إلغاء الحماية مقفل"));
        QCOMPARE(f.Text(QStringLiteral("protection-about")),
            QStringLiteral("شراء الحماية يعيدها ") + hours
                + QStringLiteral(" ساعة من الآن، وإلغاؤها ينهيها فورًا، وكلاهما بـ5 ذهب."));
        QCOMPARE(Classes::Has(f.W(QStringLiteral("protection-card")), QStringLiteral("unread")), seconds > 0);
        // None of these answers gives any extension days, so the card for the free extension is
        // not drawn.
        QCOMPARE(f.W(QStringLiteral("protection-extend")), nullptr);
    }
    void protection_states_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("buyOn");
        QTest::addColumn<bool>("cancelOn");
        QTest::addColumn<qint64>("period");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("buyVerb");
        QTest::addColumn<bool>("cancelEnabled");
        QTest::addColumn<QString>("hours");
        QTest::newRow("unprotected, cancelling open")
            << qint64(0) << true << true << qint64(43200) << QStringLiteral("لا حماية على قراك الآن")
            << QStringLiteral("شراء الحماية") << false << QStringLiteral("12");
        QTest::newRow("buying closed")
            << qint64(3600) << false << false << qint64(5400) << QStringLiteral("تنتهي حمايتك بعد 1:00:00")
            << QStringLiteral("شراء الحماية مقفل") << false << QStringLiteral("1");
        // 90061 = 25 * 3600 + 60 + 1. Hours run on past 24 instead of turning into days, so this
        // reads 25:01:01.
        QTest::newRow("protected, cancelling open")
            << qint64(90061) << true << true << qint64(3000) << QStringLiteral("تنتهي حمايتك بعد 25:01:01")
            << QStringLiteral("شراء الحماية") << true << QStringLiteral("0");
    }

    void cancelling_and_the_free_extension()
    {
        StoreFix f;
        // Protection is running and three extension days are on offer. The answer stays the same
        // through every later read, so all three buttons remain usable to the end of the test.
        f.Answer(StoreFix::Read,
            StoreFix::StoreJson({ { "protectionSeconds", 7200 }, { "protectionExtendDays", 3 } }));
        f.Open(QStringLiteral("protection"));
        QVERIFY(f.Texts(f.W(QStringLiteral("protection-extend")))
                    .contains(QStringLiteral("مرّة واحدة فقط، ما دامت حمايتك الأولى قائمة: تزيد 3 يومًا، وتضيع "
                                             "الفرصة إن انتهت الحماية.")));
        f.Press(QStringLiteral("protection-cancel"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-title")), QStringLiteral("إلغاء الحماية"));
        // 5 gold out of the default 250 leaves 245.
        QCOMPARE(f.Text(QStringLiteral("store-ask-detail")), QStringLiteral("الثمن 5 ذهب · يبقى لك 245"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-yes")), QStringLiteral("تنتهي حمايتك فورًا"));
        f.Press(QStringLiteral("store-ask-yes"));
        QCOMPARE(f.LastBody(QStringLiteral("POST plus/protection")), QJsonObject({ { "cancel", true } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُلغيت الحماية."));
        QCOMPARE(f.VillageReads(), 1);

        // Buying goes to the same address as cancelling; the cancel flag in the body is what tells
        // them apart.
        f.Press(QStringLiteral("protection-buy"));
        f.Press(QStringLiteral("store-ask-yes"));
        QCOMPARE(f.LastBody(QStringLiteral("POST plus/protection")), QJsonObject({ { "cancel", false } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("تمّ شراء الحماية."));

        // Counted here because the two actions above have read the store too. Only the reads from
        // this point on matter below.
        const int reads = f.Count(StoreFix::Read);
        QCOMPARE(f.Text(QStringLiteral("protection-extend-go")), QStringLiteral("مدِّد حمايتي 3 يومًا"));
        f.Press(QStringLiteral("protection-extend-go"));
        // The extension costs nothing, so it is sent at once with no prompt.
        QCOMPARE(f.W(QStringLiteral("store-ask")), nullptr);
        // The last request is the read of the store that follows, so the extension itself is the
        // one before it.
        QCOMPARE(f.Paths()[f.Paths().size() - 2], QStringLiteral("POST plus/protection/extend"));
        // The request carries an empty JSON object. The fallback text makes a request without a
        // body fail visibly rather than pass for an empty one.
        QCOMPARE(f.http.Requests[f.http.Requests.size() - 2].Body.value_or("none"), QByteArray("{}"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("مُدِّدت حمايتك."));
        QCOMPARE(f.Count(StoreFix::Read), reads + 1);
        // Two in all: one had been counted after the cancelling, and the purchase and the
        // extension together added one more.
        QCOMPARE(f.VillageReads(), 2);
    }

    void the_protection_countdown_reads_the_store_at_zero()
    {
        StoreFix f;
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "protectionSeconds", 2 } }));
        f.Open(QStringLiteral("protection"));
        // Set after opening, so the first read has already taken the two seconds and the next one
        // finds no protection.
        f.Answer(StoreFix::Read, StoreFix::StoreJson());
        // Three steps for a two second countdown take the clock one second past zero. The count of
        // 2 then shows that reaching zero caused a single read, not one for every later tick.
        for (int i = 0; i < 3; ++i) {
            f.time.Advance(1000);
            f.Pump();
        }
        QCOMPARE(f.Count(StoreFix::Read), 2);
        QCOMPARE(f.Text(QStringLiteral("protection-state")), QStringLiteral("لا حماية على قراك الآن"));
    }

    void the_protection_tab_looks()
    {
        StoreFix f;
        // Both cards are in the picture: 40000 seconds starts the countdown at 11:06:40, and the
        // three days bring in the extension.
        f.Answer(StoreFix::Read,
            StoreFix::StoreJson({ { "protectionSeconds", 40000 }, { "protectionExtendDays", 3 } }));
        f.host.RootBox()->resize(1080, 1920);
        f.Open(QStringLiteral("protection"));
        f.time.Advance(20);
        f.Pump();
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("store-protection")));
    }

    // ---- transfer ----

    void no_transfer_without_the_right()
    {
        StoreFix f;
        // The answer does hold a transfer, so the missing log below is due to the right being
        // absent and not to an empty list.
        QJsonArray log { QJsonObject {
            { "incoming", true }, { "playerId", 5 }, { "name", "Ali" }, { "gold", 10 } } };
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "canTransfer", false }, { "transfers", log } }));
        f.Open(QStringLiteral("transfer"));
        QVERIFY(f.Texts(f.W(QStringLiteral("transfer-form")))
                    .contains(QStringLiteral("يتاح التحويل لمن اشترى الذهب مرّة على الأقلّ.")));
        QCOMPARE(f.W(QStringLiteral("transfer-name")), nullptr);
        QCOMPARE(f.W(QStringLiteral("transfer-send")), nullptr);
        QCOMPARE(f.W(QStringLiteral("transfer-log")), nullptr);
    }

    void the_transferable_amount_never_reads_below_zero()
    {
        StoreFix f;
        // 15 gold under a floor of 20 would leave -5 to transfer; the text must say 0. The admin
        // flag changes the log's heading to that of the whole server.
        f.Answer(StoreFix::Read,
            StoreFix::StoreJson({ { "gold", 15 }, { "transferFloor", 20 }, { "admin", true } }));
        f.Open(QStringLiteral("transfer"));
        QCOMPARE(f.Text(QStringLiteral("transfer-rules")),
            QStringLiteral("يمكنك تحويل 0 ذهب: يبقى 20 لا يُحوَّل. يلزم 1000 من السكّان."));
        // Having nothing to transfer does not take the form away.
        QVERIFY(f.W(QStringLiteral("transfer-send")));
        QVERIFY(
            f.Texts(f.W(QStringLiteral("store-list"))).contains(QStringLiteral("سجلّ تحويل الذهب في الخادم")));
        QVERIFY(
            f.Texts(f.W(QStringLiteral("transfer-log"))).contains(QStringLiteral("لا يوجد أيّ عمليّة تحويل.")));
        QCOMPARE(f.W<TextField>(QStringLiteral("transfer-name"))->MaxLength(), 20);
        QCOMPARE(f.W<TextField>(QStringLiteral("transfer-gold"))->MaxLength(), 10);
        auto *pass = f.W<TextField>(QStringLiteral("transfer-pass"));
        QVERIFY(pass->Password());
        // The limit for typed passwords. A proof from a sign-in provider is longer and must still
        // fit whole, which a later test covers.
        QCOMPARE(pass->MaxLength(), 64);
    }

    // The form passes on what was typed and leaves the judging to the server, whose done flag
    // decides what happens to the form. A refusal keeps it as it was for another try; a success
    // clears it and reads the store and the village again.
    void a_transfer_sends_as_typed_and_follows_the_done_flag()
    {
        StoreFix f;
        f.Open(QStringLiteral("transfer"));
        // The spaces are deliberate: the prompt shows the name without them, while the request
        // must carry them.
        f.Type(QStringLiteral("transfer-name"), QStringLiteral("  Ali "));
        // Text that is no number counts as 0 in the prompt and in the request, and does not stop
        // the sending.
        f.Type(QStringLiteral("transfer-gold"), QStringLiteral("abc"));
        f.Type(QStringLiteral("transfer-pass"), QStringLiteral("pw"));
        f.Press(QStringLiteral("transfer-send"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-title")), QStringLiteral("تحويل الذهب"));
        QCOMPARE(
            f.Text(QStringLiteral("store-ask-detail")), QStringLiteral("0 ذهب إلى ") + Label::Isolate("Ali"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-yes")), QStringLiteral("تحويل"));
        f.Answer(
            QStringLiteral("POST plus/transfer"), QJsonObject { { "done", false }, { "message", "لا." } });
        f.Press(QStringLiteral("store-ask-yes"));
        QCOMPARE(f.LastBody(QStringLiteral("POST plus/transfer")),
            QJsonObject({ { "name", "  Ali " }, { "gold", 0 }, { "password", "pw" } }));
        // The toast is the server's own message, not a text of the store's.
        QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("لا.") });
        QCOMPARE(f.W(QStringLiteral("store-ask")), nullptr);
        QCOMPARE(f.Text(QStringLiteral("transfer-name")), QStringLiteral("  Ali "));
        QCOMPARE(f.Text(QStringLiteral("transfer-pass")), QStringLiteral("pw"));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("transfer-send"))->isEnabled());
        // Still just the read from opening: a refused transfer changed nothing, so nothing is read
        // again.
        QCOMPARE(f.Count(StoreFix::Read), 1);
        QCOMPARE(f.VillageReads(), 0);

        // Arabic digits, which have to reach the server as the number 30. Name and password are
        // left over from the refused attempt.
        f.Type(QStringLiteral("transfer-gold"), QStringLiteral("٣٠"));
        f.Answer(
            QStringLiteral("POST plus/transfer"), QJsonObject { { "done", true }, { "message", "تمّ." } });
        f.Press(QStringLiteral("transfer-send"));
        QCOMPARE(f.Text(QStringLiteral("store-ask-detail")),
            QStringLiteral("30 ذهب إلى ") + Label::Isolate("Ali"));
        f.Press(QStringLiteral("store-ask-yes"));
        QCOMPARE(f.LastBody(QStringLiteral("POST plus/transfer"))["gold"].toInteger(), 30);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("تمّ."));
        QCOMPARE(f.Count(StoreFix::Read), 2);
        QCOMPARE(f.VillageReads(), 1);
        QCOMPARE(f.Text(QStringLiteral("transfer-name")), QString());
        QCOMPARE(f.Text(QStringLiteral("transfer-pass")), QString());
        QCOMPARE(f.W(QStringLiteral("store-ask")), nullptr);
    }

    // The name, amount and password are taken when the send button is pressed and held for the
    // prompt. Reading the fields again on confirmation would send the blanks of the redrawn form.
    void a_reload_under_the_prompt_sends_what_the_prompt_showed()
    {
        StoreFix f;
        f.Open(QStringLiteral("transfer"));
        f.Type(QStringLiteral("transfer-name"), QStringLiteral("Ali"));
        f.Type(QStringLiteral("transfer-gold"), QStringLiteral("7"));
        f.Type(QStringLiteral("transfer-pass"), QStringLiteral("secret"));
        f.Press(QStringLiteral("transfer-send"));
        // The store is read again and the form drawn anew, empty, while the prompt is up.
        f.host.Run([&f] { return f.store.LoadStoreAsync(); });
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("transfer-name")), QString());
        // The prompt outlives the redrawing of the tab beneath it.
        QVERIFY(f.W(QStringLiteral("store-ask")));
        f.Answer(QStringLiteral("POST plus/transfer"), QJsonObject { { "done", false }, { "message", "x" } });
        f.Press(QStringLiteral("store-ask-yes"));
        QCOMPARE(f.LastBody(QStringLiteral("POST plus/transfer")),
            QJsonObject({ { "name", "Ali" }, { "gold", 7 }, { "password", "secret" } }));
        // The new form's button was never pressed: it stays as drawn.
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("transfer-send"))->isEnabled());
        // The form that began this transfer is gone by the time the answer arrives, and still no
        // failure may escape from the host's runs.
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void a_provider_proof_is_sent_whole()
    {
        StoreFix f;
        FakePlatformFacts facts;
        FakePreferences prefs;
        RunRecorder social;
        // The provider road is process-wide: set up here, put back whatever happens.
        struct Road {
            // Declared after the fixture and the recorder, so it is destroyed before them: the
            // sign-in is reset while the api and the recorder it was opened on still exist.
            Road() { DeepLinks::Instance().SetLaunchAddress(QString()); }
            ~Road()
            {
                SocialSignIn::Reset();
                DeepLinks::Instance().SetLaunchAddress(std::nullopt);
            }
        } road;
        // Clears whatever an earlier test in this process may have left, before the sign-in is
        // opened on this fixture's api.
        SocialSignIn::Reset();
        SocialSignIn::Open(&f.api, social.Run(), {});
        SocialSignIn::ForceSupported(true);
        // 300 characters, far beyond the 64 the password field accepts from typing. A proof cut at
        // that limit would be useless to the server.
        const QString proof = QString(300, u'p');
        // The answers for the whole road are set before the tab opens: which providers are linked,
        // where the sign-in starts, and the proof it ends with.
        f.Answer(QStringLiteral("GET me/identities"),
            QJsonObject { { "hasPassword", true },
                { "linked", QJsonArray { QJsonObject { { "provider", "google" } } } } });
        f.Answer(QStringLiteral("POST me/identities/start"),
            QJsonObject { { "url", "https://accounts.example/sign-in?state=s1" } });
        f.Answer(QStringLiteral("POST me/identities/finish"),
            QJsonObject { { "kind", "confirmed" }, { "provider", "google" }, { "proof", proof } });
        f.Open(QStringLiteral("transfer"));
        // Waits for the work that opening the tab has started; the row of provider buttons is
        // looked up after it.
        QTRY_VERIFY_WITH_TIMEOUT(social.Idle(), 5000);
        QWidget *row = f.W(QStringLiteral("transfer-pass-social"));
        QVERIFY(row);
        QCOMPARE(Element::IndexOf(row), Element::IndexOf(f.W(QStringLiteral("transfer-pass"))) + 1);
        auto *google = f.W<QAbstractButton>(QStringLiteral("transfer-pass-social-google"));
        QVERIFY(google);
        google->click();
        QTRY_VERIFY_WITH_TIMEOUT(social.Idle(), 5000);
        f.Pump();
        // Stands in for the return from the provider's page: the app is handed the address with
        // its code, and the finish request then brings the proof.
        DeepLinks::Instance().Deliver(QStringLiteral("kavrolin://auth?code=ok"));
        QTRY_VERIFY_WITH_TIMEOUT(social.Idle(), 5000);
        f.Pump();
        // The proof lands in the password field at full length, so from here the transfer goes on
        // as if it had been typed.
        QCOMPARE(f.Text(QStringLiteral("transfer-pass")), proof);
        f.Type(QStringLiteral("transfer-name"), QStringLiteral("Ali"));
        f.Press(QStringLiteral("transfer-send"));
        f.Answer(QStringLiteral("POST plus/transfer"), QJsonObject { { "done", false }, { "message", "" } });
        f.Press(QStringLiteral("store-ask-yes"));
        QCOMPARE(f.LastBody(QStringLiteral("POST plus/transfer"))["password"].toString(), proof);
        // The proof is never shown: the field stays masked.
        QVERIFY(f.W<TextField>(QStringLiteral("transfer-pass"))->Password());
        // Lets the recorder's runs end before the locals they work with are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(social.Idle(), 5000);
    }

    void log_and_invitee_rows_open_the_profile_after_closing()
    {
        QFETCH(QString, tab);
        QFETCH(QString, row);
        StoreFix f;
        // One name holds markup, which must be shown as plain characters, and there is one
        // transfer in each direction, to check both signs and both wordings.
        QJsonArray log { QJsonObject { { "incoming", true }, { "playerId", 5 }, { "name", "<b>X</b>" },
                             { "gold", 1000 }, { "date", "2026-12-20 18:04" } },
            QJsonObject { { "incoming", false }, { "playerId", 6 }, { "name", "Ali" }, { "gold", 1000 },
                { "date", "2026-12-21 08:00" } } };
        QJsonArray invited { QJsonObject { { "id", 5 }, { "name", "<b>X</b>" },
            { "registered", "2026-12-01" }, { "population", 1250 }, { "villages", 2 } } };
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "transfers", log }, { "invited", invited } }));
        f.Open(tab);
        const QStringList texts = f.Texts(f.W(QStringLiteral("store-list")));
        if (tab == QLatin1String("transfer")) {
            // The left-to-right mark in front keeps the sign on the left of the digits within
            // right-to-left text. The outgoing amount uses U+2212 and not a hyphen.
            QVERIFY(texts.contains(QStringLiteral("\u200E+1,000")));
            QVERIFY(texts.contains(QStringLiteral("\u200E\u22121,000")));
            QVERIFY(texts.contains(QStringLiteral("من ") + Label::Isolate("<b>X</b>")));
            QVERIFY(texts.contains(QStringLiteral("إلى ") + Label::Isolate("Ali")));
            QVERIFY(texts.contains(QStringLiteral("سجلّ تحويل الذهب")));
        } else {
            QVERIFY(texts.contains(
                Label::Isolate("<b>X</b>") + QStringLiteral(" — ") + Label::Isolate("2026-12-01")));
            QVERIFY(texts.contains(QStringLiteral("1,250 سكّان، 2 قرى")));
        }
        // Both transfers give their name label the same object name. The lookup finds the first,
        // which is why player 5 is expected at the end.
        QWidget *target = f.W(row);
        QVERIFY(target);
        // Plain text is required where the row is itself a label. A label left to detect the
        // format could take the name for rich text.
        if (auto *label = qobject_cast<QLabel *>(target))
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // Taps four pixels inside the right edge at half height, away from the centre, so the row
        // has to answer near its border too.
        StoreFix::TapAt(target, QPoint(target->width() - 4, target->height() / 2));
        f.Pump();
        // The store must be closed and its widgets gone, so that the profile does not open beneath
        // it.
        QVERIFY(!f.store.IsShown());
        QCOMPARE(f.W(QStringLiteral("store-screen")), nullptr);
        QCOMPARE(f.host.Calls, QStringList { QStringLiteral("OpenProfile 5") });
    }
    void log_and_invitee_rows_open_the_profile_after_closing_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("row");
        QTest::newRow("transfer log") << "transfer"
                                      << "transfer-name-label";
        QTest::newRow("invitations") << "invite"
                                     << "invite-row";
    }

    void no_invitees()
    {
        StoreFix f;
        f.Open(QStringLiteral("invite"));
        // Compares the complete list of texts, so a stray row or heading would fail as well as a
        // missing line.
        QCOMPARE(f.Texts(f.W(QStringLiteral("invite-list"))),
            QStringList({ QStringLiteral(
                              "ينالك الذهب حين يكبر من دعوته. ربط الدعوة بالتسجيل من التطبيق لم يُفتح بعد."),
                QStringLiteral("لم تدعُ أيّ لاعب جديد.") }));
    }

    void the_coupon_sends_what_was_typed_even_empty()
    {
        QFETCH(QString, code);
        StoreFix f;
        f.Open(QStringLiteral("coupon"));
        // The field's limit is the one check made on the app's side; an empty code is sent like
        // any other.
        QCOMPARE(f.W<TextField>(QStringLiteral("coupon-code"))->MaxLength(), 40);
        f.Type(QStringLiteral("coupon-code"), code);
        f.Answer(QStringLiteral("POST plus/coupon"), QJsonObject { { "done", false }, { "message", "لا." } });
        f.Press(QStringLiteral("coupon-send"));
        QCOMPARE(f.LastBody(QStringLiteral("POST plus/coupon")), QJsonObject({ { "code", code } }));
        // A coupon spends no gold, so it is sent without a prompt.
        QCOMPARE(f.W(QStringLiteral("store-ask")), nullptr);
    }
    void the_coupon_sends_what_was_typed_even_empty_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << QString();
        // The spaces around the code must reach the server as typed.
        QTest::newRow("spaces kept") << QStringLiteral(" DEMO100 ");
    }

    void the_transfer_tab_looks()
    {
        StoreFix f;
        // One transfer in each direction, with a Latin and an Arabic name, so the picture shows
        // how both kinds sit in the right-to-left rows.
        QJsonArray log { QJsonObject { { "incoming", true }, { "playerId", 5 }, { "name", "Ali" },
                             { "gold", 1000 }, { "date", "2026-12-20 18:04" } },
            QJsonObject { { "incoming", false }, { "playerId", 6 }, { "name", QStringLiteral("سلمى") },
                { "gold", 20 }, { "date", "2026-12-21 08:00" } } };
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "transfers", log } }));
        f.host.RootBox()->resize(1080, 1920);
        f.Open(QStringLiteral("transfer"));
        f.time.Advance(20);
        f.Pump();
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("store-transfer")));
        // The coupon picture is taken from the same open store, by changing the tab.
        f.Press(QStringLiteral("plus-tab-coupon"));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("store-coupon")));
    }
};

// Supplies main and runs the slots above. The moc output is included below it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(StoreTabsTest)
#include "tst_store_tabs.moc"
