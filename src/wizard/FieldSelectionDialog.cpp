#include "FieldSelectionDialog.h"

FieldSelectionDialog::FieldSelectionDialog(QWidget* parent)
    : ZavoPage(dialogId, parent)
{
}

FieldSelectionDialog::~FieldSelectionDialog() = default;
