#pragma once

#include "ChartKind.h"
#include "GdiCompat.h"
#include "ZavoPage.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class DataPacket;
class PreviewCanvas;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class ScreenLayout;
struct SideRecord;

// The wizard's third page (dialog 134): a click on a box of the template page's preview selects
// it, and the side, event and information lists, Show Chart, the chart type and the number of
// labels say what it shows. While the page edits a box, its event and information hold the
// labels the lists show. Finish checks the boxes and turns chart and ALL boxes into boxes of
// their kind before the runner writes the template.
class FieldSelectionDialog : public ZavoPage {
    Q_OBJECT

public:
    static constexpr int dialogId = 134;
    // The colour of the preview texts and the background they are drawn on.
    static constexpr ColorRef previewTextColour = 0xFF0000;
    static constexpr ColorRef previewBackground = 0x646464;

    explicit FieldSelectionDialog(WizardModel& model, QWidget* parent = nullptr);
    ~FieldSelectionDialog() override;

    // The handlers of the user's actions; the point is in the canvas's coordinates.
    void OnLButtonDown(const QPoint& point);
    void OnSelChangeEvent();
    void OnSelChangeInformation();
    void OnSelChangeSide();
    void OnShowChart();
    void OnChartType();

    // Rebuilds the event list for the side the side list shows; a selected box whose event the
    // list does not offer loses its event, information and side.
    void RefillEventList();
    void ShowAllValues();
    void RefreshPreviewTexts();

    // The Finish checks in their order, then the conversion; false keeps the wizard on the page.
    bool OnWizardFinish();
    // True unless a bar or line chart is set and the labels field does not hold a count above 0;
    // a count read becomes the choices' maxChartLabels.
    bool ValidateChartLabels();
    // Every box with a chart type becomes a chart box, every other box whose event is ALL a column
    // box; each keeps its place, template size and orientation.
    void ConvertBoxes();

    bool validatePage() override;

    QComboBox* eventCombo = nullptr;
    QComboBox* informationCombo = nullptr;
    QComboBox* sideCombo = nullptr;
    QLineEdit* labelsEdit = nullptr;
    QCheckBox* showChartButton = nullptr;
    QRadioButton* barButton = nullptr;
    QRadioButton* lineButton = nullptr;
    QRadioButton* pieButton = nullptr;
    QButtonGroup* chartTypeGroup = nullptr;
    PreviewCanvas* canvas = nullptr;
    // Where the preview is arranged, in the canvas's coordinates.
    PixRect previewRect;
    bool boxSelected = false;
    bool showChart = false;
    // The type button marked: bar, line or pie.
    ChartKind chartKind = ChartKind::Bar;

protected:
    void OnInitDialog() override;
    void OnSetActive() override;

private:
    // The template page's preview in the model, whose boxes the page edits.
    ScreenLayout& Preview() const;
    void PullFields();
    // The selected field box shows its preview text, and the page is redrawn.
    void PreviewSelected();
    // With TARGET % the labels field is locked and holds a usable count; otherwise it is free.
    void ApplyLabelsRule(const QString& information);
    // True when some box of the preview is a bar or a line chart, whose labels the field counts.
    bool HoldsLabelledChart() const;
    // The labels field where no rule asks for it: disabled, unless the template holds a bar or a
    // line chart.
    void CloseLabelsField();
    void SetChartButtonsEnabled(bool enabled);
    void Redraw();
    void Warn(unsigned textId);
    // The information list's entry text, or empty for its placeholder entry.
    QString ChosenInformation() const;
    void SelectTargetPercent();
};

// The text a box shows while the wizard edits it: the event's label, " - " and the information's
// label, and the side in parentheses after them when there is an event.
QString ComposePreviewText(const QString& event, const QString& information, const QString& side);

// The names of a side's events, each once, in the order they first arrived.
QStringList SideEventNames(const SideRecord& side);
