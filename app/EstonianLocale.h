#pragma once

#include <QtCore/private/qlocale_p.h>

namespace estonian_locale_detail {
// query()'s second parameter: a QVariant by value up to Qt 6.4, by rvalue reference later.
template <typename> struct SecondParameter;
template <typename R, typename C, typename T, typename A> struct SecondParameter<R (C::*)(T, A) const> {
    using type = A;
};
} // namespace estonian_locale_detail

// The system locale of the program, whatever the environment says: the interface is Estonian by
// design, so the dates, sizes and sort order that Qt's own dialogs show follow Estonian use too,
// and the browser picks its Estonian texts. Exists once, for the life of the program.
class EstonianLocale final : public QSystemLocale
{
public:
    EstonianLocale() = default;
    EstonianLocale(const EstonianLocale &) = delete;
    EstonianLocale &operator=(const EstonianLocale &) = delete;

    using QueryInput = estonian_locale_detail::SecondParameter<decltype(&QSystemLocale::query)>::type;

    QVariant query(QueryType type, QueryInput in) const override;
    QLocale fallbackLocale() const override;
};
