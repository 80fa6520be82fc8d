// The selection dialog the trace window runs for File "Select channels...".

#include "display/trace_wnd.h"

#include "platform/message_box.h"
#include "select/select_dlg.h"

SelectChannelsDialog DefaultSelectChannelsDialog() {
    return [](QWidget *parent, double begin, double end, const SelectionAccepted &accept) {
        CSelectDlg dialog(parent);
        dialog.m_begin = begin;
        dialog.m_end = end;
        if (dialog.exec() != IDOK)
            return int(IDCANCEL);
        // The catalogue belongs to the dialog: it is taken over before the dialog goes.
        accept(dialog.Catalog(), dialog.m_begin, dialog.m_end);
        return int(IDOK);
    };
}
