#pragma once

#include <QStringList>

// The fonts the client ships under the assets' "Kavrolin/Fonts": the theme names their
// families after the system's Noto ones, for the signs those lack. Registered once per process,
// before the first widget takes the theme; a missing or unreadable file is skipped.
//
// Where fonts come through fontconfig, the client starts on a font set of its own
// ("Kavrolin/Fonts/fonts.conf": the theme's families alone), so each font size it first draws
// is matched against a handful of faces instead of every installed one. Once the root window
// has painted its first frame, `Widen` brings in every installed font, for text in scripts the
// theme's faces lack (a player's name, say).
class Fonts {
public:
    static void Register();
    // The system's whole font set joins; nothing when the own set is not in use.
    static void Widen();
    // Whether the client's own set is the one in use (registered, not yet widened).
    static bool OwnSet();
    // The families registered so far.
    static QStringList Families();
};
