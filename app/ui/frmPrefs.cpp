/*
 * Runs the settings dialog over the data module's and the mail module's settings records, together
 * with the actions on its pages. The constructor binds each page's data-aware controls to one
 * record and fills an in-memory list of SQL authentication modes for a combo. It also opens on the
 * remembered page and connects the actions through a wrapper that shows exceptions instead of
 * letting them leave the slot. Values set from code go through setSetting, which puts a browsing
 * record into edit state first. done takes pending input and checks the bankgiro number and the
 * template setting before accepting. The menu installer lives only inside InstallIntegrationMenu.
 */
#include "app/ui/frmPrefs.h"

#include "ui_frmPrefs.h"

#include "adklink/AdkMnu.h"
#include "adklink/AdkVCL.h"
#include "adklink/widgets/frmSelectSPCSCompany.h"
#include "app/data/dmHtmlMail.h"
#include "app/data/dmMain.h"
#include "app/ui/AutoGiro.h"
#include "app/ui/frmEditCompaniesList.h"
#include "app/ui/frmMain.h"
#include "foundation/AppStartup.h"
#include "foundation/BreatheUnit.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/OrgNoUtil.h"
#include "foundation/WinUtil.h"
#include "foundation/widgets/DbDispLbl.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/DialogService.h"
#include "platform/Format.h"
#include "platform/widgets/DBCtrls.h"

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QShortcut>
#include <utility>

namespace app {

using platform::MsgDlgType;
using platform::TClientDataSet;

namespace {

const QString kAdminForetag = QStringLiteral("Admin Foretag");
const QString kFiler = QStringLiteral("Filer");
const QString kBankGironr = QStringLiteral("BankGironr");
const QString kInvoiceTemplate = QStringLiteral("Invoice Template");
const QString kInvoiceSendMail = QStringLiteral("Invoice Send Mail");

// Category, company and application name under which the program's entries are written into the
// menu file.
const QString kMenuCategory = QStringLiteral("Mirelkovand AutoGiro");
const QString kMenuCompany = QStringLiteral("Mirelkovand");
const QString kMenuApplication = QStringLiteral("AutoGiro");
// Common command-line start of every menu entry; AddMenuItemInAdmin appends each entry's own
// switch to it.
const QString kMenuParameters = QStringLiteral("/ftg %F /register %R /id %U ");

constexpr quint16 kHelpContext = 1;   // the help command that opens a topic by number
constexpr int kDialogHelpContext = 2000;

// Binds every data-aware control and label of a page to its record.
void bindPage(QWidget* Page, TClientDataSet* Record)
{
    // Display labels are bound separately, and only when the record has a field named by the
    // label's DataField property; the other labels stay unbound.
    platform::SetDataSourceOfControls(Page, Record);
    for (foundation::TDBDisplayLabel* label : Page->findChildren<foundation::TDBDisplayLabel*>()) {
        const QString field = label->property("DataField").toString();
        if (Record->FindField(field)) {
            label->SetDataField(field);
            label->SetDataSource(Record);
        }
    }
}

bool yes(const QString& Question)
{
    // True only for Yes; closing the message any other way counts as No.
    return foundation::SvMessageDlg(Question, MsgDlgType::mtConfirmation,
                                    platform::Buttons(platform::mbYes, platform::mbNo), 0)
           == platform::mrYes;
}

void tell(const QString& Text, MsgDlgType Type)
{
    foundation::SvMessageDlg(Text, Type, platform::Buttons(platform::mbOK), 0);
}

} // namespace

void FixDBCheckBoxCaptions(QWidget* Form)
{
    // Boxes without a bound field keep the caption they already have.
    for (platform::TDBCheckBox* box : Form->findChildren<platform::TDBCheckBox*>())
        if (const platform::TField* field = box->Field())
            box->setText(field->DisplayLabel());
}

TPrefsDialog::TPrefsDialog(TData& Data, TMailModule& MailModule, QWidget* parent)
    : QDialog(parent)
    , OpenTemplateDialog(TFileDialog::fdOpen,
                         QStringLiteral("E-aviseringsmall (*.ef.xml|*.ef.xml|Alla filer (*.*)|*.*"))
    , ui(std::make_unique<Ui::TPrefsDialog>())
    , Data(Data)
    , Mail(MailModule)
    , SqlAuthModesCDS(std::make_unique<TClientDataSet>())
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);
    ShowCompanySearch = [](adk::TSelectSPCSCompanyDialog& dialog) { return ExecDialog(dialog); };
    ShowCompaniesList = [](TEditCompaniesList& dialog) { ExecDialog(dialog); };

    // The row number is the stored AuthMode value and indexes the names; for example "Windows" is
    // stored as 3.
    SqlAuthModesCDS->SetName(QStringLiteral("SqlAuthModesCDS"));
    SqlAuthModesCDS->AddField(QStringLiteral("AuthMode"), platform::ftInteger);
    SqlAuthModesCDS->AddField(QStringLiteral("Name"), platform::ftString, 40);
    SqlAuthModesCDS->CreateDataSet();
    const char* const modes[] = {"Automatisk", "SQL", "Visma", "Windows"};
    for (int mode = 0; mode < 4; ++mode)
        SqlAuthModesCDS->AppendRecord({mode, QString::fromLatin1(modes[mode])});

    ui->KontonrfaltCombo->SetListSource(Data.KontonrFalt());
    // Both combos offer the same list of account-number fields.
    ui->BetalarnrfaltCombo->SetListSource(Data.KontonrFalt());
    ui->CompanySqlAuthModeCombo->SetListSource(SqlAuthModesCDS.get());
    bindPage(ui->AllmantPage, Data.AutoGiroInstallningar());
    bindPage(ui->SokvagarPage, Data.Sokvagar());
    bindPage(ui->IntegrationPage, Data.IntegrationSqlUserInfo());
    bindPage(ui->EAviseringPage, Mail.TemplatePrefs());
    bindPage(ui->EPostkontoPage, Mail.MailPrefs());

    FixDBCheckBoxCaptions(this);
    // A remembered index outside the current page count falls back to the first page.
    ui->Pages->setCurrentIndex(RememberedPage >= 0 && RememberedPage < ui->Pages->count() ? RememberedPage : 0);
    // Called before the signals are connected, so the first page's help topic and the enabled
    // state of the company number are right from the start.
    UpdateControls();
    OpenTemplateDialog.InitialDir =
        platform::IncludeTrailingPathDelimiter(Sokvagar().FieldByName(kFiler)->AsString()) + kFolderTemplates;

    connect(ui->Pages, &QTabWidget::currentChanged, this, [this] { UpdateControls(); });
    connect(ui->NyaAgChk, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    // Without a help file the help raises: shown as any failure of an event handler.
    connect(ui->HelpBtn, &QPushButton::clicked, this, TApplication::Guarded([this] { HelpBtnClick(); }));
    // F1 runs the same guarded help as the button.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName(QStringLiteral("HelpKey"));
    connect(helpKey, &QShortcut::activated, this, TApplication::Guarded([this] { HelpBtnClick(); }));
    // Each action is paired with its member handler. The loop's lambda copies handler explicitly
    // because a structured binding cannot be captured by name in C++17.
    const std::pair<QAction*, void (TPrefsDialog::*)()> handlers[] = {
        {ui->BrowseAdmin, &TPrefsDialog::BrowseAdminExecute},
        {ui->TestConnectionA, &TPrefsDialog::TestConnectionAExecute},
        {ui->UpdateIntegrationMenuA, &TPrefsDialog::UpdateIntegrationMenuAExecute},
        {ui->EditCompaniesA, &TPrefsDialog::EditCompaniesAExecute},
        {ui->BrowseAutoGiro, &TPrefsDialog::BrowseAutoGiroExecute},
        {ui->SelInvTmpl, &TPrefsDialog::SelectTemplateFile},
    };
    // An action's failure is shown here: it must not leave the dialog's event loop.
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler = handler] {
            try {
                (this->*handler)();
            } catch (...) {
                TMainForm::ShowException(std::current_exception());
            }
        });
    // Both customer-number edits are watched for losing focus; see eventFilter.
    ui->KundnrForetagEdit->installEventFilter(this);
    ui->KundnrPrivatEdit->installEventFilter(this);
    // Kept as the dialog opened, for acceptBankgiro to compare against.
    FOpenedBankgiro = AutoGiro().FieldByName(kBankGironr)->AsString();
}

TPrefsDialog::~TPrefsDialog()
{
    RememberedPage = ui->Pages->currentIndex();
}

QTabWidget* TPrefsDialog::Pages() const { return ui->Pages; }
QAction* TPrefsDialog::BrowseAdmin() const { return ui->BrowseAdmin; }
QAction* TPrefsDialog::TestConnectionA() const { return ui->TestConnectionA; }
QAction* TPrefsDialog::UpdateIntegrationMenuA() const { return ui->UpdateIntegrationMenuA; }
QAction* TPrefsDialog::EditCompaniesA() const { return ui->EditCompaniesA; }
QAction* TPrefsDialog::BrowseAutoGiro() const { return ui->BrowseAutoGiro; }
QAction* TPrefsDialog::SelInvTmpl() const { return ui->SelInvTmpl; }

TClientDataSet& TPrefsDialog::Sokvagar() const { return *Data.Sokvagar(); }
TClientDataSet& TPrefsDialog::AutoGiro() const { return *Data.AutoGiroInstallningar(); }

void TPrefsDialog::setSetting(TClientDataSet& Record, const QString& Field, const QString& Value)
{
    // A record already in edit or insert state only gets the new value.
    if (Record.State() == platform::dsBrowse)
        Record.Edit();
    Record.FieldByName(Field)->SetAsString(Value);
}

void TPrefsDialog::UpdateControls()
{
    switch (ui->Pages->currentIndex()) {
    // The general page opens topic 2100 and the paths page 2200; every other page falls back to
    // the dialog's topic 2000.
    case pgAllmant: FHelpContext = 2100; break;
    case pgSokvagar: FHelpContext = 2200; break;
    default: FHelpContext = kDialogHelpContext; break;
    }
    // The company customer number applies only while NyaAgChk is unchecked.
    const bool companyNumber = !ui->NyaAgChk->isChecked();
    ui->KundnrForetagEdit->setEnabled(companyNumber);
    ui->KundnrForetagLbl->setEnabled(companyNumber);
}

bool TPrefsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Before the edit itself takes its text on leaving.
    if (event->type() == QEvent::FocusOut
        && (watched == ui->KundnrForetagEdit || watched == ui->KundnrPrivatEdit))
        StripDashesOnExit(static_cast<platform::TDBEdit*>(watched));
    return QDialog::eventFilter(watched, event);
}

void TPrefsDialog::StripDashesOnExit(platform::TDBEdit* Edit)
{
    QString text = Edit->text();
    // Text without a dash, or an edit with no bound field, is left alone. For example "123-45" is
    // written to the field as "12345".
    if (!text.contains(QLatin1Char('-')) || !Edit->Field())
        return;
    text.remove(QLatin1Char('-'));
    try {
        setSetting(*Edit->DataSource(), Edit->DataField(), text);
    } catch (const platform::EConvertError&) {
        // The edit reports the text it cannot take when it is left.
        Edit->setText(text);
    }
}

void TPrefsDialog::HelpBtnClick()
{
    // Help may clear callHelp through the reference; while it stays true, the help file is opened
    // by the shell instead.
    bool callHelp = true;
    foundation::GetWinUtils()->Help(kHelpContext, FHelpContext, callHelp);
    if (callHelp)
        foundation::ShellExec(QStringLiteral("open"), foundation::ApplicationHelpFile, {}, {},
                              foundation::SW_SHOWNORMAL, false);
}

// ---- Folders, files and the company ---------------------------------------------------

void TPrefsDialog::BrowseAutoGiroExecute()
{
    platform::FileRequest r;
    r.kind = platform::FileRequest::Folder;
    // The folder dialog starts in the current files folder, without its trailing delimiter.
    r.folder = platform::ExcludeTrailingPathDelimiter(Sokvagar().FieldByName(kFiler)->AsString());
    const QStringList chosen = platform::dialogService().files(r);
    // A cancelled dialog returns no path and leaves the setting unchanged.
    if (!chosen.isEmpty())
        setSetting(Sokvagar(), kFiler, chosen.first());
}

void TPrefsDialog::SelectTemplateFile()
{
    TClientDataSet& prefs = *Mail.TemplatePrefs();
    // The file dialog starts at the template now set.
    OpenTemplateDialog.FileName = prefs.FieldByName(kInvoiceTemplate)->AsString();
    if (OpenTemplateDialog.Execute())
        setSetting(prefs, kInvoiceTemplate, OpenTemplateDialog.FileName);
}

void TPrefsDialog::BrowseAdminExecute()
{
    adk::TSelectSPCSCompanyDialog search(this);
    search.SetFullPath(Sokvagar().FieldByName(kAdminForetag)->AsString());
    // With no handler, or a cancelled search, the stored company path stays as it was.
    if (!ShowCompanySearch || !ShowCompanySearch(search))
        return;
    setSetting(Sokvagar(), kAdminForetag, search.FullPath());

    TBusyCursor busy;
    foundation::Breathe(true);
    // The connection uses the path just stored. Defaults are fetched only when connecting
    // succeeds.
    Data.AdkDatabase()->SetCompanyPath(Sokvagar().FieldByName(kAdminForetag)->AsString());
    if (Data.ConnectToAdmin(QString(), QString(), QString()))
        FetchDefaultsFromAdmin();
}

bool TPrefsDialog::FetchDefaultsFromAdmin()
{
    if (!Data.AdkDatabase()->Connected())
        return false;
    QString report;
    // Only an empty bankgiro number is filled, so a number the user entered is never overwritten.
    if (AutoGiro().FieldByName(kBankGironr)->AsString().isEmpty()) {
        setSetting(AutoGiro(), kBankGironr, Data.AdkFtgInstallningar()->FieldByAdkIndex(9)->AsString());
        report += QStringLiteral("Bankgiro\r\n");
    }
    // The message appears only when something was actually filled.
    if (!report.isEmpty())
        tell(platform::Format(QString::fromUtf8("Följande information har automatiskt hämtats från Visma "
                                                "Administration:\r\n\r\n%s"),
                              {report}),
             MsgDlgType::mtInformation);
    return true;
}

void TPrefsDialog::TestConnectionAExecute()
{
    TBusyCursor busy;
    // The test uses the text currently in the edits, which may not yet have reached the record.
    if (Data.ConnectToAdmin(ui->AdminForetagEdit->text(), ui->CompanyUserNameEdit->text(),
                            ui->CompanyPasswordEdit->text())) {
        // After a successful test the menu is installed with force, so entries already present are
        // written again instead of being removed.
        if (yes(QString::fromUtf8("Det gick att ansluta till Visma Integration.\r\n\r\nVill du lägga in Mirelkovand "
                                  "AutoGiro i menyn \"Integration\" i Visma Administration?")))
            InstallIntegrationMenu(true);
    } else {
        tell(QStringLiteral("Det gick inte att ansluta till Visma Integration. Kontrollera sökvägen och försök igen."),
             MsgDlgType::mtError);
    }
}

void TPrefsDialog::EditCompaniesAExecute()
{
    TEditCompaniesList dialog(Data, this);
    if (ShowCompaniesList)
        ShowCompaniesList(dialog);
    // Companies created in every list opened during this dialog are collected, so that
    // DiscardCreatedCompanies can undo all of them.
    FCreatedCompanies.insert(FCreatedCompanies.end(), dialog.Created().begin(), dialog.Created().end());
}

void TPrefsDialog::DiscardCreatedCompanies()
{
    // std::exchange empties the list before the loop, so a second call finds nothing to remove.
    for (const TEditCompaniesList::TCreated& c : std::exchange(FCreatedCompanies, {})) {
        QFile::remove(c.file);
        if (!c.folder.isEmpty())
            QDir().rmdir(c.folder);   // only when nothing else came to lie in it
    }
}

// ---- The integration menu -------------------------------------------------------------

void TPrefsDialog::UpdateIntegrationMenuAExecute()
{
    TBusyCursor busy;
    InstallIntegrationMenu(false);
}

void TPrefsDialog::InstallIntegrationMenu(bool aForceInstall)
{
    FVMI = std::make_unique<adk::TAdkMenuInstaller>();
    // The guard resets FVMI on every return path, including an exception, so the installer never
    // outlives the call.
    struct Free {
        std::unique_ptr<adk::TAdkMenuInstaller>& vmi;
        ~Free() { vmi.reset(); }
    } free{FVMI};
    FVMI->SetCategory(kMenuCategory);
    FVMI->SetCompany(kMenuCompany);
    FVMI->SetApplicationName(kMenuApplication);

    QString file = adk::TAdkMenuInstaller::FindIntegrationFile();
    // A found menu file is used only if the user agrees. Otherwise, or when none is found, the
    // user is asked for a file, and an empty answer ends the installation.
    if (!file.isEmpty()
        && !yes(platform::Format(QString::fromUtf8("Hittade menyfilen\r\n\r\n%s.\r\n Vill du uppdatera denna menyfil?"),
                                 {file})))
        file.clear();
    if (file.isEmpty())
        file = adk::TAdkMenuInstaller::AskForFilename();
    if (file.isEmpty()) {
        tell(QString::fromUtf8("Installationen avbröts: ingen menyfil angavs."), MsgDlgType::mtError);
        return;
    }

    FVMI->SetMenuFileName(file);
    FVMI->SetTitle(QStringLiteral("Starta AutoGiro"));
    // Without force the action toggles: when the program's entries are present they are removed;
    // when they are not, all six are added.
    if (FVMI->CheckIfPresent() && !aForceInstall) {
        // A false result means the sub-menu was not created by the application, so it is left in
        // the file.
        if (!FVMI->RemoveFromVismaIntegrationMenu(file, true)) {
            tell(platform::Format(QString::fromUtf8("Undermenyn \"%s\" i menyfilen \"%s\" har inte lagts upp av "
                                                    "applikationen och har därför lämnats kvar."),
                                  {kMenuCategory, file}),
                 MsgDlgType::mtWarning);
            return;
        }
        tell(QString::fromUtf8("Applikationen har tagits bort från Integration-menyn.\r\nGlöm inte att starta om "
                               "Visma Administration"),
             MsgDlgType::mtInformation);
        return;
    }
    // The first entry starts the program with the common parameters only; each other entry adds
    // its own switch.
    const std::pair<const char*, const char*> entries[] = {
        {"Starta AutoGiro", ""},
        {"Skapa fakturaunderlag", "/fakturaunderlag"},
        {"Läs in betalningar", "/betalningar"},
        {"Begär medgivanden", "/medgivanden"},
        {"Läs in medgivanden", "/medgivandesvar"},
        {"Gå till bankens hemsida", "/banken"},
    };
    for (const auto& [title, params] : entries)
        AddMenuItemInAdmin(QString::fromUtf8(title), QString::fromUtf8(params), file);
    tell(QString::fromUtf8("Applikationen har lagts till i Integration-menyn.\r\nGlöm inte att starta om Visma "
                           "Administration"),
         MsgDlgType::mtInformation);
}

void TPrefsDialog::AddMenuItemInAdmin(const QString& aTitle, const QString& aParams, const QString& aFileName)
{
    // Every entry runs this program's executable; for example the payments entry gets
    // kMenuParameters followed by "/betalningar".
    FVMI->SetCommand(foundation::ApplicationExeName());
    FVMI->SetParameters(kMenuParameters + aParams);
    FVMI->SetTitle(aTitle);
    FVMI->InstallToVismaIntegrationMenu(aFileName);
}

// ---- Closing --------------------------------------------------------------------------

bool TPrefsDialog::acceptBankgiro()
{
    const QString number = AutoGiro().FieldByName(kBankGironr)->AsString();
    // Not filled in yet: the processes that need it say so themselves.
    if (platform::Trim(number).isEmpty())
        return true;
    // BankgiroNoDigits returning empty means the text is no bankgiro number at all, which is
    // refused without asking.
    const QString digits = foundation::BankgiroNoDigits(number);
    bool accepted = true;
    if (digits.isEmpty()) {
        tell(platform::Format(QString::fromUtf8("Vårt Bankgironr \"%s\" är inget bankgironummer. Ett bankgironummer "
                                                "har 7 eller 8 siffror, till exempel 123-4566 eller 5050-1055."),
                              {number}),
             MsgDlgType::mtError);
        accepted = false;
    } else if (number != FOpenedBankgiro && !foundation::HasMod10CheckDigit(digits)) {
        accepted = foundation::SvMessageDlgDefButton(
                       platform::Format(QString::fromUtf8("Kontrollsiffran i Vårt Bankgironr \"%s\" stämmer inte: "
                                                          "numret är troligen felskrivet.\r\n\r\nVill du spara det "
                                                          "ändå?"),
                                        {number}),
                       MsgDlgType::mtWarning, platform::Buttons(platform::mbYes, platform::mbNo), 0, platform::mbNo)
                   == platform::mrYes;
    }
    if (!accepted) {
        ui->Pages->setCurrentIndex(pgAllmant);
        ui->BankGironrEdit->setFocus();
        ui->BankGironrEdit->selectAll();
    }
    return accepted;
}

void TPrefsDialog::done(int r)
{
    // Cancel skips every check, so the records' pending edits can be thrown away by the caller.
    if (r != QDialog::Rejected) {
        // What is still being typed counts, as when the control is left.
        for (platform::TDBEdit* edit : findChildren<platform::TDBEdit*>()) {
            // The first edit whose pending text cannot be stored stops closing. Its page is
            // brought forward and the edit gets the focus.
            try {
                edit->UpdateRecord();
            } catch (const platform::Exception& e) {
                tell(e.message(), MsgDlgType::mtError);
                for (int page = 0; page < ui->Pages->count(); ++page)
                    if (ui->Pages->widget(page)->isAncestorOf(edit))
                        ui->Pages->setCurrentIndex(page);
                edit->setFocus();
                return;
            }
        }
        if (!acceptBankgiro())
            return;
        const TClientDataSet& prefs = *Mail.TemplatePrefs();
        // Mailing notices needs a template file, so the dialog stays open on the notices page
        // until one is set or mailing is switched off.
        if (prefs.FieldByName(kInvoiceSendMail)->AsBoolean() && prefs.FieldByName(kInvoiceTemplate)->AsString().isEmpty()) {
            tell(QString::fromUtf8("Det går inte att skicka e-faktura med e-post om ingen fakturamall har angetts."),
                 MsgDlgType::mtWarning);
            ui->Pages->setCurrentIndex(pgEAvisering);
            ui->InvoiceTemplateEdit->setFocus();
            return;
        }
    }
    QDialog::done(r);
}

} // namespace app
