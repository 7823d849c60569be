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

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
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
// Whether a customer's account aHeld ("clearing number,account number", in whatever
// blanks, hyphens and dots the customer writes it) is the account aOther: the same four
// digits of the clearing number (Swedbank's fifth is no part of Bankgirot's) and the same
// account number read as a number.
bool SameAccount(const QString& aHeld, const QString& aOther);
// Whether a customer's payer number aHeld is the payer number aOther: the same digits,
// read as a number, for numbers of digits and hyphens; the same text otherwise.
bool SamePayerNumber(const QString& aHeld, const QString& aOther);
// Whether Betvillk is one of a company's Autogiro payment terms: one that aPattern matches
// ("*" any text, as the invoices are selected), aStandardAG, or a period code ("AG_M",
// ...); never a request, waiting or problem code ("BAG", "MAG-V", "PAG", ...).
bool IsAutogiroBetvillk(const QString& Betvillk, const QString& aPattern, const QString& aStandardAG);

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

// The invoice number a payment-order record (TK 82 or 32) carries as its payment
// reference; 0 for any other line and for a reference that is no invoice number.
int InvoiceNumberOfRecord(const QString& Line);
// Takes every record of these invoices out of a payment order's lines; returns how many
// lines went.
int RemoveInvoiceRecords(QStringList& Lines, const QSet<int>& Invoices);

// An invoice TSkapaUnderlag placed in the payment order.
struct TLagdFaktura {
    int doknr = 0;
    bool markera = false;  // to be marked printed: MarkeraFakturaUtsk set, not printed when placed
};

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
    // The company's answer to the last payment it refused, empty when it refused none.
    const QString& LastRefusal() const { return FLastRefusal; }
    void setKundInbetBetKod(const QString& v) { FKundInbetBetKod = v; }
    bool MarkeraFakturaUtsk() const { return FMarkFaktUtsk; }
    void setMarkeraFakturaUtsk(bool v) { FMarkFaktUtsk = v; }
    const QString& StandardBetvillk() const { return FStdBetVillk; }
    void setStandardBetvillk(const QString& v) { FStdBetVillk = v; }
    const QString& StandardBetvillkAG() const { return FStdBetVillkAG; }
    void setStandardBetvillkAG(const QString& v) { FStdBetVillkAG = v; }
    // The pattern of the company's Autogiro payment terms ("*" any text), as invoices are
    // selected by: a customer on one of them keeps it when its mandate is approved.
    const QString& AutogiroBetvillk() const { return FAutogiroBetvillk; }
    void setAutogiroBetvillk(const QString& v) { FAutogiroBetvillk = v; }
    TXMLDocument* XmlDoc() const { return FXmlDoc; }
    void setXmlDoc(TXMLDocument* v) { FXmlDoc = v; }
    // Kept for the caller; the engine does not use it.
    const QString& XmlFolder() const { return FXmlFolder; }
    void setXmlFolder(const QString& v) { FXmlFolder = v; }
    // Called for every invoice placed in a payment order, after its line was appended.
    const TBGPaymentEvent& AfterPaymentAdded() const { return FAfterPaymentAdded; }
    void setAfterPaymentAdded(TBGPaymentEvent v) { FAfterPaymentAdded = std::move(v); }

    // ---- Payment orders from invoices -----------------------------------------------------

    // Walks Fakturor from its current row to its end and appends to TUnderlag the
    // record of each invoice it can place: a debit record, or for a credit invoice a
    // credit record; a split invoice whose payments do not divide evenly gets a second
    // debit record, a single last payment carrying the remainder. Returns the number of
    // invoices placed. Every invoice is looked up in the accounting program first; one
    // that cannot be found there, whose record cannot be built, or that RedanLagda or an
    // earlier row of this run already placed is logged and left out. AfterPaymentAdded
    // is called for each placed invoice after its lines were appended. Nothing is marked
    // printed here: LagdaFakturor tells which invoices to mark once the file is saved.
    // Any exception other than a builder's ends the run with the lines appended so far.
    int TSkapaUnderlag();
    // The invoices the last TSkapaUnderlag placed, in the order of their lines.
    const std::vector<TLagdFaktura>& LagdaFakturor() const { return FLagda; }
    // Invoices already in a payment order of this run (one finished after an
    // interruption): the next TSkapaUnderlag places none of them again.
    void setRedanLagda(QSet<int> v) { FRedanLagda = std::move(v); }
    // Marks the invoices printed in the accounting program, each found by its number;
    // one already printed is left as it is. Returns the invoices whose mark failed, each
    // logged with its reason, which Reasons (when given) receives by invoice. AfterMark,
    // when given, is called after every mark made.
    std::vector<int> MarkeraUtskrivna(const std::vector<int>& Fakturor,
                                      const std::function<void(int Doknr)>& AfterMark = {},
                                      QHash<int, QString>* Reasons = nullptr);
    // The current invoice of Fakturor as a debit or credit record; raises
    // platform::Exception when the invoice cannot be placed (after logging why). The
    // debit of a split invoice whose payments do not divide evenly carries every payment
    // but the last; SistaBetalning then holds the last one's record and line, otherwise
    // it is empty.
    QString TFakturera(TTInbetalningTK82& Inbet) override;
    QString TKreditera(TTUtbetalningTK32& Utbet) override;
    const std::optional<std::pair<TTInbetalningTK82, QString>>& SistaBetalning() const { return FSistaBetalning; }
    // The payer number of the current row: the trimmed "bgiro" when AllowBankgiro and
    // that is not empty, else the trimmed field named BetalarnrFaltnamn, else empty.
    QString GetBetalarnummer(const platform::TDataSet& DataSet, bool AllowBankgiro) const;

    // ---- Payment reports and booking -------------------------------------------------------

    // Reads a payment report as the base does. The payments collected by an earlier read
    // that were not booked are dropped first: a payment is booked only together with the
    // file the user was asked about.
    void FLasInBGCRapport(QStringList& Rader, TAGReadOptions Options) override;
    // The base readers; an approved payment goes to AddInbetalning / AddUtbetalning.
    TFInbetalningspostTK82 FInbetalning(const QString& Rad) override;
    TFUtbetalningspostTK32 FUtbetalning(const QString& Rad) override;
    // The payments of a Dibs or Klarna export go to AddInbetalning like a report's debits.
    TFInbetalningspostTK82 FDibs(const QString& Rad) override;
    TFInbetalningspostTK82 FKlarna(const QString& Rad) override;
    // Collects a payment whose reference became an invoice number; logs and drops any
    // other (incoming payments as errors, payouts as warnings).
    void AddInbetalning(const TFInbetalningspostTK82& Rec);
    void AddUtbetalning(const TFUtbetalningspostTK32& Rec);
    // Queues the record's payment to be booked when its reference names an invoice;
    // false, and nothing queued, otherwise.
    bool QueuePayment(const TFBetalningspost& Rec, double aValutakurs, bool aUtbetalning);
    // Whether a collected payment is already booked: a customer payment of the same
    // invoice, date and amount in öre.
    bool FinnsNagonBetalning();
    // For each collected payment, in order: how many customer payments of the same
    // invoice, date and amount in öre the company holds.
    std::vector<int> BokfordaLika();
    int BokfordaLika(const TInbetUppg& P);
    // The payments waiting to be booked.
    std::vector<std::unique_ptr<TInbetUppg>>& KundInbet() { return FKundInbet; }
    // Called after each payment has been tried, with its index in the list and whether it
    // was booked (a refused one is logged); false stops the booking there.
    using TAfterBooking = std::function<bool(std::size_t Index, bool Booked)>;
    // Books every collected payment as a customer payment. Each payment leaves the list as
    // soon as it has been tried: a refused one is logged and dropped, and a payment once
    // booked is never booked again, also when a later one raises. Stopped by AfterEach,
    // the payments not tried leave the list too.
    void SkrivBetalningarTillAdmin(const TAfterBooking& AfterEach = {});
    // The log message (format and arguments) that names a booked payment, as
    // SkrivBetalningarTillAdmin logs it.
    static std::pair<QString, platform::FmtArgs> BookedPaymentMessage(int aFakturanr, TOre aBelopp);

    // True when XmlDoc is assigned; raises "Internt fel: Xmldokument saknas." otherwise.
    bool CheckXmlDoc() const;

    // ---- Mandate requests (BGCMedgivanden.cpp) -----------------------------------------------

    // Appends one request line per customer of Kunder whose "betvillk" is exactly "BAG"
    // (new mandate) or "MAG" (cancellation) and whose record can be built; the others are
    // logged and left out. Returns the number of BAG/MAG customers met, built or not; 0
    // when Betvillk is no payment-terms code of the company. Every customer whose line
    // went into TMedgivanden is added to MedgivandeKunder, so that only these move on to
    // the waiting payment terms.
    int TSkapaMedgivanden(const QString& Betvillk);
    // The current customer of Kunder as a TK 04 / TK 03 line; empty (after logging why)
    // when the customer cannot be requested.
    QString TInlaggMedgivande(TTInlaggMedgivandeTK04& Medgiv) override;
    QString TMakuleraMedgivande(TTMakuleraMedgivandeKT03& Medgiv) override;
    // One TK 05 line per "old<TAB>new" line into TAndradeBetalarnummer (cleared first).
    int TBytBetalarnummer(const QStringList& aLista);
    // The 16-character account of the current customer for a TK 04 line: the bankgiro
    // number, else the plusgiro number, else the configured account field ("clearing,
    // account"); empty when there is none.
    QString GetMedgivandeKontonr() const;

    // A customer whose request line went into TMedgivanden: its number, the code it was
    // requested under and the line's index in TMedgivanden.
    struct TRequested {
        QString kundnr;
        QString betvillk;
        int line = 0;
    };
    std::vector<TRequested>& MedgivandeKunder() { return FMedgivandeKunder; }

    // ---- Mandate answers and extracts (BGCMedgivanden.cpp) ------------------------------------

    // The base readers; each record read waits in its pending list until it is matched.
    TFMedgivandesvarTK73 FMedgivandesvar(const QString& Rad) override;
    TFMedgivandeutdrag FMedgivandeutdrag(const QString& Rad) override;
    // Reads a whole answer or extract file, matches each record to a customer of
    // HittaBetnr by a keyed lookup and writes it onto that customer; returns the number of
    // answer and extract records read. Rader is emptied. A file whose end record does not
    // agree with the records read is refused before any customer changes, and an answer
    // for another payee than its opening record's is written onto nobody.
    int FLasInMedgivandesvar(QStringList& Rader);
    // What a read chose for each answer or extract record of its file, in the file's order.
    struct TAnswerChoice {
        enum TKind : char { Customer = 'K', NoCustomer = 'N', Several = 'F', OtherPayee = 'B' };
        TKind kind = NoCustomer;
        QString kundnr;         // the customer, for Customer
        bool applied = false;   // written onto it whole
    };
    // A read tells aChosen its choices before the first customer changes (what it raises
    // stops the read with nothing written), and aApplied each record written whole.
    void setAnswerJournal(std::function<void(const std::vector<TAnswerChoice>&)> aChosen,
                          std::function<void(std::size_t)> aApplied)
    {
        FOnAnswersChosen = std::move(aChosen);
        FOnAnswerApplied = std::move(aApplied);
    }
    // The choices an earlier read of the same file made: the next read writes the records
    // not yet applied onto the customers chosen then, and chooses nothing again.
    void setResumedChoices(std::optional<std::vector<TAnswerChoice>> aChoices) { FResumed = std::move(aChoices); }
    bool FTryckInMedSvarIAdmin(const QString& Kundnr, const TFMedgivandesvarTK73& Svar);
    bool FTryckInMedUtdragIAdmin(const QString& Kundnr, const TFMedgivandeutdrag& Utdrag);
    bool SetMedSvarInfoPaKund(int Status, const QString& Betvillk, const QString& Info);
    bool UppdateraInfoPaKund(const QString& Betnr, const QString& Kontonr);
    // What the last read that ended did with the file's records: those that went to their
    // one customer (an extract under inquiry, which leaves its customer as it is, counts
    // among them), those whose number no customer holds, and those whose number several
    // customers hold with not exactly one of them waiting for an answer.
    struct TAnswerOutcome {
        int applied = 0;
        int noCustomer = 0;
        int severalCustomers = 0;
        int otherPayee = 0;   // answers for another bankgiro number than the file's
    };
    const TAnswerOutcome& LastAnswerOutcome() const { return FAnswerOutcome; }
    // Customer changes refused in a row after which a read leaves the rest of its file for
    // the next read: the company takes no changes now (its database held by another
    // program, say), and every try would wait for it in vain.
    static constexpr int kRefusalsInARow = 3;
    // Records read and not yet matched.
    int PendingAnswers() const { return int(FMedsvar.size()); }
    int PendingExtracts() const { return int(FMedutdrag.size()); }

    // ---- Internet-bank mandates (BGCInetbank.cpp) -----------------------------------------------

    // Each reader parses as the base does, then adds the mandate to XmlDoc.
    TFMedgivandeViaInetbankOppningspostTK51 FOppningspostMedgivInetbank(const QString& Rad) override;
    TFMedgivandeViaInetbankTK52 FMedgivInetbankPost1(const QString& Rad) override;
    TFMedgivandeViaInetbankInfoTK53 FMedgivInetbankInfo(const QString& Rad) override;
    TFMedgivandeViaInetbankNamnAdr1TK54 FMedgivInetbankNamnAdr1(const QString& Rad) override;
    TFMedgivandeViaInetbankNamnAdr2TK55 FMedgivInetbankNamnAdr2(const QString& Rad) override;
    TFMedgivandeViaInetbankNamnAdr3TK56 FMedgivInetbankNamnAdr3(const QString& Rad) override;
    TFMedgivandeViaInetbankSlutpostTK59 FSlutpostMedgivInetbank(const QString& Rad) override;
    // Hands every line to the record dispatcher (Filtyp as FileContains left it). A
    // mandate record without a payer number (all zeros) goes into no document: no
    // customer could be debited by it. Each is logged as an error, and named in
    // InetbankLeftOut.
    void LasInMedgivandeViaInternetbank(const QStringList& aRader);
    // The whole-file check that read makes first: a damaged file is logged and raised.
    void CheckMedgivandeViaInternetbank(const QStringList& aRader);
    // The log lines of the mandates the last internet-bank file held and the document
    // did not take.
    const QStringList& InetbankLeftOut() const { return FInetbankLeftOut; }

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
    QString FAutogiroBetvillk = QStringLiteral("AG*");
    QString FBetalarnrFaltnamn;
    QString FBetnrBeskr;
    int FBetalarnrFaltAdkIndex = 0;
    QString FKontonrBeskr;
    int FKontonrFaltAdkIndex = 0;
    QString FKundInbetBetKod;
    QString FLastRefusal;
    bool FTillatBGSomBetnr = false;
    TBGPaymentEvent FAfterPaymentAdded;
    QPointer<TXMLDocument> FXmlDoc;
    QString FXmlFolder;
    QDomElement FMedgivNode;  // the mandate element being filled from an internet-bank file
    // Reading an internet-bank file: the mandates left out of the document (line, personal
    // number, name), the line being read, and whether the records now read are of one
    // left out.
    struct TLeftOutMandate {
        int line = 0;
        QString persorgnr;
        QString namn;
    };
    int FInetbankLine = 0;
    std::vector<TLeftOutMandate> FInetbankSkipped;
    bool FInetbankSkipping = false;
    QStringList FInetbankLeftOut;
    std::vector<TRequested> FMedgivandeKunder;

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
    // The customer payments matching P: the first only (1 or 0) when aFirstOnly.
    int MatchingPaymentsBooked(const TInbetUppg& P, bool aCurrencies, bool aFirstOnly);
    // Positions FAdkKunder on the customer numbered Kundnr; false (after logging which
    // customer was found instead) when it is not there.
    bool positionCustomer(const QString& Kundnr);
    // The payment terms and log line of an answer's comment code, on the current customer.
    bool applyCommentCode(const QString& Kommentarskod);
    // The payment-terms code of the customer numbered Kundnr, trimmed; empty when it is not
    // found.
    QString customerTerms(const QString& Kundnr);
    // Of the customers holding a record's number, the one the record goes to: the only
    // one, or the only one waiting for an answer; otherwise logs them all and gives none.
    std::optional<QString> chooseCustomer(const std::vector<QString>& aKundnr, const QString& aWhat,
                                          const QString& aNumber);
    // A customer an answer or extract could not be written onto during this read.
    void notUpdated(const QString& Kundnr);
    // Sets one field of the current customer and posts. A refused post is logged with its
    // reason, cancelled and counted, and its customer is not updated; false then.
    bool postCustomerField(int aField, const QString& aValue, const QString& aFailure, const QString& aNamn,
                           const QString& aNr);
    // The account of the current customer of Kunder for a TK 04 line, with the field it
    // came from and whether it fits the record's account field.
    struct TMedgivandeKonto {
        QString kontonr;  // as written into the line; empty when there is none
        QString falt;     // the field it came from
        QString varde;    // the field's text
        bool fits = true;
        QString regel;    // what fits, for the log
    };
    TMedgivandeKonto medgivandeKonto() const;
    // A new child element of aParent holding aText.
    QDomElement addTextElement(QDomElement& aParent, const QString& aName, const QString& aText);

    const InvoiceFields* FRun = nullptr;
    std::vector<TLagdFaktura> FLagda;
    QSet<int> FRedanLagda;
    std::optional<std::pair<TTInbetalningTK82, QString>> FSistaBetalning;
    QStringList FEjUppdaterade;        // customers of the answer file read now
    QSet<QString> FEjUppdateradeSet;   // the same, to look up
    int FPostsMade = 0;                // customer changes posted during the read
    int FPostsRefused = 0;             // and refused
    int FNotWritten = 0;               // records found unwritable: refused, or no customer
    TAnswerOutcome FAnswerOutcome;
    std::function<void(const std::vector<TAnswerChoice>&)> FOnAnswersChosen;
    std::function<void(std::size_t)> FOnAnswerApplied;
    std::optional<std::vector<TAnswerChoice>> FResumed;
    // The choices of the records read, made by matching them to the customers.
    std::vector<TAnswerChoice> chooseAnswerCustomers(const QString& aFilePayee);
};

} // namespace bgc
