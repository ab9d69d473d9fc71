#include "MainFrameFactory.h"

#include "AppSettings.h"
#include "CMainFrame.h"
#include "CQELView.h"

std::unique_ptr<QWidget> CreateMainFrame(AppSettings& settings)
{
    // The view loads its template and registers for the acquisition's messages as it is made.
    CQELView* view = nullptr;
    auto frame = std::make_unique<CMainFrame>(settings, nullptr, [&settings, &view](CMainFrame& window) {
        view = new CQELView(settings, &window);
        return view;
    });
    view->setFocus();
    view->frame = frame.get();
    QObject::connect(frame.get(), &CMainFrame::configureRequested, view, &CQELView::OnConfigure);
    settings.languageSelected = [window = frame.get(), view] {
        view->RefreshHeaderTitle();
        window->BuildTrayMenu();
    };
    return frame;
}
