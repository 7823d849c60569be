#pragma once
// The log page of the main window: one row per log message with its picture, the time it
// was written and its text; a message may rewrite the last row instead of adding one.
//
// A row costs the same whatever the log's length. The tree lays out all its rows
// whenever one is added, so the view is scrolled to the newest row once per turn of the
// event loop, not per row (a hidden view once it is shown), and a layout waits until
// thirty times its own last cost has passed: a long log is laid out less often, never
// more than a thirtieth of the time.
//
// Each row goes to the log file as it is written, so that a process stopped on the way
// leaves every row it showed; a row written again is rewritten in the file too, in its
// line's place while no other process's row follows it (processes sharing the file take
// turns, platform/SaveFile.h). A row the file cannot take is told (FileError): the data
// module stops a run that would change something the log could not name.
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/SaveFile.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace app {

// A message as one log row shows it and the log file stores it: one line, whatever the
// text holds. Values from the accounting program or a file could otherwise start a line
// that looks like the program's own. A run of line breaks (with the blanks around it)
// becomes " ¶ " and is dropped at either end; any other control character shows as
// "\xNN" (its code in hex).
QString LogRowText(const QString& Msg);

class TLogView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TLogView(QWidget* parent = nullptr);
    // As FinishLogFile.
    ~TLogView() override;

    // The log file ("AutoGiro.log"); none when unset.
    std::function<QString()> LogFileName;
    // The name LogFileName gives whenever a file stands under it, found without touching
    // the disk: while the open file still has that name, LogFileName is not asked.
    std::function<QString()> PreferredLogFileName;

    // The row that the last message wrote; null before the first and after ClearLog.
    QTreeWidgetItem* LastItem() const { return FLastItem; }

    // Writes one message: a new row, or with UpdateLast the last row again (a new one when
    // there is none). The row takes the picture ImageIndex of LoggImages (none outside
    // it); a non-empty Msg also replaces its time, now as "ddddd tt", and its text (as
    // LogRowText gives it). The row is scrolled into view and written to the log file;
    // a row the file cannot take waits for the next write (FileError). Never raises.
    void WriteMessage(int ImageIndex, bool UpdateLast, const QString& Msg);
    // Why the log file lacks rows it could not take (the file's error, naming the file
    // and the cause); empty while it has every row, or there is none.
    QString FileError() const { return FFileRows < RowCount() ? FFileError : QString(); }
    // Removes every row, once the log file has them; the next message starts a new row.
    void ClearLog();
    // Appends to the log file the rows it lacks. Raises platform::Exception when the file
    // cannot be written; the caller tells the user, and the rows are tried again next time.
    void WriteLogFile();
    // The end of an action: as WriteLogFile, but a failure is written to standard error
    // unless the user was told of it since the log file last took a row, or aShown (the
    // error the action ends with) tells it already. Never raises.
    void FinishLogFile(const QString& aShown = {});

    int RowCount() const { return topLevelItemCount(); }
    QString TimeText(int Row) const;
    QString MessageText(int Row) const;
    // The LoggImages index the row shows, -1 for none.
    int ImageIndex(int Row) const;

    // Appends every row, top to bottom, to FileName and writes the file back whole: HTML
    // when the name's extension begins with ".htm" (any case), else "time<TAB>message"
    // lines. An existing file keeps its encoding, a new one is ANSI. Raises
    // platform::Exception when the file cannot be read or written; it is then untouched.
    void SaveToFile(const QString& FileName) const;

protected:
    void doItemsLayout() override;
    void showEvent(QShowEvent* event) override;

private:
    const QString& timeText(platform::TDateTime now);
    void scheduleTurn();
    void endOfTurn();
    QStringList rowLines(int From, int To) const;
    void writeRows();
    void appendRows();

    QTreeWidgetItem* FLastItem = nullptr;
    platform::AppendingFile FFile;
    std::optional<platform::TextEncoding> FEncoding;   // none while the file is empty
    int FFileRows = 0;            // rows 0 .. FFileRows - 1 are in the log file
    qint64 FLastRowSize = -1;     // bytes of row FFileRows - 1, the last FFile wrote; -1: unknown
    bool FRewriteLastRow = false; // row FFileRows (the last) replaces the last line FFile wrote
    bool FTurnPending = false;
    bool FScrollWhenShown = false;   // rows came while the view was hidden
    bool FFailureTold = false;    // since the file last took a row
    QString FFileError;           // while rows wait that the file could not take
    QElapsedTimer FClock;
    qint64 FNextLayoutAt = 0;   // ms of FClock
    QString FTimeText;          // the row time last made, for its second and settings
    qint64 FTimeSecond = 0;
    std::uint64_t FTimeGeneration = 0;
    QTimer FLayoutTimer;        // the layout that had to wait
};

} // namespace app
