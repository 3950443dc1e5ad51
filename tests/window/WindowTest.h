#pragma once

#include "EventWait.h"
#include "Fixtures.h"
#include "RecordingDesktop.h"
#include "U_Form.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The desktop of the test program's application object: what its backstop
// reports lands here.
TRecordingDesktop& TestDesktop();

// A main window over a folder of pictures, with its own program folder (for
// pexaro.ini) and a recording desktop. Timers are left to the test: the
// search is awaited, then the poll is called once, as its timer would.
struct TFormFixture {
    // ini: the text of pexaro.ini beside the program; empty: no such file.
    explicit TFormFixture(const std::string& root, const std::string& ini = {}, QSize screen = {1000, 750});
    // prepare may put files into the program folder and set options before
    // the window is made.
    TFormFixture(const std::string& root, const std::string& ini, QSize screen,
                 const std::function<void(TTempFolder& programFolder, TFormOptions& options)>& prepare);
    // Waits for the search, then runs the poll that shows the first picture.
    void StartShow();
    // Runs a handler as the event loop does: an error ends it and is reported.
    void Run(void (TF_Form::*handler)());

    TTempFolder ProgramFolder;
    TRecordingDesktop Desktop;
    std::unique_ptr<TF_Form> Form;
};
