#include "TemplatePreviewDialog.h"

TemplatePreviewDialog::TemplatePreviewDialog(QWidget* parent)
    : ZavoPage(dialogId, parent)
{
    preview.showHeader = true;
    preview.showGrid = true;
    preview.showLeftColumn = false;
    preview.showRightColumn = false;
    preview.sideAOnLeft = true;
}

TemplatePreviewDialog::~TemplatePreviewDialog() = default;
