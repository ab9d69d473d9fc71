#include "TemplateXmlReader.h"

#include "BoxGrid.h"
#include "ChartBox.h"
#include "ColumnBox.h"
#include "DriveThruColumn.h"
#include "FieldBox.h"
#include "ProgramPaths.h"
#include "ScreenLayout.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

struct TemplateXmlReader::Document {
    pugi::xml_document document;
    pugi::xml_node root;
    pugi::xml_node cursor;
    pugi::xml_node currentBoundingBox;
    pugi::xml_node currentBox;
};

namespace {

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// A decimal integer, saturating at the int range; nothing when the text is not one.
std::optional<int> ParseCount(std::string_view text)
{
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    constexpr long long limit = 1LL + std::numeric_limits<int>::max();
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min(value * 10 + (c - '0'), limit);
    }
    if (negative)
        return int(std::max(-value, (long long)std::numeric_limits<int>::min()));
    return int(std::min(value, (long long)std::numeric_limits<int>::max()));
}

// A decimal number with "." as the decimal point whatever the user's locale; nothing when the
// text is not one or is not finite.
std::optional<float> ParseSize(std::string_view text)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The parser's UTF-8 as text. QString::fromUtf8 would drop a U+FEFF that begins it, so that a
// name starting with one would lose it at every read.
QString Utf8(std::string_view text)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

// An attribute's text, empty when the element has none; nothing when the node is no element.
std::optional<QString> OptionalText(const pugi::xml_node& node, const char* name)
{
    if (node.type() != pugi::node_element)
        return std::nullopt;
    return Utf8(node.attribute(name).value());
}

std::optional<int> RequiredCount(const pugi::xml_node& node, const char* name)
{
    if (node.type() != pugi::node_element)
        return std::nullopt;
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return std::nullopt;
    return ParseCount(attribute.value());
}

std::optional<float> RequiredSize(const pugi::xml_node& node, const char* name)
{
    if (node.type() != pugi::node_element)
        return std::nullopt;
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return std::nullopt;
    return ParseSize(attribute.value());
}

// All character data inside a node, in document order; walked without recursion so that no
// nesting depth can exhaust the stack.
std::optional<QString> TextContent(const pugi::xml_node& node)
{
    if (!node)
        return std::nullopt;
    std::string text;
    pugi::xml_node current = node;
    while (current) {
        if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata)
            text += current.value();
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        while (current && current != node && !current.next_sibling())
            current = current.parent();
        if (!current || current == node)
            break;
        current = current.next_sibling();
    }
    return Utf8(text);
}

// The encoding name of the XML declaration at the start of 8-bit text: empty when there is no
// declaration or it names no encoding; nothing when the declaration names one in a form that
// cannot be read.
std::optional<QByteArray> DeclaredEncoding(const QByteArray& bytes)
{
    static const QRegularExpression declaration(QStringLiteral("^<\\?xml[ \t\r\n][^>]*?\\?>"));
    static const QRegularExpression encoding(
        QStringLiteral("[ \t\r\n]encoding[ \t\r\n]*=[ \t\r\n]*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    // The declaration is ASCII in every 8-bit encoding XML admits.
    const QString head = QString::fromLatin1(bytes.left(1024));
    const QRegularExpressionMatch found = declaration.match(head);
    if (!found.hasMatch())
        return QByteArray();
    const QString text = found.captured();
    if (!text.contains(QStringLiteral("encoding")))
        return QByteArray();
    const QRegularExpressionMatch name = encoding.match(text);
    if (!name.hasMatch())
        return std::nullopt;
    return name.captured(2).toLatin1();
}

// The text of a template file as UTF-8, decoded as XML 1.0 prescribes: a byte-order mark decides;
// without one, the encoding of the declaration, UTF-8 when it names none. Nothing when the bytes
// are in an encoding that cannot be decoded here or are not valid in it, so that such a file
// fails to load instead of loading with replacement characters in its names.
std::optional<QByteArray> DecodedText(const QByteArray& bytes)
{
    struct Mark {
        QByteArrayView bytes;
        QStringConverter::Encoding encoding;
    };
    // UTF-32 LE before UTF-16 LE, whose mark begins it.
    static constexpr Mark marks[] = {
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE},
        {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE},
        {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE},
        {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE},
    };
    // The mark is taken off here, once; any further U+FEFF is a character of the text.
    constexpr QStringConverter::Flags flags
        = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    std::optional<QStringDecoder> decoder;
    qsizetype start = 0;
    for (const Mark& mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            decoder.emplace(mark.encoding, flags);
            start = mark.bytes.size();
            break;
        }
    }
    if (!decoder) {
        // A 16- or 32-bit encoding without its byte-order mark: XML requires the mark of UTF-16,
        // and the declaration cannot tell the byte order.
        static constexpr QByteArrayView wideStarts[] = {QByteArrayView("\x00\x00\x00<", 4),
            QByteArrayView("<\x00\x00\x00", 4), QByteArrayView("\x00<\x00?", 4), QByteArrayView("<\x00?\x00", 4)};
        for (const QByteArrayView wide : wideStarts) {
            if (bytes.startsWith(wide))
                return std::nullopt;
        }
        const std::optional<QByteArray> name = DeclaredEncoding(bytes);
        if (!name)
            return std::nullopt;
        if (name->isEmpty()) {
            decoder.emplace(QStringConverter::Utf8, flags);
        } else {
            const std::optional<QStringConverter::Encoding> known
                = QStringConverter::encodingForName(name->constData());
            // 8-bit text cannot be UTF-16 or UTF-32, whatever it declares; the local 8-bit
            // encoding differs from one machine to the next.
            if (known && *known != QStringConverter::Utf8 && *known != QStringConverter::Latin1)
                return std::nullopt;
            decoder.emplace(name->constData(), flags);
        }
    }
    if (!decoder->isValid())
        return std::nullopt;
    const QString text = decoder->decode(QByteArrayView(bytes).sliced(start));
    if (decoder->hasError())
        return std::nullopt;
    return text.toUtf8();
}

} // namespace

TemplateXmlReader::TemplateXmlReader() = default;

TemplateXmlReader::~TemplateXmlReader() = default;

bool TemplateXmlReader::Load(const QString& path)
{
    document.reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > maxFileSize)
        return false;
    const QByteArray bytes = file.read(maxFileSize + 1);
    if (bytes.size() > maxFileSize)
        return false;
    return LoadFromMemory(bytes);
}

bool TemplateXmlReader::LoadFromMemory(const QByteArray& bytes)
{
    document.reset();
    if (bytes.size() > maxFileSize)
        return false;
    const std::optional<QByteArray> text = DecodedText(bytes);
    if (!text)
        return false;
    auto loaded = std::make_unique<Document>();
    // Whitespace between elements is dropped, but an element's only text is kept even when it
    // is all blanks, so that a side of " " reads back as written.
    const pugi::xml_parse_result result = loaded->document.load_buffer(text->constData(), size_t(text->size()),
        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!result)
        return false;
    loaded->root = loaded->document.document_element();
    if (!loaded->root)
        return false;
    loaded->cursor = loaded->root;
    document = std::move(loaded);
    return true;
}

std::optional<QString> TemplateXmlReader::GetDirection()
{
    if (!document)
        return std::nullopt;
    document->cursor = document->cursor.first_child();
    return OptionalText(document->cursor, "direction");
}

std::optional<int> TemplateXmlReader::GetStrips()
{
    if (!document)
        return std::nullopt;
    return RequiredCount(document->cursor, "strips");
}

std::optional<int> TemplateXmlReader::GetDriveThruWidth()
{
    if (!document || document->cursor.type() != pugi::node_element)
        return std::nullopt;
    const pugi::xml_attribute attribute = document->cursor.attribute("drivethruwidth");
    if (!attribute)
        return -1;
    return ParseCount(attribute.value());
}

std::optional<int> TemplateXmlReader::NextBoundingBox()
{
    if (!document)
        return std::nullopt;
    Document& d = *document;
    if (std::strcmp(d.cursor.name(), "template") == 0)
        d.cursor = d.cursor.first_child();
    else
        d.cursor = d.currentBoundingBox.next_sibling();
    d.currentBoundingBox = d.cursor;
    return RequiredCount(d.cursor, "boxes");
}

std::optional<float> TemplateXmlReader::NextBoxWidth()
{
    if (!document)
        return std::nullopt;
    Document& d = *document;
    if (std::strcmp(d.cursor.name(), "bounding_box") == 0)
        d.cursor = d.cursor.first_child();
    else
        d.cursor = d.cursor.next_sibling();
    return RequiredSize(d.cursor, "width");
}

std::optional<float> TemplateXmlReader::GetHeight()
{
    if (!document)
        return std::nullopt;
    return RequiredSize(document->cursor, "height");
}

std::optional<QString> TemplateXmlReader::GetOrientation()
{
    if (!document)
        return std::nullopt;
    return OptionalText(document->cursor, "orientation");
}

std::optional<QString> TemplateXmlReader::GetBoxType()
{
    if (!document)
        return std::nullopt;
    return OptionalText(document->cursor, "box_type");
}

std::optional<QString> TemplateXmlReader::GetEvent()
{
    if (!document)
        return std::nullopt;
    Document& d = *document;
    d.currentBox = d.cursor;
    d.cursor = d.cursor.first_child();
    return TextContent(d.cursor);
}

std::optional<QString> TemplateXmlReader::GetInformation()
{
    if (!document)
        return std::nullopt;
    document->cursor = document->cursor.next_sibling();
    return TextContent(document->cursor);
}

std::optional<QString> TemplateXmlReader::GetSide()
{
    if (!document)
        return std::nullopt;
    Document& d = *document;
    d.cursor = d.cursor.next_sibling();
    std::optional<QString> text = TextContent(d.cursor);
    d.cursor = d.currentBox;
    return text;
}

std::optional<QString> TemplateXmlReader::GetChartType()
{
    if (!document)
        return std::nullopt;
    return OptionalText(document->cursor, "chart_type");
}

bool IsBareTemplateName(const QString& fileName)
{
    // Dots inside a name ("lanes..v2.xml") lead nowhere else; only the two names that stand for
    // folders do.
    return !fileName.isEmpty() && fileName != u"." && fileName != u".." && !fileName.contains(u'/')
        && !fileName.contains(u'\\') && !fileName.contains(QChar(u'\0'));
}

namespace {

constexpr ColorRef black = 0x000000;
constexpr ColorRef captionBlue = 0xFF0000;

int OrientationOf(const QString& text)
{
    if (text == u"right")
        return 2;
    if (text == u"bottom")
        return 4;
    return 0;
}

struct BoxElement {
    float width = 0;
    float height = 0;
    int orientation = 0;
    QString boxType;
    QString event;
    QString information;
    QString side;
    QString chartType;
};

std::optional<BoxElement> ReadBox(TemplateXmlReader& reader)
{
    BoxElement e;
    const std::optional<float> width = reader.NextBoxWidth();
    if (!width)
        return std::nullopt;
    const std::optional<float> height = reader.GetHeight();
    const std::optional<QString> orientation = reader.GetOrientation();
    const std::optional<QString> boxType = reader.GetBoxType();
    if (!height || !orientation || !boxType)
        return std::nullopt;
    const std::optional<QString> event = reader.GetEvent();
    const std::optional<QString> information = event ? reader.GetInformation() : std::nullopt;
    const std::optional<QString> side = information ? reader.GetSide() : std::nullopt;
    if (!side)
        return std::nullopt;
    const std::optional<QString> chartType = reader.GetChartType();
    if (!chartType)
        return std::nullopt;
    e.width = *width;
    e.height = *height;
    e.orientation = OrientationOf(*orientation);
    e.boxType = *boxType;
    e.event = *event;
    e.information = *information;
    e.side = *side;
    e.chartType = *chartType;
    return e;
}

std::unique_ptr<Box> MakeBox(const BoxElement& e, bool preview, int numberOfEvents, int maxChartLabels)
{
    const int captionPosition = e.orientation == 2 ? 2 : 4;
    std::unique_ptr<Box> box;
    if (preview || e.boxType == u"fieldBox") {
        auto field
            = std::make_unique<FieldBox>(0.0f, 0.0f, e.width, e.height, false, false, captionPosition, e.orientation);
        if (!preview) {
            field->hasCaption = true;
            field->showValue = true;
            field->captionBrush = SolidBrush(captionBlue);
            field->brush = SolidBrush(black);
        }
        box = std::move(field);
    } else if (e.boxType == u"chartBox") {
        auto chart = std::make_unique<ChartBox>(
            0.0f, 0.0f, e.width, e.height, e.chartType, e.orientation, maxChartLabels, true, 4);
        chart->showCaption = true;
        chart->captionBrush = SolidBrush(captionBlue);
        box = std::move(chart);
    } else {
        box = std::make_unique<ColumnBox>(e.width, e.height, numberOfEvents, e.orientation);
    }
    box->SetInformation(e.information);
    box->SetEvent(e.event);
    box->SetSide(e.side);
    box->SetChartType(e.chartType);
    if (preview)
        box->SetPen(black, 1);
    return box;
}

bool BuildFromReader(TemplateXmlReader& reader, int numberOfDriveThrus, ScreenLayout& layout, bool preview,
    int numberOfEvents, int maxChartLabels)
{
    const std::optional<QString> direction = reader.GetDirection();
    if (!direction)
        return false;
    const std::optional<int> stripCount = reader.GetStrips();
    const std::optional<int> width = reader.GetDriveThruWidth();
    if (!width)
        return false;
    // Set before any box is read; it stands even when the load fails further on.
    drivethruwidth = *width;
    if (drivethruwidth == -1) {
        if (numberOfDriveThrus == 1)
            drivethruwidth = 20;
        else if (numberOfDriveThrus == 2)
            drivethruwidth = 15;
    }
    if (!stripCount)
        return false;

    // Every strip and box needs an element of its own, so the counts in the file bound nothing
    // beyond what the file holds; no room is reserved from them.
    BoxGrid::Strips strips;
    for (int s = 0; s < *stripCount; ++s) {
        const std::optional<int> boxCount = reader.NextBoundingBox();
        if (!boxCount)
            return false;
        BoxGrid::Strip strip;
        for (int b = 0; b < *boxCount; ++b) {
            const std::optional<BoxElement> element = ReadBox(reader);
            if (!element)
                return false;
            strip.push_back(MakeBox(*element, preview, numberOfEvents, maxChartLabels));
        }
        strips.push_back(std::move(strip));
    }
    layout.CreateGrid(std::move(strips), *direction == u"rowwise" ? 0 : 1);
    return true;
}

} // namespace

bool LoadTemplateFromMemory(int numberOfDriveThrus, ScreenLayout& layout, const QByteArray& bytes, bool preview,
    int numberOfEvents, int maxChartLabels)
{
    if (!layout.reader.LoadFromMemory(bytes))
        return false;
    return BuildFromReader(layout.reader, numberOfDriveThrus, layout, preview, numberOfEvents, maxChartLabels);
}

bool LoadTemplate(int numberOfDriveThrus, ScreenLayout& layout, const QString& fileName, bool preview,
    int numberOfEvents, int maxChartLabels)
{
    // The name comes from the settings file: it may only name a file inside the templates folder.
    if (!IsBareTemplateName(fileName))
        return false;
    if (!layout.reader.Load(ProgramPaths::TemplatesFolder() + u'/' + fileName))
        return false;
    return BuildFromReader(layout.reader, numberOfDriveThrus, layout, preview, numberOfEvents, maxChartLabels);
}
