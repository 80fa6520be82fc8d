// The seam between the selection dialog and the trace window: the dialog the window runs for
// File "Select channels...", and the conversion of its catalogue into the display's channels.

#include "display_ui/trace_wnd.h"

#include "platform/message_box.h"
#include "select/catalog.h"
#include "select/select_dlg.h"
#include "settings/settings.h"

SelectChannelsDialog DefaultSelectChannelsDialog(DataServerChosen serverChosen) {
    return [serverChosen = std::move(serverChosen)](QWidget *parent, double begin, double end,
                                                    const SelectionAccepted &accept) {
        CSelectDlg dialog(parent);
        dialog.m_begin = begin;
        dialog.m_end = end;
        const int result = dialog.exec();
        // The dialog changes the server even when it is cancelled; later loads go there.
        if (serverChosen)
            serverChosen(g_serverName, g_serverPort);
        if (result != IDOK)
            return int(IDCANCEL);
        // The catalogue belongs to the dialog: it is read before the dialog goes.
        accept(ChannelChoicesOf(dialog.Catalog()), dialog.m_begin, dialog.m_end);
        return int(IDOK);
    };
}

std::vector<ChannelChoice> ChannelChoicesOf(const CStationCatalog &catalog) {
    std::vector<ChannelChoice> channels;
    for (const auto &[name, station] : catalog.Stations())
        for (const CCatalogChannel *channel : station->ChannelsInOrder())
            channels.push_back({name, channel->m_code, channel->m_location,
                                channel->m_samplesPerSecond, channel->m_selected != 0});
    return channels;
}
