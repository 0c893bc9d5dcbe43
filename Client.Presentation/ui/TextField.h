#pragma once

#include <QWidget>

class Label;
class QLineEdit;
class QPlainTextEdit;

// A text field: its label above a single-line or multi-line editor. The value, the
// length limit (raised or lowered at any time) and password mode are its own.
class TextField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString label READ LabelText WRITE SetLabel)
    Q_PROPERTY(QString value READ Value WRITE SetValue NOTIFY ValueChanged)
    Q_PROPERTY(int maxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool password READ Password WRITE SetPassword)
    Q_PROPERTY(bool multiline READ Multiline WRITE SetMultiline)
public:
    explicit TextField(QWidget *parent = nullptr);
    TextField(const QString &name, const QString &label, const QString &value, QWidget *parent = nullptr);

    QString LabelText() const;
    void SetLabel(const QString &text);
    QString Value() const;
    void SetValue(const QString &value);
    int MaxLength() const { return _maxLength; }
    // A lower limit cuts a longer value.
    void SetMaxLength(int length);
    bool Password() const { return _password; }
    void SetPassword(bool on);
    bool Multiline() const { return _multi != nullptr; }
    void SetMultiline(bool on);

    // The editor that takes the keys (a QLineEdit or a QPlainTextEdit).
    QWidget *Editor() const;
    Label *LabelElement() const { return _label; }

signals:
    void ValueChanged(const QString &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void Align();
    void Limit();
    Label *_label;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_multi = nullptr;
    int _maxLength = 32767;
    bool _password = false;
    bool _limiting = false;
};
