#pragma once
// CReadoutWnd: one of the two small yellow windows that follow the trace window's crosshair
// while Scroll Lock is on, one with the time under the cursor along the bottom edge, one with
// the count under the cursor in the label strip. It shows one line of text and is always
// exactly as large as that text.

#include <QString>
#include <QWidget>

class CReadoutWnd : public QWidget {
public:
    /// A hidden readout, child of parent, at (0, 0, 100, 100) until its first text.
    explicit CReadoutWnd(QWidget *parent);

    /// Shows text: the window takes the text's size in the variable-pitch font, keeping its
    /// top-left corner, and repaints.
    void SetText(const QString &text);
    const QString &Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
