/*
 * Checks how PrefsTokenStore keeps a session token in three places: sealed by a vault in the
 * preferences, under an older unsealed key, and in memory for the current run. Fake preferences
 * and a fake vault stand in for the device, and their switches make sealing, opening, reading or
 * writing fail. The store is not handed the fakes, so a test creates them first and keeps them
 * alive. A second store over the same fakes plays a restarted app: it has the preferences but not
 * the memory of the first.
 */
#include "FakePlatform.h"
#include "shell/PrefsTokenStore.h"

#include <QCoro/QCoroTask>
#include <QTest>

namespace {

// The older key holds the token as plain text; the second holds only what the vault made of it.
const QString Older = QStringLiteral("kv.session");
const QString Sealed = QStringLiteral("kv.session.sealed");

// Runs an event loop until the coroutine has finished, so the tests can be written as plain calls.
std::optional<QString> Load(PrefsTokenStore &store)
{
    return QCoro::waitFor(store.LoadAsync({}));
}
void Save(PrefsTokenStore &store, const QString &token)
{
    QCoro::waitFor(store.SaveAsync(token, {}));
}
void Clear(PrefsTokenStore &store)
{
    QCoro::waitFor(store.ClearAsync({}));
}

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_logged;
void Capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logged.append(text);
}

} // namespace

class TestTokenStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesSealedAndLoadsThroughTheVault()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        {
            PrefsTokenStore store;
            Save(store, QStringLiteral("r1"));
            // The stored value is the sealed form, not "r1" itself.
            QCOMPARE(prefs.Values.value(Sealed).toString(), FakeTokenVault::SealedForm(QStringLiteral("r1")));
            QVERIFY(prefs.Saves > 0);
            QCOMPARE(Load(store), QStringLiteral("r1"));
        }
        PrefsTokenStore restarted;
        QCOMPARE(Load(restarted), QStringLiteral("r1"));
        // One open for the load in the first store and one for the restarted one: even within a
        // run, a load reads the sealed value when there is one.
        QCOMPARE(vault.Opens, 2);
    }

    // The first load returns the plain value, seals it under the new key and removes the old one.
    void movesTheOlderUnsealedValueOnce()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        prefs.Values.insert(Older, QStringLiteral("old"));
        PrefsTokenStore store;
        QCOMPARE(Load(store), QStringLiteral("old"));
        QVERIFY(!prefs.Values.contains(Older));
        QCOMPARE(prefs.Values.value(Sealed).toString(), FakeTokenVault::SealedForm(QStringLiteral("old")));

        PrefsTokenStore restarted;
        QCOMPARE(Load(restarted), QStringLiteral("old"));
        // The first load had nothing sealed to open, so this single open belongs to the restarted
        // store.
        QCOMPARE(vault.Opens, 1);
        QVERIFY(!prefs.Values.contains(Older));
    }

    void migrationWithoutSealingLastsForTheRun()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        vault.SealMode = FakeTokenVault::Mode::Unavailable;
        prefs.Values.insert(Older, QStringLiteral("old"));
        PrefsTokenStore store;
        QCOMPARE(Load(store), QStringLiteral("old"));
        // The plain value goes even though no sealed one could replace it. From here on the token
        // lives only in this store's memory.
        QVERIFY(!prefs.Values.contains(Older));
        QVERIFY(!prefs.Values.contains(Sealed));
        QCOMPARE(Load(store), QStringLiteral("old"));
    }

    void sealingThatGivesNoneKeepsTheRunOnly()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        prefs.Values.insert(Sealed, FakeTokenVault::SealedForm(QStringLiteral("before")));
        vault.SealMode = FakeTokenVault::Mode::GivesNone;
        {
            PrefsTokenStore store;
            Save(store, QStringLiteral("r2"));
            // The earlier sealed value must go too, or a restart would bring back "before" in
            // place of the newer "r2".
            QVERIFY(!prefs.Values.contains(Sealed));
            QCOMPARE(Load(store), QStringLiteral("r2"));
            // Asked twice to show that reading does not use up the copy in memory.
            QCOMPARE(Load(store), QStringLiteral("r2"));
        }
        PrefsTokenStore restarted;
        QCOMPARE(Load(restarted), std::nullopt);
    }

    void unavailableVaultKeepsTheRunOnly()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        vault.SealMode = FakeTokenVault::Mode::Unavailable;
        vault.OpenMode = FakeTokenVault::Mode::Unavailable;
        {
            PrefsTokenStore store;
            QCOMPARE(Load(store), std::nullopt);
            Save(store, QStringLiteral("r1"));
            // With no way to seal, nothing is written; the token is not stored in plain form as a
            // fallback.
            QVERIFY(prefs.Values.isEmpty());
            QCOMPARE(Load(store), QStringLiteral("r1"));
        }
        PrefsTokenStore restarted;
        QCOMPARE(Load(restarted), std::nullopt);
    }

    void brokenPreferencesNeverFail()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        PrefsTokenStore store;
        prefs.FailWrites = true;
        prefs.FailReads = true;
        Save(store, QStringLiteral("r1"));
        QCOMPARE(Load(store), QStringLiteral("r1"));
        // The stored value cannot be removed while writes fail, but the copy in memory is dropped
        // all the same.
        Clear(store);
        QCOMPARE(Load(store), std::nullopt);
    }

    // A sealed value can be rejected in two ways, as malformed or by opening to nothing, and both
    // must end the same.
    void rejectedSealedValueIsDeleted_data()
    {
        QTest::addColumn<bool>("formatError");
        QTest::newRow("format error") << true;
        QTest::newRow("opens to none") << false;
    }
    void rejectedSealedValueIsDeleted()
    {
        QFETCH(bool, formatError);
        FakePreferences prefs;
        FakeTokenVault vault;
        prefs.Values.insert(Sealed, QStringLiteral("garbled"));
        if (formatError)
            vault.Malformed.insert(QStringLiteral("garbled"));
        else
            vault.OpenMode = FakeTokenVault::Mode::GivesNone;
        PrefsTokenStore store;
        QCOMPARE(Load(store), std::nullopt);
        QVERIFY(!prefs.Values.contains(Sealed));
        QVERIFY(prefs.Saves > 0);
        const int opens = vault.Opens;
        QCOMPARE(Load(store), std::nullopt);
        // The rejected value is gone, so the second load has nothing to give the vault and the
        // count stands still.
        QCOMPARE(vault.Opens, opens);
    }

    void bridgeFailureOnOpenGivesTheRunCopy()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        PrefsTokenStore store;
        Save(store, QStringLiteral("r1"));
        // Unavailable differs from rejected: the stored value may open later, so it stays and the
        // memory answers for now.
        vault.OpenMode = FakeTokenVault::Mode::Unavailable;
        QCOMPARE(Load(store), QStringLiteral("r1"));
        QVERIFY(prefs.Values.contains(Sealed)); // not the vault's fault that it cannot answer now
    }

    void clearForgetsEverything()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        prefs.Values.insert(Older, QStringLiteral("old"));
        PrefsTokenStore store;
        // Together with the older value, this gives Clear something to remove in both the
        // preferences and the memory.
        Save(store, QStringLiteral("r1"));
        Clear(store);
        QVERIFY(!prefs.Values.contains(Older));
        QVERIFY(!prefs.Values.contains(Sealed));
        QCOMPARE(Load(store), std::nullopt);
        PrefsTokenStore restarted;
        QCOMPARE(Load(restarted), std::nullopt);
    }

    void tokensNeverReachTheLog()
    {
        FakePreferences prefs;
        FakeTokenVault vault;
        g_logged.clear();
        // The handler is global to the process, so the previous one is kept and put back
        // afterwards.
        const auto previous = qInstallMessageHandler(Capture);
        {
            PrefsTokenStore store;
            // All the values used here contain "secret", the sealed one included, so a single
            // search covers them. The steps then pass through migration, saving, a failed save to
            // the device, a malformed value and a failed clear.
            prefs.Values.insert(Older, QStringLiteral("secret-old"));
            vault.SealMode = FakeTokenVault::Mode::Unavailable;
            Load(store);
            Save(store, QStringLiteral("secret-new"));
            prefs.FailSave = true;
            vault.SealMode = FakeTokenVault::Mode::Works;
            Save(store, QStringLiteral("secret-new"));
            prefs.FailSave = false;
            prefs.Values.insert(Sealed, QStringLiteral("secret-sealed"));
            vault.Malformed.insert(QStringLiteral("secret-sealed"));
            // A fresh store has no copy in memory, so it has to try the malformed value.
            PrefsTokenStore other;
            Load(other);
            prefs.FailWrites = true;
            Clear(store);
        }
        // Restored before the checks, so their own messages are not captured as well.
        qInstallMessageHandler(previous);
        for (const QString &line : std::as_const(g_logged))
            QVERIFY2(!line.contains(QStringLiteral("secret")), qPrintable(line));
    }

    // A rotation whose sealing fails must not bring back the retired token stored earlier.
    void newestSavedTokenWinsWithinTheRun_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("vault unavailable") << 0;
        QTest::newRow("preferences write fails") << 1;
        QTest::newRow("save to device fails") << 2;
    }
    void newestSavedTokenWinsWithinTheRun()
    {
        QFETCH(int, failure);
        FakePreferences prefs;
        FakeTokenVault vault;
        PrefsTokenStore store;
        Save(store, QStringLiteral("first"));
        // Confirms that "first" really is stored; otherwise there would be no retired token to
        // come back.
        QCOMPARE(Load(store), QStringLiteral("first"));
        if (failure == 0)
            vault.SealMode = FakeTokenVault::Mode::Unavailable;
        else if (failure == 1)
            prefs.FailWrites = true;
        else
            prefs.FailSave = true;
        Save(store, QStringLiteral("second"));
        // The failed save may leave "first" in the preferences, so the copy in memory has to take
        // precedence over it.
        QCOMPARE(Load(store), QStringLiteral("second"));

        // Once sealing works again the stored value is the newest and is read back.
        vault.SealMode = FakeTokenVault::Mode::Works;
        prefs.FailWrites = false;
        prefs.FailSave = false;
        Save(store, QStringLiteral("third"));
        QCOMPARE(prefs.Values.value(Sealed).toString(), FakeTokenVault::SealedForm(QStringLiteral("third")));
        const int opens = vault.Opens;
        QCOMPARE(Load(store), QStringLiteral("third"));
        // One more open shows that "third" came through the vault, so the precedence of the memory
        // ended with the successful save.
        QCOMPARE(vault.Opens, opens + 1);
    }
};

// No widgets are needed, but waiting for the coroutines takes an event loop, which
// QCoreApplication provides.
QTEST_GUILESS_MAIN(TestTokenStore)
#include "tst_token_store.moc"
