#pragma once

#include "ApiResult.h"
#include "social/SocialScreen.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Label.h"

#include <QPixmap>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Small builders shared by the message and report panels.
namespace postkit {

inline QString Id(qint64 id)
{
    return QString::number(id);
}

inline Label *Classed(const QString &text, const QString &classes)
{
    auto *l = new Label(text);
    Classes::Set(l, classes);
    return l;
}

// A label named name, classed by its name unless classes are given.
inline Label *Named(const QString &name, const QString &text, const QString &classes = QString())
{
    auto *l = Classed(text, classes.isEmpty() ? name : classes);
    l->setObjectName(name);
    return l;
}

template <class W> W *Passive(W *w)
{
    Element::IgnorePointer(w);
    return w;
}

inline Image *Picture(const std::optional<QPixmap> &pixmap, const QString &cls)
{
    auto *image = new Image;
    Classes::Set(image, cls);
    if (pixmap)
        image->SetPixmap(*pixmap);
    return image;
}

// The order routine's send: one call, its reply body dropped.
template <class T> QCoro::Task<ApiOutcome> Untyped(QCoro::Task<ApiResult<T>> call)
{
    co_return SocialScreen::Plain(co_await std::move(call));
}

} // namespace postkit
