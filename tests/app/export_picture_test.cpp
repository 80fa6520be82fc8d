// Export picture: the PNG is the trace window's picture pixel for pixel; the SVG holds vectors
// and text, parses, and rendered at the window's size it matches that picture.
#include <gtest/gtest.h>

#include <fstream>

#include <QSvgRenderer>
#include <QTemporaryDir>

#include "app/export_picture.h"
#include "display_ui/wnd_fixture.h"

namespace {

bool Near(QRgb p, QRgb q, int tolerance) {
    return std::abs(qRed(p) - qRed(q)) <= tolerance &&
           std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
           std::abs(qBlue(p) - qBlue(q)) <= tolerance;
}

// The pixels of a (of b's size) that differ by more than tolerance in a channel from b's pixel
// at the same place; with reach 1, from every pixel of b's within one pixel of it.
int Differing(const QImage &a, const QImage &b, int tolerance, int reach = 0) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool near = false;
            for (int v = std::max(0, y - reach); v <= std::min(b.height() - 1, y + reach); ++v)
                for (int u = std::max(0, x - reach); u <= std::min(b.width() - 1, x + reach); ++u)
                    near = near || Near(a.pixel(x, y), b.pixel(u, v), tolerance);
            n += !near;
        }
    return n;
}

class ExportPicture : public WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        ShowTraces(4);
        wnd->SetAmplitudeMode(AmplitudeMode::Auto);
        wnd->SelectAllTraces(); // marks too
    }
    // A directory of the test's own: the test programs run side by side, and a shared file
    // name let one test's picture replace another's while it was being read.
    std::string Path(const char *ext) const {
        return m_dir.filePath(QStringLiteral("export_picture.")).toStdString() + ext;
    }
    QImage Shown() {
        wnd->UpdateWindow();
        return wnd->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(ExportPicture, PngIsTheWindowsPicture) {
    std::string error;
    ASSERT_TRUE(ExportPicturePng(wnd->PrintScene(), kWndWidth, kWndHeight, Path("png"), &error))
        << error;
    QImage png(QString::fromStdString(Path("png")));
    ASSERT_EQ(png.size(), QSize(kWndWidth, kWndHeight));
    EXPECT_EQ(Differing(png.convertToFormat(QImage::Format_RGB32), Shown(), 0), 0);
}

TEST_F(ExportPicture, SvgIsVectorsThatRenderAsThePng) {
    std::string error;
    ASSERT_TRUE(ExportPicturePng(wnd->PrintScene(), kWndWidth, kWndHeight, Path("png"), &error));
    ASSERT_TRUE(ExportPictureSvg(wnd->PrintScene(), kWndWidth, kWndHeight, Path("svg"), &error))
        << error;

    std::ifstream in(Path("svg"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("<image"), std::string::npos) << "a bitmap in the SVG";
    EXPECT_NE(text.find("<polyline"), std::string::npos);
    EXPECT_NE(text.find("EVEN"), std::string::npos) << "labels are text";

    QSvgRenderer renderer(QString::fromStdString(Path("svg")));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, kWndWidth, kWndHeight));
    QImage rendered(kWndWidth, kWndHeight, QImage::Format_RGB32);
    rendered.fill(Qt::white);
    {
        QPainter painter(&rendered);
        renderer.render(&painter);
    }
    const QImage png =
        QImage(QString::fromStdString(Path("png"))).convertToFormat(QImage::Format_RGB32);
    // A renderer of its own blends a line over the two columns beside its centre and draws its
    // own glyphs: each pixel must match one within a pixel of it, within half a channel's range.
    EXPECT_LT(Differing(rendered, png, 128, 1), kWndWidth * kWndHeight / 1000);
    EXPECT_LT(Differing(png, rendered, 128, 1), kWndWidth * kWndHeight / 1000);
}

TEST_F(ExportPicture, AnUnwritablePathOrNoSizeIsAnError) {
    const std::string missing = ::testing::TempDir() + "no/such/dir/picture";
    for (auto *exportTo : {&ExportPicturePng, &ExportPictureSvg}) {
        std::string error;
        EXPECT_FALSE(exportTo(wnd->PrintScene(), kWndWidth, kWndHeight, missing, &error));
        EXPECT_NE(error.find("no/such/dir"), std::string::npos) << error;
        error.clear();
        EXPECT_FALSE(exportTo(wnd->PrintScene(), 0, kWndHeight, Path("png"), &error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
