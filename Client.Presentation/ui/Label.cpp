#include "Label.h"

#include "TextDirection.h"

#include <QPainter>
#include <QStyleOption>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace {
const QChar Ellipsis(0x2026);

// The height of a laid-out text: its lines one under the other, at least a line of the font.
int LinesHeight(const QTextLayout &layout, const QFontMetricsF &fm)
{
    double height = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        height += layout.lineAt(i).height();
    return int(std::ceil(qMax(height, fm.height())));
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
    // The style sheet draws a label's margin, border and background on the sides it names, but
    // hands the frame its contents mirrored in a right-to-left layout: a pill with a margin on
    // one side would show its text shifted out of its background. Mirrored back, they agree.
    if (isRightToLeft() && style()->inherits("QStyleSheetStyle"))
        contents.moveLeft(width() - contents.left() - contents.width());
    return contents.marginsRemoved(QMargins(m, m, m, m));
}

const QTextLayout &Label::Layout(Laid &slot, const QString &shown, int width) const
{
    const QFont f = font();
    if (slot.layout && slot.width == width && slot.text == shown && slot.direction == layoutDirection()
        && slot.font == f)
        return *slot.layout;
    QString laid = shown;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(laid, f);
    layout->setCacheEnabled(true);
    // Placed on the left: the lines are aligned in the box when drawn.
    layout->setTextOption(
        TextDirection::Option(layoutDirection(), Qt::AlignLeft | Qt::AlignAbsolute, width >= 0, laid));
    // Lines one under the other on whole pixels, as QPainter::drawText places them.
    const qreal leading = QFontMetricsF(f).leading();
    qreal y = -leading;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width >= 0 ? width : 1e6);
        y = std::ceil(y + leading);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    slot = Laid { shown, f, layoutDirection(), width, std::move(layout) };
    return *slot.layout;
}

int Label::TextHeight(int textWidth) const
{
    const QString shown = Drawn();
    const QFontMetricsF fm(font());
    if (!wordWrap() || textWidth <= 0) {
        const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
        return int(std::ceil(fm.lineSpacing() * (lines - 1) + fm.height()));
    }
    // As wide as its widest line or wider, the text wraps nowhere: its lines are the one-line layout's.
    if (textWidth >= NaturalWidth(shown))
        return LinesHeight(Layout(_oneLine, shown, -1), fm);
    const QFont f = font();
    if (_heights.text != shown || _heights.font != f || _heights.direction != int(layoutDirection())) {
        _heights = Heights { shown, f, int(layoutDirection()), {} };
    } else {
        for (const auto &[width, height] : _heights.byWidth)
            if (width == textWidth)
                return height;
    }
    Laid wrapped;
    const int result = LinesHeight(Layout(wrapped, shown, textWidth), fm);
    if (_heights.byWidth.size() >= 4)
        _heights.byWidth.removeFirst();
    _heights.byWidth.append({ textWidth, result });
    return result;
}

int Label::NaturalWidth(const QString &shown) const
{
    const QTextLayout &layout = Layout(_oneLine, shown, -1);
    // Measured as drawn and rounded up: a width a fraction short wraps or elides the last letter.
    if (_oneLine.natural < 0) {
        int width = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            width = qMax(width, int(std::ceil(layout.lineAt(i).naturalTextWidth())));
        _oneLine.natural = width;
    }
    return _oneLine.natural;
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
    // The style's background: Qt paints it under this paint once the style asked for it; from
    // then on the label paints it itself, with its text, so both can be kept as one picture.
    const bool qtPainted = testAttribute(Qt::WA_StyledBackground);
    if (qtPainted) {
        _styled = true;
        setAttribute(Qt::WA_StyledBackground, false);
    }
    const bool background = _styled && !qtPainted;
    QPainter p(this);
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const size_t key = StillKey(background, ratio);
    const bool small = qint64(width()) * height() * ratio * ratio <= StillPixels;
    if (!small || key != _stillKey || p.transform().type() > QTransform::TxTranslate) {
        // Kept only once it paints again as it did: a label that changes is drawn as it is.
        _stillKey = key;
        _still = QImage();
        Draw(p, background);
        return;
    }
    if (_still.isNull()) {
        _still = QImage((size() * ratio).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        _still.setDevicePixelRatio(ratio);
        _still.fill(Qt::transparent);
        QPainter on(&_still);
        Draw(on, background);
    }
    p.drawImage(QPoint(0, 0), _still);
}

size_t Label::StillKey(bool background, qreal ratio) const
{
    QStyleOption opt;
    opt.initFrom(this);
    const QPalette &pal = palette();
    return qHashMulti(0, text(), font(), _classes, size(), contentsRect(), ratio, background, _isolated,
        int(alignment()), wordWrap(), int(layoutDirection()), int(opt.state), margin(), indent(),
        pal.color(QPalette::Normal, foregroundRole()).rgba(),
        pal.color(QPalette::Disabled, foregroundRole()).rgba(), pal.color(backgroundRole()).rgba(),
        styleSheet());
}

void Label::hideEvent(QHideEvent *event)
{
    _still = QImage();
    _stillKey = 0;
    QLabel::hideEvent(event);
}

void Label::Draw(QPainter &p, bool background)
{
    if (background) {
        QStyleOption opt;
        opt.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    }
    drawFrame(&p);
    const QRect box = TextRect(contentsRect());
    if (box.isEmpty() || text().isEmpty())
        return;
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    // Vertical alignment by hand, in the text's height.
    const int height = qMin(box.height(), TextHeight(box.width()));
    int top = box.top();
    if (align & Qt::AlignVCenter)
        top = box.top() + (box.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        top = box.bottom() - height + 1;
    p.setClipRect(box);
    if (wordWrap()) {
        QString shown = Drawn();
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // The layout turns a logical alignment into a visual one by the text direction.
        const QTextOption option
            = TextDirection::Option(layoutDirection(), alignment() & Qt::AlignHorizontal_Mask, true, shown);
        p.setFont(font());
        p.drawText(QRectF(box.left(), top, box.width(), height), shown, option);
        return;
    }
    // The layout that measured the line draws it, each line aligned in the box as drawText
    // aligns it; an elided text is laid out on its own.
    const QString shown = ShownText();
    const QTextLayout &layout = Layout(shown == _oneLine.text ? _oneLine : _elided, shown, -1);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        qreal x = box.left();
        if (align & Qt::AlignRight)
            x += box.width() - line.horizontalAdvance();
        else if (align & Qt::AlignHCenter)
            x += (box.width() - line.horizontalAdvance()) / 2;
        line.draw(&p, QPointF(x, top));
    }
}
