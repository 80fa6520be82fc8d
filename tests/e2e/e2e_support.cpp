/*
 * Runs a server inside the test process, fetches waveform data from it through the client calls,
 * and supplies the samples to compare with. A fetch builds one request, opens a connection and
 * reads until something other than a packet or a tolerated "again" arrives, keeping each packet as
 * a copy. Expected samples come straight from the server's own stream definitions, so they bypass
 * the network path. Log text from either side can be collected and searched under a lock.
 */
#include "e2e_support.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <libmseed.h>
#include <thread>

#include "support/cancel_after.h"

namespace e2e {

Lines::Lines() {
    logioInit(
        &log_, nullptr,
        [this](const char *text) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(text);
        },
        "e2e");
    logioSetThreshold(&log_, 7);
}

bool Lines::contains(const std::string &part) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const std::string &l : lines_)
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

std::string Lines::all() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::string out;
    for (const std::string &l : lines_)
        out += l + "\n";
    return out;
}

Halod::Halod(HalodConfig config) {
    // Port 0 lets the system pick a free port; the one in use is known only from start().
    config.port = 0;
    config.bind = "127.0.0.1";
    config.log = serverLog.log();
    server_ = std::make_unique<HalodServer>(config);
    port_ = server_->start();
    EXPECT_GT(port_, 0) << server_->error();
}

Halod::~Halod() {
    server_->stop();
}

// first receives the index of the first sample in the window. It becomes 0 once the stream is
// found, and stays unwritten for an unknown stream.
std::vector<int32_t> Halod::reference(const char *sta, const char *cha, const char *loc,
                                      double begin, double end, int64_t *first) const {
    const HalodName want = halodMakeName(sta, cha, loc);
    for (const HalodStream &s : server_->streams()) {
        if (!halodNameEqual(s.name, want))
            continue;
        const HalodSegment &seg = s.segments.at(0);
        int64_t last = -1;
        *first = 0;
        if (!s.window(seg, begin, end, first, &last))
            return {};
        // last is inclusive: indexes 10 to 14 give 5 samples.
        std::vector<int32_t> out(size_t(last - *first + 1));
        s.fill(seg, *first, out.size(), out.data());
        return out;
    }
    ADD_FAILURE() << "no stream " << sta << "." << cha << "." << loc;
    return {};
}

std::vector<int32_t> Fetch::samples(const std::string &name) const {
    std::vector<int32_t> out;
    for (const Packet &p : packets)
        if (p.name == name)
            out.insert(out.end(), p.samples.begin(), p.samples.end());
    return out;
}

VEX_PARAM param(int port, LOGIO *lp, const std::atomic<bool> *cancel) {
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = port;
    par.lp = lp;
    par.resumeDelayMs = 10;
    par.attr.cancel = cancel;
    return par;
}

namespace {

std::string wireName(const VEX_STREAM_NAME &n) {
    return std::string(n.sta) + "." + n.chn + "." + n.loc;
}

} // namespace

Fetch fetch(int port, const char *spec, double begin, double end, LOGIO *lp, int maxAgain) {
    Fetch f;
    // Declared before the connection, so the cancel flag that par points to outlives it.
    testsupport::CancelAfter guard(std::chrono::seconds(60)); // a test that goes wrong still ends
    VexRequestPtr req(vexAllocSimpleDataRequest(begin, end, spec));
    EXPECT_TRUE(req) << spec;
    if (!req)
        return f;
    req->compress = VEX_COMPRESS_KEOCMP;
    const VEX_PARAM par = param(port, lp, &guard.cancel);
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    f.opened = bool(vc);
    if (!vc)
        return f;
    for (;;) {
        VEX_GENERIC_TS *p = vexReadGenericTS(vc.get(), &f.last);
        if (f.last == VEX_READ_PACKET) {
            EXPECT_NE(p, nullptr);
            // Compression was requested for the transfer, yet packets must arrive here already
            // unpacked to 32-bit integers.
            EXPECT_EQ(p->desc.comp, VEX_COMPRESS_NONE);
            EXPECT_EQ(p->desc.type, VEX_DATA_INT32);
            EXPECT_GE(p->nbytes, 4 * p->nsamp);
            Packet copy{wireName(p->name),           p->tofs.seconds, p->tols.seconds,
                        vexSampleInterval(p->srate), p->desc.type,    {}};
            copy.samples.resize(p->nsamp);
            std::memcpy(copy.samples.data(), p->data, 4 * size_t(p->nsamp));
            f.packets.push_back(std::move(copy));
            continue;
        }
        EXPECT_EQ(p, nullptr);
        // With maxAgain 2, two "again" results are retried and the third ends the loop, leaving
        // again at 3.
        if (f.last == VEX_READ_AGAIN && ++f.again <= maxAgain)
            continue;
        break;
    }
    EXPECT_FALSE(guard.cancel.load()) << "the fetch took more than 60 s";
    f.weftAfter = bool(vc->weft);
    return f;
}

Demo::Demo() {
    MSTraceList *list = nullptr;
    EXPECT_EQ(ms_readtracelist(&list, QUAVER_DEMO_MSEED, 0, -1.0, -1.0, 0, 1, 1, 0), MS_NOERROR);
    if (list == nullptr || list->traces == nullptr)
        return;
    // Only the first segment of the first trace is used, and its samples are read as 32-bit
    // integers.
    const MSTraceSeg *seg = list->traces->first;
    // libmseed times are integer ticks, so 1500000 ticks become 1.5 seconds.
    begin = double(seg->starttime) / HPTMODULUS;
    end = double(seg->endtime) / HPTMODULUS;
    rate = seg->samprate;
    const int32_t *s = static_cast<const int32_t *>(seg->datasamples);
    // The samples are copied because mstl_free releases the list's own buffer.
    samples.assign(s, s + seg->numsamples);
    mstl_free(&list, 0);
}

} // namespace e2e
