/*
 * Fills the card about the game world and keeps it current while the card lives. Open finds the
 * card, creates the view as its child and starts the first load; two timers then repeat the load
 * and refresh the countdown once a second. LoadAsync stores the reply with the moment it came, and
 * Countdown works from that pair alone, so the remaining time moves on between requests. Work
 * handed to the runner holds the view weakly, since the card may be deleted at any time.
 */
#include "shell/WorldCardView.h"
#include "kit/FailureText.h"

#include "ApiClient.h"
#include "Clock.h"
#include "Saturating.h"
#include "kit/AppKit.h"
#include "kit/Picture.h"
#include "ui/Assets.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Readable.h"

#include <QLabel>
#include <QLocale>

#include <cmath>

namespace {

QString Grouped(qint64 n)
{
    QLocale c = QLocale::c();
    // The C locale leaves group separators out by default; clearing that option gives 1,234,567
    // whatever the device's language.
    c.setNumberOptions(c.numberOptions() & ~QLocale::OmitGroupSeparator);
    return c.toString(n);
}

// Status walks this list to switch the other kinds off, so a new kind must be added here or it
// would never be set.
const char *const StatusKinds[]
    = { "status-open", "status-closed", "status-soon", "status-over", "status-offline" };

} // namespace

WorldCardView *WorldCardView::Open(ApiClient *api, QWidget *root, RunDelegate run, std::stop_token ct)
{
    QWidget *card = Element::Q(root, QStringLiteral("world"));
    if (!card)
        return nullptr;
    // The card becomes the parent and deletes the view; the caller gets a pointer it does not own.
    auto *view = new WorldCardView(api, card, std::move(run), std::move(ct));
    QPointer<WorldCardView> guard(view);
    view->_run([guard]() -> QCoro::Task<void> {
        if (guard)
            co_await guard->LoadAsync();
    });
    return view;
}

WorldCardView::WorldCardView(ApiClient *api, QWidget *card, RunDelegate run, std::stop_token ct)
    : QObject(card)
    , _api(api)
    , _card(card)
    , _run(std::move(run))
    , _ct(std::move(ct))
{
    if (QWidget *crest = Element::Q(card, QStringLiteral("world-crest"))) {
        if (Picture::Load(QStringLiteral("Entry/crest"))) {
            // An Image takes the picture directly; another widget gets it as a style sheet border,
            // which a custom widget paints only with the styled background attribute.
            if (auto *image = qobject_cast<Image *>(crest)) {
                image->SetSource(QStringLiteral("Entry/crest"));
            } else {
                crest->setAttribute(Qt::WA_StyledBackground);
                crest->setStyleSheet(QStringLiteral("#world-crest { border-image: url(\"%1\"); }")
                                         .arg(Assets::File(QStringLiteral("Entry/crest"))));
            }
        } else {
            Classes::Add(crest, QStringLiteral("world-crest-plain"));
        }
    }
    QPointer<WorldCardView> guard(this);
    ElementTimer::Every(
        card, int(RefreshMilliseconds),
        [guard] {
            if (!guard)
                return false;
            guard->_run([guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->LoadAsync();
            });
            return true;
        },
        int(RefreshMilliseconds));
    ElementTimer::Every(
        card, 1000,
        [guard] {
            if (!guard)
                return false;
            guard->Countdown();
            return true;
        },
        1000);
}

bool WorldCardView::CardAttached() const
{
    return _card && Element::Attached(_card);
}

QCoro::Task<void> WorldCardView::LoadAsync()
{
    // After a restart the card can outlive the client that made it: nothing is asked then.
    const QPointer<ApiClient> api = _api;
    if (!api || !CardAttached())
        co_return;
    const Guard alive { this, api, _card };
    const std::stop_token ct = _ct;
    const auto result = co_await Readable(api->WorldCardAsync(ct));
    if (!alive)
        co_return;
    Classes::Remove(_card, QStringLiteral("loading"));
    // A failed refresh after a good one only marks the card offline: the last figures stay and the
    // countdown goes on.
    Classes::Enable(_card, QStringLiteral("offline"), !result.Ok());
    if (result.Ok()) {
        _shown = result.Value().value_or(WorldCardResponse {});
        // Monotonic time, so changing the device's clock does not shift the countdown.
        _shownAt = Time().MonotonicSeconds();
        const WorldCardResponse &w = *_shown;
        Set("world-name", w.Name);
        Set("world-speed", QStringLiteral("×") + QString::number(w.Speed));
        Set("world-day", w.Day <= 0 ? QStringLiteral("—") : Grouped(w.Day));
        Set("world-players", Grouped(w.Players));
        Set("world-online", Grouped(w.Online));
        Countdown();
    } else if (!_shown) {
        Status(QStringLiteral("لا اتّصال"), QStringLiteral("status-offline"));
        // An answer that could not be read is told as the server's error.
        Note(Unusable(result) ? FailureText::Describe(ApiFailure::Server, QString())
                              : QStringLiteral("تعذّر الوصول إلى الخادم. سنحاول ثانيةً تلقائيًّا."));
    }
}

void WorldCardView::Countdown()
{
    if (!_shown || !CardAttached())
        return;
    const WorldCardResponse &w = *_shown;
    // Times come from the server: every sum and difference stops at the limits.
    const qint64 now
        = Saturating::Add(w.ServerTime, Saturating::FromDouble(Time().MonotonicSeconds() - _shownAt));
    // The order decides: a finished round outranks the rest, and a world that has not started
    // shows as starting soon even if registration is open.
    if (w.GameOver) {
        Status(QStringLiteral("انتهت الجولة"), QStringLiteral("status-over"));
        Note(QStringLiteral("انتهت هذه الجولة. انتظر العالم القادم."));
    } else if (now < w.StartedAt) {
        Status(QStringLiteral("يبدأ قريبًا"), QStringLiteral("status-soon"));
        Note(QStringLiteral("تبدأ الحرب بعد ") + Span(Saturating::Sub(w.StartedAt, now))
            + QStringLiteral(". سجّل الآن واستعدّ."));
    } else if (w.RegistrationOpen) {
        Status(QStringLiteral("مفتوح للتسجيل"), QStringLiteral("status-open"));
        // Once the closing time has passed the note drops the countdown, but the status stays open
        // until a new reply changes the flag.
        if (now < w.RegistrationClosesAt)
            Note(QStringLiteral("يُغلق التسجيل بعد ") + Span(Saturating::Sub(w.RegistrationClosesAt, now))
                + QStringLiteral("."));
        else
            Note(QStringLiteral("التسجيل مفتوح."));
    } else {
        Status(QStringLiteral("التسجيل مغلق"), QStringLiteral("status-closed"));
        Note(QStringLiteral("العالم في أوج الحرب. الدخول لأصحاب الحسابات فقط."));
    }
}

void WorldCardView::Status(const QString &text, const QString &kind)
{
    QWidget *label = Element::Q(_card, QStringLiteral("world-status"));
    if (!label)
        return;
    if (auto *l = qobject_cast<QLabel *>(label))
        l->setText(text);
    for (const char *k : StatusKinds)
        Classes::Enable(label, QString::fromLatin1(k), kind == QLatin1String(k));
}

void WorldCardView::Note(const QString &text)
{
    Set("world-note", text);
}

void WorldCardView::Set(const char *name, const QString &text)
{
    if (auto *l = Element::Q<QLabel>(_card, QString::fromLatin1(name)))
        l->setText(text);
}

QString WorldCardView::Span(qint64 seconds)
{
    // Rounds down to the largest whole unit: 90000 seconds is one day, 7199 one hour. Anything
    // under a minute counts as one minute, so 0 is never shown.
    if (seconds >= 86400)
        return Count(seconds / 86400, QStringLiteral("يوم واحد"), QStringLiteral("يومين"),
            QStringLiteral("أيّام"), QStringLiteral("يومًا"));
    if (seconds >= 3600)
        return Count(seconds / 3600, QStringLiteral("ساعة واحدة"), QStringLiteral("ساعتين"),
            QStringLiteral("ساعات"), QStringLiteral("ساعة"));
    return Count(qMax<qint64>(1, seconds / 60), QStringLiteral("دقيقة واحدة"), QStringLiteral("دقيقتين"),
        QStringLiteral("دقائق"), QStringLiteral("دقيقة"));
}

QString WorldCardView::Count(
    qint64 n, const QString &one, const QString &two, const QString &few, const QString &many)
{
    if (n == 1)
        return one;
    if (n == 2)
        return two;
    // Arabic has separate forms for one and two, and the last two digits decide the rest: 3 to 10
    // take the plural, others the singular form. So 103 uses few, while 11, 100 and 111 use many.
    const qint64 rest = n % 100;
    return QString::number(n) + QLatin1Char(' ') + (rest >= 3 && rest <= 10 ? few : many);
}
