/*
 * Leads a new player through three views under one root widget and ends by registering the
 * account, either with a password or with a provider's ticket. A step presents its view, connects
 * the buttons and keeps the answers in members, so going back can show them again. The options
 * fetched by LoadAsync have to arrive before tribes and quarters can be drawn, which is why the
 * first step holds its next button until then. Server work goes through Begin to the caller's
 * runner, and after a reply the code checks that the objects it needs still exist before it
 * touches them.
 */
#include "shell/RegistrationFlow.h"
#include "kit/FailureText.h"

#include "kit/AppKit.h"
#include "kit/Dialogs.h"
#include "kit/SocialSignIn.h"
#include "kit/UiKit.h"
#include "platform/Platform.h"
#include "shell/EntryErrors.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Readable.h"
#include "ui/Style.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QBoxLayout>
#include <QVBoxLayout>

namespace {

// These names serve twice: Present hands them to the show delegate and then looks for a widget
// with the same object name under the root. The two must stay equal, or the step finds no view and
// stops.
const QString DetailsView = QStringLiteral("RegisterDetailsView");
const QString TribeView = QStringLiteral("RegisterTribeView");
const QString MapView = QStringLiteral("RegisterMapView");

// A task that finishes at once, so Begin still has something to give the runner when the flow is
// already gone.
QCoro::Task<void> Nothing()
{
    co_return;
}

// Keeps the map square: as high as its holder is wide, and no wider.
class SquareMap final : public QObject {
public:
    // The map is the parent, so this filter dies with it, and Qt drops a deleted filter from the
    // holder. The first Fit covers a holder that already has its width and may send no further
    // resize.
    SquareMap(QWidget *holder, QWidget *map)
        : QObject(map)
        , _map(map)
    {
        holder->installEventFilter(this);
        Fit(holder->width());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            Fit(static_cast<QWidget *>(watched)->width());
        // False lets the holder go on to handle its own resize.
        return false;
    }

private:
    void Fit(int width)
    {
        // Before layout the width can be 0; fixing that as the height would flatten the map.
        if (!_map || width <= 0)
            return;
        // The width gets a maximum and the height a fixed value: in a holder 400 wide the map is
        // 400 high and at most 400 wide.
        _map->setMaximumWidth(width);
        _map->setFixedHeight(width);
    }
    QPointer<QWidget> _map;
};

QString QuarterId(const QWidget *button)
{
    // Cuts the fixed prefix off the object name: "quarter-3" gives "3". The name is not tested
    // here, so the caller must pass a button that was found by that prefix.
    return Element::Name(button).mid(QStringLiteral("quarter-").size());
}

} // namespace

RegistrationFlow::RegistrationFlow(ApiClient *api, QWidget *root, ShowDelegate show, RunDelegate run,
    std::function<void()> cancel, DoneDelegate done, std::stop_token ct,
    std::optional<SocialFinishResponse> social, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _root(root)
    , _show(std::move(show))
    , _run(std::move(run))
    , _cancel(std::move(cancel))
    , _done(std::move(done))
    , _ct(std::move(ct))
    , _social(std::move(social))
{
    // An address reported by the provider becomes the starting value of the email field.
    // ShowDetails tests the same condition to lock that field.
    if (_social && _social->Email && !_social->Email->isEmpty())
        _email = *_social->Email;
}

void RegistrationFlow::Start()
{
    Begin([](RegistrationFlow *flow) { return flow->LoadAsync(); });
}

std::optional<QPixmap> RegistrationFlow::TribeArt(qint32 tribeId)
{
    return UiKit::TribeArt(tribeId);
}

void RegistrationFlow::Begin(std::function<QCoro::Task<void>(RegistrationFlow *)> step)
{
    // Without a runner no step starts at all.
    if (!_run)
        return;
    // The runner may call the work later, when the flow is deleted. The weak pointer is therefore
    // tested inside the lambda, and the step receives the flow as an argument instead of capturing
    // it.
    QPointer<RegistrationFlow> self(this);
    _run([self, step] { return self ? step(self) : Nothing(); });
}

void RegistrationFlow::Present(const QString &view)
{
    if (_show)
        _show(view);
    // The lookup has to follow the show delegate, which replaces the UI; done earlier it would
    // find the old view. When nothing is found _view is null, and the steps return before they
    // connect anything.
    _view = _root ? Element::Q(_root, view) : nullptr;
}

bool RegistrationFlow::Showing(const QString &view) const
{
    // Replies use this before they draw, since the user may have moved on during the wait. The
    // weak pointer covers a deleted view, the name a change of step, and the last test a view that
    // exists but is no longer attached.
    return _view && _view->objectName() == view && Element::Attached(_view);
}

QWidget *RegistrationFlow::Find(const QString &name) const
{
    return _view ? Element::Q(_view, name) : nullptr;
}

void RegistrationFlow::MarkStep(int step)
{
    // For step 2, marker 1 is done, marker 2 is current and marker 3 has neither class. The
    // markers belong to the current view, so Present must run first.
    for (int i = 1; i <= 3; ++i) {
        if (QWidget *marker = Find(QStringLiteral("step-") + QString::number(i))) {
            Classes::Enable(marker, QStringLiteral("current"), i == step);
            Classes::Enable(marker, QStringLiteral("done"), i < step);
        }
    }
}

// ---- step 1: details ----

QCoro::Task<void> RegistrationFlow::LoadAsync()
{
    QPointer<RegistrationFlow> self(this);
    // The form appears before the options are asked for, so typing can begin at once. Next stays
    // disabled until a reply says that registration is open; with no client or a failed request it
    // remains so.
    ShowDetails();
    if (auto *next = Find(QStringLiteral("next")))
        next->setEnabled(false);
    QPointer<ApiClient> api = _api;
    if (!api)
        co_return;
    // Names the objects that must outlive the wait. It is tested right after the reply, before a
    // member is read.
    const Guard alive { this, api };
    const auto result = co_await Readable(api->RegistrationOptionsAsync(_ct));
    if (!alive)
        co_return;
    if (!result.Ok()) {
        if (!Showing(DetailsView))
            co_return;
        // The callback runs the whole load again, details view included. It can be called long
        // after this coroutine has ended, hence the weak pointer.
        EntryErrors::Present(_root, result, EntryFields {}, [self] {
            if (self)
                self->Begin([](RegistrationFlow *flow) { return flow->LoadAsync(); });
        });
        co_return;
    }
    // An empty reply reads as the record's starting values: registration closed.
    _options = result.Value().value_or(RegistrationOptionsResponse {});
    if (!Showing(DetailsView))
        co_return;
    if (_options->Open) {
        // The minimum length comes with the options, so the label written by ShowDetails on the
        // first pass could not name it yet.
        NamePasswordRule();
        if (auto *next = Find(QStringLiteral("next")))
            next->setEnabled(true);
        co_return;
    }
    DialogSpec closed;
    closed.Kind = DialogKind::Warning;
    closed.Title = QStringLiteral("التسجيل مغلق");
    closed.Body = FailureText::Describe(ApiFailure::Refused, QStringLiteral("registration_closed"))
        + QStringLiteral(" يمكنك الدخول بحسابك إن كان لك حساب.");
    closed.Primary = QStringLiteral("عُد إلى الدخول");
    closed.OnPrimary = _cancel;
    // Next is still disabled at this point, so the dialog offers the way back to the login instead
    // of being closed over a form that leads nowhere.
    closed.Dismissable = false;
    Dialogs::Show(_root, closed);
}

void RegistrationFlow::NamePasswordRule()
{
    // Called from two places because either the view or the options may come first: LoadAsync
    // calls it once the options are in, ShowDetails when the user returns later. A minimum of 8
    // puts "8" into the label. A provider sign-up hides the password field, so there is nothing to
    // name.
    if (!_options || _social)
        return;
    if (auto *password = Element::Q<TextField>(_view, QStringLiteral("password")))
        password->SetLabel(QStringLiteral("كلمة المرور (") + QString::number(_options->MinPasswordLength)
            + QStringLiteral(" أحرف على الأقلّ، منها حرف إنجليزيّ)"));
}

void RegistrationFlow::ShowDetails()
{
    // Every call connects the buttons anew. That relies on the show delegate bringing fresh
    // widgets: with reused ones a single click would run its handler twice.
    Present(DetailsView);
    if (!_view)
        return;
    MarkStep(1);
    auto *name = Element::Q<TextField>(_view, QStringLiteral("name"));
    auto *email = Element::Q<TextField>(_view, QStringLiteral("email"));
    auto *password = Element::Q<TextField>(_view, QStringLiteral("password"));
    // The stored values are those of the last check the server accepted, or the provider's
    // address. On the first pass the others are empty.
    if (name)
        name->SetValue(_name);
    if (email)
        email->SetValue(_email);
    if (password)
        password->SetValue(_password);
    AppKit::Say(qobject_cast<QLabel *>(Find(QStringLiteral("message"))), QString());
    NamePasswordRule();
    // A provider sign-up needs no password, so the field and its show button are hidden and the
    // subtitle names the provider instead.
    if (_social) {
        if (password)
            Element::SetDisplayed(password, false);
        if (auto *show = Find(QStringLiteral("password-show")))
            Element::SetDisplayed(show, false);
        if (auto *subtitle = qobject_cast<QLabel *>(Element::QClass(_view, QStringLiteral("card-subtitle"))))
            subtitle->setText(QStringLiteral("دخلت ب") + SocialSignIn::ProviderName(_social->Provider)
                + QStringLiteral(". اختر اسمك في اللعبة لتبدأ."));
        // Only an address that came from the provider is locked. If it sent none, the field stays
        // open and the user must fill it in.
        if (email && _social->Email && !_social->Email->isEmpty())
            email->setEnabled(false);
    }
    if (auto *back = qobject_cast<QAbstractButton *>(Find(QStringLiteral("back")))) {
        // The handler owns a copy of the callback and has the button as its context, so it does
        // not touch the flow, which leaving may delete.
        auto cancel = _cancel;
        connect(back, &QAbstractButton::clicked, back, [cancel] {
            if (cancel)
                cancel();
        });
    }
    if (!_social)
        AppKit::PasswordToggle(_view);
    if (auto *next = qobject_cast<QAbstractButton *>(Find(QStringLiteral("next")))) {
        // Weak pointers, because the view can be replaced between the click and the moment the
        // runner starts the check.
        QPointer<TextField> n(name), e(email), p(password);
        QPointer<QAbstractButton> button(next);
        connect(next, &QAbstractButton::clicked, this, [this, n, e, p, button] {
            Begin([n, e, p, button](
                      RegistrationFlow *flow) { return flow->CheckDetailsAsync(n, e, p, button); });
        });
    }
}

QCoro::Task<void> RegistrationFlow::CheckDetailsAsync(QPointer<TextField> name, QPointer<TextField> email,
    QPointer<TextField> password, QPointer<QAbstractButton> next)
{
    // Drops a click whose step starts after its view is gone or after the button was disabled.
    if (!next || !next->isEnabled() || !name || !email)
        co_return;
    const bool social = _social.has_value();
    const QString nameValue = name->Value();
    const QString emailValue = email->Value();
    const QString typed = password ? password->Value() : QString();
    // The check request carries a password in both kinds of sign-up. For a provider the constant
    // fills that place, and it also passes the blank test below.
    const QString checked = social ? CheckOnlyPassword : typed;

    Dialogs::ClearFieldErrors(_root);
    bool missing = false;
    // Trimming serves only the blank test: "  " counts as missing, but " Ali " is sent and kept
    // with its spaces.
    if (nameValue.trimmed().isEmpty()) {
        Dialogs::FieldError(name, QStringLiteral("اختر اسمك في اللعبة."));
        missing = true;
    }
    if (emailValue.trimmed().isEmpty()) {
        Dialogs::FieldError(email, QStringLiteral("اكتب بريدك الإلكترونيّ."));
        missing = true;
    }
    if (checked.trimmed().isEmpty()) {
        if (password)
            Dialogs::FieldError(password, QStringLiteral("اختر كلمة مرور."));
        missing = true;
    }
    // Returning only here lets the three tests run first, so the user sees every missing field at
    // once.
    if (missing)
        co_return;

    QPointer<ApiClient> api = _api;
    if (!api)
        co_return;
    // Set after the last early return, so the button cannot be left busy without a request under
    // way.
    Dialogs::Busy(next, true, QStringLiteral("لحظة…"));
    RegisterCheckRequest request;
    request.Name = nameValue;
    request.Email = emailValue;
    request.Password = checked;
    const Guard alive { this, api };
    const auto result = co_await Readable(api->CheckRegistrationAsync(request, _ct));
    if (!alive)
        co_return;
    if (result.Ok()) {
        // The values read before the wait are stored, not the fields' present text: these are what
        // the server has checked.
        _name = nameValue;
        _email = emailValue;
        // The constant used for the check is not kept as a password.
        _password = social ? QString() : typed;
        // The button is left busy on success, because the next view replaces it.
        if (Showing(DetailsView))
            ShowTribes();
        co_return;
    }
    if (next)
        Dialogs::Busy(next, false, QString());
    if (!Showing(DetailsView))
        co_return;
    EntryFields fields;
    fields.Name = name;
    fields.Email = email;
    // The password field is hidden for a provider sign-up, so it is not offered as a place for an
    // error.
    if (!social)
        fields.Password = password;
    // No retry callback here: the user corrects the field and presses next again.
    EntryErrors::Present(_root, result, fields, nullptr);
}

// ---- step 2: tribe ----

void RegistrationFlow::ShowTribes()
{
    Present(TribeView);
    if (!_view)
        return;
    MarkStep(2);
    QWidget *tribes = Find(QStringLiteral("tribes"));
    auto *next = qobject_cast<QAbstractButton *>(Find(QStringLiteral("next")));
    // The cards are built from the options, so without them the view has none and next stays
    // disabled unless a tribe was chosen before.
    if (tribes && _options) {
        for (const TribeOption &tribe : _options->Tribes) {
            auto *card = new Button;
            card->setObjectName(QStringLiteral("tribe-") + QString::number(tribe.Id));
            Classes::Add(card, QStringLiteral("tribe-card"));
            new QVBoxLayout(card); // owned by the card
            Style::Of(card).Inset(8, 8, 8, 8).Spacing(6);
            auto *portrait = new Image;
            Classes::Add(portrait, QStringLiteral("tribe-portrait"));
            if (auto art = TribeArt(tribe.Id))
                portrait->SetPixmap(*art);
            auto *label = new Label(tribe.Name);
            Classes::Add(label, QStringLiteral("tribe-name"));
            label->setAlignment(Qt::AlignCenter);
            Element::Add(card, portrait);
            Element::Add(card, label);
            Element::Add(tribes, card);
            // Restores the choice when the user comes back from the map. The member starts at -1,
            // and only ids above 0 count as chosen.
            if (tribe.Id == _tribe && _tribe > 0) {
                Classes::Add(card, QStringLiteral("chosen"));
                ShowTribeDetails(tribe);
            }
            QPointer<QWidget> box(tribes);
            QPointer<QAbstractButton> button(next);
            // The handler keeps its own copy of the tribe, so it does not depend on the options
            // list. The plain card pointer is valid because the card itself sends the signal.
            connect(card, &QAbstractButton::clicked, this, [this, tribe, card, box, button] {
                _tribe = tribe.Id;
                // The mark is taken off all cards before the tapped one gets it, so one card at
                // most shows as chosen.
                if (box)
                    for (QWidget *other : Element::QAllClass(box, QStringLiteral("tribe-card")))
                        Classes::Remove(other, QStringLiteral("chosen"));
                Classes::Add(card, QStringLiteral("chosen"));
                ShowTribeDetails(tribe);
                if (button)
                    button->setEnabled(true);
            });
        }
    }
    if (next) {
        // A tribe is required: the map can't be reached until one is chosen.
        next->setEnabled(_tribe > 0);
        connect(next, &QAbstractButton::clicked, this, [this] { ShowMap(); });
    }
    if (auto *back = qobject_cast<QAbstractButton *>(Find(QStringLiteral("back"))))
        connect(back, &QAbstractButton::clicked, this, [this] { ShowDetails(); });
}

void RegistrationFlow::ShowTribeDetails(const TribeOption &tribe)
{
    auto set = [this](const char *name, const QString &text) {
        if (auto *label = qobject_cast<QLabel *>(Find(QString::fromLatin1(name)))) {
            // A label would otherwise detect markup by itself; server text is shown literally.
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
        }
    };
    set("tribe-title", tribe.Name);
    set("tribe-text", tribe.Description);
    set("tribe-speed", QStringLiteral("سرعة التاجر: ") + QString::number(tribe.MerchantSpeed));
    set("tribe-capacity", QStringLiteral("حمولة التاجر: ") + UiKit::N(tribe.MerchantCapacity));
}

// ---- step 3: map ----

void RegistrationFlow::ShowMap()
{
    Present(MapView);
    if (!_view)
        return;
    MarkStep(3);
    QWidget *map = Find(QStringLiteral("map"));
    QWidget *holder = Find(QStringLiteral("map-holder"));
    if (map) {
        const QString file = Assets::File(QStringLiteral("Kavrolin/world-map"));
        // If the picture has no file, the map keeps the style it has and the buttons still work.
        if (!file.isEmpty()) {
            map->setStyleSheet(
                QStringLiteral("#map { border-image: url(\"%1\") 0 0 0 0 stretch stretch; }").arg(file));
        }
        if (holder)
            new SquareMap(holder, map);
        // The rows of quarters share the map's height, so each sits over its part of the picture.
        if (auto *rows = qobject_cast<QBoxLayout *>(map->layout()))
            for (int i = 0; i < rows->count(); ++i)
                rows->setStretch(i, 1);
    }

    // Quarter buttons of the layout that the server does not offer stay out of sight.
    QList<QAbstractButton *> offered;
    if (_options) {
        for (const QuarterOption &quarter : _options->Quarters) {
            auto *button = qobject_cast<QAbstractButton *>(
                Find(QStringLiteral("quarter-") + QString::number(quarter.Id)));
            // The layout holds the buttons, the server the offers. An offered quarter without a
            // button is passed over.
            if (!button)
                continue;
            offered.append(button);
            // The labels are arranged only when the button has no layout yet, as a widget can hold
            // just one.
            if (!button->layout()) {
                // The name above the crowd, inside the button.
                auto *content = new QVBoxLayout(button);
                Style::Of(button).Inset(6, 8, 6, 8).Spacing(2);
                for (QLabel *label : button->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
                    label->setAlignment(Qt::AlignCenter);
                    content->addWidget(label);
                }
            }
            // The stored quarter starts at 0, so a quarter with that id is marked at first; if
            // none has it, nothing is marked until a tap.
            Classes::Enable(button, QStringLiteral("chosen"), quarter.Id == _quarter);
            if (auto *name
                = qobject_cast<QLabel *>(Element::QClass(button, QStringLiteral("quarter-name")))) {
                name->setTextFormat(Qt::PlainText);
                name->setText(quarter.Name);
            }
            if (auto *crowd
                = qobject_cast<QLabel *>(Element::QClass(button, QStringLiteral("quarter-crowd")))) {
                crowd->setTextFormat(Qt::PlainText);
                crowd->setText(QStringLiteral("اللاعبون: ") + UiKit::N(quarter.Players));
            }
        }
    }
    if (map) {
        for (QWidget *w : map->findChildren<QWidget *>()) {
            auto *button = qobject_cast<QAbstractButton *>(w);
            if (button && Element::Name(button).startsWith(QLatin1String("quarter-"))
                && !offered.contains(button)) {
                // An unoffered quarter keeps its place: the others stay over their quarters.
                auto policy = button->sizePolicy();
                policy.setRetainSizeWhenHidden(true);
                button->setSizePolicy(policy);
                Element::SetDisplayed(button, false);
            }
        }
    }
    // A separate loop, because each handler copies the list of offered buttons. Connected in the
    // loop above, the first handler would know only its own button and could not clear the mark
    // from the later ones.
    for (QAbstractButton *button : offered) {
        QPointer<QAbstractButton> tapped(button);
        // Reads the id back from the object name the button was found by: "quarter-3" gives 3.
        const qint32 id = QuarterId(button).toInt();
        connect(button, &QAbstractButton::clicked, this, [this, tapped, id, offered] {
            _quarter = id;
            for (QAbstractButton *other : offered)
                Classes::Remove(other, QStringLiteral("chosen"));
            if (tapped)
                Classes::Add(tapped, QStringLiteral("chosen"));
        });
    }

    AppKit::Say(qobject_cast<QLabel *>(Find(QStringLiteral("message"))), QString());
    if (auto *back = qobject_cast<QAbstractButton *>(Find(QStringLiteral("back"))))
        connect(back, &QAbstractButton::clicked, this, [this] { ShowTribes(); });
    // Unlike the tribe, the quarter is not required here: the button isn't disabled, and without a
    // tap the starting value 0 is sent.
    if (auto *start = qobject_cast<QAbstractButton *>(Find(QStringLiteral("next")))) {
        QPointer<QAbstractButton> button(start);
        connect(start, &QAbstractButton::clicked, this, [this, button] {
            Begin([button](RegistrationFlow *flow) { return flow->FinishAsync(button); });
        });
    }
    // The world's name is fetched after the view is complete, so a slow or failed reply doesn't
    // hold up the choice.
    ShowWorld();
}

void RegistrationFlow::ShowWorld()
{
    Begin([](RegistrationFlow *flow) { return flow->WorldTitleAsync(); });
}

QCoro::Task<void> RegistrationFlow::WorldTitleAsync()
{
    auto *title
        = qobject_cast<QLabel *>(_view ? Element::QClass(_view, QStringLiteral("card-title")) : nullptr);
    QPointer<ApiClient> api = _api;
    if (!title || !api)
        co_return;
    // The title label is guarded too: if the user leaves the map before the reply, it is gone and
    // nothing is written.
    const Guard alive { this, api, title };
    const auto result = co_await Readable(api->WorldCardAsync(_ct));
    // A failure stays silent, and the heading from the layout remains.
    if (!alive || !result.Ok() || !result.Value())
        co_return;
    title->setTextFormat(Qt::PlainText);
    title->setText(QStringLiteral("أين تبني قريتك في ") + result.Value()->Name + QStringLiteral("؟"));
}

QCoro::Task<void> RegistrationFlow::FinishAsync(QPointer<QAbstractButton> start)
{
    QPointer<ApiClient> api = _api;
    if (!start || !start->isEnabled() || !api)
        co_return;
    const Guard alive { this, api };
    // As in the details check, this comes after the early returns, so every busy state is followed
    // by a request.
    Dialogs::Busy(start, true, QStringLiteral("جارٍ بناء قريتك…"));
    const QString device = Platform::Facts().DeviceModel();
    ApiResult<TokenResponse> result;
    // The two requests share name, email, tribe, quarter and device; one proves the user by the
    // provider's ticket, the other sets a password.
    if (_social) {
        SocialRegisterRequest request;
        request.Ticket = _social->Ticket.value_or(QString());
        request.Name = _name;
        request.Email = _email;
        request.TribeId = _tribe;
        request.QuarterId = _quarter;
        request.Device = device;
        result = co_await Readable(api->SocialRegisterAsync(request, _ct));
    } else {
        RegisterRequest request;
        request.Name = _name;
        request.Email = _email;
        request.Password = _password;
        request.TribeId = _tribe;
        request.QuarterId = _quarter;
        request.Device = device;
        result = co_await Readable(api->RegisterAsync(request, _ct));
    }
    if (!alive)
        co_return;
    // Read before the result is moved from. RequireToken gets the answer, and the checks below go
    // by the result it returns.
    const bool holdsToken = result.Value() && !result.Value()->AccessToken.isEmpty();
    result = RequireToken(std::move(result), holdsToken);
    // Without its ticket a provider sign-up can't be completed by trying again, so this case
    // leaves for the login before the general error handling.
    if (_social && result.Code() == SocialErrorCodes::TicketGone) {
        const auto cancel = _cancel; // the flow may go with the view it leaves
        if (cancel)
            cancel();
        co_return;
    }
    if (result.Ok()) {
        // The password is not needed once the account exists. The callback is copied into this
        // coroutine because entering the game may delete the flow, and no member is used after the
        // wait.
        _password.clear();
        const auto done = _done;
        if (done)
            co_await done();
        co_return;
    }
    const QString code = result.Code();
    // These errors concern fields of the first step. They can come up even though its check
    // passed, for instance when someone else took the name in the meantime.
    if (code == QLatin1String("name_taken") || code == QLatin1String("email_taken")
        || code == QLatin1String("password_weak")) {
        ShowDetails();
        EntryFields fields;
        // Looked up after ShowDetails, which has just replaced the view; the fields of the earlier
        // visit are not the ones on screen.
        fields.Name = Element::Q<TextField>(_view, QStringLiteral("name"));
        fields.Email = Element::Q<TextField>(_view, QStringLiteral("email"));
        fields.Password = Element::Q<TextField>(_view, QStringLiteral("password"));
        EntryErrors::Present(_root, result, fields, nullptr);
        co_return;
    }
    // Other errors leave the user on the map with the button usable again, so the same answers can
    // be sent once more.
    if (start)
        Dialogs::Busy(start, false, QString());
    EntryErrors::Present(_root, result, EntryFields {}, nullptr);
}
