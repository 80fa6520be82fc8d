#pragma once
// The fixed table of filters offered in the "Filters" menu: six low-pass rows and five band-pass
// rows. A row's menu command is 5500 plus its index.

#include <cstdint>

/// One row of the filter table. A corner or order of 0 leaves out that half of the filter.
struct FILTER_SPEC {
    std::int32_t enabled; ///< 1 = the row may be designed; anything else: filterSelect ignores it
    char name[36];        ///< menu and print-header text
    double duration;      ///< grows as the lowest corner falls; informative only
    std::uint8_t reserved[8]; ///< always zero
    float hp_corner;          ///< high-pass corner in Hz
    float hp_order;           ///< high-pass order (a whole number)
    float lp_corner;          ///< low-pass corner in Hz
    float lp_order;           ///< low-pass order (a whole number)
};

inline constexpr int kFilterCount = 11;

/// The filter rows, in menu order.
extern const FILTER_SPEC kFilterTable[kFilterCount];
