/*
 * Holds an INI file as sections of raw lines and edits single lines, so that untouched ones go
 * back to disk byte for byte. Read or FromText must come before an edit: both run Parse, which
 * creates the leading block at index 0 that SectionNames and DeleteSection skip, then builds the
 * lower-case indexes. Lookups and edits go through those indexes and split the stored line again
 * for its value, so a change to the lines has to leave the indexes matching. Commit renames a
 * temporary file over the target; it takes no lock itself, so competing writers need a
 * CProfileLock held from Read to Commit.
 */
#include "platform/profile_file.h"

#include "platform/profile_lock.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// A section header is "[name]" with optional blanks around; text after the "]" is ignored.
bool HeaderName(std::string_view text, std::string_view *name) {
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() != '[')
        return false;
    const auto close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// A key line is "name=value"; comments (";") and bracketed lines are never keys.
bool KeyName(std::string_view text, std::string_view *key, std::string_view *value) {
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    // Only the first "=" splits, so "a=b=c" has the key "a" and the value "b=c".
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(t.substr(0, eq));
    if (value != nullptr)
        *value = Trim(t.substr(eq + 1));
    return !key->empty();
}

// One pair of the same quotation mark around the whole value is not part of it.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// HeaderName stops at the first "]", so a name holding one would be read back cut short.
bool ValidSectionName(std::string_view name) {
    return !name.empty() && !HasLineBreak(name) && name.find(']') == std::string_view::npos;
}

// Expects a trimmed key, because only the very first character is tested for the marks that would
// turn the line into a comment or a header.
bool ValidKeyName(std::string_view key) {
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
           key.front() != ';' && key.front() != '[';
}

// The descriptor lives in an int on the heap so that its holder can set it to -1 and close it by
// hand, as Commit does; the deleter then frees only the int.
struct FdCloser {
    void operator()(int *fd) const {
        if (*fd >= 0)
            ::close(*fd);
        delete fd;
    }
};
using FdGuard = std::unique_ptr<int, FdCloser>;

// write may take fewer bytes than it was given, so the loop goes on from done; an interruption by
// a signal is retried.
bool WriteAll(int fd, const std::string &data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string DirectoryOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a fresh file beside target; the name is unique to this process and call.
int CreateTemporary(const std::string &target, mode_t mode, std::string *tmpPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tmpPath = target + "." + std::to_string(::getpid()) + "." +
                   std::to_string(counter.fetch_add(1)) + ".tmp";
        // O_EXCL fails with EEXIST when a file of that name is already there, and only then is the
        // next number tried; any other error goes back to the caller at once.
        const int fd = ::open(tmpPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

ProfileStamp StampOf(const struct stat &st) {
    ProfileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

// The bytes of path and the version they came from; a missing file has no bytes and no stamp.
bool ReadProfileBytes(const std::string &path, std::string *content, ProfileStamp *stamp) {
    if (stamp != nullptr)
        *stamp = ProfileStamp{};
    FdGuard fd(new int(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
    if (*fd < 0)
        return errno == ENOENT;
    struct stat st {};
    if (::fstat(*fd, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Taken from the open descriptor and before the bytes are read: a rename over path cannot pair
    // the stamp of one file with the bytes of another, and a write made during the read normally
    // shows up later as a different stamp.
    if (stamp != nullptr)
        *stamp = StampOf(st);
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(*fd, chunk, sizeof chunk);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content->append(chunk, static_cast<size_t>(n));
    }
}

// Flushes the directory entry, since fsync on the file does not by itself make a rename last
// through a crash.
void SyncDirectory(const std::string &dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // best effort: the rename itself has already happened
    ::close(fd);
}

} // namespace

bool CProfileFile::Read(const std::string &path, ProfileStamp *stamp) {
    m_sections.clear();
    m_sectionIndex.clear();
    m_modified = false;
    m_readFailed = false;
    m_byteOrderMark = false;
    std::string content;
    if (!ReadProfileBytes(path, &content, stamp)) {
        // Parse may change errno, and the caller is promised the reason the read failed.
        const int saved = errno;
        m_readFailed = true;
        Parse({});
        errno = saved;
        return false;
    }
    Parse(content);
    return true;
}

bool ProfileStampOf(const std::string &path, ProfileStamp *stamp) {
    *stamp = ProfileStamp{};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        *stamp = StampOf(st);
        return true;
    }
    return errno == ENOENT;
}

CProfileFile CProfileFile::FromText(std::string_view text) {
    CProfileFile profile;
    profile.Parse(text);
    return profile;
}

// Lines end at "\n", "\r\n" or a lone "\r", as in files written by hand on any system.
void CProfileFile::Parse(std::string_view content) {
    m_sections.assign(1, Section{});
    m_byteOrderMark = content.starts_with(kByteOrderMark);
    if (m_byteOrderMark)
        content.remove_prefix(kByteOrderMark.size());
    size_t pos = 0;
    while (pos < content.size()) {
        const auto end = content.find_first_of("\r\n", pos);
        Line line;
        if (end == std::string_view::npos) {
            line.text = content.substr(pos);
            pos = content.size();
        } else {
            line.text = content.substr(pos, end - pos);
            // In "x\r\ny" end is 1, the two characters form one ending and pos moves to 3; a "\r"
            // as the very last character stands alone.
            const bool crlf =
                content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
            line.eol = content.substr(end, crlf ? 2 : 1);
            pos = end + line.eol.size();
        }
        std::string_view name;
        if (HeaderName(line.text, &name)) {
            Section section;
            section.name = std::string(name);
            m_sections.push_back(std::move(section));
        }
        m_sections.back().lines.push_back(std::move(line));
    }
    IndexSections();
}

void CProfileFile::IndexSection(Section &section) {
    section.keys.clear();
    section.lastKey = 0;
    // Lines before the first header, and those under "[]", have no name to be looked up by.
    if (section.name.empty())
        return;
    for (size_t i = 1; i < section.lines.size(); ++i) {
        std::string_view key;
        if (!KeyName(section.lines[i].text, &key, nullptr))
            continue;
        // emplace keeps the first index of a repeated name, while lastKey moves on: for the lines
        // "[s]", "a=1", ";c", "A=2" the map holds a at 1 and lastKey is 3.
        section.keys.emplace(Lower(key), i);
        section.lastKey = i;
    }
}

void CProfileFile::IndexSections() {
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i) {
        IndexSection(m_sections[i]);
        if (!m_sections[i].name.empty())
            m_sectionIndex.emplace(Lower(m_sections[i].name), i);
    }
}

CProfileFile::Section *CProfileFile::FindSection(std::string_view name) {
    const auto it = m_sectionIndex.find(Lower(Trim(name)));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

const CProfileFile::Section *CProfileFile::FindSection(std::string_view name) const {
    const auto it = m_sectionIndex.find(Lower(Trim(name)));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

std::vector<std::string> CProfileFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const Section *s = FindSection(section);
    if (s == nullptr)
        return keys;
    for (size_t i = 1; i < s->lines.size(); ++i) {
        std::string_view key;
        // at cannot fail, because IndexSection entered each key line by the same test; a repeated
        // name has the index of an earlier line and is left out.
        if (KeyName(s->lines[i].text, &key, nullptr) && s->keys.at(Lower(key)) == i)
            keys.emplace_back(key);
    }
    return keys;
}

std::vector<std::string> CProfileFile::SectionNames() const {
    std::vector<std::string> names;
    for (size_t i = 1; i < m_sections.size(); ++i) {
        const auto it = m_sectionIndex.find(Lower(m_sections[i].name));
        if (it != m_sectionIndex.end() && it->second == i)
            names.push_back(m_sections[i].name);
    }
    return names;
}

bool CProfileFile::IsValidSectionName(std::string_view name) {
    return ValidSectionName(Trim(name));
}

bool CProfileFile::Lookup(std::string_view section, std::string_view key,
                          std::string *value) const {
    const Section *s = FindSection(section);
    if (s == nullptr)
        return false;
    const auto it = s->keys.find(Lower(Trim(key)));
    if (it == s->keys.end())
        return false;
    std::string_view name, text;
    KeyName(s->lines[it->second].text, &name, &text);
    if (value != nullptr)
        *value = std::string(Unquote(text));
    return true;
}

std::string CProfileFile::NewLineEnding() const {
    for (const Section &s : m_sections)
        for (const Line &l : s.lines)
            if (!l.eol.empty())
                return l.eol;
    return "\n";
}

bool CProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (!ValidSectionName(section) || !ValidKeyName(key) || HasLineBreak(value)) {
        errno = EINVAL;
        return false;
    }
    const std::string eol = NewLineEnding();
    Section *s = FindSection(section);
    if (s == nullptr) {
        // A last line without an ending has to get one first, or "a=1" and the new header would
        // run together as "a=1[new]".
        Line *last = nullptr;
        for (Section &sec : m_sections)
            if (!sec.lines.empty())
                last = &sec.lines.back();
        if (last != nullptr && last->eol.empty())
            last->eol = eol;
        Section fresh;
        fresh.name = std::string(section);
        fresh.lines.push_back({"[" + fresh.name + "]", eol});
        m_sections.push_back(std::move(fresh));
        m_sectionIndex.emplace(Lower(section), m_sections.size() - 1);
        s = &m_sections.back();
    }
    const auto it = s->keys.find(Lower(key));
    if (it != s->keys.end()) {
        Line &line = s->lines[it->second];
        std::string_view oldKey, oldValue;
        KeyName(line.text, &oldKey, &oldValue);
        // The user's spelling of the key and the line's own layout (blanks, quotes) survive an
        // unchanged value.
        const std::string text = std::string(oldKey) + "=" + std::string(value);
        // With the line Name = "x", setting x changes nothing and leaves Modified() as it was,
        // while setting y writes Name=y.
        if (line.text == text || Unquote(oldValue) == value)
            return true;
        line.text = text;
        m_modified = true;
        return true;
    }
    // A new key goes right after the last key line, ahead of trailing comments and blank lines, or
    // after the header when there is no key. No indexed line lies at or beyond this position, so
    // the existing indexes stay right: for "[s]", "a=1", "" it is 2.
    const size_t at = s->lastKey == 0 ? 1 : s->lastKey + 1;
    if (s->lines[at - 1].eol.empty())
        s->lines[at - 1].eol = eol;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at),
                    Line{std::string(key) + "=" + std::string(value), eol});
    s->keys.emplace(Lower(key), at);
    s->lastKey = at;
    m_modified = true;
    return true;
}

bool CProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    Section *s = FindSection(section);
    if (s == nullptr)
        return true;
    const std::string lower = Lower(Trim(key));
    bool removed = false;
    for (size_t i = s->lines.size(); i-- > 1;) {
        std::string_view name;
        if (KeyName(s->lines[i].text, &name, nullptr) && Lower(name) == lower) {
            s->lines.erase(s->lines.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    if (removed) {
        IndexSection(*s);
        m_modified = true;
    }
    return true;
}

bool CProfileFile::DeleteSection(std::string_view section) {
    const std::string_view name = Trim(section);
    const size_t before = m_sections.size();
    // Stops before index 0, so the leading block stays whatever the name.
    for (size_t i = m_sections.size(); i-- > 1;)
        if (EqualNoCase(m_sections[i].name, name))
            m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(i));
    if (m_sections.size() != before) {
        IndexSections();
        m_modified = true;
    }
    return true;
}

std::string CProfileFile::Text() const {
    std::string out(m_byteOrderMark ? kByteOrderMark : std::string_view{});
    for (const Section &s : m_sections)
        for (const Line &l : s.lines) {
            out += l.text;
            out += l.eol;
        }
    return out;
}

bool CProfileFile::Commit(const std::string &path) const {
    // After a failed Read the object is empty, and writing it would wipe a file that merely could
    // not be read.
    if (m_readFailed) {
        errno = EIO;
        return false;
    }
    // Resolving the link first makes the rename replace the file behind it and puts the temporary
    // file in that file's directory, as rename cannot cross file systems.
    const std::string target = ProfileTarget(path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    std::string tmp;
    // A new file gets the usual permissions through the umask; a replaced one keeps its own.
    FdGuard fd(new int(CreateTemporary(target, exists ? 0600 : 0666, &tmp)));
    if (*fd < 0)
        return false;
    const std::string data = Text();
    // The mode is set and the bytes are flushed before the rename; in the other order a crash
    // could leave the name on an incomplete file.
    bool ok = (!exists || ::fchmod(*fd, st.st_mode & 07777) == 0) && WriteAll(*fd, data) &&
              ::fsync(*fd) == 0;
    if (ok) {
        // The guard lets go before close, so the descriptor is not closed twice; a failed close
        // counts, as it may report a late write error.
        const int raw = *fd;
        *fd = -1;
        ok = ::close(raw) == 0;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) == 0) {
        SyncDirectory(DirectoryOf(target));
        return true;
    }
    // unlink may overwrite the errno of the step that failed.
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return false;
}
