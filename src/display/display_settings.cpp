/*
 * Turns a display position into a trace in two checked steps, position to index and index to
 * trace.
 */
#include "display/display_settings.h"

#include "display/display_list.h"
#include "display/trace.h"

CTrace *DisplayedTrace(TraceList traces, const CDisplayList &display, int pos) {
    if (pos < 0 || pos >= display.GetCount())
        return nullptr;
    const int index = display.GetTrace(pos);
    if (index < 0 || size_t(index) >= traces.size())
        return nullptr;
    return traces[size_t(index)].get();
}
