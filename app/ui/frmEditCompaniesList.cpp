/*
 * Adds, changes and removes rows of the data module's company list, where each row is an instance
 * named after the folder of an accounting company. Adding takes a company path either from the
 * company search or, while Shift is held, from a typed input; an application-wide key filter
 * tracks Shift. The instance name is derived from the path's folders, and unusable or duplicate
 * names are refused. The row is then posted and a settings file is written for the instance, in a
 * folder of its own under the base work folder. Each settings file that did not exist before goes
 * into FCreated, with any folder made for it, so the caller can remove them.
 */
#include "app/ui/frmEditCompaniesList.h"

#include "ui_frmEditCompaniesList.h"

#include "adklink/SPCSCompanySearch.h"
#include "adklink/widgets/frmSelectSPCSCompany.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/DataSetModel.h"
#include "platform/DialogService.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/widgets/DataSetViewSync.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>

namespace app {

using platform::TClientDataSet;

namespace {

const QString kNamn = QStringLiteral("Namn");
const QString kInstans = QStringLiteral("Instans");

// The folder above a company folder named "admin" (and above a "bokf" over that) is
// what names a bureau's company.
void instanceNameOf(const QString& chosen, QString& name)
{
    QString path = chosen;
    name = adk::CompanyLastComponent(path);
    // Moves one folder up: it drops the last character of the parent path before taking its last
    // component again, and an empty parent leaves both the path and the name empty.
    const auto up = [&] {
        const QString parent = adk::CompanyParentPath(path);
        path = parent.isEmpty() ? QString() : parent.chopped(1);
        name = adk::CompanyLastComponent(path);
    };
    // The comparisons ignore case. A path ending in Byra/bokf/admin steps from admin to bokf to
    // Byra, while one ending in Byra/admin steps once, to Byra. Any other last folder names the
    // instance itself.
    if (name.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0) {
        up();
        if (name.compare(QLatin1String("bokf"), Qt::CaseInsensitive) == 0)
            up();
    }
}

// The instance name is the name of a folder beside the base settings: it must name a
// folder of its own.
bool usableInstanceName(const QString& name)
{
    // "." and ".." would make the instance folder the base folder or its parent, and a slash or
    // backslash would reach into another folder, so each of these is refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Whether another row than `exceptRow` (0-based; -1 none) has that instance name.
bool instanceTaken(const TClientDataSet& list, const QString& name, int exceptRow)
{
    // The match ignores case, so "Byra" and "BYRA" count as the same instance and collide.
    const int field = list.FieldByName(kInstans)->Index();
    for (int row = 0; row < list.RecordCount(); ++row)
        if (row != exceptRow && list.ValueAt(row, field).toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TEditCompaniesList::TEditCompaniesList(TData& Data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TEditCompaniesList>()), Data(Data)
{
    ui->setupUi(this);
    ui->CancelBtn->hide();
    new foundation::TFormFontMaster(this);
    ShowCompanySearch = [](adk::TSelectSPCSCompanyDialog& dialog) { return ExecDialog(dialog); };

    // Only the instances, as they are now.
    TClientDataSet& list = *Data.Foretagslista();
    list.SetFiltered(false);
    list.SetFiltered(true);
    auto* model = new platform::TDataSetModel(&list, this);
    model->setReadOnly(true);
    model->setColumns({{kNamn, kNamn}, {kInstans, kInstans}});
    new platform::TDataSetViewSync(ui->Grid, model);
    ui->Grid->verticalHeader()->hide();
    ui->Grid->setColumnWidth(0, 296);
    ui->Grid->setColumnWidth(1, 200);

    connect(ui->AddCompany, &QAction::triggered, this, [this] { AddCompanyExecute(ui->AddCompany); });
    connect(ui->EditCompany, &QAction::triggered, this, [this] { AddCompanyExecute(ui->EditCompany); });
    connect(ui->RemoveCompany, &QAction::triggered, this, [this] { RemoveCompanyExecute(); });
    // The filter is installed on the application because key events go to whichever child has the
    // focus; the destructor removes it again.
    qApp->installEventFilter(this);
}

TEditCompaniesList::~TEditCompaniesList()
{
    qApp->removeEventFilter(this);
}

QTableView* TEditCompaniesList::Grid() const { return ui->Grid; }
QAction* TEditCompaniesList::AddCompany() const { return ui->AddCompany; }
QAction* TEditCompaniesList::EditCompany() const { return ui->EditCompany; }
QAction* TEditCompaniesList::RemoveCompany() const { return ui->RemoveCompany; }

bool TEditCompaniesList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Only keys sent to this dialog or its children count. A press or release of Shift itself
        // sets the flag directly, while any other key re-reads the Shift modifier, which also
        // catches a Shift held down before the dialog had the focus.
        if (w && (w == this || isAncestorOf(w))) {
            const auto* key = static_cast<QKeyEvent*>(event);
            FManualPaths = key->key() == Qt::Key_Shift ? event->type() == QEvent::KeyPress
                                                       : key->modifiers().testFlag(Qt::ShiftModifier);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEditCompaniesList::AddCompanyExecute(QAction* Sender)
{
    // Clears FManualPaths on every way out of this method (cancel, exception or success), so the
    // next add uses the company search again unless Shift is seen anew.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{FManualPaths};
    try {
        const QString baseFolder =
            Data.GrundSokvagar()->FieldByName(QStringLiteral("Admin Foretag"))->AsString();
        QString chosen;
        if (FManualPaths) {
            platform::InputRequest r;
            r.caption = QString::fromUtf8("Ange sökväg till företaget");
            r.prompt = QString::fromUtf8("Sökväg");
            r.value = baseFolder;
            // Cancelling the input ends the add with nothing changed.
            const std::optional<QString> typed = platform::dialogService().input(r);
            if (!typed)
                return;
            chosen = *typed;
        } else {
            adk::TSelectSPCSCompanyDialog search(this);
            search.SetFullPath(baseFolder);
            if (!ShowCompanySearch(search))
                return;
            chosen = search.FullPath();
        }

        QString name;
        instanceNameOf(chosen, name);
        // The name becomes a folder beside the base settings: one that names no folder
        // of its own, or another instance's, would overwrite those settings.
        TClientDataSet& list = *Data.Foretagslista();
        if (!usableInstanceName(name))
            throw platform::Exception(platform::Format(
                QString::fromUtf8("Sökvägen \"%s\" ger inget namn som kan användas för företaget (\"%s\")."),
                {chosen, name}));
        // For a change, the current row's own name is left out of the check, so picking the same
        // company again is allowed. RecNo counts from 1 and the helper counts from 0, so RecNo 3
        // becomes row 2. For an add, or on an empty list, every row counts.
        const bool edit = Sender == ui->EditCompany && !list.IsEmpty();
        if (instanceTaken(list, name, edit ? list.RecNo() - 1 : -1))
            throw platform::Exception(
                platform::Format(QString::fromUtf8("Det finns redan ett företag med namnet \"%s\" i listan."), {name}));

        if (Sender == ui->EditCompany)
            list.Edit();   // an empty list appends
        else
            list.Append();
        list.FieldByName(kInstans)->SetAsString(name);
        list.FieldByName(kNamn)->SetAsString(name);
        list.Post();

        const QString folder = Data.BaseWorkFolder() + name + QLatin1Char('/');
        // Taken before mkpath, which also succeeds on an existing folder, so that only a folder
        // made here is recorded.
        const bool folderWasThere = QFileInfo(folder).isDir();
        if (!QDir().mkpath(folder))
            throw platform::Exception(
                platform::Format(QString::fromUtf8("Mappen \"%s\" kunde inte skapas."), {folder}));
        // The instance's settings file has the same file name as the main INI file, inside the
        // instance folder.
        const QString file = folder + QFileInfo(Data.IniFileName()).fileName();
        const bool fileWasThere = QFileInfo::exists(file);
        // A settings file comes to hold passwords: the owner's alone, as the others.
        platform::IniFile(file, platform::IniFile::Mode::WriteThrough, platform::FileAccess::OwnerOnly)
            .WriteString(QStringLiteral("Folders"), QStringLiteral("Admin Foretag"), chosen);
        // A file that was already there is not recorded; a folder is recorded only when it was
        // made here and is otherwise left empty.
        if (!fileWasThere)
            FCreated.push_back({file, folderWasThere ? QString() : folder});
    } catch (...) {
        // Every exception, including the refusals above, is reported here, and the dialog stays
        // open.
        TMainForm::ShowException(std::current_exception());
    }
}

// Only the list row is deleted, after a Yes; the instance folder and its settings file stay on
// disk.
void TEditCompaniesList::RemoveCompanyExecute()
{
    TClientDataSet& list = *Data.Foretagslista();
    if (list.IsEmpty())
        return;
    const QString question =
        platform::Format(QString::fromUtf8("Ta bort \"%s\" från listan?"), {list.FieldByName(kNamn)->AsString()});
    if (foundation::SvMessageDlg(question, platform::MsgDlgType::mtWarning,
                                 platform::Buttons(platform::mbYes, platform::mbNo), 0)
        == platform::mrYes)
        list.Delete();
}

} // namespace app
