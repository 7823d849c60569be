/*
 * Shows the About dialog. It fills its labels from the application name and the executable's file
 * version, and turns the maker's web and mail addresses into links. The real target of each link
 * lives in its tool tip and is opened through ShellOpen. An event filter on the dialog and all its
 * children collects Alt+letter presses into FKeyBuffer and shows the credits text when the buffer
 * matches kCredits; releasing Alt empties the buffer. ShowAboutDialog runs the dialog modally on
 * the stack.
 */
#include "app/ui/frmAbout.h"

#include "ui_frmAbout.h"

#include "app/data/WebUpdate.h"
#include "app/ui/frmEnvInfo.h"
#include "foundation/AppStartup.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/WinUtil.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/Format.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>

namespace app {

namespace {

// The show-window value passed to ShellExec when the target should open maximized.
constexpr quint16 kShowMaximized = 3;
const QString kCredits = QStringLiteral("qovx");
const QString kCreditsText = QStringLiteral(
    "AutoGiro har tagits fram av Mirelkovand tillsammans med företagen som använder det.\r\n\r\n"
    "Tack till alla som har testat, frågat och föreslagit förbättringar.");
const QString kNotice = QStringLiteral(
    "Copyright © Mirelkovand. Programmet får användas enligt licensavtalet för Mirelkovand AutoGiro.");

QString link(const QString& text)
{
    // The href is only "#": a click raises linkActivated, and the handlers open the tool tip's
    // target instead. Escaping makes characters such as & or < in the text show literally.
    return QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped());
}

} // namespace

TAboutDialog::TAboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TAboutDialog>())
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);
    // The default ShellOpen asks the shell to "open" the target, with no parameters or folder.
    ShellOpen = [](const QString& target, bool maximized) {
        return foundation::ShellExec(QStringLiteral("open"), target, {}, {},
                                     maximized ? kShowMaximized : foundation::SW_SHOWNORMAL, false);
    };

    const QString title = QCoreApplication::applicationName();
    const QString exe = foundation::ApplicationExeName();
    setWindowTitle(platform::Format(QStringLiteral("Om %s..."), {title}));
    ui->TitleLabel->setText(title + QLatin1Char(' '));
    ui->TitleLabel->setToolTip(exe);
    QFont big = ui->TitleLabel->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    ui->TitleLabel->setFont(big);
    // The version text is read from the executable file itself.
    ui->VersionLabel->setText(platform::Format(QStringLiteral("Version %s"), {foundation::GetFileVersionText(exe)}));

    ui->WebLink->setText(link(kMakerWebAddress));
    ui->WebLink->setToolTip(kMakerWebAddress);
    ui->EmailLink->setText(link(kMakerEmailAddress));
    ui->EmailLink->setToolTip(QStringLiteral("mailto:") + kMakerEmailAddress);
    connect(ui->WebLink, &QLabel::linkActivated, this, [this] { WebLinkClick(); });
    connect(ui->EmailLink, &QLabel::linkActivated, this, [this] { EmailLinkClick(); });
    ui->NoticeLabel->setText(kNotice);
    const QPixmap logo(QStringLiteral(":/rcdata/LOGO"));
    if (!logo.isNull())
        ui->Logo->setPixmap(logo);

    connect(ui->ShowEnvInfo, &QAction::triggered, this, [this] { ShowEnvironmentInfo(this); });

    // Only widgets that exist at this point are filtered; children added later are not.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

TAboutDialog::~TAboutDialog() = default;

QLabel* TAboutDialog::TitleLabel() const { return ui->TitleLabel; }
QLabel* TAboutDialog::VersionLabel() const { return ui->VersionLabel; }
QLabel* TAboutDialog::WebLink() const { return ui->WebLink; }
QLabel* TAboutDialog::EmailLink() const { return ui->EmailLink; }
QAction* TAboutDialog::ShowEnvInfo() const { return ui->ShowEnvInfo; }

void TAboutDialog::WebLinkClick()
{
    if (ShellOpen)
        ShellOpen(ui->WebLink->toolTip(), true);
}

void TAboutDialog::EmailLinkClick()
{
    if (ShellOpen)
        ShellOpen(ui->EmailLink->toolTip(), false);
}

bool TAboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The letter is appended in lower case. For example, Alt+B then Alt+C makes "bc".
        // Returning true swallows the key, so Alt+letter never reaches the dialog's own shortcuts.
        if ((key->modifiers() & Qt::AltModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
            FKeyBuffer += QChar(u'a' + (key->key() - Qt::Key_A));
            // The whole buffer must match. Once more letters are typed, it cannot match again
            // until Alt is released.
            if (FKeyBuffer.compare(kCredits, Qt::CaseInsensitive) == 0)
                foundation::SvMessageDlg(kCreditsText, platform::MsgDlgType::mtInformation,
                                         platform::Buttons(platform::mbOK), 0);
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
        // Releasing Alt starts a new word.
        FKeyBuffer.clear();
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutDialog(QWidget* Parent)
{
    // Without a parent, the dialog centres over whatever window is active.
    TAboutDialog dialog(Parent ? Parent : QApplication::activeWindow());
    dialog.exec();
}

} // namespace app
