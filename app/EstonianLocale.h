#pragma once

#include <QtCore/private/qlocale_p.h>

// The system locale of the program, whatever the environment says: the interface is Estonian by
// design, so the dates, sizes and sort order that Qt's own dialogs show follow Estonian use too,
// and the browser picks its Estonian texts. Exists once, for the life of the program.
class EstonianLocale final : public QSystemLocale
{
public:
    EstonianLocale() = default;
    EstonianLocale(const EstonianLocale &) = delete;
    EstonianLocale &operator=(const EstonianLocale &) = delete;

    QVariant query(QueryType type, QVariant in) const override;
    QLocale fallbackLocale() const override;
};
