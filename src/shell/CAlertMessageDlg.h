#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;

// The modeless connection-status popup: a frame without caption holding one centred text of up
// to two lines. It stays hidden until shown.
class CAlertMessageDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int textControlId = 1049;

    explicit CAlertMessageDlg(QWidget* parent = nullptr);

    // `message` := text, and the text control shows it.
    void SetMessage(const QString& text);
    // The text the control shows now.
    QString DisplayedText() const;

    QString message;

private:
    void OnInitDialog();

    QGroupBox* frame = nullptr;
    QLabel* textControl = nullptr;
};
