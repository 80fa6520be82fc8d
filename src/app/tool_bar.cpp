/*
 * Builds the tool bar from one constant table, drawing the icons in code instead of loading a
 * bitmap. LoadToolBar walks the table from left to right; for each button ButtonIcon prepares a
 * transparent image, DrawPicture fills it with a letter or triangles from Arrow, and the resulting
 * action is attached to the command table under its id.
 */
#include "app/tool_bar.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QToolBar>

#include "app/command_ids.h"
#include "app/main_menu.h"
#include "platform/command_table.h"

namespace {

enum class Picture { Letter, Up, Down, Left, Right, Wider, Narrower, Taller, Shorter };

// One place on the bar. The letter is read only for Picture::Letter; the other pictures leave it
// 0.
struct Button {
    int id; // 0: a separator
    Picture picture;
    char letter;
};

// The order here is the order on the bar. In separator rows the picture and letter are fillers
// that are never drawn, because the loop skips id 0 before making an icon.
constexpr Button kButtons[] = {
    {ID_FILE_OPEN, Picture::Letter, 'O'},
    {ID_SELECT_CHANNELS, Picture::Letter, 'S'},
    {0, Picture::Letter, 0},
    {ID_SHIFT_DOWN, Picture::Down, 0},
    {ID_SHIFT_UP, Picture::Up, 0},
    {ID_SHIFT_LEFT, Picture::Left, 0},
    {ID_SHIFT_RIGHT, Picture::Right, 0},
    {0, Picture::Letter, 0},
    {ID_FIT_AMPLITUDE, Picture::Letter, 'F'},
    {ID_EXPAND_VERTICAL, Picture::Taller, 0},
    {ID_CONTRACT_VERTICAL, Picture::Shorter, 0},
    {ID_CONTRACT_HORIZONTAL, Picture::Narrower, 0},
    {ID_EXPAND_HORIZONTAL, Picture::Wider, 0},
    {ID_ALIGN_VERTICAL, Picture::Letter, 'A'},
    {0, Picture::Letter, 0},
    {ID_APP_ABOUT, Picture::Letter, '?'},
};

// A solid triangle pointing up, down, left or right with its tip at (x, y).
QPolygon Arrow(Picture direction, int x, int y) {
    // The base lies 4 pixels behind the tip and reaches 4 to either side, so a tip at (3, 7)
    // pointing left has its base at x 7 from y 3 to 11. The default case draws Right, the one
    // direction not listed.
    switch (direction) {
    case Picture::Up:
        return QPolygon({QPoint(x, y), QPoint(x - 4, y + 4), QPoint(x + 4, y + 4)});
    case Picture::Down:
        return QPolygon({QPoint(x, y), QPoint(x - 4, y - 4), QPoint(x + 4, y - 4)});
    case Picture::Left:
        return QPolygon({QPoint(x, y), QPoint(x + 4, y - 4), QPoint(x + 4, y + 4)});
    default:
        return QPolygon({QPoint(x, y), QPoint(x - 4, y - 4), QPoint(x - 4, y + 4)});
    }
}

void DrawPicture(QPainter &p, const Button &button) {
    const int cx = kToolButtonWidth / 2;
    const int cy = kToolButtonHeight / 2;
    switch (button.picture) {
    case Picture::Letter:
        p.drawText(QRect(0, 0, kToolButtonWidth, kToolButtonHeight), Qt::AlignCenter,
                   QString(QLatin1Char(button.letter)));
        return;
    case Picture::Up:
    case Picture::Down:
    case Picture::Left:
    case Picture::Right:
        // Only the coordinate along the arrow's direction is fixed; the other is the centre. Left
        // thus has its tip at (3, cy) and Down at (cx, 11).
        p.drawPolygon(Arrow(button.picture,
                            button.picture == Picture::Left    ? 3
                            : button.picture == Picture::Right ? 12
                                                               : cx,
                            button.picture == Picture::Up     ? 3
                            : button.picture == Picture::Down ? 11
                                                              : cy));
        return;
    // Tips point outward here, with the triangles covering x 1 to 5 and 10 to 14. Narrower turns
    // them inward, with tips at 6 and 9 and the bases outside.
    case Picture::Wider:
        p.drawPolygon(Arrow(Picture::Left, 1, cy));
        p.drawPolygon(Arrow(Picture::Right, 14, cy));
        return;
    case Picture::Narrower:
        p.drawPolygon(Arrow(Picture::Right, 6, cy));
        p.drawPolygon(Arrow(Picture::Left, 9, cy));
        return;
    case Picture::Taller:
        p.drawPolygon(Arrow(Picture::Up, cx, 1));
        p.drawPolygon(Arrow(Picture::Down, cx, 13));
        return;
    case Picture::Shorter:
        p.drawPolygon(Arrow(Picture::Down, cx, 6));
        p.drawPolygon(Arrow(Picture::Up, cx, 8));
        return;
    }
}

QIcon ButtonIcon(const Button &button) {
    QImage image(kToolButtonWidth, kToolButtonHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared before anything is painted on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    QFont font = p.font();
    // Set in pixels, not points, so that the letter keeps its size relative to the image at any
    // screen resolution.
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    DrawPicture(p, button);
    // Painting has to be finished before the image is converted.
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QToolBar *LoadToolBar(CCommandTable &commands, QWidget *parent) {
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(kToolBarId));
    bar->setIconSize(QSize(kToolButtonWidth, kToolButtonHeight));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const Button &button : kButtons) {
        if (button.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction *action = bar->addAction(ButtonIcon(button), CommandPrompt(button.id));
        commands.Attach(action, button.id);
        action->setStatusTip(CommandPrompt(button.id));
        action->setToolTip(CommandPrompt(button.id));
        // Asked once, while the bar is built: a handler registered in the table after this call is
        // not seen by this line.
        action->setEnabled(commands.HasHandler(button.id));
    }
    bar->adjustSize();
    return bar;
}
