/*
 * Runs the whole client in one process against fakes, so a test can drive the real window and read
 * what reached the server. The fakes are members built before anything else; Start then makes the
 * assets, the window and the app, in that order, and the destructor takes the app down before the
 * window it points into. StoreSession can seed a login before Start, since it needs only the
 * sample world and the fake preferences and vault. The lookups by name search under root, so they
 * need Start to have run.
 */
#pragma once

#include "FakeGameServer.h"
#include "FakePlatform.h"
#include "SampleWorld.h"
#include "TestAssets.h"
#include "TestAsync.h"
#include "VirtualClock.h"
#include "kit/Dialogs.h"
#include "platform/GameAudio.h"
#include "shell/GameApp.h"
#include "shell/PrefsTokenStore.h"
#include "ui/Element.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <memory>

// One application over the sample world on loopback, on virtual time.
struct ClientRig {
    VirtualClock time;
    FakePreferences prefs;
    FakeTokenVault vault;
    FakeAudioOutput audio;
    FakePlatformFacts facts;
    FakeGameServer server;
    SampleWorld world { server };
    std::unique_ptr<TestAssets> assets;
    std::unique_ptr<RootWindow> root;
    std::unique_ptr<GameApp> game;
    QSize size { 420, 860 }; // the window, set before Start

    ClientRig()
    {
        facts.Version = QStringLiteral("1.3.9");
        server.Listen();
        GameAudio::Reset();
        GameApp::ResetAutoLogin();
    }
    ~ClientRig()
    {
        // Null when Start was not called or stopped at its QVERIFY.
        if (game)
            game->Disable();
        // Reset by hand although member order would do the same, so that the settling and deferred
        // deletes below run while the fakes still exist.
        game.reset();
        root.reset();
        Settle();
        // Sends the pending deleteLater events directly, as no event loop may run again before the
        // fakes go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Start(const QString &base = QString())
    {
        assets = std::make_unique<TestAssets>();
        // A failed QVERIFY returns from Start only: root and game stay null and the test body goes
        // on.
        QVERIFY(assets->SetApiBaseUrl(base.isEmpty() ? server.BaseUrl() : base));
        root = std::make_unique<RootWindow>(
            nullptr, RootWindow::GameAreas::WhenEntered); // as the client starts
        root->resize(size);
        root->show();
        game = std::make_unique<GameApp>(UiDocument { root.get(), nullptr });
        game->Enable();
    }
    void Restart()
    {
        // The same GameApp object, window, preferences and server carry on; only the enabled state
        // is cycled.
        game->Disable();
        Settle();
        game->Enable();
    }

    QStringList Paths() const
    {
        QStringList out;
        // Gives entries such as "GET /api/v1/info", in order of arrival and without the query.
        for (const auto &r : server.Received)
            out << r.Method + u' ' + r.Path;
        return out;
    }
    void StoreSession()
    {
        // A refresh token the sample world knows, sealed in the preferences.
        world.Refresh.insert(QStringLiteral("kept"), QString::fromLatin1(SampleWorld::DemoName));
        PrefsTokenStore store;
        RunToEnd(time, store.SaveAsync(QStringLiteral("kept"), {}));
    }
    std::optional<QString> Stored()
    {
        PrefsTokenStore store;
        return RunToEnd(time, store.LoadAsync({}));
    }

    TextField *Field(const char *name)
    {
        return Element::Q<TextField>(root.get(), QString::fromLatin1(name));
    }
    QAbstractButton *Button(const char *name)
    {
        return Element::Q<QAbstractButton>(root.get(), QString::fromLatin1(name));
    }
    QWidget *Veil() { return Element::Q(root.get(), Dialogs::VeilName); }
    // Empty when no dialog is up. Only labels are read, so button captions are not in the text.
    QString DialogText()
    {
        QStringList texts;
        if (QWidget *veil = Veil())
            for (QLabel *l : veil->findChildren<QLabel *>())
                texts << l->text();
        return texts.join(u'\n');
    }
    bool InVillage() { return Element::Q(root.get(), QStringLiteral("village")) != nullptr; }
    void Type(const char *field, const QString &text) { Field(field)->SetValue(text); }
};
