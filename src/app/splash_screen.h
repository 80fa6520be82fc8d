#pragma once
// CSplashScreen: the picture shown over the main window while it comes up. It closes by itself
// 2750 ms after it was created, or at the first key press or mouse click anywhere in the
// program, which it then swallows so that the click does nothing else. When it goes it posts
// command 700 to its parent frame. At most one exists; it deletes itself once closed.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class CSplashScreen : public QWidget {
public:
    static constexpr int kBitmapId = 104;
    static constexpr int kTimerId = 1;
    static constexpr int kDisplayMs = 2750;
    /// The command posted to the parent when the splash has gone.
    static constexpr int kClosedCommand = 700;

    /// The splash switch, copied from the command line at start-up (off after "Embedding" or
    /// "Automation").
    static void EnableSplashScreen(bool enable);
    static bool IsSplashEnabled();

    /// Creates and shows the splash over parent when the switch is on and none exists. Without
    /// its picture, nothing is shown and start-up goes on.
    static void Open(QWidget *parent);
    /// The splash now showing, or null.
    static CSplashScreen *Instance();
    /// Gives the splash the first look at an event for any object of the program: a key press
    /// or a left, right or middle button press closes it and is consumed (true), and so is the
    /// shortcut check that comes before a key press, so that no shortcut acts on that key.
    /// False when no splash shows or the event is of another kind.
    static bool FilterMessage(QObject *target, QEvent *event);

    /// Destroys the window and repaints the main window at once; the object deletes itself
    /// from the event loop afterwards. Does nothing the second time.
    void Close();
    /// The period of the timer that closes the splash, or 0 when it is not running.
    int TimerInterval() const;

    ~CSplashScreen() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit CSplashScreen(QWidget *parent);
    void CenterWindow();
    // Hides the window, stops the timer, forgets the instance and tells the parent; once only.
    void OnDestroy();

    QPixmap m_bitmap;
    QTimer m_timer;
    bool m_destroyed = false;
};
