// TData: XML e-mandates (from a web page, or an internet-bank file turned into XML)
// matched to the customers, shown to the user and written onto the customers approved.
#include "app/data/dmMain.h"
#include "app/data/PayeeCheck.h"

#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCRecords.h"
#include "engine/BGCXmlDocument.h"
#include "foundation/BreatheUnit.h"
#include "foundation/OrgNoUtil.h"
#include "foundation/StrUtil.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace app {

using platform::TClientDataSet;
using platform::TField;
using platform::Trim;

namespace {

// API fields of the customer table.
constexpr int kKundNr = 0;
constexpr int kKundNamn = 1;
constexpr int kKundPostadr = 3;
constexpr int kKundPostadr2 = 4;
constexpr int kKundPostnr = 6;
constexpr int kKundOrt = 7;
constexpr int kKundOrgnr = 25;
constexpr int kKundBetvillk = 30;
constexpr int kKundAnteckningar = 91;

// Elements are known by their local names, compared without regard to case: web-form
// files write "Betalares_x0020_namn", and a document may put its elements in a namespace
// of a prefix of its own ("m:Bankgironr").
bool isNamed(const QDomElement& e, QStringView aName)
{
    const QString tag = e.tagName();
    return QStringView(tag).mid(tag.lastIndexOf(QLatin1Char(':')) + 1).compare(aName, Qt::CaseInsensitive) == 0;
}

// The first child element of that name; a null element when there is none.
QDomElement childNamed(const QDomElement& aParent, QStringView aName)
{
    for (QDomElement c = aParent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (isNamed(c, aName))
            return c;
    return {};
}

// The mandates of an XML document: its root's children named as a mandate.
bool isMandate(const QDomElement& e)
{
    return isNamed(e, u"MedgivandeViaHemsida") || isNamed(e, u"MedgivandeViaInternetbank");
}

QString childText(const QDomElement& mandate, const char* name)
{
    return childNamed(mandate, QString::fromLatin1(name)).text();
}

// An XML text, or the file of that name when one exists, as a document; raises what is
// wrong with it.
QDomDocument readMandateDocument(const QString& aXml)
{
    QByteArray bytes;
    if (QFileInfo::exists(aXml)) {
        QFile f(aXml);
        if (!f.open(QIODevice::ReadOnly))
            throw platform::Exception(platform::Format(QStringLiteral("Kan inte öppna filen \"%s\": %s"),
                                                       {aXml, f.errorString()}));
        bytes = f.readAll();
    } else {
        bytes = aXml.toUtf8();
    }
    // Refused before a tree is built: a hostile depth or count of attributes would hold the
    // window for minutes.
    if (const std::optional<QString> hostile = bgc::XmlMandateProblem(bytes))
        throw platform::Exception(*hostile);
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, &error, &line, &column))
        throw platform::Exception(platform::Format(QStringLiteral("Xml-dokumentet kunde inte läsas (rad %d, kolumn %d): %s"),
                                                   {line, column, error}));
    return doc;
}

// The payees' bankgiro numbers the document's mandates name (Bankgirot's web form writes
// the payee's "Bankgironr" into each); element names compared without regard to case.
QStringList payeesOf(const QDomDocument& doc)
{
    QStringList payees;
    for (QDomElement m = doc.documentElement().firstChildElement(); !m.isNull(); m = m.nextSiblingElement()) {
        if (!isMandate(m))
            continue;
        for (QDomElement n = m.firstChildElement(); !n.isNull(); n = n.nextSiblingElement())
            if (isNamed(n, u"Bankgironr"))
                payees << Trim(n.text());
    }
    return payees;
}

int mandateCount(const QDomDocument& doc)
{
    int n = 0;
    for (QDomElement m = doc.documentElement().firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
        n += isMandate(m) ? 1 : 0;
    return n;
}

// A personal or organisation number as it is looked up: its ten digits, whatever form
// it is written in; a text that is no such number as it stands.
QString orgNoLookupKey(const QString& aNumber)
{
    const QString key = foundation::OrgNoKey(aNumber);
    return key.isEmpty() ? Trim(aNumber) : key;
}

// The mandate's personal or organisation number (aNumber, as the user left it; aFull, the
// text the payer gave) as it is to be written onto a customer whose field holds aHeld:
// in the form the field uses, ten or twelve digits, with or without its dash; empty when
// it fails its check. Into an empty field the ten-digit form goes, as ever.
QString orgNoInFormOf(const QString& aNumber, const QString& aFull, const QString& aHeld)
{
    const QString held = Trim(aHeld);
    const bool twelve = (held.size() == 13 && held.at(8) == QLatin1Char('-')) || held.size() == 12;
    const bool ten = (held.size() == 11 && held.at(6) == QLatin1Char('-')) || held.size() == 10;
    const QString key = foundation::OrgNoKey(aNumber);
    if (foundation::OrgNoKey(held).isEmpty() || (!twelve && !ten) || key.isEmpty())
        return foundation::FormatOrgNo(aNumber, true, false);
    if (!foundation::IsValidOrgNo(key))
        return QString();
    const bool dash = held.contains(QLatin1Char('-'));
    if (ten)
        return dash ? key.left(6) + QLatin1Char('-') + key.mid(6) : key;
    // The century the payer wrote, when it is the same number; else the one its date gives.
    QString full = Trim(aFull);
    full.remove(QLatin1Char('-'));
    const QString century = full.size() == 12 && full.mid(2) == key && foundation::IsValidOrgNo(full)
                                ? full.left(2)
                                : foundation::FormatOrgNoWithCentury(key, 0, false).left(2);
    return dash ? century + key.left(6) + QLatin1Char('-') + key.mid(6) : century + key;
}

// What an import of aFile stopped by the log file leaves: the file where it is (a file
// of the internet-bank road too, whose bank file is in "Behandlade" by then), and the
// chosen files after it, aUnread, not read.
QString leftByALogStop(const QString& aFile, const QStringList& aUnread)
{
    const QFileInfo file(aFile);
    QString text = platform::Format(
        QString::fromUtf8("Filen \"%s\" ligger kvar i mappen \"%s\" och läses in igen med \"Medgivande via hemsida\"."),
        {file.fileName(), file.dir().dirName()});
    return text + FilesSentence(aUnread, QString::fromUtf8("har inte lästs"));
}

} // namespace

TXmlMandateDocuments TData::CheckXmlMedgivanden(const QStringList& aList)
{
    TXmlMandateDocuments checked;
    checked.files = aList;
    // Every item is read before the first is imported: the count is of mandates, and a
    // document that cannot be read stops the import before anything is written.
    for (qsizetype i = 0; i < aList.size(); ++i) {
        try {
            checked.documents.push_back(readMandateDocument(aList[i]));
            // Read as nothing, the document would be filed as read and the run a success.
            if (mandateCount(checked.documents.back()) == 0)
                throw platform::Exception(platform::Format(
                    QString::fromUtf8("Inga medgivanden hittades i Xml-dokumentet: dess rotelement \"%s\" har inget "
                                      "element \"MedgivandeViaHemsida\" eller \"MedgivandeViaInternetbank\"."),
                    {checked.documents.back().documentElement().tagName()}));
        } catch (const platform::Exception& e) {
            if (aList.size() == 1)
                throw;
            // Among several, the user must know which one stops them and which are unread.
            const QStringList unread = QuotedFileNames(aList.mid(i + 1));
            QString text = QString::fromUtf8("Filen \"%s\" kunde inte läsas in: %s\r\nInga medgivanden har lästs in "
                                             "från de valda filerna");
            platform::FmtArgs args = {QFileInfo(aList[i]).fileName(), e.message()};
            if (!unread.isEmpty()) {
                text += unread.size() == 1 ? QString::fromUtf8(", och filen %s har inte lästs")
                                           : QString::fromUtf8(", och filerna %s har inte lästs");
                args.push_back(foundation::ListText(unread));
            }
            throw platform::Exception(platform::Format(text + QLatin1Char('.'), args));
        }
        checked.mandates += mandateCount(checked.documents.back());
    }
    // Another payee's mandates would create or change this company's customers: asked
    // about before the first document is imported. A refusal among several says that
    // none of them was imported.
    for (qsizetype i = 0; i < aList.size(); ++i) {
        const QString others =
            FilesSentence(aList.mid(0, i), QString::fromUtf8("har kontrollerats före den men inte lästs in"))
            + FilesSentence(aList.mid(i + 1), QString::fromUtf8("har inte lästs"));
        CheckMandatePayees(*this, aList[i], payeesOf(checked.documents[size_t(i)]), others.trimmed());
    }
    return checked;
}

void TData::ImporteraXmlMedgivanden(const TXmlMandateDocuments& aChecked, bool aApprovedOnBGCOnline)
{
    const QStringList& files = aChecked.files;
    if (files.isEmpty())
        return;
    DoLogMessage(kLogHeading, false, QStringLiteral("Läser in %d medgivanden i Xml-format."), {aChecked.mandates});
    for (qsizetype i = 0; i < files.size(); ++i) {
        importXmlMandates(aChecked.documents[size_t(i)], aApprovedOnBGCOnline,
                          leftByALogStop(files[i], files.mid(i + 1)));
        // Read again, the same file would create its new customers a second time.
        if (QFileInfo::exists(files[i]))
            moveAnswerFile(files[i], QStringLiteral("ImporteraXmlMedgivande"));
    }
}

void TData::ImporteraXmlMedgivanden(const QStringList& aList, bool aApprovedOnBGCOnline)
{
    ImporteraXmlMedgivanden(CheckXmlMedgivanden(aList), aApprovedOnBGCOnline);
}

int TData::importXmlFile(const QString& aFile, bool aApprovedOnBGCOnline)
{
    ImporteraXmlMedgivande(aFile, aApprovedOnBGCOnline);
    // Read again, the same file would create its new customers a second time.
    moveAnswerFile(aFile, QStringLiteral("ImporteraXmlMedgivande"));
    return 0;
}

TXmlMandateChoices TData::LoadXmlMedgivande(const QDomElement& aMandate)
{
    TClientDataSet& cd = *XmlMedgivandenCD();
    const auto field = [&cd](const char* name) { return cd.FieldByName(QString::fromLatin1(name)); };
    TXmlMandateChoices choices;
    if (cd.State() != platform::dsEdit && cd.State() != platform::dsInsert)
        cd.Edit();
    const auto nameLine = [&](const QString& text, const char* target) {
        choices.names << text;
        if (target)
            field(target)->SetAsString(text);
    };
    for (QDomElement n = aMandate.firstChildElement(); !n.isNull(); n = n.nextSiblingElement()) {
        const QString text = Trim(n.text());
        const auto is = [&n](const char* name) { return isNamed(n, QString::fromUtf8(name)); };
        if (is("Betalares_x0020_Namn")) {
            nameLine(text, "NamnAdress1");
        } else if (is("Betalares_x0020_Adress_1")) {
            nameLine(text, "NamnAdress2");
        } else if (is("Betalares_x0020_Adress_2")) {
            nameLine(text, "NamnAdress3");
        } else if (is("Betalares_x0020_Adress_3")) {
            nameLine(text, "NamnAdress4");
        } else if (is("Namn_adress")) {
            static const char* const targets[] = {"NamnAdress1", "NamnAdress2", "NamnAdress3", "NamnAdress4"};
            const int id = platform::StrToIntDef(n.attribute(QStringLiteral("ID")), 1);
            nameLine(text, id >= 1 && id <= 4 ? targets[id - 1] : nullptr);
        } else if (is("Betalares_x0020_Postnr")) {
            choices.postnr << text;
            field("Postnr")->SetAsString(text);
        } else if (is("Betalares_x0020_Postort")) {
            choices.ort << text;
            field("Ort")->SetAsString(text);
        } else if (is("Betalarnummer_x002F_Kundnummer")) {
            choices.payer << text;
            field("Betalarnr")->SetAsString(text);
        } else if (is("Clearingnr")) {
            choices.account << text;
            const QString account = foundation::GetDelimitedField(field("Kontonr")->AsString(), QLatin1Char(','), 1);
            field("Kontonr")->SetAsString(text + QLatin1Char(',') + account);
        } else if (is("Kontonr")) {
            QString c = foundation::GetDelimitedField(field("Kontonr")->AsString(), QLatin1Char(','), 0);
            // Beside its clearing number the account number stands as the payer wrote it:
            // a leading zero is part of it. Alone, the text is clearing and account
            // number together, padded with zeros in front.
            QString a = c.isEmpty() ? bgc::StripLeadingZeros(text) : text;
            choices.account << a;
            if (c.isEmpty()) {
                if (a.startsWith(QLatin1String("19")) || a.startsWith(QLatin1String("20"))) {
                    c = QStringLiteral("3300");
                } else {
                    c = a.left(4);
                    a = a.mid(4);
                }
            }
            field("Kontonr")->SetAsString(c + QLatin1Char(',') + a);
        } else if (is("Kontoinnehavarens_x0020_personnr")) {
            const QString p = foundation::FormatOrgNo(text, false, true);
            choices.persnr << p;
            field("PersOrgnr")->SetAsString(p);
        } else if (is("Information")) {
            field("Information")->SetAsString(field("Information")->AsString() + text + QStringLiteral("\r\n"));
        } else if (is("Övrig_x0020_info")) {
            for (QDomElement c = n.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                const QString line = Trim(platform::Format(
                    QStringLiteral("%s: %s"), {childNamed(c, u"name").text(), childNamed(c, u"value").text()}));
                field("Information")->SetAsString(field("Information")->AsString() + line + QStringLiteral("\r\n"));
            }
        }
    }
    // A mandate that found its customer.
    if (field("Status")->AsInteger() == 1)
        KeepWhatTheMandateLacks();
    cd.Post();
    return choices;
}

void TData::KeepWhatTheMandateLacks()
{
    TClientDataSet& cd = *XmlMedgivandenCD();
    const auto field = [&cd](const char* name) { return cd.FieldByName(QString::fromLatin1(name)); };
    // What "Godkänn" does unless the user says otherwise erases nothing the customer has:
    // a value the mandate lacks keeps the customer's, and only a payer number the customer
    // lacks is taken from the mandate.
    const adk::TAdkDataSet& kunder = *FAdkKunder;
    const bool found = kunder.Active() && !kunder.IsEmpty();
    const auto held = [&](const QString& aName) {
        const TField* f = found && !aName.isEmpty() ? kunder.FindField(aName) : nullptr;
        return f ? Trim(f->AsString()) : QString();
    };
    const auto setting = [this](const char* aName) {
        return FAutoGiroInstallningar.FieldByName(QString::fromUtf8(aName))->AsInteger();
    };
    const QString payerField = GetMappedFieldNameByID(setting("Betalarnrfält"), &kunder);
    field("Betalarnr_Las")->SetAsBoolean(payerField.isEmpty() || !held(payerField).isEmpty());
    field("PersOrgnr_Las")->SetAsBoolean(true);
    const struct {
        QString customerField;
        const char* value;
        const char* lock;
    } rows[] = {
        {QStringLiteral("NAMN"), "NamnAdress1", "Namn_Las"},
        {QStringLiteral("POSTADR"), "NamnAdress2", "Adress1_Las"},
        {QStringLiteral("POSTADR2"), "NamnAdress3", "Adress2_Las"},
        {QStringLiteral("POSTNR"), "Postnr", "Postnr_Las"},
        {QStringLiteral("ORT"), "Ort", "Ort_Las"},
        {GetMappedFieldNameByID(setting("Kontonrfält"), &kunder), "Kontonr", "Kontonr_Las"},
    };
    for (const auto& row : rows)
        if (Trim(field(row.value)->AsString()).remove(QLatin1Char(',')).isEmpty()
            && !held(row.customerField).isEmpty())
            field(row.lock)->SetAsBoolean(true);
}

bool TData::ImporteraXmlMedgivande(const QString& aXml, bool aApprovedOnBGCOnline)
{
    return importXmlMandates(readMandateDocument(aXml), aApprovedOnBGCOnline,
                             QFileInfo::exists(aXml) ? leftByALogStop(aXml, {}) : QString());
}

bool TData::importXmlMandates(const QDomDocument& aDocument, bool aApprovedOnBGCOnline, const QString& aLeft)
{
    // No customer changes that the log file cannot name. A stop leaves the document, and
    // its next import finds the customers written (by the payer or personal number they
    // were given) and updates them instead of creating them again.
    QStringList written;
    const auto checkLogFile = [&] {
        if (!LogLacksRows())
            return;
        QString left = aLeft;
        if (!written.isEmpty())
            left += platform::Format(written.size() == 1
                                         ? QString::fromUtf8(" Medgivandet för kunden %s har redan förts in.")
                                         : QString::fromUtf8(" Medgivandena för kunderna %s har redan förts in."),
                                     {foundation::ListText(written)});
        CheckLogFile(left.trimmed());
    };
    // Before the user is asked about mandates that could not be written.
    checkLogFile();
    adk::TAdkDataSet& kunder = *FAdkKunder;
    if (!kunder.Active())
        kunder.MakeOpen();
    TClientDataSet& cd = *XmlMedgivandenCD();
    const auto field = [&cd](const char* name) { return cd.FieldByName(QString::fromLatin1(name)); };
    cd.CancelEditing();
    cd.EmptyDataSet();

    QDomDocument& doc = FXmlMedgivDok->Document();
    struct Deactivate {
        QDomDocument& doc;
        ~Deactivate() { doc.clear(); }
    } deactivate{doc};
    doc = aDocument;

    // The customers by payer number and by personal number, read once: every mandate
    // finds its customer by a keyed lookup, the first customer in number order winning.
    QString payerColumn = GetMappedFieldNameByID(
        FAutoGiroInstallningar.FieldByName(QString::fromUtf8("Betalarnrfält"))->AsInteger());
    if (payerColumn.isEmpty())
        payerColumn = QStringLiteral("KUNDNR");
    QHash<QString, int> byPayer, byNumber;
    QHash<QString, std::vector<std::pair<int, QString>>> byOrgnr;   // rows and the centuries they hold
    QStringList numbers;
    qint64 highestNumber = 0;   // new customers are numbered on from the highest number
    {
        TADOQuery all;
        all.SetConnection(&FOdbcDb);
        all.SetSQL({QStringLiteral("select kundnr, orgnr, %1 as betalarnr from kund order by kundnr").arg(payerColumn)});
        all.Open();
        const TField* nr = all.FieldByName(QStringLiteral("kundnr"));
        const TField* org = all.FieldByName(QStringLiteral("orgnr"));
        const TField* payer = all.FieldByName(QStringLiteral("betalarnr"));
        for (all.First(); !all.Eof(); all.Next()) {
            const int row = int(numbers.size());
            numbers << Trim(nr->AsString());
            byNumber.insert(numbers.back(), row);
            highestNumber = std::max(highestNumber, qint64(platform::StrToInt64Def(numbers.back(), 0)));
            // An empty number is nobody's key; the first customer of a key keeps it.
            if (const QString p = payer->AsString(); !p.isEmpty() && !byPayer.contains(p))
                byPayer.insert(p, row);
            // A customer holding "19641223-9391" is the payer who gave 6412239391.
            if (const QString o = orgNoLookupKey(org->AsString()); !o.isEmpty())
                byOrgnr[o].push_back({row, foundation::OrgNoCentury(org->AsString())});
        }
    }
    // aFull: the number as the payer gave it, whose century, when it has one, the
    // customer's must agree with.
    const auto lookup = [&](const QString& payer, const QString& org, const QString& aFull) {
        int best = -1;
        if (const auto it = byPayer.constFind(payer); !payer.isEmpty() && it != byPayer.constEnd())
            best = *it;
        const QString century = foundation::OrgNoCentury(QString(aFull).remove(QLatin1Char('-')));
        if (const QString key = orgNoLookupKey(org); !key.isEmpty())
            for (const auto& [row, held] : byOrgnr.value(key))
                if (held.isEmpty() || century.isEmpty() || held == century) {
                    if (best < 0 || row < best)
                        best = row;
                    break;
                }
        return best < 0 ? QString() : numbers.at(best);
    };

    // Matching and the user's decision, one mandate at a time.
    QHash<int, QString> fullOrgNo;   // by NodeIdx: the number as the payer gave it
    const QDomElement root = doc.documentElement();
    int index = 0;
    for (QDomElement m = root.firstChildElement(); !m.isNull(); m = m.nextSiblingElement(), ++index) {
        if (!isMandate(m))
            continue;
        const QString org = foundation::FormatOrgNo(childText(m, "Kontoinnehavarens_x0020_personnr"), false, true);
        const QString orgNoHyphen = QString(org).remove(QLatin1Char('-'));
        QString payer = Trim(childText(m, "Betalarnummer_x002F_Kundnummer"));
        if (payer.isEmpty())
            payer = Trim(childText(m, "Betalarnummer"));
        // Without a payer number the personal number is looked up as one; the log still
        // calls it what it is.
        const bool payerIsOrgNo = payer.isEmpty();
        if (payerIsOrgNo)
            payer = orgNoHyphen;
        QString name = childText(m, "Betalares_x0020_Namn");
        if (name.isEmpty())
            name = Trim(childText(m, "Namn_adress"));

        QString kundnr = lookup(payer, org, childText(m, "Kontoinnehavarens_x0020_personnr"));
        foundation::Breathe(true);
        // A payer number that is an invoice's number: the mandate is that invoice's
        // customer's, found by its customer number.
        QString invoiceCustomer;
        if (kundnr.isEmpty() && !payer.isEmpty() && KundFranFakturanr(payer, invoiceCustomer)
            && byNumber.contains(invoiceCustomer))
            kundnr = invoiceCustomer;
        fullOrgNo.insert(index, childText(m, "Kontoinnehavarens_x0020_personnr"));

        cd.Append();
        field("NodeIdx")->SetAsInteger(index);
        field("Betalarnr")->SetAsString(payer);
        field("Status")->SetAsInteger(kundnr.isEmpty() ? 0 : 1);
        field("Kundnr")->SetAsString(kundnr);
        field("PersOrgnr")->SetAsString(orgNoHyphen);
        field("NamnAdress1")->SetAsString(name);
        for (const char* lock : {"PersOrgnr_Las", "Betalarnr_Las", "Namn_Las", "Adress1_Las", "Adress2_Las",
                                 "Postnr_Las", "Ort_Las", "Kontonr_Las", "Godkand"})
            field(lock)->SetAsBoolean(false);
        cd.Post();

        kunder.EmptyDataSet();
        if (!kundnr.isEmpty())
            kunder.AdkNavFind(kundnr, true, true);
        const bool approved = FCompareXmlMandate && FCompareXmlMandate(m);
        if (cd.State() != platform::dsEdit && cd.State() != platform::dsInsert)
            cd.Edit();
        field("Godkand")->SetAsBoolean(approved);
        cd.Post();
        if (!approved)
            DoLogMessage(kLogInfo, false,
                         payerIsOrgNo ? QString::fromUtf8("Medgivandet från \"%s\" (person-/organisationsnr \"%s\") "
                                                          "avvisades och lästes inte in.")
                                      : QString::fromUtf8("Medgivandet från \"%s\" (betalarnr \"%s\") avvisades och "
                                                          "lästes inte in."),
                         {name, payer});
    }

    // Writing the approved mandates.
    const QString agPattern = FAutoGiroInstallningar.FieldByName(QStringLiteral("Betalningsvillkor"))->AsString();
    const QString standardAG = FAutoGiroInstallningar.FieldByName(QStringLiteral("Standard betvillk AG"))->AsString();
    const QString payerField = GetMappedFieldNameByID(
        FAutoGiroInstallningar.FieldByName(QString::fromUtf8("Betalarnrfält"))->AsInteger(), &kunder);
    for (cd.First(); !cd.Eof(); cd.Next()) {
        if (!field("Godkand")->AsBoolean())
            continue;
        checkLogFile();
        QString namn = field("NamnAdress1")->AsString();
        const QString nr = field("Kundnr")->AsString();
        QString closing;
        kunder.EmptyDataSet();
        if (field("Status")->AsInteger() != 0) {
            if (!kunder.AdkNavFind(nr, true, true) || kunder.IsEmpty())
                throw platform::Exception(platform::Format(
                    QStringLiteral("Kunde inte hitta kunden \"%s\" med kundnr \"%s\" via Visma Integration."), {namn, nr}));
            // The log names the customer by the name it keeps.
            if (field("Namn_Las")->AsBoolean())
                namn = kunder.FieldByAdkIndex(kKundNamn)->AsString();
            kunder.Edit();
            closing = QStringLiteral("\"%s\" (%s) har uppdaterats.");
            DoLogMessage(kLogHeading, false, QStringLiteral("Uppdaterar information för \"%s\" (%s) i Visma Administration."),
                         {namn, nr});
        } else {
            kunder.Append();
            // The company's API numbers no customer by itself.
            kunder.FieldByAdkIndex(kKundNr)->SetAsString(QString::number(++highestNumber));
            closing = QStringLiteral("\"%s\" (%s) upplagd i Visma Administration.");
            DoLogMessage(kLogHeading, false, QStringLiteral("Lägger upp ny kund \"%s\" i Visma Administration."), {namn});
        }
        foundation::Breathe(true);
        QString keptOrgNo;   // said after the closing line, which takes the place of the last
        QString termsSaid;   // likewise
        bool newAccount = false;
        try {
            const auto write = [&](const char* lock, const char* value, int adkField) {
                if (!field(lock)->AsBoolean())
                    kunder.FieldByAdkIndex(adkField)->SetAsString(field(value)->AsString());
            };
            write("Namn_Las", "NamnAdress1", kKundNamn);
            write("Adress1_Las", "NamnAdress2", kKundPostadr);
            write("Adress2_Las", "NamnAdress3", kKundPostadr2);
            write("Postnr_Las", "Postnr", kKundPostnr);
            write("Ort_Las", "Ort", kKundOrt);
            // A number or account the customer holds in another form of the same stays as
            // the customer has it.
            if (!field("Betalarnr_Las")->AsBoolean() && !payerField.isEmpty()
                && !bgc::SamePayerNumber(kunder.FieldByName(payerField)->AsString(), field("Betalarnr")->AsString()))
                kunder.FieldByName(payerField)->SetAsString(field("Betalarnr")->AsString());
            if (!field("PersOrgnr_Las")->AsBoolean()) {
                // The same person's number stays in the form the customer holds it in;
                // a number that fails its check never replaces one the customer has.
                TField* orgnr = kunder.FieldByAdkIndex(kKundOrgnr);
                const QString held = orgnr->AsString();
                const QString number = field("PersOrgnr")->AsString();
                const QString full = fullOrgNo.value(field("NodeIdx")->AsInteger());
                // The century the payer gave, when it is this number's, must be the
                // customer's too.
                const bool same = foundation::SameOrgNo(number, held)
                                  && (foundation::OrgNoKey(full) != foundation::OrgNoKey(number)
                                      || foundation::SameOrgNo(full, held));
                // A mandate without a number leaves the customer's.
                if (!Trim(number).isEmpty() && !same) {
                    const QString written = orgNoInFormOf(number, full, held);
                    if (!written.isEmpty() || Trim(held).isEmpty())
                        orgnr->SetAsString(written);
                    else
                        keptOrgNo = platform::Format(
                            QString::fromUtf8("Person- eller organisationsnumret \"%s\" i medgivandet från \"%s\" är "
                                              "inte giltigt: kundens \"%s\" behölls."),
                            {number, namn, held});
                }
            }
            if (!field("Kontonr_Las")->AsBoolean()) {
                const QString accountField = GetMappedFieldNameByID(
                    FAutoGiroInstallningar.FieldByName(QString::fromUtf8("Kontonrfält"))->AsInteger(), &kunder);
                if (accountField.isEmpty())
                    throw platform::Exception(
                        QStringLiteral("Inget fält har valts för kundens bankkontonummer i inställningarna."));
                TField* account = kunder.FieldByName(accountField);
                if (!bgc::SameAccount(account->AsString(), field("Kontonr")->AsString())) {
                    newAccount = !Trim(account->AsString()).remove(QLatin1Char(',')).isEmpty();
                    account->SetAsString(field("Kontonr")->AsString());
                }
            }
            // Notes that end with the mandate's already got them from an import that
            // stopped before it was done with the document.
            if (const QString info = field("Information")->AsString(); !info.isEmpty()) {
                TField* notes = kunder.FieldByAdkIndex(kKundAnteckningar);
                const QString added = QStringLiteral("\r\n") + info;
                if (!notes->AsString().endsWith(added))
                    notes->SetAsString(notes->AsString() + added);
            }
            // A customer on Autogiro terms has its mandate at Bankgirot: requested again,
            // it would come back as registered already and leave the customer waiting,
            // outside every order. It keeps its terms (the invoices' period with them)
            // unless the mandate brings another account than the one it holds: Bankgirot
            // takes an account only with a new mandate, requested unless approved already.
            TField* terms = kunder.FieldByAdkIndex(kKundBetvillk);
            const QString held = Trim(terms->AsString());
            const bool onAutogiro = field("Status")->AsInteger() != 0
                                    && bgc::IsAutogiroBetvillk(held, agPattern, standardAG);
            if (onAutogiro && (aApprovedOnBGCOnline || !newAccount)) {
                termsSaid = platform::Format(
                    QString::fromUtf8("\"%s\" (%s) har redan autogiro och behåller betalningsvillkoret \"%s\"."),
                    {namn, nr, held});
            } else if (!aApprovedOnBGCOnline) {
                terms->SetAsString(QStringLiteral("BAG"));
                if (onAutogiro)
                    termsSaid = platform::Format(
                        QString::fromUtf8("\"%s\" (%s) hade autogiro med betalningsvillkoret \"%s\" för ett annat "
                                          "konto. Medgivandet för kontot \"%s\" begärs hos Bankgirot med \"Begär "
                                          "autogiro\": betalningsvillkoret är nu \"BAG\"."),
                        {namn, nr, held, field("Kontonr")->AsString()});
            } else {
                terms->SetAsString(QStringLiteral("AG"));
            }
            kunder.Post();
        } catch (...) {
            kunder.Cancel();
            throw;
        }
        kunder.RefreshAdkRow();
        written << kunder.FieldByAdkIndex(kKundNr)->AsString();
        DoLogMessage(kLogInfo, true, closing, {namn, written.back()});
        if (!keptOrgNo.isEmpty())
            DoLogMessage(kLogWarning, false, QStringLiteral("%s"), {keptOrgNo});
        if (!termsSaid.isEmpty())
            DoLogMessage(kLogInfo, false, QStringLiteral("%s"), {termsSaid});
    }
    checkLogFile();
    return true;
}

} // namespace app
