// The village view's access keys.
#include "village/VillageNavigation.h"

#include "village/VillageScreen.h"

#include "market/StoreScreen.h"
#include "player/QuestsScreen.h"
#include "player/WorldScreen.h"
#include "social/SocialScreen.h"
#include "ui/Element.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The access keys: seen before the focused widget gets them, while the owning view lives.
class KeyWatch : public QObject {
public:
    // The view is the parent, so the watch is deleted along with it and Qt then drops the filter.
    // The filter sits on the application because a filter on the view alone would not see keys
    // sent to its child widgets.
    KeyWatch(QWidget *view, std::function<bool(const QKeyEvent &)> act)
        : QObject(view)
        , _view(view)
        , _act(std::move(act))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !_view || !Element::Attached(_view))
            return false;
        auto *target = qobject_cast<QWidget *>(watched);
        QWidget *root = Element::RootOf(_view);
        // Qt offers one key press to this filter for each object it is delivered to, window
        // objects included. The cast drops those that are not widgets, and the root test drops
        // widgets in other windows.
        if (!target || !root || (target != root && !root->isAncestorOf(target)))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift is not in the mask, so a shifted key still counts.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // Both the receiver and the focus widget are tested, so that a digit or letter meant for a
        // text field stays text.
        if (Typing(target) || Typing(QApplication::focusWidget()))
            return false;
        if (!_act(*key))
            return false;
        event->accept();
        return true;
    }

private:
    static bool Typing(const QWidget *w)
    {
        // A null widget gives false, so having no focus widget needs no test at the call.
        return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
            || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
    }

    QPointer<QWidget> _view;
    std::function<bool(const QKeyEvent &)> _act;
};

// The letter keys B and N, also under a layout that types other letters on them.
bool IsLetterKey(const QKeyEvent &key, Qt::Key latin, quint32 native, const QString &arabic)
{
    return key.key() == latin || key.nativeVirtualKey() == native
        || key.nativeVirtualKey() == native + ('a' - 'A') || key.text() == arabic;
}

} // namespace

// ---- access keys ----

void VillageNavigation::WireAccessKeys()
{
    if (!_v.View())
        return;
    // The watch belongs to the view, not to this object, and may still be called after this object
    // has gone.
    QPointer<VillageNavigation> self(this);
    new KeyWatch(_v.View(), [self](const QKeyEvent &key) {
        if (!self)
            return false;
        if (IsLetterKey(key, Qt::Key_B, 'B', QStringLiteral("لا")))
            return self->AccessKey(Qt::Key_B);
        if (IsLetterKey(key, Qt::Key_N, 'N', QStringLiteral("ى")))
            return self->AccessKey(Qt::Key_N);
        return self->AccessKey(key.key());
    });
}

// True means the key was used up. B and N pass on the result of StepVillage, so a step it turns
// down leaves the key to the focused widget.
bool VillageNavigation::AccessKey(int key)
{
    if (key == Qt::Key_B)
        return StepVillage(-1);
    if (key == Qt::Key_N)
        return StepVillage(1);
    // Qt's digit keys are consecutive, so one range test covers 1 to 9; 0 and the rest are left
    // alone.
    if (key < Qt::Key_1 || key > Qt::Key_9)
        return false;
    // Comes after the range test, so an unrelated key doesn't touch the drawer.
    _v.ShowDrawer(QString());
    switch (key) {
    case Qt::Key_1:
        _v.Stage().ShowCentre(false);
        break;
    case Qt::Key_2:
        _v.Stage().ShowCentre(true);
        break;
    case Qt::Key_3:
        _v.OpenMap(std::nullopt, std::nullopt, std::nullopt);
        break;
    case Qt::Key_4:
        OpenStatisticsTarget();
        break;
    case Qt::Key_5:
        _v.Screen<SocialScreen>().OpenReports(0);
        break;
    case Qt::Key_6:
        _v.Screen<SocialScreen>().OpenMessages(false);
        break;
    case Qt::Key_7:
        _v.Screen<QuestsScreen>().Open(std::nullopt);
        break;
    case Qt::Key_8:
        _v.Screen<StoreScreen>().Open(QStringLiteral("balance"));
        break;
    // Only 9 gets here, because the range test has turned away the rest.
    default:
        _v.Screen<WorldScreen>().OpenOverview(0);
        break;
    }
    return true;
}
