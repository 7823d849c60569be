/*
 * Searches customers for a dialog. The typed text is matched first against customer numbers and,
 * only when no number matches, against names, through SQL on the ODBC connection. The hits are
 * then filtered and ranked in Swedish order in memory. AdkKunder is emptied, and each number kept,
 * at most kShown, is passed to AdkNavFind. The grid shows that same dataset read-only through a
 * TDataSetModel kept in step by TDataSetViewSync, so the chosen customer is the row current in
 * AdkKunder when the dialog closes. The buttons, the F3 and F5 shortcuts and a grid double-click
 * all go through the two actions.
 */
#include "app/ui/frmSearchForCustomer.h"

#include "ui_frmSearchForCustomer.h"

#include "adklink/AdkVCL.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/Collation.h"
#include "platform/DataSetModel.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/widgets/DataSetViewSync.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <algorithm>

namespace app {

namespace {

// Upper bound on the numbers customersBeginningWith returns; the header's "at most six" depends on
// this value.
constexpr size_t kShown = 6;

// A LIKE pattern for the texts that begin with aText. The wildcards and the escape
// character stand for themselves; a character beyond ASCII matches any one character,
// since SQLite folds the case of ASCII letters only: the caller checks those.
QString beginsWithPattern(const QString& aText)
{
    QString pattern;
    for (const QChar c : aText) {
        // Example: "Åke" gives "_ke%". The query then returns every row with any first character
        // followed by ke in any ASCII case, and StartsTextSv in customersBeginningWith drops the
        // rows that do not really match.
        if (c.unicode() > 0x7f) {
            pattern += QLatin1Char('_');
            continue;
        }
        // Example: "50%" becomes "50\%%". The backslash pairs with the query's ESCAPE '\' clause,
        // so the typed percent sign must appear literally.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    // The trailing '%' makes this a prefix match. An empty aText gives "%", so every row with a
    // non-null column reaches the in-memory filter.
    return pattern + QLatin1Char('%');
}

// The numbers of the first customers in Swedish text order whose column begins with
// aText, letter case aside; at most kShown.
QStringList customersBeginningWith(TADOConnection& aDb, const QString& aColumn, const QString& aText)
{
    TADOQuery q;
    q.SetConnection(&aDb);
    // aColumn is spliced into the SQL text, so only the fixed column names passed by
    // SearchNowAExecute go here; the typed text goes in as a bound parameter.
    q.SetSQL({QStringLiteral("select kundnr, %1 as sokt from kund where %1 like :text escape '\\'").arg(aColumn)});
    q.SetParam(QStringLiteral("text"), beginsWithPattern(aText), platform::ftString);
    q.Open();
    struct Hit {
        QString key;
        QString kundnr;
    };
    std::vector<Hit> hits;
    const platform::TField* kundnr = q.FieldByName(QStringLiteral("kundnr"));
    const platform::TField* key = q.FieldByName(QStringLiteral("sokt"));
    // The LIKE result can hold extra rows because of the '_' wildcards; StartsTextSv on the
    // trimmed value makes the real case-insensitive Swedish prefix test.
    for (q.First(); !q.Eof(); q.Next()) {
        QString text = platform::Trim(key->AsString());
        if (platform::StartsTextSv(aText, text))
            hits.push_back({std::move(text), platform::Trim(kundnr->AsString())});
    }
    // first marks the end of the kept prefix. With 20 hits it is begin()+6; with 3 hits it is
    // end(), so partial_sort then orders all of them.
    const auto first = hits.begin() + qsizetype(std::min(hits.size(), kShown));
    // Only the kept prefix is fully ordered. Ties on the searched text fall back to kundnr, so
    // equal names always keep the same six customers.
    std::partial_sort(hits.begin(), first, hits.end(), [](const Hit& a, const Hit& b) {
        const int c = platform::CompareStrSv(a.key, b.key);
        return c != 0 ? c < 0 : platform::CompareStrSv(a.kundnr, b.kundnr) < 0;
    });
    QStringList numbers;
    for (auto it = hits.begin(); it != first; ++it)
        numbers << it->kundnr;
    return numbers;
}

} // namespace

TSearchCustomerDialog::TSearchCustomerDialog(TData& Data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSearchCustomerDialog>()), Data(Data)
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);

    // The shared AdkKunder dataset is opened here if it is closed. The grid model shows this same
    // dataset, so whatever SearchNowAExecute puts in it is what the grid lists.
    adk::TAdkDataSet& kunder = *Data.AdkKunder();
    if (!kunder.Active())
        kunder.MakeOpen();
    auto* model = new platform::TDataSetModel(&kunder, this);
    model->setReadOnly(true);
    std::vector<platform::TDataSetModel::Column> columns;
    for (const char* name : {"KUNDNR", "NAMN", "KORTNAMN", "POSTADR", "POSTADR2", "POSTNR", "ORT", "LAND", "TEL",
                             "TEL2", "REF", "ORGNR"})
        columns.push_back({QString::fromLatin1(name), QString()});
    model->setColumns(columns);
    new platform::TDataSetViewSync(ui->KunderGrid, model);
    // Column 1 is NAMN, the second field in the list above.
    ui->KunderGrid->setColumnWidth(1, 226);
    ui->KunderGrid->verticalHeader()->hide();

    // The actions take the button captions and are added to the dialog, so F3 and F5 work wherever
    // the focus is. Buttons and double-click only trigger the actions, which keeps one code path
    // per command.
    FSearchNowA = new QAction(ui->SokBtn->text(), this);
    FSearchNowA->setObjectName(QStringLiteral("SearchNowA"));
    FSearchNowA->setShortcut(Qt::Key_F3);
    FSelectCustA = new QAction(ui->ValjBtn->text(), this);
    FSelectCustA->setObjectName(QStringLiteral("SelectCustA"));
    FSelectCustA->setShortcut(Qt::Key_F5);
    addActions({FSearchNowA, FSelectCustA});
    connect(FSearchNowA, &QAction::triggered, this, &TSearchCustomerDialog::SearchNowAExecute);
    connect(FSelectCustA, &QAction::triggered, this, &TSearchCustomerDialog::SelectCustAExecute);
    connect(ui->SokBtn, &QPushButton::clicked, FSearchNowA, &QAction::trigger);
    connect(ui->ValjBtn, &QPushButton::clicked, FSelectCustA, &QAction::trigger);
    connect(ui->KunderGrid, &QTableView::doubleClicked, FSelectCustA, &QAction::trigger);
}

TSearchCustomerDialog::~TSearchCustomerDialog() = default;

QLineEdit* TSearchCustomerDialog::SearchEdit() const { return ui->SokEdit; }
QTableView* TSearchCustomerDialog::Grid() const { return ui->KunderGrid; }

bool TSearchCustomerDialog::Execute(TData& Data, QWidget* Owner)
{
    TSearchCustomerDialog dialog(Data, Owner);
    // The emptiness check is repeated after exec, so the result also holds when the dialog is
    // accepted by a path other than SelectCustAExecute.
    return dialog.exec() == QDialog::Accepted && !Data.AdkKunder()->IsEmpty();
}

void TSearchCustomerDialog::SearchNowAExecute()
{
    // Called from a click: an error is shown here and goes no further.
    try {
        // Restore's destructor removes the wait cursor on every exit from the try block, including
        // an exception, before the catch shows the error.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        const QString text = ui->SokEdit->text();
        TADOConnection& db = *Data.OdbcDb();
        // A number match wins: names are searched only when no customer number begins with the
        // text.
        QStringList found = customersBeginningWith(db, QStringLiteral("kundnr"), text);
        if (found.isEmpty())
            found = customersBeginningWith(db, QStringLiteral("namn"), text);

        adk::TAdkDataSet& kunder = *Data.AdkKunder();
        {
            // Enable turns controls back on when the block ends, even if a lookup throws, so the
            // grid is not left frozen while rows are replaced.
            kunder.DisableControls();
            struct Enable {
                adk::TAdkDataSet& ds;
                ~Enable() { ds.EnableControls(); }
            } enable{kunder};
            kunder.EmptyDataSet();
            kunder.SetAdkSortOrder(adk::asKundnr);
            for (const QString& kundnr : found)
                kunder.AdkNavFind(kundnr, true, true);
            // Makes the first row current, so choosing without a click picks it.
            kunder.First();
        }
        // An empty result is reported, not thrown, so the dialog stays open for another search.
        if (kunder.IsEmpty()) {
            foundation::SvMessageDlg(
                platform::Format(QStringLiteral("Ingen kund med kundnummer eller namn som börjar på  \"%s\" hittas i "
                                                "Visma Administration."),
                                 {text}),
                platform::MsgDlgType::mtError, platform::Btn(platform::mbOK), 0);
        }
    } catch (...) {
        TMainForm::ShowException(std::current_exception());
    }
}

void TSearchCustomerDialog::SelectCustAExecute()
{
    // With nothing found, choosing closes the dialog as cancelled instead of leaving it open.
    if (Data.AdkKunder()->IsEmpty())
        reject();
    else
        accept();
}

} // namespace app
