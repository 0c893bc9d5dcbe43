// The editor of the own card: personal data, the two descriptions and the medal tokens.
#include "kit/FailureText.h"
#include "player/ProfileScreen.h"

#include "ApiClient.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <QEvent>

#include <algorithm>
#include <limits>

namespace {

// This key must match the one DrawProfile opens the editor with, because SaveProfileAsync compares
// it with the open panel once the server has answered.
const QString EditPanel = QStringLiteral("profile-edit");

// Zero or a negative number means no date part was given and shows as an empty field. Number32
// turns an empty field back into 0, so an unset part survives a save unchanged.
QString Birth(qint32 n)
{
    return n > 0 ? QString::number(n) : QString();
}

TextField *Field(const QString &name, const QString &label, const QString &value, int limit)
{
    TextField *field = UiKit::Input(name, label, value);
    field->SetMaxLength(limit);
    return field;
}

// A typed number in 32 bits: anything else is 0, anything larger stops at the limits.
qint32 Number32(const TextField *field)
{
    // Narrowing happens after the clamp, so 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number. A field that was not found counts as 0.
    const qint64 n = field ? UiKit::Number(field->Value()).value_or(0) : 0;
    return qint32(
        std::clamp<qint64>(n, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Looks the field up by object name at the moment of the call, so it reads what is typed now. A
// missing field gives an empty string.
QString FieldText(QWidget *root, const QString &name)
{
    const auto *field = Element::Q<TextField>(root, name);
    return field ? field->Value() : QString();
}

} // namespace

// Builds the form from the loaded card. Date, house and village name are read back later by object
// name, while gender and the two descriptions are kept in members that the event filter,
// InsertToken and SaveProfileAsync share. The response is only borrowed, so no click handler may
// hold a reference to it.
void ProfileScreen::DrawProfileEdit(const ProfileResponse &p)
{
    QWidget *list = List();
    if (!list)
        return;
    // Gender has no text field, so this member is what the save sends. Buttons of an earlier
    // drawing are dropped here, which keeps the position in _genderButtons equal to the gender
    // number.
    _gender = p.Gender;
    _genderButtons.clear();
    Element::Add(list, ProfileBanner(p, QStringLiteral("edit-preview")));

    QWidget *form = ProfileSection(QStringLiteral("edit-form"), QStringLiteral("البيانات الشخصيّة"));
    auto *birth = Box::Row();
    birth->setObjectName(QStringLiteral("edit-birth"));
    Classes::Set(birth, QStringLiteral("profile-birth"));
    // Each entry holds the object name, the label, the current value and the longest input in
    // characters. SaveProfileAsync looks up these same names.
    const std::tuple<QString, QString, qint32, int> births[] = {
        { QStringLiteral("edit-year"), QStringLiteral("سنة الميلاد"), p.BirthYear, 4 },
        { QStringLiteral("edit-month"), QStringLiteral("الشهر"), p.BirthMonth, 2 },
        { QStringLiteral("edit-day"), QStringLiteral("اليوم"), p.BirthDay, 2 },
    };
    for (const auto &[name, label, value, limit] : births) {
        TextField *field = Field(name, label, Birth(value), limit);
        Grow::Set(field, 1);
        Element::Add(birth, field);
    }
    Element::Add(form, birth);

    auto *genderLabel = new Label(QStringLiteral("الجنس"));
    Classes::Set(genderLabel, QStringLiteral("profile-field-name"));
    Element::Add(form, genderLabel);
    auto *genders = Box::Row();
    Classes::Set(genders, QStringLiteral("war-tabs"));
    for (int i = 0; i < Genders.size(); ++i) {
        auto *button = new Button(Genders[i]);
        button->setObjectName(QStringLiteral("edit-gender-") + QString::number(i));
        Classes::Set(button, i == p.Gender ? QStringLiteral("war-tab selected") : QStringLiteral("war-tab"));
        _genderButtons.append(button);
        // Only the member and the highlight change here; nothing is sent before the save button is
        // pressed. Pressing button 2 stores 2 and takes the highlight from buttons 0 and 1.
        QObject::connect(button, &QPushButton::clicked, this, [this, i] {
            _gender = i;
            for (int j = 0; j < _genderButtons.size(); ++j)
                if (_genderButtons[j])
                    Classes::Enable(_genderButtons[j], QStringLiteral("selected"), j == i);
        });
        Element::Add(genders, button);
    }
    Element::Add(form, genders);
    Element::Add(form, Field(QStringLiteral("edit-house"), QStringLiteral("الموقع"), p.House, 50));
    Element::Add(form,
        Field(QStringLiteral("edit-village"), QStringLiteral("اسم القرية المختارة"), p.VillageName, 20));
    Element::Add(list, form);

    QWidget *words = ProfileSection(QStringLiteral("edit-words"), QStringLiteral("الوصف"));
    _desc1 = Area(QStringLiteral("edit-desc1"), QStringLiteral("كلمة اللاعب"), p.Description1);
    _desc2 = Area(QStringLiteral("edit-desc2"), QStringLiteral("كلمة أخرى"), p.Description2);
    // Until a description gets the focus, a pressed medal goes into the first one.
    _target = _desc1;
    for (TextField *field : { _desc1.data(), _desc2.data() }) {
        // The focus events arrive at the inner editor and not at the surrounding TextField, so the
        // filter has to sit there.
        field->Editor()->installEventFilter(this);
        Element::Add(words, field);
    }
    Element::Add(words,
        UiKit::Note(QStringLiteral("يظهر الوسام في الوصف بكتابة رمزه مثل [#0]، أو اضغطه من الخزانة أدناه "
                                   "فيُدرج في آخر وصف كتبت فيه.")));
    Element::Add(list, words);

    QWidget *medals = ProfileSection(
        QStringLiteral("edit-medals"), QStringLiteral("خزانة الأوسمة — اضغط الوسام لإدراجه"));
    QWidget *grid = MedalGrid();
    // The protection badge comes first with code 0, so the grid has a tile even for a player
    // without medals.
    QList<MedalState> tiles { ProtectionMedal(p) };
    tiles.append(p.Medals);
    for (const auto &medal : tiles) {
        // The code is copied because the tile list is local and gone by the time a tile is
        // pressed.
        const qint64 code = medal.Code;
        Element::Add(grid,
            MedalTile(medal, QStringLiteral("medal-insert-") + QString::number(code),
                [this, code] { InsertToken(code); }));
    }
    Element::Add(medals, grid);
    Element::Add(list, medals);

    auto *save = new Button(QStringLiteral("حفظ البطاقة"));
    save->setObjectName(QStringLiteral("edit-save"));
    Classes::Set(save, QStringLiteral("primary profile-save"));
    QObject::connect(save, &QPushButton::clicked, this, [this, save] {
        // A weak pointer goes into the task, since the form and its button can be deleted while
        // the request is running.
        QPointer<QAbstractButton> pressed(save);
        _host->Run([this, pressed] { return SaveProfileAsync(pressed); });
    });
    Element::Add(list, save);
}

bool ProfileScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only gaining focus is recorded. The target therefore stays set when focus leaves the text,
    // which lets a medal tile pressed afterwards still find it.
    if (event->type() == QEvent::FocusIn) {
        for (TextField *field : { _desc1.data(), _desc2.data() })
            if (field && watched == field->Editor())
                _target = field;
    }
    // The event is passed on, as swallowing it would keep the editor from reacting to its own
    // focus.
    return QObject::eventFilter(watched, event);
}

QString ProfileScreen::WithToken(const QString &text, qint64 code)
{
    // Trailing spaces and line breaks are cut first, so the token joins the last line after one
    // space. Code 7 turns "Hi  " into "Hi [#7]", and an empty text into "[#7]" because the final
    // trim removes the leading space.
    QString head = text;
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    return (head + QLatin1Char(' ') + QStringLiteral("[#") + QString::number(code) + QLatin1Char(']'))
        .trimmed();
}

void ProfileScreen::InsertToken(qint64 code)
{
    TextField *target = _target ? _target.data() : _desc1.data();
    if (!target)
        return;
    // The token goes to the end of the text, wherever the cursor stands, and reaches the server
    // only with the next save.
    target->SetValue(WithToken(target->Value(), code));
    const QString token = QStringLiteral("[#") + QString::number(code) + QLatin1Char(']');
    _host->Toast(QStringLiteral("أُدرج ") + token + QStringLiteral(" في ")
        + (target == _desc1 ? QStringLiteral("كلمة اللاعب") : QStringLiteral("الكلمة الأخرى"))
        + QStringLiteral("، احفظ البطاقة لتظهر."));
}

QCoro::Task<void> ProfileScreen::SaveProfileAsync(QPointer<QAbstractButton> button)
{
    if (!button)
        co_return;
    // Disabled before the request goes out so that a second press cannot send the form twice.
    button->setEnabled(false);
    QWidget *root = _host->Root();
    // All input is collected before the first suspension, because the fields may no longer exist
    // after it.
    ProfileEditRequest request;
    request.BirthYear = Number32(Element::Q<TextField>(root, QStringLiteral("edit-year")));
    request.BirthMonth = Number32(Element::Q<TextField>(root, QStringLiteral("edit-month")));
    request.BirthDay = Number32(Element::Q<TextField>(root, QStringLiteral("edit-day")));
    request.Gender = _gender;
    request.House = FieldText(root, QStringLiteral("edit-house"));
    request.VillageName = FieldText(root, QStringLiteral("edit-village"));
    request.Description1 = _desc1 ? _desc1->Value() : QString();
    request.Description2 = _desc2 ? _desc2->Value() : QString();

    const Guard alive { this };
    const auto result = co_await _host->Api()->EditProfileAsync(std::move(request), _host->Ct());
    // The guard is tested first, since _work belongs to this screen. If the screen is gone or
    // another panel is open, the result is dropped without a message.
    if (!alive || !_work->StillOpen(EditPanel, 0))
        co_return;
    _host->Toast(result.Ok() ? QStringLiteral("حُفظت البطاقة.") : FailureText::WarReason(result));
    // On failure the form stays as typed and the button works again for another try.
    if (!result.Ok()) {
        if (button && Element::Attached(button))
            button->setEnabled(true);
        co_return;
    }
    Open(0);
    co_await _village->ReadVillageAsync();
}
