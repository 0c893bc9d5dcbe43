#pragma once

#include <QString>

class QWidget;

// Builds element trees from layout assets (.ui files in Qt Designer's format) by path, e.g.
// "Kavrolin/LoginView". The project's widgets are available by class name in layout
// trees (Box, Label, Button, TextField, Image, ScrollView, Toggle, Slider, Dropdown), and
// QWidget; QLabel and QPushButton are built as Label and Button so their text stays plain.
// A widget of another class is left out, with its children.
class Loader {
public:
    // Never null: a missing or unreadable asset gives an empty element named after it.
    static QWidget *Load(const QString &path, QWidget *parent = nullptr);
    static bool Registered(const QString &className);
};
