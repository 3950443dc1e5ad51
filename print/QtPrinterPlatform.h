#pragma once

#include "PrinterPlatform.h"

#include <chrono>
#include <memory>

// The printer platform over Qt PrintSupport and CUPS. The printer list comes
// from libcups (one record per CUPS destination, hidden when the queue does
// not accept jobs); the current-printer object is a QPrinter in high
// resolution made on first use for the default printer (or the first one),
// at the queue's default resolution. Make it on the user-interface thread.
class TQtPrinterPlatform : public TPrinterPlatform {
public:
    // How often the watch reads the CUPS printer list.
    static constexpr std::chrono::milliseconds kWatchPeriod{2000};

    explicit TQtPrinterPlatform(std::chrono::milliseconds watchPeriod = kWatchPeriod);
    ~TQtPrinterPlatform() override;

    std::vector<TRvPrinterRecord> EnumeratePrinters() override;
    int CurrentPrinterIndex() override;
    int DeviceCaps(TRvDeviceCap cap) override;
    void SetJobTitle(const std::string& title) override;
    void BeginDocument() override;
    TRvCanvas& PageCanvas() override;
    void EndDocument() override;
    void AbortDocument() override;
    void Discard() override;
    bool RunPrintDialog(QWidget* parent) override;
    bool RunPrinterSetupDialog(QWidget* parent) override;
    void SetChangeHandler(std::function<void(std::vector<TRvPrinterRecord>)> handler) override;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
