// Start-up, sign-in, version check, resume, hand-over, sign-out and connection loss.
#include "shell/GameApp.h"

#include "ApiClient.h"
#include "Clock.h"
#include "JsonTextCodec.h"
#include "LiveChannel.h"
#include "Logging.h"
#include "ServerAddress.h"
#include "WebRequestTransport.h"
#include "kit/Dialogs.h"
#include "platform/GameAudio.h"
#include "platform/Platform.h"
#include "shell/EntryErrors.h"
#include "shell/PrefsTokenStore.h"
#include "shell/WorldCardView.h"
#include "ui/Assets.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Readable.h"
#include "ui/RootWindow.h"
#include "ui/Style.h"
#include "ui/TextField.h"
#include "village/VillageScreen.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

#include <typeinfo>

// Static, so it counts for the process and not for one object: otherwise each return to the login
// view, even after signing out, would sign in again from the command line.
bool GameApp::_autoLoginUsed = false;

namespace {

const QString Working = QStringLiteral("جارٍ الدخول…");

// The log names what escaped and, for the project's own errors, their message: a parser's
// inner text can quote a token reply, and arguments are never logged.
void LogEscaped(const std::exception &e)
{
    if (dynamic_cast<const JsonFormatError *>(&e))
        qCWarning(lcApp).noquote() << "work ended with JsonFormatError:" << e.what();
    else
        qCWarning(lcApp).noquote() << "work ended with" << typeid(e).name();
}

// Takes the work by value because a coroutine lambda keeps its captures in the lambda object, not
// in its own frame. The parameter lives in this frame until the work has ended, so the captures
// stay valid across each wait.
QCoro::Task<void> RunWork(GameApp::Work work)
{
    // Nobody awaits the task, so nothing may escape from here. Cancellation is the normal end of
    // work when the application stops and is not logged.
    try {
        co_await work();
    } catch (const OperationCancelled &) {
    } catch (const std::exception &e) {
        LogEscaped(e);
    } catch (...) {
        qCWarning(lcApp) << "work ended with an unknown exception";
    }
}

// What Disable lets go of; the members go last first. The calls that free it own it: when the
// turn they wait for never comes (Disable as the application quits), it goes with the dropped call.
struct Retired {
    std::unique_ptr<WebRequestTransport> http;
    std::unique_ptr<JsonTextCodec> json;
    std::unique_ptr<PrefsTokenStore> tokens;
    std::unique_ptr<ServerClock> clock;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<LiveChannel> live;
};

} // namespace

ClientSettings ClientSettings::Load()
{
    ClientSettings settings;
    const auto text = Assets::Text(QStringLiteral("Kavrolin/client-settings"));
    if (!text)
        return settings;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    // Text that is no JSON object, or an address that is no string, leaves the address empty just
    // as a missing asset does.
    if (doc.isObject() && doc.object().value(QLatin1String("apiBaseUrl")).isString())
        settings.apiBaseUrl = doc.object().value(QLatin1String("apiBaseUrl")).toString();
    return settings;
}

// Work runs on the caller's stack up to its first real wait, so a caller must expect its effects
// before Run returns. An empty function is ignored.
void GameApp::Run(Work work)
{
    if (work)
        RunWork(std::move(work)); // the task detaches and lives until it ends
}

GameApp::ShowDelegate GameApp::ShowFn()
{
    QPointer<GameApp> self(this);
    return [self](const QString &view) {
        if (self)
            self->Show(view);
    };
}

// Builds the network objects, fits the window, decides whether the build may sign in, and only
// then shows a view. A non-null _api marks the enabled state, so a second call does nothing.
void GameApp::Enable()
{
    if (_api)
        return;
    // A fresh stop source for each start: one that Disable has stopped can't be used again, and
    // requests given its token would be cancelled at once.
    _life.emplace();
    const std::stop_token life = _life->get_token();
    GameAudio::Open();

    const ClientSettings settings = ClientSettings::Load();
    _http = std::make_unique<WebRequestTransport>(settings.apiBaseUrl);
    _json = std::make_unique<JsonTextCodec>();
    _tokens = std::make_unique<PrefsTokenStore>();
    _clock = std::make_unique<ServerClock>([] { return Time().MonotonicSeconds(); });
    // The client gets plain pointers to the four objects above, so they are made before it and
    // must outlive it; Disable keeps to that order when it lets them go.
    _api = std::make_unique<ApiClient>(_http.get(), _json.get(), _tokens.get(), _clock.get());
    connect(_api.get(), &ApiClient::SignedOut, this, &GameApp::ShowLogin);

    QPointer<GameApp> self(this);
    // The channel fetches its ticket through this callback, so the client stays the one place that
    // talks to the server about sessions. No ticket is given when the client is gone or the
    // request fails.
    _live = std::make_unique<LiveChannel>(
        settings.apiBaseUrl, [self](std::stop_token ct) -> QCoro::Task<std::optional<QString>> {
            if (!self || !self->_api)
                co_return std::nullopt;
            const auto result = co_await self->_api->LiveTicketAsync(ct);
            if (!result.Ok() || !result.Value())
                co_return std::nullopt;
            co_return result.Value()->Ticket;
        });

    if (_root) {
        _root->setLayoutDirection(Qt::RightToLeft);
        // Leads to eventFilter, which refits the screen when the root is resized or shown.
        _root->installEventFilter(this);
        // The scale of the window as it is now, before the first view is built: the theme is
        // then applied once, not again for every widget at the first settled size.
        FitToScreen();
        if (auto *root = qobject_cast<RootWindow *>(_root.data()))
            root->Rescale();
    }
    connect(_api.get(), &ApiClient::ConnectionLost, this, &GameApp::ConnectionLost);
    _apiBaseUrl = settings.apiBaseUrl;

    // Decided before the first view, so no form of an unsafe build is ever live.
    const IPlatformFacts &facts = Platform::Facts();
    // Unsafe only if all three tests fail: not the editor, not a debug build, and an address that
    // ServerAddress does not allow. A debug build therefore passes with any address.
    _unsafeBuild = !(facts.IsEditor() || facts.IsDebugBuild() || ServerAddress::IsAllowed(_apiBaseUrl));

    // The splash must follow the login view, since Show replaces everything under the root.
    ShowLogin();
    Splash();
    // A provider's return link is handed over a turn later, so its dialog is not wiped
    // by the login view and the splash.
    QTimer::singleShot(0, this, [self] {
        if (self && self->_api)
            self->OpenSocial();
    });

    // The version check and the resume are started one after the other, and neither waits for the
    // other to finish.
    if (!_unsafeBuild) {
        Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->CheckVersionAsync();
        });
        Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->ResumeAsync();
        });
        return;
    }
    DialogSpec unsafe;
    unsafe.Kind = DialogKind::Error;
    unsafe.Title = QStringLiteral("نسخة غير آمنة");
    unsafe.Body = QStringLiteral("هذه النسخة تتّصل بالخادم دون تشفير، فلن تُرسَل كلمة مرورك. نزّل النسخة الرسميّة "
                                 "من موقع اللعبة.");
    // The dialog can't be closed, and the sign-in paths test _unsafeBuild themselves as well, so
    // they don't depend on it being there.
    unsafe.Dismissable = false;
    Dialogs::Show(_root, unsafe);
}

// Cuts every way back into this object first, then cancels the requests, and frees the network
// objects over the following event loop turns. Does nothing unless enabled, so it may be called
// twice.
void GameApp::Disable()
{
    if (!_api)
        return;
    CloseSocial();
    // From here on a sign-out or lost connection reported by the aborted requests can't bring up
    // the login view.
    disconnect(_api.get(), nullptr, this, nullptr);
    if (_live)
        _live->Stop();
    if (_root)
        _root->removeEventFilter(this);
    // Comes before the client is let go, so that requests holding the token can come back while it
    // still exists.
    _life->request_stop();
    _inGame = false;
    // Lets the next Enable report its first painted login view again.
    _loginSignalled = false;
    // The client and its collaborators go once the aborted requests have come back: the channel
    // a turn later, the client the turn after, what it used the turn after that.
    auto retired = std::make_shared<Retired>();
    // Moving leaves the members null at once, so Enabled() is false and work that tests _api
    // stops, although the objects live on for a few turns.
    retired->http = std::move(_http);
    retired->json = std::move(_json);
    retired->tokens = std::move(_tokens);
    retired->clock = std::move(_clock);
    retired->api = std::move(_api);
    retired->live = std::move(_live);
    QObject *app = QCoreApplication::instance();
    // The application is the timer's context, not this object: the steps then still run if this
    // object is deleted right after Disable.
    QTimer::singleShot(0, app, [retired, app] {
        retired->live.reset();
        QTimer::singleShot(0, app, [retired, app] {
            retired->api.reset();
            QTimer::singleShot(0, app, [retired] {}); // the last owner: the rest goes with it
        });
    });
    // Tokens already handed out keep the stop state alive and go on reporting the stop.
    _life.reset();
}

bool GameApp::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed; the root still handles it itself.
    if (watched == _root && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        FitToScreen();
    return QObject::eventFilter(watched, event);
}

// True means the key was handled, even when there is no action, so the filter that called keeps it
// from the editor. Any other key goes on as usual.
bool GameApp::Enter(const QKeyEvent *event, const std::function<void()> &action)
{
    if (!event || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    if (action)
        action();
    return true;
}

namespace {

// Routes Return and Enter of a field's editor to an action.
class EnterKeys : public QObject {
public:
    // The editor is the parent as well as the watched object, so the filter lives exactly as long
    // as there are keys to watch.
    EnterKeys(QWidget *editor, std::function<void()> action)
        : QObject(editor)
        , _action(std::move(action))
    {
        editor->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The true that Enter returns swallows the key press.
        if (event->type() == QEvent::KeyPress)
            return GameApp::Enter(static_cast<QKeyEvent *>(event), _action);
        return false;
    }

private:
    std::function<void()> _action;
};

} // namespace

// Return and Enter in the field run the action (also used by GameApp::Show).
void OnEnter(TextField *field, std::function<void()> action)
{
    // Not a leak: the filter belongs to the editor and is deleted with it. A field without an
    // editor is skipped.
    if (field && field->Editor())
        new EnterKeys(field->Editor(), std::move(action));
}

namespace {

// Paints once, then tells.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *w, std::function<void()> done)
        : QObject(w)
        , _done(std::move(done))
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // An event filter runs before the widget paints, so the report is put off by a turn, when
        // the painting is done. The timer is bound to this object: if the widget goes first,
        // nothing is told.
        if (event->type() == QEvent::Paint && _done) {
            auto done = std::move(_done);
            // A moved-from function may still test as true, so it is cleared explicitly; otherwise
            // a second paint could tell again.
            _done = nullptr;
            QTimer::singleShot(0, this, [done] { done(); });
        }
        return false;
    }

private:
    std::function<void()> _done;
};

} // namespace

// The common way out of the game: start-up, sign-out, a lost connection and failed provider
// sign-ins all end here. It first silences what the game left running, then builds the form and
// connects it.
void GameApp::ShowLogin()
{
    _inGame = false;
    if (_live)
        _live->Stop();
    StagesOff();
    ForgetSocial();
    GameAudio::Alarm(false);
    // Cleared before the screen is released, so the channel holds no handler into a screen that is
    // on its way out.
    if (_live)
        _live->Handler = nullptr;
    _screen.reset();

    Show(QStringLiteral("LoginView"));
    // The lookups below search under the root, so without one there is no form to set up.
    if (!_root)
        return;
    auto *name = Element::Q<TextField>(_root, QStringLiteral("name"));
    auto *password = Element::Q<TextField>(_root, QStringLiteral("password"));
    auto *submit = Element::Q<QAbstractButton>(_root, QStringLiteral("submit"));
    Say(Element::Q<QLabel>(_root, QStringLiteral("message")), QString());

    QPointer<GameApp> self(this);
    if (submit) {
        submit->setEnabled(!_unsafeBuild);
        connect(submit, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->StartSignIn();
        });
    }
    // The handlers outlive this call and may outlive the view, so they capture guarded pointers
    // and never the plain ones above.
    QPointer<TextField> passwordGuard(password);
    // Enter in the name field moves on to the password; Enter in the password field submits like
    // the button.
    OnEnter(name, [passwordGuard] {
        if (passwordGuard && passwordGuard->Editor())
            passwordGuard->Editor()->setFocus();
    });
    OnEnter(password, [self] {
        if (self)
            self->StartSignIn();
    });
    PasswordToggle(_root);

    if (auto *reg = Element::Q<QAbstractButton>(_root, QStringLiteral("register"))) {
        reg->setEnabled(!_unsafeBuild);
        connect(reg, &QAbstractButton::clicked, this, [self] {
            // Tested again at the click: an unsafe build never opens the wizard.
            if (self && !self->_unsafeBuild)
                self->StartRegistration(std::nullopt);
        });
    }
    // The world card is a public read that carries no secret: an unsafe build loads it too.
    WorldCardView::Open(_api.get(), _root, &GameApp::Run, LifetimeToken());
    if (!_unsafeBuild)
        SocialButtons();
    // Comes once the form is complete, because it may fill the fields and start signing in
    // straight away.
    AutoLogin(name, password);

    auto *edition = new Label(Edition());
    edition->setObjectName(QStringLiteral("edition"));
    edition->setAlignment(Qt::AlignCenter);
    Element::IgnorePointer(edition);
    Style::Of(edition).FontSize(13).Colour(QColor(255, 255, 255, int(0.7 * 255)));
    Edges edges;
    // With left and right at 0 the label spans the full width, so its centred text sits in the
    // middle, 6 pixels above the bottom.
    edges.bottom = Length::Px(6);
    edges.left = Length::Px(0);
    edges.right = Length::Px(0);
    Placement::Set(edition, edges);
    Element::Add(_root, edition);
    edition->show();
    edition->raise();

    // LoginShown is sent once per Enable. The flag is tested again in the callback, as two login
    // views may have been built before either was painted.
    if (!_loginSignalled) {
        new FirstPaint(edition, [self] {
            if (self && !self->_loginSignalled) {
                self->_loginSignalled = true;
                Q_EMIT self->LoginShown();
            }
        });
    }
}

// Shared by the button, the Enter key and the command line. The fields are looked up anew at each
// call, so it works on the form now showing.
void GameApp::StartSignIn()
{
    if (!_root || _unsafeBuild)
        return;
    QPointer<TextField> name(Element::Q<TextField>(_root, QStringLiteral("name")));
    QPointer<TextField> password(Element::Q<TextField>(_root, QStringLiteral("password")));
    QPointer<QAbstractButton> submit(Element::Q<QAbstractButton>(_root, QStringLiteral("submit")));
    QPointer<GameApp> self(this);
    Run([self, name, password, submit]() -> QCoro::Task<void> {
        if (self && name && password && submit)
            co_await self->SignInAsync(name, password, submit);
    });
}

// Builds with NDEBUG leave the body out, so a password on the command line has no effect there.
void GameApp::AutoLogin(TextField *name, TextField *password)
{
#ifdef NDEBUG
    Q_UNUSED(name);
    Q_UNUSED(password);
#else
    if (!Platform::Facts().IsDebugBuild() || _autoLoginUsed || !name || !password)
        return;
    const QString prefix = QStringLiteral("-login=");
    for (const QString &arg : Platform::Facts().Arguments()) {
        if (!arg.startsWith(prefix))
            continue;
        // Splits at the first colon only: "-login=ann:x:y" has its colon at 10, giving the name
        // "ann" and the password "x:y". With no colon (-1) or an empty name (7) the argument is
        // passed over.
        const qsizetype colon = arg.indexOf(u':', prefix.size());
        if (colon <= prefix.size())
            continue;
        // Set before the attempt, so a refused sign-in is not repeated either.
        _autoLoginUsed = true;
        name->SetValue(arg.mid(prefix.size(), colon - prefix.size()));
        password->SetValue(arg.mid(colon + 1));
        StartSignIn();
        return;
    }
#endif
}

QCoro::Task<void> GameApp::SignInAsync(
    TextField *nameField, TextField *passwordField, QAbstractButton *submitButton)
{
    // The arguments are plain pointers that may dangle after a wait; from here on only these
    // guarded copies are used.
    QPointer<GameApp> self(this);
    QPointer<TextField> name(nameField);
    QPointer<TextField> password(passwordField);
    QPointer<QAbstractButton> submit(submitButton);
    // The disabled button also stops the Enter key, which does not go through a click and would
    // otherwise get round it.
    if (!_api || !name || !password || !submit || !submit->isEnabled() || _unsafeBuild)
        co_return;
    Dialogs::ClearFieldErrors(_root);
    // Both fields are tested before returning, so a player who left both empty sees both errors at
    // once.
    bool blank = false;
    if (name->Value().trimmed().isEmpty()) {
        Dialogs::FieldError(name, QStringLiteral("اكتب اسم اللاعب."));
        blank = true;
    }
    if (password->Value().isEmpty()) {
        Dialogs::FieldError(password, QStringLiteral("اكتب كلمة المرور."));
        blank = true;
    }
    if (blank)
        co_return;
    // No password is sent from a version known to be too old; the check runs again instead and
    // brings its dialog back.
    if (_updateRequired) {
        Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->CheckVersionAsync();
        });
        co_return;
    }
    Dialogs::Busy(submit, true, Working);
    const QString typed = password->Value();
    const Guard alive { this, _api.get() };
    auto result = co_await Readable(
        _api->LoginAsync(name->Value().trimmed(), typed, Platform::Facts().DeviceModel(), LifetimeToken()));
    if (!alive)
        co_return;
    const bool holdsToken = result.Value() && !result.Value()->AccessToken.isEmpty();
    result = RequireToken(std::move(result), holdsToken);
    // Empties the field after success and refusal alike, unless Unusable holds for the result; the
    // field itself may have gone during the wait.
    if (password && !Unusable(result))
        password->SetValue(QString());
    // The button is released on failure only, since success leads on to the home screen.
    if (!result.Ok()) {
        if (submit)
            Dialogs::Busy(submit, false, Working);
        EntryErrors::Present(_root, result, EntryFields { name, nullptr, password }, {});
        if (result.Code() == ApiErrorCodes::BadCredentials && password && password->Editor())
            password->Editor()->setFocus();
        co_return;
    }
    co_await ShowHomeAsync();
}

// Stays silent when the server gives no answer: the player can then still try to sign in, and that
// attempt reports the trouble.
QCoro::Task<void> GameApp::CheckVersionAsync()
{
    if (!_api)
        co_return;
    const Guard alive { this, _api.get() };
    const auto info = co_await Readable(_api->InfoAsync(LifetimeToken()));
    if (!alive || !info.Ok() || !info.Value())
        co_return;
    const QString least = info.Value()->MinClientVersion;
    if (ServerAddress::IsOlderThan(Platform::Facts().AppVersion(), least)) {
        // Remembered beyond the dialog, because SignInAsync and ResumeAsync both test it before
        // they let a player in.
        _updateRequired = true;
        Dialogs::Show(_root, UpdateDialog(least));
    }
}

DialogSpec GameApp::UpdateDialog(const QString &least)
{
    DialogSpec spec;
    spec.Kind = DialogKind::Update;
    spec.Title = QStringLiteral("تحديث مطلوب");
    spec.Body = QStringLiteral("نسختك ") + Platform::Facts().AppVersion()
        + QStringLiteral(" أقدم من أن تدخل هذا العالم (أقلّ نسخة: ") + least
        + QStringLiteral("). حدّث اللعبة لتواصل الحرب.");
    spec.Primary = QStringLiteral("تحديث اللعبة");
    spec.Dismissable = false;
    QPointer<GameApp> self(this);
    // The dialog is shown again after the browser opens, so pressing the button never uncovers the
    // form behind it. It is built anew each time with the same least version.
    spec.OnPrimary = [self, least] {
        if (!self)
            return;
        const QUrl site(self->SiteUrl());
        const QString scheme = site.scheme().toLower();
        // Only a web address is handed to the browser.
        if (site.isValid() && !site.isRelative()
            && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            Platform::Facts().OpenUrl(site);
        Dialogs::Show(self->_root, self->UpdateDialog(least));
    };
    return spec;
}

// Reduces the server address to scheme, host and explicit port; path, query and user part fall
// away. An address that can't be split so is returned as it stands, and the dialog's own scheme
// test then decides whether it is opened.
QString GameApp::SiteUrl() const
{
    const QUrl url(_apiBaseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return _apiBaseUrl;
    QString site = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    // -1 means that the address names no port.
    if (url.port() != -1)
        site += u':' + QString::number(url.port());
    return site + u'/';
}

// Signs in again from the stored session, with the login form busy meanwhile. It ends at home,
// silently at the form, or with an error that offers another try.
QCoro::Task<void> GameApp::ResumeAsync()
{
    if (!_api)
        co_return;
    const Guard alive { this, _api.get() };
    // The guard is read after the wait, because || evaluates its left side first.
    if (!co_await _api->HasSessionAsync(LifetimeToken()) || !alive)
        co_return;
    QPointer<QAbstractButton> submit(
        _root ? Element::Q<QAbstractButton>(_root, QStringLiteral("submit")) : nullptr);
    if (submit)
        Dialogs::Busy(submit, true, Working);
    bool resumed = false;
    bool unreadable = false;
    // Only an unreadable answer is caught, to be shown as a server failure below; anything else
    // goes up to RunWork.
    try {
        resumed = co_await _api->ResumeAsync(LifetimeToken());
    } catch (const JsonFormatError &) {
        unreadable = true; // the refresh answer could not be read
    }
    // The player may have got in by another way while this waited; the result is then of no use.
    if (!alive || _inGame)
        co_return;
    if (resumed && !_updateRequired) {
        co_await ShowHomeAsync();
        co_return;
    }
    // The form has been replaced, so there is no busy button to release and no place for an error.
    if (!submit || !Element::Attached(submit))
        co_return;
    Dialogs::Busy(submit, false, Working);
    // Reached with a resumed session only when an update is required: the player stays at the
    // form, without an error.
    if (resumed)
        co_return;
    // Asked a second time to tell two failures apart. If the session is no longer stored, another
    // try is pointless and the form is simply left ready; if it is still there, a retry can
    // succeed.
    const bool stillStored = co_await _api->HasSessionAsync(LifetimeToken());
    if (!alive || !stillStored || !submit || !Element::Attached(submit))
        co_return;
    QPointer<GameApp> self(this);
    const ApiFailure failure = unreadable ? ApiFailure::Server : ApiFailure::Offline;
    // The retry runs this whole method again, the first session test included.
    EntryErrors::Present(_root, failure, QString(), 0, EntryFields {}, [self] {
        if (self)
            Run([self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->ResumeAsync();
            });
    });
}

// Replaces whatever is showing by the village screen. It has no wait of its own and so runs to its
// end in one go; being a task lets it serve as a step for Run and for later below.
QCoro::Task<void> GameApp::ShowHomeAsync()
{
    // Set first: provider outcomes and a pending resume test it and then stand back.
    _inGame = true;
    QPointer<GameApp> self(this);
    // The old screen is released before the new one is built, as both would use the same root and
    // stages.
    _screen.reset();
    MakeStages(); // on first use: the login view needs none of them
    // A step of the application started from the screen, while the application lives.
    const auto later = [self](QCoro::Task<void> (GameApp::*step)()) {
        // Turns a member task such as SignOutAsync into a plain callback that the screen can keep,
        // and which does nothing once the application is gone. data() is needed because QPointer
        // has no ->* operator.
        return [self, step] {
            if (self)
                Run([self, step]() -> QCoro::Task<void> {
                    if (self)
                        co_await (self.data()->*step)();
                });
        };
    };
    auto *screen = new VillageScreen({ .api = _api.get(),
        .root = _root,
        .stage = village,
        .centre = centre,
        .map = map,
        .show = ShowFn(),
        .run = &GameApp::Run,
        .signOut = later(&GameApp::SignOutAsync),
        .ct = LifetimeToken(),
        .live = _live.get(),
        .reenter = later(&GameApp::ReenterAsync) });
    // Deleted from the event loop once the last holder lets go.
    _screen = std::shared_ptr<VillageScreen>(screen, [](VillageScreen *s) { s->deleteLater(); });
    // Starts only once _screen holds it, so whatever Start sets off finds it already owned; the
    // live channel follows when the screen is up.
    screen->Start();
    if (_live)
        _live->Start();
    co_return;
}

// The channel is stopped here because ShowHomeAsync starts it again for the new screen.
QCoro::Task<void> GameApp::ReenterAsync()
{
    if (_live)
        _live->Stop();
    ForgetSocial();
    co_await ShowHomeAsync();
}

QCoro::Task<void> GameApp::SignOutAsync()
{
    if (!_api)
        co_return;
    const Guard alive { this, _api.get() };
    // The answer is not looked at: the login view appears whether or not the server confirmed,
    // unless the application stopped meanwhile.
    co_await _api->LogoutAsync(LifetimeToken());
    if (alive)
        ShowLogin();
}

// At the login view this does nothing, since failures there are reported by the form.
void GameApp::ConnectionLost()
{
    if (!_inGame)
        return;
    _inGame = false;
    // Before the dialog, which the change of view would otherwise wipe away.
    ShowLogin();
    DialogSpec lost;
    lost.Kind = DialogKind::Offline;
    lost.Title = QStringLiteral("انقطع الاتّصال");
    lost.Body = QStringLiteral("انقطع الاتّصال بالخادم بعد عدّة محاولات. تحقّق من الشبكة ثمّ ادخل من جديد؛ جيوشك "
                               "وقراك في أمان على الخادم.");
    Dialogs::Show(_root, lost);
}
