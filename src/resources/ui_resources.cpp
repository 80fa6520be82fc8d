#include "resources/ui_resources.h"

#include <QString>

// Outside any namespace, as the resource initialiser requires; keeps the compiled pictures of
// the static resource library in the program.
void InitQuaverResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(quaver);
        return true;
    }();
    (void)done;
}

QImage LoadIconImage(int id) {
    InitQuaverResources();
    return QImage(QStringLiteral(":/icon/%1.xpm").arg(id));
}

QIcon LoadIconResource(int id) {
    const QImage image = LoadIconImage(id);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QImage LoadBitmapResource(const char *name) {
    InitQuaverResources();
    return QImage(QStringLiteral(":/bitmap/%1.xpm").arg(QString::fromLatin1(name)));
}

bool LoadCursorResource(int id, QCursor *cursor) {
    if (id != IDC_HAND_POINTER)
        return false;
    *cursor = QCursor(Qt::PointingHandCursor);
    return true;
}
