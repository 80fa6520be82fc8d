#pragma once
// A VEX client connection: the WEFT connection to one data server plus everything a data request
// needs while it is read: the receive buffer every frame lands in, the server's acknowledged
// version of the request (whose entries track how far each stream has arrived, so that a lost
// connection is resumed where it broke off), and the two packet records the reader hands out.
// One thread reads a connection; vexStop may be called from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "transport/weft.h"
#include "util/default_port.h"
#include "vex/packet.h"
#include "vex/repeat_log.h"
#include "vex/request.h"

inline constexpr int VEX_DEFAULT_PORT = UTIL_DEFAULT_PORT;
inline constexpr uint32_t VEX_BUFLEN = 32768;
/// Pause after a lost connection or an alert before the server is contacted again.
inline constexpr uint32_t VEX_RESUME_DELAY_MS = 5000;

/// Parameters of a connection.
struct VEX_PARAM {
    int port = VEX_DEFAULT_PORT;
    /// WEFT attributes; a cancel flag set here ends the connection's waits, its reconnection
    /// attempts and its reads (status VEX_READ_STOPPED) when raised. The stop field is the
    /// connection's own (vexStop) and is ignored here; the traffic log path is copied.
    WEFT_ATTR attr;
    int debug = 0;
    LOGIO *lp = nullptr;
    int decompress = 1;                           ///< hand out packets decoded
    uint32_t resumeDelayMs = VEX_RESUME_DELAY_MS; ///< pause before reconnecting (tests lower it)
};

/// Second result of vexReadGenericTS.
enum VexReadStatus : int {
    VEX_READ_PACKET = 0,  ///< a packet is returned
    VEX_READ_DONE = 1,    ///< the server sent "request complete"
    VEX_READ_AGAIN = 2,   ///< nothing returned; calling again goes on
    VEX_READ_STOPPED = 3, ///< the stop flag is raised
};

/// One connection, created by vexOpen or vexInitiateDataRequest and released by vexClose.
struct VEX_CONNECTION {
    std::string server;
    int port = VEX_DEFAULT_PORT;
    /// attr.cancel is the caller's cancel flag (or null), attr.stop points at stop, and attr.log
    /// at logPath: the caller's text may be gone by the time a lost connection is reopened.
    WEFT_ATTR attr;
    std::string logPath;
    LOGIO *lp = nullptr;
    int debug = 0;
    WeftPtr weft; ///< null while disconnected
    alignas(16) uint8_t buf[VEX_BUFLEN] = {};
    WEFT_FRAME frame;
    VEX_DATA_REQUEST request; ///< the server's acknowledged version of what was sent
    VEX_ACK_LIST ack;
    VEX_GENERIC_TS raw;     ///< data points into buf
    VEX_GENERIC_TS decoded; ///< owns its data buffer
    VexRepeatLog repeats;   ///< refused and dropped packets, logged without flooding
    int decompress = 1;
    uint32_t resumeDelayMs = VEX_RESUME_DELAY_MS;
    std::atomic<bool> stop{false}; ///< raised by vexStop
    /// Connections lost (a failed receive, or an alert other than "request complete") since
    /// the first, and the wall-clock time of the latest loss in seconds since 1970; the reader
    /// resumes each by itself, so a caller learns of them only here.
    uint64_t losses = 0;
    double lostAt = 0.0;
};

struct VexConnectionCloser {
    void operator()(VEX_CONNECTION *vc) const;
};
/// Owns a connection: closes it when it goes out of scope.
using VexConnectionPtr = std::unique_ptr<VEX_CONNECTION, VexConnectionCloser>;

/// The defaults: port VEX_DEFAULT_PORT, default attributes, no debug, no log, decompress 1, 5000 ms
/// resume delay. False with errno EINVAL for a null parameter block.
bool vexInitDefaultPar(VEX_PARAM *par);

/// Opens a connection to server ("localhost" when null) with par (the defaults when null).
/// Null when the server can't be reached or memory runs out.
VEX_CONNECTION *vexOpen(const char *server, const VEX_PARAM *par);
/// Closes the WEFT connection and releases everything; always returns null. Null is accepted.
VEX_CONNECTION *vexClose(VEX_CONNECTION *vc);

/// Raises the connection's stop flag: a read in progress returns VEX_READ_STOPPED within about
/// 100 ms, also from a frame wait, a resume pause, a name lookup or a reconnection attempt,
/// whether or not the caller passed a cancel flag of its own (the waits watch both). Safe from
/// any thread; a null connection is ignored.
void vexStop(VEX_CONNECTION *vc);
/// True once the stop flag or the caller's cancel flag is raised.
bool vexStopped(const VEX_CONNECTION *vc);

/// Opens a connection and sends the request (the default request "*.*.*" when null). Null when
/// the connection or the request fails. The caller keeps its request.
VEX_CONNECTION *vexInitiateDataRequest(const char *server, const VEX_PARAM *par,
                                       const VEX_DATA_REQUEST *req);
/// Sends the request and reads the acknowledgment into vc->request. False with status 99 for a
/// null connection or request (errno EINVAL), 3 when a frame can't be sent or received, 10 for an
/// unexpected frame; a null status fails with EINVAL. True with status 0, or with the alert code
/// when an alert ended the acknowledgment.
bool vexSendDataRequest(VEX_CONNECTION *vc, const VEX_DATA_REQUEST *req, uint32_t *status);
/// Sends the frames of a request: format, compress, policy, the entries, a closing type-0 frame.
/// False at the first failed send.
bool vexWeftSendDataRequest(WEFT_HANDLE *wh, const VEX_DATA_REQUEST *req);
/// Reads the server's acknowledgment into vc->request; status as for vexSendDataRequest.
bool ReceiveDataRequestAcknowledgment(VEX_CONNECTION *vc, uint32_t *status);

/// The next packet of an acknowledged request, valid until the next read or vexClose; null with
/// status VEX_READ_DONE, VEX_READ_AGAIN or VEX_READ_STOPPED. A null status gives EINVAL; a null
/// connection gives EINVAL and VEX_READ_AGAIN.
VEX_GENERIC_TS *vexReadGenericTS(VEX_CONNECTION *vc, VexReadStatus *status);
/// Receives the next frame into vc->frame, reconnecting and resending the unfinished part of the
/// request after a failure: VEX_READ_PACKET when a frame is there, VEX_READ_AGAIN when no
/// connection could be made, VEX_READ_STOPPED when the stop flag was raised.
VexReadStatus ReadNextFrame(VEX_CONNECTION *vc);
/// Opens a new WEFT connection and sends the unfinished entries again; false when the server
/// can't be reached, memory runs out or the stop flag is raised.
bool Reconnect(VEX_CONNECTION *vc);
/// Moves the matching entry's resume point past the packet and marks it done once the packet's
/// last sample reaches the entry's end.
void vexUpdateRequestEntry(VEX_DATA_REQUEST *req, const VEX_GENERIC_TS *pkt);
