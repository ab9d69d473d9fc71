#pragma once

#include "GdiCompat.h"
#include "ZavoPage.h"

#include <QString>
#include <QStringList>

class DataPacket;
class PreviewCanvas;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;
class ScreenLayout;

// The wizard's second page (dialog 133): the display, the template and its preview, the time
// format and the drive-thru columns. Every activation loads the chosen template anew into the
// model's preview, so the event page always starts from the file's boxes.
class TemplatePreviewDialog : public ZavoPage {
    Q_OBJECT

public:
    static constexpr int dialogId = 133;

    explicit TemplatePreviewDialog(WizardModel& model, QWidget* parent = nullptr);
    ~TemplatePreviewDialog() override;

    // Fills the template list and loads its selected template on the first filling; reads the
    // drive-thru, time-format, side and template settings until the controls have shown them
    // once, and keeps the user's choices after that. False, with a message, when the folder holds
    // no template or the first one does not load.
    bool PopulateTemplates();
    // Loads selectedName into the preview; false, with a message and an empty preview, when it
    // does not load.
    bool LoadSelectedTemplate();
    void ShowDriveThruColumns();
    void HideDriveThruColumns();

    // The handlers of the user's choices.
    void OnSelchangeTemplate();
    void OnShowDriveThru();
    void OnSideRadio();

    // The preview of the chosen template, whose boxes the event page edits and the runner writes.
    ScreenLayout& Preview() const;

    bool listFilled = false;
    // The controls have shown the stored choices; from then on they hold the user's.
    bool choicesShown = false;
    QStringList templateNames;
    QString selectedName;
    // Where the preview is arranged, in the canvas's coordinates.
    PixRect previewRect;

    QComboBox* displayCombo = nullptr;
    QComboBox* templateCombo = nullptr;
    QCheckBox* showDriveThruCheck = nullptr;
    QButtonGroup* timeFormatGroup = nullptr;
    QButtonGroup* sideGroup = nullptr;
    QRadioButton* sideALeft = nullptr;
    QRadioButton* sideARight = nullptr;
    PreviewCanvas* canvas = nullptr;

protected:
    void OnInitDialog() override;
    void OnSetActive() override;
    void OnKillActive() override;

private:
    int SideCount() const;
    void PullFields();
    void PushFields();
    void Warn(unsigned textId);
    void ArrangeAndRedraw();
};

// Clears from every box of the layout's grid what the packet does not supply: an event that is
// not one of its first side's events (nor, when that side reports its counters, a counter or
// ALL), an information that is not one of the four kinds or has no event, a side that the packet
// lacks or that has neither event nor information. The boxes must hold keywords.
void ValidateBoxSelections(ScreenLayout& layout, const DataPacket& packet);
