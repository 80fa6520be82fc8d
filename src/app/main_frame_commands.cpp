// The frame's commands: each menu or tool bar number becomes one call on the trace window, and
// the "AMP:" menu follows the amplitude mode, the clip state and the inversion.

#include "app/main_frame.h"

#include <QAction>
#include <QMenu>

#include "app/command_ids.h"
#include "app/gain_item.h"
#include "app/keys_box.h"
#include "app/main_menu.h"
#include "app/print_job.h"

namespace {

// One row per amplitude mode. RegisterCommands() registers a handler for the row's id, and
// OnAmplitudeMode() looks the row up again by that id.
struct ModeCommand {
    int id;
    AmplitudeMode mode;
    const char *title; // of the "AMP:" menu while the mode is on
};

// A mode added here also needs an item in kAmpItems and a place in IsModeCommand(), both in
// main_menu.cpp, for the user to reach it from the menu as a checkable item.
constexpr ModeCommand kModeCommands[] = {
    {ID_AMP_FIXED, AmplitudeMode::Fixed, "Ampl:Fx"},
    {ID_AMP_AUTO, AmplitudeMode::Auto, "Ampl:A"},
    {ID_AMP_AUTO0, AmplitudeMode::Auto0, "Ampl:A0"},
    {ID_AMP_AUTO1, AmplitudeMode::Auto1, "Ampl:A1"},
    {ID_AMP_AUTOA, AmplitudeMode::AutoA, "Ampl:AA"},
};

// Shows mode on the "AMP:" drop-down: its title, and the check on its item. The same drop-down
// stays under the renamed title.
void ShowMode(QMenu *amp, AmplitudeMode mode) {
    if (!amp)
        return;
    for (const ModeCommand &command : kModeCommands) {
        if (command.mode == mode)
            amp->setTitle(QString::fromLatin1(command.title));
        if (QAction *item = FindCommand(amp, command.id)) {
            item->setCheckable(true);
            item->setChecked(command.mode == mode);
        }
    }
}

// True once a mode command has put its check on the drop-down.
bool ShowsMode(const QMenu *amp) {
    if (!amp)
        return false;
    for (const ModeCommand &command : kModeCommands)
        if (const QAction *item = FindCommand(amp, command.id); item && item->isChecked())
            return true;
    return false;
}

} // namespace

void CMainFrame::RegisterCommands() {
    CTraceWnd &t = m_traceWnd;
    CCommandTable &c = m_commands;
    c.OnCommand(ID_SELECT_CHANNELS, [&t] { t.SelectChannels(); });
    c.OnCommand(ID_OPEN_FILES, [this] { OnOpenFiles(); });
    c.OnCommand(ID_SAVE_DATA, [this] { OnSaveData(); });
    c.OnCommand(ID_EXPORT_PICTURE, [this] { OnExportPicture(); });
    c.OnCommand(ID_FILE_PRINT, [&t] { t.Print(); });
    c.OnCommand(ID_APP_EXIT, [this] { OnExit(); });
    c.OnCommand(ID_TRACES_SELECT, [&t] { t.SelectTraces(); });
    c.OnCommand(ID_TRACES_DELETE, [&t] { t.DeleteTraces(); });
    c.OnCommand(ID_TRACES_ORIGINAL, [&t] { t.OriginalTraces(); });
    c.OnCommand(ID_TRACES_SELECT_ALL, [&t] { t.SelectAllTraces(); });
    c.OnCommand(ID_TRACES_DELETE_ALL, [&t] { t.DeleteAllTraces(); });
    for (const ModeCommand &mode : kModeCommands)
        c.OnCommand(mode.id, [this, id = mode.id] { OnAmplitudeMode(id); });
    c.OnCommand(ID_AMP_CLIP, [this] { OnClip(); });
    c.OnCommand(ID_AMP_INVERT, [this] { OnInvert(); });
    c.OnUpdateCommandUI(ID_AMP_INVERT, [&t](CCmdUI &ui) { ui.SetCheck(t.Settings().invert); });
    c.OnCommand(ID_AMP_GAIN1, [&t] { t.SetGain(1.0, 0); });
    c.OnCommandRange(ID_GAIN_FIRST, ID_GAIN_LAST, [this](int id) { OnGain(id); });
    RegisterFilterCommands();
    c.OnCommand(ID_FIT, [&t] { t.Fit(); });
    c.OnCommand(ID_SET_TIME, [] {});
    c.OnCommand(ID_FOLLOW_LIVE, [this] { OnFollowLive(); });
    c.OnUpdateCommandUI(ID_FOLLOW_LIVE, [&t](CCmdUI &ui) { ui.SetCheck(t.IsFollowing()); });
    c.OnCommand(ID_SHIFT_DOWN, [&t] { t.ShiftDown(); });
    c.OnCommand(ID_SHIFT_UP, [&t] { t.ShiftUp(); });
    c.OnCommand(ID_SHIFT_LEFT, [&t] { t.ShiftLeft(); });
    c.OnCommand(ID_SHIFT_RIGHT, [&t] { t.ShiftRight(); });
    c.OnCommand(ID_EXPAND_VERTICAL, [&t] { t.ExpandVertical(); });
    c.OnCommand(ID_CONTRACT_VERTICAL, [&t] { t.ContractVertical(); });
    c.OnCommand(ID_CONTRACT_HORIZONTAL, [&t] { t.ContractHorizontal(); });
    c.OnCommand(ID_EXPAND_HORIZONTAL, [&t] { t.ExpandHorizontal(); });
    c.OnCommand(ID_FIT_AMPLITUDE, [] {});
    c.OnCommand(ID_HELP_KEYS, [this] { ShowKeysBox(this, GetMenu()); });
    c.OnCommand(ID_SPLASH_CLOSED, [] {});
    c.OnCommand(ID_VIEW_CHANGED, [this] {
        m_previewWnd.Render();
        // Going back through the views may have brought back another amplitude mode.
        QMenu *amp = GetSubMenu(kAmpMenuPos);
        if (ShowsMode(amp))
            ShowMode(amp, m_traceWnd.Settings().ampMode);
    });
    c.OnCommand(ID_VIEW_REPAINT, [this] { m_previewWnd.Invalidate(false); });
}

void CMainFrame::OnAmplitudeMode(int id) {
    const ModeCommand *chosen = nullptr;
    for (const ModeCommand &mode : kModeCommands)
        if (mode.id == id)
            chosen = &mode;
    if (!chosen)
        return;
    ShowMode(GetSubMenu(kAmpMenuPos), chosen->mode);
    m_traceWnd.SetAmplitudeMode(chosen->mode);
}

// The toggle has to come first, because its result picks the item's new text.
void CMainFrame::OnClip() {
    const bool clipOff = m_traceWnd.ToggleClip();
    if (QAction *item = FindCommand(m_menu, ID_AMP_CLIP))
        item->setText(clipOff ? QStringLiteral("Clip Off") : QStringLiteral("Clip On"));
}

void CMainFrame::OnInvert() {
    m_traceWnd.ToggleInvert();
    // The check mark follows at once, not only when the drop-down next opens.
    if (QMenu *amp = GetSubMenu(kAmpMenuPos))
        m_commands.UpdateMenu(amp);
}

// The factor is read back from the item's text, such as "GAIN5" for the entry "5", so changing how
// AppendGainItems() builds the text affects this too. A missing item or a text that does not parse
// leaves the gain alone.
void CMainFrame::OnGain(int id) {
    const QAction *item = FindCommand(GetSubMenu(kAmpMenuPos), id);
    double factor = 0.0;
    if (item && ParseGainItem(item->text(), &factor))
        m_traceWnd.SetGain(factor, 1);
}

void CMainFrame::OnExit() {
    // Closing the last window ends the event loop and with it the process.
    close();
}

// The result of Run() is not needed: a cancelled dialog calls for no message, and a page that
// cannot be printed is reported by the job itself.
void CMainFrame::OnPrintJob() {
    CPrintJob job(m_traceWnd.PrintScene());
    job.Run(this);
}
