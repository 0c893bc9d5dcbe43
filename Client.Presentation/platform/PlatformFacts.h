#pragma once

#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the platform tells about the application and the device.
class IPlatformFacts {
public:
    virtual ~IPlatformFacts() = default;
    virtual QString AppVersion() const = 0;
    virtual QString ProductName() const = 0;
    virtual QString DeviceModel() const = 0;
    virtual bool IsEditor() const = 0;
    virtual bool IsDebugBuild() const = 0;
    virtual QStringList Arguments() const = 0;
    virtual void OpenUrl(const QUrl &url) = 0;
    // The screen in device pixels.
    virtual QSize ScreenSize() const = 0;
    // The part of the screen clear of notches and rounded corners, in device pixels, with the
    // origin at the bottom left.
    virtual QRectF SafeArea() const = 0;
};

class QtPlatformFacts final : public IPlatformFacts {
public:
    QString AppVersion() const override;
    QString ProductName() const override;
    QString DeviceModel() const override;
    bool IsEditor() const override { return false; }
    bool IsDebugBuild() const override;
    QStringList Arguments() const override;
    void OpenUrl(const QUrl &url) override;
    QSize ScreenSize() const override;
    QRectF SafeArea() const override;
};
