#pragma once

#include <QHash>
#include <QVariant>

class QMetaObject;
class QObject;

// A property read by name, as QObject::property reads it, without comparing the name with
// every property of every base class on each read: where a class declares it, its index is
// looked up once per class; a dynamic one is read only from an object that has dynamic ones
// by that name. For the kit's own marks, read on every layout and paint.
class FastProperty {
public:
    explicit FastProperty(const char *name)
        : _name(name)
    {
    }
    QVariant Read(const QObject *o) const;

private:
    const char *_name;
    mutable QHash<const QMetaObject *, int> _declared;
};
