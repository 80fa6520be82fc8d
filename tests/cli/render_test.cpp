// quaver-cli render against halod: the picture's size and content, the options that change it,
// the options it refuses, and the failures that leave no file behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QImage>

#include "cli/cli_main.h"
#include "cli/render_command.h"
#include "cli_support.h"

using namespace clitest;

extern char **environ;

namespace {

constexpr QRgb kYellow = 0xFFFFFF00u;    // a trace
constexpr QRgb kLabelGrey = 0xFFC0C0C0u; // a label box
constexpr QRgb kBlack = 0xFF000000u;     // label text

const char *const kBegin = "2010-02-27T06:50:00";
const char *const kEnd = "2010-02-27T08:00:00";

// test.mseed (COLA.LHZ.00, one sample per second from 06:50 for 70 minutes) and two synthetic
// streams of one station.
HalodConfig renderConfig() {
    HalodConfig c;
    c.mseedFiles = {QUAVER_DEMO_MSEED};
    c.synthetic = {{"SYN", "BHZ", "00", 20, kT0, kT0 + 3 * 3600},
                   {"SYN", "BHN", "00", 20, kT0, kT0 + 3 * 3600}};
    return c;
}

// render through the in-process dispatcher, with the command installed as the program does.
CliRun render(const Halod &halod, std::vector<std::string> args) {
    quaverCliSetRenderCommand(cliRunRender);
    std::vector<std::string> words{"render", "--server", "127.0.0.1", "--port", halod.portText()};
    words.insert(words.end(), args.begin(), args.end());
    return cli(words);
}

int count(const QImage &image, const QRect &area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// The plot area without the time axis strip (at most 60 rows at the bottom).
QRect plotArea(const QImage &image) {
    return QRect(101, 0, image.width() - 102, image.height() - 60);
}

// Pixels of the plot area that differ between two pictures of the same size.
int difference(const QImage &a, const QImage &b) {
    int n = 0;
    const QRect area = plotArea(a);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Pixels of an area near white (text is drawn with smoothed edges).
int bright(const QImage &image, const QRect &area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
        }
    return n;
}

// The label boxes: runs of grey rows in the column right of the scale bracket, where no text
// goes; a background row separates neighbouring labels.
int labelBoxes(const QImage &image) {
    int boxes = 0;
    bool inside = false;
    for (int y = 0; y < image.height(); ++y) {
        const bool grey = image.pixel(98, y) == kLabelGrey;
        boxes += grey && !inside;
        inside = grey;
    }
    return boxes;
}

} // namespace

TEST(CliRender, DrawsTheTracesLabelsAndAxisAtTheSizeAskedFor) {
    Halod halod(renderConfig());
    TempDir dir;
    const std::string png = dir.path("cola.png");
    const CliRun r = render(halod, {"--begin", kBegin, "--end", kEnd, "-o", png, "COLA.LHZ.00"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.err.empty()) << r.err;

    const QImage picture(QString::fromStdString(png), "PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1600, 900)); // the default
    // The trace crosses the whole plot: yellow in every tenth of its width.
    const QRect plot = plotArea(picture);
    for (int k = 0; k < 10; ++k) {
        const QRect slice(plot.left() + k * plot.width() / 10, 0, plot.width() / 10, plot.height());
        EXPECT_GT(count(picture, slice, kYellow), 20) << "tenth " << k;
    }
    // One label: a grey box with black text in it.
    const QRect labels(0, 0, 100, picture.height());
    EXPECT_GT(count(picture, labels, kLabelGrey), 50 * 400);
    EXPECT_GT(count(picture, labels, kBlack), 100);
    EXPECT_EQ(labelBoxes(picture), 1);
    // White tick labels in the axis strip.
    const QRect axis(101, picture.height() - 30, picture.width() - 102, 30);
    EXPECT_GT(bright(picture, axis), 300);
}

TEST(CliRender, WildcardsGiveOneTracePerStream) {
    Halod halod(renderConfig());
    TempDir dir;
    const std::string png = dir.path("all.png");
    const CliRun r = render(halod, {"--begin", kBegin, "--end", kEnd, "--size", "800x600", "-o",
                                    png, "SYN.BH?+COLA.*.*+SYN.BHZ.00"});
    ASSERT_EQ(r.status, 1) << r.err; // SYN.BH? names the blank location, which SYN lacks
    EXPECT_NE(r.err.find("no stream of 127.0.0.1:" + halod.portText() + " matches SYN.BH?.--"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(png));

    const CliRun all = render(halod, {"--begin", kBegin, "--end", kEnd, "--size", "800x600", "-o",
                                      png, "SYN.BH?.*+COLA.*.*+SYN.BHZ.00"});
    ASSERT_EQ(all.status, 0) << all.err;
    const QImage picture(QString::fromStdString(png), "PNG");
    ASSERT_EQ(picture.size(), QSize(800, 600));
    EXPECT_EQ(labelBoxes(picture), 3);
}

TEST(CliRender, ModeGainClipInvertAndFilterChangeThePicture) {
    Halod halod(renderConfig());
    TempDir dir;
    auto picture = [&](const std::string &name, std::vector<std::string> options) {
        const std::string png = dir.path(name + ".png");
        std::vector<std::string> args{"--begin", kBegin,    "--end", kEnd,
                                      "--size",  "600x300", "-o",    png};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("COLA.LHZ.00+SYN.BHZ.00");
        const CliRun r = render(halod, args);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        return QImage(QString::fromStdString(png), "PNG");
    };
    const QImage plain = picture("plain", {});
    ASSERT_EQ(plain.size(), QSize(600, 300));
    ASSERT_GT(count(plain, plotArea(plain), kYellow), 500);

    struct Case {
        const char *name;
        std::vector<std::string> options;
    };
    const Case changed[] = {
        {"fixed", {"--mode", "fixed"}}, {"auto0", {"--mode", "auto0"}},
        {"gain", {"--gain", "4"}},      {"clip", {"--gain", "4", "--clip", "off"}},
        {"invert", {"--invert"}},       {"filter", {"--filter", "0.1 LP"}},
    };
    std::vector<QImage> pictures;
    for (const Case &c : changed) {
        pictures.push_back(picture(c.name, c.options));
        EXPECT_GT(difference(plain, pictures.back()), 200) << c.name;
    }
    // Unclipped, a magnified trace leaves its band and crosses its neighbour's; clipped, it
    // stays inside.
    EXPECT_GT(difference(pictures[2], pictures[3]), 50);
    // A row given by its number is the same row as by its name; auto is the default mode.
    EXPECT_EQ(picture("filter1", {"--filter", "1"}), pictures[5]);
    EXPECT_EQ(picture("auto", {"--mode", "AUTO"}), plain);
}

TEST(CliRender, RefusesBadOptionsBeforeContactingAnyone) {
    const std::string port = std::to_string(deadPort());
    const std::vector<std::string> window{"--port", port, "--begin", kBegin, "--end", kEnd};
    struct Case {
        std::vector<std::string> args;
        const char *message;
    };
    const Case cases[] = {
        {{"--size", "100x100"}, "bad value '100x100' for --size"},
        {{"--size", "1600"}, "bad value '1600' for --size"},
        {{"--size", "9000x900"}, "bad value '9000x900' for --size"},
        {{"--size", "-5x10"}, "bad value '-5x10' for --size"},
        {{"--mode", "loud"}, "bad value 'loud' for --mode"},
        {{"--gain", "0"}, "bad value '0' for --gain"},
        {{"--gain", "-2"}, "bad value '-2' for --gain"},
        {{"--gain", "nan"}, "bad value 'nan' for --gain"},
        {{"--clip", "maybe"}, "bad value 'maybe' for --clip"},
        {{"--filter", "9.9 LP"}, "bad value '9.9 LP' for --filter"},
        {{"--filter", "11"}, "bad value '11' for --filter"},
        {{"--encoding", "int32"}, "option --encoding belongs to fetch, not to render"},
        {{"--size"}, "option --size needs a value"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"render"};
        args.insert(args.end(), window.begin(), window.end());
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "x.png", "A.B"});
        if (c.args.size() == 1) // the value-less option last, as typed
            args = {"render", "--port", port,    "--begin", kBegin,   "--end",
                    kEnd,     "-o",     "x.png", "A.B",     c.args[0]};
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    const std::vector<std::pair<std::vector<std::string>, const char *>> incomplete = {
        {{"render", "--begin", kBegin, "--end", kEnd, "A.B"}, "render needs -o FILE.png"},
        {{"render", "--begin", kBegin, "--end", kBegin, "-o", "x.png", "A.B"},
         "render needs a window that ends after it begins"},
        {{"render", "--end", kEnd, "-o", "x.png", "A.B"}, "render needs --begin"},
        {{"render", "--begin", kBegin, "--end", kEnd, "-o", "x.png"},
         "render needs a stream name specifier"},
        {{"fetch", "--begin", kBegin, "--end", kEnd, "--invert", "A.B"},
         "option --invert belongs to render, not to fetch"},
        {{"cnf", "--mode", "auto"}, "option --mode belongs to render, not to cnf"},
    };
    for (const auto &[args, message] : incomplete) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

TEST(CliRender, AServerThatCannotBeReachedLeavesNoFile) {
    TempDir dir;
    const std::string png = dir.path("none.png");
    quaverCliSetRenderCommand(cliRunRender);
    const CliRun r = cli({"render", "--port", std::to_string(deadPort()), "--timeout", "1",
                          "--begin", kBegin, "--end", kEnd, "-o", png, "COLA.LHZ.00"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no answer from localhost:"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(CliRender, AnUnwritableFileIsReported) {
    Halod halod(renderConfig());
    const CliRun r = render(
        halod, {"--begin", kBegin, "--end", kEnd, "-o", "/nonexistent/dir/x.png", "COLA.LHZ.00"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quaver-cli: cannot create /nonexistent/dir/x.png: No such file"),
              std::string::npos)
        << r.err;
}

// The program itself, started without a display platform chosen: render picks the off-screen
// one on its own.
TEST(CliRender, TheProgramRendersWithoutADisplay) {
    Halod halod(renderConfig());
    TempDir dir;
    const std::string png = dir.path("program.png");
    std::vector<std::string> words{QUAVER_CLI_BINARY, "render",  "--port", halod.portText(),
                                   "--begin",         kBegin,    "--end",  kEnd,
                                   "--size",          "400x200", "-o",     png,
                                   "COLA.LHZ.00"};
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<char *> env;
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errFile = dir.path("err.txt");
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    for (int waited = 0; waited < 6000; ++waited) { // 60 s at most
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!WIFEXITED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "quaver-cli render did not end";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const QImage picture(QString::fromStdString(png), "PNG");
    EXPECT_EQ(picture.size(), QSize(400, 200));
    EXPECT_GT(count(picture, plotArea(picture), kYellow), 100);
}

// --mseed draws the file's streams as the server's: the plot of the same samples over the same
// window is the same picture; without --begin and --end the window is the data's extent.
TEST(CliRender, FilesInsteadOfAServerDrawTheSamePlot) {
    Halod halod(renderConfig());
    TempDir dir;
    const std::string fromServer = dir.path("server.png"), fromFile = dir.path("file.png");
    ASSERT_EQ(
        render(halod, {"--begin", kBegin, "--end", kEnd, "-o", fromServer, "COLA.LHZ.00"}).status,
        0);
    quaverCliSetRenderCommand(cliRunRender);
    const CliRun r = cli({"render", "--mseed", QUAVER_DEMO_MSEED, "--begin", kBegin, "--end", kEnd,
                          "-o", fromFile, "COLA.*.*"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const QImage server(QString::fromStdString(fromServer), "PNG");
    const QImage file(QString::fromStdString(fromFile), "PNG");
    ASSERT_EQ(file.size(), server.size());
    EXPECT_EQ(difference(file, server), 0);
    EXPECT_EQ(labelBoxes(file), 1);

    // The whole extent when no window is given: the trace reaches both ends of the plot.
    const std::string whole = dir.path("whole.png");
    ASSERT_EQ(cli({"render", "--mseed", QUAVER_DEMO_MSEED, "-o", whole, "COLA.LHZ.00"}).status, 0);
    const QImage extent(QString::fromStdString(whole), "PNG");
    const QRect plot = plotArea(extent);
    EXPECT_GT(count(extent, QRect(plot.left(), 0, 30, plot.height()), kYellow), 0);
    EXPECT_GT(count(extent, QRect(plot.right() - 30, 0, 30, plot.height()), kYellow), 0);
}

TEST(CliRender, BadFilesAndUnmatchedStreamsAreReported) {
    quaverCliSetRenderCommand(cliRunRender);
    TempDir dir;
    const std::string garbage = dir.path("garbage.mseed"), png = dir.path("x.png");
    {
        FILE *f = std::fopen(garbage.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a seismogram\n", f);
        std::fclose(f);
    }
    // A bad file beside a good one: the good one is drawn, the bad one named.
    CliRun r =
        cli({"render", "--mseed", garbage, "--mseed", QUAVER_DEMO_MSEED, "-o", png, "COLA.LHZ.00"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("garbage.mseed"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(png));
    // No stream of the files matches: no picture.
    const std::string none = dir.path("none.png");
    r = cli({"render", "--mseed", QUAVER_DEMO_MSEED, "-o", none, "XYZ.BHZ"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no stream of the files matches XYZ.BHZ"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(none));
}
