#pragma once
// The Autogiro engine: knows Bankgirot's file formats and keeps the state of one operation
// at a time (the lines of the file being built, the counters of the file being read, the
// payments waiting to be booked) and reports through its events. It needs nothing of the
// accounting program; TAdkBankGiro binds the same operations to it by overriding the
// virtual record builders and readers, which the base class always calls virtually.
//
// Not re-entrant: one operation at a time, on the caller's thread.
#include "BGCRecords.h"
#include "BGCTypes.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace bgc {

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
    // Keeps only the digits: "5555-5555" is stored as "55555555".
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
    // raises platform::Exception with Msg formatted with Args (also without a handler). A
    // format text that does not match its arguments raises EConvertError.
    virtual void Log(int MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args,
                     bool RaiseException);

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
    virtual TFMedgivandeutdrag FMedgivandeutdrag(const QString& Rad);  // layout by FileLayoutVersion
    virtual void FInsattningspost(const QString& Rad);                 // does nothing
    virtual TFInbetalningspostTK82 FInbetalning(const QString& Rad);
    virtual void FUttagspost(const QString& Rad);                      // does nothing
    virtual TFUtbetalningspostTK32 FUtbetalning(const QString& Rad);
    virtual void FUttagAterbetalning(const QString& Rad);              // does nothing
    virtual void FAterbetalningspost(const QString& Rad);              // does nothing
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

    // File-type detection (defined in BGCDetect.cpp). The list overload removes the lines
    // ahead of a Dibs header; neither overload writes Filtyp, FileContains does.
    TAGSrcFileType DetermineFileFormat(const QString& aFile);
    TAGSrcFileType DetermineFileFormat(QStringList& aLines);
    TAGFileContains FileContains(const QString& aFile);

    // Conversion of a bank file to the accounting program's reconciliation file, in place
    // (defined in BGCAvprick.cpp). The four handlers replace the engine's events and stay.
    void ConvertToAvprick(QStringList& aLines, const QString& aBGNo, bool AdjustPayDate,
                          TDateTime AdjustPayDateWith, TAskDateEvent AskForDateProc, TAGLogEvent LogMsgProc,
                          TAGProgressEvent ProgressProc, TAGConvertRefNoEvent ConvertRefNoProc);

protected:
    TFOppningspostTK01 FFOppningspost;       // opening record / CSV header of the file being read
    TFSlutpostTK09 FFSlutpost;               // counters of the file being read or converted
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
    int FBGCCustNo = 0;
    int FBGCCustNoCompany = 0;
    TOnConvertedToAvprick FOnConvertedToAvprick;
    QString FValuta;
    double FValutakurs = 1.0;
};

} // namespace bgc
