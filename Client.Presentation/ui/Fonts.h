#pragma once

#include <QStringList>

// The fonts the client ships under the assets' "Kavrolin/Fonts": the theme names their
// families after the system's Noto ones, for the signs those lack. Registered once per process,
// before the first widget takes the theme; a missing or unreadable file is skipped.
class Fonts {
public:
    static void Register();
    // The families registered so far.
    static QStringList Families();
};
