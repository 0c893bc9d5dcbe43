/*
 * Caches each class's property index, -1 included, so a class that does not declare the name is
 * searched only once.
 */
#include "FastProperty.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QObject>

QVariant FastProperty::Read(const QObject *o) const
{
    if (!o)
        return {};
    const QMetaObject *kind = o->metaObject();
    auto it = _declared.constFind(kind);
    if (it == _declared.constEnd())
        it = _declared.insert(kind, kind->indexOfProperty(_name));
    if (*it >= 0)
        return kind->property(*it).read(o);
    // An object without the name yields an invalid QVariant here, sparing the property() call.
    const QList<QByteArray> dynamic = o->dynamicPropertyNames();
    for (const QByteArray &name : dynamic)
        if (name == _name)
            return o->property(_name);
    return {};
}
