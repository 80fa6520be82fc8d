#pragma once
// CQuaverApp: the application object. InitInstance prepares the process (sockets, locale, the
// splash switch), creates the main frame over the whole desktop, maximised, gives it the main
// menu with the gain items of the settings file and the filter items of the filter table,
// selects the amplitude mode Auto and opens the files named on the command line. The object then
// lives as long as the event loop runs; closing the frame ends the loop.
//
// The application's own command is Help "About" (57664), reached through the frame. An event
// filter on the whole application gives the splash window the first look at every event, so the
// key press or click that dismisses it does nothing else.

#include <memory>

#include <QObject>
#include <QStringList>

#include "app/command_line.h"
#include "platform/command_table.h"

class CMainFrame;

/// The name of the locale the program sets for the C runtime at start, the first of
/// "en_US.UTF-8", "C.UTF-8" and "C" that the system has.
const char *SetProgramLocale();

class CQuaverApp {
public:
    /// The main window's title.
    static constexpr const char *kTitle = "Quaver(VEX)";

    CQuaverApp();
    /// Destroys the main frame, then removes the splash filter.
    ~CQuaverApp();
    CQuaverApp(const CQuaverApp &) = delete;
    CQuaverApp &operator=(const CQuaverApp &) = delete;

    /// The start-up sequence for the program's arguments (its name first). Needs the
    /// QApplication. False when the main frame could not be created; the program then ends.
    bool InitInstance(const QStringList &arguments);

    /// The main frame; null before InitInstance or after it failed.
    CMainFrame *MainWnd() const { return m_pMainWnd.get(); }
    /// The command line as InitInstance read it.
    const CCommandLineInfo &CommandLine() const { return m_cmdInfo; }
    /// The application's commands (Help "About").
    const CCommandTable &Commands() const { return m_commands; }

private:
    class SplashFilter : public QObject {
    public:
        bool eventFilter(QObject *watched, QEvent *event) override;
    };

    void OnAppAbout();

    CCommandLineInfo m_cmdInfo;
    CCommandTable m_commands;
    SplashFilter m_splashFilter;
    bool m_filterInstalled = false;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};
