#pragma once
// Data-aware controls: an edit, a check box, a lookup list and a memo, each showing one
// field of its dataset's current record and writing what the user enters straight into
// that record (the dataset is put into edit state on the first change). Nothing is
// posted here: whoever owns the record posts or cancels it, and a post first takes the
// input still pending in the controls.
//
// In a Qt Designer form they are promoted widgets whose field is the dynamic property
// "DataField"; the form's code gives them their dataset with SetDataSource.
#include "platform/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

namespace platform {

// The link of one control to one field of the current record.
class TFieldDataLink : public TDataLink {
public:
    QString FieldName;
    // The field, when the dataset is open and has it.
    TField* Field() const;
    // Puts a browsing dataset into edit state; false when the field cannot be edited.
    bool Edit();
    // Writes pending input now; a value the field cannot take raises.
    void UpdateRecord();
    // The user changed the control: the record goes into edit state and the input is
    // pending (with TakeNow also written). A field that cannot be edited shows itself
    // again instead.
    void UserChanged(bool TakeNow);
    // Shows the field's value again, dropping pending input.
    void Reset();

    std::function<void()> OnDataChange;   // show the field's value
    std::function<void()> OnUpdateData;   // write the control's value into the field

protected:
    void ActiveChanged() override { Reset(); }
    void LayoutChanged() override { Reset(); }
    void DataSetChanged() override { Reset(); }
    void DataSetScrolled() override { Reset(); }
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    bool m_modified = false;
    bool m_writing = false;
};

// What every data-aware control has: its field, its dataset and the link between them.
template <class Control>
class TDBControl : public Control {
public:
    using Control::Control;

    QString DataField() const { return FDataLink.FieldName; }
    void SetDataField(const QString& name)
    {
        FDataLink.FieldName = name;
        FDataLink.Reset();
    }
    TDataSet* DataSource() const { return FDataLink.DataSet(); }
    void SetDataSource(TDataSet* dataSet)
    {
        FDataLink.SetDataSet(dataSet);
        FDataLink.Reset();
    }
    TField* Field() const { return FDataLink.Field(); }

protected:
    TFieldDataLink FDataLink;
};

class TDBEdit : public TDBControl<QLineEdit> {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    // Writes what was typed into the field; a text the field cannot take raises
    // EConvertError. A text field takes each change at once, other fields when the
    // control is left, Return is pressed, the record is posted or this is called.
    void UpdateRecord() { FDataLink.UpdateRecord(); }

protected:
    // Leaving with a text the field cannot take shows why and keeps the focus.
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showField();
    void typed();
};

// Ticked when a Boolean field is true, or when another field's text is ValueChecked
// (without regard to case); writes the Boolean or ValueChecked / ValueUnchecked.
class TDBCheckBox : public TDBControl<QCheckBox> {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE SetValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE SetValueUnchecked)
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    QString ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const QString& v);
    QString ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const QString& v) { FValueUnchecked = v; }

private:
    void showField();

    QString FValueChecked = QStringLiteral("True");
    QString FValueUnchecked = QStringLiteral("False");
};

// Offers the ListField texts of ListSource's records and stores the chosen record's
// KeyField value in DataField.
class TDBLookupComboBox : public TDBControl<QComboBox> {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QString KeyField READ KeyField WRITE SetKeyField)
    Q_PROPERTY(QString ListField READ ListField WRITE SetListField)
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    QString KeyField() const { return FKeyField; }
    void SetKeyField(const QString& v);
    QString ListField() const { return FListField; }
    void SetListField(const QString& v);
    TDataSet* ListSource() const { return FListLink.DataSet(); }
    void SetListSource(TDataSet* dataSet);

private:
    void fillList();
    void showField();

    TFieldDataLink FListLink;   // follows the list's records
    QString FKeyField;
    QString FListField;
};

class TDBMemo : public TDBControl<QPlainTextEdit> {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TDBMemo(QWidget* parent = nullptr);

private:
    void showField();

    bool FShowing = false;
};

// Gives every data-aware control below Root whose DataField the dataset has that dataset.
void SetDataSourceOfControls(QWidget* Root, TDataSet* DataSet);

} // namespace platform
