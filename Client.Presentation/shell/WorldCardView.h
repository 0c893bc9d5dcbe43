#pragma once

#include "SessionRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

class ApiClient;

// The world card of the login view: the world's facts and a status line that counts down to
// the start or to the close of registration. Lives as long as its card element.
class WorldCardView : public QObject {
    Q_OBJECT
public:
    // Starts a piece of asynchronous work without waiting for it.
    using RunDelegate = std::function<void(std::function<QCoro::Task<void>()>)>;

    static constexpr qint64 RefreshMilliseconds = 60000;

    // The view over the element "world" under root, with its first load started; none when
    // there is no such element.
    static WorldCardView *Open(ApiClient *api, QWidget *root, RunDelegate run, std::stop_token ct);

    WorldCardView(ApiClient *api, QWidget *card, RunDelegate run, std::stop_token ct);

    QCoro::Task<void> LoadAsync();
    void Countdown();
    const std::optional<WorldCardResponse> &World() const { return _shown; }

    static QString Span(qint64 seconds);
    static QString Count(
        qint64 n, const QString &one, const QString &two, const QString &few, const QString &many);

private:
    void Status(const QString &text, const QString &kind);
    void Note(const QString &text);
    void Set(const char *name, const QString &text);
    bool CardAttached() const;

    QPointer<ApiClient> _api;
    QPointer<QWidget> _card;
    RunDelegate _run;
    std::stop_token _ct;
    std::optional<WorldCardResponse> _shown;
    double _shownAt = 0;
};
