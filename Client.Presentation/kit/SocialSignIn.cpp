/*
 * Runs sign-in, linking and confirming through an outside provider, whose page opens outside this
 * code and answers by deep link. BeginAsync gets an attempt from the server, keeps its verifier in
 * shared state and in the preferences, and opens the page. Arrived takes the returning address,
 * and FinishAsync hands the outcome to the waiting handler. The confirm row and the ways-in box
 * build on that path and on a cached list of identities. Open must come first, because it stores
 * the delegate that starts the coroutines. Widgets can vanish during a wait, so they are watched
 * by QPointer and Guard.
 */
#include "kit/SocialSignIn.h"
#include "kit/FailureText.h"

#include "Logging.h"
#include "kit/AppKit.h"
#include "platform/DeepLinks.h"
#include "platform/Platform.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Readable.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QDebug>
#include <QUrl>

namespace {

// The state shared by all the static methods. It holds a single attempt at a time: a new one
// replaces the verifier and handler of the one before.
struct State {
    QPointer<ApiClient> api;
    SocialSignIn::RunDelegate run;
    std::stop_token ct;
    bool opened = false;
    QObject *listener = nullptr; // the context of the deep-link connection
    // Lives in memory only, so a restart loses it even though the stored verifier survives.
    SocialSignIn::Handler waiting;
    QString pendingVerifier;
    // True when the attempt was begun with a purpose, such as linking or confirming; false for a
    // plain sign-in.
    bool pendingSignedIn = false;
    // Unset until a read succeeds, and again whenever the list may have changed.
    std::optional<IdentitiesResponse> identities;
    std::optional<bool> forcedSupported;
};

State &S()
{
    static State state;
    return state;
}

QAbstractButton *AsButton(QWidget *w)
{
    return qobject_cast<QAbstractButton *>(w);
}

} // namespace

// May be called again: the client, delegate and token are replaced, while the listener stays if
// there is one.
void SocialSignIn::Open(ApiClient *api, RunDelegate run, std::stop_token ct)
{
    State &s = S();
    s.api = api;
    s.run = std::move(run);
    s.ct = std::move(ct);
    s.opened = true;
    // A second connection would run Arrived twice for one address.
    if (!s.listener) {
        s.listener = new QObject;
        QObject::connect(&DeepLinks::Instance(), &DeepLinks::Arrived, s.listener,
            [](const QString &url) { Arrived(url); });
    }
    // An address that launched the app may have come before the connection existed, so it is asked
    // for here. This stays last because Arrived needs opened and the delegate to be set.
    const QString launch = DeepLinks::Instance().LaunchAddress();
    if (!launch.isEmpty())
        Arrived(launch);
}

// Deleting the context object cuts the deep-link connection. The rest of the state stays, so
// IsOpen remains true and a pending attempt is kept until Reset.
void SocialSignIn::Close()
{
    State &s = S();
    delete s.listener;
    s.listener = nullptr;
}

bool SocialSignIn::IsOpen()
{
    return S().opened;
}

// A forced value wins over the platform; without one, only Android and iOS count as supported.
bool SocialSignIn::Supported()
{
    if (S().forcedSupported)
        return *S().forcedSupported;
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return true;
#else
    return false;
#endif
}

void SocialSignIn::ForceSupported(std::optional<bool> supported)
{
    S().forcedSupported = supported;
}

// Clears the state in memory; an attempt stored in the preferences is left there.
void SocialSignIn::Reset()
{
    Close();
    State &s = S();
    s.api = nullptr;
    s.run = nullptr;
    s.ct = {};
    s.opened = false;
    s.waiting = nullptr;
    s.pendingVerifier.clear();
    s.pendingSignedIn = false;
    s.identities.reset();
    s.forcedSupported.reset();
    SignInHandler = nullptr;
}

QString SocialSignIn::ProviderName(const QString &provider)
{
    if (provider == SocialProviders::Google)
        return QStringLiteral("قوقل");
    if (provider == SocialProviders::Facebook)
        return QStringLiteral("فيسبوك");
    // An unknown provider shows under its own id.
    return provider;
}

// Without a delegate the work is dropped and never starts.
void SocialSignIn::Start(Work work)
{
    if (S().run)
        S().run(std::move(work));
}

// ---- attempts ----

QCoro::Task<QString> SocialSignIn::BeginAsync(QString provider, QString purpose, Handler then)
{
    // An empty result means the page was asked to open and the handler waits for the link; other
    // text is the failure to show. In that case the handler is not kept.
    QPointer<ApiClient> api = S().api;
    if (!api)
        co_return FailureText::Provider(ApiFailure::Offline, QString());
    const auto result = co_await Readable(api->SocialStartAsync(provider, purpose, S().ct));
    if (!result.Ok())
        co_return FailureText::Provider(result.Failure(), result.Code());
    const SocialAttempt attempt = result.Value().value_or(SocialAttempt {});
    const bool withPurpose = !purpose.isEmpty();
    try {
        IPreferences &prefs = Platform::Preferences();
        // Stored as verifier, bar, flag: a verifier "abc" begun with a purpose becomes "abc|1".
        // Arrived splits it the same way, so both must change together.
        prefs.SetString(PendingKey,
            attempt.Verifier + QLatin1Char('|') + (withPurpose ? QLatin1Char('1') : QLatin1Char('0')));
        prefs.Save();
    } catch (const PreferencesError &e) {
        // A failed store does not stop the attempt, since the copy in memory serves as long as the
        // app keeps running.
        qCWarning(lcSocial) << "the pending sign-in was not stored:" << e.what();
    }
    State &s = S();
    // Set before the page opens, so that a returning link finds its verifier and handler.
    s.pendingVerifier = attempt.Verifier;
    s.waiting = std::move(then);
    s.pendingSignedIn = withPurpose;
    Platform::Facts().OpenUrl(QUrl(attempt.Url));
    co_return QString();
}

// Drops the verifier from memory and from the preferences, so that neither copy serves a later
// link.
void SocialSignIn::Forget()
{
    S().pendingVerifier.clear();
    try {
        IPreferences &prefs = Platform::Preferences();
        prefs.Remove(PendingKey);
        prefs.Save();
    } catch (const PreferencesError &e) {
        qCWarning(lcSocial) << "the pending sign-in was not deleted:" << e.what();
    }
}

// Addresses that are not a provider's callback are ignored and leave the pending attempt alone, as
// does a callback that comes before Open.
void SocialSignIn::Arrived(const QString &url)
{
    QString code;
    QString error;
    if (!ApiClient::TryReadCallback(url, code, error))
        return;
    State &s = S();
    if (!s.opened)
        return;
    QString verifier = s.pendingVerifier;
    bool signedIn = s.pendingSignedIn;
    // No verifier in memory suggests a restart since the attempt began, so the stored one is
    // tried. An unreadable or missing entry leaves it empty, which FinishAsync reports as expired.
    if (verifier.isEmpty()) {
        QString stored;
        try {
            stored = Platform::Preferences().GetString(PendingKey);
        } catch (const PreferencesError &) {
        }
        const QStringList parts = stored.split(QLatin1Char('|'));
        if (parts.size() == 2) {
            verifier = parts[0];
            signedIn = parts[1] == QLatin1String("1");
        }
    }
    // Comes after the verifier is copied and before any work starts, so an attempt is used once
    // whatever its outcome.
    Forget();
    // After a restart no handler waits. A plain sign-in then falls back to SignInHandler, but
    // linking or confirming has lost its screen and ends here.
    Handler handler = s.waiting ? s.waiting : (!signedIn ? SignInHandler : Handler());
    s.waiting = nullptr;
    if (!handler)
        return;
    Start([code, error, verifier, signedIn, handler] {
        return FinishAsync(code, error, verifier, signedIn, handler);
    });
}

// An error in the address or a missing verifier becomes a refused outcome without asking the
// server, so the handler sees such failures in the same form as the server's own.
QCoro::Task<void> SocialSignIn::FinishAsync(
    QString code, QString error, QString verifier, bool signedIn, Handler handler)
{
    Outcome outcome;
    if (!error.isEmpty()) {
        outcome = Outcome::Fail(ApiFailure::Refused, error, 400, QString(), 0);
    } else if (verifier.isEmpty()) {
        outcome = Outcome::Fail(ApiFailure::Refused, SocialErrorCodes::Expired, 400, QString(), 0);
    } else {
        QPointer<ApiClient> api = S().api;
        if (!api)
            co_return;
        outcome = co_await Readable(
            api->SocialFinishAsync(code, verifier, signedIn, Platform::Facts().DeviceModel(), S().ct));
    }
    // A new link or new tokens can make the cached identities stale. A mere confirmation changes
    // neither, so the cache stays.
    if (outcome.Ok() && outcome.Value()
        && (outcome.Value()->Kind == SocialFinishKinds::Linked || outcome.Value()->Tokens))
        S().identities.reset();
    co_await handler(outcome);
}

// ---- identities ----

QCoro::Task<std::optional<IdentitiesResponse>> SocialSignIn::IdentitiesAsync(bool fresh)
{
    // The cache answers unless fresh is asked for.
    if (S().identities && !fresh)
        co_return std::optional<IdentitiesResponse>(S().identities);
    QPointer<ApiClient> api = S().api;
    if (!api) {
        S().identities.reset();
        co_return std::nullopt;
    }
    const auto result = co_await Readable(api->IdentitiesAsync(S().ct));
    // A failed read also drops the older list, so the next call asks again instead of showing
    // stale links.
    if (!result.Ok() || !result.Value()) {
        S().identities.reset();
        co_return std::nullopt;
    }
    S().identities = *result.Value();
    co_return std::optional<IdentitiesResponse>(S().identities);
}

// The next IdentitiesAsync asks the server even when fresh is false.
void SocialSignIn::Forgotten()
{
    S().identities.reset();
}

// ---- the confirm row ----

void SocialSignIn::ConfirmBeside(QWidget *parent, TextField *password)
{
    // Without these the row is never made, and the password field stands alone.
    if (!parent || !password || !S().opened || !Supported())
        return;
    auto *row = Box::Flow();
    row->setObjectName(password->objectName() + QStringLiteral("-social"));
    Classes::Add(row, QStringLiteral("social-confirm"));
    // When the field lies directly in the parent's content, the row goes right below it: a field
    // at index 2 puts the row at 3. A field nested deeper gives -1, and the row goes to the end.
    const int at
        = Element::ParentOf(password) == Element::ContentOf(parent) ? Element::IndexOf(password) : -1;
    if (at >= 0)
        Element::Insert(parent, at + 1, row);
    else
        Element::Add(parent, row);
    QPointer<QWidget> rowGuard(row);
    QPointer<TextField> field(password);
    Start([rowGuard, field] { return FillConfirmAsync(rowGuard, field); });
}

// Fills the row once the identities are known, the cached list being good enough here. The row is
// removed when nothing is linked or the read fails.
QCoro::Task<void> SocialSignIn::FillConfirmAsync(QPointer<QWidget> row, QPointer<TextField> password)
{
    const Guard alive { row };
    const auto ids = co_await IdentitiesAsync(false);
    if (!alive)
        co_return;
    if (!ids || ids->Linked.isEmpty()) {
        Element::Remove(row);
        co_return;
    }
    for (const LinkedIdentityItem &item : ids->Linked) {
        const QString provider = item.Provider;
        auto *button = new Button(QStringLiteral("أو أكِّد ب") + ProviderName(provider));
        button->setObjectName(row->objectName() + QLatin1Char('-') + provider);
        Classes::Add(button, QStringLiteral("link"));
        Element::Add(row, button);
        // Watched by pointer, because the started work can outlive the button.
        QPointer<QWidget> guard(button);
        QObject::connect(button, &QAbstractButton::clicked, button, [guard, password, provider] {
            Start([guard, password, provider] { return ConfirmTapAsync(guard, password, provider); });
        });
    }
}

// The button is disabled against a second tap while the attempt runs. It comes back at once when
// the attempt cannot begin, otherwise in ConfirmedAsync.
QCoro::Task<void> SocialSignIn::ConfirmTapAsync(
    QPointer<QWidget> button, QPointer<TextField> password, QString provider)
{
    if (!button)
        co_return;
    button->setEnabled(false);
    Handler handler = [button, password, provider](Outcome outcome) {
        return ConfirmedAsync(button, password, provider, std::move(outcome));
    };
    const Guard alive { button };
    const QString text = co_await BeginAsync(provider, SocialPurposes::Confirm, handler);
    if (!alive || text.isEmpty())
        co_return;
    Button::SetCaptionOf(AsButton(button), text);
    button->setEnabled(true);
}

// Puts the proof from the server into the password field, so the form sends it in place of a typed
// password. On any other outcome the button itself shows the failure and can be tapped again.
QCoro::Task<void> SocialSignIn::ConfirmedAsync(
    QPointer<QWidget> button, QPointer<TextField> password, QString provider, Outcome outcome)
{
    if (!button)
        co_return;
    button->setEnabled(true);
    const auto &done = outcome.Value();
    if (outcome.Ok() && done && done->Kind == SocialFinishKinds::Confirmed && done->Proof
        && !done->Proof->isEmpty()) {
        if (password) {
            // The limit is raised before the value is set, so that a long proof fits: a limit of
            // 64 and a proof of 200 characters make it 200.
            if (password->MaxLength() < done->Proof->size())
                password->SetMaxLength(int(done->Proof->size()));
            password->SetValue(*done->Proof);
        }
        Button::SetCaptionOf(
            AsButton(button), QStringLiteral("أُكِّد ب") + ProviderName(provider) + QStringLiteral(" ✓"));
    } else {
        Button::SetCaptionOf(AsButton(button), FailureText::Provider(outcome.Failure(), outcome.Code()));
    }
    co_return;
}

// ---- the ways-in box ----

QWidget *SocialSignIn::WaysIn(std::function<void(QString)> say)
{
    auto *box = Box::Column();
    box->setObjectName(QStringLiteral("ways-in"));
    // The box is returned empty and filled when the answer comes; before Open it stays empty.
    if (S().opened) {
        QPointer<QWidget> guard(box);
        Start([guard, say] { return FillWaysAsync(guard, say); });
    }
    return box;
}

// Asks the server afresh each time, so the box shows the links as they stand after a change.
QCoro::Task<void> SocialSignIn::FillWaysAsync(QPointer<QWidget> box, std::function<void(QString)> say)
{
    const Guard alive { box };
    const auto ids = co_await IdentitiesAsync(true);
    if (alive)
        FillWays(box, say, ids);
}

// Rebuilds the box from nothing, which also discards the old buttons along with their connections.
void SocialSignIn::FillWays(
    QWidget *box, const std::function<void(QString)> &say, const std::optional<IdentitiesResponse> &ids)
{
    Element::Clear(box);
    if (!ids) {
        Element::Add(box, new Label(QStringLiteral("تعذّرت قراءة طرق الدخول.")));
        return;
    }
    auto *password
        = new Label(ids->HasPassword ? QStringLiteral("كلمة المرور: معيّنة")
                                     : QStringLiteral("كلمة المرور: غير معيّنة — تدخل بقوقل أو فيسبوك فقط"));
    password->setObjectName(QStringLiteral("ways-in-password"));
    Element::Add(box, password);
    const std::pair<QString, bool> providers[] = { { SocialProviders::Google, ids->Available.Google },
        { SocialProviders::Facebook, ids->Available.Facebook } };
    QPointer<QWidget> guard(box);
    for (const auto &[id, available] : providers) {
        const LinkedIdentityItem *linked = nullptr;
        for (const LinkedIdentityItem &item : ids->Linked)
            if (item.Provider == id) {
                linked = &item;
                break;
            }
        // A linked provider keeps its row even when it is no longer available, so that it can
        // still be unlinked.
        if (!linked && !available)
            continue;
        QString state = QStringLiteral("غير مربوط");
        if (linked) {
            state = QStringLiteral("مربوط");
            if (linked->Email && !linked->Email->isEmpty())
                state += QStringLiteral(" (") + *linked->Email + QLatin1Char(')');
        }
        auto *row = Box::Row();
        row->setObjectName(QStringLiteral("ways-in-") + id);
        auto *label = new Label(ProviderName(id) + QStringLiteral(": ") + state);
        label->setObjectName(QStringLiteral("ways-in-") + id + QStringLiteral("-state"));
        Grow::Set(label, 1);
        auto *button = new Button(linked ? QStringLiteral("فكّ") : QStringLiteral("ربط"));
        button->setObjectName(QStringLiteral("ways-in-") + id + QStringLiteral("-button"));
        // Unlinking is a plain server call and works on every platform; linking needs the
        // provider's page and so Supported.
        button->setEnabled(linked || Supported());
        Element::Add(row, label);
        Element::Add(row, button);
        Element::Add(box, row);
        QPointer<QWidget> tapped(button);
        const QString provider = id;
        // The tap comes after this call has ended, when linked may point to nothing, so the
        // handler takes a plain flag.
        const bool unlink = linked != nullptr;
        QObject::connect(button, &QAbstractButton::clicked, button, [guard, tapped, say, provider, unlink] {
            if (unlink)
                Start([=] { return UnlinkTapAsync(guard, tapped, say, provider); });
            else
                Start([=] { return LinkTapAsync(guard, tapped, say, provider); });
        });
    }
    if (!Supported())
        Element::Add(box, new Label(QStringLiteral("الربط بقوقل وفيسبوك من نسخة الهاتف.")));
}

// The message goes out first, then the box is read again, on failure too; the refill replaces the
// disabled button.
QCoro::Task<void> SocialSignIn::UnlinkTapAsync(
    QPointer<QWidget> box, QPointer<QWidget> button, std::function<void(QString)> say, QString provider)
{
    QPointer<ApiClient> api = S().api;
    if (!button || !api)
        co_return;
    button->setEnabled(false);
    const Guard alive { box };
    const auto result = co_await Readable(api->UnlinkAsync(provider, S().ct));
    if (!alive)
        co_return;
    if (say)
        say(result.Ok() ? QStringLiteral("فُكّ ") + ProviderName(provider)
                    + QStringLiteral(". خرجت الأجهزة الأخرى من حسابك.")
                        : FailureText::Provider(result.Failure(), result.Code()));
    co_await FillWaysAsync(box, say);
}

// Once the page is asked to open, the button stays disabled and LinkedAsync rebuilds the rows when
// the link returns. If the attempt cannot begin, the text goes to say and the button is enabled
// again.
QCoro::Task<void> SocialSignIn::LinkTapAsync(
    QPointer<QWidget> box, QPointer<QWidget> button, std::function<void(QString)> say, QString provider)
{
    if (!button)
        co_return;
    button->setEnabled(false);
    Handler handler = [box, say, provider](
                          Outcome outcome) { return LinkedAsync(box, say, provider, std::move(outcome)); };
    const Guard alive { box };
    const QString text = co_await BeginAsync(provider, SocialPurposes::Link, handler);
    if (text.isEmpty() || !alive)
        co_return;
    if (say)
        say(text);
    // Checked apart from the box, since a refill during the wait may have replaced this button.
    if (button)
        button->setEnabled(true);
}

// Runs when the provider's link returns. If the box is gone by then nothing is said, though the
// link made on the server stands.
QCoro::Task<void> SocialSignIn::LinkedAsync(
    QPointer<QWidget> box, std::function<void(QString)> say, QString provider, Outcome outcome)
{
    if (!box)
        co_return;
    if (say)
        say(outcome.Ok() ? QStringLiteral("رُبط ") + ProviderName(provider) + QStringLiteral(" بحسابك.")
                         : FailureText::Provider(outcome.Failure(), outcome.Code()));
    co_await FillWaysAsync(box, say);
}
