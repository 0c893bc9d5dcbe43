/*
 * Runs the alliance panels of the work sheet, from the overview and member list to options and the
 * role editor. A tap or Open records what is wanted in a field and opens a panel by key; LoadAsync
 * then requests its data and hands the reply to a draw method, while the role editor is drawn from
 * the stored member without a request. Since loads read those fields, they must be set before the
 * panel is opened. Changes are sent by Order or by coroutines of their own. Code that resumes or
 * is clicked later tests a life guard before using the screen.
 */
#include "social/AllianceScreen.h"
#include "kit/FailureText.h"

#include "host/IScreenHost.h"
#include "host/PanelRegistry.h"

#include "ChatText.h"
#include "PostKit.h"

#include "AllianceRights.h"
#include "ApiClient.h"

#include "host/VillageTables.h"
#include "kit/SocialSignIn.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <QLabel>

using namespace chattext;
using postkit::Id;
using postkit::Untyped;

namespace {

// The alliance's work panels.
QStringList AllianceKeys()
{
    using T = VillageTables;
    // Register and Back both use this list, so a panel added here is loaded by this screen and
    // also answers the back action.
    return PanelRegistry::Keys({ T::AlliancePanel, T::AllianceEventsPanel, T::AllianceReportsPanel,
        T::AllianceOptionsPanel, T::AllianceRolePanel, T::AllianceBonusesPanel, T::AllianceChartsPanel });
}

// The key of the home panel: Back returns here from the other alliance panels, and it equals the
// first key in Tabs.
const QString Overview = QStringLiteral("alliance");
const QString RolePanel = QStringLiteral("alliance-role");
const QString SheetTitle = QStringLiteral("التحالف");

// The object name is what other code finds the button by; the class decides its look, a plain line
// action unless the caller says otherwise.
Button *ActionButton(
    const QString &name, const QString &caption, const QString &cls = QStringLiteral("line-action"))
{
    auto *b = new Button(caption);
    b->setObjectName(name);
    Classes::Set(b, cls);
    return b;
}

TextField *Multiline(const QString &name, const QString &label, const QString &value)
{
    // The value is set last, once the field is multiline and its limit raised, so a long
    // description is held to 20000 characters and not to the limits of a fresh input.
    auto *field = UiKit::Input(name, label, QString());
    field->SetMultiline(true);
    field->SetMaxLength(20000);
    field->SetValue(value);
    Classes::Set(field, QStringLiteral("field war-field message-input"));
    return field;
}

// Reads a field by name below the scope. A missing scope or field reads as an empty text, so
// handlers can pass a weak pointer to their card without checking it first.
QString Value(QWidget *scope, const QString &name)
{
    auto *field = scope ? Element::Q<TextField>(scope, name) : nullptr;
    return field ? field->Value() : QString();
}

} // namespace

// The rights a role can carry, in the order of the toggles in the role editor. A right without a
// row here gets no toggle there.
const QList<AllianceScreen::Right> AllianceScreen::RightNames {
    { AllianceRights::Roles, QStringLiteral("توزيع المناصب") },
    { AllianceRights::Remove, QStringLiteral("إزالة اللاعبين") },
    { AllianceRights::Names, QStringLiteral("تغيير الاسم والوصف") },
    { AllianceRights::Pacts, QStringLiteral("الدبلوماسية") },
    { AllianceRights::Messages, QStringLiteral("مراسلة التحالف") },
    { AllianceRights::Invite, QStringLiteral("دعوة اللاعبين") },
};

// Panel keys with their captions, in display order. The overview has to stay first, because
// AllianceTabs shows just the first entry for a foreign alliance.
const QList<QPair<QString, QString>> AllianceScreen::Tabs {
    { QStringLiteral("alliance"), QStringLiteral("نظرة عامة") },
    { QStringLiteral("alliance-events"), QStringLiteral("الأحداث") },
    { QStringLiteral("alliance-reports"), QStringLiteral("الهجمات") },
    { QStringLiteral("alliance-bonuses"), QStringLiteral("المكافآت") },
    { QStringLiteral("alliance-charts"), QStringLiteral("الرسوم") },
    { QStringLiteral("alliance-options"), QStringLiteral("خيارات") },
};

AllianceScreen::AllianceScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
    , _nav(host)
{
}

AllianceScreen::~AllianceScreen() = default;

// Searches afresh on each call instead of keeping pointers, as the sheet's elements change with
// the open panel. The result is null when the element is absent, and callers have to test it.
QWidget *AllianceScreen::Find(const QString &name) const
{
    return Element::Q(_host->Root(), name);
}

// Alliance panels use slot 0, the same slot DrawRole checks for.
void AllianceScreen::Go(const QString &panel)
{
    _work->OpenWork(panel, 0, SheetTitle);
}

// Starts an order without waiting for it. The task works with copies of the sheet, the order and
// the text, and holds the button weakly, so it needs neither this screen nor a button that a
// redraw may have deleted.
void AllianceScreen::Order(QAbstractButton *button, IWorkSheet::Order send, const QString &done)
{
    QPointer<QAbstractButton> pressed = button;
    _host->Run([work = _work, pressed, send = std::move(send), done] {
        return work->WarOrderAsync(pressed, send, done, std::nullopt);
    });
}

// ---- opening and routing ----

void AllianceScreen::Open(std::optional<qint64> allianceId)
{
    // Set before the panel opens, because the load reads it to decide which alliance to ask for.
    // An empty id asks for the player's own.
    _allianceId = allianceId;
    Go(Overview);
}

// Goes back one step: from the options to the overview, from the overview to a closed sheet. False
// means the open panel is not one of these and the action was not used up.
bool AllianceScreen::Back()
{
    const QString panel = _work->WorkPanel();
    if (!AllianceKeys().contains(panel))
        return false;
    if (panel == Overview)
        _work->CloseWork();
    else
        Go(Overview);
    return true;
}

QCoro::Task<void> AllianceScreen::LoadAsync(QString panel, qint64 slot)
{
    // No request is needed, as the member was stored when the role button was tapped.
    if (panel == RolePanel) {
        DrawRole();
        co_return;
    }
    if (HostGone(_host))
        co_return;
    // Made before the first wait. The screen may be destroyed while a reply is under way, and the
    // guard tells so without reading any of its members.
    const Guard alive { &_life };
    ApiClient *api = _host->Api();
    if (panel == QLatin1String("alliance-reports")) {
        // A copy of the filter at the time of asking: if 1 was asked for and the player picks 2
        // during the wait, the two differ and the reply for 1 is not drawn.
        const qint32 type = _allianceReportType;
        const auto result = co_await api->AllianceReportsAsync(type, _host->Ct());
        // A reply for a filter no longer chosen is dropped (a later read asked for the new one).
        if (alive && type == _allianceReportType)
            co_await _work->Draw(panel, slot, result,
                [this](const QList<AllianceReportState> &reports) { DrawAllianceReports(reports); });
        co_return;
    }
    if (panel == QLatin1String("alliance-bonuses")) {
        const auto result = co_await api->AllianceBonusesAsync(_host->Ct());
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const AllianceBonusesResponse &b) { DrawBonuses(b); });
        co_return;
    }
    if (panel == QLatin1String("alliance-charts")) {
        const auto result = co_await api->AllianceChartsAsync(0, _host->Ct());
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const AllianceChartsResponse &c) { DrawCharts(c); });
        co_return;
    }
    // Events and options ask without an id, so an id left over from visiting another alliance does
    // not reach them.
    const std::optional<qint64> asked = panel == Overview ? _allianceId : std::nullopt;
    // One reply feeds three panels; the key passed on to DrawAlliance decides which part of it is
    // shown.
    const auto result = co_await api->AllianceAsync(asked, _host->Ct());
    // The overview of another alliance than the one now chosen is dropped.
    if (alive && (panel != Overview || asked == _allianceId))
        co_await _work->Draw(
            panel, slot, result, [this, panel](const AllianceResponse &a) { DrawAlliance(panel, a); });
}

// ---- the tab row and the overview ----

void AllianceScreen::AllianceTabs(const QString &selected, bool mine)
{
    // The tabs go into the running area, apart from the list. The row is appended and nothing is
    // cleared, so a draw method calls this once per draw.
    QWidget *running = Find(QStringLiteral("work-running"));
    if (!running)
        return;
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("war-tabs"));
    // A foreign alliance gets the overview tab alone; the full row needs membership.
    for (qsizetype i = 0; i < (mine ? Tabs.size() : 1); ++i) {
        const QString key = Tabs[i].first;
        Button *tab
            = ActionButton(QStringLiteral("alliance-tab-") + key, Tabs[i].second, QStringLiteral("war-tab"));
        Classes::Enable(tab, QStringLiteral("selected"), key == selected);
        QObject::connect(tab, &QPushButton::clicked, tab, [this, alive = Guard { &_life }, key] {
            if (!alive)
                return;
            // Clearing the id makes this tab lead to the player's own alliance, even from the page
            // of another one.
            if (key == Overview)
                _allianceId.reset();
            Go(key);
        });
        Element::Add(row, tab);
    }
    Element::Add(running, row);
}

void AllianceScreen::DrawAlliance(const QString &panel, const AllianceResponse &alliance)
{
    // The cast gives null both for a missing element and for one that is not a label, and the text
    // is then skipped.
    if (auto *title = qobject_cast<QLabel *>(Find(QStringLiteral("work-title"))))
        title->setText(alliance.Tag);
    if (auto *subtitle = qobject_cast<QLabel *>(Find(QStringLiteral("work-subtitle"))))
        subtitle->setText(alliance.Name);
    // Comes before the list is looked up and before the panels branch, so the tabs appear on all
    // three of them.
    AllianceTabs(panel, alliance.Mine);
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;

    if (panel == QLatin1String("alliance-events")) {
        for (const AllianceEventState &e : alliance.Events)
            Element::Add(list, UiKit::Line(e.Text, e.Date));
        if (alliance.Events.isEmpty())
            Element::Add(list, UiKit::Empty(QStringLiteral("لايوجد اخبار")));
        return;
    }
    if (panel == QLatin1String("alliance-options")) {
        DrawAllianceOptions(alliance, list);
        return;
    }

    QWidget *head = UiKit::Card(
        QStringLiteral("alliance-head"), alliance.Tag + QStringLiteral("  ·  ") + alliance.Name);
    Element::Add(head, UiKit::Line(QStringLiteral("الرتبه"), QString::number(alliance.Rank)));
    Element::Add(head, UiKit::Line(QStringLiteral("النقاط"), UiKit::N(alliance.Points)));
    Element::Add(head,
        UiKit::Line(QStringLiteral("الاعضاء"),
            QString::number(alliance.Members) + QStringLiteral("/") + QString::number(alliance.MaxMembers)));
    // Trimming serves the test alone: a description of spaces adds no line, while other text is
    // shown as received, with its own spacing.
    for (const QString &text : { alliance.Description1, alliance.Description2 })
        if (!text.trimmed().isEmpty())
            Element::Add(head, postkit::Classed(text, QStringLiteral("message-body"))->Wrap());
    Element::Add(list, head);

    // Status 0 is a pact in force. Other states are offers still open, which belong to the options
    // and are kept off the overview.
    QList<AllianceTieState> pacts;
    for (const AllianceTieState &t : alliance.Pacts)
        if (t.Status == 0)
            pacts.append(t);
    // Without pacts in force or wars the card is left out, rather than shown empty.
    if (!pacts.isEmpty() || !alliance.Wars.isEmpty()) {
        QWidget *ties = UiKit::Card(QStringLiteral("alliance-ties"), QStringLiteral("الدبلوماسية"));
        // Makes a separate handler for each alliance, with its id copied in. A tap reloads the
        // overview for that id, which also makes any reply for the former one outdated.
        auto link = [this, alive = Guard { &_life }](qint64 id) {
            return [this, alive, id] {
                if (alive)
                    Open(id);
            };
        };
        for (const AllianceTieState &t : pacts)
            Element::Add(ties, UiKit::Link(QStringLiteral("ميثاق عدم أعتداء"), t.Name, link(t.AllianceId)));
        for (const AllianceTieState &t : alliance.Wars) {
            QWidget *line = UiKit::Link(QStringLiteral("في الحرب مع"), t.Name, link(t.AllianceId));
            Classes::Add(line, QStringLiteral("danger"));
            Element::Add(ties, line);
        }
        Element::Add(list, ties);
    }

    // The member count is capped before it is narrowed to int, so the conversion cannot wrap.
    UiKit::Section(
        list, QStringLiteral("اللاعبون"), int(std::min<qsizetype>(alliance.Players.size(), INT_MAX)));
    for (const AllianceMemberState &m : alliance.Players)
        Element::Add(list, MemberCard(m, alliance.Mine, alliance.Rights));
}

// Builds a member's card. The rights are those of the viewer, not of the member, and count within
// the own alliance alone: a foreign card returns before the buttons are reached.
QWidget *AllianceScreen::MemberCard(const AllianceMemberState &m, bool mine, qint64 rights)
{
    QWidget *head = nullptr;
    // Card takes the head pointer along, and the role and remove buttons are added to that element
    // later.
    QWidget *card = UiKit::Card(QStringLiteral("member-") + Id(m.Id), m.Name, head);
    if (!m.Title.isEmpty())
        Element::Add(card, UiKit::Note(m.Title));
    QString about = QStringLiteral("السكان ") + UiKit::N(m.People) + QStringLiteral("  ·  القرى ")
        + QString::number(m.Villages);
    if (mine)
        about += QStringLiteral("  ·  آخر دخول قبل ") + QString::number(m.LastLoginHours)
            + QStringLiteral(" ساعة");
    Element::Add(card, UiKit::Note(about));
    if (m.Attacks > 0)
        Element::Add(card,
            UiKit::Line(QStringLiteral("هجمات قادمة"), QString::number(m.Attacks), QStringLiteral("danger")));
    if (!mine)
        return card;
    // Each button hangs on its own bit of the mask, so a viewer may see one without the other.
    if (rights & AllianceRights::Roles) {
        Button *role = ActionButton(QStringLiteral("member-role-") + Id(m.Id), QStringLiteral("المنصب"));
        QObject::connect(role, &QPushButton::clicked, role, [this, alive = Guard { &_life }, m] {
            if (!alive)
                return;
            // The whole member is kept, because the role editor shows the name, title and rights
            // without asking again. It has to be stored before the panel opens, as the load draws
            // from it.
            _member = m;
            Go(RolePanel);
        });
        Element::Add(head, role);
    }
    if (rights & AllianceRights::Remove) {
        Button *remove = ActionButton(QStringLiteral("member-remove-") + Id(m.Id), QStringLiteral("إزالة"));
        // Removal takes two taps on the same button: the first changes the caption to ask for
        // confirmation, the second sends the order.
        QPointer<Button> guard = remove;
        QObject::connect(
            remove, &QPushButton::clicked, remove, [this, alive = Guard { &_life }, guard, id = m.Id] {
                if (!alive || !guard)
                    return;
                // Armed until the panel is drawn again.
                if (!guard->property("armed").toBool()) {
                    // The mark sits on the button itself, so confirming one member does not arm
                    // the button of another.
                    guard->setProperty("armed", true);
                    guard->SetCaption(QStringLiteral("تأكيد الإزالة"));
                    return;
                }
                Order(
                    guard,
                    [api = _host->Api(), ct = _host->Ct(), id] {
                        return Untyped(api->RemoveMemberAsync(id, ct));
                    },
                    QStringLiteral("أُزيل اللاعب من التحالف."));
            });
        Element::Add(head, remove);
    }
    return card;
}

// ---- the options ----

void AllianceScreen::DrawAllianceOptions(const AllianceResponse &alliance, QWidget *list)
{
    // Taken out as locals so that the orders below capture these and not the screen.
    ApiClient *api = _host->Api();
    const std::stop_token ct = _host->Ct();
    // Connects a button to an order built in two stages. The outer function runs at the click and
    // reads the fields; the order it returns carries those values and runs when sent. Text typed
    // after drawing is therefore included, and text changed after the click is not. The last
    // function supplies the success message.
    auto pressed = [this, alive = Guard { &_life }](QAbstractButton *button,
                       std::function<IWorkSheet::Order()> send, std::function<QString()> done) {
        QPointer<QAbstractButton> guard = button;
        QObject::connect(button, &QAbstractButton::clicked, button, [this, alive, guard, send, done] {
            if (alive && guard)
                Order(guard, send(), done());
        });
    };

    // The first three cards each depend on one right of the viewer, so a member without any of
    // them sees just the card for leaving.
    if (alliance.Rights & AllianceRights::Names) {
        QWidget *card = UiKit::Card(QStringLiteral("alliance-edit"), QStringLiteral("تغير الاسم والوصف"));
        Element::Add(
            card, UiKit::Input(QStringLiteral("alliance-edit-tag"), QStringLiteral("بطاقه"), alliance.Tag));
        // The field starts empty and gets its limit of 25 before the name is filled in.
        TextField *name
            = UiKit::Input(QStringLiteral("alliance-edit-name"), QStringLiteral("الاسم"), QString());
        name->SetMaxLength(25);
        name->SetValue(alliance.Name);
        Element::Add(card, name);
        Element::Add(card,
            Multiline(QStringLiteral("alliance-edit-d1"), QStringLiteral("الوصف"), alliance.Description1));
        Element::Add(card,
            Multiline(QStringLiteral("alliance-edit-d2"), QStringLiteral("التفاصيل"), alliance.Description2));
        Button *save = ActionButton(
            QStringLiteral("alliance-edit-save"), QStringLiteral("حفظ"), QStringLiteral("primary"));
        // The card bounds the search for the fields and is held weakly, since the connection keeps
        // the pointer for as long as the button exists.
        QPointer<QWidget> scope = card;
        pressed(
            save,
            [api, ct, scope] {
                // All four texts are sent together, so fields the player left alone go out with
                // the values they were filled with.
                AllianceEditRequest request;
                request.Tag = Value(scope, QStringLiteral("alliance-edit-tag"));
                request.Name = Value(scope, QStringLiteral("alliance-edit-name"));
                request.Description1 = Value(scope, QStringLiteral("alliance-edit-d1"));
                request.Description2 = Value(scope, QStringLiteral("alliance-edit-d2"));
                return IWorkSheet::Order(
                    [api, ct, request] { return Untyped(api->EditAllianceAsync(request, ct)); });
            },
            [] { return QStringLiteral("حُفظ."); });
        Element::Add(card, save);
        Element::Add(list, card);
    }

    if (alliance.Rights & AllianceRights::Invite) {
        QWidget *card
            = UiKit::Card(QStringLiteral("alliance-invite"), QStringLiteral("دعوة لاعب إلى التحالف"));
        Element::Add(card,
            UiKit::Input(QStringLiteral("alliance-invite-name"), QStringLiteral("اسم اللاعب"), QString()));
        Button *go = ActionButton(
            QStringLiteral("alliance-invite-go"), QStringLiteral("دعوة"), QStringLiteral("primary"));
        QPointer<QWidget> scope = card;
        pressed(
            go,
            [api, ct, scope] {
                const QString who = Value(scope, QStringLiteral("alliance-invite-name"));
                return IWorkSheet::Order([api, ct, who] { return Untyped(api->InvitePlayerAsync(who, ct)); });
            },
            [] { return QStringLiteral("أُرسلت الدعوة."); });
        Element::Add(card, go);
        // Open invitations are listed below the form, each with a button to withdraw it.
        for (const FriendState &invite : alliance.Invites) {
            QWidget *line = UiKit::Line(invite.Name, QString());
            Button *drop = ActionButton(
                QStringLiteral("alliance-uninvite-") + Id(invite.PlayerId), QStringLiteral("حذف"));
            // A plain copy, because the loop variable refers to the reply and the handler runs
            // long after the loop.
            const qint64 id = invite.PlayerId;
            pressed(
                drop,
                [api, ct, id] {
                    return IWorkSheet::Order([api, ct, id] { return Untyped(api->UninviteAsync(id, ct)); });
                },
                [] { return QStringLiteral("حُذفت الدعوة."); });
            // Placed at index 0, ahead of what the line already holds.
            Element::Insert(line, 0, drop);
            Element::Add(card, line);
        }
        Element::Add(list, card);
    }

    if (alliance.Rights & AllianceRights::Pacts) {
        QWidget *card
            = UiKit::Card(QStringLiteral("alliance-diplomacy"), QStringLiteral("دبلوماسية التحالف"));
        Element::Add(card,
            UiKit::Input(QStringLiteral("alliance-diplomacy-tag"), QStringLiteral("رمز التحالف"), QString()));
        auto *row = Box::Row();
        Classes::Set(row, QStringLiteral("war-tabs"));
        QPointer<QWidget> scope = card;
        // Two buttons share the one tag field: false offers a pact and true declares war on the
        // alliance typed there. The flag also picks the name, the caption and the message.
        for (const bool war : { false, true }) {
            Button *b = ActionButton(war ? QStringLiteral("alliance-war") : QStringLiteral("alliance-pact"),
                war ? QStringLiteral("اعلان الحرب") : QStringLiteral("عرض ميثاق عدم الاعتداء"),
                QStringLiteral("war-tab"));
            pressed(
                b,
                [api, ct, scope, war] {
                    const QString tag = Value(scope, QStringLiteral("alliance-diplomacy-tag"));
                    return IWorkSheet::Order(
                        [api, ct, tag, war] { return Untyped(api->DiplomacyAsync(tag, war, ct)); });
                },
                [war] { return war ? QStringLiteral("أُعلنت الحرب.") : QStringLiteral("قُدّم العرض."); });
            Element::Add(row, b);
        }
        Element::Add(card, row);
        // Unlike the overview, this lists pacts in every state, so offers can be withdrawn or
        // answered here.
        for (const AllianceTieState &t : alliance.Pacts) {
            // 0 is a pact in force and 1 our own offer; any other value is captioned as an offer
            // made to us.
            const QString state = t.Status == 0 ? QStringLiteral("ميثاق قائم")
                : t.Status == 1                 ? QStringLiteral("عرضٌ منّا")
                                                : QStringLiteral("عرضٌ إلينا");
            QWidget *line = UiKit::Line(t.Name, state);
            const qint64 id = t.AllianceId;
            Button *drop
                = ActionButton(QStringLiteral("alliance-pact-drop-") + Id(id), QStringLiteral("حذف"));
            pressed(
                drop,
                [api, ct, id] {
                    return IWorkSheet::Order([api, ct, id] { return Untyped(api->DropPactAsync(id, ct)); });
                },
                [] { return QStringLiteral("حُذف الميثاق."); });
            Element::Insert(line, 0, drop);
            // An offer made to us is the one state with something to accept. Inserting at 0 after
            // the delete button puts accept first and delete second.
            if (t.Status == 2) {
                Button *accept
                    = ActionButton(QStringLiteral("alliance-pact-accept-") + Id(id), QStringLiteral("قبول"));
                pressed(
                    accept,
                    [api, ct, id] {
                        return IWorkSheet::Order(
                            [api, ct, id] { return Untyped(api->AcceptPactAsync(id, ct)); });
                    },
                    [] { return QStringLiteral("قُبل الميثاق."); });
                Element::Insert(line, 0, accept);
            }
            Element::Add(card, line);
        }
        // Wars have their own list and their own call to end them, separate from dropping a pact.
        for (const AllianceTieState &t : alliance.Wars) {
            QWidget *line = UiKit::Line(t.Name, QStringLiteral("في حرب"), QStringLiteral("danger"));
            const qint64 id = t.AllianceId;
            Button *end = ActionButton(QStringLiteral("alliance-war-end-") + Id(id), QStringLiteral("إنهاء"));
            pressed(
                end,
                [api, ct, id] {
                    return IWorkSheet::Order([api, ct, id] { return Untyped(api->EndWarAsync(id, ct)); });
                },
                [] { return QStringLiteral("انتهت الحرب من جهتنا."); });
            Element::Insert(line, 0, end);
            Element::Add(card, line);
        }
        Element::Add(list, card);
    }

    // Outside the rights checks, so each member gets this card whatever the role.
    QWidget *card = UiKit::Card(QStringLiteral("alliance-leave"), QStringLiteral("ترك التحالف"));
    Element::Add(
        card, UiKit::Note(QStringLiteral("لأسباب أمنية، يرجى إدخال كلمة السر مرة اخرى لترك التحالف")));
    // The masked 64-character field: a shorter limit would shut out a longer password.
    TextField *password
        = UiKit::Secret(QStringLiteral("alliance-leave-password"), QStringLiteral("كلمة السر"));
    Element::Add(card, password);
    SocialSignIn::ConfirmBeside(card, password);
    Button *leave = ActionButton(QStringLiteral("alliance-leave-go"), QStringLiteral("ترك التحالف"));
    QPointer<QAbstractButton> guard = leave;
    QPointer<TextField> field = password;
    // Not connected through the shared helper, because leaving has work to do after the reply:
    // closing the sheet and reading the village again. The password is read at the click and
    // passed on as a copy.
    QObject::connect(leave, &QPushButton::clicked, leave, [this, alive = Guard { &_life }, guard, field] {
        if (!alive || !guard || !field)
            return;
        const QString typed = field->Value();
        _host->Run([this, guard, typed] { return LeaveAsync(guard, typed); });
    });
    Element::Add(card, leave);
    Element::Add(list, card);
}

// Sends the request to leave and follows up on the answer. The parameters are taken by value,
// since the coroutine goes on after its caller's lambda has returned and references could dangle.
QCoro::Task<void> AllianceScreen::LeaveAsync(QPointer<QAbstractButton> button, QString password)
{
    if (HostGone(_host))
        co_return;
    // Disabled for the length of the request, so a second tap does not send it twice.
    if (button)
        button->setEnabled(false);
    // The guard is made ahead of the wait and tested right after it, before the host is used
    // again.
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->LeaveAllianceAsync(std::move(password), _host->Ct());
    if (!alive)
        co_return;
    // Shown wherever the player is now.
    _host->Toast(result.Ok() ? QStringLiteral("تركت التحالف.") : FailureText::WarReason(result));
    // After a refusal, such as for a wrong password, the sheet stays open and the button works
    // again for another try. The button is tested anew, as it may have been deleted during the
    // wait.
    if (!result.Ok()) {
        if (button)
            button->setEnabled(true);
        co_return;
    }
    // The sheet showed an alliance the player has now left, so it is closed before the village is
    // read again.
    _work->CloseWork();
    co_await _village->ReadVillageAsync();
}

// ---- the role editor ----

void AllianceScreen::DrawRole()
{
    // LoadAsync calls this directly and not through the sheet's Draw, so the usual preparation
    // happens here: checking that the panel is still open, hiding the loading element and emptying
    // the list. Without a stored member nothing is drawn.
    if (!_work->StillOpen(RolePanel, 0) || !_member)
        return;
    // Works on a copy, so the form does not depend on the stored member staying unchanged.
    const AllianceMemberState m = *_member;
    if (QWidget *loading = Find(QStringLiteral("work-loading")))
        Element::SetDisplayed(loading, false);
    if (auto *subtitle = qobject_cast<QLabel *>(Find(QStringLiteral("work-subtitle"))))
        subtitle->setText(m.Name);
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    // Emptied first, as a second draw would otherwise put another form below the old one with the
    // same names.
    Element::Clear(list);
    QWidget *card = UiKit::Card(QStringLiteral("role-form"), QStringLiteral("توزيع المناصب"));
    Element::Add(card, UiKit::Input(QStringLiteral("role-title"), QStringLiteral("المنصب"), m.Title));
    QList<QPointer<Toggle>> toggles;
    for (const Right &r : RightNames) {
        auto *t = new Toggle(r.Caption);
        t->setObjectName(QStringLiteral("role-right-") + QString::number(r.Bit));
        Classes::Set(t, QStringLiteral("war-toggle"));
        // The bit test gives a nonzero number when the right is held, which turns the toggle on.
        t->SetOn(m.Rights & r.Bit);
        // The toggle carries its own bit, so saving does not rely on its position in the list.
        t->setProperty("bit", r.Bit);
        toggles.append(t);
        Element::Add(card, t);
    }
    Button *save
        = ActionButton(QStringLiteral("role-save"), QStringLiteral("حفظ"), QStringLiteral("primary"));
    QPointer<QAbstractButton> guard = save;
    QPointer<QWidget> scope = card;
    // The member's id is copied at drawing time, so the save goes to the player this form was made
    // for, even if another has been stored since.
    QObject::connect(save, &QPushButton::clicked, save,
        [this, alive = Guard { &_life }, guard, scope, toggles, id = m.Id] {
            if (!alive || !guard)
                return;
            // The mask is gathered from the toggles that are on and not from the member's former
            // rights: toggles with bits 2 and 16 would add up to 18, and one switched off drops
            // out.
            AllianceRoleRequest request;
            request.Title = Value(scope, QStringLiteral("role-title"));
            for (const QPointer<Toggle> &t : toggles)
                if (t && t->On())
                    request.Rights |= t->property("bit").toLongLong();
            _host->Run([this, guard, id, request] { return SaveRoleAsync(guard, id, request); });
        });
    Element::Add(card, save);
    Element::Add(list, card);
}

// Sends title and rights in one request. As in LeaveAsync, the parameters are values because the
// coroutine outlives the call that started it.
QCoro::Task<void> AllianceScreen::SaveRoleAsync(
    QPointer<QAbstractButton> button, qint64 memberId, AllianceRoleRequest request)
{
    if (HostGone(_host))
        co_return;
    // Blocks a second save while the first is under way; the form is not used again afterwards, as
    // the overview replaces it when the village is shown.
    if (button)
        button->setEnabled(false);
    // Taken before the wait, so a screen destroyed meanwhile is noticed before the message and the
    // change of panel.
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->SetRoleAsync(memberId, std::move(request), _host->Ct());
    if (!alive)
        co_return;
    _host->Toast(result.Ok() ? QStringLiteral("حُفظ المنصب.") : FailureText::WarReason(result));
    // The overview opens whatever is open now, on success and failure alike.
    if (_village->Shown())
        Go(Overview);
}

// Ties the alliance keys to this screen's load and back methods. It must run before a panel is
// opened, since the registry is what connects a key to LoadAsync.
void AllianceScreen::Register(PanelRegistry &panels)
{
    panels.Add(
        AllianceKeys(), PanelRegistry::LoadOf<AllianceScreen>(), PanelRegistry::BackOf<AllianceScreen>());
}
