#pragma once

#include "FakePrinter.h"
#include "Fixtures.h"
#include "SpinEdit.h"
#include "U_print.h"

#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

// The dialog's size edits as the user reads them: "width x height".
inline std::string Size(const TF_Print& dialog)
{
    return dialog.S_Width->Text().toStdString() + " x " + dialog.S_Height->Text().toStdString();
}

// The dialog over a fake printer with the worked example's A4 page, and a
// folder of picture files.
struct TPrintFixture {
    TPrintFixture() : Printer(Platform), Dialog(Desktop, Printer) {}

    // A JPEG of width × height named name, loaded with the shown path the
    // picture list would give it.
    void LoadJpeg(int width, int height, const std::string& name = "photo.jpg")
    {
        WriteJpeg(Folder.File(name), width, height, SolidPattern(Gray(128)));
        Dialog.LoadPicture(Folder.File(name), Folder.File(name));
    }

    void LoadBitmap(int width, int height, const std::string& name = "picture.bmp")
    {
        WriteImage(Folder.File(name), width, height, SolidPattern(Gray(64)));
        Dialog.LoadPicture(Folder.File(name), Folder.File(name));
    }

    // Shows the dialog without a modal loop, active, with the focus in edit.
    bool FocusEdit(TSpinEdit* edit)
    {
        Dialog.show();
        Dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&Dialog))
            return false;
        edit->setFocus(Qt::TabFocusReason);
        return edit->Edit()->hasFocus();
    }

    // Replaces an edit's text by typing it.
    static void Type(TSpinEdit* edit, const QString& text)
    {
        edit->Edit()->selectAll();
        QTest::keyClicks(edit->Edit(), text);
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& message : Desktop.Messages)
            texts.push_back(message.Text);
        return texts;
    }

    TTempFolder Folder;
    TRecordingDesktop Desktop;
    TFakePrinterPlatform Platform;
    TRvPrinter Printer;
    TF_Print Dialog;
};
