/*
 * Lets the user pick a company folder from those found below a root folder. Found companies are
 * kept in the in-memory dataset FCompanies and shown by the DB list view. Showing the dialog
 * schedules startSearch, which runs FindAdmins on FRoot and then selects FCompany. FindAdmins
 * fills FCompanies from a TSPCSCompanyWalk; while it runs, FWalking disables the controls that
 * could start another search and turns Cancel, closing and rejecting into abort requests through
 * FAbortWalk. SetFullPath, SetRoot and SetCompany choose the root and the row to select, and
 * hiding the dialog records the current row's SubFolder and Name.
 */
#include "adklink/widgets/frmSelectSPCSCompany.h"

#include "ui_frmSelectSPCSCompany.h"

#include "adklink/AdkInfo.h"
#include "adklink/SPCSCompanySearch.h"
#include "foundation/BreatheUnit.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/widgets/DBListView.h"
#include "foundation/widgets/EnterKey.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/DialogService.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QTimer>
#include <functional>

namespace adk {

using platform::TField;

namespace {

// Marks the placeholder row through its Program field, so the row can be found and deleted after
// the search.
const QString kInfo = QStringLiteral("<Info>");
// At most this many problem lines are listed in the warning.
constexpr int kProblemsShown = 20;

struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Unlike the search's own helper, this keeps a lone separator, so "/" stays the file system root.
QString withoutTrailingSeparator(const QString& path)
{
    if (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        return path.chopped(1);
    return path;
}

// An event handler's exception is shown, as the application's handler would.
void guarded(const std::function<void()>& f)
{
    // platform exceptions show their message and other standard exceptions show their what() text;
    // anything else still propagates.
    try {
        f();
    } catch (const platform::Exception& e) {
        foundation::SvMessageDlg(e.message(), platform::MsgDlgType::mtError, platform::Buttons(platform::mbOK), 0);
    } catch (const std::exception& e) {
        foundation::SvMessageDlg(QString::fromLocal8Bit(e.what()), platform::MsgDlgType::mtError,
                                 platform::Buttons(platform::mbOK), 0);
    }
}

} // namespace

TSelectSPCSCompanyDialog::TSelectSPCSCompanyDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSelectSPCSCompanyDialog>()), FAdkInfo(std::make_unique<TAdkInfo>())
{
    ui->setupUi(this);
    auto* enterKey = new foundation::TEnterKey(this);
    // Enter on the list confirms the company selected (the default button), as a
    // double-click does, instead of moving on to the next control.
    enterKey->OnEnterPressed = [this](foundation::TEnterKey&, bool& DoSkipToNextCtrl) {
        // Applies only while the focus is on the list; elsewhere Enter still moves to the next
        // control.
        if (QApplication::focusWidget() == ui->CompaniesList)
            DoSkipToNextCtrl = false;
    };
    new foundation::TFormFontMaster(this);
    ui->RootLabel->addAction(ui->CopyPath);
    ui->RootLabel->addAction(ui->PastePathA);

    // The dataset's fields must exist before columns are bound to them and before the list gets
    // its data source.
    createCompanies();
    foundation::TDBListView* list = ui->CompaniesList;
    for (const char* name : {"Name", "SubFolder", "Version"})
        list->DataColumns().Add()->SetFieldName(QLatin1String(name));
    list->SetKeepSelectionVisible(true);
    list->SetDataSource(&FCompanies);
    list->header()->setSectionsClickable(true);

    connect(ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(ui->BrowseRoot, &QPushButton::clicked, this, [this] { guarded([this] { browseRoot(); }); });
    // Ticking the box searches the current root again with the new depth.
    connect(ui->IncludeSubDirectoriesChk, &QCheckBox::clicked, this, [this] { guarded([this] { FindAdmins(FRoot); }); });
    connect(list, &QAbstractItemView::doubleClicked, this, [this] {
        // During a walk a double-click does not accept the dialog.
        if (!FWalking)
            accept();
    });
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int c) { sortByColumn(c); });
    connect(ui->CopyPath, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(FRoot); });
    connect(ui->PastePathA, &QAction::triggered, this, [this] {
        guarded([this] {
            // The pasted folder is taken as holding a company "tom": it becomes the root.
            QString text = QApplication::clipboard()->text().trimmed();
            if (!text.endsWith(QLatin1Char('/')) && !text.endsWith(QLatin1Char('\\')))
                text += QLatin1Char('/');
            // Appending a dummy company lets SetFullPath treat the pasted folder itself as the
            // root. "D:\Data" becomes root "D:\Data/", while "D:\Data\1234\bokf" becomes root
            // "D:\Data\" with company 1234.
            SetFullPath(text + QStringLiteral("tom"));
        });
    });

    // An empty root falls back to the last company's parent or to the default path; the dialog is
    // not visible yet, so no search runs here.
    SetRoot(QString());
}

TSelectSPCSCompanyDialog::~TSelectSPCSCompanyDialog()
{
    // The view is detached, so it no longer refers to FCompanies once the dialog's members are
    // destroyed.
    ui->CompaniesList->SetDataSource(nullptr);
}

void TSelectSPCSCompanyDialog::createCompanies()
{
    using namespace platform;
    struct Decl {
        const char* name;
        TFieldType type;
        int size;
        const char* label;
        int displayWidth;
    };
    // Size is used only by string fields. A null label keeps the field name as the heading, and a
    // width of 0 keeps the default width.
    const Decl fields[] = {
        {"Program", ftString, 8, nullptr, 0},
        {"Programtype", ftString, 1, "Programtyp", 0},
        {"Version", ftFloat, 0, nullptr, 6},
        {"Opened", ftBoolean, 0, "Öppnat", 0},
        {"Name", ftString, 50, "Företag", 30},
        {"Path", ftString, 255, "Sökväg", 0},
        {"SubFolder", ftString, 255, "Mapp", 20},
        {"BureauID", ftInteger, 0, nullptr, 0},
        {"IsBureau", ftBoolean, 0, nullptr, 0},
        {"FullPath", ftString, 300, nullptr, 0},
    };
    FCompanies.SetName(QStringLiteral("Companies"));
    for (const Decl& d : fields) {
        TField* f = FCompanies.AddField(QLatin1String(d.name), d.type, d.size);
        if (d.label)
            f->SetDisplayLabel(QString::fromUtf8(d.label));
        if (d.displayWidth)
            f->SetDisplayWidth(d.displayWidth);
    }
    // Indexed on Name, so the rows are sorted by company name until a heading is clicked.
    FCompanies.SetIndexFieldNames(QStringLiteral("Name"));
    FCompanies.CreateDataSet();
}

foundation::TDBListView* TSelectSPCSCompanyDialog::CompaniesList() const { return ui->CompaniesList; }
QCheckBox* TSelectSPCSCompanyDialog::IncludeSubDirectoriesChk() const { return ui->IncludeSubDirectoriesChk; }
QPushButton* TSelectSPCSCompanyDialog::OkBtn() const { return ui->OkBtn; }
QPushButton* TSelectSPCSCompanyDialog::CancelBtn() const { return ui->CancelBtn; }
QPushButton* TSelectSPCSCompanyDialog::BrowseRoot() const { return ui->BrowseRoot; }
QLabel* TSelectSPCSCompanyDialog::RootLabel() const { return ui->RootLabel; }
QAction* TSelectSPCSCompanyDialog::CopyPath() const { return ui->CopyPath; }
QAction* TSelectSPCSCompanyDialog::PastePathA() const { return ui->PastePathA; }

// --- Properties ----------------------------------------------------------------------

void TSelectSPCSCompanyDialog::SetRoot(const QString& Value)
{
    BusyCursor busy;
    FRoot = Value;
    // Fallback order: the given value, then the folder holding the last company used, then the
    // default company path.
    if (FRoot.isEmpty())
        FRoot = CompanyParentPath(withoutTrailingSeparator(FAdkInfo->LastCompany()));
    if (FRoot.isEmpty())
        FRoot = FAdkInfo->DefaultCompanyPath();
    const QString shown = withoutTrailingSeparator(FRoot);
    ui->RootLabel->setText(shown);
    ui->RootLabel->setToolTip(shown);
    // Before the dialog is shown, the search is left to showEvent.
    if (isVisible())
        FindAdmins(FRoot);
}

void TSelectSPCSCompanyDialog::SetCompany(const QString& Value)
{
    FCompany = Value;
    // FCompany is kept even when there are no rows yet, so startSearch can select it after the
    // search.
    if (FCompanies.IsEmpty())
        return;
    const QString subFolder = QStringLiteral("SubFolder");
    // Matched on SubFolder without regard to case; when the wanted company is not found, the
    // folder name of the last company is tried instead.
    if (!FCompanies.Locate(subFolder, Value, platform::loCaseInsensitive))
        FCompanies.Locate(subFolder, CompanyLastComponent(withoutTrailingSeparator(FAdkInfo->LastCompany())),
                          platform::loCaseInsensitive);
    ui->CompaniesList->scrollTo(ui->CompaniesList->currentIndex());
}

QString TSelectSPCSCompanyDialog::FullPath() const
{
    // Empty when there is no row; otherwise the current row's folder.
    if (!FCompanies.Active() || FCompanies.IsEmpty())
        return QString();
    return FCompanies.FieldByName(QStringLiteral("FullPath"))->AsString();
}

void TSelectSPCSCompanyDialog::SetFullPath(const QString& Value)
{
    const QString folder = withoutTrailingSeparator(Value);
    const TCompanyPathSplit split = SplitCompanyPath(folder);
    SetRoot(split.Root);
    // A bureau company is looked up by its number, since addCompany stores that number in
    // SubFolder.
    SetCompany(split.BureauNumber > 0 ? QString::number(split.BureauNumber) : CompanyLastComponent(folder));
}

// --- The search ----------------------------------------------------------------------

void TSelectSPCSCompanyDialog::setSearching(bool Searching)
{
    FWalking = Searching;
    // Nothing that starts another search may run inside this one.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->OkBtn, ui->BrowseRoot, ui->IncludeSubDirectoriesChk})
        w->setEnabled(!Searching);
    ui->PastePathA->setEnabled(!Searching);
}

void TSelectSPCSCompanyDialog::FindAdmins(const QString& aRoot)
{
    // Re-entry guard: event handlers that run during the walk can call this again.
    if (FWalking)
        return;
    // Any pending edit is finished before the rows are emptied.
    FCompanies.CheckBrowseMode();
    FCompanies.EmptyDataSet();
    FCompanies.Append();
    FCompanies.FieldByName(QStringLiteral("Program"))->SetAsString(kInfo);
    FCompanies.FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8("Letar efter företag, vänta..."));
    FCompanies.Post();

    foundation::TDBListView* list = ui->CompaniesList;
    list->clearSelection();
    // Painted now, before DisableControls stops the list from following the dataset.
    repaint();
    // The list keeps showing the placeholder while the rows are added behind it.
    FCompanies.DisableControls();
    struct Reattach {
        platform::TClientDataSet& ds;
        // EnableControls runs on every exit, including when the walk throws.
        ~Reattach() { ds.EnableControls(); }
    } reattach{FCompanies};
    // Focus moves to Cancel, the button that aborts, while the other controls are disabled.
    ui->CancelBtn->setFocus();

    TSPCSCompanyWalk walk;
    walk.IncludeSubDirectories = ui->IncludeSubDirectoriesChk->isChecked();
    // The walk reads FAbortWalk at each folder, and AbortWalk sets it from handlers that run
    // inside the walk.
    walk.AbortRequested = [this] { return FAbortWalk; };
    FAbortWalk = false;
    setSearching(true);
    try {
        foundation::Breathe();
        walk.WalkFolder(aRoot);
    } catch (...) {
        setSearching(false);
        throw;
    }
    setSearching(false);

    // Appended in walking order, sorted once.
    const QString index = FCompanies.IndexFieldNames();
    FCompanies.SetIndexFieldNames(QString());
    for (const TSPCSCompany& c : walk.Companies) {
        FCompanies.Append();
        const auto set = [this](const char* field, const QVariant& v) {
            FCompanies.FieldByName(QLatin1String(field))->SetAsVariant(v);
        };
        set("Program", c.Program);
        set("Programtype", c.Programtype);
        set("Version", c.Version ? QVariant(*c.Version) : QVariant());
        set("Opened", c.Opened ? QVariant(*c.Opened) : QVariant());
        set("Name", c.Name);
        set("Path", c.Path);
        set("SubFolder", c.SubFolder);
        // BureauID and IsBureau are set only for bureau companies and stay null otherwise.
        if (c.BureauID > 0) {
            set("BureauID", c.BureauID);
            set("IsBureau", true);
        }
        set("FullPath", c.FullPath);
        FCompanies.Post();
    }
    FCompanies.SetIndexFieldNames(index);
    // The placeholder is removed only after the found rows have been appended.
    if (FCompanies.Locate(QStringLiteral("Program"), kInfo))
        FCompanies.Delete();
    // The first row by the restored index becomes the current row.
    FCompanies.First();
    list->setFocus();

    if (!walk.Problems.isEmpty()) {
        QStringList shown = walk.Problems.mid(0, kProblemsShown);
        // With 25 problems, the first 20 are shown and one more line gives the count of the 5 left
        // out.
        if (walk.Problems.size() > kProblemsShown)
            shown << QString::fromUtf8("... och %1 till").arg(walk.Problems.size() - kProblemsShown);
        foundation::SvMessageDlg(QString::fromUtf8("Följande mappar och filer kunde inte läsas och hoppades över "
                                                   "i sökningen efter företag:")
                                     + QStringLiteral("\r\n\r\n") + shown.join(QStringLiteral("\r\n")),
                                 platform::MsgDlgType::mtWarning, platform::Buttons(platform::mbOK), 0);
    }
}

void TSelectSPCSCompanyDialog::AbortWalk()
{
    // Only a request: the walk stops on entering the next folder.
    FAbortWalk = true;
}

// --- Events --------------------------------------------------------------------------

void TSelectSPCSCompanyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window is painted before the walk begins.
    QTimer::singleShot(10, this, [this] { guarded([this] { startSearch(); }); });
}

void TSelectSPCSCompanyDialog::startSearch()
{
    BusyCursor busy;
    FindAdmins(FRoot);
    // Selected after the search, once the rows to locate exist.
    SetCompany(FCompany);
}

void TSelectSPCSCompanyDialog::hideEvent(QHideEvent* event)
{
    // The current row is remembered when the dialog hides, unless a walk is running; the next
    // showing reselects it through FCompany.
    if (FCompanies.Active() && !FCompanies.IsEmpty() && !FWalking) {
        FCompany = FCompanies.FieldByName(QStringLiteral("SubFolder"))->AsString();
        FCompanyName = FCompanies.FieldByName(QStringLiteral("Name"))->AsString();
    }
    QDialog::hideEvent(event);
}

void TSelectSPCSCompanyDialog::closeEvent(QCloseEvent* event)
{
    if (FWalking) {
        AbortWalk();
        // Closing during a walk only aborts the walk, and the dialog stays open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TSelectSPCSCompanyDialog::reject()
{
    if (FWalking) {
        // A reject, such as Escape, aborts a running walk instead of closing the dialog.
        AbortWalk();
        return;
    }
    QDialog::reject();
}

void TSelectSPCSCompanyDialog::cancelClicked()
{
    if (FWalking) {
        AbortWalk();
        foundation::Breathe(true);
        return;
    }
    reject();
}

void TSelectSPCSCompanyDialog::browseRoot()
{
    platform::FileRequest r;
    r.kind = platform::FileRequest::Folder;
    r.caption = QString::fromUtf8("Välj mappen där företagen finns");
    r.folder = withoutTrailingSeparator(FRoot);
    const QStringList chosen = platform::dialogService().files(r);
    // A cancelled chooser returns no folder and changes nothing.
    if (chosen.isEmpty())
        return;
    foundation::Breathe(true);
    // The dialog is visible, so the new root is searched at once.
    SetRoot(chosen.first());
}

void TSelectSPCSCompanyDialog::sortByColumn(int Column)
{
    // Ignored while walking and for a column outside the list's data columns.
    if (FWalking || Column < 0 || Column >= ui->CompaniesList->DataColumns().Count())
        return;
    // The clicked column's field becomes the sort index.
    FCompanies.SetIndexFieldNames(ui->CompaniesList->DataColumns().Items(Column)->FieldName());
}

} // namespace adk
