#pragma once
// The Autogiro engine bound to the accounting program: builds payment orders from the
// accounting program's invoices, books the payments of a payment report as customer
// payments, and keeps what the mandate operations need (the customers, the payment terms,
// the answers waiting to be written back).
//
// The application creates one engine with its data module as owner; the four API data
// sets bind to the first TAdkDatabase among the owner's children (the customer payments
// to the one given as AdkDatabase later). The selections (Fakturor, Kunder, HittaBetnr)
// and the XML document are borrowed: the engine never frees them, and forgets one that is
// freed.
//
// Not re-entrant: one operation at a time, on the caller's thread.
//
// TAdkBankGiro's code, by concern:
//   BGCAdkBankGiro.cpp   creation, the API data sets and their connection
//   BGCUnderlag.cpp      payment orders from invoices, payer numbers, the period arithmetic
//   BGCBetalningar.cpp   collecting a report's payments, the check for payments booked
//                        before, booking them as customer payments
#include "adklink/AdkVCL.h"
#include "engine/BGCUtil.h"
#include "engine/BGCXmlDocument.h"
#include "platform/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace bgc {

// A mandate answer or extract waiting to be written back to its customer.
class TMedgivandesvarHolder {
public:
    explicit TMedgivandesvarHolder(const TFMedgivandesvarTK73& aSvar) : FSvar(aSvar) {}
    const TFMedgivandesvarTK73& Svar() const { return FSvar; }

private:
    TFMedgivandesvarTK73 FSvar;
};

class TMedgivandeutdragHolder {
public:
    explicit TMedgivandeutdragHolder(const TFMedgivandeutdrag& aUtdrag) : FUtdrag(aUtdrag) {}
    const TFMedgivandeutdrag& Utdrag() const { return FUtdrag; }

private:
    TFMedgivandeutdrag FUtdrag;
};

// Entries in the order read, keyed by the payer-number field exactly as read; duplicates
// allowed.
template <class Holder>
using TPendingList = std::vector<std::pair<QString, std::unique_ptr<Holder>>>;

// The payer number padded for a record: empty stays empty, otherwise the digits of S
// zero-padded to 16.
QString PadBetalarnummer(const QString& S);

// Whole months from A to B (12 per year, 1 per month), plus 1 when B's day of the month
// is greater than A's.
int MonthsBetween(TDateTime A, TDateTime B);

// A date moved by whole months, keeping the day of the month (the month's last day when
// the target month is shorter) and the time of day.
TDateTime IncMonth(TDateTime D, int Months);

// The month's last day, moved back to a Friday when it falls on a weekend.
TDateTime LastWeekdayOfMonth(TDateTime D);

class TAdkBankGiro : public TBankGiroObject {
public:
    explicit TAdkBankGiro(QObject* aOwner = nullptr);
    ~TAdkBankGiro() override;

    // ---- Properties ---------------------------------------------------------------------
    adk::TAdkDatabase* AdkDatabase() const { return FAdkDb; }
    // Binds the customer payments to the connection. A data set that found no connection
    // among the owner's children when the engine was created binds to this one too.
    void setAdkDatabase(adk::TAdkDatabase* v);

    // The invoice selection: fields "doknr", "fakturatyp", "Forfallodag", "Fakturadatum",
    // "Saldo", "h_skvhus", "betvillk", "kundnr", "namn", "bgiro" and the payer-number
    // field, by name without regard to case.
    platform::TDataSet* Fakturor() const { return FFakturor; }
    void setFakturor(platform::TDataSet* v) { FFakturor = v; }
    platform::TDataSet* Kunder() const { return FKunder; }
    void setKunder(platform::TDataSet* v) { FKunder = v; }
    platform::TDataSet* HittaBetnr() const { return FHittaBetnr; }
    void setHittaBetnr(platform::TDataSet* v) { FHittaBetnr = v; }

    bool TillatBGSomBetnr() const { return FTillatBGSomBetnr; }
    void setTillatBGSomBetnr(bool v) { FTillatBGSomBetnr = v; }
    const QString& BetalarnrFaltnamn() const { return FBetalarnrFaltnamn; }
    void setBetalarnrFaltnamn(const QString& v) { FBetalarnrFaltnamn = v; }
    const QString& BetalarnrFaltBeskrivning() const { return FBetnrBeskr; }
    void setBetalarnrFaltBeskrivning(const QString& v) { FBetnrBeskr = v; }
    int BetalarnrFaltAdkIndex() const { return FBetalarnrFaltAdkIndex; }
    void setBetalarnrFaltAdkIndex(int v) { FBetalarnrFaltAdkIndex = v; }
    const QString& KontonrFaltNamn() const { return FKontonrFaltnamn; }
    void setKontonrFaltNamn(const QString& v) { FKontonrFaltnamn = v; }
    const QString& KontonrFaltBeskrivning() const { return FKontonrBeskr; }
    void setKontonrFaltBeskrivning(const QString& v) { FKontonrBeskr = v; }
    int KontonrFaltAdkIndex() const { return FKontonrFaltAdkIndex; }
    void setKontonrFaltAdkIndex(int v) { FKontonrFaltAdkIndex = v; }
    const QString& KundInbetBetKod() const { return FKundInbetBetKod; }
    void setKundInbetBetKod(const QString& v) { FKundInbetBetKod = v; }
    bool MarkeraFakturaUtsk() const { return FMarkFaktUtsk; }
    void setMarkeraFakturaUtsk(bool v) { FMarkFaktUtsk = v; }
    const QString& StandardBetvillk() const { return FStdBetVillk; }
    void setStandardBetvillk(const QString& v) { FStdBetVillk = v; }
    const QString& StandardBetvillkAG() const { return FStdBetVillkAG; }
    void setStandardBetvillkAG(const QString& v) { FStdBetVillkAG = v; }
    TXMLDocument* XmlDoc() const { return FXmlDoc; }
    void setXmlDoc(TXMLDocument* v) { FXmlDoc = v; }
    // Kept for the caller; the engine does not use it.
    const QString& XmlFolder() const { return FXmlFolder; }
    void setXmlFolder(const QString& v) { FXmlFolder = v; }
    // Called for every invoice placed in a payment order, after its line was appended.
    const TBGPaymentEvent& AfterPaymentAdded() const { return FAfterPaymentAdded; }
    void setAfterPaymentAdded(TBGPaymentEvent v) { FAfterPaymentAdded = std::move(v); }

    // ---- Payment orders from invoices -----------------------------------------------------

    // Walks Fakturor from its current row to its end and appends one debit (or, for a
    // credit invoice, credit) record per invoice it can place to TUnderlag; returns the
    // number placed. Every invoice is looked up in the accounting program first; one that
    // cannot be found there is logged and left out. A placed invoice is marked printed
    // when MarkeraFakturaUtsk is set, and AfterPaymentAdded is called. An invoice whose
    // record cannot be built is logged and left out; any other exception ends the run
    // with the lines appended so far kept.
    int TSkapaUnderlag();
    // The current invoice of Fakturor as a debit or credit record; raises
    // platform::Exception when the invoice cannot be placed (after logging why).
    QString TFakturera(TTInbetalningTK82& Inbet) override;
    QString TKreditera(TTUtbetalningTK32& Utbet) override;
    // The payer number of the current row: the trimmed "bgiro" when AllowBankgiro and
    // that is not empty, else the trimmed field named BetalarnrFaltnamn, else empty.
    QString GetBetalarnummer(const platform::TDataSet& DataSet, bool AllowBankgiro) const;

    // ---- Payment reports and booking -------------------------------------------------------

    // Reads a payment report as the base does. The payments collected by an earlier read
    // that were not booked are dropped first: a payment is booked only together with the
    // file the user was asked about.
    void FLasInBGCRapport(QStringList& Rader, TAGReadOptions Options);
    // The base readers; an approved payment goes to AddInbetalning / AddUtbetalning.
    TFInbetalningspostTK82 FInbetalning(const QString& Rad) override;
    TFUtbetalningspostTK32 FUtbetalning(const QString& Rad) override;
    // Collects a payment whose reference became an invoice number; logs and drops any
    // other (incoming payments as errors, payouts as warnings).
    void AddInbetalning(const TFInbetalningspostTK82& Rec);
    void AddUtbetalning(const TFUtbetalningspostTK32& Rec);
    // Whether a collected payment is already booked: a customer payment of the same
    // invoice, date and amount in öre.
    bool FinnsNagonBetalning();
    // Books every collected payment as a customer payment. Each payment leaves the list as
    // soon as it has been tried: a refused one is logged and dropped, and a payment once
    // booked is never booked again, also when a later one raises.
    void SkrivBetalningarTillAdmin();

    // True when XmlDoc is assigned; raises "Internt fel: Xmldokument saknas." otherwise.
    bool CheckXmlDoc() const;

protected:
    QPointer<adk::TAdkDatabase> FAdkDb;
    std::unique_ptr<adk::TAdkDataSet> FAdkKunder;      // customers
    std::unique_ptr<adk::TAdkDataSet> FAdkKundInbet;   // customer payments
    std::unique_ptr<adk::TAdkDataSet> FAdkFakturor;    // invoices; only the fields the runs read
    std::unique_ptr<adk::TAdkDataSet> FAdkBetvillk;    // payment terms, all rows on open
    QPointer<platform::TDataSet> FFakturor;
    QPointer<platform::TDataSet> FKunder;
    QString FKontonrFaltnamn;
    bool FMarkFaktUtsk = false;
    QPointer<platform::TDataSet> FHittaBetnr;
    TPendingList<TMedgivandesvarHolder> FMedsvar;
    TPendingList<TMedgivandeutdragHolder> FMedutdrag;
    QString FStdBetVillk;
    QString FStdBetVillkAG;
    QString FBetalarnrFaltnamn;
    QString FBetnrBeskr;
    int FBetalarnrFaltAdkIndex = 0;
    QString FKontonrBeskr;
    int FKontonrFaltAdkIndex = 0;
    QString FKundInbetBetKod;
    bool FTillatBGSomBetnr = false;
    TBGPaymentEvent FAfterPaymentAdded;
    QPointer<TXMLDocument> FXmlDoc;
    QString FXmlFolder;
    QDomElement FMedgivNode;  // the mandate element being filled from an internet-bank file

private:
    struct InvoiceFields;
    // The fields of Fakturor: those of the run under way, else looked up now.
    const InvoiceFields& Fields(std::unique_ptr<InvoiceFields>& aLocal) const;
    // The payer number of the current invoice, checked; raises (after logging why) when
    // it cannot go into a record. aCredit chooses the texts of a credit invoice.
    QString CheckedBetalarnummer(const InvoiceFields& F, const QString& aKundnr, const QString& aKundnamn,
                                 const QString& aReferens, bool aCredit);
    // The manual tax reduction of the invoice the API data set stands on, which must be
    // the invoice numbered aDoknr.
    TOre Skattereduktion(int aDoknr);
    bool MatchingPaymentBooked(const TInbetUppg& P, bool aCurrencies);

    const InvoiceFields* FRun = nullptr;
};

} // namespace bgc
