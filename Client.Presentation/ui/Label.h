#pragma once

#include <QLabel>

// A label that always shows plain text: markup in server or player text stays text.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QString &text, QWidget *parent = nullptr);
    // Breaks the text onto further lines.
    Label *Wrap(bool on = true)
    {
        setWordWrap(on);
        return this;
    }
};
