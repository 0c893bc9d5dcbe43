#pragma once

// The registration wizard: details, tribe, quarter of the map.
//
// Public API:
//   RegistrationFlow(api, root, show, run, cancel, done, ct, social = none, parent = nullptr)
//       show: replaces the UI with "Kavrolin/" + view (GameApp::Show); run: GameApp::Run;
//       cancel: back to the login view; done: enters the game; social: the provider outcome of
//       kind "register" (none for a sign-up with a password).
//   Start()                    shows the details step and reads the options
//   RegistrationFlow::TribeArt(id)   portrait "Classic/tribe-" + id, or none
//   RegistrationFlow::CheckOnlyPassword
// The caller owns the object (a QObject); work it started that ends after it is gone stops.

#include "ApiClient.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

class QAbstractButton;
class TextField;

class RegistrationFlow : public QObject {
    Q_OBJECT

public:
    using ShowDelegate = std::function<void(QString)>;
    using Work = std::function<QCoro::Task<void>()>;
    using RunDelegate = std::function<void(Work)>;
    using DoneDelegate = std::function<QCoro::Task<void>()>;

    // Sent as the password of the check for a provider sign-up, which has none.
    static inline const QString CheckOnlyPassword = QStringLiteral("external-profile-5");

    RegistrationFlow(ApiClient *api, QWidget *root, ShowDelegate show, RunDelegate run,
        std::function<void()> cancel, DoneDelegate done, std::stop_token ct,
        std::optional<SocialFinishResponse> social, QObject *parent = nullptr);

    void Start();

    static std::optional<QPixmap> TribeArt(qint32 tribeId);

private:
    QCoro::Task<void> LoadAsync();
    void NamePasswordRule();
    void ShowDetails();
    void MarkStep(int step);
    QCoro::Task<void> CheckDetailsAsync(QPointer<TextField> name, QPointer<TextField> email,
        QPointer<TextField> password, QPointer<QAbstractButton> next);
    void ShowTribes();
    void ShowTribeDetails(const TribeOption &tribe);
    void ShowMap();
    void ShowWorld();
    QCoro::Task<void> WorldTitleAsync();
    QCoro::Task<void> FinishAsync(QPointer<QAbstractButton> start);

    // Shows the view and keeps it as the current one.
    void Present(const QString &view);
    // Whether that view is still the one on screen.
    bool Showing(const QString &view) const;
    QWidget *Find(const QString &name) const;
    void Begin(std::function<QCoro::Task<void>(RegistrationFlow *)> step);

    QPointer<ApiClient> _api;
    QPointer<QWidget> _root;
    ShowDelegate _show;
    RunDelegate _run;
    std::function<void()> _cancel;
    DoneDelegate _done;
    std::stop_token _ct;
    std::optional<SocialFinishResponse> _social;
    QPointer<QWidget> _view;

    std::optional<RegistrationOptionsResponse> _options;
    QString _name;
    QString _email;
    QString _password;
    qint32 _tribe = -1;
    qint32 _quarter = 0;
};
