#pragma once

#include "RunRecorder.h"
#include "ScreenRig.h"
#include "Screenshot.h"
#include "TestAssets.h"
#include "TestAsync.h"

#include "kit/UiKit.h"
#include "scene/StageCanvas.h"
#include "scene/Texture.h"
#include "shell/GameApp.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/Placement.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "ui/TextField.h"
#include "village/CentreStage.h"
#include "village/VillageScreen.h"
#include "village/VillageStage.h"
#include "world/MapStage.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

// A fixture of tests/fixtures/ as a JSON object.
QJsonObject Json(const QString &fixture);
QByteArray Bytes(const QJsonObject &o);
// The overview as the reply for another village: the server names the village it answers for.
QByteArray BytesAs(QJsonObject o, qint64 id);
// The sample overview under another id and name, listing count villages, without builds.
QJsonObject VillageOf(qint64 id, int count = 3);
// The sample village with no builds and no movements unless a test adds them.
QJsonObject BareVillage();
QJsonObject Build(int slot, int remaining, const QString &name = QStringLiteral("حفرة طين"), int toLevel = 3);
// Changes one entry of a list of records by its slot.
void SetSlot(QJsonObject &village, const char *list, int slot, const QJsonObject &change);
// A map cell's card with its actions; over replaces any key.
QJsonObject CellCard(qint64 id, const QJsonArray &actions, const QJsonObject &over = {});
QJsonObject Action(const QString &kind, bool enabled = true);

// What the village screen rig is made with.
struct VillageScreenOptions {
    QSize size { 1080, 1920 };
    // The shipped fields and centre stages, on a canvas beneath the views as the application
    // keeps it.
    bool stages = false;
    // With the stages: a centre stage of the test's own in place of the shipped one.
    std::function<std::unique_ptr<CentreStage>()> centre;
    // The shipped map stage.
    bool map = false;
    // A bare view in place of the layout's: a top bar ending at 20 % of the height, a navigation
    // bar of the last 12 % and the centre button in the stage layer.
    bool plainLayout = false;
    // What "GET villages/1001" answers (none: the sample overview).
    std::optional<QJsonObject> village;
    // Opened in the constructor and its replies let in.
    bool open = false;
};

// The real village screen on a root of its own over the real client on virtual time: signed in
// over the scripted transport, or over HTTP to a server (not signed in, the replies unused).
// The transport answers from replies ("METHOD path" or the path after "api/v1/"), then "me" with
// me, "GET villages/1001" with village and "notify" with an empty list; anything else with "{}".
struct VillageScreenRig : RoutedRig {
    using Options = VillageScreenOptions;

    explicit VillageScreenRig(Options options = {});
    explicit VillageScreenRig(const QString &baseUrl, Options options = {});
    ~VillageScreenRig();

    RootWindow root;
    RunRecorder runs;
    std::unique_ptr<VillageStage> fields;
    std::unique_ptr<CentreStage> centre;
    std::unique_ptr<MapStage> map;
    StageCanvas *canvas = nullptr;
    std::shared_ptr<VillageScreen> screen;
    QJsonObject me;
    QJsonObject village;
    bool plainLayout = false;
    int signOuts = 0;

    // Makes the screen without starting it.
    void Make();
    // Makes and starts it and lets it settle.
    void Open();
    // Opens the view with the drawer on a tab: a tab's rows are built while it is open.
    void Open(const QString &tab);
    // Reads the overview again (after a change to village) and lets it draw.
    void Reread();
    // Lets posted work run, moves virtual time on by ms in steps, lets what fell due run.
    void Settle(qint64 ms = 0);
    void Run(IScreenHost::Work work) { screen->Run(std::move(work)); }

    template <class T = QWidget> T *W(const QString &name) const
    {
        return qobject_cast<T *>(Probe::Find(const_cast<RootWindow *>(&root), name));
    }
    QAbstractButton *B(const QString &name) const { return W<QAbstractButton>(name); }
    // A label's text, a field's value or a button's caption ("<none>" when nothing has the name).
    QString Text(const QString &name) const { return Probe::Text(const_cast<RootWindow *>(&root), name); }
    // There and not hidden itself.
    bool Seen(const QString &name) const;
    // Clicks the named button (a test failure when it is missing or disabled).
    void Press(const QString &name) const { Probe::Press(const_cast<RootWindow *>(&root), name); }
    int Gets(const QString &path) const { return Count(QStringLiteral("GET"), path); }
    int Posts(const QString &path) const { return Count(QStringLiteral("POST"), path); }
    // Every request but the pings as "METHOD path", those whose path starts with prefix.
    QStringList Paths(const QString &prefix = QString()) const;
    // The reads of one village's overview.
    int VillageReads(qint64 id = 1001) const;
    // A badge's level mark.
    QWidget *Mark(const QString &badge) const;
    // The names of the map tap menu's buttons in order.
    QStringList MenuButtons() const;
    QJsonObject Frame() const { return village[QStringLiteral("frame")].toObject(); }
    void SetFrame(const char *key, const QJsonValue &value);
    // What the rig's script answers to a request (for a handler of a test's own that changes
    // some answers).
    HttpReply Scripted(const RecordedRequest &r) const;

    static HttpReply Reply(const QJsonObject &o, int status = 200)
    {
        return HttpReply { status, QJsonDocument(o).toJson(QJsonDocument::Compact) };
    }

private:
    void Setup(Options options);
    QWidget *Plain();
    void Show(const QString &view);
};

// The shipped fields and centre stages over the sample village bare of builds and movements.
VillageScreenRig::Options OnStages(QSize size = QSize(1080, 1920));
// The shipped map stage, the screen opened.
VillageScreenRig::Options OnMap(QSize size = QSize(1080, 1920));
