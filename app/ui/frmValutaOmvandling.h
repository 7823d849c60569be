#pragma once
// "Valutaomvandling": the currency and exchange rate with which a payment report is
// read. The dialog edits the data module's one-row dataset ValutaOmvCD and looks the
// currencies up in its currency rows (columns valutakod, land, koep).
#include "app/data/dmMain.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TValutaOmvandlingDialog;
}

namespace app {

class TValutaOmvandlingDialog : public QDialog {
    Q_OBJECT
public:
    // Opens Valutor when closed, sets Valutakod to "EUR" and looks it up.
    TValutaOmvandlingDialog(platform::TClientDataSet& ValutaOmvCD, platform::TClientDataSet& Valutor,
                            QWidget* parent = nullptr);
    ~TValutaOmvandlingDialog() override;

    // True at once when AnvandPaAlla is set (the rate chosen earlier applies again);
    // otherwise asks with aStdValuta as the currency and answers whether the user chose
    // "&Använd". Closing the dialog otherwise leaves AnvandPaAlla cleared.
    static bool Execute(const QString& aStdValuta, platform::TClientDataSet& ValutaOmvCD,
                        platform::TClientDataSet& Valutor);

    // Sets Valutakod (not posted).
    void SetValutakod(const QString& Code);
    // Valuta, Kurs_Admin and Kurs from the currency row of Valutakod (case ignored),
    // posted; nothing changes when there is no such row.
    void LookupCurrency();

public slots:
    // "&Använd": writes the typed rate, posts and closes with OK. A rate that does not
    // read shows the conversion error and keeps the dialog open.
    void AnvandBtnClick();

protected:
    void done(int r) override;

private:
    void showField(platform::TField* Field);
    void currencyChosen(int index);
    void useForAllClicked(bool checked);

    std::unique_ptr<Ui::TValutaOmvandlingDialog> ui;
    platform::TClientDataSet& FValutaOmv;
    platform::TClientDataSet& FValutor;
    platform::TDataSource FSource;
    bool FKursTyped = false;
};

} // namespace app
