#pragma once
// Money as whole öre. An amount becomes a TOre once, where it enters the engine (an
// invoice balance from the accounting program, an amount column of a bank file, an
// amount of a CSV export), and stays whole öre up to the file it is written to; sums are
// exact. Only the accounting program's API, which takes decimal kronor, and the log's
// "# ##0.00" texts see kronor again.
#include <QString>
#include <QtGlobal>
#include <compare>
#include <concepts>
#include <iosfwd>

namespace bgc {

class TOre {
public:
    // The widest amount a bank file carries: eighteen digits of öre.
    static constexpr qint64 kMax = 999'999'999'999'999'999;

    constexpr TOre() = default;
    // Whole öre only: a floating-point value must go through FromKronor.
    template <std::integral I>
    constexpr explicit TOre(I ore) : FOre(qint64(ore))
    {
    }
    template <std::floating_point F>
    TOre(F) = delete;

    // Kronor to öre, taken as the decimal number they print as, a half öre to the even
    // neighbour (0,125 kr is 12 öre, 2,675 kr is 268 öre). A value that is not finite or
    // lies beyond kMax raises platform::Exception naming it: it must never pass for 0 öre.
    static TOre FromKronor(double kronor);

    constexpr qint64 Ore() const { return FOre; }
    // For the accounting program's API and the log only.
    double Kronor() const { return double(FOre) / 100.0; }
    // The amount in kronor with a FormatFloat pattern ("# ##0.00").
    QString Format(const QString& pattern) const;

    // The amount divided into Parts equal shares, rounded to whole öre with a half öre
    // going to the even neighbour; Parts must be positive.
    TOre DividedBy(int Parts) const;

    constexpr TOre operator-() const { return TOre(-FOre); }
    constexpr TOre& operator+=(TOre o)
    {
        FOre += o.FOre;
        return *this;
    }
    constexpr TOre& operator-=(TOre o)
    {
        FOre -= o.FOre;
        return *this;
    }
    friend constexpr TOre operator+(TOre a, TOre b) { return a += b; }
    friend constexpr TOre operator-(TOre a, TOre b) { return a -= b; }
    friend constexpr bool operator==(TOre, TOre) = default;
    friend constexpr auto operator<=>(TOre, TOre) = default;

private:
    qint64 FOre = 0;
};

// a + b; raises platform::Exception when the sum lies beyond TOre::kMax, so that the total
// of a file's amounts never wraps around.
TOre CheckedSum(TOre a, TOre b);

// "1234 öre", for diagnostics and test failures.
std::ostream& operator<<(std::ostream& os, TOre v);

} // namespace bgc
