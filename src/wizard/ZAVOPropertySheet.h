#pragma once

#include "GdiCompat.h"
#include "WizardModel.h"

#include <QWizard>

#include <optional>

class AppSettings;
class CommunicationSettingsDialog;
class FieldSelectionDialog;
class FrameCentring;
class TemplatePreviewDialog;
class ZavoPage;

// The configuration wizard's sheet: the connection page (0), the template page (1) and the event
// page (2), reached by those indices, all working on the sheet's model. It activates and
// deactivates its pages as the current page changes in either direction and shows the current
// page's caption as its title. With `centreOnFirstDisplay` it appears topmost, centred in
// `firstDisplayArea`.
class ZAVOPropertySheet : public QWizard {
    Q_OBJECT

public:
    static constexpr int connectionPageId = 0;
    static constexpr int templatePageId = 1;
    static constexpr int eventPageId = 2;

    // The sheet with its three pages, over `settings` (null: the process-wide ones).
    explicit ZAVOPropertySheet(const AppSettings* settings = nullptr, QWidget* parent = nullptr);
    ~ZAVOPropertySheet() override;

    CommunicationSettingsDialog* ConnectionPage() const;
    TemplatePreviewDialog* TemplatePage() const;
    FieldSelectionDialog* EventPage() const;

    // The size of the sheet: room for the pages' controls in every language and for the preview of
    // a 16:9 screen on the template and event pages.
    static constexpr int sheetWidth = 760;
    static constexpr int sheetHeight = 560;

    // While busy (a page waits for work it started) the sheet and its buttons are disabled and
    // neither Cancel, Escape nor closing the window ends it.
    void SetBusy(bool busy);
    bool IsBusy() const { return busy; }

    // What the pages build. The base class deletes the pages only after this member is gone: no
    // page may touch it on its way out.
    WizardModel model;
    bool centreOnFirstDisplay = false;
    // Valid only when set from an attached first display.
    std::optional<PixRect> firstDisplayArea;

    void setVisible(bool visible) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnCurrentIdChanged(int id);
    ZavoPage* PageAt(int id) const;

    FrameCentring* centring = nullptr;
    int currentPage = -1;
    bool busy = false;
};
