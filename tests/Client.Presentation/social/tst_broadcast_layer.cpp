// The broadcast bar, the broadcasts panel, the popup notices and the bell.
#include "ChatRig.h"

#include "SampleWorld.h"
#include "Screenshot.h"
#include "social/BroadcastLayer.h"
#include "social/ChatScreen.h"
#include "ui/Scale.h"
#include "social/ChatText.h"
#include "ui/Classes.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QTest>

#include <cmath>

namespace {

QJsonObject Cast(qint64 id, const QString &kind, const QString &title, const QString &body = QString(),
    qint64 startsAt = 1767225600)
{
    return { { "id", id }, { "kind", kind }, { "title", title }, { "body", body }, { "startsAt", startsAt },
        { "endsAt", startsAt + 86400 } };
}

QByteArray Casts(const QJsonArray &active, const QJsonArray &recent = {}, bool canPost = false)
{
    return QJsonDocument(QJsonObject { { "active", active }, { "recent", recent }, { "canPost", canPost } })
        .toJson(QJsonDocument::Compact);
}

QJsonObject Notice(const QString &type, const QString &title, qint64 at = 3000,
    const QString &target = "reports", const QString &body = QString())
{
    return { { "type", type }, { "title", title }, { "body", body }, { "target", target }, { "at", at } };
}

QByteArray Notices(const QJsonArray &items)
{
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

struct Layer {
    ChatHost host;
    std::unique_ptr<BroadcastLayer> layer = std::make_unique<BroadcastLayer>(&host.fake);

    Layer()
    {
        host.HudSide();
        host.fake.OnLoad("broadcasts", [this](QString p, qint64 s) { return layer->LoadAsync(p, s); });
        Serve("broadcasts", Casts({}));
        Serve("notify", "[]");
        host.ServeScripted("{}");
    }
    void Serve(const QString &path, const QByteArray &body, int status = 200)
    {
        host.Serve(path, body, status);
    }
    QStringList Sent(const QString &method = "GET") const
    {
        QStringList out;
        for (const RecordedRequest &r : host.http.Requests)
            if (r.Method == method)
                out << r.Path.mid(int(qstrlen("api/v1/")));
        return out;
    }
    void Make()
    {
        layer->Make();
        host.Pass();
    }
    void Poll()
    {
        host.fake.Run([this] { return layer->PollNoticesAsync(); });
        host.Pass();
    }
    QWidget *Bar() const { return host.El("broadcast-bar"); }
    QString BarText() const { return host.Text("broadcast-text"); }
    QLabel *Bell() const
    {
        QWidget *bell = host.El("nav-notices");
        return bell ? qobject_cast<QLabel *>(Element::QClass(bell, "nav-count")) : nullptr;
    }
    QStringList Cards() const
    {
        QStringList out;
        for (QWidget *w : chattext::LaidOut(host.El("notices")))
            out << w->objectName() + ":" + qobject_cast<QLabel *>(Element::Q(w, "notice-title"))->text();
        return out;
    }
    void OpenPanel()
    {
        host.fake.OpenWork("broadcasts", 0, "الإعلانات");
        host.Pass();
    }
};

} // namespace

class BroadcastLayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SocialTestSetup(); }

    // ---- the bar ----

    void theBarRotates()
    {
        Layer l;
        l.Serve("broadcasts",
            Casts({ Cast(1, "war", "حرب بين ذئاب ونسور", "بدأت اليوم"), Cast(2, "peace", "سلام"),
                Cast(3, "round", "الجولة الثانية") }));
        l.Make();
        QVERIFY(Element::Displayed(l.Bar()));
        QCOMPARE(Element::ParentOf(l.Bar()), l.host.El("village-top"));
        QCOMPARE(l.host.Text("broadcast-kind"), QStringLiteral("حرب"));
        const QStringList texts { QStringLiteral("حرب بين ذئاب ونسور  —  بدأت اليوم   (1/3)"),
            QStringLiteral("سلام   (2/3)"), QStringLiteral("الجولة الثانية   (3/3)"),
            QStringLiteral("حرب بين ذئاب ونسور  —  بدأت اليوم   (1/3)") };
        QCOMPARE(l.BarText(), texts[0]);
        for (int i = 1; i < texts.size(); ++i) {
            l.host.Pass(BroadcastLayer::RotateMs - 10);
            QCOMPARE(l.BarText(), texts[i - 1]);
            l.host.Pass(10);
            QCOMPARE(l.BarText(), texts[i]);
        }
        QCOMPARE(l.host.Text("broadcast-kind"), QStringLiteral("حرب"));
        // A read starts the rotation again at the first broadcast.
        l.host.Pass(BroadcastLayer::RotateMs);
        QCOMPARE(l.BarText(), texts[1]);
        l.host.fake.Run([&l] { return l.layer->RefreshAsync(); });
        l.host.Pass();
        QCOMPARE(l.BarText(), texts[0]);
    }

    void oneBroadcastHasNoSuffixAndStays()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(4, "admin", "صيانة") }));
        l.Make();
        QCOMPARE(l.BarText(), QStringLiteral("صيانة"));
        l.host.Pass(BroadcastLayer::RotateMs * 2);
        QCOMPARE(l.BarText(), QStringLiteral("صيانة"));
        QCOMPARE(l.host.Text("broadcast-kind"), QStringLiteral("الإدارة"));
    }

    void looks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("admin") << "admin"
                               << "الإدارة" << UiKit::Rgba(0.18, 0.35, 0.54, 1);
        QTest::newRow("war") << "war"
                             << "حرب" << UiKit::Rgba(0.6, 0.18, 0.14, 1);
        QTest::newRow("peace") << "peace"
                               << "سلام" << UiKit::Rgba(0.18, 0.45, 0.3, 1);
        QTest::newRow("round") << "round"
                               << "الجولة" << UiKit::Rgba(0.48, 0.35, 0.07, 1);
        QTest::newRow("medals") << "medals"
                                << "الأوسمة" << UiKit::Rgba(0.55, 0.42, 0.1, 1);
        QTest::newRow("event") << "event"
                               << "فعاليّة" << UiKit::Rgba(0.42, 0.22, 0.5, 1);
        QTest::newRow("other") << "dragons"
                               << "إعلان" << UiKit::Rgba(0.3, 0.3, 0.3, 1);
    }
    void looks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(4, kind, "x") }));
        l.Make();
        QCOMPARE(l.host.Text("broadcast-kind"), label);
        QCOMPARE(BroadcastLayer::LookOf(kind).Colour, colour);
        // The bar's fill is the kind's colour at 0.92.
        QColor fill = colour;
        fill.setAlphaF(0.92f);
        QCOMPARE(
            l.Bar()->palette().color(QPalette::Window).name(QColor::HexArgb), fill.name(QColor::HexArgb));
    }

    void aTapOnTheBarOpensThePanel()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(4, "admin", "صيانة") }));
        l.Make();
        l.host.root.resize(1080, 1920);
        l.host.root.show();
        l.host.Pass();
        QTest::mouseClick(l.host.El("broadcast-text"), Qt::LeftButton, {}, QPoint(4, 4));
        l.host.Pass();
        QCOMPARE(l.host.fake.WorkPanel(), QStringLiteral("broadcasts"));
        QCOMPARE(l.host.Text("work-title"), QStringLiteral("الإعلانات"));
        l.host.fake.CloseWork();
        l.host.El<QAbstractButton>("broadcast-close")->click();
        l.host.Pass();
        QCOMPARE(l.host.fake.WorkPanel(), QString());
        QVERIFY(!Element::Displayed(l.Bar()));
        l.host.root.hide();
    }

    void dismissing()
    {
        Layer l;
        l.host.prefs.Values.insert(BroadcastLayer::DismissedKey, "12,x,,7");
        QCOMPARE(BroadcastLayer::Dismissed(), QSet<qint64>({ 12, 7 }));
        l.Serve("broadcasts",
            Casts({ Cast(7, "admin", "قديم"), Cast(30, "war", "حرب"), Cast(31, "event", "عيد") }));
        l.Make();
        QCOMPARE(l.layer->Listed().size(), 2);
        QCOMPARE(l.BarText(), QStringLiteral("حرب   (1/2)"));
        const int saves = l.host.prefs.Saves;
        l.host.El<QAbstractButton>("broadcast-close")->click();
        QCOMPARE(
            l.host.prefs.Values.value(BroadcastLayer::DismissedKey).toString(), QStringLiteral("30,12,7"));
        QCOMPARE(l.host.prefs.Saves, saves + 1);
        QCOMPARE(l.BarText(), QStringLiteral("عيد"));
        // The last one goes too: the bar hides, and no read brings them back.
        l.host.El<QAbstractButton>("broadcast-close")->click();
        QVERIFY(!Element::Displayed(l.Bar()));
        l.host.fake.Run([&l] { return l.layer->RefreshAsync(); });
        l.host.Pass();
        QVERIFY(!Element::Displayed(l.Bar()));
        QCOMPARE(
            l.host.prefs.Values.value(BroadcastLayer::DismissedKey).toString(), QStringLiteral("31,30,12,7"));
    }

    void aDismissedBroadcastStaysHiddenUnderANewLayer()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(5, "admin", "صيانة") }));
        l.Make();
        l.host.El<QAbstractButton>("broadcast-close")->click();
        l.layer.reset();
        for (const char *name : { "broadcast-bar", "notices", "nav-notices" })
            Element::Remove(l.host.El(name));
        l.layer = std::make_unique<BroadcastLayer>(&l.host.fake);
        l.Make();
        QVERIFY(l.Bar());
        QVERIFY(!Element::Displayed(l.Bar()));
        QVERIFY(l.layer->Listed().isEmpty());
    }

    void theStoredListKeepsTheHundredHighest()
    {
        Layer l;
        QStringList ids;
        for (int id = 200; id > 100; --id)
            ids << QString::number(id);
        l.host.prefs.Values.insert(BroadcastLayer::DismissedKey, ids.join(','));
        l.Serve("broadcasts", Casts({ Cast(5, "admin", "قديم"), Cast(250, "war", "جديد") }));
        l.Make();
        l.host.El<QAbstractButton>("broadcast-close")->click();
        QCOMPARE(l.host.prefs.Values.value(BroadcastLayer::DismissedKey).toString(), ids.join(','));
        l.host.El<QAbstractButton>("broadcast-close")->click();
        QStringList now = ids;
        now.prepend("250");
        now.removeLast();
        QCOMPARE(l.host.prefs.Values.value(BroadcastLayer::DismissedKey).toString(), now.join(','));
        // The one that fell off comes back with the next read.
        l.host.fake.Run([&l] { return l.layer->RefreshAsync(); });
        l.host.Pass();
        QCOMPARE(l.BarText(), QStringLiteral("قديم"));
    }

    void aFailedReadKeepsTheBar()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(5, "admin", "صيانة") }));
        l.Make();
        l.Serve("broadcasts", "oops", 500);
        l.host.Pass(BroadcastLayer::RefreshMs);
        QCOMPARE(l.BarText(), QStringLiteral("صيانة"));
        QVERIFY(Element::Displayed(l.Bar()));
        QVERIFY(l.host.fake.Toasts.isEmpty());
    }

    void timersRunOnTheView()
    {
        Layer l;
        l.Make();
        // At once: a read and a notices poll of their own, and each timer's first run.
        QCOMPARE(l.Sent().count("broadcasts"), 2);
        QCOMPARE(l.Sent().count("notify"), 2);
        l.host.Pass(BroadcastLayer::NoticePollSeconds * 1000);
        QCOMPARE(l.Sent().count("notify"), 3);
        l.host.Pass(BroadcastLayer::RefreshMs - BroadcastLayer::NoticePollSeconds * 1000);
        QCOMPARE(l.Sent().count("broadcasts"), 3);
        QCOMPARE(l.Sent().count("notify"), 5);
        // They end with the view.
        l.host.fake.LeaveView();
        const qsizetype sent = l.host.http.Requests.size();
        l.host.Pass(BroadcastLayer::RefreshMs * 2);
        QCOMPARE(l.host.http.Requests.size(), sent);
    }

    void aRefreshAnsweredAfterTheViewLeftIsDropped()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(5, "admin", "صيانة") }));
        l.Make();
        auto held = l.host.http.HoldNext();
        l.host.fake.Run([&l] { return l.layer->RefreshAsync(); });
        l.host.fake.LeaveView();
        held.Set(HttpReply { 200, Casts({ Cast(6, "war", "حرب"), Cast(7, "war", "حرب") }) });
        l.host.Pass();
        QCOMPARE(l.layer->Listed().size(), 1);
        QCOMPARE(l.host.fake.runs.Escaped(), QStringList());
    }

    // ---- the panel ----

    void thePanelForAPlayer()
    {
        Layer l;
        l.Serve("broadcasts",
            Casts({ Cast(2, "war", "حرب") },
                { Cast(2, "war", "حرب", "بين ذئاب ونسور", 1767225600 + 3600 * 5 + 60 * 7),
                    Cast(1, "admin", "<b>صيانة</b>", QString(), 1767225600 - 86400) }));
        l.OpenPanel();
        QCOMPARE(l.Sent(), QStringList({ "broadcasts" }));
        QVERIFY(!l.host.El("broadcast-compose"));
        QVERIFY(!l.host.El("queue-stats"));
        QVERIFY(!l.host.El("broadcast-stop-2"));
        QWidget *war = l.host.El("broadcast-2");
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(war, "option-name"))->text(),
            QStringLiteral("حرب  ·  حرب"));
        QCOMPARE(l.host.Text("broadcast-when-2"), QStringLiteral("2026/01/01 05:07  ·  ظاهر الآن"));
        QCOMPARE(l.host.El("broadcast-when-2")->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(war, "option-desc"))->text(),
            QStringLiteral("بين ذئاب ونسور"));
        QWidget *admin = l.host.El("broadcast-1");
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(admin, "option-name"))->text(),
            QStringLiteral("الإدارة  ·  <b>صيانة</b>"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(admin, "option-name"))->textFormat(), Qt::PlainText);
        QCOMPARE(l.host.Text("broadcast-when-1"), QStringLiteral("2025/12/31 00:00"));
        QCOMPARE(chattext::LaidOut(l.host.El("work-list")).size(), 2);
    }

    void anEmptyHistory()
    {
        Layer l;
        l.OpenPanel();
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(l.host.El("work-list"), "empty"))->text(),
            QStringLiteral("لا إعلانات بعد."));
    }

    void thePanelForAPoster_data()
    {
        QTest::addColumn<int>("queueStatus");
        QTest::newRow("queue read") << 200;
        QTest::newRow("queue refused") << 403;
    }
    void thePanelForAPoster()
    {
        QFETCH(int, queueStatus);
        Layer l;
        l.Serve("broadcasts",
            Casts({ Cast(2, "war", "حرب") }, { Cast(2, "war", "حرب"), Cast(1, "admin", "قديم") }, true));
        l.Serve("admin/queue", R"({"runs":1250,"averageMilliseconds":40,"pulseSeconds":5})", queueStatus);
        l.OpenPanel();
        QCOMPARE(l.Sent(), QStringList({ "broadcasts", "admin/queue" }));
        QStringList names;
        for (QWidget *w : chattext::LaidOut(l.host.El("work-list")))
            names << w->objectName();
        QCOMPARE(names,
            queueStatus == 200
                ? QStringList({ "broadcast-compose", "queue-stats", "broadcast-2", "broadcast-1" })
                : QStringList({ "broadcast-compose", "broadcast-2", "broadcast-1" }));
        QVERIFY(l.host.El("broadcast-stop-2"));
        QCOMPARE(l.host.Text("broadcast-stop-2"), QStringLiteral("إيقاف"));
        QVERIFY(Classes::Has(l.host.El("broadcast-stop-2"), "line-action"));
        QVERIFY(!l.host.El("broadcast-stop-1"));
    }

    void aFailedReadShowsInThePanel()
    {
        Layer l;
        l.Serve("broadcasts", "oops", 500);
        l.OpenPanel();
        QVERIFY(Element::Displayed(l.host.El("work-loading")));
        QVERIFY(l.host.Text("work-loading") != QStringLiteral("لحظة…"));
        QCOMPARE(l.Sent(), QStringList({ "broadcasts" }));
    }

    void stopping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("stopped") << 204 << "أُوقف الإعلان.";
        QTest::newRow("server error") << 500 << "حدث خطأ في الخادم. حاول بعد قليل.";
        QTest::newRow("refused") << 409 << "تعذّر الأمر الآن.";
        QTest::newRow("refused with words") << 403 << "لا يحقّ لك.";
    }
    void stopping()
    {
        QFETCH(int, status);
        QFETCH(QString, toast);
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(2, "war", "حرب") }, { Cast(2, "war", "حرب") }, true));
        l.Serve("admin/queue", "{}");
        l.Serve("DELETE broadcasts/2",
            status == 403       ? chatjson::Refusal("forbidden", "لا يحقّ لك.")
                : status == 409 ? chatjson::Refusal("taken")
                                : QByteArray(),
            status);
        l.OpenPanel();
        auto held = l.host.http.HoldNext();
        l.host.El<QAbstractButton>("broadcast-stop-2")->click();
        l.host.Pass();
        QVERIFY(!l.host.El<QAbstractButton>("broadcast-stop-2")->isEnabled());
        held.Set(l.host.replies.value("DELETE broadcasts/2"));
        l.host.Pass();
        QCOMPARE(l.host.fake.Toasts, QStringList({ toast }));
        // Refreshed and opened again whatever the outcome.
        QCOMPARE(l.Sent().mid(2), QStringList({ "broadcasts", "broadcasts", "admin/queue" }));
        QCOMPARE(l.host.fake.Loads, QStringList({ "broadcasts 0", "broadcasts 0" }));
        QVERIFY(l.host.El<QAbstractButton>("broadcast-stop-2")->isEnabled());
    }

    void theComposeCard()
    {
        Layer l;
        l.Serve("broadcasts", Casts({}, {}, true));
        l.Serve("admin/queue", "{}");
        l.OpenPanel();
        QWidget *card = l.host.El("broadcast-compose");
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(card, "option-name"))->text(),
            QStringLiteral("إعلان جديد للجميع"));
        auto *admin = l.host.El<QAbstractButton>("broadcast-kind-admin");
        auto *event = l.host.El<QAbstractButton>("broadcast-kind-event");
        QCOMPARE(Button::CaptionOf(admin), QStringLiteral("الإدارة"));
        QCOMPARE(Button::CaptionOf(event), QStringLiteral("فعاليّة"));
        QVERIFY(Classes::Has(Element::ParentOf(admin), "war-tabs"));
        QVERIFY(Classes::Has(admin, "war-tab") && Classes::Has(admin, "selected"));
        QVERIFY(!Classes::Has(event, "selected"));
        event->click();
        QVERIFY(!Classes::Has(admin, "selected"));
        QVERIFY(Classes::Has(event, "selected"));
        auto *title = l.host.El<TextField>("broadcast-title");
        auto *body = l.host.El<TextField>("broadcast-body");
        auto *hours = l.host.El<TextField>("broadcast-hours");
        QCOMPARE(title->LabelText(), QStringLiteral("العنوان"));
        QCOMPARE(title->MaxLength(), 120);
        QCOMPARE(body->LabelText(), QStringLiteral("التفاصيل"));
        QVERIFY(body->Multiline());
        body->SetValue(QString(600, QChar(u'ب')));
        QCOMPARE(body->Value().size(), 500);
        QCOMPARE(hours->LabelText(), QStringLiteral("المدّة بالساعات"));
        QCOMPARE(hours->Value(), QStringLiteral("24"));
        QCOMPARE(hours->MaxLength(), 4);
        QCOMPARE(l.host.Text("broadcast-send"), QStringLiteral("نشر الإعلان"));
        QVERIFY(Classes::Has(l.host.El("broadcast-send"), "primary"));
    }

    void hours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("hours");
        QTest::newRow("one and a half") << "1.5" << 1.5;
        QTest::newRow("empty") << "" << 24.0;
        QTest::newRow("letters") << "abc" << 24.0;
        QTest::newRow("blanks and exponent") << " 2e1 " << 20.0;
        QTest::newRow("signed") << "-3" << -3.0;
        QTest::newRow("nan") << "nan" << 24.0;
        QTest::newRow("inf") << "inf" << 24.0;
        QTest::newRow("comma") << "1,5" << 24.0;
    }
    void hours()
    {
        QFETCH(QString, text);
        QFETCH(double, hours);
        QCOMPARE(BroadcastLayer::Hours(text), hours);
    }

    void publishing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("published") << 200 << "نُشر الإعلان للجميع.";
        QTest::newRow("server error") << 500 << "حدث خطأ في الخادم. حاول بعد قليل.";
        QTest::newRow("refused") << 409 << "تعذّر الأمر الآن.";
    }
    void publishing()
    {
        QFETCH(int, status);
        QFETCH(QString, toast);
        Layer l;
        l.Serve("broadcasts", Casts({}, {}, true));
        l.Serve("admin/queue", "{}");
        l.Serve("POST broadcasts", status == 409 ? chatjson::Refusal("taken") : QByteArray("{}"), status);
        l.OpenPanel();
        l.host.El<QAbstractButton>("broadcast-kind-event")->click();
        l.host.El<TextField>("broadcast-title")->SetValue("  عيد <b>الحصاد</b> ");
        l.host.El<TextField>("broadcast-body")->SetValue("سطر\nسطر ثانٍ");
        l.host.El<TextField>("broadcast-hours")->SetValue(" 1.5");
        auto held = l.host.http.HoldNext();
        QPointer<QAbstractButton> send = l.host.El<QAbstractButton>("broadcast-send");
        send->click();
        l.host.Pass();
        QVERIFY(!send->isEnabled());
        held.Set(l.host.replies.value("POST broadcasts"));
        l.host.Pass();
        const RecordedRequest *post = nullptr;
        for (const RecordedRequest &r : l.host.http.Requests)
            if (r.Method == "POST")
                post = &r;
        QVERIFY(post);
        const QJsonObject body = post->Json().object();
        QCOMPARE(body.value("kind").toString(), QStringLiteral("event"));
        QCOMPARE(body.value("title").toString(), QStringLiteral("  عيد <b>الحصاد</b> "));
        QCOMPARE(body.value("body").toString(), QStringLiteral("سطر\nسطر ثانٍ"));
        QCOMPARE(body.value("hours").toDouble(), 1.5);
        QCOMPARE(l.host.fake.Toasts, QStringList({ toast }));
        if (status == 200) {
            QCOMPARE(l.host.fake.Loads, QStringList({ "broadcasts 0", "broadcasts 0" }));
            QVERIFY(l.host.El<TextField>("broadcast-title")->Value().isEmpty());
        } else {
            QCOMPARE(l.host.fake.Loads, QStringList({ "broadcasts 0" }));
            QVERIFY(send && send->isEnabled());
        }
    }

    void anUnreadableHoursFieldSends24()
    {
        Layer l;
        l.Serve("broadcasts", Casts({}, {}, true));
        l.Serve("admin/queue", "{}");
        l.OpenPanel();
        l.host.El<TextField>("broadcast-hours")->SetValue("nan");
        l.host.El<QAbstractButton>("broadcast-send")->click();
        l.host.Pass();
        QByteArray sent;
        for (const RecordedRequest &r : l.host.http.Requests)
            if (r.Method == "POST")
                sent = r.Body.value_or(QByteArray());
        QVERIFY2(sent.contains("\"hours\":24"), sent.constData());
        QCOMPARE(l.host.fake.Toasts.last(), QStringLiteral("نُشر الإعلان للجميع."));
    }

    void queueCard()
    {
        QueueStatsResponse q;
        q.Runs = 1250;
        q.AverageMilliseconds = 40;
        q.LongestMilliseconds = 12500;
        q.TasksRun = 98765;
        q.MostLateSeconds = 3;
        q.Waiting = 7;
        q.Failures = 0;
        q.PulseSeconds = 5;
        for (int i = 0; i < 10; ++i)
            q.Recent.append(QueueRunState { 1767225600 + 3600 + i, 1500 + i, 12, 2, false, i == 1 });
        std::unique_ptr<QWidget> card(BroadcastLayer::QueueCard(q));
        QCOMPARE(card->objectName(), QStringLiteral("queue-stats"));
        QStringList rows;
        for (QWidget *line : Element::QAllClass(card.get(), "line")) {
            const QStringList tone = Classes::List(line).mid(1);
            rows << qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text() + " = "
                    + qobject_cast<QLabel *>(Element::QClass(line, "line-value"))->text()
                    + (tone.isEmpty() ? QString() : " [" + tone.join(' ') + "]");
        }
        QCOMPARE(rows.mid(0, 9),
            QStringList({ "الدورات المسجّلة = 1,250", "متوسّط الدورة = 40 ms", "أطول دورة = 12,500 ms [danger]",
                "المهامّ المنفَّذة = 98,765", "أكبر تأخّر لمهمّة = 3 ث [ally]", "المهامّ المنتظِرة الآن = 7",
                "الإخفاقات = 0", "01:00:00 = 12 مهمّة · 1,500 ms · تأخّر 2 ث",
                "01:00:01 = 12 مهمّة · 1,501 ms · تأخّر 2 ث [danger]" }));
        QCOMPARE(rows.size(), 7 + 8);
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(card.get(), "option-desc"))->text(),
            QStringLiteral("يُفحص الطابور كلّ ثانية، والنبضات كلّ 5 ثوانٍ."));
    }

    void queueTones_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("tone");
        QTest::newRow("longest 5000") << "أطول دورة" << qint64(5000) << "";
        QTest::newRow("longest 5001") << "أطول دورة" << qint64(5001) << "danger";
        QTest::newRow("late 5") << "أكبر تأخّر لمهمّة" << qint64(5) << "ally";
        QTest::newRow("late 6") << "أكبر تأخّر لمهمّة" << qint64(6) << "danger";
        QTest::newRow("failures 0") << "الإخفاقات" << qint64(0) << "";
        QTest::newRow("failures 1") << "الإخفاقات" << qint64(1) << "danger";
    }
    void queueTones()
    {
        QFETCH(QString, row);
        QFETCH(qint64, value);
        QFETCH(QString, tone);
        QueueStatsResponse q;
        q.LongestMilliseconds = row == "أطول دورة" ? value : 0;
        q.MostLateSeconds = row == "أكبر تأخّر لمهمّة" ? value : 0;
        q.Failures = row == "الإخفاقات" ? qint32(value) : 0;
        std::unique_ptr<QWidget> card(BroadcastLayer::QueueCard(q));
        for (QWidget *line : Element::QAllClass(card.get(), "line"))
            if (qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text() == row)
                QCOMPARE(Classes::List(line).mid(1).join(' '), tone);
    }

    void theStopRaceAfterThePanelClosed()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(2, "war", "حرب") }, { Cast(2, "war", "حرب") }, true));
        l.Serve("admin/queue", "{}");
        l.OpenPanel();
        auto held = l.host.http.HoldNext();
        l.host.El<QAbstractButton>("broadcast-stop-2")->click();
        l.host.fake.LeaveView();
        held.Set(HttpReply { 204, QByteArray() });
        l.host.Pass();
        QVERIFY(l.host.fake.Toasts.isEmpty());
        QCOMPARE(l.host.fake.Loads, QStringList({ "broadcasts 0" }));
        QCOMPARE(l.host.fake.runs.Escaped(), QStringList());
    }

    void aPanelReadAnsweredAfterClosingIsDropped()
    {
        Layer l;
        l.Serve("broadcasts", Casts({}, { Cast(2, "war", "حرب") }, true));
        auto held = l.host.http.HoldNext();
        l.host.fake.OpenWork("broadcasts", 0, "الإعلانات");
        l.host.fake.CloseWork();
        held.Set(HttpReply { 200, Casts({}, { Cast(2, "war", "حرب") }, false) });
        l.host.Pass();
        QVERIFY(!l.host.El("broadcast-2"));
        QCOMPARE(l.host.fake.runs.Escaped(), QStringList());
    }

    // ---- notices ----

    void theBellAndTheBox()
    {
        Layer l;
        l.Make();
        QWidget *side = l.host.El("hud-side");
        QWidget *bell = l.host.El("nav-notices");
        QCOMPARE(chattext::LaidOut(side).value(0), bell);
        QVERIFY(Classes::Has(bell, "orb") && Classes::Has(bell, "orb-side"));
        QVERIFY(Classes::Has(Element::QClass(bell, "icon-bell"), "orb-icon"));
        QVERIFY(!Element::Displayed(l.Bell()));
        QCOMPARE(Element::ParentOf(l.host.El("notices")), l.host.village);
        QCOMPARE(l.layer->Notices(), l.host.El("notices"));
        qobject_cast<QAbstractButton *>(bell)->click();
        QCOMPARE(l.host.fake.WorkPanel(), QStringLiteral("notify"));
        QCOMPARE(l.host.Text("work-title"), QStringLiteral("التنبيهات"));
    }

    void theFirstPollPopsOnlyUrgentOnes()
    {
        Layer l;
        const QByteArray three = Notices({ Notice("storage", "المخزن ممتلئ", 3000, "centre"),
            Notice("attack", "هجوم قادم", 3000, "village", "بعد 10 دقائق"), Notice("medal", "وسام جديد") });
        l.Serve("notify", three);
        l.Make();
        QCOMPARE(l.Cards(), QStringList({ "notice-attack:هجوم قادم" }));
        QCOMPARE(l.Bell()->text(), QStringLiteral("3"));
        QVERIFY(Element::Displayed(l.Bell()));
        QWidget *attack = l.host.El("notice-attack");
        QCOMPARE(Classes::List(attack).mid(0, 2), QStringList({ "notice", "notice-danger" }));
        QVERIFY(Classes::Has(Element::QClass(attack, "notice-icon"), "icon-swords"));
        QCOMPARE(l.host.Text("notice-body"), QStringLiteral("بعد 10 دقائق"));
        QVERIFY(l.host.El("notice-close"));
        // The two that were there before never pop up in this run.
        l.Poll();
        l.host.Pass(BroadcastLayer::NoticePollSeconds * 1000);
        QCOMPARE(l.Cards(), QStringList({ "notice-attack:هجوم قادم" }));
        QVERIFY(l.layer->Primed());
    }

    void noticeKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("icon");
        QTest::newRow("attack") << "attack" << true << "danger"
                                << "icon-swords";
        QTest::newRow("crop") << "crop" << true << "danger"
                              << "icon-crop";
        QTest::newRow("storage") << "storage" << false << "warn"
                                 << "icon-warehouse";
        QTest::newRow("protection") << "protection" << false << "warn"
                                    << "icon-shield";
        QTest::newRow("medal") << "medal" << false << "gold"
                               << "icon-gold";
        QTest::newRow("gold") << "gold" << false << "calm"
                              << "icon-bell";
        QTest::newRow("other") << "x" << false << "calm"
                               << "icon-bell";
    }
    void noticeKinds()
    {
        QFETCH(QString, type);
        QFETCH(bool, urgent);
        QFETCH(QString, kind);
        QFETCH(QString, icon);
        QCOMPARE(BroadcastLayer::Urgent(type), urgent);
        QCOMPARE(BroadcastLayer::NoticeKind(type), kind);
        QCOMPARE(BroadcastLayer::NoticeIcon(type), icon);
    }

    void aLaterNoticeComesAndGoes()
    {
        Layer l;
        l.Make();
        l.Serve("notify", Notices({ Notice("storage", "المخزن ممتلئ", 3000, "centre") }));
        l.host.fake.Run([&l] { return l.layer->PollNoticesAsync(); });
        l.host.Pass(0);
        QWidget *card = l.host.El("notice-storage");
        QVERIFY(card);
        QCOMPARE(Classes::List(card), QStringList({ "notice", "notice-warn" }));
        QVERIFY(!l.host.El("notice-close"));
        QVERIFY(!l.host.El("notice-body"));
        l.host.Pass(19);
        QVERIFY(!Classes::Has(card, "shown"));
        l.host.Pass(1);
        QVERIFY(Classes::Has(card, "shown"));
        l.host.Pass(5479);
        QVERIFY(Classes::Has(card, "shown"));
        l.host.Pass(1);
        QVERIFY(!Classes::Has(card, "shown"));
        l.host.Pass(399);
        QVERIFY(l.host.El("notice-storage"));
        l.host.Pass(1);
        QVERIFY(!l.host.El("notice-storage"));
    }

    void anUrgentCardStays()
    {
        Layer l;
        l.Serve("notify", Notices({ Notice("crop", "القمح ينفد") }));
        l.Make();
        l.host.Pass(60000);
        QVERIFY(l.host.El("notice-crop"));
        QVERIFY(Classes::Has(l.host.El("notice-crop"), "shown"));
    }

    void deduplication_data()
    {
        QTest::addColumn<qint64>("second");
        QTest::addColumn<int>("cards");
        QTest::newRow("100 s apart, one slot") << qint64(3100) << 1;
        QTest::newRow("400 s apart") << qint64(3400) << 2;
    }
    void deduplication()
    {
        QFETCH(qint64, second);
        QFETCH(int, cards);
        Layer l;
        l.Make();
        l.Serve("notify",
            Notices({ Notice("protection", "تنتهي الحماية", 3000, "profile"),
                Notice("protection", "تنتهي الحماية", second, "profile") }));
        l.Poll();
        QCOMPARE(l.Cards().size(), cards);
        QCOMPARE(BroadcastLayer::NoticeKey(NotifyItemState { "a", "b", "c", "d", 3599 }),
            QStringLiteral("a|b|11|d"));
    }

    void aThirdCardPushesOutTheOldest()
    {
        Layer l;
        l.Make();
        l.Serve("notify",
            Notices(
                { Notice("attack", "أوّل"), Notice("medal", "ثانٍ"), Notice("crop", "ثالث", 3000, "centre") }));
        l.Poll();
        QCOMPARE(l.Cards(), QStringList({ "notice-medal:ثانٍ", "notice-crop:ثالث" }));
    }

    void tappingACard()
    {
        Layer l;
        l.host.root.resize(1080, 1920);
        l.host.root.show();
        l.Make();
        l.Serve("notify",
            Notices({ Notice("attack", "هجوم", 3000, "reports"), Notice("crop", "قمح", 3000, "centre") }));
        l.Poll();
        l.host.Pass(30);
        QWidget *attack = l.host.El("notice-attack");
        QTest::mouseClick(attack, Qt::LeftButton, {}, QPoint(attack->width() / 2, attack->height() / 2));
        l.host.Pass();
        QCOMPARE(l.host.fake.Calls.filter("Follow"), QStringList({ "Follow reports" }));
        QVERIFY(!l.host.El("notice-attack"));
        l.host.El<QAbstractButton>("notice-close")->click();
        l.host.Pass();
        QVERIFY(!l.host.El("notice-crop"));
        QCOMPARE(l.host.fake.Calls.filter("Follow"), QStringList({ "Follow reports" }));
        l.host.root.hide();
    }

    void theBoxLetsPressesThroughBesideItsCards()
    {
        Layer l;
        l.host.root.resize(1080, 1920);
        l.host.root.show();
        l.Make();
        l.Serve("notify", Notices({ Notice("attack", "هجوم"), Notice("crop", "قمح") }));
        l.Poll();
        l.host.Pass(30);
        QWidget *box = l.host.El("notices");
        QWidget *first = l.host.El("notice-attack");
        QWidget *second = l.host.El("notice-crop");
        QVERIFY(second->y() > first->y() + first->height());
        QVERIFY(box->testAttribute(Qt::WA_TransparentForMouseEvents) == false);
        // On a card the card is hit; in the gap between the cards the box is not.
        const QPoint onCard = first->mapTo(l.host.village, QPoint(first->width() / 2, first->height() / 2));
        QWidget *hit = l.host.village->childAt(onCard);
        QVERIFY(hit == first || first->isAncestorOf(hit));
        const int gapY = (first->y() + first->height() + second->y()) / 2;
        const QPoint gap = box->mapTo(l.host.village, QPoint(box->width() / 2, gapY));
        QVERIFY(l.host.village->childAt(gap) != box);
        // An empty box takes no press at all.
        for (QAbstractButton *close : box->findChildren<QAbstractButton *>("notice-close"))
            close->click();
        l.host.Pass();
        QVERIFY(chattext::LaidOut(box).isEmpty());
        QVERIFY(l.host.village->childAt(box->mapTo(l.host.village, QPoint(2, 2))) != box);
        l.host.root.hide();
    }

    void theBoxSitsBelowTheTopBar()
    {
        Layer l;
        l.host.root.resize(1080, 1920);
        l.host.root.show();
        l.Make();
        QWidget *top = l.host.El("village-top");
        top->setMinimumHeight(top->height() + 40);
        l.host.Pass();
        QTRY_COMPARE(l.host.El("notices")->y(), top->y() + top->height() + 10);
        l.host.root.hide();
    }

    void emptyListHidesTheBell()
    {
        Layer l;
        l.Serve("notify", Notices({ Notice("medal", "وسام") }));
        l.Make();
        QVERIFY(Element::Displayed(l.Bell()));
        QCOMPARE(l.Bell()->text(), QStringLiteral("1"));
        l.Serve("notify", "[]");
        l.Poll();
        QVERIFY(!Element::Displayed(l.Bell()));
        // A failed poll keeps the count as it was.
        l.Serve("notify", Notices({ Notice("medal", "وسام") }));
        l.Poll();
        l.Serve("notify", "oops", 500);
        l.Poll();
        QCOMPARE(l.Bell()->text(), QStringLiteral("1"));
        QVERIFY(Element::Displayed(l.Bell()));
    }

    void pollsDoNotOverlap()
    {
        Layer l;
        l.Make();
        const int before = l.Sent().count("notify");
        auto held = l.host.http.HoldNext();
        l.host.fake.Run([&l] { return l.layer->PollNoticesAsync(); });
        l.Poll();
        l.host.Pass(BroadcastLayer::NoticePollSeconds * 1000);
        QCOMPARE(l.Sent().count("notify"), before + 1);
        held.Set(HttpReply { 200, "[]" });
        l.host.Pass();
        l.Poll();
        QCOMPARE(l.Sent().count("notify"), before + 2);
    }

    void readsAnsweredAfterTheViewLeftChangeNothing()
    {
        Layer l;
        auto refresh = l.host.http.HoldNext();
        auto poll = l.host.http.HoldNext();
        l.layer->Make();
        QCOMPARE(l.Sent(), QStringList({ "broadcasts", "notify" }));
        l.host.fake.LeaveView();
        poll.Set(HttpReply { 200, Notices({ Notice("attack", "هجوم") }) });
        refresh.Set(HttpReply { 200, Casts({ Cast(1, "war", "حرب") }) });
        l.host.Pass(BroadcastLayer::RefreshMs);
        QVERIFY(!l.layer->Primed());
        QVERIFY(l.layer->Listed().isEmpty());
        QCOMPARE(l.Sent(), QStringList({ "broadcasts", "notify" }));
        QCOMPARE(l.host.fake.runs.Escaped(), QStringList());
        // A new village screen's layer starts unprimed: only the urgent card of its first poll pops.
        PathReplies replies;
        replies.insert(
            "notify", HttpReply { 200, Notices({ Notice("medal", "وسام"), Notice("attack", "هجوم") }) });
        ChatHost other;
        other.HudSide();
        other.http.SetHandler(replies.Handler(HttpReply { 200, Casts({}) }));
        BroadcastLayer fresh(&other.fake);
        fresh.Make();
        other.Pass();
        QVERIFY(other.El("notice-attack"));
        QVERIFY(!other.El("notice-medal"));
    }

    void aStoppedGameEndsTheBackgroundReads()
    {
        PathReplies replies;
        replies.insert("chat", HttpReply { 200, chatjson::Page({}) });
        replies.insert("notify", HttpReply { 200, "[]" });
        ChatHost host;
        host.http.SetHandler(replies.Handler(HttpReply { 200, Casts({}) }));
        std::stop_source stop;
        FakeScreenHost game(&host.api, stop.get_token());
        ChatScreen chat(&game);
        BroadcastLayer layer(&game);
        chat.MakeBar();
        layer.Make();
        host.Pass();
        QVERIFY(host.http.Requests.size() >= 3);
        // A restart stops the game's token (and releases its client): nothing more is sent.
        stop.request_stop();
        const qsizetype sent = host.http.Requests.size();
        host.Pass(BroadcastLayer::RefreshMs * 2);
        game.Run([&chat] { return chat.PollBarAsync(); });
        game.Run([&layer] { return layer.PollNoticesAsync(); });
        host.Pass();
        QCOMPARE(host.http.Requests.size(), sent);
        QCOMPARE(game.runs.Escaped(), QStringList());
    }

    // ---- against the sample world ----

    void theVillageViewAgainstTheSampleWorld()
    {
        ListeningServer listening;
        ChatHost host(listening.server.BaseUrl());
        SampleWorld world(listening.server, {}, &host.time);
        QVERIFY(RunReal(host.api.LoginAsync("demo", "demo1234", std::nullopt, {})).Ok());
        host.HudSide();
        ChatScreen chat(&host.fake);
        BroadcastLayer layer(&host.fake);
        host.fake.OnLoad("broadcasts", [&layer](QString p, qint64 s) { return layer.LoadAsync(p, s); });
        chat.MakeBar();
        layer.Make();
        // The timers' first runs, then both first reads in (each restarts the rotation).
        host.time.Advance(0);
        QTRY_VERIFY(host.fake.runs.Idle());
        // The bar rotates through the two active broadcasts.
        QCOMPARE(host.Text("broadcast-text"),
            QStringLiteral("صيانة قصيرة الليلة  —  يتوقّف الخادم عشر دقائق عند الثانية.   (1/2)"));
        host.time.Advance(BroadcastLayer::RotateMs);
        QTRY_COMPARE(host.Text("broadcast-text"), QStringLiteral("ذئاب تعلن الحرب على نسور   (2/2)"));
        QCOMPARE(host.Text("broadcast-kind"), QStringLiteral("حرب"));
        // The urgent notice pops, the bell counts both, the orb marks the mention in "alliance".
        QTRY_VERIFY(host.El("notice-attack"));
        QVERIFY(!host.El("notice-storage"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(host.El("nav-notices"), "nav-count"))->text(),
            QStringLiteral("2"));
        QTRY_COMPARE(host.Text("chat-unread"), QStringLiteral("@"));
        QTRY_COMPARE(host.fake.Toasts, QStringList({ QStringLiteral("ذكرك أحدهم في دردشة التحالف.") }));
        // A tap on the notice follows its target.
        QTest::mouseClick(host.El("notice-attack"), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(host.fake.Calls.filter("Follow"), QStringList({ "Follow reports" }));
        // The orb opens the overlay, filled; a line sent there appears.
        host.El<QAbstractButton>("chat-bar")->click();
        QTRY_VERIFY(host.El("chat-1"));
        host.El<TextField>("chat-text")->SetValue("مرحبًا من القرية");
        host.El<QAbstractButton>("chat-send")->click();
        QTRY_VERIFY(host.El("chat-12"));
        QCOMPARE(host.Text("chat-text-12"), QStringLiteral("مرحبًا من القرية"));
        chat.Close();
        // The panel for a poster: compose and queue cards; a stop ends a broadcast for the next read.
        host.fake.OpenWork("broadcasts", 0, "الإعلانات");
        QTRY_VERIFY(host.El("queue-stats"));
        QVERIFY(host.El("broadcast-compose"));
        QVERIFY(host.El("broadcast-stop-3"));
        host.El<QAbstractButton>("broadcast-stop-3")->click();
        QTRY_COMPARE(host.fake.Toasts.last(), QStringLiteral("أُوقف الإعلان."));
        QTRY_VERIFY(host.El("broadcast-3") && !host.El("broadcast-stop-3"));
        QTRY_COMPARE(host.Text("broadcast-text"),
            QStringLiteral("صيانة قصيرة الليلة  —  يتوقّف الخادم عشر دقائق عند الثانية."));
        // Publishing lists the new broadcast.
        host.El<TextField>("broadcast-title")->SetValue("سباق الواحات");
        host.El<TextField>("broadcast-hours")->SetValue("2");
        host.El<QAbstractButton>("broadcast-kind-event")->click();
        host.El<QAbstractButton>("broadcast-send")->click();
        QTRY_VERIFY(host.El("broadcast-5"));
        QTRY_VERIFY(host.El("broadcast-stop-5"));
        QTRY_VERIFY(host.fake.runs.Idle());
        QCOMPARE(host.fake.runs.Escaped(), QStringList());
    }

    // ---- pictures ----

    void screenshots()
    {
        Layer l;
        ChatScreen chat(&l.host.fake);
        l.Serve("broadcasts",
            Casts({ Cast(3, "war", "ذئاب تعلن الحرب على نسور", "تبدأ المعارك عند الفجر"),
                      Cast(2, "admin", "صيانة") },
                { Cast(3, "war", "ذئاب تعلن الحرب على نسور", "تبدأ المعارك عند الفجر", 1767225600 + 3600),
                    Cast(2, "admin", "صيانة قصيرة الليلة", "يتوقّف الخادم عشر دقائق.", 1767225600),
                    Cast(1, "medals", "أوسمة الأسبوع", QString(), 1767225600 - 86400) },
                true));
        l.Serve("notify",
            Notices(
                { Notice("attack", "هجوم قادم على قرية النخيل", 3000, "reports", "يصل الجيش بعد 42 دقيقة."),
                    Notice("storage", "المخزن ممتلئ", 3000, "centre") }));
        l.Serve("admin/queue",
            R"({"runs":86400,"averageMilliseconds":42,"longestMilliseconds":6120,"tasksRun":1250340,)"
            R"("mostLateSeconds":7,"failures":1,"pulseSeconds":5,"waiting":18,"recent":[)"
            R"({"at":1767229200,"milliseconds":31,"tasks":4,"mostLateSeconds":1},)"
            R"({"at":1767229195,"milliseconds":1250,"tasks":6,"mostLateSeconds":7,"failed":true}]})");
        const QJsonArray channels { chatjson::Channel("world", 4), chatjson::Channel("alliance", 9) };
        l.Serve("chat?since=0&channel=world",
            chatjson::Page(
                { chatjson::Line(1, 7, 1767229000, "صباح الخير"), chatjson::Line(2, 7, 1767229010, "من هنا؟"),
                    chatjson::Line(3, 8, 1767229020, "أنا") },
                channels));
        l.Serve("chat?since=3&channel=world",
            chatjson::Page({ chatjson::Line(4, 9, 1767229100, "من يساعدني في الهجوم على الواحة القريبة؟",
                               { { "name", "ليلى" }, { "relation", "ally" } }) },
                channels));
        l.host.root.resize(1080, 1920);
        l.host.root.show();
        chat.MakeBar();
        l.Make();
        l.host.fake.Run([&chat] { return chat.PollBarAsync(); });
        l.host.Pass(100);
        QVERIFY(Classes::Has(l.host.El("chat-preview"), "shown"));
        QCOMPARE(l.host.Text("chat-unread"), QStringLiteral("4"));
        for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone }) {
            Scale::SetCurrent(size.width() / 1080.0);
            l.host.root.resize(size);
            l.host.Pass(50);
            chat.PlaceBubble();
            l.host.Pass(50);
            QVERIFY(!Screenshot::Save(&l.host.root, "village-broadcasts-notices", size).isNull());
            QCOMPARE(l.host.El<Label>("chat-bar-writer")->ShownText(), QStringLiteral("ليلى:"));
        }
        Scale::SetCurrent(1);
        l.host.root.resize(1080, 1920);
        l.OpenPanel();
        QVERIFY(l.host.El("queue-stats"));
        for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone }) {
            Scale::SetCurrent(size.width() / 1080.0);
            l.host.root.resize(size);
            l.host.Pass(50);
            QVERIFY(!Screenshot::Save(&l.host.root, "broadcasts-panel", size).isNull());
        }
        Scale::SetCurrent(1);
        l.host.root.hide();
    }
};

QTEST_MAIN(BroadcastLayerTest)
#include "tst_broadcast_layer.moc"
