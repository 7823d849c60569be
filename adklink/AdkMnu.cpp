#include "adklink/AdkMnu.h"

#include "foundation/WinUtil.h"
#include "platform/Ansi.h"
#include "platform/DialogService.h"
#include "platform/Format.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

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

// The switch an argument starts ("/name": a "/" and no other before its first blank), or
// the empty text when it starts none. `known` tells whether the program knows it.
QString switchOf(const QString& arg, bool& known)
{
    known = false;
    const qsizetype blank = arg.indexOf(QLatin1Char(' '));
    const QString head = blank < 0 ? arg : arg.left(blank);
    if (head.size() < 2 || head.front() != QLatin1Char('/') || head.indexOf(QLatin1Char('/'), 1) >= 0)
        return {};
    known = std::any_of(KnownSwitches().begin(), KnownSwitches().end(),
                        [&](const QString& name) { return head.startsWith(name, Qt::CaseInsensitive); });
    return head;
}

// The switches whose value is a folder, a name or a number.
bool takesValue(const QString& sw)
{
    static const QStringList names = {QStringLiteral("/register"), QStringLiteral("/prg"), QStringLiteral("/gemfiler"),
                                      QStringLiteral("/ftg"),      QStringLiteral("/id"),  QStringLiteral("/workfolder"),
                                      QStringLiteral("/instance")};
    for (const QString& n : names)
        if (sw.startsWith(n, Qt::CaseInsensitive))
            return true;
    return false;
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
        bool known = false;
        const QString sw = switchOf(arg, known);
        // A switch the program does not know is a switch of its own all the same, so that
        // it never joins the value before it; only as the first word after a switch that
        // takes a folder or name and has none yet is it that value ("/ftg /AB": a folder
        // right below the root).
        if (sw.isEmpty() || (!known && inSwitch && value.isEmpty() && takesValue(name))) {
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

// ---- The menu installer ------------------------------------------------------------------

namespace {

const QString kRoot = QStringLiteral("DynamicMenuSetup");
const QString kMenu = QStringLiteral("Menu");
const QString kMenuItem = QStringLiteral("MenuItem");
const QString kName = QStringLiteral("Name");
const QString kPath = QStringLiteral("Path");
const QString kParameters = QStringLiteral("Parameters");
const QString kMetaApp = QStringLiteral("meta_app");
const QString kMetaCompany = QStringLiteral("meta_company");
const QString kNewFileEncoding = QStringLiteral("ISO-8859-1");

// The encoding an XML declaration ("version=... encoding=...") names; empty when none.
QString encodingOf(const QString& declaration)
{
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    const QRegularExpressionMatch m = re.match(declaration);
    return m.hasMatch() ? m.captured(2).trimmed() : QString();
}

bool isWindows1252(const QString& encoding)
{
    return encoding.compare(QLatin1String("windows-1252"), Qt::CaseInsensitive) == 0
           || encoding.compare(QLatin1String("cp1252"), Qt::CaseInsensitive) == 0;
}

// The document as the bytes of the encoding its declaration names (UTF-8 without one).
// A character that encoding cannot hold is written as a character reference.
QByteArray encodeDocument(const QDomDocument& doc)
{
    // The declaration is written as it stands; the XML writer would rewrite it, and
    // refuses an encoding that Qt cannot convert to.
    QString encoding;
    QString text;
    const QDomNode first = doc.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml")) {
        const QString declaration = first.toProcessingInstruction().data();
        encoding = encodingOf(declaration);
        QDomDocument rest = doc.cloneNode(true).toDocument();
        rest.removeChild(rest.firstChild());
        text = QStringLiteral("<?xml ") + declaration + QStringLiteral("?>\n") + rest.toString(2);
    } else {
        text = doc.toString(2);
    }
    if (encoding.isEmpty())
        return text.toUtf8();

    std::function<QByteArray(const QString&)> encode;
    if (isWindows1252(encoding)) {
        encode = [](const QString& s) {
            const QByteArray b = platform::StringToAnsi(s);
            return platform::AnsiToString(b) == s ? b : QByteArray();
        };
    } else {
        const std::optional<QStringConverter::Encoding> e = QStringConverter::encodingForName(encoding.toUtf8().constData());
        if (!e)
            throw platform::Exception(platform::Format(QString::fromUtf8("Teckenkodningen \"%s\" stöds inte."), {encoding}));
        if (*e == QStringConverter::Utf8)
            return text.toUtf8();
        if (*e != QStringConverter::Latin1)
            return QStringEncoder(*e, QStringConverter::Flag::WriteBom)(text);
        encode = [](const QString& s) {
            return s.size() == 1 && s.at(0).unicode() <= 0xFF ? QByteArray(1, char(s.at(0).unicode())) : QByteArray();
        };
    }
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString ch = text.mid(i, n);
        const QByteArray b = encode(ch);
        if (b.isEmpty())
            out += "&#x" + QByteArray::number(ch.toUcs4().value(0), 16).toUpper() + ';';
        else
            out += b;
        i += n - 1;
    }
    return out;
}

// Parses the file's bytes into doc; a Windows-1252 declaration is decoded here, as the
// XML reader knows only the encodings of the Unicode standard and Latin-1.
void parseDocument(QDomDocument& doc, const QByteArray& bytes)
{
    QString error;
    int line = 0;
    int column = 0;
    bool ok = false;
    const qsizetype end = bytes.indexOf("?>");
    if (bytes.startsWith("<?xml") && end > 0 && isWindows1252(encodingOf(QString::fromLatin1(bytes.left(end)))))
        ok = doc.setContent(platform::AnsiToString(bytes), &error, &line, &column);
    else
        ok = doc.setContent(bytes, &error, &line, &column);
    if (!ok)
        throw platform::Exception(platform::Format(QString::fromUtf8("%s (rad %d, kolumn %d)"), {error, line, column}));
}

// Whether an element carries the mark: an element without the attribute is nobody's,
// so that removing never takes what no program marked as its own.
bool marked(const QDomElement& e, const QString& attribute, const QString& value)
{
    return e.hasAttribute(attribute) && e.attribute(attribute) == value;
}

} // namespace

TAdkMenuInstaller::TAdkMenuInstaller() = default;

TAdkMenuInstaller::~TAdkMenuInstaller()
{
    deactivate();
}

void TAdkMenuInstaller::SetMenuFileName(const QString& v)
{
    FMenuFile = v;
    if (!v.isEmpty() && QFileInfo::exists(v))
        LoadMenuFile(v);
}

QString TAdkMenuInstaller::FindIntegrationFile()
{
    const QString folder = foundation::GetCommonAppDataFolder() + QStringLiteral("SPCS/SPCS Administration/Gemensamma filer");
    if (!QFileInfo(folder).isDir())
        return QString();
    return folder + QStringLiteral("/DynamicMenu.xml");
}

QString TAdkMenuInstaller::AskForFilename()
{
    platform::FileRequest r;
    r.kind = platform::FileRequest::Open;
    r.filter = QStringLiteral("XML-filer (*.xml)");
    r.defaultExt = QStringLiteral("xml");
    const QStringList files = platform::dialogService().files(r);
    return files.isEmpty() ? QString() : files.first();
}

void TAdkMenuInstaller::activate()
{
    if (FActive)
        return;
    if (!FXdoc)
        FXdoc = std::make_unique<QDomDocument>();
    FXdoc->clear();
    if (FDocFileName.isEmpty()) {
        FActive = true;
        return;
    }
    try {
        QFile file(FDocFileName);
        if (!file.open(QIODevice::ReadOnly))
            throw platform::Exception(file.errorString());
        parseDocument(*FXdoc, file.readAll());
    } catch (const platform::Exception& e) {
        FXdoc->clear();
        throw platform::Exception(
            platform::Format(QStringLiteral("Kunde inte ladda in integrationsmeny: %s"), {e.message()}));
    }
    FActive = true;
}

void TAdkMenuInstaller::deactivate()
{
    if (FXdoc)
        FXdoc->clear();
    FActive = false;
}

void TAdkMenuInstaller::LoadMenuFile(const QString& FileName)
{
    if (!FXdoc)
        FXdoc = std::make_unique<QDomDocument>();
    deactivate();
    if (!QFileInfo::exists(FileName)) {
        FDocFileName.clear();
        activate();
        FXdoc->appendChild(FXdoc->createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"%1\"").arg(kNewFileEncoding)));
        return;
    }
    FDocFileName = FileName;
    activate();
}

void TAdkMenuInstaller::SaveMenuFile(const QString& FileName)
{
    try {
        platform::SaveBytesToFile(FileName, encodeDocument(*FXdoc));
        FDocFileName = FileName;   // an activation reads what was written
    } catch (const platform::Exception& e) {
        throw platform::Exception(platform::Format(QStringLiteral("Misslyckades att spara resultat: %s"), {e.message()}));
    }
}

QDomElement TAdkMenuInstaller::rootElement()
{
    activate();
    QDomElement root = FXdoc->documentElement();
    if (root.isNull()) {
        root = FXdoc->createElement(kRoot);
        FXdoc->appendChild(root);
    }
    return root;
}

QDomElement TAdkMenuInstaller::FindMenu(const QDomNode& Parent) const
{
    for (QDomElement e = Parent.firstChildElement(kMenu); !e.isNull(); e = e.nextSiblingElement(kMenu))
        if (e.attribute(kName) == FCategory)
            return e;
    return {};
}

QDomElement TAdkMenuInstaller::FindItem(const QDomNode& Parent) const
{
    for (QDomElement e = Parent.firstChildElement(kMenuItem); !e.isNull(); e = e.nextSiblingElement(kMenuItem))
        if (e.text() == FTitle)
            return e;
    return {};
}

bool TAdkMenuInstaller::UpdateMenu(bool Remove, bool aRemoveSubMenu)
{
    QDomElement parent = rootElement();
    if (!FCategory.isEmpty()) {
        const QDomElement menu = FindMenu(parent);
        if (!menu.isNull() && aRemoveSubMenu) {
            if (!marked(menu, kMetaCompany, FCompany))
                return false;
            parent.removeChild(menu);
            return true;
        }
        if (!menu.isNull()) {
            parent = menu;
        } else if (aRemoveSubMenu || Remove) {
            return false;
        } else {
            QDomElement created = FXdoc->createElement(kMenu);
            created.setAttribute(kName, FCategory);
            if (!FCompany.isEmpty())
                created.setAttribute(kMetaCompany, FCompany);
            parent.appendChild(created);
            parent = created;
        }
    }

    QDomElement item = FindItem(parent);
    if (Remove) {
        if (item.isNull() || !marked(item, kMetaApp, FMetaName) || !marked(item, kMetaCompany, FCompany))
            return false;
        parent.removeChild(item);
        return true;
    }
    if (item.isNull()) {
        item = FXdoc->createElement(kMenuItem);
        item.appendChild(FXdoc->createTextNode(FTitle));
        parent.appendChild(item);
    }
    item.setAttribute(kPath, FCommand);
    item.setAttribute(kParameters, FParams);
    item.setAttribute(kMetaApp, FMetaName.isEmpty() ? FTitle : FMetaName);
    if (!FCompany.isEmpty())
        item.setAttribute(kMetaCompany, FCompany);
    return true;
}

bool TAdkMenuInstaller::CheckIfPresent()
{
    if (!FXdoc)
        return false;
    QDomElement parent = rootElement();
    if (!FCategory.isEmpty()) {
        parent = FindMenu(parent);
        if (parent.isNull())
            return false;
    }
    return !FindItem(parent).isNull();
}

void TAdkMenuInstaller::InstallToVismaIntegrationMenu(const QString& FileName)
{
    LoadMenuFile(FileName);
    UpdateMenu(false, false);
    SaveMenuFile(FileName);
    deactivate();
}

bool TAdkMenuInstaller::RemoveFromVismaIntegrationMenu(const QString& FileName, bool aRemoveSubMenu)
{
    LoadMenuFile(FileName);
    const bool removed = UpdateMenu(true, aRemoveSubMenu);
    SaveMenuFile(FileName);
    deactivate();
    return removed;
}

} // namespace adk
