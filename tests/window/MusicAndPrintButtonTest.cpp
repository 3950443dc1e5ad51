// The music button, the key S and the print button on the real main window:
// what the window does with the button states, the show and the reports. The
// media player is a recording one, answering as a player does; the printer
// layer runs over a printing system in memory.

#include "WindowTest.h"

#include "BackgroundMusic.h"
#include "MediaPlayer.h"
#include "PictureList.h"
#include "RvPrinters.h"
#include "U_print.h"

#include <QImage>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

// A player that records its commands. It plays a track until the test says
// it has ended; Open fails for the names in FailingOpens, Play when PlayFails.
class TRecordingPlayer : public TMediaPlayer {
public:
    struct TState {
        std::vector<std::string> Commands;
        std::vector<std::string> FailingOpens;
        bool PlayFails = false;
    };
    explicit TRecordingPlayer(TState& state) : S(state) {}

    void SetFileName(const std::string& FileName, const std::string&) override { FName = FileName; }
    void Open() override
    {
        S.Commands.push_back("open " + FName);
        FOpen = false;
        if (std::find(S.FailingOpens.begin(), S.FailingOpens.end(), FName) != S.FailingOpens.end())
            throw EPexaroError("Unrecognized audio format");
        FOpen = true;
        FMode = TMPModes::Stopped;
        FError = NoError;
    }
    void Play() override
    {
        if (!FOpen)
            throw EPexaroError(kNoMediaDevice);
        S.Commands.push_back("play");
        FError = S.PlayFails ? ErrorPlay : NoError;
        if (!S.PlayFails)
            FMode = TMPModes::Playing;
    }
    TMPModes Mode() override
    {
        FError = FOpen ? NoError : ErrorNotOpen;
        return FOpen ? FMode : TMPModes::NotReady;
    }
    void Pause() override
    {
        if (!FOpen)
            throw EPexaroError(kNoMediaDevice);
        S.Commands.push_back("pause");
        if (FMode == TMPModes::Playing)
            FMode = TMPModes::Paused;
        else if (FMode == TMPModes::Paused)
            FMode = TMPModes::Playing;
    }
    int LastError() const override { return FError; }
    void Close() override { FOpen = false; }

private:
    TState& S;
    std::string FName;
    bool FOpen = false;
    TMPModes FMode = TMPModes::NotReady;
    int FError = NoError;
};

struct TMusicShow {
    TMusicShow(const std::vector<std::string>& musicFiles, TRecordingPlayer::TState setup = {})
        : State(std::move(setup)),
          Fixture((WriteJpeg(Root.File("1.jpg"), 8, 8, SolidPattern(0x808080)), Root.Text()), "[DEF]\nTIME=20\n",
                  {1000, 750}, [&](TTempFolder& programFolder, TFormOptions& options) {
                      for (const std::string& name : musicFiles)
                          std::ofstream(programFolder.File(name)) << "music";
                      options.MakeMediaPlayer = [this] { return std::make_unique<TRecordingPlayer>(State); };
                  })
    {
    }
    TF_Form& Form() { return *Fixture.Form; }
    void KeyS() { QTest::keyClick(&Form(), Qt::Key_S); }

    TTempFolder Root;
    TRecordingPlayer::TState State;
    TFormFixture Fixture;
};

TEST(MusicButton, TheFirstTrackInNameOrderStartsWithTheWindowAndSPausesAndResumesIt)
{
    TMusicShow show({"b.mp3", "a.wav", "c.MID"});
    const std::string program = show.Fixture.ProgramFolder.Text();
    EXPECT_EQ(show.State.Commands, (std::vector<std::string>{"open " + program + "a.wav", "play"}));
    EXPECT_TRUE(show.Form().B_play->isEnabled());
    EXPECT_TRUE(show.Form().Timer3->isActive());
    EXPECT_EQ(show.Form().Timer3->interval(), 1000);

    // Keys act only once the search is over.
    show.KeyS();
    EXPECT_EQ(show.State.Commands.size(), 2u);
    show.Fixture.StartShow();
    show.Form().show();

    show.KeyS();
    EXPECT_TRUE(show.Form().B_play->isChecked());
    show.KeyS();
    EXPECT_FALSE(show.Form().B_play->isChecked());
    show.Form().B_play->click();
    EXPECT_TRUE(show.Form().B_play->isChecked());
    EXPECT_EQ(show.State.Commands,
              (std::vector<std::string>{"open " + program + "a.wav", "play", "pause", "pause", "pause"}));
    // Paused: the poll leaves the track alone.
    show.Fixture.Run(&TF_Form::Timer3Timer);
    EXPECT_EQ(show.State.Commands.size(), 5u);
    EXPECT_TRUE(show.Fixture.Desktop.Messages.empty());
}

TEST(MusicButton, WithoutMusicTheButtonAndSReportThatThereIsNoDevice)
{
    TMusicShow show({});
    show.Fixture.StartShow();
    show.Form().show();
    show.KeyS();
    show.Form().B_play->click();
    ASSERT_EQ(show.Fixture.Desktop.Messages.size(), 2u);
    for (const auto& message : show.Fixture.Desktop.Messages) {
        EXPECT_EQ(message.Text, "MCI デバイスがありません.");
        EXPECT_EQ(message.Caption, "Pexaro Ver2.4");
        EXPECT_EQ(message.Icon, TDesktop::TIcon::Error);
    }
    EXPECT_TRUE(show.State.Commands.empty());
}

TEST(MusicButton, ATrackThatDoesNotStartDisablesTheButtonAndSOnlyFlipsIt)
{
    TRecordingPlayer::TState setup;
    setup.PlayFails = true;
    TMusicShow show({"a.wav"}, setup);
    EXPECT_FALSE(show.Form().B_play->isEnabled());
    show.Fixture.StartShow();
    show.Form().show();
    show.KeyS();
    EXPECT_TRUE(show.Form().B_play->isChecked());
    show.KeyS();
    EXPECT_FALSE(show.Form().B_play->isChecked());
    EXPECT_EQ(show.State.Commands.size(), 2u);  // open, play: no pause
    EXPECT_TRUE(show.Fixture.Desktop.Messages.empty());
}

TEST(MusicButton, AFirstTrackThatCannotBeOpenedIsReportedOnceAndTheShowRunsOn)
{
    struct TOpensNothing : TRecordingPlayer {
        using TRecordingPlayer::TRecordingPlayer;
        void Open() override { throw EPexaroError("Unrecognized audio format"); }
    };
    TRecordingPlayer::TState state;
    TTempFolder root;
    WriteJpeg(root.File("1.jpg"), 8, 8, SolidPattern(0x808080));
    TFormFixture fixture(root.Text(), "[DEF]\n", {1000, 750}, [&](TTempFolder& programFolder, TFormOptions& options) {
        std::ofstream(programFolder.File("a.mp3")) << "not music";
        options.MakeMediaPlayer = [&] { return std::make_unique<TOpensNothing>(state); };
    });
    ASSERT_EQ(fixture.Desktop.Messages.size(), 1u);
    EXPECT_EQ(fixture.Desktop.Messages[0].Text, "Unrecognized audio format.");
    EXPECT_TRUE(fixture.Form->B_play->isEnabled());
    EXPECT_TRUE(fixture.Form->Timer1->isActive());
    fixture.StartShow();
    fixture.Run(&TF_Form::Timer3Timer);
    EXPECT_EQ(fixture.Desktop.Messages.size(), 1u);
    EXPECT_EQ(fixture.Form->CurrentIndex(), 0);
}

// A printing system in memory with one printer whose page is A4 at 600 dpi.
class TMemoryPrinters : public TPrinterPlatform {
public:
    struct TCanvas : TRvCanvas {
        void StretchDraw(int, int, int, int, const QImage&) override {}
    } Canvas;
    std::vector<TRvPrinterRecord> Printers;
    std::vector<TRvPrinterRecord> EnumeratePrinters() override { return Printers; }
    int CurrentPrinterIndex() override { return Printers.empty() ? -1 : 0; }
    int DeviceCaps(TRvDeviceCap cap) override
    {
        static const std::map<TRvDeviceCap, int> kA4 = {
            {TRvDeviceCap::PhysicalWidth, 4960},  {TRvDeviceCap::PhysicalHeight, 7016},
            {TRvDeviceCap::PhysicalOffsetX, 100}, {TRvDeviceCap::PhysicalOffsetY, 100},
            {TRvDeviceCap::HorzRes, 4760},        {TRvDeviceCap::VertRes, 6816},
            {TRvDeviceCap::LogPixelsX, 600},      {TRvDeviceCap::LogPixelsY, 600}};
        return kA4.at(cap);
    }
    void SetJobTitle(const std::string&) override {}
    void BeginDocument() override {}
    TRvCanvas& PageCanvas() override { return Canvas; }
    void EndDocument() override {}
    void AbortDocument() override {}
    void Discard() override {}
    bool RunPrintDialog(QWidget*) override { return false; }
    bool RunPrinterSetupDialog(QWidget*) override { return false; }
    void SetChangeHandler(std::function<void(std::vector<TRvPrinterRecord>)>) override {}
};

struct TPrintShow {
    explicit TPrintShow(std::vector<TRvPrinterRecord> printers)
        : Printers((Platform.Printers = std::move(printers), Platform)),
          Fixture((WriteJpeg(Root.File("IMG_0001.JPG"), 160, 120, SolidPattern(0xFF0000)),
                   WriteJpeg(Root.File("IMG_0002.JPG"), 160, 120, SolidPattern(0x00FF00)), Root.Text()),
                  "[DEF]\nTIME=20\n"),
          Dialog(Fixture.Desktop, Printers)
    {
        Fixture.Form->SetPrintDialog(&Dialog);
        Fixture.StartShow();
        Fixture.Form->show();
    }
    TF_Form& Form() { return *Fixture.Form; }

    TTempFolder Root;
    TMemoryPrinters Platform;
    TRvPrinter Printers;
    TFormFixture Fixture;
    TF_Print Dialog;
};

// Closes the dialog each time it opens, as soon as its event loop runs, and
// counts the openings, and those that were modal: a dialog opened once too
// often is counted rather than left waiting for a user.
class TDialogCloser : public QObject {
public:
    explicit TDialogCloser(QDialog& dialog) : FDialog(dialog) { dialog.installEventFilter(this); }
    ~TDialogCloser() override { FDialog.removeEventFilter(this); }

    int Opened = 0;
    int OpenedModally = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &FDialog && event->type() == QEvent::Show) {
            ++Opened;
            OpenedModally += FDialog.isModal() ? 1 : 0;
            QTimer::singleShot(0, &FDialog, [this] { FDialog.reject(); });
        }
        return false;
    }

private:
    QDialog& FDialog;
};

TEST(PrintButton, PausesTheShowAndOpensTheDialogModallyOnThePictureOnShow)
{
    TPrintShow show({{"PDF", 0}});
    TDialogCloser closer(show.Dialog);
    show.Form().B_Print->click();
    EXPECT_EQ(closer.Opened, 1);
    EXPECT_EQ(closer.OpenedModally, 1);
    EXPECT_FALSE(show.Dialog.isVisible());
    EXPECT_TRUE(show.Form().Paused());
    EXPECT_TRUE(show.Form().B_GoStop->isChecked());
    EXPECT_FALSE(show.Form().Timer2->isActive());
    EXPECT_TRUE(show.Fixture.Desktop.Messages.empty());

    // One space resumes the show.
    QTest::keyClick(&show.Form(), Qt::Key_Space);
    EXPECT_FALSE(show.Form().Paused());
    EXPECT_FALSE(show.Form().B_GoStop->isChecked());
    EXPECT_TRUE(show.Form().Timer2->isActive());
}

TEST(PrintButton, WithoutAPrinterTheErrorIsReportedTheDialogStaysHiddenAndTheShowPaused)
{
    TPrintShow show({{"hidden", PRINTER_ATTRIBUTE_HIDDEN}});
    show.Form().B_Print->click();
    ASSERT_EQ(show.Fixture.Desktop.Messages.size(), 1u);
    EXPECT_EQ(show.Fixture.Desktop.Messages[0].Text, "TRvPrinter.CheckNoPrinter: No Printer.");
    EXPECT_EQ(show.Fixture.Desktop.Messages[0].Icon, TDesktop::TIcon::Error);
    EXPECT_FALSE(show.Dialog.isVisible());
    EXPECT_TRUE(show.Form().Paused());
    EXPECT_TRUE(show.Form().B_GoStop->isChecked());
}

TEST(PrintButton, AVanishedPictureDoesNothing)
{
    TPrintShow show({{"PDF", 0}});
    std::filesystem::remove(show.Root.File("IMG_0001.JPG"));
    show.Form().B_Print->click();
    EXPECT_FALSE(show.Form().Paused());
    EXPECT_FALSE(show.Form().B_GoStop->isChecked());
    EXPECT_TRUE(show.Form().Timer2->isActive());
    EXPECT_TRUE(show.Fixture.Desktop.Messages.empty());
}

}  // namespace
