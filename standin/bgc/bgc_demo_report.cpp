// Bankgirot's answer to a payment order, for the demo and the benchmarks: reads the order
// as it was sent ("Till BGC/BET_<yymmdd>_<n>.txt") and writes into a folder the payment
// report Bankgirot would send back for it, a few debits refused. Prints the report's name.
//
//   bgc_demo_report <payment order> <folder>
//
// Bankgirot sees only the file: nothing of the program or the company is read.
#include "standin/bgc/BgcAnswer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

namespace {

// The files are Windows-1252; the records carry digits and references only, so Latin-1
// keeps every byte as it was.
QStringList readLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Kan inte läsa betalningsfilen %1: %2")
                                     .arg(file, f.errorString())
                                     .toLocal8Bit()
                                     .toStdString());
    QStringList lines = QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeLines(const QString& file, const QStringList& lines)
{
    QSaveFile f(file);
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(
            QStringLiteral("Kan inte skriva %1: %2").arg(file, f.errorString()).toLocal8Bit().toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Användning: bgc_demo_report <betalningsfil> <mapp>\n");
        return 2;
    }
    try {
        const QString orderFile = QString::fromLocal8Bit(argv[1]);
        const QString folder = QString::fromLocal8Bit(argv[2]);
        const QStringList order = readLines(orderFile);
        // A few debits come back refused, each on its own (an invoice paid in several
        // debits may have one refused): no cover, and no mandate.
        QHash<int, QChar> refused;
        int i = 0;
        bool payouts = false;
        for (const QString& line : order) {
            payouts = payouts || line.startsWith(QLatin1String("32"));
            if (line.startsWith(QLatin1String("82"))) {
                if (i % 12 == 5)
                    refused.insert(i, QLatin1Char('1'));
                else if (i % 20 == 9)
                    refused.insert(i, QLatin1Char('2'));
                ++i;
            }
        }
        if (i == 0 && !payouts)
            throw std::runtime_error(QStringLiteral("%1 är ingen betalningsfil med dragningar eller utbetalningar.")
                                         .arg(orderFile)
                                         .toLocal8Bit()
                                         .toStdString());
        const QDateTime now = QDateTime::currentDateTime();
        QDir().mkpath(folder);
        // A second answer of the day does not replace the first.
        const QString stem = QDir(folder).filePath(
            QStringLiteral("Betalningsspecifikation_%1").arg(now.toString(QStringLiteral("yyyyMMdd"))));
        QString file = stem + QStringLiteral(".txt");
        for (int n = 2; QFileInfo::exists(file); ++n)
            file = stem + QStringLiteral("_%1.txt").arg(n);
        writeLines(file, bgcstandin::PaymentReportRefusingDebits(order, refused, now));
        std::printf("%s\n", file.toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
