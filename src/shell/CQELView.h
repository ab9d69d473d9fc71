#pragma once

#include "GdiCompat.h"
#include "MessageRelay.h"
#include "ResourcePicture.h"
#include "ScreenLayout.h"
#include "StatusSequencer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppSettings;
class CAlertMessageDlg;
class CMainFrame;

// What the restaurant's screen shows: the header banner, the drive-thru columns and the boxes of
// the selected template over the background picture, filled from every packet the acquisition
// thread announces, with the connection-status popup while the connection has trouble. A click on
// the header's logo, F6 or the tray's "Configure" open the configuration wizard.
// User-interface thread only.
class CQELView : public QWidget, private StatusPopup {
    Q_OBJECT

public:
    static constexpr quint32 dataMessage = WM_DATA_UPDATED;
    static constexpr quint32 statusMessage = WM_CONNECTION_STATUS;
    static constexpr ColorRef titleColour = 0x4D1E1A;

    // Builds the layout from the settings' template, registers for the acquisition's messages
    // and loads the background. `settings` must outlive the view.
    explicit CQELView(AppSettings& settings, QWidget* parent = nullptr);
    ~CQELView() override;

    // Rebuilds the layout from the settings and the selected template.
    void ReloadLayout();
    // The header's title in the current language, repainted at once.
    void RefreshHeaderTitle();
    void OnDataUpdated();
    void OnConnectionStatus(quint32 wParam, qint32 lParam, ConnectionStatusKind kind);
    void OnConfigure();

    // The pauses of the status popup run on this clock from now on (tests shorten them).
    void SetStatusClock(std::unique_ptr<StatusClock> clock);
    // The popup while it exists, else null.
    CAlertMessageDlg* StatusDialog() const { return statusDialog.get(); }
    // The handle the acquisition thread posts to.
    WindowHandle Handle() const { return handle; }
    // The background picture stretched over the client area, made once per size and picture.
    const QImage& ScaledBackground();

    PixRect client;
    ScreenLayout layout;
    ResourcePicture background;
    bool created = false;
    // The frame that holds the view, once it is set up; the view moves it after a wizard run
    // that changed the display.
    QPointer<CMainFrame> frame;
    // Runs the configuration wizard and applies its Finish: ConfigureThroughWizard unless a test
    // replaces it.
    std::function<bool(AppSettings&, bool centre)> runWizard;
    // Shows the message box that ends a failed reconnection; a QMessageBox unless replaced.
    std::function<void(const QString&)> showAlert;

signals:
    // The popup shows `text` now; an empty text when it has been closed.
    void statusPopupChanged(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnDraw(QPainter& dc, const QRegion& area);
    bool RunWizard(bool centre);
    void CentrePopup();

    // The popup as the status sequence drives it.
    void Open(const QString& text) override;
    void SetText(const QString& text) override;
    void Close() override;
    void Alert(const QString& text, std::function<void()> done) override;

    AppSettings& settings;
    WindowHandle handle = 0;
    std::unique_ptr<CAlertMessageDlg> statusDialog;
    std::unique_ptr<StatusClock> statusClock;
    std::unique_ptr<StatusSequencer> sequencer;
    // Set while a reload shows its message box: data that arrives then waits for the next packet.
    bool reloading = false;
    QImage scaledBackground;
    qint64 scaledBackgroundKey = 0;
};
