/*
 * Plays the client's side of the protocol over a loopback socket and decodes what comes back.
 * RawClient::connect must succeed first, as the other calls work on the handle it adopts. Requests
 * are packed field by field and sent as frames; replies are copied into RawFrame values, which the
 * rawDecode functions then take apart without a connection.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "transport/pack.h"

namespace {

// The buffer is zeroed and larger than the widest field used here, 7 bytes, so text that fills its
// field still ends in a zero.
std::string textField(ByteReader &r, size_t width) {
    char buf[16] = {};
    r.text(buf, width);
    return buf;
}

// The transport's own failure messages are expected in these tests; they'd only clutter output.
LOGIO *quietLog() {
    // Initialized once, on first use, and kept until the program ends, so it outlives the handles
    // that are given it.
    static LOGIO *log = [] {
        static LOGIO l;
        logioInit(
            &l, nullptr, [](const char *) {}, "raw");
        return &l;
    }();
    return log;
}

bool sendPayload(WEFT_HANDLE *wh, uint32_t type, uint8_t *payload, uint32_t len) {
    WEFT_FRAME frame;
    frame.type = type;
    frame.len = len;
    frame.payload = payload;
    return weftSendFrame(wh, &frame);
}

} // namespace

RawClient::~RawClient() {
    close();
}

void RawClient::close() {
    wh = weftClose(wh);
}

bool RawClient::connect(int port, bool handshake) {
    int sd = socket(AF_INET, SOCK_STREAM, 0);
    if (sd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(sd);
        return false;
    }
    wh = weftAdoptSocket(sd, nullptr, quietLog(), 0);
    if (!wh) {
        ::close(sd);
        return false;
    }
    if (!handshake)
        return true;
    // A count of 4 and then four entries of number, length and value, 4 bytes each: 4 + 4 * 12 =
    // 52 bytes. The entries are numbered 2 to 5.
    uint8_t hs[52];
    size_t n = weftPackU32(hs, 4);
    const uint32_t values[] = {uint32_t(getpid()), 30000, 0, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        n += weftPackU32(hs + n, 2 + i);
        n += weftPackU32(hs + n, 4);
        n += weftPackU32(hs + n, values[i]);
    }
    if (!sendPayload(wh, WEFT_TYPE_HANDSHAKE, hs, uint32_t(n)))
        return false;
    return recv(&handshakeReply);
}

bool RawClient::sendRequest(const std::vector<RawEntry> &entries, uint32_t compress,
                            uint32_t policy, uint32_t format) {
    if (!weftSendUint32(wh, 1004, format) || !weftSendUint32(wh, 1005, compress) ||
        !weftSendUint32(wh, 1006, policy))
        return false;
    for (const RawEntry &e : entries) {
        // 7 + 3 + 2 bytes of text and two 8-byte times make 28.
        uint8_t p[28];
        size_t n = weftPackText(p, e.sta.c_str(), 7);
        n += weftPackText(p + n, e.cha.c_str(), 3);
        n += weftPackText(p + n, e.loc.c_str(), 2);
        n += weftPackF64(p + n, e.begin);
        n += weftPackF64(p + n, e.end);
        if (!sendPayload(wh, 1007, p, uint32_t(n)))
            return false;
    }
    return weftSendUint32(wh, WEFT_TYPE_NULL, 0);
}

bool RawClient::recv(RawFrame *frame) {
    // One buffer per thread serves all clients. The payload is copied out below, so a frame stays
    // valid after the next receive.
    static thread_local std::vector<uint8_t> buf(32768);
    WEFT_FRAME f;
    if (!wh || !weftRecvFrame(wh, &f, buf.data(), uint32_t(buf.size())))
        return false;
    frame->type = f.type;
    frame->payload.assign(buf.data(), buf.data() + f.len);
    return true;
}

std::vector<RawFrame> RawClient::recvAll(size_t maxFrames) {
    std::vector<RawFrame> frames;
    RawFrame f;
    while (frames.size() < maxFrames && recv(&f)) {
        frames.push_back(f);
        if (f.type == WEFT_TYPE_ALERT)
            break;
    }
    return frames;
}

bool RawClient::sendRaw(const std::vector<uint8_t> &bytes) {
    // These bytes bypass weftSendFrame, so the handle's lock is taken here. The handle must be
    // open.
    std::lock_guard<std::mutex> guard(wh->lock);
    return write_to(wh, bytes.data(), bytes.size());
}

// The code is an unsigned 32-bit value, so in 64 bits it can't collide with -1.
int64_t rawAlertCode(const RawFrame &frame) {
    if (frame.type != WEFT_TYPE_ALERT || frame.payload.size() < 4)
        return -1;
    ByteReader r(frame.payload.data(), frame.payload.size());
    return r.u32();
}

// The first byte holds the sign in bit 0, six magnitude bits above it and a continuation flag in
// bit 7; later bytes add seven bits each. For example, 0x9d 0x01 gives 14 + (1 << 6) = 78,
// negative, so after 73 the next value is -5. Bytes left over after n values are ignored.
bool rawKeoDecode(const uint8_t *data, size_t len, size_t n, std::vector<int32_t> *out) {
    out->clear();
    size_t pos = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < n; ++i) {
        if (pos >= len)
            return false;
        uint8_t b = data[pos++];
        uint64_t mag = (b >> 1) & 0x3f;
        bool negative = b & 1;
        int shift = 6;
        // At most four further bytes are accepted: 6 + 4 * 7 = 34 bits already cover a 32-bit
        // value.
        for (int extra = 0; (b & 0x80) != 0; ++extra) {
            if (pos >= len || extra == 4)
                return false;
            b = data[pos++];
            mag |= uint64_t(b & 0x7f) << shift;
            shift += 7;
        }
        // Unsigned arithmetic wraps around, where a signed sum could overflow, which is undefined.
        uint32_t value = negative ? 0u - uint32_t(mag) : uint32_t(mag);
        prev = i == 0 ? value : prev + value;
        out->push_back(int32_t(prev));
    }
    return true;
}

bool rawDecodeEntry(const RawFrame &frame, RawEntry *entry) {
    ByteReader r(frame.payload.data(), frame.payload.size());
    entry->sta = textField(r, 7);
    entry->cha = textField(r, 3);
    entry->loc = textField(r, 2);
    entry->begin = r.f64();
    entry->end = r.f64();
    return r.ok() && r.remaining() == 0;
}

// The result speaks only for the header and the data length. Data in an unknown form, or too short
// for nsamp, still returns true with samples left empty.
bool rawDecodePacket(const RawFrame &frame, RawPacket *p) {
    ByteReader r(frame.payload.data(), frame.payload.size());
    p->sta = textField(r, 7);
    p->cha = textField(r, 3);
    p->loc = textField(r, 2);
    p->factor = int16_t(r.u16());
    p->mult = int16_t(r.u16());
    p->tofs = r.f64();
    r.u16();
    p->tols = r.f64();
    r.u16();
    r.skip(4 + 8 + 4);
    p->nsamp = r.u32();
    p->nbytes = r.u32();
    p->comp = r.u8();
    p->type = r.u8();
    p->order = r.u8();
    r.u8();
    // One check covers all the reads above, and it must come before nbytes is used to copy the
    // data.
    if (!r.ok() || p->nbytes > r.remaining())
        return false;
    p->data.assign(r.here(), r.here() + p->nbytes);
    p->samples.clear();
    if (p->comp == 2 && p->type == 3) {
        if (!rawKeoDecode(p->data.data(), p->data.size(), p->nsamp, &p->samples))
            p->samples.clear();
        return true;
    }
    if (p->comp != 1)
        return true;
    size_t width = p->type == 2 ? 2 : 4;
    if (p->type < 2 || p->type > 3 || size_t(p->nsamp) * width > p->nbytes)
        return true;
    for (uint32_t i = 0; i < p->nsamp; ++i) {
        const uint8_t *s = p->data.data() + width * i;
        if (width == 4) {
            uint32_t v;
            std::memcpy(&v, s, 4);
            p->samples.push_back(int32_t(p->order ? __builtin_bswap32(v) : v));
        } else {
            uint16_t v;
            std::memcpy(&v, s, 2);
            p->samples.push_back(int16_t(p->order ? __builtin_bswap16(v) : v));
        }
    }
    return true;
}

double rawInterval(int16_t factor, int16_t mult) {
    if (factor > 0 && mult > 0)
        return double(mult) / factor;
    // With opposite signs the negation makes the interval positive: factor 1 and mult -10 give 10
    // seconds, as do factor -10 and mult 1 in the next case.
    if (factor > 0 && mult < 0)
        return -double(mult) / factor;
    if (factor < 0 && mult > 0)
        return -double(factor) / mult;
    return double(factor) / mult;
}
