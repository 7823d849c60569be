#include "adklink/AdkMnu.h"

#include "platform/SysUtils.h"

#include <QRegularExpression>

namespace adk {

const QStringList& KnownSwitches()
{
    static const QStringList switches = {
        // the integration menu's values
        QStringLiteral("/register"), QStringLiteral("/prg"), QStringLiteral("/gemfiler"),
        QStringLiteral("/ftg"), QStringLiteral("/id"),
        // its tasks
        QStringLiteral("/banken"), QStringLiteral("/fakturaunderlag"), QStringLiteral("/betalningar"),
        QStringLiteral("/medgivanden"), QStringLiteral("/medgivandesvar"),
        // the program's own
        QStringLiteral("/workfolder"), QStringLiteral("/instance"), QStringLiteral("/nosplash"),
        QStringLiteral("/beta"), QStringLiteral("/debug"), QStringLiteral("/adklog"),
    };
    return switches;
}

namespace {

// The program's own switches in the other spellings it reads them in: a flag with "-"
// in front ("-debug"), and the instance without a slash ("instance=Kund AB"). Such an
// argument ends the switch before it and is no switch of the integration menu.
bool isOwnSwitchSpelling(const QString& arg)
{
    static const QStringList flags = {QStringLiteral("nosplash"), QStringLiteral("beta"), QStringLiteral("debug"),
                                      QStringLiteral("adklog")};
    if (arg.startsWith(QLatin1Char('-')))
        for (const QString& flag : flags)
            if (QStringView(arg).mid(1).compare(flag, Qt::CaseInsensitive) == 0)
                return true;
    const qsizetype instance = arg.indexOf(QLatin1String("instance"), 0, Qt::CaseInsensitive);
    return instance == 0 || (instance == 1 && arg.front() == QLatin1Char('-'));
}

// The switch an argument starts, or the empty text when it starts none.
QString switchOf(const QString& arg)
{
    const qsizetype blank = arg.indexOf(QLatin1Char(' '));
    const QString head = blank < 0 ? arg : arg.left(blank);
    if (head.size() < 2 || head.front() != QLatin1Char('/') || head.indexOf(QLatin1Char('/'), 1) >= 0)
        return {};
    for (const QString& known : KnownSwitches())
        if (head.startsWith(known, Qt::CaseInsensitive))
            return head;
    return {};
}

} // namespace

TAdkCommandLine::TAdkCommandLine() = default;

TAdkCommandLine::TAdkCommandLine(const QString& aCmdLine)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    ParseCommandLine(aCmdLine.split(blanks, Qt::SkipEmptyParts));
}

TAdkCommandLine::TAdkCommandLine(const QStringList& aCmdLines)
{
    ParseCommandLine(aCmdLines);
}

int TAdkCommandLine::IndexOf(const QString& aParam) const
{
    for (qsizetype i = 0; i < FParams.size(); ++i)
        if (FParams.at(i).startsWith(aParam, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

void TAdkCommandLine::ParseCommandLine(const QStringList& Args)
{
    QString name;
    QStringList value;
    bool inSwitch = false;
    for (const QString& arg : Args) {
        if (isOwnSwitchSpelling(arg)) {
            if (inSwitch)
                takeSwitch(name, value.join(QLatin1Char(' ')));
            inSwitch = false;
            continue;
        }
        const QString sw = switchOf(arg);
        if (sw.isEmpty()) {
            if (inSwitch)
                value << arg;
            continue;
        }
        if (inSwitch)
            takeSwitch(name, value.join(QLatin1Char(' ')));
        inSwitch = true;
        name = sw;
        value.clear();
        if (arg.size() > sw.size())
            value << arg.mid(sw.size() + 1);
    }
    if (inSwitch)
        takeSwitch(name, value.join(QLatin1Char(' ')));
}

void TAdkCommandLine::takeSwitch(const QString& name, const QString& rawValue)
{
    const QString value = platform::Trim(rawValue);
    // The names are compared with regard to case and as beginnings, in this order.
    if (name.startsWith(QLatin1String("/register")))
        FRegister = platform::StrToIntDef(value, -1);
    else if (name.startsWith(QLatin1String("/prg")))
        FPrg = value;
    else if (name.startsWith(QLatin1String("/gemfiler")))
        FCommonFiles = value;
    else if (name.startsWith(QLatin1String("/ftg")))
        FCompanyFolder = value;
    else if (name.startsWith(QLatin1String("/id")))
        FUniqueID = value;
    else
        FParams << name + QLatin1Char('=') + value;
}

} // namespace adk
