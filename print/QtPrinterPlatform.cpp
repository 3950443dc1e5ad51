#include "QtPrinterPlatform.h"

#include "CupsQueues.h"
#include "PrinterSetupForm.h"
#include "RvPrinters.h"
#include "ServerCalls.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first enumeration runs while the program starts; a server that does not
// take the connection or answer within these times counts as none for now,
// and the watch reports its printers once it answers.
constexpr int kStartupConnectTimeoutMs = 1000;
constexpr int kStartupAnswerTimeoutMs = 1000;

// The page as drawn: every stretch draw is kept (the pictures are shared, not
// copied) and replayed onto the printer when the document ends. The document
// reaches the server only whole in any case, and Qt's engine cannot abandon
// one once its painter is open; recording first lets an abandoned document
// leave nothing behind.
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

// Gives the printer its queue's resolution dpi, so that device pixels are the
// printer's own dots; a queue that reports none (0) keeps Qt's high
// resolution.
void ApplyResolution(QPrinter& printer, int dpi)
{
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

// The queue's name without an lpoptions instance: what CUPS takes jobs for.
std::string QueueOf(const QString& printerName)
{
    return printerName.section(QLatin1Char('/'), 0, 0).toStdString();
}

// Where Qt's CUPS engine keeps the options the print dialog chose among the
// queue's own (its private PPK_CupsOptions): name, value, name, value, ...
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The options Qt's CUPS engine sends a job with: the paper, the copies and
// their collation, the sides, the orientation, then the queue's own options
// the print dialog set.
TCupsOptions JobOptions(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    TCupsOptions options{{"media", layout.pageSize().key().toStdString()}};
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", std::to_string(printer.copyCount()));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (!portrait)
        options.emplace_back("landscape", "");
    const QStringList chosen = printer.printEngine()->property(kCupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        options.emplace_back(chosen[i].toStdString(), chosen[i + 1].toStdString());
    return options;
}

// The printer writes its document into file instead of sending it, for as
// long as the object lives. The file's name must not end in ".pdf": that
// would switch the printer to Qt's plain PDF engine, which forgets the queue.
class TSpoolToFile {
public:
    TSpoolToFile(QPrinter& printer, const QString& file) : FPrinter(printer) { FPrinter.setOutputFileName(file); }
    ~TSpoolToFile() { FPrinter.setOutputFileName(QString()); }
    TSpoolToFile(const TSpoolToFile&) = delete;
    TSpoolToFile& operator=(const TSpoolToFile&) = delete;

private:
    QPrinter& FPrinter;
};

// The functions below ask the printing system through Qt and libcups's
// shared connection, which wait on a silent server for minutes: they run only
// inside a TServerCalls call.

// A printer for the queue name at its own resolution and imageable area;
// null when the system does not know the queue.
std::unique_ptr<QPrinter> MakePrinter(const QString& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setFullPage(false);
    ApplyResolution(*printer, CupsQueueResolution(name.toStdString()));
    UseDeviceMargins(*printer);
    return printer;
}

// A fresh current-printer object: the list of printers as it is now, and the
// system's default printer when it accepts jobs, else the first that does,
// or none.
struct TCurrentPrinter {
    QStringList Names;
    std::unique_ptr<QPrinter> Printer;
};

TCurrentPrinter MakeCurrentPrinter(int limitMs)
{
    TCurrentPrinter current;
    std::string defaultQueue;
    const auto queues = EnumerateCupsQueues(limitMs, limitMs, nullptr, &defaultQueue);
    if (!queues)
        return current;
    for (const TRvPrinterRecord& queue : *queues)
        current.Names.push_back(QString::fromStdString(queue.Name));
    if (const std::string name = StartingQueue(*queues, defaultQueue); !name.empty())
        current.Printer = MakePrinter(QString::fromStdString(name));
    return current;
}

// What the printer-setup dialog offers: every printer with its papers.
std::vector<TSetupPrinter> SetupPrinters()
{
    std::vector<TSetupPrinter> printers;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        printers.push_back({name, info.supportedPageSizes(), info.defaultPageSize()});
    }
    return printers;
}

// What of the current printer a copy for the print dialog takes over.
struct TPrinterSettings {
    QString Name;
    QPageLayout Layout;
    int Copies = 1;
    bool Collate = false;
    QPrinter::DuplexMode Duplex = QPrinter::DuplexNone;
    QPrinter::ColorMode Colour = QPrinter::Color;
    QString DocName;
};

std::unique_ptr<QPrinter> CopyPrinter(const TPrinterSettings& settings)
{
    std::unique_ptr<QPrinter> copy = MakePrinter(settings.Name);
    if (!copy)
        return nullptr;
    copy->setPageLayout(settings.Layout);
    copy->setCopyCount(settings.Copies);
    copy->setCollateCopies(settings.Collate);
    copy->setDuplex(settings.Duplex);
    copy->setColorMode(settings.Colour);
    copy->setDocName(settings.DocName);
    return copy;
}

}  // namespace

struct TQtPrinterPlatform::TState {
    TState(std::chrono::milliseconds period, std::chrono::milliseconds answerLimit)
        : WatchPeriod(period), Calls(answerLimit)
    {
    }
    ~TState() { Watch.reset(); }  // before Receiver: the watch posts to it

    // Lives on the user-interface thread: the watch's lists are queued to it.
    QObject Receiver;
    std::function<void(std::vector<TRvPrinterRecord>)> Handler;
    std::chrono::milliseconds WatchPeriod;
    std::unique_ptr<TCupsWatch> Watch;
    TServerCalls Calls;

    // The current-printer object: made on first use, forgotten by Discard.
    bool HaveCurrent = false;
    QStringList Names;                  // its list of printers, as it was when made
    std::unique_ptr<QPrinter> Printer;  // null when there was no printer

    std::string JobTitle;
    bool DocumentOpen = false;
    TRecordedPage Page;

    int LimitMs() const { return static_cast<int>(Calls.Limit().count()); }

    void MakeCurrent()
    {
        if (HaveCurrent)
            return;
        TCurrentPrinter current = Calls.Call([limitMs = LimitMs()] { return MakeCurrentPrinter(limitMs); });
        Names = std::move(current.Names);
        Printer = std::move(current.Printer);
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

TQtPrinterPlatform::TQtPrinterPlatform(std::chrono::milliseconds watchPeriod, std::chrono::milliseconds answerLimit)
    : FState(std::make_unique<TState>(watchPeriod, answerLimit))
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
    // Qt's CUPS engine writes the document and then sends it with libcups's
    // shared connection, which waits on a silent server for minutes; it
    // writes it into a file here, and the job goes on a connection of the
    // layer's own with a time limit on every wait.
    const QTemporaryDir spool;
    if (!spool.isValid())
        throw ERvPrinter("TRvPrinter.EndDocument: no room for the document");
    const QString file = spool.filePath(QStringLiteral("page"));
    {
        TSpoolToFile toFile(printer, file);
        // The page is drawn on the whole sheet and the canvas's origin put at
        // the printable area's corner as measured, rather than on Qt's own
        // rounded printable rectangle.
        TFullPage fullPage(printer);
        QPainter painter;
        if (!painter.begin(&printer))
            throw ERvPrinter("TRvPrinter.EndDocument: the printer refused the document");
        // Scan lines are dropped or repeated, never blended; the picture goes
        // into the document at its own resolution and the printer scales it.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.translate(area.Printable.topLeft());
        // Only the printable area reaches the paper, as on a device that
        // cannot print beyond it: a picture larger than the area is cut at
        // its edges instead of running into the margins.
        painter.setClipRect(QRect(QPoint(0, 0), area.Printable.size()));
        for (const auto& draw : draws)
            painter.drawImage(draw.Target, draw.Picture);
        if (!painter.end())
            throw ERvPrinter("TRvPrinter.EndDocument: printing failed");
    }
    const TCupsJobOutcome outcome =
        SendCupsJob(QueueOf(printer.printerName()), printer.docName().toStdString(),
                    QFile::encodeName(file).toStdString(), JobOptions(printer), FState->LimitMs());
    switch (outcome.Kind) {
    case TCupsJobOutcome::TKind::Queued: return;
    case TCupsJobOutcome::TKind::Silent: throw ERvPrinterNoPrinter();
    case TCupsJobOutcome::TKind::Refused: throw ERvPrinter("TRvPrinter.EndDocument: " + outcome.Error);
    }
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
    const QPrinter& current = FState->CurrentPrinter();

    // The dialog works on a copy, so that cancelling leaves the current
    // printer exactly as it was. Making the copy asks the server, and one
    // that does not answer goes no further: Qt's dialog would ask it again on
    // this thread.
    const TPrinterSettings settings{current.printerName(),   current.pageLayout(), current.copyCount(),
                                    current.collateCopies(), current.duplex(),     current.colorMode(),
                                    current.docName()};
    std::unique_ptr<QPrinter> candidate = FState->Calls.Call([settings] { return CopyPrinter(settings); });
    if (!candidate)
        throw ERvPrinterNoPrinter();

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

    // The user may have chosen another queue, with a resolution of its own.
    const std::string chosen = candidate->printerName().toStdString();
    ApplyResolution(*candidate, FState->Calls.Call([chosen] { return CupsQueueResolution(chosen); }));
    UseDeviceMargins(*candidate);
    // The watch may have discarded the current-printer object while the
    // dialog was open; the choice goes to the one in use now.
    FState->MakeCurrent();
    FState->Printer = std::move(candidate);
    return true;
}

bool TQtPrinterPlatform::RunPrinterSetupDialog(QWidget* parent)
{
    const QPrinter& before = FState->CurrentPrinter();
    const QString currentName = before.printerName();
    const QString docName = before.docName();
    const QPageLayout layout = before.pageLayout();

    TPrinterSetupForm form(FState->Calls.Call([] { return SetupPrinters(); }), currentName, layout, parent);
    if (form.exec() != QDialog::Accepted)
        return false;

    // The watch may have discarded the current-printer object while the
    // dialog was open; the choice goes to the one in use now.
    QPrinter& current = FState->CurrentPrinter();
    if (form.ChosenPrinter() != current.printerName()) {
        std::unique_ptr<QPrinter> chosen =
            FState->Calls.Call([name = form.ChosenPrinter()] { return MakePrinter(name); });
        if (!chosen)
            throw ERvPrinterNoPrinter();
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

bool TQtPrinterPlatform::ServerSilent() const
{
    return FState->Calls.Silent();
}

void TQtPrinterPlatform::SetChangeHandler(std::function<void(std::vector<TRvPrinterRecord>)> handler)
{
    FState->Watch.reset();
    FState->Handler = std::move(handler);
    if (!FState->Handler)
        return;
    TState* state = FState.get();
    FState->Watch = std::make_unique<TCupsWatch>(FState->WatchPeriod, FState->Calls.Limit(),
                                                 [state](std::vector<TRvPrinterRecord> records) {
                                                     QMetaObject::invokeMethod(
                                                         &state->Receiver,
                                                         [state, records = std::move(records)]() mutable {
                                                             if (state->Handler)
                                                                 state->Handler(std::move(records));
                                                         },
                                                         Qt::QueuedConnection);
                                                 });
}
