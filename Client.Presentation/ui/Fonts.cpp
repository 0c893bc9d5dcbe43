#include "Fonts.h"

#include "Assets.h"

#include <QFontDatabase>

namespace {
QStringList &Registered()
{
    static QStringList families;
    return families;
}
} // namespace

void Fonts::Register()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString file = Assets::File(QStringLiteral("Kavrolin/Fonts/KavrolinSymbols.ttf"));
    if (file.isEmpty())
        return;
    const int id = QFontDatabase::addApplicationFont(file);
    if (id >= 0)
        Registered() += QFontDatabase::applicationFontFamilies(id);
}

QStringList Fonts::Families()
{
    return Registered();
}
