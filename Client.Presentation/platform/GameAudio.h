#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class IAudioSource;
struct AudioClip;

// The application's sound: village music, the drums of an incoming attack, one-shot sounds
// and the player's mute setting. Made once per process.
class GameAudio {
public:
    static constexpr const char *MutedKey = "kv.sound.muted";
    static constexpr float MusicVolume = 0.32f;
    static constexpr float MusicUnderDrumsVolume = 0.12f;
    static constexpr float DrumsVolume = 0.55f;

    static void Open();
    static bool Muted();
    static void SetMuted(bool muted);
    static void Village(bool on);
    static void Alarm(bool on);
    static void Play(const QString &name, float volume);

    // Forgets everything made so far, as a new process would start (tests).
    static void Reset();

private:
    struct Host;
    static void Ready();
    static void Loop(IAudioSource *source, bool on, float volume);
    static std::unique_ptr<IAudioSource> Source(const QString &clip);
    static std::shared_ptr<const AudioClip> Clip(const QString &name);

    static std::unique_ptr<Host> _host;
    static QHash<QString, std::shared_ptr<const AudioClip>> Clips;
    static std::optional<bool> _muted;
};
