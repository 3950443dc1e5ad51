#include "PrinterSetupForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

TPrinterSetupForm::TPrinterSetupForm(std::vector<TSetupPrinter> printers, const QString& printer,
                                     const QPageLayout& layout, QWidget* parent)
    : QDialog(parent), FPrinters(std::move(printers)), FPrinterBox(new QComboBox), FPaperBox(new QComboBox),
      FPortrait(new QRadioButton("縦(&O)")), FLandscape(new QRadioButton("横(&A)"))
{
    setWindowTitle("プリンタの設定");

    auto* printerGroup = new QGroupBox("プリンタ");
    auto* printerForm = new QFormLayout(printerGroup);
    printerForm->addRow("プリンタ名(&N):", FPrinterBox);

    auto* paperGroup = new QGroupBox("用紙");
    auto* paperForm = new QFormLayout(paperGroup);
    paperForm->addRow("サイズ(&Z):", FPaperBox);

    auto* orientationGroup = new QGroupBox("印刷の向き");
    auto* orientationLayout = new QVBoxLayout(orientationGroup);
    orientationLayout->addWidget(FPortrait);
    orientationLayout->addWidget(FLandscape);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("キャンセル", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lower = new QHBoxLayout;
    lower->addWidget(paperGroup, 1);
    lower->addWidget(orientationGroup);
    auto* main = new QVBoxLayout(this);
    main->addWidget(printerGroup);
    main->addLayout(lower);
    main->addWidget(buttons);

    for (const TSetupPrinter& offered : FPrinters)
        FPrinterBox->addItem(offered.Name);
    const int index = FPrinterBox->findText(printer);
    FPrinterBox->setCurrentIndex(index >= 0 ? index : 0);
    FillPapers(layout.pageSize());
    (layout.orientation() == QPageLayout::Landscape ? FLandscape : FPortrait)->setChecked(true);

    connect(FPrinterBox, &QComboBox::currentIndexChanged, this, [this] { FillPapers(ChosenPageSize()); });
}

void TPrinterSetupForm::FillPapers(const QPageSize& keep)
{
    FPaperBox->clear();
    const int index = FPrinterBox->currentIndex();
    if (index < 0 || index >= static_cast<int>(FPrinters.size()))
        return;
    const TSetupPrinter& offered = FPrinters[static_cast<std::size_t>(index)];
    int chosen = -1;
    int fallback = 0;
    for (const QPageSize& size : offered.Papers) {
        if (keep.isValid() && size.isEquivalentTo(keep))
            chosen = FPaperBox->count();
        if (size.isEquivalentTo(offered.DefaultPaper))
            fallback = FPaperBox->count();
        FPaperBox->addItem(size.name(), QVariant::fromValue(size));
    }
    FPaperBox->setCurrentIndex(chosen >= 0 ? chosen : fallback);
}

QString TPrinterSetupForm::ChosenPrinter() const
{
    return FPrinterBox->currentText();
}

QPageSize TPrinterSetupForm::ChosenPageSize() const
{
    return FPaperBox->currentData().value<QPageSize>();
}

QPageLayout::Orientation TPrinterSetupForm::ChosenOrientation() const
{
    return FLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
}
