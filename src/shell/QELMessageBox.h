#pragma once

#include "DisplayDevices.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class FrameCentring;
class QLabel;
class QPushButton;
class ResourceModule;

// The texts of the box in the current language; the caption is the application's title.
struct QELMessageBoxTexts {
    QString caption = QStringLiteral("Zavora");
    QString yes = QStringLiteral("&Yes");
    QString ok = QStringLiteral("OK");
    QString no = QStringLiteral("&No");
};

// The program's own modal message box: one text, an icon by type, OK or Yes/No; optionally
// topmost and centred in the first display's work area. Callers read `result` after exec().
class QELMessageBox : public QDialog {
    Q_OBJECT

public:
    static constexpr int typeInformation = 0;
    static constexpr int typeWarning = 1;
    static constexpr int typeQuestion = 2;
    static constexpr int typeError = 3;

    static constexpr int resultNone = -1;
    static constexpr int resultOk = 1;
    static constexpr int resultYes = 6;
    static constexpr int resultNo = 7;

    using Texts = QELMessageBoxTexts;

    explicit QELMessageBox(QWidget* parent = nullptr, const Texts& texts = Texts());

    // The caption and button texts of the box's dialog in `module`; a text the module lacks keeps
    // its default.
    static Texts TextsFrom(const ResourceModule& module);

    // Stores the text, the type and `centre`; copies the work area of the first device of
    // `displays` when there is one and it is attached (otherwise displayRect stays as it is).
    void Setup(const QString& message, int boxType, bool centreBox, const QList<devices>& displays);

    int type = 0;
    bool centre = false;
    QString text;
    int result = resultNone;
    PixRect displayRect;

    QPushButton* yesButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* noButton = nullptr;
    QLabel* iconControl = nullptr;
    QLabel* textControl = nullptr;

    // Applies text, icon, buttons and topmost before the box appears.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnYes();
    void OnOK();
    void OnNo();
    QPixmap IconForType() const;

    FrameCentring* centring = nullptr;
};
