#pragma once

#include "PrinterPlatform.h"

#include <memory>

// The printer platform over Qt PrintSupport and CUPS.
class TQtPrinterPlatform : public TPrinterPlatform {
public:
    TQtPrinterPlatform();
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
