// Writes into the demo's "Från BGC" folder the payment report Bankgirot would send for the
// demo's payment order: the invoices "Fakturera" would put into it, a few of them refused.
//
//   bgc_demo_report <work folder>
//
// The accounting program's installation is found as the program finds it (source the
// demo's demo.env first). Nothing in the company changes: the order is built without
// marking an invoice printed, and is not saved.
#include "standin/bgc/BgcAnswer.h"

#include "app/data/dmMain.h"
#include "engine/BGCAdkBankGiro.h"
#include "foundation/AppStartup.h"
#include "foundation/WinUtil.h"
#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Användning: bgc_demo_report <arbetsmapp>\n");
        return 2;
    }
    const QString work = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    foundation::InitStartupEnvironment({work + QStringLiteral("/AutoGiro"), QStringLiteral("/workfolder"), work});
    foundation::ProductFolderName = QStringLiteral("AutoGiro");
    int status = 0;
    {
        QCoreApplication application(argc, argv);
        try {
            app::TData data;
            data.setOnLogMessage([](QObject*, int icon, bool, const QString& msg) {
                if (icon == app::kLogError || icon == app::kLogWarning)
                    std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
            });
            if (!data.ConnectToAdmin({}, {}, {}))
                throw platform::Exception(QStringLiteral("Demoföretaget kan inte öppnas: ") + data.CompanyAdminFolder());
            bgc::TAdkBankGiro& bg = *data.BG();
            bg.setMarkeraFakturaUtsk(false);
            bg.setFakturor(data.GetNonPrintedInvoices());
            bg.TUnderlag().clear();
            bg.TSkapaUnderlag();
            QStringList order = bg.TUnderlag();
            if (order.isEmpty()) {
                std::fprintf(stderr, "Demoföretaget har inga fakturor att fakturera: ingen betalningsfil skrevs.\n");
            } else {
                order.prepend(bg.TOppningspost(false));
                // A few debits come back refused: no cover, and no mandate.
                QHash<QString, QChar> refused;
                int i = 0;
                for (const QString& line : std::as_const(order))
                    if (line.startsWith(QLatin1String("82"))) {
                        const QString reference = line.mid(53, 16).trimmed();
                        if (i % 6 == 2)
                            refused.insert(reference, QLatin1Char('1'));
                        else if (i % 9 == 4)
                            refused.insert(reference, QLatin1Char('2'));
                        ++i;
                    }
                const QDateTime now = QDateTime::currentDateTime();
                const QString folder = data.FilesRootDir() + app::kFolderFromBGC;
                QDir().mkpath(folder);
                const QString file =
                    folder + QStringLiteral("/Betalningsspecifikation_%1.txt").arg(now.toString(QStringLiteral("yyyyMMdd")));
                platform::SaveLinesToFile(file, bgcstandin::PaymentReport(order, refused, now));
                std::printf("%s\n", file.toLocal8Bit().constData());
            }
        } catch (const std::exception& e) {
            const auto* pe = dynamic_cast<const platform::Exception*>(&e);
            std::fprintf(stderr, "%s\n", (pe ? pe->message() : QString::fromUtf8(e.what())).toLocal8Bit().constData());
            status = 1;
        }
    }
    foundation::FinalizeStartupEnvironment();
    return status;
}
