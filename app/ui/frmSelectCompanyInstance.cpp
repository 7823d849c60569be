/*
 * Lets the user pick a company from the data module's company list and switches the data module to
 * that row's instance. The constructor fills the list once from Foretagslista with its filter off
 * and preselects the row whose name matches the current company, ignoring case. OK is enabled only
 * while a row is selected. accept() calls SetInstance under a wait cursor and closes only if that
 * does not throw. ExecuteSelectCompanyDialog skips exec and logs the title when no one can answer.
 */
#include "app/ui/frmSelectCompanyInstance.h"

#include "ui_frmSelectCompanyInstance.h"

#include "app/data/dmHtmlMail.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"
#include "foundation/AppStartup.h"
#include "foundation/WinUtil.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/DialogService.h"

#include <QApplication>
#include <QDebug>
#include <QHeaderView>
#include <QTreeWidget>

namespace app {

TSelectCompanyDialog::TSelectCompanyDialog(TData& Data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSelectCompanyDialog>()), Data(Data)
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);
    ui->CompanyList->setColumnWidth(0, 250);
    ui->CompanyList->setColumnWidth(1, 140);
    ui->VersionLabel->setText(QStringLiteral("Version ")
                              + foundation::GetFileVersionText(foundation::ApplicationExeName(), true, true, true, false));

    connect(ui->CompanyList, &QTreeWidget::itemSelectionChanged, this,
            [this] { ui->OkBtn->setEnabled(!ui->CompanyList->selectedItems().isEmpty()); });
    connect(ui->CompanyList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!ui->CompanyList->selectedItems().isEmpty())
            accept();
    });
    FillCompanyList();
    // Covers the case where FillCompanyList selects nothing, so itemSelectionChanged never fires
    // and the button would keep its designer state.
    ui->OkBtn->setEnabled(!ui->CompanyList->selectedItems().isEmpty());
}

TSelectCompanyDialog::~TSelectCompanyDialog() = default;

QTreeWidget* TSelectCompanyDialog::CompanyList() const { return ui->CompanyList; }
QPushButton* TSelectCompanyDialog::OkBtn() const { return ui->OkBtn; }
QPushButton* TSelectCompanyDialog::CancelBtn() const { return ui->CancelBtn; }
QString TSelectCompanyDialog::VersionText() const { return ui->VersionLabel->text(); }

void TSelectCompanyDialog::FillCompanyList()
{
    QTreeWidget* view = ui->CompanyList;
    view->clear();
    platform::TClientDataSet& list = *Data.Foretagslista();
    list.SetFiltered(false);   // the base company too; it stays off
    const platform::TField* namn = list.FieldByName(QStringLiteral("Namn"));
    const platform::TField* instans = list.FieldByName(QStringLiteral("Instans"));
    // Field positions are read once, so each row's texts are fetched with DisplayTextAt by row and
    // column index.
    const int namnField = namn->Index(), instansField = instans->Index();
    for (int row = 0; row < list.RecordCount(); ++row)
        new QTreeWidgetItem(view, {list.DisplayTextAt(row, namnField), list.DisplayTextAt(row, instansField)});

    const QString current = Data.CompanyName();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(0).compare(current, Qt::CaseInsensitive) == 0) {
            view->setCurrentItem(view->topLevelItem(i));
            break;
        }
}

void TSelectCompanyDialog::accept()
{
    const QList<QTreeWidgetItem*> selected = ui->CompanyList->selectedItems();
    if (selected.isEmpty())
        return;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        try {
            // Column 1 holds the instance, so SetInstance receives the instance text, not the
            // company name.
            Data.SetInstance(selected.first()->text(1));
        } catch (...) {
            TMainForm::ShowException(std::current_exception());
            // Returning before QDialog::accept keeps the dialog open after a failed switch;
            // Restore's destructor has already reset the cursor as the block unwinds.
            return;
        }
    }
    QDialog::accept();
}

void ExecuteSelectCompanyDialog(TData& Data, QWidget* Owner)
{
    TSelectCompanyDialog dialog(Data, Owner);
    // The dialog is still built so that its window title can go into the log line.
    if (!platform::dialogService().interactive()) {
        qInfo().noquote() << QStringLiteral("[%1] -> (avbrutet)").arg(dialog.windowTitle());
        return;
    }
    dialog.exec();
}

} // namespace app
