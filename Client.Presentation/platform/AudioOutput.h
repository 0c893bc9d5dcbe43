#pragma once

#include <QString>
#include <QUrl>

#include <memory>

// A loaded sound.
struct AudioClip {
    QString Path; // the asset path it was loaded by
    QUrl Source; // where the audio backend reads it
};

// One audio source: a clip, a volume from 0 to 1, looping or not.
class IAudioSource {
public:
    virtual ~IAudioSource() = default;
    virtual void SetClip(std::shared_ptr<const AudioClip> clip) = 0;
    virtual std::shared_ptr<const AudioClip> Clip() const = 0;
    virtual void SetLooping(bool looping) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Plays the clip once at volume, over what this source already plays.
    virtual void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume) = 0;
};

// The device's audio: sources, clips and the listener's volume over everything.
class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
    virtual std::unique_ptr<IAudioSource> NewSource() = 0;
    // The clip under an asset path (without extension), or null when there is none.
    virtual std::shared_ptr<const AudioClip> LoadClip(const QString &assetPath) = 0;
    virtual void SetListenerVolume(float volume) = 0;
    virtual float ListenerVolume() const = 0;
};

// Over Qt Multimedia, through the sound backend library, which is loaded when the first sound
// plays (not at start-up). Without it or without an audio device every source keeps its state
// and stays silent.
class QtAudioOutput final : public IAudioOutput {
public:
    // The backend beside the executable, or the library given (tests).
    explicit QtAudioOutput(const QString &library = QString());
    ~QtAudioOutput() override;
    // True once the backend has been loaded.
    bool Loaded() const;
    std::unique_ptr<IAudioSource> NewSource() override;
    std::shared_ptr<const AudioClip> LoadClip(const QString &assetPath) override;
    void SetListenerVolume(float volume) override;
    float ListenerVolume() const override;

    struct Shared;

private:
    std::shared_ptr<Shared> _shared;
};
