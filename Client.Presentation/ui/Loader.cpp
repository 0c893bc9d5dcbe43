#include "Loader.h"

#include "Assets.h"
#include "Box.h"
#include "Button.h"
#include "Dropdown.h"
#include "Element.h"
#include "Image.h"
#include "Label.h"
#include "ScrollView.h"
#include "Slider.h"
#include "TextField.h"
#include "Toggle.h"

#include <QFile>
#include <QLayout>
#include <QLoggingCategory>
#include <QUiLoader>

#include <functional>
#include <map>

Q_LOGGING_CATEGORY(lcLoader, "kv.ui.loader")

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
// QUiLoader only parents the widgets of a layout without <layout> blocks: put every
// child into its container's layout, in document order.
void Adopt(QWidget *w)
{
    const QList<QWidget *> kids = w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    const bool container = qobject_cast<Box *>(w) || qobject_cast<ScrollView *>(w);
    for (QWidget *child : kids) {
        if (child->isWindow())
            continue;
        // A "grow" property of the layout file is the child's grow factor.
        if (const QVariant grow = child->property("grow"); grow.isValid())
            Grow::Set(child, grow.toInt());
        if (container && w->layout() && w->layout()->indexOf(child) < 0)
            Element::Add(w, child);
        Adopt(child);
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
        KvUiLoader loader;
        w = loader.load(&file, parent);
        if (w)
            Adopt(w);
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
