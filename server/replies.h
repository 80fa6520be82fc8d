#pragma once
// The frames halod sends in answer to a request, each function writing one whole reply on a
// connection: the handshake, the acknowledgment of a data request, and the catalogue and
// state-of-health lists. All return false when a send fails (errno from the transport).

#include <cstdint>
#include <vector>

#include "server/stream_store.h"
#include "server/vex_records.h"
#include "transport/weft.h"

struct HalodHandshakeParams {
    uint32_t pid = 0;
    uint32_t timeoutMs = 0; ///< parameter 3, sent when non-zero
    uint32_t sndbuf = 0;    ///< parameter 4, sent when non-zero
    uint32_t rcvbuf = 0;    ///< parameter 5, sent when non-zero
};

/// Sends the server's handshake frame: the parameter count, then parameter 2 (process id) and
/// those of 3, 4 and 5 that are set, each with a 4-byte value.
bool halodSendHandshake(WEFT_HANDLE *wh, const HalodHandshakeParams &params);

/// Sends an acknowledgment: frames 1004, 1005 and 1006 with the format, compression and policy
/// that will be served, one 1007 per entry, then an empty frame of type 0. With cutFirstEntry
/// the first 1007 frame carries only 20 bytes (a fault for tests).
bool halodSendAck(WEFT_HANDLE *wh, uint32_t format, uint32_t compress, uint32_t policy,
                  const std::vector<HalodTwind> &entries, bool cutFirstEntry = false);

/// Sends one 1011 configuration record per stream, then an empty frame of type 0.
bool halodSendCnfList(WEFT_HANDLE *wh, const std::vector<HalodStream> &streams);

/// Sends one 1009 state-of-health record per stream (oldest and newest sample held, the time
/// of the reply and the number of segments), then an empty frame of type 0. A live stream's
/// record holds what is released at now, and a live stream with nothing released is left out.
bool halodSendSohList(WEFT_HANDLE *wh, const std::vector<HalodStream> &streams, double now);

/// Sends one frame with the given payload.
bool halodSendPayload(WEFT_HANDLE *wh, uint32_t type, uint8_t *payload, uint32_t len);
