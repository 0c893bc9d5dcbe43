/*
 * Maps each dialog kind to the lower-case word that completes the box's style class.
 */
#include "DialogSpec.h"

QString DialogSpec::KindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Info:
        return QStringLiteral("info");
    case DialogKind::Warning:
        return QStringLiteral("warning");
    case DialogKind::Error:
        return QStringLiteral("error");
    case DialogKind::Offline:
        return QStringLiteral("offline");
    case DialogKind::Wait:
        return QStringLiteral("wait");
    case DialogKind::Update:
        return QStringLiteral("update");
    }
    // Reached only by a value outside the enum, which gets the plain look.
    return QStringLiteral("info");
}
