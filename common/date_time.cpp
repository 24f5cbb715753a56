/*
 * Converts between civil dates and microseconds since the Unix epoch with integer calendar
 * arithmetic, using QDateTime and the system zone only to learn local UTC offsets. Fields and
 * parsed text first become naive microseconds read as UTC; local values then go through
 * localToUtc, while fields and toIso8601 add the offset back before splitting. Divisions use
 * floorDiv so that times before 1970 split into the same non-negative remainders as later ones.
 */
#include "date_time.h"

#include "ecma_regex.h"

#include <QTimeZone>

namespace stagora {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;

// Division rounding toward negative infinity: floorDiv(-1, 1000) is -1 where plain division gives
// 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12, any day).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // Counts years from March so that a leap day falls at the end; for 1970-01-01 y is 1969, era
    // 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(qint64 z, int &year, int &month, int &day)
{
    // Inverse of daysFromCivil: the shift makes day zero 0000-03-01, the start of a 400-year era
    // of 146097 days, and January and February are moved into the following year at the end.
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

// Microseconds of the given wall-clock fields read as UTC, with carries.
qint64 naiveMicros(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
                   qint64 milli, qint64 micro)
{
    const qint64 m0 = month - 1;
    // Carries the month into the year: month 13 gives m0 12, year + 1 and month 1; month 0 gives
    // m0 -1, year - 1 and month 12. Days past the month carry through the day count below.
    year += floorDiv(m0, 12);
    month = m0 - floorDiv(m0, 12) * 12 + 1;
    const qint64 days = daysFromCivil(year, month, 1) + (day - 1);
    return days * kMicrosPerDay + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + milli * 1000 + micro;
}

// Offset of local time from UTC at the given UTC instant, in seconds.
qint64 localOffsetAt(qint64 utcMicros)
{
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(floorDiv(utcMicros, 1000), QTimeZone::systemTimeZone());
    return dt.offsetFromUtc();
}

// The UTC instant of a local wall-clock time (naive micros read as UTC).
qint64 localToUtc(qint64 naive)
{
    // Two rounds settle the offset except inside a DST gap, where the later offset wins.
    qint64 guess = naive - localOffsetAt(naive) * kMicrosPerSecond;
    // The first guess uses the offset at the wall time read as UTC, which can lie on the wrong
    // side of an offset change; this round uses the offset at that guessed instant.
    guess = naive - localOffsetAt(guess) * kMicrosPerSecond;
    return guess;
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc)
{
    return DateTime(micros, isUtc);
}

DateTime DateTime::fromMillisecondsSinceEpoch(qint64 millis, bool isUtc)
{
    return DateTime(millis * 1000, isUtc);
}

DateTime DateTime::fromQDateTime(const QDateTime &dt)
{
    // Only Qt::UTC is kept as UTC; any other spec, a fixed offset included, becomes local.
    return DateTime(dt.toMSecsSinceEpoch() * 1000, dt.timeSpec() == Qt::UTC);
}

DateTime DateTime::fromFields(int year, int month, int day, int hour, int minute, int second, int millisecond,
                              int microsecond, bool isUtc)
{
    const qint64 naive = naiveMicros(year, month, day, hour, minute, second, millisecond, microsecond);
    return DateTime(isUtc ? naive : localToUtc(naive), isUtc);
}

qint64 DateTime::millisecondsSinceEpoch() const
{
    // Floors, so one microsecond before the epoch is -1 millisecond, not 0.
    return floorDiv(micros_, 1000);
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(),
                                          utc_ ? QTimeZone::utc() : QTimeZone::systemTimeZone());
}

DateTime::Fields DateTime::fields() const
{
    const qint64 wall = utc_ ? micros_ : micros_ + localOffsetAt(micros_) * kMicrosPerSecond;
    // With floored days, rest stays in 0..kMicrosPerDay - 1, so the splits below never see
    // negatives.
    const qint64 days = floorDiv(wall, kMicrosPerDay);
    qint64 rest = wall - days * kMicrosPerDay;
    Fields f{};
    civilFromDays(days, f.year, f.month, f.day);
    f.microsecond = int(rest % 1000);
    rest /= 1000;
    f.millisecond = int(rest % 1000);
    rest /= 1000;
    f.second = int(rest % 60);
    rest /= 60;
    f.minute = int(rest % 60);
    f.hour = int(rest / 60);
    // 1970-01-01 was a Thursday.
    f.weekday = int((days + 3) - floorDiv(days + 3, 7) * 7) + 1;
    return f;
}

QString DateTime::toIso8601() const
{
    const Fields f = fields();
    QString year;
    // Years outside 0..9999 get a sign and six digits: 10000 is written +010000 and -1 is -000001.
    if (f.year >= 0 && f.year <= 9999)
        year = QStringLiteral("%1").arg(f.year, 4, 10, QLatin1Char('0'));
    else
        year = QStringLiteral("%1%2").arg(f.year < 0 ? u'-' : u'+').arg(qAbs(f.year), 6, 10, QLatin1Char('0'));
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(year)
                       .arg(f.month, 2, 10, QLatin1Char('0'))
                       .arg(f.day, 2, 10, QLatin1Char('0'))
                       .arg(f.hour, 2, 10, QLatin1Char('0'))
                       .arg(f.minute, 2, 10, QLatin1Char('0'))
                       .arg(f.second, 2, 10, QLatin1Char('0'))
                       .arg(f.millisecond, 3, 10, QLatin1Char('0'));
    if (f.microsecond != 0)
        text += QStringLiteral("%1").arg(f.microsecond, 3, 10, QLatin1Char('0'));
    if (utc_)
        text += u'Z';
    return text;
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    static const QRegularExpression re = ecmaRegex(
        u"^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        u"(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        u"( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto num = [&](int group) -> qint64 {
        const auto view = m.capturedView(group);
        return view.isEmpty() ? 0 : view.toLongLong();
    };
    const auto yearText = m.capturedView(1);
    // Six-digit years need their sign; "-0000" style zero years with a minus are not a date.
    if (yearText.size() == 7 && yearText == u"-000000")
        return std::nullopt;
    qint64 milli = 0;
    qint64 micro = 0;
    // The fraction is cut or zero-padded to six digits: ".5" gives 500000, so milli 500 and micro
    // 0; ".1234567" gives 123456, so milli 123 and micro 456.
    if (m.capturedLength(7) > 0) {
        // Only the first six digits of the fraction count.
        QString fraction = m.captured(7).left(6);
        fraction = fraction.leftJustified(6, u'0');
        const qint64 all = fraction.toLongLong();
        milli = all / 1000;
        micro = all % 1000;
    }
    const qint64 naive = naiveMicros(yearText.toLongLong(), num(2), num(3), num(4), num(5), num(6), milli, micro);
    if (m.capturedLength(8) == 0)
        return DateTime(localToUtc(naive), false);
    qint64 offsetMinutes = 0;
    if (m.capturedLength(9) > 0) {
        // Group 8 holds the zone. "-0130" gives 90 minutes, negated to -90, so the UTC instant is
        // the wall time plus 90 minutes; a bare "Z" leaves the offset at 0.
        offsetMinutes = num(10) * 60 + num(11);
        if (m.capturedView(9) == u"-")
            offsetMinutes = -offsetMinutes;
    }
    return DateTime(naive - offsetMinutes * 60 * kMicrosPerSecond, true);
}

} // namespace stagora
