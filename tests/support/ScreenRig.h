#pragma once

#include "ApiRig.h"
#include "FakePlatform.h"
#include "FakeScreenHost.h"
#include "ui/ChipRow.h"

#include <QAbstractButton>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The real client over a scripted transport that answers by method and path after "api/v1/"
// ("GET villages/1001/buildings/39/rally"); unknown paths answer the transport's DefaultReply.
struct RoutedRig : ApiRig {
    PathReplies replies;

    RoutedRig();
    // Over HTTP to a server at baseUrl (the table then stays unused).
    explicit RoutedRig(const QString &baseUrl);

    // Answers "METHOD path" (or a path alone) with a JSON object or array (a string goes as it is).
    void Answer(const QString &methodPath, const QJsonValue &body, int status = 200);
    // The same with the body's bytes as they are.
    void Answer(const QString &methodPath, const QByteArray &body, int status = 200);
    void Answer(const QString &methodPath, const char *body, int status = 200)
    {
        Answer(methodPath, QByteArray(body), status);
    }
    // Answers with the server's refusal body.
    void Refuse(
        const QString &methodPath, int status, const QString &code, const QString &message = QString());
    // Lets the replies arrive: posted work runs and due timers fire; then, with ms, time moves on
    // by ms and what fell due runs.
    void Pump(qint64 ms = 0);
    // Requests with one method to one path after "api/v1/".
    int Count(const QString &method, const QString &path) const { return Sent(method, path); }
    // Requests to one path after "api/v1/" with a method.
    QList<RecordedRequest> To(const QString &method, const QString &path) const;
    // The body of the last of them, parsed (empty when none came).
    QJsonObject LastBody(const QString &method, const QString &path) const;
    // Every request as "METHOD path" (after "api/v1/"), those whose path starts with prefix.
    QStringList Paths(const QString &prefix = QString()) const;

private:
    void Route();
};

// Finding, reading and pressing the elements under a root.
struct Probe {
    // The element named name under root.
    static QWidget *Find(QWidget *root, const QString &name);
    // A label's text, a field's value or a button's caption; "<none>" when nothing has the name.
    static QString Text(QWidget *root, const QString &name);
    // The same of the element itself; "<none>" when it is none of them.
    static QString TextOf(QWidget *w);
    // Every non-empty label text, chip amount and fact of an element (its own when it is a label)
    // and under it, in tree order.
    static QStringList Texts(QWidget *scope);
    // The same of the elements under it that are not hidden themselves.
    static QStringList ShownTexts(QWidget *scope);
    // The chips of every chip row in an element and under it, in tree order.
    static QList<ChipRow::Chip> Chips(QWidget *scope);
    // Clicks the named button (a test failure when it is missing or disabled); false on failure.
    static bool Press(QWidget *root, const QString &name);
    // Types into the named field (a test failure when it is missing); false on failure.
    static bool Type(QWidget *root, const QString &name, const QString &text);
};

// A feature screen on the FakeScreenHost over the routed client: signed in, in village 1001,
// the host's root shown (laid out as on a phone, so taps land inside their elements).
struct ScreenRig : RoutedRig {
    FakeScreenHost host { &api };
    FakePreferences prefs; // the preferences in memory

    ScreenRig();
    // Over HTTP to a server at baseUrl, not yet signed in.
    explicit ScreenRig(const QString &baseUrl);

    QWidget *Root() const { return host.Root(); }
    template <class T = QWidget> T *W(const QString &name) const
    {
        return qobject_cast<T *>(Probe::Find(Root(), name));
    }
    QString Text(const QString &name) const { return Probe::Text(Root(), name); }
    static QStringList Texts(QWidget *scope) { return Probe::Texts(scope); }
    // Presses a button and lets what it started run.
    void Press(const QString &name)
    {
        if (Probe::Press(Root(), name))
            Pump();
    }
    void Type(const QString &field, const QString &text) { Probe::Type(Root(), field, text); }
    // Taps the named element near its corner with the mouse and lets what it started run.
    void Tap(const QString &name);
    // How often the screen asked the village screen to read the village again.
    int VillageReads() const;
};

// A feature screen on the FakeScreenHost over HTTP to the sample world on loopback, the host's
// root shown.
struct SampleWorldRig : SampleWorldClient {
    FakeScreenHost host { &api };

    SampleWorldRig() { host.RootBox()->show(); }

    QWidget *W(const QString &name) const { return Probe::Find(host.Root(), name); }
    template <class T> T *W(const QString &name) const { return qobject_cast<T *>(W(name)); }
    QString Text(const QString &name) const { return Probe::Text(host.Root(), name); }
    // Waits on real I/O until the named element is there (with present false: is gone).
    bool WaitFor(const QString &name, bool present = true) const
    {
        return Until([&] { return (W(name) != nullptr) == present; });
    }
    // Clicks the named button (a test failure when it is missing or disabled); what it starts
    // runs on real I/O.
    void Press(const QString &name) { Probe::Press(host.Root(), name); }
};

// A feature screen on the FakeScreenHost over the scripted client (answers queued in order, then
// by path, or by a handler), stepped a little at a time.
struct HostRig : RoutedRig {
    FakeScreenHost host { &api };
    int settleRounds = 4; // event rounds before and after each step of time

    QWidget *W(const QString &name) const { return Probe::Find(host.RootBox(), name); }
    template <class T> T *W(const QString &name) const { return qobject_cast<T *>(W(name)); }
    QAbstractButton *B(const QString &name) const { return W<QAbstractButton>(name); }
    // A label's text, a field's value or a button's caption ("<none>" when nothing has the name).
    QString Text(const QString &name) const { return Probe::Text(host.RootBox(), name); }
    // Lets posted work run, moves the virtual clock by ms, lets what that started run.
    void Settle(qint64 ms = 0);
    // Clicks the named button (a test failure when it is missing or disabled) and settles.
    void Press(const QString &name);
    // The body of the last scripted request to a path after "api/v1/" (empty when none came).
    QJsonObject LastBody(const QString &path) const;
    using RoutedRig::LastBody;
    // The label texts of the elements of one class under scope, in tree order.
    static QStringList Texts(QWidget *scope, const QString &cls);
};
