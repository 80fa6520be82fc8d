/*
 * Carries command numbers through Qt's event system, either delivered at once with an answer or
 * queued without one.
 */
#include "platform/command_event.h"

#include <QCoreApplication>

QEvent::Type CCommandEvent::EventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool SendCommand(QObject *target, int id) {
    if (!target)
        return false;
    CCommandEvent event(id);
    // Cleared first because a new QEvent starts out accepted, which would report success for a
    // target that ignored it.
    event.setAccepted(false);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

void PostCommand(QObject *target, int id) {
    if (target)
        QCoreApplication::postEvent(target, new CCommandEvent(id));
}
