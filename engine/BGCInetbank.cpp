// TAdkBankGiro: internet-bank mandate files turned into the XML mandate document the
// application imports.
#include "engine/BGCAdkBankGiro.h"

#include "foundation/OrgNoUtil.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <utility>

namespace bgc {

namespace {

// Each mandate becomes one element of this name directly under the document root.
const QString kMandate = QStringLiteral("MedgivandeViaInternetbank");
// All four name-and-address lines share this element name and are told apart by an ID attribute
// from 1 to 4.
const QString kNamnAdress = QStringLiteral("Namn_adress");

} // namespace

// Builds an element holding aText as its only text node and appends it under aParent. It returns
// the element so callers can set attributes on it, as the name-and-address records do with ID.
// FXmlDoc must exist, so every handler calls CheckXmlDoc first.
QDomElement TAdkBankGiro::addTextElement(QDomElement& aParent, const QString& aName, const QString& aText)
{
    QDomDocument& doc = FXmlDoc->Document();
    QDomElement e = doc.createElement(aName);
    e.appendChild(doc.createTextNode(aText));
    aParent.appendChild(e);
    return e;
}

TFMedgivandeViaInetbankOppningspostTK51 TAdkBankGiro::FOppningspostMedgivInetbank(const QString& Rad)
{
    TFMedgivandeViaInetbankOppningspostTK51 r = TBankGiroObject::FOppningspostMedgivInetbank(Rad);
    CheckXmlDoc();
    QDomDocument& doc = FXmlDoc->Document();
    // A document still active from an earlier file takes the new mandates under its root.
    if (doc.documentElement().isNull()) {
        // The declaration is added only together with a new root, so a reused document never gets
        // a second one.
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        doc.appendChild(doc.createElement(QStringLiteral("DocumentElement")));
    }
    // Without this reset, a mandate node left over from an earlier file would take the new file's
    // records 53 to 56.
    FMedgivNode = QDomElement();
    return r;
}

TFMedgivandeViaInetbankTK52 TAdkBankGiro::FMedgivInetbankPost1(const QString& Rad)
{
    TFMedgivandeViaInetbankTK52 r = TBankGiroObject::FMedgivInetbankPost1(Rad);
    CheckXmlDoc();
    // A mandate without a payer number cannot be debited: approving it would make a
    // customer an Autogiro customer with nothing to debit by.
    FInetbankSkipping = StripLeadingZeros(r.betalarnr).isEmpty();
    if (FInetbankSkipping) {
        FMedgivNode = QDomElement();
        // The line number comes from the read loop, and the name stays empty until a record 54
        // fills it in.
        FInetbankSkipped.push_back({FInetbankLine, platform::Trim(r.persorgnr), {}});
        return r;
    }
    QDomDocument& doc = FXmlDoc->Document();
    QDomElement root = doc.documentElement();
    if (root.isNull()) {
        // A file without its opening record still gets a document to hold its mandates.
        root = doc.createElement(QStringLiteral("DocumentElement"));
        doc.appendChild(root);
    }
    // The node is attached to the root at once, and records 53 to 56 write into it until the next
    // record 52 or opening record replaces it.
    FMedgivNode = doc.createElement(kMandate);
    root.appendChild(FMedgivNode);
    addTextElement(FMedgivNode, QStringLiteral("Bankgironr"), r.mottagarensbg);
    addTextElement(FMedgivNode, QStringLiteral("Betalarnummer_x002F_Kundnummer"), StripLeadingZeros(r.betalarnr));
    // The first four characters are the clearing number and the rest is the account:
    // "1234000056789" gives Clearingnr "1234" and Kontonr "56789".
    addTextElement(FMedgivNode, QStringLiteral("Clearingnr"), r.bankkontonr.left(4));
    addTextElement(FMedgivNode, QStringLiteral("Kontonr"), StripLeadingZeros(r.bankkontonr.mid(4)));
    addTextElement(FMedgivNode, QStringLiteral("Kontoinnehavarens_x0020_personnr"),
                   foundation::FormatOrgNo(r.persorgnr, false, false));
    addTextElement(FMedgivNode, QStringLiteral("Meddelandetyp"), QString::number(r.meddelandetyp));
    return r;
}

// Records 53 to 56 that come before the first mandate record of a file belong to no
// mandate: they are passed over.
TFMedgivandeViaInetbankInfoTK53 TAdkBankGiro::FMedgivInetbankInfo(const QString& Rad)
{
    TFMedgivandeViaInetbankInfoTK53 r = TBankGiroObject::FMedgivInetbankInfo(Rad);
    CheckXmlDoc();
    if (!FMedgivNode.isNull())
        addTextElement(FMedgivNode, QStringLiteral("Information"), r.information);
    return r;
}

TFMedgivandeViaInetbankNamnAdr1TK54 TAdkBankGiro::FMedgivInetbankNamnAdr1(const QString& Rad)
{
    TFMedgivandeViaInetbankNamnAdr1TK54 r = TBankGiroObject::FMedgivInetbankNamnAdr1(Rad);
    CheckXmlDoc();
    // back() exists here because the flag is only set true in the same call that pushed an entry.
    // Only the first record 54 of a skipped mandate names it.
    if (FInetbankSkipping && FInetbankSkipped.back().namn.isEmpty())
        FInetbankSkipped.back().namn = r.namnadress1;
    if (!FMedgivNode.isNull()) {
        addTextElement(FMedgivNode, kNamnAdress, r.namnadress1).setAttribute(QStringLiteral("ID"), QStringLiteral("1"));
        addTextElement(FMedgivNode, kNamnAdress, r.namnadress2).setAttribute(QStringLiteral("ID"), QStringLiteral("2"));
    }
    return r;
}

TFMedgivandeViaInetbankNamnAdr2TK55 TAdkBankGiro::FMedgivInetbankNamnAdr2(const QString& Rad)
{
    TFMedgivandeViaInetbankNamnAdr2TK55 r = TBankGiroObject::FMedgivInetbankNamnAdr2(Rad);
    CheckXmlDoc();
    if (!FMedgivNode.isNull()) {
        addTextElement(FMedgivNode, kNamnAdress, r.namnadress3).setAttribute(QStringLiteral("ID"), QStringLiteral("3"));
        addTextElement(FMedgivNode, kNamnAdress, r.namnadress4).setAttribute(QStringLiteral("ID"), QStringLiteral("4"));
    }
    return r;
}

TFMedgivandeViaInetbankNamnAdr3TK56 TAdkBankGiro::FMedgivInetbankNamnAdr3(const QString& Rad)
{
    TFMedgivandeViaInetbankNamnAdr3TK56 r = TBankGiroObject::FMedgivInetbankNamnAdr3(Rad);
    CheckXmlDoc();
    if (!FMedgivNode.isNull()) {
        addTextElement(FMedgivNode, QStringLiteral("Betalares_x0020_Postnr"), r.postnr);
        addTextElement(FMedgivNode, QStringLiteral("Betalares_x0020_Postort"), r.postadress);
    }
    return r;
}

TFMedgivandeViaInetbankSlutpostTK59 TAdkBankGiro::FSlutpostMedgivInetbank(const QString& Rad)
{
    // The end record adds nothing to the document.
    TFMedgivandeViaInetbankSlutpostTK59 r = TBankGiroObject::FSlutpostMedgivInetbank(Rad);
    CheckXmlDoc();
    return r;
}

void TAdkBankGiro::CheckMedgivandeViaInternetbank(const QStringList& aRader)
{
    // Any problem is logged and raised with a note that the file was not read, so no line reaches
    // LasRad.
    if (const std::optional<TFileProblem> p = CheckInetbankFile(aRader))
        LogAndRaise(kLogError, p->text + QStringLiteral(" Filen har inte lästs in."), p->args);
}

void TAdkBankGiro::LasInMedgivandeViaInternetbank(const QStringList& aRader)
{
    FInetbankSkipped.clear();
    FInetbankLeftOut.clear();
    // Checked whole first: a damaged file puts no mandate into the document.
    CheckMedgivandeViaInternetbank(aRader);
    // Reset here so skipping state from an earlier file does not carry into this one's first
    // records.
    FInetbankSkipping = false;
    FInetbankLine = 0;
    for (const QString& rad : aRader) {
        // Counted from 1 before each line, so a record 52 sees its own line number.
        ++FInetbankLine;
        LasRad(rad);
    }
    FInetbankSkipping = false;
    // std::exchange leaves FInetbankSkipped empty once the report is done, while FInetbankLeftOut
    // keeps the messages.
    for (const TLeftOutMandate& m : std::exchange(FInetbankSkipped, {})) {
        QString who = m.namn.isEmpty() ? QString() : QLatin1Char('"') + m.namn + QStringLiteral("\", ");
        // A number of only zeros counts as missing: "000000000000" gives "utan
        // person-/organisationsnummer".
        if (!m.persorgnr.isEmpty() && !StripLeadingZeros(m.persorgnr).isEmpty())
            who += QStringLiteral("person-/organisationsnummer ") + m.persorgnr;
        else
            who += QStringLiteral("utan person-/organisationsnummer");
        const QString text = platform::Format(
            QStringLiteral("Medgivandet på rad %d (%s) har inget betalarnummer och har inte lästs in: en kund utan "
                           "betalarnummer kan inte debiteras."),
            {m.line, who});
        // Each message is both kept for the caller and logged as an error.
        FInetbankLeftOut << text;
        LogMsg(kLogError, QStringLiteral("%s"), {text});
    }
}

} // namespace bgc
