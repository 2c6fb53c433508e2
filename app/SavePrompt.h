#pragma once

#include <QStringList>

#include <functional>

class QWidget;

namespace sulvana {

enum class SaveAnswer { Save, Discard, Cancel };

// "Salvesta muudatused?" before the window closes with memos edited and not saved (their names
// in memos): Salvesta, Ära salvesta or Loobu (also Esc and the box's close button). The window
// asks through a SaveQuestionFn, which tests replace.
using SaveQuestionFn = std::function<SaveAnswer(QWidget *parent, const QStringList &memos)>;
SaveAnswer askToSaveChanges(QWidget *parent, const QStringList &memos);

} // namespace sulvana
