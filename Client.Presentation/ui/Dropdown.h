#pragma once

#include <QComboBox>
#include <QStringList>

// A list of texts with one picked; the index is -1 when none is.
class Dropdown : public QComboBox {
    Q_OBJECT
public:
    explicit Dropdown(QWidget *parent = nullptr)
        : QComboBox(parent)
    {
    }
    explicit Dropdown(const QStringList &choices, int index = 0, QWidget *parent = nullptr)
        : QComboBox(parent)
    {
        SetChoices(choices, index);
    }
    void SetChoices(const QStringList &choices, int index = 0)
    {
        clear();
        addItems(choices);
        SetIndex(index);
    }
    QStringList Choices() const
    {
        QStringList out;
        for (int i = 0; i < count(); ++i)
            out.append(itemText(i));
        return out;
    }
    int Index() const { return currentIndex(); }
    void SetIndex(int index) { setCurrentIndex(index >= 0 && index < count() ? index : -1); }

protected:
    // The picked text starts at the reading side (the styled combo box puts it at the left).
    void paintEvent(QPaintEvent *event) override;
};
