/*
 * Helpers that let the tests run the command line inside their own process and check what it
 * leaves behind. A test starts a local server, passes its port to cli(), and reads the captured
 * text or the miniSEED file written to a temporary directory.
 */
#include "cli_support.h"

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <libmseed.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/cli_main.h"

namespace clitest {

namespace {

// Rewinds first, because the writer left the position at the end, and closes the file.
std::string slurp(FILE *fp) {
    std::string text;
    std::rewind(fp);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, n);
    std::fclose(fp);
    return text;
}

} // namespace

// A last line without a newline counts too, and empty lines are kept: "a\n\nb" gives "a", "" and
// "b". The local out hides the member, hence this->out.
std::vector<std::string> CliRun::lines() const {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < this->out.size()) {
        size_t nl = this->out.find('\n', pos);
        if (nl == std::string::npos)
            nl = this->out.size();
        out.push_back(this->out.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

CliRun cli(const std::vector<std::string> &args) {
    std::vector<std::string> words{"quaver-cli"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers lead into words, which must stay unchanged during the call.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    CliRun r;
    if (out == nullptr || err == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return r;
    }
    r.status = quaverCliMain(int(words.size()), argv.data(), out, err);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

Halod::Halod(HalodConfig config) {
    logioInit(
        &log_, nullptr, [](const char *) {}, "halod");
    // Port 0 lets the system pick a free one, which start() returns.
    config.port = 0;
    config.bind = "127.0.0.1";
    config.log = &log_;
    server_ = std::make_unique<HalodServer>(config);
    port_ = server_->start();
    EXPECT_GT(port_, 0) << server_->error();
}

Halod::~Halod() {
    server_->stop();
}

std::vector<Trace> readTraces(const std::string &path) {
    MSTraceGroup *group = nullptr;
    std::vector<Trace> out;
    if (ms_readtraces(&group, path.c_str(), 0, -1.0, -1.0, 0, 1, 1, 0) != MS_NOERROR) {
        mst_freegroup(&group);
        return out;
    }
    // Start times are counted in ticks of 1/HPTMODULUS second and become seconds here.
    for (MSTrace *t = group->traces; t != nullptr; t = t->next) {
        Trace trace{t->station,  t->channel, t->location, double(t->starttime) / HPTMODULUS,
                    t->samprate, {}};
        // The samples are read as 32-bit integers below, which only type 'i' holds.
        EXPECT_EQ(t->sampletype, 'i');
        const int32_t *s = static_cast<const int32_t *>(t->datasamples);
        trace.samples.assign(s, s + t->numsamples);
        out.push_back(std::move(trace));
    }
    // The samples were copied, so the group can be freed.
    mst_freegroup(&group);
    return out;
}

TempDir::TempDir() {
    char name[] = "/tmp/quaver-cli-test-XXXXXX";
    EXPECT_NE(mkdtemp(name), nullptr);
    dir_ = name;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Binding to port 0 gets a free port, and getsockname tells which.
int deadPort() {
    const int sd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(bind(sd, reinterpret_cast<sockaddr *>(&addr), len), 0);
    EXPECT_EQ(getsockname(sd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    close(sd); // never listened: connections are refused
    return ntohs(addr.sin_port);
}

} // namespace clitest
