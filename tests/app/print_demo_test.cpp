// A page printed from the demo recording (COLA, the great Chile earthquake of 2010) as halod
// serves it, with two synthetic channels over the same hours: the whole road from the server to
// paper. With QUAVER_PRINT_SAMPLE set, the PDF is also copied there to be looked at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <QFile>

#include "app/print_job.h"
#include "display/amplitude.h"
#include "display/load_fixture.h"
#include "display/trace_model.h"
#include "print_fixture.h"

using namespace std::chrono_literals;

// Reads the recording once directly, only to learn its time span, then serves it again through a
// local server next to two generated channels. The model loads all three over that span, the
// traces are scaled, and a scene built on the model's own traces and display list is printed to a
// temporary PDF. The text read back from that PDF shows the band order, the date and the settings.
// Scaling has to wait until the load has completed.
TEST(PrintDemo, TheDemoRecordingFetchedFromHalodOnOnePage) {
    REQUIRE_POPPLER();
    std::vector<HalodStream> demo;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(halodLoadMseed({QUAVER_DEMO_MSEED}, &demo, &error, &warnings)) << error;
    ASSERT_EQ(demo.size(), 1u);
    // Rounding outwards to whole seconds keeps the first and last sample inside the requested
    // window.
    const double begin = std::floor(demo[0].oldest()), end = std::ceil(demo[0].newest());

    HalodConfig config;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    config.synthetic = {Synthetic("SYNA", "BHZ", "00", 20.0, begin, end),
                        Synthetic("SYNB", "HHN", "", 50.0, begin, end)};
    LoadServer server(config);

    // Declared before the model, so it is destroyed after the model that was given its address.
    KeptLog log("client");
    CTraceModel model;
    LoadSettings load = model.GetLoadSettings();
    load.log = &log.log;
    load.server = "127.0.0.1";
    load.port = server.Port();
    load.stallLimit = 30s;
    model.SetLoadSettings(load);
    TestCatalogue cat;
    cat.Add("COLA", "LHZ", "00", 1.0, true);
    cat.Add("SYNA", "BHZ", "00", 20.0, true);
    cat.Add("SYNB", "HHN", "  ", 50.0, true);
    model.ApplySelection(cat.Channels(), begin, end);
    ASSERT_TRUE(model.WaitForLoad(60s));
    ASSERT_EQ(model.GetLastLoadEnd(), LoadEnd::Complete);
    ASSERT_EQ(model.DisplayList().GetCount(), 3);

    DisplaySettings settings;
    settings.ampMode = AmplitudeMode::Auto;
    settings.filterIndex = 1; // 0.1 LP
    ApplyScaling(model.Traces(), model.DisplayList(), model.View(), settings);
    TraceScene scene;
    scene.traces = TraceList(model.Traces().data(), model.Traces().size());
    scene.display = &model.DisplayList();
    scene.view = model.View();
    scene.settings = settings;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PrintDestination dest;
    dest.pdf = true;
    dest.pdfFile = dir.filePath(QStringLiteral("demo.pdf"));
    CPrintJob job(scene);
    ASSERT_TRUE(job.PrintTo(dest, QStringLiteral("COLA, Alaska: the Chile earthquake of "
                                                 "2010-02-27 with two synthetic channels")));

    const std::string text = printtest::PdfText(dest.pdfFile);
    // Bands print from the highest display position down, so the channel added last comes first. A
    // missing upper label gives npos, the largest size_t, and fails a comparison below; only a
    // missing bottom label would slip through, hence its own check.
    const size_t top = text.find("SYNB::HHN"), middle = text.find("SYNA::BHZ");
    const size_t bottom = text.find("COLA::LHZ");
    ASSERT_NE(bottom, std::string::npos) << text;
    EXPECT_LT(top, middle) << text;
    EXPECT_LT(middle, bottom) << text;
    EXPECT_NE(text.find("2010058"), std::string::npos) << "day 58 of 2010 on the axis";
    EXPECT_NE(text.find("Filter:0.1 LP, Amp:Auto"), std::string::npos) << text;

    if (const char *copy = std::getenv("QUAVER_PRINT_SAMPLE")) {
        // QFile::copy refuses to overwrite, so a sample left by an earlier run has to go first.
        QFile::remove(QString::fromLocal8Bit(copy));
        EXPECT_TRUE(QFile::copy(dest.pdfFile, QString::fromLocal8Bit(copy)));
    }
}
