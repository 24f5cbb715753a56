#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace stagora {

// A point in time with microseconds, kept in UTC or shown in local time. QDateTime holds only
// milliseconds, so stored times travel as this type.
class DateTime {
public:
    DateTime() = default;
    static DateTime fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc = false);
    static DateTime fromMillisecondsSinceEpoch(qint64 millis, bool isUtc = false);
    static DateTime fromQDateTime(const QDateTime &dt);
    // The given wall-clock fields, in UTC or in local time. Fields out of range carry over
    // (month 13 is January of the next year, day 0 the last day of the month before).
    static DateTime fromFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                               int millisecond = 0, int microsecond = 0, bool isUtc = false);

    // ISO 8601 reader: "2024-01-31", "2024-01-31 10:20", "20240131T102030", "...T10:20:30.123456",
    // a comma fraction, "Z" or "+01:00" / "-0130" / "+01" offsets. A time with an offset is held in
    // UTC; without one it is local time. None when the text is not such a date.
    static std::optional<DateTime> parse(QStringView text);

    qint64 microsecondsSinceEpoch() const { return micros_; }
    qint64 millisecondsSinceEpoch() const;
    bool isUtc() const { return utc_; }
    DateTime toUtc() const { return DateTime(micros_, true); }
    DateTime toLocal() const { return DateTime(micros_, false); }
    DateTime addMicroseconds(qint64 micros) const { return DateTime(micros_ + micros, utc_); }
    QDateTime toQDateTime() const;

    // Wall-clock fields in this value's zone.
    struct Fields {
        int year, month, day, hour, minute, second, millisecond, microsecond, weekday; // weekday 1 = Monday
    };
    Fields fields() const;

    // "YYYY-MM-DDTHH:MM:SS.mmm", three more digits when the microseconds are not zero, "Z" for UTC.
    QString toIso8601() const;

    // Same moment, whatever the zone.
    bool operator==(const DateTime &other) const { return micros_ == other.micros_; }
    std::strong_ordering operator<=>(const DateTime &other) const { return micros_ <=> other.micros_; }
    // Same moment and same zone.
    bool isIdentical(const DateTime &other) const { return micros_ == other.micros_ && utc_ == other.utc_; }

private:
    DateTime(qint64 micros, bool utc) : micros_(micros), utc_(utc) {}
    qint64 micros_ = 0;
    bool utc_ = false;
};

} // namespace stagora
