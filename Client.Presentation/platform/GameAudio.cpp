/*
 * Runs two looping sources, music and drums, plus one for short sounds, all over the platform's
 * audio output. Calls that make sound first go through Ready, which builds the sources once and
 * applies the stored mute setting. Muting only turns the listener volume to 0, so loops keep their
 * playing state and their own volumes.
 */
#include "platform/GameAudio.h"

#include "platform/Platform.h"

#include <exception>

struct GameAudio::Host {
    std::unique_ptr<IAudioSource> music;
    std::unique_ptr<IAudioSource> drums;
    std::unique_ptr<IAudioSource> once;
};

std::unique_ptr<GameAudio::Host> GameAudio::_host;
QHash<QString, std::shared_ptr<const AudioClip>> GameAudio::Clips;
std::optional<bool> GameAudio::_muted;

void GameAudio::Open()
{
    Ready();
}

void GameAudio::Ready()
{
    if (_host)
        return;
    _host = std::make_unique<Host>();
    _host->music = Source(QStringLiteral("music"));
    _host->drums = Source(QStringLiteral("drums"));
    _host->once = Platform::Audio().NewSource();
    Platform::Audio().SetListenerVolume(Muted() ? 0.0f : 1.0f);
}

std::unique_ptr<IAudioSource> GameAudio::Source(const QString &clip)
{
    auto source = Platform::Audio().NewSource();
    source->SetClip(Clip(clip));
    source->SetLooping(true);
    return source;
}

std::shared_ptr<const AudioClip> GameAudio::Clip(const QString &name)
{
    const auto found = Clips.constFind(name);
    if (found != Clips.constEnd())
        return *found;
    auto clip = Platform::Audio().LoadClip(QStringLiteral("Kavrolin/Sounds/") + name);
    // A null result is stored too, so a missing sound is looked up once until Reset.
    Clips.insert(name, clip);
    return clip;
}

void GameAudio::Loop(IAudioSource *source, bool on, float volume)
{
    if (!source || !source->Clip())
        return;
    source->SetVolume(volume);
    // Play and Stop are called only on a change, so repeating the same request adjusts the volume
    // without restarting the loop.
    if (on && !source->IsPlaying())
        source->Play();
    else if (!on && source->IsPlaying())
        source->Stop();
}

void GameAudio::Village(bool on)
{
    Ready();
    Loop(_host->music.get(), on, MusicVolume);
}

void GameAudio::Alarm(bool on)
{
    Ready();
    Loop(_host->drums.get(), on, DrumsVolume);
    // Music keeps running under the drums, lowered from 0.32 to 0.12 and raised again when the
    // alarm ends.
    if (_host->music)
        _host->music->SetVolume(on ? MusicUnderDrumsVolume : MusicVolume);
}

void GameAudio::Play(const QString &name, float volume)
{
    Ready();
    const auto clip = Clip(name);
    if (clip && _host->once)
        _host->once->PlayOneShot(clip, volume);
}

bool GameAudio::Muted()
{
    if (!_muted) {
        try {
            _muted = Platform::Preferences().GetInt(QString::fromLatin1(MutedKey), 0) == 1;
        } catch (const std::exception &) {
            // Not remembered, so the next call tries the preferences again.
            return false;
        }
    }
    return *_muted;
}

void GameAudio::SetMuted(bool muted)
{
    // Set before saving, so the choice holds for this run even if the write throws.
    _muted = muted;
    try {
        Platform::Preferences().SetInt(QString::fromLatin1(MutedKey), muted ? 1 : 0);
    } catch (const std::exception &) {
    }
    Ready();
    Platform::Audio().SetListenerVolume(muted ? 0.0f : 1.0f);
}

void GameAudio::Reset()
{
    _host.reset();
    Clips.clear();
    _muted.reset();
}
