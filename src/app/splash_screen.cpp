#include "app/splash_screen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/command_event.h"
#include "resources/ui_resources.h"

namespace {

// On by default, as on a plain start of the program.
bool g_splashEnabled = true;
CSplashScreen *g_splashInstance = nullptr;

QImage LoadSplashBitmap() {
    InitQuaverResources();
    return QImage(QStringLiteral(":/bitmap/%1.xpm").arg(CSplashScreen::kBitmapId));
}

bool IsDismissingButton(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

} // namespace

void CSplashScreen::EnableSplashScreen(bool enable) {
    g_splashEnabled = enable;
}

bool CSplashScreen::IsSplashEnabled() {
    return g_splashEnabled;
}

CSplashScreen *CSplashScreen::Instance() {
    return g_splashInstance;
}

void CSplashScreen::Open(QWidget *parent) {
    if (!g_splashEnabled || g_splashInstance)
        return;
    const QImage bitmap = LoadSplashBitmap();
    if (bitmap.isNull())
        return;
    auto *splash = new CSplashScreen(parent);
    splash->m_bitmap = QPixmap::fromImage(bitmap);
    splash->setFixedSize(bitmap.size());
    splash->CenterWindow();
    splash->m_timer.start();
    splash->show();
    splash->repaint();
}

CSplashScreen::CSplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // The main window keeps the keyboard focus and the activation while the picture shows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    m_timer.setInterval(kDisplayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Close(); });
    g_splashInstance = this;
}

CSplashScreen::~CSplashScreen() {
    OnDestroy();
}

int CSplashScreen::TimerInterval() const {
    return m_timer.isActive() ? m_timer.interval() : 0;
}

void CSplashScreen::CenterWindow() {
    // Over the owner when it is on screen, otherwise over the screen it will appear on.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner && owner->isVisible() && !owner->isMinimized())
        area = owner->frameGeometry();
    else if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void CSplashScreen::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}

void CSplashScreen::Close() {
    if (m_destroyed)
        return;
    OnDestroy();
    // What the picture covered is painted now, not at the next idle moment.
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        owner->repaint();
    deleteLater();
}

void CSplashScreen::OnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_timer.stop();
    hide();
    if (g_splashInstance == this)
        g_splashInstance = nullptr;
    PostCommand(parentWidget(), kClosedCommand);
}

bool CSplashScreen::FilterMessage(QObject *, QEvent *event) {
    if (!g_splashInstance || !event)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed for the key press that follows, so that no menu accelerator or shortcut acts
        // on the key that dismisses the picture.
        event->accept();
        return true;
    case QEvent::KeyPress:
        break;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        if (!IsDismissingButton(static_cast<QMouseEvent *>(event)->button()))
            return false;
        break;
    default:
        return false;
    }
    g_splashInstance->Close();
    return true;
}
