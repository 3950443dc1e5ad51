// Writes a small folder of pictures for a first look at the show: a few
// JPEGs and a bitmap in three folders, each with its name painted on it.

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

struct TSamplePicture {
    const char* Path;
    int Width;
    int Height;
    QColor From;
    QColor To;
};

constexpr TSamplePicture kPictures[] = {
    {"夏休み/IMG_0001.JPG", 1600, 1200, QColor(255, 170, 60), QColor(200, 40, 90)},
    {"夏休み/IMG_0002.jpg", 1200, 1600, QColor(40, 150, 220), QColor(10, 40, 120)},
    {"夏休み/海/beach.jpg", 2000, 1000, QColor(60, 200, 200), QColor(240, 230, 170)},
    {"garden/Rose.jpg", 800, 600, QColor(230, 60, 90), QColor(60, 140, 60)},
    {"garden/scan.bmp", 640, 480, QColor(120, 120, 200), QColor(250, 250, 250)},
    {"small/tiny.jpg", 200, 150, QColor(250, 250, 90), QColor(90, 60, 30)},
};

bool WritePicture(const QString& root, const TSamplePicture& picture)
{
    QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, picture.Width, picture.Height);
    gradient.setColorAt(0, picture.From);
    gradient.setColorAt(1, picture.To);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawRect(image.rect().adjusted(2, 2, -3, -3));
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(std::min(picture.Width, picture.Height) / 14);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(picture.Path));
    painter.end();

    const QString path = root + "/" + QString::fromUtf8(picture.Path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const char* format = path.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "JPEG";
    return image.save(path, format, 90);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pexaro-make-sample FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const TSamplePicture& picture : kPictures) {
        if (!WritePicture(root, picture)) {
            std::fprintf(stderr, "pexaro-make-sample: cannot write %s\n", picture.Path);
            return 1;
        }
    }
    return 0;
}
