/*
 * Builds a widget tree from a layout file in two passes. LayoutReader first walks the XML once,
 * making widgets, setting their properties and filling the layouts the file spells out. After
 * Scale::AdoptTree has run on the finished tree, Arrange walks it again and adds to boxes and
 * buttons the children that were only parented. Load gives the caller a widget in every case: when
 * the file is missing or unreadable it logs a warning and returns an empty Box.
 */
#include "Loader.h"

#include "Assets.h"
#include "Logging.h"
#include "Box.h"
#include "ChipRow.h"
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
#include <QGridLayout>
#include <QLayout>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <functional>
#include <map>

namespace {
using Factory = std::function<QWidget *(QWidget *)>;

// Maps the class names a layout file may use to constructors. QLabel and QPushButton lead to Label
// and Button, so a file that uses Qt's own names still gets the elements of this library.
const std::map<QString, Factory> &Factories()
{
    static const std::map<QString, Factory> table = {
        { QStringLiteral("Box"), [](QWidget *p) { return new Box(p); } },
        { QStringLiteral("ChipRow"), [](QWidget *p) { return new ChipRow(p); } },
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

// Where an item of a layout goes: the layout, and its cell for a grid.
struct Slot {
    // Null for a widget that sits directly in another widget; it is then only parented, and
    // Arrange may add it to a layout later.
    QLayout *layout = nullptr;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
};

// Reads the widget trees of layout files: each <widget> is made by class and name, takes its
// <property> values in file order, then its children; a <layout> of box or grid kind places
// the widgets of its items. Connections and the rest of the format are skipped.
class LayoutReader {
public:
    // All the methods below share this one stream. Each is entered on a start element and must
    // read up to the matching end element before it returns, or the caller's loop would take the
    // remaining children for its own.
    explicit LayoutReader(QIODevice *file)
        : _xml(file)
    {
    }

    // Returns the first top-level widget that can be made; one of an unknown class is passed over
    // and the next is tried. Reading stops there, so what follows that widget in the file is not
    // looked at.
    QWidget *Read(QWidget *parent)
    {
        QWidget *root = nullptr;
        if (_xml.readNextStartElement() && _xml.name() == QLatin1String("ui")) {
            while (!root && _xml.readNextStartElement()) {
                if (_xml.name() == QLatin1String("widget"))
                    root = Widget(parent);
                else
                    _xml.skipCurrentElement();
            }
        } else if (!_xml.hasError()) {
            _xml.raiseError(QStringLiteral("not a layout file"));
        }
        // Leaving out an unknown class is no XML error, so one is raised here to give Error
        // something to report.
        if (!root && !_xml.hasError())
            _xml.raiseError(QStringLiteral("no widget"));
        if (_xml.hasError()) {
            delete root;
            return nullptr;
        }
        return root;
    }

    QString Error() const
    {
        return QStringLiteral("%1 (line %2)").arg(_xml.errorString()).arg(_xml.lineNumber());
    }

private:
    static QWidget *Make(const QString &className, QWidget *parent)
    {
        const auto &table = Factories();
        if (const auto it = table.find(className); it != table.end())
            return it->second(parent);
        // A plain QWidget is made outside the table, so Registered answers false for it although
        // it loads.
        if (className != QLatin1String("QWidget"))
            return nullptr;
        auto *w = new QWidget(parent);
        w->setAttribute(Qt::WA_StyledBackground);
        return w;
    }

    static void Place(const Slot &slot, QWidget *widget, QLayout *layout)
    {
        // One of widget and layout is null, and that decides which is added. Only a grid uses the
        // cell; a box appends in file order.
        if (auto *grid = qobject_cast<QGridLayout *>(slot.layout)) {
            if (widget)
                grid->addWidget(widget, slot.row, slot.column, slot.rowSpan, slot.columnSpan);
            else
                grid->addLayout(layout, slot.row, slot.column, slot.rowSpan, slot.columnSpan);
        } else if (auto *box = qobject_cast<QBoxLayout *>(slot.layout)) {
            if (widget)
                box->addWidget(widget);
            else
                box->addLayout(layout);
        }
    }

    // At a <widget> start: the widget made, or null. One of an unknown class is left out with
    // its children; a broken file gives null too, with the error set.
    QWidget *Widget(QWidget *parent, const Slot &slot = {})
    {
        const QString className = _xml.attributes().value(QLatin1String("class")).toString();
        const QString name = _xml.attributes().value(QLatin1String("name")).toString();
        // The widget gets its parent at once, so deleting an outer widget also removes everything
        // already made below it.
        QWidget *w = Make(className, parent);
        if (!w) {
            qCWarning(lcLoader) << "unknown widget class" << className << "of" << name << "left out";
            // Reads past the whole element, children included, so the caller goes on with the next
            // sibling.
            _xml.skipCurrentElement();
            return nullptr;
        }
        w->setObjectName(name);
        while (!_xml.hasError() && _xml.readNextStartElement()) {
            if (_xml.name() == QLatin1String("property")) {
                // The real class's meta object lets enum names be resolved. A name the class does
                // not declare becomes a dynamic property, which is how "grow" reaches Arrange.
                const auto [key, value] = Property(w->metaObject());
                if (value.isValid())
                    w->setProperty(key.constData(), value);
            } else if (_xml.name() == QLatin1String("widget")) {
                QWidget *child = Widget(w);
                // A scroll area shows its one child as its content.
                if (auto *area = qobject_cast<QScrollArea *>(w); area && child && !_xml.hasError())
                    area->setWidget(child);
            } else if (_xml.name() == QLatin1String("layout")) {
                Layout(w, {});
            } else {
                _xml.skipCurrentElement();
            }
        }
        if (_xml.hasError()) {
            // On an error each level deletes its own widget and returns null. The inner one has
            // left its parent's child list by then, so nothing is deleted twice.
            delete w;
            return nullptr;
        }
        // Placed only when its properties and children are complete.
        if (slot.layout)
            Place(slot, w, nullptr);
        return w;
    }

    // At a <layout> start: the layout of the widget, or one placed in an item of another.
    void Layout(QWidget *owner, const Slot &slot)
    {
        const QString className = _xml.attributes().value(QLatin1String("class")).toString();
        QLayout *layout = nullptr;
        if (className == QLatin1String("QHBoxLayout")) {
            layout = new QHBoxLayout;
        } else if (className == QLatin1String("QGridLayout")) {
            layout = new QGridLayout;
        } else {
            if (className != QLatin1String("QVBoxLayout"))
                qCWarning(lcLoader) << "layout class" << className << "read as a column";
            layout = new QVBoxLayout;
        }
        layout->setObjectName(_xml.attributes().value(QLatin1String("name")).toString());
        // Attached before its items are read, so a later error that deletes the owner takes the
        // layout along. A layout from an item goes to that item's cell, the first direct one
        // becomes the owner's, and a further one is nested in it.
        if (slot.layout)
            Place(slot, nullptr, layout);
        else if (!owner->layout())
            owner->setLayout(layout);
        else if (auto *box = qobject_cast<QBoxLayout *>(owner->layout()))
            box->addLayout(layout);
        else
            owner->layout()->addItem(layout);
        // Read after attaching, because Qt's default margins depend on the parent: the style's for
        // a widget's own layout, zero for a nested one. A file that sets only leftMargin keeps the
        // other three defaults.
        QMargins margins = layout->contentsMargins();
        while (!_xml.hasError() && _xml.readNextStartElement()) {
            if (_xml.name() == QLatin1String("property")) {
                const auto [key, value] = Property(layout->metaObject());
                if (!value.isValid())
                    continue;
                if (key == "spacing")
                    layout->setSpacing(value.toInt());
                else if (key == "margin")
                    margins = QMargins(value.toInt(), value.toInt(), value.toInt(), value.toInt());
                else if (key == "leftMargin")
                    margins.setLeft(value.toInt());
                else if (key == "topMargin")
                    margins.setTop(value.toInt());
                else if (key == "rightMargin")
                    margins.setRight(value.toInt());
                else if (key == "bottomMargin")
                    margins.setBottom(value.toInt());
                else
                    layout->setProperty(key.constData(), value);
                // Properties count in file order: margin 8 and then topMargin 2 gives a top of 2
                // and 8 elsewhere, while the reverse order gives 8 on all sides. This also runs
                // after other properties, such as spacing, and then fixes the defaults as explicit
                // margins.
                layout->setContentsMargins(margins);
            } else if (_xml.name() == QLatin1String("item")) {
                Item(owner, layout);
            } else {
                _xml.skipCurrentElement();
            }
        }
    }

    // At an <item> start: its widget, layout or spacer, placed in the layout.
    void Item(QWidget *owner, QLayout *layout)
    {
        // An attribute that is missing or not a number falls back to the given default.
        const auto number = [this](const char *name, int otherwise) {
            bool ok = false;
            const int v = _xml.attributes().value(QLatin1String(name)).toInt(&ok);
            return ok ? v : otherwise;
        };
        // The cell must be read before the loop moves on, since the stream's attributes then
        // belong to the child element.
        const Slot slot { layout, number("row", 0), number("column", 0), number("rowspan", 1),
            number("colspan", 1) };
        while (!_xml.hasError() && _xml.readNextStartElement()) {
            if (_xml.name() == QLatin1String("widget"))
                Widget(owner, slot);
            else if (_xml.name() == QLatin1String("layout"))
                Layout(owner, slot);
            else if (_xml.name() == QLatin1String("spacer"))
                Spacer(slot);
            else
                _xml.skipCurrentElement();
        }
    }

    // At a <spacer> start: an empty item of its size hint that grows along its orientation.
    void Spacer(const Slot &slot)
    {
        // Without an orientation of its own a spacer grows along the box it is in, and vertically
        // in a grid.
        Qt::Orientation orientation = Qt::Vertical;
        if (auto *box = qobject_cast<QBoxLayout *>(slot.layout))
            orientation
                = (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft)
                ? Qt::Horizontal
                : Qt::Vertical;
        QSize hint;
        while (!_xml.hasError() && _xml.readNextStartElement()) {
            if (_xml.name() != QLatin1String("property")) {
                _xml.skipCurrentElement();
                continue;
            }
            // With no meta object an enum stays text, so the ending is compared below and
            // "Qt::Horizontal" matches as well as "Horizontal".
            const auto [key, value] = Property(nullptr);
            if (key == "sizeHint")
                hint = value.toSize();
            else if (key == "orientation")
                orientation
                    = value.toString().endsWith(QLatin1String("Horizontal")) ? Qt::Horizontal : Qt::Vertical;
        }
        const bool across = orientation == Qt::Horizontal;
        auto *spacer = new QSpacerItem(hint.width(), hint.height(),
            across ? QSizePolicy::Expanding : QSizePolicy::Minimum,
            across ? QSizePolicy::Minimum : QSizePolicy::Expanding);
        if (auto *grid = qobject_cast<QGridLayout *>(slot.layout))
            grid->addItem(spacer, slot.row, slot.column, slot.rowSpan, slot.columnSpan);
        else
            slot.layout->addItem(spacer);
    }

    // At a <property> start: its name and value, invalid where the value is not read. An
    // enum or a set is read against the property of that name of the meta object; without
    // one it stays text.
    std::pair<QByteArray, QVariant> Property(const QMetaObject *meta)
    {
        // Taken before the value element is entered, for the same reason as an item's cell.
        const QByteArray name = _xml.attributes().value(QLatin1String("name")).toUtf8();
        QVariant value;
        // Runs to the end of the property; if it holds several values, the last one counts.
        while (_xml.readNextStartElement()) {
            const QString kind = _xml.name().toString();
            value = Value(kind, meta, name);
            if (!value.isValid() && !_xml.hasError())
                qCWarning(lcLoader) << "property" << name << "not read: a value of kind" << kind;
        }
        // A value read from a broken file is dropped, so callers do not apply half of it.
        return { name, _xml.hasError() ? QVariant() : value };
    }

    // At a value's start (<string>, <number>, <size>...): the value, its end read.
    QVariant Value(const QString &kind, const QMetaObject *meta, const QByteArray &name)
    {
        if (kind == QLatin1String("size") || kind == QLatin1String("rect")
            || kind == QLatin1String("point")) {
            // The parts may come in any order, and a missing one is 0: a size with only a width of
            // 120 becomes 120x0.
            std::map<QString, int> parts;
            while (_xml.readNextStartElement())
                parts[_xml.name().toString()]
                    = _xml.readElementText(QXmlStreamReader::SkipChildElements).toInt();
            const auto part = [&](const char *key) {
                return parts.count(QLatin1String(key)) ? parts[QLatin1String(key)] : 0;
            };
            if (kind == QLatin1String("size"))
                return QSize(part("width"), part("height"));
            if (kind == QLatin1String("point"))
                return QPoint(part("x"), part("y"));
            return QRect(part("x"), part("y"), part("width"), part("height"));
        }
        // The text is read before the kind is checked, so even an unsupported value is consumed to
        // its end. One with nested elements has them skipped and comes back invalid, which
        // Property logs.
        const QString text = _xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (kind == QLatin1String("string"))
            return text;
        if (kind == QLatin1String("number"))
            return text.toInt();
        if (kind == QLatin1String("double"))
            return text.toDouble();
        if (kind == QLatin1String("bool"))
            return text == QLatin1String("true");
        if (kind != QLatin1String("enum") && kind != QLatin1String("set"))
            return {};
        // If the target has no enum property of this name, the text itself is returned and
        // setProperty stores it as it is.
        const int index = meta ? meta->indexOfProperty(name.constData()) : -1;
        if (index < 0 || !meta->property(index).isEnumType())
            return text;
        bool ok = false;
        const QByteArray key = text.toUtf8();
        const QMetaEnum e = meta->property(index).enumerator();
        // A flag type accepts keys joined with "|", a plain enum just one. An unknown key gives an
        // invalid value, so the property keeps what it had.
        const int v = e.isFlag() ? e.keysToValue(key.constData(), &ok) : e.keyToValue(key.constData(), &ok);
        return ok ? QVariant(v) : QVariant();
    }

    QXmlStreamReader _xml;
};

// Children that a layout tree puts inside a Box (or a button with content) join its layout
// in file order; the form builder itself only parents them.
void Arrange(QWidget *w)
{
    // Adopt comes before Content is asked for. Only the content is arranged; the view's own
    // children are not walked.
    if (auto *view = qobject_cast<ScrollView *>(w)) {
        view->Adopt();
        Arrange(view->Content());
        return;
    }
    // Collected first, because making a layout or adding a child below can change the child list
    // during the walk.
    QList<QWidget *> kids;
    for (auto *obj : w->children())
        if (auto *c = qobject_cast<QWidget *>(obj); c && !c->isWindow()
            && !c->objectName().startsWith(QLatin1String("qt_"))) // a scroll view's own parts
            kids.append(c);
    const bool box = qobject_cast<Box *>(w) != nullptr;
    const bool button = qobject_cast<QAbstractButton *>(w) != nullptr;
    // A button that has children but no layout gets a column without margins; one the file already
    // gave a layout keeps it.
    if (button && !kids.isEmpty() && !w->layout()) {
        auto *column = new QVBoxLayout(w);
        column->setContentsMargins(0, 0, 0, 0);
        Scale::Spacing(w, 2);
    }
    for (QWidget *c : kids) {
        // A "grow" property of the layout file is the child's grow factor.
        if (const QVariant grow = c->property("grow"); grow.isValid())
            Grow::Set(c, grow.toInt());
        // Goes bottom-up: a child's own subtree is arranged, and its grow factor set, before it
        // joins this layout.
        Arrange(c);
        // indexOf keeps out a child that an item already put in this layout, which would otherwise
        // be added twice. Children with a placement stay outside the layout. In a widget that is
        // neither box nor button nothing is added, but its children are still walked.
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
        LayoutReader reader(&file);
        w = reader.Read(parent);
        if (w) {
            // Runs on the whole tree before Arrange, which adds spacing and layout entries of its
            // own.
            Scale::AdoptTree(w);
            Arrange(w);
        } else {
            qCWarning(lcLoader) << "unreadable layout" << path << reader.Error();
        }
    } else {
        qCWarning(lcLoader) << "missing layout" << path;
    }
    if (!w) {
        w = new Box(parent);
        w->setObjectName(path.section(QLatin1Char('/'), -1));
    }
    return w;
}
