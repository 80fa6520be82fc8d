/*
 * Builds the text of the keys box and shows it: first the fixed lines for keys, clicks and wheel,
 * then a line for each menu item with a shortcut. The text is put together anew on each call, so a
 * renamed item shows its current name. A key handled outside the menus needs its own line in the
 * table.
 */
#include "app/keys_box.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "platform/message_box.h"

namespace {

// The README's "Keys and wheel" section shows the same list.
constexpr const char *kKeyLines[] = {
    "Wheel: zoom in time about the time under the cursor",
    "Ctrl+Wheel: zoom the amplitude of the trace under the cursor",
    "Shift+Wheel, horizontal wheel or swipe: move in time",
    "Left, Right: move by a quarter of the view",
    "Page Up, Page Down: move by a whole view",
    "+, -: zoom in, out by two about the centre",
    "Home, End: go to the start, the end of the data",
    "Backspace or Alt+Left: back to the previous view",
    "Alt+Right: forward again",
    "Esc: abandon a zoom selection",
    "Scroll Lock: crosshair with time and amplitude readouts",
    "Left click: the clicked time becomes the left edge",
    "Right click: the left edge moves to the clicked place",
    "Shift+Left click, click: zoom in to the times between",
    "Shift+Right click, click: zoom out",
    "Ctrl+Left click, click: amplitude zoom in on that trace",
    "Ctrl+Right click, click: amplitude zoom out",
    "Middle drag: pan",
    "Click or drag over labels: mark traces",
};

} // namespace

QString KeysText(const QMenuBar *menus) {
    QStringList lines;
    for (const char *line : kKeyLines)
        lines << QString::fromLatin1(line);
    // Read from the menus, so that the box lists the shortcuts they really have.
    if (menus) {
        for (const QAction *top : menus->actions()) {
            if (!top->menu())
                continue;
            // Goes one level deep: items of a nested submenu are not listed. An item "&Print" with
            // Ctrl+P gives "Ctrl+P: Print". PortableText keeps the key names the same on every
            // platform, and text() returns a copy, so the menu keeps its mnemonic.
            for (const QAction *item : top->menu()->actions())
                if (!item->shortcut().isEmpty())
                    lines << item->shortcut().toString(QKeySequence::PortableText) +
                                 QStringLiteral(": ") + item->text().remove(QLatin1Char('&'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void ShowKeysBox(QWidget *parent, const QMenuBar *menus) {
    MessageBox(parent, KeysText(menus), QStringLiteral("Keys"), MB_OK | MB_ICONINFORMATION);
}
