#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class ScreenLayout;

// Reads a template file by walking a cursor over its elements by position, in the order in which
// the template loader asks for them. Every cursor operation gives nothing when the node it needs
// is missing, is not an element, or holds a number that does not convert; the load then fails.
class TemplateXmlReader {
public:
    TemplateXmlReader();
    ~TemplateXmlReader();
    TemplateXmlReader(const TemplateXmlReader&) = delete;
    TemplateXmlReader& operator=(const TemplateXmlReader&) = delete;

    // Largest template file read, in bytes; larger files are refused unread.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    // Parses the whole file, replacing the document read before; the cursor then stands on the
    // document element. False when the file cannot be read or is no regular file, is too large,
    // is not well-formed XML (a reference to no character XML allows, or to an entity other than
    // the five predefined ones, included), or is in an encoding that cannot be decoded here (or
    // not valid in its encoding).
    bool Load(const QString& path);
    // The same for the bytes of a file already in memory.
    bool LoadFromMemory(const QByteArray& bytes);

    // Why the last load failed, as the end of a sentence about the template ("it is not a regular
    // file"); empty after a load that succeeded.
    const QString& Failure() const;
    // The template loader's reason when the elements read make no template.
    void Fail(const QString& reason);

    // To the first child of the cursor (the template element): its direction, empty when absent.
    std::optional<QString> GetDirection();
    // The strip count of the cursor's element; required.
    std::optional<int> GetStrips();
    // The drive-thru width of the cursor's element, -1 when absent.
    std::optional<int> GetDriveThruWidth();
    // To the first strip (from the template element) or the strip after the current one: its
    // box count, required.
    std::optional<int> NextBoundingBox();
    // To the first box (from a strip) or the next box: its width in percent, required and finite.
    std::optional<float> NextBoxWidth();
    // The box's height in percent, required and finite.
    std::optional<float> GetHeight();
    // Attributes of the box, empty when absent.
    std::optional<QString> GetOrientation();
    std::optional<QString> GetBoxType();
    // The text of the box's first child; the cursor moves onto that child.
    std::optional<QString> GetEvent();
    // The text of the next child.
    std::optional<QString> GetInformation();
    // The text of the next child; the cursor then returns to the box.
    std::optional<QString> GetSide();
    std::optional<QString> GetChartType();

private:
    struct Document;
    std::unique_ptr<Document> document;
    QString failure;
};

// A template's file name as the settings give it is used only when it is a bare file name: no
// path separator ('/' or '\'), no NUL, not empty and neither "." nor "..".
bool IsBareTemplateName(const QString& fileName);

// Loads the template of that bare file name from the templates folder beside the program into
// the layout's grid, and gives the drive-thru width in the layout it fills (driveThruWidth, from
// the template or from the number of drive-thrus when the template has none) before any box is
// read. Preview builds every box as an outlined field box; numberOfEvents is the row count of
// each column box, maxChartLabels the point count of each chart box. False, with the grid
// unchanged, when anything is missing or malformed.
bool LoadTemplate(int numberOfDriveThrus, ScreenLayout& layout, const QString& fileName, bool preview,
    int numberOfEvents, int maxChartLabels);
// The same for the bytes of a template file.
bool LoadTemplateFromMemory(int numberOfDriveThrus, ScreenLayout& layout, const QByteArray& bytes, bool preview,
    int numberOfEvents, int maxChartLabels);
