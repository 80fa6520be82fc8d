// quaver: the seismic waveform viewer.

#include <QApplication>

#include "app/quaver_app.h"
#include "resources/ui_resources.h"

int main(int argc, char **argv) {
    InitQuaverResources();
    QApplication application(argc, argv);
    // Declared after the QApplication and so destroyed before it, while Qt is still there for its
    // teardown.
    CQuaverApp app;
    if (!app.InitInstance(QApplication::arguments()))
        return 1;
    return application.exec();
}
