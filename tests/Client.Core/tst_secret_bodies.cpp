/*
 * Sends each password-carrying call against six kinds of answer and checks that no Qt message
 * written meanwhile contains the password. Calls() supplies the operations, neverLogged_data()
 * crosses them with the answers, and neverLogged() runs one pair with its own message handler
 * installed. The handler and the test share the captured pointer, which is set only while a call
 * runs.
 */
#include "ApiRig.h"

#include <QTest>

#include <exception>
#include <functional>

// The bodies that carry the player's password must never reach a log, whatever the answer.
namespace {

const QString Secret = QStringLiteral("S3cret-كلمة");

// Points at a list local to neverLogged(), so it must be null again before that list goes away.
QStringList *captured = nullptr;

void Capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (captured)
        captured->append(text);
}

using Call = std::function<QCoro::Task<void>(ApiClient &)>;

template <class F> Call Ignoring(F f)
{
    return [f](ApiClient &api) -> QCoro::Task<void> {
        try {
            co_await f(api);
        } catch (const JsonFormatError &) {
            // an unreadable answer is part of the check
        }
    };
}

QList<std::pair<const char *, Call>> Calls()
{
    return {
        { "gold transfer", Ignoring([](ApiClient &a) {
             GoldTransferRequest r;
             r.Name = QStringLiteral("p");
             r.Gold = 5;
             r.Password = Secret;
             return a.TransferGoldAsync(r, {});
         }) },
        { "password change", Ignoring([](ApiClient &a) {
             PasswordChangeRequest r;
             r.Old = Secret;
             r.New = Secret + "2";
             return a.ChangePasswordAsync(r, {});
         }) },
        { "e-mail change", Ignoring([](ApiClient &a) {
             EmailChangeRequest r;
             r.Password = Secret;
             r.Email = QStringLiteral("a@b.example");
             return a.ChangeEmailAsync(r, {});
         }) },
        { "account deletion", Ignoring([](ApiClient &a) { return a.DeleteAccountAsync(Secret, {}); }) },
        { "leaving the alliance", Ignoring([](ApiClient &a) { return a.LeaveAllianceAsync(Secret, {}); }) },
    };
}

// Takes the call by value: the lambda's captures must live until its coroutine ends, and the list
// it comes from is a temporary. Exceptions are stored for the caller to check after the message
// handler is restored.
QCoro::Task<void> Guarded(Call call, ApiClient &api, std::exception_ptr *error)
{
    try {
        co_await call(api);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace

class TestSecretBodies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void neverLogged_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        const QList<std::tuple<const char *, int, QString>> answers = {
            { "done", 200, QStringLiteral(R"({"done":true})") },
            { "refused", 400, QStringLiteral(R"({"code":"bad_credentials","message":"m"})") },
            { "server error", 500, QStringLiteral("<html>") },
            { "unreadable", 200, QStringLiteral("{\"done\":") },
            { "no answer", 0, QString() },
            { "signed out", 401, QString() },
        };
        const auto calls = Calls();
        // Rows hold an index into Calls(), so that function must return the same order each time;
        // 5 calls by 6 answers give 30 rows.
        for (int i = 0; i < calls.size(); ++i)
            for (const auto &[name, status, body] : answers)
                QTest::addRow("%s, %s", calls[i].first, name) << i << status << body;
    }

    void neverLogged()
    {
        QFETCH(int, call);
        QFETCH(int, status);
        QFETCH(QString, body);

        ApiRig rig;
        rig.SignIn();
        rig.http.DefaultReply = HttpReply { status, body.toUtf8() };

        QStringList messages;
        captured = &messages;
        // Installed after SignIn(), so the list holds only messages from the call under test.
        const QtMessageHandler previous = qInstallMessageHandler(Capture);
        std::exception_ptr error;
        RunToEnd(rig.time, Guarded(Calls()[call].second, rig.api, &error));
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the handler in place.
        qInstallMessageHandler(previous);
        captured = nullptr;

        QVERIFY(!error);
        QVERIFY(!rig.http.Requests.isEmpty());
        // Proves that the password was really sent; without this the log check could pass on a
        // call that never carried it.
        QVERIFY(rig.http.Requests.first().Body->contains(Secret.toUtf8()));
        for (const QString &m : messages)
            QVERIFY2(!m.contains(Secret), qPrintable(m));
    }
};

QTEST_GUILESS_MAIN(TestSecretBodies)
#include "tst_secret_bodies.moc"
