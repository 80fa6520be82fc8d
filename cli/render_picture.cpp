#include "cli/render_picture.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include "cli/cli_interrupt.h"
#include "display/scene_picture.h"
#include "display/trace.h"
#include "display/trace_draw.h"
#include "display/trace_model.h"
#include "files/output_file.h"

namespace {

// The application object drawing needs for its fonts, made for this command when the program
// has none, on the off-screen platform unless the caller chose another one.
class RenderApplication {
public:
    RenderApplication() {
        if (QCoreApplication::instance() != nullptr)
            return;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    /// False, with the reason in result, when the program made an application object that
    /// cannot draw text.
    bool usable(RenderResult *result) const {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
            return true;
        result->error = "this program has no application object for drawing";
        return false;
    }

private:
    int argc_ = 1;
    char name_[11] = "quaver-cli";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

// The trace window's settings after its menu commands for o: a gain that is not a finite
// positive number leaves 1, a negative filter row none.
DisplaySettings settingsOf(const CliOptions &o) {
    DisplaySettings settings;
    settings.ampMode = AmplitudeMode(o.ampMode);
    if (std::isfinite(o.gain) && o.gain > 0.0)
        settings.gain = o.gain;
    settings.clipOff = o.clipOff;
    settings.invert = o.invert;
    settings.filterIndex = o.filterIndex >= 0 ? o.filterIndex : -1;
    return settings;
}

void configure(CTraceModel &model, const CliOptions &o, LOGIO *log) {
    model.SetView({o.begin, o.end});
    LoadSettings settings = model.GetLoadSettings();
    settings.log = log;
    settings.server = o.server;
    settings.port = o.port;
    settings.stallLimit = std::chrono::milliseconds(int64_t(o.timeoutSec * 1000.0 + 0.5));
    model.SetLoadSettings(settings);
}

void addTraces(CTraceModel &model, const std::vector<RenderTrace> &traces) {
    for (const RenderTrace &t : traces)
        model.AddTrace(std::make_unique<CTrace>(t.station, t.channel, t.location, t.rate));
}

// Loads the view window and waits for the end, cancelling the load when the user interrupts.
LoadEnd load(CTraceModel &model) {
    model.LoadData(kAfterExtent);
    while (!model.WaitForLoad(std::chrono::milliseconds(100))) {
        if (!model.IsLoading())
            return LoadEnd::Running;
        if (quaverCliInterrupt() != 0)
            model.CancelLoad();
    }
    return model.GetLastLoadEnd();
}

uint64_t samplesIn(const CTraceModel &model) {
    uint64_t n = 0;
    for (const auto &trace : model.Traces())
        for (const auto &segment : trace->m_segments)
            n += uint64_t(segment->m_count);
    return n;
}

// The picture the trace window would show for the model at o's size, its lowest band current.
QImage pictureOf(const CTraceModel &model, const CliOptions &o) {
    TraceScene scene;
    scene.traces = TraceList(model.Traces());
    scene.display = &model.DisplayList();
    scene.view = model.View();
    scene.settings = settingsOf(o);
    scene.axisHeight = TraceAxisHeight();
    return ComposeScene(scene, o.width, o.height, DefaultCurrentTrace(scene));
}

// Writes picture as PNG to path: complete or not at all for a file, as a stream for a FIFO.
bool savePng(const QImage &picture, const std::string &path, std::string *error) {
    // Encoding goes to memory first, so a failure there leaves path unopened.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        *error = "cannot write " + path + ": the picture could not be encoded";
        return false;
    }
    CliOutputFile out;
    if (!out.open(path, error))
        return false;
    if (std::fwrite(png.constData(), 1, size_t(png.size()), out.stream()) != size_t(png.size())) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return out.commit(error);
}

// Writes the picture of model at o's size to o.output.
void writePicture(const CTraceModel &model, const CliOptions &o, RenderResult *result) {
    const QImage picture = pictureOf(model, o);
    if (picture.width() != o.width || picture.height() != o.height) {
        result->error = "render: the picture could not be drawn at the size asked for";
        return;
    }
    result->written = savePng(picture, o.output, &result->error);
}

} // namespace

RenderResult cliRenderFilePicture(const CliOptions &o,
                                  std::vector<std::unique_ptr<CTrace>> traces) {
    RenderResult result;
    RenderApplication application;
    if (!application.usable(&result))
        return result;
    CTraceModel model;
    model.ApplyFiles(std::move(traces));
    model.SetView({o.begin, o.end});
    result.end = LoadEnd::Complete;
    for (const auto &trace : model.Traces())
        for (const auto &segment : trace->m_segments)
            if (segment->m_end >= o.begin && segment->m_begin <= o.end)
                result.samples += uint64_t(segment->m_count);
    writePicture(model, o, &result);
    return result;
}

RenderResult cliRenderPicture(const CliOptions &o, const std::vector<RenderTrace> &traces,
                              LOGIO *log) {
    RenderResult result;
    RenderApplication application;
    if (!application.usable(&result))
        return result;
    CTraceModel model;
    addTraces(model, traces);
    configure(model, o, log);
    result.end = load(model);
    result.samples = samplesIn(model);
    if (result.end != LoadEnd::Complete)
        return result;

    writePicture(model, o, &result);
    return result;
}
