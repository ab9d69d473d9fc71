#include "CQELView.h"

#include "AppSettings.h"
#include "CAlertMessageDlg.h"
#include "CMainFrame.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "LayoutSnapshot.h"
#include "QELMessageBox.h"
#include "ResourceModule.h"
#include "Startup.h"
#include "SystemManager.h"
#include "TemplateXmlReader.h"
#include "TextHelpers.h"
#include "WizardFinish.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>

namespace {

constexpr unsigned textTemplateFailed = 151;
constexpr unsigned textTitle = 135;
constexpr unsigned textApplication = 57344;
constexpr int backgroundPicture = 130;

} // namespace

CQELView::CQELView(AppSettings& settings, QWidget* parent)
    : QWidget(parent)
    , settings(settings)
    , statusClock(std::make_unique<QtStatusClock>())
{
    sequencer = std::make_unique<StatusSequencer>(static_cast<StatusPopup&>(*this), *statusClock, LoadText);
    runWizard
        = [](AppSettings& wizardSettings, bool centre) { return ConfigureThroughWizard(wizardSettings, centre, {}); };
    // Every paint covers the whole area itself, so the background is never erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    client = {0, 0, width(), height()};

    ReloadLayout();

    // Without a manager there is no thread to hear from.
    handle = MessageRelay::Instance().RegisterWindow(this);
    if (SystemManager* manager = settings.systemManager) {
        manager->dataWindow = handle;
        manager->dataMessage = dataMessage;
        manager->statusWindow = handle;
        manager->statusMessage = statusMessage;
    }

    background.LoadFromResource(CurrentResourceModule(), backgroundPicture);
    created = true;
}

CQELView::~CQELView()
{
    sequencer->Reset();
    MessageRelay::Instance().UnregisterWindow(handle);
    if (SystemManager* manager = settings.systemManager) {
        if (manager->dataWindow == handle)
            manager->dataWindow = 0;
        if (manager->statusWindow == handle)
            manager->statusWindow = 0;
    }
}

void CQELView::SetStatusClock(std::unique_ptr<StatusClock> clock)
{
    sequencer->Reset();
    statusClock = std::move(clock);
    sequencer = std::make_unique<StatusSequencer>(static_cast<StatusPopup&>(*this), *statusClock, LoadText);
}

void CQELView::ReloadLayout()
{
    layout.Clear();
    reloading = true;
    if (!LoadTemplate(
            settings.driveThrus, layout, settings.GetTemplateName(), false, settings.events, settings.maxChartLabels)) {
        QELMessageBox box(this, QELMessageBox::TextsFrom(CurrentResourceModule()));
        box.Setup(LoadText(textTemplateFailed), QELMessageBox::typeWarning, true, settings.displays);
        box.exec();
    }
    reloading = false;

    layout.CreateHeader();
    layout.showHeader = true;
    if (settings.showDT && settings.driveThrus > 0) {
        if (settings.sideAOnLeft || settings.driveThrus > 1) {
            layout.CreateLeftColumn(settings.maximumCars, false);
            layout.showLeftColumn = true;
        }
        if (!settings.sideAOnLeft || settings.driveThrus > 1) {
            layout.CreateRightColumn(settings.maximumCars, false);
            layout.showRightColumn = true;
        }
        layout.sideAOnLeft = settings.sideAOnLeft;
    } else {
        layout.showLeftColumn = false;
        layout.showRightColumn = false;
    }
    layout.Arrange(&client);

    if (frame && frame->currentDisplay != settings.selectedDisplay) {
        frame->currentDisplay = settings.selectedDisplay;
        frame->MoveToSelectedDisplay();
    }
    update();
}

void CQELView::RefreshHeaderTitle()
{
    if (layout.header && layout.header->title)
        layout.header->title->SetText(LoadText(textTitle), titleColour);
    repaint();
}

void CQELView::OnDataUpdated()
{
    // The first data message after the wizard brings the newest packet.
    if (settings.wizardRunning || reloading)
        return;
    DataPacket packet;
    if (!DataManager::GetDataPacket(packet))
        return;
    // Only what the packet changed is painted again; the window keeps every other pixel.
    const LayoutSnapshot before(layout);
    layout.Update(packet);
    const QRegion changed = LayoutSnapshot::Changed(before, LayoutSnapshot(layout));
    if (!changed.isEmpty())
        repaint(changed);
}

void CQELView::OnConnectionStatus(quint32 wParam, qint32 lParam, ConnectionStatusKind kind)
{
    sequencer->Post(wParam, lParam, kind, settings.retryInterval, settings.retries);
}

bool CQELView::RunWizard(bool centre)
{
    const bool finished = runWizard && runWizard(settings, centre);
    if (settings.exitRequested) {
        // The reconnection after Finish failed and the user chose to end, as the log says: a
        // display without acquisition would stand dead, so the program leaves as the tray's Exit.
        if (frame)
            frame->OnExitApp();
        return false;
    }
    if (!finished)
        return false;
    ReloadLayout();
    return true;
}

void CQELView::OnConfigure()
{
    RunWizard(true);
}

bool CQELView::event(QEvent* event)
{
    if (event->type() == QEvent::Type(dataMessage)) {
        OnDataUpdated();
        return true;
    }
    if (event->type() == QEvent::Type(statusMessage)) {
        const auto* message = static_cast<const AcquisitionMessage*>(event);
        OnConnectionStatus(message->wParam, message->lParam, message->kind);
        return true;
    }
    return QWidget::event(event);
}

void CQELView::paintEvent(QPaintEvent* event)
{
    if (!created)
        return;
    // Qt paints a widget into its window's backing store, an off-screen image that reaches the
    // screen in one transfer once the paint is over: that is the off-screen surface, and a second
    // full-screen image here would only double the memory.
    QPainter dc(this);
    const QRegion area = event->region();
    dc.setClipRegion(area);
    OnDraw(dc, area);
}

void CQELView::OnDraw(QPainter& dc, const QRegion& area)
{
    dc.save();
    // Neither the window's colour nor the picture is painted where a part fills its rectangle
    // anyway, nor the colour where the picture covers it.
    const QRegion open = area - OpaqueArea(layout);
    QRegion unpainted = open;
    if (!background.picture.isNull() && client.Width() > 0 && client.Height() > 0) {
        const QImage& picture = ScaledBackground();
        const QRect clientRect = client.ToQRect();
        const QRegion shown = open & clientRect;
        if (picture.isNull()) {
            // No memory for the stretched copy: the picture is stretched by this paint instead.
            dc.save();
            dc.setClipRegion(shown, Qt::IntersectClip);
            PixRect target = client;
            background.Render(target, dc);
            dc.restore();
        } else if (picture.format() == QImage::Format_Indexed8) {
            // Qt draws an eight-bit picture pixel by pixel through its colour table, several
            // times slower than a copy in the screen's format: each piece is converted to that
            // format a few rows at a time, so that the converted rows stay small.
            constexpr int stripRows = 16;
            for (const QRect& r : shown) {
                const QRect from = r.translated(-clientRect.topLeft());
                for (int top = from.top(); top <= from.bottom(); top += stripRows) {
                    const QRect strip(from.left(), top, from.width(), std::min(stripRows, from.bottom() + 1 - top));
                    dc.drawImage(strip.topLeft() + clientRect.topLeft(),
                        picture.copy(strip).convertToFormat(QImage::Format_RGB32));
                }
            }
        } else {
            for (const QRect& r : shown)
                dc.drawImage(r.topLeft(), picture, r.translated(-clientRect.topLeft()));
        }
        unpainted -= clientRect;
    }
    for (const QRect& r : unpainted)
        dc.fillRect(r, palette().color(QPalette::Base));
    dc.setBackgroundMode(Qt::TransparentMode);
    layout.Draw(dc, &area);
    dc.restore();
}

const QImage& CQELView::ScaledBackground()
{
    const QSize size(client.Width(), client.Height());
    if (background.picture.isNull() || size.isEmpty()) {
        scaledBackground = QImage();
        return scaledBackground;
    }
    if (scaledBackground.size() == size && scaledBackgroundKey == background.picture.cacheKey())
        return scaledBackground;
    scaledBackground = QImage();

    // A GIF has at most 256 colours, and a stretch without smoothing only repeats the picture's
    // pixels: eight bits a pixel hold both the picture and its stretched copy exactly, at a
    // quarter of the screen's format, and Qt stretches them so without a full-size copy in
    // between. A picture of more colours keeps its own format.
    if (background.picture.format() != QImage::Format_Indexed8) {
        QImage indexed = background.picture.convertToFormat(QImage::Format_Indexed8);
        if (indexed.colorCount() < 256 || indexed.convertToFormat(background.picture.format()) == background.picture)
            background.picture = std::move(indexed);
    }
    scaledBackgroundKey = background.picture.cacheKey();
    scaledBackground = background.picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return scaledBackground;
}

void CQELView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!created)
        return;
    client = {0, 0, width(), height()};
    layout.Arrange(&client);
    if (statusDialog)
        CentrePopup();
}

void CQELView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && layout.showHeader && layout.header) {
        const PixRect& logo = layout.header->logoRect;
        const QPoint point = event->position().toPoint();
        // Every edge of the logo counts, the right and bottom ones too.
        if (point.x() >= logo.left && point.x() <= logo.right && point.y() >= logo.top && point.y() <= logo.bottom)
            RunWizard(false);
    }
    QWidget::mousePressEvent(event);
}

void CQELView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F6)
        RunWizard(true);
    QWidget::keyPressEvent(event);
}

void CQELView::CentrePopup()
{
    const QWidget* owner = window();
    const QRect area = owner->isVisible() ? owner->frameGeometry() : QRect(mapToGlobal(QPoint(0, 0)), size());
    statusDialog->move(area.center() - statusDialog->rect().center());
}

void CQELView::Open(const QString& text)
{
    if (!statusDialog) {
        statusDialog = std::make_unique<CAlertMessageDlg>(window());
        // Above the full-screen window, also when that one is kept on top.
        if (window()->windowFlags() & Qt::WindowStaysOnTopHint)
            statusDialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    statusDialog->SetMessage(text);
    CentrePopup();
    statusDialog->show();
    statusDialog->raise();
    statusDialog->repaint();
    emit statusPopupChanged(text);
}

void CQELView::SetText(const QString& text)
{
    if (!statusDialog)
        return;
    statusDialog->SetMessage(text);
    statusDialog->repaint();
    emit statusPopupChanged(text);
}

void CQELView::Close()
{
    if (!statusDialog)
        return;
    statusDialog.reset();
    emit statusPopupChanged(QString());
}

void CQELView::Alert(const QString& text, std::function<void()> done)
{
    if (showAlert) {
        showAlert(text);
    } else {
        QMessageBox box(QMessageBox::NoIcon, LoadText(textApplication), text, QMessageBox::Ok, window());
        box.exec();
    }
    done();
}
