/*
 * Binds the boxes of a template preview to an event, a kind of information, a side and optionally
 * a chart, using the sides of the sample packet to fill the lists. A click on the canvas selects a
 * box and loads its stored choices into the controls; after that the handlers of the lists and
 * chart buttons write the user's choices back to that box and redraw the preview. The boxes live
 * in the model's layout, so the controls are only a view of the selected one. A box can hold
 * either a keyword or the label a list showed, so comparisons go through LabelFromKeyword or
 * KeywordFromLabel. Finish checks the label count and the selections, and converts the boxes last.
 */
#include "FieldSelectionDialog.h"

#include "ChartBox.h"
#include "ColumnBox.h"
#include "ConfigManager.h"
#include "DataPacket.h"
#include "FieldBox.h"
#include "NumberParsing.h"
#include "PreviewCanvas.h"
#include "ScreenLayout.h"
#include "SettingsKeys.h"
#include "TextHelpers.h"
#include "WizardModel.h"
#include "WizardUi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <set>

namespace {

constexpr unsigned textSelectEvent = 140;
constexpr unsigned textSelectInformation = 141;
constexpr unsigned textNoTemplate = 142;
constexpr unsigned textIncompleteBoxes = 143;
constexpr unsigned textNoLabelCount = 168;
constexpr unsigned textAppTitle = 57344;
// The count of labels a chart starts with when none is stored, as the shipped settings have it.
constexpr int defaultChartLabels = 12;

// The page marks a type button, keeps the labels field open and leaves out the label count only
// for the exact forms it writes; a template's other spelling shows as a chart of no type, whose
// count Finish asks for.
constexpr Qt::CaseSensitivity pageChartCase = Qt::CaseSensitive;

// Kept in keyword form: text taken from a list or a box has to pass through KeywordFromLabel
// before it is compared with these.
const QString keywordTargetPercent = QStringLiteral("TARGET %");
const QString keywordAll = QStringLiteral("ALL");
// The counters a side with a side record offers, in their list order.
const QStringList sideCounters {
    QStringLiteral("CARS IN LANE"), QStringLiteral("PULLOUTS"), QStringLiteral("TOTAL CARS")};
const QStringList informationKinds {
    QStringLiteral("AVERAGE"), QStringLiteral("TARGET %"), QStringLiteral("TIME"), QStringLiteral("TIME/AVERAGE")};

// Gives the index of the whole, case-sensitive match, or -1 when the list has none; callers must
// test for -1 before they use it as a position.
int FindExact(const QComboBox& combo, const QString& text)
{
    return combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// The labels field's count: its leading decimal number, 0 when it does not begin with one.
int LabelCount(const QLineEdit& edit)
{
    return ParseInt32(edit.text());
}

} // namespace

QString ComposePreviewText(const QString& event, const QString& information, const QString& side)
{
    QString text;
    if (!event.isEmpty())
        text += LabelFromKeyword(event);
    if (!information.isEmpty())
        text += QStringLiteral(" - ") + LabelFromKeyword(information);
    if (!side.isEmpty() && !event.isEmpty())
        text += u'(' + side + u')';
    return text;
}

// The order is that of the side's own list: A, B, A gives A, B. OnSelChangeEvent uses the length
// of this result to tell event names from the entries listed after them, so both event list fills
// must take the names from here.
QStringList SideEventNames(const SideRecord& side)
{
    // A name the timer repeated is listed once, where it first came.
    QStringList names;
    std::set<QString> seen;
    for (const QString& name : side.eventOrder)
        if (seen.insert(name).second)
            names.append(name);
    return names;
}

FieldSelectionDialog::FieldSelectionDialog(WizardModel& model, QWidget* parent)
    : ZavoPage(dialogId, model, parent)
{
    sideCombo = new QComboBox(this);
    eventCombo = new QComboBox(this);
    informationCombo = new QComboBox(this);
    labelsEdit = new QLineEdit(this);
    showChartButton = new QCheckBox(ControlText(1047), this);
    barButton = new QRadioButton(ControlText(1045), this);
    lineButton = new QRadioButton(ControlText(1046), this);
    pieButton = new QRadioButton(ControlText(1038), this);
    chartTypeGroup = new QButtonGroup(this);
    // The ids are the ChartKind values themselves, which lets PullFields cast the checked id
    // straight back to a kind.
    chartTypeGroup->addButton(barButton, int(ChartKind::Bar));
    chartTypeGroup->addButton(lineButton, int(ChartKind::Line));
    chartTypeGroup->addButton(pieButton, int(ChartKind::Pie));
    barButton->setChecked(true);
    canvas = new PreviewCanvas(this);
    canvas->SetBackground(previewBackground);
    // The canvas gets the address of the same layout that the handlers change through Preview(),
    // so a repaint is enough to show an edit.
    canvas->SetLayout(&model.preview);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(StaticText(1), this), 0, 0);
    lists->addWidget(sideCombo, 1, 0);
    lists->addWidget(new QLabel(StaticText(2), this), 0, 1);
    lists->addWidget(eventCombo, 1, 1);
    lists->addWidget(new QLabel(StaticText(3), this), 0, 2);
    lists->addWidget(informationCombo, 1, 2);
    for (int column = 0; column < 3; ++column)
        lists->setColumnStretch(column, 1);

    auto* chart = new QHBoxLayout;
    chart->addWidget(showChartButton);
    chart->addWidget(barButton);
    chart->addWidget(lineButton);
    chart->addWidget(pieButton);
    chart->addStretch(1);
    chart->addWidget(new QLabel(StaticText(4), this));
    chart->addWidget(labelsEdit);

    QGroupBox* frame = canvas->Framed(StaticText(5), this);

    auto* page = new QVBoxLayout(this);
    page->addWidget(new QLabel(StaticText(0), this));
    page->addLayout(lists);
    page->addLayout(chart);
    page->addWidget(frame, 1);

    // Only the user's own actions run the handlers: refilling a list emits its index changes too.
    connect(canvas, &PreviewCanvas::leftButtonPressed, this, &FieldSelectionDialog::OnLButtonDown);
    connect(eventCombo, &QComboBox::activated, this, &FieldSelectionDialog::OnSelChangeEvent);
    connect(informationCombo, &QComboBox::activated, this, &FieldSelectionDialog::OnSelChangeInformation);
    connect(sideCombo, &QComboBox::activated, this, &FieldSelectionDialog::OnSelChangeSide);
    // The clicked signal comes from the user and not from setChecked, so OnLButtonDown can set
    // these buttons to match a box without running the handlers that would write to it.
    connect(showChartButton, &QAbstractButton::clicked, this, &FieldSelectionDialog::OnShowChart);
    for (QAbstractButton* button : {barButton, lineButton, pieButton})
        connect(button, &QAbstractButton::clicked, this, &FieldSelectionDialog::OnChartType);
}

FieldSelectionDialog::~FieldSelectionDialog() = default;

// Const applies to the dialog only: the layout belongs to the model and callers may change it
// through the returned reference.
ScreenLayout& FieldSelectionDialog::Preview() const
{
    return Model().preview;
}

void FieldSelectionDialog::OnInitDialog()
{
    previewRect = canvas->Area();
    QString stored;
    int& maxChartLabels = Model().choices.maxChartLabels;
    // The field shows the count as stored.
    if (SettingsKeys::ReadText(*ConfigManager::Instance(), SettingsKeys::maxChartLabels, stored)) {
        labelsEdit->setText(stored);
        // The model gets the parsed number while the field keeps the raw text. ValidateChartLabels
        // parses the field again at Finish, so the user's later edits count.
        maxChartLabels = ParseInt32(stored);
    } else {
        // Finish refuses a bar or line chart without a count, and nothing tells a first start
        // that the field wants one.
        labelsEdit->setText(QString::number(defaultChartLabels));
        maxChartLabels = defaultChartLabels;
    }
}

// Starts the page afresh on each visit: the controls stay locked until a click picks a box, and
// the lists are rebuilt from the model's current sample, which an earlier page may have replaced.
void FieldSelectionDialog::OnSetActive()
{
    boxSelected = false;
    for (QWidget* control : std::initializer_list<QWidget*> {
             eventCombo, informationCombo, sideCombo, showChartButton, barButton, lineButton, pieButton, labelsEdit})
        control->setEnabled(false);
    // Has to follow the loop above, which disables the labels field too: this opens it again when
    // the template already holds a bar or line chart.
    CloseLabelsField();
    canvas->ArrangeLayout();

    eventCombo->clear();
    informationCombo->clear();
    sideCombo->clear();
    std::vector<SideRecord> sides;
    Model().sample.GetSides(sides);
    eventCombo->addItem(LoadText(textSelectEvent));
    if (!sides.empty()) {
        // The side list is set to its first entry below, so the event list starts with the events
        // of that same side.
        const SideRecord& first = sides.front();
        eventCombo->addItems(SideEventNames(first));
        if (first.present)
            for (const QString& counter : sideCounters)
                eventCombo->addItem(LabelFromKeyword(counter));
        eventCombo->addItem(LabelFromKeyword(keywordAll));
    }
    informationCombo->addItem(LoadText(textSelectInformation));
    for (const QString& kind : informationKinds)
        informationCombo->addItem(LabelFromKeyword(kind));
    for (const SideRecord& side : sides)
        sideCombo->addItem(side.name);
    eventCombo->setCurrentIndex(0);
    informationCombo->setCurrentIndex(0);
    sideCombo->setCurrentIndex(0);

    // The fields follow the controls again before a handler reads showChart or chartKind.
    PullFields();
    ShowAllValues();
    RefreshPreviewTexts();
    SetWizardButtons(WizardButton::Back | WizardButton::Finish);
    canvas->repaint();
}

// Rebuilds the event list for the side now chosen and selects the entry that matches the selected
// box. It also edits the box: when nothing matches, its event, information and side are emptied,
// so the box never keeps an event its side does not offer. Set sideCombo and showChart before
// calling this, as both decide what is listed.
void FieldSelectionDialog::RefillEventList()
{
    const SideRecord* side = Model().sample.FindSide(sideCombo->currentText());
    const QString boxEvent = Preview().GetSelectedBoxEvent();
    // A box fresh from the template holds a keyword, an edited one the label its list showed.
    const QString shownEvent = LabelFromKeyword(boxEvent);
    eventCombo->clear();
    eventCombo->addItem(LoadText(textSelectEvent));
    int selection = 0;
    if (side) {
        // The timer's own names are listed and compared as they are, without conversion to labels.
        // With names A, B, C and a box holding B, the selection becomes 2, as index 0 is the
        // prompt.
        for (const QString& name : SideEventNames(*side)) {
            eventCombo->addItem(name);
            if (name == boxEvent)
                selection = eventCombo->count() - 1;
        }
        // The counters and ALL are not offered for a chart. A box that held one of them therefore
        // finds no match once its chart is switched on, and loses its event below.
        if (!showChart) {
            QStringList extra;
            if (side->present)
                extra = sideCounters;
            extra.append(keywordAll);
            for (const QString& keyword : extra) {
                eventCombo->addItem(LabelFromKeyword(keyword));
                if (!boxEvent.isEmpty() && eventCombo->itemText(eventCombo->count() - 1) == shownEvent)
                    selection = eventCombo->count() - 1;
            }
        }
    }
    eventCombo->setCurrentIndex(selection);
    // Index 0 is the prompt, so here the box has no event or one that is not in the new list.
    if (selection == 0) {
        Preview().SetSelectedBoxEvent(QString());
        Preview().SetSelectedBoxInformation(QString());
        Preview().SetSelectedBoxSide(QString());
        informationCombo->setCurrentIndex(0);
        informationCombo->setEnabled(false);
        RefreshPreviewTexts();
        Redraw();
    }
}

void FieldSelectionDialog::ShowAllValues()
{
    if (!Preview().grid)
        return;
    Preview().grid->ForEachBox([](Box& box) {
        if (auto* field = dynamic_cast<FieldBox*>(&box))
            field->showValue = true;
    });
}

// Rebuilds the text of each field box from its stored choices; boxes of other types fail the cast
// and keep what they show.
void FieldSelectionDialog::RefreshPreviewTexts()
{
    if (!Preview().grid)
        return;
    Preview().grid->ForEachBox([this](Box& box) {
        if (auto* field = dynamic_cast<FieldBox*>(&box))
            field->SetText(
                ComposePreviewText(field->GetEvent(), field->GetInformation(), field->GetSide()), previewTextColour);
    });
}

// Loads the clicked box into the controls. The order matters: the side and the chart state are
// settled first, because the closing RefillEventList reads both and clears the box's event when it
// finds no match.
void FieldSelectionDialog::OnLButtonDown(const QPoint& point)
{
    canvas->ArrangeLayout();
    const bool hit = Preview().grid && Preview().grid->SelectBoxAt(&point);
    if (hit) {
        eventCombo->setEnabled(true);
        sideCombo->setEnabled(true);
        showChartButton->setEnabled(true);
        CloseLabelsField();
        boxSelected = true;
        Redraw();

        const QString information = Preview().GetSelectedBoxInformation();
        // FindExact gives -1 for an information text that is not listed; the maximum turns that
        // into 0, the prompt.
        informationCombo->setCurrentIndex(
            information.isEmpty() ? 0 : std::max(FindExact(*informationCombo, LabelFromKeyword(information)), 0));

        const QString event = Preview().GetSelectedBoxEvent();
        if (!event.isEmpty()) {
            const int found = FindExact(*eventCombo, LabelFromKeyword(event));
            if (found >= 0) {
                eventCombo->setCurrentIndex(found);
                const QString keyword = KeywordFromLabel(eventCombo->itemText(found));
                // A lane event takes no information, so the list goes back to its prompt and is
                // locked.
                if (IsLaneEvent(keyword)) {
                    informationCombo->setCurrentIndex(0);
                    informationCombo->setEnabled(false);
                } else if (!keyword.isEmpty()) {
                    informationCombo->setEnabled(true);
                }
            } else {
                eventCombo->setCurrentIndex(0);
                informationCombo->setCurrentIndex(0);
                informationCombo->setEnabled(false);
            }
        } else {
            eventCombo->setCurrentIndex(0);
            informationCombo->setEnabled(false);
        }

        const QString side = Preview().GetSelectedBoxSide();
        if (!side.isEmpty()) {
            const int found = FindExact(*sideCombo, side);
            if (found >= 0)
                sideCombo->setCurrentIndex(found);
        } else {
            // A box without a side takes the one now shown. RefillEventList empties it again if
            // the box has no matching event, and OnSelChangeEvent stores it once an event is
            // chosen.
            Preview().SetSelectedBoxSide(sideCombo->currentText());
        }

        const ChartKind selectedKind = ChartKindOf(Preview().GetSelectedBoxChartType(), pageChartCase);
        if (selectedKind != ChartKind::None) {
            showChartButton->setChecked(true);
            SetChartButtonsEnabled(true);
            // Set by hand because setChecked runs no handler and RefillEventList reads this field
            // before the PullFields at the end.
            showChart = true;
            if (selectedKind == ChartKind::Bar || selectedKind == ChartKind::Line) {
                (selectedKind == ChartKind::Bar ? barButton : lineButton)->setChecked(true);
                ApplyLabelsRule(information);
            } else if (selectedKind == ChartKind::Pie) {
                pieButton->setChecked(true);
                CloseLabelsField();
                // A pie chart works with the target percentage alone, so the list is moved to that
                // entry and locked.
                SelectTargetPercent();
                informationCombo->setEnabled(false);
            }
        } else {
            showChartButton->setChecked(false);
            // Takes showChart from the box just unticked, so that RefillEventList offers the
            // counters and ALL again.
            PullFields();
            SetChartButtonsEnabled(false);
            CloseLabelsField();
        }
        RefillEventList();
    } else if (!boxSelected) {
        eventCombo->setCurrentIndex(0);
        informationCombo->setCurrentIndex(0);
        sideCombo->setCurrentIndex(0);
    }
    PullFields();
}

void FieldSelectionDialog::OnSelChangeEvent()
{
    const int selection = eventCombo->currentIndex();
    if (boxSelected && selection != 0) {
        Preview().SetSelectedBoxEvent(eventCombo->currentText());
        // Written together with the event because RefillEventList may have emptied the side of a
        // box that had no event.
        Preview().SetSelectedBoxSide(sideCombo->currentText());
        const SideRecord* side = Model().sample.FindSide(sideCombo->currentText());
        const int events = side ? int(SideEventNames(*side).size()) : 0;
        // Index 0 is the prompt, 1 to `events` are the timer's names, and the counters and ALL
        // come after them. With 4 names, index 4 is still a name and index 5 is the first of the
        // others, which take no information.
        if (selection > events) {
            informationCombo->setCurrentIndex(0);
            Preview().SetSelectedBoxInformation(QString());
            informationCombo->setEnabled(false);
        } else if (ChartKindOf(Preview().GetSelectedBoxChartType(), pageChartCase) == ChartKind::Pie) {
            SelectTargetPercent();
            informationCombo->setEnabled(false);
        } else {
            informationCombo->setEnabled(true);
        }
    } else if (selection == 0) {
        Preview().SetSelectedBoxEvent(QString());
        Preview().SetSelectedBoxInformation(QString());
        informationCombo->setEnabled(false);
    }
    PreviewSelected();
}

void FieldSelectionDialog::OnSelChangeInformation()
{
    const int selection = informationCombo->currentIndex();
    if (boxSelected && selection != 0) {
        Preview().SetSelectedBoxInformation(informationCombo->currentText());
        // Outside a chart the information has no bearing on the label count, so the labels field
        // is left alone.
        if (showChart)
            ApplyLabelsRule(informationCombo->currentText());
    } else if (selection == 0) {
        Preview().SetSelectedBoxInformation(QString());
    }
    PreviewSelected();
}

// The refill comes after the new side is stored: if that side does not have the box's event, the
// event, information and side are cleared and the user has to choose again.
void FieldSelectionDialog::OnSelChangeSide()
{
    if (boxSelected)
        Preview().SetSelectedBoxSide(sideCombo->currentText());
    PreviewSelected();
    RefillEventList();
}

// Ticking the box makes the selected box a bar chart, whatever type button was marked before;
// unticking removes the type and gives the box the information shown in the list. The final refill
// is needed both ways, because charts and plain fields offer different events.
void FieldSelectionDialog::OnShowChart()
{
    // The click has already changed the check box, so showChart is the new state from here on.
    PullFields();
    if (showChart) {
        SetChartButtonsEnabled(true);
        barButton->setChecked(true);
        ApplyLabelsRule(Preview().GetSelectedBoxInformation());
        Preview().SetSelectedBoxChartType(ChartKindText(ChartKind::Bar));
    } else {
        SetChartButtonsEnabled(false);
        informationCombo->setEnabled(true);
        Preview().SetSelectedBoxChartType(QString());
        Preview().SetSelectedBoxInformation(ChosenInformation());
        // Must come after the chart type is cleared: the rule scans the types stored in the boxes
        // and would otherwise still count this one.
        CloseLabelsField();
    }
    RefillEventList();
}

void FieldSelectionDialog::OnChartType()
{
    PullFields();
    if (chartKind == ChartKind::Pie) {
        pieButton->setFocus();
        SelectTargetPercent();
        informationCombo->setEnabled(false);
        Preview().SetSelectedBoxInformation(LabelFromKeyword(keywordTargetPercent));
        Preview().SetSelectedBoxChartType(ChartKindText(ChartKind::Pie));
        // Called once the pie type is stored, so this box no longer keeps the labels field open,
        // though another bar or line chart still does.
        CloseLabelsField();
        PreviewSelected();
    } else if (chartKind == ChartKind::Bar || chartKind == ChartKind::Line) {
        ApplyLabelsRule(Preview().GetSelectedBoxInformation());
        informationCombo->setEnabled(true);
        // Stores what the list shows, so a former pie chart keeps the target percentage until the
        // user picks another kind.
        Preview().SetSelectedBoxInformation(ChosenInformation());
        Preview().SetSelectedBoxChartType(ChartKindText(chartKind));
    }
}

// Returning false keeps the wizard on this page.
bool FieldSelectionDialog::validatePage()
{
    return OnWizardFinish();
}

// Each check shows its own warning and stops the finish. The label check passes when there is no
// grid, which leaves that case to the template warning. Conversion comes last because it replaces
// boxes, and a refused finish must leave them editable as fields.
bool FieldSelectionDialog::OnWizardFinish()
{
    if (!ValidateChartLabels())
        return false;
    if (!Preview().grid) {
        Warn(textNoTemplate);
        return false;
    }
    if (!Preview().grid->ValidateSelections()) {
        // The incomplete boxes show their red text behind the message.
        Redraw();
        Warn(textIncompleteBoxes);
        return false;
    }
    ConvertBoxes();
    return true;
}

bool FieldSelectionDialog::ValidateChartLabels()
{
    if (!Preview().grid)
        return true;
    bool needsCount = false;
    Preview().grid->ForEachBox([&needsCount](const Box& box) {
        const ChartKind kind = box.GetChartKind(pageChartCase);
        // Wider than the test in HoldsLabelledChart: a chart whose type is not spelt in the page's
        // exact form also needs a count.
        if (kind != ChartKind::None && kind != ChartKind::Pie)
            needsCount = true;
    });
    // Without such a chart the field's content is not checked, and the model keeps the count it
    // had.
    if (!needsCount)
        return true;
    // The charts draw this many labels: a count below 1 is no count.
    const int count = LabelCount(*labelsEdit);
    if (count <= 0) {
        Redraw();
        Warn(textNoLabelCount);
        return false;
    }
    Model().choices.maxChartLabels = count;
    return true;
}

// Replaces the edited boxes with the types their choices call for: a chart type gives a ChartBox,
// otherwise the event ALL gives a ColumnBox, and other boxes stay in place. The chart test comes
// first, so it wins if a box has both.
void FieldSelectionDialog::ConvertBoxes()
{
    if (!Preview().grid)
        return;
    BoxGrid& grid = *Preview().grid;
    for (size_t s = 0; s < grid.strips.size(); ++s) {
        for (size_t i = 0; i < grid.strips[s].size(); ++i) {
            const Box* old = grid.strips[s][i].get();
            if (!old)
                continue;
            std::unique_ptr<Box> replacement;
            if (old->GetChartKind() != ChartKind::None) {
                auto chart = std::make_unique<ChartBox>(old->x, old->y, old->width, old->height, old->GetChartType(),
                    old->orientation, 1, true, CaptionPosition::Bottom);
                chart->SetInformation(old->GetInformation());
                chart->SetEvent(old->GetEvent());
                chart->SetSide(old->GetSide());
                replacement = std::move(chart);
            } else if (KeywordFromLabel(old->GetEvent()) == keywordAll) {
                auto column = std::make_unique<ColumnBox>(old->width, old->height, 0, old->orientation);
                column->SetSide(old->GetSide());
                replacement = std::move(column);
            } else {
                continue;
            }
            // Copied while the old box is still in its slot. `old` is a plain pointer to a box the
            // grid owns, so it must not be read after ReplaceBox.
            replacement->templateWidth = old->templateWidth;
            replacement->templateHeight = old->templateHeight;
            grid.ReplaceBox(int(s), int(i), std::move(replacement));
        }
    }
}

// Copies the state of the chart controls into showChart and chartKind. Handlers call it first, as
// they branch on these fields and not on the widgets.
void FieldSelectionDialog::PullFields()
{
    showChart = showChartButton->isChecked();
    const int checked = chartTypeGroup->checkedId();
    // The group gives -1 when no button is checked; chartKind then keeps its last value instead of
    // a cast that matches no kind.
    if (checked >= 0)
        chartKind = ChartKind(checked);
}

void FieldSelectionDialog::PreviewSelected()
{
    if (!Preview().grid)
        return;
    // The cast gives null for no selection as well as for another box type, so in both cases only
    // the redraw happens.
    if (auto* field = dynamic_cast<FieldBox*>(Preview().grid->selected))
        field->SetText(
            ComposePreviewText(field->GetEvent(), field->GetInformation(), field->GetSide()), previewTextColour);
    Redraw();
}

// The argument may be a label or a keyword. Any information but the target percentage opens the
// labels field; that one locks it and makes sure it holds a usable count: "12" stays, while an
// empty field or "0" becomes 5.
void FieldSelectionDialog::ApplyLabelsRule(const QString& information)
{
    if (KeywordFromLabel(information) != keywordTargetPercent) {
        labelsEdit->setEnabled(true);
        return;
    }
    labelsEdit->setEnabled(false);
    // The field is locked now, so it must not keep a count that Finish refuses.
    if (LabelCount(*labelsEdit) <= 0) {
        labelsEdit->setText(QStringLiteral("5"));
        Model().choices.maxChartLabels = 5;
    }
}

// Judges by the types stored in the boxes, not by the page's buttons, so a handler must store a
// changed type before it relies on this.
bool FieldSelectionDialog::HoldsLabelledChart() const
{
    if (!Preview().grid)
        return false;
    bool labelled = false;
    Preview().grid->ForEachBox([&labelled](const Box& box) {
        const ChartKind kind = box.GetChartKind(pageChartCase);
        labelled = labelled || kind == ChartKind::Bar || kind == ChartKind::Line;
    });
    return labelled;
}

void FieldSelectionDialog::CloseLabelsField()
{
    // The one count serves every bar and line chart of the template and Finish checks it whichever
    // box is selected: while there is such a chart the field stays open to see and to change.
    labelsEdit->setEnabled(HoldsLabelledChart());
}

void FieldSelectionDialog::SetChartButtonsEnabled(bool enabled)
{
    barButton->setEnabled(enabled);
    lineButton->setEnabled(enabled);
    pieButton->setEnabled(enabled);
}

// repaint draws at once instead of waiting for the event loop, so a change is on screen before the
// caller's next step, such as a warning.
void FieldSelectionDialog::Redraw()
{
    canvas->repaint();
}

void FieldSelectionDialog::Warn(unsigned textId)
{
    CurrentWizardUi().Warning(this, LoadText(textAppTitle), LoadText(textId));
}

// Index 0 is the prompt and -1 means an empty list; both give an empty string, so the prompt's
// text is never stored as a box's information.
QString FieldSelectionDialog::ChosenInformation() const
{
    return informationCombo->currentIndex() > 0 ? informationCombo->currentText() : QString();
}

// Moves the list only. setCurrentIndex does not emit activated, so OnSelChangeInformation does not
// run and a caller that wants the box changed has to store the information itself, as OnChartType
// does.
void FieldSelectionDialog::SelectTargetPercent()
{
    const int found = FindExact(*informationCombo, LabelFromKeyword(keywordTargetPercent));
    if (found >= 0)
        informationCombo->setCurrentIndex(found);
}
