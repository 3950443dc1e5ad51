#include "PdfPlacement.h"
#include "TempFolder.h"

#include <QImage>
#include <QProcess>
#include <QStringList>

#include <stdexcept>

namespace {

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(
            (program + " failed: " + QString::fromLocal8Bit(process.readAllStandardError())).toStdString());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

QImage RenderPdfPage(const std::string& pdf, int dpi)
{
    const TTempFolder folder;
    const QString stem = QString::fromStdString(folder.File("page"));
    RunTool("pdftoppm",
            {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", QString::fromStdString(pdf), stem});
    QImage page = QImage(stem + ".ppm").convertToFormat(QImage::Format_RGB32);
    if (page.isNull())
        throw std::runtime_error("pdftoppm wrote no page");
    return page;
}

TPdfPlacement MeasurePdf(const std::string& pdf)
{
    const QString file = QString::fromStdString(pdf);
    TPdfPlacement result;

    for (const QString& line : RunTool("pdfinfo", {file}).split('\n')) {
        if (line.startsWith("Pages:"))
            result.Pages = line.mid(6).trimmed().toInt();
        if (line.startsWith("Page size:")) {
            // "Page size:       595 x 842 pts (A4)"
            const QStringList parts = line.mid(10).simplified().split(' ');
            if (parts.size() >= 3) {
                result.PageWidthMm = parts[0].toDouble() * 25.4 / 72;
                result.PageHeightMm = parts[2].toDouble() * 25.4 / 72;
            }
        }
    }

    // page num type width height color comp bpc enc interp ...
    const QStringList lines = RunTool("pdfimages", {"-list", file}).split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList columns = lines[i].simplified().split(' ');
        if (columns.size() < 10)
            continue;
        result.Images.push_back({columns[0].toInt(), columns[3].toInt(), columns[4].toInt(), columns[9] == "yes"});
    }

    const QImage page = RenderPdfPage(pdf);
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            // Dark pixels: for a black picture an edge pixel counts when it
            // is at least half covered.
            if (qRed(row[x]) + qGreen(row[x]) + qBlue(row[x]) < 3 * 255 / 2) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right >= 0) {
        const double mm = 25.4 / TPdfPlacement::RenderDpi;
        result.HasInk = true;
        result.LeftMm = left * mm;
        result.TopMm = top * mm;
        result.RightMm = (right + 1) * mm;
        result.BottomMm = (bottom + 1) * mm;
    }
    return result;
}
