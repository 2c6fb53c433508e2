/*
 * Lets the user give values to a stylesheet's parameters, listed in a tree by the module that
 * declares them, and add further parameters by name. The texts live in m_values, keyed by the
 * passed name; the tree and the one line edit below it only show them. Selecting a row loads its
 * text into the line edit, and typing there writes it back to the map and the row. m_settable
 * holds the rows that can take a value, and values() builds the result from those. When the
 * stylesheet could not be read, the dialog holds just the error and the given values come back
 * unchanged.
 */
#include "app/ParamsDialog.h"

#include "app/ErrorReport.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

using namespace sulvana;

namespace {

// The column count of 3 in the constructor and in the greying loop of buildRows must match these.
enum Column { NameColumn, DefaultColumn, ValueColumn };

// The select expression wins; the element's content stands in only when select is empty and there
// is content. With neither, the text is empty and showCurrent announces no default.
QString defaultText(const StylesheetParam &param)
{
    return oneLine(param.select.isEmpty() && param.hasContent ? param.content : param.select);
}

// Plain text, so that markup characters in an error or a name are shown as they are instead of
// being taken for rich text.
QLabel *readableNote(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // Reachable with Tab, so that a screen reader reads it out.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

// Return in the name field adds the name rather than closing the dialog.
class ReturnAdds : public QObject
{
public:
    // The parent owns the filter, so whoever installs it need not keep or delete it.
    ReturnAdds(QObject *parent, std::function<void()> add)
        : QObject(parent)
        , m_add(std::move(add))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_add();
                // Consumes the key press; passed on, it would reach the dialog, where Return
                // presses the default button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_add;
};

// A QName as XSLT names a parameter, or the {uri}local form the processor also takes.
bool isParamName(const QString &name)
{
    // Matches "size", "my:size" and "{urn:x}size", also "{}size" with nothing between the braces;
    // refuses "1size", "a:b:c" and a name with a space in it.
    static const QRegularExpression pattern(QStringLiteral("^(?:\\{[^{}]*\\}[\\p{L}_][\\p{L}\\p{N}_.\\-]*|[\\p{L}_]["
                                                           "\\p{L}\\p{N}_.\\-]*(?::[\\p{L}_][\\p{L}\\p{N}_.\\-]*)?)$"));
    return pattern.match(name).hasMatch();
}

} // namespace

ParamsDialog::ParamsDialog(const ParamsPromptRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_given(request.values)
    , m_variables(request.list.variables)
{
    setWindowTitle(QStringLiteral("Parameetrid"));
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Returns before the tree and the editors are made. m_tree then stays null, which values()
    // takes as the sign to hand back what was given.
    if (!request.error.isEmpty()) {
        m_note = readableNote(this);
        m_note->setText(QStringLiteral("XSL fail ei ole korrektne XML: %1").arg(errorBoxText(request.error)));
        layout->addWidget(m_note);
        layout->addWidget(buttons);
        return;
    }

    QStringList notes = request.list.notes;
    if (request.list.params.isEmpty())
        notes.prepend(QStringLiteral("Laaditabelil pole parameetreid."));
    if (!notes.isEmpty()) {
        m_note = readableNote(this);
        m_note->setText(notes.join(u'\n'));
        m_note->setAccessibleName(QStringLiteral("Märkus"));
        layout->addWidget(m_note);
    }

    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    m_filter = new QLineEdit(this);
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setAccessibleDescription(QStringLiteral("Näitab parameetreid, mille nimes see tekst on"));
    m_filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filter);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    layout->addLayout(filterRow);

    m_tree = new QTreeWidget(this);
    m_tree->setAccessibleName(QStringLiteral("Parameetrid"));
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels(
        { QStringLiteral("Nimi"), QStringLiteral("Vaikimisi"), QStringLiteral("V\u00e4\u00e4rtus") });
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    // Values are typed in the line edit below, so that each edit takes the one path through
    // valueEdited.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnWidth(NameColumn, 240);
    m_tree->setColumnWidth(DefaultColumn, 260);
    layout->addWidget(m_tree, 1);

    auto *valueRow = new QHBoxLayout;
    m_valueLabel = new QLabel(QStringLiteral("&V\u00e4\u00e4rtus:"), this);
    m_value = new QLineEdit(this);
    m_valueLabel->setBuddy(m_value);
    valueRow->addWidget(m_valueLabel);
    valueRow->addWidget(m_value, 1);
    layout->addLayout(valueRow);

    auto *addRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(QStringLiteral("Uue parameetri &nimi:"), this);
    m_newName = new QLineEdit(this);
    m_newName->setAccessibleName(QStringLiteral("Lisatava parameetri nimi"));
    nameLabel->setBuddy(m_newName);
    m_add = new QPushButton(QStringLiteral("&Lisa parameeter"), this);
    // Push buttons in a dialog are auto-default; without this, Return could press this one instead
    // of OK.
    m_add->setAutoDefault(false);
    m_add->setAccessibleName(QStringLiteral("Lisa parameeter"));
    addRow->addWidget(nameLabel);
    addRow->addWidget(m_newName, 1);
    addRow->addWidget(m_add);
    layout->addLayout(addRow);
    m_addNote = readableNote(this);
    m_addNote->setAccessibleName(QStringLiteral("Märkus"));
    m_addNote->hide();
    layout->addWidget(m_addNote);
    layout->addWidget(buttons);

    // Comes before the connections, so that filling the tree does not call the handlers.
    buildRows(request.list);

    connect(m_filter, &QLineEdit::textChanged, this, &ParamsDialog::applyFilter);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &ParamsDialog::showCurrent);
    // Any change counts, a screen reader's setting the text too; not the dialog's own.
    connect(m_value, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_showing)
            valueEdited(text);
    });
    connect(m_add, &QPushButton::clicked, this, &ParamsDialog::addByName);
    m_newName->installEventFilter(new ReturnAdds(this, [this] { addByName(); }));

    // Starts on a row that can be edited, not on a group heading or an overridden parameter. With
    // no such row, the showCurrent call below still runs and disables the value field.
    if (!m_settable.isEmpty())
        m_tree->setCurrentItem(m_settable.constFirst());
    showCurrent();
    m_filter->setFocus();
    resize(760, 520);
}

void ParamsDialog::buildRows(const StylesheetParamList &list)
{
    // One group per module, in list order, so that a parameter's module number is also the index
    // of its group. Groups left empty are therefore deleted only after all parameters are placed.
    QList<QTreeWidgetItem *> groups;
    QFont bold = m_tree->font();
    bold.setBold(true);
    for (const StylesheetModule &module : list.modules) {
        auto *group = new QTreeWidgetItem({ module.name });
        group->setFont(NameColumn, bold);
        group->setToolTip(NameColumn, module.location);
        group->setFirstColumnSpanned(true);
        // Enabled only: a heading cannot be selected, and it has no entry in m_rows, so it never
        // counts as a parameter.
        group->setFlags(Qt::ItemIsEnabled);
        groups << group;
    }
    // Goes in before any row is made, because the rows read their value text from m_values.
    for (const auto &[passed, value] : m_given)
        m_values.insert(passed, QString::fromUtf8(value));

    const QBrush grey = palette().brush(QPalette::Disabled, QPalette::Text);
    for (const StylesheetParam &param : list.params) {
        // A parameter whose module number fits no group gets no row.
        if (param.module < 0 || param.module >= groups.size())
            continue;
        // A negative overriddenIn means that nothing overrides the parameter; otherwise it is the
        // number of the module whose declaration holds.
        const bool settable = param.overriddenIn < 0;
        auto *item = new QTreeWidgetItem(groups[param.module], { param.name, defaultText(param) });
        const QString full = param.select.isEmpty() && param.hasContent ? param.content : param.select;
        // The whole default, line breaks included, up to 2000 characters; the cell has the form
        // from defaultText.
        item->setToolTip(DefaultColumn, full.left(2000));
        if (settable) {
            item->setText(ValueColumn, m_values.value(param.passedName));
            m_settable << item;
        } else {
            const QString where = list.modules.value(param.overriddenIn).name;
            // The value column says why no value can be given. The row stays out of m_settable, so
            // this text cannot end up in values().
            item->setText(ValueColumn,
                param.overriddenByVariable ? QStringLiteral("varjatud muutujaga failis %1").arg(where)
                                           : QStringLiteral("varjatud, kehtib failis %1").arg(where));
            for (int column = 0; column < 3; ++column)
                item->setForeground(column, grey);
        }
        m_rows.insert(item, { param.passedName, param.name, settable });
    }
    for (QTreeWidgetItem *group : groups) {
        if (group->childCount() > 0)
            m_tree->addTopLevelItem(group);
        else
            delete group;
    }
    // Values for names no module declares were added by name before.
    for (const auto &[passed, value] : m_given) {
        // rowOf also finds rows added earlier in this loop, so a name given twice gets one row. A
        // name that is now a variable gets none, and its old value is then left out of values().
        if (!rowOf(passed) && !m_variables.contains(passed))
            addedRow(passed);
    }
    m_tree->expandAll();
}

// Adds a settable row under a group of its own, made on first use. The row shows what m_values
// holds for the name: the earlier value when called from buildRows, usually nothing for a name
// just typed.
QTreeWidgetItem *ParamsDialog::addedRow(const QByteArray &passedName)
{
    if (!m_added) {
        m_added = new QTreeWidgetItem({ QStringLiteral("Lisatud nime järgi") });
        QFont bold = m_tree->font();
        bold.setBold(true);
        m_added->setFont(NameColumn, bold);
        m_added->setFirstColumnSpanned(true);
        m_added->setFlags(Qt::ItemIsEnabled);
        m_tree->addTopLevelItem(m_added);
        // Must follow addTopLevelItem, since the expanded state belongs to the tree. It matters
        // when addByName makes the group, long after the expandAll in buildRows.
        m_added->setExpanded(true);
    }
    const QString name = QString::fromUtf8(passedName);
    auto *item = new QTreeWidgetItem(m_added, { name, QString(), m_values.value(passedName) });
    m_rows.insert(item, { passedName, name, true });
    m_settable << item;
    return item;
}

// Looks at settable rows only, so an overridden declaration of the same name is not found. Null
// when there is none.
QTreeWidgetItem *ParamsDialog::rowOf(const QByteArray &passedName) const
{
    for (QTreeWidgetItem *item : m_settable) {
        if (m_rows.value(item).passedName == passedName)
            return item;
    }
    return nullptr;
}

// Hides the rows whose name lacks the text, ignoring case, and the groups left with no row to
// show. Hidden rows keep their values and still count in values().
void ParamsDialog::applyFilter(const QString &text)
{
    const QString wanted = text.trimmed();
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = m_tree->topLevelItem(g);
        bool any = false;
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem *item = group->child(i);
            const bool shown = wanted.isEmpty() || item->text(NameColumn).contains(wanted, Qt::CaseInsensitive);
            item->setHidden(!shown);
            any = any || shown;
        }
        group->setHidden(!any);
    }
    // The value field must not edit a row the user cannot see. The current row moves to the first
    // visible settable one; when only overridden rows match, there is none and the field is
    // disabled.
    QTreeWidgetItem *current = m_tree->currentItem();
    if (!current || current->isHidden() || (current->parent() && current->parent()->isHidden())) {
        QTreeWidgetItem *first = nullptr;
        for (QTreeWidgetItem *item : m_settable) {
            if (!item->isHidden() && !item->parent()->isHidden()) {
                first = item;
                break;
            }
        }
        m_tree->setCurrentItem(first);
        // Needed where the current item was null and stays null, as no signal comes then.
        showCurrent();
    }
}

void ParamsDialog::showCurrent()
{
    QTreeWidgetItem *current = m_tree->currentItem();
    const auto row = current ? m_rows.constFind(current) : m_rows.constEnd();
    // Nothing is current, or a group heading is.
    if (row == m_rows.constEnd()) {
        m_showing = true;
        m_value->clear();
        m_showing = false;
        m_value->setEnabled(false);
        m_valueLabel->setText(QStringLiteral("&V\u00e4\u00e4rtus:"));
        m_value->setAccessibleName(QStringLiteral("V\u00e4\u00e4rtus"));
        return;
    }
    m_valueLabel->setText(QStringLiteral("&V\u00e4\u00e4rtus (%1):").arg(row->name));
    m_value->setAccessibleName(QStringLiteral("V\u00e4\u00e4rtus: %1").arg(row->name));
    const QString fallback = current->text(DefaultColumn);
    m_value->setAccessibleDescription(fallback.isEmpty() ? QString() : QStringLiteral("Vaikimisi: %1").arg(fallback));
    m_value->setEnabled(row->settable);
    // m_showing keeps this setText from passing for the user's typing and reaching valueEdited.
    m_showing = true;
    m_value->setText(row->settable ? m_values.value(row->passedName) : current->text(ValueColumn));
    m_showing = false;
}

// Stores the text in the map, which values() reads, and in the row, which the user sees; both must
// change together. An emptied field stays in the map as an empty text.
void ParamsDialog::valueEdited(const QString &text)
{
    QTreeWidgetItem *current = m_tree->currentItem();
    const auto row = current ? m_rows.constFind(current) : m_rows.constEnd();
    if (row == m_rows.constEnd() || !row->settable)
        return;
    m_values.insert(row->passedName, text);
    current->setText(ValueColumn, text);
}

// An empty text hides the note.
void ParamsDialog::tell(const QString &text)
{
    m_addNote->setText(text);
    m_addNote->setVisible(!text.isEmpty());
}

// Finds or makes the row for the typed name and puts the cursor in its value field, so a name
// already listed is selected rather than added twice. On a refusal the typed name stays, to be
// corrected.
void ParamsDialog::addByName()
{
    const QString name = m_newName->text().trimmed();
    if (name.isEmpty())
        return;
    if (!isParamName(name)) {
        tell(QStringLiteral("\u201e%1\u201c ei ole parameetri nimi.").arg(name));
        return;
    }
    const QByteArray passed = name.toUtf8();
    QTreeWidgetItem *row = rowOf(passed);
    // The passed name can differ from the name shown, so a name typed as the tree shows it is
    // looked for too.
    for (auto it = m_rows.constBegin(); !row && it != m_rows.constEnd(); ++it) {
        if (it->settable && it->name == name)
            row = it.key();
    }
    // Asked only when no settable row was found, so a parameter that can take a value is never
    // refused here.
    if (!row && m_variables.contains(passed)) {
        tell(QStringLiteral("%1 on laaditabelis muutuja (xsl:variable), väärtust sellele ei anta.").arg(name));
        return;
    }
    tell({});
    if (!row)
        row = addedRow(passed);
    // Clearing the filter runs applyFilter through textChanged, which shows all rows again. It has
    // to happen before the row is made current, as applyFilter may itself move the current row.
    if (row->isHidden() || row->parent()->isHidden())
        m_filter->clear();
    m_newName->clear();
    m_tree->setCurrentItem(row);
    m_tree->scrollToItem(row);
    // Covers a row that was current already, for which no signal comes. It also enables the value
    // field, which could not take the focus while disabled.
    showCurrent();
    m_value->setFocus();
}

StylesheetParams ParamsDialog::values() const
{
    if (!m_tree)
        return m_given;
    StylesheetParams values;
    for (QTreeWidgetItem *item : m_settable) {
        const QByteArray passed = m_rows.value(item).passedName;
        const QString value = m_values.value(passed);
        // An empty text means no value: with "10" for width and nothing for height, only width is
        // returned. An empty string can therefore not be passed as a value.
        if (!value.isEmpty())
            values.append({ passed, value.toUtf8() });
    }
    return values;
}
