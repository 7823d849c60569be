#pragma once
// The log page of the main window: one row per log message with its picture, the time it
// was written and its text; a message may rewrite the last row instead of adding one.
//
// A row costs the same whatever the log's length. The tree lays out all its rows
// whenever one is added, so the view is scrolled to the newest row once per turn of the
// event loop, not per row, and a layout waits until ten times its own last cost has
// passed: a long log is laid out less often, never more than a tenth of the time. The
// rows finished since the last turn are then appended to the log file.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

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
    // Appends the rows the log file lacks; never raises.
    ~TLogView() override;

    // The log file ("AutoGiro.log"); none when unset.
    std::function<QString()> LogFileName;

    // The row that the last message wrote; null before the first and after ClearLog.
    QTreeWidgetItem* LastItem() const { return FLastItem; }

    // Writes one message: a new row, or with UpdateLast the last row again (a new one when
    // there is none). The row takes the picture ImageIndex of LoggImages (none outside
    // it); a non-empty Msg also replaces its time, now as "ddddd tt", and its text (as
    // LogRowText gives it). The row is scrolled into view. Never raises.
    void WriteMessage(int ImageIndex, bool UpdateLast, const QString& Msg);
    // Removes every row, once the log file has them; the next message starts a new row.
    void ClearLog();
    // Appends to the log file the rows it lacks: those a later row followed, and with
    // WithLastRow the last row too. Raises platform::Exception when the file cannot be
    // written; the rows are then tried again next time.
    void WriteLogFile(bool WithLastRow);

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

private:
    void scheduleTurn();
    void endOfTurn();
    QStringList rowLines(int From, int To) const;

    QTreeWidgetItem* FLastItem = nullptr;
    int FFileRows = 0;          // rows 0 .. FFileRows - 1 are in the log file
    bool FTurnPending = false;
    bool FFileFailed = false;   // told once, until a write succeeds again
    QElapsedTimer FClock;
    qint64 FNextLayoutAt = 0;   // ms of FClock
    QTimer FLayoutTimer;        // the layout that had to wait
};

} // namespace app
