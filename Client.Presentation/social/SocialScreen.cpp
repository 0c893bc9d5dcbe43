/*
 * Fills the shared work sheet with the message list, an open letter and the composer, and sends
 * what the player does there to the server. An opener stores what to show in the screen's fields
 * and then asks the work sheet for a panel by key. LoadAsync reads those fields, fetches the
 * answer and passes it to the Draw method for that key, which finds the sheet's widgets by name
 * and adds to them. The fields must therefore be set before the panel is opened. Callbacks and
 * coroutines that come back to the screen test a Guard on _life first, because they can run after
 * the screen is gone.
 */
#include "social/SocialScreen.h"
#include "kit/FailureText.h"

#include "host/PanelRegistry.h"

#include "social/PostKit.h"

#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Tap.h"
#include "ui/TextField.h"

#include "ApiClient.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QTextBoundaryFinder>

namespace {

// Panels are opened under these keys, and LoadAsync and Back compare against the same texts. A
// panel opened under a different key would load nothing here, and Back would return false for it.
const QString Messages = QStringLiteral("messages");
const QString Message = QStringLiteral("message");
const QString WritePanel = QStringLiteral("message-write");
const QString Reports = QStringLiteral("reports");
const QString Report = QStringLiteral("report");
const QString MessagesTitle = QStringLiteral("الرسائل");
const QString ReportsTitle = QStringLiteral("التقارير");

// The list and the open letter both take their subject from here, so a message sent without one
// reads the same in either place.
QString Subject(const QString &subject)
{
    return subject.isEmpty() ? QStringLiteral("بلا موضوع") : subject;
}

} // namespace

using namespace postkit;

// _reportTab goes to the server as a position in this list, so moving a caption would put it over
// another category's reports.
const QStringList SocialScreen::ReportTabs {
    QStringLiteral("الجميع"),
    QStringLiteral("التجارة"),
    QStringLiteral("تعزيزات"),
    QStringLiteral("الهجمات"),
    QStringLiteral("آخر"),
};

// One object is kept under four interfaces. None of the pointers is owned, so the host must
// outlive the screen.
SocialScreen::SocialScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
    , _nav(host)
{
}

SocialScreen::~SocialScreen() = default;

// The lookup starts at the host's root on every call and no result is stored, so a rebuilt sheet
// leaves no stale pointer behind. The result can be null, which is why the Draw methods test the
// list before using it.
QWidget *SocialScreen::Find(const QString &name) const
{
    return Element::Q(_host->Root(), name);
}

void SocialScreen::Subtitle(const QString &text)
{
    // The cast gives null both for a missing widget and for one that is not a label; either way
    // the text is dropped.
    if (auto *l = qobject_cast<QLabel *>(Find(QStringLiteral("work-subtitle"))))
        l->setText(text);
}

// ---- openers, back and loader ----

void SocialScreen::OpenMessages(bool outbox)
{
    // The loader reads both fields, so they are set before OpenWork. Without the reset to page 0,
    // switching from page 3 of the inbox would ask for page 3 of the outbox.
    _outbox = outbox;
    _messagePage = 0;
    _work->OpenWork(Messages, 0, MessagesTitle);
    Subtitle(outbox ? QStringLiteral("الصادر") : QStringLiteral("الوارد"));
}

void SocialScreen::Write(const SendMessageRequest &draft)
{
    // The form is built only after the server has answered, so the draft waits here until
    // DrawWrite takes it.
    _draft = draft;
    _work->OpenWork(WritePanel, 0, MessagesTitle);
    Subtitle(QStringLiteral("كتابة رسالة"));
}

bool SocialScreen::Back()
{
    // The step depends on the panel the sheet shows now, not on a history: a letter or the
    // composer leads to a message list, a report to where it was opened from, and a list closes
    // the sheet.
    const QString panel = _work->WorkPanel();
    if (panel == Message || panel == WritePanel) {
        // _outbox still holds the box last opened, so a letter read in the outbox leads back to
        // the outbox. OpenMessages starts that box at its first page.
        OpenMessages(_outbox);
        return true;
    }
    if (panel == Report) {
        // The report screen has two entrances, and this flag remembers which one was used. The tab
        // number is passed along so that the list returns to the same category.
        if (_reportFromChat)
            _nav->OpenChat(0);
        else
            OpenReports(_reportTab);
        return true;
    }
    if (panel == Messages || panel == Reports) {
        _work->CloseWork();
        return true;
    }
    return false;
}

// The panel name is taken by value because the coroutine outlives the call that started it, and
// the name is still needed after the wait. A key that matches no branch ends the coroutine with
// nothing drawn.
QCoro::Task<void> SocialScreen::LoadAsync(QString panel, qint64 slot)
{
    // Taken before the first wait, so that it can tell afterwards whether the screen is still
    // there. The drawing lambdas capture this and must not be handed on without that test.
    const Guard alive { &_life };
    ApiClient *api = _host->Api();
    const std::stop_token ct = _host->Ct();
    if (panel == Messages) {
        // The first argument asks for the inbox, while the field records the outbox, hence the
        // negation.
        const auto result = co_await api->MessagesAsync(!_outbox, _messagePage, ct);
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const MessageBoxResponse &box) { DrawMessages(box); });
    } else if (panel == Message) {
        const auto result = co_await api->MessageAsync(_messageId, ct);
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const MessageReadResponse &m) { DrawMessage(m); });
    } else if (panel == WritePanel) {
        // The composer needs the friends and the right to write to the alliance, and both come
        // with a message box answer. The first inbox page is fetched for them; DrawWrite does not
        // use its letters.
        const auto result = co_await api->MessagesAsync(true, 0, ct);
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const MessageBoxResponse &box) { DrawWrite(box); });
    } else if (panel == Reports) {
        const auto result = co_await api->ReportsAsync(_reportTab, _reportPage, ct);
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const ReportBoxResponse &box) { DrawReports(box); });
    } else if (panel == Report) {
        const auto result = co_await api->ReportAsync(_reportId, ct);
        if (alive)
            co_await _work->Draw(panel, slot, result, [this](const ReportResponse &r) { DrawReport(r); });
    }
}

// ---- message panels ----

QWidget *SocialScreen::MessageTabs(const QString &picked)
{
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("msg-tabs"));
    struct Tab {
        const char *name, *caption, *icon;
        std::function<void()> tap;
    };
    // Each name is both the button's object name and the value compared with picked, so callers
    // must pass one of these three texts for a tab to be marked as selected.
    const Tab tabs[] = {
        { "messages-in", "الوارد", "icon-messages", [this] { OpenMessages(false); } },
        { "messages-out", "الصادر", "icon-up", [this] { OpenMessages(true); } },
        { "messages-write", "رسالة جديدة", "icon-notes", [this] { Write(SendMessageRequest {}); } },
    };
    for (const Tab &t : tabs) {
        auto *b = new Button;
        const QString name = QString::fromLatin1(t.name);
        b->setObjectName(name);
        Classes::Set(b, name == picked ? QStringLiteral("msg-tab selected") : QStringLiteral("msg-tab"));
        auto *inner = new QHBoxLayout(b);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setAlignment(Qt::AlignCenter);
        auto *icon = new Image;
        Classes::Set(icon, QStringLiteral("msg-tab-icon ") + QString::fromLatin1(t.icon));
        Element::Add(b, Passive(icon));
        // The captions are Arabic and must be decoded as UTF-8; the names and icon classes are
        // plain ASCII, for which Latin-1 is enough.
        Element::Add(b, Passive(Classed(QString::fromUtf8(t.caption), QStringLiteral("msg-tab-text"))));
        // The action is copied into the handler because the table ends with this method. Naming
        // the button as context drops the connection when the button is deleted.
        QObject::connect(b, &QPushButton::clicked, b, [alive = Guard { &_life }, tap = t.tap] {
            if (alive)
                tap();
        });
        Element::Add(row, b);
    }
    return row;
}

// Makes a badge with the first letter of a player's name, or a question mark when the name is
// empty. The kind is the style class, which lets the list and the open letter share the method.
QWidget *SocialScreen::Seal(const QString &name, const QString &kind)
{
    auto *seal = new Box;
    Classes::Set(seal, kind);
    Element::IgnorePointer(seal);
    QString letter = QStringLiteral("؟");
    if (!name.isEmpty()) {
        // The first whole character: a surrogate pair (or a mark on its letter) stays together.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
        // For "ali" the boundary is 1 and the letter becomes "A"; for a name that starts with a
        // surrogate pair it is at least 2. The finder returns -1 when it has no boundary, and one
        // code unit is taken then.
        const qsizetype end = finder.toNextBoundary();
        // The C locale keeps the result the same on every system; under Turkish rules "i" would
        // become a dotted capital.
        letter = QLocale::c().toUpper(name.left(end > 0 ? end : 1));
    }
    Element::Add(seal, Passive(Classed(letter, QStringLiteral("msg-seal-letter"))));
    return seal;
}

// Adds the tabs above the list, then an unread note for the inbox, one row for each message, a
// placeholder when there are none, and the page links. Which box is drawn follows the answer's
// Inbox flag, except for the selected tab, which follows _outbox.
void SocialScreen::DrawMessages(const MessageBoxResponse &box)
{
    QWidget *running = Find(QStringLiteral("work-running"));
    QWidget *list = Find(QStringLiteral("work-list"));
    // The answer arrives after a wait, and with no list on the sheet there is nothing to fill.
    if (!list)
        return;
    Element::Add(
        running, MessageTabs(_outbox ? QStringLiteral("messages-out") : QStringLiteral("messages-in")));
    if (box.Inbox) {
        // Only the lines of this page are counted: 20 lines of which 17 are read give a note for
        // 3, whatever other pages hold.
        qint64 unread = 0;
        for (const MessageLineState &m : box.Messages)
            unread += m.Read ? 0 : 1;
        // Arabic words a single message differently from several, so 1 has a phrase without a
        // digit and larger counts put the number in front.
        if (unread > 0)
            Element::Add(list,
                Classed(unread == 1 ? QStringLiteral("رسالة واحدة لم تُقرأ")
                                    : UiKit::N(unread) + QStringLiteral(" رسائل لم تُقرأ"),
                    QStringLiteral("msg-unread-note")));
    }
    for (const MessageLineState &m : box.Messages) {
        // The read flag is ignored in the outbox, so a sent message gets neither the unread style
        // nor the dot.
        const bool unread = box.Inbox && !m.Read;
        auto *row = Box::Row();
        row->setObjectName(QStringLiteral("message-") + Id(m.Id));
        Classes::Set(row, unread ? QStringLiteral("msg-row unread") : QStringLiteral("msg-row"));
        Element::Add(row, Seal(m.PlayerName, QStringLiteral("msg-seal")));
        auto *words = Box::Column();
        Classes::Set(words, QStringLiteral("msg-words"));
        Element::Add(words, Passive(Classed(Subject(m.Subject), QStringLiteral("msg-subject"))));
        Element::Add(words,
            Passive(Classed((box.Inbox ? QStringLiteral("من ") : QStringLiteral("إلى ")) + m.PlayerName
                    + QStringLiteral("  ·  ") + m.Date,
                QStringLiteral("msg-meta"))));
        Grow::Set(words, 1);
        Element::Add(row, Passive(words));
        if (unread) {
            auto *dot = new Box;
            Classes::Set(dot, QStringLiteral("msg-dot"));
            Element::Add(row, Passive(dot));
        }
        auto *del = new Button(QStringLiteral("×"));
        del->setObjectName(QStringLiteral("message-delete-") + Id(m.Id));
        del->setToolTip(QStringLiteral("حذف"));
        Classes::Set(del, QStringLiteral("msg-delete"));
        // The handlers run long after the answer that holds m is gone, so they keep a copy of the
        // number.
        const qint64 id = m.Id;
        // The row can be deleted while the order is on its way; a QPointer turns null then, where
        // a plain pointer would dangle.
        QPointer<QAbstractButton> pressed = del;
        QObject::connect(del, &QPushButton::clicked, del, [this, alive = Guard { &_life }, pressed, id] {
            if (!alive || !pressed)
                return;
            ApiClient *api = _host->Api();
            const std::stop_token ct = _host->Ct();
            // The request is wrapped in a function, so the order routine decides when it is sent.
            // It captures values and not the screen.
            IWorkSheet::Order send = [api, id, ct] { return Untyped(api->DeleteMessagesAsync({ id }, ct)); };
            // Only the work sheet, the button and the request are captured, so a running order
            // does not depend on this screen still existing.
            _host->Run([work = _work, pressed, send] {
                return work->WarOrderAsync(pressed, send, QStringLiteral("حُذفت الرسالة."), std::nullopt);
            });
        });
        Element::Add(row, del);
        // The delete button takes its own press; the rest of the row opens the message.
        Tap::On(row, [this, alive = Guard { &_life }, id] {
            if (!alive)
                return;
            // LoadAsync reads _messageId for the letter, so it is set before the panel is opened.
            _messageId = id;
            _work->OpenWork(Message, 0, MessagesTitle);
        });
        Element::Add(list, row);
    }
    if (box.Messages.isEmpty()) {
        auto *empty = Box::Column();
        empty->setObjectName(QStringLiteral("messages-empty"));
        Classes::Set(empty, QStringLiteral("msg-empty"));
        auto *icon = new Image;
        Classes::Set(icon, QStringLiteral("msg-empty-icon icon-messages"));
        Element::Add(empty, icon);
        Element::Add(empty,
            Classed(box.Inbox ? QStringLiteral("صندوق الوارد فارغ") : QStringLiteral("لم ترسل رسائل بعد"),
                QStringLiteral("msg-empty-words")));
        auto *write = new Button(QStringLiteral("اكتب رسالة"));
        write->setObjectName(QStringLiteral("messages-empty-write"));
        Classes::Set(write, QStringLiteral("primary msg-empty-write"));
        QObject::connect(write, &QPushButton::clicked, write, [this, alive = Guard { &_life }] {
            if (alive)
                Write(SendMessageRequest {});
        });
        Element::Add(empty, write);
        Element::Add(list, empty);
    }
    UiKit::Pages(list, box.Page, box.Pages, [this, alive = Guard { &_life }](int page) {
        if (!alive)
            return;
        // The panel is opened directly here, since OpenMessages would set the page back to 0 and
        // the page links would lead nowhere.
        _messagePage = page;
        _work->OpenWork(Messages, 0, MessagesTitle);
    });
}

// Builds the letter from a head with seal, subject and sender, a body that can be selected, and a
// row of actions. A reply goes through Write with a prepared draft; a delete goes through
// DeleteMessageAsync.
void SocialScreen::DrawMessage(const MessageReadResponse &message)
{
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    // Whether the letter came in or went out is known only from the answer, so the subtitle is set
    // here and not when the panel is opened.
    Subtitle(message.Inbox ? QStringLiteral("رسالة واردة") : QStringLiteral("رسالة صادرة"));
    auto *letter = Box::Column();
    letter->setObjectName(QStringLiteral("message-read"));
    Classes::Set(letter, QStringLiteral("msg-letter"));
    auto *head = Box::Row();
    Classes::Set(head, QStringLiteral("msg-letter-head"));
    Element::Add(head, Seal(message.PlayerName, QStringLiteral("msg-letter-seal")));
    auto *words = Box::Column();
    Classes::Set(words, QStringLiteral("msg-words"));
    Grow::Set(words, 1);
    Element::Add(words, Named(QStringLiteral("msg-letter-subject"), Subject(message.Subject)));
    Element::Add(words,
        Named(QStringLiteral("msg-letter-meta"),
            (message.Inbox ? QStringLiteral("من ") : QStringLiteral("إلى ")) + message.PlayerName
                + QStringLiteral("  ·  ") + message.Date + QStringLiteral("  ") + message.Time));
    Element::Add(head, words);
    Element::Add(letter, head);
    auto *body
        = Named(QStringLiteral("message-body"), message.Body, QStringLiteral("message-body msg-letter-body"));
    body->Wrap();
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Element::Add(letter, body);
    Element::Add(list, letter);

    auto *actions = Box::Row();
    Classes::Set(actions, QStringLiteral("msg-actions"));
    if (message.Inbox) {
        auto *reply = new Button(QStringLiteral("ردّ"));
        reply->setObjectName(QStringLiteral("message-reply"));
        Classes::Set(reply, QStringLiteral("primary msg-action"));
        // The answer already carries the subject and body for a reply, so the draft only copies
        // them and turns the sender into the recipient. It is held by value in the handler, as the
        // message is gone by the time of the press.
        SendMessageRequest answer;
        answer.To = message.PlayerName;
        answer.Subject = message.ReplySubject;
        answer.Body = message.ReplyBody;
        QObject::connect(reply, &QPushButton::clicked, reply, [this, alive = Guard { &_life }, answer] {
            if (alive)
                Write(answer);
        });
        Element::Add(actions, reply);
    }
    auto *del = new Button(QStringLiteral("حذف"));
    del->setObjectName(QStringLiteral("message-delete"));
    Classes::Set(del, QStringLiteral("msg-action msg-action-delete"));
    // Taken from the drawn letter and not from _messageId, which changes when another message is
    // opened.
    const qint64 id = message.Id;
    QObject::connect(del, &QPushButton::clicked, del, [this, alive = Guard { &_life }, del, id] {
        if (alive)
            _host->Run([this, del, id] { return DeleteMessageAsync(del, id); });
    });
    Element::Add(actions, del);
    Element::Add(list, actions);
    // The village is read again each time a letter is drawn. The lambda holds only the village
    // pointer, so the read can outlast this screen.
    _host->Run([village = _village] { return village->ReadVillageAsync(); });
}

// Deletes one message, reports the outcome and returns to the message list. Success and failure
// take the same path and differ only in the toast.
QCoro::Task<void> SocialScreen::DeleteMessageAsync(QWidget *button, qint64 id)
{
    QPointer<QWidget> pressed = button;
    // Disabled for the length of the request, so that a second press cannot send the delete twice.
    // It is not enabled again because the list is opened afterwards in either case.
    if (pressed)
        pressed->setEnabled(false);
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->DeleteMessagesAsync({ id }, _host->Ct());
    if (!alive)
        co_return;
    // The open letter's delete acts on its outcome whatever is open by now.
    _host->Toast(result.Ok() ? QStringLiteral("حُذفت الرسالة.") : FailureText::WarReason(result));
    OpenMessages(_outbox);
}

// Draws two cards: the form for a new message, filled from the waiting draft, and the address book
// with its remove and add buttons. Quick buttons between the fields write a friend's name or the
// alliance mark into the recipient field.
void SocialScreen::DrawWrite(const MessageBoxResponse &box)
{
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    // The draft is used once: it is copied out and cleared, so a later redraw starts with empty
    // fields. This comes after the test for the list, so a draw that finds no sheet leaves the
    // draft waiting.
    const SendMessageRequest draft = _draft.value_or(SendMessageRequest {});
    _draft.reset();
    Element::Add(Find(QStringLiteral("work-running")), MessageTabs(QStringLiteral("messages-write")));

    QWidget *form = UiKit::Card(QStringLiteral("write-form"), QStringLiteral("رسالة جديدة"));
    Classes::Add(form, QStringLiteral("msg-form"));
    TextField *to = UiKit::Input(QStringLiteral("write-to"), QStringLiteral("إلى"), QString());
    to->SetMaxLength(40);
    to->SetValue(draft.To.value_or(QString()));
    Element::Add(form, to);
    QPointer<TextField> toField = to;
    // Without friends and without the alliance right the row would hold no buttons, so it is left
    // out.
    if (!box.Friends.isEmpty() || box.CanWriteAlliance) {
        auto *quick = Box::Row();
        Classes::Set(quick, QStringLiteral("war-tabs"));
        // Returns a click handler for one name. The name is copied into it because the answer is
        // gone by then, and the field is held weakly in case the form has been torn down.
        auto pick = [toField](const QString &name) {
            return [toField, name] {
                if (toField)
                    toField->SetValue(name);
            };
        };
        if (box.CanWriteAlliance) {
            auto *ally = new Button(QStringLiteral("التحالف كلّه"));
            ally->setObjectName(QStringLiteral("write-ally"));
            Classes::Set(ally, QStringLiteral("war-tab"));
            // This text goes into the recipient field like a player's name, and SendAsync passes
            // it on unchanged as the way to address the whole alliance. It must not be translated.
            QObject::connect(ally, &QPushButton::clicked, ally, pick(QStringLiteral("[ally]")));
            Element::Add(quick, ally);
        }
        for (const FriendState &f : box.Friends) {
            auto *b = new Button(f.Name);
            b->setObjectName(QStringLiteral("write-friend-") + Id(f.PlayerId));
            Classes::Set(b, QStringLiteral("war-tab"));
            QObject::connect(b, &QPushButton::clicked, b, pick(f.Name));
            Element::Add(quick, b);
        }
        Element::Add(form, quick);
    }
    TextField *subject = UiKit::Input(QStringLiteral("write-subject"), QStringLiteral("الموضوع"), QString());
    subject->SetMaxLength(120);
    subject->SetValue(draft.Subject.value_or(QString()));
    Element::Add(form, subject);
    auto *body = new TextField(QStringLiteral("write-body"), QStringLiteral("الرسالة"), QString());
    body->SetMultiline(true);
    body->SetMaxLength(20000);
    body->SetValue(draft.Body.value_or(QString()));
    Classes::Set(body, QStringLiteral("field war-field message-input"));
    Element::Add(form, body);
    auto *send = new Button(QStringLiteral("إرسال الرسالة"));
    send->setObjectName(QStringLiteral("write-send"));
    Classes::Set(send, QStringLiteral("primary msg-send"));
    QObject::connect(send, &QPushButton::clicked, send, [this, alive = Guard { &_life }, send] {
        if (alive)
            _host->Run([this, send] { return SendAsync(send); });
    });
    Element::Add(form, send);
    Element::Add(list, form);

    QWidget *book = UiKit::Card(QStringLiteral("friends"), QStringLiteral("دفتر العناوين"));
    ApiClient *api = _host->Api();
    const std::stop_token ct = _host->Ct();
    // Shared by the add and remove buttons. Each handler holds its own copy, with the guard
    // inside, so the handlers themselves need no test of the screen.
    auto order = [this, alive = Guard { &_life }](
                     QAbstractButton *button, IWorkSheet::Order send, const QString &done) {
        if (!alive)
            return;
        QPointer<QAbstractButton> pressed = button;
        _host->Run([work = _work, pressed, send, done] {
            return work->WarOrderAsync(pressed, send, done, std::nullopt);
        });
    };
    for (const FriendState &f : box.Friends) {
        QWidget *line = UiKit::Line(f.Name, QString());
        auto *remove = new Button(QStringLiteral("حذف"));
        remove->setObjectName(QStringLiteral("friend-remove-") + Id(f.PlayerId));
        Classes::Set(remove, QStringLiteral("line-action"));
        const qint64 id = f.PlayerId;
        QObject::connect(remove, &QPushButton::clicked, remove, [order, remove, api, ct, id] {
            // The same request type serves both directions: here only Remove is filled, in the add
            // handler below only Add.
            FriendsRequest request;
            request.Remove = id;
            order(
                remove, [api, ct, request] { return Untyped(api->FriendsAsync(request, ct)); },
                QStringLiteral("حُذف من الدفتر."));
        });
        Element::Insert(line, 0, remove);
        Element::Add(book, line);
    }
    TextField *add = UiKit::Input(QStringLiteral("friend-add"), QStringLiteral("اسم لاعب"), QString());
    Element::Add(book, add);
    auto *go = new Button(QStringLiteral("إضافة"));
    go->setObjectName(QStringLiteral("friend-add-go"));
    Classes::Set(go, QStringLiteral("line-action"));
    QPointer<TextField> addField = add;
    QObject::connect(go, &QPushButton::clicked, go, [order, go, api, ct, addField] {
        FriendsRequest request;
        // The field is read when the button is pressed, so the name is what the player has typed
        // by then. Add takes a list, here with a single entry.
        request.Add = { addField ? addField->Value() : QString() };
        order(
            go, [api, ct, request] { return Untyped(api->FriendsAsync(request, ct)); },
            QStringLiteral("أُضيف إلى الدفتر."));
    });
    Element::Add(book, go);
    Element::Add(list, book);
}

// Collects the form's fields by object name, sends them and moves to the outbox on success. The
// names must match those given in DrawWrite.
QCoro::Task<void> SocialScreen::SendAsync(QWidget *button)
{
    QPointer<QWidget> send = button;
    auto value = [this](const char *name) -> std::optional<QString> {
        auto *field = Element::Q<TextField>(_host->Root(), QString::fromLatin1(name));
        // A missing field counts as empty text, so the request carries all three values and leaves
        // none unset.
        return field ? std::optional<QString>(field->Value()) : std::optional<QString>(QString());
    };
    // The fields are read before the wait, so typing during the request does not change what is
    // sent.
    SendMessageRequest request;
    request.To = value("write-to");
    request.Subject = value("write-subject");
    request.Body = value("write-body");
    if (send)
        send->setEnabled(false);
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->SendMessageAsync(request, _host->Ct());
    // Sending checks only that the village view is still there.
    if (!alive || !_village->Shown())
        co_return;
    // After a failure the form stays open with its text, and the button must work again for
    // another try. It may have been deleted during the wait, hence the test.
    if (send)
        send->setEnabled(true);
    _host->Toast(result.Ok() ? QStringLiteral("أُرسلت الرسالة.") : FailureText::WarReason(result));
    // The outbox is where the new message shows up. On failure nothing is opened, which would
    // throw away the typed text.
    if (result.Ok())
        OpenMessages(true);
}

// Five panels share one loader and one back step; LoadAsync and Back tell them apart by the key. A
// new panel needs an entry here and a branch in both.
void SocialScreen::Register(PanelRegistry &panels)
{
    panels.Add({ VillageTables::MessagesPanel, VillageTables::MessagePanel, VillageTables::WritePanel,
                   VillageTables::ReportsPanel, VillageTables::ReportPanel },
        PanelRegistry::LoadOf<SocialScreen>(), PanelRegistry::BackOf<SocialScreen>());
}
