// The about box and its link: texts, the look of the link, its cursor, and a click that opens
// the maker's page and leaves the box open.

#include "app/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/link_static.h"
#include "platform/dialog_units.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"

namespace {

// Opened addresses are written down instead of reaching a browser.
class OpenedUrls {
public:
    // The hook captures this, so the object must stay in place while it is installed. Returning
    // true reports the address as opened.
    OpenedUrls() {
        SetUrlOpenerHook([this](const QUrl &url) {
            urls.push_back(url);
            return true;
        });
    }
    // An empty hook replaces the capturing one, so later clicks cannot reach a destroyed object.
    ~OpenedUrls() { SetUrlOpenerHook({}); }
    std::vector<QUrl> urls;
};

bool HasLabel(const QWidget &dialog, const QString &text) {
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

} // namespace

TEST(AboutBox, NamesTheProgramWithIconAndLink) {
    CAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Quaver"));
    // The expected size is converted from 343 by 84 dialog units with the dialog font's base
    // units, so it follows the font's metrics instead of fixing a pixel count.
    EXPECT_EQ(box.size(), MapDialogRect(DialogBaseUnitsOf(DialogFont(8)), 0, 0, 343, 84).size());
    EXPECT_TRUE(HasLabel(box, QStringLiteral("Quaver Version 0.9.1")));
    // Looking the link up by its number must yield the very object that Link() returns, not just
    // one with the same text.
    EXPECT_EQ(GetDlgItem(&box, CAboutBox::IDC_LINK), &box.Link());
    EXPECT_EQ(box.Link().text(), QStringLiteral("quaver.example.org"));
    EXPECT_EQ(GetDlgItemText(&box, IDOK), QStringLiteral("OK"));
    EXPECT_TRUE(GetDlgItemAs<QPushButton>(&box, IDOK)->isDefault());

    const QImage icon = LoadProgramIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    bool shown = false;
    // Any label with a pixmap will do, because the test does not depend on which one carries the
    // icon.
    for (const QLabel *label : box.findChildren<QLabel *>())
        shown = shown || !label->pixmap().isNull();
    EXPECT_TRUE(shown) << "no label shows the icon";
}

TEST(AboutBox, TheLinkIsBlueUnderlinedWithAHandCursor) {
    CAboutBox box;
    CLinkStatic &link = box.Link();
    EXPECT_TRUE(link.Notifies());
    EXPECT_EQ(link.TextColor(), RGB(0, 0, 255));
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(box.cursor().shape(), Qt::ArrowCursor) << "elsewhere the arrow";

    box.show();
    // The colour checks above read only properties; grabbing the widget proves that the colour
    // reaches the drawn pixels.
    const QImage picture = link.grab().toImage();
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The limits leave room for smoothed glyph edges, yet reject white and grey, whose red
            // and green are as high as their blue. A pixel of (40, 40, 255) counts, while (255,
            // 255, 255) does not.
            blue += c.blue() > 200 && c.red() < 100 && c.green() < 100 ? 1 : 0;
        }
    EXPECT_GT(blue, 20) << "the link's text is not drawn in blue";
}

TEST(AboutBox, AClickOnTheLinkOpensTheMakersPageAndTheBoxStaysOpen) {
    // Declared before the box, the recorder is destroyed after it, so the hook stays in place for
    // the box's whole life.
    OpenedUrls opened;
    CAboutBox box;
    box.show();
    QTest::mouseClick(&box.Link(), Qt::LeftButton);
    // This must be an ASSERT, since the next line reads element 0.
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("https://quaver.example.org/")));
    EXPECT_TRUE(box.isVisible());
    // A result of 0 together with visibility shows that the click did not finish the dialog; only
    // OK below sets IDOK.
    EXPECT_EQ(box.result(), 0);

    QTest::mouseClick(&box.Link(), Qt::RightButton);
    EXPECT_EQ(opened.urls.size(), 1u) << "only the left button opens the page";

    QTest::mouseClick(GetDlgItemAs<QPushButton>(&box, IDOK), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), IDOK);
}

TEST(LinkStatic, APlainStaticReportsNoClicksAndKeepsTheDialogsCursor) {
    OpenedUrls opened;
    QWidget dialog;
    // The dialog is the parent and deletes the control, so the test does not.
    auto *link = new CLinkStatic(QStringLiteral("quaver.example.org"), &dialog);
    // The control's number selects the address to open, which is why changing it to 4242 later
    // leaves a click without effect.
    SetDlgCtrlID(link, IDS_MAKER_URL);
    link->resize(200, 20);
    // The cursor is set before notification is on. It must be remembered but not applied until
    // SetNotify(true), as the two cursor checks before and after that call show.
    link->SetLinkCursor(QCursor(Qt::PointingHandCursor));
    dialog.show();
    EXPECT_FALSE(link->Notifies());
    EXPECT_FALSE(link->testAttribute(Qt::WA_SetCursor)) << "no cursor of its own yet";
    EXPECT_FALSE(link->font().underline());
    EXPECT_EQ(link->TextColor(), GetSysColor(COLOR_WINDOWTEXT));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_TRUE(opened.urls.empty());

    // Each setter hands back the control, so set-up reads as one chain.
    EXPECT_EQ(&link->SetNotify(true).SetTextColor(RGB(0, 0, 255)).SetUnderline(true), link);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened.urls.size(), 1u);

    // A control whose number holds no address opens nothing.
    SetDlgCtrlID(link, 4242);
    QTest::mouseClick(link, Qt::LeftButton);
    // The count is still 1 from the earlier click, so the last click added nothing.
    EXPECT_EQ(opened.urls.size(), 1u);
}
