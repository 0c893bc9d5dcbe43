#include "Label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace {
const QChar Ellipsis(0x2026);

// True when no character of the text has a strong direction: digits, signs, brackets, spaces.
bool Neutral(const QString &text)
{
    for (const QChar ch : text) {
        switch (ch.direction()) {
        case QChar::DirL:
        case QChar::DirR:
        case QChar::DirAL:
            return false;
        default:
            break;
        }
    }
    return true;
}

// A text with no letters in it ("(14|-9)", "-250", "1:02:05") reads left to right whatever the
// layout; its place in the box still follows the layout direction.
QTextOption Option(Qt::LayoutDirection direction, Qt::Alignment align, bool wrap, const QString &text)
{
    const bool neutral = Neutral(text);
    QTextOption o(neutral ? QStyle::visualAlignment(direction, align) | Qt::AlignAbsolute : align);
    o.setTextDirection(neutral ? Qt::LeftToRight : direction);
    o.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return o;
}
} // namespace

QString Label::Cut(const QString &text)
{
    if (text.size() <= DisplayLimit)
        return text;
    qsizetype n = DisplayLimit - 1;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + Ellipsis;
}

QString Label::Isolate(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

Label::Label(QWidget *parent)
    : Label(QString(), parent)
{
}

Label::Label(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setText(text);
}

void Label::setText(const QString &text)
{
    QLabel::setText(Cut(text));
}

Label *Label::SetIsolated(bool on)
{
    if (_isolated != on) {
        _isolated = on;
        updateGeometry();
        update();
    }
    return this;
}

bool Label::Ours() const
{
    // Pictures and movies stay the label's own.
    return pixmap().isNull() && !movie();
}

void Label::Enforce() const
{
    // A text set past setText (through QLabel) is cut before anything lays it out.
    if (text().size() > DisplayLimit)
        const_cast<Label *>(this)->QLabel::setText(Cut(text()));
}

QString Label::Drawn() const
{
    Enforce();
    return _isolated ? Isolate(text()) : text();
}

QMargins Label::Room() const
{
    const int m = margin();
    return contentsMargins() + QMargins(m, m, m, m);
}

QRect Label::TextRect(QRect contents) const
{
    const int m = margin();
    return contents.adjusted(m, m, -m, -m);
}

int Label::TextHeight(int textWidth) const
{
    const QString shown = Drawn();
    const QFontMetricsF fm(font());
    if (!wordWrap() || textWidth <= 0) {
        const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
        return int(std::ceil(fm.lineSpacing() * (lines - 1) + fm.height()));
    }
    const QFont f = font();
    if (_heights.text != shown || _heights.font != f || _heights.direction != int(layoutDirection())) {
        _heights = Heights { shown, f, int(layoutDirection()), {} };
    } else {
        for (const auto &[width, height] : _heights.byWidth)
            if (width == textWidth)
                return height;
    }
    QString laid = shown;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font());
    layout.setTextOption(Option(layoutDirection(), Qt::AlignLeft, true, laid));
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        height += line.height();
    }
    layout.endLayout();
    const int result = int(std::ceil(qMax(height, fm.height())));
    if (_heights.byWidth.size() >= 4)
        _heights.byWidth.removeFirst();
    _heights.byWidth.append({ textWidth, result });
    return result;
}

int Label::NaturalWidth(const QString &shown) const
{
    if (_measuredWidth >= 0 && _measured == shown && _measuredDirection == layoutDirection()
        && _measuredFont == font())
        return _measuredWidth;
    // Measured as drawn and rounded up: a width a fraction short wraps or elides the last letter.
    int width = 0;
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
        QTextLayout layout(line, font());
        layout.setTextOption(Option(layoutDirection(), Qt::AlignLeft, false, line));
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        if (laid.isValid()) {
            laid.setLineWidth(1e6);
            width = qMax(width, int(std::ceil(laid.naturalTextWidth())));
        }
        layout.endLayout();
    }
    _measured = shown;
    _measuredFont = font();
    _measuredDirection = layoutDirection();
    _measuredWidth = width;
    return width;
}

QSize Label::sizeHint() const
{
    if (!Ours())
        return QLabel::sizeHint();
    const QString shown = Drawn();
    const QFontMetrics fm(font());
    int width = NaturalWidth(shown);
    const QMargins room = Room();
    if (wordWrap()) {
        // A paragraph prefers a readable measure; the layout gives it its real width.
        width = qMin(width, fm.averageCharWidth() * 40);
    }
    width = qMin(width, QWIDGETSIZE_MAX / 2);
    return QSize(width + room.left() + room.right(), TextHeight(width) + room.top() + room.bottom());
}

QSize Label::minimumSizeHint() const
{
    if (!Ours())
        return QLabel::minimumSizeHint();
    // As narrow as "…": a one-line label elides, a wrapping one wraps.
    const QFontMetrics fm(font());
    const QMargins room = Room();
    const int width = text().isEmpty() ? 0 : fm.horizontalAdvance(Ellipsis);
    const int height = wordWrap() ? fm.height() : TextHeight(0);
    return QSize(width + room.left() + room.right(), height + room.top() + room.bottom());
}

bool Label::hasHeightForWidth() const
{
    return Ours() ? wordWrap() : QLabel::hasHeightForWidth();
}

int Label::heightForWidth(int width) const
{
    if (!Ours())
        return QLabel::heightForWidth(width);
    const QMargins room = Room();
    return TextHeight(width - room.left() - room.right()) + room.top() + room.bottom();
}

QString Label::ShownText() const
{
    const QString shown = Drawn();
    if (wordWrap())
        return shown;
    const int width = TextRect(contentsRect()).width();
    // What fits as measured for the layout is drawn whole: eliding shapes the text once more.
    if (NaturalWidth(shown) <= width)
        return shown;
    const QFontMetrics fm(font());
    QStringList lines = shown.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = fm.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

void Label::paintEvent(QPaintEvent *event)
{
    if (!Ours()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect box = TextRect(contentsRect());
    if (box.isEmpty() || text().isEmpty())
        return;
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    QString shown = wordWrap() ? Drawn() : ShownText();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The layout turns a logical alignment into a visual one by the text direction.
    QTextOption option = Option(layoutDirection(), alignment() & Qt::AlignHorizontal_Mask, wordWrap(), shown);
    // Vertical alignment by hand: QTextOption places horizontally only.
    const int height = qMin(box.height(), TextHeight(box.width()));
    QRect at = box;
    if (align & Qt::AlignVCenter)
        at.setTop(box.top() + (box.height() - height) / 2);
    else if (align & Qt::AlignBottom)
        at.setTop(box.bottom() - height + 1);
    at.setHeight(height);
    p.setClipRect(box);
    p.drawText(QRectF(at), shown, option);
}
