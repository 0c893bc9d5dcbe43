/*
 * Answers the client's requests from a JSON village held in memory, so a test edits data and then
 * inspects the resulting widgets by object name. The free functions build and change that JSON.
 * Constructing the rig sets up the window, canvas, stages and request handler, but the screen
 * exists only after Open. Changes made before Open are in the first read; later changes to the
 * village need Reread.
 */
#pragma once

// The village screen on the shipped stages and the real client over a scripted server, for the
// tests of the stages' badges, bubbles, camera and tap menu.
#include "ApiRig.h"
#include "RunRecorder.h"
#include "Screenshot.h"
#include "TestAssets.h"

#include "kit/UiKit.h"
#include "scene/StageCanvas.h"
#include "scene/Texture.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/Placement.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "village/CentreStage.h"
#include "village/VillageScreen.h"
#include "village/VillageStage.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error.
inline QJsonObject Json(const QString &fixture)
{
    return QJsonDocument::fromJson(TestAssets::Fixture(fixture)).object();
}

inline QByteArray Bytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The sample village with no builds and no movements unless a test adds them.
inline QJsonObject Village()
{
    QJsonObject v = Json(QStringLiteral("sample-world/village.json"));
    // The request handler uses the same number for selectedVillageId and for the path
    // villages/1001, so the three must change together.
    v[QStringLiteral("id")] = 1001;
    v[QStringLiteral("builds")] = QJsonArray();
    v[QStringLiteral("movements")] = QJsonArray();
    v[QStringLiteral("isSpecial")] = false;
    return v;
}

inline QJsonObject Build(
    int slot, int remaining, const QString &name = QStringLiteral("حفرة طين"), int toLevel = 3)
{
    // The task id derives from the slot, so slot 7 gives 507. Builds on different slots get
    // different ids; two on one slot would share theirs.
    return { { "taskId", 500 + slot }, { "slot", slot }, { "itemId", 2 }, { "name", name },
        { "toLevel", toLevel }, { "remainingSeconds", remaining } };
}

// Changes one entry of a list of records by its slot.
inline void SetSlot(QJsonObject &village, const char *list, int slot, const QJsonObject &change)
{
    // Qt JSON values are copies, so an edited entry goes back into the array and the array back
    // into the village, or the change would be lost.
    QJsonArray a = village[QLatin1String(list)].toArray();
    for (int i = 0; i < a.size(); ++i) {
        QJsonObject o = a[i].toObject();
        // Every entry with this slot is changed, and none if nothing matches. An entry without a
        // slot reads as 0.
        if (o[QStringLiteral("slot")].toInt() == slot) {
            // Merges instead of replacing: { slot 3, toLevel 2 } changed by { toLevel 4 } becomes
            // { slot 3, toLevel 4 }.
            for (auto it = change.begin(); it != change.end(); ++it)
                o[it.key()] = it.value();
            a[i] = o;
        }
    }
    village[QLatin1String(list)] = a;
}

struct StageRig : ApiRig {
    TestAssets assets;
    RootWindow root;
    RunRecorder runs;
    std::unique_ptr<VillageStage> fields = VillageStage::Load();
    std::unique_ptr<CentreStage> centre;
    // Owned by root as its Qt parent, except for the moment in Open when the views are swapped.
    StageCanvas *canvas = nullptr;
    std::shared_ptr<VillageScreen> screen;
    QJsonObject village = Village();
    // Read each time a view is shown, so it must be set before Open to affect the first one.
    bool plainLayout = false;
    // When false, the account request answers 503, unless replies holds an entry for it.
    bool accountReadable = true;
    // Replies by "METHOD path" (after "api/v1/"), ahead of the others.
    QHash<QString, HttpReply> replies;

    explicit StageRig(QSize size = QSize(1080, 1920), std::unique_ptr<CentreStage> centreStage = nullptr)
        : centre(centreStage ? std::move(centreStage) : CentreStage::Load())
    {
        Element::MarkRoot(&root);
        root.resize(size);
        root.Rescale();
        root.show();
        canvas = new StageCanvas(&root);
        canvas->show();
        canvas->AddStage(fields.get());
        canvas->AddStage(centre.get());
        fields->SetActive(false);
        centre->SetActive(false);
        // Runs for each request and reads the members as they are then, so a test can change the
        // answers between reads.
        http.SetHandler([this](const RecordedRequest &r) {
            // Drops the seven characters of "api/v1/", turning "api/v1/villages/1001" into
            // "villages/1001".
            const QString path = r.Path.mid(7);
            // The key includes the method, so "POST notify" leaves GET alone. The built-in answers
            // below ignore the method.
            if (const auto it = replies.find(r.Method + QLatin1Char(' ') + path); it != replies.end())
                return *it;
            if (path == QLatin1String("me") && !accountReadable)
                return HttpReply { 503, QByteArrayLiteral("{}") };
            if (path == QLatin1String("me")) {
                QJsonObject me = Json(QStringLiteral("sample-world/me.json"));
                me[QStringLiteral("selectedVillageId")] = 1001;
                return HttpReply { 200, Bytes(me) };
            }
            if (path == QLatin1String("villages/1001"))
                return HttpReply { 200, Bytes(village) };
            if (path == QLatin1String("notify"))
                return HttpReply { 200, QByteArrayLiteral("[]") };
            // Any other request succeeds with an empty object.
            return HttpReply { 200, QByteArrayLiteral("{}") };
        });
        VillageScreen::ResetHeroArgument();
    }
    ~StageRig()
    {
        // The deleter only posts the deletion. Sending the deferred deletes here destroys the
        // screen while the stages, root and api it points to still exist.
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A bare view: a top bar ending at 20 % of the height, a navigation bar of the last 12 %,
    // and the centre button in the stage layer.
    QWidget *Plain()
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
        // At the default height of 1920 this is 384, and the navigation bar below gets 230.4. Both
        // are worked out when the view is built and do not follow a later resize.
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
    void Open()
    {
        auto show = [this](const QString &view) {
            // The canvas stays beneath the views, as the application keeps it.
            canvas->setParent(nullptr);
            // The canvas is detached at this point, so clearing the root cannot remove it.
            Element::Clear(&root);
            canvas->setParent(&root);
            // Qt hides a widget when its parent changes, so it has to be shown again.
            canvas->show();
            QWidget *tree = plainLayout ? Plain() : Loader::Load(QStringLiteral("Kavrolin/") + view);
            Grow::Set(tree, 1);
            Element::Add(&root, tree);
            // Lays out the new tree at once instead of on a later event, so the widgets have their
            // places before Cover runs.
            if (root.layout())
                root.layout()->activate();
            canvas->Cover();
        };
        screen = std::shared_ptr<VillageScreen>(new VillageScreen({ .api = &api,
                                                    .root = &root,
                                                    .stage = fields.get(),
                                                    .centre = centre.get(),
                                                    .show = show,
                                                    .run = runs.Run() }),
            [](VillageScreen *s) { s->deleteLater(); });
        screen->Start();
        Settle();
    }
    void Settle(qint64 ms = 0) { SettleOver(time, ms); }
    // A fresh read of the village as it is now.
    void Reread()
    {
        // Needs Open first, since screen is null until then.
        runs.Run()([this]() -> QCoro::Task<void> { co_await screen->ReadVillageAsync(); });
        Settle();
    }
    QWidget *W(const QString &name) const { return Element::Q(const_cast<RootWindow *>(&root), name); }
    QAbstractButton *B(const QString &name) const { return qobject_cast<QAbstractButton *>(W(name)); }
    // Seen: not hidden, and its parent chain up to the stage layer not hidden either.
    bool Seen(const QString &name) const
    {
        const QWidget *w = W(name);
        return w && !w->isHidden();
    }
    QString Text(const QString &name) const
    {
        auto *l = qobject_cast<QLabel *>(W(name));
        // The marker tells a missing label, or a widget that is not a label, from a label with
        // empty text.
        return l ? l->text() : QStringLiteral("<none>");
    }
    int Count(const QString &method, const QString &path) const { return Sent(method, path); }
    int Gets(const QString &path) const { return Count(QStringLiteral("GET"), path); }
    int Posts(const QString &path) const { return Count(QStringLiteral("POST"), path); }
    QWidget *Mark(const QString &badge) const
    {
        // Searches from the badge instead of the root, so a mark of the same name under another
        // badge is not picked up.
        return Element::Q(W(badge), QStringLiteral("classic-level"));
    }
};
