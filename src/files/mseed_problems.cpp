/*
 * Appends the first record with a given reason to the caller's list at once and only counts later
 * ones, which EndFile turns into summary lines. BeginFile must precede a file's problems, since it
 * marks where that file's lines start and clears the counts.
 */
#include "files/mseed_problems.h"

void CMseedProblems::BeginFile(const std::string &file) {
    m_file = file;
    m_fileStart = m_out.size();
    m_repeats.clear();
    m_reasonOrder.clear();
}

void CMseedProblems::Record(uint64_t offset, const std::string &reason) {
    const auto [it, first] = m_repeats.try_emplace(reason, 0);
    if (!first) {
        ++it->second;
        return;
    }
    m_reasonOrder.push_back(reason);
    m_out.push_back(m_file + ": record at offset " + std::to_string(offset) + ": " + reason);
}

void CMseedProblems::File(const std::string &reason) {
    m_out.push_back(m_file + ": " + reason);
}

void CMseedProblems::EndFile(bool sawRecord, const std::string &noRecords) {
    if (!sawRecord && !noRecords.empty()) {
        // Cuts back to the mark set by BeginFile, so the problems of earlier files stay.
        m_out.resize(m_fileStart);
        File(noRecords);
        return;
    }
    for (const std::string &reason : m_reasonOrder) {
        const uint64_t more = m_repeats[reason];
        if (more > 0)
            File(std::to_string(more) + " more record" + (more == 1 ? "" : "s") + ": " + reason);
    }
}
