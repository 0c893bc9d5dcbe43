#include "Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QLayout>

namespace Screenshot {

QString Folder()
{
    const QString dir = QStringLiteral(KV_OUTPUT);
    QDir().mkpath(dir);
    return dir;
}

QImage Grab(QWidget *widget, QSize size)
{
    if (!widget)
        return {};
    widget->resize(size);
    if (widget->isWindow() && !widget->isVisible())
        widget->show();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
    return widget->grab().toImage();
}

QString FileFor(const QString &name, QSize size)
{
    return Folder() + QStringLiteral("/%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height());
}

QImage Save(QWidget *widget, const QString &name, QSize size)
{
    const QImage image = Grab(widget, size);
    return !image.isNull() && image.save(FileFor(name, size)) ? image : QImage();
}

bool SavePhoneSizes(QWidget *widget, const QString &name)
{
    if (!widget)
        return false;
    // A root rescales to each size; the test goes on at the size it had.
    const QSize before = widget->size();
    bool saved = true;
    for (QSize size : { Phone, HalfPhone })
        saved = saved && !Save(widget, name, size).isNull();
    Grab(widget, before);
    return saved;
}

} // namespace Screenshot
