/*
 * Lets the user pick a display, a template and the drive-thru options, and shows the result in a
 * preview cut down to what the sample packet supplies. On activation the template list is filled
 * if needed, the selected file is loaded into the model's preview, and the selections the sample
 * lacks are cleared. The same choices live in the widgets and in the model: PushFields copies them
 * to the widgets and PullFields back, and each handler depends on whether it acts before or after
 * pulling. Two flags, choicesShown and listFilled, keep later activations from overwriting what
 * the user chose.
 */
#include "TemplatePreviewDialog.h"

#include "AppSettings.h"
#include "ConfigManager.h"
#include "DataPacket.h"
#include "FieldBox.h"
#include "PreviewCanvas.h"
#include "ProgramPaths.h"
#include "SettingsKeys.h"
#include "TemplateXmlReader.h"
#include "TextHelpers.h"
#include "WizardModel.h"
#include "WizardUi.h"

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

// The three checks run in this order because each relies on the one before. With an event the
// packet lacks, information "AVERAGE" and a known side, the event is cleared first, then the
// information because its event is now empty, then the side because both are empty.
void ValidateBoxSelections(ScreenLayout& layout, const DataPacket& packet)
{
    if (!layout.grid)
        return;
    std::vector<SideRecord> sides;
    packet.GetSides(sides);
    // Events are matched against the first side alone, while side names are matched against all of
    // them. A packet without sides leaves this null, so every box loses its event, information and
    // side.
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

TemplatePreviewDialog::TemplatePreviewDialog(WizardModel& model, QWidget* parent)
    : ZavoPage(dialogId, model, parent)
{
    displayCombo = new QComboBox(this);
    templateCombo = new QComboBox(this);
    showDriveThruCheck = new QCheckBox(ControlText(1005), this);
    auto* minutes = new QRadioButton(ControlText(1021), this);
    auto* seconds = new QRadioButton(ControlText(1020), this);
    timeFormatGroup = new QButtonGroup(this);
    // The button ids are what PullFields and PushFields go by: 0 is minutes and 1 seconds here, 0
    // is left and 1 right in the side group.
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
    // The canvas draws the model's own layout, so loading a template into the preview changes what
    // the next paint shows without setting the layout again.
    canvas->SetLayout(&model.preview);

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
    // The time format and the display have no handler, since neither changes the preview;
    // PullFields and OnKillActive collect them.
    connect(showDriveThruCheck, &QAbstractButton::clicked, this, &TemplatePreviewDialog::OnShowDriveThru);
    connect(sideALeft, &QAbstractButton::clicked, this, &TemplatePreviewDialog::OnSideRadio);
    connect(sideARight, &QAbstractButton::clicked, this, &TemplatePreviewDialog::OnSideRadio);
}

TemplatePreviewDialog::~TemplatePreviewDialog() = default;

ScreenLayout& TemplatePreviewDialog::Preview() const
{
    return Model().preview;
}

int TemplatePreviewDialog::SideCount() const
{
    return int(Model().sample.sides.size());
}

void TemplatePreviewDialog::OnInitDialog()
{
    const AppSettings& settings = Model().Settings();
    const QList<devices>& displays = settings.displays;
    // Display numbers count from 1. A stored 0 passes the range check but matches no entry, so the
    // first attached display ends up selected.
    int chosen = settings.selectedDisplay;
    if (chosen < 0 || chosen > displays.size())
        chosen = 1;
    displayCombo->clear();
    for (int i = 0; i < displays.size(); ++i) {
        if (!displays[i].attached)
            continue;
        // The number is the place in the full display list, not in the combo box, and travels as
        // the entry's data. With the second of three displays detached, the entries are 1 and 3,
        // and choosing the second entry yields 3.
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
    ScreenLayout& preview = Preview();
    SetWizardButtons(WizardButtons() | WizardButton::Back);
    // The layout has no grid until a template has been loaded, and boxes that are not field boxes
    // have no value to switch off.
    if (preview.grid) {
        preview.grid->ForEachBox([](Box& box) {
            if (auto* field = dynamic_cast<FieldBox*>(&box))
                field->showValue = false;
        });
    }
    // Rebuilds the columns for the present sample, whose number of sides may have changed if the
    // connection was tested again since the last visit.
    if (Model().choices.showDriveThru) {
        HideDriveThruColumns();
        ShowDriveThruColumns();
    }
    // Next stays off when the list or its first load fails. It comes back once
    // LoadSelectedTemplate succeeds, for instance after the user picks another template.
    if (!PopulateTemplates()) {
        SetWizardButtons(WizardButton::Back);
    } else {
        SetWizardButtons(WizardButton::Back | WizardButton::Next);
        if (LoadSelectedTemplate()) {
            ValidateBoxSelections(preview, Model().sample);
            preview.Arrange(&previewRect);
        }
    }
    canvas->repaint();
}

void TemplatePreviewDialog::OnKillActive()
{
    PullFields();
    // An empty list has index -1, raised to 0 here, which is still not below its count of 0 and so
    // gives display 1.
    const int index = std::max(displayCombo->currentIndex(), 0);
    // Without any attached display the first display is the one there is.
    Model().choices.selectedDisplay = index < displayCombo->count() ? displayCombo->itemData(index).toInt() : 1;
}

bool TemplatePreviewDialog::PopulateTemplates()
{
    previewRect = canvas->Area();

    // Once the controls show the stored choices, the user's are the ones that count: the fields
    // hold what the controls showed when the page was last left, and the check box's handler takes
    // its field for the state before the click. Reading the settings again would undo the user's
    // choices at every Back and Next.
    ConfigManager* config = ConfigManager::Instance();
    WizardChoices& choices = Model().choices;
    if (!choicesShown) {
        int stored = choices.showDriveThru ? 1 : 0;
        SettingsKeys::ReadNumber(*config, SettingsKeys::showDT, stored);
        choices.showDriveThru = stored != 0;
        stored = choices.timeFormat == TimeFormat::Seconds ? 1 : 0;
        SettingsKeys::ReadNumber(*config, SettingsKeys::showTimeInSeconds, stored);
        choices.timeFormat = stored == 1 ? TimeFormat::Seconds : TimeFormat::MinutesSeconds;
        bool onLeft = SettingsKeys::showSideAOnLeft.fallback;
        SettingsKeys::Read(*config, SettingsKeys::showSideAOnLeft, onLeft);
        choices.sideA = onLeft ? SideAPlace::Left : SideAPlace::Right;
    }

    // A filled list is not read from the folder again, so template files added while the wizard is
    // open do not appear.
    if (listFilled)
        return true;

    // A listing after a failed first load keeps the template the user picked meanwhile.
    QString wanted = selectedName;
    if (!choicesShown) {
        QString stored;
        // The setting holds a file name while the list shows names without the extension:
        // "Lunch.xml" has 9 characters and becomes "Lunch".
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
    // Returning here leaves choicesShown unset, so the next activation reads the settings and the
    // folder again.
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
    // A stored template that is no longer in the folder gives way to the first name in the
    // listing.
    if (!found)
        selectedName = templateCombo->itemText(0);
    // The widgets must show the stored choices before choicesShown is set, because from then on
    // PullFields treats what they show as the user's.
    PushFields();
    choicesShown = true;

    ScreenLayout& preview = Preview();
    // A failure leaves choicesShown set but listFilled unset: the next activation lists the folder
    // again yet keeps the user's choices.
    if (!LoadTemplate(SideCount(), preview, selectedName + templateExtension, true, 0, 1)) {
        Warn(textTemplateFailed);
        return false;
    }
    ValidateBoxSelections(preview, Model().sample);
    listFilled = true;
    preview.showHeader = false;
    if (choices.showDriveThru)
        ShowDriveThruColumns();
    return true;
}

// Success does not repaint, so the callers do that themselves. On failure the preview is emptied
// and Next is withheld, so the wizard cannot go on with boxes of the previous template.
bool TemplatePreviewDialog::LoadSelectedTemplate()
{
    ScreenLayout& preview = Preview();
    if (LoadTemplate(SideCount(), preview, selectedName + templateExtension, true, 0, 1)) {
        ValidateBoxSelections(preview, Model().sample);
        SetWizardButtons(WizardButton::Back | WizardButton::Next);
        preview.Arrange(&previewRect);
        return true;
    }
    Warn(textTemplateFailed);
    preview.Clear();
    SetWizardButtons(WizardButton::Back);
    if (Model().choices.showDriveThru)
        ShowDriveThruColumns();
    return false;
}

// With one side, only the column on side A's edge is shown; with two or more, both are, and side
// A's place only sets sideAOnLeft. For two sides and side A on the right, both columns are created
// and sideAOnLeft becomes false.
void TemplatePreviewDialog::ShowDriveThruColumns()
{
    ScreenLayout& preview = Preview();
    const int sides = SideCount();
    const bool onLeft = Model().choices.sideA == SideAPlace::Left;
    preview.showHeader = false;
    if (onLeft || sides > 1) {
        preview.CreateLeftColumn(0, true);
        preview.showLeftColumn = true;
        if (onLeft)
            preview.sideAOnLeft = true;
    } else {
        preview.showLeftColumn = false;
    }
    if (!onLeft || sides > 1) {
        preview.CreateRightColumn(0, true);
        preview.showRightColumn = true;
        if (!onLeft)
            preview.sideAOnLeft = false;
    } else {
        preview.showRightColumn = false;
    }
    ArrangeAndRedraw();
}

void TemplatePreviewDialog::HideDriveThruColumns()
{
    ScreenLayout& preview = Preview();
    preview.showHeader = false;
    preview.CreateLeftColumn(0, false);
    preview.showLeftColumn = false;
    // The right column is also taken down when it is merely showing, which covers a single side A
    // placed on the right.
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
    // The choice still holds the state before the click, so false means the box has just been
    // ticked. PullFields has to come last; pulling first would reverse the test.
    if (!Model().choices.showDriveThru)
        ShowDriveThruColumns();
    else
        HideDriveThruColumns();
    PullFields();
}

void TemplatePreviewDialog::OnSideRadio()
{
    // Here the pull comes first, since ShowDriveThruColumns reads side A's new place from the
    // choices. Only a single drive-thru changes edge.
    PullFields();
    if (Model().choices.showDriveThru && SideCount() == 1) {
        HideDriveThruColumns();
        ShowDriveThruColumns();
    }
}

void TemplatePreviewDialog::PullFields()
{
    WizardChoices& choices = Model().choices;
    selectedName = templateCombo->currentText();
    choices.showDriveThru = showDriveThruCheck->isChecked();
    choices.timeFormat = timeFormatGroup->checkedId() == 1 ? TimeFormat::Seconds : TimeFormat::MinutesSeconds;
    choices.sideA = sideGroup->checkedId() == 1 ? SideAPlace::Right : SideAPlace::Left;
}

void TemplatePreviewDialog::PushFields()
{
    // A name that is not in the list gives index -1, which leaves the combo box without a
    // selection.
    templateCombo->setCurrentIndex(templateCombo->findText(selectedName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    const WizardChoices& choices = Model().choices;
    showDriveThruCheck->setChecked(choices.showDriveThru);
    timeFormatGroup->button(choices.timeFormat == TimeFormat::Seconds ? 1 : 0)->setChecked(true);
    sideGroup->button(choices.sideA == SideAPlace::Right ? 1 : 0)->setChecked(true);
}

void TemplatePreviewDialog::Warn(unsigned textId)
{
    CurrentWizardUi().Warning(this, LoadText(textAppTitle), LoadText(textId));
}

void TemplatePreviewDialog::ArrangeAndRedraw()
{
    // Uses the same area as the canvas's own paint, so the boxes keep their places between this
    // call and the drawing.
    Preview().Arrange(&previewRect);
    canvas->repaint();
}
