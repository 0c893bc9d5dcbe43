#include "Fonts.h"

#include "Assets.h"

#include <QFile>
#include <QFontDatabase>
#include <QXmlStreamReader>

#ifdef KV_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {
QStringList &Registered()
{
    static QStringList families;
    return families;
}

QString SymbolsFile()
{
    return Assets::File(QStringLiteral("Kavrolin/Fonts/KavrolinSymbols.ttf"));
}

void AddSymbols()
{
    const QString file = SymbolsFile();
    if (file.isEmpty())
        return;
    const int id = QFontDatabase::addApplicationFont(file);
    if (id >= 0)
        Registered() = QFontDatabase::applicationFontFamilies(id);
}

bool &InUse()
{
    static bool own = false;
    return own;
}

#ifdef KV_FONTCONFIG

// The families the set's file admits (the strings of its accepted patterns).
QStringList Admitted(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList families;
    QXmlStreamReader xml(&file);
    int accepting = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.name() == QLatin1String("acceptfont"))
            accepting += xml.isStartElement() ? 1 : xml.isEndElement() ? -1 : 0;
        else if (accepting > 0 && xml.isStartElement() && xml.name() == QLatin1String("string"))
            families << xml.readElementText();
    }
    return xml.hasError() ? QStringList() : families;
}

// Whether the config holds a face of each family.
bool Holds(FcConfig *config, const QStringList &families)
{
    for (const QString &family : families) {
        FcPattern *pattern = FcPatternCreate();
        const QByteArray name = family.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
        FcObjectSet *fields = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet *found = FcFontList(config, pattern, fields);
        const bool there = found && found->nfont > 0;
        if (found)
            FcFontSetDestroy(found);
        FcObjectSetDestroy(fields);
        FcPatternDestroy(pattern);
        if (!there)
            return false;
    }
    return true;
}

// Makes the client's own font set (Kavrolin/Fonts/fonts.conf) fontconfig's current one; false,
// and the system's set stays, when the file is missing or unreadable or a family it admits is
// not installed (text would have no face until the set is widened).
bool UseOwnSet()
{
    const QString path = Assets::File(QStringLiteral("Kavrolin/Fonts/fonts.conf"));
    const QStringList families = Admitted(path);
    if (families.isEmpty())
        return false;
    FcConfig *own = FcConfigCreate();
    if (!own)
        return false;
    const QByteArray file = QFile::encodeName(path);
    const bool ready = FcConfigParseAndLoad(own, reinterpret_cast<const FcChar8 *>(file.constData()), FcFalse)
        && FcConfigBuildFonts(own) && Holds(own, families) && FcConfigSetCurrent(own);
    FcConfigDestroy(own); // the current config keeps its own reference
    return ready;
}
#endif
} // namespace

void Fonts::Register()
{
    static bool done = false;
    if (done)
        return;
    done = true;
#ifdef KV_FONTCONFIG
    InUse() = UseOwnSet();
#endif
    // Adding a font makes Qt read its font database again, from the set now current.
    AddSymbols();
}

void Fonts::Widen()
{
#ifdef KV_FONTCONFIG
    if (!InUse())
        return;
    FcConfig *system = FcInitLoadConfigAndFonts();
    if (!system)
        return;
    const bool set = FcConfigSetCurrent(system);
    FcConfigDestroy(system);
    if (!set)
        return;
    InUse() = false;
    // Qt forgets its fonts and reads the wider set when the client's own font comes again.
    QFontDatabase::removeAllApplicationFonts();
    AddSymbols();
#endif
}

bool Fonts::OwnSet()
{
    return InUse();
}

QStringList Fonts::Families()
{
    return Registered();
}
