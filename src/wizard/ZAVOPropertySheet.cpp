#include "ZAVOPropertySheet.h"

#include "CommunicationSettingsDialog.h"
#include "FieldSelectionDialog.h"
#include "FrameCentring.h"
#include "TemplatePreviewDialog.h"
#include "ZavoPage.h"

#include <QShowEvent>

ZAVOPropertySheet::ZAVOPropertySheet(const AppSettings* settings, QWidget* parent)
    : QWizard(parent)
{
    model.settings = settings;
    // The title bar shows each page's caption; this is only the sheet's own.
    setWindowTitle(QStringLiteral("j"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::NoDefaultButton, false);
    setFixedSize(sheetWidth, sheetHeight);
    centring = new FrameCentring(*this);
    connect(this, &QWizard::currentIdChanged, this, &ZAVOPropertySheet::OnCurrentIdChanged);
    setPage(connectionPageId, new CommunicationSettingsDialog(model));
    setPage(templatePageId, new TemplatePreviewDialog(model));
    setPage(eventPageId, new FieldSelectionDialog(model));
    setStartId(connectionPageId);
}

ZAVOPropertySheet::~ZAVOPropertySheet() = default;

CommunicationSettingsDialog* ZAVOPropertySheet::ConnectionPage() const
{
    return qobject_cast<CommunicationSettingsDialog*>(page(connectionPageId));
}

TemplatePreviewDialog* ZAVOPropertySheet::TemplatePage() const
{
    return qobject_cast<TemplatePreviewDialog*>(page(templatePageId));
}

FieldSelectionDialog* ZAVOPropertySheet::EventPage() const
{
    return qobject_cast<FieldSelectionDialog*>(page(eventPageId));
}

void ZAVOPropertySheet::setVisible(bool visible)
{
    if (visible && centreOnFirstDisplay && firstDisplayArea)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QWizard::setVisible(visible);
}

void ZAVOPropertySheet::SetBusy(bool isBusy)
{
    busy = isBusy;
    // The buttons and the page follow the sheet; those a page disabled itself stay disabled.
    setEnabled(!isBusy);
}

void ZAVOPropertySheet::reject()
{
    if (busy)
        return;
    QWizard::reject();
}

void ZAVOPropertySheet::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    if (centreOnFirstDisplay && firstDisplayArea)
        centring->Centre(*firstDisplayArea);
}

ZavoPage* ZAVOPropertySheet::PageAt(int id) const
{
    return qobject_cast<ZavoPage*>(page(id));
}

void ZAVOPropertySheet::OnCurrentIdChanged(int id)
{
    // QWizard initialises a page only on forward moves and cleans it up only on Back; the pages
    // need both on every change of the current page.
    if (ZavoPage* previous = PageAt(currentPage))
        previous->Deactivate();
    currentPage = id;
    if (ZavoPage* current = PageAt(id)) {
        setWindowTitle(current->Caption());
        current->Activate();
    }
}
