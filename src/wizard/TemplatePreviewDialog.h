#pragma once

#include "ScreenLayout.h"
#include "ZavoPage.h"

#include <QString>

// The wizard's second page (dialog 133): the display, the template and its preview, the time
// format and the drive-thru columns.
class TemplatePreviewDialog : public ZavoPage {
    Q_OBJECT

public:
    static constexpr int dialogId = 133;

    explicit TemplatePreviewDialog(QWidget* parent = nullptr);
    ~TemplatePreviewDialog() override;

    // The preview of the chosen template, whose boxes the event page edits and the runner writes.
    ScreenLayout preview;
    int selectedDisplay = 0;
    QString selectedName;
    int showDriveThru = 0;
    int timeFormat = 0; // 0 "MM:SS", 1 "SSS"
    int sideA = 0; // 0 side A on the left, 1 on the right
};
