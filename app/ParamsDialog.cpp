#include "app/ParamsDialog.h"

#include "app/ErrorReport.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace sulvana;

namespace {

QString defaultText(const StylesheetParam &param)
{
    if (!param.select.isEmpty() || !param.hasContent)
        return param.select;
    return QStringLiteral("(sisu)");
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

ParamsDialog::ParamsDialog(const ParamsPromptRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_params(request.params)
    , m_values(request.values)
{
    setWindowTitle(QStringLiteral("Parameetrid"));
    auto *layout = new QVBoxLayout(this);

    if (!request.error.isEmpty() || m_params.isEmpty()) {
        m_note = new QLabel(request.error.isEmpty()
                ? QStringLiteral("Laaditabelil pole parameetreid.")
                : QStringLiteral("XSL fail ei ole korrektne XML: %1").arg(errorBoxText(request.error)),
            this);
        m_note->setWordWrap(true);
        // Reachable with Tab, so that a screen reader reads it out.
        m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_note->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(m_note);
    } else {
        auto *rows = new QWidget;
        auto *grid = new QGridLayout(rows);
        grid->addWidget(heading(QStringLiteral("Nimi"), rows), 0, 0);
        grid->addWidget(heading(QStringLiteral("Vaikimisi"), rows), 0, 1);
        grid->addWidget(heading(QStringLiteral("V\u00e4\u00e4rtus"), rows), 0, 2);
        for (qsizetype i = 0; i < m_params.size(); ++i) {
            const StylesheetParam &param = m_params[i];
            const int row = int(i) + 1;
            auto *name = new QLabel(param.name, rows);
            auto *fallback = new QLabel(defaultText(param), rows);
            fallback->setTextFormat(Qt::PlainText);
            name->setTextFormat(Qt::PlainText);
            auto *field = new QLineEdit(rows);
            field->setAccessibleName(param.name);
            if (!fallback->text().isEmpty())
                field->setAccessibleDescription(QStringLiteral("Vaikimisi: %1").arg(fallback->text()));
            for (const auto &[passed, value] : m_values) {
                if (passed == param.passedName)
                    field->setText(QString::fromUtf8(value));
            }
            name->setBuddy(field);
            grid->addWidget(name, row, 0);
            grid->addWidget(fallback, row, 1);
            grid->addWidget(field, row, 2);
            m_fields.append(field);
        }
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(int(m_params.size()) + 1, 1);
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from field to field, starting at the first
        scroll->setWidget(rows);
        layout->addWidget(scroll);
        m_fields.constFirst()->setFocus();
        resize(qMax(420, sizeHint().width()), qMin(480, 90 + 30 * int(m_params.size())));
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

StylesheetParams ParamsDialog::values() const
{
    if (m_fields.isEmpty())
        return m_values;
    StylesheetParams values;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const QString text = m_fields[i]->text();
        if (!text.isEmpty())
            values.append({ m_params[i].passedName, text.toUtf8() });
    }
    return values;
}
