// libFuzzer target for the settings file reader: the input is written as quaver.ini in a
// directory of this process and read the way the program reads it (connection settings, the
// last interval, gain items, the station catalogue, the recent servers, the column widths), then
// parsed from its bytes and edited in memory. What the readers hand on must respect their
// documented bounds, and a key that was set must read back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/profile.h"
#include "select/catalog.h"
#include "settings/column_widths.h"
#include "settings/server_list.h"
#include "settings/settings.h"

namespace {

const std::string &settingsPath() {
    static const std::string path = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quaver-settings-fuzz-XXXXXX";
        if (mkdtemp(dir.data()) == nullptr)
            std::abort();
        static std::string file = dir + "/quaver.ini";
        static std::string keep = dir;
        std::atexit([] {
            std::remove(file.c_str());
            rmdir(keep.c_str());
        });
        return file;
    }();
    return path;
}

void writeFile(const std::string &path, const uint8_t *data, size_t size) {
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, fp) != size)
        std::abort();
    std::fclose(fp);
}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// Reads everything the program reads from the file.
void readAsTheProgramDoes(const char *file) {
    LoadConfigSettings(file);
    const int fmt = static_cast<int>(g_timeFormat);
    check(fmt >= 0 && fmt < kTimeFormatCount);

    double begin = -1, end = -1;
    LoadTimeSettings(&begin, &end, file);
    check(std::isfinite(begin) && std::isfinite(end));

    const std::vector<std::string> gains = LoadGainSettings(file);
    check(gains.size() <= 20);
    for (const std::string &g : gains)
        check(!g.empty() && g.size() <= 63);

    CStationCatalog catalog(file);
    for (const auto &[name, station] : catalog.Stations()) {
        check(!name.empty() && name.size() <= kCatalogCodeLen);
        for (const CCatalogChannel *ch : station->ChannelsInOrder())
            check(ch->m_code.size() <= kCatalogCodeLen && ch->m_location.size() <= kCatalogCodeLen);
    }

    CServerList servers(kServerListSection, kServerListKey, file);
    servers.Load();

    for (const int w : LoadColumnWidths(6, kColumnsSection, kColumnsKey, file))
        check(w >= 0 && w <= 65535);
}

// The text as the file parser sees it: it gives its bytes back unchanged, every key it lists can
// be looked up, and a key set in memory reads back as set, also after the edited text is parsed
// again. The names come from the end of the input so that they can match what the text holds.
void editText(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CProfileFile profile = CProfileFile::FromText(text);
    check(profile.Text() == text);
    std::string value;
    for (const std::string &section : profile.SectionNames())
        for (const std::string &key : profile.Keys(section))
            check(profile.Lookup(section, key, &value));

    const size_t n = size < 24 ? size : 24;
    const std::string tail(text.substr(size - n));
    const size_t cut = tail.find('\0');
    const std::string section = tail.substr(0, cut == std::string::npos ? n / 2 : cut);
    const std::string key = tail.substr(section.size() + (cut == std::string::npos ? 0 : 1));
    if (!profile.Set(section, key, "value"))
        return;
    check(profile.Lookup(section, key, &value) && value == "value");
    const CProfileFile again = CProfileFile::FromText(profile.Text());
    check(again.Lookup(section, key, &value) && value == "value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &path = settingsPath();
    writeFile(path, data, size);
    readAsTheProgramDoes(path.c_str());
    editText(data, size);
    return 0;
}
