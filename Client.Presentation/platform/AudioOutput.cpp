/*
 * Gives out audio sources that hold their own state and put off loading the sound library until
 * something must be heard. The output and its sources share one state block, so a source can still
 * reach the backend after the output is gone. Play with a clip set, or a one-shot with a clip,
 * makes the source ask that block for the backend, create a real source there and copy its
 * settings over. From then on calls are forwarded; if loading fails, the source goes on answering
 * from its own fields.
 */
#include "AudioOutput.h"

#include "Logging.h"
#include "ui/Assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <algorithm>

struct QtAudioOutput::Shared {
    QString library;
    bool tried = false;
    std::unique_ptr<IAudioOutput> backend;
    float listener = 1.0f;

    // The backend, loaded on first use; none when it cannot be.
    IAudioOutput *Backend()
    {
        if (tried)
            return backend.get();
        // Set before the attempt, so a failure is final: later calls return null without searching
        // for the library or logging again.
        tried = true;
        QString file = library;
        if (file.isEmpty()) {
            const QDir dir(QCoreApplication::applicationDirPath());
            file = dir.filePath(QStringLiteral("../lib/" KV_SOUND_LIBRARY));
        }
        QLibrary lib(file);
        using Open = IAudioOutput *(*)();
        const auto open = reinterpret_cast<Open>(lib.resolve("KvOpenSoundBackend"));
        if (!open) {
            qCWarning(lcSound) << "no sound backend:" << lib.errorString();
            return nullptr;
        }
        // The library stays loaded for the rest of the run.
        backend.reset(open());
        // A listener volume set before loading was only stored, so the new backend gets it here.
        if (backend)
            backend->SetListenerVolume(listener);
        return backend.get();
    }
};

namespace {
// Keeps the source's state and hands it to a backend source when sound is first needed.
class DeferredSource final : public IAudioSource {
public:
    explicit DeferredSource(std::shared_ptr<QtAudioOutput::Shared> shared)
        : _shared(std::move(shared))
    {
    }

    void SetClip(std::shared_ptr<const AudioClip> clip) override
    {
        _clip = std::move(clip);
        // Until a real source exists, clearing the clip must also end the remembered playing
        // state; afterwards IsPlaying asks the real source.
        if (_real)
            _real->SetClip(_clip);
        else if (!_clip)
            _playing = false;
    }
    std::shared_ptr<const AudioClip> Clip() const override { return _clip; }
    void SetLooping(bool looping) override
    {
        _looping = looping;
        if (_real)
            _real->SetLooping(looping);
    }
    void SetVolume(float volume) override
    {
        _volume = std::clamp(volume, 0.0f, 1.0f);
        if (_real)
            _real->SetVolume(_volume);
    }
    float Volume() const override { return _volume; }
    void Play() override
    {
        if (!_clip)
            return;
        // Recorded before attaching, so IsPlaying answers true even when no backend can be had.
        _playing = true;
        if (Attach())
            _real->Play();
    }
    void Stop() override
    {
        _playing = false;
        if (_real)
            _real->Stop();
    }
    bool IsPlaying() const override { return _real ? _real->IsPlaying() : _playing; }
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume) override
    {
        if (clip && Attach())
            _real->PlayOneShot(std::move(clip), volume);
    }

private:
    // Creates the real source once and brings it up to date with what was set earlier. False means
    // no backend, and callers then skip the sound.
    bool Attach()
    {
        if (_real)
            return true;
        IAudioOutput *backend = _shared->Backend();
        if (!backend)
            return false;
        _real = backend->NewSource();
        _real->SetLooping(_looping);
        _real->SetVolume(_volume);
        _real->SetClip(_clip);
        return true;
    }

    // Declared before _real, so it is destroyed after it: the backend outlives the source it made,
    // even when this holds the last reference.
    std::shared_ptr<QtAudioOutput::Shared> _shared;
    std::unique_ptr<IAudioSource> _real;
    std::shared_ptr<const AudioClip> _clip;
    bool _looping = false;
    bool _playing = false;
    float _volume = 1.0f;
};
} // namespace

QtAudioOutput::QtAudioOutput(const QString &library)
    : _shared(std::make_shared<Shared>())
{
    _shared->library = library;
}

QtAudioOutput::~QtAudioOutput() = default;

bool QtAudioOutput::Loaded() const
{
    return _shared->backend != nullptr;
}

std::unique_ptr<IAudioSource> QtAudioOutput::NewSource()
{
    return std::make_unique<DeferredSource>(_shared);
}

void QtAudioOutput::SetListenerVolume(float volume)
{
    // Kept even with no backend yet; 1.5 is stored as 1.0.
    _shared->listener = std::clamp(volume, 0.0f, 1.0f);
    if (_shared->backend)
        _shared->backend->SetListenerVolume(_shared->listener);
}

float QtAudioOutput::ListenerVolume() const
{
    return _shared->listener;
}

std::shared_ptr<const AudioClip> QtAudioOutput::LoadClip(const QString &assetPath)
{
    const QString file = Assets::File(assetPath);
    if (file.isEmpty())
        return nullptr;
    // Only the location is recorded, so loading a clip doesn't load the backend.
    return std::make_shared<AudioClip>(AudioClip { assetPath, QUrl::fromLocalFile(file) });
}
