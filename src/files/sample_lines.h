#pragma once
// The text sink's lines, "STA.CHA.LOC TIME VALUE\n" for each sample of a packet, written into a
// buffer: the time stamp of the sample's time (the packet's first time plus the sample's index
// times the interval, as a double) is CliTimeStamps', the value cliDecimal's. The label, its
// blank and the date of the day make one head, copied whole while the day lasts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/time_stamps.h"

class CliSampleLines {
public:
    /// Starts the lines of a stream; label is its cliStreamText.
    void setLabel(std::string_view label);
    /// Bytes write needs per line: more than a line takes, since it copies whole blocks.
    size_t room() const { return label_.size() + kLongHead + CliTimeStamps::kRoom + kValueRoom; }
    /// Writes the lines of samples[first] to samples[first + n - 1] of a packet whose sample 0
    /// lies at tofs, one every interval seconds, at out (n * room() bytes). Returns the length of
    /// the lines.
    size_t write(double tofs, double interval, const int32_t *samples, size_t first, size_t n,
                 char *out);

private:
    static constexpr size_t kShortHead = 32; // heads copied as one block of this size...
    static constexpr size_t kLongHead = 64;  // ... or of this one; longer heads by their length
    static constexpr size_t kValueRoom = 13; // " ", cliDecimal's 11 bytes and "\n"

    template <size_t kBlock>
    char *writeRun(double tofs, double interval, const int32_t *samples, size_t *next, size_t end,
                   char *p);
    char *writeOther(double t, char *p);
    void makeHead();

    std::string label_; ///< the label and a blank
    std::string head_;  ///< label_ and the kept date, padded to kLongHead
    size_t headLength_ = 0;
    CliTimeStamps stamps_;
};
