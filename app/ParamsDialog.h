#pragma once

#include "app/ParamsPrompt.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Parameetrid": the top-level xsl:params of the stylesheet and its modules, grouped by module
// (the main stylesheet first), each row its name, its default as written (one line) and the value
// given; a definition that another of higher import precedence overrides says which applies. The
// row chosen takes its value in the field below; "Filter" narrows the rows by name; "Lisa
// parameeter" adds a name no module declares. A stylesheet that does not parse gets one line
// saying so instead.
class ParamsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ParamsDialog(const sulvana::ParamsPromptRequest &request, QWidget *parent = nullptr);

    // The values not left empty, in the order of the rows; with no rows (the stylesheet did not
    // parse), the values as they were.
    sulvana::StylesheetParams values() const;

    QTreeWidget *tree() const { return m_tree; } // null when the stylesheet did not parse
    QLineEdit *filterField() const { return m_filter; }
    QLineEdit *valueField() const { return m_value; }
    QLineEdit *nameField() const { return m_newName; }
    QPushButton *addButton() const { return m_add; }
    QLabel *note() const { return m_note; } // what was not listed and why; null when all was

    // The row of the param passed under passedName whose value can be set; null when none.
    QTreeWidgetItem *rowOf(const QByteArray &passedName) const;

private:
    struct Row {
        QByteArray passedName;
        QString name;
        bool settable = false; // the definition that applies
    };

    void buildRows(const sulvana::StylesheetParamList &list);
    QTreeWidgetItem *addedRow(const QByteArray &passedName);
    void applyFilter(const QString &text);
    void showCurrent();
    void valueEdited(const QString &text);
    void addByName();
    void tell(const QString &text);

    sulvana::StylesheetParams m_given;
    QHash<QTreeWidgetItem *, Row> m_rows;
    QList<QTreeWidgetItem *> m_settable; // in the order of the rows
    QHash<QByteArray, QString> m_values; // by passed name
    QList<QByteArray> m_variables;
    QTreeWidgetItem *m_added = nullptr; // the group of names added
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_filter = nullptr;
    QLabel *m_valueLabel = nullptr;
    QLineEdit *m_value = nullptr;
    QLineEdit *m_newName = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_addNote = nullptr;
    bool m_showing = false; // the value field is being set to the row chosen
};
