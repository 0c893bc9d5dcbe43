/*
 * Puts a village screen on a scripted server and lets a test drive it step by step. Setup fills
 * the reply table and installs the handler while no screen exists yet, Make constructs the screen,
 * and Open also starts it and lets the first replies arrive. The handler reads me and replies at
 * the moment of each request, so a test can change them later and see the effect after the next
 * request. Settle moves the event loop and the test's time together; after it the widgets and the
 * recorded requests can be inspected.
 */
#pragma once

// The real village screen on the scripted transport, for the tests of its members: the layout
// "Kavrolin/VillageView" in a 1080x1920 root, the account "me" with villages 1001 to 1003 and
// their overviews, replies by path; everything else answers "{}". Or the same screen over HTTP.
#include "ApiRig.h"
#include "RunRecorder.h"
#include "TestAssets.h"
#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Loader.h"
#include "ui/RootWindow.h"
#include "village/VillageScreen.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <memory>

struct VillageRig : ApiRig {
    static QJsonObject Json(const QString &fixture)
    {
        return QJsonDocument::fromJson(TestAssets::Fixture(fixture)).object();
    }

    // The linked villages are numbered from 1001 whatever id is: count 3 lists 1001, 1002 and 1003
    // at x 0, 1 and 2. A count of 0 gives an empty list.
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
        // toObject returns a copy, so the changed frame has to be stored back into v below.
        QJsonObject frame = v[QStringLiteral("frame")].toObject();
        frame[QStringLiteral("villages")] = links;
        v[QStringLiteral("frame")] = frame;
        v[QStringLiteral("builds")] = QJsonArray();
        return v;
    }

    static QByteArray Bytes(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

    RootWindow root;
    RunRecorder runs;
    std::shared_ptr<VillageScreen> screen;
    QJsonObject me = Json(QStringLiteral("sample-world/me.json"));
    // Replies by path after "api/v1/" (GET and POST alike); others get "{}".
    QHash<QString, HttpReply> replies;

    VillageRig() { Setup(); }
    // Over HTTP to a server at that address (the replies by path then go unused).
    explicit VillageRig(const QString &baseUrl)
        : ApiRig(baseUrl)
    {
        Setup();
    }
    void Setup()
    {
        Element::MarkRoot(&root);
        root.resize(1080, 1920);
        root.Rescale();
        QJsonArray villages;
        for (int i = 0; i < 3; ++i)
            villages.append(QJsonObject {
                { QStringLiteral("id"), 1001 + i }, { QStringLiteral("name"), QStringLiteral("ق") } });
        me[QStringLiteral("villages")] = villages;
        // These replies are serialised here, once. To change an overview later, a test replaces
        // its entry in replies.
        for (qint64 id : { 1001, 1002, 1003 })
            replies.insert(QStringLiteral("villages/%1").arg(id), HttpReply { 200, Bytes(VillageOf(id)) });
        replies.insert(QStringLiteral("notify"), HttpReply { 200, QByteArrayLiteral("[]") });
        http.SetHandler([this](const RecordedRequest &r) {
            // Drops the seven characters of "api/v1/", so "api/v1/villages/1001" is looked up as
            // "villages/1001".
            const QString path = r.Path.mid(7);
            // Tested before the table, so an entry "me" in replies has no effect; a test changes
            // the member me instead.
            if (path == QLatin1String("me"))
                return HttpReply { 200, Bytes(me) };
            return replies.value(path, HttpReply { 200, QByteArrayLiteral("{}") });
        });
        VillageScreen::ResetHeroArgument();
    }
    ~VillageRig()
    {
        // Releasing the screen merely posts its deletion. The next line carries that deletion out
        // while root, runs and the client the screen points to still exist.
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Make()
    {
        auto show = [this](const QString &view) {
            Element::Clear(&root);
            QWidget *tree = Loader::Load(QStringLiteral("Kavrolin/") + view);
            Grow::Set(tree, 1);
            Element::Add(&root, tree);
        };
        // The deleter uses deleteLater, so dropping the last reference inside one of the screen's
        // own calls does not destroy it in the middle of that call.
        screen = std::shared_ptr<VillageScreen>(
            new VillageScreen(
                &api, &root, nullptr, nullptr, nullptr, show, runs.Run(), [] {}, {}, nullptr, [] {}),
            [](VillageScreen *s) { s->deleteLater(); });
    }
    void Open()
    {
        Make();
        screen->Start();
        Settle();
    }
    void Settle(qint64 ms = 0)
    {
        // One posted call often posts another, so several passes let a short chain run out before
        // time moves.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        // Time moves in steps of at most 50 ms with events handled after each, so work started by
        // one timer can set the next. For 120 ms the steps are 50, 50 and 20.
        for (qint64 done = 0; done < ms; done += 50) {
            time.Advance(std::min<qint64>(50, ms - done));
            QCoreApplication::processEvents();
        }
        time.Advance(0);
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    QWidget *W(const QString &name) const { return Element::Q(const_cast<RootWindow *>(&root), name); }
    QString Text(const QString &name) const
    {
        auto *l = qobject_cast<QLabel *>(W(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    int Gets(const QString &path) const
    {
        int n = 0;
        // The comparison yields 1 or 0, so adding it counts the matching requests; path is given
        // without "api/v1/".
        for (const auto &r : http.Requests)
            n += r.Method == QLatin1String("GET") && r.Path == QStringLiteral("api/v1/") + path;
        return n;
    }
    QStringList Paths() const
    {
        QStringList out;
        for (const auto &r : http.Requests)
            if (!r.Path.endsWith(QLatin1String("ping")))
                out << r.Method + QLatin1Char(' ') + r.Path.mid(7);
        return out;
    }
};
