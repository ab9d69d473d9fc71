#include "TextHelpers.h"

#include "DisplayValues.h"
#include "ProgramPaths.h"
#include "ResourceModule.h"

#include <algorithm>
#include <array>

namespace {

struct KeywordRow {
    unsigned id;
    const char16_t* keyword;
};

// Both directions test the rows in this order.
constexpr std::array<KeywordRow, 9> keywordTable {{
    {160, u"TIME"},
    {161, u"AVERAGE"},
    {162, u"TARGET %"},
    {163, u"TIME/AVERAGE"},
    {155, u"TOTAL CARS"},
    {156, u"PULLOUTS"},
    {157, u"CARS IN LANE"},
    {158, u"MAXIMUM CARS"},
    {159, u"ALL"},
}};

constexpr int maxLoadedTextLength = 1022;

} // namespace

QString FormatTime(int seconds)
{
    if (ShowTimeInSeconds)
        return QString::number(seconds);

    QString text;
    const int hours = seconds / 3600;
    if (hours > 0)
        text += QString::number(hours) + u':';
    const int rest = seconds - hours * 3600;
    const int minutes = rest / 60;
    if (hours > 0)
        text += (minutes <= 9 ? QStringLiteral("0") : QString()) + QString::number(minutes);
    else if (minutes > 0)
        text += QString::number(minutes);
    // A negative time keeps its sign behind the zero (-75 gives :0-15); the timer sends none.
    const int secs = rest - minutes * 60;
    text += (secs <= 9 ? QStringLiteral(":0") : QStringLiteral(":")) + QString::number(secs);
    return text;
}

Grade GradeOf(int time, const EventRecord& event)
{
    for (int g = GradeA; g < GradeF; ++g) {
        if (time <= event.grades[g].limit)
            return Grade(g);
    }
    return GradeF;
}

int GetGradeColor(int time, const EventRecord& event)
{
    return GradeColors[GradeOf(time, event)];
}

QString FormatPercent(int value)
{
    return QString::number(value) + u'%';
}

QString MutexNameFromPath(const QString& programPath)
{
    QString name = programPath;
    const qsizetype fileStart = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= fileStart)
        name.truncate(dot);
    name.remove(u':');
    name.replace(u'\\', u'_');
    name.replace(u'/', u'_');
    return name;
}

QString GetInstanceMutexName()
{
    return MutexNameFromPath(ProgramPaths::ProgramPath());
}

ColorRef RgbToColorref(int rgb)
{
    const auto value = std::uint32_t(rgb);
    const std::uint32_t red = (value >> 16) & 0xFF;
    const std::uint32_t green = (value >> 8) & 0xFF;
    const std::uint32_t blue = value & 0xFF;
    return red | (green << 8) | (blue << 16);
}

QString LoadText(unsigned id)
{
    return CurrentResourceModule().String(id).left(maxLoadedTextLength);
}

QString KeywordFromLabel(const QString& label)
{
    for (const KeywordRow& row : keywordTable) {
        const QString text = LoadText(row.id);
        // A pack without the id gives an empty text, which must not turn an unset event or
        // information into this keyword.
        if (!text.isEmpty() && text == label)
            return QString::fromUtf16(row.keyword);
    }
    return label;
}

QString LabelFromKeyword(const QString& keyword)
{
    for (const KeywordRow& row : keywordTable) {
        if (keyword == QStringView(row.keyword))
            return LoadText(row.id);
    }
    return keyword;
}

bool IsLaneEvent(QStringView keyword)
{
    return keyword == u"ALL" || keyword == u"CARS IN LANE" || keyword == u"MAXIMUM CARS" || keyword == u"PULLOUTS"
        || keyword == u"TOTAL CARS";
}

QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        // A surrogate pair stands for one character, which XML allows; a lone half is no
        // character at all.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            out += text.at(++i);
            continue;
        }
        if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            continue;
        switch (c) {
        // Kept as references: a parser turns a raw tab or line break in an attribute into a blank,
        // and a raw CR or CR LF in text into LF.
        case u'\t':
            out += u"&#9;";
            break;
        case u'\n':
            out += u"&#10;";
            break;
        case u'\r':
            out += u"&#13;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        default:
            // The other control characters cannot stand in an XML 1.0 document, not even as
            // references; they are dropped.
            if (c >= 0x20)
                out += QChar(c);
        }
    }
    return out;
}
