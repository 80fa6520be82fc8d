#include "select/select_query_runner.h"

#include <set>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::set<const QWidget *> &Running() {
    static std::set<const QWidget *> owners;
    return owners;
}

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Holds back input to the dialog while its query runs, so that no handler starts again under
// the running one; Esc asks for the query to end. The panel itself stays usable.
class InputHold : public QObject {
public:
    InputHold(QWidget *dialog, QWidget *panel, std::function<void()> cancel)
        : m_dialog(dialog), m_panel(panel), m_cancel(std::move(cancel)) {
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!IsInputEvent(event->type()) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == m_panel || m_panel->isAncestorOf(widget))
            return false;
        if (widget != m_dialog && !m_dialog->isAncestorOf(widget))
            return false;
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            m_cancel();
        event->ignore();
        return true;
    }

private:
    QWidget *m_dialog;
    QWidget *m_panel;
    std::function<void()> m_cancel;
};

// The busy panel: what runs, what happened last, a bar that moves, and Cancel. Closing it
// cancels too.
class QueryPanel : public QDialog {
public:
    QueryPanel(QWidget *owner, const QString &text, std::function<void()> cancel)
        : QDialog(owner), m_cancel(std::move(cancel)) {
        setObjectName(QString::fromLatin1(kQueryPanelName));
        setWindowTitle(QStringLiteral("Quaver"));
        setWindowModality(Qt::WindowModal);
        auto *layout = new QVBoxLayout(this);
        m_label = new QLabel(text, this);
        m_detail = new QLabel(this);
        m_detail->setObjectName(QString::fromLatin1(kQueryProgressName));
        m_detail->setWordWrap(true);
        m_detail->hide();
        auto *bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        m_button = new QPushButton(QStringLiteral("Cancel"), this);
        m_button->setObjectName(QStringLiteral("cancel"));
        layout->addWidget(m_label);
        layout->addWidget(m_detail);
        layout->addWidget(bar);
        layout->addWidget(m_button, 0, Qt::AlignRight);
        connect(m_button, &QPushButton::clicked, this, [this] { Cancel(); });
    }

    void Cancel() {
        m_cancel();
        m_button->setEnabled(false);
        m_label->setText(QStringLiteral("Cancelling..."));
    }

    void SetDetail(const QString &detail) {
        m_detail->setText(detail);
        m_detail->show();
    }

    void reject() override { Cancel(); }

private:
    std::function<void()> m_cancel;
    QLabel *m_label;
    QLabel *m_detail;
    QPushButton *m_button;
};

} // namespace

QueryOutcome RunServerQuery(QWidget *owner, const QString &text, const QueryWork &work,
                            int showAfterMs) {
    if (!Running().insert(owner).second)
        return QueryOutcome::Cancelled;

    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    bool result = false;
    QEventLoop loop;
    QObject wake; // lives on this thread: the worker's "finished" is delivered here
    QueryPanel panel(owner, text, [&cancel] { cancel = true; });
    InputHold hold(owner->window(), &panel, [&panel] { panel.Cancel(); });
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &panel, [&panel] { panel.show(); });
    showTimer.start(showAfterMs);
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));

    // Texts reach the panel through wake's queue, in the order the worker sent them and before
    // its "finished"; any still queued when the loop ends otherwise are dropped with that.
    const QueryProgress progress = [&wake, &panel](const QString &detail) {
        QMetaObject::invokeMethod(
            &wake, [&panel, detail] { panel.SetDetail(detail); }, Qt::QueuedConnection);
    };
    std::thread worker([&] {
        result = work(&cancel, progress);
        done = true;
        QMetaObject::invokeMethod(
            &wake, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // Only the application quitting ends the loop early: stop the query and wait for it.
    if (!done)
        cancel = true;
    worker.join();
    // The "finished" call may still be queued when the loop was ended otherwise.
    QCoreApplication::removePostedEvents(&wake);

    QGuiApplication::restoreOverrideCursor();
    showTimer.stop();
    panel.hide();
    Running().erase(owner);
    if (cancel)
        return QueryOutcome::Cancelled;
    return result ? QueryOutcome::Succeeded : QueryOutcome::Failed;
}

bool ServerQueryRunning(const QWidget *owner) {
    return Running().count(owner) != 0;
}
