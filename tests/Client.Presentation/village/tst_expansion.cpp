// The expansion panels on the test host: residence (settlers, expansion slots, the capital,
// culture, loyalty, founded villages), embassy, hero's mansion and warriors' market, their orders,
// the races of a panel left while its read or order waits, and the four against the sample world.
#include "FakeScreenHost.h"
#include "SampleWorld.h"
#include "ScreenRig.h"
#include "Screenshot.h"
#include "TestAsync.h"

#include "kit/UiKit.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/FactRow.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "village/ExpansionScreen.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>

namespace {

const QString Wait = QStringLiteral("لحظة…");

// Merges at the top level only: a key in patch replaces the whole value under it, so passing an
// empty options list removes both settler cards instead of merging with them. The object is taken
// by value, which leaves the caller's copy as it was.
QJsonObject With(QJsonObject o, const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

// max decides which card appears: a positive number gives a slider up to that number, 0 gives just
// a reason. The 8910 seconds are 2 hours, 28 minutes and 30 seconds, shown as 2:28:30, and home is
// large enough to need a thousands separator.
QJsonObject Settler(int id, const QString &name, qint64 max)
{
    return QJsonObject { { "troopId", id }, { "name", name }, { "home", 1250 },
        { "unitCost",
            QJsonArray {
                QJsonObject { { "id", 1 }, { "name", "" }, { "amount", 4600 }, { "enough", true } } } },
        { "unitSeconds", 8910 }, { "max", max }, { "used", 2 } };
}

// A residence in the middle of a game: one of two expansion slots used, one kind that can be
// trained and one that cannot, a running training and two founded villages. Tests patch just the
// fields they are about and rely on the rest staying as given here.
QJsonObject Residence(const QJsonObject &patch = {})
{
    return With(QJsonObject { { "slot", 25 }, { "slots", 2 }, { "children", 1 },
                    { "options", QJsonArray { Settler(10, "مستوطن", 3), Settler(9, "زعيم", 0) } },
                    { "training",
                        QJsonArray { QJsonObject { { "taskId", 1 }, { "troopId", 10 }, { "name", "مستوطن" },
                            { "count", 1200 }, { "remainingSeconds", 4200 } } } },
                    { "isCapital", false }, { "canBeCapital", true }, { "culturePerDay", 120 },
                    { "cultureTotal", 5400 }, { "cultureTotalPerDay", 1900 }, { "cultureNeeded", 8000 },
                    { "loyalty", 100 },
                    { "childVillages",
                        QJsonArray { QJsonObject { { "id", 1002 }, { "name", "قرية الزيتون" }, { "x", 14 },
                                         { "y", -5 }, { "founded", "2026-01-04" } },
                            QJsonObject { { "id", 1003 }, { "name", "قرية العين" }, { "x", 9 }, { "y", -9 },
                                { "founded", "2026-01-09" } } } } },
        patch);
}

// leaving is the id of the task that gives the oasis up, or 0 when none runs, and the remaining
// time follows from it. The panel needs both ids: the oasis id to start leaving, the task id to
// cancel it.
QJsonObject Oasis(qint64 id, qint64 x, qint64 y, qint64 leaving)
{
    return QJsonObject { { "id", id }, { "x", x }, { "y", y }, { "loyalty", 80 },
        { "bonus", QJsonArray { "+25% قمح", "+25% حديد" } }, { "leavingTaskId", leaving },
        { "leavingSeconds", leaving > 0 ? 5400 : 0 } };
}

// max is the upper end of the slider and is far below home, so a slider limited by the wrong field
// would show.
QJsonObject Mercenary(int id, const QString &name)
{
    return QJsonObject { { "troopId", id }, { "name", name }, { "home", 1500 }, { "gold", 3 },
        { "max", 12 } };
}

// The test bench for one screen. HostRig is the base and so is built before the screen and
// destroyed after it, which keeps the host pointer valid for the screen's whole life.
struct Fix : HostRig {
    ExpansionScreen screen { &host };

    Fix() { host.Serve(screen, { "residence", "embassy", "mansion", "warriors" }); }
    void Open(const QString &panel, qint64 slot, const QJsonObject &reply,
        const QString &title = QStringLiteral("المبنى"))
    {
        // The reply has to be in place before OpenWork, because opening the panel sends the read.
        // Settle then lets that read finish, so a test can look at the drawn panel right after
        // Open.
        Answer(QStringLiteral("villages/1001/buildings/%1/%2").arg(slot).arg(panel), reply);
        host.OpenWork(panel, slot, title);
        Settle();
    }
    using HostRig::Text;
    // Declaring this overload would hide the base's Text, which takes a widget's name; the using
    // line above keeps both callable.
    QString Text(QWidget *w) const { return Probe::TextOf(w); }
    // The texts of the labels with that class under scope, in order.
    QStringList Texts(QWidget *scope, const QString &cls) const
    {
        QStringList out;
        for (QWidget *w : Element::QAllClass(scope, cls))
            out << Text(w);
        return out;
    }
    // The line titled name in the work list ("line" boxes of the kit), or null.
    QWidget *Line(const QString &name, QWidget *scope = nullptr) const
    {
        // The comparison is on the exact shown text, thousands separators included, and the first
        // match wins. Without a scope the search covers work-list alone, so lines of a running
        // training need work-running passed in.
        for (QWidget *line : Element::QAllClass(scope ? scope : W("work-list"), "line"))
            if (Text(Element::QClass(line, "line-name")) == name)
                return line;
        return nullptr;
    }
    QString Value(const QString &name, QWidget *scope = nullptr) const
    {
        QWidget *line = Line(name, scope);
        return line ? Text(Element::QClass(line, "line-value")) : QStringLiteral("<none>");
    }
    // The list's direct children, by name or else by their first class.
    int Items(const QString &name) const
    {
        // Counts layout items. A missing widget or one without a layout gives -1, so an expected 0
        // proves that the list is there and empty.
        QWidget *w = W(name);
        return w && w->layout() ? w->layout()->count() : -1;
    }
    QJsonObject LastBody(const QString &path) const
    {
        // Searches from the newest request back, so after several orders on one path the last body
        // counts. An empty object means no such request was sent.
        for (auto it = http.Requests.crbegin(); it != http.Requests.crend(); ++it)
            if (it->Path == QStringLiteral("api/v1/") + path)
                return it->Json().object();
        return {};
    }
    QStringList Paths() const
    {
        QStringList out;
        // Each entry reads like "GET villages/1001/...": the first 7 characters of the path,
        // "api/v1/", are cut off.
        for (const auto &r : http.Requests)
            out << r.Method + u' ' + r.Path.mid(7);
        return out;
    }
};

} // namespace

// Each test opens a panel with a prepared reply, then checks the drawn widgets and, for orders,
// the requests, toasts and host calls that follow. A slot ending in _data is not a test itself but
// supplies rows to the one it is named after. The last test alone runs against the sample world
// instead of prepared replies.
class ExpansionTest : public QObject {
    Q_OBJECT

private slots:
    void onlyItsFourKeysRead();
    void residenceSlotsWithoutOptions_data();
    void residenceSlotsWithoutOptions();
    void settlerCards();
    void settlerTrainOrder();
    void loyaltyAndCulture_data();
    void loyaltyAndCulture();
    void capitalCardOrNote_data();
    void capitalCardOrNote();
    void capitalOrder_data();
    void capitalOrder();
    void foundedVillagesOpenTheMap();
    void embassyInAnAlliance();
    void embassyFoundingAndInvitations();
    void embassyWithoutFounding();
    void mansion();
    void mansionWithoutOasesOrHero();
    void warriorsClosed();
    void warriorsHire_data();
    void warriorsHire();
    void warriorsWithoutKinds();
    void panelLeftWhileWaiting_data();
    void panelLeftWhileWaiting();
    void residenceScreenshot();
    void fourPanelsAgainstTheSampleWorld();
};

void ExpansionTest::onlyItsFourKeysRead()
{
    Fix f;
    // LoadAsync is called directly, past the host's own choice of screen, with a key this screen
    // does not serve. It has to return without sending a request and without an error reaching the
    // host.
    f.host.Run([&f]() { return f.screen.LoadAsync(QStringLiteral("market"), 23); });
    f.Settle();
    QCOMPARE(f.http.Requests.size(), 0);
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void ExpansionTest::residenceSlotsWithoutOptions_data()
{
    // Both rows have no options but different reasons: with 0 slots the note names the level that
    // opens one, with 2 of 2 used it says there is no room.
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("children");
    QTest::addColumn<QString>("note");
    QTest::newRow("no slot yet") << 0 << 0 << "تُفتح خانة توسّع عند المستوى 10.";
    QTest::newRow("slots taken") << 2 << 2 << "لا مكان لمستوطنين أو زعيم الآن.";
}

void ExpansionTest::residenceSlotsWithoutOptions()
{
    QFETCH(int, slotCount);
    QFETCH(int, children);
    QFETCH(QString, note);
    Fix f;
    f.Open("residence", 25,
        Residence({ { "slots", slotCount }, { "children", children }, { "options", QJsonArray() },
            { "training", QJsonArray() } }));
    QCOMPARE(f.Value("خانات التوسّع"), QStringLiteral("%1/%2").arg(children).arg(slotCount));
    // value(0) gives an empty string when no note was drawn, so the test fails on the comparison
    // instead of reading past the list.
    QCOMPARE(f.Texts(f.W("work-list"), "empty").value(0), note);
    QCOMPARE(f.Items("work-running"), 0);
    QVERIFY(!Element::Displayed(f.W("work-loading")));
}

void ExpansionTest::settlerCards()
{
    Fix f;
    f.Open("residence", 25, Residence());
    // The running training counts down in "work-running".
    QCOMPARE(f.Items("work-running"), 1);
    // The count is part of the line's name, and 4200 seconds show as 1:10:00. No time passes
    // between opening and reading, so the countdown still stands at its start.
    QCOMPARE(f.Value("1,200 مستوطن", f.W("work-running")), QStringLiteral("1:10:00"));
    QWidget *settler = f.W("settler-10");
    QVERIFY(settler);
    QCOMPARE(f.Texts(settler, "option-name"), QStringList { "مستوطن" });
    // The first two descriptions are compared: what is at home and already owned, then the
    // slider's heading with its current count.
    QCOMPARE(f.Texts(settler, "option-desc").mid(0, 2),
        (QStringList { "في القرية 1,250  ·  لديك منه 2", "العدد  (3)" }));
    QCOMPARE(qobject_cast<FactRow *>(Element::QClass(settler, "option-facts"))->Facts(),
        QStringList { "المدّة 2:28:30" });
    QCOMPARE(Probe::Chips(settler).size(), 1);
    auto *slider = qobject_cast<QSlider *>(f.W("settler-count-10"));
    QVERIFY(slider);
    // The slider starts at its maximum, so pressing the button untouched orders all that is
    // possible, 3 here. The hire sliders of the warriors' panel start at 0 instead.
    QCOMPARE(slider->maximum(), 3);
    QCOMPARE(slider->value(), 3);
    QCOMPARE(f.Text("settler-train-10"), QStringLiteral("تدريب"));
    QVERIFY(Classes::Has(f.W("settler-train-10"), "primary"));
    // Max 0: only the reason.
    QWidget *chief = f.W("settler-9");
    QCOMPARE(f.Texts(chief, "option-reason"), QStringList { "لا يمكن تدريب المزيد الآن." });
    QVERIFY(!f.W("settler-count-9"));
    QVERIFY(!f.W("settler-train-9"));
}

void ExpansionTest::settlerTrainOrder()
{
    // Runs the same order once accepted and once refused. Both end with a new read of the panel,
    // but only success reads the village again; a refusal shows the server's own message.
    for (const int status : { 204, 409 }) {
        Fix f;
        f.Open("residence", 25, Residence());
        f.http.Requests.clear();
        f.replies.insert("villages/1001/buildings/25/residence/train",
            HttpReply { status, R"({"code":"over_limit","message":"لا مكان لهذا العدد."})" });
        qobject_cast<QSlider *>(f.W("settler-count-10"))->setValue(2);
        // Holding the answer keeps the order in flight, which is the only time a double click
        // matters. The button is disabled by the first click, so the second does nothing and one
        // request is counted.
        auto held = f.http.HoldNext();
        QAbstractButton *train = f.B("settler-train-10");
        train->click();
        QVERIFY(!train->isEnabled());
        train->click();
        f.Settle();
        QCOMPARE(f.http.Requests.size(), 1);
        // Releases the held order with the reply stored above. The read that follows is answered
        // by the one Open stored.
        held.Set(f.replies.value("villages/1001/buildings/25/residence/train"));
        f.Settle();
        QCOMPARE(f.Paths().mid(0, 2),
            (QStringList { "POST villages/1001/buildings/25/residence/train",
                "GET villages/1001/buildings/25/residence" }));
        QCOMPARE(f.LastBody("villages/1001/buildings/25/residence/train"),
            (QJsonObject { { "troopId", 10 }, { "count", 2 } }));
        QCOMPARE(f.host.Toasts, QStringList { status == 204 ? "بدأ التدريب." : "لا مكان لهذا العدد." });
        QCOMPARE(f.host.Calls.count("ReadVillageAsync"), status == 204 ? 1 : 0);
    }
}

void ExpansionTest::loyaltyAndCulture_data()
{
    // The rows stand on both sides of each limit: loyalty is marked as danger at 60 but not at 61,
    // and culture counts as enough at 8000 of 8000 but not at 7999.
    QTest::addColumn<int>("loyalty");
    QTest::addColumn<bool>("danger");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("ally");
    QTest::newRow("loyalty 60, short of culture") << 60 << true << 7999 << false;
    QTest::newRow("loyalty 61, culture enough") << 61 << false << 8000 << true;
}

void ExpansionTest::loyaltyAndCulture()
{
    QFETCH(int, loyalty);
    QFETCH(bool, danger);
    QFETCH(int, total);
    QFETCH(bool, ally);
    Fix f;
    f.Open("residence", 25, Residence({ { "loyalty", loyalty }, { "cultureTotal", total } }));
    // The left-to-right mark in front keeps the percent sign on its proper side of the number
    // inside right-to-left text. It is part of the label, so the expected string needs it too.
    QCOMPARE(f.Value("الولاء"), QStringLiteral("\u200E%1%").arg(loyalty));
    QCOMPARE(Classes::Has(f.Line("الولاء"), "danger"), danger);
    QWidget *culture = f.W("culture");
    QCOMPARE(f.Texts(culture, "option-name"), QStringList { "نقاط الحضارة" });
    QCOMPARE(f.Value("هذه القرية في اليوم", culture), QStringLiteral("120"));
    QCOMPARE(f.Value("كلّ قراك في اليوم", culture), QStringLiteral("1,900"));
    QCOMPARE(f.Value("المجموع", culture), UiKit::N(total));
    QCOMPARE(f.Value("للقرية التالية", culture), QStringLiteral("8,000"));
    QCOMPARE(Classes::Has(f.Line("للقرية التالية", culture), "ally"), ally);
}

void ExpansionTest::capitalCardOrNote_data()
{
    // The card and the note exclude each other. A village that is not the capital and cannot
    // become it shows neither, so the two flags must be read separately.
    QTest::addColumn<bool>("isCapital");
    QTest::addColumn<bool>("canBe");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("note");
    QTest::newRow("can become the capital") << false << true << true << false;
    QTest::newRow("the capital") << true << false << false << true;
    QTest::newRow("neither") << false << false << false << false;
}

void ExpansionTest::capitalCardOrNote()
{
    QFETCH(bool, isCapital);
    QFETCH(bool, canBe);
    QFETCH(bool, card);
    QFETCH(bool, note);
    Fix f;
    f.Open("residence", 25, Residence({ { "isCapital", isCapital }, { "canBeCapital", canBe } }));
    QCOMPARE(f.W("capital") != nullptr, card);
    QCOMPARE(f.Texts(f.W("work-list"), "option-desc").contains("هذه القرية هي العاصمة."), note);
    if (card) {
        QCOMPARE(f.Texts(f.W("capital"), "option-name"), QStringList { "جعل هذه القرية العاصمة" });
        auto *field = qobject_cast<TextField *>(f.W("capital-password"));
        QVERIFY(field);
        QVERIFY(field->Password());
        QCOMPARE(field->MaxLength(), 64);
        QCOMPARE(field->Value(), QString());
        QCOMPARE(f.Text("capital-go"), QStringLiteral("تأكيد"));
    }
}

void ExpansionTest::capitalOrder_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("refused") << 403;
    QTest::newRow("moved") << 204;
}

void ExpansionTest::capitalOrder()
{
    QFETCH(int, status);
    Fix f;
    f.Open("residence", 25, Residence());
    f.http.Requests.clear();
    // The body is the same for both statuses, but its message is shown for the refusal alone; the
    // accepted order has a toast of its own.
    f.replies.insert("villages/1001/buildings/25/residence/capital",
        HttpReply { status, R"({"code":"bad_credentials","message":"كلمة المرور غير صحيحة."})" });
    const QString typed = QStringLiteral("Pa55-word with spaces & signs!"); // 30 characters
    QCOMPARE(typed.size(), 30);
    // The guarded pointer turns null when the field is destroyed, which lets the end of the test
    // prove that the typed password went away with the old widget.
    QPointer<TextField> field = qobject_cast<TextField *>(f.W("capital-password"));
    field->SetValue(typed);
    f.B("capital-go")->click();
    f.Settle();
    // The spaces and signs must arrive unaltered in the JSON body. Request 0 is the order and
    // request 1 the new read, whether or not the order was accepted.
    QCOMPARE(
        f.LastBody("villages/1001/buildings/25/residence/capital"), (QJsonObject { { "password", typed } }));
    QCOMPARE(f.Paths().value(1), QStringLiteral("GET villages/1001/buildings/25/residence"));
    if (status == 204) {
        QCOMPARE(f.host.Toasts, QStringList { "صارت هذه القرية العاصمة." });
        QCOMPARE(f.host.Calls, QStringList { "ReadVillageAsync" });
    } else {
        QCOMPARE(f.host.Toasts, QStringList { "كلمة المرور غير صحيحة." });
        QCOMPARE(f.host.Calls, QStringList());
    }
    // The panel was drawn again: a fresh, empty field.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The line above runs the pending deleteLater calls, which an event loop would otherwise
    // handle later; until then the old field would still be alive.
    QVERIFY(!field);
    QCOMPARE(qobject_cast<TextField *>(f.W("capital-password"))->Value(), QString());
}

void ExpansionTest::foundedVillagesOpenTheMap()
{
    Fix f;
    f.Open("residence", 25, Residence());
    QVERIFY(f.Texts(f.W("work-list"), "war-section").contains("القرى التي أُسّست من هنا  (2)"));
    // The line's name is built from the coordinates and the founding date, while the village's
    // name stands in the value. A test looking for the line by village name would find nothing.
    const QString name = UiKit::CoordsInText(14, -5) + QStringLiteral("  2026-01-04");
    QWidget *link = f.Line(name);
    QVERIFY(link);
    QCOMPARE(f.Value(name), QStringLiteral("قرية الزيتون"));
    QVERIFY(f.Line(UiKit::CoordsInText(9, -9) + QStringLiteral("  2026-01-09")));
    QTest::mouseClick(link, Qt::LeftButton);
    // The map is opened by village id, 1002, with the two other places of the recorded call left
    // as dashes.
    QCOMPARE(f.host.Calls, QStringList { "OpenMap - - 1002" });
}

void ExpansionTest::embassyInAnAlliance()
{
    Fix f;
    f.Open("embassy", 26,
        QJsonObject { { "allianceId", 7 }, { "allianceName", "فرسان النخيل" }, { "canFound", true },
            { "invites", QJsonArray { QJsonObject { { "allianceId", 31 }, { "name", "حرّاس" } } } } });
    // Membership comes first: canFound is true and an invitation is present, yet the single line
    // with the alliance is all that is drawn.
    QCOMPARE(f.Items("work-list"), 1);
    QCOMPARE(f.Value("التحالف"), QStringLiteral("فرسان النخيل"));
    QTest::mouseClick(f.Line("التحالف"), Qt::LeftButton);
    QCOMPARE(f.host.Calls, QStringList { "OpenAlliance -" });
}

void ExpansionTest::embassyFoundingAndInvitations()
{
    Fix f;
    f.Open("embassy", 26,
        QJsonObject { { "allianceId", 0 }, { "canFound", true },
            { "invites",
                QJsonArray { QJsonObject { { "allianceId", 31 }, { "name", "<b>حرّاس</b>" } },
                    QJsonObject { { "allianceId", 32 }, { "name", "فرسان" } } } } });
    QCOMPARE(f.Texts(f.W("alliance-found"), "option-name"), QStringList { "بناء تحالف" });
    auto *tag = qobject_cast<TextField *>(f.W("alliance-tag"));
    auto *name = qobject_cast<TextField *>(f.W("alliance-name"));
    QVERIFY(tag && name);
    QCOMPARE(tag->LabelText(), QStringLiteral("رمز (حتى 8 أحرف)"));
    QCOMPARE(name->LabelText(), QStringLiteral("الاسم (حتى 25 حرفًا)"));
    QCOMPARE(name->MaxLength(), 25);
    QCOMPARE(f.Text("alliance-go"), QStringLiteral("تمام"));
    QVERIFY(f.Texts(f.W("work-list"), "war-section").contains("الإنضمام الى التحالف  (2)"));
    // The alliance's name is chosen by other players. It has to appear with its tags as typed, so
    // the label must be set to plain text; QLabel's automatic mode would show it as bold.
    auto *title = qobject_cast<QLabel *>(Element::QClass(f.W("invite-31"), "option-name"));
    QCOMPARE(title->text(), QStringLiteral("<b>حرّاس</b>"));
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(f.Text("invite-accept-31"), QStringLiteral("قبول"));
    QVERIFY(Classes::Has(f.W("invite-decline-31"), "line-action"));
    QCOMPARE(f.Text("invite-decline-31"), QStringLiteral("رفض الدعوة"));

    tag->SetValue(QStringLiteral("نخل"));
    name->SetValue(QStringLiteral("فرسان النخيل"));
    // Dropping the opening read leaves the requests of the three orders and whatever they trigger.
    f.http.Requests.clear();
    f.B("alliance-go")->click();
    f.Settle();
    QCOMPARE(f.LastBody("villages/1001/buildings/26/embassy/alliance"),
        (QJsonObject { { "tag", "نخل" }, { "name", "فرسان النخيل" } }));
    QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُسّس التحالف."));
    // The button is looked up by name again instead of being kept from before, because an order
    // may have the panel drawn anew. The prepared reply still has no alliance, so the invitations
    // remain after founding one.
    f.B("invite-accept-31")->click();
    f.Settle();
    QCOMPARE(f.host.Toasts.last(), QStringLiteral("انضممت إلى التحالف."));
    f.B("invite-decline-32")->click();
    f.Settle();
    QCOMPARE(f.host.Toasts.last(), QStringLiteral("رُفضت الدعوة."));
    // The filter keeps the orders and drops the reads between them, which leaves their sequence to
    // compare. Declining is a DELETE on the invitation itself, accepting a POST below it.
    QCOMPARE(f.Paths().filter(QRegularExpression("^(POST|DELETE)")),
        (QStringList { "POST villages/1001/buildings/26/embassy/alliance",
            "POST villages/1001/buildings/26/embassy/invites/31/accept",
            "DELETE villages/1001/buildings/26/embassy/invites/32" }));
}

void ExpansionTest::embassyWithoutFounding()
{
    Fix f;
    f.Open("embassy", 26,
        QJsonObject { { "allianceId", 0 }, { "canFound", false }, { "invites", QJsonArray() } });
    // Without the right to found, the form gives way to a note with the needed level. The empty
    // invitation list still gets its own line.
    QVERIFY(!f.W("alliance-found"));
    QCOMPARE(
        f.Texts(f.W("work-list"), "option-desc"), QStringList { "بناء تحالف يحتاج سفارة من المستوى 3." });
    QCOMPARE(f.Texts(f.W("work-list"), "empty"), QStringList { "لا شيء." });
}

void ExpansionTest::mansion()
{
    Fix f;
    f.Open("mansion", 31,
        QJsonObject { { "hero", QJsonObject { { "name", "سيف" }, { "level", 7 } } },
            { "oases", QJsonArray { Oasis(5001, 13, -6, 0), Oasis(5002, 11, -8, 9100) } },
            { "maxOases", 3 } });
    QCOMPARE(f.Texts(f.W("mansion-hero"), "option-name"), QStringList { "سيف  ·  المستوى 7" });
    QCOMPARE(f.Text("mansion-open-hero"), QStringLiteral("شاشة البطل"));
    f.B("mansion-open-hero")->click();
    QCOMPARE(f.host.Calls, QStringList { "OpenHero attributes" });
    // The heading shows oases held against the maximum, 2 of 3, and then the length of the list
    // below it, again 2.
    QVERIFY(f.Texts(f.W("work-list"), "war-section").contains("الواحات  (2 من 3)  (2)"));

    auto *title = qobject_cast<QLabel *>(Element::QClass(f.W("oasis-5001"), "option-name"));
    QCOMPARE(title->text(), QStringLiteral("واحة (13|-6)"));
    // The coordinates contain a minus sign and a bar, which would be reordered in a right-to-left
    // label, so the title is laid out left to right. The bonuses get a left-to-right mark each for
    // the same reason.
    QCOMPARE(title->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(f.Value("الولاء", f.W("oasis-5001")), QStringLiteral("\u200E80%"));
    QVERIFY(f.Texts(f.W("oasis-5001"), "option-desc").contains("\u200E+25% قمح  ·  \u200E+25% حديد"));
    QCOMPARE(f.Text("oasis-leave-5001"), QStringLiteral("ترك الواحة"));
    QVERIFY(!f.W("oasis-stay-5001"));
    // Being left: the countdown with its stay button, and no leave button.
    QVERIFY(!f.W("oasis-leave-5002"));
    QCOMPARE(f.Value("تُترك بعد", f.W("oasis-5002")), QStringLiteral("1:30:00"));
    QCOMPARE(f.Text("oasis-stay-5002"), QStringLiteral("إلغاء الترك"));
    QVERIFY(Classes::Has(f.W("oasis-stay-5002"), "line-action"));

    f.B("oasis-stay-5002")->click();
    f.Settle();
    // The opening read was not cleared, so it is request 0 and the order is request 1. The path
    // ends in the task id 9100 and not in the oasis id 5002.
    QCOMPARE(f.Paths().value(1), QStringLiteral("DELETE villages/1001/buildings/31/mansion/leaving/9100"));
    QCOMPARE(f.host.Toasts.last(), QStringLiteral("بقيت الواحة."));
    f.B("oasis-leave-5001")->click();
    f.Settle();
    QVERIFY(f.Paths().contains("POST villages/1001/buildings/31/mansion/oases/5001/leave"));
    QCOMPARE(f.host.Toasts.last(), QStringLiteral("تُترك الواحة."));
}

void ExpansionTest::mansionWithoutOasesOrHero()
{
    Fix f;
    f.Open("mansion", 31, QJsonObject { { "oases", QJsonArray() }, { "maxOases", 1 } });
    // A reply without a hero is valid: the card stays and shows a general title in place of name
    // and level.
    QCOMPARE(f.Texts(f.W("mansion-hero"), "option-name"), QStringList { "البطل" });
    QVERIFY(f.Texts(f.W("work-list"), "war-section").contains("الواحات  (0 من 1)  (0)"));
    QCOMPARE(f.Texts(f.W("work-list"), "empty"), QStringList { "لا شيء." });
}

void ExpansionTest::warriorsClosed()
{
    Fix f;
    f.Open("warriors", 35,
        QJsonObject { { "open", false }, { "gold", 90 }, { "hours", 2 },
            { "kinds", QJsonArray { Mercenary(51, "مرتزق") } } });
    // The reply does list a kind, but a closed market must not offer it; the reason is the single
    // item drawn.
    QCOMPARE(f.Items("work-list"), 1);
    QCOMPARE(f.Texts(f.W("work-list"), "option-reason"),
        QStringList { "لايمكنك استخدام سوق المحاربين وسكانك أقل من 200 ساكن" });
}

void ExpansionTest::warriorsHire_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QJsonArray>("troops");
    // A kind left at 0 is dropped from the order and the others keep the panel's order. With all
    // three at 0 the request is still sent, with an empty list.
    QTest::newRow("one kind") << QList<int> { 0, 5, 0 }
                              << QJsonArray { QJsonObject { { "troopId", 52 }, { "count", 5 } } };
    QTest::newRow("two kinds in their order")
        << QList<int> { 2, 0, 7 }
        << QJsonArray { QJsonObject { { "troopId", 51 }, { "count", 2 } },
               QJsonObject { { "troopId", 53 }, { "count", 7 } } };
    QTest::newRow("none") << QList<int> { 0, 0, 0 } << QJsonArray();
}

void ExpansionTest::warriorsHire()
{
    QFETCH(QList<int>, counts);
    QFETCH(QJsonArray, troops);
    Fix f;
    f.Open("warriors", 35,
        QJsonObject { { "open", true }, { "gold", 1250 }, { "hours", 2 },
            { "kinds", QJsonArray { Mercenary(51, "راجل"), Mercenary(52, "رامٍ"), Mercenary(53, "فارس") } } });
    QCOMPARE(f.Value("الذهب"), QStringLiteral("1,250"));
    QVERIFY(f.Texts(f.W("work-list"), "option-desc").contains("يصل الجنود بعد 2 ساعة."));
    QVERIFY(f.Texts(f.W("mercenary-52"), "option-desc").contains("المتوفر 1,500  ·  3 ذهب للواحد"));
    QVERIFY(Classes::Has(f.W("mercenary-hire"), "gold-button"));
    QCOMPARE(f.Text("mercenary-hire"), QStringLiteral("تدريب"));
    // The ids and the row's counts run in step, so counts[1] belongs to kind 52. Every slider has
    // to start at 0, or kinds the player left alone would be hired.
    const int ids[] = { 51, 52, 53 };
    for (int i = 0; i < 3; ++i) {
        auto *slider = qobject_cast<QSlider *>(f.W(QStringLiteral("mercenary-count-%1").arg(ids[i])));
        QVERIFY(slider);
        QCOMPARE(slider->value(), 0);
        QCOMPARE(slider->maximum(), 12);
        slider->setValue(counts[i]);
    }
    f.B("mercenary-hire")->click();
    f.Settle();
    // LastBody gives a bare empty object when nothing was sent, which differs from an object with
    // an empty troops list. The row with no counts therefore proves that the order went out.
    QCOMPARE(f.LastBody("villages/1001/buildings/35/warriors/hire"), (QJsonObject { { "troops", troops } }));
    QCOMPARE(f.host.Toasts, QStringList { "الجنود في الطريق إليك." });
}

void ExpansionTest::warriorsWithoutKinds()
{
    Fix f;
    f.Open("warriors", 35,
        QJsonObject { { "open", true }, { "gold", 5 }, { "hours", 1 }, { "kinds", QJsonArray() } });
    // An open market without kinds has nothing to order, so the hire button is left out together
    // with the sliders.
    QCOMPARE(f.Texts(f.W("work-list"), "empty"), QStringList { "لا يوجد قوات حاليا للتدريب" });
    QVERIFY(!f.W("mercenary-hire"));
}

void ExpansionTest::panelLeftWhileWaiting_data()
{
    QTest::addColumn<QString>("what"); // "read" or "order"
    QTest::addColumn<bool>("leaveView"); // the village view left, else the sheet closed
    QTest::newRow("read, sheet closed") << "read" << false;
    QTest::newRow("read, view left") << "read" << true;
    QTest::newRow("order, sheet closed") << "order" << false;
    QTest::newRow("order, view left") << "order" << true;
}

// A panel may be gone by the time its answer arrives. The answer is held, the panel is left in one
// of two ways, and the answer is then released; it must draw nothing, show no toast and start no
// further request.
void ExpansionTest::panelLeftWhileWaiting()
{
    QFETCH(QString, what);
    QFETCH(bool, leaveView);
    Fix f;
    const QJsonObject market { { "open", true }, { "gold", 5 }, { "hours", 1 },
        { "kinds", QJsonArray { Mercenary(51, "راجل") } } };
    // For an order the panel has to be loaded before the hold is set, otherwise the hold would
    // catch the read and not the order.
    if (what == QLatin1String("order"))
        f.Open("warriors", 35, market);
    auto held = f.http.HoldNext();
    if (what == QLatin1String("order"))
        f.B("mercenary-hire")->click();
    else
        f.host.OpenWork(QStringLiteral("warriors"), 35, QStringLiteral("سوق المحاربين"));
    f.Settle();
    // The list is watched through a guarded pointer and its item count noted before leaving. For a
    // held read the count is 0, for a held order it is the loaded panel's.
    QPointer<QWidget> list = f.W("work-list");
    const int drawn = list->layout()->count();
    if (leaveView)
        f.host.LeaveView();
    else
        f.host.CloseWork();
    // Counted after leaving and before the release, so any request beyond this number was caused
    // by the late answer.
    const int requests = f.http.Requests.size();
    held.Set(HttpReply { 200, QJsonDocument(market).toJson() });
    f.Settle();
    QCOMPARE(f.http.Requests.size(), requests); // no reload
    QCOMPARE(f.host.Toasts, QStringList());
    QCOMPARE(f.host.Calls, QStringList());
    QVERIFY(list);
    QCOMPARE(list->layout()->count(), drawn);
    if (what == QLatin1String("read"))
        QCOMPARE(drawn, 0);
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

void ExpansionTest::residenceScreenshot()
{
    Fix f;
    // Loyalty 60 is the highest value still marked as danger, so the picture includes that style.
    f.Open("residence", 25, Residence({ { "loyalty", 60 } }));
    QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("residence")));
    // The other three panels, each with what a player in the middle of a round sees.
    struct Shot {
        QString panel, title;
        qint64 slot;
        QJsonObject reply;
    };
    const QList<Shot> panels {
        { "embassy", "السفارة", 26,
            QJsonObject { { "allianceId", 0 }, { "canFound", true },
                { "invites",
                    QJsonArray { QJsonObject { { "allianceId", 31 }, { "name", "حرّاس الواحة" } },
                        QJsonObject { { "allianceId", 32 }, { "name", "فرسان الشمال" } } } } } },
        { "mansion", "قصر الأبطال", 31,
            QJsonObject { { "hero", QJsonObject { { "name", "سيف" }, { "level", 7 } } },
                { "oases", QJsonArray { Oasis(5001, 13, -6, 0), Oasis(5002, 11, -8, 9100) } },
                { "maxOases", 3 } } },
        { "warriors", "سوق المحاربين", 35,
            QJsonObject { { "open", true }, { "gold", 1250 }, { "hours", 2 },
                { "kinds",
                    QJsonArray { Mercenary(51, "راجل"), Mercenary(52, "رامٍ"), Mercenary(53, "فارس") } } } },
    };
    // One bench serves all the panels, so each opens in place of the one before. The title is
    // checked first, to be sure that the picture about to be saved is of the right panel.
    for (const Shot &shot : panels) {
        f.Open(shot.panel, shot.slot, shot.reply, shot.title);
        QCOMPARE(f.Text("work-title"), shot.title);
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("work-panels-") + shot.panel));
    }
}

namespace {

// The screen over HTTP against the sample world on loopback.
struct World : SampleWorldRig {
    ExpansionScreen screen { &host };
    World()
    {
        SignInDemo(QStringLiteral("t-expansion"));
        host.Serve(screen, { "residence", "embassy", "mansion", "warriors" });
    }
    // Lets real I/O and what falls due now run until the condition holds.
    bool Until(const std::function<bool()> &done) { return WaitReal(done, &time); }
    // Shows that a read is over even when the panel it drew has no widget with a name to wait for,
    // as with the closed market.
    bool Loaded() { return !Element::Displayed(W("work-loading")); }
};

} // namespace

void ExpansionTest::fourPanelsAgainstTheSampleWorld()
{
    World w;
    // The capital's panels, as their buildings' cards name them.
    struct Panel {
        int slot;
        const char *key, *shows;
    };
    for (const Panel &p :
        { Panel { 25, "residence", "settler-10" }, Panel { 26, "embassy", "alliance-found" },
            Panel { 31, "mansion", "oasis-stay-5002" }, Panel { 35, "warriors", "mercenary-hire" } }) {
        // The card is fetched first, so the test follows the same route as a player: the
        // building's own card names the panel that is opened for it.
        const auto card = RunReal(w.api.FieldAsync(1001, p.slot, {}));
        QVERIFY(card.Ok());
        QCOMPARE(card.Value()->Panel, QString::fromLatin1(p.key));
        w.host.OpenWork(QString::fromLatin1(p.key), p.slot, card.Value()->Name);
        // shows names a widget that exists only once the reply has been drawn, so finding it
        // proves the whole path from request to panel. The key is the failure message that tells
        // which of the four panels got stuck.
        QVERIFY2(w.Until([&] { return w.W(QString::fromLatin1(p.shows)) != nullptr; }), p.key);
    }
    // Hiring spends gold and thins the kind out for the next read.
    qobject_cast<QSlider *>(w.W("mercenary-count-52"))->setValue(4);
    qobject_cast<QAbstractButton *>(w.W("mercenary-hire"))->click();
    QVERIFY(w.Until([&] { return !w.host.Toasts.isEmpty(); }));
    QCOMPARE(w.host.Toasts.last(), QStringLiteral("الجنود في الطريق إليك."));
    // The new maximum comes from the read after the order. The slider is looked up on each try and
    // may be missing in between, while the panel is being drawn again, so its absence counts as
    // not yet.
    QVERIFY(w.Until([&] {
        return w.W("mercenary-count-52")
            && qobject_cast<QSlider *>(w.W("mercenary-count-52"))->maximum() == 8;
    }));

    // The second village is closed to mercenaries and moves the capital with the demo's password.
    w.host.SetVillageId(1002);
    w.host.OpenWork(QStringLiteral("warriors"), 35, QStringLiteral("سوق المحاربين"));
    QVERIFY(w.Until([&] { return w.Loaded(); }));
    QVERIFY(!w.W("mercenary-hire"));
    w.host.OpenWork(QStringLiteral("residence"), 25, QStringLiteral("السكن"));
    QVERIFY(w.Until([&] { return w.W("capital-go") != nullptr; }));
    qobject_cast<TextField *>(w.W("capital-password"))->SetValue(QStringLiteral("wrong"));
    qobject_cast<QAbstractButton *>(w.W("capital-go"))->click();
    // Toasts are counted over the whole test: one from hiring, the second for the wrong password,
    // the third for the right one. Waiting for the count keeps an older message from being taken
    // for the new one.
    QVERIFY(w.Until([&] { return w.host.Toasts.size() == 2; }));
    QCOMPARE(w.host.Toasts.last(), QStringLiteral("كلمة المرور غير صحيحة."));
    // The refused order draws the panel again with an empty field. Typing before that would go
    // into a field about to be replaced, so the test waits until the button can be pressed.
    QVERIFY(w.Until([&] { return w.W("capital-go") && w.W("capital-go")->isEnabled(); }));
    qobject_cast<TextField *>(w.W("capital-password"))
        ->SetValue(QString::fromLatin1(SampleWorld::DemoPassword));
    qobject_cast<QAbstractButton *>(w.W("capital-go"))->click();
    QVERIFY(w.Until([&] { return w.host.Toasts.size() == 3; }));
    QCOMPARE(w.host.Toasts.last(), QStringLiteral("صارت هذه القرية العاصمة."));
    // Moving the capital changes two villages: the flag is set on 1002 and cleared on 1001. Both
    // are read from the world's own data, not from what the panel shows.
    QVERIFY(w.world.VillageData(1002)["isCapital"].toBool());
    QVERIFY(!w.world.VillageData(1001)["isCapital"].toBool());
    QVERIFY(w.Until([&] { return w.Loaded() && !w.W("capital-go"); }));
    QCOMPARE(w.host.runs.Escaped(), QStringList());
}

// Supplies main with an application object, which the widgets need before they can be created. The
// include after it brings in the meta-object code for the class declared in this source file.
QTEST_MAIN(ExpansionTest)
#include "tst_expansion.moc"
