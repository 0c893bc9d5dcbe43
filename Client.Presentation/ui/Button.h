#pragma once

#include <QPushButton>

// A button whose caption is shown as written: "&" is no keyboard mnemonic. It may also
// hold child content (a row of an icon and labels) laid out inside it.
class Button : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
    // Declared here for the style sheet's sake (see Classes.h).
    Q_PROPERTY(QString class MEMBER _classes)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
public:
    explicit Button(QWidget *parent = nullptr);
    explicit Button(const QString &caption, QWidget *parent = nullptr);

    QString Caption() const { return CaptionOf(this); }
    void SetCaption(const QString &caption) { SetCaptionOf(this, caption); }

    // The same for any button (for instance one from a layout tree).
    static QString CaptionOf(const QAbstractButton *b);
    static void SetCaptionOf(QAbstractButton *b, const QString &caption);
    static QString Escape(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _classes;
};
