// Writes a contact sheet of the program's pictures: every glyph in every state
// at four times its size on the button face and on the black control bar, the
// window icon, and the search panel picture with its caption and button.
// Usage: glyph_sheet [OUT.png]   (default /tmp/glyphs.png)

#include "Glyphs.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <cstdio>

namespace {

constexpr int Scale = 4;
constexpr int Cell = 20 * Scale + 12;
constexpr int LabelWidth = 70;

struct TColumn {
    QIcon::Mode Mode;
    QIcon::State State;
    const char* Name;
};

constexpr std::array Columns{
    TColumn{QIcon::Normal, QIcon::Off, "normal"},     TColumn{QIcon::Disabled, QIcon::Off, "disabled"},
    TColumn{QIcon::Active, QIcon::Off, "pressed"},    TColumn{QIcon::Normal, QIcon::On, "down"},
    TColumn{QIcon::Disabled, QIcon::On, "down dis."}, TColumn{QIcon::Active, QIcon::On, "down pr."}};

constexpr std::array Glyphs{
    std::pair{TGlyph::Before, "Before"}, std::pair{TGlyph::GoStop, "GoStop"}, std::pair{TGlyph::After, "After"},
    std::pair{TGlyph::End, "End"},       std::pair{TGlyph::Shell, "Shell"},   std::pair{TGlyph::Play, "Play"},
    std::pair{TGlyph::Dir2, "Dir2"},     std::pair{TGlyph::Dir, "Dir"},       std::pair{TGlyph::Print, "Print"}};

void DrawScaled(QPainter& painter, int x, int y, const QPixmap& pixmap)
{
    painter.drawPixmap(QRect(x, y, pixmap.width() * Scale, pixmap.height() * Scale), pixmap);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/glyphs.png");

    const int blockWidth = static_cast<int>(Columns.size()) * Cell;
    const int width = LabelWidth + 2 * blockWidth + 20;
    const int glyphsHeight = 24 + static_cast<int>(Glyphs.size()) * Cell;
    const int height = glyphsHeight + 340;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(0xe8, 0xe8, 0xe8));

    QPainter painter(&sheet);
    painter.setFont(QFont(QStringLiteral("IPAPGothic"), 9));
    const std::array<QColor, 2> faces{QColor(0xc0, 0xc0, 0xc0), QColor(0, 0, 0)};
    for (size_t block = 0; block < faces.size(); ++block) {
        const int left = LabelWidth + static_cast<int>(block) * (blockWidth + 20);
        painter.fillRect(left, 20, blockWidth, glyphsHeight - 20, faces[block]);
        for (size_t column = 0; column < Columns.size(); ++column) {
            painter.setPen(Qt::black);
            painter.drawText(left + static_cast<int>(column) * Cell + 4, 14, QString::fromLatin1(Columns[column].Name));
        }
    }
    for (size_t row = 0; row < Glyphs.size(); ++row) {
        const auto [glyph, name] = Glyphs[row];
        const int top = 24 + static_cast<int>(row) * Cell;
        painter.setPen(Qt::black);
        painter.drawText(4, top + 40, QString::fromLatin1(name));
        const QIcon icon = MakeButtonIcon(glyph);
        const QSize size = GlyphSize(glyph);
        for (size_t block = 0; block < faces.size(); ++block) {
            const int left = LabelWidth + static_cast<int>(block) * (blockWidth + 20);
            for (size_t column = 0; column < Columns.size(); ++column) {
                const TColumn& state = Columns[column];
                if (!icon.availableSizes(state.Mode, state.State).contains(size))
                    continue;
                DrawScaled(painter, left + static_cast<int>(column) * Cell + 4, top + 4,
                           icon.pixmap(size, state.Mode, state.State));
            }
        }
    }

    const int bottom = glyphsHeight + 12;
    const QPixmap windowIcon = MakeWindowIcon().pixmap(QSize(32, 32));
    painter.fillRect(LabelWidth, bottom, 32 * Scale + 16, 32 * Scale + 16, faces[0]);
    DrawScaled(painter, LabelWidth + 8, bottom + 8, windowIcon);
    painter.fillRect(LabelWidth, bottom + 32 * Scale + 24, 32 * Scale + 16, 32 * Scale + 16, faces[1]);
    DrawScaled(painter, LabelWidth + 8, bottom + 32 * Scale + 32, windowIcon);
    painter.drawPixmap(LabelWidth + 32 * Scale + 24, bottom, windowIcon);

    const int panelLeft = LabelWidth + 32 * Scale + 80;
    painter.fillRect(panelLeft - 20, bottom - 6, 316 + 40, 308 + 20, Qt::black);
    painter.fillRect(panelLeft, bottom, 316, 308, QColor(0xc0, 0xc0, 0xc0));
    painter.drawPixmap(panelLeft + 6, bottom + 6, MakeSearchPanelPicture());
    QFont caption(QStringLiteral("IPAPGothic"));
    caption.setPixelSize(19);
    caption.setBold(true);
    painter.setFont(caption);
    painter.setPen(QColor(0xff, 0xff, 0));
    painter.drawText(QRect(panelLeft + 76, bottom + 40, 127, 19), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("ファイル検索中"));
    const QRect button(panelLeft + 104, bottom + 228, 75, 25);
    painter.fillRect(button, QColor(0xd4, 0xd0, 0xc8));
    painter.setPen(Qt::black);
    painter.drawRect(button.adjusted(0, 0, -1, -1));
    QFont buttonFont(QStringLiteral("IPAPGothic"));
    buttonFont.setPixelSize(12);
    painter.setFont(buttonFont);
    painter.drawText(button, Qt::AlignCenter, QStringLiteral("中断"));
    painter.end();

    if (!sheet.save(output)) {
        std::fprintf(stderr, "glyph_sheet: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
