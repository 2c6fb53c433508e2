#include "app/EstonianLocale.h"

QVariant EstonianLocale::query(QueryType, QueryInput) const
{
    // Nothing from the environment: every answer comes from Qt's own Estonian locale data.
    return {};
}

QLocale EstonianLocale::fallbackLocale() const
{
    return QLocale(QLocale::Estonian, QLocale::Estonia);
}
