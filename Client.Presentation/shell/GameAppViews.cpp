// Entry views, splash, entry backdrop and screen fitting of the application object.
#include "shell/GameApp.h"

#include "kit/Picture.h"
#include "platform/Platform.h"
#include "scene/StageCanvas.h"
#include "shell/EntryBackdrop.h"
#include "shell/EntryStage.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/HeapTrim.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/Placement.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "ui/TextField.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>
#include <vector>

// Defined beside the login view's own keys.
void OnEnter(TextField *field, std::function<void()> action);

namespace {

// Registration views match by prefix, so a further name starting with "Register" counts as an
// entry view with no change here. The other two must match exactly, and case matters throughout.
bool IsEntryView(const QString &view)
{
    return view == QLatin1String("LoginView") || view == QLatin1String("SocialLinkView")
        || view.startsWith(QLatin1String("Register"));
}

// Takes channels from 0 to 1 and writes the colour channels as 0 to 255, while alpha stays a
// fraction: 0.98, 0.82, 0.45, 0.6 gives "rgba(250, 209, 115, 0.6)". Nothing is clamped, so callers
// must stay in range.
QString Rgba(double r, double g, double b, double a)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(int(std::lround(r * 255)))
        .arg(int(std::lround(g * 255)))
        .arg(int(std::lround(b * 255)))
        .arg(a);
}

// The splash's cover: its colour painted at the fade's level, and each part drawn at that
// level through an effect of its own size, so no copy of the whole window is made.
class SplashCover final : public Box {
public:
    explicit SplashCover(QColor colour)
        : Box(Box::Kind::Column)
        , _colour(colour)
    {
    }
    // The widget owns its effect, so the list holds guarded pointers that turn null when a part is
    // destroyed or given another effect. Starting at the current level keeps a part added mid-fade
    // in step with the rest.
    void Fade(QWidget *part)
    {
        auto *effect = new QGraphicsOpacityEffect(part);
        effect->setOpacity(_level);
        part->setGraphicsEffect(effect);
        _parts.push_back(effect);
    }
    void SetLevel(double level)
    {
        _level = qBound(0.0, level, 1.0);
        for (const QPointer<QGraphicsOpacityEffect> &effect : _parts)
            if (effect)
                effect->setOpacity(_level);
        // The background has no effect of its own; it follows the level only by being painted
        // again.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor c = _colour;
        c.setAlphaF(c.alphaF() * _level);
        QPainter(this).fillRect(rect(), c);
    }

private:
    QColor _colour;
    double _level = 1.0;
    std::vector<QPointer<QGraphicsOpacityEffect>> _parts;
};

// Sets only the named sides of the element's margins.
void SetMargins(QWidget *w, const QMarginsF &insets, bool left, bool top, bool right, bool bottom)
{
    // An inset replaces the margin rather than adding to it, so running this again with the same
    // insets changes nothing. Fractions are rounded: 31.5 becomes 32.
    QMargins m = w->contentsMargins();
    if (left)
        m.setLeft(int(std::lround(insets.left())));
    if (top)
        m.setTop(int(std::lround(insets.top())));
    if (right)
        m.setRight(int(std::lround(insets.right())));
    if (bottom)
        m.setBottom(int(std::lround(insets.bottom())));
    if (m != w->contentsMargins())
        w->setContentsMargins(m);
}

// The fields of an entry view: the first takes the focus, Enter moves to the next and submits
// from the last; the main button comes before "back" in the Tab order.
void EntryKeys(QWidget *tree)
{
    // The order in which the fields are found in the tree is the order Enter follows.
    const QList<TextField *> fields = tree->findChildren<TextField *>();
    QPointer<QAbstractButton> submit = Element::Q<QAbstractButton>(tree, QStringLiteral("submit"));
    if (!submit)
        submit = Element::Q<QAbstractButton>(tree, QStringLiteral("next"));
    if (auto *back = Element::Q<QAbstractButton>(tree, QStringLiteral("back")); back && submit)
        QWidget::setTabOrder(submit, back);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The handlers keep guarded pointers because a field or button may be gone when Enter is
        // pressed. With three fields, the first two lead to the second and third, and the third
        // has no follower and submits.
        QPointer<TextField> following = i + 1 < fields.size() ? fields[i + 1] : nullptr;
        const bool last = i + 1 == fields.size();
        OnEnter(fields[i], [following, submit, last] {
            if (!last) {
                // A disabled or hidden button must not be triggered from the keyboard, so Enter
                // does nothing then.
                if (following && following->Editor())
                    following->Editor()->setFocus(Qt::TabFocusReason);
            } else if (submit && submit->isEnabled() && submit->isVisible()) {
                submit->click();
            }
        });
    }
    if (fields.isEmpty())
        return;
    QPointer<TextField> first(fields.first());
    ElementTimer::After(first, 0, [first] {
        if (first && first->Editor())
            first->Editor()->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

void GameApp::Show(const QString &view)
{
    if (!_root)
        return;
    // The stage canvas stays beneath whatever view comes.
    QPointer<StageCanvas> canvas = Canvas();
    // Taken out of the root before the clear, so that it is not cleared along with the old view.
    if (canvas)
        canvas->setParent(nullptr);
    Element::Clear(_root);
    HeapTrim::Soon();
    // Put back before the new view is added, which keeps it lowest in the stacking order. Changing
    // a widget's parent hides it, hence the explicit show.
    if (canvas) {
        canvas->setParent(_root);
        canvas->Cover();
        canvas->show();
    }
    if (!IsEntryView(view))
        if (auto *root = qobject_cast<RootWindow *>(_root.data()))
            root->AddGameAreas();
    QWidget *tree = Loader::Load(QStringLiteral("Kavrolin/") + view);
    Grow::Set(tree, 1);
    Element::Add(_root, tree);
    if (IsEntryView(view))
        EntryBackdrop(tree);
    // The class comes 16 ms later instead of at once, so the view exists first without "entered"
    // and then changes to it.
    if (QWidget *enter = Element::QClass(_root, QStringLiteral("enter"))) {
        QPointer<QWidget> el(enter);
        ElementTimer::After(enter, 16, [el] {
            if (el)
                Classes::Add(el, QStringLiteral("entered"));
        });
    }
    Shine(tree);
    if (IsEntryView(view))
        EntryKeys(tree);
    // The timer is tied to the view, not to this object, so the object needs its own guard. The
    // pass is needed because the new view's elements have not had their notch margins set yet.
    QPointer<GameApp> self(this);
    ElementTimer::After(tree, 0, [self] {
        if (self)
            self->KeepClearOfNotch();
    });
}

// Tries the stage first and falls back to a still picture. The "entry-classic" class is added only
// once that picture has loaded, so when both fail the screen keeps its plain look.
void GameApp::EntryBackdrop(QWidget *tree)
{
    QWidget *screen = Element::QClass(tree, QStringLiteral("screen"));
    if (!screen)
        return;
    if (EntryStage::Open(screen))
        return;
    auto still = Picture::Load(QStringLiteral("Classic/entry-art"));
    if (!still)
        return;
    Classes::Add(screen, QStringLiteral("entry-classic"));
    new EntryStill(screen, std::move(still));
}

// Runs on two timers started together: the cover holds for 1800 ms, fades for 600 ms until about
// 2400, and is removed at 2500, which leaves some 100 ms for the fade to finish. Changing one of
// these times means checking the others.
void GameApp::Splash()
{
    if (!_root)
        return;
    const QString gold = Rgba(0.98, 0.82, 0.45, 1);

    auto *splash = new SplashCover(QColor::fromRgbF(0.05f, 0.04f, 0.07f));
    splash->setObjectName(QStringLiteral("splash"));
    // Takes every press: nothing beneath can be tapped while it is up.
    splash->setAttribute(Qt::WA_NoMousePropagation);
    splash->SetCrossAlignment(Qt::AlignHCenter);
    if (auto *l = splash->layout())
        l->setAlignment(Qt::AlignCenter);

    auto *title = new Label(QStringLiteral("Quillstep Games"));
    title->setObjectName(QStringLiteral("splash-title"));
    title->setLayoutDirection(Qt::LeftToRight);
    QFont font = title->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, Scale::Exact(2));
    title->setFont(font);
    Scale::OwnSheet(title, QStringLiteral("color: %1; font-size: 46px; font-weight: bold;").arg(gold));
    title->setAlignment(Qt::AlignCenter);

    auto *rule = new QWidget;
    rule->setObjectName(QStringLiteral("splash-rule"));
    rule->setAttribute(Qt::WA_StyledBackground);
    Style::Of(rule).Size(180, 2);
    rule->setStyleSheet(QStringLiteral("background-color: %1;").arg(Rgba(0.98, 0.82, 0.45, 0.6)));
    auto *ruleRow = Box::Column();
    Style::Of(ruleRow).Inset(10, 0, 10, 0);
    ruleRow->SetCrossAlignment(Qt::AlignHCenter);
    Element::Add(ruleRow, rule);

    auto *edition = new Label(Edition());
    edition->setObjectName(QStringLiteral("splash-edition"));
    // The edition line holds Arabic text, so its direction is fixed here, as the title's is the
    // other way, whatever direction the application uses.
    edition->setLayoutDirection(Qt::RightToLeft);
    Scale::OwnSheet(edition, QStringLiteral("color: %1; font-size: 18px;").arg(Rgba(0.85, 0.82, 0.78, 1)));
    edition->setAlignment(Qt::AlignCenter);

    Element::Add(splash, title);
    Element::Add(splash, ruleRow);
    Element::Add(splash, edition);
    // The row is faded instead of the rule inside it, since an effect on a widget covers its
    // children too.
    for (QWidget *part :
        { static_cast<QWidget *>(title), static_cast<QWidget *>(ruleRow), static_cast<QWidget *>(edition) })
        splash->Fade(part);

    Placement::Fill(splash);
    Element::Add(_root, splash);

    QPointer<SplashCover> guard(splash);
    ElementTimer::After(splash, 1800, [guard] {
        if (!guard)
            return;
        // The animation is a child of the cover and dies with it, so the plain pointer held by its
        // handler cannot outlive the cover.
        auto *anim = new QVariantAnimation(guard.data());
        anim->setDuration(600);
        anim->setStartValue(1.0);
        anim->setEndValue(0.0);
        QObject::connect(anim, &QVariantAnimation::valueChanged, guard.data(),
            [cover = guard.data()](const QVariant &level) { cover->SetLevel(level.toDouble()); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
    ElementTimer::After(splash, 2500, [guard] { Element::Remove(guard); });
}

// Works from the root's present size, so it has to run again whenever that size changes. All three
// classes are set each time, on or off, so none lingers from an earlier shape.
void GameApp::FitToScreen()
{
    if (!_root)
        return;
    const double aspect = ScreenFit::Aspect(QSizeF(_root->size()));
    MatchToScreen(aspect);
    KeepClearOfNotch();
    const auto classes = ScreenFit::ClassesFor(aspect);
    Classes::Enable(_root, QStringLiteral("wide"), classes.Wide);
    Classes::Enable(_root, QStringLiteral("compact"), classes.Compact);
    Classes::Enable(_root, QStringLiteral("tall"), classes.Tall);
}

void GameApp::MatchToScreen(double aspect)
{
    // Written as a negated comparison so that NaN is turned away too; "aspect <= 0" would let it
    // through.
    if (!(aspect > 0) || !_document.Panel)
        return;
    // Copies on the first call, or when the document has been given another panel since. Otherwise
    // both pointers are already the same and the private copy is reused.
    if (!_ownPanel || _ownPanel != _document.Panel) {
        // The shared settings stay as the asset gave them.
        _ownPanel = std::make_shared<PanelSettings>(*_document.Panel);
        _document.Panel = _ownPanel;
    }
    // No match leaves the present value alone, and differences up to 0.000001 count as none.
    const auto match = ScreenFit::MatchFor(aspect, _ownPanel->ReferenceResolution);
    if (match && std::abs(*match - _ownPanel->Match) > 1e-6f)
        _ownPanel->Match = *match;
    // The UI layer scales by the panel once the root's size has settled.
    Scale::SetPanel(_ownPanel->ReferenceResolution, _ownPanel->Match);
}

// Runs after every fit and shortly after each view is shown, since both can leave margins out of
// date. Without insets the margins stay as they are.
void GameApp::KeepClearOfNotch()
{
    if (!_root)
        return;
    const auto &facts = Platform::Facts();
    const auto insets = ScreenFit::SafeInsets(facts.ScreenSize(), facts.SafeArea(), _root->width());
    if (!insets)
        return;
    struct Edge {
        const char *cls;
        bool left, top, right, bottom;
    };
    // Each row names a class and the sides it gives up to the insets. "entry-column", for
    // instance, takes top and bottom and keeps its own left and right margins.
    static const Edge edges[] = {
        { "hud-top", true, true, true, false },
        { "hud-bottom", true, false, true, true },
        { "hud-side", true, true, false, false },
        { "entry-column", false, true, false, true },
        { "sheet", false, false, false, true },
    };
    for (const auto &e : edges)
        for (QWidget *w : Element::QAllClass(_root, QString::fromLatin1(e.cls)))
            SetMargins(w, *insets, e.left, e.top, e.right, e.bottom);
}

// Joins the product name and version around the Arabic word for "version"; the splash shows it
// beneath the rule.
QString GameApp::Edition()
{
    const auto &facts = Platform::Facts();
    return facts.ProductName() + QStringLiteral("  ·  الإصدار ") + facts.AppVersion();
}
