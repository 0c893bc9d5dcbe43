/*
 * Replaces the platform services with objects a test can steer and inspect. Each fake installs
 * itself in Platform under its interface when built and installs null when destroyed, so it must
 * outlive the code that uses the service, and a test should keep one of each kind. Public fields
 * set what the fake returns or how it fails, and record what was asked of it.
 */
#pragma once

#include "platform/Platform.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

#include <memory>
#include <vector>

// Preferences in memory. Values live in the object, so a "restart" of a service that reads
// them is a new service over the same fake.
class FakePreferences final : public IPreferences {
public:
    FakePreferences() { Platform::Install(static_cast<IPreferences *>(this)); }
    // The cast is what picks the Install overload, and so which service is cleared; a bare nullptr
    // names none.
    ~FakePreferences() override { Platform::Install(static_cast<IPreferences *>(nullptr)); }

    QHash<QString, QVariant> Values;
    // Covers Has and both getters; FailWrites covers the setters and Remove, and FailSave only
    // Save.
    bool FailReads = false;
    bool FailWrites = false;
    bool FailSave = false;
    int Saves = 0;

    bool Has(const QString &key) const override
    {
        Read();
        return Values.contains(key);
    }
    QString GetString(const QString &key) const override
    {
        Read();
        // A missing key reads as an empty string; Has tells the difference.
        return Values.value(key).toString();
    }
    void SetString(const QString &key, const QString &value) override
    {
        Write();
        Values.insert(key, value);
    }
    qint64 GetInt(const QString &key, qint64 fallback) const override
    {
        Read();
        bool ok = false;
        const qint64 n = Values.value(key).toLongLong(&ok);
        // A stored string that parses counts as a number: after SetString "12" this gives 12,
        // after "abc" the fallback.
        return Values.contains(key) && ok ? n : fallback;
    }
    void SetInt(const QString &key, qint64 value) override
    {
        Write();
        Values.insert(key, value);
    }
    void Remove(const QString &key) override
    {
        Write();
        Values.remove(key);
    }
    void Save() override
    {
        if (FailSave)
            throw PreferencesError("save failed");
        // Counts successful saves only. Writes are visible in Values at once, saved or not.
        ++Saves;
    }

private:
    void Read() const
    {
        if (FailReads)
            throw PreferencesError("read failed");
    }
    void Write() const
    {
        // Thrown before Values is touched, so a failed write leaves the old value in place.
        if (FailWrites)
            throw PreferencesError("write failed");
    }
};

// A vault that seals by a reversible mark, or fails the way it is told.
class FakeTokenVault final : public ITokenVaultBridge {
public:
    // GivesNone returns no value; Unavailable throws VaultUnavailable. Sealing and opening are set
    // separately, so a text can be sealed and then fail to open.
    enum class Mode { Works, GivesNone, Unavailable };

    FakeTokenVault() { Platform::Install(static_cast<ITokenVaultBridge *>(this)); }
    ~FakeTokenVault() override { Platform::Install(static_cast<ITokenVaultBridge *>(nullptr)); }

    Mode SealMode = Mode::Works;
    Mode OpenMode = Mode::Works;
    // Holds sealed texts, as SealedForm makes them, not plain ones.
    QSet<QString> Malformed; // sealed texts that open with a format error
    int Seals = 0;
    int Opens = 0;

    static QString SealedForm(const QString &plain) { return QStringLiteral("sealed:") + plain; }

    std::optional<QString> Seal(const QString &plain) override
    {
        // Attempts are counted, failed ones included; Opens works the same way.
        ++Seals;
        switch (SealMode) {
        case Mode::Works:
            return SealedForm(plain);
        case Mode::GivesNone:
            return std::nullopt;
        case Mode::Unavailable:
            break;
        }
        throw VaultUnavailable("no vault");
    }
    std::optional<QString> Open(const QString &sealedText) override
    {
        ++Opens;
        // Checked before OpenMode, so a listed text gives the format error even when the vault is
        // set to Unavailable.
        if (Malformed.contains(sealedText))
            throw VaultFormatError("malformed");
        switch (OpenMode) {
        case Mode::Works:
            if (!sealedText.startsWith(QStringLiteral("sealed:")))
                throw VaultFormatError("malformed");
            // 7 is the length of the "sealed:" mark: "sealed:kept" opens as "kept".
            return sealedText.mid(7);
        case Mode::GivesNone:
            return std::nullopt;
        case Mode::Unavailable:
            break;
        }
        throw VaultUnavailable("no vault");
    }
};

// Sources that only keep their state; every source made stays listed.
class FakeAudioOutput final : public IAudioOutput {
public:
    // Shared by the source handed out and the Sources list, so a test can still read it after the
    // application has destroyed the source.
    struct State {
        std::shared_ptr<const AudioClip> clip;
        bool looping = false;
        bool playing = false;
        float volume = 1.0f;
        // Rises with each Play, even when already playing, so a needless restart shows.
        int starts = 0;
        QList<QPair<QString, float>> oneShots;
        bool alive = true;
    };

    FakeAudioOutput() { Platform::Install(static_cast<IAudioOutput *>(this)); }
    ~FakeAudioOutput() override { Platform::Install(static_cast<IAudioOutput *>(nullptr)); }

    // Starts empty, so no clip loads until a test lists its path.
    QSet<QString> Available; // asset paths that load
    QList<QString> Loads; // every load asked for
    std::vector<std::shared_ptr<State>> Sources;
    float Listener = 1.0f;

    // The live source whose clip was loaded from path, or null.
    State *SourceWith(const QString &path) const
    {
        // Sources are tried in the order they were made and the first match wins.
        for (const auto &s : Sources)
            if (s->alive && s->clip && s->clip->Path == path)
                return s.get();
        return nullptr;
    }

    std::unique_ptr<IAudioSource> NewSource() override
    {
        auto state = std::make_shared<State>();
        Sources.push_back(state);
        return std::make_unique<Source>(state);
    }
    std::shared_ptr<const AudioClip> LoadClip(const QString &assetPath) override
    {
        // Noted before the check, so loads that fail are listed too.
        Loads.append(assetPath);
        if (!Available.contains(assetPath))
            return nullptr;
        // Each load makes a new clip object, which is why SourceWith compares paths and not
        // pointers.
        return std::make_shared<AudioClip>(AudioClip { assetPath, QUrl() });
    }
    void SetListenerVolume(float volume) override { Listener = volume; }
    float ListenerVolume() const override { return Listener; }

private:
    class Source final : public IAudioSource {
    public:
        explicit Source(std::shared_ptr<State> s)
            : _s(std::move(s))
        {
        }
        // The state stays in Sources; only this flag says its source is gone.
        ~Source() override { _s->alive = false; }
        void SetClip(std::shared_ptr<const AudioClip> clip) override { _s->clip = std::move(clip); }
        std::shared_ptr<const AudioClip> Clip() const override { return _s->clip; }
        void SetLooping(bool looping) override { _s->looping = looping; }
        void SetVolume(float volume) override { _s->volume = volume; }
        float Volume() const override { return _s->volume; }
        void Play() override
        {
            _s->playing = true;
            ++_s->starts;
        }
        void Stop() override { _s->playing = false; }
        bool IsPlaying() const override { return _s->playing; }
        void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume) override
        {
            // Needs a clip, since its path is read. The playing flag and starts are left alone.
            _s->oneShots.append({ clip->Path, volume });
        }

    private:
        std::shared_ptr<State> _s;
    };
};

// Facts the test sets.
class FakePlatformFacts final : public IPlatformFacts {
public:
    FakePlatformFacts() { Platform::Install(static_cast<IPlatformFacts *>(this)); }
    ~FakePlatformFacts() override { Platform::Install(static_cast<IPlatformFacts *>(nullptr)); }

    QString Version = QStringLiteral("1.3.9");
    QString Product = QStringLiteral("Kavrolin");
    QString Model = QStringLiteral("Test phone");
    bool Editor = false;
    bool Debug = false;
    QStringList Args;
    QList<QUrl> Opened;
    QSize Screen { 1080, 2400 };
    // Covers the whole default Screen, so there are no insets. The two are independent: a test
    // that changes one sets the other itself.
    QRectF Safe { 0, 0, 1080, 2400 };

    QString AppVersion() const override { return Version; }
    QString ProductName() const override { return Product; }
    QString DeviceModel() const override { return Model; }
    bool IsEditor() const override { return Editor; }
    bool IsDebugBuild() const override { return Debug; }
    QStringList Arguments() const override { return Args; }
    // Only recorded; nothing is opened.
    void OpenUrl(const QUrl &url) override { Opened.append(url); }
    QSize ScreenSize() const override { return Screen; }
    QRectF SafeArea() const override { return Safe; }
};
