#pragma once

// Sign-in through an external provider, linked identities and the confirm row.
//
// Public API (all static, main thread):
//   SocialSignIn::SignInHandler                      outcome handler of sign-ins nobody waits for
//   SocialSignIn::Open(api, run, ct) / Close()       start-up (after SignInHandler is set) / shutdown
//   SocialSignIn::Supported()                        true on Android and iOS (ForceSupported for tests)
//   SocialSignIn::ProviderName(provider)             "google" -> "قوقل", "facebook" -> "فيسبوك"
//   SocialSignIn::BeginAsync(provider, purpose, then) "" when the browser opened, else the wording
//   SocialSignIn::IdentitiesAsync(fresh)             cached or fresh IdentitiesResponse, or none
//   SocialSignIn::Forgotten()                        drops the cached identities (sign-out)
//   SocialSignIn::ConfirmBeside(parent, password)    confirm buttons after a password field
//   SocialSignIn::WaysIn(say)                        the "ways-in" box of the profile settings
//   SocialSignIn::Reset()                            back to the start-up state (tests)
// The deep link comes from DeepLinks (platform/DeepLinks.h): its launch address at Open and
// its Arrived signal afterwards.

#include "ApiClient.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

class QObject;
class QWidget;
class TextField;

class SocialSignIn {
public:
    using Outcome = ApiResult<SocialFinishResponse>;
    // Takes the outcome of an attempt and returns a task.
    using Handler = std::function<QCoro::Task<void>(Outcome)>;
    using Work = std::function<QCoro::Task<void>()>;
    using RunDelegate = std::function<void(Work)>;

    // The stored attempt in flight: verifier + "|" + "1" (with a purpose) or "0".
    static inline const QString PendingKey = QStringLiteral("kv.social.pending");

    // Handler of sign-in outcomes that nobody in this run waits for.
    static inline Handler SignInHandler;

    static void Open(ApiClient *api, RunDelegate run, std::stop_token ct);
    static void Close();
    static bool IsOpen();

    static bool Supported();
    // Overrides the platform answer (tests); std::nullopt restores it.
    static void ForceSupported(std::optional<bool> supported);

    static QString ProviderName(const QString &provider);
    // purpose: "" (sign in), "link" or "confirm".
    static QCoro::Task<QString> BeginAsync(QString provider, QString purpose, Handler then);
    static QCoro::Task<std::optional<IdentitiesResponse>> IdentitiesAsync(bool fresh);
    static void Forgotten();

    static void ConfirmBeside(QWidget *parent, TextField *password);
    // say shows a message text; the box is filled once the identities are read.
    static QWidget *WaysIn(std::function<void(QString)> say);

    // Closes and clears every piece of state, the handler and the forced answer included.
    static void Reset();

private:
    static void Arrived(const QString &url);
    static void Forget();
    static QCoro::Task<void> FinishAsync(
        QString code, QString error, QString verifier, bool signedIn, Handler handler);
    static void Start(Work work);
    static QCoro::Task<void> FillConfirmAsync(QPointer<QWidget> row, QPointer<TextField> password);
    static QCoro::Task<void> ConfirmTapAsync(
        QPointer<QWidget> button, QPointer<TextField> password, QString provider);
    static QCoro::Task<void> ConfirmedAsync(
        QPointer<QWidget> button, QPointer<TextField> password, QString provider, Outcome outcome);
    static QCoro::Task<void> FillWaysAsync(QPointer<QWidget> box, std::function<void(QString)> say);
    static void FillWays(
        QWidget *box, const std::function<void(QString)> &say, const std::optional<IdentitiesResponse> &ids);
    static QCoro::Task<void> UnlinkTapAsync(
        QPointer<QWidget> box, QPointer<QWidget> button, std::function<void(QString)> say, QString provider);
    static QCoro::Task<void> LinkTapAsync(
        QPointer<QWidget> box, QPointer<QWidget> button, std::function<void(QString)> say, QString provider);
    static QCoro::Task<void> LinkedAsync(
        QPointer<QWidget> box, std::function<void(QString)> say, QString provider, Outcome outcome);
};
