#pragma once

#include "ApiRig.h"
#include "FakePlatform.h"
#include "RunRecorder.h"
#include "social/ChatScreen.h"
#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Style.h"
#include "village/IScreenHost.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <functional>
#include <optional>

// A host for the chat's tests: the village view's named elements, a toast log and
// records of the hand-overs, over the real ApiClient and a scripted transport.
class ChatHost final : public IScreenHost, public ApiRig {
public:
    FakePreferences prefs;
    RunRecorder runs;
    Box root;
    Box *village = nullptr;
    Label *toast = nullptr;

    std::optional<VillageOverviewResponse> overview;
    bool shown = true;
    QStringList toasts;
    int closeWorks = 0;
    QList<qint64> reportsFromChat;
    QList<std::tuple<std::optional<qint64>, std::optional<qint64>, std::optional<qint64>>> maps;
    std::stop_source life;

    ChatHost() { Build(); }
    // Over HTTP to a server at baseUrl.
    explicit ChatHost(const QString &baseUrl)
        : ApiRig(baseUrl)
    {
        Build();
    }
    void Build()
    {
        root.setLayoutDirection(Qt::RightToLeft);
        root.resize(1080, 1920);
        Element::MarkRoot(&root);
        village = new Box;
        village->setObjectName(QStringLiteral("village"));
        Element::Add(&root, village);
        Style::Of(village).Grow(1);
        toast = new Label;
        toast->setObjectName(QStringLiteral("toast"));
        Element::Add(village, toast);
    }
    ~ChatHost() override
    {
        Element::Clear(&root);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ApiClient *Api() const override { return const_cast<ApiClient *>(&api); }
    std::stop_token Ct() const override { return life.get_token(); }
    QWidget *Root() const override { return const_cast<Box *>(&root); }
    bool Shown() const override { return shown; }
    const VillageOverviewResponse *Village() const override { return overview ? &*overview : nullptr; }
    void Run(Work work) override { runs.Run()(std::move(work)); }
    void Toast(const QString &text) override
    {
        toasts.append(text);
        toast->setText(text);
    }
    void CloseWork() override { ++closeWorks; }
    bool StillOpen(const QString &, qint64) const override { return false; }
    void OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell) override
    {
        maps.append({ x, y, cell });
    }
    void OpenReportFromChat(qint64 reportId) override { reportsFromChat.append(reportId); }
    void ForgetStore() override { }

    QWidget *El(const QString &name) const { return Element::Q(const_cast<Box *>(&root), name); }
    template <class T> T *El(const QString &name) const { return qobject_cast<T *>(El(name)); }
    QString Text(const QString &name) const
    {
        if (auto *l = El<QLabel>(name))
            return l->text();
        if (auto *b = El<QAbstractButton>(name))
            return b->text().replace(QLatin1String("&&"), QLatin1String("&"));
        return QStringLiteral("<missing>");
    }
    // Lets posted work and due timers run, without moving time further than ms.
    void Pass(qint64 ms = 0)
    {
        Settle();
        time.Advance(ms);
        Settle();
    }
};

// Wire JSON for the scripted chat server.
namespace chatjson {

inline QJsonObject Line(qint64 id, qint64 player, qint64 at, const QString &text, QJsonObject more = {})
{
    QJsonObject o { { "id", id }, { "playerId", player }, { "name", QStringLiteral("لاعب%1").arg(player) },
        { "at", at }, { "text", text }, { "tribe", 1 }, { "relation", "" } };
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

inline QJsonObject Channel(const QString &id, qint64 latest, qint64 mention = 0)
{
    return { { "id", id }, { "name", id }, { "latest", latest }, { "mention", mention } };
}

inline QByteArray Page(QJsonArray lines, QJsonArray channels = {}, qint64 mutedUntil = 0)
{
    QJsonObject o { { "now", 0 }, { "channel", "world" }, { "messages", lines }, { "channels", channels },
        { "mutedUntil", mutedUntil } };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline QByteArray Refusal(const QString &code, const QString &message = QString())
{
    return QJsonDocument(QJsonObject { { "code", code }, { "message", message } })
        .toJson(QJsonDocument::Compact);
}

} // namespace chatjson
