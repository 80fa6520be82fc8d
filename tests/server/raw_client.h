#pragma once
// A minimal VEX client for halod's tests, written from the wire tables with the transport's frame
// functions only: connect, handshake, send request frames, collect reply frames, and decode
// packets and keocmp data independently of the server's encoders.

#include <cstdint>
#include <string>
#include <vector>

#include "transport/weft.h"

struct RawFrame {
    uint32_t type = 0;
    std::vector<uint8_t> payload;
};

struct RawPacket {
    std::string sta, cha, loc;
    int16_t factor = 0, mult = 0;
    double tofs = 0, tols = 0;
    uint32_t nsamp = 0, nbytes = 0;
    uint8_t comp = 0, type = 0, order = 0;
    std::vector<uint8_t> data;    ///< the nbytes data bytes as received
    std::vector<int32_t> samples; ///< decoded samples; empty when decoding was impossible
};

struct RawEntry {
    std::string sta, cha, loc;
    double begin = 0, end = 0;
};

class RawClient {
public:
    ~RawClient();
    /// Connects to 127.0.0.1:port; with handshake, sends the client handshake and reads the
    /// server's reply into handshakeReply.
    bool connect(int port, bool handshake = true);
    /// Sends format, compress, policy, one 1007 per entry and the closing type-0 frame.
    bool sendRequest(const std::vector<RawEntry> &entries, uint32_t compress = 2,
                     uint32_t policy = 2, uint32_t format = 1);
    /// Receives one frame (payload at most 32768 bytes); false on failure (errno kept).
    bool recv(RawFrame *frame);
    /// Receives frames until an alert (included), a receive failure or maxFrames.
    std::vector<RawFrame> recvAll(size_t maxFrames = 1000000);
    /// Writes raw bytes on the connection.
    bool sendRaw(const std::vector<uint8_t> &bytes);
    /// Closes the connection.
    void close();

    WEFT_HANDLE *wh = nullptr;
    RawFrame handshakeReply;
};

/// The code of an alert frame, or -1.
int64_t rawAlertCode(const RawFrame &frame);
/// Decodes a 1012 payload: header fields, data, and samples in host order (keocmp decoded,
/// byte order applied). False when the header is short or nbytes runs past the payload.
bool rawDecodePacket(const RawFrame &frame, RawPacket *packet);
/// keocmp decoding of n values; false when the data ends before n values.
bool rawKeoDecode(const uint8_t *data, size_t len, size_t n, std::vector<int32_t> *out);
/// Decodes a 1007 payload into an entry; false unless it is 28 bytes.
bool rawDecodeEntry(const RawFrame &frame, RawEntry *entry);
/// The sample interval of a factor and multiplier, by the clients' rule.
double rawInterval(int16_t factor, int16_t mult);
