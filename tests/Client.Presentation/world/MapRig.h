/*
 * Sets up a running village screen for map tests and builds the JSON that its scripted replies
 * carry. The constructor signs in, sizes and shows the root, fills the reply table and only then
 * starts the screen, because a reply must be in the table before its path is asked for. Tests then
 * act through Run or the named widgets and read the outcome from widgets or from the recorded
 * requests. CellCard and Action make cell data for a test to put into a reply.
 */
#pragma once

#include "RunRecorder.h"
#include "ScreenRig.h"
#include "TestAssets.h"
#include "TestAsync.h"

#include "kit/UiKit.h"
#include "shell/GameApp.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "ui/TextField.h"
#include "village/VillageScreen.h"
#include "world/MapStage.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QtTest>

// The real village screen on a phone-sized root, over the real client and a scripted transport
// that answers by method and path ("GET villages/1001/map?..."); unknown paths answer "{}".
// The map stage is the shipped one.
struct MapRig : RoutedRig {
    RootWindow root;
    RunRecorder runs;
    // The screen gets this stage as a raw pointer, so the rig owns it and has to keep it alive for
    // as long as the screen exists.
    std::unique_ptr<MapStage> map = MapStage::Load();
    std::shared_ptr<VillageScreen> screen;

    explicit MapRig(QSize size = QSize(1080, 1920))
    {
        SignIn();
        Element::MarkRoot(&root);
        root.resize(size);
        root.Rescale();
        root.show();
        QJsonObject me = Json(TestAssets::Fixture(QStringLiteral("sample-world/me.json")));
        QJsonObject village = Json(TestAssets::Fixture(QStringLiteral("sample-world/village.json")));
        replies.insert(QStringLiteral("GET me"), Reply(me));
        replies.insert(QStringLiteral("GET villages/1001"), Reply(village));
        // Reply has already turned the first village into bytes, so changing the same object here
        // makes a second village and leaves the reply for 1001 as it was.
        village["id"] = 1002;
        village["name"] = QStringLiteral("قرية الزيتون");
        replies.insert(QStringLiteral("GET villages/1002"), Reply(village));
        replies.insert(QStringLiteral("GET notify"), HttpReply { 200, QByteArrayLiteral("[]") });
        VillageScreen::ResetHeroArgument();
        auto show = [this](const QString &view) {
            Element::Clear(&root);
            QWidget *tree = Loader::Load(QStringLiteral("Kavrolin/") + view);
            Grow::Set(tree, 1);
            Element::Add(&root, tree);
        };
        // The deleter posts the deletion instead of running it, so the screen lives on until
        // deferred deletes are delivered.
        screen = std::shared_ptr<VillageScreen>(
            new VillageScreen(
                { .api = &api, .root = &root, .map = map.get(), .show = show, .run = runs.Run() }),
            [](VillageScreen *s) { s->deleteLater(); });
        screen->Start();
        Pump();
    }
    ~MapRig()
    {
        // Members are destroyed after this body, so the posted deletion is pushed through here
        // while the root, the map and the run recorder still exist.
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Bytes that do not parse to an object give an empty object, not an error.
    static QJsonObject Json(const QByteArray &bytes) { return QJsonDocument::fromJson(bytes).object(); }
    static HttpReply Reply(const QJsonObject &o, int status = 200)
    {
        return HttpReply { status, QJsonDocument(o).toJson(QJsonDocument::Compact) };
    }
    void Run(IScreenHost::Work work) { screen->Run(std::move(work)); }
    QWidget *W(const QString &name) { return Element::Q(&root, name); }
    // Null both when the name is missing and when the widget is of another type.
    template <class T> T *W(const QString &name) { return qobject_cast<T *>(W(name)); }
    QString Text(const QString &name) { return Probe::Text(&root, name); }
    int VillageReads(qint64 id = 1001) const
    {
        return int(To(QStringLiteral("GET"), QStringLiteral("villages/") + QString::number(id)).size());
    }
    // The names of the menu's buttons in order.
    QStringList MenuButtons()
    {
        QStringList out;
        if (QWidget *row = W(QStringLiteral("map-tap-buttons")))
            for (auto *b : row->findChildren<QAbstractButton *>())
                out << b->objectName();
        return out;
    }
};

inline QJsonObject CellCard(qint64 id, const QJsonArray &actions, const QJsonObject &over = {})
{
    QJsonObject o { { "id", id }, { "x", 14 }, { "y", -5 }, { "state", 2 }, { "title", "قرية الوادي" },
        { "playerId", 77 }, { "playerName", "Ali" }, { "allianceName", "الصقور" }, { "actions", actions },
        { "farmTroopId", 1 }, { "farmTroopName", "جندي" }, { "farmCount", 12 } };
    // Entries in over win: a state of 0 there replaces the 2 above, and a key not listed above is
    // added.
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

inline QJsonObject Action(const QString &kind, bool enabled = true)
{
    return QJsonObject { { "kind", kind }, { "enabled", enabled }, { "text", kind } };
}
