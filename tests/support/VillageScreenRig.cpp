/*
 * Assembles a village screen with optional stages and map, and answers its requests from data a
 * test can change. Setup prepares the account, the root, the stages and the request handler in
 * that order, and only then opens the screen if asked, because opening sends requests at once.
 * Requests go through Scripted, which reads the current replies, me and village, so a test edits
 * these and calls Reread to see the result. The screen holds plain pointers to the stages and the
 * root, which the rig owns, so the screen has to go first. The free functions build the JSON that
 * tests feed in.
 */
#include "VillageScreenRig.h"

#include "TestAsync.h"
#include "scene/StageCanvas.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/Loader.h"
#include "ui/Placement.h"

#include <QCoreApplication>
#include <QLayout>

QJsonObject Json(const QString &fixture)
{
    return QJsonDocument::fromJson(TestAssets::Fixture(fixture)).object();
}

QByteArray Bytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// o is taken by value, so the caller's object keeps its own id.
QByteArray BytesAs(QJsonObject o, qint64 id)
{
    o[QStringLiteral("id")] = id;
    return Bytes(o);
}

// Only id and name follow the arguments; the links are numbered from 1001, so VillageOf(1002, 2)
// lists 1001 and 1002.
QJsonObject VillageOf(qint64 id, int count)
{
    QJsonObject v = Json(QStringLiteral("sample-world/village.json"));
    v[QStringLiteral("id")] = id;
    v[QStringLiteral("name")] = QStringLiteral("قرية %1").arg(id);
    QJsonArray links;
    for (int i = 0; i < count; ++i)
        links.append(
            QJsonObject { { QStringLiteral("id"), 1001 + i }, { QStringLiteral("name"), QStringLiteral("ق") },
                { QStringLiteral("x"), i }, { QStringLiteral("y"), 0 } });
    QJsonObject frame = v[QStringLiteral("frame")].toObject();
    frame[QStringLiteral("villages")] = links;
    v[QStringLiteral("frame")] = frame;
    v[QStringLiteral("builds")] = QJsonArray();
    return v;
}

QJsonObject BareVillage()
{
    QJsonObject v = Json(QStringLiteral("sample-world/village.json"));
    v[QStringLiteral("id")] = 1001;
    v[QStringLiteral("builds")] = QJsonArray();
    v[QStringLiteral("movements")] = QJsonArray();
    v[QStringLiteral("isSpecial")] = false;
    return v;
}

// The task id follows from the slot: slot 4 gives task 504. Two builds on one slot would therefore
// share an id.
QJsonObject Build(int slot, int remaining, const QString &name, int toLevel)
{
    return { { "taskId", 500 + slot }, { "slot", slot }, { "itemId", 2 }, { "name", name },
        { "toLevel", toLevel }, { "remainingSeconds", remaining } };
}

// Merges change into the entries whose slot matches, keeping their other keys. Without a match the
// entries stay as they were. An entry lacking a slot reads as slot 0.
void SetSlot(QJsonObject &village, const char *list, int slot, const QJsonObject &change)
{
    QJsonArray a = village[QLatin1String(list)].toArray();
    for (int i = 0; i < a.size(); ++i) {
        QJsonObject o = a[i].toObject();
        if (o[QStringLiteral("slot")].toInt() == slot) {
            for (auto it = change.begin(); it != change.end(); ++it)
                o[it.key()] = it.value();
            // The array, and each object taken from it, is a copy, so both are written back: the
            // entry here, the whole list after the loop.
            a[i] = o;
        }
    }
    village[QLatin1String(list)] = a;
}

QJsonObject CellCard(qint64 id, const QJsonArray &actions, const QJsonObject &over)
{
    QJsonObject o { { "id", id }, { "x", 14 }, { "y", -5 }, { "state", 2 }, { "title", "قرية الوادي" },
        { "playerId", 77 }, { "playerName", "Ali" }, { "allianceName", "الصقور" }, { "actions", actions },
        { "farmTroopId", 1 }, { "farmTroopName", "جندي" }, { "farmCount", 12 } };
    // Applied last, so a key in over wins against the default, and a key the card lacks is added.
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QJsonObject Action(const QString &kind, bool enabled)
{
    return QJsonObject { { "kind", kind }, { "enabled", enabled }, { "text", kind } };
}

VillageScreenRig::Options OnStages(QSize size)
{
    return { .size = size, .stages = true, .village = BareVillage() };
}

VillageScreenRig::Options OnMap(QSize size)
{
    return { .size = size, .map = true, .open = true };
}

VillageScreenRig::VillageScreenRig(Options options)
{
    // Comes before Setup, which may already open the screen and send its first requests. The
    // constructor for a real server does not sign in.
    SignIn();
    Setup(std::move(options));
}

VillageScreenRig::VillageScreenRig(const QString &baseUrl, Options options)
    : RoutedRig(baseUrl)
{
    Setup(std::move(options));
}

void VillageScreenRig::Setup(Options options)
{
    me = Json(QStringLiteral("sample-world/me.json"));
    // Copies the given village, so later edits through SetFrame or the member leave the caller's
    // object alone.
    village = options.village ? *options.village : Json(QStringLiteral("sample-world/village.json"));
    plainLayout = options.plainLayout;
    Element::MarkRoot(&root);
    root.resize(options.size);
    root.Rescale();
    // Shown, so that layouts give every element its real place (taps land inside it).
    root.show();
    if (options.stages) {
        fields = VillageStage::Load();
        // A test's own factory has to return a stage, since it is used without a null check a few
        // lines below.
        centre = options.centre ? options.centre() : CentreStage::Load();
        canvas = new StageCanvas(&root);
        canvas->show();
        // The canvas receives plain pointers; fields and centre stay owned by the rig.
        canvas->AddStage(fields.get());
        canvas->AddStage(centre.get());
        // Both stages start inactive, so neither is on until something activates it.
        fields->SetActive(false);
        centre->SetActive(false);
    }
    if (options.map)
        map = MapStage::Load();
    http.SetHandler([this](const RecordedRequest &r) { return Scripted(r); });
    // A static call, so it concerns state that outlasts a single screen; it runs before this rig's
    // screen is made so that an earlier test does not influence it.
    VillageScreen::ResetHeroArgument();
    if (options.open) {
        Open();
        Pump();
    }
}

VillageScreenRig::~VillageScreenRig()
{
    // The shared pointer's deleter only posts the deletion, and the next line delivers it now.
    // Left to the members' destruction, the stages and the root would be gone before the screen.
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void VillageScreenRig::Show(const QString &view)
{
    // The canvas stays beneath the views, as the application keeps it.
    if (canvas) {
        // Taken out of the root first, so that clearing the root does not remove the canvas along
        // with the old view.
        canvas->setParent(nullptr);
        Element::Clear(&root);
        canvas->setParent(&root);
        // Changing a widget's parent hides it, so it must be shown again.
        canvas->show();
    } else {
        Element::Clear(&root);
    }
    // With plainLayout the view's name is ignored and the same bare view is built each time.
    QWidget *tree = plainLayout ? Plain() : Loader::Load(QStringLiteral("Kavrolin/") + view);
    Grow::Set(tree, 1);
    Element::Add(&root, tree);
    if (canvas) {
        // Applies the pending layout now instead of at a later event pass, so Cover runs when the
        // new view already has its place.
        if (root.layout())
            root.layout()->activate();
        canvas->Cover();
    }
}

// Builds just the named elements by hand. The bars' heights are computed from the root's height at
// this moment: 1920 gives 384 for the top bar and 230.4 for the navigation bar. They are pinned to
// the edges by Placement, while the middle grows to fill the column.
QWidget *VillageScreenRig::Plain()
{
    auto *view = Box::Column();
    view->setObjectName(QStringLiteral("village"));
    auto *layer = Box::Column();
    layer->setObjectName(QStringLiteral("stage-layer"));
    auto *centreButton = new Button(QStringLiteral("مركز القرية"));
    centreButton->setObjectName(QStringLiteral("village-centre"));
    Element::Add(layer, centreButton);
    Element::Add(view, layer);
    auto *middle = Box::Column();
    middle->setObjectName(QStringLiteral("village-middle"));
    Grow::Set(middle, 1);
    Element::Add(view, middle);
    auto *top = Box::Column();
    top->setObjectName(QStringLiteral("village-top"));
    Edges t;
    t.left = t.right = t.top = Length::Win(0);
    t.height = Length::Win(root.height() / 5.0);
    Placement::Set(top, t);
    Element::Add(view, top);
    auto *nav = Box::Row();
    nav->setObjectName(QStringLiteral("nav"));
    Edges n;
    n.left = n.right = n.bottom = Length::Win(0);
    n.height = Length::Win(root.height() * 0.12);
    Placement::Set(nav, n);
    Element::Add(view, nav);
    return view;
}

void VillageScreenRig::Make()
{
    // A stage or map that the options did not ask for is passed as null. The show callback leads
    // back to Show, and signing out merely counts, so a test can check signOuts.
    screen = std::shared_ptr<VillageScreen>(new VillageScreen({ .api = &api,
                                                .root = &root,
                                                .stage = fields.get(),
                                                .centre = centre.get(),
                                                .map = map.get(),
                                                .show = [this](const QString &view) { Show(view); },
                                                .run = runs.Run(),
                                                .signOut = [this] { ++signOuts; } }),
        [](VillageScreen *s) { s->deleteLater(); });
}

void VillageScreenRig::Open()
{
    Make();
    screen->Start();
    Settle();
}

void VillageScreenRig::Open(const QString &tab)
{
    Open();
    screen->ShowDrawer(tab);
    Settle();
}

void VillageScreenRig::Reread()
{
    // The work captures a plain pointer, so it does not keep the screen alive by itself; the rig's
    // shared pointer does that. The screen must have been made before.
    VillageScreen *s = screen.get();
    screen->Run([s] { return s->ReadVillageAsync(); });
    Settle();
}

void VillageScreenRig::Settle(qint64 ms)
{
    SettleOver(time, ms);
}

bool VillageScreenRig::Seen(const QString &name) const
{
    const QWidget *w = W(name);
    // isHidden looks at the widget's own flag, so an element inside a hidden parent still counts
    // as seen; isVisible would demand shown parents too.
    return w && !w->isHidden();
}

QStringList VillageScreenRig::Paths(const QString &prefix) const
{
    QStringList out;
    for (const QString &p : RoutedRig::Paths(prefix))
        if (!p.endsWith(QLatin1String("ping")))
            out << p;
    return out;
}

int VillageScreenRig::VillageReads(qint64 id) const
{
    return int(To(QStringLiteral("GET"), QStringLiteral("villages/") + QString::number(id)).size());
}

QWidget *VillageScreenRig::Mark(const QString &badge) const
{
    // Searches beneath the badge, so the mark of another badge is not picked up.
    return Element::Q(W(badge), QStringLiteral("classic-level"));
}

QStringList VillageScreenRig::MenuButtons() const
{
    QStringList out;
    // Without the menu's row the list stays empty instead of failing.
    if (QWidget *row = W(QStringLiteral("map-tap-buttons")))
        for (auto *b : row->findChildren<QAbstractButton *>())
            out << b->objectName();
    return out;
}

void VillageScreenRig::SetFrame(const char *key, const QJsonValue &value)
{
    // Frame returns a copy, so the changed object is stored back into village. The screen sees it
    // after its next read.
    QJsonObject frame = Frame();
    frame[QLatin1String(key)] = value;
    village[QStringLiteral("frame")] = frame;
}

HttpReply VillageScreenRig::Scripted(const RecordedRequest &r) const
{
    // The test's own replies come first, so they can override the defaults below, including those
    // for "me" and "villages/1001".
    if (const auto reply = replies.Find(r))
        return *reply;
    const QString path = PathReplies::PathOf(r);
    if (path == QLatin1String("me"))
        return HttpReply { 200, Bytes(me) };
    // Only this village and only GET are covered: a read of "villages/1002" gets "{}" unless
    // replies has an entry for it.
    if (path == QLatin1String("villages/1001") && r.Method == QLatin1String("GET"))
        return HttpReply { 200, Bytes(village) };
    if (path == QLatin1String("notify"))
        return HttpReply { 200, QByteArrayLiteral("[]") };
    return HttpReply { 200, QByteArrayLiteral("{}") };
}
