// The words a user reads when a server does not answer: why an attempt failed and what happens
// next. They name the server as the user gave it, so that a typing error shows at once.

#include "transport/weft.h"

#include <cerrno>
#include <cstring>

namespace {

std::string where(const WeftAttemptReport &r) {
    return r.host + ":" + std::to_string(r.port);
}

std::string connectReason(const WeftAttemptReport &r) {
    switch (r.error) {
    case ECONNREFUSED:
        return "connection refused by " + where(r);
    case ETIMEDOUT:
        return "no answer from " + where(r);
    case EHOSTUNREACH:
    case ENETUNREACH:
        return where(r) + " is unreachable";
    default:
        return "cannot connect to " + where(r) + ": " + std::strerror(r.error);
    }
}

std::string seconds(uint32_t ms) {
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

} // namespace

std::string weftFailureReason(const WeftAttemptReport &r) {
    switch (r.stage) {
    case WeftAttemptStage::Lookup:
        if (r.error == ENOENT)
            return "server name " + r.host + " does not resolve";
        return "cannot look up server name " + r.host + ": " + std::strerror(r.error);
    case WeftAttemptStage::Connect:
        return connectReason(r);
    case WeftAttemptStage::Handshake:
        return where(r) + " accepted the connection but did not complete the handshake (" +
               std::strerror(r.error) + ")";
    }
    return where(r) + ": " + std::strerror(r.error);
}

std::string weftAttemptText(const WeftAttemptReport &r) {
    std::string text = weftFailureReason(r);
    if (r.stage == WeftAttemptStage::Lookup)
        return text;
    if (!r.lastAttempt)
        return text + ", retrying in " + seconds(r.retryInMs) + ", attempt " +
               std::to_string(r.attempt);
    return text + ", attempt " + std::to_string(r.attempt) + ", giving up";
}
