#pragma once
// A static text that shows the display label of one field of a dataset, so that a
// dialog's captions follow the labels defined once on the data module's datasets.
#include "platform/DataSet.h"

#include <QLabel>
#include <functional>

namespace foundation {

// A data link that reports when the dataset opens or closes, changes or changes its
// fields' layout (labels among them).
class TDisplayDataLink : public platform::TDataLink {
public:
    std::function<void(TDisplayDataLink& Sender)> OnChange;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void LayoutChanged() override;

private:
    void changed();
};

class TDBDisplayLabel : public QLabel {
    Q_OBJECT
public:
    explicit TDBDisplayLabel(QWidget* parent = nullptr);
    ~TDBDisplayLabel() override;

    const QString& DataField() const { return FDataField; }
    void SetDataField(const QString& FieldName);
    // The dataset the label follows (the data links' source); nullptr for none.
    platform::TDataSet* DataSource() const { return FDataLink.DataSet(); }
    void SetDataSource(platform::TDataSet* DataSet);

    // "<Invalid data link>" unless the dataset has a field named DataField.
    static constexpr char kInvalidDataLink[] = "<Invalid data link>";

private:
    void updateCaption();

    TDisplayDataLink FDataLink;
    QString FDataField;
};

} // namespace foundation
