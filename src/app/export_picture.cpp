/*
 * Writes a trace scene to a file as a PNG image or an SVG drawing. Both exporters check the size,
 * open a QSaveFile, write the picture into it and commit last. QSaveFile collects the output apart
 * from the target and replaces it only on commit, so any earlier failure leaves an existing file
 * as it was.
 */
#include "app/export_picture.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include "display/scene_picture.h"
#include "platform/dc.h"

namespace {

QString PathText(const std::string &path) {
    return QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
}

// Returns false in every case, so that callers can report and fail in one expression, as in
// "open(...) || Failed(...)".
bool Failed(const std::string &path, const QString &reason, std::string *error) {
    *error = "cannot write " + path + ": " + reason.toLocal8Bit().toStdString();
    return false;
}

bool Open(QSaveFile *file, const std::string &path, std::string *error) {
    return file->open(QIODevice::WriteOnly) || Failed(path, file->errorString(), error);
}

bool Commit(QSaveFile *file, const std::string &path, std::string *error) {
    return file->commit() || Failed(path, file->errorString(), error);
}

bool SizeUsable(int32_t width, int32_t height, const std::string &path, std::string *error) {
    return (width > 0 && height > 0) ||
           Failed(path, QStringLiteral("the picture has no size"), error);
}

} // namespace

bool ExportPicturePng(const TraceScene &scene, int32_t width, int32_t height,
                      const std::string &path, std::string *error) {
    if (!SizeUsable(width, height, path, error))
        return false;
    // Composed before the file is opened, so a picture that can't be drawn never touches the disk.
    const QImage picture = ComposeScene(scene, width, height, DefaultCurrentTrace(scene));
    if (picture.isNull())
        return Failed(path, QStringLiteral("the picture could not be drawn"), error);
    QSaveFile file(PathText(path));
    if (!Open(&file, path, error))
        return false;
    if (!picture.save(&file, "PNG"))
        return Failed(path, QStringLiteral("the picture could not be encoded"), error);
    return Commit(&file, path, error);
}

bool ExportPictureSvg(const TraceScene &scene, int32_t width, int32_t height,
                      const std::string &path, std::string *error) {
    if (!SizeUsable(width, height, path, error))
        return false;
    QSaveFile file(PathText(path));
    if (!Open(&file, path, error))
        return false;
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(QSize(width, height));
    // Same extent as the size, so one unit of the scene's coordinates is one unit of the drawing.
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(QStringLiteral("Quaver"));
    {
        // The block ends the painter before Commit: QSvgGenerator writes the document out to its
        // device when painting ends, and a commit before that would miss it.
        QPainter painter;
        if (!painter.begin(&svg))
            return Failed(path, QStringLiteral("the picture could not be started"), error);
        CDC dc(painter);
        DrawScene(dc, scene, width, height, DefaultCurrentTrace(scene));
    }
    return Commit(&file, path, error);
}
