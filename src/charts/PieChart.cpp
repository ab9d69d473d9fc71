/*
 * Records the settings of a pie and paints it in two passes, first the sectors and then the
 * labels, so that no sector covers a label. Angles and label texts come from share(), which
 * measures a value against the sum of the positive ones. One index links a value with its text,
 * its data colour and its label style.
 */
#include "PieChart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

QFont fontOf(const LabelStyle& style)
{
    QFont font(style.font.isEmpty() ? QStringLiteral("Arial") : style.font);
    // A size that is not finite or not above 0 falls back to 8 points, and a huge one is capped at
    // 1000.
    font.setPointSizeF(std::isfinite(style.size) && style.size > 0 ? std::min(style.size, 1000.0) : 8);
    return font;
}

} // namespace

void Sector::setLabelStyle(const QString& font, double size, Color colour)
{
    styled = true;
    style = {font, size, colour};
}

PieChart::PieChart(int width, int height, Color background, Color edge, int raised)
    : BaseChart(width, height, background, edge, raised)
    , centreX(this->width() / 2)
    , centreY(this->height() / 2)
    , pieRadius(std::min(this->width(), this->height()) / 3)
{
}

void PieChart::setPieSize(int x, int y, int radius)
{
    centreX = x;
    centreY = y;
    pieRadius = std::max(radius, 0);
}

void PieChart::set3D(int depth, double angle, bool shadowMode)
{
    depth3D = depth;
    angle3D = angle;
    shadow = shadowMode;
}

void PieChart::setData(std::span<const double> values, const QStringList& labels)
{
    data.assign(values.begin(), values.end());
    dataLabels = labels;
}

void PieChart::setLabelPos(int position, Color joinLineColour)
{
    labelPos = position;
    joinColour = joinLineColour;
}

void PieChart::setLabelStyle(const QString& font, double size, Color colour)
{
    defaultStyle = {font, size, colour};
}

void PieChart::setLabelFormat(const QString& labelFormat)
{
    format = labelFormat;
}

Sector& PieChart::sector(int index)
{
    if (index < 0 || index >= maxSectors)
        return spare;
    // Asking for sector 3 first also creates 0 to 2. A deque that grows at its end leaves existing
    // elements in place, which keeps references handed out earlier valid; a vector would move
    // them.
    while (sectors.size() <= std::size_t(index))
        sectors.emplace_back();
    return sectors[std::size_t(index)];
}

const LabelStyle& PieChart::labelStyleOf(int index) const
{
    if (index >= 0 && std::size_t(index) < sectors.size() && sectors[std::size_t(index)].hasLabelStyle())
        return sectors[std::size_t(index)].labelStyle();
    return defaultStyle;
}

double PieChart::positiveTotal() const
{
    double total = 0;
    for (double value : data) {
        if (!isNoValue(value) && value > 0)
            total += value;
    }
    // Finite values can still add up to infinity; a total of 0 then makes every share 0.
    return std::isfinite(total) ? total : 0;
}

double PieChart::share(int index) const
{
    if (index < 0 || std::size_t(index) >= data.size())
        return 0;
    const double value = data[std::size_t(index)];
    const double total = positiveTotal();
    if (isNoValue(value) || value <= 0 || total <= 0)
        return 0;
    // With the values 1, -5 and 3 the total is 4, so the shares are 25, 0 and 75 percent.
    return value / total * 100;
}

double PieChart::startAngle(int index) const
{
    double start = 0;
    for (int i = 0; i < index && std::size_t(i) < data.size(); ++i)
        start += spanAngle(i);
    return start;
}

QString PieChart::labelText(int index) const
{
    const double percent = share(index);
    if (percent <= 0)
        return {};
    // Only these three names match, with an optional number of decimals; other text in braces
    // stays as written.
    static const QRegularExpression field(QStringLiteral("\\{(percent|value|label)(?:\\|(\\d+))?\\}"));
    QString text;
    qsizetype last = 0;
    for (auto it = field.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += QStringView(format).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        // Without digits the second capture is empty and 2 decimals are used; "{percent|99}" is
        // limited to 15.
        const int decimals = match.capturedLength(2) > 0 ? std::min(match.captured(2).toInt(), 15) : 2;
        if (name == QLatin1String("percent"))
            text += QString::number(percent, 'f', decimals);
        else if (name == QLatin1String("value"))
            text += QString::number(data[std::size_t(index)], 'f', decimals);
        else if (index < dataLabels.size())
            text += dataLabels[index];
        last = match.capturedEnd();
    }
    // Copies the text after the last placeholder, or the whole format when it has none.
    text += QStringView(format).mid(last);
    return text;
}

QImage PieChart::render() const
{
    QImage image;
    QPainter painter;
    if (!beginImage(image, painter))
        return image;
    // The background is already painted, so a pie without radius or positive data returns just
    // that.
    if (pieRadius <= 0 || positiveTotal() <= 0) {
        painter.end();
        return image;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(centreX - pieRadius, centreY - pieRadius, 2.0 * pieRadius, 2.0 * pieRadius);
    // Positive values from maxSectors on get no sector but still count in the total.
    const int count = int(std::min<std::size_t>(data.size(), maxSectors));
    double start = 0;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double span = spanAngle(i);
        if (span <= 0)
            continue;
        QPainterPath path;
        path.moveTo(box.center());
        // Qt counts angles anticlockwise from three o'clock.
        path.arcTo(box, 90 - start, -span);
        path.closeSubpath();
        painter.fillPath(path, toQColor(dataColor(i)));
        start += span;
    }

    // The second pass restarts the running angle and skips the same empty sectors, so each label
    // meets its own sector.
    start = 0;
    for (int i = 0; i < count; ++i) {
        const double span = spanAngle(i);
        if (span <= 0)
            continue;
        // The middle angle in radians, clockwise from twelve o'clock, which is why x below uses
        // the sine and y the negated cosine: at 90 degrees the label lies to the right of the
        // centre.
        const double middle = (start + span / 2) * M_PI / 180;
        start += span;
        const LabelStyle& style = labelStyleOf(i);
        if (!isVisible(resolveColor(style.colour, 0x000000)))
            continue;
        const QString text = labelText(i);
        const QFont font = fontOf(style);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        // The label box's extent along the radius, so that its edge, not its centre, keeps the
        // given distance from the rim.
        const double halfExtent
            = (std::fabs(std::sin(middle)) * size.width() + std::fabs(std::cos(middle)) * size.height()) / 2;
        // With a radius of 100 and a half extent of 15, position -10 gives 75 and position 10
        // gives 125. The lower limit of 0 stops a wide label in a small pie from crossing the
        // centre to the opposite side.
        const double distance
            = labelPos < 0 ? std::max(0.0, pieRadius + labelPos - halfExtent) : pieRadius + labelPos + halfExtent;
        const QPointF centre(centreX + distance * std::sin(middle), centreY - distance * std::cos(middle));
        painter.setFont(font);
        painter.setPen(toQColor(resolveColor(style.colour, 0x000000)));
        painter.drawText(
            QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
            Qt::AlignCenter | Qt::TextDontClip, text);
    }
    painter.end();
    return image;
}

} // namespace chart
