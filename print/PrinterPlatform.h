#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QImage;
class QWidget;

// One installed printer as the enumeration reports it.
struct TRvPrinterRecord {
    std::string Name;          // the queue's name, exact
    std::uint32_t Attributes;  // attribute bits; PRINTER_ATTRIBUTE_HIDDEN marks a printer nothing can print on
    friend bool operator==(const TRvPrinterRecord&, const TRvPrinterRecord&) = default;
};

inline constexpr std::uint32_t PRINTER_ATTRIBUTE_HIDDEN = 0x20;

// The eight metrics of the current printer.
enum class TRvDeviceCap {
    PhysicalWidth,  // the whole sheet, device pixels
    PhysicalHeight,
    PhysicalOffsetX,  // sheet's top-left corner to the printable area's, device pixels
    PhysicalOffsetY,
    HorzRes,  // the printable area, device pixels
    VertRes,
    LogPixelsX,  // device pixels per inch
    LogPixelsY,
};

// The drawing surface of the page being printed: origin at the top-left
// corner of the printable area, units device pixels.
class TRvCanvas {
public:
    virtual ~TRvCanvas() = default;

    // Draws the whole of bitmap stretched into the rectangle (left, top,
    // right, bottom; right and bottom exclusive), without smoothing: rows and
    // columns are dropped or repeated, never blended.
    virtual void StretchDraw(int left, int top, int right, int bottom, const QImage& bitmap) = 0;
};

// What the printer layer needs of the system's printing: the installed
// printers, a current printer with its metrics and its one-page documents,
// the two dialogs and a notification when the printers may have changed.
// Everything but the watch runs on the user-interface thread.
class TPrinterPlatform {
public:
    virtual ~TPrinterPlatform() = default;

    // The installed printers, in the system's order. Throws ERvPrinter when
    // the enumeration itself fails; no printing system at all is an empty list.
    virtual std::vector<TRvPrinterRecord> EnumeratePrinters() = 0;

    // The index of the current printer in the current-printer object's own
    // list of printers; -1 when there is none.
    virtual int CurrentPrinterIndex() = 0;

    // One metric of the current printer, read from the device every call.
    virtual int DeviceCaps(TRvDeviceCap cap) = 0;

    // The job title of the next document.
    virtual void SetJobTitle(const std::string& title) = 0;

    // Begins a document named by the job title and its first page; throws
    // ERvPrinter when the system refuses.
    virtual void BeginDocument() = 0;

    // The surface of the page begun by BeginDocument; valid until the
    // document ends.
    virtual TRvCanvas& PageCanvas() = 0;

    // Ends the page and the document: the job goes to the spooler. Throws
    // ERvPrinter when the system refuses.
    virtual void EndDocument() = 0;

    // Abandons an open document so that nothing of it is printed; does
    // nothing when no document is open. Never throws.
    virtual void AbortDocument() = 0;

    // Discards the current-printer object; the next use makes a fresh one,
    // with a fresh list of printers and the system's default printer current.
    virtual void Discard() = 0;

    // The print dialog (all pages; no page numbers, selection or print to
    // file) and the printer-setup dialog (printer, paper, orientation), modal
    // over parent, starting at the current printer. Return true when the user
    // confirmed; the choice is then the current printer's. On false nothing
    // has changed. Throw ERvPrinterNoPrinter, showing nothing, when there is
    // no current printer (every printer has gone since the snapshot).
    virtual bool RunPrintDialog(QWidget* parent) = 0;
    virtual bool RunPrinterSetupDialog(QWidget* parent) = 0;

    // The settings-change notification. From now on handler is called on the
    // user-interface thread with a fresh list of the printers whenever they
    // may have changed; an empty function unhooks it. The list is taken
    // without blocking the user-interface thread.
    virtual void SetChangeHandler(std::function<void(std::vector<TRvPrinterRecord>)> handler) = 0;
};
