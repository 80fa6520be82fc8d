#pragma once
// Message boxes and beeps caught instead of shown or sounded, for the length of a test.

#include <vector>

#include "platform/message_box.h"

class CaughtMessages {
public:
    CaughtMessages() {
        PlatformSetMessageBoxHook([this](const MessageBoxRequest &request) {
            boxes.push_back(request);
            events.push_back(Event::Box);
            return IDOK;
        });
        PlatformSetBeepHook([this](unsigned type) {
            beeps.push_back(type);
            events.push_back(Event::Beep);
        });
    }
    ~CaughtMessages() {
        PlatformSetMessageBoxHook({});
        PlatformSetBeepHook({});
    }
    CaughtMessages(const CaughtMessages &) = delete;
    CaughtMessages &operator=(const CaughtMessages &) = delete;

    void Clear() {
        boxes.clear();
        beeps.clear();
        events.clear();
    }

    enum class Event { Beep, Box };
    std::vector<MessageBoxRequest> boxes;
    std::vector<unsigned> beeps;
    std::vector<Event> events; ///< beeps and boxes in the order they came
};
