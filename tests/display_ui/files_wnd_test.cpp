// The trace window showing local miniSEED files: the read and its progress panel, the traces
// drawn from memory through every view operation with no server asked, drops, and the one
// message box for what could not be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include "loading_fixture.h"
#include "server/mseed_writer.h"

namespace {

constexpr double kT0 = 1700000000.0;
constexpr QRgb kYellow = 0xFFFFFF00u;

// Trace pixels in the plot of display position pos.
int YellowIn(const QImage &screen, const CTrace &trace, int height) {
    int n = 0;
    const LiftedRect &r = trace.m_plotRect;
    for (int ly = r.lower; ly <= r.upper; ++ly)
        for (int x = r.left; x <= r.right; ++x)
            n += screen.pixel(x, height - ly) == kYellow;
    return n;
}

std::vector<int32_t> Wave(int count, int amplitude) {
    std::vector<int32_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[size_t(i)] = int32_t(amplitude * std::sin(i / 7.0)) + (i % 13) * 10;
    return samples;
}

// A window whose server is a live halod, so that any fetch would show as a connection, with a
// directory for the files the tests write.
class FilesWnd : public Loading {
protected:
    void SetUp() override {
        Loading::SetUp();
        ASSERT_TRUE(dir.isValid());
        HalodConfig config;
        config.synthetic = {Synthetic("TWO", "HHZ", "", 20.0, kT0, kT0 + 600)};
        server = std::make_unique<LoadServer>(config);
        UseServer(server->Port());
    }
    // Two streams of two networks in one file: XX.TWO..HHZ over kT0 .. kT0 + 60 at 20 Hz and
    // YY.TWO..HHZ, a quieter one, over kT0 + 30 .. kT0 + 90.
    QString TwoNetworks() {
        const QString path = dir.filePath(QStringLiteral("two.mseed"));
        EXPECT_TRUE(writeMseed(path.toStdString(),
                               {{"XX", "TWO", "", "HHZ", 20.0, kT0, Wave(1200, 2000)},
                                {"YY", "TWO", "", "HHZ", 20.0, kT0 + 30, Wave(1200, 300)}}));
        return path;
    }
    bool WaitRead(int ms = 30000) {
        return QTest::qWaitFor([this] { return !wnd->IsReadingFiles(); }, ms);
    }
    // Opens paths and waits until the traces are shown.
    void Open(const QStringList &paths) {
        wnd->OpenFiles(paths);
        EXPECT_TRUE(wnd->IsReadingFiles());
        ASSERT_TRUE(WaitRead());
    }

    QTemporaryDir dir;
    std::unique_ptr<LoadServer> server;
};

TEST_F(FilesWnd, FilesAreShownWholeAndEveryViewOperationDrawsThemWithoutAServer) {
    ShowTraces(2); // something shown before, which the files replace
    Open({TwoNetworks()});
    ASSERT_EQ(wnd->Traces().size(), 2u);
    EXPECT_EQ(wnd->Traces()[0]->m_network, "XX");
    EXPECT_EQ(wnd->Traces()[1]->m_network, "YY");
    EXPECT_EQ(wnd->DisplayList().GetCount(), 2);
    EXPECT_NEAR(wnd->Extent().begin, kT0 - 1, 1e-6);
    EXPECT_NEAR(wnd->Extent().end, kT0 + 90 + 1 - 0.05, 0.06);
    EXPECT_EQ(wnd->View(), wnd->Extent());
    EXPECT_TRUE(boxes.empty());
    EXPECT_GT(YellowIn(Screen(), Shown(0), H()), 100);

    // Zoom in with the mouse to the first half of the plot, then the menu's moves, a preview
    // click and Fit: each is drawn at once from the held samples.
    const int left = Shown(0).m_plotRect.left;
    const int right = Shown(0).m_plotRect.right;
    Press(Qt::LeftButton, left + 10, MidRow(0), Qt::ShiftModifier);
    Press(Qt::LeftButton, (left + right) / 2, MidRow(0));
    EXPECT_FALSE(wnd->IsLoading());
    EXPECT_LT(wnd->View().end - wnd->View().begin, 50.0);
    EXPECT_GT(YellowIn(Screen(), Shown(0), H()), 100);
    wnd->ExpandHorizontal();
    wnd->ShiftRight();
    wnd->ContractHorizontal();
    EXPECT_FALSE(wnd->IsLoading());
    EXPECT_GT(YellowIn(Screen(), Shown(1), H()), 100);
    // Far past the data: empty traces, and the samples still there for Fit.
    wnd->MoveViewWindow(kT0 + 5000, kT0 + 5100, false, kAfterRedraw);
    EXPECT_EQ(YellowIn(Screen(), Shown(0), H()), 0);
    wnd->Fit();
    EXPECT_NEAR(wnd->Extent().begin, kT0 - 1, 1e-6);
    EXPECT_EQ(AllSamples(*wnd->Traces()[0]), Wave(1200, 2000));
    EXPECT_EQ(server->Server().accepted(), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FilesWnd, AmplitudeModesAndFiltersWorkOnFileData) {
    Open({TwoNetworks()});
    struct Case {
        const char *name;
        std::function<void(CTraceWnd &)> set;
    };
    const Case cases[] = {
        {"Fixed", [](CTraceWnd &w) { w.SetAmplitudeMode(AmplitudeMode::Fixed); }},
        {"Auto", [](CTraceWnd &w) { w.SetAmplitudeMode(AmplitudeMode::Auto); }},
        {"Auto0", [](CTraceWnd &w) { w.SetAmplitudeMode(AmplitudeMode::Auto0); }},
        {"Auto1", [](CTraceWnd &w) { w.SetAmplitudeMode(AmplitudeMode::Auto1); }},
        {"AutoA", [](CTraceWnd &w) { w.SetAmplitudeMode(AmplitudeMode::AutoA); }},
        {"band-pass", [](CTraceWnd &w) { w.SetFilter(6); }},
        {"invert", [](CTraceWnd &w) { w.ToggleInvert(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*wnd);
        wnd->Redraw();
        EXPECT_GT(YellowIn(Screen(), Shown(1), H()), 50);
    }
    // Auto measures each trace from its own samples: the quiet network gets the narrower window.
    wnd->SetFilter(-1);
    wnd->SetAmplitudeMode(AmplitudeMode::Auto);
    EXPECT_LT(wnd->Traces()[1]->m_ampMax, wnd->Traces()[0]->m_ampMax);
    EXPECT_GT(wnd->Traces()[1]->m_ampMax, 200);
    EXPECT_EQ(server->Server().accepted(), 0u);
}

TEST_F(FilesWnd, DroppedFilesAreOpenedAndOtherDropsRefused) {
    const QString path = TwoNetworks();
    auto send = [this](const QList<QUrl> &urls, bool *accepted) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(wnd.get(), &enter);
        *accepted = enter.isAccepted();
        if (!*accepted)
            return;
        QDropEvent drop(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(wnd.get(), &drop);
    };
    bool accepted = true;
    send({QUrl(QStringLiteral("https://example.org/a.mseed"))}, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(wnd->IsReadingFiles());

    send({QUrl(QStringLiteral("https://example.org/a.mseed")), QUrl::fromLocalFile(path)},
         &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(wnd->IsReadingFiles());
    ASSERT_TRUE(WaitRead());
    EXPECT_EQ(wnd->Traces().size(), 2u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FilesWnd, ProblemsComeInOneBoxOverTheGoodTraces) {
    const QString good = TwoNetworks();
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(2000, 'x'));
    notes.close();
    const QString missing = dir.filePath(QStringLiteral("missing.mseed"));
    Open({missing, good, text, dir.path()});
    ASSERT_EQ(boxes.size(), 1u);
    const MessageBoxRequest &box = boxes[0].request;
    EXPECT_EQ(box.caption, QStringLiteral("Quaver"));
    EXPECT_EQ(box.icon, unsigned(MB_ICONERROR));
    const QStringList lines = box.text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << box.text.toStdString();
    EXPECT_TRUE(lines[1].contains(missing));
    EXPECT_TRUE(lines[2].contains(text));
    EXPECT_TRUE(lines[3].contains(dir.path()));
    // The box came once the good file's traces were on the screen.
    EXPECT_EQ(boxes[0].extent, wnd->Extent());
    EXPECT_EQ(wnd->Traces().size(), 2u);
}

TEST_F(FilesWnd, NothingReadLeavesTheDisplayAsItWas) {
    ShowTraces(1);
    const TimeWindow before = wnd->View();
    Open({dir.filePath(QStringLiteral("missing.mseed"))});
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(wnd->Traces().size(), 1u);
    EXPECT_EQ(wnd->View(), before);
    EXPECT_FALSE(wnd->Model().InFileMode());
}

TEST_F(FilesWnd, OpenedFilesStartTheViewHistoryAfresh) {
    ShowTraces(1);
    wnd->SetAmplitudeMode(AmplitudeMode::Auto);
    ASSERT_GE(wnd->History().BackCount(), 1u);
    const size_t held = wnd->History().BackCount();
    Open({dir.filePath(QStringLiteral("missing.mseed"))});
    EXPECT_EQ(wnd->History().BackCount(), held) << "nothing read, nothing replaced";
    Open({TwoNetworks()});
    EXPECT_EQ(wnd->History().BackCount(), 0u);
    const TimeWindow view = wnd->View();
    QTest::keyClick(wnd.get(), Qt::Key_Backspace);
    EXPECT_EQ(wnd->View(), view);
}

TEST(FileProblemsText, AtMostTwentyLinesThenHowManyMore) {
    for (const size_t count : {size_t(1), size_t(20), size_t(21), size_t(57)}) {
        SCOPED_TRACE(count);
        std::vector<std::string> problems;
        for (size_t i = 0; i < count; ++i)
            problems.push_back("f" + std::to_string(i) + ": unreadable");
        const QStringList lines = CTraceWnd::FileProblemsText(problems).split(QLatin1Char('\n'));
        const size_t shown = std::min<size_t>(count, 20);
        ASSERT_EQ(size_t(lines.size()), 1 + shown + (count > 20 ? 1 : 0));
        EXPECT_EQ(lines[1], QStringLiteral("f0: unreadable"));
        EXPECT_EQ(lines[qsizetype(shown)], QString::fromStdString(problems[shown - 1]));
        if (count > 20) {
            EXPECT_EQ(lines.back(), QStringLiteral("and %1 more").arg(count - 20));
        }
    }
}

TEST_F(FilesWnd, ALargeReadShowsItsProgressAndCancelKeepsWhatWasRead) {
    // Enough records that the read outlasts the panel's delay: many files of one stream.
    QStringList paths;
    const int kFiles = 40;
    for (int f = 0; f < kFiles; ++f) {
        const QString path = dir.filePath(QStringLiteral("big%1.mseed").arg(f));
        const double start = kT0 + f * 20000.0;
        ASSERT_TRUE(writeMseed(path.toStdString(),
                               {{"XX", "BIG", "00", "BHZ", 100.0, start, Wave(2000000, 5000)}}));
        paths.push_back(path);
    }
    wnd->OpenFiles(paths);
    ASSERT_TRUE(QTest::qWaitFor([this] { return wnd->ProgressPanel().isVisible(); }, 30000));
    EXPECT_TRUE(wnd->ProgressPanel().Text().startsWith(QStringLiteral("Reading files: ")));
    EXPECT_TRUE(wnd->ProgressPanel().Text().contains(QStringLiteral("big")));
    wnd->ProgressPanel().CancelButton()->click();
    ASSERT_TRUE(WaitRead(5000));
    EXPECT_FALSE(wnd->ProgressPanel().isVisible());
    ASSERT_EQ(wnd->Traces().size(), 1u);
    const size_t segments = wnd->Traces()[0]->m_segments.size();
    EXPECT_GT(segments, 0u);
    EXPECT_LT(wnd->Extent().end, kT0 + (kFiles - 1) * 20000.0) << "the last files were not read";
    EXPECT_TRUE(boxes.empty());
}

} // namespace
