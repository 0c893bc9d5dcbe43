#pragma once

#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Placement.h"

#include <QString>

// A round side button of the HUD: an icon and a count badge ("nav-count", hidden while there
// is nothing to count) over the face.
namespace orb {

struct Orb {
    Button *button = nullptr;
    Label *count = nullptr;
};

inline Orb Make(const QString &name, const QString &icon, const QString &countName = QString())
{
    Orb o;
    o.button = new Button;
    o.button->setObjectName(name);
    Classes::Set(o.button, QStringLiteral("orb orb-side"));

    auto *face = new Image;
    Classes::Set(face, QStringLiteral("orb-icon icon-") + icon);
    Element::IgnorePointer(face);
    Edges e;
    e.left = Length::Pct(20);
    e.right = Length::Pct(20);
    e.top = Length::Pct(20);
    e.bottom = Length::Pct(20);
    Placement::Set(face, e);
    Element::Add(o.button, face);

    o.count = new Label;
    if (!countName.isEmpty())
        o.count->setObjectName(countName);
    Classes::Set(o.count, QStringLiteral("nav-count"));
    o.count->setAlignment(Qt::AlignCenter);
    Element::IgnorePointer(o.count);
    Edges c;
    c.left = Length::Px(0);
    c.top = Length::Px(0);
    Placement::Set(o.count, c);
    Element::Add(o.button, o.count);
    Element::SetDisplayed(o.count, false);
    return o;
}

} // namespace orb
