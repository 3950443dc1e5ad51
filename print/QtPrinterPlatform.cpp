#include "QtPrinterPlatform.h"

#include "CupsQueues.h"
#include "PrinterSetupForm.h"
#include "RvPrinters.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

// The first enumeration runs while the program starts; a server that does not
// take the connection or answer within these times counts as none for now,
// and the watch reports its printers once it answers.
constexpr int kStartupConnectTimeoutMs = 1000;
constexpr int kStartupAnswerTimeoutMs = 1000;

// The page as drawn: every stretch draw is kept (the pictures are shared, not
// copied) and replayed onto the printer when the document ends. Qt's CUPS
// engine spools to a file and sends it at the end in any case, and it cannot
// abandon a document once its painter is open; recording first lets an
// abandoned document leave no job behind.
class TRecordedPage : public TRvCanvas {
public:
    struct TDraw {
        QRect Target;
        QImage Picture;
    };

    void StretchDraw(int left, int top, int right, int bottom, const QImage& bitmap) override
    {
        if (bitmap.isNull() || right <= left || bottom <= top)
            return;
        Draws.push_back({QRect(left, top, right - left, bottom - top), bitmap});
    }

    std::vector<TDraw> Draws;
};

// The printer in full-page mode for as long as the object lives.
class TFullPage {
public:
    explicit TFullPage(QPrinter& printer) : FPrinter(printer) { FPrinter.setFullPage(true); }
    ~TFullPage() { FPrinter.setFullPage(false); }
    TFullPage(const TFullPage&) = delete;
    TFullPage& operator=(const TFullPage&) = delete;

private:
    QPrinter& FPrinter;
};

// Gives the printer its queue's resolution, so that device pixels are the
// printer's own dots; queues that report none keep Qt's high resolution.
void ApplyQueueResolution(QPrinter& printer)
{
    const int dpi = CupsQueueResolution(printer.printerName().toStdString());
    if (dpi > 0)
        printer.setResolution(dpi);
}

// Points per unit of a page layout.
double PointsPer(QPageLayout::Unit unit)
{
    switch (unit) {
    case QPageLayout::Millimeter: return 72 / 25.4;
    case QPageLayout::Point: return 1;
    case QPageLayout::Inch: return 72;
    case QPageLayout::Pica: return 12;
    case QPageLayout::Didot: return 0.375 * 72 / 25.4;
    case QPageLayout::Cicero: return 4.5 * 72 / 25.4;
    }
    return 1;
}

// The sheet and its printable area in device pixels, the sheet at 0, 0: each
// edge at the nearest whole pixel to where the layout puts it. Computed from
// the layout's own figures, because Qt rounds margins to whole points on the
// way to its device rectangles (28.35 pt becomes 28 pt, four pixels at
// 1200 dpi) and draws on the rounded rectangle.
struct TDeviceArea {
    QRect Paper;
    QRect Printable;
};

TDeviceArea DeviceArea(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const double perPoint = printer.resolution() / 72.0;
    const auto pixels = [perPoint](double points) { return static_cast<int>(std::lround(points * perPoint)); };
    // The sheet in whole points, as Qt gives the document's page.
    const QSize sheet = layout.fullRectPoints().size();
    const QMarginsF margins = layout.margins() * PointsPer(layout.units());
    const int left = pixels(margins.left());
    const int top = pixels(margins.top());
    return {QRect(0, 0, pixels(sheet.width()), pixels(sheet.height())),
            QRect(left, top, pixels(sheet.width() - margins.right()) - left,
                  pixels(sheet.height() - margins.bottom()) - top)};
}

// Makes the printable area exactly the device's: its imageable area, from
// the queue's PPD (which CUPS writes from the printer's media margins for a
// driverless queue). Qt starts every layout with margins of its own, 10 pt,
// and only ever raises them to the device's minimum; its print dialog resets
// them to the minimum for some printers but keeps them for one that takes
// custom paper sizes, such as a CUPS-PDF queue. Set after every change of
// printer, paper or orientation.
void UseDeviceMargins(QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

std::unique_ptr<QPrinter> MakePrinter(const QPrinterInfo& info)
{
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setFullPage(false);
    ApplyQueueResolution(*printer);
    UseDeviceMargins(*printer);
    return printer;
}

}  // namespace

struct TQtPrinterPlatform::TState {
    explicit TState(std::chrono::milliseconds period) : WatchPeriod(period) {}
    ~TState() { Watch.reset(); }  // before Receiver: the watch posts to it

    // Lives on the user-interface thread: the watch's lists are queued to it.
    QObject Receiver;
    std::function<void(std::vector<TRvPrinterRecord>)> Handler;
    std::chrono::milliseconds WatchPeriod;
    std::unique_ptr<TCupsWatch> Watch;

    // The current-printer object: made on first use, forgotten by Discard.
    bool HaveCurrent = false;
    QStringList Names;                  // its list of printers, as it was when made
    std::unique_ptr<QPrinter> Printer;  // null when there was no printer

    std::string JobTitle;
    bool DocumentOpen = false;
    TRecordedPage Page;

    void MakeCurrent()
    {
        if (HaveCurrent)
            return;
        Names = QPrinterInfo::availablePrinterNames();
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull() && !Names.isEmpty())
            info = QPrinterInfo::printerInfo(Names.front());
        Printer = info.isNull() ? nullptr : MakePrinter(info);
        HaveCurrent = true;
    }

    // The current printer; the system may have lost its last printer since
    // the snapshot was taken, which is the no-printer error too.
    QPrinter& CurrentPrinter()
    {
        MakeCurrent();
        if (!Printer)
            throw ERvPrinterNoPrinter();
        return *Printer;
    }
};

TQtPrinterPlatform::TQtPrinterPlatform(std::chrono::milliseconds watchPeriod)
    : FState(std::make_unique<TState>(watchPeriod))
{
}

TQtPrinterPlatform::~TQtPrinterPlatform() = default;

std::vector<TRvPrinterRecord> TQtPrinterPlatform::EnumeratePrinters()
{
    auto records = EnumerateCupsQueues(kStartupConnectTimeoutMs, kStartupAnswerTimeoutMs);
    if (!records)
        throw ERvPrinter("TRvAllPrintersInfo: " + LastCupsError());
    return std::move(*records);
}

int TQtPrinterPlatform::CurrentPrinterIndex()
{
    FState->MakeCurrent();
    if (!FState->Printer)
        return -1;
    return static_cast<int>(FState->Names.indexOf(FState->Printer->printerName()));
}

int TQtPrinterPlatform::DeviceCaps(TRvDeviceCap cap)
{
    QPrinter& printer = FState->CurrentPrinter();
    const TDeviceArea area = DeviceArea(printer);
    const QRect& paper = area.Paper;
    const QRect& page = area.Printable;
    switch (cap) {
    case TRvDeviceCap::PhysicalWidth: return paper.width();
    case TRvDeviceCap::PhysicalHeight: return paper.height();
    case TRvDeviceCap::PhysicalOffsetX: return page.left() - paper.left();
    case TRvDeviceCap::PhysicalOffsetY: return page.top() - paper.top();
    case TRvDeviceCap::HorzRes: return page.width();
    case TRvDeviceCap::VertRes: return page.height();
    case TRvDeviceCap::LogPixelsX:
    case TRvDeviceCap::LogPixelsY: return printer.resolution();
    }
    return 0;
}

void TQtPrinterPlatform::SetJobTitle(const std::string& title)
{
    FState->JobTitle = title;
}

void TQtPrinterPlatform::BeginDocument()
{
    if (FState->DocumentOpen)
        throw ERvPrinter("TRvPrinter.BeginDocument: a document is already open");
    QPrinter& printer = FState->CurrentPrinter();
    printer.setDocName(QString::fromStdString(FState->JobTitle));
    FState->Page.Draws.clear();
    FState->DocumentOpen = true;
}

TRvCanvas& TQtPrinterPlatform::PageCanvas()
{
    if (!FState->DocumentOpen)
        throw ERvPrinter("TRvPrinter.PageCanvas: no document is open");
    return FState->Page;
}

void TQtPrinterPlatform::EndDocument()
{
    if (!FState->DocumentOpen)
        throw ERvPrinter("TRvPrinter.EndDocument: no document is open");
    const std::vector<TRecordedPage::TDraw> draws = std::move(FState->Page.Draws);
    FState->Page.Draws.clear();
    FState->DocumentOpen = false;

    QPrinter& printer = FState->CurrentPrinter();
    const TDeviceArea area = DeviceArea(printer);
    // The page is drawn on the whole sheet and the canvas's origin put at the
    // printable area's corner as measured, rather than on Qt's own rounded
    // printable rectangle.
    TFullPage fullPage(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ERvPrinter("TRvPrinter.EndDocument: the printer refused the document");
    // Scan lines are dropped or repeated, never blended; the picture goes into
    // the document at its own resolution and the printer scales it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.translate(area.Printable.topLeft());
    // Only the printable area reaches the paper, as on a device that cannot
    // print beyond it: a picture larger than the area is cut at its edges
    // instead of running into the margins.
    painter.setClipRect(QRect(QPoint(0, 0), area.Printable.size()));
    for (const auto& draw : draws)
        painter.drawImage(draw.Target, draw.Picture);
    const bool ended = painter.end();
    // Qt sends the job with cupsPrintFile inside end() and does not look at
    // its result; the refusal is still in libcups's last error on this thread.
    if (!ended || LastCupsRequestFailed())
        throw ERvPrinter("TRvPrinter.EndDocument: " + (ended ? LastCupsError() : std::string("printing failed")));
}

void TQtPrinterPlatform::AbortDocument()
{
    FState->Page.Draws.clear();
    FState->DocumentOpen = false;
}

void TQtPrinterPlatform::Discard()
{
    FState->Printer.reset();
    FState->Names.clear();
    FState->HaveCurrent = false;
}

bool TQtPrinterPlatform::RunPrintDialog(QWidget* parent)
{
    FState->MakeCurrent();
    if (!FState->Printer)
        return false;
    QPrinter& current = *FState->Printer;

    // The dialog works on a copy, so that cancelling leaves the current
    // printer exactly as it was.
    auto candidate =
        std::make_unique<QPrinter>(QPrinterInfo::printerInfo(current.printerName()), QPrinter::HighResolution);
    candidate->setFullPage(false);
    candidate->setPageLayout(current.pageLayout());
    candidate->setCopyCount(current.copyCount());
    candidate->setCollateCopies(current.collateCopies());
    candidate->setDuplex(current.duplex());
    candidate->setColorMode(current.colorMode());
    candidate->setDocName(current.docName());

    QPrintDialog dialog(candidate.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    ApplyQueueResolution(*candidate);
    UseDeviceMargins(*candidate);
    // The watch may have discarded the current-printer object while the
    // dialog was open; the choice goes to the one in use now.
    FState->MakeCurrent();
    FState->Printer = std::move(candidate);
    return true;
}

bool TQtPrinterPlatform::RunPrinterSetupDialog(QWidget* parent)
{
    FState->MakeCurrent();
    if (!FState->Printer)
        return false;
    const QString currentName = FState->Printer->printerName();
    const QString docName = FState->Printer->docName();

    TPrinterSetupForm form(currentName, FState->Printer->pageLayout(), parent);
    if (form.exec() != QDialog::Accepted)
        return false;

    // The watch may have discarded the current-printer object while the
    // dialog was open; the choice goes to the one in use now.
    QPrinter& current = FState->CurrentPrinter();
    if (form.ChosenPrinter() != current.printerName()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(form.ChosenPrinter());
        if (info.isNull())
            throw ERvPrinterNoPrinter();
        auto chosen = MakePrinter(info);
        chosen->setDocName(docName);
        FState->Printer = std::move(chosen);
    }
    QPrinter& printer = *FState->Printer;
    if (form.ChosenPageSize().isValid())
        printer.setPageSize(form.ChosenPageSize());
    printer.setPageOrientation(form.ChosenOrientation());
    UseDeviceMargins(printer);
    return true;
}

void TQtPrinterPlatform::SetChangeHandler(std::function<void(std::vector<TRvPrinterRecord>)> handler)
{
    FState->Watch.reset();
    FState->Handler = std::move(handler);
    if (!FState->Handler)
        return;
    TState* state = FState.get();
    FState->Watch = std::make_unique<TCupsWatch>(FState->WatchPeriod, [state](std::vector<TRvPrinterRecord> records) {
        QMetaObject::invokeMethod(
            &state->Receiver,
            [state, records = std::move(records)]() mutable {
                if (state->Handler)
                    state->Handler(std::move(records));
            },
            Qt::QueuedConnection);
    });
}
