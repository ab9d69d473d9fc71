#include "TemplateXmlReader.h"

#include "BoxGrid.h"
#include "ChartBox.h"
#include "ColumnBox.h"
#include "FieldBox.h"
#include "Logger.h"
#include "ProgramPaths.h"
#include "ScreenLayout.h"
#include "TemplateWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct TemplateXmlReader::Document {
    // The text the document was parsed from, in place: the parser's names and values point into it.
    QByteArray text;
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

// The text of a template file as UTF-8, decoded as XML 1.0 prescribes.
struct DecodedTemplate {
    QByteArray text;
    // What to add to an offset in `text` to give one in the file; nothing when the file is not
    // UTF-8, so that offsets in the text are not those of the file.
    std::optional<qsizetype> fileOffset;
    // Why the bytes could not be decoded; empty when they were.
    QString failure;
};

// A byte-order mark decides; without one, the encoding of the declaration, UTF-8 when it names
// none. Bytes in an encoding that cannot be decoded here or not valid in it are refused, so that
// such a file fails to load instead of loading with replacement characters in its names.
DecodedTemplate DecodedText(const QByteArray& bytes)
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
    DecodedTemplate decoded;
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
            if (bytes.startsWith(wide)) {
                decoded.failure = QStringLiteral("it is in a 16- or 32-bit encoding without a byte-order mark");
                return decoded;
            }
        }
        const std::optional<QByteArray> name = DeclaredEncoding(bytes);
        if (!name) {
            decoded.failure = QStringLiteral("its XML declaration names its encoding in a form that cannot be read");
            return decoded;
        }
        if (name->isEmpty()) {
            decoder.emplace(QStringConverter::Utf8, flags);
        } else {
            const std::optional<QStringConverter::Encoding> known
                = QStringConverter::encodingForName(name->constData());
            // 8-bit text cannot be UTF-16 or UTF-32, whatever it declares; the local 8-bit
            // encoding differs from one machine to the next.
            if (known && *known != QStringConverter::Utf8 && *known != QStringConverter::Latin1) {
                decoded.failure = QStringLiteral("it declares the encoding %1, which 8-bit text cannot be in")
                                      .arg(QString::fromLatin1(*name));
                return decoded;
            }
            decoder.emplace(name->constData(), flags);
        }
    }
    const QString encodingName = QString::fromLatin1(decoder->name());
    if (!decoder->isValid()) {
        decoded.failure = QStringLiteral("it declares an encoding that cannot be decoded here");
        return decoded;
    }
    const QString text = decoder->decode(QByteArrayView(bytes).sliced(start));
    if (decoder->hasError()) {
        decoded.failure = QStringLiteral("its bytes are not valid %1").arg(encodingName);
        return decoded;
    }
    // The 16- and 32-bit decoders let a lone half of a surrogate pair through, which stands for
    // no character and which the conversion below would turn into a '?'; XML admits no NUL.
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c)) {
            decoded.failure = QStringLiteral("its %1 text holds half of a surrogate pair alone").arg(encodingName);
            return decoded;
        }
        if (c == 0) {
            decoded.failure = QStringLiteral("it holds a NUL character, which XML does not allow");
            return decoded;
        }
    }
    decoded.text = text.toUtf8();
    if (encodingName == u"UTF-8")
        decoded.fileOffset = start;
    return decoded;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character a reference stands for ("#65", "#x41" or one of the five predefined entity
// names, without '&' and ';'); nothing for anything else. A reference to NUL, to half of a
// surrogate pair or past U+10FFFF stands for no character XML allows, however many digits it
// takes to write, and other entities would need a DTD, which a template never has.
std::optional<char32_t> ReferencedCharacter(std::string_view name)
{
    if (name.size() >= 2 && name.front() == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return std::nullopt;
        char32_t value = 0;
        for (const char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return std::nullopt;
            value = value * (hex ? 16 : 10) + char32_t(digit);
            // Stops before the value could wrap.
            if (value > 0x10FFFF)
                return std::nullopt;
        }
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        return value;
    }
    static constexpr std::pair<std::string_view, char32_t> predefined[]
        = {{"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto& [entity, character] : predefined) {
        if (name == entity)
            return character;
    }
    return std::nullopt;
}

// A text or attribute value as the parser left it, with its references replaced; nothing when
// it holds an '&' that does not begin a reference XML allows here.
std::optional<std::string> Unescaped(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    size_t at = 0;
    while (at < raw.size()) {
        const size_t amp = raw.find('&', at);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(at));
            break;
        }
        out.append(raw.substr(at, amp - at));
        const size_t end = raw.find(';', amp + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::optional<char32_t> c = ReferencedCharacter(raw.substr(amp + 1, end - amp - 1));
        if (!c)
            return std::nullopt;
        AppendUtf8(out, *c);
        at = end + 1;
    }
    return out;
}

// Replaces the references in every text and attribute value of the document, walked without
// recursion so that no nesting depth can exhaust the stack. The parser leaves them to us: its
// own replacement cuts a text at "&#0;", wraps numbers at 2^32, turns references to no character
// into U+FFFD and keeps unknown entities as text. The offset in the parsed text of the first
// value that holds a reference XML does not allow; nothing when there is none.
std::optional<qsizetype> ReplaceReferences(pugi::xml_document& document, const char* text)
{
    pugi::xml_node current = document.first_child();
    while (current) {
        if (current.type() == pugi::node_pcdata) {
            const std::string_view raw = current.value();
            if (raw.find('&') != std::string_view::npos) {
                const std::optional<std::string> value = Unescaped(raw);
                if (!value)
                    return current.value() - text;
                current.set_value(value->c_str(), value->size());
            }
        } else if (current.type() == pugi::node_element) {
            for (pugi::xml_attribute attribute : current.attributes()) {
                const std::string_view raw = attribute.value();
                if (raw.find('&') == std::string_view::npos)
                    continue;
                const std::optional<std::string> value = Unescaped(raw);
                if (!value)
                    return attribute.value() - text;
                attribute.set_value(value->c_str(), value->size());
            }
        }
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        while (current && !current.next_sibling())
            current = current.parent();
        if (current)
            current = current.next_sibling();
    }
    return std::nullopt;
}

// Where in the file a failure found at an offset of the parsed text lies.
QString OffsetText(const DecodedTemplate& decoded, qsizetype offset)
{
    if (decoded.fileOffset)
        return QStringLiteral("at byte %1").arg(offset + *decoded.fileOffset);
    return QStringLiteral("at byte %1 of its text converted to UTF-8").arg(offset);
}

} // namespace

TemplateXmlReader::TemplateXmlReader() = default;

TemplateXmlReader::~TemplateXmlReader() = default;

bool TemplateXmlReader::Load(const QString& path)
{
    document.reset();
    failure.clear();
    // Opened without waiting, so that a FIFO or a device in the file's place cannot block the
    // program for want of a writer; only a regular file is then read.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        failure = QStringLiteral("it cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat status {};
    QByteArray bytes;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure = QStringLiteral("it is not a regular file");
    } else if (status.st_size > maxFileSize) {
        failure = QStringLiteral("it is larger than %1 bytes").arg(maxFileSize);
    } else {
        // The file may grow while it is read: one byte more than the limit tells.
        bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype filled = 0;
        while (true) {
            if (filled == bytes.size()) {
                if (filled > maxFileSize)
                    break;
                bytes.resize(std::min(2 * filled, qsizetype(maxFileSize) + 1));
            }
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                failure = QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
                break;
            }
            if (got == 0)
                break;
            filled += got;
        }
        bytes.truncate(filled);
        if (failure.isEmpty() && filled > maxFileSize)
            failure = QStringLiteral("it is larger than %1 bytes").arg(maxFileSize);
    }
    ::close(fd);
    if (!failure.isEmpty())
        return false;
    return LoadFromMemory(bytes);
}

bool TemplateXmlReader::LoadFromMemory(const QByteArray& bytes)
{
    document.reset();
    failure.clear();
    if (bytes.size() > maxFileSize) {
        failure = QStringLiteral("it is larger than %1 bytes").arg(maxFileSize);
        return false;
    }
    DecodedTemplate decoded = DecodedText(bytes);
    if (!decoded.failure.isEmpty()) {
        failure = decoded.failure;
        return false;
    }
    auto loaded = std::make_unique<Document>();
    loaded->text = std::move(decoded.text);
    char* const text = loaded->text.data();
    // Whitespace between elements is dropped, but an element's only text is kept even when it
    // is all blanks, so that a side of " " reads back as written. References are replaced below.
    constexpr unsigned options = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result result
        = loaded->document.load_buffer_inplace(text, size_t(loaded->text.size()), options, pugi::encoding_utf8);
    if (!result) {
        failure = QStringLiteral("it is not well-formed XML %1: %2")
                      .arg(OffsetText(decoded, qsizetype(result.offset)), QString::fromLatin1(result.description()));
        return false;
    }
    if (const std::optional<qsizetype> offset = ReplaceReferences(loaded->document, text)) {
        failure = QStringLiteral("it is not well-formed XML %1: a reference to no character XML allows, or to an "
                                 "entity other than lt, gt, amp, quot and apos")
                      .arg(OffsetText(decoded, *offset));
        return false;
    }
    loaded->root = loaded->document.document_element();
    if (!loaded->root) {
        failure = QStringLiteral("it holds no element");
        return false;
    }
    loaded->cursor = loaded->root;
    document = std::move(loaded);
    return true;
}

const QString& TemplateXmlReader::Failure() const
{
    return failure;
}

void TemplateXmlReader::Fail(const QString& reason)
{
    failure = reason;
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

BoxOrientation OrientationOf(const QString& text)
{
    if (text == u"right")
        return BoxOrientation::Right;
    if (text == u"bottom")
        return BoxOrientation::Bottom;
    return BoxOrientation::None;
}

struct BoxElement {
    float width = 0;
    float height = 0;
    BoxOrientation orientation = BoxOrientation::None;
    QString boxType;
    QString event;
    QString information;
    QString side;
    QString chartType;
};

// The elements of box `box` of `boxes` in strip `strip` (from 1); nothing, with the reason given
// to the reader, when they make no box.
std::optional<BoxElement> ReadBox(TemplateXmlReader& reader, int box, int boxes, int strip)
{
    const auto fail = [&](const char* reason) {
        reader.Fail(
            QStringLiteral("box %1 of %2 in strip %3 %4").arg(box).arg(boxes).arg(strip).arg(QLatin1String(reason)));
    };
    BoxElement e;
    const std::optional<float> width = reader.NextBoxWidth();
    if (!width) {
        fail("is missing, or its width is missing or not a finite number");
        return std::nullopt;
    }
    const std::optional<float> height = reader.GetHeight();
    const std::optional<QString> orientation = reader.GetOrientation();
    const std::optional<QString> boxType = reader.GetBoxType();
    if (!height || !orientation || !boxType) {
        fail("has no height or one that is not a finite number");
        return std::nullopt;
    }
    const std::optional<QString> event = reader.GetEvent();
    const std::optional<QString> information = event ? reader.GetInformation() : std::nullopt;
    const std::optional<QString> side = information ? reader.GetSide() : std::nullopt;
    if (!side) {
        fail("has fewer than its three elements event, information and side");
        return std::nullopt;
    }
    const std::optional<QString> chartType = reader.GetChartType();
    if (!chartType) {
        fail("is not an element");
        return std::nullopt;
    }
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
    const CaptionPosition captionPosition
        = e.orientation == BoxOrientation::Right ? CaptionPosition::Right : CaptionPosition::Bottom;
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
            0.0f, 0.0f, e.width, e.height, e.chartType, e.orientation, maxChartLabels, true, CaptionPosition::Bottom);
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
    if (!direction) {
        reader.Fail(QStringLiteral("its document element holds no template element"));
        return false;
    }
    const std::optional<int> stripCount = reader.GetStrips();
    const std::optional<int> width = reader.GetDriveThruWidth();
    if (!width) {
        reader.Fail(QStringLiteral("the drivethruwidth of its template element is not a number"));
        return false;
    }
    // Set before any box is read; it stands even when the load fails further on.
    layout.driveThruWidth = *width;
    if (layout.driveThruWidth == -1) {
        if (numberOfDriveThrus == 1)
            layout.driveThruWidth = 20;
        else if (numberOfDriveThrus == 2)
            layout.driveThruWidth = 15;
    }
    if (!stripCount) {
        reader.Fail(QStringLiteral("the strips count of its template element is missing or not a number"));
        return false;
    }

    // Every strip and box needs an element of its own, so the counts in the file bound nothing
    // beyond what the file holds; no room is reserved from them.
    BoxGrid::Strips strips;
    for (int s = 0; s < *stripCount; ++s) {
        const std::optional<int> boxCount = reader.NextBoundingBox();
        if (!boxCount) {
            reader.Fail(QStringLiteral("strip %1 of %2 has no bounding_box element, or its boxes count is missing or "
                                       "not a number")
                            .arg(s + 1)
                            .arg(*stripCount));
            return false;
        }
        BoxGrid::Strip strip;
        for (int b = 0; b < *boxCount; ++b) {
            const std::optional<BoxElement> element = ReadBox(reader, b + 1, *boxCount, s + 1);
            if (!element)
                return false;
            strip.push_back(MakeBox(*element, preview, numberOfEvents, maxChartLabels));
        }
        strips.push_back(std::move(strip));
    }
    const GridFlow flow = *direction == u"rowwise" ? GridFlow::Rowwise : GridFlow::Colwise;
    // The wizard writes a template in a form of its own, which can take several times the bytes
    // of the file read (empty strips written out in full, numbers with six decimals). A template
    // loads only when that form also fits the reader's limit, so that what the wizard writes from
    // it loads again.
    const qsizetype written = ComposeTemplateText(strips, flow, layout.driveThruWidth).toUtf8().size();
    if (written > TemplateXmlReader::maxFileSize) {
        reader.Fail(QStringLiteral("written back, it would take %1 bytes, more than the %2 a template may hold")
                        .arg(written)
                        .arg(TemplateXmlReader::maxFileSize));
        return false;
    }
    layout.CreateGrid(std::move(strips), flow);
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
    bool loaded = false;
    if (!IsBareTemplateName(fileName))
        layout.reader.Fail(QStringLiteral("its name is not the bare name of a file in the templates folder"));
    else if (layout.reader.Load(ProgramPaths::TemplatesFolder() + u'/' + fileName))
        loaded = BuildFromReader(layout.reader, numberOfDriveThrus, layout, preview, numberOfEvents, maxChartLabels);
    // The message shown says only that the template did not load; the log says why.
    if (!loaded)
        Logger::Error(QStringLiteral("Could not load template \"%1\": %2.").arg(fileName, layout.reader.Failure()));
    return loaded;
}
