/*
 * Builds time-window requests from a stream specifier, converts request entries to and from their
 * wire payloads, and decides whether a stream belongs to a request. While an acknowledgment is
 * read, the append functions unpack one payload at a time into a VEX_ACK_LIST, and the copy
 * functions then replace a request's entries with the collected ones. A request's type selects
 * which of its two entry lists counts. Failures come back as null or false, with the append
 * functions also giving a status number for the acknowledgment.
 */
#include "vex/request.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "transport/pack.h"
#include "transport/weft.h"

bool vexIsReservedTime(double t) {
    // Exact comparison works because these small whole numbers have exact 64-bit float forms; -1.5
    // is an ordinary time here.
    return t == VEX_TIME_UNSET || t == VEX_TIME_OLDEST || t == VEX_TIME_NEWEST ||
           t == VEX_TIME_FOREVER;
}

void vexInitDataRequest(VEX_DATA_REQUEST *req) {
    req->type = VEX_REQ_UNDEF;
    req->policy = VEX_POLICY_MINGAP;
    req->format = VEX_FORMAT_GENERIC;
    req->compress = VEX_COMPRESS_GZIP;
    req->twind.clear();
    req->seqno.clear();
}

void vexClearDataRequest(VEX_DATA_REQUEST *req) {
    // Swapping with an empty temporary frees the storage, which clear() in vexInitDataRequest
    // would keep as capacity.
    std::vector<VEX_TWIND_REQ>().swap(req->twind);
    std::vector<VEX_SEQNO_REQ>().swap(req->seqno);
    vexInitDataRequest(req);
}

VEX_DATA_REQUEST *vexAllocSimpleDataRequest(double beg, double end, const char *spec) {
    auto names = vexExpandStreamNameSpecifier(spec);
    if (!names)
        return nullptr;
    try {
        // The smart pointer frees the half-built request if reserve or push_back throws; release()
        // passes ownership to the caller only once every entry is in.
        VexRequestPtr req(new VEX_DATA_REQUEST);
        req->type = VEX_REQ_TWIND;
        req->twind.reserve(names->size());
        for (const VEX_STREAM_NAME &name : *names)
            req->twind.push_back(VEX_TWIND_REQ{name, beg, end, VEX_ENTRY_BUILT});
        return req.release();
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}

VEX_DATA_REQUEST *AllocSimpleTwindRequest(const char *spec) {
    return vexAllocSimpleDataRequest(VEX_TIME_UNSET, VEX_TIME_UNSET, spec);
}

VEX_DATA_REQUEST *vexAllocDefaultDataRequest() {
    return vexAllocSimpleDataRequest(VEX_TIME_NEWEST, VEX_TIME_FOREVER, "*.*.*");
}

bool vexRequestCovers(const VEX_DATA_REQUEST *req, const VEX_STREAM_NAME *stream) {
    // Only the station is copied to either side, so the packet's channel and location take no part
    // in the match.
    if (req->type == VEX_REQ_SEQNO) {
        VEX_STREAM_NAME station;
        std::memcpy(station.sta, stream->sta, sizeof station.sta);
        for (const VEX_SEQNO_REQ &e : req->seqno) {
            VEX_STREAM_NAME pattern{};
            std::memcpy(pattern.sta, e.sta, sizeof pattern.sta);
            if (vexStreamCovers(&pattern, &station))
                return true;
        }
        return false;
    }
    // Entry status isn't looked at: a stream whose window is already VEX_ENTRY_DONE is still
    // covered.
    for (const VEX_TWIND_REQ &e : req->twind)
        if (vexStreamCovers(&e.name, stream))
            return true;
    return false;
}

VEX_DATA_REQUEST *vexFreeDataRequest(VEX_DATA_REQUEST *req) {
    delete req;
    return nullptr;
}

size_t vexPackTwindReq(uint8_t *out, const VEX_TWIND_REQ *entry) {
    // Each call returns the bytes it wrote, so n is the next offset: begin at 12, end at 20, total
    // 28. The entry's status is not sent.
    size_t n = vexPackStreamName(out, &entry->name);
    n += weftPackF64(out + n, entry->beg);
    n += weftPackF64(out + n, entry->end);
    return n;
}

size_t vexPackSeqnoReq(uint8_t *out, const VEX_SEQNO_REQ *entry) {
    size_t n = weftPackText(out, entry->sta, VEX_STA_LEN);
    n += weftPackU32(out + n, entry->beg.signature);
    n += weftPackU64(out + n, entry->beg.counter);
    n += weftPackU32(out + n, entry->end.signature);
    n += weftPackU64(out + n, entry->end.counter);
    return n;
}

bool vexUnpackTwindReq(const uint8_t *in, size_t len, VEX_TWIND_REQ *entry) {
    ByteReader rd(in, len);
    *entry = VEX_TWIND_REQ{};
    vexReadStreamName(rd, &entry->name);
    entry->beg = rd.f64();
    entry->end = rd.f64();
    // One check after all the reads is enough; on failure the entry is reset so that no partly
    // read values remain.
    if (rd.ok())
        return true;
    *entry = VEX_TWIND_REQ{};
    errno = EBADMSG;
    return false;
}

bool vexUnpackSeqnoReq(const uint8_t *in, size_t len, VEX_SEQNO_REQ *entry) {
    ByteReader rd(in, len);
    *entry = VEX_SEQNO_REQ{};
    rd.text(entry->sta, VEX_STA_LEN);
    entry->beg.signature = rd.u32();
    entry->beg.counter = rd.u64();
    entry->end.signature = rd.u32();
    entry->end.counter = rd.u64();
    if (rd.ok())
        return true;
    *entry = VEX_SEQNO_REQ{};
    errno = EBADMSG;
    return false;
}

namespace {

// The first entry of an acknowledgment fixes its kind; a later entry of the other kind is an
// illegal frame.
bool acceptKind(VEX_ACK_LIST *list, uint32_t frameType, uint32_t *status) {
    if (list->type == 0)
        list->type = frameType;
    if (list->type == frameType)
        return true;
    *status = VEX_STATUS_BADFRAME;
    errno = EPROTOTYPE;
    return false;
}

template <class Entry, class Unpack>
bool append(VEX_ACK_LIST *list, std::vector<Entry> &entries, uint32_t frameType,
            const uint8_t *payload, size_t len, uint32_t *status, Unpack unpack) {
    // The kind is settled before the payload is read, so a short first entry of type 1007 still
    // makes a later 1014 entry fail. Both failures give status 10; errno tells them apart,
    // EPROTOTYPE for the wrong kind and EBADMSG for a short payload.
    if (!acceptKind(list, frameType, status))
        return false;
    Entry entry;
    if (!unpack(payload, len, &entry)) {
        *status = VEX_STATUS_BADFRAME;
        return false;
    }
    try {
        entries.push_back(entry);
    } catch (const std::bad_alloc &) {
        *status = VEX_STATUS_INTERNAL;
        errno = ENOMEM;
        return false;
    }
    *status = VEX_STATUS_OK;
    return true;
}

template <class Entry> bool copyEntries(const std::vector<Entry> &from, std::vector<Entry> &to) {
    try {
        to = from;
        return true;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return false;
    }
}

} // namespace

bool vexAppendTwindReq(VEX_ACK_LIST *list, const uint8_t *payload, size_t len, uint32_t *status) {
    return append(list, list->twind, VEX_TYPE_REQ_TWIND, payload, len, status, vexUnpackTwindReq);
}

bool vexAppendSeqnoReq(VEX_ACK_LIST *list, const uint8_t *payload, size_t len, uint32_t *status) {
    return append(list, list->seqno, VEX_TYPE_REQ_SEQNO, payload, len, status, vexUnpackSeqnoReq);
}

bool vexCopyTwindListToDataRequest(const VEX_ACK_LIST *list, VEX_DATA_REQUEST *req) {
    // req->type is left alone, so it must already agree with the list copied. The copied entries
    // have status VEX_ENTRY_BUILT, while the reader asks again only for VEX_ENTRY_ACKED ones after
    // a lost connection.
    req->seqno.clear();
    return copyEntries(list->twind, req->twind);
}

bool vexCopySeqnoListToDataRequest(const VEX_ACK_LIST *list, VEX_DATA_REQUEST *req) {
    req->twind.clear();
    return copyEntries(list->seqno, req->seqno);
}
