// quaver: the seismic waveform viewer.

#include <QApplication>

#include "app/quaver_app.h"

int main(int argc, char **argv) {
    Q_INIT_RESOURCE(quaver);
    QApplication application(argc, argv);
    CQuaverApp app;
    if (!app.InitInstance(QApplication::arguments()))
        return 1;
    return application.exec();
}
