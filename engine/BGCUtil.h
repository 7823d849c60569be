#pragma once
// The Autogiro engine: knows Bankgirot's file formats and keeps the state of one operation
// at a time (the lines of the file being built, the counters of the file being read, the
// payments waiting to be booked) and reports through its events. It needs nothing of the
// accounting program; TAdkBankGiro binds the same operations to it by overriding the
// virtual record builders and readers, which the base class always calls virtually.
//
// Not re-entrant: one operation at a time, on the caller's thread.
//
// TBankGiroObject's code, by concern:
//   BGCUtil.cpp          creation, properties, Log and its helpers, the virtual record
//                        builders and readers (over the routines of BGCRecords.cpp)
//   BGCReport.cpp        reading a payment report: the pass over a file's lines shared
//                        with the conversion, the record dispatcher, debit and payout
//   BGCAvprick.cpp       conversion of an Autogiro report to automatic reconciliation, the
//                        reconciliation records, the payment-date adjustment
//   BGCCsvToAvprick.cpp  Dibs, Klarna and Handelsbanken exports to reconciliation records
//   BGCDetect.cpp        file-type detection and the captions of the enumerations
//   BGCRefConv.cpp       reference conversion in BGMAX, Total-IN and reconciliation files
#include "engine/BGCRecords.h"
#include "engine/BGCReportCheck.h"
#include "engine/BGCTypes.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace bgc {

// Fixed Swedish captions of the file types and of what an Autogiro file carries, indexed
// by the enumerations; the file checks and the engine's messages show them.
extern const std::array<QString, sftAvprick + 1> AGSrcFileTypeText;
extern const std::array<QString, agcMedgivandeViaInetbankXml + 1> AGFileContainsText;

// Whether Rad is the opening record of Bankgirot's mandate advice, in either layout.
bool IsMandateAdviceOpening(const QString& Rad);

class TBankGiroObject {
public:
    TBankGiroObject();
    virtual ~TBankGiroObject();
    TBankGiroObject(const TBankGiroObject&) = delete;
    TBankGiroObject& operator=(const TBankGiroObject&) = delete;

    // ---- Properties ---------------------------------------------------------------------
    double Valutakurs() const { return FValutakurs; }
    void setValutakurs(double v) { FValutakurs = v; }
    int BGCCustNo() const { return FBGCCustNo; }
    void setBGCCustNo(int v) { FBGCCustNo = v; }
    int BGCCustNoCompany() const { return FBGCCustNoCompany; }
    void setBGCCustNoCompany(int v) { FBGCCustNoCompany = v; }
    // Keeps only the digits: "5050-1055" is stored as "50501055".
    const QString& BGNo() const { return FBGNo; }
    void setBGNo(const QString& v);
    TAGSrcFileType Filtyp() const { return FFiltyp; }
    TAGFileLayoutVersion FileLayoutVersion() const { return FAGFileLayout; }
    void setFileLayoutVersion(TAGFileLayoutVersion v) { FAGFileLayout = v; }
    const QString& Valuta() const { return FValuta; }
    void setValuta(const QString& v) { FValuta = v; }

    const TOnConvertedToAvprick& OnConvertedToAvprick() const { return FOnConvertedToAvprick; }
    void setOnConvertedToAvprick(TOnConvertedToAvprick v) { FOnConvertedToAvprick = std::move(v); }
    const TAGConvertRefNoEvent& OnConvertRefNo() const { return FOnConvertRefNo; }
    void setOnConvertRefNo(TAGConvertRefNoEvent v) { FOnConvertRefNo = std::move(v); }
    const TAskDateEvent& OnAskForDate() const { return FOnAskForDate; }
    void setOnAskForDate(TAskDateEvent v) { FOnAskForDate = std::move(v); }
    const TBGCleanupHandelsbankenRefEvent& OnCleanupHandelsbankenRef() const { return FOnCleanupHandelsbankenRef; }
    void setOnCleanupHandelsbankenRef(TBGCleanupHandelsbankenRefEvent v) { FOnCleanupHandelsbankenRef = std::move(v); }
    const TAGLogEvent& OnLogMsg() const { return FOnLog; }
    void setOnLogMsg(TAGLogEvent v) { FOnLog = std::move(v); }
    const TAGProgressEvent& OnProgress() const { return FOnProgress; }
    void setOnProgress(TAGProgressEvent v) { FOnProgress = std::move(v); }

    // The line lists: the engine owns them; the caller may clear, insert into and save
    // them. Builders append without clearing.
    QStringList& TUnderlag() { return FTUnderlag; }
    QStringList& TUnderlagForetag() { return FTUnderlagForetag; }
    QStringList& TMedgivanden() { return FTMedgivanden; }
    QStringList& TMedgivandenForetag() { return FTMedgivandenForetag; }
    QStringList& TAndradeBetalarnummer() { return FTAndradeBetnr; }
    QStringList& Logg() { return FLogg; }  // for the caller; the engine adds nothing

    // ---- Virtual operations, in slot order --------------------------------------------------

    // Passes the message unformatted to OnLogMsg when assigned; then, with RaiseException,
    // raises platform::Exception with Msg formatted with Args (also without a handler;
    // platform::ELoggedError when the handler had it). A
    // format text that does not match its arguments raises EConvertError. The engine
    // itself calls it through the helpers below.
    virtual void Log(TAGLogType MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args,
                     bool RaiseException);
    // Log as a new row.
    void LogMsg(TAGLogType MsgType, const QString& Msg, const platform::FmtArgs& Args = {});
    // Counts an approved payment that is not booked and logs the text naming it, which
    // the count keeps.
    void NotBooked(TOre Belopp, TAGLogType MsgType, const QString& Msg, const platform::FmtArgs& Args);
    // Log as a new row, then raise it.
    [[noreturn]] void LogAndRaise(TAGLogType MsgType, const QString& Msg, const platform::FmtArgs& Args = {});
    // Log in place of the receiver's last row.
    void LogUpdateLast(TAGLogType MsgType, const QString& Msg, const platform::FmtArgs& Args = {});

    // Reference conversion in bank files the accounting program imports as they are.
    virtual QString ConvertAvprickLine(const QString& Line);
    virtual QString ConvertBGMAXLine(const QString& Line);
    virtual QString ConvertTotalInLine(const QString& Line);
    // Returns Line unchanged: Handelsbanken references are cleaned through the
    // OnCleanupHandelsbankenRef event by the Handelsbanken converter.
    virtual QString DoCleanupHandelsbankenRef(const QString& Line, int DestLineNo);
    virtual int ConvertReferences(QStringList& aLines);
    virtual int ConvertReferencesInAvprickningsfil(QStringList& aLines);
    virtual int ConvertReferencesInBGMAXfil(QStringList& aLines);
    virtual int ConvertReferencesInTotalIn(QStringList& aLines);

    // Record builders. Each sets the record's tk and mottagarensbg (= BGNo), which the
    // caller sees afterwards, and returns the finished 80-column line.
    virtual QString TMakuleraMedgivande(TTMakuleraMedgivandeKT03& Medgiv);
    virtual QString TInlaggMedgivande(TTInlaggMedgivandeTK04& Medgiv);
    virtual QString TAndraBetalarnummer(TTAndraBetalarnummerTK05& Medgiv);
    virtual QString TFakturera(TTInbetalningTK82& Inbet);
    virtual QString TKreditera(TTUtbetalningTK32& Utbet);

    // Record readers.
    virtual TFMedgivandesvarTK73 FMedgivandesvar(const QString& Rad);
    // In the layout the file's own records showed while a file is read, else by FileLayoutVersion.
    virtual TFMedgivandeutdrag FMedgivandeutdrag(const QString& Rad);
    virtual void FInsattningspost(const QString& Rad);                 // does nothing
    // Debit (TK 82) and payout (TK 32) of a payment report: count the record in
    // FFSlutpost.antal, let OnConvertRefNo turn a non-empty reference into an invoice
    // number, add an approved amount to FFSlutpost.total (a payout subtracts) and report a
    // refused one to OnLogMsg. ok comes back true only for a readable amount with the
    // status blank or "0"; an override books what comes back ok.
    virtual TFInbetalningspostTK82 FInbetalning(const QString& Rad);
    virtual void FUttagspost(const QString& Rad);                      // does nothing
    virtual TFUtbetalningspostTK32 FUtbetalning(const QString& Rad);
    virtual void FUttagAterbetalning(const QString& Rad);              // does nothing
    virtual void FAterbetalningspost(const QString& Rad);              // does nothing
    // A Dibs or Klarna line read for booking (BGCCsvReaders.cpp): tk 82 for a payment, 1
    // for the header row, 0 for anything else (the end of the data, lines above the
    // header, a Klarna payment without invoice number, which is logged as a warning).
    virtual TFInbetalningspostTK82 FDibs(const QString& Rad);
    // Raises: Handelsbanken exports are not read as payment reports.
    virtual TFInbetalningspostTK82 FHandelsbanken(const QString& Rad);
    virtual TFInbetalningspostTK82 FKlarna(const QString& Rad);
    virtual TFMedgivandeViaInetbankOppningspostTK51 FOppningspostMedgivInetbank(const QString& Rad);
    virtual TFMedgivandeViaInetbankTK52 FMedgivInetbankPost1(const QString& Rad);
    virtual TFMedgivandeViaInetbankInfoTK53 FMedgivInetbankInfo(const QString& Rad);
    virtual TFMedgivandeViaInetbankNamnAdr1TK54 FMedgivInetbankNamnAdr1(const QString& Rad);
    virtual TFMedgivandeViaInetbankNamnAdr2TK55 FMedgivInetbankNamnAdr2(const QString& Rad);
    virtual TFMedgivandeViaInetbankNamnAdr3TK56 FMedgivInetbankNamnAdr3(const QString& Rad);
    virtual TFMedgivandeViaInetbankSlutpostTK59 FSlutpostMedgivInetbank(const QString& Rad);

    // ---- Non-virtual operations ------------------------------------------------------------

    // Opening record TK 01: customer number of the company agreement for the company file,
    // else of the private one; today's date.
    QString TOppningspost(bool IsCompanyFile);
    // The record with transaction code 29 from FTSlutpost; sets its tk and mottagarensbg.
    QString TSlutpost();
    // Report opening and end records: nothing is taken from them.
    void FOppningspost(const QString& Rad);
    void FSlutpost(const QString& Rad);

    // Reads a payment report (or a Dibs or Klarna export) through LasRad, line by line,
    // in place (defined in BGCReport.cpp). The four handlers replace the engine's events
    // and stay. Afterwards Rader holds the reconciliation end record built from the
    // counters, or nothing when a Dibs or Klarna reader met the end of its data. The
    // payment list is not cleared. An exception leaves Rader with the lines it had when
    // the loop began (less the lines ahead of a Dibs header, which detection removes).
    virtual void FLasInBGCRapport(QStringList& Rader, TAGReadOptions Options);
    // Hands one line to the reader of the current Filtyp and, for an Autogiro file, of its
    // transaction code (columns 1-2); a line that is no record of the file is passed over.
    void LasRad(const QString& Rad);
    // What the last FLasInBGCRapport left unbooked; an override that books counts there
    // every approved payment it cannot put on the payment list.
    const TInteBokfort& InteBokfort() const { return FInteBokfort; }

    // File-type detection (defined in BGCDetect.cpp). The list overload removes the lines
    // ahead of a Dibs header; neither overload writes Filtyp, FileContains does.
    TAGSrcFileType DetermineFileFormat(const QString& aFile);
    TAGSrcFileType DetermineFileFormat(QStringList& aLines);
    TAGFileContains FileContains(const QString& aFile);

    // Conversion of a bank file to the accounting program's reconciliation file, in place
    // (defined in BGCAvprick.cpp). The four handlers replace the engine's events and stay.
    // An exception leaves aLines with the source lines (less the lines ahead of a Dibs
    // header, which detection removes).
    void ConvertToAvprick(QStringList& aLines, const QString& aBGNo, TAGReadOptions Options);
    // One source line by Filtyp; the empty result adds no line. DestLineNo is the index the
    // converted line will have in Dest.
    QString ConvertLineToAvprick(const QString& Line, int DestLineNo);
    // Reconciliation records from an Autogiro report: the opening record from a TK 01 line,
    // a payment record from a TK 82 or TK 32 line (empty when the payment was refused; the
    // refusal is logged), and the end record (code 29) from the counters and BGNo.
    QString AvprickOppningspost(const QString& Line);
    QString AvprickBetalning(const QString& Line);
    QString AvprickSlutpost();

    // Dibs, Klarna and Handelsbanken exports to reconciliation records (BGCCsvToAvprick.cpp).
    QString DibsLineToAvprick(const QString& Line, int DestLineNo);
    QString KlarnaLineToAvprick(const QString& Line, int DestLineNo);
    QString HandelsbankenLineToAvprick(const QString& Line, int DestLineNo);
    // The 0-based index of the first header field that, trimmed and without regard to case,
    // begins with aFieldName; -1 when none does before the first empty field.
    static int CsvFieldIndex(const QString& aHeader, const QString& aFieldName, QChar aDelimiter);
    // "dd-mm-??yy..." (more than 10 characters; the year number as written) and "yyyy-mm-dd"
    // (exactly 10); the zero date for anything else.
    static TDateTime DibsStrToDate(const QString& S);
    static TDateTime KlarnaStrToDate(const QString& S);

protected:
    // One pass of a read or conversion over a bank file's lines: installs the four
    // handlers of Options (they stay), detects the type, checks an Autogiro report as a
    // whole (CheckReport: nothing is read from a report that fails), resets the date
    // adjustment and the counters, hands every line to PerLine (which may append to Dest)
    // with the pump and progress between lines, passing over the records the check logged,
    // stops when the data has ended, and closes with the reconciliation end record unless
    // one was written. Dest replaces aLines only at the end, so an exception leaves the
    // caller's lines as they were.
    void RunFileLines(QStringList& aLines, TAGReadOptions Options, const std::function<void(const QString&)>& PerLine,
                      TReportUse Use);
    // The payment date of a Dibs or Klarna payment after the adjustment of the current read
    // or conversion: moved by the displacement, or the one date the user is asked for once.
    // Raises when a date must be asked for and none is given.
    TDateTime AdjustPaymentDate(TDateTime aDate);

    TFOppningspostTK01 FFOppningspost;       // opening record / CSV header of the file being read
    TFSlutpostTK09 FFSlutpost;               // counters of the file being read or converted
    TInteBokfort FInteBokfort;               // of the file being read
    TFSlutpostTK09 FFSlutpostMedgInetbank;   // end of an internet-bank mandate file
    TTSlutpostTK09 FTSlutpost;               // values of TSlutpost
    QStringList FTUnderlag;
    QStringList FTUnderlagForetag;
    QStringList FTMedgivanden;
    QStringList FTMedgivandenForetag;
    QStringList FLogg;
    QStringList FTAndradeBetnr;
    std::vector<std::unique_ptr<TInbetUppg>> FKundInbet;  // payments waiting to be booked
    std::unique_ptr<QStringList> Dest;  // output lines; exists only while a file is read or converted
    TDateAdjustment FDateAdjustment;
    QString FDibsFields;
    QString FKlarnaFields;
    QString FHandelsbankenFields;
    TAGConvertRefNoEvent FOnConvertRefNo;
    TAGSrcFileType FFiltyp = sftAutoGiro;
    QString FBGNo;
    TAskDateEvent FOnAskForDate;
    TBGCleanupHandelsbankenRefEvent FOnCleanupHandelsbankenRef;
    TAGLogEvent FOnLog;
    TAGProgressEvent FOnProgress;
    TAGFileLayoutVersion FAGFileLayout = agvAutogiro;
    std::optional<TAGFileLayoutVersion> FExtractLayout;  // of the extract being read
    int FBGCCustNo = 0;
    int FBGCCustNoCompany = 0;
    TOnConvertedToAvprick FOnConvertedToAvprick;
    QString FValuta;
    double FValutakurs = 1.0;

private:
    // Column indexes of one export's stored header, worked out when the header changes.
    struct TCsvColumns {
        QString header;
        bool valid = false;
        int reference = -1;
        int amount = -1;
        int date = -1;
        int date2 = -1;   // used when the first date field is empty
        int refund = -1;
    };
    const TCsvColumns& CsvColumns(TCsvColumns& aCache, const QString& aHeader, QChar aDelimiter,
                                  const char16_t* aReference, const char16_t* aAmount, const char16_t* aDate,
                                  const char16_t* aDate2, const char16_t* aRefund);
    void AppendEndRecord();
    // A line of a Dibs or Klarna export: its header kept when the line is one, the columns
    // of the kept header, and the line's fields in FCsvFields (Klarna: the caller splits
    // the data lines it reads).
    const TCsvColumns& DibsLine(const QString& Line);
    const TCsvColumns& KlarnaHeader(const QString& Line, bool& aHeader);
    // A payment line of a Dibs or Klarna export read for booking: counted, its reference
    // offered to OnConvertRefNo, its amount (negated for a refund) read as whole öre and
    // added to the total, its date adjusted. Raises when the amount is no number.
    TFInbetalningspostTK82 ReadCsvPayment(const QString& aReference, const QString& aAmount, bool aRefund,
                                          TDateTime aDate);
    // Before a Dibs or Klarna export is read for booking: every payment line its readers
    // would book has an amount that is a number and, unless one date chosen by the user
    // replaces them all, a date that can be read. Raises platform::Exception naming the
    // first line that has not, numbered from aFirstLine.
    void CheckCsvPayments(const QStringList& aLines, qsizetype aFirstLine);
    // The reconciliation opening record (code 11) and payment record (code 01) from their
    // texts, each cut at its field's width; aOut marks money going out.
    QString AvprickOpeningRecord(QStringView aBG, QStringView aDate) const;
    static QString AvprickPaymentRecord(QStringView aBG, qint64 aPayer, QStringView aDate, QStringView aRef,
                                        QStringView aAmount, bool aOut);
    QString CsvAvprickRecord(bool aOpening, const QString& aRef, TOre aBelopp, QChar aSign, const QString& aDate);
    QString ConvertReferenceField(const QString& Line, int aCode1, int aCode2, int aFirst, int aLast);
    int ConvertReferencesWith(QStringList& aLines, QString (TBankGiroObject::*aConvert)(const QString&));

    TCsvColumns FDibsColumns;
    TCsvColumns FKlarnaColumns;
    TCsvColumns FHandelsbankenColumns;
    std::vector<QStringView> FCsvFields;  // the fields of the line being converted
};

} // namespace bgc
