#pragma once
// CAboutBox: the modal "About Quaver" box (template 100) of Help > "About Quaver...": the
// program icon, the name and version, and a link to the maker's web page. A click on the link
// opens the page in the browser and leaves the box open; OK or Esc closes it.

#include <QDialog>
#include <QImage>

class CLinkStatic;

/// The program icon, a seismogram; a null image when the resources are missing.
QImage LoadProgramIcon();

class CAboutBox : public QDialog {
public:
    enum { IDD = 100 };
    /// The link's control number, also the number of the string holding its address.
    enum Control : int { IDC_LINK = 1010 };

    /// The box over parent, its link set up as a hyperlink with the pointing-hand cursor.
    explicit CAboutBox(QWidget *parent = nullptr);

    /// Runs the box modally; IDOK after OK, IDCANCEL after Esc or the close box.
    int DoModal();
    void accept() override;
    void reject() override;

    CLinkStatic &Link() { return *m_link; }

private:
    void CreateControls();
    void OnInitDialog();

    CLinkStatic *m_link = nullptr;
};
