#include "cli/render_picture.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>

#include "cli/cli_interrupt.h"
#include "cli/output_file.h"
#include "display/display_list.h"
#include "display/trace.h"
#include "display_ui/trace_wnd.h"

namespace {

// The application object the trace window needs, made for this command when the program has
// none, on the off-screen platform unless the caller chose another one.
class RenderApplication {
public:
    RenderApplication() {
        if (QCoreApplication::instance() != nullptr)
            return;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    /// False when the program made an application object that cannot show widgets.
    bool usable() const {
        return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    }

private:
    int argc_ = 1;
    char name_[11] = "quaver-cli";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

void applySettings(CTraceWnd &wnd, const CliOptions &o) {
    wnd.SetAmplitudeMode(AmplitudeMode(o.ampMode));
    if (o.gain != 1.0)
        wnd.SetGain(o.gain, 1);
    if (o.clipOff)
        wnd.ToggleClip();
    if (o.invert)
        wnd.ToggleInvert();
    if (o.filterIndex >= 0)
        wnd.SetFilter(o.filterIndex);
}

void addTraces(CTraceModel &model, const std::vector<RenderTrace> &traces) {
    for (const RenderTrace &t : traces)
        model.AddTrace(std::make_unique<CTrace>(t.station, t.channel, t.location, t.rate));
}

// Loads the view window and waits for the end, cancelling the load when the user interrupts.
LoadEnd load(CTraceModel &model) {
    model.LoadData(kAfterExtent | kAfterRedraw);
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

// Writes picture as PNG to path: complete or not at all for a file, as a stream for a FIFO.
bool savePng(const QImage &picture, const std::string &path, std::string *error) {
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

} // namespace

RenderResult cliRenderPicture(const CliOptions &o, const std::vector<RenderTrace> &traces,
                              LOGIO *log) {
    RenderResult result;
    RenderApplication application;
    if (!application.usable()) {
        result.error = "this program has no application object for drawing";
        return result;
    }
    CTraceWnd wnd;
    wnd.resize(o.width, o.height);
    applySettings(wnd, o);
    CTraceModel &model = wnd.Model();
    addTraces(model, traces);
    model.SetView({o.begin, o.end});
    LoadSettings settings = model.GetLoadSettings();
    settings.log = log;
    settings.server = o.server;
    settings.port = o.port;
    settings.stallLimit = std::chrono::milliseconds(int64_t(o.timeoutSec * 1000.0 + 0.5));
    model.SetLoadSettings(settings);
    result.end = load(model);
    result.samples = samplesIn(model);
    if (result.end != LoadEnd::Complete)
        return result;

    wnd.UpdateWindow();
    const QImage &picture = wnd.Surface();
    if (picture.width() != o.width || picture.height() != o.height) {
        result.error = "render: the window could not be drawn at the size asked for";
        return result;
    }
    result.written = savePng(picture, o.output, &result.error);
    return result;
}
