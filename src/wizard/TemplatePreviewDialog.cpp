#include "TemplatePreviewDialog.h"

#include "AppSettings.h"
#include "CommunicationSettingsDialog.h"
#include "ConfigManager.h"
#include "DataPacket.h"
#include "FieldBox.h"
#include "PreviewCanvas.h"
#include "ProgramPaths.h"
#include "SettingsKeys.h"
#include "TemplateXmlReader.h"
#include "TextHelpers.h"
#include "WizardUi.h"
#include "ZAVOPropertySheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr unsigned textDisplay = 136;
constexpr unsigned textNoTemplates = 144;
constexpr unsigned textTemplateFailed = 145;
constexpr unsigned textAppTitle = 57344;

const QString templateExtension = QStringLiteral(".xml");

bool IsInformationKind(const QString& information)
{
    return information == u"AVERAGE" || information == u"TARGET %" || information == u"TIME"
        || information == u"TIME/AVERAGE";
}

} // namespace

void ValidateBoxSelections(ScreenLayout& layout, const DataPacket& packet)
{
    if (!layout.grid)
        return;
    std::vector<SideRecord> sides;
    packet.GetSides(sides);
    const SideRecord* first = sides.empty() ? nullptr : &sides.front();
    layout.grid->ForEachBox([first, &sides](Box& box) {
        const bool known = first
            && (std::find(first->eventOrder.begin(), first->eventOrder.end(), box.event) != first->eventOrder.end()
                || (first->present && IsLaneEvent(box.event)));
        if (!known)
            box.SetEvent(QString());
        if (!IsInformationKind(box.information) || box.event.isEmpty())
            box.SetInformation(QString());
        const bool sideKnown
            = std::any_of(sides.begin(), sides.end(), [&box](const SideRecord& side) { return side.name == box.side; });
        if (!sideKnown || (box.information.isEmpty() && box.event.isEmpty()))
            box.SetSide(QString());
    });
}

void ValidateBoxSelections(ScreenLayout& layout, const ZAVOPropertySheet& sheet)
{
    const CommunicationSettingsDialog* connection = sheet.ConnectionPage();
    if (connection && connection->packet)
        ValidateBoxSelections(layout, *connection->packet);
    else
        ValidateBoxSelections(layout, DataPacket());
}

TemplatePreviewDialog::TemplatePreviewDialog(QWidget* parent)
    : ZavoPage(dialogId, parent)
{
    preview.showHeader = true;
    preview.showGrid = true;
    preview.showLeftColumn = false;
    preview.showRightColumn = false;
    preview.sideAOnLeft = true;

    displayCombo = new QComboBox(this);
    templateCombo = new QComboBox(this);
    showDriveThruCheck = new QCheckBox(ControlText(1005), this);
    auto* minutes = new QRadioButton(ControlText(1021), this);
    auto* seconds = new QRadioButton(ControlText(1020), this);
    timeFormatGroup = new QButtonGroup(this);
    timeFormatGroup->addButton(minutes, 0);
    timeFormatGroup->addButton(seconds, 1);
    minutes->setChecked(true);
    sideALeft = new QRadioButton(ControlText(1022), this);
    sideARight = new QRadioButton(ControlText(1023), this);
    sideGroup = new QButtonGroup(this);
    sideGroup->addButton(sideALeft, 0);
    sideGroup->addButton(sideARight, 1);
    sideALeft->setChecked(true);
    canvas = new PreviewCanvas(this);
    canvas->SetLayout(&preview);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(StaticText(1), this));
    choices->addWidget(displayCombo, 1);
    choices->addSpacing(12);
    choices->addWidget(new QLabel(StaticText(2), this));
    choices->addWidget(templateCombo, 2);

    auto* timeBox = new QGroupBox(StaticText(3), this);
    auto* timeRow = new QHBoxLayout(timeBox);
    timeRow->addWidget(minutes);
    timeRow->addWidget(seconds);
    auto* sideBox = new QGroupBox(StaticText(4), this);
    auto* sideRow = new QHBoxLayout(sideBox);
    sideRow->addWidget(sideALeft);
    sideRow->addWidget(sideARight);
    auto* options = new QHBoxLayout;
    options->addWidget(timeBox);
    options->addWidget(showDriveThruCheck, 0, Qt::AlignVCenter);
    options->addWidget(sideBox, 1);

    QGroupBox* frame = canvas->Framed(StaticText(5), this);

    auto* page = new QVBoxLayout(this);
    page->addWidget(new QLabel(StaticText(0), this));
    page->addLayout(choices);
    page->addLayout(options);
    page->addWidget(frame, 1);

    // Only the user's own choices run the handlers; refilling the lists must not.
    connect(templateCombo, &QComboBox::activated, this, &TemplatePreviewDialog::OnSelchangeTemplate);
    connect(showDriveThruCheck, &QAbstractButton::clicked, this, &TemplatePreviewDialog::OnShowDriveThru);
    connect(sideALeft, &QAbstractButton::clicked, this, &TemplatePreviewDialog::OnSideRadio);
    connect(sideARight, &QAbstractButton::clicked, this, &TemplatePreviewDialog::OnSideRadio);
}

TemplatePreviewDialog::~TemplatePreviewDialog() = default;

const DataPacket& TemplatePreviewDialog::SamplePacket() const
{
    static const DataPacket none;
    const ZAVOPropertySheet* sheet = Sheet();
    const CommunicationSettingsDialog* connection = sheet ? sheet->ConnectionPage() : nullptr;
    return connection && connection->packet ? *connection->packet : none;
}

int TemplatePreviewDialog::SideCount() const
{
    return int(SamplePacket().sides.size());
}

void TemplatePreviewDialog::OnInitDialog()
{
    AppSettings* settings = GetAppSettings();
    const QList<devices>& displays = settings->displays;
    int chosen = settings->selectedDisplay;
    if (chosen < 0 || chosen > displays.size())
        chosen = 1;
    displayCombo->clear();
    for (int i = 0; i < displays.size(); ++i) {
        if (!displays[i].attached)
            continue;
        const int position = i + 1;
        displayCombo->addItem(LoadText(textDisplay) + u' ' + QString::number(position), position);
        if (position == chosen)
            displayCombo->setCurrentIndex(displayCombo->count() - 1);
    }
    if (displayCombo->currentIndex() < 0 && displayCombo->count() > 0)
        displayCombo->setCurrentIndex(0);
    previewRect = canvas->Area();
}

void TemplatePreviewDialog::OnSetActive()
{
    SetWizardButtons(WizardButtons() | WizardBack);
    if (preview.grid) {
        preview.grid->ForEachBox([](Box& box) {
            if (auto* field = dynamic_cast<FieldBox*>(&box))
                field->showValue = false;
        });
    }
    if (showDriveThru) {
        HideDriveThruColumns();
        ShowDriveThruColumns();
    }
    if (!PopulateTemplates()) {
        SetWizardButtons(WizardBack);
    } else {
        SetWizardButtons(WizardBack | WizardNext);
        if (LoadSelectedTemplate()) {
            if (const ZAVOPropertySheet* sheet = Sheet())
                ValidateBoxSelections(preview, *sheet);
            preview.Arrange(&previewRect);
        }
    }
    canvas->repaint();
}

void TemplatePreviewDialog::OnKillActive()
{
    PullFields();
    const int index = std::max(displayCombo->currentIndex(), 0);
    // Without any attached display the first display is the one there is.
    selectedDisplay = index < displayCombo->count() ? displayCombo->itemData(index).toInt() : 1;
}

bool TemplatePreviewDialog::PopulateTemplates()
{
    previewRect = canvas->Area();

    // Once the controls show the stored choices, the user's are the ones that count: the fields
    // hold what the controls showed when the page was last left, and the check box's handler takes
    // its field for the state before the click. Reading the settings again would undo the user's
    // choices at every Back and Next.
    ConfigManager* config = ConfigManager::Instance();
    if (!choicesShown) {
        SettingsKeys::ReadNumber(*config, SettingsKeys::showDT, showDriveThru);
        SettingsKeys::ReadNumber(*config, SettingsKeys::showTimeInSeconds, timeFormat);
        bool onLeft = SettingsKeys::showSideAOnLeft.fallback;
        SettingsKeys::Read(*config, SettingsKeys::showSideAOnLeft, onLeft);
        sideA = onLeft ? 0 : 1;
    }

    if (listFilled)
        return true;

    // A listing after a failed first load keeps the template the user picked meanwhile.
    QString wanted = selectedName;
    if (!choicesShown) {
        QString stored;
        SettingsKeys::Read(*config, SettingsKeys::selectedTemplate, stored);
        // A name too short to end in ".xml" can name no listed template.
        wanted = stored.size() > templateExtension.size() ? stored.chopped(templateExtension.size()) : QString();
    }

    // A filling after a failed load starts over, so no name is listed twice.
    templateNames.clear();
    templateCombo->clear();
    // Only names ending in ".xml" exactly load, and the listing keeps one order on every system.
    const QFileInfoList entries = QDir(ProgramPaths::TemplatesFolder())
                                      .entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::CaseSensitive,
                                          QDir::Name | QDir::IgnoreCase);
    if (entries.isEmpty()) {
        Warn(textNoTemplates);
        return false;
    }
    bool found = false;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName().chopped(templateExtension.size());
        if (!wanted.isEmpty() && name == wanted) {
            found = true;
            selectedName = name;
        }
        templateNames.append(name);
        templateCombo->addItem(name);
    }
    if (!found)
        selectedName = templateCombo->itemText(0);
    PushFields();
    choicesShown = true;

    if (!LoadTemplate(SideCount(), preview, selectedName + templateExtension, true, 0, 1)) {
        Warn(textTemplateFailed);
        return false;
    }
    if (const ZAVOPropertySheet* sheet = Sheet())
        ValidateBoxSelections(preview, *sheet);
    listFilled = true;
    preview.showHeader = false;
    if (showDriveThru)
        ShowDriveThruColumns();
    return true;
}

bool TemplatePreviewDialog::LoadSelectedTemplate()
{
    if (LoadTemplate(SideCount(), preview, selectedName + templateExtension, true, 0, 1)) {
        if (const ZAVOPropertySheet* sheet = Sheet())
            ValidateBoxSelections(preview, *sheet);
        SetWizardButtons(WizardBack | WizardNext);
        preview.Arrange(&previewRect);
        return true;
    }
    Warn(textTemplateFailed);
    preview.Clear();
    SetWizardButtons(WizardBack);
    if (showDriveThru)
        ShowDriveThruColumns();
    return false;
}

void TemplatePreviewDialog::ShowDriveThruColumns()
{
    const int sides = SideCount();
    preview.showHeader = false;
    if (sideA == 0 || sides > 1) {
        preview.CreateLeftColumn(0, true);
        preview.showLeftColumn = true;
        if (sideA == 0)
            preview.sideAOnLeft = true;
    } else {
        preview.showLeftColumn = false;
    }
    if (sideA == 1 || sides > 1) {
        preview.CreateRightColumn(0, true);
        preview.showRightColumn = true;
        if (sideA == 1)
            preview.sideAOnLeft = false;
    } else {
        preview.showRightColumn = false;
    }
    ArrangeAndRedraw();
}

void TemplatePreviewDialog::HideDriveThruColumns()
{
    preview.showHeader = false;
    preview.CreateLeftColumn(0, false);
    preview.showLeftColumn = false;
    if (SideCount() > 1 || preview.showRightColumn) {
        preview.CreateRightColumn(0, false);
        preview.showRightColumn = false;
    }
    ArrangeAndRedraw();
}

void TemplatePreviewDialog::OnSelchangeTemplate()
{
    PullFields();
    LoadSelectedTemplate();
    canvas->repaint();
}

void TemplatePreviewDialog::OnShowDriveThru()
{
    if (showDriveThru == 0)
        ShowDriveThruColumns();
    else
        HideDriveThruColumns();
    PullFields();
}

void TemplatePreviewDialog::OnSideRadio()
{
    PullFields();
    if (showDriveThru && SideCount() == 1) {
        HideDriveThruColumns();
        ShowDriveThruColumns();
    }
}

void TemplatePreviewDialog::PullFields()
{
    selectedName = templateCombo->currentText();
    showDriveThru = showDriveThruCheck->isChecked() ? 1 : 0;
    timeFormat = std::max(timeFormatGroup->checkedId(), 0);
    sideA = std::max(sideGroup->checkedId(), 0);
}

void TemplatePreviewDialog::PushFields()
{
    templateCombo->setCurrentIndex(templateCombo->findText(selectedName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    showDriveThruCheck->setChecked(showDriveThru != 0);
    if (QAbstractButton* button = timeFormatGroup->button(timeFormat))
        button->setChecked(true);
    if (QAbstractButton* button = sideGroup->button(sideA))
        button->setChecked(true);
}

void TemplatePreviewDialog::Warn(unsigned textId)
{
    CurrentWizardUi().Warning(this, LoadText(textAppTitle), LoadText(textId));
}

void TemplatePreviewDialog::ArrangeAndRedraw()
{
    preview.Arrange(&previewRect);
    canvas->repaint();
}
