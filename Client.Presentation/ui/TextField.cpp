/*
 * A text input with an optional label above a single editor, either _line or _multi, while the
 * other pointer is null. SetMultiline swaps the two, carrying the text over and putting the length
 * limit, names, focus and alignment back in place. QLineEdit keeps to the limit by itself;
 * QPlainTextEdit has none, so Limit cuts its text after each change. Edits in both are passed on
 * through ValueChanged.
 */
#include "TextField.h"

#include "Label.h"
#include "Scale.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

TextField::TextField(QWidget *parent)
    : QWidget(parent)
    , _label(new Label)
{
    // A plain QWidget subclass doesn't paint its style-sheet background without this.
    setAttribute(Qt::WA_StyledBackground);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Scale::Spacing(this, 4);
    _label->setObjectName(QStringLiteral("field-label"));
    _label->setProperty("class", QStringLiteral("field-label"));
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    _label->hide();
    l->addWidget(_label);
    // Makes the first editor, which Value and SetValue rely on.
    SetMultiline(false);
}

TextField::TextField(const QString &name, const QString &label, const QString &value, QWidget *parent)
    : TextField(parent)
{
    setObjectName(name);
    SetLabel(label);
    SetValue(value);
}

QString TextField::LabelText() const
{
    return _label->text();
}

void TextField::SetLabel(const QString &text)
{
    _label->setText(text);
    _label->setVisible(!text.isEmpty());
}

QString TextField::Value() const
{
    return _multi ? _multi->toPlainText() : _line->text();
}

void TextField::SetValue(const QString &value)
{
    // Cut before comparing, so setting the same overlong text twice changes nothing the second
    // time. Equal text returns early, which keeps the cursor and sends no ValueChanged.
    const QString v = value.left(_maxLength);
    if (v == Value())
        return;
    if (_multi)
        _multi->setPlainText(v);
    else
        _line->setText(v);
}

void TextField::SetMaxLength(int length)
{
    _maxLength = qMax(0, length);
    if (_line)
        _line->setMaxLength(_maxLength);
    Limit();
}

void TextField::SetPassword(bool on)
{
    // Remembered while the field is multiline, where it has no effect, and applied when a line
    // editor is made again.
    _password = on;
    if (_line)
        _line->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::SetMultiline(bool on)
{
    // The pointer test lets the constructor's first call through, when there is no editor yet.
    if (on == Multiline() && (_line || _multi))
        return;
    const QString old = (_line || _multi) ? Value() : QString();
    delete _line;
    delete _multi;
    _line = nullptr;
    _multi = nullptr;
    auto *l = static_cast<QVBoxLayout *>(layout());
    if (on) {
        _multi = new QPlainTextEdit;
        _multi->setTabChangesFocus(true);
        // The text goes in before the signal is connected, here and for the line editor, so a swap
        // doesn't report a changed value.
        _multi->setPlainText(old.left(_maxLength));
        connect(_multi, &QPlainTextEdit::textChanged, this, [this] {
            Limit();
            // Limit's own rewrite fires textChanged again from inside; that nested call is not
            // reported.
            if (!_limiting)
                emit ValueChanged(Value());
        });
        l->addWidget(_multi);
    } else {
        _line = new QLineEdit;
        _line->setMaxLength(_maxLength);
        _line->setEchoMode(_password ? QLineEdit::Password : QLineEdit::Normal);
        _line->setText(old);
        connect(_line, &QLineEdit::textChanged, this, &TextField::ValueChanged);
        l->addWidget(_line);
    }
    Editor()->setObjectName(QStringLiteral("field-input"));
    Editor()->setProperty("class", QStringLiteral("field-input"));
    setFocusProxy(Editor());
    Align();
}

// AlignAbsolute makes left and right mean the real sides, so Qt doesn't flip them again by text
// direction. Runs for each new editor and whenever the layout direction changes.
void TextField::Align()
{
    // A typed Latin name starts where an Arabic one does, at the layout's start.
    const Qt::Alignment start
        = Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    if (_line)
        _line->setAlignment(start | Qt::AlignVCenter);
    if (_multi) {
        QTextOption option = _multi->document()->defaultTextOption();
        option.setAlignment(start);
        option.setTextDirection(layoutDirection());
        QTextDocument *document = _multi->document();
        if (option.alignment() == document->defaultTextOption().alignment()
            && option.textDirection() == document->defaultTextOption().textDirection())
            return;
        document->setDefaultTextOption(option);
        // The plain-text layout keeps lines it has laid out: lay the text out again.
        document->markContentsDirty(0, document->characterCount());
    }
}

void TextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        Align();
    QWidget::changeEvent(event);
}

// With a limit of 5, "abcdef" is cut to "abcde". setPlainText puts the cursor at the start, so it
// is moved to the end for typing to go on there. The flag stops the rewrite from calling back into
// this method.
void TextField::Limit()
{
    if (!_multi || _limiting)
        return;
    const QString v = _multi->toPlainText();
    if (v.size() <= _maxLength)
        return;
    _limiting = true;
    _multi->setPlainText(v.left(_maxLength));
    _multi->moveCursor(QTextCursor::End);
    _limiting = false;
    emit ValueChanged(Value());
}

QWidget *TextField::Editor() const
{
    if (_multi)
        return _multi;
    return _line;
}
