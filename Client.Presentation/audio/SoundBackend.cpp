// The sound backend over Qt Multimedia, a shared library of its own: the platform layer loads it
// when the first sound plays, so starting the client does not load the media stack.
#include "platform/AudioOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>

#include <algorithm>
#include <vector>

namespace {
constexpr int MaxOneShots = 8;

class QtAudioSource;

// Owned jointly by the backend and its sources, so a source may outlive the backend. The list
// holds plain pointers: each source adds itself when made and removes itself when destroyed, which
// keeps SetListenerVolume off dead ones.
struct Shared {
    float listener = 1.0f;
    bool device = false;
    std::vector<QtAudioSource *> sources;
};

class QtAudioSource final : public IAudioSource {
public:
    explicit QtAudioSource(std::shared_ptr<Shared> shared)
        : _shared(std::move(shared))
    {
        _shared->sources.push_back(this);
    }
    ~QtAudioSource() override
    {
        auto &all = _shared->sources;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
        // Shots that ended by themselves are null here, and deleting null does nothing; the others
        // are cut off with their source.
        for (auto &shot : _shots)
            delete shot.data();
    }

    void SetClip(std::shared_ptr<const AudioClip> clip) override
    {
        // Stop clears the flag, so it is read first. With a null clip the final Play returns at
        // once and the source stays stopped.
        const bool wasPlaying = _playing;
        Stop();
        _clip = std::move(clip);
        _effect.reset();
        if (_clip && _shared->device) {
            // A new effect knows neither the loop nor the volume set earlier, so both are applied
            // again.
            _effect = std::make_unique<QSoundEffect>();
            _effect->setSource(_clip->Source);
            ApplyLoop();
            ApplyVolume();
        }
        if (wasPlaying)
            Play();
    }
    std::shared_ptr<const AudioClip> Clip() const override { return _clip; }
    void SetLooping(bool looping) override
    {
        _looping = looping;
        ApplyLoop();
    }
    void SetVolume(float volume) override
    {
        _volume = std::clamp(volume, 0.0f, 1.0f);
        ApplyVolume();
    }
    float Volume() const override { return _volume; }
    void Play() override
    {
        if (!_clip)
            return;
        // Set even with no effect, so that without a device IsPlaying still answers true until
        // Stop.
        _playing = true;
        if (_effect)
            _effect->play();
    }
    void Stop() override
    {
        _playing = false;
        if (_effect)
            _effect->stop();
    }
    // An effect whose status is not Ready, such as one still loading, counts as playing, so a play
    // just asked for is not taken for a finished one.
    bool IsPlaying() const override
    {
        if (!_playing)
            return false;
        // A one-time play ends by itself; a loop plays until stopped.
        return _looping || !_effect || _effect->isPlaying() || _effect->status() != QSoundEffect::Ready;
    }
    // Plays beside the source's own clip: Stop and SetVolume do not touch a shot, and its volume
    // is fixed at the start from the listener's volume of that moment.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume) override
    {
        if (!clip || !_shared->device)
            return;
        // Ended shots are swept out before the count, so they take no place; with eight still
        // there, a ninth is dropped.
        _shots.erase(std::remove_if(_shots.begin(), _shots.end(), [](const auto &p) { return p.isNull(); }),
            _shots.end());
        if (int(_shots.size()) >= MaxOneShots)
            return;
        auto *shot = new QSoundEffect();
        shot->setSource(clip->Source);
        shot->setVolume(std::clamp(volume, 0.0f, 1.0f) * _shared->listener);
        // Deleted from the event loop, since the shot is inside its own signal here. The QPointer
        // in _shots then turns null.
        QObject::connect(shot, &QSoundEffect::playingChanged, shot, [shot] {
            if (!shot->isPlaying())
                shot->deleteLater();
        });
        // A clip that fails to load would otherwise keep one of the eight places.
        QObject::connect(shot, &QSoundEffect::statusChanged, shot, [shot] {
            if (shot->status() == QSoundEffect::Error)
                shot->deleteLater();
        });
        shot->play();
        _shots.emplace_back(shot);
    }

    // The two volumes multiply: a source at 0.5 under a listener at 0.4 plays at 0.2. _volume
    // itself stays 0.5, so raising the listener again brings the old level back.
    void ApplyVolume()
    {
        if (_effect)
            _effect->setVolume(_volume * _shared->listener);
    }

private:
    void ApplyLoop()
    {
        if (_effect)
            _effect->setLoopCount(_looping ? QSoundEffect::Infinite : 1);
    }

    std::shared_ptr<Shared> _shared;
    std::shared_ptr<const AudioClip> _clip;
    std::unique_ptr<QSoundEffect> _effect;
    std::vector<QPointer<QSoundEffect>> _shots;
    bool _looping = false;
    bool _playing = false;
    float _volume = 1.0f;
};

// Without an audio device every source keeps its state and stays silent.
class QtSoundBackend final : public IAudioOutput {
public:
    QtSoundBackend()
        : _shared(std::make_shared<Shared>())
    {
        // Read once, when the backend is made; a device plugged in later does not change it.
        _shared->device = !QMediaDevices::audioOutputs().isEmpty();
    }
    std::unique_ptr<IAudioSource> NewSource() override { return std::make_unique<QtAudioSource>(_shared); }
    // Clips are found by the platform layer, which knows the assets.
    std::shared_ptr<const AudioClip> LoadClip(const QString &) override { return nullptr; }
    void SetListenerVolume(float volume) override
    {
        _shared->listener = std::clamp(volume, 0.0f, 1.0f);
        for (auto *source : _shared->sources)
            source->ApplyVolume();
    }
    float ListenerVolume() const override { return _shared->listener; }

private:
    std::shared_ptr<Shared> _shared;
};
} // namespace

// C linkage keeps the exported name plain, so a loader can look it up by that name. Nothing here
// keeps or deletes the returned object.
extern "C" Q_DECL_EXPORT IAudioOutput *KvOpenSoundBackend()
{
    return new QtSoundBackend();
}
