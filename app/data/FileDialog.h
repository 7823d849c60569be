#pragma once
// A file dialog kept as a component: its filter, default extension and start folder
// stay between openings. It is shown through the dialog service, so tests answer it.
#include <QString>
#include <QStringList>

namespace app {

class TFileDialog {
public:
    enum TKind { fdOpen, fdOpenMany, fdSave };

    TFileDialog(TKind Kind, QString Filter, QString DefaultExt = {});

    TKind Kind;
    // Pairs of description and patterns, all separated by "|":
    // "Textfil (*.txt)|*.txt|Alla filer (*.*)|*.*".
    QString Filter;
    QString DefaultExt;   // without the dot
    // The folder every opening starts in; when empty, the folder of the last choice, at
    // first the user's documents.
    QString InitialDir;
    QString Title;        // empty: the dialog's own
    // The name the next opening proposes, as its caller sets it; after Execute the first
    // file chosen, which no later opening proposes again: a dialog that several actions
    // share opens in each one's own folder with no name from another.
    QString FileName;
    // After Execute: every file chosen, in the order the dialog gives them.
    QStringList Files;

    // Shows the dialog; false when it was cancelled (Files and FileName then untouched).
    bool Execute();

private:
    QString FLastFolder;
    QString FChosen;
};

// The dialog service's form of a filter: "Description (patterns);;...", the patterns of
// each pair separated by blanks; "*.*" stands for every file.
QString QtFileFilter(const QString& Filter);

// The data module's dialog for bank files: "AutoGiro-filer (*.bgc, *.txt, *.ut, *.out)",
// then every file; several files may be chosen.
TFileDialog NewOpenAutoGiroDialog();

} // namespace app
