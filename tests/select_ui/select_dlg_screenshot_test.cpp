// The selection dialog as the user sees it with the demo data's catalogue: queried, its spans
// updated, a station and two channels ticked. With QUAVER_SCREENSHOT naming a file, the picture
// is written there (docs/screenshots/select_dialog.png is made this way).

#include "select_dlg_fixture.h"

#include <cstdlib>

#include <QImage>
#include <QPixmap>

namespace {

using SelectDlgScreenshot = SelectDlgTest;

TEST_F(SelectDlgScreenshot, TheDemoCatalogueQueriedTickedAndDrawn) {
    HalodConfig config;
    config.port = 0;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    config.synthetic = {Stream("KONO", "BHZ", "00", 20.0), Stream("KONO", "BHN", "00", 20.0),
                        Stream("KONO", "BHE", "00", 20.0), Stream("KONO", "LHZ", "00", 1.0),
                        Stream("TRTE", "HHZ", "", 100.0, 0.5)};
    m_server = std::make_unique<HalodServer>(std::move(config));
    const int port = m_server->start();
    ASSERT_GT(port, 0) << m_server->error();
    SetConfig("127.0.0.1", port);
    CSelectDlg &dlg = Dialog(true, kStreamBegin, kStreamBegin + 600);
    Click(IDC_QUERY_SERVER);
    ASSERT_TRUE(m_boxes.empty());
    ASSERT_EQ(m_server->streams().size(), 6u) << "the demo file's stream and five synthetic";
    EXPECT_EQ(dlg.Catalog().Stations().size(), 3u);

    Click(IDC_SELECT_ALL);
    ASSERT_EQ(Channels()->GetItemCount(), 6);
    ClickCheck(Stations(), FindRow(Stations(), "TRTE"));
    ClickCheck(Channels(), FindRow(Channels(), "KONO", "BHZ"));
    ClickCheck(Channels(), FindRow(Channels(), "KONO", "LHZ"));
    Click(IDC_UPDATE_TIMES);
    for (int row = 0; row < Channels()->GetItemCount(); ++row)
        EXPECT_FALSE(Channels()->GetItemText(row, kColBegin).isEmpty()) << row;

    const QImage image = dlg.grab().toImage();
    ASSERT_EQ(image.size(), dlg.size());
    // The ticked row's check image shows its tick: dark pixels inside the box.
    const QImage rows = Channels()->viewport()->grab().toImage();
    const int ticked = FindRow(Channels(), "KONO", "BHZ");
    int dark = 0;
    for (int y = ticked * Channels()->RowHeight(); y < (ticked + 1) * Channels()->RowHeight(); ++y)
        for (int x = 2; x < 14; ++x)
            dark += qGray(rows.pixel(x, y)) < 80;
    EXPECT_GT(dark, 4);
    if (const char *path = std::getenv("QUAVER_SCREENSHOT")) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(path), "PNG"));
    }
}

} // namespace
