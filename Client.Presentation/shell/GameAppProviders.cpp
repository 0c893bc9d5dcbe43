// Provider sign-in and registration paths of the application object.
#include "kit/FailureText.h"
#include "shell/GameApp.h"

#include "kit/Dialogs.h"
#include "kit/SocialSignIn.h"
#include "platform/Platform.h"
#include "shell/EntryErrors.h"
#include "shell/RegistrationFlow.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Readable.h"
#include "ui/TextField.h"

#include <QAbstractButton>

namespace {

void ErrorDialog(QWidget *root, const QString &title, const QString &body)
{
    DialogSpec spec;
    spec.Kind = DialogKind::Error;
    spec.Title = title;
    spec.Body = body;
    Dialogs::Show(root, spec);
}

} // namespace

// The handler is set before Open, so an outcome that arrives from then on has a receiver. It holds
// a QPointer because SignInHandler is not a member of this object and could be called after it is
// gone.
void GameApp::OpenSocial()
{
    QPointer<GameApp> self(this);
    SocialSignIn::SignInHandler = [self](SocialSignIn::Outcome result) -> QCoro::Task<void> {
        if (self)
            co_await self->SocialFinishedAsync(std::move(result));
    };
    SocialSignIn::Open(_api.get(), &GameApp::Run, LifetimeToken());
}

void GameApp::CloseSocial()
{
    SocialSignIn::Close();
    SocialSignIn::SignInHandler = nullptr;
}

void GameApp::ForgetSocial()
{
    SocialSignIn::Forgotten();
}

// The register button passes no outcome; SocialFinishedAsync passes the provider's result, which
// the flow takes over.
void GameApp::StartRegistration(std::optional<SocialFinishResponse> outcome)
{
    // deleteLater rather than delete: the old flow may still be on the call stack, and it goes
    // only when control is back in the event loop.
    if (_registration)
        _registration->deleteLater();
    QPointer<GameApp> self(this);
    // The flow is a child of this object, which owns it; _registration only observes and turns
    // null when the flow is deleted.
    _registration = new RegistrationFlow(
        _api.get(), _root,
        [self](const QString &view) {
            if (self)
                self->Show(view);
        },
        &GameApp::Run,
        [self] {
            if (self)
                self->ShowLogin();
        },
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->ShowHomeAsync();
        },
        LifetimeToken(), std::move(outcome), this);
    _registration->Start();
}

// Wires the provider buttons of the current view first, then asks the server which providers are
// on and shows only those.
void GameApp::SocialButtons()
{
    if (!_root)
        return;
    QPointer<QWidget> box(Element::Q(_root, QStringLiteral("social")));
    if (!box || !SocialSignIn::Supported())
        return;
    QPointer<GameApp> self(this);
    // The order is fixed: buttons[0] and buttons[1] below are read as Google and Facebook.
    const QStringList providers { QStringLiteral("google"), QStringLiteral("facebook") };
    QList<QPointer<QAbstractButton>> buttons;
    for (const QString &provider : providers) {
        QPointer<QAbstractButton> button(
            Element::Q<QAbstractButton>(_root, QStringLiteral("social-") + provider));
        // A button missing from the layout is appended as null too, or the indexes below would
        // shift.
        buttons.append(button);
        if (!button)
            continue;
        connect(button, &QAbstractButton::clicked, this, [self, button, provider] {
            if (!self || self->_unsafeBuild)
                return;
            Run([self, button, provider]() -> QCoro::Task<void> {
                const QString working
                    = QStringLiteral("يُفتح ") + SocialSignIn::ProviderName(provider) + QStringLiteral("…");
                if (button)
                    Dialogs::Busy(button, true, working);
                // The returned text only tells whether the start failed, and empty means it did
                // not. The sign-in's own outcome comes through the callback, which ends in
                // SocialFinishedAsync.
                const QString error = co_await SocialSignIn::BeginAsync(
                    provider, QString(), [self](SocialSignIn::Outcome result) -> QCoro::Task<void> {
                        if (self)
                            co_await self->SocialFinishedAsync(std::move(result));
                    });
                if (button)
                    Dialogs::Busy(button, false, working);
                if (self && !error.isEmpty())
                    ErrorDialog(self->_root,
                        QStringLiteral("تعذّر الدخول ب") + SocialSignIn::ProviderName(provider), error);
            });
        });
    }
    Run([self, box, buttons]() -> QCoro::Task<void> {
        if (!self || !self->_api)
            co_return;
        // The box is guarded as well: if another view replaces the login view during the request,
        // the answer must not touch it.
        const Guard alive { self, self->_api.get(), box };
        const auto result = co_await Readable(self->_api->SocialProvidersAsync(self->LifetimeToken()));
        // When the list can't be had, the buttons and their box keep the visibility they had.
        if (!alive || !result.Ok() || !result.Value())
            co_return;
        const bool google = result.Value()->Google;
        const bool facebook = result.Value()->Facebook;
        if (buttons[0])
            Element::SetDisplayed(buttons[0], google);
        if (buttons[1])
            Element::SetDisplayed(buttons[1], facebook);
        Element::SetDisplayed(box, google || facebook);
    });
}

// Sends a provider's outcome to its next view: home, registration, linking by password, or back to
// the login view for a failure or any other kind.
QCoro::Task<void> GameApp::SocialFinishedAsync(ApiResult<SocialFinishResponse> result)
{
    // An outcome that comes late, after another sign-in has succeeded, is dropped so that it can't
    // replace the running game.
    if (_inGame)
        co_return;
    // A sign-in without an access token is no sign-in.
    const bool holdsToken
        = result.Value() && result.Value()->Tokens && !result.Value()->Tokens->AccessToken.isEmpty();
    // Only SignedIn is put to the token test, as the other kinds still have a step to go.
    // holdsToken is worked out beforehand because this call moves result away.
    if (result.Ok() && result.Value() && result.Value()->Kind == SocialFinishKinds::SignedIn)
        result = RequireToken(std::move(result), holdsToken);
    if (!result.Ok()) {
        // The login view comes first: Show replaces everything under the root and would wipe a
        // dialog opened before it.
        ShowLogin();
        ErrorDialog(
            _root, QStringLiteral("تعذّر الدخول"), FailureText::Provider(result.Failure(), result.Code()));
        co_return;
    }
    const SocialFinishResponse done = result.Value().value_or(SocialFinishResponse {});
    if (done.Kind == SocialFinishKinds::SignedIn)
        co_await ShowHomeAsync();
    else if (done.Kind == SocialFinishKinds::Register)
        StartRegistration(done);
    else if (done.Kind == SocialFinishKinds::LinkWithPassword)
        ShowSocialLink(done);
    else
        ShowLogin();
}

// Asks once for the name and password of an existing account, so that the provider can be tied to
// it. The ticket from the provider's outcome goes back with them and connects the two steps.
void GameApp::ShowSocialLink(const SocialFinishResponse &done)
{
    Show(QStringLiteral("SocialLinkView"));
    if (!_root)
        return;
    if (auto *explain = Element::Q<QLabel>(_root, QStringLiteral("explain"))) {
        // The text holds an address taken from the response; as plain text, markup in it is not
        // interpreted.
        explain->setTextFormat(Qt::PlainText);
        explain->setText(QStringLiteral("البريد ") + done.Email.value_or(QString())
            + QStringLiteral(" مسجَّل لحساب في اللعبة. ادخل باسمه وكلمة مروره مرّة واحدة ليُربط ب")
            + SocialSignIn::ProviderName(done.Provider) + QStringLiteral("، ثمّ تدخل به وحده."));
    }
    QPointer<TextField> name(Element::Q<TextField>(_root, QStringLiteral("name")));
    QPointer<TextField> password(Element::Q<TextField>(_root, QStringLiteral("password")));
    QPointer<QAbstractButton> submit(Element::Q<QAbstractButton>(_root, QStringLiteral("submit")));
    Say(Element::Q<QLabel>(_root, QStringLiteral("message")), QString());
    QPointer<GameApp> self(this);
    if (auto *back = Element::Q<QAbstractButton>(_root, QStringLiteral("back")))
        connect(back, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->ShowLogin();
        });
    PasswordToggle(_root);
    if (!submit)
        return;
    submit->setEnabled(!_unsafeBuild);
    // Copied because done is a reference that need not outlive this call, while the click comes
    // later.
    const QString ticket = done.Ticket.value_or(QString());
    connect(submit, &QAbstractButton::clicked, this, [self, name, password, submit, ticket] {
        Run([self, name, password, submit, ticket]() -> QCoro::Task<void> {
            // The view may have changed since the handlers were connected, so each pointer is
            // tested again at the click.
            if (!self || !self->_api || !name || !password || !submit || !submit->isEnabled()
                || self->_unsafeBuild)
                co_return;
            Dialogs::ClearFieldErrors(self->_root);
            // The name is trimmed here and in the request, the password never: one of only spaces
            // counts as typed.
            const bool blankName = name->Value().trimmed().isEmpty();
            if (blankName || password->Value().isEmpty()) {
                Dialogs::FieldError(
                    blankName ? name.data() : password.data(), QStringLiteral("اكتب الاسم وكلمة المرور."));
                co_return;
            }
            const QString working = QStringLiteral("جارٍ الربط…");
            Dialogs::Busy(submit, true, working);
            SocialLinkPasswordRequest request;
            request.Ticket = ticket;
            request.Name = name->Value().trimmed();
            request.Password = password->Value();
            request.Device = Platform::Facts().DeviceModel();
            // The guard covers just the application and its client. The fields may vanish during
            // the wait without stopping the sign-in, so they are tested one by one afterwards.
            const Guard alive { self, self->_api.get() };
            auto result
                = co_await Readable(self->_api->SocialLinkWithPasswordAsync(request, self->LifetimeToken()));
            if (!alive)
                co_return;
            const bool holdsToken = result.Value() && !result.Value()->AccessToken.isEmpty();
            result = RequireToken(std::move(result), holdsToken);
            // The typed password is wiped after success and refusal alike; it stays only when
            // Unusable holds for the result.
            if (password && !Unusable(result))
                password->SetValue(QString());
            if (!result.Ok()) {
                if (submit)
                    Dialogs::Busy(submit, false, working);
                // These three are shown through EntryErrors with the form's fields, as the player
                // can try again there; other failures get a dialog of their own.
                if (result.Code() == ApiErrorCodes::BadCredentials || result.Failure() == ApiFailure::Offline
                    || result.Code() == ApiErrorCodes::TooManyRequests)
                    EntryErrors::Present(self->_root, result, EntryFields { name, nullptr, password }, {});
                else
                    ErrorDialog(self->_root, QStringLiteral("تعذّر الربط"),
                        FailureText::Provider(result.Failure(), result.Code()));
                co_return;
            }
            co_await self->ShowHomeAsync();
        });
    });
}
