#pragma once
// An INI file held in memory, edited in place and written back whole.
//
// Every line of the file is kept as it was read (comments, blank lines, unknown sections, line
// endings "\n", "\r\n" or a lone "\r", an unterminated last line, a UTF-8 byte-order mark), so
// that writing the file back changes only the keys that were set or deleted. Section and key
// names match without regard to case (ASCII), after blanks and tabs around them are removed;
// values come back without their surrounding blanks and without one pair of matching quotes
// (' or ") around the whole value, as hand-edited files write them. The first section or key of
// a name wins when the file holds it twice.
//
// Commit replaces the file atomically: a temporary file in the same directory is written, flushed
// to disk and renamed over the old one, so a crash or a full disk leaves either the old file or
// the new one, never a mix.

#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

/// Which version of a file was read: a file replaced or edited since has another stamp.
struct ProfileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const ProfileStamp &o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

/// The version of path now on disk; a missing file has the empty stamp. False with errno when
/// the file cannot be looked at.
bool ProfileStampOf(const std::string &path, ProfileStamp *stamp);

class CProfileFile {
public:
    /// Reads path. A missing file reads as an empty one. False with errno when the file exists
    /// but cannot be read; the object is then empty and refuses to commit. stamp (may be null)
    /// receives the version of the file that was read.
    bool Read(const std::string &path, ProfileStamp *stamp = nullptr);

    /// The file whose bytes are text, as Read would see it: parsing never fails, and Text()
    /// gives the same bytes back.
    static CProfileFile FromText(std::string_view text);
    /// The whole file as it would be written.
    std::string Text() const;

    /// The section names in file order as the file spells them, each name (without case) once.
    std::vector<std::string> SectionNames() const;

    /// The value of key in section without its surrounding blanks; false when either is missing.
    bool Lookup(std::string_view section, std::string_view key, std::string *value) const;

    /// The key names of section as the file spells them, in file order, each name once.
    std::vector<std::string> Keys(std::string_view section) const;

    /// True when name can be written as a section name: not empty after trimming, on one line,
    /// without "]".
    static bool IsValidSectionName(std::string_view name);

    /// Creates or replaces one key. False with errno EINVAL when the names or the value cannot be
    /// stored on one line of the file (line breaks, "]" in a section name, "=" in a key name,
    /// empty names); nothing changes then.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    /// Removes every line of key in section. True also when there was nothing to remove.
    bool DeleteKey(std::string_view section, std::string_view key);
    /// Removes every section of this name with all its lines.
    bool DeleteSection(std::string_view section);

    /// True when something was set or deleted since the file was read.
    bool Modified() const { return m_modified; }

    /// Writes the contents to path atomically (see above). False with errno on failure, and the
    /// file on disk is then untouched. Refused (EIO) after a failed Read.
    bool Commit(const std::string &path) const;

private:
    struct Line {
        std::string text; ///< without its line ending
        std::string eol;  ///< "\n", "\r\n", "\r" or "" for an unterminated last line
    };
    struct Section {
        std::string name;        ///< trimmed name; empty for the lines before the first header
        std::vector<Line> lines; ///< lines[0] is the header, except for the leading block
        /// Lower-case key name to line index, first occurrence. Rebuilt after a deletion.
        std::unordered_map<std::string, size_t> keys;
        size_t lastKey = 0; ///< index of the last key line, 0 when there is none
    };

    void Parse(std::string_view content);
    void IndexSection(Section &section);
    void IndexSections();
    Section *FindSection(std::string_view name);
    const Section *FindSection(std::string_view name) const;
    std::string NewLineEnding() const;

    std::vector<Section> m_sections;
    bool m_byteOrderMark = false; ///< the file began with a UTF-8 byte-order mark
    std::unordered_map<std::string, size_t> m_sectionIndex; ///< lower-case name to first section
    bool m_readFailed = false;
    bool m_modified = false;
};
