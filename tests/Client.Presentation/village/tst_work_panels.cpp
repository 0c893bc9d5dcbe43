// The building work panels on the test host with the real client: training and healing cards,
// upgrade cards, the two-tap NPC exchange and demolition, their orders and their races.
#include "ApiRig.h"
#include "FakeScreenHost.h"
#include "SampleWorld.h"
#include "ScreenRig.h"
#include "Screenshot.h"
#include "TestAsync.h"

#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "village/VillageWorkPanels.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

namespace {

// The client's own wording for a "busy" refusal: an order of this kind is running, wait until it
// ends.
const QString Busy = QStringLiteral("أمر من هذا النوع جارٍ، انتظر حتى ينتهي.");
// The client's general text for a failure on the server, expected whenever a 503 comes back
// without a usable code.
const QString ServerText = QStringLiteral("حدث خطأ في الخادم. حاول بعد قليل.");
// The 17 is the default npcMax of the first kind in Barracks, so the two must change together.
const QString NpcCaption = QStringLiteral("تبادل NPC ← الأقصى 17");
const QString NpcConfirm = QStringLiteral("اضغط للتأكيد: تبادل بالذهب");

// A barracks at slot 22: three kinds with Max 12, 1 and 0; the market at slot 23.
QByteArray Barracks(qint64 firstMax = 12, int npcSlot = 23, qint64 firstNpcMax = 17)
{
    return QStringLiteral(R"({"slot":22,"itemId":19,"options":[
        {"troopId":1,"name":"جنديّ المشاة","home":120,"unitCost":[{"id":1,"amount":95},{"id":3,"amount":40},
          {"id":7,"amount":5},{"id":1,"amount":100}],"unitSeconds":400,"max":%1,"npcMax":%3},
        {"troopId":2,"name":"حامل الرمح","home":35,"unitCost":[{"id":1,"amount":145}],"unitSeconds":520,"max":1,"npcMax":0},
        {"troopId":3,"name":"المحارب بالفأس","home":0,"unitCost":[],"unitSeconds":610,"max":0,"npcMax":4}],
        "training":[{"name":"جنديّ المشاة","count":1500,"remainingSeconds":2000}],"nextInSeconds":380,"npcSlot":%2})")
        .arg(firstMax)
        .arg(npcSlot)
        .arg(firstNpcMax)
        .toUtf8();
}

// It carries an npcMax and an npcSlot on purpose, to show that the hospital offers no exchange
// even when the reply would allow one.
const QByteArray Hospital = QByteArrayLiteral(R"({"slot":22,"itemId":46,"wounded":46,"capacity":120,
    "options":[{"troopId":1,"name":"جنديّ المشاة","home":30,"unitCost":[],"unitSeconds":200,"max":8,"npcMax":5}],
    "training":[{"name":"حامل الرمح","count":4,"remainingSeconds":90}],"nextInSeconds":30,"npcSlot":23})");

// One research can be ordered, one is blocked with a waiting time, and one comes later with an
// unmet and a met requirement. Another is already running, which by itself blocks nothing on the
// cards.
const QByteArray Academy = QByteArrayLiteral(R"({"slot":24,
    "available":[{"id":3,"name":"المحارب بالفأس","cost":[{"id":1,"amount":940}],"seconds":3600,"block":""},
      {"id":4,"name":"الكشّاف","cost":[{"id":1,"amount":1120}],"seconds":2700,"block":"not_enough_resources",
       "readyInSeconds":600}],
    "soon":[{"name":"فارس الرعد","requirements":[{"name":"الأكاديمية","level":5,"missing":4},
      {"name":"الإسطبل","level":3,"missing":0}]}],
    "running":{"name":"حامل الرمح","level":0,"remainingSeconds":1500}})");

// The same three values come back for either building; the item id decides which of them are shown
// and under which label.
QByteArray Smithy(int itemId)
{
    return QStringLiteral(R"({"slot":27,"itemId":%1,"options":[{"id":1,"name":"جنديّ المشاة","level":2,
        "value":1045,"cavalryValue":30,"attackValue":40,"cost":[],"seconds":1800,"block":""}]})")
        .arg(itemId)
        .toUtf8();
}

const QByteArray TownHall
    = QByteArrayLiteral(R"({"slot":29,"options":[{"id":2,"name":"احتفال كبير","level":10,
    "value":2000,"cost":[{"id":1,"amount":29700}],"seconds":129600,"block":""}],
    "running":{"name":"احتفال صغير","remainingSeconds":600}})");

// Two entries with the same name but different levels and values. Their cards share one widget
// name, and the order carries no id.
const QByteArray Brewery = QByteArrayLiteral(R"({"slot":35,"options":[
    {"id":1,"name":"احتفال المعصرة","level":1,"value":1,"cost":[],"seconds":43200,"block":""},
    {"id":2,"name":"احتفال المعصرة","level":10,"value":10,"cost":[],"seconds":43200,"block":""}]})");

// The running part is spliced in with its leading comma, so the reply is valid JSON with or
// without it. Its task id, 901, is what the cancel path is built from.
QByteArray Main(bool running)
{
    return QStringLiteral(R"({"slot":19,"targets":[{"slot":32,"name":"المخبأ","level":3,"seconds":900},
        {"slot":20,"name":"المخزن","level":6,"seconds":1800}]%1})")
        .arg(running ? QStringLiteral(
                 R"(,"running":{"taskId":901,"name":"السور","level":2,"remainingSeconds":300})")
                     : QString())
        .toUtf8();
}

// The resources go in as the text between the brackets. A plan with a code is a refusal even
// though it arrives with status 200, so both fields are empty when the exchange is allowed.
QByteArray Plan(const QString &resources, const QString &code = QString(), const QString &message = QString())
{
    return QStringLiteral(R"({"resources":[%1],"code":"%2","message":"%3"})")
        .arg(resources, code, message)
        .toUtf8();
}

// Registers the real loader for the seven panel keys, so opening a panel on the fake host runs the
// client's own request and drawing against canned replies.
struct Fix : HostRig {
    Fix()
    {
        for (const char *key :
            { "troops", "hospital", "academy", "smithy", "celebrations", "brewery", "demolish" })
            host.OnLoad(QString::fromLatin1(key),
                [this](QString panel, qint64 slot) { return WorkPanels::LoadAsync(&host, panel, slot); });
    }

    // Null when that kind has no card or the card is not built yet, which tests use as a check in
    // itself.
    QSlider *Slider(int troop) const
    {
        return qobject_cast<QSlider *>(W(QStringLiteral("train-count-") + QString::number(troop)));
    }
    // The texts under an element that are not hidden themselves, in order.
    QStringList Texts(const QString &name) const { return Probe::ShownTexts(W(name)); }
    // Settles before returning, so the reply is drawn and the cards can be looked up at once.
    void Open(const QString &panel, qint64 slot)
    {
        host.OpenWork(panel, slot, QStringLiteral("المبنى"));
        Settle();
    }
    // The body of the last order (POST) to that path.
    std::optional<QByteArray> LastRaw(const QString &path) const
    {
        // Searches from the newest request back. The index must be of a signed type, or the loop
        // would not end when nothing matches.
        for (auto i = http.Requests.size() - 1; i >= 0; --i)
            if (http.Requests[i].Method == QLatin1String("POST")
                && http.Requests[i].Path == QStringLiteral("api/v1/") + path)
                return http.Requests[i].Body;
        return std::nullopt;
    }
    // A missing or unreadable body becomes an empty object, so a comparison fails with a clear
    // difference instead of stopping the test.
    QJsonObject LastBody(const QString &path) const
    {
        return QJsonDocument::fromJson(LastRaw(path).value_or(QByteArray())).object();
    }
};

// The panels over HTTP against the sample world on loopback.
struct World : LoopbackRig {
    // Members are built in the order they are written, after the base, so the server and the
    // client exist before the world and the host take hold of them.
    SampleWorld world { server, {}, &time };
    FakeScreenHost host { &api };
    World()
    {
        // The token is tied to the demo account before it is used to sign in.
        world.Access.insert(QStringLiteral("t-work"), QString::fromLatin1(SampleWorld::DemoName));
        SignIn(QStringLiteral("t-work"));
        for (const char *key :
            { "troops", "hospital", "academy", "smithy", "celebrations", "brewery", "demolish" })
            host.OnLoad(QString::fromLatin1(key),
                [this](QString panel, qint64 slot) { return WorkPanels::LoadAsync(&host, panel, slot); });
    }
    QWidget *W(const QString &name) { return Element::Q(host.Root(), name); }
    // Waits on real I/O until the condition holds.
    template <class F> bool Until(F done) { return WaitReal(done); }
    // Clicking a disabled button does nothing in Qt and would leave the caller waiting for a
    // result, so a missing or disabled button is reported as false right away.
    bool Press(const QString &name)
    {
        auto *b = qobject_cast<QAbstractButton *>(W(name));
        if (!b || !b->isEnabled())
            return false;
        b->click();
        return true;
    }
    // Presses the button and waits for the order's toast and the panel's reload.
    bool Order(const QString &name, int taps = 1)
    {
        // Counted before the tap, so an earlier toast cannot be taken for this order's. The wait
        // also asks for idle runs, because the panel may still be reloading when the toast
        // appears.
        const auto toasts = host.Toasts.size();
        for (int i = 0; i < taps; ++i)
            if (!Press(name))
                return false;
        return Until([&] { return host.Toasts.size() > toasts && host.runs.Idle(); });
    }
};

// The reads and the orders of the barracks share this path and differ only in method, which is why
// requests are counted by method and path together.
const QString TroopsPath = QStringLiteral("villages/1001/buildings/22/troops");
const QString PreviewPath = QStringLiteral("villages/1001/buildings/23/market/npc/preview");
const QString TradePath = QStringLiteral("villages/1001/buildings/23/market/npc");

} // namespace

class WorkPanelsTest : public QObject {
    Q_OBJECT

private slots:
    void trainCardFollowsItsMaximum_data();
    void trainCardFollowsItsMaximum();
    void trainCardSendsTheSliderAtTheTap();
    void troopsPanelRowsAndEmptyTexts();
    void hospitalPanel();

    void orders_data();
    void orders();
    void busyRefusalToastsItsReasonAndReadsNoVillage();
    void orderOutcomeAfterThePanelMovedOnIsDropped_data();
    void orderOutcomeAfterThePanelMovedOnIsDropped();

    void npcLinkOnlyWithMarketAndNpcMax();
    void npcOneTapDisarmsAfterFourSeconds();
    void npcTwoTapsPreviewThenTrade();
    void npcRefusals_data();
    void npcRefusals();
    void npcEarlierArmDoesNotCutALaterOneShort();
    void npcAfterThePanelMovedOnStillToastsAndReads_data();
    void npcAfterThePanelMovedOnStillToastsAndReads();

    void academyPanel();
    void smithyValues_data();
    void smithyValues();
    void celebrationsAndBrewery();
    void demolitionTwoTapsAndRunning();

    void longListsBuildTheRestOnLaterTurns();
    void npcSetsTheSliderOfACardNotYetBuilt();
    void sampleWorldPanelsAnswerAndChange();
    void barracksScreenshot();
};

void WorkPanelsTest::trainCardFollowsItsMaximum_data()
{
    // The columns are the maximum in the reply, the slider's upper end and its starting value. It
    // starts at 1 when at least one can be trained, otherwise at 0.
    QTest::addColumn<qint64>("max");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("start");
    QTest::newRow("none") << qint64(0) << 0 << 0;
    QTest::newRow("one") << qint64(1) << 1 << 1;
    QTest::newRow("many") << qint64(12) << 12 << 1;
    // A QSlider holds an int, so 5000000000 has to be cut to 2147483647; a plain conversion would
    // give some unrelated number.
    QTest::newRow("above 32 bits") << qint64(5000000000) << 2147483647 << 1;
    // A negative maximum is treated like zero: an empty range, a disabled button and the text that
    // the resources do not suffice.
    QTest::newRow("negative") << qint64(-3) << 0 << 0;
}

void WorkPanelsTest::trainCardFollowsItsMaximum()
{
    QFETCH(qint64, max);
    QFETCH(int, high);
    QFETCH(int, start);
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks(max));
    f.Open(QStringLiteral("troops"), 22);

    QSlider *slider = f.Slider(1);
    QVERIFY(slider);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), high);
    QCOMPARE(slider->value(), start);
    QAbstractButton *train = f.B(QStringLiteral("train-button-1"));
    QCOMPARE(Button::CaptionOf(train), QStringLiteral("تدريب"));
    QCOMPARE(train->isEnabled(), start > 0);
    QWidget *row = slider->parentWidget();
    QVERIFY(Classes::Has(row, QStringLiteral("train-row")));
    // With nothing to train the whole count row is hidden and the note takes its place, while the
    // slider itself still exists.
    QCOMPARE(Element::Displayed(row), max > 0);
    const QStringList texts = f.Texts(QStringLiteral("train-1"));
    QCOMPARE(texts.contains(QStringLiteral("الموارد لا تكفي لجنديّ واحد.")), max <= 0);
    if (max <= 0)
        return;
    auto *count = qobject_cast<QLabel *>(Element::QClass(row, QStringLiteral("train-count")));
    QCOMPARE(count->text(), QStringLiteral("1"));

    // The range begins at 0 although the start is 1, so the player can drag down to none; the
    // button must then switch off.
    slider->setValue(0);
    QVERIFY(!train->isEnabled());
    QCOMPARE(count->text(), QStringLiteral("0"));
    auto *all = qobject_cast<QAbstractButton *>(Element::QClass(row, QStringLiteral("link")));
    QCOMPARE(Button::CaptionOf(all), QStringLiteral("الأقصى"));
    // The link takes the slider to its upper end, which also has to bring the button back.
    all->click();
    QCOMPARE(slider->value(), high);
    QVERIFY(train->isEnabled());
    // The count is grouped by thousands. The other rows that get this far end at 1 and 12, where
    // plain digits are the same.
    QCOMPARE(count->text(), high == 2147483647 ? QStringLiteral("2,147,483,647") : QString::number(high));
}

void WorkPanelsTest::trainCardSendsTheSliderAtTheTap()
{
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks(2500));
    f.Open(QStringLiteral("troops"), 22);
    // A value away from both the start and the maximum, so the body shows that the count is read
    // at the tap and not when the card was drawn.
    f.Slider(1)->setValue(1750);
    QCOMPARE(
        qobject_cast<QLabel *>(Element::QClass(f.Slider(1)->parentWidget(), QStringLiteral("train-count")))
            ->text(),
        QStringLiteral("1,750"));
    // Taken before the tap, so the single extra read afterwards is the reload that follows the
    // order.
    const int loads = f.Count(QStringLiteral("GET"), TroopsPath);
    f.Press(QStringLiteral("train-button-1"));

    QCOMPARE(f.LastBody(TroopsPath), QJsonObject({ { "troopId", 1 }, { "count", 1750 } }));
    QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("بدأ تدريب جنديّ المشاة.") });
    QCOMPARE(f.Count(QStringLiteral("GET"), TroopsPath), loads + 1);
    QCOMPARE(f.host.Calls.count(QStringLiteral("ReadVillageAsync")), 1);
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void WorkPanelsTest::troopsPanelRowsAndEmptyTexts()
{
    Fix f;
    QByteArray trapper = Barracks();
    // Turns the barracks reply into one with item id 36 and trap counts, leaving its options and
    // training as they were.
    trapper.replace("\"itemId\":19", "\"itemId\":36,\"traps\":1200,\"trapped\":6");
    f.Answer(QStringLiteral("GET ") + TroopsPath, trapper);
    f.Open(QStringLiteral("troops"), 22);
    // The times are 2000 seconds as 0:33:20 and 380 seconds as 0:06:20. The trap row comes before
    // the training rows, with 6 of 1,200 in use.
    QCOMPARE(f.Texts(QStringLiteral("work-running")),
        QStringList({ QStringLiteral("الفخاخ"), QStringLiteral("1,200  (6 مشغول)"),
            QStringLiteral("1,500 جنديّ المشاة"), QStringLiteral("0:33:20"), QStringLiteral("الجنديّ التالي"),
            QStringLiteral("0:06:20") }));
    // Card order: the head, the exchange link, then the note, cost, facts and count row.
    QWidget *card = f.W(QStringLiteral("train-1"));
    QCOMPARE(Element::IndexOf(f.W(QStringLiteral("train-npc-1"))), 1);
    QCOMPARE(Element::ParentOf(f.W(QStringLiteral("train-npc-1"))), card);
    const QStringList texts = f.Texts(QStringLiteral("train-1"));
    // These come from a home count of 120, 400 seconds per unit and a maximum of 12.
    QVERIFY(texts.contains(QStringLiteral("في القرية 120  ·  تكلفة الجنديّ الواحد")));
    QVERIFY(texts.contains(QStringLiteral("المدّة للواحد 0:06:40")));
    QVERIFY(texts.contains(QStringLiteral("الأقصى 12")));

    // A barracks without options and without training.
    f.Answer(QStringLiteral("GET ") + TroopsPath, QByteArrayLiteral(R"({"slot":22,"itemId":19})"));
    f.Open(QStringLiteral("troops"), 22);
    QCOMPARE(f.Texts(QStringLiteral("work-running")), QStringList());
    // An empty list explains itself and points to the academy, while the empty running section
    // stays without any text.
    QCOMPARE(f.Texts(QStringLiteral("work-list")),
        QStringList { QStringLiteral("لا وحدات يمكن تدريبها هنا بعد. ابحث عنها في الأكاديميّة.") });
}

void WorkPanelsTest::hospitalPanel()
{
    Fix f;
    f.Answer(QStringLiteral("GET villages/1001/buildings/22/hospital"), Hospital);
    f.Open(QStringLiteral("hospital"), 22);
    // Wounded and capacity come first, then the batch under treatment with 90 seconds left and the
    // next soldier in 30.
    QCOMPARE(f.Texts(QStringLiteral("work-running")),
        QStringList(
            { QStringLiteral("الجرحى"), QStringLiteral("46 / 120"), QStringLiteral("علاج 4 حامل الرمح"),
                QStringLiteral("0:01:30"), QStringLiteral("الجنديّ التالي"), QStringLiteral("0:00:30") }));
    // Hospital and barracks share the card and its widget names; only the words differ, wounded
    // instead of at home and heal instead of train.
    QVERIFY(f.Texts(QStringLiteral("train-1")).contains(QStringLiteral("جرحى 30  ·  تكلفة الجنديّ الواحد")));
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-button-1"))), QStringLiteral("علاج"));
    // No exchange in the hospital, whatever the reply says.
    QVERIFY(!f.W(QStringLiteral("train-npc-1")));

    // No counts, options or training in the reply: the list must still say why it is empty.
    f.Answer(QStringLiteral("GET villages/1001/buildings/22/hospital"), QByteArrayLiteral(R"({"slot":22})"));
    f.Open(QStringLiteral("hospital"), 22);
    QCOMPARE(f.Texts(QStringLiteral("work-list")),
        QStringList {
            QStringLiteral("لا جرحى هنا. يصل إلى المستشفى جزء من قتلى القرية في المعارك، دفاعًا وهجومًا.") });
}

// One row for each kind of order. Each gives the panel to open, the button and number of taps, and
// the exact request and toast expected; an empty body means the order must carry none.
void WorkPanelsTest::orders_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<qint64>("slot");
    QTest::addColumn<QString>("getPath");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("taps");
    QTest::addColumn<QString>("postPath");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("done");
    const QString b = QStringLiteral("villages/1001/buildings/");
    // The second kind has a maximum of 1, so its slider starts at 1 and the order can be sent
    // without touching it.
    QTest::newRow("train") << "troops" << qint64(22) << b + "22/troops" << Barracks() << "train-button-2" << 1
                           << b + "22/troops" << QByteArray(R"({"troopId":2,"count":1})")
                           << QStringLiteral("بدأ تدريب حامل الرمح.");
    QTest::newRow("heal") << "hospital" << qint64(22) << b + "22/hospital" << Hospital << "train-button-1"
                          << 1 << b + "22/hospital" << QByteArray(R"({"troopId":1,"count":1})")
                          << QStringLiteral("بدأ علاج جنديّ المشاة.");
    QTest::newRow("research") << "academy" << qint64(24) << b + "24/research" << Academy
                              << "research-3-button" << 1 << b + "24/research" << QByteArray(R"({"id":3})")
                              << QStringLiteral("بدأ بحث المحارب بالفأس.");
    QTest::newRow("smithy") << "smithy" << qint64(27) << b + "27/smithy" << Smithy(13) << "smithy-1-button"
                            << 1 << b + "27/smithy" << QByteArray(R"({"id":1})")
                            << QStringLiteral("بدأ تطوير جنديّ المشاة.");
    QTest::newRow("celebration") << "celebrations" << qint64(29) << b + "29/celebrations" << TownHall
                                 << "celebrate-2-button" << 1 << b + "29/celebrations"
                                 << QByteArray(R"({"id":2})") << QStringLiteral("بدأ احتفال كبير.");
    // The button's name has no id and the request has no body: both cards stand for the same
    // festival.
    QTest::newRow("brewery") << "brewery" << qint64(35) << b + "35/brewery" << Brewery
                             << "brewery-festival-button" << 1 << b + "35/brewery" << QByteArray()
                             << QStringLiteral("بدأ احتفال المعصرة.");
    // Demolition is confirmed by a second tap, so one tap would send nothing.
    QTest::newRow("demolish") << "demolish" << qint64(19) << b + "19/demolish" << Main(false)
                              << "demolish-button-20" << 2 << b + "19/demolish" << QByteArray(R"({"id":20})")
                              << QStringLiteral("بدأ هدم المخزن.");
    // The address uses the running task's id, 901, and lies outside the buildings path. Cancelling
    // takes a single tap.
    QTest::newRow("cancel demolition")
        << "demolish" << qint64(19) << b + "19/demolish" << Main(true) << "demolish-cancel" << 1
        << QStringLiteral("villages/1001/demolish/901/cancel") << QByteArray()
        << QStringLiteral("أُلغي الهدم.");
}

void WorkPanelsTest::orders()
{
    QFETCH(QString, panel);
    QFETCH(qint64, slot);
    QFETCH(QString, getPath);
    QFETCH(QByteArray, reply);
    QFETCH(QString, button);
    QFETCH(int, taps);
    QFETCH(QString, postPath);
    QFETCH(QByteArray, body);
    QFETCH(QString, done);
    Fix f;
    f.Answer(QStringLiteral("GET ") + getPath, reply);
    f.Open(panel, slot);
    for (int i = 0; i < taps; ++i)
        f.Press(button);

    // Exactly one, so in the two-tap case the first tap is shown to send nothing.
    QCOMPARE(f.Count(QStringLiteral("POST"), postPath), 1);
    const auto sent = f.LastRaw(postPath);
    // No body may be recorded as missing or as empty; both are accepted. The count above has
    // already shown that the order was sent.
    if (body.isEmpty())
        QVERIFY(!sent || sent->isEmpty());
    else
        QCOMPARE(QJsonDocument::fromJson(sent.value_or(QByteArray())), QJsonDocument::fromJson(body));
    QCOMPARE(f.host.Toasts, QStringList { done });
    // One read for opening the panel and one for the reload after the order.
    QCOMPARE(f.Count(QStringLiteral("GET"), getPath), 2);
    QCOMPARE(f.host.Calls, QStringList { QStringLiteral("ReadVillageAsync") });
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void WorkPanelsTest::busyRefusalToastsItsReasonAndReadsNoVillage()
{
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    f.Open(QStringLiteral("troops"), 22);
    // Queued after the panel has loaded, so the refusal goes to the order and the reload gets the
    // standing reply again.
    f.http.Queue(409, QByteArrayLiteral(R"({"code":"busy","message":"The barracks is busy."})"));
    f.Press(QStringLiteral("train-button-1"));

    // The text is picked by the code; the server's English message must not reach the player.
    QCOMPARE(f.host.Toasts, QStringList { Busy });
    // A refusal also reloads the panel, since "busy" means that what it showed was out of date.
    QCOMPARE(f.Count(QStringLiteral("GET"), TroopsPath), 2);
    // The order changed nothing in the village, so reading it again would be wasted.
    QVERIFY(!f.host.Calls.contains(QStringLiteral("ReadVillageAsync")));
    // The reload drew a fresh, enabled button.
    QVERIFY(f.B(QStringLiteral("train-button-1"))->isEnabled());
}

void WorkPanelsTest::orderOutcomeAfterThePanelMovedOnIsDropped_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("closed") << "closed";
    QTest::newRow("other panel") << "other";
    QTest::newRow("redrawn") << "redrawn";
}

void WorkPanelsTest::orderOutcomeAfterThePanelMovedOnIsDropped()
{
    QFETCH(QString, change);
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    f.Answer(QStringLiteral("GET villages/1001/buildings/22/hospital"), Hospital);
    f.Open(QStringLiteral("troops"), 22);
    // Asked for just before the tap, so it is the order's reply that waits while the panel
    // changes.
    auto held = f.http.HoldNext();
    f.Press(QStringLiteral("train-button-1"));
    // Off while the reply is awaited, so a second tap cannot send the order twice.
    QVERIFY(!f.B(QStringLiteral("train-button-1"))->isEnabled());
    if (change == QLatin1String("closed"))
        f.host.CloseWork();
    else if (change == QLatin1String("other"))
        f.Open(QStringLiteral("hospital"), 22);
    else
        f.Open(QStringLiteral("troops"), 22); // the order's button is gone; the panel is the same
    // Counted after the change, so the loads of the newly opened panel are not mistaken for a
    // reload caused by the outcome.
    const int loads = f.http.Requests.size();
    held.Set(HttpReply { 204, QByteArray() });
    f.Settle();

    // What decides is the open panel and its slot, not the button that was tapped: that button is
    // gone here, yet the outcome still belongs to what the player sees.
    if (change == QLatin1String("redrawn")) {
        // Still the same panel and slot: the outcome is shown and the panel reloaded.
        QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("بدأ تدريب جنديّ المشاة.") });
        QCOMPARE(f.http.Requests.size(), loads + 1);
    } else {
        // Neither a toast nor any further read follows, even though the server accepted the order.
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.http.Requests.size(), loads);
        QCOMPARE(f.host.Calls, QStringList());
    }
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void WorkPanelsTest::npcLinkOnlyWithMarketAndNpcMax()
{
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    f.Open(QStringLiteral("troops"), 22);
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-npc-1"))), NpcCaption);
    QVERIFY(Classes::Has(f.W(QStringLiteral("train-npc-1")), QStringLiteral("link")));
    // The link depends on npcMax alone, not on max: the second kind could be trained but gains
    // nothing from an exchange, while the third cannot be trained without one.
    QVERIFY(!f.W(QStringLiteral("train-npc-2"))); // NpcMax 0
    QVERIFY(f.W(QStringLiteral("train-npc-3"))); // Max 0 but an exchange would allow 4

    // Same options but no market, so the links go while the cards stay.
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks(12, 0));
    f.Open(QStringLiteral("troops"), 22);
    QVERIFY(f.W(QStringLiteral("train-1")));
    QVERIFY(!f.W(QStringLiteral("train-npc-1")));
    QVERIFY(!f.W(QStringLiteral("train-npc-3")));
}

void WorkPanelsTest::npcOneTapDisarmsAfterFourSeconds()
{
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    f.Open(QStringLiteral("troops"), 22);
    f.Press(QStringLiteral("train-npc-1"));
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-npc-1"))), NpcConfirm);
    // 3900 and then 100 close in on the limit from both sides: still armed just before 4000, back
    // to the plain link at 4000.
    f.Settle(3900);
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-npc-1"))), NpcConfirm);
    f.Settle(100);
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-npc-1"))), NpcCaption);
    // A tap after the disarm arms again and sends nothing.
    f.Press(QStringLiteral("train-npc-1"));
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-npc-1"))), NpcConfirm);
    // Two taps were made, but the first had run out before the second, so together they do not
    // make a confirmation.
    QCOMPARE(f.Count(QStringLiteral("POST"), PreviewPath), 0);
}

void WorkPanelsTest::npcTwoTapsPreviewThenTrade()
{
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    // The preview's figures differ from the request, as it fills in the two resources left open
    // with 900 and 1160.
    f.Answer(QStringLiteral("POST ") + PreviewPath, Plan(QStringLiteral("1700,900,680,1160")));
    f.Answer(QStringLiteral("POST ") + TradePath, Plan(QStringLiteral("1700,900,680,1160")));
    f.Open(QStringLiteral("troops"), 22);
    f.Press(QStringLiteral("train-npc-1"));
    // The reload after the trade: the exchange allows 17 now.
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks(17));
    // Cleared so that the list checked below begins with the second tap.
    f.http.Requests.clear();
    f.Press(QStringLiteral("train-npc-1"));

    // 100 x 17 for wood (the later entry of id 1), 40 x 17 for iron, null for the others; id 7 ignored.
    const QJsonArray wanted
        = QJsonDocument::fromJson(f.LastRaw(PreviewPath).value_or(QByteArray()))["resources"].toArray();
    // The place in the array is the resource id less one. Ids 2 and 4 cost nothing, and null
    // leaves their amounts to the server, where 0 would ask for none.
    QCOMPARE(wanted, QJsonArray({ 1700, QJsonValue(), 680, QJsonValue() }));
    // Checks for a real null, which is not the same as an entry that is missing.
    QVERIFY(wanted[1].isNull() && wanted[3].isNull());
    // The trade sends the four figures the preview answered with, not the two that were asked for.
    QCOMPARE(f.LastBody(TradePath), QJsonObject({ { "resources", QJsonArray { 1700, 900, 680, 1160 } } }));
    QStringList order;
    for (const auto &r : f.http.Requests)
        order << r.Method + u' ' + r.Path.mid(7);
    QCOMPARE(order,
        QStringList({ QStringLiteral("POST ") + PreviewPath, QStringLiteral("POST ") + TradePath,
            QStringLiteral("GET ") + TroopsPath }));
    QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("بُدّلت الموارد: تستطيع تدريب 17 جنديّ المشاة.") });
    // The slider is set after the reload: on the old card, with a maximum of 12, it could not have
    // reached 17.
    QCOMPARE(f.Slider(1)->value(), 17);
    QCOMPARE(f.Slider(1)->maximum(), 17);
    QCOMPARE(f.Slider(2)->value(), 1); // other kinds keep their start
    QCOMPARE(f.host.Calls, QStringList { QStringLiteral("ReadVillageAsync") });
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void WorkPanelsTest::npcRefusals_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("toast");
    // How many trades may be sent: 0 when the preview already stops the exchange, 1 when the trade
    // itself fails.
    QTest::addColumn<int>("trades");
    // A refusal inside a successful reply, with a message. That message is shown as it stands.
    const QByteArray refused = Plan(
        QStringLiteral("0,0,0,0"), QStringLiteral("too_much"), QStringLiteral("المطلوب أكثر ممّا في القرية."));
    // The code comes without a message, so the client has to supply its own text: there is not
    // enough gold.
    const QByteArray silent = Plan(QStringLiteral("0,0,0,0"), QStringLiteral("not_enough_gold"));
    // An empty code gives no reason to name and "x" is no text for a player, so the general server
    // text is expected.
    const QByteArray failed = QByteArrayLiteral(R"({"code":"","message":"x"})");
    QTest::newRow("preview refused") << "preview" << 200 << refused
                                     << QStringLiteral("المطلوب أكثر ممّا في القرية.") << 0;
    QTest::newRow("preview refused without a message")
        << "preview" << 200 << silent << QStringLiteral("الذهب لا يكفي.") << 0;
    QTest::newRow("preview failed") << "preview" << 503 << failed << ServerText << 0;
    QTest::newRow("trade refused") << "trade" << 200 << refused
                                   << QStringLiteral("المطلوب أكثر ممّا في القرية.") << 1;
    QTest::newRow("trade failed") << "trade" << 503 << failed << ServerText << 1;
}

void WorkPanelsTest::npcRefusals()
{
    QFETCH(QString, step);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, toast);
    QFETCH(int, trades);
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    f.Answer(QStringLiteral("POST ") + PreviewPath, Plan(QStringLiteral("1,2,3,4")));
    f.Open(QStringLiteral("troops"), 22);
    f.Press(QStringLiteral("train-npc-1"));
    // The trade follows the preview within one tap, so a queued reply would go to the preview. The
    // handler answers by path instead.
    if (step == QLatin1String("trade"))
        f.http.SetHandler([&f, status, reply](const RecordedRequest &r) {
            // Matches the trade but not the preview, whose path goes on after "/npc". All other
            // requests get their standing replies.
            if (r.Path.endsWith(QLatin1String("/npc")))
                return HttpReply { status, reply };
            return f.replies.Answer(r);
        });
    else
        f.http.Queue(status, reply);
    f.Press(QStringLiteral("train-npc-1"));

    QCOMPARE(f.host.Toasts, QStringList { toast });
    QCOMPARE(f.Count(QStringLiteral("POST"), TradePath), trades);
    // One read, from opening the panel. Nothing was exchanged, so the panel and the village stay
    // as they are.
    QCOMPARE(f.Count(QStringLiteral("GET"), TroopsPath), 1); // nothing reloaded
    QVERIFY(f.host.Calls.isEmpty());
    // The link must come back on, or the player could not try again without reopening the panel.
    QVERIFY(f.B(QStringLiteral("train-npc-1"))->isEnabled());
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

// The first arm would end at 4000 and the second, made at 2000, at 6000. The check at 4500 lies
// between them, where a leftover timer of the first arm would already have put the plain link
// back.
void WorkPanelsTest::npcEarlierArmDoesNotCutALaterOneShort()
{
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    // The code is one the client has no text for, so the message of the plan is what the toast
    // shows.
    f.Answer(QStringLiteral("POST ") + PreviewPath,
        Plan(QStringLiteral("0,0,0,0"), QStringLiteral("x"), QStringLiteral("لا.")));
    f.Open(QStringLiteral("troops"), 22);
    f.Press(QStringLiteral("train-npc-1")); // armed at 0
    f.Settle(1000);
    f.Press(QStringLiteral("train-npc-1")); // sent at 1000, refused, the link back
    QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("لا.") });
    f.Settle(1000);
    f.Press(QStringLiteral("train-npc-1")); // armed again at 2000
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-npc-1"))), NpcConfirm);
    f.Settle(2500); // past the first arm's run
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-npc-1"))), NpcConfirm);
    // Sent at 4500, within the second arm. A link disarmed too early would only be armed by this
    // tap, and the count of previews would stay at 1.
    f.Press(QStringLiteral("train-npc-1")); // still armed: sends
    QCOMPARE(f.Count(QStringLiteral("POST"), PreviewPath), 2);
    // Reaches 6500, past the end of the second arm at 6000, and the plain caption must stand.
    f.Settle(2000);
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("train-npc-1"))), NpcCaption);
}

void WorkPanelsTest::npcAfterThePanelMovedOnStillToastsAndReads_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("hospital at the same slot") << "hospital";
    QTest::newRow("closed") << "closed";
    QTest::newRow("troops redrawn") << "redrawn";
}

// Unlike the other orders, an exchange is carried through once it is confirmed: it costs gold and
// changes the whole village, so the player hears of it whatever is open by then.
void WorkPanelsTest::npcAfterThePanelMovedOnStillToastsAndReads()
{
    QFETCH(QString, change);
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    f.Answer(QStringLiteral("GET villages/1001/buildings/22/hospital"), Hospital);
    f.Answer(QStringLiteral("POST ") + PreviewPath, Plan(QStringLiteral("1,2,3,4")));
    f.Open(QStringLiteral("troops"), 22);
    f.Press(QStringLiteral("train-npc-1"));
    // Asked for after the first tap, which sends nothing, so the preview of the second tap is what
    // waits.
    auto held = f.http.HoldNext();
    f.Press(QStringLiteral("train-npc-1")); // the preview waits
    // A QPointer, because opening a panel may delete the link; it then turns null instead of
    // pointing at freed memory.
    QPointer<QWidget> link = f.W(QStringLiteral("train-npc-1"));
    QVERIFY(!qobject_cast<QAbstractButton *>(link.data())->isEnabled());
    if (change == QLatin1String("hospital"))
        f.Open(QStringLiteral("hospital"), 22);
    else if (change == QLatin1String("closed"))
        f.host.CloseWork();
    else
        f.Open(QStringLiteral("troops"), 22);
    f.Settle();
    if (change != QLatin1String("closed"))
        QVERIFY(!link || !Element::Attached(link));
    // Counted after the change has settled. Despite the name it counts requests of every method,
    // so the trade is part of the difference checked below.
    const int gets = f.http.Requests.size();
    held.Set(HttpReply { 200, Plan(QStringLiteral("1,2,3,4")) });
    f.Settle();

    // The preview's answer arrives when the panel has already changed, and the trade is still
    // sent.
    QCOMPARE(f.Count(QStringLiteral("POST"), TradePath), 1);
    QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("بُدّلت الموارد: تستطيع تدريب 17 جنديّ المشاة.") });
    QCOMPARE(f.host.Calls, QStringList { QStringLiteral("ReadVillageAsync") });
    // The open panel is reloaded (none when the sheet closed); only the troops panel's slider moves.
    QCOMPARE(f.http.Requests.size(), gets + (change == QLatin1String("closed") ? 1 : 2));
    if (change == QLatin1String("hospital"))
        QCOMPARE(f.Slider(1)->value(), 1);
    if (change == QLatin1String("redrawn"))
        QCOMPARE(f.Slider(1)->value(), 12);
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void WorkPanelsTest::academyPanel()
{
    Fix f;
    f.Answer(QStringLiteral("GET villages/1001/buildings/24/research"), Academy);
    f.Open(QStringLiteral("academy"), 24);
    // 1500 seconds are shown as 0:25:00, with the research under way named in front.
    QCOMPARE(f.Texts(QStringLiteral("work-running")),
        QStringList({ QStringLiteral("جارٍ بحث حامل الرمح"), QStringLiteral("0:25:00") }));
    // Enabled although a research is running: the button follows the entry's own block, and a
    // clash is left for the server to refuse.
    QVERIFY(f.B(QStringLiteral("research-3-button"))->isEnabled());
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("research-3-button"))), QStringLiteral("بحث"));
    QVERIFY(f.Texts(QStringLiteral("research-3")).contains(QStringLiteral("المدّة 1:00:00")));
    // A block turns the button off, and the 600 seconds until the resources suffice appear as a
    // waiting time on that card alone.
    QVERIFY(!f.B(QStringLiteral("research-4-button"))->isEnabled());
    QVERIFY(f.Texts(QStringLiteral("research-4")).contains(QStringLiteral("تكفي الموارد بعد 0:10:00")));
    QVERIFY(!f.Texts(QStringLiteral("research-3")).contains(QStringLiteral("تكفي الموارد بعد 0:10:00")));

    // A requirement with 4 levels missing shows (+4), one with none missing a tick. The
    // left-to-right marks around the number keep its sign and brackets in place within Arabic
    // text.
    QCOMPARE(f.Texts(QStringLiteral("work-soon")),
        QStringList({ QStringLiteral("فارس الرعد"), QStringLiteral("الأكاديمية  المستوى 5  \u200E(+4)\u200E"),
            QStringLiteral("الإسطبل  المستوى 3  ✓") }));
    // The labels come in the order they were added: the unit's name, then the unmet and the met
    // requirement.
    const QList<QLabel *> needs = f.W(QStringLiteral("work-soon"))->findChildren<QLabel *>();
    QVERIFY(Classes::Has(needs[1], QStringLiteral("requirement"))
        && !Classes::Has(needs[1], QStringLiteral("met")));
    QVERIFY(Classes::Has(needs[2], QStringLiteral("met")));
    QVERIFY(Classes::Has(Element::ParentOf(needs[0]), QStringLiteral("soon")));
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("work-soon-toggle"))),
        QStringLiteral("عرض الأبحاث التي تتاح قريبًا"));
    QVERIFY(Element::Displayed(f.W(QStringLiteral("work-soon-toggle"))));
    // The section starts folded. Its texts could still be read above, because that helper looks at
    // the labels and not at whether the section itself is shown.
    QVERIFY(!Element::Displayed(f.W(QStringLiteral("work-soon"))));

    f.Answer(QStringLiteral("GET villages/1001/buildings/24/research"), QByteArrayLiteral(R"({"slot":24})"));
    f.Open(QStringLiteral("academy"), 24);
    QCOMPARE(f.Texts(QStringLiteral("work-list")), QStringList { QStringLiteral("لا أبحاث متاحة الآن.") });
    // With nothing to unfold, the toggle is hidden as well.
    QVERIFY(!Element::Displayed(f.W(QStringLiteral("work-soon-toggle"))));
    QCOMPARE(f.Texts(QStringLiteral("work-running")), QStringList());
}

void WorkPanelsTest::smithyValues_data()
{
    QTest::addColumn<int>("itemId");
    QTest::addColumn<QString>("note");
    // For this item the main value is the attack and the other two numbers are not shown.
    QTest::newRow("attack only") << 12 << QStringLiteral("المستوى 2  ·  الهجوم 1,045");
    // Here the main value, 1,045, is the defence against infantry; the attack is taken from its
    // own field, 40, and 30 is the defence against cavalry.
    QTest::newRow("all three") << 13
                               << QStringLiteral(
                                      "المستوى 2  ·  الهجوم 40  ·  الدفاع ضدّ المشاة 1,045  ·  ضدّ الفرسان 30");
}

void WorkPanelsTest::smithyValues()
{
    QFETCH(int, itemId);
    QFETCH(QString, note);
    Fix f;
    f.Answer(QStringLiteral("GET villages/1001/buildings/27/smithy"), Smithy(itemId));
    f.Open(QStringLiteral("smithy"), 27);
    const QStringList texts = f.Texts(QStringLiteral("smithy-1"));
    // The whole list is compared, so this also shows that an upgrade without a cost adds no
    // further text to its card.
    QCOMPARE(texts, QStringList({ QStringLiteral("جنديّ المشاة"), note }));
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("smithy-1-button"))), QStringLiteral("تطوير"));

    // A reply with a running upgrade but no options: the level in it is the one being worked
    // towards, and the list explains why it is empty.
    f.Answer(QStringLiteral("GET villages/1001/buildings/27/smithy"),
        QByteArrayLiteral(R"({"slot":27,"running":{"name":"حامل الرمح","level":3,"remainingSeconds":60}})"));
    f.Open(QStringLiteral("smithy"), 27);
    QCOMPARE(f.Texts(QStringLiteral("work-running")),
        QStringList({ QStringLiteral("حامل الرمح إلى المستوى 3"), QStringLiteral("0:01:00") }));
    QCOMPARE(f.Texts(QStringLiteral("work-list")),
        QStringList { QStringLiteral("لا وحدات بحثتها بعد لتطويرها.") });
}

void WorkPanelsTest::celebrationsAndBrewery()
{
    Fix f;
    f.Answer(QStringLiteral("GET villages/1001/buildings/29/celebrations"), TownHall);
    f.Open(QStringLiteral("celebrations"), 29);
    QCOMPARE(f.Texts(QStringLiteral("work-running")),
        QStringList({ QStringLiteral("جارٍ: احتفال صغير"), QStringLiteral("0:10:00") }));
    // The value and the required level share one note. The left-to-right mark keeps the plus in
    // front of the number.
    QVERIFY(f.Texts(QStringLiteral("celebrate-2"))
                .contains(QStringLiteral("نقاط الحضارة \u200E+2,000  ·  يتطلّب المستوى 10")));
    // No text for an empty list.
    f.Answer(
        QStringLiteral("GET villages/1001/buildings/29/celebrations"), QByteArrayLiteral(R"({"slot":29})"));
    f.Open(QStringLiteral("celebrations"), 29);
    // Counts the items of the layout, so even an empty label would be noticed. The other panels do
    // put a text here.
    QCOMPARE(f.W(QStringLiteral("work-list"))->layout()->count(), 0);

    f.Answer(QStringLiteral("GET villages/1001/buildings/35/brewery"), Brewery);
    f.Open(QStringLiteral("brewery"), 35);
    // Both cards carry the same name, so a lookup by name could not tell them apart; they are
    // fetched as a list instead.
    const QList<QWidget *> cards
        = f.W(QStringLiteral("work-list"))->findChildren<QWidget *>(QStringLiteral("brewery-festival"));
    QCOMPARE(cards.size(), 2);
    QCOMPARE(f.Texts(QStringLiteral("work-list")).first(),
        QStringLiteral("أثناء احتفال المعصرة تقوى هجمات حسابك كلّه، ويضعف إقناع الزعماء إلى النصف، وتضرب "
                       "المقاليع أهدافًا عشوائيّة."));
    QVERIFY(f.Texts(QStringLiteral("work-list")).contains(QStringLiteral("الهجوم \u200E+10%")));
    // The second card sends the same festival.
    cards[1]->findChild<QAbstractButton *>(QStringLiteral("brewery-festival-button"))->click();
    f.Settle();
    QCOMPARE(f.Count(QStringLiteral("POST"), QStringLiteral("villages/1001/buildings/35/brewery")), 1);
    QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("بدأ احتفال المعصرة.") });
}

void WorkPanelsTest::demolitionTwoTapsAndRunning()
{
    Fix f;
    const QString path = QStringLiteral("villages/1001/buildings/19/demolish");
    f.Answer(QStringLiteral("GET ") + path, Main(false));
    f.Open(QStringLiteral("demolish"), 19);
    QCOMPARE(f.Texts(QStringLiteral("work-list")).first(),
        QStringLiteral("هدم مستوى واحد من مبنى في مركز القرية."));
    QVERIFY(f.Texts(QStringLiteral("demolish-32")).contains(QStringLiteral("المستوى 3")));
    QVERIFY(f.Texts(QStringLiteral("demolish-32")).contains(QStringLiteral("المدّة 0:15:00")));
    // Kept across the next steps to show that the same button changes its caption back, without
    // the panel being redrawn.
    QAbstractButton *drop = f.B(QStringLiteral("demolish-button-32"));
    QVERIFY(Classes::Has(drop, QStringLiteral("danger-button")));
    f.Press(QStringLiteral("demolish-button-32"));
    QCOMPARE(Button::CaptionOf(drop), QStringLiteral("اضغط للتأكيد"));
    f.Settle(4000);
    QCOMPARE(Button::CaptionOf(drop), QStringLiteral("هدم مستوى"));
    // A single tap whose time has run out must leave nothing on the server.
    QCOMPARE(f.Count(QStringLiteral("POST"), path), 0);
    // Armed again and sent on the second tap; the order holds, so the button stays.
    f.Press(QStringLiteral("demolish-button-32"));
    auto held = f.http.HoldNext();
    f.Press(QStringLiteral("demolish-button-32"));
    QCOMPARE(f.LastBody(path), QJsonObject({ { "id", 32 } }));
    QVERIFY(!drop->isEnabled());
    // The caption stays while the order is on its way, and the disabled button takes no third tap.
    QCOMPARE(Button::CaptionOf(drop), QStringLiteral("اضغط للتأكيد"));
    f.Settle(4000);
    // The time of the arm runs on during the request and puts the caption back, even though the
    // reply has not come yet.
    QCOMPARE(Button::CaptionOf(drop), QStringLiteral("هدم مستوى"));
    // Set before the held reply is released, because the reload follows at once and must already
    // find the demolition running. From there on the buttons are looked up by name again, as the
    // reload draws new ones.
    f.Answer(QStringLiteral("GET ") + path, Main(true));
    held.Set(HttpReply { 204, QByteArray() });
    f.Settle();
    QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("بدأ هدم المخبأ.") });

    // While a demolition runs every drop button is off and its row carries the cancel link.
    QVERIFY(!f.B(QStringLiteral("demolish-button-32"))->isEnabled());
    QVERIFY(!f.B(QStringLiteral("demolish-button-20"))->isEnabled());
    // The link sits in a row of its own, and that row is a direct child of the running section.
    QCOMPARE(Element::ParentOf(f.W(QStringLiteral("demolish-cancel")))->parentWidget(),
        f.W(QStringLiteral("work-running")));
    QCOMPARE(f.Texts(QStringLiteral("work-running")),
        QStringList({ QStringLiteral("هدم السور (المستوى 2)"), QStringLiteral("0:05:00") }));
    QCOMPARE(Button::CaptionOf(f.B(QStringLiteral("demolish-cancel"))), QStringLiteral("إلغاء"));

    // With no targets the note about what demolition does remains, followed by the text that there
    // is nothing to pull down.
    f.Answer(QStringLiteral("GET ") + path, QByteArrayLiteral(R"({"slot":19})"));
    f.Open(QStringLiteral("demolish"), 19);
    QCOMPARE(f.Texts(QStringLiteral("work-list")),
        QStringList({ QStringLiteral("هدم مستوى واحد من مبنى في مركز القرية."),
            QStringLiteral("لا مبنى يمكن هدمه.") }));
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

namespace {

// Targets with consecutive slots from the given first one, so the name of a card tells which reply
// it came from.
MainBuildingResponse Targets(int first, int count)
{
    MainBuildingResponse main;
    main.Slot = 19;
    for (int i = 0; i < count; ++i)
        main.Targets.append(
            DemolishTargetState { first + i, 0, QStringLiteral("مبنى %1").arg(first + i), 1, 60 });
    return main;
}

int Cards(QWidget *list, const QString &prefix)
{
    int n = 0;
    // Direct children only, since the buttons inside the cards have names with the same beginning.
    // Cards already taken off the list may live a little longer and must not count.
    for (QWidget *w : list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        n += w->objectName().startsWith(prefix) && Element::Attached(w);
    return n;
}

} // namespace

void WorkPanelsTest::longListsBuildTheRestOnLaterTurns()
{
    Fix f;
    // Opens the sheet through the host only to make it the current panel; the lists themselves are
    // handed over by the lambda below.
    f.host.OpenWork(QStringLiteral("demolish"), 19, QStringLiteral("المبنى الرئيسي"));
    f.Settle();
    // Draws a reply without a request, so the test can look at the list before any later turn of
    // the event loop has run.
    const auto draw = [&f](const MainBuildingResponse &main) {
        f.host.Draw(QStringLiteral("demolish"), 19, ApiResult<MainBuildingResponse>::Success(main),
            [&f](const MainBuildingResponse &m) { WorkPanels(&f.host).DrawMainBuilding(m); });
    };
    QWidget *list = f.W(QStringLiteral("work-list"));
    draw(Targets(100, 40));
    // The note and the cards that fill the screen at once, in order; the rest after.
    const int first = Cards(list, QStringLiteral("demolish-"));
    QVERIFY2(first > 1 && first < 40, qPrintable(QString::number(first)));
    // They reach below the bottom of the sheet's view.
    f.host.RootBox()->show();
    // Delivers the layout requests alone, so the cards get their real places while the rest of the
    // list is not yet built.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *scroll = qobject_cast<QScrollArea *>(f.W(QStringLiteral("work-scroll")));
    QWidget *last = f.W(QStringLiteral("demolish-%1").arg(100 + first - 1));
    QVERIFY(scroll && last);
    // The lower edge of the last card, measured in the view, must reach its bottom; otherwise the
    // player would see a gap until the next cards arrive.
    QVERIFY(last->mapTo(scroll->viewport(), QPoint(0, last->height())).y() >= scroll->viewport()->height());
    for (int i = 0; i < first; ++i)
        QCOMPARE(Element::IndexOf(f.W(QStringLiteral("demolish-%1").arg(100 + i))), 1 + i);
    QVERIFY(!f.W(QStringLiteral("demolish-%1").arg(100 + first)));
    f.Settle();
    // The later turns bring the list to all 40 without building any card twice.
    QCOMPARE(Cards(list, QStringLiteral("demolish-")), 40);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(Element::IndexOf(f.W(QStringLiteral("demolish-%1").arg(100 + i))), 1 + i);

    // Redrawn while its cards are still coming: only the new reply's cards end up in the list.
    draw(Targets(200, 20));
    // Follows at once, while the 20 cards of the reply before it are not all built. Its 9 cards
    // must be the only ones left.
    draw(Targets(300, 9));
    f.Settle();
    QCOMPARE(Cards(list, QStringLiteral("demolish-")), 9);
    QVERIFY(!f.W(QStringLiteral("demolish-200")) && !f.W(QStringLiteral("demolish-119")));
    // Closed and the sheet drawn by another panel: the old feed adds nothing there.
    draw(Targets(400, 20));
    // The list widget is the same for all panels, so cards still to come from the demolition would
    // land among those of the smithy.
    f.host.OpenWork(QStringLiteral("smithy"), 27, QStringLiteral("الحدّاد"));
    f.Settle();
    QCOMPARE(Cards(list, QStringLiteral("demolish-")), 0);
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void WorkPanelsTest::npcSetsTheSliderOfACardNotYetBuilt()
{
    Fix f;
    QJsonObject barracks = QJsonDocument::fromJson(Barracks()).object();
    QJsonArray options;
    // Twelve cards, enough that the last one is not in the first batch when the list is drawn.
    for (int i = 1; i <= 12; ++i)
        options.append(QJsonObject { { "troopId", i }, { "name", QStringLiteral("وحدة %1").arg(i) },
            { "unitCost", QJsonArray { QJsonObject { { "id", 1 }, { "amount", 10 } } } }, { "max", 3 },
            { "npcMax", 9 } });
    barracks["options"] = options;
    f.Answer(QStringLiteral("GET ") + TroopsPath, QJsonDocument(barracks).toJson());
    // 90 is the 9 that the exchange would allow times a cost of 10.
    f.Answer(QStringLiteral("POST ") + PreviewPath, Plan(QStringLiteral("90,0,0,0")));
    f.Answer(QStringLiteral("POST ") + TradePath, Plan(QStringLiteral("90,0,0,0")));
    f.Open(QStringLiteral("troops"), 22);
    f.Press(QStringLiteral("train-npc-12"));
    // The reload after the trade draws the last card on a later turn; its slider is still set.
    options[11] = QJsonObject { { "troopId", 12 }, { "name", "وحدة 12" }, { "max", 9 }, { "npcMax", 9 } };
    // The object holds its own copy of the array, so the changed options have to be put back into
    // it.
    barracks["options"] = options;
    f.Answer(QStringLiteral("GET ") + TroopsPath, QJsonDocument(barracks).toJson());
    f.Press(QStringLiteral("train-npc-12"));
    QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("بُدّلت الموارد: تستطيع تدريب 9 وحدة 12.") });
    // The number must wait for its card: setting it right after the first batch would find no
    // slider. The card before it keeps its start of 1.
    QCOMPARE(f.Slider(12)->value(), 9);
    QCOMPARE(f.Slider(11)->value(), 1);
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void WorkPanelsTest::sampleWorldPanelsAnswerAndChange()
{
    World w;
    // The server names the panel for each building slot; the keys must be the ones the loaders are
    // registered under.
    for (const auto &[slot, panel] : { std::pair { 22, "troops" }, { 24, "academy" }, { 27, "smithy" },
             { 29, "celebrations" }, { 19, "demolish" } }) {
        const auto card = RunReal(w.api.FieldAsync(1001, slot, {}));
        QVERIFY(card.Ok());
        QCOMPARE(card.Value()->Panel, QString::fromLatin1(panel));
    }

    // Training: a batch more on the next read.
    w.host.OpenWork(QStringLiteral("troops"), 22, QStringLiteral("الثكنة"));
    // Waits for the card and for idle runs, since the first cards may appear while the rest of the
    // panel is still being drawn.
    QVERIFY(w.Until([&] { return w.W(QStringLiteral("train-1")) && w.host.runs.Idle(); }));
    QVERIFY(!w.W(QStringLiteral("train-button-3"))->isEnabled()); // Max 0
    QVERIFY(w.W(QStringLiteral("train-npc-1")));
    // Counted before the order, so the new batch shows as exactly one more row.
    const int rows = w.W(QStringLiteral("work-running"))->layout()->count();
    QVERIFY(w.Order(QStringLiteral("train-button-1")));
    QCOMPARE(w.host.Toasts.last(), QStringLiteral("بدأ تدريب جنديّ المشاة."));
    QVERIFY(w.Until([&] { return w.W(QStringLiteral("work-running"))->layout()->count() == rows + 1; }));
    // An exchange for more than the village holds is refused inside the plan; one within it trades.
    QVERIFY(w.Order(QStringLiteral("train-npc-2"), 2));
    QCOMPARE(w.host.Toasts.last(), QStringLiteral("المطلوب أكثر ممّا في القرية."));
    QCOMPARE(w.Received(QStringLiteral("villages/1001/buildings/23/market/npc")), 0);
    QVERIFY(w.Order(QStringLiteral("train-npc-1"), 2));
    QCOMPARE(w.host.Toasts.last(), QStringLiteral("بُدّلت الموارد: تستطيع تدريب 17 جنديّ المشاة."));
    // One trade in all, which also confirms that the refused exchange before it sent none.
    QCOMPARE(w.Received(QStringLiteral("villages/1001/buildings/23/market/npc")), 1);

    // Research while one runs: "busy".
    w.host.OpenWork(QStringLiteral("academy"), 24, QStringLiteral("الأكاديمية"));
    QVERIFY(w.Until([&] { return w.W(QStringLiteral("research-3")) && w.host.runs.Idle(); }));
    QVERIFY(w.W(QStringLiteral("work-soon"))->layout()->count() > 0);
    // The button is on while another research runs, so this reaches the server, and its refusal
    // comes back as the client's own text.
    QVERIFY(w.Order(QStringLiteral("research-3-button")));
    QCOMPARE(w.host.Toasts.last(), Busy);

    // Demolition: cancel the running one, then pull down a level of the warehouse.
    w.host.OpenWork(QStringLiteral("demolish"), 19, QStringLiteral("المبنى الرئيسي"));
    QVERIFY(w.Until([&] { return w.W(QStringLiteral("demolish-cancel")) && w.host.runs.Idle(); }));
    QVERIFY(!w.W(QStringLiteral("demolish-button-20"))->isEnabled());
    QVERIFY(w.Order(QStringLiteral("demolish-cancel")));
    QCOMPARE(w.host.Toasts.last(), QStringLiteral("أُلغي الهدم."));
    // The link has to be gone first: while the old panel stands its drop buttons are off, and the
    // next order would fail at the tap.
    QVERIFY(w.Until([&] { return !w.W(QStringLiteral("demolish-cancel")); }));
    QVERIFY(w.Order(QStringLiteral("demolish-button-20"), 2));
    QCOMPARE(w.host.Toasts.last(), QStringLiteral("بدأ هدم المخزن."));
    // The list holds the reads of the panel as well, since both methods use this path.
    const auto sent = w.server.To(QStringLiteral("/api/v1/villages/1001/buildings/19/demolish"));
    // Searched from the end, so it is the latest order whose body is compared.
    const auto post
        = std::find_if(sent.rbegin(), sent.rend(), [](const auto &r) { return r.Method == "POST"; });
    QVERIFY(post != sent.rend());
    QCOMPARE(QJsonDocument::fromJson(post->Body).object(), QJsonObject({ { "id", 20 } }));
    // The world has started the demolition, so the reloaded panel offers to cancel it again.
    QVERIFY(w.Until([&] { return w.W(QStringLiteral("demolish-cancel")) != nullptr; }));
    QCOMPARE(w.host.runs.Escaped(), QStringList());
}

void WorkPanelsTest::barracksScreenshot()
{
    Fix f;
    f.Answer(QStringLiteral("GET ") + TroopsPath, Barracks());
    // Shown before the panels are opened, so they are laid out in a visible sheet.
    f.host.RootBox()->show();
    f.host.OpenWork(QStringLiteral("troops"), 22, QStringLiteral("الثكنة"));
    f.Settle();
    // The third card is the last of the reply, so its presence means the list is complete before
    // the picture is taken.
    QVERIFY(f.W(QStringLiteral("train-3")));
    QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("work-panels-barracks")));
    f.Answer(QStringLiteral("GET villages/1001/buildings/24/research"), Academy);
    f.host.OpenWork(QStringLiteral("academy"), 24, QStringLiteral("الأكاديمية"));
    f.Settle();
    // The section is folded by default and would be missing from the picture.
    Element::SetDisplayed(f.W(QStringLiteral("work-soon")), true);
    QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("work-panels-academy")));
    f.Answer(QStringLiteral("GET villages/1001/buildings/19/demolish"), Main(true));
    f.host.OpenWork(QStringLiteral("demolish"), 19, QStringLiteral("المبنى الرئيسي"));
    f.Settle();
    QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("work-panels-demolish")));
    // The other building panels, each once.
    struct Shot {
        const char *panel;
        qint64 slot;
        // Relative to the buildings path of the village; it is joined with it in the loop.
        const char *path;
        QByteArray reply;
        QString title;
    };
    const QList<Shot> shots {
        { "hospital", 22, "22/hospital", Hospital, QStringLiteral("المشفى") },
        { "smithy", 27, "27/smithy", Smithy(13), QStringLiteral("الحدّاد") },
        { "celebrations", 29, "29/celebrations", TownHall, QStringLiteral("البلدية") },
        { "brewery", 35, "35/brewery", Brewery, QStringLiteral("المعصرة") },
    };
    for (const Shot &shot : shots) {
        f.Answer(QStringLiteral("GET villages/1001/buildings/") + QLatin1String(shot.path), shot.reply);
        f.host.OpenWork(QString::fromLatin1(shot.panel), shot.slot, shot.title);
        f.Settle();
        // Makes sure the sheet has moved on to this panel, or the picture could show the one
        // before under a new name.
        QCOMPARE(f.Text(QStringLiteral("work-title")), shot.title);
        QVERIFY(Screenshot::SavePhoneSizes(
            f.host.RootBox(), QStringLiteral("work-panels-") + QLatin1String(shot.panel)));
    }
}

QTEST_MAIN(WorkPanelsTest)
#include "tst_work_panels.moc"
