// The real village screen over the scripted transport: the account, the villages by id and any
// other reply by path (a reply by path wins), the view loaded from the layout, virtual time; or the
// same screen over HTTP to a server.
#pragma once

#include "ApiRig.h"
#include "RunRecorder.h"
#include "TestAssets.h"

#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Loader.h"
#include "ui/RootWindow.h"
#include "village/VillageScreen.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <memory>

struct VillageRig : ApiRig {
    RootWindow root;
    RunRecorder runs;
    std::shared_ptr<VillageScreen> screen;
    QJsonObject me;
    QJsonObject village;
    // Replies by path after "api/v1/" (GET and POST alike); "villages/1001" answers village.
    QHash<QString, HttpReply> replies;
    int signOuts = 0;

    static QJsonObject Json(const QString &fixture)
    {
        return QJsonDocument::fromJson(TestAssets::Fixture(fixture)).object();
    }
    static QByteArray Bytes(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
    // The overview as the reply for another village: the server names the village it answers for.
    static QByteArray BytesAs(QJsonObject o, qint64 id)
    {
        o[QStringLiteral("id")] = id;
        return Bytes(o);
    }
    // The sample overview under another id and name, listing count villages, without builds.
    static QJsonObject VillageOf(qint64 id, int count = 3)
    {
        QJsonObject v = Json(QStringLiteral("sample-world/village.json"));
        v[QStringLiteral("id")] = id;
        v[QStringLiteral("name")] = QStringLiteral("قرية %1").arg(id);
        QJsonArray links;
        for (int i = 0; i < count; ++i)
            links.append(QJsonObject { { QStringLiteral("id"), 1001 + i },
                { QStringLiteral("name"), QStringLiteral("ق") }, { QStringLiteral("x"), i },
                { QStringLiteral("y"), 0 } });
        QJsonObject frame = v[QStringLiteral("frame")].toObject();
        frame[QStringLiteral("villages")] = links;
        v[QStringLiteral("frame")] = frame;
        v[QStringLiteral("builds")] = QJsonArray();
        return v;
    }

    VillageRig() { Setup(); }
    // Over HTTP to a server at that address (the scripted replies then go unused).
    explicit VillageRig(const QString &baseUrl)
        : ApiRig(baseUrl)
    {
        Setup();
    }
    void Setup()
    {
        me = Json(QStringLiteral("sample-world/me.json"));
        village = Json(QStringLiteral("sample-world/village.json"));
        Element::MarkRoot(&root);
        root.resize(1080, 1920);
        root.Rescale();
        // Shown, so that layouts give every element its real place (taps land inside it).
        root.show();
        replies.insert(QStringLiteral("notify"), HttpReply { 200, QByteArrayLiteral("[]") });
        http.SetHandler([this](const RecordedRequest &r) {
            const QString path = r.Path.mid(7);
            if (path == QLatin1String("me"))
                return HttpReply { 200, Bytes(me) };
            if (replies.contains(path))
                return replies.value(path);
            if (path == QLatin1String("villages/1001") && r.Method == QLatin1String("GET"))
                return HttpReply { 200, Bytes(village) };
            return replies.value(path, HttpReply { 200, QByteArrayLiteral("{}") });
        });
        VillageScreen::ResetHeroArgument();
    }
    ~VillageRig()
    {
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Makes the screen without starting it.
    void Make()
    {
        auto show = [this](const QString &view) {
            Element::Clear(&root);
            QWidget *tree = Loader::Load(QStringLiteral("Kavrolin/") + view);
            Grow::Set(tree, 1);
            Element::Add(&root, tree);
        };
        screen = std::shared_ptr<VillageScreen>(new VillageScreen({ .api = &api,
                                                    .root = &root,
                                                    .show = show,
                                                    .run = runs.Run(),
                                                    .signOut = [this] { ++signOuts; } }),
            [](VillageScreen *s) { s->deleteLater(); });
    }
    void Open()
    {
        Make();
        screen->Start();
        Settle();
    }
    // Opens the view with the drawer on a tab: a tab's rows are built while it is open.
    void Open(const QString &tab)
    {
        Open();
        screen->ShowDrawer(tab);
        Settle();
    }
    // Reads the overview again (after a change to village) and lets it draw.
    void Reread()
    {
        VillageScreen *s = screen.get();
        screen->Run([s] { return s->ReadVillageAsync(); });
        Settle();
    }
    void Settle(qint64 ms = 0) { SettleOver(time, ms); }
    QWidget *W(const QString &name) const { return Element::Q(const_cast<RootWindow *>(&root), name); }
    QString Text(const QString &name) const
    {
        auto *l = qobject_cast<QLabel *>(W(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    void Press(const QString &name) const
    {
        if (auto *b = qobject_cast<QAbstractButton *>(W(name)))
            b->click();
        else
            qWarning("no button %s", qPrintable(name));
    }
    int Count(const QString &method, const QString &path) const { return Sent(method, path); }
    int Gets(const QString &path) const { return Count(QStringLiteral("GET"), path); }
    // Every request but the pings, as "METHOD path".
    QStringList Paths() const
    {
        QStringList out;
        for (const auto &r : http.Requests)
            if (!r.Path.endsWith(QLatin1String("ping")))
                out << r.Method + QLatin1Char(' ') + r.Path.mid(7);
        return out;
    }
    QJsonObject Frame() const { return village[QStringLiteral("frame")].toObject(); }
    void SetFrame(const char *key, const QJsonValue &value)
    {
        QJsonObject frame = Frame();
        frame[QLatin1String(key)] = value;
        village[QStringLiteral("frame")] = frame;
    }
};
