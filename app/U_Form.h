#pragma once

#include "ShowRules.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTimer;
class QToolButton;
class TBackgroundMusic;
class TF_Print;
class TMediaPlayer;
class TDesktop;
class TEffectRandom;
class TExifLineOutput;
class TImage;
class TMyThread;
class TPanel;
class TPictureList;
class TScreenSaverInhibitor;
class TScrollBar;
class TSlideShow;
class TUpDown;
struct TSlideShowSettings;

// What the start-up takes from outside the window.
struct TFormOptions {
    std::vector<std::string> Arguments;  // command-line arguments after the program name
    std::string ProgramFolder;           // the executable's folder, ending in "/"
    // The disk path of the picture shown first (the root folder's path and
    // the picture's name); empty: the first in order.
    std::string StartPicture;
    // The screen's logical size; empty: the primary screen's. The pictures
    // have its device pixels at the primary screen's device-pixel ratio.
    QSize ScreenSize;
    // Makes the media player; empty: the real one over SDL_mixer.
    std::function<std::unique_ptr<TMediaPlayer>()> MakeMediaPlayer;
    // Asked to keep the screen awake while the show runs; outlives the
    // window. None: nothing is asked.
    TScreenSaverInhibitor* ScreenSaver = nullptr;
    // Whether the picture the next step shows is decoded ahead on a thread
    // of its own while the current one is on screen.
    bool DecodeAhead = true;
};

// The main window: a borderless black window over the whole screen that
// shows one picture at a time. It owns the controls, the timers, the picture
// list and the off-screen bitmap; its handlers carry the names of the events
// they answer and forward them to the slide show (TSlideShow), then draw
// what its step composed.
class TF_Form : public QWidget {
    Q_OBJECT
public:
    TF_Form(TDesktop& desktop, TFormOptions options);
    ~TF_Form() override;

    // Components, in the order of the form's layout.
    QTimer* Timer1 = nullptr;
    TImage* Image1 = nullptr;
    TPanel* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* Button1 = nullptr;
    QTimer* Timer2 = nullptr;
    TUpDown* UpDown1 = nullptr;
    QLabel* L_Time = nullptr;
    QLabel* Image2 = nullptr;
    std::unique_ptr<TMediaPlayer> MediaPlayer1;
    QTimer* Timer3 = nullptr;
    QLabel* l_exif = nullptr;
    TPanel* Panel2 = nullptr;
    QLabel* L_File = nullptr;
    QToolButton* B_Dir = nullptr;
    QToolButton* B_play = nullptr;
    QToolButton* B_SHELL = nullptr;
    QToolButton* B_End = nullptr;
    QToolButton* B_After = nullptr;
    QToolButton* B_GoStop = nullptr;
    QToolButton* B_Before = nullptr;
    QLabel* L_Total = nullptr;
    QLabel* L_NowPic = nullptr;
    TScrollBar* ScrollBar1 = nullptr;
    QToolButton* B_Dir2 = nullptr;
    QToolButton* B_Print = nullptr;

    // Read-only views for the program's tests and the overlay.
    const TPictureList& Pictures() const { return *PictureList; }
    const QImage& Offscreen() const { return FOffscreen; }
    const std::string& RootFolder() const { return FRootFolder; }
    bool Searching() const { return FSearchThread != nullptr; }
    TMyThread* SearchThread() const { return FSearchThread; }
    bool Paused() const;
    bool Terminated() const;
    // Whether the show ended because there was no picture to show
    // ("画像がありません"); the program's exit status tells scripts so.
    bool FoundNoPictures() const { return FNoPictures; }
    int NextIndex() const;
    int CurrentIndex() const;
    int ButtonMode() const { return FButtonMode; }
    int SizeMode() const;
    int Effect() const { return FEffect; }
    int Preview() const;
    bool Loop() const;
    bool SoundLoop() const { return FSoundLoop; }
    bool Orientation() const;
    int HideFileName() const { return FHideFileName; }
    int HideExif() const { return FHideExif; }
    int PreviewWidth() const;
    int PreviewHeight() const;
    const TFolderJumps& FolderJumps() const;
    const TBackgroundMusic& Music() const { return *FMusic; }
    // The picture decoded ahead: the disk path of one that is ready (empty
    // when none is), whether one is being decoded now, and how many steps
    // have shown a picture decoded ahead.
    std::string PreparedPicturePath() const;
    bool PreparingPicture() const;
    int PreparedPicturesShown() const;
    // The show itself, for what it prepares for the other keys.
    const TSlideShow& SlideShow() const { return *FSlideShow; }

    // The print-layout dialog that B_Print opens; set once, after both
    // windows exist. Without one the print button only pauses the show.
    void SetPrintDialog(TF_Print* dialog) { FPrintDialog = dialog; }

    // The control bar with the file-name and EXIF lines, as the settings allow.
    void ShowControlBar();
    void HideControlBar();

    // Shows the picture at NextIndex (after the index step) and restarts the
    // show timer; ends the program when the show is over. An error ends the
    // step where it arose and is reported as the slide show says; once the
    // report is answered, the show timer runs again. The show's own steps
    // (its timers) pass over the pictures that failed before.
    void ShowPicture(TStepBy by = TStepBy::User);
    void RestartShowTimer();
    void ShowNoPictures();

    // Event handlers.
    void FormCreate();
    void FormDestroy();
    void FormKeyUp(int key, bool shift);
    void FormMouseUp(Qt::MouseButton button);
    void Image1MouseMove(int x, int y);
    void Button1Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void UpDown1Click();
    void ScrollBar1Scroll(int scrollCode);
    void ScrollBar1Change();
    void B_BeforeClick();
    void B_GoStopClick();
    void B_AfterClick();
    void B_EndClick();
    void B_SHELLClick();
    void B_Dir2Click();
    void B_DirClick();
    void B_playClick();
    void B_PrintClick();

    // Scroll codes of ScrollBar1Scroll.
    enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateControls();
    QTimer* MakeTimer(const char* name, int intervalMs, void (TF_Form::*handler)());
    void CreatePictureArea();
    void CreateSearchPanel();
    void CreateIntervalControl();
    void CreateInfoLabels();
    void CreateControlBar();
    void StackTextsOverPicture();
    void ConnectControls();

    TSlideShowSettings ReadSettingsFile();
    void SearchFinished();
    bool OverOtherControl(const QPoint& position) const;
    void EndProgram();
    void KeepScreenAwake(bool awake);
    void PointerMoved();
    void HidePointer();
    void HoldShow();
    void StepByUser(void (TSlideShow::*target)() = nullptr);

    bool StepOrEndShow(TStepBy by);
    void DrawStep();
    void ClearPictureArea();
    void ShowFileLine();
    void RunTransition();
    void ShowPosition();
    template <class F>
    void Guarded(F&& handler);

    TDesktop& FDesktop;
    TFormOptions FOptions;

    TMyThread* FSearchThread = nullptr;
    int FEffect = 0;
    bool FScrolling = false;
    int FHideFileName = 0;
    int FButtonMode = 0;
    int FHideExif = 0;
    bool FBarByMouse = false;
    bool FSoundLoop = false;
    bool FNoPictures = false;
    QImage FOffscreen;
    std::unique_ptr<TPictureList> PictureList;
    // The show's state and its steps; made once the settings are read. Goes
    // before the list and the bitmaps, and with it the decode-ahead worker.
    std::unique_ptr<TSlideShow> FSlideShow;
    // The EXIF line's label as a show step writes it.
    std::unique_ptr<TExifLineOutput> FExifLine;
    std::unique_ptr<TEffectRandom> FRandom;
    // After MediaPlayer1, so that the music lets go of the player first.
    std::unique_ptr<TBackgroundMusic> FMusic;
    TF_Print* FPrintDialog = nullptr;
    // Hides the pointer over the picture once it has rested a while.
    QTimer* FPointerTimer = nullptr;
    std::string FRootFolder;
    std::string FProgramFolder;
    int FPercentage = 100;
};
