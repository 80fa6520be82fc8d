/*
 * Asks a server for its list of stream records, of either the CNF or the SOH kind, and collects
 * the answer. vexGetCnf and vexGetSoh open a connection for one question, close it and wrap the
 * list in a report the caller must free; vexRequestCnf and vexRequestSoh work on a connection that
 * is already open and leave it open. Both kinds run through the same templates and differ in frame
 * types, buffer length and unpacking function. Failures come back as an empty result with the
 * reason in errno.
 */
#include "vex/query.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <new>

#include "transport/pack.h"
#include "vex/log_p.h"

namespace {

uint32_t connectionTimeout(WEFT_HANDLE *wh) {
    // The time-out is read under the handle's lock, and again after each frame that doesn't end
    // the list, so a change made meanwhile takes effect.
    std::lock_guard<std::mutex> guard(wh->lock);
    return wh->attr.timeout;
}

bool cancelled(const WEFT_HANDLE *wh) {
    return wh->attr.cancel && wh->attr.cancel->load();
}

// Collects records of one frame type until the end frame. A server that keeps the connection
// alive with other frames but sends no record is given up after the connection's time-out.
template <class Record, class Unpack>
bool recvList(WEFT_HANDLE *wh, std::vector<Record> *list, uint32_t recordType, uint32_t buflen,
              Unpack unpack) {
    // Records are appended to what list already holds, and a failure leaves those received so far
    // in it.
    if (wh == nullptr || list == nullptr) {
        errno = EINVAL;
        return false;
    }
    using Clock = std::chrono::steady_clock;
    // The buflen passed in must not exceed this size, whichever record type is read.
    uint8_t buf[VEX_CNF_BUFLEN];
    WEFT_FRAME frame;
    auto lastRecord = Clock::now();
    for (;;) {
        // Tested before each frame, so that a steady flow of frames can't hold off a cancel.
        if (cancelled(wh)) {
            errno = ECANCELED;
            return false;
        }
        if (!weftRecvFrame(wh, &frame, buf, buflen))
            return false;
        if (frame.type == WEFT_TYPE_NULL)
            return true;
        // An alert fails the call even after records have arrived: only the end frame makes a list
        // complete.
        if (frame.type == WEFT_TYPE_ALERT) {
            errno = ECONNABORTED;
            return false;
        }
        if (frame.type == WEFT_TYPE_NOSUPPORT) {
            errno = EOPNOTSUPP;
            return false;
        }
        if (frame.type == recordType) {
            Record rec;
            if (!unpack(frame.payload, frame.len, &rec))
                return false;
            try {
                list->push_back(rec);
            } catch (const std::bad_alloc &) {
                errno = ENOMEM;
                return false;
            }
            lastRecord = Clock::now();
        }
        // Time counts from the last record, not from the start, so a long list may take as long as
        // it needs. With a time-out of 10000 ms, a record every 9 s keeps the loop going, while 10
        // s of other frames alone end it. This test runs only once a frame has arrived; a silent
        // connection is left to weftRecvFrame.
        if (Clock::now() - lastRecord >= std::chrono::milliseconds(connectionTimeout(wh))) {
            errno = ETIMEDOUT;
            return false;
        }
    }
}

template <class Record, class Recv>
std::optional<std::vector<Record>> request(VEX_CONNECTION *vc, uint32_t requestType,
                                           const char *who, const char *recvName, Recv recv) {
    // An empty optional means failure, and vexLog keeps errno intact for the caller. A server that
    // has no records gives a list of length zero instead.
    if (vc == nullptr) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (!weftSendEmptyMessage(vc->weft.get(), requestType)) {
        vexLog(vc->lp, 6, "%s: weftSendEmptyMessage failed", who);
        return std::nullopt;
    }
    std::vector<Record> list;
    if (!recv(vc->weft.get(), &list)) {
        vexLog(vc->lp, 6, "%s: %s failed", who, recvName);
        return std::nullopt;
    }
    return list;
}

template <class Report, class Query>
Report *query(const char *server, const VEX_PARAM *par, Query ask) {
    VEX_CONNECTION *vc = vexOpen(server, par);
    if (vc == nullptr)
        return nullptr;
    auto list = ask(vc);
    // Closing may change errno, so the reason for a failed request is carried across it.
    int saved = errno;
    vexClose(vc);
    errno = saved;
    if (!list)
        return nullptr;
    // Created only once the list is complete, so the earlier failures have no report to release.
    Report *report = new (std::nothrow) Report;
    if (report == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    report->records = std::move(*list);
    return report;
}

} // namespace

bool vexUnpackStreamCnf(const uint8_t *in, size_t len, VEX_STREAM_CNF *rec) {
    ByteReader rd(in, len);
    *rec = VEX_STREAM_CNF{};
    vexReadStreamName(rd, &rec->name);
    rec->srate.factor = int16_t(rd.u16());
    rec->srate.multiplier = int16_t(rd.u16());
    for (float &f : rec->group1)
        f = rd.f32();
    for (float &f : rec->group2)
        f = rd.f32();
    rd.text(rec->text, VEX_STA_LEN);
    // This one test covers all the reads above. Bytes after the last field are ignored; a record
    // cut short is cleared, so that no half-filled one is left behind.
    if (rd.ok())
        return true;
    *rec = VEX_STREAM_CNF{};
    errno = EBADMSG;
    return false;
}

bool vexUnpackStreamSoh(const uint8_t *in, size_t len, VEX_STREAM_SOH *rec) {
    ByteReader rd(in, len);
    *rec = VEX_STREAM_SOH{};
    vexReadStreamName(rd, &rec->name);
    rec->tofs.seconds = rd.f64();
    rec->tofs.status = rd.u16();
    rec->tols.seconds = rd.f64();
    rec->tols.status = rd.u16();
    rec->further = rd.f64();
    rec->value1 = rd.u32();
    rec->value2 = rd.u32();
    // A short payload fails here as in vexUnpackStreamCnf, and recvList then gives up the whole
    // list over that one record.
    if (rd.ok())
        return true;
    *rec = VEX_STREAM_SOH{};
    errno = EBADMSG;
    return false;
}

bool vexWeftRecvStreamCnfList(WEFT_HANDLE *wh, std::vector<VEX_STREAM_CNF> *list) {
    return recvList(wh, list, VEX_TYPE_CNF, VEX_CNF_BUFLEN, vexUnpackStreamCnf);
}

bool vexWeftRecvStreamSohList(WEFT_HANDLE *wh, std::vector<VEX_STREAM_SOH> *list) {
    return recvList(wh, list, VEX_TYPE_SOH, VEX_SOH_BUFLEN, vexUnpackStreamSoh);
}

std::optional<std::vector<VEX_STREAM_CNF>> vexRequestCnf(VEX_CONNECTION *vc) {
    return request<VEX_STREAM_CNF>(vc, VEX_TYPE_CNF_REQ, "vexRequestCnf",
                                   "vexWeftRecvStreamCnfList", vexWeftRecvStreamCnfList);
}

std::optional<std::vector<VEX_STREAM_SOH>> vexRequestSoh(VEX_CONNECTION *vc) {
    return request<VEX_STREAM_SOH>(vc, VEX_TYPE_SOH_REQ, "vexRequestSoh",
                                   "vexWeftRecvStreamSohList", vexWeftRecvStreamSohList);
}

VEX_CNF_REPORT *vexGetCnf(const char *server, const VEX_PARAM *par) {
    return query<VEX_CNF_REPORT>(server, par, vexRequestCnf);
}

VEX_SOH_REPORT *vexGetSoh(const char *server, const VEX_PARAM *par) {
    return query<VEX_SOH_REPORT>(server, par, vexRequestSoh);
}

VEX_CNF_REPORT *vexFreeReport(VEX_CNF_REPORT *report) {
    // Null is accepted, and the null result lets a caller release and clear its pointer in one
    // statement: report = vexFreeReport(report).
    delete report;
    return nullptr;
}

VEX_SOH_REPORT *vexFreeReport(VEX_SOH_REPORT *report) {
    delete report;
    return nullptr;
}
