// halod's serving throughput: how fast it generates, encodes and sends the synthetic day that the
// fetch target is measured on (12 channels x 100 samples/s x 24 h, keocmp), next to the two
// costs it is made of, measured in the same run: generating the samples and keocmp-encoding them.
//
// BM_ServeDay runs the server in-process on a loopback port and reads every frame with the
// transport's weftRecvFrame into one 32 KiB buffer, counting the samples from the packet headers
// without decoding them, so the figure is the server's side of a fetch. Its counter
// x_generate_encode is its rate over that of generating and encoding alone (BM_GenerateEncode):
// the share of the server's time spent on the work itself rather than on frames and sockets.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "server/halod_server.h"
#include "server/keocmp_encode.h"
#include "server/synthetic.h"
#include "transport/pack.h"
#include "transport/weft.h"

namespace {

constexpr double kDay = 86400.0;
constexpr int kChannels = 12;
constexpr double kRate = 100.0;
constexpr size_t kChunk = 1 << 16;

double gGenerateEncodeRate = 0; // samples/s of BM_GenerateEncode, for the ratio

HalodConfig dayConfig() {
    HalodConfig c;
    c.port = 0;
    static LOGIO quiet;
    logioInit(
        &quiet, nullptr, [](const char *) {}, "halod");
    c.log = &quiet;
    const char *cha[] = {"HHZ", "HHN", "HHE"};
    for (int i = 0; i < kChannels; ++i)
        c.synthetic.push_back({"ST" + std::to_string(i / 3), cha[i % 3], "00", kRate, 0.0, kDay});
    return c;
}

WEFT_HANDLE *connectTo(int port) {
    int sd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(sd);
        return nullptr;
    }
    WEFT_HANDLE *wh = weftAdoptSocket(sd, nullptr, nullptr, 0);
    if (!wh)
        close(sd);
    return wh;
}

// Handshake, a keocmp request for everything, then frames until the alert; returns the samples.
uint64_t fetchAll(int port) {
    WEFT_HANDLE *wh = connectTo(port);
    if (!wh)
        return 0;
    std::vector<uint8_t> buf(32768);
    uint8_t hs[52];
    size_t n = weftPackU32(hs, 4);
    for (uint32_t type = 2; type <= 5; ++type) {
        n += weftPackU32(hs + n, type);
        n += weftPackU32(hs + n, 4);
        n += weftPackU32(hs + n, type == 3 ? 30000 : 0);
    }
    WEFT_FRAME frame;
    frame.type = WEFT_TYPE_HANDSHAKE;
    frame.len = uint32_t(n);
    frame.payload = hs;
    uint64_t samples = 0;
    if (weftSendFrame(wh, &frame) && weftRecvFrame(wh, &frame, buf.data(), 64)) {
        uint8_t entry[28];
        size_t e = weftPackText(entry, "*", 7);
        e += weftPackText(entry + e, "*", 3);
        e += weftPackText(entry + e, "*", 2);
        e += weftPackF64(entry + e, -2.0);
        weftPackF64(entry + e, -3.0);
        WEFT_FRAME req;
        req.type = 1007;
        req.len = 28;
        req.payload = entry;
        if (weftSendUint32(wh, 1004, 1) && weftSendUint32(wh, 1005, 2) &&
            weftSendUint32(wh, 1006, 2) && weftSendFrame(wh, &req) && weftSendUint32(wh, 0, 0)) {
            while (weftRecvFrame(wh, &frame, buf.data(), uint32_t(buf.size())) &&
                   frame.type != WEFT_TYPE_ALERT) {
                if (frame.type == 1012 && frame.len >= 64) {
                    uint32_t nsamp = 0;
                    weftUnpackU32(frame.payload + 52, &nsamp);
                    samples += nsamp;
                }
            }
        }
    }
    weftClose(wh);
    return samples;
}

void BM_Generate(benchmark::State &state) {
    HalodSynthetic gen(halodHashText("ST0.HHZ.00"));
    std::vector<int32_t> out(kChunk);
    int64_t first = 0;
    for (auto _ : state) {
        gen.fill(first, kChunk, out.data());
        benchmark::DoNotOptimize(out.data());
        first += kChunk;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kChunk));
}
BENCHMARK(BM_Generate);

void BM_GenerateEncode(benchmark::State &state) {
    HalodSynthetic gen(halodHashText("ST0.HHZ.00"));
    std::vector<int32_t> samples(kChunk);
    std::vector<uint8_t> out(32704);
    int64_t first = 0;
    int64_t bytes = 0;
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        gen.fill(first, kChunk, samples.data());
        for (size_t done = 0; done < kChunk;) {
            size_t count = 0;
            bytes += int64_t(halodKeoEncode(samples.data() + done, kChunk - done, out.data(),
                                            out.size(), &count));
            done += count;
        }
        benchmark::DoNotOptimize(out.data());
        first += kChunk;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kChunk));
    state.counters["bytes_per_sample"] =
        double(bytes) / double(state.iterations() * int64_t(kChunk));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    gGenerateEncodeRate = double(state.iterations() * int64_t(kChunk)) / seconds;
}
BENCHMARK(BM_GenerateEncode);

void BM_ServeDay(benchmark::State &state) {
    HalodServer server(dayConfig());
    int port = server.start();
    if (port < 0) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    uint64_t samples = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        samples += fetchAll(port);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    const uint64_t expect = uint64_t(state.iterations()) * kChannels * uint64_t(kDay * kRate);
    if (samples != expect)
        state.SkipWithError("not every sample arrived");
    state.SetItemsProcessed(int64_t(samples));
    if (gGenerateEncodeRate > 0)
        state.counters["x_generate_encode"] = double(samples) / seconds / gGenerateEncodeRate;
}
BENCHMARK(BM_ServeDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
