/*
 * Takes the program from its argument list to a maximised main window, and takes that window down
 * again. The order in InitInstance matters: the arguments decide the splash switch and the files
 * to open, and the process-wide settings are made before the frame is built. The menu, the
 * amplitude mode and the gain and filter items follow once the frame exists, and the files are
 * opened last.
 */
#include "app/quaver_app.h"

#include <clocale>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

#include "app/about_box.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/menu_tables.h"
#include "app/splash_screen.h"
#include "platform/command_event.h"
#include "settings/settings.h"
#include "util/net.h"

namespace {

// The whole desktop the frame is created over; a plain rectangle without any screen.
QRect DesktopRect() {
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 800, 600);
}

} // namespace

// setlocale returns null for a locale the system lacks, so the loop stops at the first name that
// took effect.
const char *SetProgramLocale() {
    // The print header's day and month names are English.
    for (const char *name : {"en_US.UTF-8", "C.UTF-8", "C"})
        if (std::setlocale(LC_ALL, name))
            return name;
    return "C";
}

bool CQuaverApp::SplashFilter::eventFilter(QObject *watched, QEvent *event) {
    return CSplashScreen::FilterMessage(watched, event);
}

CQuaverApp::CQuaverApp() {
    m_commands.OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

CQuaverApp::~CQuaverApp() {
    // The frame was given a pointer to m_commands, so it goes while that table and the splash
    // filter still exist.
    m_pMainWnd.reset();
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(&m_splashFilter);
}

bool CQuaverApp::InitInstance(const QStringList &arguments) {
    ParseCommandLine(arguments, &m_cmdInfo);
    utilNetworkStartup();
    // CSplashScreen::Open reads this switch, so it is set before the frame is built.
    CSplashScreen::EnableSplashScreen(m_cmdInfo.m_bShowSplash);
    SetProgramLocale();
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installEventFilter(&m_splashFilter);
        m_filterInstalled = true;
    }

    auto frame = std::make_unique<CMainFrame>();
    frame->SetAppCommands(&m_commands);
    const QImage icon = LoadProgramIcon();
    if (!icon.isNull())
        frame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    // On failure the local pointer destroys the frame and m_pMainWnd is not set.
    if (!frame->Create(QString::fromLatin1(kTitle), DesktopRect()))
        return false;
    m_pMainWnd = std::move(frame);
    m_pMainWnd->showMaximized();

    // The gain and filter items go into submenus of this menu, so it is set before they are
    // appended.
    m_pMainWnd->SetMenu(LoadMainMenu(m_pMainWnd->Commands(), m_pMainWnd.get()));
    SendCommand(m_pMainWnd.get(), ID_AMP_AUTO);
    AppendGainItems(m_pMainWnd->Commands(), m_pMainWnd->GetSubMenu(kAmpMenuPos),
                    LoadGainSettings(kSettingsFile));
    AppendFilterItems(m_pMainWnd->Commands(), m_pMainWnd->GetSubMenu(kFiltersMenuPos));
    // Read on the trace window's worker while the splash window shows.
    m_pMainWnd->TraceWnd().OpenFiles(m_cmdInfo.m_files);
    return true;
}

void CQuaverApp::OnAppAbout() {
    CAboutBox box(m_pMainWnd.get());
    box.DoModal();
}
