#pragma once

#include "app/ParamsPrompt.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;

// "Parameetrid": a row for each top-level xsl:param of the stylesheet (its name, its default as
// written, a field for a string value), or one line saying why there is none. Each field is
// named after its param for assistive technology.
class ParamsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ParamsDialog(const sulvana::ParamsPromptRequest &request, QWidget *parent = nullptr);

    // The values of the fields not left empty; without fields, the values as they were.
    sulvana::StylesheetParams values() const;

    const QList<QLineEdit *> &fields() const { return m_fields; }
    QLabel *note() const { return m_note; } // the line shown instead of rows; null with rows

private:
    QList<sulvana::StylesheetParam> m_params;
    sulvana::StylesheetParams m_values;
    QList<QLineEdit *> m_fields;
    QLabel *m_note = nullptr;
};
