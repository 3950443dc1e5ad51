#include "InfoOverlay.h"

#include "U_exif.h"

#include <QString>

std::string BuildExifLine(const TExifLineFields& f)
{
    return "ﾒｰｶｰ:" + f.Maker + " ," + "機種:" + f.Model + " ," + "日付:" + f.DateTime + " ," + "Ｆ値:" +
           f.MaxAperture + " ," + "ｼｬｯﾀｰ速度:" + f.ShutterSpeed + " ," + "測光:" + f.MeteringMode + " ," +
           "ﾌﾗｯｼｭ:" + f.Flash + " ," + "ISO:" + f.IsoSpeed;
}

std::string ReadExifLine(const std::string& diskPath)
{
    std::string maker, model, shutterSpeed, aperture, exposureProgram, isoSpeed, dateTime, compressionRatio,
        exposureBias, maxAperture, meteringMode, flash, focalLength, imageSize;
    if (!ReadExif(diskPath, maker, model, shutterSpeed, aperture, exposureProgram, isoSpeed, dateTime,
                  compressionRatio, exposureBias, maxAperture, meteringMode, flash, focalLength, imageSize))
        return {};
    return BuildExifLine({maker, model, dateTime, maxAperture, shutterSpeed, meteringMode, flash, isoSpeed});
}

QString ShowableLabelText(const std::string& text)
{
    // fromUtf8 turns every invalid sequence into U+FFFD.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
