#pragma once
// Commands sent between windows by number: the splash window tells the frame it has gone (700),
// the trace window tells the frame its view changed (10000, 10001). A window that takes such
// commands handles CCommandEvent in its event() and dispatches the number through its command
// table and accepts the event; sending to a window that does not is harmless (the event is
// ignored).

#include <QEvent>

class QObject;

class CCommandEvent : public QEvent {
public:
    explicit CCommandEvent(int id) : QEvent(EventType()), m_id(id) {}
    int Id() const { return m_id; }
    /// The event type every command event carries.
    static QEvent::Type EventType();

private:
    int m_id;
};

/// Delivers command id to target now (as SendMessage would); true when target accepted it.
bool SendCommand(QObject *target, int id);
/// Queues command id for target, delivered by the event loop (as PostMessage would). Nothing
/// happens for a null target, or when target is destroyed before delivery.
void PostCommand(QObject *target, int id);
