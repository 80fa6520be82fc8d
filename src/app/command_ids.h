#pragma once
// The command numbers of the main menu, the tool bar and the notifications the main frame takes,
// and the numbers of the strings the frame shows. The menu items and tool buttons carry these
// numbers (CommandId), and the frame's command table maps them to handlers.

enum CommandNumber : int {
    // File
    ID_SELECT_CHANNELS = 32771,
    ID_OPEN_FILES = 32807,
    ID_SAVE_DATA = 32808,
    ID_EXPORT_PICTURE = 32809,
    ID_FILE_PRINT = 32805,
    ID_APP_EXIT = 32802,
    // Traces
    ID_TRACES_SELECT = 32785,
    ID_TRACES_DELETE = 32786,
    ID_TRACES_ORIGINAL = 32787,
    ID_TRACES_SELECT_ALL = 32788,
    ID_TRACES_DELETE_ALL = 32790,
    // AMP:
    ID_AMP_FIXED = 32791,
    ID_AMP_AUTO = 32792,
    ID_AMP_AUTO0 = 32796,
    ID_AMP_AUTO1 = 32797,
    ID_AMP_AUTOA = 32795,
    ID_AMP_CLIP = 32794,
    ID_AMP_INVERT = 32798,
    ID_AMP_GAIN1 = 32799,
    ID_GAIN_FIRST = 5000, ///< gain item i of the settings file is ID_GAIN_FIRST + i
    ID_GAIN_LAST = 5020,  ///< the range the frame accepts (the settings give at most 20 items)
    // Filters
    ID_FILTER_NONE = 32804,
    ID_FILTER_FIRST = 5500, ///< filter table row i is ID_FILTER_FIRST + i
    ID_FILTER_LAST = 5520,
    // Commands
    ID_FIT = 32803,
    ID_SET_TIME = 32801,
    ID_FOLLOW_LIVE = 32806,
    // Help
    ID_HELP_KEYS = 32810,
    ID_APP_ABOUT = 57664,
    // Tool bar only
    ID_FILE_OPEN = 57601,
    ID_SHIFT_DOWN = 32772,
    ID_SHIFT_UP = 32784,
    ID_SHIFT_LEFT = 32774,
    ID_SHIFT_RIGHT = 32775,
    ID_FIT_AMPLITUDE = 32782,
    ID_EXPAND_VERTICAL = 32783,
    ID_CONTRACT_VERTICAL = 32778,
    ID_CONTRACT_HORIZONTAL = 32779,
    ID_EXPAND_HORIZONTAL = 32780,
    ID_ALIGN_VERTICAL = 32781,
    // Notifications sent to the frame
    ID_SPLASH_CLOSED = 700,
    ID_VIEW_CHANGED = 10000,
    ID_VIEW_REPAINT = 10001,
};

enum StringNumber : int {
    IDS_READOUT_INDICATOR = 800, ///< 30 blanks: the readout pane's first width
    IDS_PREVIEW_TIP = 902,       ///< the preview panel's tool tip
    AFX_IDS_IDLEMESSAGE = 57345, ///< the message pane while nothing is highlighted
};

enum ControlNumber : int {
    IDC_TRACE_WND = 901,
    IDC_PREVIEW_WND = 902,
    AFX_IDW_TOOLBAR = 59392,
    AFX_IDW_STATUS_BAR = 59393,
};
