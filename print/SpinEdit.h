#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// A number edit with up and down buttons, with the edit semantics the layout
// dialog relies on (QSpinBox refuses text, clamps while typing and signals
// differently):
// - Value() is the integer the text spells; any other text (empty, a lone
//   sign, a decimal, a number beyond int) reads as MinValue().
// - SetValue clamps into MinValue()..MaxValue() before it shows the value.
// - OnChange runs whenever the text changes, by typing, by the buttons or the
//   Up/Down keys (step 1) or by SetValue, synchronously inside the call that
//   changed it; a text set to what it already is raises nothing. An error
//   thrown by OnChange or OnExit propagates out of SetValue and SetText; when
//   the change came from an event (typing, a button, the focus), the handlers
//   must not throw, so they are expected to run guarded.
// - When the focus leaves the edit for another control of the window, OnExit
//   runs first; then the edit clamps its own value into range (through
//   SetValue, so a change raises OnChange). A window that merely loses the
//   activation does not count as leaving.
// The text is typed freely; nothing is refused or corrected while typing.
class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int Value() const;
    void SetValue(int value);

    int MinValue() const { return FMinValue; }
    int MaxValue() const { return FMaxValue; }
    // Sets the range; the shown value is left as it is until the next clamp.
    void SetRange(int minValue, int maxValue);

    // The text as shown, and setting it as typing would (OnChange on change).
    QString Text() const;
    void SetText(const QString& text);

    // The line edit inside, the focus proxy of the control, and the buttons.
    QLineEdit* Edit() const { return FEdit; }
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

    std::function<void()> OnChange;
    std::function<void()> OnExit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TextChanged(const QString& text);
    void Notify(const QString& text);
    void Step(int delta);
    void Exited();

    QLineEdit* FEdit = nullptr;
    QToolButton* FUp = nullptr;
    QToolButton* FDown = nullptr;
    int FMinValue = 1;
    int FMaxValue = 500;
    QString FLastText;
    bool FSettingText = false;
    bool FEntered = false;  // the focus arrived here and has not left for another control
};
