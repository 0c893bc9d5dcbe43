#pragma once

#include "Box.h"

// The UI root: a window laid out right to left, carrying the class "app" and the theme
// style sheet "Kavrolin/Theme" (which also picks the font). Views fill it as a column;
// overlays are placed over it.
class RootWindow : public Box {
    Q_OBJECT
public:
    explicit RootWindow(QWidget *parent = nullptr);
    // Reads the theme again (a missing theme leaves the widgets' own look).
    void ApplyTheme();
    static QString ThemeText();
};
