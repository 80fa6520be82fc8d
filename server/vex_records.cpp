/*
 * Converts VEX records between structs and their wire bytes, and sample rates into the factor and
 * multiplier pair those records carry. Each pack function starts with packName and then appends
 * fields at the running offset n, so the order of the calls is the wire layout. The caller
 * provides a buffer large enough for the whole record. halodUnpackTwind reads the same order back.
 */
#include "server/vex_records.h"

#include <cmath>

#include "transport/pack.h"

namespace {

// Largest value of an int16_t; halodSrateFromRate keeps factors and multipliers within it.
constexpr double kMaxField = 32767.0;

size_t packName(uint8_t *out, const HalodName &name) {
    size_t n = weftPackText(out, name.sta, 7);
    n += weftPackText(out + n, name.cha, 3);
    n += weftPackText(out + n, name.loc, 2);
    return n;
}

// Best m in [1, limit] for value * m close to a whole number; stops at the first near-exact m.
int bestMultiplier(double value, int limit) {
    int best = 1;
    double bestErr = INFINITY;
    for (int m = 1; m <= limit; ++m) {
        double err = std::fabs(std::round(value * m) / m - value);
        // The strict comparison keeps the smallest m when several are equally close.
        if (err < bestErr) {
            best = m;
            bestErr = err;
        }
        if (err <= 1e-9 * value)
            break;
    }
    return best;
}

bool nearWhole(double v) {
    return std::fabs(v - std::round(v)) <= 1e-9 * v;
}

} // namespace

HalodSrate halodSrateFromRate(double rate) {
    // NaN, infinity, zero and negative rates all stop here, before the division by rate and the
    // narrowing to int16_t below.
    if (!std::isfinite(rate) || rate > kMaxField || rate < 1.0 / kMaxField)
        return {};
    if (rate >= 1.0) {
        if (nearWhole(rate))
            return {int16_t(std::lround(rate)), 1};
        // The limit keeps rate * m within 32767. For 12.5 the search tries m = 1 (error 0.5), then
        // stops at m = 2, giving {25, 2}.
        int m = bestMultiplier(rate, int(kMaxField / rate));
        return {int16_t(std::lround(rate * m)), int16_t(m)};
    }
    double period = 1.0 / rate;
    // A rate of 0.1 has a period of 10 s and gives {1, -10}.
    if (nearWhole(period) && std::round(period) <= kMaxField)
        return {1, int16_t(-std::lround(period))};
    // A rate of 0.4 has a period of 2.5 s, which m = 2 makes whole: {-5, 2}.
    int m = bestMultiplier(period, int(kMaxField / period));
    return {int16_t(-std::lround(period * m)), int16_t(m)};
}

size_t halodPackTwind(uint8_t *out, const HalodTwind &entry) {
    size_t n = packName(out, entry.name);
    n += weftPackF64(out + n, entry.begin);
    n += weftPackF64(out + n, entry.end);
    return n;
}

bool halodUnpackTwind(const uint8_t *payload, size_t len, HalodTwind *entry) {
    ByteReader r(payload, len);
    r.text(entry->name.sta, 7);
    r.text(entry->name.cha, 3);
    r.text(entry->name.loc, 2);
    entry->begin = r.f64();
    entry->end = r.f64();
    // Both a short and an overlong payload fail. The fields are assigned before this check, so the
    // caller must not use *entry after false.
    return r.ok() && r.remaining() == 0;
}

size_t halodPackCnf(uint8_t *out, const HalodCnf &cnf) {
    size_t n = packName(out, cnf.name);
    // The cast keeps the two's complement bits of a negative value: a multiplier of -10 is written
    // as 65526.
    n += weftPackU16(out + n, uint16_t(cnf.srate.factor));
    n += weftPackU16(out + n, uint16_t(cnf.srate.mult));
    for (float f : cnf.first)
        n += weftPackF32(out + n, f);
    for (float f : cnf.second)
        n += weftPackF32(out + n, f);
    n += weftPackText(out + n, cnf.text, 7);
    return n;
}

size_t halodPackSoh(uint8_t *out, const HalodSoh &soh) {
    size_t n = packName(out, soh.name);
    n += weftPackF64(out + n, soh.tofs);
    n += weftPackU16(out + n, soh.tofsStatus);
    n += weftPackF64(out + n, soh.tols);
    n += weftPackU16(out + n, soh.tolsStatus);
    n += weftPackF64(out + n, soh.further);
    n += weftPackU32(out + n, soh.value1);
    n += weftPackU32(out + n, soh.value2);
    return n;
}

// The sample data follows directly after this header, so a field added or resized here shifts
// where a reader looks for the data.
size_t halodPackPacketHeader(uint8_t *out, const HalodPacketHeader &h) {
    size_t n = packName(out, h.name);
    n += weftPackU16(out + n, uint16_t(h.srate.factor));
    n += weftPackU16(out + n, uint16_t(h.srate.mult));
    n += weftPackF64(out + n, h.tofs);
    n += weftPackU16(out + n, h.tofsStatus);
    n += weftPackF64(out + n, h.tols);
    n += weftPackU16(out + n, h.tolsStatus);
    for (uint8_t b : h.aux)
        n += weftPackU8(out + n, b);
    n += weftPackF64(out + n, h.auxTime);
    n += weftPackU32(out + n, h.auxValue);
    n += weftPackU32(out + n, h.nsamp);
    n += weftPackU32(out + n, h.nbytes);
    n += weftPackU8(out + n, h.comp);
    n += weftPackU8(out + n, h.type);
    n += weftPackU8(out + n, h.order);
    n += weftPackU8(out + n, h.spare);
    return n;
}
