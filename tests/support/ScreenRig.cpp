/*
 * Drives screens in tests with canned HTTP replies, a clock moved by hand and widgets looked up by
 * name. A test sets replies with Answer or Refuse, acts through Tap or Press, lets the queued work
 * run, then reads the recorded requests or the shown texts. Probe works on any widget tree,
 * RoutedRig covers the requests, and ScreenRig and HostRig tie both to a host.
 */
#include "ScreenRig.h"

#include "TestAsync.h"
#include "ui/Button.h"
#include "ui/ChipRow.h"
#include "ui/Element.h"
#include "ui/FactRow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include <functional>

namespace {
// Recorded paths carry this prefix without a leading slash; the lookups below take paths without
// it, so "villages/1001" finds "api/v1/villages/1001".
const QString Prefix = QStringLiteral("api/v1/");
}

RoutedRig::RoutedRig()
{
    Route();
}

RoutedRig::RoutedRig(const QString &baseUrl)
    : ApiRig(baseUrl)
{
    Route();
}

void RoutedRig::Route()
{
    // The table is consulted when a request arrives, so replies set or changed in the middle of a
    // test count from the next request on.
    http.SetHandler([this](const RecordedRequest &r) { return replies.Answer(r, http.DefaultReply); });
}

void RoutedRig::Answer(const QString &methodPath, const QJsonValue &body, int status)
{
    // A string goes out as raw text, not as quoted JSON. A number, bool or null has no string form
    // here and gives an empty body.
    const QByteArray bytes = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
        : body.isArray()                     ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                             : body.toString().toUtf8();
    Answer(methodPath, bytes, status);
}

void RoutedRig::Answer(const QString &methodPath, const QByteArray &body, int status)
{
    replies[methodPath] = HttpReply { status, body };
}

void RoutedRig::Refuse(const QString &methodPath, int status, const QString &code, const QString &message)
{
    Answer(methodPath, QJsonObject { { "code", code }, { "message", message } }, status);
}

void RoutedRig::Pump(qint64 ms)
{
    // Event handling and zero advances alternate because a resumed coroutine may start a timer
    // that is due at once, and that timer may queue further events.
    const auto rounds = [this] {
        for (int i = 0; i < 10; ++i) {
            Settle(3);
            time.Advance(0);
        }
    };
    // Work already queued gets to start its waits before the clock moves; otherwise they would
    // count from the later time and miss this advance. The second set of rounds lets whatever came
    // due finish.
    rounds();
    if (ms > 0) {
        time.Advance(ms);
        rounds();
    }
}

QList<RecordedRequest> RoutedRig::To(const QString &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : http.Requests)
        if (r.Method == method && r.Path == Prefix + path)
            out << r;
    return out;
}

QJsonObject RoutedRig::LastBody(const QString &method, const QString &path) const
{
    const auto sent = To(method, path);
    // An empty object can mean that no such request was sent or that its body was no object; To
    // tells the two apart.
    return sent.isEmpty() ? QJsonObject() : sent.last().Json().object();
}

QStringList RoutedRig::Paths(const QString &prefix) const
{
    QStringList out;
    for (const auto &r : http.Requests) {
        // Cuts the prefix by length, so a GET of "api/v1/villages/1001" is listed as "GET
        // villages/1001".
        const QString path = r.Path.mid(Prefix.size());
        if (path.startsWith(prefix))
            out << r.Method + QLatin1Char(' ') + path;
    }
    return out;
}

QWidget *Probe::Find(QWidget *root, const QString &name)
{
    return Element::Q(root, name);
}

QString Probe::Text(QWidget *root, const QString &name)
{
    return TextOf(Find(root, name));
}

QString Probe::TextOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *f = qobject_cast<TextField *>(w))
        return f->Value();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return Button::CaptionOf(b);
    // Reached for a null widget as well as for other kinds, so a missing name differs from an
    // empty text.
    return QStringLiteral("<none>");
}

namespace {
// Labels, the amounts of chip rows and facts, in the order of the tree.
QStringList ReadTexts(QWidget *scope, bool shownOnly)
{
    QStringList out;
    const std::function<void(QWidget *)> read = [&](QWidget *w) {
        // The scope itself counts even when hidden. A hidden widget below it adds nothing in
        // shown-only mode, but its children are still visited and judged on their own.
        const bool counts = w == scope || !shownOnly || Element::Displayed(w);
        if (auto *label = qobject_cast<QLabel *>(w); label && counts && !label->text().isEmpty())
            out << label->text();
        else if (auto *chips = qobject_cast<ChipRow *>(w); chips && counts)
            for (const ChipRow::Chip &chip : chips->Chips())
                out << chip.text;
        else if (auto *facts = qobject_cast<FactRow *>(w); facts && counts)
            out << facts->Facts();
        for (QObject *child : w->children())
            if (auto *c = qobject_cast<QWidget *>(child))
                read(c);
    };
    if (scope)
        read(scope);
    return out;
}
} // namespace

QStringList Probe::Texts(QWidget *scope)
{
    return ReadTexts(scope, false);
}

QStringList Probe::ShownTexts(QWidget *scope)
{
    return ReadTexts(scope, true);
}

QList<ChipRow::Chip> Probe::Chips(QWidget *scope)
{
    QList<ChipRow::Chip> out;
    // findChildren leaves out the scope itself, so a scope that is a chip row is added here, ahead
    // of the rows below it. Hidden rows are included.
    if (auto *own = qobject_cast<ChipRow *>(scope))
        out += own->Chips();
    if (scope)
        for (auto *row : scope->findChildren<ChipRow *>())
            out += row->Chips();
    return out;
}

bool Probe::Press(QWidget *root, const QString &name)
{
    auto *b = qobject_cast<QAbstractButton *>(Find(root, name));
    // QVERIFY2 leaves by a plain return, which a function returning bool cannot hold. Inside the
    // lambda it records the failure and leaves only the lambda, hence the second check below.
    [&] {
        QVERIFY2(b, qPrintable(name));
        QVERIFY2(b->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
    }();
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
}

bool Probe::Type(QWidget *root, const QString &name, const QString &text)
{
    auto *f = qobject_cast<TextField *>(Find(root, name));
    [&] { QVERIFY2(f, qPrintable(name)); }();
    if (!f)
        return false;
    // Sets the whole value at once instead of sending key events.
    f->SetValue(text);
    return true;
}

ScreenRig::ScreenRig()
{
    SignIn();
    host.SetVillageId(1001);
    host.RootBox()->show();
}

// Unlike the default constructor, this one does not sign in; a test that needs a session has to do
// so itself.
ScreenRig::ScreenRig(const QString &baseUrl)
    : RoutedRig(baseUrl)
{
    host.SetVillageId(1001);
    host.RootBox()->show();
}

void ScreenRig::Tap(const QString &name)
{
    QWidget *w = W(name);
    [&] { QVERIFY2(w, qPrintable(name)); }();
    if (!w)
        return;
    // Sends real mouse events, so it works on widgets that are not buttons, unlike Press. The
    // point lies just inside the corner, so the widget must be at least 3 pixels wide and high.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
    Pump();
}

int ScreenRig::VillageReads() const
{
    return int(host.Calls.count(QStringLiteral("ReadVillageAsync")));
}

void HostRig::Settle(qint64 ms)
{
    // The rounds before the advance let pending work start its timers, and those after it let the
    // fired ones finish.
    for (int i = 0; i < settleRounds; ++i)
        QCoreApplication::processEvents();
    time.Advance(ms);
    for (int i = 0; i < settleRounds; ++i)
        QCoreApplication::processEvents();
}

void HostRig::Press(const QString &name)
{
    if (Probe::Press(host.RootBox(), name))
        Settle();
}

QJsonObject HostRig::LastBody(const QString &path) const
{
    // Searches from the newest request and ignores the method: a GET sent after a POST to the same
    // path is the one returned.
    for (auto it = http.Requests.crbegin(); it != http.Requests.crend(); ++it)
        if (it->Path == Prefix + path)
            return it->Json().object();
    return {};
}

QStringList HostRig::Texts(QWidget *scope, const QString &cls)
{
    QStringList texts;
    if (!scope)
        return texts;
    // Widgets of the class that are not labels are passed over, so the list can be shorter than
    // the number of matches; empty labels stay in.
    for (QWidget *w : Element::QAllClass(scope, cls))
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
    return texts;
}
