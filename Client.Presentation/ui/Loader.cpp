#include "Loader.h"

#include "Assets.h"
#include "Logging.h"
#include "Box.h"
#include "Button.h"
#include "Dropdown.h"
#include "Element.h"
#include "Image.h"
#include "Label.h"
#include "Placement.h"
#include "Scale.h"
#include "ScrollView.h"
#include "Slider.h"
#include "TextField.h"
#include "Toggle.h"

#include <QFile>
#include <QLayout>
#include <QLoggingCategory>
#include <QUiLoader>
#include <QCoreApplication>
#include <QVBoxLayout>

#include <functional>
#include <map>

namespace {
using Factory = std::function<QWidget *(QWidget *)>;

const std::map<QString, Factory> &Factories()
{
    static const std::map<QString, Factory> table = {
        { QStringLiteral("Box"), [](QWidget *p) { return new Box(p); } },
        { QStringLiteral("Label"), [](QWidget *p) { return new Label(p); } },
        { QStringLiteral("QLabel"), [](QWidget *p) { return new Label(p); } },
        { QStringLiteral("Button"), [](QWidget *p) { return new Button(p); } },
        { QStringLiteral("QPushButton"), [](QWidget *p) { return new Button(p); } },
        { QStringLiteral("TextField"), [](QWidget *p) { return new TextField(p); } },
        { QStringLiteral("Image"), [](QWidget *p) { return new Image(p); } },
        { QStringLiteral("ScrollView"), [](QWidget *p) { return new ScrollView(p); } },
        { QStringLiteral("Toggle"), [](QWidget *p) { return new Toggle(p); } },
        { QStringLiteral("Slider"), [](QWidget *p) { return new Slider(p); } },
        { QStringLiteral("Dropdown"), [](QWidget *p) { return new Dropdown(p); } },
    };
    return table;
}

class KvUiLoader final : public QUiLoader {
public:
    QWidget *createWidget(const QString &className, QWidget *parent, const QString &name) override
    {
        const auto &table = Factories();
        if (auto it = table.find(className); it != table.end()) {
            QWidget *w = it->second(parent);
            w->setObjectName(name);
            return w;
        }
        QWidget *w = QUiLoader::createWidget(className, parent, name);
        if (w && className == QLatin1String("QWidget"))
            w->setAttribute(Qt::WA_StyledBackground);
        return w;
    }
};
// Children that a layout tree puts inside a Box (or a button with content) join its layout
// in file order; the form builder itself only parents them.
void Arrange(QWidget *w)
{
    if (auto *view = qobject_cast<ScrollView *>(w)) {
        view->Adopt();
        Arrange(view->Content());
        return;
    }
    QList<QWidget *> kids;
    for (auto *obj : w->children())
        if (auto *c = qobject_cast<QWidget *>(obj); c && !c->isWindow()
            && !c->objectName().startsWith(QLatin1String("qt_"))) // a scroll view's own parts
            kids.append(c);
    const bool box = qobject_cast<Box *>(w) != nullptr;
    const bool button = qobject_cast<QAbstractButton *>(w) != nullptr;
    if (button && !kids.isEmpty() && !w->layout()) {
        auto *column = new QVBoxLayout(w);
        column->setContentsMargins(0, 0, 0, 0);
        Scale::Spacing(w, 2);
    }
    for (QWidget *c : kids) {
        // A "grow" property of the layout file is the child's grow factor.
        if (const QVariant grow = c->property("grow"); grow.isValid())
            Grow::Set(c, grow.toInt());
        Arrange(c);
        if ((box || button) && w->layout() && w->layout()->indexOf(c) < 0 && !Placement::IsPlaced(c))
            Element::Add(w, c);
    }
}
} // namespace

bool Loader::Registered(const QString &className)
{
    return Factories().count(className) > 0;
}

QWidget *Loader::Load(const QString &path, QWidget *parent)
{
    QWidget *w = nullptr;
    QFile file(Assets::File(path));
    if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly)) {
        // Every widget a layout names is built in or in the table above, so the loader gets no
        // designer plugins: it loads them all as it is made, and the installed ones pull in
        // Qt Quick, a large part of the start-up time.
        const QStringList libraryPaths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        KvUiLoader loader;
        QCoreApplication::setLibraryPaths(libraryPaths);
        w = loader.load(&file, parent);
        if (w) {
            Scale::AdoptTree(w);
            Arrange(w);
        }
        if (!w)
            qCWarning(lcLoader) << "unreadable layout" << path << loader.errorString();
    } else {
        qCWarning(lcLoader) << "missing layout" << path;
    }
    if (!w) {
        w = new Box(parent);
        w->setObjectName(path.section(QLatin1Char('/'), -1));
    }
    return w;
}
