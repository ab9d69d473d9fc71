#pragma once

#include "ZavoPage.h"

// The wizard's third page (dialog 134): what each box of the preview shows, and the checks and
// box conversion at Finish.
class FieldSelectionDialog : public ZavoPage {
    Q_OBJECT

public:
    static constexpr int dialogId = 134;

    explicit FieldSelectionDialog(QWidget* parent = nullptr);
    ~FieldSelectionDialog() override;

    int maxChartLabels = 0;
};
