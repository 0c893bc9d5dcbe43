/*
 * Drives GameAudio through its static calls and reads the result from a fake output and fake
 * preferences, then tries QtAudioOutput directly. GameAudio keeps its mute setting and sources
 * between calls, so every test starts and ends with Reset. Muting shows up as the listener volume,
 * while the balance between music and drums shows up as the volumes of their two looping sources.
 * The last two tests bypass GameAudio and check that the real output keeps its state with or
 * without a backend.
 */
#include "FakePlatform.h"
#include "platform/GameAudio.h"

#include <QTest>

namespace {
const QString Music = QStringLiteral("Kavrolin/Sounds/music");
const QString Drums = QStringLiteral("Kavrolin/Sounds/drums");
} // namespace

class TestAudio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Reset comes before the new fakes, so a mute setting or source left by the previous test
        // cannot reach this one.
        GameAudio::Reset();
        _audio = std::make_unique<FakeAudioOutput>();
        // The fake can load just these paths; any other name acts as a missing clip.
        _audio->Available = { Music, Drums, QStringLiteral("Kavrolin/Sounds/click") };
        _prefs = std::make_unique<FakePreferences>();
    }
    void cleanup()
    {
        // GameAudio is cleared while both fakes still exist, so Reset does not run after they are
        // destroyed.
        GameAudio::Reset();
        _audio.reset();
        _prefs.reset();
    }

    void firstStartIsNotMuted()
    {
        GameAudio::Open();
        QVERIFY(!GameAudio::Muted());
        QCOMPARE(_audio->Listener, 1.0f);
        auto *music = _audio->SourceWith(Music);
        auto *drums = _audio->SourceWith(Drums);
        QVERIFY(music && drums);
        QVERIFY(music->looping && drums->looping);
        // Open prepares both looping sources but starts neither; Village and Alarm do that.
        QVERIFY(!music->playing && !drums->playing);
    }

    void mutingIsKeptAcrossARestart()
    {
        GameAudio::Open();
        GameAudio::SetMuted(true);
        QCOMPARE(_audio->Listener, 0.0f);
        // A key that was never written would convert to 0, so this also proves that the setting
        // was saved.
        QCOMPARE(_prefs->Values.value(QStringLiteral("kv.sound.muted")).toLongLong(), 1);

        GameAudio::Reset();
        // The volume is put back to 1 by hand, so the 0 seen after Open must come from the saved
        // setting.
        _audio->Listener = 1.0f;
        GameAudio::Open();
        QVERIFY(GameAudio::Muted());
        QCOMPARE(_audio->Listener, 0.0f);

        GameAudio::SetMuted(false);
        QCOMPARE(_audio->Listener, 1.0f);
        // Reset drops the value held in memory, so the answer below is read from the preferences
        // again and shows that unmuting was saved too.
        GameAudio::Reset();
        QVERIFY(!GameAudio::Muted());
    }

    void muteSettingIsReadOnce()
    {
        // The first Muted call keeps this 1, so the change to 0 goes unseen until a Reset.
        _prefs->Values.insert(QStringLiteral("kv.sound.muted"), 1);
        QVERIFY(GameAudio::Muted());
        _prefs->Values.insert(QStringLiteral("kv.sound.muted"), 0);
        QVERIFY(GameAudio::Muted());
    }

    void brokenPreferencesReadAsNotMuted()
    {
        // A failed read counts as not muted, and a failed write does not undo the mute in memory
        // or at the listener.
        _prefs->FailReads = true;
        _prefs->FailWrites = true;
        QVERIFY(!GameAudio::Muted());
        GameAudio::SetMuted(true);
        QVERIFY(GameAudio::Muted()); // kept for the run
        QCOMPARE(_audio->Listener, 0.0f);
    }

    void drumsTurnTheMusicDown()
    {
        GameAudio::Village(true);
        auto *music = _audio->SourceWith(Music);
        auto *drums = _audio->SourceWith(Drums);
        QVERIFY(music->playing);
        QCOMPARE(music->volume, 0.32f);

        // The alarm lowers the music from 0.32 to 0.12 under drums at 0.55. Ending it restores
        // 0.32 without stopping the music.
        GameAudio::Alarm(true);
        QVERIFY(drums->playing);
        QCOMPARE(drums->volume, 0.55f);
        QCOMPARE(music->volume, 0.12f);

        GameAudio::Alarm(false);
        QVERIFY(!drums->playing);
        QCOMPARE(music->volume, 0.32f);
        QVERIFY(music->playing);
    }

    void alarmBeforeTheMusicOnlyLowersItsVolume()
    {
        GameAudio::Alarm(true);
        auto *music = _audio->SourceWith(Music);
        QVERIFY(_audio->SourceWith(Drums)->playing);
        // The music source already exists and takes the lowered volume although it has not been
        // started.
        QVERIFY(!music->playing);
        QCOMPARE(music->volume, 0.12f);
        GameAudio::Village(true); // each call sets the full music volume
        QCOMPARE(music->volume, 0.32f);
    }

    void villageTwiceDoesNotRestart()
    {
        GameAudio::Village(true);
        GameAudio::Village(true);
        QCOMPARE(_audio->SourceWith(Music)->starts, 1);
    }

    void missingClipsStaySilentAndLoadOnce()
    {
        // Cleared before the first GameAudio call, so the music and drums are missing as well as
        // the one-shot.
        _audio->Available.clear();
        GameAudio::Village(true);
        GameAudio::Alarm(true);
        GameAudio::Play(QStringLiteral("nothing"), 1.0f);
        GameAudio::Play(QStringLiteral("nothing"), 1.0f);
        for (const auto &s : _audio->Sources) {
            QVERIFY(!s->playing);
            QVERIFY(s->oneShots.isEmpty());
        }
        // Two Play calls cause one load, so a failed lookup is remembered as well.
        QCOMPARE(_audio->Loads.count(QStringLiteral("Kavrolin/Sounds/nothing")), 1);
        QCOMPARE(_audio->Loads.count(Music), 1);
    }

    void oneShotPlaysAtItsVolume()
    {
        GameAudio::Play(QStringLiteral("click"), 0.7f);
        bool found = false;
        // The test does not fix which source plays one-shots, so it searches them all and requires
        // that the one found does not loop.
        for (const auto &s : _audio->Sources)
            if (s->oneShots.size() == 1) {
                // Play takes the short name, and the clip is looked up under the Kavrolin/Sounds/
                // prefix.
                QCOMPARE(s->oneShots.first().first, QStringLiteral("Kavrolin/Sounds/click"));
                QCOMPARE(s->oneShots.first().second, 0.7f);
                QVERIFY(!s->looping);
                found = true;
            }
        // Without this flag the test would pass when no source had received the sound.
        QVERIFY(found);
    }

    // The real output without a device (offscreen machines) stays silent and never fails.
    void realOutputNeverFails()
    {
        QtAudioOutput real;
        auto source = real.NewSource();
        // Sources are made and set up without loading the backend; the first sound loads it.
        source->SetClip(real.LoadClip(Music));
        source->SetLooping(true);
        source->SetVolume(0.5f);
        QVERIFY(!real.Loaded());
        source->Play();
        QVERIFY(real.Loaded());
        // IsPlaying reports what was asked of the source, so it holds on a machine with no sound
        // device.
        QVERIFY(source->IsPlaying());
        QCOMPARE(source->Volume(), 0.5f);
        source->Stop();
        // A path with no clip and a null one-shot must both be accepted; here it is enough that
        // the calls return.
        source->SetClip(real.LoadClip(QStringLiteral("Kavrolin/Sounds/none-such")));
        source->SetLooping(true);
        source->Play();
        source->PlayOneShot(nullptr, 1.0f);
        real.SetListenerVolume(0.0f);
        QCOMPARE(real.ListenerVolume(), 0.0f);
        source->Stop();
        QVERIFY(!source->IsPlaying());

        // The generated loops ship as assets and load by path.
        for (const QString &path : { Music, Drums }) {
            const auto clip = real.LoadClip(path);
            QVERIFY2(clip, qPrintable(path));
            // The clip must point to a file on disk, not to a compiled-in Qt resource.
            QVERIFY(clip->Source.isLocalFile());
            source->SetClip(clip);
            source->Play();
            QVERIFY(source->IsPlaying());
            source->Stop();
        }
    }

    // Without the backend library every source keeps its state and nothing fails.
    void missingBackendStaysSilent()
    {
        // A library path that cannot exist forces the backend load to fail.
        QtAudioOutput real(QStringLiteral("/nonexistent/libnosound.so"));
        auto source = real.NewSource();
        source->SetClip(real.LoadClip(Music));
        source->SetLooping(true);
        source->Play();
        QVERIFY(source->IsPlaying());
        source->PlayOneShot(real.LoadClip(Drums), 1.0f);
        real.SetListenerVolume(0.25f);
        QCOMPARE(real.ListenerVolume(), 0.25f);
        // Still not loaded after Play and PlayOneShot, yet the playing state and listener volume
        // above were kept.
        QVERIFY(!real.Loaded());
        source->Stop();
        QVERIFY(!source->IsPlaying());
    }

private:
    std::unique_ptr<FakeAudioOutput> _audio;
    std::unique_ptr<FakePreferences> _prefs;
};

// The guiless main creates no widget application, which these tests do not need.
QTEST_GUILESS_MAIN(TestAudio)
#include "tst_audio.moc"
