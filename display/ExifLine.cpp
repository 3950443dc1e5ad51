#include "ExifLine.h"

#include "FileAccess.h"
#include "U_exif.h"

#include <QString>

std::string BuildExifLine(const TExifLineFields& f)
{
    return "ﾒｰｶｰ:" + f.Maker + " ," + "機種:" + f.Model + " ," + "日付:" + f.DateTime + " ," + "Ｆ値:" + f.MaxAperture +
           " ," + "ｼｬｯﾀｰ速度:" + f.ShutterSpeed + " ," + "測光:" + f.MeteringMode + " ," + "ﾌﾗｯｼｭ:" + f.Flash + " ," +
           "ISO:" + f.IsoSpeed;
}

namespace {

std::string LineOf(const TExifSummary& summary)
{
    return BuildExifLine({summary.Maker, summary.Model, summary.DateTime, summary.MaxAperture, summary.ShutterSpeed,
                          summary.MeteringMode, summary.Flash, summary.IsoSpeed});
}

}  // namespace

std::string ReadExifLine(const TRegularFile& file, bool anySegment)
{
    const TMappedFile image(file);
    if (image.Error() != 0)
        throw EReadError();
    TExifSummary summary;
    const bool found = ReadExifFromBytes(image.Data(), image.Size(), summary, anySegment);
    if (image.Damaged())
        throw EReadError();
    if (!found)
        return {};
    return LineOf(summary);
}

std::string ExifLineOfTiff(const unsigned char* data, std::size_t size)
{
    TExifSummary summary;
    if (!ReadExifFromTiff(data, size, summary))
        return {};
    return LineOf(summary);
}

QString ShowableLabelText(const std::string& text)
{
    // fromUtf8 turns every invalid sequence into U+FFFD.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
