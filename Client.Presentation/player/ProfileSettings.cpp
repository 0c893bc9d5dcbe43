// The account settings page and its order routine.
#include "kit/FailureText.h"
#include "player/ProfileScreen.h"

#include "ApiClient.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/SocialSignIn.h"
#include "kit/UiKit.h"
#include "platform/GameAudio.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <memory>

namespace {

// Builds a button that is neither connected nor placed; the caller does both. The classes text may
// hold several names split by spaces, as "menu-item signout" does for the sign-out button.
Button *Action(const QString &name, const QString &text, const QString &classes)
{
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, classes);
    return button;
}

// The starting state is set before the toggle is returned, so a handler the caller connects
// afterwards hears later changes but not this first one.
Toggle *Switch(const QString &name, const QString &caption, bool on)
{
    auto *toggle = new Toggle(caption);
    toggle->setObjectName(name);
    Classes::Set(toggle, QStringLiteral("war-toggle"));
    toggle->SetOn(on);
    return toggle;
}

// Two settings of one kind side by side, each taking half the card.
QWidget *Pair(QWidget *first, QWidget *second)
{
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("settings-pair"));
    Grow::Set(first, 1);
    Grow::Set(second, 1);
    Element::Add(row, first);
    Element::Add(row, second);
    return row;
}

// Reads a field that may already have been destroyed along with its page. A cleared pointer gives
// a null string instead of a crash, so click handlers can call this without a check of their own.
QString Value(const QPointer<TextField> &field)
{
    return field ? field->Value() : QString();
}

} // namespace

// Builds the page from top to bottom in the order the cards are added. Without a list to draw into
// it returns before touching _notify, so the rows of an earlier draw stay as they were.
void ProfileScreen::DrawProfileSettings(const ProfileSettingsResponse &s)
{
    QWidget *list = List();
    if (!list)
        return;
    // NotifyCard appends one row per kind, so the rows must be emptied before it runs. Otherwise a
    // second draw of 4 kinds would leave 8 rows, and saving would send each type twice.
    _notify.clear();
    Element::Add(list, SoundCard());
    Element::Add(list, NotifyCard(s));
    Element::Add(list, PasswordCard());

    QWidget *ways = UiKit::Card(QStringLiteral("settings-ways-in"), QStringLiteral("طرق الدخول"));
    // This callback is handed to WaysIn without a context object that could disconnect it, so it
    // checks a guarded pointer before using the screen.
    const QPointer<ProfileScreen> self(this);
    Element::Add(ways, SocialSignIn::WaysIn([self](const QString &text) {
        if (self)
            self->_host->Toast(text);
    }));
    Element::Add(list, ways);

    Element::Add(list, EmailCard(s));
    DrawAccount(list, s);
    Element::Add(list, DeletionCard(s));

    auto *credits = Action(
        QStringLiteral("settings-credits"), QStringLiteral("الاعتمادات"), QStringLiteral("menu-item"));
    QObject::connect(credits, &QPushButton::clicked, this, [this] { _sheets->OpenCredits(); });
    Element::Add(list, credits);
    auto *signOut = Action(
        QStringLiteral("signout"), QStringLiteral("تسجيل الخروج"), QStringLiteral("menu-item signout"));
    // Signing out replaces the village screen: nothing is touched after it.
    QObject::connect(signOut, &QPushButton::clicked, this, [this] { _host->SignOut(); });
    Element::Add(list, signOut);
}

QWidget *ProfileScreen::SoundCard()
{
    QWidget *card = UiKit::Card(QStringLiteral("settings-sound"), QStringLiteral("الصوت"));
    Toggle *sound = Switch(
        QStringLiteral("settings-sound-on"), QStringLiteral("الموسيقى والمؤثّرات"), !GameAudio::Muted());
    // The toggle shows sound on while the game stores muted, hence the negation here and in the
    // starting value: switching on calls SetMuted(false). The change applies at once, with no save
    // button or server request.
    QObject::connect(sound, &QCheckBox::toggled, sound, [](bool on) { GameAudio::SetMuted(!on); });
    Element::Add(card, sound);
    return card;
}

QWidget *ProfileScreen::NotifyCard(const ProfileSettingsResponse &s)
{
    QWidget *card = UiKit::Card(QStringLiteral("settings-notify"), QStringLiteral("التنبيهات"));
    // Each kind gets two toggles whose object names end in its Type, and a row in _notify that
    // ties them back to that type for saving. An empty list leaves just the save button.
    for (const auto &kind : s.Notify) {
        Toggle *inApp = Switch(
            QStringLiteral("notify-in-") + kind.Type, kind.Name + QStringLiteral(" — في اللعبة"), kind.InApp);
        Toggle *push = Switch(QStringLiteral("notify-push-") + kind.Type,
            kind.Name + QStringLiteral(" — على الجهاز"), kind.Push);
        Element::Add(card, Pair(inApp, push));
        _notify.append({ kind.Type, inApp, push });
    }
    auto *save = Action(QStringLiteral("notify-save"), QStringLiteral("حفظ"), QStringLiteral("line-action"));
    // The raw button pointer holds here because the button is the sender of the signal. Setting
    // wraps it in a QPointer before any waiting starts.
    QObject::connect(save, &QPushButton::clicked, this, [this, save] {
        QList<NotifyPrefState> prefs;
        // Sends the state of every row, changed or not, as read at the moment of the press. A
        // toggle that no longer exists counts as off.
        for (const auto &row : _notify) {
            NotifyPrefState pref;
            pref.Type = row.type;
            pref.InApp = row.inApp && row.inApp->On();
            pref.Push = row.push && row.push->On();
            prefs.append(pref);
        }
        NotifyPrefsRequest request;
        request.Prefs = prefs;
        // The request is captured by copy, so toggles moved while it is under way don't alter what
        // is sent.
        Setting(
            save,
            [api = _host->Api(), ct = _host->Ct(), request]() -> QCoro::Task<ApiOutcome> {
                co_return co_await api->NotifyPrefsAsync(request, ct);
            },
            QStringLiteral("حُفظت التنبيهات."));
    });
    Element::Add(card, save);
    return card;
}

QWidget *ProfileScreen::PasswordCard()
{
    QWidget *card = UiKit::Card(QStringLiteral("settings-password"), QStringLiteral("كلمة المرور"));
    QPointer<TextField> old = UiKit::Secret(QStringLiteral("password-old"), QStringLiteral("الحالية"));
    Element::Add(card, old);
    SocialSignIn::ConfirmBeside(card, old);
    QPointer<TextField> fresh = UiKit::Secret(QStringLiteral("password-new"), QStringLiteral("الجديدة"));
    QPointer<TextField> repeat = UiKit::Secret(QStringLiteral("password-repeat"), QStringLiteral("أعدها"));
    Element::Add(card, Pair(fresh, repeat));
    auto *save
        = Action(QStringLiteral("password-save"), QStringLiteral("تغيير"), QStringLiteral("line-action"));
    QObject::connect(save, &QPushButton::clicked, this, [this, save, old, fresh, repeat] {
        // A mismatch is settled here with a toast; no request goes out and the button stays
        // enabled.
        if (Value(fresh) != Value(repeat)) {
            _host->Toast(QStringLiteral("الكلمتان الجديدتان لا تتطابقان."));
            return;
        }
        QPointer<QAbstractButton> pressed(save);
        // Both passwords are copied out of the fields now, since the fields may be gone by the
        // time the task uses them.
        _host->Run([this, pressed, current = Value(old), next = Value(fresh)] {
            return ChangePasswordAsync(pressed, current, next);
        });
    });
    Element::Add(card, save);
    return card;
}

// Toasted and acted on wherever the player is by then.
QCoro::Task<void> ProfileScreen::ChangePasswordAsync(
    QPointer<QAbstractButton> button, QString old, QString fresh)
{
    if (button)
        button->setEnabled(false);
    PasswordChangeRequest request;
    request.Old = std::move(old);
    request.New = std::move(fresh);
    // The guard has to exist before the wait, because the screen can be destroyed while the
    // coroutine is suspended. Afterwards no member may be touched until it has been checked.
    const Guard alive { this };
    const auto result = co_await _host->Api()->ChangePasswordAsync(std::move(request), _host->Ct());
    if (!alive)
        co_return;
    // Success ends in a sign-out, so this doesn't go through SettingAsync, which would redraw the
    // page and read the village. The button is left disabled.
    if (result.Ok()) {
        _host->Toast(QStringLiteral("تغيّرت كلمة المرور. ادخل بها من جديد."));
        _host->SignOut();
        co_return;
    }
    // The button can be deleted, or taken out of the page, during the wait; it is enabled again
    // just when it is still there.
    if (button && Element::Attached(button))
        button->setEnabled(true);
    _host->Toast(FailureText::WarReason(result));
}

QWidget *ProfileScreen::EmailCard(const ProfileSettingsResponse &s)
{
    QWidget *card = UiKit::Card(QStringLiteral("settings-email"), QStringLiteral("البريد الإلكتروني"));
    QWidget *current = UiKit::Line(QStringLiteral("الحالي"), s.Email);
    // The address is set left to right so that it reads correctly among the Arabic captions. Just
    // the value is turned, not the whole line.
    if (QWidget *value = Element::QClass(current, QStringLiteral("line-value")))
        value->setLayoutDirection(Qt::LeftToRight);
    Element::Add(card, current);
    QPointer<TextField> address
        = UiKit::Input(QStringLiteral("email-new"), QStringLiteral("الجديد"), QString());
    address->SetMaxLength(100);
    Element::Add(card, address);
    QPointer<TextField> password
        = UiKit::Secret(QStringLiteral("email-password"), QStringLiteral("كلمة المرور"));
    Element::Add(card, password);
    SocialSignIn::ConfirmBeside(card, password);
    auto *save = Action(QStringLiteral("email-save"), QStringLiteral("تغيير"), QStringLiteral("line-action"));
    QObject::connect(save, &QPushButton::clicked, this, [this, save, address, password] {
        EmailChangeRequest request;
        request.Password = Value(password);
        request.Email = Value(address);
        Setting(
            save,
            [api = _host->Api(), ct = _host->Ct(), request]() -> QCoro::Task<ApiOutcome> {
                co_return co_await api->ChangeEmailAsync(request, ct);
            },
            QStringLiteral("تغيّر البريد."));
    });
    Element::Add(card, save);
    return card;
}

// Draws one of two cards by DeletionSeconds. Zero or more means a deletion is pending: 3600 shows
// a countdown from one hour and a cancel button. A negative value such as -1 shows the password
// form instead.
QWidget *ProfileScreen::DeletionCard(const ProfileSettingsResponse &s)
{
    QWidget *card = UiKit::Card(QStringLiteral("settings-deletion"), QStringLiteral("حذف الحساب"));
    if (s.DeletionSeconds >= 0) {
        Element::Add(card, _work->Running(QStringLiteral("يُحذف الحساب بعد"), s.DeletionSeconds, nullptr));
        auto *cancel = Action(
            QStringLiteral("deletion-cancel"), QStringLiteral("إلغاء الحذف"), QStringLiteral("primary"));
        QObject::connect(cancel, &QPushButton::clicked, this, [this, cancel] {
            Setting(
                cancel,
                [api = _host->Api(), ct = _host->Ct()]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await api->CancelDeletionAsync(ct);
                },
                QStringLiteral("أُلغي حذف الحساب."));
        });
        Element::Add(card, cancel);
        return card;
    }
    Element::Add(
        card, UiKit::Note(QStringLiteral("يُحذف الحساب بعد ثلاثة أيّام من الطلب، ويمكن إلغاؤه قبلها.")));
    QPointer<TextField> password
        = UiKit::Secret(QStringLiteral("deletion-password"), QStringLiteral("كلمة المرور"));
    Element::Add(card, password);
    SocialSignIn::ConfirmBeside(card, password);
    auto *go
        = Action(QStringLiteral("deletion-go"), QStringLiteral("احذف حسابي"), QStringLiteral("line-action"));
    // Armed by the first tap until the page is drawn again, failures included.
    auto armed = std::make_shared<bool>(false);
    QObject::connect(go, &QPushButton::clicked, this, [this, go, password, armed] {
        // The flag sits behind a shared pointer because the lambda's own captures are const. The
        // first tap sets it, changes the caption and sends nothing; the second finds it set and
        // goes on to the request.
        if (!*armed) {
            *armed = true;
            go->SetCaption(QStringLiteral("اضغط مرّة أخرى للتأكيد"));
            return;
        }
        // The password is read on the confirming tap, so text typed between the two taps is what
        // gets sent.
        Setting(
            go,
            [api = _host->Api(), ct = _host->Ct(), secret = Value(password)]() -> QCoro::Task<ApiOutcome> {
                co_return co_await api->DeleteAccountAsync(secret, ct);
            },
            QStringLiteral("سيُحذف الحساب بعد ثلاثة أيّام."));
    });
    Element::Add(card, go);
    return card;
}

void ProfileScreen::Setting(
    QAbstractButton *button, std::function<QCoro::Task<ApiOutcome>()> send, const QString &done)
{
    // The button may be destroyed while the request runs, so the task holds a pointer that clears
    // itself.
    QPointer<QAbstractButton> pressed(button);
    _host->Run([this, pressed, send = std::move(send), done] { return SettingAsync(pressed, send, done); });
}

// The parameters are taken by value on purpose. The send functions are lambda coroutines whose
// captures live in the function object, and keeping that object in this coroutine's frame keeps
// them valid until the answer arrives.
QCoro::Task<void> ProfileScreen::SettingAsync(
    QPointer<QAbstractButton> button, std::function<QCoro::Task<ApiOutcome>()> send, QString done)
{
    // Remembered before the wait, to tell afterwards whether the player is still on the same
    // panel.
    const QString panel = _work->WorkPanel();
    if (button)
        button->setEnabled(false);
    const Guard alive { this };
    const ApiOutcome result = co_await send();
    // The guard is tested first, so _work isn't read through a destroyed screen. If the player has
    // moved on, the result is dropped without a toast, failures included.
    if (!alive || !_work->StillOpen(panel, 0))
        co_return;
    _host->Toast(result.Ok() ? done : FailureText::WarReason(result));
    if (!result.Ok()) {
        if (button && Element::Attached(button))
            button->setEnabled(true);
        co_return;
    }
    // Opening the panel again shows the new state and replaces the pressed button, which is why
    // the success path doesn't enable it.
    _work->OpenWork(panel, 0, _work->WorkName());
    // The village read comes last, and no member is used after it, so no second check of the guard
    // is needed.
    co_await _village->ReadVillageAsync();
}
