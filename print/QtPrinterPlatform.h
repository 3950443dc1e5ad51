#pragma once

#include "PrinterPlatform.h"

#include <chrono>
#include <memory>

// The printer platform over Qt PrintSupport and CUPS. The printer list comes
// from libcups (one record per CUPS destination, hidden when the queue does
// not accept jobs); the current-printer object is a QPrinter in high
// resolution made on first use for the default printer (or the first one),
// at the queue's default resolution and with its imageable area. Make it on
// the user-interface thread.
//
// No state of the print server holds the user-interface thread for longer
// than the answer limit: what asks the server through Qt runs on a thread of
// its own (TServerCalls), jobs go on a connection of the layer's own with a
// time limit on every wait, and a server that does not answer in time counts
// as no printer (ERvPrinterNoPrinter). Qt's print dialog, once open, asks the
// server on the user-interface thread itself; it is opened only right after
// the server has answered.
class TQtPrinterPlatform : public TPrinterPlatform {
public:
    // How often the watch reads the CUPS printer list.
    static constexpr std::chrono::milliseconds kWatchPeriod{2000};
    // How long the program waits for the print server at most.
    static constexpr std::chrono::milliseconds kAnswerLimit{3000};

    explicit TQtPrinterPlatform(std::chrono::milliseconds watchPeriod = kWatchPeriod,
                                std::chrono::milliseconds answerLimit = kAnswerLimit);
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

    // Whether a call the server did not answer in time is still running;
    // until it ends, every use of printing that would ask the server is no
    // printer at once.
    bool ServerSilent() const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
