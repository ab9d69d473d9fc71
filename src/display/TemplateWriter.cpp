/*
 * Writes strips of boxes as the XML text that TemplateXmlReader parses. The loader also calls this
 * to measure the size a template would take when written back, so longer output here can make
 * templates near the limit fail to load.
 */
#include "TemplateWriter.h"

#include "Box.h"
#include "BoxGrid.h"

namespace {
const QString lineEnd = QStringLiteral("\r\n");
} // namespace

QString ComposeTemplateText(const BoxGrid& grid, int driveThruWidth)
{
    return ComposeTemplateText(grid.strips, grid.flow, driveThruWidth);
}

QString ComposeTemplateText(const BoxGrid::Strips& strips, GridFlow flow, int driveThruWidth)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" ?>") + lineEnd + QStringLiteral("<QETemplate>") + lineEnd;
    text += QStringLiteral("<template strips=\"%1\" drivethruwidth=\"%2\" direction=\"%3\">")
                .arg(qsizetype(strips.size()))
                .arg(driveThruWidth)
                .arg(flow == GridFlow::Rowwise ? QStringLiteral("rowwise") : QStringLiteral("colwise"));
    int id = 0;
    for (const BoxGrid::Strip& strip : strips) {
        QString boxes;
        // The loader reads exactly as many boxes as the attribute states, so this must match the
        // elements written.
        int count = 0;
        for (const std::unique_ptr<Box>& box : strip) {
            if (!box)
                continue;
            ++count;
            // Each box line comes with a "\n" in front of it; the data in it holds no line break.
            boxes += box->ToXml().replace(u'\n', lineEnd);
        }
        // Ids count from 1, and an empty strip still gets its element because the strips attribute
        // counts it.
        text += lineEnd + QStringLiteral("<bounding_box id=\"%1\" boxes=\"%2\">").arg(++id).arg(count);
        text += boxes;
        text += lineEnd + QStringLiteral("</bounding_box>");
    }
    text += lineEnd + QStringLiteral("</template>") + lineEnd + QStringLiteral("</QETemplate>");
    return text;
}
