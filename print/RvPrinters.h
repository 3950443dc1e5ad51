#pragma once

#include "PexaroError.h"
#include "PrinterPlatform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

// An error of the printer layer.
class ERvPrinter : public EPexaroError {
public:
    using EPexaroError::EPexaroError;
};

// No usable (visible) printer.
class ERvPrinterNoPrinter : public ERvPrinter {
public:
    ERvPrinterNoPrinter() : ERvPrinter("TRvPrinter.CheckNoPrinter: No Printer") {}
};

// A snapshot of the installed printers, fixed once made.
class TRvAllPrintersInfo {
public:
    explicit TRvAllPrintersInfo(std::vector<TRvPrinterRecord> records);

    // Takes a snapshot from the platform; throws what the enumeration throws.
    static std::unique_ptr<TRvAllPrintersInfo> Take(TPrinterPlatform& platform);

    int Count() const;
    // The record at index (0 ≤ index < Count(), else std::out_of_range).
    const std::string& PrinterName(int index) const;
    std::uint32_t PrinterAttributes(int index) const;

    // Same count and, index by index, the same name (exact) and attributes.
    bool SameAs(const TRvAllPrintersInfo& other) const;

private:
    std::vector<TRvPrinterRecord> FRecords;
};

// A pair of integers: device pixels, or device pixels per inch.
struct TRvPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TRvPoint&, const TRvPoint&) = default;
};

// The process-wide printer object. One per program, made after the
// application object and before the windows, on the user-interface thread.
class TRvPrinter {
public:
    // Takes the first snapshot (throws what the enumeration throws) and hooks
    // the platform's change notification.
    explicit TRvPrinter(TPrinterPlatform& platform);
    // Unhooks the notification.
    ~TRvPrinter();
    TRvPrinter(const TRvPrinter&) = delete;
    TRvPrinter& operator=(const TRvPrinter&) = delete;

    // Returns when the snapshot holds a printer that is not hidden; otherwise
    // sets the cached index to -1 and throws ERvPrinterNoPrinter.
    void CheckNoPrinter();

    // The current printer's metrics, read live; each runs CheckNoPrinter first.
    TRvPoint GetPaperSize();
    TRvPoint GetPrintableOffset();
    TRvPoint GetPrintableSize();
    TRvPoint GetResolution();

    // A one-page document: BeginDocument(title), drawing on PageCanvas(),
    // EndDocument(). AbortDocument() abandons an open one (never throws).
    void BeginDocument(const std::string& title);
    TRvCanvas& PageCanvas();
    void EndDocument();
    void AbortDocument();

    // Caches the platform's current printer index, then runs CheckNoPrinter.
    void ReloadPrinterInfo();

    // What the change notification does with a fresh list: when it differs
    // from the snapshot, the current-printer object is discarded, the new
    // snapshot kept and the cached index set to -1; otherwise nothing changes.
    void PrintersMayHaveChanged(std::vector<TRvPrinterRecord> records);

    const TRvAllPrintersInfo& PrintersInfo() const { return *FPrintersInfo; }
    int CachedIndex() const { return FCachedIndex; }
    TPrinterPlatform& Platform() { return FPlatform; }

private:
    TPrinterPlatform& FPlatform;
    std::unique_ptr<TRvAllPrintersInfo> FPrintersInfo;
    int FCachedIndex = -1;
};

// The print dialog of the layout dialog: runs the platform's print dialog;
// on confirmation the choice is current and ReloadPrinterInfo has run.
class TRvPrintDialog {
public:
    explicit TRvPrintDialog(TRvPrinter& printer) : FPrinter(printer) {}
    // True when the user confirmed. Throws what ReloadPrinterInfo throws.
    bool Execute(QWidget* parent);

private:
    TRvPrinter& FPrinter;
};

// The printer-setup dialog: printer, paper and orientation; same contract.
class TRvPrinterSetupDialog {
public:
    explicit TRvPrinterSetupDialog(TRvPrinter& printer) : FPrinter(printer) {}
    bool Execute(QWidget* parent);

private:
    TRvPrinter& FPrinter;
};
