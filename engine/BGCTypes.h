#pragma once
// Types the Autogiro engine and its users share: enumerations, event types, the record
// types of Bankgirot's fixed-width files and the payment waiting to be booked.
#include "engine/BGCMoney.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace bgc {

using platform::TDateTime;

class TBankGiroObject;

// Generation of Bankgirot's file layout the company uses.
enum TAGFileLayoutVersion { agvAutogiro, agvAutogiro2009 };

// What an Autogiro file carries.
enum TAGFileContains {
    agcOkand,
    agcMedgivandesvar,
    agcBetalningsinformation,
    agcMedgivandeViaInetbank,
    agcMedgivandeViaInetbankXml,
};

// Kind of bank file.
enum TAGSrcFileType {
    sftAutoGiro,
    sftSQLResult,
    sftDibs,
    sftKlarna,
    sftHandelsbanken,
    sftXml,
    sftBGMAX,
    sftTotalIn,
    sftAvprick,
};

// Answer of a reference conversion. crRefNo: not converted (what a reader presets);
// crNotFound: nothing matches; crOrderNoNoInvoice: an order without invoice;
// crInvoice: the reference now holds an invoice number.
enum TAGConvertResult { crRefNo, crNotFound, crOrderNoNoInvoice, crInvoice };

// Autogiro period of a recurring payment (column 11 of a payment record).
enum TPeriodkod {
    pkTillsvidare,  // until further notice
    pkEngang,       // once
    pkManad,
    pkKvartal,
    pkHalvar,
    pkAr,
    pkManadslut,    // the same periods, at the end of the month
    pkKvartalslut,
    pkHalvarslut,
    pkArslut,
};
constexpr int kPeriodkodCount = pkArslut + 1;

// Moving the payment dates of Dibs and Klarna payments.
struct TDateAdjustment {
    bool adjust = false;
    TDateTime displacement = 0;  // days
    TDateTime newdate = 0;       // the date asked for; 0 until asked
};

// The type of a log message, shared by the engine and the data module: the index of its
// image in the log, from kLogBringToFront on the image of the type less 400 with the log
// brought into view. Errors, warnings and the types from 400 on bring the log forward.
enum TAGLogType : int {
    kLogHeading = -1,       // heading or plain step, no image
    kLogError = 0,
    kLogDone = 1,           // a result
    kLogWarning = 2,
    kLogInfo = 3,
    kLogUnknown = 4,        // indeterminate
    kLogMessage = 5,
    kLogNothingToDo = 399,  // nothing was processed: no image, the log stays where it is
    kLogBringToFront = 400, // added to a type
};

// ---- Events -----------------------------------------------------------------------------
// Msg is a format text for Args; the receiver formats it. UpdateLastMsg replaces the
// receiver's last row.
using TAGLogEvent =
    std::function<void(TAGLogType MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args)>;
// aLine counts from 1; aCount is the number of lines.
using TAGProgressEvent = std::function<void(int aLine, int aCount)>;
// The handler may replace aRefNo and sets ConvResult.
using TAGConvertRefNoEvent =
    std::function<void(TAGSrcFileType aFileType, QString& aRefNo, TAGConvertResult& ConvResult)>;
// The handler replaces aDate by the date the user gives.
using TAskDateEvent = std::function<void(TDateTime& aDate)>;
using TBGCleanupHandelsbankenRefEvent =
    std::function<void(TBankGiroObject* Sender, QString& aReference, const QString& Belopp,
                       const QString& Betalningsdag, int aDestLineNo)>;
// The handler may change the converted lines.
using TOnConvertedToAvprick = std::function<void(TBankGiroObject* Sender, QStringList& aConvertedLines)>;
using TBGPaymentEvent = std::function<void(TBankGiroObject* Sender, int aInvoiceNo, bool aCreditInvoice)>;

// How a payment report is read or a bank file converted: the date adjustment of Dibs and
// Klarna payments (AdjustPayDateWith days; 0 asks for one date through AskForDateProc)
// and the handlers that replace the engine's events for the run and stay afterwards.
struct TAGReadOptions {
    bool AdjustPayDate = false;
    TDateTime AdjustPayDateWith = 0;
    // Initialised here, so that a caller naming only what it needs leaves none out.
    TAskDateEvent AskForDateProc{};
    TAGLogEvent LogMsgProc{};
    TAGProgressEvent ProgressProc{};
    TAGConvertRefNoEvent ConvertRefNoProc{};
};

// ---- Records the engine writes ----------------------------------------------------------
// kundnr and kundnamn travel with a record for the log; they are never written into a line.

struct TTMakuleraMedgivandeKT03 {
    int tk = 0;
    QString mottagarensbg;
    QString betalarnummer;
    bool harbg = false;
    QString kundnr;
    QString kundnamn;
};

struct TTInlaggMedgivandeTK04 {
    int tk = 0;
    QString mottagarensbg;
    QString betalarnummer;
    QString clearingnr;  // never filled
    QString kontonr;
    QString personorgnr;
    QString nyinlagg;    // never filled
    bool harbg = false;
    QString kundnr;
    QString kundnamn;
};

struct TTAndraBetalarnummerTK05 {
    int tk = 0;
    QString mottagarensbg;
    QString betalarnummer;
    QString nyttbetalarnummer;
};

// Debit and credit orders share their fields; the two types keep the builders apart.
struct TTBetalningsuppdrag {
    int tk = 0;
    TDateTime forfallodag = 0;
    TPeriodkod periodkod = pkTillsvidare;
    int antaluppdrag = 0;
    QString betalarnummer;
    TOre belopp;
    QString mottagarensbg;
    QString betalningsreferens;
    bool harbg = false;
    QString kundnr;
    QString kundnamn;
    TAGConvertResult refno_status = crRefNo;  // never filled
};

struct TTInbetalningTK82 : TTBetalningsuppdrag {};  // debit order
struct TTUtbetalningTK32 : TTBetalningsuppdrag {};  // credit order

struct TTSlutpostTK09 {
    int tk = 0;
    QString mottagarensbg;
    qint64 antal = 0;
    TOre total;
};

// ---- Report records the engine reads ----------------------------------------------------

struct TFOppningspostTK01 {
    int tk = 0;
    QString mottagarensbg;
    bool inlast = false;
};

// A debit or payout of a payment report; a debit is also the payment of a Dibs or Klarna
// line. A payout's belopp is negative.
//
// An amount column that is cut short or holds no whole number of öre does not pass for an
// amount of 0: the reader leaves belopp 0, clears beloppok and clears ok, so nothing that
// books only approved records can book it. ok is true only for a readable amount with the
// status blank or "0"; a reader of the report tells the two causes apart by beloppok.
struct TFBetalningspost {
    int tk = 0;
    TDateTime forfallodag = 0;
    TPeriodkod periodkod = pkTillsvidare;
    int antaluppdragkvar = 0;
    QString betalarnummer;
    TOre belopp;
    QString mottagarensbg;
    QString betalningsreferens;
    QString status;
    TAGConvertResult refno_status = crRefNo;
    bool ok = false;
    bool beloppok = false;  // the amount column held a whole number of öre
};

struct TFInbetalningspostTK82 : TFBetalningspost {
    QString valutakod;     // no reader fills it
    float valutakurs = 0;  // no reader fills it
};

struct TFUtbetalningspostTK32 : TFBetalningspost {};

// Counters of a file being read or converted, or the end of an internet-bank file.
struct TFSlutpostTK09 {
    int tk = 0;
    QString mottagarensbg;
    qint64 antal = 0;
    TOre total;
    bool inlast = false;
};

// What a read of a report or export for booking left off the payment list: approved
// payments whose reference named no invoice (their count and net amount), and records
// passed over unread (one that cannot be read, a kind the program does not book).
struct TInteBokfort {
    qint64 antal = 0;
    TOre summa;
    qint64 olasta = 0;
    QStringList poster;   // the log's text naming each payment left, in the file's order
};

// Answer to a mandate request (codes 03 and 73).
struct TFMedgivandesvarTK73 {
    int tk = 0;
    QString mottagarensbg;
    QString betalarnummer;
    QString kontonummer;
    QString personorgnr;
    QString infokod;
    QString kommentarskod;
    TDateTime atgardsdatum = 0;
    TDateTime valideringsdatum = 0;
};

// One mandate in force, from a mandate extract (a line without transaction code).
struct TFMedgivandeutdrag {
    QString mottagarensbg;
    QString personorgnr;
    QString betalarnummer;
    QString medgivandetyp;
    QString senasteaktivitetsar;
    TDateTime datumnyupplagg = 0;
    TDateTime andringsdatum = 0;
    int status = 0;   // 1 approved for Autogiro, 2 under inquiry
    int status2 = 0;  // old layout only: 0 the mandate is OK
    int maxbelopp = 0;
    QString kontonummer;
};

// Internet-bank mandate file, codes 51 to 56 and 59.
struct TFMedgivandeViaInetbankOppningspostTK51 {
    int tk = 0;
    TDateTime skrivdag = 0;
    QString clearingnr;
    QString mottagarensbg;
    QString innehall;
    bool inlast = false;
};

struct TFMedgivandeViaInetbankTK52 {
    int tk = 0;
    QString mottagarensbg;
    QString betalarnr;
    QString bankkontonr;  // clearing number in the first four characters, then the account
    QString persorgnr;
    int meddelandetyp = 0;
};

struct TFMedgivandeViaInetbankInfoTK53 {
    int tk = 0;
    QString information;
};

struct TFMedgivandeViaInetbankNamnAdr1TK54 {
    int tk = 0;
    QString namnadress1;
    QString namnadress2;
};

struct TFMedgivandeViaInetbankNamnAdr2TK55 {
    int tk = 0;
    QString namnadress3;
    QString namnadress4;
};

struct TFMedgivandeViaInetbankNamnAdr3TK56 {
    int tk = 0;
    QString postnr;
    QString postadress;
};

struct TFMedgivandeViaInetbankSlutpostTK59 {
    int tk = 0;
    TDateTime skrivdag = 0;
    QString bgc_clearingnr;
    int antalposter = 0;
    bool inlast = false;
};

// One payment waiting to be booked; the engine's payment list owns it.
class TInbetUppg {
public:
    TDateTime Datum() const { return FDatum; }
    void setDatum(TDateTime v) { FDatum = v; }
    int Fakturanr() const { return FFktnr; }
    void setFakturanr(int v) { FFktnr = v; }
    double VAlutakurs() const { return FVAlutakurs; }
    void setVAlutakurs(double v) { FVAlutakurs = v; }
    TOre Belopp() const { return FBelopp; }  // negative for a payout
    void setBelopp(TOre v) { FBelopp = v; }
    bool Utbetalning() const { return FUtbetalning; }
    void setUtbetalning(bool v) { FUtbetalning = v; }

private:
    TDateTime FDatum = 0;
    int FFktnr = 0;
    double FVAlutakurs = 0;  // 0 when the reader had none
    TOre FBelopp;
    bool FUtbetalning = false;
};

} // namespace bgc
