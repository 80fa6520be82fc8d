#pragma once
// Quaver's settings file and the process-wide values it feeds.
//
// Everything Quaver remembers between runs lives in quaver.ini in the working directory:
//   [-CONFIG-]      SERVER, PORT, TIMEFORMAT, OUTPUTBYTEORDER, TIMEBEG, TIMEEND, Live, LiveSpan
//   [-STATIONS-]    N, STATION0..STATION(N-1): the station catalogue (catalog.h)
//   [<station>]     N, Selected, CHn, CHn.SpS, CHn.LCODE, CHn.Selected
//   [KEO SERVERS]   server1..server30: recently used servers (server_list.h)
//   [Columns Width] Width: the channel list's column widths (column_widths.h)
//   [GAIN]          gain0..gain19: the gain factors of the "AMP:" menu, edited by hand
// Each function below reads or writes the file at once (a read reuses the parse of an unchanged
// file). The file argument exists for tests; the program always passes kSettingsFile.
//
// A save returns false with errno when the file could not be written; the dialogs hand the
// outcome to ReportSettingsSave (settings_report.h), which tells the user once per failure
// streak.

#include <string>
#include <vector>

#include "settings/live_span.h"
#include "settings/time_format.h"
#include "util/default_port.h"

inline constexpr const char *kSettingsFile = "./quaver.ini";
inline constexpr const char *kConfigSection = "-CONFIG-";
inline constexpr int kDefaultServerPort = UTIL_DEFAULT_PORT;

/// The data server's host name; "localhost" until the settings are read.
extern std::string g_serverName;
/// The data server's TCP port.
extern int g_serverPort;
/// The layout in which times are shown and typed.
extern TimeFormat g_timeFormat;
/// The output byte order chosen in the options dialog: 0 little-endian, 1 big-endian.
extern int g_outputByteOrder;

/// Reads "SERVER" (kept when empty), "PORT" (kept when empty; not a number, or a number outside
/// 1..65535, gives 0 with a warning in the log, so that the next connection fails and says so)
/// and "TIMEFORMAT" (outside 0..2 reads as 0) of -CONFIG- into the values above.
void LoadConfigSettings(const char *file = kSettingsFile);
/// The port "PORT" text stands for: its leading integer when that is a port (1..65535), else 0.
int PortFromSetting(const std::string &text);

/// Replaces a negative *end by "TIMEEND" and a negative *begin by "TIMEBEG" (0 when missing,
/// not a number, or outside the years 0000..9999 that the time fields show: TimeFitsField);
/// fractions are kept.
void LoadTimeSettings(double *begin, double *end, const char *file = kSettingsFile);
/// Writes "TIMEEND" then "TIMEBEG" as whole seconds (cut toward zero); nothing (and true) when
/// either time is negative. False with errno when the file could not be written.
bool SaveTimeSettings(double begin, double end, const char *file = kSettingsFile);

/// The selection dialog's choice of live data: whether the view follows the newest samples, and
/// over what span back from now.
struct LiveSettings {
    bool live = false;
    int spanSeconds = kLiveSpanDefaultSeconds;
};
/// Reads "Live" ("1" on, "0" off) and "LiveSpan" (whole seconds within 1 min .. 24 h) of
/// -CONFIG-; a missing key or any other value gives the default (off, 3600 s).
LiveSettings LoadLiveSettings(const char *file = kSettingsFile);
/// Writes "Live" and "LiveSpan" in one replacement of the file. False with errno when the file
/// could not be written.
bool SaveLiveSettings(const LiveSettings &settings, const char *file = kSettingsFile);

/// Writes g_serverName as "SERVER". False with errno when the file could not be written.
bool SaveServerSetting(const char *file = kSettingsFile);
/// Writes g_serverPort, g_outputByteOrder and g_timeFormat as "PORT", "OUTPUTBYTEORDER" and
/// "TIMEFORMAT", the options dialog's settings, in one replacement of the file. False with errno
/// when the file could not be written.
bool SaveOptionSettings(const char *file = kSettingsFile);

/// The outcome of several saves that belong together: failed as soon as one failed, with the
/// errno of the first failure.
class CSettingsSaves {
public:
    /// Takes the result of one save; reads errno when it failed.
    void Add(bool ok);
    bool Ok() const { return m_ok; }
    int Error() const { return m_error; }

private:
    bool m_ok = true;
    int m_error = 0;
};

/// Records the outcome of a save of file, failed with errno error or not. Returns what to tell
/// the user when this failure begins a streak (the first failure of the run, or the first after
/// a save that succeeded), naming the file and the reason; empty otherwise.
std::string NoteSettingsSave(bool ok, int error, const char *file = kSettingsFile);

/// The gain entries "gain0", "gain1", ... up to the first empty one (at most 20, 63 characters
/// each), e.g. "x2", "/10".
std::vector<std::string> LoadGainSettings(const char *file = kSettingsFile);
