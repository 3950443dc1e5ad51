// Writes the art's twice-size pictures for screens of device-pixel ratio 2:
// for every NAME.png under the folders given, NAME@2x.png with each pixel
// doubled each way, never smoothed, so the glyphs keep their hard edges.
// Usage: double_art FOLDER...   (run by scripts/double-art)

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

QImage Doubled(const QImage& picture)
{
    // An opaque picture stays opaque.
    const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage source = picture.convertToFormat(format);
    QImage doubled(source.width() * 2, source.height() * 2, format);
    for (int y = 0; y < doubled.height(); ++y)
        for (int x = 0; x < doubled.width(); ++x)
            doubled.setPixel(x, y, source.pixel(x / 2, y / 2));
    return doubled;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    int written = 0;
    for (int i = 1; i < argc; ++i) {
        QDirIterator files(QString::fromLocal8Bit(argv[i]), {QStringLiteral("*.png")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QStringLiteral("@2x.png")))
                continue;
            const QImage picture(path);
            if (picture.isNull()) {
                std::fprintf(stderr, "double_art: cannot read %s\n", qPrintable(path));
                return 1;
            }
            QString target = path;
            target.insert(target.size() - 4, QStringLiteral("@2x"));
            if (!Doubled(picture).save(target)) {
                std::fprintf(stderr, "double_art: cannot write %s\n", qPrintable(target));
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d pictures doubled\n", written);
    return 0;
}
