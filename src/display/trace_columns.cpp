#include "display/trace_columns.h"

#include <cmath>

#include "display/amplitude.h"

namespace {

// Products of a 32-bit value range and a 32-bit row range need more than 64 bits; rows are
// computed once per column, so exact wide arithmetic costs nothing that shows.
__extension__ using Wide = __int128;

int32_t ToInt32(Wide v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

} // namespace

ColumnMapper::ColumnMapper(const ColumnGeometry &g)
    : m_g(g), m_width(double(g.x1) - double(g.x0)), m_span(g.viewEnd - g.viewBegin) {
    KeepWindowWide(&m_g.ampMin, &m_g.ampMax);
}

int32_t ColumnMapper::ColumnOf(double t) const {
    const double x = (t - m_g.viewBegin) * m_width / m_span + m_g.x0 + 0.5;
    if (!(x > -2147483648.0))
        return INT32_MIN;
    if (!(x < 2147483648.0))
        return INT32_MAX;
    return int32_t(x);
}

double ColumnMapper::NextColumnTime(int32_t x) const {
    return m_g.viewBegin + (double(x) + 0.5 - m_g.x0) * m_span / m_width;
}

int32_t ColumnMapper::RowOf(int32_t v) const {
    const int32_t mn = m_g.ampMin;
    const int32_t mx = m_g.ampMax;
    if (!m_g.clipOff)
        v = std::max(mn, std::min(mx, v));
    Wide ly = (Wide(v) - mn) * (Wide(m_g.y1) - m_g.y0) / (Wide(mx) - mn) + m_g.y0;
    // The lifted y is an integer already; adding 0.5 and truncating toward zero moves only the
    // negative ones, one step up.
    if (ly < 0)
        ly += 1;
    Wide row = Wide(m_g.height) - ly;
    if (m_g.clipOff)
        row = std::max(Wide(0), std::min(Wide(m_g.height) - m_g.axisHeight, row));
    return ToInt32(row);
}
