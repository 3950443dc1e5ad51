#include "SpinEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {

// The two buttons share the control's right edge, one above the other.
constexpr int kButtonWidth = 15;

QToolButton* MakeButton(QWidget* parent, Qt::ArrowType arrow, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // The buttons step the value without taking the focus from the edit, so
    // using them is never "leaving" the edit.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QWidget(parent)
{
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("Edit"));
    FUp = MakeButton(this, Qt::UpArrow, "Up");
    FDown = MakeButton(this, Qt::DownArrow, "Down");
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(FEdit);
    FEdit->installEventFilter(this);

    FLastText = FEdit->text();
    connect(FEdit, &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
    connect(FUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const int value = FEdit->text().toInt(&ok, 10);
    return ok ? value : FMinValue;
}

void TSpinEdit::SetValue(int value)
{
    SetText(QString::number(std::clamp(value, FMinValue, std::max(FMinValue, FMaxValue))));
}

void TSpinEdit::SetRange(int minValue, int maxValue)
{
    FMinValue = minValue;
    FMaxValue = maxValue;
}

QString TSpinEdit::Text() const
{
    return FEdit->text();
}

void TSpinEdit::SetText(const QString& text)
{
    // The change is announced from here rather than from QLineEdit's signal,
    // so that an error raised by OnChange reaches the caller of SetText
    // without crossing a Qt frame.
    FSettingText = true;
    FEdit->setText(text);
    FSettingText = false;
    Notify(FEdit->text());
}

void TSpinEdit::TextChanged(const QString& text)
{
    if (!FSettingText)
        Notify(text);
}

void TSpinEdit::Notify(const QString& text)
{
    // Only a real change counts, whatever QLineEdit reports.
    if (text == FLastText)
        return;
    FLastText = text;
    if (OnChange)
        OnChange();
}

void TSpinEdit::Step(int delta)
{
    const long long next = static_cast<long long>(Value()) + delta;
    SetValue(static_cast<int>(
        std::clamp<long long>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

void TSpinEdit::Exited()
{
    if (OnExit)
        OnExit();
    const int value = Value();
    if (std::clamp(value, FMinValue, std::max(FMinValue, FMaxValue)) != value)
        SetValue(value);
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit) {
        if (event->type() == QEvent::FocusIn) {
            FEntered = true;
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window taking the activation (a message box, a menu)
            // leaves the focus where it is within this one. An edit that never
            // received the focus is not left either: when another edit's
            // OnExit takes the focus back while it is on its way here, Qt
            // sends this edit a FocusOut without a FocusIn before it.
            if (FEntered && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                reason != Qt::MenuBarFocusReason) {
                FEntered = false;
                Exited();
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                Step(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int buttonWidth = std::min(kButtonWidth, width() / 2);
    const int editWidth = width() - buttonWidth;
    const int upHeight = height() / 2;
    FEdit->setGeometry(0, 0, editWidth, height());
    FUp->setGeometry(editWidth, 0, buttonWidth, upHeight);
    FDown->setGeometry(editWidth, upHeight, buttonWidth, height() - upHeight);
}
