#pragma once
// COptionsDlg: the modal dialog "VEX Tap Configuration" (template 142) that the selection
// dialog's "Options" button opens. It edits the data server's port (9000..65535), the output
// byte order and the time format; OK stores them in the process-wide values and the settings
// file, Cancel changes nothing.

#include <string>

#include <QDialog>

#include "settings/settings.h"

class CDataExchange;
class QButtonGroup;

class COptionsDlg : public QDialog {
public:
    enum { IDD = 142 };
    /// Control numbers of template 142.
    enum Control : int {
        IDC_PORT = 1025,
        IDC_LITTLE_ENDIAN = 1026,
        IDC_BIG_ENDIAN = 1027,
        IDC_FORMAT_MONTH_DAY_YEAR = 1028,
        IDC_FORMAT_YEAR_DAY = 1029,
        IDC_FORMAT_TIME_DAY_MONTH = 1030,
    };
    /// The port range the dialog accepts.
    static constexpr int kMinPort = 9000;
    static constexpr int kMaxPort = 65535;

    /// Builds the dialog over parent with the current port, byte order and time format. OK
    /// writes them to settingsFile (the program's settings file unless a test says otherwise).
    explicit COptionsDlg(QWidget *parent = nullptr, std::string settingsFile = kSettingsFile);

    /// Runs the dialog modally: IDOK after OK stored the values, IDCANCEL otherwise.
    int DoModal();
    /// Moves the values to the controls (false) or reads and checks them (true); false when a
    /// control held a value that was refused, which the user has been told about.
    bool UpdateData(bool saveAndValidate = true);

    /// OK: reads and checks the controls, stores the values, writes "PORT", "OUTPUTBYTEORDER"
    /// and "TIMEFORMAT" and ends the dialog with IDOK. A refused value keeps it open.
    void accept() override;
    /// Cancel, Esc and the close box: ends the dialog with IDCANCEL.
    void reject() override;

    int m_port;
    int m_byteOrder;  ///< 0 little-endian, 1 big-endian
    int m_timeFormat; ///< TimeFormat as its number

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();
    void DoDataExchange(CDataExchange *pDX);

    std::string m_settingsFile;
    QButtonGroup *m_byteOrderGroup = nullptr;
    QButtonGroup *m_formatGroup = nullptr;
    bool m_initialized = false;
};
