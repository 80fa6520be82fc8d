/*
 * Builds a grey framed box with a label and a Cancel button, and keeps it sized and placed over
 * its parent. Progress counters become text in ProgressText and pass through SetText, which calls
 * Place only when the box no longer suits the text. The panel starts hidden, and showing it is
 * left to the caller.
 */
#include "display_ui/load_progress_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

CLoadProgressPanel::CLoadProgressPanel(QWidget *parent, std::function<void()> onCancel)
    : QFrame(parent), m_text(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(12);
    layout->addWidget(m_text);
    layout->addWidget(m_cancel);
    m_text->setText(ProgressText(LoadProgress{}));
    // An empty onCancel is allowed: the check keeps the click from calling an empty std::function,
    // which would throw.
    QObject::connect(m_cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    // An explicit hide keeps the panel from appearing along with its parent.
    hide();
}

QString CLoadProgressPanel::ProgressText(const LoadProgress &progress) {
    QString text = QStringLiteral("Loading data: %1 packets, %2 samples, %3 s")
                       .arg(progress.packets)
                       .arg(progress.samples)
                       .arg(progress.seconds, 0, 'f', 1);
    // Why nothing arrives, while the connection attempts go on.
    if (!progress.attempt.empty())
        text += QLatin1Char('\n') + QString::fromStdString(progress.attempt);
    return text;
}

void CLoadProgressPanel::SetProgress(const LoadProgress &progress) {
    SetText(ProgressText(progress));
}

void CLoadProgressPanel::SetText(const QString &text) {
    m_text->setText(text);
    // The counters only grow, and the panel with them; the attempt line comes and goes.
    const QSize wanted = sizeHint();
    // A slightly narrower text leaves the panel still, but a change of height also takes the new
    // preferred width, even a smaller one.
    if (wanted.width() > width() || wanted.height() != height())
        Place();
}

void CLoadProgressPanel::Place() {
    const QWidget *parent = parentWidget();
    if (parent == nullptr)
        return;
    const QSize size = sizeHint();
    const int x = std::max(0, (parent->width() - size.width()) / 2);
    // The panel's middle sits a quarter down the parent: height 400 with a panel of 40 gives y =
    // 80. The lower bound of 0 keeps the top edge inside a low parent.
    const int y = std::max(0, parent->height() / 4 - size.height() / 2);
    setGeometry(x, y, size.width(), size.height());
}

QString CLoadProgressPanel::Text() const {
    return m_text->text();
}
