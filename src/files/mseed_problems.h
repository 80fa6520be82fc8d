#pragma once
// The problems of a read of miniSEED files, as texts naming the file and, for a record, its
// offset. A reason that comes back for many records of one file (a file of floating-point
// records, a long run of corrupt ones) is listed once with its first offset and then counted,
// so that a bad file of a gigabyte gives a few lines rather than a line per record.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CMseedProblems {
public:
    explicit CMseedProblems(std::vector<std::string> &out) : m_out(out) {}

    void BeginFile(const std::string &file);
    /// "FILE: record at offset N: reason"
    void Record(uint64_t offset, const std::string &reason);
    /// "FILE: reason"
    void File(const std::string &reason);
    /// Adds the counts of the reasons that came back. When the file held no record header at
    /// all, its problems give way to the one given by noRecords (unless it is empty).
    void EndFile(bool sawRecord, const std::string &noRecords);

private:
    std::vector<std::string> &m_out;
    std::string m_file;
    size_t m_fileStart = 0;
    std::map<std::string, uint64_t> m_repeats; // reason -> times seen after the first
    std::vector<std::string> m_reasonOrder;
};
