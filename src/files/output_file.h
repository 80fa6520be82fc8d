#pragma once
// Where -o writes. A regular file (or a name not yet taken) is replaced atomically: the output
// goes to a temporary file beside it that is renamed over it once complete, so a reader never
// sees half a file and a failed command leaves the old one alone. A symbolic link is followed to
// its target, which is replaced the same way while the link stays. A FIFO or a character device
// is written directly, as a stream. Directories and other kinds of files are refused.

#include <cstdio>
#include <string>

class CliOutputFile {
public:
    CliOutputFile() = default;
    /// Discards an output not committed.
    ~CliOutputFile();
    CliOutputFile(const CliOutputFile &) = delete;
    CliOutputFile &operator=(const CliOutputFile &) = delete;

    /// Opens the output for path. False with the reason ("cannot create PATH: ...") in error.
    /// A FIFO blocks here until a reader opens it. inPlace: a regular file (or a new name) is
    /// truncated and written directly as well, so that its readers see the output as it grows.
    bool open(const std::string &path, std::string *error, bool inPlace = false);
    /// The stream to write to, null before open.
    FILE *stream() const { return fp_; }
    /// True when writes go straight to the path (FIFO, character device).
    bool direct() const { return direct_; }
    /// Writes the buffered rest and puts the output in place (renames the temporary file over
    /// the target). False with the reason in error.
    bool commit(std::string *error);
    /// Closes without putting anything in place; the temporary file is removed.
    void discard();

private:
    bool openTemporary(std::string *error);
    bool openDirect(std::string *error, int flags = 0);

    std::string path_;   ///< as given, for messages
    std::string target_; ///< the file finally written: path_ with its links followed
    std::string temp_;
    FILE *fp_ = nullptr;
    bool direct_ = false;
};
