#pragma once

#include "PrinterPlatform.h"

#include <map>
#include <stdexcept>

// A printing system in memory, built from what the printer layer expects of
// one: an installed list, a current-printer object that starts at the default
// printer and forgets a chosen one when discarded, metrics that the test may
// change at any time, dialogs answered by the test, and a change notification
// the test fires.
class TFakePrinterPlatform : public TPrinterPlatform {
public:
    class TFakeCanvas : public TRvCanvas {
    public:
        void StretchDraw(int, int, int, int, const QImage&) override { ++Draws; }
        int Draws = 0;
    };

    std::vector<TRvPrinterRecord> Installed;
    int DefaultIndex = 0;
    std::map<TRvDeviceCap, int> Caps;
    bool DialogAnswer = false;
    int DialogChoice = 0;  // the printer a confirmed dialog makes current

    // What the layer did.
    int Enumerations = 0;
    int CapReads = 0;
    int Discards = 0;
    int IndexReads = 0;
    std::string JobTitle;
    std::string DocumentTitle;  // the job title when the document began
    bool DocumentOpen = false;
    int DocumentsEnded = 0;
    int DocumentsAborted = 0;
    TFakeCanvas Canvas;

    std::vector<TRvPrinterRecord> EnumeratePrinters() override
    {
        ++Enumerations;
        return Installed;
    }
    int CurrentPrinterIndex() override
    {
        ++IndexReads;
        if (Installed.empty())
            return -1;
        return FChosen >= 0 ? FChosen : DefaultIndex;
    }
    int DeviceCaps(TRvDeviceCap cap) override
    {
        ++CapReads;
        return Caps[cap];
    }
    void SetJobTitle(const std::string& title) override { JobTitle = title; }
    void BeginDocument() override
    {
        DocumentTitle = JobTitle;
        DocumentOpen = true;
    }
    TRvCanvas& PageCanvas() override
    {
        if (!DocumentOpen)
            throw std::logic_error("no document");
        return Canvas;
    }
    void EndDocument() override
    {
        DocumentOpen = false;
        ++DocumentsEnded;
    }
    void AbortDocument() override
    {
        if (DocumentOpen)
            ++DocumentsAborted;
        DocumentOpen = false;
    }
    void Discard() override
    {
        ++Discards;
        FChosen = -1;
    }
    bool RunPrintDialog(QWidget*) override { return RunDialog(); }
    bool RunPrinterSetupDialog(QWidget*) override { return RunDialog(); }
    void SetChangeHandler(std::function<void(std::vector<TRvPrinterRecord>)> handler) override
    {
        Handler = std::move(handler);
    }

    // The system's printers change to records and the notification fires.
    void Broadcast(std::vector<TRvPrinterRecord> records)
    {
        Installed = records;
        if (Handler)
            Handler(std::move(records));
    }

    std::function<void(std::vector<TRvPrinterRecord>)> Handler;

private:
    bool RunDialog()
    {
        if (DialogAnswer)
            FChosen = DialogChoice;
        return DialogAnswer;
    }

    int FChosen = -1;
};
