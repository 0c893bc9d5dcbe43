/*
 * Notes each widget's attachment when it is added, so Alive() fails only on a later detachment.
 */
#include "ui/Guard.h"

#include "ui/Element.h"

void Guard::Add(QObject *object)
{
    if (!object)
        return;
    Held held { object, nullptr, false };
    if (object->isWidgetType()) {
        held.widget = static_cast<QWidget *>(object);
        held.attached = Element::Attached(held.widget);
    }
    _held.push_back(held);
}

bool Guard::Alive() const
{
    for (const Held &h : _held) {
        // Checked first, because h.widget is a raw pointer that dangles once the object is
        // deleted.
        if (!h.object)
            return false;
        if (h.attached && !Element::Attached(h.widget))
            return false;
    }
    return true;
}
