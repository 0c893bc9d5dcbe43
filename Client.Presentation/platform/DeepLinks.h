#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// Addresses that open the application: the one it was launched by and those that arrive while
// it runs (the "kavrolin://" scheme, registered with the system by the platform build).
class DeepLinks : public QObject {
    Q_OBJECT

public:
    static DeepLinks &Instance();

    // The address the application was launched by, or "": the one set by the platform glue,
    // else the first command-line argument in the application's scheme.
    QString LaunchAddress() const;
    // std::nullopt goes back to reading the command line.
    void SetLaunchAddress(std::optional<QString> url);

    // Hands an address that arrived while running to the listeners.
    void Deliver(const QString &url);

public Q_SLOTS:
    // The system's URL handler for the application's scheme.
    void Open(const QUrl &url);

Q_SIGNALS:
    void Arrived(const QString &url);

private:
    DeepLinks();
    std::optional<QString> _launch;
};
