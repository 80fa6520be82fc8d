#include "platform/key_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace {

class ScrollLockFilter : public QObject {
public:
    using QObject::QObject;
    bool on = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // One press passes the filter once for each object it propagates through (window,
        // focus widget, its parents): count it once, until a key release ends it.
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_ScrollLock && !key->isAutoRepeat() && key != last) {
                on = !on;
                last = key;
            }
        } else if (event->type() == QEvent::KeyRelease) {
            last = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QKeyEvent *last = nullptr;
};

ScrollLockFilter *Filter() {
    static ScrollLockFilter *filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new ScrollLockFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    return filter;
}

} // namespace

void TrackScrollLock() {
    Filter();
}

bool IsScrollLockOn() {
    const ScrollLockFilter *filter = Filter();
    return filter && filter->on;
}
