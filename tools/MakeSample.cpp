// Writes a small folder of pictures for a first look at the show: a few
// JPEGs and a bitmap in three folders, each with its name painted on it. The
// photos carry camera data of the kind a camera writes (an EXIF segment in
// place of the JFIF one), so that the show's EXIF line has something to say.

#include "ExifBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

// What a camera would have written; Maker empty: no camera data.
struct TSampleCamera {
    const char* Maker = "";
    const char* Model = "";
    const char* DateTime = "";
    unsigned ExposureDenominator = 0;    // exposure time 1/x s
    unsigned FNumberTenths = 0;          // f-number × 10
    unsigned MaxApertureHundredths = 0;  // APEX value × 100
    unsigned Iso = 0;
    unsigned MeteringMode = 0;       // 2 centre-weighted, 5 multi-segment
    unsigned Flash = 0;              // 0 did not fire, 1 fired
    unsigned FocalLengthTenths = 0;  // mm × 10
};

struct TSamplePicture {
    const char* Path;
    int Width;
    int Height;
    QColor From;
    QColor To;
    TSampleCamera Camera;
};

const TSamplePicture kPictures[] = {
    {"夏休み/IMG_0001.JPG",
     1600,
     1200,
     QColor(255, 170, 60),
     QColor(200, 40, 90),
     {"Canon", "Canon PowerShot S330", "2023:08:12 17:42:05", 250, 40, 297, 100, 5, 0, 108}},
    {"夏休み/IMG_0002.jpg",
     1200,
     1600,
     QColor(40, 150, 220),
     QColor(10, 40, 120),
     {"Canon", "Canon PowerShot S330", "2023:08:12 18:03:51", 60, 28, 297, 200, 5, 1, 54}},
    {"夏休み/海/beach.jpg",
     2000,
     1000,
     QColor(60, 200, 200),
     QColor(240, 230, 170),
     {"PENTAX Corporation", "PENTAX Optio S4", "2023:08:13 10:15:30", 500, 56, 276, 50, 2, 0, 58}},
    {"garden/Rose.jpg",
     800,
     600,
     QColor(230, 60, 90),
     QColor(60, 140, 60),
     {"SONY", "DSC-D700", "2024:05:03 09:30:12", 125, 32, 300, 100, 5, 0, 207}},
    {"garden/scan.bmp", 640, 480, QColor(120, 120, 200), QColor(250, 250, 250), {}},
    {"small/tiny.jpg", 200, 150, QColor(250, 250, 90), QColor(90, 60, 30), {}},
};

// The JPEG bytes with their JFIF segment replaced by an EXIF one.
QByteArray WithCameraData(const QByteArray& jpeg, const TSamplePicture& picture)
{
    const TSampleCamera& camera = picture.Camera;
    // Qt writes SOI and then JFIF (APP0); the camera data takes APP0's place.
    std::size_t rest = 2;
    if (jpeg.size() > 6 && static_cast<unsigned char>(jpeg[2]) == 0xFF && static_cast<unsigned char>(jpeg[3]) == 0xE0)
        rest = 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
    const TBytes tail(jpeg.begin() + static_cast<qsizetype>(rest), jpeg.end());
    TExifBuilder exif(false);
    exif.Ifd0().Text(0x010F, std::string(camera.Maker) + '\0').Text(0x0110, std::string(camera.Model) + '\0');
    exif.Exif()
        .Fraction(0x829A, 1, camera.ExposureDenominator)
        .Fraction(0x829D, camera.FNumberTenths, 10)
        .ShortValue(0x8827, static_cast<std::uint16_t>(camera.Iso))
        .Text(0x9003, std::string(camera.DateTime) + '\0')
        .Fraction(0x9205, camera.MaxApertureHundredths, 100)
        .ShortValue(0x9207, static_cast<std::uint16_t>(camera.MeteringMode))
        .ShortValue(0x9209, static_cast<std::uint16_t>(camera.Flash))
        .Fraction(0x920A, camera.FocalLengthTenths, 10)
        .LongValue(0xA002, static_cast<std::uint32_t>(picture.Width))
        .LongValue(0xA003, static_cast<std::uint32_t>(picture.Height));
    const TBytes file = exif.Tail(tail).Build();
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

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
    if (path.endsWith(".bmp", Qt::CaseInsensitive))
        return image.save(path, "BMP");
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        return false;
    QFile file(path);
    const QByteArray bytes = *picture.Camera.Maker ? WithCameraData(jpeg, picture) : jpeg;
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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
